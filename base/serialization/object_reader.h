#pragma once

// The abstract object tree through which every serialisable value travels:
// a node is an object (ordered members with text keys), an array, a scalar
// (boolean, 64-bit integer, floating point, text or file, possibly with
// binary content) or null.
//
// IObjectReader is a read-only view of one node of a tree that is already
// parsed; IObjectWriter receives a tree as well-nested write events:
//   object: BeginObject, {BeginMember(key), one value, EndMember(key)}*, EndObject
//   array:  BeginArray, {one value}*, EndArray
//   value:  exactly one scalar write, or one nested object or array.
// Serialization<T> specialisations are written against these two interfaces
// only; concrete text formats live with the library's callers.
//
// Callbacks are FunctionView objects: the callee calls them synchronously
// and never keeps them. A child reader handed to a callback is valid only
// during that call. Readers and writers are used by one thread at a time.

#include <iosfwd>
#include <memory>
#include <string>

#include <boost/optional.hpp>

#include "base/codecs/exception.h"
#include "base/export.h"
#include "base/methods/type_index.h"
#include "base/strings/function_view.h"
#include "base/strings/string_view.h"

namespace vuri {

class Decimal;
class RpcFile;

// The base of the custom writers a writer may offer for a value type.
class VURI_EXPORT ICustomWriterBase {
 public:
  virtual ~ICustomWriterBase();
  virtual void _VtblAnchor() const;
};

// The base of the custom readers a reader may offer for a value type.
class VURI_EXPORT ICustomReaderBase {
 public:
  virtual ~ICustomReaderBase();
  virtual void _VtblAnchor() const;
};

// Writes a T in a writer's own form instead of the standard one. Owned by
// the writer that hands it out.
template <class T>
class ICustomWriter : public ICustomWriterBase {
 public:
  virtual void Write(const T& value) = 0;
};

// Reads a T in a reader's own form instead of the standard one. Owned by
// the reader that hands it out.
template <class T>
class ICustomReader : public ICustomReaderBase {
 public:
  virtual void Read(T& target) = 0;
};

class VURI_EXPORT IObjectReader {
 public:
  enum NodeKind : int { nkOBJECT = 0, nkARRAY = 1, nkSCALAR = 2, nkNULL = 3 };
  enum ScalarKind : int { skUNKNOWN = -1, skBOOL = 0, skINTEGER = 1, skDOUBLE = 2, skSTRING = 3, skFILE = 4 };

  using MemberCallback = FunctionView<void(const StringView&, const IObjectReader&)>;
  using ElementCallback = FunctionView<void(const IObjectReader&)>;
  using ChildCallback = FunctionView<void(boost::optional<StringView>, const IObjectReader&)>;

  virtual ~IObjectReader();

  virtual NodeKind GetNodeKind() const = 0;
  // The kind of a scalar node; skUNKNOWN unless the reader reports it.
  virtual ScalarKind GetScalarKind() const;
  virtual void Read(std::wstring& value) const = 0;
  virtual void Read(long long& value) const = 0;
  virtual void Read(unsigned long long& value) const = 0;
  virtual void Read(double& value) const = 0;
  virtual void Read(bool& value) const = 0;
  // Writes the node's binary content into `out`.
  virtual void Read(std::ostream& out) const = 0;
  virtual void Read(RpcFile& value) const = 0;
  // The text form of any scalar node, whatever its kind.
  virtual void ReadString(std::wstring& value) const = 0;
  virtual bool HasMember(const StringView& key) const = 0;
  virtual bool HasElement(unsigned long index) const = 0;
  // The protocol version of the data being read.
  virtual int ProtocolVersion() const = 0;
  // The number of members or elements; 0 for scalars and null.
  virtual unsigned long NumberOfChildItems() const;
  // Reserved; nothing in the library calls it.
  virtual void Reserved() const = 0;
  // Every child in order: members with their key, elements with none. The
  // default visits members or elements and throws for other kinds.
  virtual void DoIterateAll(const ChildCallback& callback) const;
  virtual void DoIterateObject(const MemberCallback& callback) const = 0;
  virtual void DoIterateArray(const ElementCallback& callback) const = 0;
  // Calls `callback` once with the member `key` / the element `index`.
  virtual void DoApplyTo(const StringView& key, const ElementCallback& callback) const = 0;
  virtual void DoApplyTo(unsigned long index, const ElementCallback& callback) const = 0;
  // A reader of the member `key`, owned by the caller.
  virtual std::unique_ptr<IObjectReader> DoGetMember(const StringView& key) const = 0;
  // A custom reader for `type`, or null; owned by this reader.
  virtual ICustomReaderBase* GetCustomReader(const TypeIndex& type) const;

