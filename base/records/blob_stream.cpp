#include "base/records/blob_stream.h"

#include <algorithm>
#include <cstring>

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"

namespace vuri {

IBlob::~IBlob() = default;

long long IBlob::Export(std::ostream& out, const std::vector<std::pair<unsigned long, unsigned long>>& ranges) {
  long long total = 0;
  for (const auto& range : ranges) total += ImplExport(out, range);
  return total;
}

IBlobStreamBuf::IBlobStreamBuf(IBlob* blob) : blob_(blob), size_(blob_->Size()) { setg(buffer_, buffer_, buffer_); }

IBlobStreamBuf::~IBlobStreamBuf() = default;

unsigned long long IBlobStreamBuf::Position() const {
  return fetched_ - static_cast<unsigned long long>(egptr() - gptr());
}

bool IBlobStreamBuf::Fetch() {
  if (short_asked_ != 0) {
    detail::ThrowFormattedError(L"Ошибка чтения BLOB-поля: получено %1% байт вместо %2%!", short_got_, short_asked_);
  }
  if (fetched_ >= size_) return false;
  const unsigned long n = static_cast<unsigned long>(std::min<unsigned long long>(kChunk, size_ - fetched_));
  const unsigned long got = blob_->Export(buffer_, n);
  if (got == n) {
    fetched_ += n;
    setg(buffer_, buffer_, buffer_ + n);
    return true;
  }
  // Short of the size: what arrived is read, then the reading fails. A count
  // above the one asked is as wrong, and nothing of that chunk can be trusted.
  short_got_ = got;
  short_asked_ = n;
  if (got == 0 || got > n) {
    detail::ThrowFormattedError(L"Ошибка чтения BLOB-поля: получено %1% байт вместо %2%!", got, n);
  }
  fetched_ += got;
  setg(buffer_, buffer_, buffer_ + got);
  return true;
}

IBlobStreamBuf::int_type IBlobStreamBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!Fetch()) return traits_type::eof();
  return traits_type::to_int_type(*gptr());
}

std::streamsize IBlobStreamBuf::xsgetn(char* out, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (gptr() == egptr() && !Fetch()) break;
    const std::streamsize take = std::min<std::streamsize>(n - done, egptr() - gptr());
    std::memcpy(out + done, gptr(), static_cast<size_t>(take));
    gbump(static_cast<int>(take));
    done += take;
  }
  return done;
}

IBlobStreamBuf::pos_type IBlobStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
  if (which != std::ios_base::in) {
    detail::ThrowError(L"Ошибочное направление обмена данными с буфером потока на основе BLOB-поля!");
  }
  if (dir == std::ios_base::beg && off != 0) {
    detail::ThrowError(L"Ошибочное направление позиционирования буфера потока на основе BLOB-поля!");
  }
  // From the present position and from the end alike, the offset counts
  // from the present position.
  const unsigned long long position = Position();
  if (off < 0) {
    const unsigned long long back = 0ull - static_cast<unsigned long long>(off);
    if (back > position) detail::ThrowError(L"Ошибочная величина смещения буфера потока на основе BLOB-поля!");
    // Only the chunk in hand can be read again: the blob reads forward.
    if (back > static_cast<unsigned long long>(gptr() - eback())) {
      detail::ThrowError(L"Нельзя сместить буфера потока на основе BLOB-поля назад!");
    }
    gbump(-static_cast<int>(back));
    return pos_type(static_cast<off_type>(Position()));
  }
  if (static_cast<unsigned long long>(off) > size_ - position) {
    detail::ThrowError(L"Ошибочная величина смещения буфера потока на основе BLOB-поля!");
  }
  unsigned long long skip = static_cast<unsigned long long>(off);
  while (skip > 0) {
    if (gptr() == egptr() && !Fetch()) break;
    const unsigned long long take = std::min<unsigned long long>(skip, static_cast<unsigned long long>(egptr() - gptr()));
    gbump(static_cast<int>(take));
    skip -= take;
  }
  return pos_type(static_cast<off_type>(Position()));
}

IBlobStreamBuf::pos_type IBlobStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  // An absolute position is reached by moving forward from the present one.
  const off_type target = off_type(pos);
  const unsigned long long position = Position();
  if (target < 0 || static_cast<unsigned long long>(target) < position) {
    detail::ThrowError(L"Нельзя сместить буфера потока на основе BLOB-поля назад!");
  }
  return seekoff(static_cast<off_type>(static_cast<unsigned long long>(target) - position), std::ios_base::end, which);
}

BlobIStream::BlobIStream(IBlob* blob) : std::istream(nullptr), buffer_(std::make_unique<IBlobStreamBuf>(blob)) {
  rdbuf(buffer_.get());
}

BlobIStream::~BlobIStream() {
  exceptions(std::ios_base::goodbit);
  rdbuf(nullptr);
}

}  // namespace vuri
