#include "base/config/value_conversion.h"

#include <cwchar>
#include <string_view>

#include "base/codecs/regexp.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace {

bool ScanInteger(const wchar_t* text, long long& value) {
  value = 0;
  return std::swscanf(text, L"%lld", &value) != 0;
}

// Quoted strings (a quote after a backslash does not end one) and null.
const RegExp& TextArrayElement() {
  static const RegExp pattern(std::wstring(LR"re(("(([^"]|(?<=\\)")*)"|null))re"), 0);
  return pattern;
}

std::wstring RemoveBackslashes(StringView quoted) {
  std::wstring out;
  out.reserve(quoted.size());
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == L'\\') {
      if (++i == quoted.size()) {
        break;
      }
    }
    out += quoted[i];
  }
  return out;
}

template <class T>
T ParseOrFail(const std::wstring& text, bool& ok) {
  try {
    T value(text);
    ok = true;
    return value;
  } catch (...) {
    ok = false;
    return T();
  }
}

using Data = Config::Impl::Parameters::Data;

// The stored value when it holds a T, else the text converted.
template <class T>
T StoredOrConverted(const Data& record, bool& ok) {
  if (const T* stored = std::get_if<T>(&record.value)) {
    ok = true;
    return *stored;
  }
  return Convert<T>(record.text, ok);
}

}  // namespace

template <>
bool Convert<bool>(const std::wstring& text, bool& ok) {
  const StringView view(text.data(), text.size());
  ok = true;
  if (view.iequals(StringView(L"да")) || view.iequals(StringView(L"true"))) {
    return true;
  }
  if (view.iequals(StringView(L"нет")) || view.iequals(StringView(L"false"))) {
    return false;
  }
  ok = false;
  return false;
}

template <>
long long Convert<long long>(const std::wstring& text, bool& ok) {
  long long value = 0;
  ok = ScanInteger(text.c_str(), value);
  return value;
}

template <>
double Convert<double>(const std::wstring& text, bool& ok) {
  double value = 0.0;
  ok = text.find(L'.') != std::wstring::npos && std::swscanf(text.c_str(), L"%lf", &value) != 0;
  return value;
}

template <>
Time Convert<Time>(const std::wstring& text, bool& ok) {
  int hour = 0, minute = 0, second = 0;
  if (text.find(L':') == std::wstring::npos ||
      std::swscanf(text.c_str(), L"%02d:%02d:%02d", &hour, &minute, &second) != 3) {
    ok = false;
    return Time();
  }
  return ParseOrFail<Time>(text, ok);
}

template <>
Date Convert<Date>(const std::wstring& text, bool& ok) {
  int year = 0, month = 0, day = 0;
  if (text.size() != 10 || std::swscanf(text.c_str(), L"%d-%d-%d", &year, &month, &day) != 3) {
    ok = false;
    return Date();
  }
  return ParseOrFail<Date>(text, ok);
}

template <>
DateTime Convert<DateTime>(const std::wstring& text, bool& ok) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (text.size() < 17 ||
      std::swscanf(text.c_str(), L"%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute) != 5) {
    ok = false;
    return DateTime();
  }
  return ParseOrFail<DateTime>(text, ok);
}

template <>
OptArray<std::wstring> Convert<OptArray<std::wstring>>(const std::wstring& text, bool& ok) {
  OptArray<std::wstring> out;
  ok = false;
  if (text.empty() || text.front() != L'[' || text.back() != L']') {
    return out;
  }
  if (text.size() == 2) {
    ok = true;
    return out;
  }
  if (text.find(L'"') == std::wstring::npos) {
    return out;
  }
  const RegExp& element = TextArrayElement();
  std::size_t position = 0;
  while (position <= text.size()) {
    RegExp::MatchResult match;
    const StringView rest(text.data() + position, text.size() - position);
    if (!element.Search(rest, match, 0)) {
      break;
    }
    const StringView whole = match[0];
    if (whole.size() > 0 && whole[0] == L'n') {
      out.push_back(boost::none);
    } else {
      out.push_back(RemoveBackslashes(match[2]));
    }
    position += static_cast<std::size_t>(match.PositionOf(0) + match.LengthOf(0));
    if (match.LengthOf(0) == 0) {
      ++position;  // never stand still
    }
  }
  ok = true;
  return out;
}

