// The data-consumer converter: a result holder of a file value serves a
// streamed response through vuri::IDataConsumer.

#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/iostreams/stream.hpp>
#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/test_folder.h"
#include "base/files/tmp_file_stream_device.h"
#include "base/http/data_consumer.h"
#include "base/http/rpc_file.h"
#include "base/methods/dynamic_converter_registry.h"
#include "base/methods/fake_param.h"
#include "base/values/binary.h"

namespace vuri {
namespace {

using detail::FakeParam;
using detail::TryCastWithConverter;
using filesystem::testing::TestFolder;

enum class Event { HeadersOk, HeadersRefused, Memory, Chunk, End, Error };

const char* Name(Event e) {
  switch (e) {
    case Event::HeadersOk: return "headers 200";
    case Event::HeadersRefused: return "headers 404";
    case Event::Memory: return "memory block";
    case Event::Chunk: return "file chunk";
    case Event::End: return "end";
    case Event::Error: return "error";
  }
  return "?";
}

// One result holder with its consumer, and a folder for chunk files.
class Harness {
 public:
  explicit Harness(const TestFolder& folder) : folder_(folder) {
    consumer = static_cast<IDataConsumer*>(TryCastWithConverter(typeid(IDataConsumer), param, true));
  }

  RpcFile& file() { return param.value; }

  void Headers(const std::wstring& status, HttpHeaders headers = {}) { consumer->OnHeaders(headers, L"", status); }
  void Memory(const std::string& bytes) {
    std::unique_ptr<AbstractDataChunk> chunk = std::make_unique<MemoryDataChunk>(bytes);
    consumer->OnData(chunk);
  }
  void Chunk(const std::string& file_content, std::uint64_t offset, std::uint64_t size) {
    const auto path = folder_.Write("chunk" + std::to_string(chunks_++), file_content);
    consumer->OnFileChunk(FileChunk(path.string(), offset, size));
  }
  void Apply(Event e) {
    switch (e) {
      case Event::HeadersOk: return Headers(L"200");
      case Event::HeadersRefused: return Headers(L"404");
      case Event::Memory: return Memory("mem");
      case Event::Chunk: return Chunk("chunk", 0, 5);
      case Event::End: return consumer->OnComplete();
      case Event::Error: return consumer->OnError();
    }
  }

  // Restores the holder; the error text, or empty on success.
  std::wstring WriteBack() {
    try {
      param.Restore();
    } catch (const Exception& e) {
      return e.ErrorMessage();
    }
    return L"";
  }

