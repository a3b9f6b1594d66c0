#include "base/serialization/scalar_readers.h"

#include "base/codecs/throw_helpers.h"
#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/time.h"
#include "base/datetime/time_interval.h"
#include "base/datetime/uuid.h"
#include "base/serialization/finite_state_machine.h"
#include "base/strings/destringify.h"
#include "base/values/decimal.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace {

// The parser of {"a","b""c"}: an element is a double-quoted text in which
// a doubled quote stands for one quote; elements are separated by commas
// and closed by a brace. One per thread.
class ArrayParser : public FiniteStateMachine<wchar_t> {
 public:
  ArrayParser() {
    State* initial = InitialState();
    State* final_state = AddState(L"final");
    State* text = AddState(L"text");
    State* escape_check = AddState(L"escape_check");
    final_state->accepting = true;

    auto append = MakeCallback([this](const wchar_t* token, unsigned long length) {
      if (token != nullptr) element_.append(token, length);
      return true;
    });
    auto push = MakeCallback([this](const wchar_t*, unsigned long) {
      output_->push_back(element_);
      element_.clear();
      return true;
    });
    auto reset = MakeCallback(&ResetToken);

    AddTransition(initial, L'{', initial);
    AddTransition(initial, L'"', text, nullptr, reset);
    AddTransition(initial, L'}', final_state, push);
    text->default_transition = Transition{L'\0', text, nullptr, nullptr};
    AddTransition(text, L'"', escape_check, append);
    AddTransition(escape_check, L',', initial, push);
    AddTransition(escape_check, L'"', text, reset);
    AddTransition(escape_check, L'}', final_state, push);
  }

  bool Parse(const std::wstring& text, std::vector<std::wstring>& out) {
    output_ = &out;
    element_.clear();
    const bool ok = Process(text.data(), static_cast<unsigned long>(text.size()));
    output_ = nullptr;
    return ok;
  }

 private:
  static bool ResetToken(const wchar_t*, unsigned long) { return true; }

  std::vector<std::wstring>* output_ = nullptr;
  std::wstring element_;
};

[[noreturn]] void ThrowScalarArrayError() {
  detail::ThrowParseError(L"Ошибка при разборе массива скалярных значений");
}

[[noreturn]] void ThrowHierarchyError() { detail::ThrowParseError(L"Ошибка при разборе данных иерархии"); }

std::wstring ScalarText(const IObjectReader& node) {
  std::wstring text;
  node.ReadString(text);
  return text;
}

template <class E, class ReadFn>
void AppendElement(const IObjectReader& child, OptArray<E>& out, ReadFn read) {
  switch (child.GetNodeKind()) {
    case IObjectReader::nkSCALAR:
      out.push_back(read(child));
      return;
    case IObjectReader::nkNULL:
      out.push_back(boost::none);
      return;
    default:
      ThrowScalarArrayError();
  }
}

}  // namespace

void ParseScalarArrayText(const std::wstring& text, std::vector<std::wstring>& out) {
  thread_local std::unique_ptr<ArrayParser> parser;
  if (!parser) parser.reset(new ArrayParser);
  if (!parser->Parse(text, out)) {
    const std::wstring message = L"Ошибка при разборе массива скалярных значений";
    detail::LogErrorBeforeThrow(StringView(message));
    throw RPCTypeSystemException(-1, message, detail::InternalErrorUserMessage());
  }
}

namespace detail {

template <>
std::wstring ReadScalar<std::wstring>(const IObjectReader& node) {
  return ScalarText(node);
}
template <>
short ReadScalar<short>(const IObjectReader& node) {
  long long value = 0;
  node.Read(value);
  return static_cast<short>(static_cast<unsigned short>(value & 0xFFFF));
}
template <>
int ReadScalar<int>(const IObjectReader& node) {
  long long value = 0;
  node.Read(value);
  return static_cast<int>(static_cast<unsigned int>(value & 0xFFFFFFFF));
}
template <>
float ReadScalar<float>(const IObjectReader& node) {
  double value = 0;
  node.Read(value);
  return static_cast<float>(value);
}
template <>
boost::uuids::uuid ReadScalar<boost::uuids::uuid>(const IObjectReader& node) {
  const std::wstring text = ScalarText(node);
  try {
    return UUIDFromString(text);
  } catch (const DeStringifyError&) {
    throw;
  } catch (const Exception& e) {
    throw DeStringifyError(e.ErrorCode(), e.ErrorMessage(), e.ErrorUserMessage());
  }
}
template <>
Date ReadScalar<Date>(const IObjectReader& node) {
  Date value;
  value.FromString(ScalarText(node));
  return value;
}
template <>
Time ReadScalar<Time>(const IObjectReader& node) {
  return Time::FromString(ScalarText(node));
}
template <>
DateTime ReadScalar<DateTime>(const IObjectReader& node) {
  return DateTime::FromString(ScalarText(node));
}
template <>
TimeInterval ReadScalar<TimeInterval>(const IObjectReader& node) {
  return TimeInterval::FromString(ScalarText(node));
}

void ReadScalarInto(const IObjectReader& node, std::wstring& target) { node.ReadString(target); }

Decimal ReadDecimalText(const IObjectReader& node) {
  Decimal value{Decimal::DecimalPrecision(-1)};
  value.SetPrecision(-1, DecimalRounding::HalfAwayFromZero);
  value.From(StringView(ScalarText(node)));
  return value;
}

Decimal ReadScalarDecimal(const IObjectReader& node, boost::optional<std::int32_t> precision) {
  Decimal value = ReadDecimalText(node);
  if (precision) value.SetPrecision(*precision, DecimalRounding::HalfAwayFromZero);
  return value;
}

std::unique_ptr<std::stringstream> ReadBinaryStream(const IObjectReader& node) {
  auto stream = std::make_unique<std::stringstream>();
  node.Read(static_cast<std::ostream&>(*stream));
  return stream;
}

}  // namespace detail

