#include "libs/fh-lib/implementation/files/file_objects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/fh-lib/implementation/files/fs_helpers.h"

namespace vuri {
namespace farhand {
namespace files {

File::File(const std::string& path, const std::string& base) {
  const auto absolute_base = get_absolute(base);
  if (!absolute_base) {
    FH_LOG(kError, L"Unable to get absolute base path for %1%", U8(base));
    return;
  }
  mBasePath = *absolute_base;
  const auto absolute = get_absolute(path, mBasePath);
  if (!absolute) {
    FH_LOG(kError, L"Unable to get absolute path for %1%", U8(path));
    return;
  }
  mAbsolutePath = *absolute;
  mFileName = get_file_name(mAbsolutePath);
  mDirectory = get_parent_path(mAbsolutePath);
  const auto relative = get_relative(mAbsolutePath, mBasePath);
  if (!relative) {
    FH_LOG(kError, L"Unable to get relative path for %1%", U8(mAbsolutePath));
    return;
  }
  mRelativePath = *relative;
  mError = false;
}

bool File::Exists() const { return exists_no_follow(mAbsolutePath); }

FileReader::FileReader(const std::string& path, const std::string& base) : File(path, base) {}

FileReader::~FileReader() { Close(); }

FileReader::FileReader(FileReader&& other) noexcept
    : File(std::move(other)),
      mFd(std::exchange(other.mFd, -1)),
      mOpened(std::exchange(other.mOpened, false)),
      mEof(other.mEof) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    Close();
    File::operator=(std::move(other));
    mFd = std::exchange(other.mFd, -1);
    mOpened = std::exchange(other.mOpened, false);
    mEof = other.mEof;
  }
  return *this;
}

void FileReader::Close() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
}

bool FileReader::Open() {
  const int fd = ::open(mAbsolutePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  Close();
  mFd = fd;
  mOpened = true;
  mEof = false;
  return true;
}

std::optional<std::vector<std::uint8_t>> FileReader::Read(std::size_t n) {
  if (mFd < 0) return std::nullopt;
  std::vector<std::uint8_t> data(n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(mFd, data.data() + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (r == 0) {
      mEof = true;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  data.resize(got);
  return data;
}

FileWriter::FileWriter(const std::string& path, std::uint16_t perms, const std::string& base)
    : File(path, base), mPerms(perms) {}

FileWriter::~FileWriter() { Close(); }

FileWriter::FileWriter(FileWriter&& other) noexcept
    : File(std::move(other)),
      mFd(std::exchange(other.mFd, -1)),
      mPerms(other.mPerms),
      mOpened(std::exchange(other.mOpened, false)),
      mFailed(other.mFailed) {}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    Close();
    File::operator=(std::move(other));
    mFd = std::exchange(other.mFd, -1);
    mPerms = other.mPerms;
    mOpened = std::exchange(other.mOpened, false);
    mFailed = other.mFailed;
  }
  return *this;
}

void FileWriter::Close() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
}

bool FileWriter::Open() {
  if (!exists(mDirectory) && !mkpath(mDirectory)) return false;
  // O_NOFOLLOW: a link planted at the file's own name is refused, never
  // written through.
  const int fd = ::open(mAbsolutePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::fchmod(fd, static_cast<mode_t>(mPerms & kReceivedPermsMask)) != 0) {
    FH_LOG(kError, L"Chmod error %1%", errno);
    ::close(fd);
    return false;
  }
  Close();
  mFd = fd;
  mOpened = true;
  mFailed = false;
  return true;
}

bool FileWriter::Write(const std::vector<std::uint8_t>& data) {
  if (mFd < 0 || mFailed) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = ::write(mFd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      mFailed = true;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