  // The file's content, read from the start of its stream.
  std::string Content() {
    std::istream& in = *file().GetStream();
    in.clear();
    in.seekg(0);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool ContentIsTemporaryFile() {
    return dynamic_cast<boost::iostreams::stream<TmpFileStreamDevice>*>(file().GetStream().get()) != nullptr;
  }

  FakeParam<RpcFile> param;
  IDataConsumer* consumer = nullptr;

 private:
  const TestFolder& folder_;
  int chunks_ = 0;
};

const wchar_t kNotFormed[] = L"IDataConsumer не сформировал файл!";

enum class State { Fresh, Receiving, Complete, Failed };

const std::vector<Event>& Reach(State s) {
  static const std::vector<Event> fresh, receiving{Event::HeadersOk}, complete{Event::HeadersOk, Event::End},
      failed{Event::Error};
  switch (s) {
    case State::Fresh: return fresh;
    case State::Receiving: return receiving;
    case State::Complete: return complete;
    case State::Failed: return failed;
  }
  return fresh;
}

// Events after which a consumer in the state (and only in it) writes back
// cleanly; a failed consumer passes none of them.
const std::vector<Event>& Probe(State s) {
  static const std::vector<Event> fresh{Event::HeadersOk, Event::End}, receiving{Event::End}, complete;
  switch (s) {
    case State::Fresh: return fresh;
    case State::Receiving: return receiving;
    case State::Complete:
    case State::Failed: return complete;
  }
  return complete;
}

TEST(DataConsumerConverterTest, StateMachine) {
  TestFolder folder;
  const State F = State::Fresh, R = State::Receiving, C = State::Complete, X = State::Failed;
  const struct {
    State from;
    Event event;
    State to;
  } cases[] = {
      {F, Event::HeadersOk, R}, {R, Event::HeadersOk, X}, {C, Event::HeadersOk, X}, {X, Event::HeadersOk, X},
      {F, Event::HeadersRefused, X}, {R, Event::HeadersRefused, X}, {C, Event::HeadersRefused, X},
      {X, Event::HeadersRefused, X},
      {F, Event::Memory, X}, {R, Event::Memory, R}, {C, Event::Memory, X}, {X, Event::Memory, X},
      {F, Event::Chunk, X}, {R, Event::Chunk, R}, {C, Event::Chunk, X}, {X, Event::Chunk, X},
      {F, Event::End, X}, {R, Event::End, C}, {C, Event::End, X}, {X, Event::End, X},
      {F, Event::Error, X}, {R, Event::Error, X}, {C, Event::Error, X}, {X, Event::Error, X},
  };
  for (const auto& c : cases) {
    for (State probe : {F, R, C}) {
      Harness h(folder);
      for (Event e : Reach(c.from)) h.Apply(e);
      h.Apply(c.event);
      for (Event e : Probe(probe)) h.Apply(e);
      const bool clean = h.WriteBack().empty();
      EXPECT_EQ(clean, probe == c.to) << "from state " << static_cast<int>(c.from) << " on " << Name(c.event)
                                      << ", probing state " << static_cast<int>(probe);
    }
  }
}

TEST(DataConsumerConverterTest, ResponsesOfEachShape) {
  TestFolder folder;
  const std::string big(3000, 'b');
  const struct {
    const char* name;
    std::function<void(Harness&)> feed;
    std::string content;
    bool temporary;
  } cases[] = {
      {"no data: an empty temporary stream", [](Harness&) {}, "", true},
      {"one chunk at offset 0 goes over uncopied", [](Harness& h) { h.Chunk("0123456789", 0, 10); }, "0123456789",
       false},
      {"one chunk at an offset yields exactly its bytes", [](Harness& h) { h.Chunk("0123456789ABCDEF", 5, 4); },
       "5678", false},
      {"chunk then block are copied in order", [](Harness& h) {
         h.Chunk("0123456789", 2, 3);
         h.Memory("xyz");
       },
       "234xyz", true},
      {"blocks only", [](Harness& h) {
         h.Memory("ab");
         h.Memory("");
         h.Memory("cd");
       },
       "abcd", true},
      {"chunks larger than the copy buffer", [&](Harness& h) {
         h.Chunk("<" + big + ">", 1, big.size());
         h.Chunk(big + "!", 0, big.size() + 1);
       },
       big + big + "!", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(folder);
    h.Headers(L"200");
    c.feed(h);
    h.consumer->OnComplete();
    ASSERT_EQ(h.WriteBack(), L"");
    EXPECT_EQ(h.file().GetSize(), c.content.size());
    EXPECT_EQ(h.ContentIsTemporaryFile(), c.temporary);
    EXPECT_EQ(h.Content(), c.content);
    // Readers that start at the stream's position see the same bytes.
    h.file().GetStream()->seekg(0);
    const Binary binary(h.file());
    EXPECT_EQ(binary.Size(), c.content.size());
  }
}

TEST(DataConsumerConverterTest, UnreadableChunksFailTheResult) {
  TestFolder folder;
  const struct {
    const char* name;
    std::function<void(Harness&)> feed;
  } cases[] = {
      {"missing file", [&](Harness& h) { h.consumer->OnFileChunk(FileChunk((folder / "none").string(), 0, 1)); }},
      {"lone chunk past the end of its file", [](Harness& h) { h.Chunk("short", 2, 4); }},
      {"second chunk past the end of its file", [](Harness& h) {
         h.Chunk("first", 0, 5);
         h.Chunk("short", 0, 6);
       }},
      {"a folder as chunk file", [&](Harness& h) { h.consumer->OnFileChunk(FileChunk(folder.path().string(), 0, 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(folder);
    auto earlier = std::make_shared<std::istringstream>("earlier");
    h.file().SetStream(earlier, 7);
    h.Headers(L"200");
    c.feed(h);
    h.consumer->OnComplete();
    EXPECT_EQ(h.WriteBack(), kNotFormed);
    EXPECT_EQ(h.file().GetStream(), earlier);
    EXPECT_EQ(h.file().GetSize(), 7u);
  }
}

TEST(DataConsumerConverterTest, HeadersSetTheFileMetadata) {
  TestFolder folder;
  {
    Harness h(folder);
    h.Headers(L"200", {{L"content-type", L"text/plain"}, {L"ETag", L"\"v1\""}});
    EXPECT_EQ(h.file().GetContentDisposition(), L"inline");
    EXPECT_EQ(h.file().GetContentType(), L"text/plain");
    EXPECT_EQ(h.file().GetEtag(), L"\"v1\"");
  }
  {
    Harness h(folder);
    h.Headers(L"206", {{L"Content-Disposition", L"attachment; filename=a.txt"}});
    EXPECT_EQ(h.file().GetContentDisposition(), L"attachment; filename=a.txt");
    EXPECT_EQ(h.file().GetContentType(), L"application/octet-stream");
    EXPECT_EQ(h.file().GetEtag(), L"");
  }
  for (const wchar_t* status : {L"404", L"503", L""}) {
    Harness h(folder);
    h.Headers(status, {{L"Content-Type", L"text/html"}});
    EXPECT_EQ(h.file().GetContentDisposition(), L"attachment") << "nothing recorded";
    EXPECT_EQ(h.file().GetContentType(), L"application/octet-stream");
    h.consumer->OnComplete();
    EXPECT_EQ(h.WriteBack(), kNotFormed);
  }
  {
    // A consumer failed before any headers still records them; it stays failed.
    Harness h(folder);
    h.consumer->OnError();
    h.Headers(L"200", {{L"ETag", L"e"}});
    EXPECT_EQ(h.file().GetEtag(), L"e");
    h.consumer->OnComplete();
    EXPECT_EQ(h.WriteBack(), kNotFormed);
  }
  {
    Harness h(folder);
    h.Headers(L"200");
    h.Headers(L"200");
    h.consumer->OnComplete();
    EXPECT_EQ(h.WriteBack(), kNotFormed);
  }
}

TEST(DataConsumerConverterTest, OnlyAResultGetsAConsumer) {
  FakeParam<RpcFile> param;
  EXPECT_EQ(TryCastWithConverter(typeid(IDataConsumer), param, false), nullptr);
  EXPECT_NE(param.InstalledConverter(), nullptr) << "the converter stays installed";
  EXPECT_THROW(detail::ExtractParameterOrThrowParameterTypeError(param, 1, typeid(IDataConsumer)), Exception);
}

}  // namespace
}  // namespace vuri
