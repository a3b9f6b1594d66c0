#include "base/serialization/binary_stream.h"

#include <cstring>
#include <istream>
#include <ostream>

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/stream.hpp>

#include "base/codecs/throw_helpers.h"
#include "base/datetime/date_time.h"

namespace vuri {
namespace bs {
namespace {

[[noreturn]] void ThrowMemoryRead(std::uint64_t requested, std::uint64_t available) {
  vuri::detail::ThrowError(L"Unable to read " + std::to_wstring(requested) +
                           L" bytes from memory stream, since only " + std::to_wstring(available) +
                           L" bytes are available");
}

[[noreturn]] void ThrowStdRead(std::uint64_t requested) {
  vuri::detail::ThrowError(L"Unable to read " + std::to_wstring(requested) + L" bytes from std stream");
}

[[noreturn]] void ThrowStdWrite(std::uint64_t requested) {
  vuri::detail::ThrowError(L"Unable to write " + std::to_wstring(requested) + L" bytes to std stream");
}

void ReadFromStd(std::istream& stream, char* data, unsigned long n) {
  stream.read(data, static_cast<std::streamsize>(n));
  const bool state_ok = stream.rdstate() == std::ios::goodbit || (stream.rdstate() & std::ios::eofbit);
  if (!state_ok || static_cast<unsigned long>(stream.gcount()) != n) ThrowStdRead(n);
}

unsigned long ReadUpToFromStd(std::istream& stream, char* data, unsigned long n) {
  stream.read(data, static_cast<std::streamsize>(n));
  return static_cast<unsigned long>(stream.gcount());
}

bool ResetStd(std::istream& stream) {
  stream.clear();
  stream.seekg(0, std::ios::beg);
  return true;
}

void WriteToStd(std::ostream& stream, const char* data, unsigned long n) {
  stream.write(data, static_cast<std::streamsize>(n));
  if (stream.rdstate() != std::ios::goodbit) ThrowStdWrite(n);
}

class AdaptorOutputDevice {
 public:
  using char_type = char;
  using category = boost::iostreams::sink_tag;
  explicit AdaptorOutputDevice(AbstractOStream& target) : target_(&target) {}
  std::streamsize write(const char* s, std::streamsize n) {
    target_->Write(s, static_cast<unsigned long>(n));
    return n;
  }

 private:
  AbstractOStream* target_;
};

class AdaptorInputDevice {
 public:
  using char_type = char;
  using category = boost::iostreams::source_tag;
  explicit AdaptorInputDevice(AbstractIStream& source) : source_(&source) {}
  std::streamsize read(char* s, std::streamsize n) {
    const unsigned long got = source_->ReadUpTo(s, static_cast<unsigned long>(n));
    return got == 0 ? -1 : static_cast<std::streamsize>(got);
  }

