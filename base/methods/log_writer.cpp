#include "base/methods/log_writer.h"

#include <cstdio>
#include <istream>

#include "base/http/rpc_file.h"
#include "base/strings/allocator.h"
#include "base/strings/stringify.h"

namespace vuri {

LogWriter::LogWriter(std::size_t limit) : limit_(limit) {}
LogWriter::~LogWriter() = default;

void LogWriter::Append(const std::wstring& piece) {
  if (cut_) return;
  if (text_.size() + piece.size() > limit_) {
    text_.append(piece, 0, limit_ > text_.size() ? limit_ - text_.size() : 0);
    text_ += L"...";
    cut_ = true;
    return;
  }
  text_ += piece;
}

void LogWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_element_.empty()) {
    if (has_element_.back()) Append(L",");
    has_element_.back() = true;
  }
}

void LogWriter::AppendQuoted(const StringView& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      out += L'\\';
      out += c;
    } else if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\r') {
      out += L"\\r";
    } else if (c == L'\t') {
      out += L"\\t";
    } else if (c < 0x20) {
      wchar_t escaped[8];
      std::swprintf(escaped, 8, L"\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += L'"';
  Append(out);
}

void LogWriter::WriteInt(long long value) {
  BeforeValue();
  Append(std::to_wstring(value));
}
void LogWriter::WriteUInt(unsigned long long value) {
  BeforeValue();
  Append(std::to_wstring(value));
}
void LogWriter::WriteString(const StringView& text) {
  BeforeValue();
  AppendQuoted(text);
}
void LogWriter::WriteNumber(const StringView& text) {
  BeforeValue();
  Append(text.to_string());
}
void LogWriter::WriteBool(bool value) {
  BeforeValue();
  Append(value ? L"true" : L"false");
}
void LogWriter::WriteFloat(float value, int precision) { WriteDouble(value, precision); }
void LogWriter::WriteDouble(double value, int precision) {
  BeforeValue();
  std::wstring text;
  StlContainerAllocator<std::wstring> a(text);
  detail::WriteFloating(a, value, precision < 0 ? 15 : precision);
  Append(text);
}
void LogWriter::WriteFile(const RpcFile& file) {
  BeforeValue();
  Append(L"<file " + std::to_wstring(file.GetSize()) + L" bytes>");
}
void LogWriter::WriteNull() {
  BeforeValue();
  Append(L"null");
}
void LogWriter::WriteBinary(std::istream& in) {
  BeforeValue();
  std::uint64_t size = 0;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) size += static_cast<std::uint64_t>(in.gcount());
  Append(L"<binary " + std::to_wstring(size) + L" bytes>");
}
void LogWriter::BeginObject() {
  BeforeValue();
  Append(L"{");
  has_element_.push_back(false);
}
void LogWriter::EndObject() {
  if (!has_element_.empty()) has_element_.pop_back();
  Append(L"}");
}
void LogWriter::BeginMember(const StringView& key) {
  if (!has_element_.empty()) {
    if (has_element_.back()) Append(L",");
    has_element_.back() = true;
  }
  AppendQuoted(key);
  Append(L":");
  after_key_ = true;
}
void LogWriter::EndMember(const StringView&) { after_key_ = false; }
void LogWriter::BeginArray() {
  BeforeValue();
  Append(L"[");
  has_element_.push_back(false);
}
void LogWriter::EndArray() {
  if (!has_element_.empty()) has_element_.pop_back();
  Append(L"]");
}

}  // namespace vuri
