#pragma once

// Marks the classes and functions that libkovu-viz300 exports. The library is
// built with hidden visibility: whatever is not marked stays internal.
#define VURI_EXPORT __attribute__((visibility("default")))
