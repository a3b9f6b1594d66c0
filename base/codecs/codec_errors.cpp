// The exceptions of the codecs and the helpers that raise them.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/converters.h"
#include "base/codecs/encoding.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/format.h"

namespace vuri {

VURI_DEFINE_EXCEPTION(EncodeException);
VURI_DEFINE_EXCEPTION(UnsupportedEncodingException);
VURI_DEFINE_EXCEPTION(PunycodeException);
VURI_DEFINE_EXCEPTION(Base64Exception);

namespace detail {

namespace {

const wchar_t kInvalidSequence[] = L"Во входных данных встречена недопустимая последовательность.";
const wchar_t kIncompleteSequence[] =
    L"Во входных данных встречена неполная многобайтовая последовательность.";

std::wstring SystemErrorText(int error) {
  const char* text = std::strerror(error);
  std::wstring wide(std::strlen(text) + 1, L'\0');
  const std::size_t count = std::mbstowcs(&wide[0], text, wide.size());
  if (count == static_cast<std::size_t>(-1)) return DecodeExceptionMessage(BinaryStringView(text));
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
  if (opening) throw Exception(SystemErrorText(error));
  throw EncodeException(SystemErrorText(error));
}

void ThrowUnsupportedEncoding(Encoding::Type type) {
  const std::wstring message = Format(L"Кодировка \"%1%\" не поддерживается", Encoding::Name(type));
  LogErrorBeforeThrow(message);
  throw UnsupportedEncodingException(message, InternalErrorUserMessage());
}

}  // namespace detail
}  // namespace vuri
