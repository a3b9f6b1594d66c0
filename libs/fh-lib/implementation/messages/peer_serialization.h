#pragma once

// The binary record of a peer message: the type index as a little-endian
// 32-bit number, then the body's fields in wire order. Fixed-width numbers
// are their little-endian bytes, bool one byte, an enumeration its
// underlying integer, strings and vectors a 64-bit little-endian count
// followed by the elements; nothing frames a record, bytes after it are not
// looked at.
//
// Reading checks every count against the bytes that are left before
// anything is sized (an element takes at least its smallest wire size), so
// a damaged record costs no more memory than a few times its own length.
// Every failure is a SerializationError: UnknownIndex with the index for an
// index beyond the set, DecodeFailed otherwise. A bool byte other than 0
// reads as true.
//
// Stateless; any thread.

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "libs/fh-lib/implementation/messages/peer_messages.h"
#include "libs/fh-lib/implementation/network/signaling/custom_serialization.h"

namespace vuri {
namespace farhand {
namespace binary_form {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

class Writer {
 public:
  template <class T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, int> = 0>
  void Write(T v) {
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) out_.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
  }
  void Write(bool b) { out_.push_back(b ? 1 : 0); }
  template <class E, std::enable_if_t<std::is_enum<E>::value, int> = 0>
  void Write(E e) {
    Write(static_cast<std::underlying_type_t<E>>(e));
  }
  void Write(const std::string& s) {
    Write(static_cast<std::uint64_t>(s.size()));
    out_.append(s);
  }
  void Write(const std::vector<std::uint8_t>& bytes) {
    Write(static_cast<std::uint64_t>(bytes.size()));
    out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  template <class T>
  void Write(const std::vector<T>& list) {
    Write(static_cast<std::uint64_t>(list.size()));
    for (const auto& e : list) Write(e);
  }
  template <class R, std::enable_if_t<std::is_class<R>::value && !IsVector<R>::value, int> = 0>
  void Write(const R& record) {
    auto member = [this](const auto& value) { Write(value); };
    R::Members(record, member);
  }

  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

struct Short {};  // thrown inside the reader when bytes run out

// The fewest bytes an encoded T occupies.
template <class T>
std::size_t WireMin();

template <class T>
struct WireMinOf {
  static std::size_t Get() {
    if constexpr (std::is_same<T, bool>::value) {
      return 1;
    } else if constexpr (std::is_integral<T>::value || std::is_enum<T>::value) {
      return sizeof(T);
    } else if constexpr (std::is_same<T, std::string>::value || IsVector<T>::value) {
      return 8;
    } else {
      std::size_t total = 0;
      T probe{};
      auto member = [&total](auto& value) { total += WireMin<std::decay_t<decltype(value)>>(); };
      T::Members(probe, member);
      return total;
    }
  }
};
template <class T>
std::size_t WireMin() {
  return WireMinOf<T>::Get();
}

class Reader {
 public:
  Reader(const char* data, std::size_t size) : p_(reinterpret_cast<const unsigned char*>(data)), left_(size) {}

  template <class T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, int> = 0>
  void Read(T& v) {
    Need(sizeof(T));
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::make_unsigned_t<T>>(p_[i]) << (8 * i);
    v = static_cast<T>(u);
    Skip(sizeof(T));
  }
  void Read(bool& b) {
    Need(1);
    b = p_[0] != 0;
    Skip(1);
  }
  template <class E, std::enable_if_t<std::is_enum<E>::value, int> = 0>
  void Read(E& e) {
    std::underlying_type_t<E> raw{};
    Read(raw);
    e = static_cast<E>(raw);
  }
  void Read(std::string& s) {
    const std::size_t n = Count(1);
    s.assign(reinterpret_cast<const char*>(p_), n);
    Skip(n);
  }
  void Read(std::vector<std::uint8_t>& bytes) {
    const std::size_t n = Count(1);
    bytes.assign(p_, p_ + n);
    Skip(n);
  }
  template <class T>
  void Read(std::vector<T>& list) {
    const std::size_t n = Count(WireMin<T>());
    list.clear();
    list.resize(n);
    for (auto& e : list) Read(e);
  }
  template <class R, std::enable_if_t<std::is_class<R>::value && !IsVector<R>::value, int> = 0>
  void Read(R& record) {
    auto member = [this](auto& value) { Read(value); };
    R::Members(record, member);
  }

 private:
  void Need(std::size_t n) const {
    if (left_ < n) throw Short{};
  }
  void Skip(std::size_t n) {
    p_ += n;
    left_ -= n;
  }
  // Reads a count and checks that that many elements of at least
  // `element_min` bytes each fit into what is left.
  std::size_t Count(std::size_t element_min) {
    std::uint64_t n = 0;
    Read(n);
    if (element_min == 0) element_min = 1;
    if (n > left_ / element_min) throw Short{};
    return static_cast<std::size_t>(n);
  }

  const unsigned char* p_;
  std::size_t left_;
};

}  // namespace binary_form

// The archive pair of the binary form.
struct BinaryArchives {};

// Encodes messages of TMessageSet and decodes records into Decoded:
// alternative 0 a SerializationError, alternative k+1 the message of index k.
template <class TMessageSet>
class CustomSerialization<TMessageSet, BinaryArchives> {
 public:
  using Decoded = typename json_form::DecodedOf<TMessageSet>::type;
  static constexpr std::uint32_t kCount = std::tuple_size<TMessageSet>::value;

  template <class T>
  static constexpr std::uint32_t IndexOf() {
    return json_form::IndexOf<T, TMessageSet>::value;
  }

  // The record of `message`: its type index, then its body.
  template <class T>
  std::string Serialize(const T& message) const {
    binary_form::Writer writer;
    writer.Write(IndexOf<T>());
    writer.Write(message);
    return writer.Take();
  }

  // Decodes one data-channel payload; never throws for bad input.
  Decoded Deserialize(const std::string& bytes) const {
    binary_form::Reader reader(bytes.data(), bytes.size());
    try {
      std::uint32_t index = 0;
      reader.Read(index);
      if (index >= kCount) {
        return Decoded(std::in_place_index<0>, SerializationError{SerializationErrorType::UnknownIndex, index});
      }
      return json_form::DecodeAt<Decoded, TMessageSet>(
          index,
          [&reader](auto tag) {
            typename decltype(tag)::Message message{};
            reader.Read(message);
            return message;
          },
          std::make_index_sequence<kCount>{});
    } catch (const binary_form::Short&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return Decoded(std::in_place_index<0>, SerializationError{SerializationErrorType::DecodeFailed, std::nullopt});
  }
};

using PeerSerialization = CustomSerialization<PeerMessageSet, BinaryArchives>;

}  // namespace farhand
}  // namespace vuri
