#pragma once

// The library's own binary streams: an output interface with one Write, an
// input interface with exact and partial reads, memory, buffer, counting and
// standard-stream implementations, variable-length integers (LEB128) and the
// binary form of DateTime. Binary forms of values are specialisations of
// bs::BinarySerialization<T>. No class here locks; one thread uses a stream
// at a time. All multi-byte numbers are little-endian.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>

#include "base/export.h"

namespace vuri {
class DateTime;

namespace bs {

class VURI_EXPORT AbstractOStream {
 public:
  virtual ~AbstractOStream();
  // Appends n bytes or throws.
  virtual void Write(const char* data, unsigned long n) = 0;
};

class VURI_EXPORT AbstractIStream {
 public:
  AbstractIStream() noexcept = default;
  AbstractIStream(const AbstractIStream&) noexcept {}
  AbstractIStream& operator=(const AbstractIStream&) noexcept { return *this; }
  virtual ~AbstractIStream();
  // Delivers exactly n bytes or throws.
  virtual void Read(char* data, unsigned long n) = 0;
  // Delivers at most n bytes; returns how many (0 only at the end).
  virtual unsigned long ReadUpTo(char* data, unsigned long n) = 0;
  // Back to the beginning of the data.
  virtual bool Reset() = 0;

 protected:
  void* reserved_ = nullptr;
};

class VURI_EXPORT AbstractIOStream : public AbstractIStream, public AbstractOStream {};

// A growable memory buffer that can be written and read back.
class VURI_EXPORT MemoryStream : public AbstractOStream, public AbstractIStream {
 public:
  explicit MemoryStream(unsigned long capacity = 0);
  explicit MemoryStream(std::string bytes) noexcept;
  MemoryStream(const char* data, unsigned long n);
  MemoryStream(MemoryStream&& other) noexcept;
  MemoryStream(const MemoryStream& other);
  MemoryStream& operator=(MemoryStream&& other) noexcept;
  MemoryStream& operator=(const MemoryStream& other);

  void Write(const char* data, unsigned long n) override;
  void Read(char* data, unsigned long n) override;
  unsigned long ReadUpTo(char* data, unsigned long n) override;
  bool Reset() override;
  // Hands the bytes over and leaves the stream empty.
  std::string Release() noexcept;

  const std::string& Buffer() const noexcept { return buffer_; }
  std::uint64_t Position() const noexcept { return position_; }

 private:
  std::string buffer_;
  std::uint64_t position_ = 0;
};

// A memory stream that takes at most a given number of bytes in total and
// silently drops the rest.
class VURI_EXPORT DataOutputCutedStream : public MemoryStream {
 public:
  explicit DataOutputCutedStream(unsigned long limit);
  void Write(const char* data, unsigned long n) override;

 private:
  std::uint64_t remaining_;
};

// Reads a caller's bytes without copying them; with |owns| set it frees
// them with delete[] at the end. Moving hands the bytes (and their
// ownership) over and leaves the source empty.
class VURI_EXPORT DataBufStream : public AbstractIStream {
 public:
  DataBufStream(const char* data, unsigned long n, bool owns);
  DataBufStream(DataBufStream&& other) noexcept;
  DataBufStream& operator=(DataBufStream&& other) noexcept;
  DataBufStream(const DataBufStream&) = delete;
  DataBufStream& operator=(const DataBufStream&) = delete;
  ~DataBufStream() override;

  void Read(char* data, unsigned long n) override;
  unsigned long ReadUpTo(char* data, unsigned long n) override;
  bool Reset() override;
  void Skip(unsigned long n);
  std::uint64_t Position() const noexcept { return position_; }

 private:
  const char* data_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  bool owns_;
};

// Passes bytes to a target and counts them.
class VURI_EXPORT CountingOStream : public AbstractOStream {
 public:
  explicit CountingOStream(AbstractOStream& target) noexcept : target_(target) {}
  void Write(const char* data, unsigned long n) override;
  unsigned long NumBytesWritten() const noexcept { return static_cast<unsigned long>(count_); }

 private:
  AbstractOStream& target_;
  std::uint64_t count_ = 0;
};

class VURI_EXPORT StdIStreamAdaptor : public AbstractIStream {
 public:
  explicit StdIStreamAdaptor(std::unique_ptr<std::istream> stream);
  explicit StdIStreamAdaptor(std::shared_ptr<std::istream> stream);
  explicit StdIStreamAdaptor(std::istream& stream);
  ~StdIStreamAdaptor() override;
  void Read(char* data, unsigned long n) override;
  unsigned long ReadUpTo(char* data, unsigned long n) override;
  bool Reset() override;

