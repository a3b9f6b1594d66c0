#include "base/records/row_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>

#include "base/records/record.h"

namespace vuri {
namespace detail {
namespace {

// The chunk header, rounded so that the room after it is aligned.
constexpr size_t kHeaderBytes = RowChunk::HeaderBytes();

// Where a row record's chunk mark lies from the start of the record.
constexpr size_t kChunkMarkOffset = (sizeof(Record) + alignof(RowChunk*) - 1) / alignof(RowChunk*) *
                                    alignof(RowChunk*);

RowChunk*& ChunkMarkOf(Record* row) noexcept {
  return *reinterpret_cast<RowChunk**>(reinterpret_cast<unsigned char*>(row) + kChunkMarkOffset);
}

// Chunks of this many bytes and more are laid out on large-page bounds.
constexpr size_t kLargePageBytes = 2 * 1024 * 1024;
static_assert(RowArena::kMaxChunkBytes + kHeaderBytes == kLargePageBytes, "a full chunk fills one large page");

// Full chunks that ended, kept for the next ones (at most kCachedBlocks, as
// much as the C library may itself keep before it gives memory back):
// their pages are mapped and cleared already, so a set built again after
// another one ended does not wait for the system to map them again.
class BlockCache {
 public:
  static constexpr size_t kCachedBlocks = 32;

  static BlockCache& Instance() {
    static BlockCache* cache = new BlockCache();  // never destroyed: chunks may end at exit
    return *cache;
  }
  void* Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0) return nullptr;
    return blocks_[--count_];
  }
  // False when the cache is full (the caller frees the block).
  bool Put(void* block) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == kCachedBlocks) return false;
    blocks_[count_++] = block;
    return true;
  }

 private:
  std::mutex mutex_;
  void* blocks_[kCachedBlocks] = {};
  size_t count_ = 0;
};

// From this capacity on, a chunk takes a kept full block when there is one.
constexpr size_t kReuseFromBytes = 128 * 1024;

// The chunk releases gathered on this thread while a RowReleaseBatch is
// open: `count` releases of `chunk` not given back yet (`chunk` is null
// while no batch is open). Initial-exec: the thread's copy is read at a
// fixed offset, without a call, on every release (the library is loaded
// with the program, and these few bytes fit the room the system keeps for
// libraries loaded later as well).
struct GatheredReleases {
  RowChunk* chunk;
  size_t count;
  bool open;
};
__attribute__((tls_model("initial-exec"))) thread_local GatheredReleases t_gathered = {nullptr, 0, false};

}  // namespace

RowChunk* RowChunk::New(size_t capacity) {
  const size_t bytes = kHeaderBytes + capacity;
  if (bytes < kLargePageBytes) {
    // A chunk this large would come fresh from the system each time (the
    // C library maps such blocks apart and unmaps them when they end): a
    // kept full block, mapped already, serves instead.
    if (capacity >= kReuseFromBytes) {
      if (void* kept = BlockCache::Instance().Take()) return new (kept) RowChunk(kLargePageBytes - kHeaderBytes);
    }
    return new (::operator new(bytes)) RowChunk(capacity);
  }
  // A large chunk fills whole large pages: the system maps it in few steps
  // and the rows in it share few address translations.
  const size_t rounded = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  void* block = rounded == kLargePageBytes ? BlockCache::Instance().Take() : nullptr;
  if (block == nullptr) {
    block = std::aligned_alloc(kLargePageBytes, rounded);
    if (block == nullptr) throw std::bad_alloc();
    madvise(block, rounded, MADV_HUGEPAGE);  // advice only: failure changes nothing
  }
  return new (block) RowChunk(rounded - kHeaderBytes);
}

void RowChunk::Release() noexcept {
  GatheredReleases& gathered = t_gathered;
  if (gathered.chunk == this) {
    ++gathered.count;
  } else {
    RowReleaseBatch::ReleaseOther(this);
  }
}

void RowChunk::Drop(size_t n) noexcept {
  if (refs_.fetch_sub(n, std::memory_order_acq_rel) != n) return;
  const size_t bytes = kHeaderBytes + capacity_;
  this->~RowChunk();
  void* block = this;
  if (bytes < kLargePageBytes) {
    ::operator delete(block);
  } else if (bytes != kLargePageBytes || !BlockCache::Instance().Put(block)) {
    std::free(block);
  }
}

