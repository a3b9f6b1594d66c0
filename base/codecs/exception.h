#pragma once

// vuri::Exception, the root of the library's exception family, and its two
// general subclasses. An exception carries a kind (error or warning), a code
// (-1 when none is given), a message for developers, a user message, a user
// hint and a container of typed extra data shared by all copies. Every class
// of the family answers ClassSignature(): the type_info of each class from
// vuri::Exception down to its own, base first.
//
// A further subclass is declared in one line with
//   VURI_DECLARE_EXCEPTION(FooException, vuri::Exception)
// in a header and defined with VURI_DEFINE_EXCEPTION(FooException) in one
// source file. VURI_DECLARE_EXCEPTION_NO_SIGNATURE declares one that answers
// the signature of its base.

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/export.h"
#include "base/methods/type_index.h"

namespace vuri {

// Abstract holder of one typed extra datum of an exception.
class VURI_EXPORT ErrorInfoBase {
 public:
  virtual ~ErrorInfoBase();
};

// One extra datum of type T; Tag keeps kinds with the same T apart.
template <class Tag, class T>
class ErrorInfo : public ErrorInfoBase {
 public:
  explicit ErrorInfo(T value) : value_(std::move(value)) {}
  const T& Value() const noexcept { return value_; }
  T& Value() noexcept { return value_; }

 private:
  T value_;
};

// Ordered map from the identity of an ErrorInfo type to the datum. Shared by
// all copies of an exception without a lock: attach before anyone else sees
// the exception.
class VURI_EXPORT ErrorInfoContainer {
 public:
  using Key = TypeIndex;

  // Adds the pair unless the type is already there (the first one wins).
  void Insert(Key type, const std::shared_ptr<ErrorInfoBase>& info);
  // The stored datum for the type, or null; not owning.
  ErrorInfoBase* Find(Key type) const;

 private:
  std::map<Key, std::shared_ptr<ErrorInfoBase>> items_;
};

class VURI_EXPORT Exception : public std::exception {
 public:
  enum ExceptionType : int32_t { kError = 0, kWarning = 1 };
  using Signature = std::vector<const std::type_info*>;

  explicit Exception(const std::wstring& message);
  Exception(const std::wstring& message, const std::wstring& user_message);
  Exception(const std::wstring& message, const std::wstring& user_message, const std::wstring& user_hint);
  Exception(int code, const std::wstring& message);
  Exception(int code, const std::wstring& message, const std::wstring& user_message);
  Exception(int code, const std::wstring& message, const std::wstring& user_message,
            const std::wstring& user_hint);
  Exception(const Exception&) = default;
  Exception(Exception&&) = default;
  Exception& operator=(const Exception&) = default;
  Exception& operator=(Exception&&) = default;
  ~Exception() override;

  // The message as UTF-8, "?" for characters UTF-8 cannot carry. Recomputed
  // on every call; the pointer lives until the next what() on this object.
  const char* what() const noexcept override;
  virtual const std::wstring& ErrorMessageSafe() const noexcept;
  virtual Signature ClassSignature() const;
  static Signature StaticClassSignature();

  const std::wstring& ErrorMessage() const noexcept { return message_; }
  const std::wstring& ErrorUserMessage() const noexcept { return user_message_; }
  const std::wstring& ErrorUserHint() const noexcept { return user_hint_; }
  int ErrorCode() const noexcept { return code_; }
  ExceptionType Type() const noexcept { return type_; }

  // True when the code is not 0 (an exception built without a code has -1).
  bool HasErrorCode() const noexcept { return code_ != 0; }
  bool HasErrorMessage() const noexcept { return !message_.empty(); }
  bool HasErrorUserMessage() const noexcept { return !user_message_.empty(); }
  bool HasErrorUserHint() const noexcept { return !user_hint_.empty(); }

  Exception& SetErrorCode(int code) {
    code_ = code;
    return *this;
  }
  Exception& SetErrorMsg(const std::wstring& message) {
    message_ = message;
    return *this;
  }
  Exception& SetErrorUserMsg(const std::wstring& user_message) {
    user_message_ = user_message;
    return *this;
  }
  Exception& SetErrorUserHint(const std::wstring& user_hint) {
    user_hint_ = user_hint;
    return *this;
  }

  // " : error", then " <code>" when the code is not 0, then " <message>" or
  // " no error info specified". The kind plays no part.
  std::wstring FormatErrorMessage() const;
  std::wstring FullInfo() const { return FormatErrorMessage(); }

