// The library's zlib buffer wrappers beside raw compress2/uncompress on the
// same data (anchor), the zip writer into memory beside deflating the same
// bytes with zlib alone, and the zip writer on a folder of mixed files
// beside the zip tool and Python's zipfile writing the same folder (all at
// the default level). The folder holds KOVU_BENCH_ZIP_MB megabytes (64 when
// unset) of log text, random bytes and half-compressible records.

#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "base/files/gzip.h"
#include "base/files/zip.h"

extern char** environ;

namespace {

// Log-like text with some noise: compresses about as real log files do.
std::string MixedData(std::size_t size) {
  std::mt19937 random(17);
  std::string data;
  data.reserve(size);
  while (data.size() < size) {
    data += "2026-12-13 10:00:";
    data += std::to_string(random() % 60);
    data += " INFO  Session ";
    data += std::to_string(random());
    data += " frame sent\n";
  }
  data.resize(size);
  return data;
}

const std::string& Data() {
  static const std::string data = MixedData(1 << 20);
  return data;
}

void BM_WrapperCompress(benchmark::State& state) {
  const std::string& data = Data();
  for (auto _ : state) {
    std::string packed = vuri::gz::Compress(data, vuri::Zip::CompressionLevel::DefaultCompression);
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_WrapperCompress);

void BM_RawCompress2(benchmark::State& state) {
  const std::string& data = Data();
  std::vector<Bytef> out(compressBound(data.size()));
  for (auto _ : state) {
    uLongf length = out.size();
    compress2(out.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_RawCompress2);

void BM_WrapperDecompress(benchmark::State& state) {
  const std::string& data = Data();
  const std::string packed = vuri::gz::Compress(data, vuri::Zip::CompressionLevel::DefaultCompression);
  for (auto _ : state) {
    std::string plain = vuri::gz::Decompress(packed);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_WrapperDecompress);

// The allocator form into a string that keeps its room between calls: the
// wrapper without the cost of a new result per call.
void BM_WrapperDecompressIntoKeptString(benchmark::State& state) {
  const std::string& data = Data();
  std::string packed = vuri::gz::Compress(data, vuri::Zip::CompressionLevel::DefaultCompression);
  std::string plain;
  plain.reserve(data.size() * 2);
  for (auto _ : state) {
    plain.clear();
    vuri::StlContainerAllocator<std::string> out(plain);
    vuri::gz::Decompress(out, vuri::ArrayView<char>(&packed[0], packed.size()));
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_WrapperDecompressIntoKeptString);

void BM_RawUncompress(benchmark::State& state) {
  const std::string& data = Data();
  const std::string packed = vuri::gz::Compress(data, vuri::Zip::CompressionLevel::DefaultCompression);
  // Same room policy as the wrapper's first attempt would need: the size is
  // known here, which favours the anchor.
  std::vector<Bytef> out(data.size());
  for (auto _ : state) {
    uLongf length = out.size();
    uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_RawUncompress);

void BM_ZipWriterToVector(benchmark::State& state) {
  const std::string& data = Data();
  const std::vector<unsigned char> bytes(data.begin(), data.end());
  for (auto _ : state) {
    std::vector<unsigned char> archive;
    vuri::Zip zip;
    zip.Init(archive, vuri::Zip::NameCoding::Cp866, vuri::Zip::CompressionLevel::DefaultCompression, false);
    for (int i = 0; i < 8; ++i) zip.Add(bytes, L"log_" + std::to_wstring(i) + L".txt", vuri::DateTime());
    zip.Close();
    benchmark::DoNotOptimize(archive.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size() * 8);
}
BENCHMARK(BM_ZipWriterToVector);

void BM_RawDeflateSameBytes(benchmark::State& state) {
  const std::string& data = Data();
  std::vector<Bytef> out(compressBound(data.size()));
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) {
      uLongf length = out.size();
      compress2(out.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * data.size() * 8);
}
BENCHMARK(BM_RawDeflateSameBytes);

namespace fs = boost::filesystem;

// The folder of mixed files, written once and removed at exit.
class MixedFolder {
 public:
  MixedFolder() : root_(fs::temp_directory_path() / fs::unique_path("kovu-zip-bench-%%%%-%%%%")) {
    const char* megabytes = std::getenv("KOVU_BENCH_ZIP_MB");
    const std::size_t total = static_cast<std::size_t>(megabytes ? std::atoi(megabytes) : 64) << 20;
    std::mt19937 random(29);
    const std::string text = MixedData(4 << 20);
    std::size_t written = 0;
    for (int i = 0; written < total; ++i) {
      const std::size_t size = std::min<std::size_t>(total - written, (64 << 10) + random() % (3 << 20));
      std::string content;
      switch (i % 3) {
        case 0:  // log text
          content = text.substr(random() % (text.size() - std::min(size, text.size()) + 1), size);
          break;
        case 1:  // incompressible
          content.resize(size);
          for (char& c : content) c = static_cast<char>(random());
          break;
        default:  // records: runs of a few symbols
          while (content.size() < size) content.append(1 + random() % 40, static_cast<char>('a' + random() % 4));
          content.resize(size);
      }
      const fs::path file = root_ / ("part" + std::to_string(i % 5)) / ("file" + std::to_string(i) + ".dat");
      fs::create_directories(file.parent_path());
      std::ofstream(file.string(), std::ios::binary) << content;
      files_.push_back(file);
      written += content.size();
    }
    bytes_ = written;
  }
  ~MixedFolder() {
    boost::system::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }
  const std::vector<fs::path>& files() const { return files_; }
  std::size_t bytes() const { return bytes_; }
  fs::path Archive(const char* name) const { return root_.parent_path() / (root_.filename().string() + name); }

 private:
  fs::path root_;
  std::vector<fs::path> files_;
  std::size_t bytes_ = 0;
};

const MixedFolder& Folder() {
  static const MixedFolder folder;
  return folder;
}

// Runs a program with the given arguments (no shell); its exit status.
int Run(const std::vector<std::string>& args, const fs::path& folder) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ReportArchive(benchmark::State& state, const fs::path& archive) {
  const MixedFolder& folder = Folder();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder.bytes()));
  boost::system::error_code ec;
  state.counters["input_MB"] = static_cast<double>(folder.bytes()) / (1 << 20);
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive, ec)) / (1 << 20);
  fs::remove(archive, ec);
}

void BM_ZipWriterMixedFiles(benchmark::State& state) {
  const MixedFolder& folder = Folder();
  const fs::path archive = folder.Archive("-ours.zip");
  for (auto _ : state) {
    boost::system::error_code ec;
    fs::remove(archive, ec);
    vuri::Zip zip;
    if (zip.Init(archive, vuri::Zip::NameCoding::Cp866, vuri::Zip::CompressionLevel::DefaultCompression, true)) {
      state.SkipWithError("the archive could not be created");
      break;
    }
    for (const fs::path& file : folder.files()) {
      zip.Add(file, fs::relative(file, folder.root()).wstring(), vuri::DateTime());
    }
    zip.Close();
  }
  ReportArchive(state, archive);
}
BENCHMARK(BM_ZipWriterMixedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ZipToolMixedFiles(benchmark::State& state) {
  const MixedFolder& folder = Folder();
  const fs::path archive = folder.Archive("-tool.zip");
  for (auto _ : state) {
    boost::system::error_code ec;
    fs::remove(archive, ec);
    if (Run({"zip", "-q", "-r", "-X", archive.string(), "."}, folder.root()) != 0) {
      state.SkipWithError("the zip tool failed or is missing");
      break;
    }
  }
  ReportArchive(state, archive);
}
BENCHMARK(BM_ZipToolMixedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PythonZipfileMixedFiles(benchmark::State& state) {
  const MixedFolder& folder = Folder();
  const fs::path archive = folder.Archive("-python.zip");
  const std::string script =
      "import os, sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for root, dirs, files in os.walk('.'):\n"
      "        dirs.sort()\n"
      "        for name in sorted(files):\n"
      "            path = os.path.join(root, name)\n"
      "            z.write(path, os.path.relpath(path, '.'))\n";
  for (auto _ : state) {
    boost::system::error_code ec;
    fs::remove(archive, ec);
    if (Run({"python3", "-c", script, archive.string()}, folder.root()) != 0) {
      state.SkipWithError("python3 failed or is missing");
      break;
    }
  }
  ReportArchive(state, archive);
}
BENCHMARK(BM_PythonZipfileMixedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
