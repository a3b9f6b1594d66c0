#include "libs/os-layer/testing/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "libs/os-layer/testing/tool_runner.h"

namespace vuri::os::testing {

XvfbServer::~XvfbServer() { Stop(); }

bool XvfbServer::Start() {
  // Xvfb writes the display number it took to this pipe (-displayfd), which
  // avoids races with other servers over free numbers.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  const std::string screen = std::to_string(kRootWidth) + "x" + std::to_string(kRootHeight) + "x24";
  std::vector<std::string> argv = {"Xvfb",    "-displayfd", "3",    "-noreset",   "-nolisten", "tcp",
                                   "-screen", "0",          screen, "+extension", "RANDR"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The server goes when the thread that started it goes, also when a test
  // is killed at its time limit.
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (pipe_fds[1] == 3) {
      fcntl(3, F_SETFD, 0);  // keep it open across exec
    } else {
      dup2(pipe_fds[1], 3);
    }
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    execvp("Xvfb", args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  if (pid_ < 0) {
    close(pipe_fds[0]);
    pid_ = -1;
    error_ = "Xvfb could not be started";
    return false;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (number.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char c[16];
    const ssize_t n = read(pipe_fds[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not report its display";
    Stop();
    return false;
  }
  name_ = ":" + number.substr(0, number.find('\n'));
  ToolOptions options;
  options.x_display = name_;
  // The output becomes the primary monitor; the second monitor has no output.
  const std::vector<std::vector<std::string>> setup = {
      {"xrandr", "--setmonitor", "*MAIN", "1920/508x1200/317+1920+0", "screen"},
      {"xrandr", "--setmonitor", "LEFT", "1920/508x1080/286+0+0", "none"},
  };
  for (const auto& command : setup) {
    const ToolResult r = RunTool(command, options);
    if (!r.finished || r.exit_code != 0) {
      error_ = "xrandr failed";
      Stop();
      return false;
    }
  }
  return true;
}

void XvfbServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace vuri::os::testing
