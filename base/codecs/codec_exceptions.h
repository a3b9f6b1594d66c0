#pragma once

#include <exception>
#include <string>

#include "base/export.h"

namespace vuri {

// Failures of the text codecs. Each carries a code (-1 when none is given),
// a message for developers and a message for the user; what() gives the
// message as UTF-8.
class VURI_EXPORT CodecException : public std::exception {
 public:
  explicit CodecException(const std::wstring& message,
                          const std::wstring& user_message = std::wstring());
  CodecException(int code, const std::wstring& message,
                 const std::wstring& user_message = std::wstring());
  ~CodecException() override;

  const char* what() const noexcept override;
  int ErrorCode() const noexcept { return code_; }
  const std::wstring& ErrorMessage() const noexcept { return message_; }
  const std::wstring& ErrorUserMessage() const noexcept { return user_message_; }

 private:
  int code_ = -1;
  std::wstring message_;
  std::wstring user_message_;
  mutable std::string what_;
};

// An input sequence could not be converted.
class VURI_EXPORT EncodeException : public CodecException {
 public:
  using CodecException::CodecException;
  ~EncodeException() override;
};

// The run-time encoding value has no converter.
class VURI_EXPORT UnsupportedEncodingException : public CodecException {
 public:
  using CodecException::CodecException;
  ~UnsupportedEncodingException() override;
};

// A host-name label could not be converted to punycode.
class VURI_EXPORT PunycodeException : public CodecException {
 public:
  using CodecException::CodecException;
  ~PunycodeException() override;
};

// Base64 text could not be decoded or written.
class VURI_EXPORT Base64Exception : public CodecException {
 public:
  using CodecException::CodecException;
  ~Base64Exception() override;
};

// A general failure of the codecs that has no class of its own.
class VURI_EXPORT CodecError : public CodecException {
 public:
  using CodecException::CodecException;
  ~CodecError() override;
};

// The user message of internal errors.
VURI_EXPORT const std::wstring& InternalErrorUserMessage();

}  // namespace vuri
