#include "base/system/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/stream.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/format.h"
#include "base/system/fork_handler.h"
#include "base/system/ipc_names.h"
#include "base/system/semaphore.h"
#include "base/system/signals_manager.h"
#include "base/system/write_without_sigpipe.h"

extern char** environ;

namespace vuri {

RunParams::RunParams(std::wstring command, std::vector<std::wstring> args)
    : command_(std::move(command)), args_(std::move(args)) {}

RunParams RunParams::BuildConsoleRunParams(const std::wstring& command_line) {
  return RunParams(L"sh", {L"-c", command_line});
}

RunParams& RunParams::SetEnvironment(std::vector<std::wstring> environment) {
  environment_ = std::move(environment);
  return *this;
}
RunParams& RunParams::SetIPC(int ipc) {
  ipc_ = ipc;
  return *this;
}
RunParams& RunParams::SetCurrentDir(std::wstring dir) {
  current_dir_ = std::move(dir);
  return *this;
}
RunParams& RunParams::SetBreakawayFromJob(bool breakaway) {
  breakaway_ = breakaway;
  return *this;
}

namespace {

namespace io = boost::iostreams;

struct ProcessStatusInfo {
  std::atomic<int> status{0};
  std::atomic<int> finished{0};
};

std::wstring ProcessErrorText(int error) {
  char buffer[256];
  return DecodeString(std::string(::strerror_r(error, buffer, sizeof(buffer))), Encoding::UTF8);
}

std::wstring ProcessExceptionText(const std::exception& e) {
  if (auto* own = dynamic_cast<const Exception*>(&e)) return own->ErrorMessage();
  return DecodeExceptionMessage(BinaryStringView(e.what()));
}

constexpr int kForeignPollMs = 250;

// The parent process id of `pid` from /proc; -1 when unknown.
int ParentOf(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // pid (comm) state ppid ...: comm may hold blanks and parentheses.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  int ppid = -1;
  rest >> state >> ppid;
  return rest ? ppid : -1;
}

}  // namespace

namespace detail {

// The parent's end of a child's standard input. Writes never raise
// SIGPIPE: once the child has ended (or closed its input), a write fails
// with EPIPE, which the stream reports as a failed write.
class ChildInputSink : public io::file_descriptor_sink {
 public:
  using io::file_descriptor_sink::file_descriptor_sink;

  std::streamsize write(const char_type* data, std::streamsize size) {
    std::streamsize done = 0;
    while (done < size) {
      const ssize_t n = detail::WriteWithoutSigpipe(handle(), data + done, static_cast<std::size_t>(size - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : EIO;
        throw std::ios_base::failure("failed writing", std::error_code(error, std::system_category()));
      }
      done += n;
    }
    return size;
  }
};

}  // namespace detail

class Process::Impl {
 public:
  explicit Impl(int pid, int ipc = 1) : ipc_(ipc), pid_(pid) {}
  virtual ~Impl() = default;

  virtual bool IsRunning() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }
  virtual int ExitCode() const = 0;
  virtual bool ExitStatus() const = 0;
  virtual bool Wait(const boost::posix_time::time_duration& timeout) = 0;

  io::stream<detail::ChildInputSink> std_in;
  io::stream<io::file_descriptor_source> std_out;
  io::stream<io::file_descriptor_source> std_err;
  Pipe pipe_in;
  Pipe pipe_out;
  int ipc_;
  int pid_;
};

namespace {

class ChildImpl : public Process::Impl {
 public:
  using Process::Impl::Impl;

  // Registers the exit handler; the dispatcher examines the child at once.
  void SetupSigChldHandler() {
    status_ = std::make_shared<ProcessStatusInfo>();
    std::weak_ptr<ProcessStatusInfo> weak = status_;
    SignalsManager::Instance().DoAddHandler(SigChldHandler(pid_, [weak](int, int status) { Record(weak, status); }));
  }

  bool IsRunning() const override { return pid_ > 0 && status_ && status_->finished.load() == 0 && ::kill(pid_, 0) == 0; }

