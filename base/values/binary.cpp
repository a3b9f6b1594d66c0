#include "base/values/binary.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>

#include "base/codecs/encoding.h"
#include "base/http/rpc_file.h"

namespace vuri {

namespace {

constexpr unsigned long kWholeContent = std::numeric_limits<unsigned long>::max();
constexpr std::streamsize kBlock = 4096;

// An output stream over a caller's buffer of exactly n bytes.
class FixedBuffer : public std::streambuf {
 public:
  FixedBuffer(char* data, unsigned long n) { setp(data, data + n); }
};

void WriteFromSource(Binary::IDataSource& source, char* buffer, unsigned long n, unsigned long count) {
  FixedBuffer buf(buffer, n);
  std::ostream out(&buf);
  source.WriteTo(out, count);
}

// Sets the stream to throw on the bad state only for its lifetime.
class BadStateThrows {
 public:
  explicit BadStateThrows(std::istream& in) : in_(in), saved_(in.exceptions()) { in_.exceptions(std::ios::badbit); }
  ~BadStateThrows() {
    try {
      in_.exceptions(saved_);
    } catch (...) {
      // Putting back a mask that the present state matches throws; the
      // failure the reader reports is the one that counts.
    }
  }

 private:
  std::istream& in_;
  std::ios::iostate saved_;
};

void CheckCount(std::streamsize n) {
  if (n < 0) throw Exception(L"Выход за пределы допустимых значений!");
}

}  // namespace

Binary::IDataSource::~IDataSource() = default;

Binary::Data::Data() = default;
Binary::Data::Data(const Data& other) : bytes_(other.bytes_), source_(other.source_) {}
Binary::Data::Data(std::shared_ptr<IDataSource> source) : source_(std::move(source)) {}
Binary::Data::~Data() = default;

void Binary::Data::Reset() {
  source_.reset();
  bytes_.clear();
}
void Binary::Data::ReadFrom(const char* data, unsigned long length) {
  Reset();
  bytes_.assign(reinterpret_cast<const unsigned char*>(data), reinterpret_cast<const unsigned char*>(data) + length);
}
void Binary::Data::ReadFrom(const std::vector<char>& bytes) { ReadFrom(bytes.data(), bytes.size()); }
void Binary::Data::ReadFrom(const std::vector<unsigned char>& bytes) {
  Reset();
  bytes_ = bytes;
}
void Binary::Data::ReadFrom(std::istream& in, unsigned long size) {
  Reset();
  BadStateThrows guard(in);
  if (size != 0) {
    bytes_.resize(size);
    in.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(size));
    CheckCount(in.gcount());
    bytes_.resize(static_cast<size_t>(in.gcount()));
    return;
  }
  size_t total = 0;
  while (in.good()) {
    bytes_.resize(total + kBlock);
    in.read(reinterpret_cast<char*>(bytes_.data() + total), kBlock);
    CheckCount(in.gcount());
    total += static_cast<size_t>(in.gcount());
  }
  bytes_.resize(total);
}

unsigned long Binary::Data::Size() const { return source_ ? source_->Size() : bytes_.size(); }

unsigned long Binary::Data::WriteTo(char* buffer, unsigned long capacity) const {
  const unsigned long n = std::min(Size(), capacity);
  if (n == 0) return 0;
  if (source_) {
    WriteFromSource(*source_, buffer, n, n);
  } else {
    std::copy(bytes_.begin(), bytes_.begin() + static_cast<long>(n), buffer);
  }
  return n;
}
unsigned long Binary::Data::WriteTo(std::vector<char>& out) const {
  out.assign(Size(), 0);
  return WriteTo(out.data(), out.size());
}
unsigned long Binary::Data::WriteTo(std::vector<unsigned char>& out) const {
  out.assign(Size(), 0);
  return WriteTo(reinterpret_cast<char*>(out.data()), out.size());
}
int64_t Binary::Data::WriteTo(std::ostream& out) const {
  const auto before = static_cast<int64_t>(out.tellp());
  if (source_) {
    source_->WriteTo(out, kWholeContent);
  } else if (!bytes_.empty()) {
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  }
  return static_cast<int64_t>(out.tellp()) - before;
}

