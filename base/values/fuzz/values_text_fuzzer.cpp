// Fuzz target of the values' text readers: AnyValue (and through it arrays
// and objects) and the text arrays of OptArray. Whatever reads must write a
// text that reads back to the same text; reports stay short.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <string>

#include "base/codecs/exception.h"
#include "base/values/any_value.h"
#include "base/values/opt_array.h"
#include "tests/support/fuzz_driver.h"

namespace {

// The input under test, printed when a check fails.
std::string g_input;

void Check(bool condition) {
  if (condition) return;
  std::fprintf(stderr, "failing input (%zu bytes):", g_input.size());
  for (unsigned char c : g_input) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "\n");
  __builtin_trap();
}

bool HasSpecialNumber(const std::wstring& text) {
  return text.find(L"inf") != std::wstring::npos || text.find(L"nan") != std::wstring::npos;
}

// "\u" escapes are read without checking their digits (by contract), so
// a text with other characters there need not read back to itself.
bool HasUncheckedEscape(const std::wstring& text) {
  for (size_t i = text.find(L"\\u"); i != std::wstring::npos; i = text.find(L"\\u", i + 1)) {
    for (size_t k = i + 2; k < i + 6; ++k) {
      if (k >= text.size() || !std::iswxdigit(text[k])) return true;
    }
  }
  return false;
}

void FuzzValue(const std::wstring& text) {
  vuri::AnyValue value;
  std::wstring report;
  const unsigned long end = value.FromString(text, [&](const std::wstring& m) { report = m; });
  if (end == vuri::AnyValue::NPOS) {
    Check(!report.empty() && report.size() < 400);
    return;
  }
  Check(end < text.size());
  if (HasUncheckedEscape(text)) return;
  const std::wstring written = value.ToString();
  vuri::AnyValue again;
  if (again.FromString(written, [](const std::wstring&) {}) == vuri::AnyValue::NPOS) {
    Check(HasSpecialNumber(written));
    return;
  }
  Check(again.ToString() == written);
}

void FuzzTextArray(const std::wstring& text) {
  vuri::OptArray<std::wstring> array;
  try {
    array = vuri::DeStringify<vuri::OptArray<std::wstring>>::FromString(text);
  } catch (const vuri::DeStringifyError& e) {
    Check(e.ErrorMessage().size() < 200);
    return;
  }
  const std::wstring written = vuri::detail::OptArrayText(array);
  Check(vuri::DeStringify<vuri::OptArray<std::wstring>>::FromString(written) == array);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  g_input = bytes;
  std::wstring text;
  try {
    vuri::StlContainerAllocator<std::wstring> a(text);
    vuri::DecodeString<vuri::Encoding::UTF8>(a, bytes.data(), bytes.size(), vuri::ExceptionThrowPolicy{});
  } catch (const vuri::Exception&) {
    return 0;
  }
  try {
    FuzzValue(text);
  } catch (const vuri::Exception&) {
    // A short \u escape is the view's range error by contract.
  }
  FuzzTextArray(text);
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  return {"{\"a\":1,\"b\":[true,null,2.5e3,\"x\\u0041\\\\\"]}",
          "[[[{\"k\":{}}]],-0.0,1e15,\"\xD0\x96\"]",
          "  TRUE",
          "\"a\\\",\\\"b\",null,\"c\\\\\"",
          "{\"Password\":\"secret\",\"Port\":8080}",
          "[1,2",
          "nul"};
}

std::vector<std::string> Tokens() { return {"[", "]", "{", "}", ",", ":", "\"", "\\", "null", "\\u", "1e", "-"}; }

}  // namespace fuzz
