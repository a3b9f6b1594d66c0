#pragma once

// vuri::Binary: a value of binary data. Copies share one block and take a
// private copy on their first change. The content is either bytes in memory
// or a caller's data source (Binary::IDataSource) that is asked only for its
// size until the content is written out (streamed from the source each time)
// or needed in memory at once (then it is read in and the source released).
//
// No locks: blobs sharing a block may be changed on different threads, but
// comparison and DataPtr()/Buffer() read a sourced block into memory in
// place, so they need outside serialisation on shared sourced blocks.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/stringify.h"

namespace vuri {

class RpcFile;

class VURI_EXPORT Binary {
 public:
  // A supplier of content, implemented by callers.
  class VURI_EXPORT IDataSource {
   public:
    virtual ~IDataSource();
    // Writes the first `count` bytes of the content (all of it for the
    // largest unsigned value) to `out`; the result is not used.
    virtual void WriteTo(std::ostream& out, unsigned long count) = 0;
    virtual unsigned long Size() const = 0;
  };

  class VURI_EXPORT Data {
   public:
    Data();
    Data(const Data& other);
    explicit Data(std::shared_ptr<IDataSource> source);
    ~Data();

    // Releases the source and clears the bytes.
    void Reset();
    void ReadFrom(const char* data, unsigned long length);
    void ReadFrom(const std::vector<char>& bytes);
    void ReadFrom(const std::vector<unsigned char>& bytes);
    // `size` 0 reads to the end of the stream; a shorter stream gives fewer
    // bytes. A stream that turns bad throws the standard stream failure.
    void ReadFrom(std::istream& in, unsigned long size);

    unsigned long Size() const;
    unsigned long WriteTo(char* buffer, unsigned long capacity) const;
    unsigned long WriteTo(std::vector<char>& out) const;
    unsigned long WriteTo(std::vector<unsigned char>& out) const;
    // The change of the stream's put position (-1 positions on failed streams).
    int64_t WriteTo(std::ostream& out) const;
    bool Equal(const Data& other) const;
    // Reads a source's content into memory and releases the source.
    void ReadItself() const;

    const std::vector<unsigned char>& Bytes() const { return bytes_; }
    std::vector<unsigned char>& Bytes() { return bytes_; }

   private:
    mutable std::vector<unsigned char> bytes_;
    mutable std::shared_ptr<IDataSource> source_;
  };

  Binary() = default;
  Binary(const Binary&) = default;
  Binary& operator=(const Binary&) = default;
  explicit Binary(std::shared_ptr<IDataSource> source);
  explicit Binary(const std::vector<unsigned char>& bytes);
  // Reads the file's whole content stream, then rewinds it to its start.
  explicit Binary(const RpcFile& file);
  ~Binary();

  void ReadFrom(const char* data, unsigned long length);
  void ReadFrom(const std::vector<char>& bytes);
  void ReadFrom(const std::vector<unsigned char>& bytes);
  void ReadFrom(std::istream& in, unsigned long size);

  unsigned long Size() const;
  bool Empty() const { return Size() == 0; }
  unsigned long WriteTo(char* buffer, unsigned long capacity) const;
  unsigned long WriteTo(std::vector<char>& out) const;
  unsigned long WriteTo(std::vector<unsigned char>& out) const;
  int64_t WriteTo(std::ostream& out) const;
  // Null for an empty blob; the changeable form makes the block its own.
  const unsigned char* DataPtr() const;
  unsigned char* DataPtr();
  const std::vector<unsigned char>& Buffer() const;

  bool Equal(const Binary& other) const;
  bool operator==(const Binary& other) const { return Equal(other); }
  bool operator!=(const Binary& other) const { return !Equal(other); }

  // "Двоичные данные, <size> байт"; the content is not read.
  std::wstring ToString() const;

 private:
  Data& Block() const;
  Data& OwnBlock();

  mutable std::shared_ptr<Data> data_;
};

// Upper-case hexadecimal digits of the bytes, no separators.
VURI_EXPORT std::wstring DataToHex(const std::vector<unsigned char>& bytes);
VURI_EXPORT std::wstring DataToHex(const unsigned char* data, unsigned long length);

template <>
struct VURI_EXPORT Stringify<Binary> {
  // The description of Binary::ToString.
  static void ToString(const Allocator<wchar_t>& sink, const Binary& value);
  // The content bytes unchanged.
  static void ToString(const Allocator<char>& sink, const Binary& value);
};

// Replaces the content with the rest of the stream, one byte per character
// (ASCII; another character throws EncodeException and changes nothing).
VURI_EXPORT std::wistream& operator>>(std::wistream& in, Binary& value);

}  // namespace vuri
