#include "base/system/pipe.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/system/ipc_names.h"

namespace vuri {
namespace {

namespace pt = boost::posix_time;
using Clock = std::chrono::steady_clock;

template <class E, class F>
E Caught(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e;
  }
  ADD_FAILURE() << "no exception of the expected class";
  return E(L"");
}

std::string Utf8(const std::wstring& text) { return ipc::ToUtf8Strict(text); }

// A connected server (reading) and client (writing) end of one FIFO.
struct Connected {
  Connected() : name(Pipe::GenerateUniquePipeName()), server(Pipe::Create(name, Pipe::Mode::ReadOnly)) {
    client = Pipe::Open(name, Pipe::Mode::WriteOnly);
    std::thread connect_reader([this] { server.Connect(); });  // waits for the writer
    client.Connect();
    connect_reader.join();
  }
  std::wstring name;
  Pipe server;
  Pipe client;
};

TEST(Pipe, CreateAndOpenFailures) {
  const std::wstring name = Pipe::GenerateUniquePipeName();
  Pipe server = Pipe::Create(name, Pipe::Mode::ReadWrite);
  const PipeException exists = Caught<PipeException>([&] { Pipe::Create(name, Pipe::Mode::ReadWrite); });
  EXPECT_EQ(3, exists.ErrorCode());
  EXPECT_EQ(0u, exists.ErrorMessage().find(L"Не удалось создать Pipe с именем " + name + L": ")) << exists.what();

  const std::wstring missing = Pipe::GenerateUniquePipeName();
  const PipeException absent = Caught<PipeException>([&] { Pipe::Open(missing, Pipe::Mode::ReadWrite); });
  EXPECT_EQ(4, absent.ErrorCode());
  EXPECT_EQ(L"Не удалось открыть Pipe с именем " + missing + L": Файл не существует", absent.ErrorMessage());
}

TEST(Pipe, FolderIsStickyFifoIsWorldWritableAndMaskIsKept) {
  const mode_t saved = ::umask(022);
  const std::wstring name = Pipe::GenerateUniquePipeName();
  {
    Pipe server = Pipe::Create(name, Pipe::Mode::ReadWrite);
    EXPECT_EQ(022u, ::umask(022)) << "the file-creation mask changed";
    struct stat st;
    ASSERT_EQ(0, ::lstat(server.FileName().c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(0666u, st.st_mode & 07777);
    ASSERT_EQ(0, ::lstat("/tmp/.vuri_pipe", &st));
    EXPECT_EQ(01777u, st.st_mode & 07777) << "pipe folder must be sticky";
    EXPECT_EQ("/tmp/.vuri_pipe/" + Utf8(name), server.FileName());
    EXPECT_EQ(server.FileName(), Pipe::MakeFullPipePath(name));
  }
  struct stat st;
  EXPECT_NE(0, ::lstat(("/tmp/.vuri_pipe/" + Utf8(name)).c_str(), &st)) << "server end left its FIFO";
  ::umask(saved);
}

TEST(Pipe, EmptyAndUnconnectedPipes) {
  Pipe empty;
  char byte = 0;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(0u, empty.Read(&byte, 1));
  EXPECT_EQ(0u, empty.Write(&byte, 1));
  EXPECT_TRUE(empty.Timeout().is_pos_infinity());
  EXPECT_TRUE(Pipe::WaitPipe(L"anything", 10));

  const std::wstring name = Pipe::GenerateUniquePipeName();
  Pipe server = Pipe::Create(name, Pipe::Mode::ReadWrite);
  EXPECT_FALSE(server.IsValid());
  EXPECT_EQ(0u, server.Read(&byte, 0)) << "size 0 touches nothing";
  const PipeException closed = Caught<PipeException>([&] { server.Read(&byte, 1); });
  EXPECT_EQ(1, closed.ErrorCode());
  EXPECT_EQ(L"Объект не соответсвует реальному пайпу", closed.ErrorMessage());
  EXPECT_EQ(2, Caught<PipeException>([&] { server.Flush(); }).ErrorCode());
  const Exception no_stream = Caught<Exception>([&] { server.GetStream(); });
  EXPECT_EQ(L"Не было установлено соединение методом Connect()", no_stream.ErrorMessage());
  server.Connect();  // read-write: never waits
  EXPECT_TRUE(server.IsValid());
  server.GetStream();
}

TEST(Pipe, ModeRefusals) {
  struct Case {
    const char* what;
    Pipe::Mode mode;
    bool read;
    std::wstring message;
  };
  const Case cases[] = {
      {"read from write-only", Pipe::Mode::WriteOnly, true,
       L"Не допускается чтение из пайпа, открытого в режиме \"только запись\""},
      {"write to read-only", Pipe::Mode::ReadOnly, false,
       L"Не допускается запись в пайп, открытый в режиме \"только чтение\""},
  };
  for (const Case& c : cases) {
    Pipe server = Pipe::Create(Pipe::GenerateUniquePipeName(), c.mode);
    char byte = 0;
    const PipeException e =
        Caught<PipeException>([&] { c.read ? server.Read(&byte, 1) : server.Write(&byte, 1); });
    EXPECT_EQ(1, e.ErrorCode()) << c.what;
    EXPECT_EQ(c.message, e.ErrorMessage()) << c.what;
  }
}

TEST(Pipe, BytesPassUnchangedAndStreamsWork) {
  Connected p;
  const std::string data("a\0b\xff", 4);
  EXPECT_EQ(4u, p.client.Write(data.data(), data.size()));
  char buffer[16];
  EXPECT_EQ(4u, p.server.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(data, std::string(buffer, 4));

  p.client.GetStream() << "line one\n" << std::flush;
  std::string line;
  std::getline(p.server.GetStream(), line);
  EXPECT_EQ("line one", line);

  // A moved pipe keeps its connection and gets its own stream.
  Pipe moved(std::move(p.client));
  moved.GetStream() << "after move\n" << std::flush;
  std::getline(p.server.GetStream(), line);
  EXPECT_EQ("after move", line);
}

TEST(Pipe, LargeWriteWithSlowReader) {
  Connected p;
  const std::string data(100000, 'x');
  std::atomic<size_t> received{0};
  std::thread reader([&] {
    char buffer[4096];
    while (received < data.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      received += p.server.Read(buffer, sizeof(buffer));
    }
  });
  EXPECT_EQ(data.size(), p.client.Write(data.data(), data.size()));
  reader.join();
  EXPECT_EQ(data.size(), received.load());
}

TEST(Pipe, ReadTimeOutIsItsOwnClass) {
  Connected p;
  p.server.SetTimeout(pt::milliseconds(250));
  char byte;
  const auto start = Clock::now();
  try {
    p.server.Read(&byte, 1);
    ADD_FAILURE() << "read returned on a silent pipe";
  } catch (const PipeTimeoutException& e) {
    EXPECT_EQ(1, e.ErrorCode());
    EXPECT_EQ(L"Превышен таймаут операции чтения из пайпа", e.ErrorMessage());
  } catch (const PipeException&) {
    ADD_FAILURE() << "time-out reported as a plain pipe error";
  }
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
}

double ThreadCpuSeconds() {
  rusage usage;
  ::getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Once every writer has closed, the FIFO reads as "ready with no bytes" for
// ever; the reader must not spin on it while it waits out its time-out.
TEST(Pipe, ReadAfterWriterClosedDoesNotSpin) {
  Connected p;
  p.client.Disconnect();
  p.server.SetTimeout(pt::milliseconds(600));
  char byte;
  const double cpu_before = ThreadCpuSeconds();
  EXPECT_THROW(p.server.Read(&byte, 1), PipeTimeoutException);
  const double cpu_used = ThreadCpuSeconds() - cpu_before;
  EXPECT_LT(cpu_used, 0.3) << "the reader spun for " << cpu_used << " s of processor time";
}

// Writing to a FIFO whose reader has gone is an error, not the end of the
// process by SIGPIPE.
TEST(Pipe, WriteAfterReaderClosedThrows) {
  Connected p;
  p.server.Disconnect();
  const char data[] = "x";
  const PipeException e = Caught<PipeException>([&] { p.client.Write(data, 1); });
  EXPECT_EQ(2, e.ErrorCode());
  EXPECT_EQ(0u, e.ErrorMessage().find(L"Ошибка при записи данных в Pipe: ")) << e.what();
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "SIGPIPE left pending";
}

TEST(Pipe, WrappedDescriptor) {
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  {
    Pipe reader = Pipe::Open(fds[0], true, Pipe::Mode::ReadOnly);
    Pipe writer = Pipe::Open(fds[1], false, Pipe::Mode::WriteOnly);
    EXPECT_EQ(L"<fd:" + std::to_wstring(fds[0]) + L">", reader.Name());
    EXPECT_TRUE(reader.IsValid());
    EXPECT_EQ(2u, writer.Write("hi", 2));
    char buffer[2];
    EXPECT_EQ(2u, reader.Read(buffer, 2));
    writer.Disconnect();
    EXPECT_EQ(3, Caught<PipeException>([&] { writer.Connect(); }).ErrorCode()) << "no path to open again";
  }
  EXPECT_EQ(0, ::close(fds[1])) << "a descriptor not owned stays open";
  EXPECT_NE(0, ::close(fds[0])) << "an owned descriptor is closed";
}

}  // namespace
}  // namespace vuri