  int ExitCode() const override {
    if (!status_) return 0;
    const int s = status_->status.load();
    if ((s & 0x7f) == 0x7f) return 10000;
    if ((s & 0x7f) != 0) return 1000 + (s & 0x7f);
    return (s >> 8) & 0xff;
  }

  bool ExitStatus() const override { return status_ && (status_->status.load() & 0x7f) != 0; }

  bool Wait(const boost::posix_time::time_duration& timeout) override {
    Semaphore ended(0);
    std::weak_ptr<SigChldHandler> registration;
    std::weak_ptr<ProcessStatusInfo> weak = status_;
    try {
      // Record before posting: the waiter reads the exit code right after.
      registration = SignalsManager::Instance().DoAddHandler(SigChldHandler(pid_, [weak, &ended](int, int status) {
        Record(weak, status);
        ended.Post();
      }));
    } catch (...) {
      return false;
    }
    bool result = true;
    if (IsRunning()) {
      if (timeout.is_pos_infinity()) {
        ended.Wait();
      } else {
        const long long ms = (timeout.is_not_a_date_time() || timeout.is_neg_infinity()) ? 0 : timeout.total_microseconds() / 1000;
        result = ms > 0 && ended.TimedWait(static_cast<unsigned int>(ms));
      }
    }
    // Once removed (under the dispatcher's lock) the callback no longer
    // runs, so `ended` may go.
    SignalsManager::Instance().RemoveHandler(registration);
    return result;
  }

 private:
  // Runs on the dispatcher thread only. The first recorded end wins: a
  // later handler of the same child (a waiter registered after the reaping)
  // is told ECHILD, and its -1 must not replace the real status.
  static void Record(const std::weak_ptr<ProcessStatusInfo>& weak, int status) {
    if (auto info = weak.lock()) {
      if (info->finished.load() != 0) return;
      info->status.store(status);
      info->finished.store(1);
    }
  }

