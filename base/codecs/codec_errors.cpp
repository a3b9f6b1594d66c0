// The exceptions of the codecs and the helpers that raise them.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/converters.h"
#include "base/codecs/encoding.h"

namespace vuri {

CodecException::CodecException(const std::wstring& message, const std::wstring& user_message)
    : message_(message), user_message_(user_message) {}

CodecException::CodecException(int code, const std::wstring& message,
                               const std::wstring& user_message)
    : code_(code), message_(message), user_message_(user_message) {}

CodecException::~CodecException() = default;

const char* CodecException::what() const noexcept {
  try {
    what_.clear();
    EncodeString<Encoding::UTF8>(what_, message_.data(), message_.size(),
                                 detail::BaseReplacePolicy<char>{'?'});
  } catch (...) {
    what_.clear();
  }
  return what_.c_str();
}

EncodeException::~EncodeException() = default;
UnsupportedEncodingException::~UnsupportedEncodingException() = default;
PunycodeException::~PunycodeException() = default;
Base64Exception::~Base64Exception() = default;
CodecError::~CodecError() = default;

const std::wstring& InternalErrorUserMessage() {
  static const std::wstring message =
      L"An internal server error occurred.\nPlease try again later.";
  return message;
}

namespace detail {

namespace {

const wchar_t kInvalidSequence[] = L"Во входных данных встречена недопустимая последовательность.";
const wchar_t kIncompleteSequence[] =
    L"Во входных данных встречена неполная многобайтовая последовательность.";

std::wstring SystemErrorText(int error) {
  const char* text = std::strerror(error);
  std::wstring wide(std::strlen(text) + 1, L'\0');
  const std::size_t count = std::mbstowcs(&wide[0], text, wide.size());
  if (count == static_cast<std::size_t>(-1)) return DecodeExceptionMessage(text);
  wide.resize(count);
  return wide;
}

}  // namespace

void ThrowInvalidSequence() {
  throw EncodeException(kInvalidSequence, L"Ошибка при перекодировке текста");
}

void ThrowIconvError(int error, bool opening) {
  if (error == EINVAL) throw EncodeException(kIncompleteSequence);
  if (error == EILSEQ) throw EncodeException(kInvalidSequence);
  if (opening) throw CodecError(SystemErrorText(error));
  throw EncodeException(SystemErrorText(error));
}

void ThrowUnsupportedEncoding(Encoding::Type type) {
  std::wstring message = L"Кодировка \"";
  message += Encoding::Name(type);
  message += L"\" не поддерживается";
  throw UnsupportedEncodingException(message, InternalErrorUserMessage());
}

}  // namespace detail
}  // namespace vuri
