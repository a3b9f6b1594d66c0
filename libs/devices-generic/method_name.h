#pragma once

// The calling function as the compiler names it (g++'s __PRETTY_FUNCTION__),
// split into the last scope name and the function name. The parse only
// scans the static signature text backwards and stores positions; it never
// allocates and never fails.

#include <cstdint>
#include <string>

namespace vuri {
namespace devices {
namespace generic {
namespace logging {

class MethodName {
 public:
  // |signature| is not owned and must outlive the record (a string literal);
  // null is allowed.
  explicit MethodName(const char* signature) noexcept;

  // The text between the angle brackets of a log line: "Class::Method",
  // "Method" when no scope was found, the trimmed signature when no method
  // was found, "UNKNOWN METHOD" for a null signature. A lambda's text reads
  // "(anonymous class)::operator()".
  std::string ToString() const;

  const char* mSignature = nullptr;
  std::uint64_t mClassPos = 0;
  std::uint64_t mClassLength = 0;
  std::uint64_t mMethodPos = 0;
  std::uint64_t mMethodLength = 0;
  // Set when the signature is a lambda's call operator in g++'s form
  // ("Scope::Function(args)::<lambda(args)>").
  bool mLambda = false;
};

}  // namespace logging
}  // namespace generic
}  // namespace devices
}  // namespace vuri
