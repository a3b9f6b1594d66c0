#pragma once

#include <string>
#include <string_view>

#include "base/export.h"

namespace vuri {

// Punycode (RFC 3492) of one host-name label, without the "xn--" prefix,
// appended to `out`; returns a view of the encoded label. A label that
// cannot be encoded (a high surrogate, a value above U+10FFFF, more than 256
// output characters) throws PunycodeException.
VURI_EXPORT std::wstring_view Punycode(std::wstring& out, std::wstring_view label);
VURI_EXPORT std::wstring Punycode(std::wstring_view label);

// The ASCII form of a dotted host name: every label with a non-ASCII
// character becomes "xn--" and its punycode; other labels, empty ones
// included, are kept as they are.
VURI_EXPORT std::wstring_view ConvertAddressToIdn(std::wstring& out, std::wstring_view address);
VURI_EXPORT std::wstring ConvertAddressToIdn(std::wstring_view address);

}  // namespace vuri
