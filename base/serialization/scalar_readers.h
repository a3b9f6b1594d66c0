#pragma once

// The small readers that turn scalar content into typed values while
// records are read from the object tree:
// - ParseScalarArrayText: the text form of a scalar array, {"a","b""c"},
//   split into its element texts (a per-thread parser);
// - detail::ReadScalar<T>: one scalar node as text or number, converted;
// - ReadScalarArrayElement: one child of an array node into an array of
//   optional values (null children give absent elements);
// - ReadHierarchyValue: [node flag, parent] at protocol 1,
//   [[parent number, parent text], node flag, has-children flag] at 2.

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "base/export.h"
#include "base/fields/object_id.h"
#include "base/serialization/object_reader.h"

namespace vuri {

class Date;
class DateTime;
class Decimal;
class Time;
class TimeInterval;
template <class E>
class OptArray;

// Splits `text` into the element texts appended to `out`. A text the parser
// rejects is logged and thrown as RPCTypeSystemException "Ошибка при разборе
// массива скалярных значений".
VURI_EXPORT void ParseScalarArrayText(const std::wstring& text, std::vector<std::wstring>& out);

namespace detail {

template <class T>
T ReadScalar(const IObjectReader& node);

template <>
VURI_EXPORT std::wstring ReadScalar<std::wstring>(const IObjectReader& node);
template <>
VURI_EXPORT short ReadScalar<short>(const IObjectReader& node);
template <>
VURI_EXPORT int ReadScalar<int>(const IObjectReader& node);
template <>
VURI_EXPORT float ReadScalar<float>(const IObjectReader& node);
// Any error of the vuri::Exception family becomes a DeStringifyError.
template <>
VURI_EXPORT boost::uuids::uuid ReadScalar<boost::uuids::uuid>(const IObjectReader& node);
template <>
VURI_EXPORT Date ReadScalar<Date>(const IObjectReader& node);
template <>
VURI_EXPORT Time ReadScalar<Time>(const IObjectReader& node);
template <>
VURI_EXPORT DateTime ReadScalar<DateTime>(const IObjectReader& node);
template <>
VURI_EXPORT TimeInterval ReadScalar<TimeInterval>(const IObjectReader& node);

VURI_EXPORT void ReadScalarInto(const IObjectReader& node, std::wstring& target);
// The decimal text at unlimited precision; with `precision` (a money field
// format's precision) it is then rounded half away from zero to it.
VURI_EXPORT Decimal ReadScalarDecimal(const IObjectReader& node, boost::optional<std::int32_t> precision);
VURI_EXPORT Decimal ReadDecimalText(const IObjectReader& node);
// The node's binary content in a new string stream.
VURI_EXPORT std::unique_ptr<std::stringstream> ReadBinaryStream(const IObjectReader& node);

}  // namespace detail

// One child of an array node: a scalar appends a value, null an absent
// element; any other kind throws RPCObjectParseException "Ошибка при
// разборе массива скалярных значений".
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<bool>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<long long>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<short>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<int>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<float>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<double>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<Decimal>& out,
                                        boost::optional<std::int32_t> precision);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<std::wstring>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<boost::uuids::uuid>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<Date>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<Time>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<DateTime>& out);
VURI_EXPORT void ReadScalarArrayElement(const IObjectReader& child, OptArray<TimeInterval>& out);
// Every element as text; null gives "null".
VURI_EXPORT void ReadScalarArrayElementText(const IObjectReader& child, std::vector<std::wstring>& out);

struct HierarchyValue {
  ObjectId parent;
  boost::optional<bool> node;          // the identifier's "@" field
  boost::optional<bool> has_children;  // the identifier's "$" field
};

// Wrong kinds throw RPCObjectParseException "Ошибка при разборе данных
// иерархии"; protocols other than 1 and 2 "Тип 'Иерархия' поддерживается
// только на версии протокола <= 2 ".
VURI_EXPORT HierarchyValue ReadHierarchyValue(const IObjectReader& node);

}  // namespace vuri