  std::shared_ptr<ProcessStatusInfo> status_;
};

class ForeignImpl : public Process::Impl {
 public:
  using Process::Impl::Impl;
  int ExitCode() const override { return 0; }
  bool ExitStatus() const override { return false; }
  bool Wait(const boost::posix_time::time_duration& timeout) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (;;) {
      if (timeout.is_not_a_date_time()) return false;
      if (!timeout.is_pos_infinity() &&
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() >=
              timeout.total_microseconds()) {
        return false;
      }
      if (!IsRunning()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(kForeignPollMs));
    }
  }
};

// Everything the vfork child needs, prepared by the parent: the child only
// makes system calls on this memory.
struct LaunchPlan {
  std::vector<std::string> argv_storage;
  std::vector<char*> argv;
  std::vector<std::string> envp_storage;
  std::vector<char*> envp;
  char** env = nullptr;
  std::string command;
  std::string current_dir;
  std::vector<std::string> candidates;  // PATH search paths, in order
  std::vector<std::string> too_long;    // messages of skipped PATH elements
  std::vector<bool> candidate_is_message;
  std::vector<std::string> sh_argv_storage;
  std::vector<char*> sh_argv;
};

// What the child reports through the status pipe.
struct ChildFailure {
  int stage;
  int error;
};

enum Stage { kDevNull = 1, kRedirect = 2, kChdir = 3, kExec = 4 };

std::mutex& LaunchLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

LaunchPlan MakePlan(const RunParams& params, const Process::Impl* named_pipes) {
  LaunchPlan plan;
  plan.command = ipc::ToUtf8Strict(params.Command());
  plan.argv_storage.push_back(plan.command);
  for (const auto& arg : params.Args()) plan.argv_storage.push_back(ipc::ToUtf8Strict(arg));
  if (named_pipes) {
    plan.argv_storage.push_back("--pipe_in_name");
    plan.argv_storage.push_back(ipc::ToUtf8Strict(named_pipes->pipe_in.Name()));
    plan.argv_storage.push_back("--pipe_out_name");
    plan.argv_storage.push_back(ipc::ToUtf8Strict(named_pipes->pipe_out.Name()));
  }
  for (const auto& entry : params.Environment()) plan.envp_storage.push_back(ipc::ToUtf8Strict(entry));
  plan.current_dir = ipc::ToUtf8Strict(params.CurrentDir());
  if (!plan.command.empty() && plan.command.find('/') == std::string::npos) {
    const char* path_value = ::getenv("PATH");
    std::string path = path_value ? path_value : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = path.find(':', start);
      std::string element = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (element.empty()) element = ".";
      if (element.size() + plan.command.size() + 2 >= 1025) {
        plan.candidates.push_back("execvp: " + element + ": path too long\n");
        plan.candidate_is_message.push_back(true);
      } else {
        plan.candidates.push_back(element + "/" + plan.command);
        plan.candidate_is_message.push_back(false);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  } else if (!plan.command.empty()) {
    plan.candidates.push_back(plan.command);
    plan.candidate_is_message.push_back(false);
  }
  // For programs the system refuses as binaries: "sh <path> args...".
  plan.sh_argv_storage.push_back("sh");
  plan.sh_argv_storage.push_back(std::string());  // the path, filled per candidate below
  for (std::size_t i = 1; i < plan.argv_storage.size(); ++i) plan.sh_argv_storage.push_back(plan.argv_storage[i]);
  return plan;
}

// Runs in the vfork child: system calls only, no allocation, no locks.
[[noreturn]] void ChildMain(LaunchPlan& plan, const RunParams& params, int status_fd, const int* a, const int* b,
                            const int* c) {
  const int ipc = params.IPC();
  const bool std_pipes = (ipc & RunParams::kStdPipes) != 0;
  auto fail = [&](int stage) {
    ChildFailure failure{stage, errno};
    (void)!::write(status_fd, &failure, sizeof(failure));
    ::_exit(1);
  };
  int null_fd = -1;
  if (!std_pipes) {
    null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) fail(kDevNull);
  }
  const int in_fd = std_pipes ? a[0] : null_fd;
  const int out_fd = std_pipes ? b[1] : null_fd;
  const int err_fd = std_pipes ? c[1] : null_fd;
  if (::dup2(in_fd, 0) < 0) fail(kRedirect);
  if (!(!std_pipes && (ipc & RunParams::kKeepStdOut)) && ::dup2(out_fd, 1) < 0) fail(kRedirect);
  if (::dup2(err_fd, 2) < 0) fail(kRedirect);
  // Close every inherited descriptor but the standard ones and the status pipe.
  if ((status_fd > 3 && ::syscall(SYS_close_range, 3u, static_cast<unsigned>(status_fd - 1), 0u) != 0) ||
      ::syscall(SYS_close_range, static_cast<unsigned>(status_fd + 1), ~0u, 0u) != 0) {
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && static_cast<int>(limit.rlim_cur) > 0) {
      for (int fd = 3; fd < static_cast<int>(limit.rlim_cur); ++fd) {
        if (fd != status_fd) ::close(fd);
      }
    }
  }
  if (!plan.current_dir.empty() && ::chdir(plan.current_dir.c_str()) != 0) fail(kChdir);
  // Signal state: every handler back to default, nothing blocked.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
      ::signal(sig, SIG_DFL);
    }
  }
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGCHLD, SIG_DFL);
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
  if (params.BreakawayFromJob()) ::setpgid(0, 0);
  struct stat st;
  if (::stat(plan.command.c_str(), &st) == 0 && ::access(plan.command.c_str(), X_OK) != 0) {
    ::chmod(plan.command.c_str(), st.st_mode | 0111);
  }
  // PATH search.
  bool saw_eacces = false;
  errno = plan.command.empty() ? ENOENT : 0;
  for (std::size_t i = 0; i < plan.candidates.size(); ++i) {
    const std::string& candidate = plan.candidates[i];
    if (plan.candidate_is_message[i]) {
      iovec v{const_cast<char*>(candidate.data()), candidate.size()};
      (void)!::writev(2, &v, 1);
      continue;
    }
    ::execve(candidate.c_str(), plan.argv.data(), plan.env);
    const int error = errno;
    if (error == EACCES) {
      saw_eacces = true;
      continue;
    }
    if (error == ENOENT || error == ENOTDIR || error == EISDIR || error == ELOOP || error == ENAMETOOLONG) continue;
    if (error == ENOEXEC) {
      plan.sh_argv[1] = const_cast<char*>(candidate.c_str());
      ::execve("/bin/sh", plan.sh_argv.data(), plan.env);
    }
    break;
  }
  if (saw_eacces) {
    errno = EACCES;
  } else if (errno == 0) {
    errno = ENOENT;
  }
  fail(kExec);
  ::_exit(1);
}

