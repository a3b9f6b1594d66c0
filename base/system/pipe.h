#pragma once

// vuri::Pipe: a one-way or two-way byte channel between processes. A named
// pipe is a FIFO in the pipe folder (ipc_names.h): the server end creates it
// and removes it when closed, the client end opens an existing one; a pipe
// can also wrap a descriptor the process already has. Reads and writes wait
// in slices of 100 ms, so a Boost thread interruption stops them and a
// time-out ends them. Bytes pass unchanged: no framing is added. A pipe is
// not synchronised; one thread uses it at a time.

#include <iosfwd>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/stream.hpp>

#include "base/codecs/exception.h"
#include "base/export.h"

namespace vuri {

VURI_DECLARE_EXCEPTION(PipeException, Exception);
VURI_DECLARE_EXCEPTION(PipeTimeoutException, Exception);

class Pipe;

// A bidirectional stream device over a Pipe; keeps the text of the last
// error it passed on.
class VURI_EXPORT PipeIODevice {
 public:
  typedef char char_type;
  struct category : boost::iostreams::bidirectional_device_tag, boost::iostreams::optimally_buffered_tag {};

  explicit PipeIODevice(Pipe& pipe);

  std::streamsize read(char* buffer, std::streamsize size);
  std::streamsize write(const char* data, std::streamsize size);
  std::streamsize optimal_buffer_size() const { return 16384; }
  std::wstring GetLastError() const { return last_error_; }

 private:
  Pipe* pipe_;
  std::wstring last_error_;
};

namespace pipe {
class PipeImpl;
}  // namespace pipe

class VURI_EXPORT Pipe {
 public:
  enum class Mode : int { ReadWrite = 0, ReadOnly = 1, WriteOnly = 2 };

  // An empty pipe: reads and writes 0 bytes, never valid.
  Pipe();
  // Adopts `impl`.
  explicit Pipe(pipe::PipeImpl* impl);
  Pipe(Pipe&& other) noexcept;
  Pipe& operator=(Pipe&& other) noexcept;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  // Drops the stream; a server end removes its FIFO. Never throws.
  ~Pipe();

  // Server end: creates the FIFO `name` in the pipe folder (not yet open).
  // PipeException code 3 when it cannot be made (an existing one included).
  static Pipe Create(const std::wstring& name, Mode mode);
  // Client end of an existing FIFO; PipeException code 4 when there is none.
  static Pipe Open(const std::wstring& name, Mode mode);
  // Client end over a descriptor of this process; closed on release only
  // when `owns`.
  static Pipe Open(int fd, bool owns, Mode mode);

  // Opens the FIFO (a read-only end waits for a writer, a write-only end for
  // a reader) and makes a new stream that throws on bad and fail states.
  void Connect();
  // Drops the stream and closes the descriptor; Connect may follow.
  void Disconnect();
  // Closes the descriptor (the server end also removes its FIFO); the
  // stream object stays.
  void Close();
  void Flush();
  bool IsValid() const;

  // The available bytes: at least one, at most `size` (0 only for size 0 or
  // an empty pipe). Waits up to the time-out, then PipeTimeoutException.
  // A write-only pipe refuses with PipeException code 1.
  size_t Read(char* buffer, size_t size);
  // Writes all bytes, waiting up to the time-out between slices. A read-only
  // pipe refuses with PipeException code 1.
  size_t Write(const char* data, size_t size);

  // The stream made by Connect; vuri::Exception before it.
  std::iostream& GetStream();
  std::wstring Name() const;
  // Pipe folder + name, UTF-8.
  std::string FileName() const;
  // I/O time-out; pos_infin (the default) waits without limit.
  void SetTimeout(boost::posix_time::time_duration timeout);
  boost::posix_time::time_duration Timeout() const;
  Mode GetMode() const;

  // Creates the pipe folder and returns the UTF-8 path of the FIFO `name`.
  static std::string MakeFullPipePath(const std::wstring& name);
  // A random version-4 UUID in its hyphenated text form.
  static std::wstring GenerateUniquePipeName();
  // True at once: nothing needs waiting for on this platform.
  static bool WaitPipe(const std::wstring& name, unsigned long ms);

 private:
  using Stream = boost::iostreams::stream<PipeIODevice>;
  void MakeStream();

  std::unique_ptr<pipe::PipeImpl> impl_;
  std::unique_ptr<Stream> stream_;
};

namespace pipe {

// One end of a pipe; see Pipe for the contract of each operation.
class VURI_EXPORT PipeImpl {
 public:
  virtual ~PipeImpl();
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual size_t Read(char* buffer, size_t size) = 0;
  virtual size_t Write(const char* data, size_t size) = 0;
  virtual void Flush() = 0;
  virtual bool IsValid() const = 0;
  virtual void Close() = 0;
  virtual std::wstring Name() const = 0;
  virtual void SetTimeout(boost::posix_time::time_duration timeout) = 0;
  virtual boost::posix_time::time_duration Timeout() const = 0;
  virtual Pipe::Mode GetMode() const = 0;
};

class VURI_EXPORT EmptyPipeImpl : public PipeImpl {
 public:
  void Connect() override {}
  void Disconnect() override {}
  size_t Read(char*, size_t) override { return 0; }
  size_t Write(const char*, size_t) override { return 0; }
  void Flush() override {}
  bool IsValid() const override { return false; }
  void Close() override {}
  std::wstring Name() const override { return std::wstring(); }
  void SetTimeout(boost::posix_time::time_duration) override {}
  boost::posix_time::time_duration Timeout() const override { return boost::posix_time::pos_infin; }
  Pipe::Mode GetMode() const override { return Pipe::Mode::ReadWrite; }
};

// A FIFO in a folder, or a wrapped descriptor (no folder).
class VURI_EXPORT UnixPipeImpl : public PipeImpl {
 public:
  UnixPipeImpl(std::string folder, std::wstring name, Pipe::Mode mode);
  UnixPipeImpl(int fd, bool owns, Pipe::Mode mode);
  ~UnixPipeImpl() override;

  void Connect() override;
  void Disconnect() override;
  size_t Read(char* buffer, size_t size) override;
  size_t Write(const char* data, size_t size) override;
  void Flush() override;
  bool IsValid() const override { return fd_ >= 0; }
  void Close() override;
  std::wstring Name() const override { return name_; }
  void SetTimeout(boost::posix_time::time_duration timeout) override { timeout_ = timeout; }
  boost::posix_time::time_duration Timeout() const override { return timeout_; }
  Pipe::Mode GetMode() const override { return mode_; }

 protected:
  std::string Path() const;

  int fd_ = -1;
  std::wstring name_;
  std::string folder_;  // empty for a wrapped descriptor
  boost::posix_time::time_duration timeout_;
  Pipe::Mode mode_;
  bool owns_ = true;
};

class VURI_EXPORT ServerPipeImpl : public UnixPipeImpl {
 public:
  ServerPipeImpl(std::string folder, std::wstring name, Pipe::Mode mode);
  ~ServerPipeImpl() override;
  void Close() override;
};

class VURI_EXPORT ClientPipeImpl : public UnixPipeImpl {
 public:
  ClientPipeImpl(std::string folder, std::wstring name, Pipe::Mode mode);
  ClientPipeImpl(int fd, bool owns, Pipe::Mode mode);
  ~ClientPipeImpl() override;
};

}  // namespace pipe
}  // namespace vuri
