#pragma once

// The JSON form of a message set: one document per message, an object whose
// member "value0" is the type index and "value1" the message. Records are
// objects whose k-th member is named "value<k>"; an optional is an object
// {"nullopt": bool[, "data": value]}; a string list is an array. Written with
// RapidJSON's pretty writer (4-space indent, no line break at the end).
//
// Reading is by position: member names are not looked at (except "nullopt"
// and "data", which are searched for by name when not under the cursor), an
// array reads like an object, members beyond those a record needs are
// skipped, and a record with too few members fails. Text that is not a JSON
// object or array throws std::runtime_error; every other problem gives a
// SerializationError (UnknownIndex with the index for an index of the set's
// size or more, DecodeFailed otherwise).
//
// Stateless; any thread.

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "libs/fh-lib/implementation/network/signaling/signaling_messages.h"

namespace vuri {
namespace farhand {
namespace json_form {

// Writes values by their kind.
class Writer {
 public:
  Writer() : writer_(buffer_) {}

  void Write(const std::string& s) { writer_.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }
  void Write(bool b) { writer_.Bool(b); }
  void Write(std::int32_t v) { writer_.Int(v); }
  void Write(std::uint16_t v) { writer_.Uint(v); }
  void Write(std::uint32_t v) { writer_.Uint(v); }
  template <class E, std::enable_if_t<std::is_enum<E>::value, int> = 0>
  void Write(E e) {
    Write(static_cast<std::underlying_type_t<E>>(e));
  }
  template <class T>
  void Write(const std::optional<T>& value) {
    writer_.StartObject();
    writer_.Key("nullopt");
    writer_.Bool(!value.has_value());
    if (value) {
      writer_.Key("data");
      Write(*value);
    }
    writer_.EndObject();
  }
  void Write(const std::vector<std::string>& list) {
    writer_.StartArray();
    for (const auto& s : list) Write(s);
    writer_.EndArray();
  }
  template <class R, std::enable_if_t<std::is_class<R>::value, int> = 0>
  void Write(const R& record) {
    writer_.StartObject();
    int position = 0;
    auto member = [&](const auto& value) {
      Key(position++);
      Write(value);
    };
    R::Members(record, member);
    writer_.EndObject();
  }

  // The root object of a message with type index `index`.
  template <class M>
  void Document(std::uint32_t index, const M& message) {
    writer_.StartObject();
    Key(0);
    Write(index);
    Key(1);
    Write(message);
    writer_.EndObject();
  }

  std::string Text() const { return std::string(buffer_.GetString(), buffer_.GetSize()); }

 private:
  void Key(int position) {
    const std::string name = "value" + std::to_string(position);
    writer_.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
  }

  rapidjson::StringBuffer buffer_;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer_;
};

// Thrown while reading; turned into DecodeFailed.
struct DecodeFailure {};

// Walks the members (or elements) of one object (or array) in order.
class Cursor {
 public:
  explicit Cursor(const rapidjson::Value& node) : node_(node) {
    if (!node.IsObject() && !node.IsArray()) throw DecodeFailure{};
  }
  const rapidjson::Value& Take() {
    if (index_ >= Size()) throw DecodeFailure{};
    return At(index_++);
  }
  // The member named `name`: the one under the cursor when it bears the
  // name, else the first of that name anywhere in the object (the cursor
  // moves past it).
  const rapidjson::Value& TakeNamed(const char* name) {
    if (!node_.IsObject()) throw DecodeFailure{};
    if (index_ < Size() && NameIs(index_, name)) return At(index_++);
    for (rapidjson::SizeType i = 0; i < Size(); ++i) {
      if (NameIs(i, name)) {
        index_ = i + 1;
        return At(i);
      }
    }
    throw DecodeFailure{};
  }

 private:
  rapidjson::SizeType Size() const { return node_.IsObject() ? node_.MemberCount() : node_.Size(); }
  const rapidjson::Value& At(rapidjson::SizeType i) const {
    return node_.IsObject() ? (node_.MemberBegin() + i)->value : node_[i];
  }
  bool NameIs(rapidjson::SizeType i, const char* name) const {
    const rapidjson::Value& key = (node_.MemberBegin() + i)->name;
    const std::size_t length = std::strlen(name);
    return key.GetStringLength() == length && std::memcmp(key.GetString(), name, length) == 0;
  }

