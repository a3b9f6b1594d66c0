#pragma once

// One-shot zlib-format (RFC 1950) compression of byte buffers, gzip-format
// (RFC 1952) compression of a buffer into a file, and stream managers that
// put a gzip compressor or decompressor in front of a standard stream. The
// functions keep no state; a manager and its stream belong to one thread at
// a time. Failures raise vuri::Exception (code -1).

#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include "base/export.h"
#include "base/files/zip.h"
#include "base/strings/allocator.h"
#include "base/strings/array_view.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace gz {

// Largest zlib-format size of n bytes.
VURI_EXPORT std::size_t CompressMaxSize(std::size_t n);
// Compresses n bytes at level 9 into `destination`, which holds
// CompressMaxSize(n) bytes; returns the compressed size.
VURI_EXPORT std::size_t Compress(char* destination, const char* source, std::size_t n);

// zlib format into the allocator; an empty input writes nothing. Raises
// vuri::Exception when zlib refuses (no memory, a level outside -1..9).
VURI_EXPORT BinaryStringView Compress(const Allocator<char>& out, ArrayView<unsigned char> data,
                                      Zip::CompressionLevel level);
VURI_EXPORT BinaryStringView Compress(const Allocator<char>& out, ArrayView<char> data,
                                      Zip::CompressionLevel level);
VURI_EXPORT std::vector<unsigned char> Compress(const unsigned char* data, std::size_t size,
                                                Zip::CompressionLevel level);
VURI_EXPORT std::vector<unsigned char> Compress(const std::vector<unsigned char>& data, Zip::CompressionLevel level);
VURI_EXPORT std::string Compress(const std::string& data, Zip::CompressionLevel level);

// Writes the data as a gzip file (created or truncated; the name is used as
// given). Raises "gzopen/gzsetparams/gzwrite/gzclose of \"name\" failed.".
VURI_EXPORT void CompressToFile(const std::string& file_name, ArrayView<unsigned char> data,
                                Zip::CompressionLevel level);
VURI_EXPORT void CompressToFile(const std::string& file_name, ArrayView<char> data,
                                Zip::CompressionLevel level);
VURI_EXPORT void CompressToFile(const std::string& file_name, const std::string& data, Zip::CompressionLevel level);
VURI_EXPORT void CompressToFile(const std::string& file_name, const unsigned char* data, std::size_t size,
                                Zip::CompressionLevel level);

// zlib format back into the allocator; an empty input writes nothing.
// Raises "Not enough memory", "The compressed data is damaged" or "Unknown
// error in Decompress".
VURI_EXPORT BinaryStringView Decompress(const Allocator<char>& out, ArrayView<unsigned char> data);
VURI_EXPORT BinaryStringView Decompress(const Allocator<char>& out, ArrayView<char> data);
VURI_EXPORT std::vector<unsigned char> Decompress(const unsigned char* data, std::size_t size);
VURI_EXPORT std::vector<unsigned char> Decompress(const std::vector<unsigned char>& data);
VURI_EXPORT std::string Decompress(const std::string& data);

enum class StreamDirection { Input = 0, Output = 1 };
enum class CompressionDirection { Compress = 0, Decompress = 1 };

template <CompressionDirection D>
struct CompressionOptions;

template <>
struct CompressionOptions<CompressionDirection::Compress> {
  // 1: fastest, 2: best, anything else: zlib's default.
  int level = 0;
};

template <>
struct CompressionOptions<CompressionDirection::Decompress> {};

// A gzip filter in front of the caller's stream, which must outlive the
// manager. Data() is the filtering stream: reading from an input compressor
// yields the gzip form of the source, writing into an output compressor
// writes the gzip form into the target, and the decompressors the reverse.
// Destroying an output manager finishes the gzip stream in the target.
template <StreamDirection S, CompressionDirection C>
class CompressionManager {
 public:
  using Stream = std::conditional_t<S == StreamDirection::Input, std::istream, std::ostream>;
  using Filtering = std::conditional_t<S == StreamDirection::Input, boost::iostreams::filtering_istream,
                                       boost::iostreams::filtering_ostream>;

  class Impl {
   public:
    Impl(Stream& stream, CompressionOptions<C> options) {
      if constexpr (C == CompressionDirection::Compress) {
        const int level = options.level == 1   ? 1
                          : options.level == 2 ? 9
                                               : boost::iostreams::zlib::default_compression;
        filtering_.push(boost::iostreams::gzip_compressor(
            boost::iostreams::gzip_params(level, boost::iostreams::zlib::deflated, 15, 8,
                                          boost::iostreams::zlib::default_strategy, "", "", 0),
            4096));
      } else {
        (void)options;
        filtering_.push(boost::iostreams::gzip_decompressor(15, 4096));
      }
      filtering_.push(stream);
    }
    Filtering& Data() { return filtering_; }

   private:
    Filtering filtering_;
  };

  CompressionManager(Stream& stream, CompressionOptions<C> options) : impl_(new Impl(stream, options)) {}
  Stream& Data() { return impl_->Data(); }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gz
}  // namespace vuri