 private:
  AbstractIStream* source_;
};

}  // namespace

AbstractOStream::~AbstractOStream() = default;
AbstractIStream::~AbstractIStream() = default;

// ---- MemoryStream --------------------------------------------------------------

MemoryStream::MemoryStream(unsigned long capacity) {
  if (capacity != 0) buffer_.reserve(capacity);
}
MemoryStream::MemoryStream(std::string bytes) noexcept : buffer_(std::move(bytes)) {}
MemoryStream::MemoryStream(const char* data, unsigned long n) : buffer_(data, n) {}
MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : AbstractOStream(), AbstractIStream(other), buffer_(std::move(other.buffer_)), position_(other.position_) {
  other.buffer_.clear();
  other.position_ = 0;
}
MemoryStream::MemoryStream(const MemoryStream& other) : AbstractOStream(), AbstractIStream(), buffer_(other.buffer_) {}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
  if (this != &other) {
    buffer_ = std::move(other.buffer_);
    position_ = other.position_;
    other.buffer_.clear();
    other.position_ = 0;
  }
  return *this;
}

MemoryStream& MemoryStream::operator=(const MemoryStream& other) {
  if (this != &other) {
    buffer_ = other.buffer_;
    position_ = 0;
  }
  return *this;
}

void MemoryStream::Write(const char* data, unsigned long n) { buffer_.append(data, n); }

void MemoryStream::Read(char* data, unsigned long n) {
  const std::uint64_t available = buffer_.size() - position_;
  if (available < n) ThrowMemoryRead(n, available);
  if (n != 0) std::memcpy(data, buffer_.data() + position_, n);
  position_ += n;
}

unsigned long MemoryStream::ReadUpTo(char* data, unsigned long n) {
  const std::uint64_t available = buffer_.size() - position_;
  const unsigned long count = static_cast<unsigned long>(available < n ? available : n);
  if (count != 0) std::memcpy(data, buffer_.data() + position_, count);
  position_ += count;
  return count;
}

bool MemoryStream::Reset() {
  position_ = 0;
  return true;
}

std::string MemoryStream::Release() noexcept {
  std::string out = std::move(buffer_);
  buffer_.clear();
  position_ = 0;
  return out;
}

DataOutputCutedStream::DataOutputCutedStream(unsigned long limit) : remaining_(limit) {}

void DataOutputCutedStream::Write(const char* data, unsigned long n) {
  const unsigned long take = static_cast<unsigned long>(n < remaining_ ? n : remaining_);
  if (take == 0) return;
  MemoryStream::Write(data, take);
  remaining_ -= take;
}

// ---- DataBufStream -------------------------------------------------------------

DataBufStream::DataBufStream(const char* data, unsigned long n, bool owns)
    : data_(data), size_(n), owns_(owns) {}

// A moved-from stream is empty: it must not go on reading bytes that now
// belong to (and are freed by) the stream it was moved into.
DataBufStream::DataBufStream(DataBufStream&& other) noexcept
    : AbstractIStream(other), data_(other.data_), size_(other.size_), position_(other.position_), owns_(other.owns_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.position_ = 0;
  other.owns_ = false;
}

DataBufStream& DataBufStream::operator=(DataBufStream&& other) noexcept {
  if (this == &other) return *this;
  if (owns_) delete[] data_;
  data_ = other.data_;
  size_ = other.size_;
  position_ = other.position_;
  owns_ = other.owns_;
  other.data_ = nullptr;
  other.size_ = 0;
  other.position_ = 0;
  other.owns_ = false;
  return *this;
}

DataBufStream::~DataBufStream() {
  if (owns_) delete[] data_;
}

void DataBufStream::Read(char* data, unsigned long n) {
  const std::uint64_t available = size_ - position_;
  if (available < n) ThrowMemoryRead(n, available);
  if (n != 0) std::memcpy(data, data_ + position_, n);
  position_ += n;
}

unsigned long DataBufStream::ReadUpTo(char* data, unsigned long n) {
  const std::uint64_t available = size_ - position_;
  const unsigned long count = static_cast<unsigned long>(available < n ? available : n);
  if (count != 0) std::memcpy(data, data_ + position_, count);
  position_ += count;
  return count;
}

bool DataBufStream::Reset() {
  position_ = 0;
  return true;
}

void DataBufStream::Skip(unsigned long n) {
  const std::uint64_t available = size_ - position_;
  if (available < n) {
    vuri::detail::ThrowError(L"Unable to skip " + std::to_wstring(n) + L" bytes in memory stream, since only " +
                             std::to_wstring(available) + L" bytes are available");
  }
  position_ += n;
}

void CountingOStream::Write(const char* data, unsigned long n) {
  target_.Write(data, n);
  count_ += n;
}

// ---- Standard-stream adaptors ----------------------------------------------------

StdIStreamAdaptor::StdIStreamAdaptor(std::unique_ptr<std::istream> stream)
    : stream_(*stream), owned_(std::move(stream)) {}
StdIStreamAdaptor::StdIStreamAdaptor(std::shared_ptr<std::istream> stream)
    : stream_(*stream), shared_(std::move(stream)) {}
StdIStreamAdaptor::StdIStreamAdaptor(std::istream& stream) : stream_(stream) {}
StdIStreamAdaptor::~StdIStreamAdaptor() = default;
void StdIStreamAdaptor::Read(char* data, unsigned long n) { ReadFromStd(stream_, data, n); }
unsigned long StdIStreamAdaptor::ReadUpTo(char* data, unsigned long n) { return ReadUpToFromStd(stream_, data, n); }
bool StdIStreamAdaptor::Reset() { return ResetStd(stream_); }

StdOStreamAdaptor::StdOStreamAdaptor(std::unique_ptr<std::ostream> stream)
    : stream_(*stream), owned_(std::move(stream)) {}
StdOStreamAdaptor::StdOStreamAdaptor(std::ostream& stream) : stream_(stream) {}
StdOStreamAdaptor::~StdOStreamAdaptor() = default;
void StdOStreamAdaptor::Write(const char* data, unsigned long n) { WriteToStd(stream_, data, n); }

StdIOStreamAdaptor::StdIOStreamAdaptor(std::unique_ptr<std::iostream> stream)
    : stream_(*stream), owned_(std::move(stream)) {}
StdIOStreamAdaptor::StdIOStreamAdaptor(std::iostream& stream) : stream_(stream) {}
StdIOStreamAdaptor::~StdIOStreamAdaptor() = default;
void StdIOStreamAdaptor::Read(char* data, unsigned long n) { ReadFromStd(stream_, data, n); }
unsigned long StdIOStreamAdaptor::ReadUpTo(char* data, unsigned long n) { return ReadUpToFromStd(stream_, data, n); }
bool StdIOStreamAdaptor::Reset() { return ResetStd(stream_); }
void StdIOStreamAdaptor::Write(const char* data, unsigned long n) { WriteToStd(stream_, data, n); }

BinaryStreamToStdOStreamAdaptor::BinaryStreamToStdOStreamAdaptor(AbstractOStream& target)
    : stream_(std::make_unique<boost::iostreams::stream<AdaptorOutputDevice>>(target)) {}
BinaryStreamToStdOStreamAdaptor::~BinaryStreamToStdOStreamAdaptor() = default;

BinaryStreamToStdIStreamAdaptor::BinaryStreamToStdIStreamAdaptor(AbstractIStream& source)
    : stream_(std::make_unique<boost::iostreams::stream<AdaptorInputDevice>>(source)) {}
BinaryStreamToStdIStreamAdaptor::~BinaryStreamToStdIStreamAdaptor() = default;

// ---- Binary forms ----------------------------------------------------------------

namespace {

// The 7-bit groups of one LEB128 number, low group first; a set top bit
// says another group follows.
struct Leb128Groups {
  unsigned long long value = 0;
  unsigned shift = 0;       // bits taken, 7 per group
  unsigned char last = 0;   // the final group's byte
};

constexpr unsigned kLeb128MaxBytes = 10;

// Reads the groups of one number. A 64-bit number never needs more than 10
// bytes, and the 10th byte holds only bit 63: for the unsigned form it is 0
// or 1, for the signed form 0 or 0x7F (bit 63 repeated as the sign). Any
// other input is refused rather than folded into the low bits.
Leb128Groups ReadLeb128Groups(AbstractIStream& s, bool is_signed) {
  Leb128Groups groups;
  for (unsigned count = 1;; ++count) {
    s.Read(reinterpret_cast<char*>(&groups.last), 1);
    if (count == kLeb128MaxBytes) {
      if (groups.last & 0x80) {
        vuri::detail::ThrowError(L"LEB128 value is longer than 10 bytes");
      }
      const bool fits = is_signed ? (groups.last == 0x00 || groups.last == 0x7F) : groups.last <= 0x01;
      if (!fits) vuri::detail::ThrowError(L"LEB128 value has bits beyond 63");
    }
    groups.value |= static_cast<unsigned long long>(groups.last & 0x7F) << groups.shift;
    groups.shift += 7;
    if (!(groups.last & 0x80)) break;
  }
  return groups;
}

}  // namespace

AbstractOStream& BinarySerialization<LEB128<unsigned long long>>::ImplSerialize(
    AbstractOStream& s, const LEB128<unsigned long long>& v, bool) {
  char bytes[10];
  unsigned long n = 0;
  unsigned long long value = v.value;
  do {
    unsigned char group = value & 0x7F;
    value >>= 7;
    if (value != 0) group |= 0x80;
    bytes[n++] = static_cast<char>(group);
  } while (value != 0);
  s.Write(bytes, n);
  return s;
}

AbstractIStream& BinarySerialization<LEB128<unsigned long long>>::ImplDeserialize(
    AbstractIStream& s, LEB128<unsigned long long>& v, bool) {
  v.value = ReadLeb128Groups(s, false).value;
  return s;
}

AbstractOStream& BinarySerialization<LEB128<long long>>::ImplSerialize(AbstractOStream& s,
                                                                        const LEB128<long long>& v, bool) {
  char bytes[10];
  unsigned long n = 0;
  long long value = v.value;
  for (;;) {
    unsigned char group = value & 0x7F;
    value >>= 7;  // arithmetic shift
    const bool done = (value == 0 && !(group & 0x40)) || (value == -1 && (group & 0x40));
    if (!done) group |= 0x80;
    bytes[n++] = static_cast<char>(group);
    if (done) break;
  }
  s.Write(bytes, n);
  return s;
}

AbstractIStream& BinarySerialization<LEB128<long long>>::ImplDeserialize(AbstractIStream& s, LEB128<long long>& v,
                                                                          bool) {
  Leb128Groups groups = ReadLeb128Groups(s, true);
  // The sign bit of the last group extends over the bits above it.
  if ((groups.last & 0x40) && groups.shift < 64) groups.value |= ~0ULL << groups.shift;
  v.value = static_cast<long long>(groups.value);
  return s;
}

AbstractOStream& BinarySerialization<DateTime>::ImplSerialize(AbstractOStream& s, const DateTime& v, bool) {
  WriteLE<std::uint16_t>(s, static_cast<std::uint16_t>(v.Year()));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(v.Month()));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(v.Day()));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(v.Hour()));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(v.Minute()));
  WriteLE<std::uint8_t>(s, static_cast<std::uint8_t>(v.Second()));
  WriteLE<std::int32_t>(s, static_cast<std::int32_t>(v.Nanosecond()));
  return s;
}

AbstractIStream& BinarySerialization<DateTime>::ImplDeserialize(AbstractIStream& s, DateTime& v, bool) {
  const int year = ReadLE<std::uint16_t>(s);
  const int month = ReadLE<std::uint8_t>(s);
  const int day = ReadLE<std::uint8_t>(s);
  const int hour = ReadLE<std::uint8_t>(s);
  const int minute = ReadLE<std::uint8_t>(s);
  const int second = ReadLE<std::uint8_t>(s);
  const std::int32_t nanos = ReadLE<std::int32_t>(s);
  v = DateTime(year, month, day, hour, minute, second, FractionalSeconds(nanos / 1000));
  return s;
}

}  // namespace bs
}  // namespace vuri
