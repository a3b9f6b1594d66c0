#pragma once

#include <string>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"

namespace vuri {

// Punycode (RFC 3492) of one host-name label, without the "xn--" prefix,
// appended behind the allocator's end; returns a view of the encoded label. A label that
// cannot be encoded (a high surrogate, a value above U+10FFFF, more than 256
// output characters) throws PunycodeException.
VURI_EXPORT StringView Punycode(const Allocator<wchar_t>& out, StringView label);
VURI_EXPORT std::wstring Punycode(StringView label);

// The ASCII form of a dotted host name: every label with a non-ASCII
// character becomes "xn--" and its punycode; other labels, empty ones
// included, are kept as they are. The address is written to the allocator
// from its start position on as one text.
VURI_EXPORT StringView ConvertAddressToIdn(const Allocator<wchar_t>& out, StringView address);
VURI_EXPORT std::wstring ConvertAddressToIdn(StringView address);

}  // namespace vuri