void Binary::Data::ReadItself() const {
  if (!source_) return;
  std::vector<unsigned char> bytes(source_->Size());
  if (!bytes.empty()) WriteFromSource(*source_, reinterpret_cast<char*>(bytes.data()), bytes.size(), kWholeContent);
  bytes_.swap(bytes);
  source_.reset();
}

bool Binary::Data::Equal(const Data& other) const {
  if (Size() != other.Size()) return false;
  ReadItself();
  other.ReadItself();
  return bytes_ == other.bytes_;
}

Binary::Binary(std::shared_ptr<IDataSource> source) : data_(std::make_shared<Data>(std::move(source))) {}
Binary::Binary(const std::vector<unsigned char>& bytes) { ReadFrom(bytes); }
Binary::Binary(const RpcFile& file) {
  const std::shared_ptr<std::istream>& stream = file.GetStream();
  if (!stream) {
    Block();
    return;
  }
  ReadFrom(*stream, 0);
  stream->clear();
  stream->seekg(0);
}
Binary::~Binary() = default;

Binary::Data& Binary::Block() const {
  if (!data_) data_ = std::make_shared<Data>();
  return *data_;
}
Binary::Data& Binary::OwnBlock() {
  if (!data_) {
    data_ = std::make_shared<Data>();
  } else if (data_.use_count() > 1) {
    data_ = std::make_shared<Data>(*data_);
  }
  return *data_;
}

void Binary::ReadFrom(const char* data, unsigned long length) { OwnBlock().ReadFrom(data, length); }
void Binary::ReadFrom(const std::vector<char>& bytes) { OwnBlock().ReadFrom(bytes); }
void Binary::ReadFrom(const std::vector<unsigned char>& bytes) { OwnBlock().ReadFrom(bytes); }
void Binary::ReadFrom(std::istream& in, unsigned long size) { OwnBlock().ReadFrom(in, size); }

unsigned long Binary::Size() const { return Block().Size(); }
unsigned long Binary::WriteTo(char* buffer, unsigned long capacity) const { return Block().WriteTo(buffer, capacity); }
unsigned long Binary::WriteTo(std::vector<char>& out) const { return Block().WriteTo(out); }
unsigned long Binary::WriteTo(std::vector<unsigned char>& out) const { return Block().WriteTo(out); }
int64_t Binary::WriteTo(std::ostream& out) const { return Block().WriteTo(out); }

const unsigned char* Binary::DataPtr() const {
  const Data& d = Block();
  d.ReadItself();
  return d.Bytes().empty() ? nullptr : d.Bytes().data();
}
unsigned char* Binary::DataPtr() {
  Data& d = OwnBlock();
  d.ReadItself();
  return d.Bytes().empty() ? nullptr : d.Bytes().data();
}
const std::vector<unsigned char>& Binary::Buffer() const {
  const Data& d = Block();
  d.ReadItself();
  return d.Bytes();
}

bool Binary::Equal(const Binary& other) const { return Block().Equal(other.Block()); }

std::wstring Binary::ToString() const { return L"Двоичные данные, " + std::to_wstring(Size()) + L" байт"; }

std::wstring DataToHex(const std::vector<unsigned char>& bytes) { return DataToHex(bytes.data(), bytes.size()); }
std::wstring DataToHex(const unsigned char* data, unsigned long length) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring out;
  if (!data) return out;
  out.reserve(length * 2);
  for (unsigned long i = 0; i < length; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

void Stringify<Binary>::ToString(const Allocator<wchar_t>& sink, const Binary& value) {
  const std::wstring text = value.ToString();
  sink.Write(text.data(), text.size());
}
void Stringify<Binary>::ToString(const Allocator<char>& sink, const Binary& value) {
  const std::vector<unsigned char>& bytes = value.Buffer();
  sink.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::wistream& operator>>(std::wistream& in, Binary& value) {
  std::string bytes;
  wchar_t block[kBlock];
  while (in.good()) {
    in.read(block, kBlock);
    const std::streamsize n = in.gcount();
    CheckCount(n);
    StlContainerAllocator<std::string> a(bytes);
    EncodeString<Encoding::ASCII>(a, block, static_cast<size_t>(n), ExceptionThrowPolicy{});
  }
  value.ReadFrom(bytes.data(), bytes.size());
  return in;
}

}  // namespace vuri
