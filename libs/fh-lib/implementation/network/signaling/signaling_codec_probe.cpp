// Serves the JSON check of the signaling messages (signaling_codec_check.py).
//   signaling_codec_probe encode   writes one sample of each of the 24 messages
//   signaling_codec_probe decode   decodes each frame read from stdin
// Frames in and out are "<byte count>\n<bytes>\n". A decoded frame is answered
// by "ok " and the frame of its encoding again, "error <type> <index|null>\n"
// or "throw <what>\n".

#include <iostream>
#include <string>

#include "libs/fh-lib/implementation/network/signaling/custom_serialization.h"

using namespace vuri::farhand;

namespace {

void PutFrame(const std::string& text) { std::cout << text.size() << "\n" << text << "\n"; }

UserProfileData Profile() {
  UserProfileData p;
  p.fullName = "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0 \"Q\" \\ Test";
  p.companyName = "Line\nTab\tBack\bFeed\fRet\r\x01\x1f\x7f/";
  p.extra = "";
  p.photoLink = "file:///tmp/photo.png";
  return p;
}

TurnServer Turn() { return TurnServer{"127.0.0.1", 65535, "user", "p\"w", static_cast<ProtocolType>(2)}; }

PeerInfo Peer() { return PeerInfo{"op-1", {}, Profile()}; }

struct EncodeAll {
  SignalingSerialization codec;
  template <class M>
  void operator()(const M& m) const {
    PutFrame(codec.Serialize(m));
  }
};

struct Reencode {
  SignalingSerialization codec;
  void operator()(const SerializationError& e) const {
    std::cout << "error " << static_cast<int>(e.type) << " ";
    if (e.index) {
      std::cout << *e.index << "\n";
    } else {
      std::cout << "null\n";
    }
  }
  template <class M>
  void operator()(const M& m) const {
    std::cout << "ok ";
    PutFrame(codec.Serialize(m));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  SignalingSerialization codec;
  if (mode == "encode") {
    EncodeAll put{codec};
    put(RegisterRequest{});
    put(RegisterResult{"0123456789abcdef0123456789abcdef0123"});
    put(ProfileDataRequest{"\xd1\x81\xd0\xb5\xd0\xb0\xd0\xbd\xd1\x81-1"});
    put(ProfileDataResult{std::nullopt});
    put(TransmitRequest<ConnectionData>{"a", "b", ConnectionData{Peer(), Turn()}});
    put(TransmitRequest<ConnectionAuth>{"a", "b", ConnectionAuth{1}});
    put(TransmitRequest<DisconnectNotify>{"a", "b", {}});
    put(TransmitRequest<RtcDescription>{"a", "b", RtcDescription{"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n", 1, -1}});
    put(TransmitRequest<RtcCandidate>{"a", "b", RtcCandidate{"candidate:1 1 UDP 1 127.0.0.1 5000 typ host", "0"}});
    put(SignalingError{SignalingErrorType::REGISTER_FAIL});
    put(ConnectionRequest{"client-7"});
    put(ConnectionResult{PeerInfo{"c", {}, std::nullopt}});
    put(TurnServerRequest{});
    put(TurnServerResult{Turn()});
    put(TransmitRequest<TurnServerInfo>{"a", "b", TurnServerInfo{Turn()}});
    put(ObtainConnectionPing{});
    put(ObtainConnectionPong{});
    put(DeprecatedMessage{});
    put(ConnectionGuidRequest{"one", "two"});
    put(TransmitRequest<ConnectionReady>{"a", "b", {}});
    UserProfileData no_photo = Profile();
    no_photo.photoLink.reset();
    put(TransmitRequest<ProfileDataResult>{"a", "b", ProfileDataResult{no_photo}});
    put(statistics::ConnectedSuccessfully{"kept-local", ConnectionType::Relayed});
    put(GuidJoinRequest{"123-456", true, ""});
    put(GuidNotification{{"g1", "g2"}, "text"});
    put(GuidNotification{{}, ""});
    return 0;
  }
  if (mode == "decode") {
    std::size_t length = 0;
    while (std::cin >> length) {
      std::cin.get();
      std::string frame(length, '\0');
      std::cin.read(&frame[0], static_cast<std::streamsize>(length));
      try {
        std::visit(Reencode{codec}, codec.Deserialize(frame));
      } catch (const std::exception& e) {
        std::cout << "throw " << e.what() << "\n";
      }
      std::cout.flush();
    }
    return 0;
  }
  std::cerr << "usage: signaling_codec_probe encode|decode\n";
  return 2;
}
