#include "base/codecs/regexp.h"

#include <cstdint>
#include <iterator>
#include <stdexcept>

#include <boost/regex.hpp>

namespace vuri {
namespace detail {

static_assert(boost::regex_constants::perl == 0);
static_assert(boost::regex_constants::icase == 0x100000);
static_assert(boost::regex_constants::match_continuous == 0x1000);

template <class CharT>
struct BasicRegExpMatchResult<CharT>::Impl : boost::match_results<const CharT*> {};

template <class CharT>
struct BasicRegExp<CharT>::Engine {
  boost::basic_regex<CharT> expression;
  // A pattern was compiled into `expression`; with the engine's no-exception
  // option the compilation may have failed all the same.
  bool has_pattern = false;

  // The pattern did not compile: searching finds nothing.
  bool Failed() const { return has_pattern && expression.status() != 0; }
};

namespace {

[[noreturn]] void ThrowUnfilled() {
  throw std::logic_error("Attempt to access an uninitialzed boost::match_results<> class.");
}

template <class CharT>
const boost::basic_regex<CharT>& Compiled(const boost::basic_regex<CharT>* expression) {
  // The engine reads a missing program before checking for it.
  if (!expression || expression->empty())
    throw std::invalid_argument("Invalid regular expression object");
  return *expression;
}

}  // namespace

// --- match results ---

template <class CharT>
BasicRegExpMatchResult<CharT>::BasicRegExpMatchResult() : impl_(std::make_unique<Impl>()) {}

template <class CharT>
BasicRegExpMatchResult<CharT>::BasicRegExpMatchResult(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

template <class CharT>
BasicRegExpMatchResult<CharT>::BasicRegExpMatchResult(BasicRegExpMatchResult&& other) noexcept
    : impl_(std::move(other.impl_)) {}

template <class CharT>
BasicRegExpMatchResult<CharT>& BasicRegExpMatchResult<CharT>::operator=(
    BasicRegExpMatchResult&& other) noexcept {
  impl_.swap(other.impl_);
  return *this;
}

template <class CharT>
BasicRegExpMatchResult<CharT>::~BasicRegExpMatchResult() = default;

template <class CharT>
std::size_t BasicRegExpMatchResult<CharT>::Size() const {
  return impl_ ? impl_->size() : 0;
}

template <class CharT>
const typename BasicRegExpMatchResult<CharT>::Impl& BasicRegExpMatchResult<CharT>::Filled() const {
  if (!impl_ || impl_->size() == 0) ThrowUnfilled();
  return *impl_;
}

template <class CharT>
int BasicRegExpMatchResult<CharT>::IndexOf(View name) const {
  const Impl& m = Filled();
  if (name.empty()) return -1;
  const int index = m.named_subexpression_index(name.data(), name.data() + name.size());
  return index < 0 ? -1 : index;
}

template <class CharT>
bool BasicRegExpMatchResult<CharT>::Matched(unsigned long group) const {
  const Impl& m = Filled();
  return group < m.size() && m[group].matched;
}

template <class CharT>
bool BasicRegExpMatchResult<CharT>::Matched(View name) const {
  const int index = IndexOf(name);
  return index >= 0 && Matched(static_cast<unsigned long>(index));
}

template <class CharT>
typename BasicRegExpMatchResult<CharT>::View BasicRegExpMatchResult<CharT>::operator[](
    unsigned long group) const {
  if (!Matched(group)) return View();
  const auto& sub = (*impl_)[group];
  return View(sub.first, static_cast<std::size_t>(sub.second - sub.first));
}

template <class CharT>
typename BasicRegExpMatchResult<CharT>::View BasicRegExpMatchResult<CharT>::operator[](
    View name) const {
  const int index = IndexOf(name);
  return index < 0 ? View() : (*this)[static_cast<unsigned long>(index)];
}

template <class CharT>
int BasicRegExpMatchResult<CharT>::PositionOf(unsigned long group) const {
  const Impl& m = Filled();
  if (group >= m.size()) return -1;
  return static_cast<int>(m.position(group));
}

template <class CharT>
int BasicRegExpMatchResult<CharT>::PositionOf(View name) const {
  const int index = IndexOf(name);
  return index < 0 ? -1 : PositionOf(static_cast<unsigned long>(index));
}

template <class CharT>
int BasicRegExpMatchResult<CharT>::LengthOf(unsigned long group) const {
  return Matched(group) ? static_cast<int>((*impl_)[group].length()) : 0;
}

template <class CharT>
int BasicRegExpMatchResult<CharT>::LengthOf(View name) const {
  const int index = IndexOf(name);
  return index < 0 ? 0 : LengthOf(static_cast<unsigned long>(index));
}

template <class CharT>
const CharT* BasicRegExpMatchResult<CharT>::StartOf(unsigned long group) const {
  return Matched(group) ? (*impl_)[group].first : nullptr;
}

template <class CharT>
const CharT* BasicRegExpMatchResult<CharT>::EndOf(unsigned long group) const {
  return Matched(group) ? (*impl_)[group].second : nullptr;
}

// --- expressions ---

template <class CharT>
BasicRegExp<CharT>::BasicRegExp() : engine_(std::make_unique<Engine>()) {}

template <class CharT>
BasicRegExp<CharT>::BasicRegExp(View pattern, unsigned long long flags)
    : engine_(std::make_unique<Engine>()) {
  engine_->expression.assign(pattern.data(), pattern.data() + pattern.size(),
                             static_cast<boost::regex_constants::syntax_option_type>(
                                 static_cast<std::uint32_t>(flags)));
  engine_->has_pattern = true;
}

template <class CharT>
BasicRegExp<CharT>::BasicRegExp(const String& pattern, unsigned long long flags)
    : BasicRegExp(View(pattern), flags) {}

template <class CharT>
BasicRegExp<CharT>::BasicRegExp(const BasicRegExp& other)
    : engine_(other.engine_ ? std::make_unique<Engine>(*other.engine_) : nullptr) {}

template <class CharT>
BasicRegExp<CharT>& BasicRegExp<CharT>::operator=(const BasicRegExp& other) {
  if (this != &other) {
    engine_ = other.engine_ ? std::make_unique<Engine>(*other.engine_) : nullptr;
  }
  return *this;
}

template <class CharT>
BasicRegExp<CharT>::BasicRegExp(BasicRegExp&& other) noexcept
    : engine_(std::move(other.engine_)) {}

template <class CharT>
BasicRegExp<CharT>& BasicRegExp<CharT>::operator=(BasicRegExp&& other) noexcept {
  engine_.swap(other.engine_);
  return *this;
}

template <class CharT>
BasicRegExp<CharT>::~BasicRegExp() = default;

template <class CharT>
void BasicRegExp<CharT>::Assign(View pattern) {
  if (!engine_) engine_ = std::make_unique<Engine>();
  engine_->expression.assign(pattern.data(), pattern.data() + pattern.size(),
                             boost::regex_constants::syntax_option_type(0));
  engine_->has_pattern = true;
}

template <class CharT>
void BasicRegExp<CharT>::Assign(const String& pattern) {
  Assign(View(pattern));
}

template <class CharT>
typename BasicRegExp<CharT>::String BasicRegExp<CharT>::Str() const {
  if (!engine_ || engine_->expression.empty()) return String();
  return engine_->expression.str();
}

template <class CharT>
bool BasicRegExp<CharT>::Matches(View subject) const {
  const auto& expression = Compiled(engine_ ? &engine_->expression : nullptr);
  return boost::regex_match(subject.data(), subject.data() + subject.size(), expression);
}

template <class CharT>
bool BasicRegExp<CharT>::Matches(const String& subject) const {
  return Matches(View(subject));
}

template <class CharT>
bool BasicRegExp<CharT>::Match(View subject, MatchResult& result) const {
  const auto& expression = Compiled(engine_ ? &engine_->expression : nullptr);
  if (!result.impl_) result.impl_ = std::make_unique<typename MatchResult::Impl>();
  return boost::regex_match(subject.data(), subject.data() + subject.size(), *result.impl_,
                            expression);
}

template <class CharT>
bool BasicRegExp<CharT>::Match(const String& subject, MatchResult& result) const {
  return Match(View(subject), result);
}

template <class CharT>
bool BasicRegExp<CharT>::Search(View subject) const {
  if (engine_ && engine_->Failed()) return false;
  const auto& expression = Compiled(engine_ ? &engine_->expression : nullptr);
  return boost::regex_search(subject.data(), subject.data() + subject.size(), expression);
}

template <class CharT>
bool BasicRegExp<CharT>::Search(const String& subject) const {
  return Search(View(subject));
}

template <class CharT>
bool BasicRegExp<CharT>::Search(View subject, MatchResult& result,
                                unsigned long long flags) const {
  if (engine_ && engine_->Failed()) return false;
  const auto& expression = Compiled(engine_ ? &engine_->expression : nullptr);
  if (!result.impl_) result.impl_ = std::make_unique<typename MatchResult::Impl>();
  return boost::regex_search(
      subject.data(), subject.data() + subject.size(), *result.impl_, expression,
      static_cast<boost::regex_constants::match_flag_type>(static_cast<std::uint32_t>(flags)));
}

template <class CharT>
bool BasicRegExp<CharT>::Search(const String& subject, MatchResult& result,
                                unsigned long long flags) const {
  return Search(View(subject), result, flags);
}

template <class CharT>
typename BasicRegExp<CharT>::String BasicRegExp<CharT>::Replace(View subject, View format) const {
  const auto& expression = Compiled(engine_ ? &engine_->expression : nullptr);
  String result;
  boost::regex_replace(std::back_inserter(result), subject.data(), subject.data() + subject.size(),
                       expression, String(format.data(), format.size()));
  return result;
}

template <class CharT>
typename BasicRegExp<CharT>::String BasicRegExp<CharT>::Replace(const String& subject,
                                                                View format) const {
  return Replace(View(subject), format);
}

template <class CharT>
typename BasicRegExp<CharT>::String BasicRegExp<CharT>::Replace(View subject,
                                                                const String& format) const {
  return Replace(subject, View(format));
}

template <class CharT>
typename BasicRegExp<CharT>::String BasicRegExp<CharT>::Replace(const String& subject,
                                                                const String& format) const {
  return Replace(View(subject), View(format));
}

template <class CharT>
typename BasicRegExp<CharT>::String BasicRegExp<CharT>::Replace(View subject,
                                                                const Callback& callback) const {
  const auto& expression = Compiled(engine_ ? &engine_->expression : nullptr);
  const CharT* const begin = subject.data();
  const CharT* const end = begin + subject.size();
  boost::regex_iterator<const CharT*> it(begin, end, expression), last;
  if (it == last) return subject.to_string();
  String result;
  const CharT* copied = begin;
  for (; it != last; ++it) {
    const auto& match = *it;
    result.append(copied, match[0].first);
    auto impl = std::make_unique<typename MatchResult::Impl>();
    static_cast<boost::match_results<const CharT*>&>(*impl) = match;
    const MatchResult found(std::move(impl));
    result += callback(found);
    copied = match[0].second;
  }
  result.append(copied, end);
  return result;
}

template <class CharT>
typename BasicRegExp<CharT>::String BasicRegExp<CharT>::Replace(const String& subject,
                                                                const Callback& callback) const {
  return Replace(View(subject), callback);
}

template class BasicRegExpMatchResult<wchar_t>;
template class BasicRegExpMatchResult<char>;
template class BasicRegExp<wchar_t>;
template class BasicRegExp<char>;

}  // namespace detail

void Stringify<RegExp>::ToString(const Allocator<wchar_t>& a, const RegExp& re) {
  a.Write(re.Str());
}

void Stringify<BinaryRegExp>::ToString(const Allocator<char>& a, const BinaryRegExp& re) {
  a.Write(re.Str());
}

}  // namespace vuri
