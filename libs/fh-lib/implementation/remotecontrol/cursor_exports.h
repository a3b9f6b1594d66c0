#pragma once

// The program's exported C functions about the mouse pointer, for other
// code loaded into the process. They read the pointer of the desktop the
// client runs on ($DISPLAY) through one process-wide cursor source, under a
// lock, so any thread may call them.

#include <cstdint>

#define FH_EXPORT_C extern "C" __attribute__((visibility("default")))

// Makes sure the process-wide cursor source exists.
FH_EXPORT_C void InitMouseCapture();

// The process-wide cursor source as an opaque pointer (null when the
// desktop cannot be reached); no ownership passes.
FH_EXPORT_C void* GetCursor();

// The current pointer image: a buffer from malloc (the caller frees it)
// with the image's bytes, or null when there is no pointer image. Writes
// the byte length, the width and height, and the hot spot (zero when there
// is no pointer).
FH_EXPORT_C unsigned char* GetCurrentMouseImage(std::int32_t* length, double* width, double* height, double* hot_x,
                                                double* hot_y);

// Does nothing on this platform.
FH_EXPORT_C void LockScreen();