 private:
  std::istream& stream_;
  std::unique_ptr<std::istream> owned_;
  std::shared_ptr<std::istream> shared_;
};

class VURI_EXPORT StdOStreamAdaptor : public AbstractOStream {
 public:
  explicit StdOStreamAdaptor(std::unique_ptr<std::ostream> stream);
  explicit StdOStreamAdaptor(std::ostream& stream);
  ~StdOStreamAdaptor() override;
  void Write(const char* data, unsigned long n) override;

 private:
  std::ostream& stream_;
  std::unique_ptr<std::ostream> owned_;
};

class VURI_EXPORT StdIOStreamAdaptor : public AbstractIOStream {
 public:
  explicit StdIOStreamAdaptor(std::unique_ptr<std::iostream> stream);
  explicit StdIOStreamAdaptor(std::iostream& stream);
  ~StdIOStreamAdaptor() override;
  void Read(char* data, unsigned long n) override;
  unsigned long ReadUpTo(char* data, unsigned long n) override;
  bool Reset() override;
  void Write(const char* data, unsigned long n) override;

 private:
  std::iostream& stream_;
  std::unique_ptr<std::iostream> owned_;
};

// A standard output stream that writes into a binary stream (borrowed).
class VURI_EXPORT BinaryStreamToStdOStreamAdaptor {
 public:
  explicit BinaryStreamToStdOStreamAdaptor(AbstractOStream& target);
  ~BinaryStreamToStdOStreamAdaptor();
  std::ostream& GetStream() noexcept { return *stream_; }

 private:
  std::unique_ptr<std::ostream> stream_;
};

// A standard input stream that reads from a binary stream (borrowed).
class VURI_EXPORT BinaryStreamToStdIStreamAdaptor {
 public:
  explicit BinaryStreamToStdIStreamAdaptor(AbstractIStream& source);
  ~BinaryStreamToStdIStreamAdaptor();
  std::istream& GetStream() noexcept { return *stream_; }

 private:
  std::unique_ptr<std::istream> stream_;
};

// The binary form of a T: ImplSerialize(stream, value, flag) and
// ImplDeserialize(stream, value, flag), each returning the stream.
template <class T, class Enable = void>
struct BinarySerialization;

// Marks a value for variable-length encoding. Reading refuses input longer
// than 10 bytes and a 10th byte with bits beyond bit 63.
template <class T>
struct LEB128 {
  static_assert(std::is_same<T, unsigned long long>::value || std::is_same<T, long long>::value,
                "LEB128 takes unsigned long long or long long");
  LEB128() = default;
  explicit LEB128(T v) : value(v) {}
  T value = 0;
};

template <>
struct VURI_EXPORT BinarySerialization<LEB128<unsigned long long>> {
  static AbstractOStream& ImplSerialize(AbstractOStream& s, const LEB128<unsigned long long>& v, bool = false);
  static AbstractIStream& ImplDeserialize(AbstractIStream& s, LEB128<unsigned long long>& v, bool = false);
};

template <>
struct VURI_EXPORT BinarySerialization<LEB128<long long>> {
  static AbstractOStream& ImplSerialize(AbstractOStream& s, const LEB128<long long>& v, bool = false);
  static AbstractIStream& ImplDeserialize(AbstractIStream& s, LEB128<long long>& v, bool = false);
};

// 11 bytes: year (2), month, day, hour, minute, second (1 each), then the
// nanoseconds of the second (4, signed).
template <>
struct VURI_EXPORT BinarySerialization<DateTime> {
  static AbstractOStream& ImplSerialize(AbstractOStream& s, const DateTime& v, bool = false);
  static AbstractIStream& ImplDeserialize(AbstractIStream& s, DateTime& v, bool = false);
};

// Little-endian fixed-size integers.
template <class T>
void WriteLE(AbstractOStream& s, T value) {
  unsigned char bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
  s.Write(reinterpret_cast<const char*>(bytes), sizeof(T));
}

template <class T>
T ReadLE(AbstractIStream& s) {
  unsigned char bytes[sizeof(T)];
  s.Read(reinterpret_cast<char*>(bytes), sizeof(T));
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return static_cast<T>(value);
}

}  // namespace bs
}  // namespace vuri
