#include "base/files/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "base/codecs/encoding.h"
#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace gz {

namespace {

BinaryStringView CompressInto(const Allocator<char>& out, const void* data, std::size_t size,
                              Zip::CompressionLevel level) {
  if (size == 0) return BinaryStringView();
  uLongf length = compressBound(size);
  char* target = out.Allocate(length);
  const int result = compress2(reinterpret_cast<Bytef*>(target), &length, static_cast<const Bytef*>(data), size,
                               static_cast<int>(level));
  if (result != Z_OK) {
    out.Allocate(0);
    vuri::detail::ThrowError(result == Z_MEM_ERROR ? L"Not enough memory" : L"Unknown error in Compress");
  }
  target = out.Allocate(length);
  return BinaryStringView(target, length);
}

// Inflates into a room that starts at twice the input and doubles while
// it is too small. The stream goes on where it stopped, so a well
// compressed buffer costs one pass, not one pass per doubling.
BinaryStringView DecompressInto(const Allocator<char>& out, const void* data, std::size_t size) {
  if (size == 0) return BinaryStringView();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) vuri::detail::ThrowError(L"Not enough memory");
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  stream.avail_in = static_cast<uInt>(size);
  std::uint64_t room = static_cast<std::uint64_t>(size) * 2;
  std::uint64_t produced = 0;
  int result = Z_OK;
  for (;;) {
    char* target = out.Allocate(room);
    stream.next_out = reinterpret_cast<Bytef*>(target + produced);
    const std::uint64_t free_room = room - produced;
    stream.avail_out = static_cast<uInt>(std::min<std::uint64_t>(free_room, std::numeric_limits<uInt>::max()));
    const uInt before = stream.avail_out;
    result = inflate(&stream, Z_FINISH);
    produced += before - stream.avail_out;
    if (result == Z_STREAM_END) break;
    if ((result == Z_BUF_ERROR || result == Z_OK) && stream.avail_out == 0) {
      if (produced == room) room *= 2;
      continue;
    }
    break;
  }
  inflateEnd(&stream);
  switch (result) {
    case Z_STREAM_END: {
      char* target = out.Allocate(produced);
      return BinaryStringView(target, produced);
    }
    case Z_MEM_ERROR:
      out.Allocate(0);
      vuri::detail::ThrowError(L"Not enough memory");
    case Z_DATA_ERROR:
    case Z_NEED_DICT:
    case Z_BUF_ERROR:  // input ended before the stream did
      out.Allocate(0);
      vuri::detail::ThrowError(L"The compressed data is damaged");
    default:
      out.Allocate(0);
      vuri::detail::ThrowError(L"Unknown error in Decompress");
  }
}

std::wstring NameText(const std::string& file_name) {
  return DecodeExceptionMessage(BinaryStringView(file_name.data(), file_name.size()));
}

void WriteGzipFile(const std::string& file_name, const void* data, std::size_t size, Zip::CompressionLevel level) {
  gzFile file = gzopen(file_name.c_str(), "wb");
  if (!file) vuri::detail::ThrowError(L"gzopen of \"%1%\" failed.", NameText(file_name));
  if (gzsetparams(file, static_cast<int>(level), Z_DEFAULT_STRATEGY) != Z_OK) {
    gzclose(file);
    vuri::detail::ThrowError(L"gzsetparams of \"%1%\" failed.", NameText(file_name));
  }
  // One gzwrite takes a 32-bit count: larger data go in pieces.
  const char* bytes = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    const unsigned piece =
        static_cast<unsigned>(std::min<std::size_t>(left, std::numeric_limits<int>::max()));
    if (gzwrite(file, bytes, piece) <= 0) {
      gzclose(file);
      vuri::detail::ThrowError(L"gzwrite of \"%1%\" failed.", NameText(file_name));
    }
    bytes += piece;
    left -= piece;
  }
  if (gzclose(file) != Z_OK) vuri::detail::ThrowError(L"gzclose of \"%1%\" failed.", NameText(file_name));
}

template <class Container>
Container CompressToContainer(const void* data, std::size_t size, Zip::CompressionLevel level) {
  Container result;
  StlContainerAllocator<Container> out(result);
  CompressInto(out, data, size, level);
  return result;
}

template <class Container>
Container DecompressToContainer(const void* data, std::size_t size) {
  Container result;
  StlContainerAllocator<Container> out(result);
  DecompressInto(out, data, size);
  return result;
}

}  // namespace

std::size_t CompressMaxSize(std::size_t n) { return compressBound(n); }

std::size_t Compress(char* destination, const char* source, std::size_t n) {
  uLongf length = compressBound(n);
  compress2(reinterpret_cast<Bytef*>(destination), &length, reinterpret_cast<const Bytef*>(source), n, 9);
  return length;
}

BinaryStringView Compress(const Allocator<char>& out, ArrayView<unsigned char> data, Zip::CompressionLevel level) {
  return CompressInto(out, data.data(), data.size(), level);
}

BinaryStringView Compress(const Allocator<char>& out, ArrayView<char> data, Zip::CompressionLevel level) {
  return CompressInto(out, data.data(), data.size(), level);
}

std::vector<unsigned char> Compress(const unsigned char* data, std::size_t size, Zip::CompressionLevel level) {
  return CompressToContainer<std::vector<unsigned char>>(data, size, level);
}

std::vector<unsigned char> Compress(const std::vector<unsigned char>& data, Zip::CompressionLevel level) {
  return CompressToContainer<std::vector<unsigned char>>(data.data(), data.size(), level);
}

std::string Compress(const std::string& data, Zip::CompressionLevel level) {
  return CompressToContainer<std::string>(data.data(), data.size(), level);
}

void CompressToFile(const std::string& file_name, ArrayView<unsigned char> data, Zip::CompressionLevel level) {
  WriteGzipFile(file_name, data.data(), data.size(), level);
}

void CompressToFile(const std::string& file_name, ArrayView<char> data, Zip::CompressionLevel level) {
  WriteGzipFile(file_name, data.data(), data.size(), level);
}

void CompressToFile(const std::string& file_name, const std::string& data, Zip::CompressionLevel level) {
  WriteGzipFile(file_name, data.data(), data.size(), level);
}

void CompressToFile(const std::string& file_name, const unsigned char* data, std::size_t size,
                    Zip::CompressionLevel level) {
  WriteGzipFile(file_name, data, size, level);
}

BinaryStringView Decompress(const Allocator<char>& out, ArrayView<unsigned char> data) {
  return DecompressInto(out, data.data(), data.size());
}

BinaryStringView Decompress(const Allocator<char>& out, ArrayView<char> data) {
  return DecompressInto(out, data.data(), data.size());
}

std::vector<unsigned char> Decompress(const unsigned char* data, std::size_t size) {
  return DecompressToContainer<std::vector<unsigned char>>(data, size);
}

std::vector<unsigned char> Decompress(const std::vector<unsigned char>& data) {
  return DecompressToContainer<std::vector<unsigned char>>(data.data(), data.size());
}

std::string Decompress(const std::string& data) { return DecompressToContainer<std::string>(data.data(), data.size()); }

}  // namespace gz
}  // namespace vuri