template <>
OptArray<long long> Convert<OptArray<long long>>(const std::wstring& text, bool& ok) {
  OptArray<long long> out;
  ok = false;
  if (text.empty() || text.front() != L'[' || text.back() != L']' ||
      text.find(L'"') != std::wstring::npos || text.size() < 2) {
    return out;
  }
  const std::wstring inner = text.substr(1, text.size() - 2);
  bool has_digit = false;
  for (wchar_t c : inner) {
    has_digit = has_digit || (c >= L'0' && c <= L'9');
  }
  if (!has_digit) {
    ok = true;
    return out;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = inner.find(L',', start);
    const std::wstring element =
        inner.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    if (element.size() >= 4 && element.find(L"null") != std::wstring::npos) {
      out.push_back(boost::none);
    } else {
      long long value = 0;
      if (!ScanInteger(element.c_str(), value)) {
        out.clear();
        return out;
      }
      out.push_back(value);
    }
    if (comma == std::wstring::npos) {
      break;
    }
    start = comma + 1;
  }
  ok = true;
  return out;
}

template <>
ClusterEndpoint Convert<ClusterEndpoint>(const std::wstring& text, bool& ok) {
  ClusterEndpoint endpoint;
  ok = ClusterEndpoint::Parse(StringView(text.data(), text.size()), nullptr, &endpoint);
  return endpoint;
}

template <>
std::wstring ConvertParameter<std::wstring>(const Data& record, bool& ok) {
  ok = true;
  return record.text;
}

template <>
bool ConvertParameter<bool>(const Data& record, bool& ok) {
  return StoredOrConverted<bool>(record, ok);
}

template <>
long long ConvertParameter<long long>(const Data& record, bool& ok) {
  return StoredOrConverted<long long>(record, ok);
}

template <>
double ConvertParameter<double>(const Data& record, bool& ok) {
  if (const long long* stored = std::get_if<long long>(&record.value)) {
    ok = true;
    return static_cast<double>(*stored);
  }
  return StoredOrConverted<double>(record, ok);
}

template <>
Time ConvertParameter<Time>(const Data& record, bool& ok) {
  return StoredOrConverted<Time>(record, ok);
}

template <>
Date ConvertParameter<Date>(const Data& record, bool& ok) {
  return StoredOrConverted<Date>(record, ok);
}

template <>
DateTime ConvertParameter<DateTime>(const Data& record, bool& ok) {
  return StoredOrConverted<DateTime>(record, ok);
}

template <>
HashTable ConvertParameter<HashTable>(const Data& record, bool& ok) {
  return StoredOrConverted<HashTable>(record, ok);
}

template <>
AnyValue ConvertParameter<AnyValue>(const Data& record, bool& ok) {
  return StoredOrConverted<AnyValue>(record, ok);
}

template <>
OptArray<std::wstring> ConvertParameter<OptArray<std::wstring>>(const Data& record, bool& ok) {
  OptArray<std::wstring> texts = StoredOrConverted<OptArray<std::wstring>>(record, ok);
  if (ok) {
    return texts;
  }
  const OptArray<long long> numbers = StoredOrConverted<OptArray<long long>>(record, ok);
  ok = ok && numbers.empty();
  return OptArray<std::wstring>();
}

template <>
OptArray<long long> ConvertParameter<OptArray<long long>>(const Data& record, bool& ok) {
  return StoredOrConverted<OptArray<long long>>(record, ok);
}

template <>
ClusterEndpoint ConvertParameter<ClusterEndpoint>(const Data& record, bool& ok) {
  return StoredOrConverted<ClusterEndpoint>(record, ok);
}

}  // namespace vuri
