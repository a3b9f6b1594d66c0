#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "base/codecs/encoding.h"
#include "base/export.h"

namespace vuri {

// A file passed as a value: its name, a stream of its content with its size,
// and the metadata of its HTTP form (MIME type, Content-Disposition, entity
// tag). Readers of the content read from the stream's current position to its
// end. Copies share the stream.
class VURI_EXPORT RpcFile {
 public:
  // An empty file: size 0 and a new empty content stream of its own.
  RpcFile();

  const std::wstring& GetName() const noexcept { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }

  // The content stream; null only after SetStream(nullptr).
  const std::shared_ptr<std::istream>& GetStream() const noexcept { return stream_; }
  void SetStream(std::shared_ptr<std::istream> stream) noexcept { stream_ = std::move(stream); }
  // Makes `stream` the content, `size` bytes long; a null stream throws
  // vuri::Exception "Null pointer passed to RpcFile" and changes nothing.
  void SetStream(std::shared_ptr<std::istream> stream, std::uint64_t size);
  // The content's size in bytes as last set with the content.
  std::uint64_t GetSize() const noexcept { return size_; }

  // The content as bytes: the size's worth read from the start of the
  // stream, whose read position is put back afterwards. Empty without a
  // stream; a stream shorter than the size gives what it holds.
  std::string ToBytes() const;
  // Makes a copy of `bytes` the content, in memory.
  void FromBytes(const std::string& bytes);
  // The content as bytes: the size's worth read from the start of the
  // stream, which is left after what was read. Empty without a stream.
  std::string GetData() const;

  // "Файл размером <size> байт"; the encoding is not used.
  std::wstring ToString(Encoding::Type encoding = Encoding::UTF8) const;
  // Equal descriptive texts and metadata, the same size and the very same
  // content stream object; the bytes themselves are not compared.
  bool Equal(const RpcFile& other) const;

  // "application/octet-stream" until set.
  const std::wstring& GetContentType() const noexcept { return content_type_; }
  void SetContentType(const std::wstring& type) { content_type_ = type; }
  // "attachment" until set.
  const std::wstring& GetContentDisposition() const noexcept { return content_disposition_; }
  void SetContentDisposition(const std::wstring& disposition) { content_disposition_ = disposition; }
  // Empty until set.
  const std::wstring& GetEtag() const noexcept { return etag_; }
  void SetEtag(const std::wstring& etag) { etag_ = etag; }

 private:
  std::wstring name_;
  std::shared_ptr<std::istream> stream_;
  std::uint64_t size_ = 0;
  std::wstring content_type_ = L"application/octet-stream";
  std::wstring content_disposition_ = L"attachment";
  std::wstring etag_;
};

// Copies every byte left in the file's content stream, from its present
// position, into `out`; a file without a stream writes nothing.
VURI_EXPORT std::ostream& operator<<(std::ostream& out, const RpcFile& file);
// The whole rest of `in` becomes the file's content, in memory, with the
// number of bytes read as its size.
VURI_EXPORT std::istream& operator>>(std::istream& in, RpcFile& file);
// The same for wide text, stored as UTF-8; a character that has no UTF-8
// form throws the codec's error and leaves the file as it was.
VURI_EXPORT std::wistream& operator>>(std::wistream& in, RpcFile& file);

}  // namespace vuri
