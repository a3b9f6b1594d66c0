#include "base/records/blob_stream.h"

#include <algorithm>
#include <cstring>

#include "base/codecs/exception.h"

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
  if (fetched_ >= size_) return false;
  const unsigned long n = static_cast<unsigned long>(std::min<unsigned long long>(kChunk, size_ - fetched_));
  blob_->Export(buffer_, n);
  fetched_ += n;
  setg(buffer_, buffer_, buffer_ + n);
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
  if ((which & std::ios_base::in) == 0) {
    throw Exception(L"Ошибочное направление обмена данными с буфером потока на основе BLOB-поля!");
  }
  if (dir == std::ios_base::beg && off != 0) {
    throw Exception(L"Ошибочное направление позиционирования буфера потока на основе BLOB-поля!");
  }
  const unsigned long long position = Position();
  if (dir == std::ios_base::beg) {
    // Only the start itself, and only before anything was read.
    if (position != 0) throw Exception(L"Ошибочная величина смещения буфера потока на основе BLOB-поля!");
    return pos_type(0);
  }
  // Offsets from the end count from the present position as well; going
  // back is not possible.
  if (off < 0 || static_cast<unsigned long long>(off) > size_ - position) {
    throw Exception(L"Ошибочная величина смещения буфера потока на основе BLOB-поля!");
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
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

BlobIStream::BlobIStream(IBlob* blob) : std::istream(nullptr), buffer_(std::make_unique<IBlobStreamBuf>(blob)) {
  rdbuf(buffer_.get());
}

BlobIStream::~BlobIStream() {
  exceptions(std::ios_base::goodbit);
  rdbuf(nullptr);
}

}  // namespace vuri