[[noreturn]] void ThrowLaunchError(const std::wstring& message) { detail::ThrowInternalError(message, -1); }

}  // namespace

Process::Process() : impl_(new ForeignImpl(0, 1)) {}
Process::Process(Impl* impl) : impl_(impl) {}
Process::Process(Process&& other) noexcept : impl_(std::move(other.impl_)) {}
Process& Process::operator=(Process&& other) noexcept {
  impl_.swap(other.impl_);
  return *this;
}
Process::~Process() = default;

Process Process::Run(const RunParams& params) {
  const int ipc = params.IPC();
  auto impl = std::make_unique<ChildImpl>(-1, ipc);
  if (ipc == RunParams::kNamedPipes) {
    // The names carry our own process id: the child's is not known yet.
    const std::wstring stem = L"_pid_" + std::to_wstring(::getpid());
    impl->pipe_in = Pipe::Create(Pipe::GenerateUniquePipeName() + stem + L"_IN", Pipe::Mode::WriteOnly);
    impl->pipe_out = Pipe::Create(Pipe::GenerateUniquePipeName() + stem + L"_OUT", Pipe::Mode::ReadOnly);
  }
  LaunchPlan plan;
  try {
    plan = MakePlan(params, ipc == RunParams::kNamedPipes ? impl.get() : nullptr);
  } catch (const std::exception& e) {
    ThrowLaunchError(L"Не удалось запустить дочерний процесс [ " + params.Command() + L" ]: " + ProcessExceptionText(e));
  }
  // Pointer tables, built once the storage is in its final place.
  for (auto& arg : plan.argv_storage) plan.argv.push_back(&arg[0]);
  plan.argv.push_back(nullptr);
  if (plan.envp_storage.empty()) {
    plan.env = environ;
  } else {
    for (auto& entry : plan.envp_storage) plan.envp.push_back(&entry[0]);
    plan.envp.push_back(nullptr);
    plan.env = plan.envp.data();
  }
  for (auto& arg : plan.sh_argv_storage) plan.sh_argv.push_back(&arg[0]);
  plan.sh_argv.push_back(nullptr);

  int a[2] = {-1, -1}, b[2] = {-1, -1}, c[2] = {-1, -1};
  auto close_pair = [](int* p) {
    for (int i = 0; i < 2; ++i) {
      if (p[i] >= 0) ::close(p[i]);
      p[i] = -1;
    }
  };
  const bool std_pipes = (ipc & RunParams::kStdPipes) != 0;
  SignalsManager& signals = SignalsManager::Instance();
  ChildFailure failure{0, 0};
  ssize_t n = 0;
  {
    // From the pipes' creation until the parent has closed the child's ends
    // no fork of another thread happens: a fork child never holds a pipe end
    // of a launch (which would keep its reader waiting) nor the launch lock.
    SignalsManager::ForkExclusion no_fork(signals);
    std::lock_guard<std::mutex> launch_guard(LaunchLock());
    if (std_pipes) {
      if (::pipe2(a, O_CLOEXEC) != 0 || ::pipe2(b, O_CLOEXEC) != 0 || ::pipe2(c, O_CLOEXEC) != 0) {
        const int error = errno;
        close_pair(a), close_pair(b), close_pair(c);
        ThrowLaunchError(Format(L"Не удалось создать неименованный канал: %1%", ProcessErrorText(error)));
      }
      if (ipc & RunParams::kNonBlocking) {
        for (int fd : {a[0], a[1], b[0], b[1], c[0], c[1]}) {
          const int flags = ::fcntl(fd, F_GETFL);
          if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
            const int error = errno;
            close_pair(a), close_pair(b), close_pair(c);
            ThrowLaunchError(Format(L"Не удалось создать неименованный канал: %1%", ProcessErrorText(error)));
          }
        }
      }
    }
    int status_pipe[2];
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
      const int error = errno;
      close_pair(a), close_pair(b), close_pair(c);
      ThrowLaunchError(Format(
          L"Не удалось создать неименованный канал для получения информации о состоянии порожденного процесса: %1%",
          ProcessErrorText(error)));
    }

    // No handler of ours may run in the child before it resets them.
    sigset_t all, saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    ScopedNoForkHooks no_hooks;  // another thread's fork may be waiting for this one
    const pid_t pid = ::vfork();
    if (pid == 0) ChildMain(plan, params, status_pipe[1], a, b, c);
    const int vfork_error = errno;
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    impl->pid_ = pid;
    ::close(status_pipe[1]);
    if (pid < 0) {
      ::close(status_pipe[0]);
      close_pair(a), close_pair(b), close_pair(c);
      ThrowLaunchError(Format(L"Не удалось запустить дочерний процесс (pid == -1) [ %1% ]: %2%", params.Command(),
                              ProcessErrorText(vfork_error)));
    }
    // The parent resumes once the child has started the program (closing the
    // write end) or reported its failure and ended.
    do {
      n = ::read(status_pipe[0], &failure, sizeof(failure));
    } while (n < 0 && errno == EINTR);
    ::close(status_pipe[0]);
    if (std_pipes) {
      ::close(a[0]);
      ::close(b[1]);
      ::close(c[1]);
      a[0] = b[1] = c[1] = -1;
    }
  }
  try {
    impl->SetupSigChldHandler();
  } catch (...) {
    close_pair(a), close_pair(b), close_pair(c);
    throw;
  }
  if (n == static_cast<ssize_t>(sizeof(failure))) {
    close_pair(a), close_pair(b), close_pair(c);
    std::wstring message;
    switch (failure.stage) {
      case kDevNull:
        message = L"Не удалось открыть /dev/null для перенаправления стандартных потоков ввода/вывода: ";
        break;
      case kRedirect:
        message = L"Не удалось перенаправить стандартные потоки ввода/вывода дочернего потока: ";
        break;
      case kChdir:
        message = L"Не удалось сменить рабочую директорию: ";
        break;
      default:
        message = L"Не удалось запустить дочерний процесс [ " + params.Command() + L" ]: ";
    }
    ThrowLaunchError(message + ProcessErrorText(failure.error));
  }
  if (std_pipes) {
    impl->std_in.open(detail::ChildInputSink(a[1], io::close_handle));
    impl->std_out.open(io::file_descriptor_source(b[0], io::close_handle));
    impl->std_err.open(io::file_descriptor_source(c[0], io::close_handle));
    if (!(ipc & RunParams::kNonBlocking)) {
      impl->std_in.exceptions(std::ios::badbit | std::ios::failbit);
      impl->std_out.exceptions(std::ios::badbit | std::ios::failbit);
      impl->std_err.exceptions(std::ios::badbit | std::ios::failbit);
    }
  }
  return Process(impl.release());
}

