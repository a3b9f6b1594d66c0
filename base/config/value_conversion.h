// Conversion of configuration texts into typed values. No conversion throws
// because of what the text holds: each reports success through `ok`, and the
// caller decides what a failure means (a default, a warning, an exception).
#pragma once

#include <string>

#include "base/config/config.h"
#include "base/export.h"

namespace vuri {

// The value of `text` as T; `ok` tells whether the text converted. Instances:
// bool ("да", "true", "нет", "false" in any letter case), long long (the
// leading number; blank text is 0), double (needs a full stop), Time
// ("hh:mm:ss" first), Date ("yyyy-mm-dd", ten characters), DateTime (at least
// "yyyy-mm-dd hh:mm:s"), OptArray<std::wstring> (quoted strings and null in
// brackets), OptArray<long long> (numbers and null in brackets, no quotes),
// HashTable (an object text), AnyValue (any value text; both read without a
// reported problem) and ClusterEndpoint (its JSON description).
template <class T>
T Convert(const std::wstring& text, bool& ok);

template <>
VURI_EXPORT bool Convert<bool>(const std::wstring& text, bool& ok);
template <>
VURI_EXPORT long long Convert<long long>(const std::wstring& text, bool& ok);
template <>
VURI_EXPORT double Convert<double>(const std::wstring& text, bool& ok);
template <>
VURI_EXPORT Time Convert<Time>(const std::wstring& text, bool& ok);
template <>
VURI_EXPORT Date Convert<Date>(const std::wstring& text, bool& ok);
template <>
VURI_EXPORT DateTime Convert<DateTime>(const std::wstring& text, bool& ok);
template <>
VURI_EXPORT ClusterEndpoint Convert<ClusterEndpoint>(const std::wstring& text, bool& ok);
// Dynamic values, defined in base/values/config_reads.cpp.
template <>
VURI_EXPORT HashTable Convert<HashTable>(const std::wstring& text, bool& ok);
template <>
VURI_EXPORT AnyValue Convert<AnyValue>(const std::wstring& text, bool& ok);
template <>
VURI_EXPORT OptArray<std::wstring> Convert<OptArray<std::wstring>>(const std::wstring& text, bool& ok);
template <>
VURI_EXPORT OptArray<long long> Convert<OptArray<long long>>(const std::wstring& text, bool& ok);

// A parameter record as T: the typed value itself when it already is a T (a
// double also takes a stored long long), otherwise the record's text through
// Convert<T>. Text never fails. A text array that does not convert falls back
// to the integer-array reading: an empty integer array is an empty text
// array.
template <class T>
T ConvertParameter(const Config::Impl::Parameters::Data& record, bool& ok);

template <>
VURI_EXPORT std::wstring ConvertParameter<std::wstring>(const Config::Impl::Parameters::Data& record,
                                                        bool& ok);
template <>
VURI_EXPORT bool ConvertParameter<bool>(const Config::Impl::Parameters::Data& record, bool& ok);
template <>
VURI_EXPORT long long ConvertParameter<long long>(const Config::Impl::Parameters::Data& record,
                                                  bool& ok);
template <>
VURI_EXPORT double ConvertParameter<double>(const Config::Impl::Parameters::Data& record, bool& ok);
template <>
VURI_EXPORT Time ConvertParameter<Time>(const Config::Impl::Parameters::Data& record, bool& ok);
template <>
VURI_EXPORT Date ConvertParameter<Date>(const Config::Impl::Parameters::Data& record, bool& ok);
template <>
VURI_EXPORT DateTime ConvertParameter<DateTime>(const Config::Impl::Parameters::Data& record,
                                                bool& ok);
template <>
VURI_EXPORT ClusterEndpoint ConvertParameter<ClusterEndpoint>(
    const Config::Impl::Parameters::Data& record, bool& ok);
template <>
VURI_EXPORT HashTable ConvertParameter<HashTable>(const Config::Impl::Parameters::Data& record, bool& ok);
template <>
VURI_EXPORT AnyValue ConvertParameter<AnyValue>(const Config::Impl::Parameters::Data& record, bool& ok);
template <>
VURI_EXPORT OptArray<std::wstring> ConvertParameter<OptArray<std::wstring>>(
    const Config::Impl::Parameters::Data& record, bool& ok);
template <>
VURI_EXPORT OptArray<long long> ConvertParameter<OptArray<long long>>(
    const Config::Impl::Parameters::Data& record, bool& ok);

namespace detail {
// The value as an int, or the range error "Значение <value> параметра "<key>"
// выходит за пределы допустимых значений!" (logged, then thrown).
VURI_EXPORT int NarrowConfigInteger(long long value, const std::wstring& key);
}  // namespace detail

}  // namespace vuri