void ReadScalarArrayElement(const IObjectReader& child, OptArray<bool>& out) {
  AppendElement(child, out, [](const IObjectReader& n) {
    bool v = false;
    n.Read(v);
    return v;
  });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<long long>& out) {
  AppendElement(child, out, [](const IObjectReader& n) {
    long long v = 0;
    n.Read(v);
    return v;
  });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<short>& out) {
  AppendElement(child, out, [](const IObjectReader& n) { return detail::ReadScalar<short>(n); });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<int>& out) {
  AppendElement(child, out, [](const IObjectReader& n) { return detail::ReadScalar<int>(n); });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<float>& out) {
  AppendElement(child, out, [](const IObjectReader& n) { return detail::ReadScalar<float>(n); });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<double>& out) {
  AppendElement(child, out, [](const IObjectReader& n) {
    double v = 0;
    n.Read(v);
    return v;
  });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<Decimal>& out,
                            boost::optional<std::int32_t> precision) {
  AppendElement(child, out, [precision](const IObjectReader& n) { return detail::ReadScalarDecimal(n, precision); });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<std::wstring>& out) {
  AppendElement(child, out, [](const IObjectReader& n) {
    std::wstring v;
    detail::ReadScalarInto(n, v);
    return v;
  });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<boost::uuids::uuid>& out) {
  AppendElement(child, out, [](const IObjectReader& n) { return detail::ReadScalar<boost::uuids::uuid>(n); });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<Date>& out) {
  AppendElement(child, out, [](const IObjectReader& n) { return detail::ReadScalar<Date>(n); });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<Time>& out) {
  AppendElement(child, out, [](const IObjectReader& n) { return detail::ReadScalar<Time>(n); });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<DateTime>& out) {
  AppendElement(child, out, [](const IObjectReader& n) { return detail::ReadScalar<DateTime>(n); });
}
void ReadScalarArrayElement(const IObjectReader& child, OptArray<TimeInterval>& out) {
  AppendElement(child, out, [](const IObjectReader& n) { return detail::ReadScalar<TimeInterval>(n); });
}

void ReadScalarArrayElementText(const IObjectReader& child, std::vector<std::wstring>& out) {
  switch (child.GetNodeKind()) {
    case IObjectReader::nkSCALAR:
      out.push_back(detail::ReadScalar<std::wstring>(child));
      return;
    case IObjectReader::nkNULL:
      out.push_back(L"null");
      return;
    default:
      ThrowScalarArrayError();
  }
}

namespace {

// Reads element `index` of `node`, which must be a scalar or null; null
// leaves the target untouched.
template <class F>
void ApplyScalar(const IObjectReader& node, unsigned long index, F read) {
  node.DoApplyTo(index, [&read](const IObjectReader& element) {
    const auto kind = element.GetNodeKind();
    if (kind == IObjectReader::nkNULL) return;
    if (kind != IObjectReader::nkSCALAR) ThrowHierarchyError();
    read(element);
  });
}

void ReadFlag(const IObjectReader& element, boost::optional<bool>& flag) {
  bool value = false;
  element.Read(value);
  flag = value;
}

void ReadParentNumber(const IObjectReader& element, ObjectId& parent) {
  long long value = 0;
  element.Read(value);
  parent.SetId(value);
}

}  // namespace

HierarchyValue ReadHierarchyValue(const IObjectReader& node) {
  HierarchyValue result;
  const int version = node.ProtocolVersion();
  if (version == 1) {
    ApplyScalar(node, 0, [&result](const IObjectReader& e) { ReadFlag(e, result.node); });
    ApplyScalar(node, 1, [&result](const IObjectReader& e) { ReadParentNumber(e, result.parent); });
    return result;
  }
  if (version != 2) detail::ThrowParseError(L"Тип 'Иерархия' поддерживается только на версии протокола <= 2 ");
  node.DoApplyTo(0ul, [&result](const IObjectReader& parent) {
    if (parent.GetNodeKind() != IObjectReader::nkARRAY) ThrowHierarchyError();
    ApplyScalar(parent, 0, [&result](const IObjectReader& e) { ReadParentNumber(e, result.parent); });
    if (parent.HasElement(1)) {
      ApplyScalar(parent, 1, [&result](const IObjectReader& e) {
        std::wstring text;
        e.Read(text);
        result.parent.SetName(text);
      });
    }
  });
  if (node.HasElement(1)) ApplyScalar(node, 1, [&result](const IObjectReader& e) { ReadFlag(e, result.node); });
  if (node.HasElement(2)) {
    ApplyScalar(node, 2, [&result](const IObjectReader& e) { ReadFlag(e, result.has_children); });
  }
  return result;
}

}  // namespace vuri
