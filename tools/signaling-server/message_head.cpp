#include "tools/signaling-server/message_head.h"

#include <cstddef>
#include <vector>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace signaling_server {
namespace {

// Follows the position of each value as the reader meets it and keeps the
// head's values; returns false, which stops the reader, once nothing more of
// the head can come.
class HeadHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, HeadHandler> {
 public:
  explicit HeadHandler(MessageHead& head) : head_(head) {}

  bool Default() { return Value(Kind::kOther); }
  bool Uint(unsigned u) {
    const bool more = Value(Kind::kOther);
    if (path_ == std::vector<std::size_t>{0}) head_.index = u;
    return more;
  }
  bool String(const char* s, rapidjson::SizeType length, bool) {
    const bool more = Value(Kind::kString);
    if (path_ == std::vector<std::size_t>{1, 0}) head_.from.emplace(s, length);
    if (path_ == std::vector<std::size_t>{1, 1}) head_.to.emplace(s, length);
    return more;
  }
  bool Key(const char*, rapidjson::SizeType, bool) { return true; }
  bool StartObject() { return Open(); }
  bool StartArray() { return Open(); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  enum class Kind { kString, kContainer, kOther };

  // A value starts at the next position of the container open now; false
  // when no part of the head can follow it.
  bool Value(Kind kind) {
    if (open_.empty()) return kind == Kind::kContainer;  // the message itself
    path_ = within_;
    path_.push_back(open_.back()++);
    if (path_.size() == 1) {
      // The index (any kind: it is checked by the caller) or the body; the
      // body must hold the ids.
      return path_[0] == 0 || kind == Kind::kContainer;
    }
    if (path_.size() == 2 && path_[0] == 1) {
      // From, then to: a value of another kind ends the head.
      return kind == Kind::kString && path_[1] == 0;
    }
    return true;  // inside a value that is no part of the head
  }
  bool Open() {
    if (!Value(Kind::kContainer)) return false;
    if (!open_.empty()) within_ = path_;
    open_.push_back(0);
    return true;
  }
  bool Close() {
    open_.pop_back();
    if (!within_.empty()) within_.pop_back();
    // The message or its body ended: nothing more of the head can come.
    return open_.size() > 1 || (open_.size() == 1 && open_[0] < 2);
  }

  MessageHead& head_;
  // The number of values met so far in each open container, outermost first.
  std::vector<std::size_t> open_;
  // The position of the container open now (empty for the message itself)
  // and of the last value met.
  std::vector<std::size_t> within_;
  std::vector<std::size_t> path_;
};

}  // namespace

MessageHead ReadMessageHead(const std::string& text) {
  MessageHead head;
  HeadHandler handler(head);
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
  return head;
}

}  // namespace signaling_server
