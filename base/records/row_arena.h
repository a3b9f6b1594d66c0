#pragma once

// vuri::detail::RowArena: the memory of the rows of one record-set storage.
//
// Rows are placed one after the other in chunks, each row's
// record object followed by its storage (the control block, the fields and
// the value block of its Record::Data), so that the rows of a set, and the
// parts of one row, lie next to each other. A chunk counts what lives in it
// (row records and row storages; the arena takes the counts of a whole
// chunk ahead and gives back the rest when it leaves the chunk, so handing
// out memory is no atomic step) and is freed when the count drops to zero:
// rows may be removed, swapped and sorted in any order, and a row's storage
// may outlive the row (a record copy shares it) or the set. Chunks grow
// with the set: each has room for two of the request that opens it and at
// least twice the room of the last (a set of a few rows takes little more
// than its rows), up to kMaxChunkBytes;
// chunks of that size ask the system for large pages, and a few of them
// are kept for reuse when they end. A chunk of 128 KiB or more takes a kept
// full block instead while there is one (memory mapped already).
//
// Threads: an arena hands out memory on one thread at a time (its owner's);
// the counts are atomic, so what lives in a chunk may end on any thread.

#include <atomic>
#include <cstddef>
#include <memory>

#include "base/export.h"

namespace vuri {

class Record;

namespace detail {

// `bytes` rounded up to the alignment of std::max_align_t: how row memory is
// cut up.
constexpr size_t RoundToRowAlign(size_t bytes) {
  return (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

// A block of row memory with the count of the objects that live in it.
class VURI_EXPORT RowChunk {
 public:
  RowChunk(const RowChunk&) = delete;
  RowChunk& operator=(const RowChunk&) = delete;

  // `n` more objects in the chunk.
  void Hold(size_t n = 1) noexcept { refs_.fetch_add(n, std::memory_order_relaxed); }
  // One object fewer; the last one frees the chunk. While a RowReleaseBatch
  // is open on the calling thread, the release is gathered there instead.
  void Release() noexcept;
  // The bytes before a chunk's room: the header, rounded so that the room
  // is aligned.
  static constexpr size_t HeaderBytes() noexcept;

 private:
  friend class RowArena;
  friend class RowReleaseBatch;
  // `n` objects fewer at once; the last one frees the chunk.
  void Drop(size_t n) noexcept;
  explicit RowChunk(size_t capacity) noexcept : capacity_(capacity) {}
  static RowChunk* New(size_t capacity);
  unsigned char* Room() noexcept { return reinterpret_cast<unsigned char*>(this) + HeaderBytes(); }
  size_t Free() const noexcept { return capacity_ - used_; }

  std::atomic<size_t> refs_{1};
  size_t used_ = 0;
  size_t capacity_;
};

constexpr size_t RowChunk::HeaderBytes() noexcept { return RoundToRowAlign(sizeof(RowChunk)); }

// Gathers the chunk releases made on the opening thread while it lives, for
// the ending of many rows in a row (a set's storage ending, rows removed or
// cleared): consecutive releases of one chunk are given back in one atomic
// step, when a release of another chunk comes or the batch ends. A release
// gathered only keeps its chunk a little longer, so whatever lives in the
// chunk, on this thread or others, stays as safe as with single releases.
// A batch opened while another one is open on the thread leaves the
// gathering to that one. Releases on other threads are not gathered.
class VURI_EXPORT RowReleaseBatch {
 public:
  RowReleaseBatch() noexcept;
  RowReleaseBatch(const RowReleaseBatch&) = delete;
  RowReleaseBatch& operator=(const RowReleaseBatch&) = delete;
  // Gives back what the batch gathered.
  ~RowReleaseBatch();

 private:
  friend class RowChunk;
  // A release of a chunk other than the one gathered: while a batch is open
  // the releases gathered so far are given back and `chunk`'s are gathered
  // from now on; else given back at once. Kept out of line, so that a
  // gathered release takes a few instructions.
  [[gnu::noinline]] static void ReleaseOther(RowChunk* chunk) noexcept;

  bool opened_;  // whether this batch opened the thread's gathering
};

// Ends a row record in place and releases its chunk (marked beside it).
struct VURI_EXPORT RowDeleter {
  void operator()(Record* row) const noexcept;
};

// A row of a record set's storage.
using RowPtr = std::unique_ptr<Record, RowDeleter>;

class VURI_EXPORT RowArena {
 public:
  // The most room of one chunk. A request larger than half of that gets a
  // chunk of its own.
  static constexpr size_t kMaxChunkBytes = 2 * 1024 * 1024 - 32;

  RowArena() = default;
  RowArena(const RowArena&) = delete;
  RowArena& operator=(const RowArena&) = delete;
  ~RowArena();

  // `bytes` of memory aligned for std::max_align_t, counted `counts` times
  // in *chunk (the caller releases each count when one of the objects it
  // places there ends).
  void* Take(size_t bytes, RowChunk** chunk, size_t counts = 1) {
    bytes = RoundToRowAlign(bytes == 0 ? 1 : bytes);
    // Most requests fit the current chunk, on counts held ahead.
    if (current_ != nullptr && current_->Free() >= bytes && held_ahead_ >= counts) {
      void* memory = current_->Room() + current_->used_;
      current_->used_ += bytes;
      held_ahead_ -= counts;
      *chunk = current_;
      return memory;
    }
    return TakeSlow(bytes, chunk, counts);
  }

  // The room a row record takes at the start of its memory: the record
  // object and the mark of its chunk.
  static size_t RecordRoom() noexcept;
  // The row record at `memory` (Take's, for `chunk`): `record` moved there
  // and marked with its chunk. The row ends through RowDeleter.
  static RowPtr PlaceRecord(void* memory, RowChunk* chunk, Record&& record) noexcept;
  // Marks the room of a row record at `memory` with its chunk before the
  // record is placed, so that what is built right after that room finds
  // the chunk with ChunkOfRowStorage (the mark outlives the record: row
  // memory is never handed out twice).
  static void MarkChunk(void* memory, RowChunk* chunk) noexcept;
  // The chunk of the row record whose room ends at `storage`.
  static RowChunk* ChunkOfRowStorage(const void* storage) noexcept;
  // A row of its own: `record` moved into this arena's memory.
  RowPtr Adopt(Record&& record);

 private:
  // Take for `bytes` (rounded) that the current chunk cannot give on the
  // counts it holds ahead.
  void* TakeSlow(size_t bytes, RowChunk** chunk, size_t counts);
  // Gives back the counts held ahead on the current chunk and its own.
  void LeaveCurrent() noexcept;

  RowChunk* current_ = nullptr;
  size_t held_ahead_ = 0;  // counts taken on current_ not handed out yet
  size_t next_bytes_ = 0;  // none yet: sized by the first request
};

}  // namespace detail
}  // namespace vuri