Process Process::Run(const std::wstring& command, const std::vector<std::wstring>& args, int ipc,
                     const std::wstring& current_dir, bool breakaway) {
  return Run(RunParams(command, args).SetIPC(ipc).SetCurrentDir(current_dir).SetBreakawayFromJob(breakaway));
}

Process Process::Run(const std::wstring& command, const std::vector<std::wstring>& args,
                     const std::vector<std::wstring>& environment, int ipc, const std::wstring& current_dir,
                     bool breakaway) {
  return Run(RunParams(command, args)
                 .SetEnvironment(environment)
                 .SetIPC(ipc)
                 .SetCurrentDir(current_dir)
                 .SetBreakawayFromJob(breakaway));
}

Process Process::RunInConsole(const std::wstring& command_line, const std::vector<std::wstring>& environment,
                              int ipc, const std::wstring& current_dir, bool breakaway) {
  return Run(RunParams::BuildConsoleRunParams(command_line)
                 .SetEnvironment(environment)
                 .SetIPC(ipc)
                 .SetCurrentDir(current_dir)
                 .SetBreakawayFromJob(breakaway));
}

bool Process::StartDetached(const RunParams& params) { return Run(params).Pid() != 0; }
bool Process::StartDetached(const std::wstring& command, const std::vector<std::wstring>& args,
                            const std::wstring& current_dir) {
  return StartDetached(RunParams(command, args).SetIPC(0).SetCurrentDir(current_dir));
}
bool Process::StartDetached(const std::wstring& command, const std::vector<std::wstring>& args,
                            const std::vector<std::wstring>& environment, const std::wstring& current_dir) {
  return StartDetached(RunParams(command, args).SetEnvironment(environment).SetIPC(0).SetCurrentDir(current_dir));
}

