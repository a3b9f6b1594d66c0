// The JSON form of the largest everyday signaling message (the relayed
// connection data) encoded and decoded by our codec, and the same document
// written and read directly with RapidJSON (the anchor).

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "libs/fh-lib/implementation/network/signaling/custom_serialization.h"

namespace {

using namespace vuri::farhand;

TransmitRequest<ConnectionData> Sample() {
  UserProfileData profile{"Operator Name", "Company", "extra", std::string("file:///tmp/photo.png")};
  TurnServer turn{"127.0.0.1", 3478, "user", "password", static_cast<ProtocolType>(0)};
  return {"0123456789abcdef0123456789abcdef0123", "abcdef0123456789abcdef0123456789abcd",
          ConnectionData{PeerInfo{"0123456789abcdef0123456789abcdef0123", {}, profile}, turn}};
}

// The anchor: the same document by hand.
std::string WriteDirect(const TransmitRequest<ConnectionData>& m) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  auto str = [&](const std::string& s) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); };
  w.StartObject();
  w.Key("value0"), w.Uint(4);
  w.Key("value1"), w.StartObject();
  w.Key("value0"), str(m.from);
  w.Key("value1"), str(m.to);
  w.Key("value2"), w.StartObject();
  w.Key("value0"), w.StartObject();
  w.Key("value0"), str(m.payload.peer.id);
  w.Key("value1"), w.StartObject(), w.EndObject();
  w.Key("value2"), w.StartObject();
  w.Key("nullopt"), w.Bool(false);
  w.Key("data"), w.StartObject();
  const UserProfileData& p = *m.payload.peer.profile;
  w.Key("value0"), str(p.fullName);
  w.Key("value1"), str(p.companyName);
  w.Key("value2"), str(p.extra);
  w.Key("value3"), w.StartObject(), w.Key("nullopt"), w.Bool(false), w.Key("data"), str(*p.photoLink), w.EndObject();
  w.EndObject();
  w.EndObject();
  w.EndObject();
  const TurnServer& t = m.payload.turnServer;
  w.Key("value1"), w.StartObject();
  w.Key("value0"), str(t.hostname);
  w.Key("value1"), w.Uint(t.port);
  w.Key("value2"), str(t.username);
  w.Key("value3"), str(t.password);
  w.Key("value4"), w.Int(static_cast<int>(t.relayType));
  w.EndObject();
  w.EndObject();
  w.EndObject();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The anchor: parse and take the same fields by position.
TransmitRequest<ConnectionData> ReadDirect(const std::string& text) {
  rapidjson::Document d;
  d.Parse(text.data(), text.size());
  auto at = [](const rapidjson::Value& v, rapidjson::SizeType i) -> const rapidjson::Value& {
    return (v.MemberBegin() + i)->value;
  };
  TransmitRequest<ConnectionData> m;
  const auto& body = at(d, 1);
  m.from = at(body, 0).GetString();
  m.to = at(body, 1).GetString();
  const auto& peer = at(at(body, 2), 0);
  m.payload.peer.id = at(peer, 0).GetString();
  const auto& data = peer.FindMember("value2")->value.FindMember("data")->value;
  UserProfileData p;
  p.fullName = at(data, 0).GetString();
  p.companyName = at(data, 1).GetString();
  p.extra = at(data, 2).GetString();
  p.photoLink = at(data, 3).FindMember("data")->value.GetString();
  m.payload.peer.profile = p;
  const auto& turn = at(at(body, 2), 1);
  m.payload.turnServer = {at(turn, 0).GetString(), static_cast<std::uint16_t>(at(turn, 1).GetUint()),
                          at(turn, 2).GetString(), at(turn, 3).GetString(),
                          static_cast<ProtocolType>(at(turn, 4).GetInt())};
  return m;
}

void BM_Encode_Codec(benchmark::State& state) {
  const auto message = Sample();
  SignalingSerialization codec;
  for (auto _ : state) benchmark::DoNotOptimize(codec.Serialize(message));
}
void BM_Encode_RapidJsonDirect(benchmark::State& state) {
  const auto message = Sample();
  if (WriteDirect(message) != SignalingSerialization().Serialize(message)) {
    state.SkipWithError("the anchor writes a different document");
  }
  for (auto _ : state) benchmark::DoNotOptimize(WriteDirect(message));
}
void BM_Decode_Codec(benchmark::State& state) {
  SignalingSerialization codec;
  const std::string text = codec.Serialize(Sample());
  for (auto _ : state) benchmark::DoNotOptimize(codec.Deserialize(text));
}
void BM_Decode_RapidJsonDirect(benchmark::State& state) {
  const std::string text = WriteDirect(Sample());
  for (auto _ : state) benchmark::DoNotOptimize(ReadDirect(text));
}

BENCHMARK(BM_Encode_Codec);
BENCHMARK(BM_Encode_RapidJsonDirect);
BENCHMARK(BM_Decode_Codec);
BENCHMARK(BM_Decode_RapidJsonDirect);

}  // namespace

BENCHMARK_MAIN();
