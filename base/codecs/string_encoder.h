#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/codecs/encoding.h"
#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"

namespace vuri {

// The conversions of one encoding as an object: bound to an encoding when
// built, it encodes wide text into that encoding and decodes it back, always
// under the throwing policy (EncodeException). Copies own a clone of the
// implementation. An object holds no mutable state and may be used from
// several threads at once.
//
// Count arguments: the largest size_t means up to the terminating zero of a
// pointer or the whole of a string; any other value takes that many
// characters from the start and must not exceed the string's length
// (std::out_of_range otherwise).
class VURI_EXPORT StringEncoder {
 public:
  class VURI_EXPORT IImplEncoder {
   public:
    virtual ~IImplEncoder();
    virtual std::string Encode(const wchar_t* text, std::size_t count) const = 0;
    virtual BinaryStringView Encode(const Allocator<char>& out, const wchar_t* text,
                                    std::size_t count) const = 0;
    virtual std::wstring Decode(const char* bytes, std::size_t count) const = 0;
    virtual StringView Decode(const Allocator<wchar_t>& out, const char* bytes,
                              std::size_t count) const = 0;
    virtual Encoding::Type GetEncoding() const = 0;
    virtual std::unique_ptr<IImplEncoder> Clone() const = 0;
  };

  // One implementation per encoding value 0..7.
  template <Encoding::Type T>
  class ImplEncoder;

  // A value outside 0..7 throws std::logic_error "Unknown encoding".
  explicit StringEncoder(Encoding::Type encoding);
  StringEncoder(const StringEncoder& other);
  StringEncoder& operator=(const StringEncoder& other);
  ~StringEncoder();

  std::string Encode(const wchar_t* text, std::size_t count) const;
  std::string Encode(const std::wstring& text, std::size_t count) const;
  BinaryStringView Encode(const Allocator<char>& out, const wchar_t* text, std::size_t count) const;
  BinaryStringView Encode(const Allocator<char>& out, const std::wstring& text,
                          std::size_t count) const;

  std::wstring Decode(const char* bytes, std::size_t count) const;
  std::wstring Decode(const std::string& bytes, std::size_t count) const;
  StringView Decode(const Allocator<wchar_t>& out, const char* bytes, std::size_t count) const;
  StringView Decode(const Allocator<wchar_t>& out, const std::string& bytes,
                    std::size_t count) const;

  Encoding::Type GetEncoding() const;

 private:
  std::unique_ptr<IImplEncoder> impl_;
};

}  // namespace vuri
