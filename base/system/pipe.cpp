#include "base/system/pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include <boost/thread/thread.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/throw_helpers.h"
#include "base/datetime/uuid.h"
#include "base/strings/format.h"
#include "base/system/fd_poll.h"
#include "base/system/ipc_names.h"
#include "base/system/process_log.h"
#include "base/system/write_without_sigpipe.h"

namespace vuri {

VURI_DEFINE_EXCEPTION(PipeException);
VURI_DEFINE_EXCEPTION(PipeTimeoutException);

namespace {

constexpr int kSliceMs = 100;
const wchar_t kNotAPipe[] = L"Объект не соответсвует реальному пайпу";
const wchar_t kUnexpectedPoll[] = L"Системный вызов poll вернул неожидаемое значение";

std::wstring PipeErrorText(int error) {
  char buffer[256];
  return DecodeString(std::string(::strerror_r(error, buffer, sizeof(buffer))), Encoding::UTF8);
}

[[noreturn]] void ThrowPipeError(int code, const std::wstring& message) {
  detail::LogProcessError(message);
  throw PipeException(code, message, detail::InternalErrorUserMessage());
}

// The pipe folder without its closing "/", as a folder path.
std::string PipeFolderPath() {
  std::string folder = ipc::PipeFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

using Clock = std::chrono::steady_clock;

bool TimedOut(const boost::posix_time::time_duration& timeout, Clock::time_point start) {
  if (timeout.is_pos_infinity()) return false;
  if (timeout.is_not_a_date_time() || timeout.is_neg_infinity()) return true;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  return elapsed >= timeout.total_microseconds();
}

}  // namespace

// ---- PipeIODevice ----

PipeIODevice::PipeIODevice(Pipe& pipe) : pipe_(&pipe) {}

namespace {

// Runs one transfer of the device; an error on the way is kept as the
// device's last error text and goes on to the caller.
template <class Transfer>
std::streamsize KeepingLastError(std::wstring& last_error, const wchar_t* unknown_error,
                                 Transfer&& transfer) {
  try {
    return static_cast<std::streamsize>(transfer());
  } catch (const Exception& e) {
    last_error = e.ErrorMessage();
    throw;
  } catch (const std::exception& e) {
    last_error = DecodeExceptionMessage(BinaryStringView(e.what()));
    throw;
  } catch (...) {
    last_error = unknown_error;
    throw;
  }
}

}  // namespace

std::streamsize PipeIODevice::read(char* buffer, std::streamsize size) {
  return KeepingLastError(last_error_, L"Неизвестная ошибка в методе чтения из пайпа",
                          [&] { return pipe_->Read(buffer, static_cast<size_t>(size)); });
}

std::streamsize PipeIODevice::write(const char* data, std::streamsize size) {
  return KeepingLastError(last_error_, L"Неизвестная ошибка в методе записи в пайп",
                          [&] { return pipe_->Write(data, static_cast<size_t>(size)); });
}

// ---- implementations ----

namespace pipe {

PipeImpl::~PipeImpl() = default;

UnixPipeImpl::UnixPipeImpl(std::string folder, std::wstring name, Pipe::Mode mode)
    : name_(std::move(name)), folder_(std::move(folder)), timeout_(boost::posix_time::pos_infin), mode_(mode) {}

UnixPipeImpl::UnixPipeImpl(int fd, bool owns, Pipe::Mode mode)
    : fd_(fd),
      name_(L"<fd:" + std::to_wstring(fd) + L">"),
      timeout_(boost::posix_time::pos_infin),
      mode_(mode),
      owns_(owns) {}

UnixPipeImpl::~UnixPipeImpl() {
  if (fd_ >= 0 && owns_) ::close(fd_);
}

std::string UnixPipeImpl::Path() const { return folder_ + ipc::ToUtf8Strict(name_); }

void UnixPipeImpl::Connect() {
  if (fd_ >= 0) return;
  if (folder_.empty()) {
    // A wrapped descriptor that was closed: there is no path to open again.
    ThrowPipeError(3, Format(L"Не удалось открыть Pipe с именем %1%: %2%", name_, PipeErrorText(EBADF)));
  }
  int flags = O_RDWR;
  if (mode_ == Pipe::Mode::ReadOnly) flags = O_RDONLY;
  if (mode_ == Pipe::Mode::WriteOnly) flags = O_WRONLY;
  int fd;
  do {
    fd = ::open(Path().c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    ThrowPipeError(3, Format(L"Не удалось открыть Pipe с именем %1%: %2%", name_, PipeErrorText(error)));
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status | O_NONBLOCK);
  fd_ = fd;
  owns_ = true;
}

void UnixPipeImpl::Disconnect() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (owns_ && ::close(fd) != 0) {
    const int error = errno;
    ThrowPipeError(-1, Format(L"Ошибка разрыва соединения с Pipe : %1%", PipeErrorText(error)));
  }
}

size_t UnixPipeImpl::Read(char* buffer, size_t size) {
  if (size == 0) return 0;
  if (fd_ < 0) throw PipeException(1, kNotAPipe);
  const Clock::time_point start = Clock::now();
  FDPoll poll;
  poll.AddFileDescriptor(fd_, FDPoll::kRead);
  for (;;) {
    boost::this_thread::interruption_point();
    const int ready = poll.Wait(kSliceMs);
    if (ready == -1) throw PipeException(1, L"Ошибка при чтении данных из Pipe: " + poll.GetLastErrorDescription());
    if (ready != 0 && ready != 1) throw PipeException(1, kUnexpectedPoll);
    if (ready == 1) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n > 0) return static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        throw PipeException(1, L"Ошибка при чтении данных из Pipe: " + GetSysErrorMsg());
      }
      if (n == 0) {
        // Every writer has closed: the descriptor stays readable, so select
        // would return at once for ever. Sit out the slice instead of
        // spinning; a new writer may still come.
        boost::this_thread::sleep(boost::posix_time::milliseconds(kSliceMs));
      }
    }
    if (TimedOut(timeout_, start)) throw PipeTimeoutException(1, L"Превышен таймаут операции чтения из пайпа");
  }
}

