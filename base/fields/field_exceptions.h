#pragma once

// The exceptions of field values and of records, fields and formats. Each
// class differs from its base only by its type, so callers can tell a
// missing field from a wrong type or a read-only value by type alone.
//
// The library raises them through detail::ThrowError<E>: the message is
// written to the error log first, then E is thrown with code -1 and the
// internal-error text as user message.

#include "base/codecs/action_trace.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/string_view.h"

namespace vuri {

// The classes under FieldLogicException answer with the signature of
// vuri::Exception.
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldLogicException, Exception);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldReadNullException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldNotNullableException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldRefToNullableException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldNotWritableException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldUnexpectedlyChangedException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldUndefinedException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldDataInvalidException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(InterfaceNotInitializedException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(InterfaceNoncopiableException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldFormatInvalidTypeException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(ValueIsOutOfRangeException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(RecordMustOwnFormatException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldNameNotFoundException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldTypeMismatchException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(FieldFormatMismatchException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(InvalidFieldTypeException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(UnexpectedNullArgumentException, FieldLogicException);
VURI_DECLARE_EXCEPTION_NO_SIGNATURE(InvalidCastFieldException, FieldLogicException);

// These four carry a signature of their own (vuri::Exception, the class).
VURI_DECLARE_EXCEPTION(FieldNotFoundException, Exception);
VURI_DECLARE_EXCEPTION(IndexOutOfBoundsException, Exception);
VURI_DECLARE_EXCEPTION(BlobException, Exception);
VURI_DECLARE_EXCEPTION(DBIException, Exception);

namespace detail {

// Logs `message` as an error, then throws E(code, message, internal-error
// user message).
template <class E>
[[noreturn]] void ThrowError(int code, StringView message) {
  LogErrorBeforeThrow(message);
  throw E(code, message.to_string(), InternalErrorUserMessage());
}

// As ThrowError<E>, with the calling thread's recorded actions put in front
// of the message (what is logged and carried).
template <class E>
[[noreturn]] void ThrowErrorWithTrace(int code, StringView message) {
  const std::wstring traced = trace_utils::BuildTraceErrorMessage(message);
  ThrowError<E>(code, StringView(traced));
}

// Renders the "%N%" template with the arguments and raises the text as
// ThrowError<E> does, with code -1.
template <class E, class... Args>
[[noreturn]] void ThrowFormattedError(StringView tmpl, const Args&... args) {
  std::wstring message;
  StlContainerAllocator<std::wstring> a(message);
  FormatWithArgs<wchar_t, Args...>(a, tmpl, args...);
  ThrowError<E>(-1, StringView(message));
}

}  // namespace detail

// Raises InvalidFieldTypeException with code -1 and `message`.
[[noreturn]] VURI_EXPORT void ThrowInvalidFieldType(StringView message);

}  // namespace vuri
