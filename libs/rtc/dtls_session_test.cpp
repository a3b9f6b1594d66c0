#include "libs/rtc/dtls_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace rtc::detail {
namespace {

using Datagram = std::vector<uint8_t>;

// Two sessions joined in memory: what one sends, the other receives when
// Pump() is called. Batches handed to the batch function are recorded.
struct Pair {
  std::deque<Datagram> toServer, toClient;
  std::vector<size_t> clientBatches;  // sizes of the batches the client sent
  DtlsSession client{Certificate::Generate(), true,
                     [this](const uint8_t* d, size_t n) { toServer.emplace_back(d, d + n); }, false,
                     [this](const iovec* datagrams, size_t count) {
                       clientBatches.push_back(count);
                       for (size_t i = 0; i < count; ++i) {
                         const auto* d = static_cast<const uint8_t*>(datagrams[i].iov_base);
                         toServer.emplace_back(d, d + datagrams[i].iov_len);
                       }
                     }};
  DtlsSession server{Certificate::Generate(), false,
                     [this](const uint8_t* d, size_t n) { toClient.emplace_back(d, d + n); }};
  std::vector<std::string> serverGot;

  // Delivers everything in flight, both ways, until nothing moves.
  bool Pump() {
    bool connected = false;
    while (!toServer.empty() || !toClient.empty()) {
      while (!toServer.empty()) {
        DtlsSession::Outcome outcome;
        server.Receive(toServer.front().data(), toServer.front().size(), outcome);
        toServer.pop_front();
        if (!outcome.error.empty()) ADD_FAILURE() << "server: " << outcome.error;
        size_t begin = 0;
        for (size_t end : outcome.recordEnds) {
          serverGot.emplace_back(outcome.records.begin() + begin, outcome.records.begin() + end);
          begin = end;
        }
      }
      while (!toClient.empty()) {
        DtlsSession::Outcome outcome;
        client.Receive(toClient.front().data(), toClient.front().size(), outcome);
        toClient.pop_front();
        if (!outcome.error.empty()) ADD_FAILURE() << "client: " << outcome.error;
        connected |= outcome.connected;
      }
    }
    return connected;
  }
  bool Connect() {
    DtlsSession::Outcome outcome;
    client.Start(outcome);
    return Pump();
  }
};

// Records written while the session is held stay back, leave in one batch
// in the order written when the last hold ends, and arrive whole and in
// order; nested holds end with the outermost one.
TEST(DtlsSessionTest, HeldRecordsLeaveTogetherInOrder) {
  Pair pair;
  ASSERT_TRUE(pair.Connect());
  pair.client.Hold();
  pair.client.Hold();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(pair.client.Send(std::to_string(i).data(), 1));
  pair.client.Release();
  EXPECT_TRUE(pair.toServer.empty()) << "an inner release must not send";
  pair.client.Release();
  EXPECT_EQ(pair.clientBatches, std::vector<size_t>{5});
  pair.Pump();
  EXPECT_EQ(pair.serverGot, (std::vector<std::string>{"0", "1", "2", "3", "4"}));

  // Unheld, each record goes out on its own, through the single-datagram path.
  ASSERT_TRUE(pair.client.Send("x", 1));
  EXPECT_EQ(pair.toServer.size(), 1u);
  EXPECT_EQ(pair.clientBatches.size(), 1u);
}

// A long hold sends full batches as they fill, and closing the session sends
// what is held with the close_notify after it.
TEST(DtlsSessionTest, FullBatchesGoAtOnceAndCloseSendsTheRest) {
  Pair pair;
  ASSERT_TRUE(pair.Connect());
  const size_t total = DtlsSession::kMaxHeld * 2 + 3;
  pair.client.Hold();
  for (size_t i = 0; i < total; ++i) ASSERT_TRUE(pair.client.Send(std::to_string(i).data(), std::to_string(i).size()));
  EXPECT_EQ(pair.clientBatches, (std::vector<size_t>{DtlsSession::kMaxHeld, DtlsSession::kMaxHeld}));
  pair.client.Close();
  ASSERT_EQ(pair.clientBatches.size(), 3u);
  EXPECT_EQ(pair.clientBatches[2], 4u) << "the last three records and the close_notify";
  pair.Pump();
  ASSERT_EQ(pair.serverGot.size(), total);
  for (size_t i = 0; i < total; ++i) EXPECT_EQ(pair.serverGot[i], std::to_string(i)) << "record " << i;
}

// A datagram may hold several records: the datagrams of a burst that the
// receiving socket joined, whole or with damage after the records.
TEST(DtlsSessionTest, JoinedDatagramsGiveEveryRecord) {
  struct Case {
    const char* name;
    size_t records;
    std::vector<uint8_t> after;  // bytes after the last record
    size_t expected;
  };
  const std::vector<Case> cases = {
      {"one record", 1, {}, 1},
      {"a joined burst", 40, {}, 40},
      {"a burst with a cut-off record after it", 5, {23, 0xfe, 0xfd, 0, 1, 0, 0, 0, 0, 0, 99, 0, 200, 1, 2}, 5},
      {"a burst with a stray byte after it", 5, {0}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    pair.client.Hold();
    std::vector<std::string> sent;
    for (size_t i = 0; i < c.records; ++i) {
      sent.push_back("record " + std::to_string(i) + std::string(i * 37 % 1200, 'x'));
      ASSERT_TRUE(pair.client.Send(sent.back().data(), sent.back().size()));
    }
    pair.client.Release();
    Datagram joined;
    for (const Datagram& d : pair.toServer) joined.insert(joined.end(), d.begin(), d.end());
    pair.toServer.clear();
    joined.insert(joined.end(), c.after.begin(), c.after.end());
    pair.toServer.push_back(joined);
    pair.Pump();
    ASSERT_EQ(pair.serverGot.size(), c.expected);
    for (size_t i = 0; i < c.expected; ++i) EXPECT_EQ(pair.serverGot[i], sent[i]) << "record " << i;
  }
}

}  // namespace
}  // namespace rtc::detail
