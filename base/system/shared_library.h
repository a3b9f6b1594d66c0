#pragma once

// vuri::SharedLibrary loads a shared library, or attaches to one the process
// has already loaded, finds the symbols it defines and tells the file it was
// loaded from. Copies share the loaded library; the last one releases it
// (unless detached). vuri::MakeSocketPair makes a connected pair of
// non-blocking local sockets.

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

class VURI_EXPORT SharedLibrary {
 public:
  enum class Mode : int {
    Load = 0,          // loads the library (RTLD_NOW | RTLD_GLOBAL)
    AttachLoaded = 1,  // only a library already in the process
  };
  class Impl;

  // `name` is a path or a bare file name, searched as dlopen does. Throws
  // vuri::Exception "Не удалось загрузить разделяемую библиотеку "<name>""
  // with the system's text.
  SharedLibrary(const std::wstring& name, Mode mode);
  ~SharedLibrary();

  // The full path of the loaded image; vuri::Exception when none matches.
  std::string Location() const;
  std::wstring Name() const;
  // The symbol's address when the library itself defines it, else null
  // (also for symbols it only takes from another image).
  void* Find(const std::wstring& symbol) const;
  void* Find(const StringView& symbol) const;
  void* Find(const wchar_t* symbol) const { return Find(std::wstring(symbol)); }
  // Keeps a loaded library in the process after the last release; no effect
  // for AttachLoaded.
  void Detach();
  // No effect on this platform.
  void SetSearchDirectory(const boost::filesystem::path& folder);

  // Whether the path of some loaded image ends with `name` (a plain suffix
  // test).
  static bool IsLoadedInProcess(const std::wstring& name);

 private:
  std::shared_ptr<Impl> impl_;
};

// A connected pair of non-blocking local stream sockets in fds[0], fds[1]:
// 0, or -1 with errno set (nothing left open).
VURI_EXPORT int MakeSocketPair(int* fds);

}  // namespace vuri
