#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace detail {

template <class CharT>
class BasicRegExp;

// The groups of one match of a BasicRegExp: group 0 is the whole match,
// groups 1..n the capturing groups in pattern order, named groups are
// reachable by name. Views and pointers point into the subject given to
// Match or Search, which must outlive their use. A result that was never
// filled answers Size() 0 and raises std::logic_error from every other
// query. Belongs to one thread.
template <class CharT>
class VURI_EXPORT BasicRegExpMatchResult {
 public:
  using View = BasicStringView<CharT>;
  // The engine's match results over const CharT*.
  struct Impl;

  BasicRegExpMatchResult();
  explicit BasicRegExpMatchResult(std::unique_ptr<Impl> impl);
  BasicRegExpMatchResult(BasicRegExpMatchResult&& other) noexcept;
  BasicRegExpMatchResult& operator=(BasicRegExpMatchResult&& other) noexcept;
  BasicRegExpMatchResult(const BasicRegExpMatchResult&) = delete;
  BasicRegExpMatchResult& operator=(const BasicRegExpMatchResult&) = delete;
  ~BasicRegExpMatchResult();

  // Number of groups including group 0; 0 for a result never filled.
  std::size_t Size() const;
  bool Matched(unsigned long group) const;
  bool Matched(View name) const;
  // The group's text; an empty view (null data) when it did not take part.
  View operator[](unsigned long group) const;
  View operator[](View name) const;
  // Start of the group in characters from the start of the subject; -1 when
  // the group does not exist or did not take part.
  int PositionOf(unsigned long group) const;
  int PositionOf(View name) const;
  // Length of the group; 0 when it does not exist or did not take part.
  int LengthOf(unsigned long group) const;
  int LengthOf(View name) const;
  // Bounds of the group in the subject; null when it does not exist or did
  // not take part.
  const CharT* StartOf(unsigned long group) const;
  const CharT* EndOf(unsigned long group) const;

 private:
  friend class BasicRegExp<CharT>;
  const Impl& Filled() const;
  int IndexOf(View name) const;

  std::unique_ptr<Impl> impl_;
};

// A compiled regular expression in Perl syntax (look-behind, named groups
// (?<name>...) and (?'name'...)). Copies share the compiled program; a
// compiled expression may be used by several threads at once.
template <class CharT>
class VURI_EXPORT BasicRegExp {
 public:
  using View = BasicStringView<CharT>;
  using String = std::basic_string<CharT>;
  using MatchResult = BasicRegExpMatchResult<CharT>;
  using Callback = std::function<String(const MatchResult&)>;

  // Syntax options of the constructor and match flags of Search; other
  // bits of the engine keep their published meanings.
  static constexpr unsigned long long PERL = 0;
  static constexpr unsigned long long ICASE = 0x100000;
  static constexpr unsigned long long MATCH_CONTINUOUS = 0x1000;

  // An expression without a pattern: matching with it raises
  // std::invalid_argument.
  BasicRegExp();
  // Compiles `pattern`; a pattern the engine rejects raises
  // boost::regex_error.
  BasicRegExp(View pattern, unsigned long long flags);
  BasicRegExp(const String& pattern, unsigned long long flags);
  BasicRegExp(const BasicRegExp& other);
  BasicRegExp& operator=(const BasicRegExp& other);
  BasicRegExp(BasicRegExp&& other) noexcept;
  BasicRegExp& operator=(BasicRegExp&& other) noexcept;
  ~BasicRegExp();

  // Recompiles from `pattern` with flags 0; on failure the expression is
  // unchanged.
  void Assign(View pattern);
  void Assign(const String& pattern);
  // The pattern; empty without one.
  String Str() const;

  // Whether the whole subject matches.
  bool Matches(View subject) const;
  bool Matches(const String& subject) const;
  bool Match(View subject, MatchResult& result) const;
  bool Match(const String& subject, MatchResult& result) const;
  // Whether the pattern matches somewhere (leftmost match).
  bool Search(View subject) const;
  bool Search(const String& subject) const;
  bool Search(View subject, MatchResult& result, unsigned long long flags) const;
  bool Search(const String& subject, MatchResult& result, unsigned long long flags) const;

  // Replaces every match by `format` ($1 a group, $& the whole match).
  String Replace(View subject, View format) const;
  String Replace(const String& subject, View format) const;
  String Replace(View subject, const String& format) const;
  String Replace(const String& subject, const String& format) const;
  // Replaces every match by what `callback` returns for it.
  String Replace(View subject, const Callback& callback) const;
  String Replace(const String& subject, const Callback& callback) const;

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

extern template class BasicRegExpMatchResult<wchar_t>;
extern template class BasicRegExpMatchResult<char>;
extern template class BasicRegExp<wchar_t>;
extern template class BasicRegExp<char>;

}  // namespace detail

using RegExp = detail::BasicRegExp<wchar_t>;
using RegExpMatchResult = detail::BasicRegExpMatchResult<wchar_t>;
using BinaryRegExp = detail::BasicRegExp<char>;
using BinaryRegExpMatchResult = detail::BasicRegExpMatchResult<char>;

// Text forms: the pattern.
template <>
struct VURI_EXPORT Stringify<RegExp> {
  static void ToString(const Allocator<wchar_t>& a, const RegExp& re);
};
template <>
struct VURI_EXPORT Stringify<BinaryRegExp> {
  static void ToString(const Allocator<char>& a, const BinaryRegExp& re);
};

}  // namespace vuri