  // DoGetMember, with this reader's context text copied into the child.
  std::unique_ptr<IObjectReader> operator[](const StringView& key) const;

  const std::wstring& Context() const noexcept { return context_; }
  void SetContext(const std::wstring& context) { context_ = context; }

  // The custom reader for T, or null.
  template <class T>
  ICustomReader<T>* CustomReaderFor() const {
    return static_cast<ICustomReader<T>*>(GetCustomReader(TypeIndex::Of<T>()));
  }

 private:
  std::wstring context_;
};

class VURI_EXPORT IObjectWriter {
 public:
  virtual ~IObjectWriter();

  virtual void WriteInt(long long value) = 0;
  virtual void WriteUInt(unsigned long long value) = 0;
  virtual void WriteString(const StringView& text) = 0;
  // A number already rendered as text, written unquoted.
  virtual void WriteNumber(const StringView& text) = 0;
  virtual void WriteBool(bool value) = 0;
  // `precision` is the number of fractional digits; -1 chooses it.
  virtual void WriteFloat(float value, int precision) = 0;
  virtual void WriteDouble(double value, int precision) = 0;
  // WriteNumber of the decimal's text by default.
  virtual void WriteElem(const Decimal& value);
  virtual void WriteFile(const RpcFile& file) = 0;
  virtual void WriteNull() = 0;
  // The bytes of `in` from its read position to its end.
  virtual void WriteBinary(std::istream& in) = 0;
  virtual void BeginObject() = 0;
  virtual void EndObject() = 0;
  virtual void BeginMember(const StringView& key) = 0;
  virtual void EndMember(const StringView& key) = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  virtual int ProtocolVersion() = 0;
  // A custom writer for `type`, or null; owned by this writer.
  virtual ICustomWriterBase* GetCustomWriter(const TypeIndex& type);

  // The custom writer for T, or null.
  template <class T>
  ICustomWriter<T>* CustomWriterFor() {
    return static_cast<ICustomWriter<T>*>(GetCustomWriter(TypeIndex::Of<T>()));
  }
};

// What a method call's response handler supplies to receive a result: the
// call layer calls BeginResult, writes the value into ResultWriter(), then
// calls EndResult.
class VURI_EXPORT IReturnWriter {
 public:
  virtual ~IReturnWriter();
  virtual IObjectWriter& ResultWriter() = 0;
  // Reserved; nothing in the library calls it.
  virtual void Reserved() = 0;
  virtual void BeginResult() = 0;
  virtual void EndResult() = 0;
  virtual void _VtblAnchor() const;
};

// The error of malformed serialised objects.
VURI_DECLARE_EXCEPTION(RPCObjectParseException, Exception);
// The error of type descriptions and typed texts that do not fit the type.
VURI_DECLARE_EXCEPTION(RPCTypeSystemException, Exception);

// A reader base that reports every read and visit as not implemented.
class VURI_EXPORT EmptyObjectReader : public IObjectReader {
 public:
  NodeKind GetNodeKind() const override;
  void Read(std::wstring& value) const override;
  void Read(long long& value) const override;
  void Read(unsigned long long& value) const override;
  void Read(double& value) const override;
  void Read(bool& value) const override;
  void Read(std::ostream& out) const override;
  void Read(RpcFile& value) const override;
  void ReadString(std::wstring& value) const override;
  bool HasMember(const StringView& key) const override;
  bool HasElement(unsigned long index) const override;
  int ProtocolVersion() const override;
  void DoIterateObject(const MemberCallback& callback) const override;
  void DoIterateArray(const ElementCallback& callback) const override;
  void DoApplyTo(const StringView& key, const ElementCallback& callback) const override;
  void DoApplyTo(unsigned long index, const ElementCallback& callback) const override;
  std::unique_ptr<IObjectReader> DoGetMember(const StringView& key) const override;

  // Logs "Function <name> not implemented" and throws it as vuri::Exception
  // (code -1, internal-error user message).
  [[noreturn]] static void ThrowNotImplementedError(const StringView& name);
};

// Copies the whole subtree under `reader` into `writer`. Unsigned and binary
// nodes have no scalar kind of their own and are not copied as such.
VURI_EXPORT void Reader2Writer(const IObjectReader& reader, IObjectWriter& writer);

// The object form of a T: static Read(const IObjectReader&, T&) and
// Write(IObjectWriter&, const T&).
template <class T, class Enable = void>
struct Serialization;

namespace detail {
// Logs `message` and throws RPCObjectParseException (code -1,
// internal-error user message).
[[noreturn]] VURI_EXPORT void ThrowParseError(const std::wstring& message);
}  // namespace detail

}  // namespace vuri
