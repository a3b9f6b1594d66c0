#pragma once

// vuri::IBlob: the contract of a store of binary large objects, which the
// programs using the library implement (the library only calls it); and
// vuri::BlobIStream, a forward-only std::istream over one blob.
//
// BlobIStream owns its stream buffer, which owns the blob: the blob is
// destroyed with the stream. The buffer reads the blob's size once, then
// fetches the bytes in order through Export(char*, n) in chunks of at most
// 2048 bytes, each exactly as long as asked. Positioning is forward only and
// relative to the present position; a refused positioning raises
// vuri::Exception inside the buffer, which the stream turns into its bad
// state (or passes on when its exception mask asks for it).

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
  void Export(char* buffer, unsigned long size) { ImplExport(buffer, size); }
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
  // Delivers exactly the next `size` bytes into `buffer`.
  virtual void ImplExport(char* buffer, unsigned long size) = 0;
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
  bool Fetch();

  std::unique_ptr<IBlob> blob_;
  unsigned long long size_;
  unsigned long long fetched_ = 0;  // bytes fetched from the blob so far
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
