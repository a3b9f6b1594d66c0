#include "base/files/tmp_file_stream_device.h"

#include <fcntl.h>

#include "base/codecs/throw_helpers.h"
#include "base/datetime/uuid.h"
#include "base/files/data_folders.h"
#include "base/files/file_operations.h"
#include "base/files/path.h"

namespace vuri {

namespace fs = boost::filesystem;

TmpFileStreamDevice::Impl::Impl()
    : Impl((fs::path(filesystem::TemporaryPath()) / fs::path(UUIDToStringWithoutHyphen(GenerateUUIDRandomDevice())))
               .string()) {}

TmpFileStreamDevice::Impl::Impl(const std::string& file_path) : path(file_path) {
  const fs::path name(path);
  // Exclusive creation with owner-only access: a name planted in a shared
  // folder beforehand is never opened, and nobody else reads the data.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    vuri::detail::ThrowFormattedError(L"Не удалось создать временный файл \"%1%\". %2%", filesystem::PathStr(name),
                                      GetSysErrorMsg());
  }
  file.open(fd, boost::iostreams::close_handle);
}

TmpFileStreamDevice::Impl::~Impl() {
  try {
    file.close();
  } catch (...) {
    return;
  }
  try {
    filesystem::FileDelete(fs::path(path));
  } catch (...) {
  }
}

TmpFileStreamDevice::TmpFileStreamDevice() : impl_(std::make_shared<Impl>()) {}

std::streamsize TmpFileStreamDevice::read(char* buffer, std::streamsize n) { return impl_->file.read(buffer, n); }

std::streamsize TmpFileStreamDevice::write(const char* data, std::streamsize n) {
  return impl_->file.write(data, n);
}

std::streampos TmpFileStreamDevice::seek(boost::iostreams::stream_offset offset, std::ios_base::seekdir way) {
  return impl_->file.seek(offset, way);
}

bool TmpFileStreamDevice::is_open() const { return impl_->file.is_open(); }

std::string TmpFileStreamDevice::get_file_path() const { return impl_->path; }

}  // namespace vuri
