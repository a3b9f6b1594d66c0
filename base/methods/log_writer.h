#pragma once

// vuri::LogWriter: the object writer of the call log. It renders the values
// written into it as one bounded line of JSON-like text: texts quoted with
// their quotes and control characters escaped, binary content and files by
// their size only. Once the text reaches its limit, further values are
// dropped and the text ends with "...". It reports protocol version 6.

#include <cstddef>
#include <string>
#include <vector>

#include "base/export.h"
#include "base/serialization/object_reader.h"

namespace vuri {

class VURI_EXPORT LogWriter : public IObjectWriter {
 public:
  static constexpr std::size_t kDefaultLimit = 4096;

  explicit LogWriter(std::size_t limit = kDefaultLimit);
  ~LogWriter() override;

  // The text written so far.
  const std::wstring& Text() const noexcept { return text_; }

  void WriteInt(long long value) override;
  void WriteUInt(unsigned long long value) override;
  void WriteString(const StringView& text) override;
  void WriteNumber(const StringView& text) override;
  void WriteBool(bool value) override;
  void WriteFloat(float value, int precision) override;
  void WriteDouble(double value, int precision) override;
  void WriteFile(const RpcFile& file) override;
  void WriteNull() override;
  void WriteBinary(std::istream& in) override;
  void BeginObject() override;
  void EndObject() override;
  void BeginMember(const StringView& key) override;
  void EndMember(const StringView& key) override;
  void BeginArray() override;
  void EndArray() override;
  int ProtocolVersion() override { return 6; }

 private:
  void BeforeValue();
  void Append(const std::wstring& piece);
  void AppendQuoted(const StringView& text);

  std::size_t limit_;
  std::wstring text_;
  bool cut_ = false;
  // Per open container: whether it already holds an element.
  std::vector<bool> has_element_;
  bool after_key_ = false;
};

}  // namespace vuri