  // Attaches an extra datum of kind ErrorInfo<Tag, T>; the first one of a
  // kind wins, later ones change nothing. Copies made before see it too.
  template <class Tag, class T>
  void AddErrorInfo(T value) {
    auto info = std::make_shared<ErrorInfo<Tag, T>>(std::move(value));
    if (!extra_) extra_ = std::make_shared<ErrorInfoContainer>();
    extra_->Insert(TypeIndex::Of<ErrorInfo<Tag, T>>(), info);
  }
  // The value of the datum of kind ErrorInfo<Tag, T>, or null.
  template <class Tag, class T>
  const T* GetErrorInfo() const {
    if (!extra_) return nullptr;
    auto* info = static_cast<ErrorInfo<Tag, T>*>(extra_->Find(TypeIndex::Of<ErrorInfo<Tag, T>>()));
    return info ? &info->Value() : nullptr;
  }
  const std::shared_ptr<ErrorInfoContainer>& ErrorInfos() const noexcept { return extra_; }

  // Marks the exception as an error or a warning.
  Exception& SetType(ExceptionType type) noexcept {
    type_ = type;
    return *this;
  }

 private:
  mutable std::string what_cache_;
  ExceptionType type_ = kError;
  int code_ = -1;
  std::wstring message_;
  std::wstring user_message_;
  std::wstring user_hint_;
  std::shared_ptr<ErrorInfoContainer> extra_;
};

// "error" for 0, "warning" for 1, "" for anything else.
VURI_EXPORT const wchar_t* ExceptionTypeName(Exception::ExceptionType type) noexcept;
// 1 for exactly "warning", 0 for anything else (a null text included).
VURI_EXPORT Exception::ExceptionType ExceptionTypeFromString(const wchar_t* text) noexcept;

// The user message of internal errors.
extern VURI_EXPORT const std::wstring INTERNAL_SERVER_ERROR_MSG;

}  // namespace vuri

#define VURI_EXCEPTION_SIGNATURE_MEMBERS_()                 \
  static ::vuri::Exception::Signature StaticClassSignature(); \
  ::vuri::Exception::Signature ClassSignature() const override;

// Declares `Name`, derived from `BaseName`, with the six constructors of the
// family and its own class signature.
#define VURI_DECLARE_EXCEPTION(Name, BaseName) \
  class VURI_EXPORT Name : public BaseName {   \
   public:                                     \
    using BaseClass_ = BaseName;               \
    using BaseName::BaseName;                  \
    ~Name() override;                          \
    VURI_EXCEPTION_SIGNATURE_MEMBERS_()        \
  }

// Declares `Name` without a signature of its own.
#define VURI_DECLARE_EXCEPTION_NO_SIGNATURE(Name, BaseName) \
  class VURI_EXPORT Name : public BaseName {                \
   public:                                                  \
    using BaseName::BaseName;                               \
    ~Name() override;                                       \
  }

// Defines the out-of-line members of a class declared with
// VURI_DECLARE_EXCEPTION; use at namespace scope of the class's namespace.
#define VURI_DEFINE_EXCEPTION(Name)                                  \
  Name::~Name() = default;                                           \
  ::vuri::Exception::Signature Name::StaticClassSignature() {        \
    ::vuri::Exception::Signature s = Name::BaseClass_::StaticClassSignature(); \
    s.push_back(&typeid(Name));                                      \
    return s;                                                        \
  }                                                                  \
  ::vuri::Exception::Signature Name::ClassSignature() const { return StaticClassSignature(); }

#define VURI_DEFINE_EXCEPTION_NO_SIGNATURE(Name) Name::~Name() = default

namespace vuri {

VURI_DECLARE_EXCEPTION(CommonException, Exception);

// Kind warning (1).
class VURI_EXPORT WarningException : public Exception {
 public:
  using BaseClass_ = Exception;
  explicit WarningException(const std::wstring& message);
  WarningException(const std::wstring& message, const std::wstring& user_message);
  WarningException(const std::wstring& message, const std::wstring& user_message, const std::wstring& user_hint);
  WarningException(int code, const std::wstring& message);
  WarningException(int code, const std::wstring& message, const std::wstring& user_message);
  WarningException(int code, const std::wstring& message, const std::wstring& user_message,
                   const std::wstring& user_hint);
  ~WarningException() override;
  VURI_EXCEPTION_SIGNATURE_MEMBERS_()
};

}  // namespace vuri
