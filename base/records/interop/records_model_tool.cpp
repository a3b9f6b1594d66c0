// Applies a sequence of record operations read from stdin (one per line,
// tab-separated, UTF-8; nested records included) to three record slots and prints, after each, the
// outcome ("ok" or "ERR <class>") and the text form of every slot. The
// records model test drives it and checks it against a model of its own.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/codecs/encoding.h"
#include "base/records/record.h"
#include "base/records/test_support.h"

namespace {

std::wstring Wide(const std::string& s) { return vuri::DecodeString(s, static_cast<vuri::Encoding::Type>(3)); }
std::string Narrow(const std::wstring& s) { return vuri::EncodeString(s, static_cast<vuri::Encoding::Type>(3)); }

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts(1);
  for (char c : line) {
    if (c == '\t') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

vuri::FieldType TypeOf(const std::string& name) {
  if (name == "int") return vuri::ftInt64;
  if (name == "str") return vuri::ftString;
  if (name == "dbl") return vuri::ftDouble;
  return vuri::ftBool;
}

void SetValue(vuri::IField& field, const std::string& type, const std::string& value) {
  if (value == "NULL") return field.AssignNull(false);
  if (type == "int") return field.Assign(std::stoll(value));
  if (type == "dbl") return field.Assign(std::stod(value));
  if (type == "bool") return field.Assign(value == "1");
  field.From(Wide(value));
}

void Apply(std::vector<vuri::Record>& slots, const std::vector<std::string>& op) {
  const std::string& verb = op.at(0);
  vuri::Record& r = slots.at(std::stoul(op.at(1)));
  if (verb == "add") {
    vuri::IField& field = r.AppendField(Wide(op.at(2)), TypeOf(op.at(3)));
    SetValue(field, op.at(3), op.at(4));
  } else if (verb == "set") {
    const std::wstring name = Wide(op.at(2));
    const std::string type = op.at(3);
    SetValue(r[name], type, op.at(4));
  } else if (verb == "remove") {
    r.Remove(Wide(op.at(2)));
  } else if (verb == "removeidx") {
    std::vector<size_t> list;
    for (size_t i = 2; i < op.size(); ++i) list.push_back(std::stoul(op[i]));
    r.Remove(list);
  } else if (verb == "rename") {
    r.RenameField(Wide(op.at(2)), Wide(op.at(3)));
  } else if (verb == "reserve") {
    r.Reserve(std::stoul(op.at(2)));
  } else if (verb == "nest") {
    // A record field holding a copy of another slot.
    const vuri::Record source = slots.at(std::stoul(op.at(3)));
    r.AppendField(Wide(op.at(2)), vuri::ftRecord).Assign(source);
  } else if (verb == "setin") {
    r[Wide(op.at(2))][Wide(op.at(3))].Assign(std::stoll(op.at(4)));
  } else if (verb == "copy") {
    slots.at(std::stoul(op.at(2))) = vuri::Record(r);
  } else if (verb == "assign") {
    slots.at(std::stoul(op.at(2))) = r;
  }
}

}  // namespace

int main() {
  std::vector<vuri::Record> slots(3);
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::vector<std::string> op = Split(line);
    std::wstring outcome = vuri::testing::Outcome([&] { Apply(slots, op); });
    if (outcome != L"ok") outcome = L"ERR " + outcome.substr(0, outcome.find(L':'));
    std::cout << Narrow(outcome) << '\n';
    for (const vuri::Record& r : slots) std::cout << Narrow(vuri::ToString(r)) << '\n';
  }
  return 0;
}