// Without standard-stream pipes, the named pipe's stream: GetStream throws
// "Не было установлено соединение методом Connect()" until ConnectToChild.
std::ostream& Process::StdIn() {
  if (!(impl_->ipc_ & RunParams::kStdPipes)) return impl_->pipe_in.GetStream();
  return impl_->std_in;
}
std::istream& Process::StdOut() {
  if (!(impl_->ipc_ & RunParams::kStdPipes)) return impl_->pipe_out.GetStream();
  return impl_->std_out;
}

void Process::SetPipes(Pipe&& in, Pipe&& out) {
  impl_->ipc_ = RunParams::kNamedPipes;
  if (&in != &impl_->pipe_in) impl_->pipe_in = std::move(in);
  if (&out != &impl_->pipe_out) impl_->pipe_out = std::move(out);
}

void Process::ConnectToChild() {
  if (impl_->ipc_ != RunParams::kNamedPipes) return;
  impl_->pipe_in.Connect();
  impl_->pipe_out.Connect();
}

std::wstring Process::PipeInName() const { return impl_->pipe_in.Name(); }
std::wstring Process::PipeOutName() const { return impl_->pipe_out.Name(); }
std::istream& Process::StdErr() { return impl_->std_err; }
std::istream& Process::PipeIn() { return std::cin; }
std::ostream& Process::PipeOut() { return std::cout; }

bool Process::IsValid() const { return impl_ && impl_->pid_ != 0; }
int Process::Pid() const { return impl_ ? impl_->pid_ : 0; }
bool Process::IsRunning() const { return impl_ && impl_->IsRunning(); }
bool Process::Wait(boost::posix_time::time_duration timeout) { return impl_ && impl_->Wait(timeout); }

bool Process::Kill() {
  if (!IsRunning()) return true;
  if (::kill(impl_->pid_, SIGTERM) != 0) return false;
  if (Wait(boost::posix_time::seconds(10))) return true;
  if (::kill(impl_->pid_, SIGKILL) != 0) return false;
  return Wait(boost::posix_time::pos_infin);
}

void Process::SendKillSignal() {
  if (impl_ && impl_->pid_ > 0) ::kill(impl_->pid_, SIGKILL);
}
void Process::Close() {}
int Process::GetExitCode() const { return impl_ ? impl_->ExitCode() : 0; }
bool Process::GetExitStatus() const { return impl_ && impl_->ExitStatus(); }

Process Process::Open(int pid) {
  if (pid > 0 && ParentOf(pid) == static_cast<int>(::getpid())) {
    auto impl = std::make_unique<ChildImpl>(pid, 1);
    impl->SetupSigChldHandler();
    return Process(impl.release());
  }
  return Process(new ForeignImpl(pid, 1));
}

bool Process::IsProcessAlive(int pid) { return ::kill(pid, 0) == 0; }

namespace {

// An event whose wait waits for a process; once the process has ended, the
// event is set and stays set.
class ProcessCloseEvent : public EventImpl {
 public:
  explicit ProcessCloseEvent(Process process) : process_(std::move(process)) {}

  bool Wait(int milliseconds) override {
    const boost::posix_time::time_duration timeout =
        milliseconds < 0 ? boost::posix_time::time_duration(boost::posix_time::pos_infin)
                         : boost::posix_time::milliseconds(milliseconds);
    const bool ended = process_.Wait(timeout);
    if (ended && !PollPipe(0)) Signal();
    return ended;
  }

 private:
  Process process_;
};

}  // namespace

Event Process::Finished() const {
  return Event(std::make_shared<ProcessCloseEvent>(Open(Pid())));
}

}  // namespace vuri
