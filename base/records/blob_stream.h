#pragma once

// vuri::IBlob: the contract of a store of binary large objects, which the
// programs using the library implement (the library only calls it); and
// vuri::BlobIStream, a forward-only std::istream over one blob.
//
// BlobIStream owns its stream buffer, which owns the blob: the blob is
// destroyed with the stream. The buffer reads the blob's size once, then
// fetches the bytes in order through Export(char*, n) in chunks of at most
// 2048 bytes. A blob that delivers fewer bytes than asked (or reports more)
// is short of its size: the bytes it did deliver are read, then the stream
// fails with "Ошибка чтения BLOB-поля: получено N байт вместо M!" instead of
// giving bytes the blob never wrote.
//
// Positioning is relative to the present position and forward, except that a
// relative move back may stay within the chunk fetched last; an absolute
// position is reached by moving forward. A refused positioning raises
// vuri::Exception (logged, code -1) inside the buffer and leaves the position
// as it was; the stream turns it into its bad state (or passes it on when its
// exception mask asks for it).

#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "base/export.h"

namespace vuri {

class VURI_EXPORT IBlob {
 public:
  virtual ~IBlob();

  void Import(std::istream& in, unsigned long long size) { ImplImport(in, size); }
  // The number of bytes delivered into `buffer`.
  unsigned long Export(char* buffer, unsigned long size) { return ImplExport(buffer, size); }
  void Export(std::ostream& out, unsigned long size) { ImplExport(out, size); }
  long long Export(std::ostream& out, std::pair<unsigned long, unsigned long> range) { return ImplExport(out, range); }
  // Every range in order; the sum of their results (0 for none).
  long long Export(std::ostream& out, const std::vector<std::pair<unsigned long, unsigned long>>& ranges);
  void Import(std::vector<unsigned char>& bytes) { ImplImport(bytes); }
  void Export(std::vector<unsigned char>& bytes, unsigned long size) { ImplExport(bytes, size); }
  void SetName(const std::wstring& name) { ImplSetName(name); }
  unsigned long long Size() { return ImplSize(); }
  long long ID() { return ImplID(); }
  std::wstring Name() { return ImplName(); }
  std::wstring Guid() { return ImplGuid(); }
  bool IsEOF() { return ImplIsEOF(); }
  void ResetEOF() { ImplResetEOF(); }

 protected:
  // Three operations for the stores' own use; the library calls none.
  virtual void ImplOpen() = 0;
  virtual void ImplClose() = 0;
  virtual bool ImplIsOpen() = 0;
  virtual void ImplImport(std::istream& in, unsigned long long size) = 0;
  // Delivers the next `size` bytes into `buffer` and returns how many it
  // delivered: `size`, or fewer when the blob ends before.
  virtual unsigned long ImplExport(char* buffer, unsigned long size) = 0;
  virtual void ImplExport(std::ostream& out, unsigned long size) = 0;
  virtual long long ImplExport(std::ostream& out, std::pair<unsigned long, unsigned long> range) = 0;
  virtual void ImplImport(std::vector<unsigned char>& bytes) = 0;
  virtual void ImplExport(std::vector<unsigned char>& bytes, unsigned long size) = 0;
  virtual void ImplSetName(const std::wstring& name) = 0;
  virtual unsigned long long ImplSize() = 0;
  virtual long long ImplID() = 0;
  virtual std::wstring ImplName() = 0;
  virtual std::wstring ImplGuid() = 0;
  virtual bool ImplIsEOF() = 0;
  virtual void ImplResetEOF() = 0;
};

// The stream buffer over a blob that it owns. Its get area is the
// 2048-byte chunk last fetched, so std::istream reads run over the chunk
// without a virtual call per byte.
class VURI_EXPORT IBlobStreamBuf final : public std::streambuf {
 public:
  static constexpr size_t kChunk = 2048;

  explicit IBlobStreamBuf(IBlob* blob);
  ~IBlobStreamBuf() override;

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* out, std::streamsize n) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  // The blob position of the next byte the reader takes.
  unsigned long long Position() const;
  // Fetches the next chunk into the get area; false at the end of the blob.
  // Throws when the blob fell short of its size.
  bool Fetch();

  std::unique_ptr<IBlob> blob_;
  unsigned long long size_;
  unsigned long long fetched_ = 0;  // bytes fetched from the blob so far
  // The last fetch got `short_got_` of `short_asked_` bytes (asked 0: none
  // fell short); the next fetch fails.
  unsigned long short_got_ = 0;
  unsigned long short_asked_ = 0;
  char buffer_[kChunk];
};

class VURI_EXPORT BlobIStream : public std::istream {
 public:
  // Takes the blob over.
  explicit BlobIStream(IBlob* blob);
  ~BlobIStream() override;

 private:
  std::unique_ptr<IBlobStreamBuf> buffer_;
};

}  // namespace vuri
