#include "base/system/shared_library.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cwchar>
#include <vector>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/system/ipc_names.h"

namespace vuri {
namespace {

// The paths of the loaded images that have one, in load order.
std::vector<std::string> LoadedImages() {
  std::vector<std::string> images;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && info->dlpi_name[0] != '\0') {
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        }
        return 0;
      },
      &images);
  return images;
}

bool SameHandle(void* a, void* b) {
  return (reinterpret_cast<std::uintptr_t>(a) & ~std::uintptr_t{3}) ==
         (reinterpret_cast<std::uintptr_t>(b) & ~std::uintptr_t{3});
}

// The handle of a loaded image, without loading anything; null when absent.
void* ProbeHandle(const std::string& path) { return ::dlopen(path.c_str(), RTLD_NOLOAD | RTLD_LAZY); }

}  // namespace

class SharedLibrary::Impl {
 public:
  Impl(std::wstring name, void* handle, Mode mode) : name(std::move(name)), handle(handle), mode(mode) {}
  ~Impl() {
    if (!detached && handle) ::dlclose(handle);
  }

  std::wstring name;
  void* handle;
  Mode mode;
  bool detached = false;
};

SharedLibrary::SharedLibrary(const std::wstring& name, Mode mode) {
  std::string utf8;
  try {
    utf8 = ipc::ToUtf8Strict(name);
  } catch (const std::exception&) {
    throw Exception(L"Не удалось загрузить разделяемую библиотеку \"" + name + L"\"");
  }
  const int flags = mode == Mode::Load ? (RTLD_NOW | RTLD_GLOBAL) : (RTLD_NOLOAD | RTLD_NOW | RTLD_GLOBAL);
  ::dlerror();
  void* handle = ::dlopen(utf8.c_str(), flags);
  if (!handle) {
    std::wstring message = L"Не удалось загрузить разделяемую библиотеку \"" + name + L"\"";
    if (const char* text = ::dlerror()) message += L", сообщение системы: " + DecodeExceptionMessage(BinaryStringView(text));
    throw Exception(message);
  }
  impl_ = std::make_shared<Impl>(name, handle, mode == Mode::Load ? Mode::Load : Mode::AttachLoaded);
}

SharedLibrary::~SharedLibrary() = default;

std::string SharedLibrary::Location() const {
  const std::vector<std::string> images = LoadedImages();
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    void* probe = ProbeHandle(*it);
    if (!probe) continue;
    const bool same = SameHandle(probe, impl_->handle);
    ::dlclose(probe);
    if (same) return *it;
  }
  throw Exception(L"Can't find an image in memory: " + impl_->name);
}

std::wstring SharedLibrary::Name() const { return impl_->name; }

void* SharedLibrary::Find(const std::wstring& symbol) const { return Find(StringView(symbol.data(), symbol.size())); }

void* SharedLibrary::Find(const StringView& symbol) const {
  std::wstring text = symbol.size() == StringView::npos ? std::wstring(symbol.data())
                                                        : std::wstring(symbol.data(), symbol.size());
  std::string utf8;
  try {
    utf8 = ipc::ToUtf8Strict(text);
  } catch (const std::exception&) {
    return nullptr;
  }
  void* address = ::dlsym(impl_->handle, utf8.c_str());
  if (!address) return nullptr;
  Dl_info info;
  if (::dladdr(address, &info) == 0 || !info.dli_fname) return nullptr;
  for (const std::string& image : LoadedImages()) {
    void* probe = ProbeHandle(image);
    if (!probe) continue;
    const bool same = SameHandle(probe, impl_->handle);
    ::dlclose(probe);
    if (same) return image == info.dli_fname ? address : nullptr;
  }
  return nullptr;
}

void SharedLibrary::Detach() {
  if (impl_->mode == Mode::Load) impl_->detached = true;
}

void SharedLibrary::SetSearchDirectory(const boost::filesystem::path&) {}

bool SharedLibrary::IsLoadedInProcess(const std::wstring& name) {
  std::string suffix;
  try {
    suffix = ipc::ToUtf8Strict(name);
  } catch (const std::exception&) {
    return false;
  }
  for (const std::string& image : LoadedImages()) {
    if (image.size() >= suffix.size() && image.compare(image.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

int MakeSocketPair(int* fds) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
  for (int i = 0; i < 2; ++i) {
    const int flags = ::fcntl(fds[i], F_GETFL);
    if (flags < 0 || ::fcntl(fds[i], F_SETFL, flags | O_NONBLOCK) != 0) {
      const int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      errno = error;
      return -1;
    }
  }
  return 0;
}

}  // namespace vuri