size_t UnixPipeImpl::Write(const char* data, size_t size) {
  if (size == 0) return 0;
  if (fd_ < 0) throw PipeException(2, kNotAPipe);
  const Clock::time_point start = Clock::now();
  FDPoll poll;
  poll.AddFileDescriptor(fd_, FDPoll::kWrite);
  size_t done = 0;
  for (;;) {
    boost::this_thread::interruption_point();
    const int ready = poll.Wait(kSliceMs);
    if (ready == -1) throw PipeException(2, L"Ошибка при записи данных в Pipe: " + poll.GetLastErrorDescription());
    if (ready != 0 && ready != 1) throw PipeException(2, kUnexpectedPoll);
    if (ready == 1) {
      const ssize_t n = detail::WriteWithoutSigpipe(fd_, data + done, size - done);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        throw PipeException(2, L"Ошибка при записи данных в Pipe: " + GetSysErrorMsg());
      }
      if (n > 0) done += static_cast<size_t>(n);
      if (done == size) return size;
      continue;
    }
    if (TimedOut(timeout_, start)) throw PipeTimeoutException(2, L"Превышен таймаут операции записи в пайп");
  }
}

void UnixPipeImpl::Flush() {
  if (fd_ < 0) throw PipeException(2, kNotAPipe);
}

void UnixPipeImpl::Close() { Disconnect(); }

ServerPipeImpl::ServerPipeImpl(std::string folder, std::wstring name, Pipe::Mode mode)
    : UnixPipeImpl(std::move(folder), std::move(name), mode) {
  ipc::EnsureSharedFolder(PipeFolderPath().c_str());
  std::string path;
  try {
    path = Path();
  } catch (const std::exception& e) {
    ThrowPipeError(3, Format(L"Не удалось создать Pipe с именем %1%: %2%", name_,
                             DecodeExceptionMessage(BinaryStringView(e.what()))));
  }
  // The mode is set on the new FIFO itself: the process's file-creation
  // mask is never changed. In the sticky folder nobody else can replace it.
  if (::mkfifo(path.c_str(), 0666) != 0) {
    const int error = errno;
    ThrowPipeError(3, Format(L"Не удалось создать Pipe с именем %1%: %2%", name_, PipeErrorText(error)));
  }
  ::chmod(path.c_str(), 0666);
}

ServerPipeImpl::~ServerPipeImpl() {
  try {
    Close();
  } catch (...) {
  }
}

void ServerPipeImpl::Close() {
  try {
    ::unlink(Path().c_str());
  } catch (...) {
  }
  Disconnect();
}

ClientPipeImpl::ClientPipeImpl(std::string folder, std::wstring name, Pipe::Mode mode)
    : UnixPipeImpl(std::move(folder), std::move(name), mode) {
  struct stat st;
  bool exists = false;
  try {
    exists = ::stat(Path().c_str(), &st) == 0;
  } catch (...) {
  }
  if (!exists) ThrowPipeError(4, Format(L"Не удалось открыть Pipe с именем %1%: Файл не существует", name_));
}

