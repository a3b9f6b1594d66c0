#pragma once

// vuri::Process: the library's handle of another process, and vuri::RunParams,
// the description of a program to start. A launch forks with vfork and
// replaces the child with the program through a PATH search; whatever fails
// in the child before the program starts is thrown by the parent. While a
// launch holds the child's pipe ends and the launch lock, forks of other
// threads wait (SignalsManager::ForkExclusion), so that no fork child keeps
// either. The end of
// a child is learnt through the signal dispatcher (signals_manager.h), which
// also reaps it.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "base/export.h"
#include "base/system/event.h"
#include "base/system/pipe.h"

namespace vuri {

class VURI_EXPORT RunParams {
 public:
  // IPC flag bits.
  enum : int {
    kStdPipes = 1,     // standard streams are pipes to the parent
    kNamedPipes = 2,   // named-pipe mode (exactly 2)
    kNonBlocking = 8,  // with kStdPipes: non-blocking pipe ends, streams never throw
    kKeepStdOut = 32,  // without kStdPipes: the child's output stays ours
  };

  RunParams(std::wstring command, std::vector<std::wstring> args);
  // "sh -c <command line>".
  static RunParams BuildConsoleRunParams(const std::wstring& command_line);

  const std::wstring& Command() const { return command_; }
  const std::vector<std::wstring>& Args() const { return args_; }
  std::vector<std::wstring> Environment() const { return environment_; }
  int IPC() const { return ipc_; }
  std::wstring CurrentDir() const { return current_dir_; }
  bool BreakawayFromJob() const { return breakaway_; }

  // An empty environment means the child inherits ours.
  RunParams& SetEnvironment(std::vector<std::wstring> environment);
  RunParams& SetIPC(int ipc);
  RunParams& SetCurrentDir(std::wstring dir);
  // The child leads a new process group.
  RunParams& SetBreakawayFromJob(bool breakaway);

 private:
  std::wstring command_;
  std::vector<std::wstring> args_;
  std::vector<std::wstring> environment_;
  int ipc_ = 1;
  std::wstring current_dir_;
  bool breakaway_ = false;
};

class VURI_EXPORT Process {
 public:
  class Impl;

  // Not valid (process id 0).
  Process();
  explicit Process(Impl* impl);
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Closes the streams; neither waits for nor signals the process.
  ~Process();

  // Launch. Throws vuri::Exception when the child cannot be started.
  static Process Run(const RunParams& params);
  static Process Run(const std::wstring& command, const std::vector<std::wstring>& args, int ipc,
                     const std::wstring& current_dir, bool breakaway);
  static Process Run(const std::wstring& command, const std::vector<std::wstring>& args,
                     const std::vector<std::wstring>& environment, int ipc, const std::wstring& current_dir,
                     bool breakaway);
  static Process RunInConsole(const std::wstring& command_line, const std::vector<std::wstring>& environment, int ipc,
                              const std::wstring& current_dir, bool breakaway);
  static bool StartDetached(const RunParams& params);
  static bool StartDetached(const std::wstring& command, const std::vector<std::wstring>& args,
                            const std::wstring& current_dir);
  static bool StartDetached(const std::wstring& command, const std::vector<std::wstring>& args,
                            const std::vector<std::wstring>& environment, const std::wstring& current_dir);

  // The child's standard streams (IPC flag kStdPipes); StdIn/StdOut throw
  // without them. Writing to StdIn once the child has closed its input (or
  // ended) is a failed write (std::ios_base::failure, or badbit with
  // kNonBlocking), never a SIGPIPE.
  std::ostream& StdIn();
  std::istream& StdOut();
  std::istream& StdErr();
  // Named-pipe mode (IPC flags exactly 2): the child finds the names after
  // its arguments as "--pipe_in_name <in> --pipe_out_name <out>" and opens
  // `in` for reading, then `out` for writing. ConnectToChild opens the
  // parent's ends (waiting for the child to open its own); StdIn and StdOut
  // are then the pipes' streams. With other flags ConnectToChild does
  // nothing.
  void SetPipes(Pipe&& in, Pipe&& out);
  void ConnectToChild();
  std::wstring PipeInName() const;
  std::wstring PipeOutName() const;
  // The current process's own standard input and output.
  static std::istream& PipeIn();
  static std::ostream& PipeOut();

  // State, waiting and termination.
  bool IsValid() const;
  int Pid() const;
  bool IsRunning() const;
  // True when the process ended within `timeout` (pos_infin: no limit).
  bool Wait(boost::posix_time::time_duration timeout);
  // SIGTERM, up to 10 s of waiting, then SIGKILL.
  bool Kill();
  void SendKillSignal();
  void Close();
  // Exit code of a child: its exit status; 1000 + signal when killed; 10000
  // when the status was lost; 0 for other processes or before the end.
  int GetExitCode() const;
  // True when a child ended abnormally (by a signal).
  bool GetExitStatus() const;
  // A handle for an existing process id: a child handle when it is our child.
  static Process Open(int pid);
  static bool IsProcessAlive(int pid);
  // An event that becomes set once somebody waited through it and the
  // process had ended (its waits wait for the process).
  Event Finished() const;

  // Queries about the current process (process_info.cpp).
  // UTF-8 name and value; unset gives "". Unencodable or undecodable text
  // throws EncodeException.
  static std::wstring GetEnvVar(const std::wstring& name);
  // The process environment as NAME=VALUE entries, in order.
  static std::vector<std::wstring> GetEnvVars();
  // GetEnvVars() with the entries appended (nothing is replaced).
  static std::vector<std::wstring> AddEnvVars(const std::vector<std::wstring>& entries);
  static std::vector<std::wstring> AddEnvVar(const std::wstring& entry);
  static int CurrentProcessPid();
  static int CurrentProcessTid();
  static int CurrentProcessSid();
  // Display number from $DISPLAY ("host:N.S"); -1 when there is none.
  static int CurrentProcessGuiSid();
  static std::wstring UserName();
  // Resident and shared memory of the current process in bytes (0 when
  // they cannot be read).
  static std::uint64_t MemoryUsage();
  static std::uint64_t SharedMemoryUsage();
  // Logs "[Memory consumption][label] <MB> MB <text>" at level 1 when the
  // log's level lets it through.
  static void MemoryUsageReport(const std::wstring& text, const std::wstring& label);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vuri
