#include "base/codecs/string_encoder.h"

#include <cstring>
#include <cwchar>
#include <stdexcept>

namespace vuri {

template <Encoding::Type T>
class StringEncoder::ImplEncoder final : public StringEncoder::IImplEncoder {
 public:
  std::string Encode(const wchar_t* text, std::size_t count) const override {
    std::string result;
    StlContainerAllocator<std::string> out(result);
    EncodeString<T>(out, text, count, ExceptionThrowPolicy{});
    return result;
  }
  BinaryStringView Encode(const Allocator<char>& out, const wchar_t* text,
                          std::size_t count) const override {
    return EncodeString<T>(out, text, count, ExceptionThrowPolicy{});
  }
  std::wstring Decode(const char* bytes, std::size_t count) const override {
    std::wstring result;
    StlContainerAllocator<std::wstring> out(result);
    DecodeString<T>(out, bytes, count, ExceptionThrowPolicy{});
    return result;
  }
  StringView Decode(const Allocator<wchar_t>& out, const char* bytes,
                    std::size_t count) const override {
    return DecodeString<T>(out, bytes, count, ExceptionThrowPolicy{});
  }
  Encoding::Type GetEncoding() const override { return T; }
  std::unique_ptr<IImplEncoder> Clone() const override { return std::make_unique<ImplEncoder>(); }
};

namespace {

constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

std::unique_ptr<StringEncoder::IImplEncoder> MakeImpl(Encoding::Type encoding) {
  switch (encoding) {
    case Encoding::FileSystem: return std::make_unique<StringEncoder::ImplEncoder<Encoding::FileSystem>>();
    case Encoding::CP1251: return std::make_unique<StringEncoder::ImplEncoder<Encoding::CP1251>>();
    case Encoding::CP866: return std::make_unique<StringEncoder::ImplEncoder<Encoding::CP866>>();
    case Encoding::UTF8: return std::make_unique<StringEncoder::ImplEncoder<Encoding::UTF8>>();
    case Encoding::UTF16LE: return std::make_unique<StringEncoder::ImplEncoder<Encoding::UTF16LE>>();
    case Encoding::UTF16BE: return std::make_unique<StringEncoder::ImplEncoder<Encoding::UTF16BE>>();
    case Encoding::ASCII: return std::make_unique<StringEncoder::ImplEncoder<Encoding::ASCII>>();
    case Encoding::KOI8R: return std::make_unique<StringEncoder::ImplEncoder<Encoding::KOI8R>>();
  }
  throw std::logic_error("Unknown encoding");
}

std::size_t CountOf(const wchar_t* text, std::size_t count) {
  return count == kWhole ? (text ? std::wcslen(text) : 0) : count;
}

std::size_t CountOf(const char* bytes, std::size_t count) {
  return count == kWhole ? (bytes ? std::strlen(bytes) : 0) : count;
}

template <class String>
std::size_t CountOf(const String& text, std::size_t count) {
  if (count == kWhole) return text.size();
  if (count > text.size()) throw std::out_of_range("StringEncoder: count exceeds the text length");
  return count;
}

}  // namespace

StringEncoder::IImplEncoder::~IImplEncoder() = default;

StringEncoder::StringEncoder(Encoding::Type encoding) : impl_(MakeImpl(encoding)) {}

StringEncoder::StringEncoder(const StringEncoder& other) : impl_(other.impl_->Clone()) {}

StringEncoder& StringEncoder::operator=(const StringEncoder& other) {
  if (this != &other) {
    std::unique_ptr<IImplEncoder> clone = other.impl_->Clone();
    impl_ = std::move(clone);
  }
  return *this;
}

StringEncoder::~StringEncoder() = default;

std::string StringEncoder::Encode(const wchar_t* text, std::size_t count) const {
  return impl_->Encode(text, CountOf(text, count));
}

std::string StringEncoder::Encode(const std::wstring& text, std::size_t count) const {
  return impl_->Encode(text.data(), CountOf(text, count));
}

BinaryStringView StringEncoder::Encode(const Allocator<char>& out, const wchar_t* text,
                                       std::size_t count) const {
  return impl_->Encode(out, text, CountOf(text, count));
}

BinaryStringView StringEncoder::Encode(const Allocator<char>& out, const std::wstring& text,
                                       std::size_t count) const {
  return impl_->Encode(out, text.data(), CountOf(text, count));
}

std::wstring StringEncoder::Decode(const char* bytes, std::size_t count) const {
  return impl_->Decode(bytes, CountOf(bytes, count));
}

std::wstring StringEncoder::Decode(const std::string& bytes, std::size_t count) const {
  return impl_->Decode(bytes.data(), CountOf(bytes, count));
}

StringView StringEncoder::Decode(const Allocator<wchar_t>& out, const char* bytes,
                                 std::size_t count) const {
  return impl_->Decode(out, bytes, CountOf(bytes, count));
}

StringView StringEncoder::Decode(const Allocator<wchar_t>& out, const std::string& bytes,
                                 std::size_t count) const {
  return impl_->Decode(out, bytes.data(), CountOf(bytes, count));
}

Encoding::Type StringEncoder::GetEncoding() const { return impl_->GetEncoding(); }

}  // namespace vuri
