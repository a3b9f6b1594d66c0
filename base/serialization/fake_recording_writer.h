#pragma once

// A writer for tests that records each event as one short text:
// "{" "}" "[" "]" "key:<k>" "/key:<k>" "int:<n>" "uint:<n>" "str:<t>"
// "num:<t>" "bool:<0|1>" "float:<v>/<p>" "double:<v>/<p>" "file" "null"
// "bin:<bytes>". Custom writers are offered by type through `custom`.

#include <istream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/serialization/object_reader.h"

namespace vuri {
namespace testing {

class RecordingWriter : public IObjectWriter {
 public:
  explicit RecordingWriter(int version = 6) : version(version) {}

  void WriteInt(long long value) override { events.push_back(L"int:" + std::to_wstring(value)); }
  void WriteUInt(unsigned long long value) override { events.push_back(L"uint:" + std::to_wstring(value)); }
  void WriteString(const StringView& text) override { events.push_back(L"str:" + text.to_string()); }
  void WriteNumber(const StringView& text) override { events.push_back(L"num:" + text.to_string()); }
  void WriteBool(bool value) override { events.push_back(value ? L"bool:1" : L"bool:0"); }
  void WriteFloat(float value, int precision) override {
    std::wostringstream s;
    s << L"float:" << value << L'/' << precision;
    events.push_back(s.str());
  }
  void WriteDouble(double value, int precision) override {
    std::wostringstream s;
    s << L"double:" << value << L'/' << precision;
    events.push_back(s.str());
  }
  void WriteFile(const RpcFile&) override { events.push_back(L"file"); }
  void WriteNull() override { events.push_back(L"null"); }
  void WriteBinary(std::istream& in) override {
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    events.push_back(L"bin:" + std::wstring(bytes.begin(), bytes.end()));
  }
  void BeginObject() override { events.push_back(L"{"); }
  void EndObject() override { events.push_back(L"}"); }
  void BeginMember(const StringView& key) override { events.push_back(L"key:" + key.to_string()); }
  void EndMember(const StringView& key) override { events.push_back(L"/key:" + key.to_string()); }
  void BeginArray() override { events.push_back(L"["); }
  void EndArray() override { events.push_back(L"]"); }
  int ProtocolVersion() override { return version; }
  ICustomWriterBase* GetCustomWriter(const TypeIndex& type) override {
    auto it = custom.find(type);
    return it == custom.end() ? nullptr : it->second;
  }

  // The events joined by blanks.
  std::wstring Joined() const {
    std::wstring out;
    for (const auto& e : events) {
      if (!out.empty()) out += L' ';
      out += e;
    }
    return out;
  }

  int version;
  std::vector<std::wstring> events;
  std::map<TypeIndex, ICustomWriterBase*> custom;
};

}  // namespace testing
}  // namespace vuri