ClientPipeImpl::ClientPipeImpl(int fd, bool owns, Pipe::Mode mode) : UnixPipeImpl(fd, owns, mode) {}

ClientPipeImpl::~ClientPipeImpl() = default;

}  // namespace pipe

// ---- Pipe ----

namespace {

pipe::PipeImpl& EmptyImpl() {
  static pipe::EmptyPipeImpl* empty = new pipe::EmptyPipeImpl;
  return *empty;
}

}  // namespace

Pipe::Pipe() : impl_(new pipe::EmptyPipeImpl) {}
Pipe::Pipe(pipe::PipeImpl* impl) : impl_(impl) {}

Pipe::Pipe(Pipe&& other) noexcept : impl_(std::move(other.impl_)) {
  if (other.stream_) {
    other.stream_.reset();
    try {
      MakeStream();
    } catch (...) {
    }
  }
}

Pipe& Pipe::operator=(Pipe&& other) noexcept {
  if (this == &other) return *this;
  const bool mine = stream_ != nullptr;
  const bool theirs = other.stream_ != nullptr;
  // Streams flush into their own pipe's implementation before it moves.
  stream_.reset();
  other.stream_.reset();
  impl_.swap(other.impl_);
  try {
    if (theirs) MakeStream();
    if (mine) other.MakeStream();
  } catch (...) {
  }
  return *this;
}

Pipe::~Pipe() {
  try {
    stream_.reset();
  } catch (...) {
  }
  impl_.reset();
}

Pipe Pipe::Create(const std::wstring& name, Mode mode) {
  return Pipe(new pipe::ServerPipeImpl(ipc::PipeFolder(), name, mode));
}

Pipe Pipe::Open(const std::wstring& name, Mode mode) {
  return Pipe(new pipe::ClientPipeImpl(ipc::PipeFolder(), name, mode));
}

Pipe Pipe::Open(int fd, bool owns, Mode mode) { return Pipe(new pipe::ClientPipeImpl(fd, owns, mode)); }

void Pipe::MakeStream() {
  stream_ = std::make_unique<Stream>(PipeIODevice(*this));
  stream_->exceptions(std::ios::badbit | std::ios::failbit);
}

void Pipe::Connect() {
  if (!impl_) return;
  impl_->Connect();
  stream_.reset();
  MakeStream();
}

void Pipe::Disconnect() {
  stream_.reset();
  if (impl_) impl_->Disconnect();
}

void Pipe::Close() {
  if (impl_) impl_->Close();
}

void Pipe::Flush() {
  if (impl_) impl_->Flush();
}

bool Pipe::IsValid() const { return impl_ && impl_->IsValid(); }

size_t Pipe::Read(char* buffer, size_t size) {
  if (GetMode() == Mode::WriteOnly) {
    throw PipeException(1, L"Не допускается чтение из пайпа, открытого в режиме \"только запись\"");
  }
  return (impl_ ? *impl_ : EmptyImpl()).Read(buffer, size);
}

size_t Pipe::Write(const char* data, size_t size) {
  if (GetMode() == Mode::ReadOnly) {
    throw PipeException(1, L"Не допускается запись в пайп, открытый в режиме \"только чтение\"");
  }
  return (impl_ ? *impl_ : EmptyImpl()).Write(data, size);
}

std::iostream& Pipe::GetStream() {
  if (!stream_) detail::ThrowInternalError(L"Не было установлено соединение методом Connect()", -1);
  return *stream_;
}

std::wstring Pipe::Name() const { return impl_ ? impl_->Name() : std::wstring(); }

std::string Pipe::FileName() const { return ipc::PipeFifoPath(Name()); }

void Pipe::SetTimeout(boost::posix_time::time_duration timeout) {
  if (impl_) impl_->SetTimeout(timeout);
}

boost::posix_time::time_duration Pipe::Timeout() const {
  return impl_ ? impl_->Timeout() : boost::posix_time::time_duration(boost::posix_time::pos_infin);
}

Pipe::Mode Pipe::GetMode() const { return impl_ ? impl_->GetMode() : Mode::ReadWrite; }

std::string Pipe::MakeFullPipePath(const std::wstring& name) {
  ipc::EnsureSharedFolder(PipeFolderPath().c_str());
  return ipc::PipeFifoPath(name);
}

std::wstring Pipe::GenerateUniquePipeName() { return UUIDToStringWithHyphen(GenerateUUIDRandomDevice()); }

bool Pipe::WaitPipe(const std::wstring&, unsigned long) { return true; }

}  // namespace vuri
