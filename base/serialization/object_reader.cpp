// GCC 12 reports the payload of an empty boost::optional<StringView> passed
// by value as possibly uninitialised (a false positive: it is never read).
// The warning points into the Boost header, so the setting comes first.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "base/serialization/object_reader.h"

#include <ostream>

#include "base/codecs/throw_helpers.h"
#include "base/http/rpc_file.h"
#include "base/values/decimal.h"

namespace vuri {

ICustomWriterBase::~ICustomWriterBase() = default;
void ICustomWriterBase::_VtblAnchor() const {}
ICustomReaderBase::~ICustomReaderBase() = default;
void ICustomReaderBase::_VtblAnchor() const {}

IObjectReader::~IObjectReader() = default;

IObjectReader::ScalarKind IObjectReader::GetScalarKind() const { return skUNKNOWN; }

unsigned long IObjectReader::NumberOfChildItems() const {
  unsigned long count = 0;
  switch (GetNodeKind()) {
    case nkARRAY:
      DoIterateArray([&count](const IObjectReader&) { ++count; });
      break;
    case nkOBJECT:
      DoIterateObject([&count](const StringView&, const IObjectReader&) { ++count; });
      break;
    default:
      break;
  }
  return count;
}

void IObjectReader::DoIterateAll(const ChildCallback& callback) const {
  switch (GetNodeKind()) {
    case nkOBJECT:
      DoIterateObject([&callback](const StringView& key, const IObjectReader& child) {
        callback(boost::optional<StringView>(key), child);
      });
      return;
    case nkARRAY:
      DoIterateArray([&callback](const IObjectReader& child) { callback(boost::none, child); });
      return;
    default:
      throw Exception(L"The value is neither an object nor an array.");
  }
}

ICustomReaderBase* IObjectReader::GetCustomReader(const TypeIndex&) const { return nullptr; }

std::unique_ptr<IObjectReader> IObjectReader::operator[](const StringView& key) const {
  std::unique_ptr<IObjectReader> child = DoGetMember(key);
  child->context_ = context_;
  return child;
}

IObjectWriter::~IObjectWriter() = default;

void IObjectWriter::WriteElem(const Decimal& value) {
  const std::wstring text = value.ToString();
  WriteNumber(StringView(text));
}

ICustomWriterBase* IObjectWriter::GetCustomWriter(const TypeIndex&) { return nullptr; }

IReturnWriter::~IReturnWriter() = default;
void IReturnWriter::_VtblAnchor() const {}

VURI_DEFINE_EXCEPTION(RPCObjectParseException);
VURI_DEFINE_EXCEPTION(RPCTypeSystemException);

namespace detail {

void ThrowParseError(const std::wstring& message) {
  LogErrorBeforeThrow(StringView(message));
  throw RPCObjectParseException(-1, message, InternalErrorUserMessage());
}

}  // namespace detail

// ---- EmptyObjectReader -----------------------------------------------------------

void EmptyObjectReader::ThrowNotImplementedError(const StringView& name) {
  detail::ThrowFormattedError(L"Function %1% not implemented", name);
}

IObjectReader::NodeKind EmptyObjectReader::GetNodeKind() const { return nkSCALAR; }
void EmptyObjectReader::Read(std::wstring&) const { ThrowNotImplementedError(L"EmptyObjectReader::Read"); }
void EmptyObjectReader::Read(long long&) const { ThrowNotImplementedError(L"EmptyObjectReader::Read"); }
void EmptyObjectReader::Read(unsigned long long&) const { ThrowNotImplementedError(L"EmptyObjectReader::Read"); }
void EmptyObjectReader::Read(double&) const { ThrowNotImplementedError(L"EmptyObjectReader::Read"); }
void EmptyObjectReader::Read(bool&) const { ThrowNotImplementedError(L"EmptyObjectReader::Read"); }
void EmptyObjectReader::Read(std::ostream&) const { ThrowNotImplementedError(L"EmptyObjectReader::Read"); }
void EmptyObjectReader::Read(RpcFile&) const { ThrowNotImplementedError(L"EmptyObjectReader::Read"); }
void EmptyObjectReader::ReadString(std::wstring&) const { ThrowNotImplementedError(L"EmptyObjectReader::Read"); }
bool EmptyObjectReader::HasMember(const StringView&) const { return false; }
bool EmptyObjectReader::HasElement(unsigned long) const { return false; }
int EmptyObjectReader::ProtocolVersion() const { return 0; }
void EmptyObjectReader::DoIterateObject(const MemberCallback&) const {
  ThrowNotImplementedError(L"EmptyObjectReader::DoIterateObject");
}
void EmptyObjectReader::DoIterateArray(const ElementCallback&) const {
  ThrowNotImplementedError(L"EmptyObjectReader::DoIterateArray");
}
void EmptyObjectReader::DoApplyTo(const StringView&, const ElementCallback&) const {
  ThrowNotImplementedError(L"EmptyObjectReader::DoApplyTo");
}
void EmptyObjectReader::DoApplyTo(unsigned long, const ElementCallback&) const {
  ThrowNotImplementedError(L"EmptyObjectReader::DoApplyTo");
}
std::unique_ptr<IObjectReader> EmptyObjectReader::DoGetMember(const StringView&) const {
  ThrowNotImplementedError(L"EmptyObjectReader::operator[]");
}

// ---- Reader2Writer -----------------------------------------------------------------

void Reader2Writer(const IObjectReader& reader, IObjectWriter& writer) {
  switch (reader.GetNodeKind()) {
    case IObjectReader::nkOBJECT:
      writer.BeginObject();
      reader.DoIterateObject([&writer](const StringView& key, const IObjectReader& member) {
        writer.BeginMember(key);
        Reader2Writer(member, writer);
        writer.EndMember(key);
      });
      writer.EndObject();
      return;
    case IObjectReader::nkARRAY:
      writer.BeginArray();
      reader.DoIterateAll(
          [&writer](boost::optional<StringView>, const IObjectReader& element) { Reader2Writer(element, writer); });
      writer.EndArray();
      return;
    case IObjectReader::nkSCALAR:
      switch (reader.GetScalarKind()) {
        case IObjectReader::skBOOL: {
          bool value = false;
          reader.Read(value);
          writer.WriteBool(value);
          return;
        }
        case IObjectReader::skINTEGER: {
          long long value = 0;
          reader.Read(value);
          writer.WriteInt(value);
          return;
        }
        case IObjectReader::skDOUBLE: {
          double value = 0;
          reader.Read(value);
          writer.WriteDouble(value, -1);
          return;
        }
        case IObjectReader::skSTRING: {
          std::wstring value;
          reader.Read(value);
          writer.WriteString(StringView(value));
          return;
        }
        case IObjectReader::skFILE: {
          RpcFile value;
          reader.Read(value);
          writer.WriteFile(value);
          return;
        }
        default:
          throw Exception(L"Неизвестный тип скалярного содержимого в объекте класса IObjectReader.");
      }
    case IObjectReader::nkNULL:
      writer.WriteNull();
      return;
  }
  throw Exception(L"Непредусмотренный тип значения в объекте класса IObjectReader");
}

}  // namespace vuri
