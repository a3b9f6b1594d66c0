// Records: copying, field lookup by name, building over a shared format and
// reading through the blob stream, each beside an anchor in the same run.
//
//   BM_RecordCopy20 / BM_SharedPtrCopy          goal: within 2x
//   BM_RecordFieldByName/N / BM_UnorderedMapFind/N
//   BM_RecordBuildSharedFormat / BM_VectorOfOptionalsBuild
//   BM_BlobStreamRead / BM_IStringStreamRead, and BM_PerByteBufferRead: the
//   same blob behind a buffer without a get area (one virtual call per byte)

#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/records/blob_stream.h"
#include "base/records/record.h"

namespace {

using vuri::Record;

std::wstring NameOf(size_t i) { return L"field_" + std::to_wstring(i); }

std::shared_ptr<vuri::RecordFormat> FormatOf(size_t n) {
  auto format = vuri::CreateRecordFormat();
  format->Reserve(n);
  for (size_t i = 0; i < n; ++i) format->Add(NameOf(i), i % 3 == 0 ? vuri::ftString : vuri::ftInt64);
  return format;
}

Record Filled(size_t n) {
  Record r(FormatOf(n));
  for (size_t i = 0; i < n; ++i) r[i].From(std::to_wstring(i));
  return r;
}

void BM_RecordCopy20(benchmark::State& state) {
  const Record source = Filled(20);
  for (auto _ : state) {
    Record copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_RecordCopy20);

void BM_SharedPtrCopy(benchmark::State& state) {
  const auto source = std::make_shared<std::vector<long long>>(20);
  for (auto _ : state) {
    std::shared_ptr<std::vector<long long>> copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_SharedPtrCopy);

void BM_RecordFieldByName(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Record record = Filled(n);
  std::vector<std::wstring> names;
  for (size_t i = 0; i < n; ++i) names.push_back(NameOf((i * 7919) % n));
  size_t i = 0;
  for (auto _ : state) {
    const vuri::IField& field = record[names[i]];
    benchmark::DoNotOptimize(&field);
    if (++i == n) i = 0;
  }
}
BENCHMARK(BM_RecordFieldByName)->Arg(10)->Arg(100)->Arg(1000);

void BM_UnorderedMapFind(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::unordered_map<std::wstring, size_t> map;
  std::vector<std::wstring> names;
  for (size_t i = 0; i < n; ++i) map.emplace(NameOf(i), i);
  for (size_t i = 0; i < n; ++i) names.push_back(NameOf((i * 7919) % n));
  size_t i = 0;
  for (auto _ : state) {
    auto it = map.find(names[i]);
    benchmark::DoNotOptimize(it);
    if (++i == n) i = 0;
  }
}
BENCHMARK(BM_UnorderedMapFind)->Arg(10)->Arg(100)->Arg(1000);

void BM_RecordBuildSharedFormat(benchmark::State& state) {
  const std::shared_ptr<const vuri::RecordFormat> format = FormatOf(20);
  for (auto _ : state) {
    Record record(format);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_RecordBuildSharedFormat);

void BM_VectorOfOptionalsBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto row = std::make_shared<std::vector<std::optional<std::wstring>>>(20);
    benchmark::DoNotOptimize(row);
  }
}
BENCHMARK(BM_VectorOfOptionalsBuild);

constexpr size_t kBlobBytes = 100u << 20;

class PatternBlob final : public vuri::IBlob {
 public:
  explicit PatternBlob(unsigned long long size) : size_(size) {}

 protected:
  void ImplOpen() override {}
  void ImplClose() override {}
  bool ImplIsOpen() override { return true; }
  void ImplImport(std::istream&, unsigned long long) override {}
  unsigned long ImplExport(char* buffer, unsigned long size) override {
    std::memset(buffer, 'b', size);
    return size;
  }
  void ImplExport(std::ostream&, unsigned long) override {}
  long long ImplExport(std::ostream&, std::pair<unsigned long, unsigned long>) override { return 0; }
  void ImplImport(std::vector<unsigned char>&) override {}
  void ImplExport(std::vector<unsigned char>&, unsigned long) override {}
  void ImplSetName(const std::wstring&) override {}
  unsigned long long ImplSize() override { return size_; }
  long long ImplID() override { return 0; }
  std::wstring ImplName() override { return L""; }
  std::wstring ImplGuid() override { return L""; }
  bool ImplIsEOF() override { return false; }
  void ImplResetEOF() override {}

 private:
  unsigned long long size_;
};

size_t ReadAll(std::istream& in) {
  char chunk[4096];
  size_t total = 0;
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) total += static_cast<size_t>(in.gcount());
  return total;
}

void BM_BlobStreamRead(benchmark::State& state) {
  for (auto _ : state) {
    vuri::BlobIStream in(new PatternBlob(kBlobBytes));
    benchmark::DoNotOptimize(ReadAll(in));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlobBytes));
}
BENCHMARK(BM_BlobStreamRead)->Unit(benchmark::kMillisecond);

void BM_IStringStreamRead(benchmark::State& state) {
  const std::string bytes(kBlobBytes, 'b');
  for (auto _ : state) {
    state.PauseTiming();
    std::istringstream in(bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ReadAll(in));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlobBytes));
}
BENCHMARK(BM_IStringStreamRead)->Unit(benchmark::kMillisecond);

// The same chunked fetches behind a buffer that hands out one byte per
// virtual call (no get area).
class PerByteBuf final : public std::streambuf {
 public:
  explicit PerByteBuf(vuri::IBlob* blob) : blob_(blob), size_(blob->Size()) {}

 protected:
  int_type underflow() override {
    if (!Refill()) return traits_type::eof();
    return traits_type::to_int_type(buffer_[index_]);
  }
  int_type uflow() override {
    if (!Refill()) return traits_type::eof();
    ++position_;
    return traits_type::to_int_type(buffer_[index_++]);
  }

 private:
  bool Refill() {
    if (position_ == size_) return false;
    if (index_ == sizeof buffer_) {
      blob_->Export(buffer_, static_cast<unsigned long>(std::min<unsigned long long>(sizeof buffer_, size_ - position_)));
      index_ = 0;
    }
    return true;
  }
  std::unique_ptr<vuri::IBlob> blob_;
  unsigned long long size_;
  unsigned long long position_ = 0;
  size_t index_ = 2048;
  char buffer_[2048];
};

void BM_PerByteBufferRead(benchmark::State& state) {
  for (auto _ : state) {
    PerByteBuf buffer(new PatternBlob(kBlobBytes));
    std::istream in(&buffer);
    benchmark::DoNotOptimize(ReadAll(in));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlobBytes));
}
BENCHMARK(BM_PerByteBufferRead)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
