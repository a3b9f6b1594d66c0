#include "base/codecs/masking.h"

#include <utility>

#include "base/codecs/exception.h"
#include "base/codecs/md5.h"
#include "base/strings/destringify.h"
#include "base/methods/context_storage.h"
#include "base/methods/thread_initializer.h"

namespace vuri {
namespace {

constexpr std::size_t kSidLength = 39;
constexpr std::size_t kSecretStart = 23;
constexpr std::size_t kSecretLength = 16;

// Writes the 16 masked characters of the secret part of `sid` at `out`.
void MaskedSecret(const wchar_t* sid, wchar_t* out) {
  char secret[kSecretLength];
  for (std::size_t i = 0; i < kSecretLength; ++i)
    secret[i] = static_cast<char>(sid[kSecretStart + i]);
  char hex[33];
  md5(secret, kSecretLength, hex);
  for (std::size_t i = 0; i < kSecretLength; ++i) out[i] = static_cast<unsigned char>(hex[16 + i]);
}

std::uint32_t NumberAt(const StringView& sid, std::size_t at) noexcept {
  if (sid.size() < kSidLength) return 0;
  try {
    return detail::HexToUInt32(StringView(sid.data() + at, 8));
  } catch (const Exception&) {
    return 0;
  } catch (...) {
    return 0;
  }
}

// Per-context keys: the confidential flag, and the scope that a thread
// inherited from the thread that started it. The flag key is made first so
// that it is destroyed after the scope key, whose scope resets the flag.
ContextSpecificPtr<bool> g_confidential_flag;
ContextSpecificPtr<ConfidentialScope> g_inherited_scope;

ThreadInitializer::Registrator g_inherit_confidential_scope(
    [] {
      const bool active = ConfidentialScope::IsActive();
      return ThreadInitializer::Action([active] {
        if (!active) return;
        // The scope held before is released first, so that its reset of the
        // flag cannot undo the new mark.
        g_inherited_scope.reset();
        g_inherited_scope.reset(new ConfidentialScope());
      });
    },
    [] {
      return ThreadInitializer::Action([] {
        if (g_inherited_scope.get() != nullptr) g_inherited_scope.reset();
      });
    });

}  // namespace

std::wstring HashSidSecretPart(StringView sid) {
  std::wstring result = sid.to_string();
  if (sid.size() == kSidLength) MaskedSecret(sid.data(), &result[kSecretStart]);
  return result;
}

std::wstring HashSidSecretPart(const std::wstring& sid) { return HashSidSecretPart(StringView(sid)); }

StringView HashSidSecretPart(StringView sid, wchar_t* buffer) {
  if (sid.size() != kSidLength) {
    buffer[0] = L'\0';
    return StringView(buffer, 0);
  }
  std::copy(sid.data(), sid.data() + kSecretStart, buffer);
  MaskedSecret(sid.data(), buffer + kSecretStart);
  buffer[kSidLength] = L'\0';
  return StringView(buffer, kSidLength);
}

std::wstring HashAllSidsSecretParts(const std::wstring& text, const std::wstring& sid) {
  std::wstring result = text;
  InPlaceHashAllSidsSecretParts(result, StringView(sid));
  return result;
}

void InPlaceHashAllSidsSecretParts(std::wstring& text, const StringView& sid) {
  if (sid.size() != kSidLength) return;
  wchar_t masked[kSecretLength];
  MaskedSecret(sid.data(), masked);
  const std::wstring needle = sid.to_string();
  for (std::size_t at = text.find(needle); at != std::wstring::npos;
       at = text.find(needle, at + kSidLength)) {
    std::copy(masked, masked + kSecretLength, &text[at + kSecretStart]);
  }
}

StringView ClientIdBySessionId(const StringView& sid) {
  return sid.size() < kSidLength ? StringView() : StringView(sid.data(), 8);
}

StringView UserIdBySessionId(const StringView& sid) {
  return sid.size() < kSidLength ? StringView() : StringView(sid.data() + 9, 8);
}

std::uint32_t ClientNumberBySessionId(const StringView& sid) noexcept { return NumberAt(sid, 0); }

std::uint32_t UserNumberBySessionId(const StringView& sid) noexcept { return NumberAt(sid, 9); }

std::wstring HideEmail(std::wstring text) {
  const std::size_t at = text.find(L'@');
  if (at == std::wstring::npos) return text;
  return L"***" + text.substr(at < 4 ? 0 : at - 3);
}

std::wstring HidePhone(std::wstring text) {
  if (text.empty()) return text;
  std::wstring digits;
  for (wchar_t c : text)
    if (c == L'+' || (c >= L'0' && c <= L'9')) digits += c;
  const std::size_t n = digits.size();
  std::wstring result;
  if (n >= 11) {
    result = digits.substr(0, n - 10) + L"(" + digits.substr(n - 10, 3) + L")***-**-" +
             digits.substr(n - 2);
  } else if (n >= 2) {
    result = digits.substr(0, 2) + L"-**-**";
  } else {
    result = digits + L"-**-**";
  }
  if (result[0] == L'7') result.insert(result.begin(), L'+');
  return result;
}

ConfidentialScope::ConfidentialScope() : flag_(nullptr) {
  bool* flag = g_confidential_flag.get();
  if (flag == nullptr) {
    g_confidential_flag.reset(new bool(true));
    flag_ = g_confidential_flag.get();
  } else if (!*flag) {
    *flag = true;
    flag_ = flag;
  }
}

ConfidentialScope::ConfidentialScope(ConfidentialScope&& other) noexcept
    : flag_(std::exchange(other.flag_, nullptr)) {}

ConfidentialScope::~ConfidentialScope() {
  if (flag_ != nullptr) *flag_ = false;
}

bool ConfidentialScope::IsActive() {
  const bool* flag = g_confidential_flag.get();
  return flag != nullptr && *flag;
}

}  // namespace vuri