RowReleaseBatch::RowReleaseBatch() noexcept : opened_(!t_gathered.open) {
  if (opened_) t_gathered.open = true;
}

RowReleaseBatch::~RowReleaseBatch() {
  if (!opened_) return;
  GatheredReleases& gathered = t_gathered;
  RowChunk* last = gathered.chunk;
  const size_t count = gathered.count;
  gathered = GatheredReleases{nullptr, 0, false};
  if (last != nullptr) last->Drop(count);
}

void RowReleaseBatch::ReleaseOther(RowChunk* chunk) noexcept {
  GatheredReleases& gathered = t_gathered;
  if (!gathered.open) {
    chunk->Drop(1);
    return;
  }
  RowChunk* last = gathered.chunk;
  const size_t count = gathered.count;
  gathered.chunk = chunk;
  gathered.count = 1;
  if (last != nullptr) last->Drop(count);
}

void RowDeleter::operator()(Record* row) const noexcept {
  RowChunk* chunk = ChunkMarkOf(row);
  // Rows are built as Record objects (PlaceRecord): no virtual call.
  row->Record::~Record();
  chunk->Release();
}

size_t RowArena::RecordRoom() noexcept { return RoundToRowAlign(kChunkMarkOffset + sizeof(RowChunk*)); }

RowPtr RowArena::PlaceRecord(void* memory, RowChunk* chunk, Record&& record) noexcept {
  Record* row = new (memory) Record(std::move(record));
  new (&ChunkMarkOf(row)) RowChunk*(chunk);
  return RowPtr(row);
}

void RowArena::MarkChunk(void* memory, RowChunk* chunk) noexcept {
  new (static_cast<unsigned char*>(memory) + kChunkMarkOffset) RowChunk*(chunk);
}

RowChunk* RowArena::ChunkOfRowStorage(const void* storage) noexcept {
  const unsigned char* memory = static_cast<const unsigned char*>(storage) - RecordRoom();
  return *reinterpret_cast<RowChunk* const*>(memory + kChunkMarkOffset);
}

RowPtr RowArena::Adopt(Record&& record) {
  RowChunk* chunk = nullptr;
  void* memory = Take(RecordRoom(), &chunk);
  return PlaceRecord(memory, chunk, std::move(record));
}

RowArena::~RowArena() { LeaveCurrent(); }

void RowArena::LeaveCurrent() noexcept {
  if (current_ == nullptr) return;
  // The arena's own count stays until the counts held ahead are given back,
  // so this cannot be the chunk's last count.
  if (held_ahead_ != 0) current_->refs_.fetch_sub(held_ahead_, std::memory_order_relaxed);
  held_ahead_ = 0;
  current_->Release();
  current_ = nullptr;
}

void* RowArena::TakeSlow(size_t bytes, RowChunk** chunk, size_t counts) {
  if (current_ == nullptr || current_->Free() < bytes) {
    // Twice the last chunk, room for two such requests at least.
    next_bytes_ = std::min(std::max(next_bytes_ * 2, 2 * bytes), kMaxChunkBytes);
    if (bytes > next_bytes_ / 2) {
      RowChunk* own = RowChunk::New(bytes);  // counted once: the caller's
      if (counts > 1) own->Hold(counts - 1);
      own->used_ = bytes;
      *chunk = own;
      return own->Room();
    }
    RowChunk* next = RowChunk::New(next_bytes_);  // counted once: the arena's
    next_bytes_ = std::max(next_bytes_, next->capacity_);
    LeaveCurrent();
    current_ = next;
    // Counts for as many objects as the chunk can hold are taken at once, so
    // that handing out memory takes no atomic step.
    held_ahead_ = next->capacity_ / alignof(std::max_align_t) * 2;
    next->Hold(held_ahead_);
  }
  void* memory = current_->Room() + current_->used_;
  current_->used_ += bytes;
  if (held_ahead_ >= counts) {
    held_ahead_ -= counts;
  } else {
    current_->Hold(counts);
  }
  *chunk = current_;
  return memory;
}

}  // namespace detail
}  // namespace vuri
