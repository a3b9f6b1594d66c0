// Escaping of the texts that the service reports put into XML and HTML, and
// the check that decides whether a parameter key can serve as an XML element
// name. The reports carry names, values and messages that come from outside
// (configuration files, modules of a host); these functions keep them from
// changing the structure of a document.
#pragma once

#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace report_markup {

// The text as XML character data: "&", "<" and ">" become entity
// references and a carriage return becomes "&#13;" so that a parser keeps it.
// Throws vuri::Exception (code -1) for a character that XML 1.0 cannot carry
// at all (most control characters, U+FFFE, U+FFFF, lone surrogates).
VURI_EXPORT std::wstring EscapeXmlText(StringView text);

// The text as the value of a double-quoted XML attribute: as EscapeXmlText,
// and also the double quote, the tab and the line feed, so that attribute
// normalisation does not change the value.
VURI_EXPORT std::wstring EscapeXmlAttribute(StringView text);

// True when `name` is a well-formed XML element name that a namespace-aware
// parser accepts as it is: no colon, and not starting with "xml" in any
// letter case (names reserved by XML).
VURI_EXPORT bool IsPlainXmlName(StringView name);

// The text as HTML character data or a quoted attribute value: "&", "<",
// ">", the double quote and the apostrophe become references.
VURI_EXPORT std::wstring EscapeHtmlText(StringView text);

}  // namespace report_markup
}  // namespace vuri