  const rapidjson::Value& node_;
  rapidjson::SizeType index_ = 0;
};

// Declared first so that the templates below find each other.
template <class E, std::enable_if_t<std::is_enum<E>::value, int> = 0>
void Read(const rapidjson::Value& v, E& out);
template <class T>
void Read(const rapidjson::Value& v, std::optional<T>& out);
template <class R, std::enable_if_t<std::is_class<R>::value, int> = 0>
void Read(const rapidjson::Value& v, R& out);

inline void Read(const rapidjson::Value& v, std::string& out) {
  if (!v.IsString()) throw DecodeFailure{};
  out.assign(v.GetString());  // up to the first NUL
}
inline void Read(const rapidjson::Value& v, bool& out) {
  if (!v.IsBool()) throw DecodeFailure{};
  out = v.GetBool();
}
inline void Read(const rapidjson::Value& v, std::int32_t& out) {
  if (!v.IsInt()) throw DecodeFailure{};
  out = v.GetInt();
}
inline void Read(const rapidjson::Value& v, std::uint16_t& out) {
  if (!v.IsUint()) throw DecodeFailure{};
  out = static_cast<std::uint16_t>(v.GetUint());
}
inline void Read(const rapidjson::Value& v, std::uint32_t& out) {
  if (!v.IsUint()) throw DecodeFailure{};
  out = v.GetUint();
}
template <class E, std::enable_if_t<std::is_enum<E>::value, int>>
void Read(const rapidjson::Value& v, E& out) {
  std::underlying_type_t<E> raw{};
  Read(v, raw);
  out = static_cast<E>(raw);
}
template <class T>
void Read(const rapidjson::Value& v, std::optional<T>& out) {
  if (!v.IsObject()) throw DecodeFailure{};
  Cursor cursor(v);
  bool empty = false;
  Read(cursor.TakeNamed("nullopt"), empty);
  if (empty) {
    out.reset();
    return;
  }
  T value{};
  Read(cursor.TakeNamed("data"), value);
  out = std::move(value);
}
inline void Read(const rapidjson::Value& v, std::vector<std::string>& out) {
  if (!v.IsArray()) throw DecodeFailure{};
  out.clear();
  for (const auto& element : v.GetArray()) {
    out.emplace_back();
    Read(element, out.back());
  }
}
template <class R, std::enable_if_t<std::is_class<R>::value, int>>
void Read(const rapidjson::Value& v, R& out) {
  Cursor cursor(v);
  auto member = [&](auto& value) { Read(cursor.Take(), value); };
  R::Members(out, member);
}

template <class T, class Tuple>
struct IndexOf;
template <class T, class... Ts>
struct IndexOf<T, std::tuple<T, Ts...>> : std::integral_constant<std::uint32_t, 0> {};
template <class T, class U, class... Ts>
struct IndexOf<T, std::tuple<U, Ts...>>
    : std::integral_constant<std::uint32_t, 1 + IndexOf<T, std::tuple<Ts...>>::value> {};

template <class Tuple>
struct DecodedOf;
template <class... Ts>
struct DecodedOf<std::tuple<Ts...>> {
  using type = std::variant<SerializationError, Ts...>;
};

// Builds alternative index + 1 of Decoded from read(Tag<M>{}), the message
// of that index in TMessageSet; shared by every form of the codec.
template <class M>
struct Tag {
  using Message = M;
};
template <class Decoded, class TMessageSet, class Read, std::size_t... Is>
Decoded DecodeAt(std::uint32_t index, Read&& read, std::index_sequence<Is...>) {
  Decoded result;
  (void)((index == Is ? (result.template emplace<Is + 1>(read(Tag<std::tuple_element_t<Is, TMessageSet>>{})), true)
                      : false) ||
         ...);
  return result;
}

// What Deserialize throws for text that is not a JSON object or array.
inline constexpr const char* kNotAnObject = "rapidjson internal assertion failure: IsObject()";

}  // namespace json_form

// Encodes messages of TMessageSet (a std::tuple) and decodes frames into
// Decoded: alternative 0 a SerializationError, alternative k+1 the message
// of index k.
// The archive pair of the JSON form (the default); other forms specialise
// CustomSerialization on their own tag.
struct JsonArchives {};

template <class TMessageSet, class TArchives = JsonArchives>
class CustomSerialization;

template <class TMessageSet>
class CustomSerialization<TMessageSet, JsonArchives> {
 public:
  using Decoded = typename json_form::DecodedOf<TMessageSet>::type;
  static constexpr std::uint32_t kCount = std::tuple_size<TMessageSet>::value;

  template <class T>
  static constexpr std::uint32_t IndexOf() {
    return json_form::IndexOf<T, TMessageSet>::value;
  }

  // The complete JSON text of `message`. Never fails.
  template <class T>
  std::string Serialize(const T& message) const {
    json_form::Writer writer;
    writer.Document(IndexOf<T>(), message);
    return writer.Text();
  }

  // Decodes one frame (text or binary bytes alike). Throws
  // std::runtime_error when the text is not a JSON object or array.
  Decoded Deserialize(const std::string& text) const {
    rapidjson::Document document;
    // Iterative parsing: the nesting depth of outside input costs no stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || (!document.IsObject() && !document.IsArray())) {
      throw std::runtime_error(json_form::kNotAnObject);
    }
    try {
      json_form::Cursor root(document);
      std::uint32_t index = 0;
      json_form::Read(root.Take(), index);
      if (index >= kCount) {
        return Decoded(std::in_place_index<0>, SerializationError{SerializationErrorType::UnknownIndex, index});
      }
      const rapidjson::Value& body = root.Take();
      return json_form::DecodeAt<Decoded, TMessageSet>(
          index,
          [&body](auto tag) {
            typename decltype(tag)::Message message{};
            json_form::Read(body, message);
            return message;
          },
          std::make_index_sequence<kCount>{});
    } catch (...) {
      return Decoded(std::in_place_index<0>, SerializationError{SerializationErrorType::DecodeFailed, std::nullopt});
    }
  }
};

using SignalingSerialization = CustomSerialization<SignalingMessageSet>;

}  // namespace farhand
}  // namespace vuri
