#pragma once

// Description tables of enumerations. BaseEnum<TEnumType, TSelfClass>
// attaches a name and a user-visible description to each value; the
// assistant TSelfClass supplies the rows through
//   static const Row* Rows(std::size_t& count) noexcept;
// where Row has the members value, name and description. The table is built
// on first use (descriptions translated once through vuri::rk), is shared by
// all threads and lives until the process exits; a build that throws is
// retried on the next use.

#include <cstdint>
#include <map>
#include <utility>

#include "base/log/translation.h"
#include "base/strings/format.h"
#include "libs/devices-generic/log.h"

namespace vuri {
namespace devices {
namespace generic {
namespace lib {

template <class TEnumType, class TSelfClass>
class BaseEnum {
 public:
  struct Entry {
    String name;
    String description;
  };
  using Table = std::map<std::int32_t, Entry>;

  // The value's description; for a value without a row an empty text and a
  // warning line.
  static String GetDescription(TEnumType value) {
    const Table& table = GetTable();
    const auto it = table.find(static_cast<std::int32_t>(value));
    if (it != table.end()) return it->second.description;
    logging::Log(logging::GenericLogLevel::WARNING,
                 vuri::Format(L"NO DESCRIPTION DEFINED FOR ENUM VALUE \"%1%\"", static_cast<std::int32_t>(value)),
                 logging::MethodName(__PRETTY_FUNCTION__));
    return String();
  }

  // The value's name ("GenericLogLevel::DEBUG"), or an empty text.
  static String GetName(TEnumType value) {
    const Table& table = GetTable();
    const auto it = table.find(static_cast<std::int32_t>(value));
    return it != table.end() ? it->second.name : String();
  }

  // Whether the table has a row for |value|.
  static bool HasValue(TEnumType value) {
    return GetTable().count(static_cast<std::int32_t>(value)) != 0;
  }

  static const Table& GetTable() {
    static const Table table = Build();
    return table;
  }

 private:
  static Table Build() {
    Table table;
    std::size_t count = 0;
    const auto* rows = TSelfClass::Rows(count);
    for (std::size_t i = 0; i < count; ++i) {
      table.emplace(static_cast<std::int32_t>(rows[i].value), Entry{String(rows[i].name), vuri::rk(rows[i].description)});
    }
    return table;
  }
};

}  // namespace lib
}  // namespace generic
}  // namespace devices
}  // namespace vuri
