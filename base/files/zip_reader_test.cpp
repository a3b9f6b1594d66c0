#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <sstream>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/file_status.h"
#include "base/files/path.h"
#include "base/files/test_folder.h"
#include "base/files/unzip.h"
#include "base/files/zip.h"

namespace vuri {
namespace {

namespace fs = boost::filesystem;
using filesystem::testing::ReadAll;
using filesystem::testing::TestFolder;

const auto kCp866 = UnZip::NameDecoding::Cp866;

// One entry as minizip writes it: raw name bytes, stored or deflated data,
// optional Unix mode and a CRC-32 that may be spoilt.
struct RawEntry {
  std::string name;
  std::string data;
  int method = Z_DEFLATED;
  unsigned mode = 0;
  bool bad_crc = false;
  unsigned long dos = 0x2A4320A3;  // 2001-02-03 04:05:06
  std::uint64_t declared_size = 0;  // not 0: stored with this uncompressed size
};

fs::path WriteRawZip(const TestFolder& t, const std::string& file, const std::vector<RawEntry>& entries) {
  const fs::path path = t / file;
  zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(zip, nullptr);
  for (const RawEntry& e : entries) {
    zip_fileinfo info{};
    info.dosDate = e.dos;
    info.external_fa = static_cast<uLong>(e.mode) << 16;
    const bool raw = e.bad_crc || e.declared_size != 0;
    EXPECT_EQ(zipOpenNewFileInZip2(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   raw ? 0 : e.method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0),
              ZIP_OK);
    EXPECT_EQ(zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
    if (raw) {
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
      zipCloseFileInZipRaw(zip, e.declared_size != 0 ? e.declared_size : e.data.size(), e.bad_crc ? crc ^ 1 : crc);
    } else {
      zipCloseFileInZip(zip);
    }
  }
  zipClose(zip, nullptr);
  return path;
}

std::vector<unsigned char> Bytes(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// An archive written by the library's own writer: CP866 names.
std::vector<unsigned char> SampleArchive() {
  std::vector<unsigned char> archive;
  Zip zip;
  EXPECT_EQ(zip.Init(archive, Zip::NameCoding::Cp866, Zip::CompressionLevel::DefaultCompression, false), 0);
  EXPECT_EQ(zip.Add(Bytes("root"), L"b.txt", DateTime()), 0);
  EXPECT_EQ(zip.Add(Bytes(std::string(10000, 'z')), L"Папка/отчёт.txt", DateTime()), 0);
  EXPECT_EQ(zip.Add(Bytes("deep"), L"Папка/вложенная/c.bin", DateTime()), 0);
  EXPECT_EQ(zip.Add(Bytes("other"), L"other/d.txt", DateTime()), 0);
  EXPECT_EQ(zip.AddEmptyDir(L"пустая", DateTime()), 0);
  EXPECT_EQ(zip.Add(Bytes("first entry, last name"), L"я.txt", DateTime()), 0);
  EXPECT_EQ(zip.Close(), 0);
  return archive;
}

template <class F>
std::pair<std::wstring, int> ThrownBy(F&& action) {
  try {
    action();
  } catch (const Exception& e) {
    return {e.ErrorMessage(), e.ErrorCode()};
  }
  return {L"<no exception>", 0};
}

std::string ReadStream(std::istream& in) {
  std::string text;
  char chunk[1000];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  return text;
}

TEST(ZipReaderTest, InitResults) {
  TestFolder t;
  UnZip zip;
  EXPECT_EQ(zip.Init(std::vector<unsigned char>(), kCp866, 0), 1);
  EXPECT_EQ(zip.Init(Bytes("not an archive"), kCp866, 0), 1);
  EXPECT_EQ(zip.Init(t / "missing.zip", kCp866, 0), 1);
  std::istringstream empty_stream;
  EXPECT_EQ(zip.Init(empty_stream, kCp866, 0), 1);
  // Only the end record: the signature passes, but minizip takes an end
  // record at offset 0 for none found.
  std::string end_record("PK\x05\x06", 4);
  end_record.resize(22, '\0');
  EXPECT_EQ(zip.Init(end_record.data(), static_cast<unsigned long>(end_record.size()), kCp866, 0), -1);
  EXPECT_EQ(zip.Close(), 1);

  const std::vector<unsigned char> archive = SampleArchive();
  ASSERT_EQ(zip.Init(archive, kCp866, 0), 0);
  EXPECT_EQ(zip.Init(archive, kCp866, 0), 1);
  EXPECT_EQ(zip.Close(), 0);
  EXPECT_EQ(zip.Close(), 1);

  const fs::path file = t.Write("a.zip", std::string(archive.begin(), archive.end()));
  ASSERT_EQ(zip.Init(file, kCp866, 0), 0);
  EXPECT_EQ(zip.Count(), 6u);
  EXPECT_EQ(zip.Close(), 0);
  std::istringstream stream(std::string(archive.begin(), archive.end()));
  ASSERT_EQ(zip.Init(stream, kCp866, 0), 0);
  EXPECT_EQ(zip.Count(), 6u);
  EXPECT_EQ(zip.Close(), 0);
}

TEST(ZipReaderTest, IndexQueries) {
  UnZip zip;
  ASSERT_EQ(zip.Init(SampleArchive(), kCp866, 0), 0);
  const std::vector<std::wstring> expected = {L"b.txt", L"other/d.txt", L"Папка/вложенная/c.bin", L"Папка/отчёт.txt",
                                              L"пустая/", L"я.txt"};
  EXPECT_EQ(zip.ListFiles(), expected);
  EXPECT_EQ(zip.GetFirstFile(), L"b.txt");
  EXPECT_FALSE(zip.IsEmpty());
  EXPECT_TRUE(zip.HasItem(L"/Папка\\\\отчёт.txt"));
  EXPECT_FALSE(zip.HasItem(L"Папка/ОТЧЁТ.txt"));
  EXPECT_EQ(zip.GetInfo(L"Папка/отчёт.txt").uncompressed_size, 10000u);
  EXPECT_LT(zip.GetInfo(L"Папка/отчёт.txt").compressed_size, 1000u);
  EXPECT_EQ(ThrownBy([&] { zip.GetInfo(L"/Папка/отчёт.txt"); }),
            std::make_pair(std::wstring(L"Ошибка при получении информации о файле в Zip архиве. Код ошибки: -100"), -1));

  std::vector<std::wstring> enumerated;
  zip.EnumerateFiles([&](IEnumerator<StringView>& names, unsigned long count) {
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(ThrownBy([&] { names.GetCurrent(); }).first, L"No current value in container");
    while (names.MoveNext()) enumerated.push_back(names.GetCurrent().to_string());
  });
  EXPECT_EQ(enumerated, expected);

  auto it = zip.GetEnumerator();
  EXPECT_EQ(ThrownBy([&] { it->GetCurrent(); }).first,
            L"Попытка обратиться к неинициализированным данным архива!\n"
            L"Необходимо позиционировать указатель на первый файл вызовом метода MoveNext().");
  std::vector<std::wstring> folders;
  enumerated.clear();
  while (it->MoveNext()) {
    enumerated.push_back(it->GetCurrent());
    if (it->IsDirectory()) folders.push_back(it->GetCurrent());
  }
  EXPECT_EQ(enumerated, expected);
  EXPECT_EQ(folders, std::vector<std::wstring>{L"пустая/"});
  EXPECT_EQ(ThrownBy([&] { it->GetCurrent(); }).first, L"Выход за границы архива!");

  std::uint64_t total = 99;
  EXPECT_EQ(zip.UncompressedSize(total), 0);
  EXPECT_EQ(total, 4u + 10000 + 4 + 5 + 22);
  total = 1;
  // A file under a requested folder counts once.
  EXPECT_EQ(zip.UncompressedSize({L"Папка/", L"Папка/отчёт.txt", L"b.txt"}, total), 0);
  EXPECT_EQ(total, 1u + 10000 + 4 + 4);
  EXPECT_EQ(zip.UncompressedSize({L"none.txt"}, total), -100);
  EXPECT_EQ(zip.UncompressedSize({L"Папка"}, total), -100);  // a folder is named with "/"

  EXPECT_EQ(zip.Close(), 0);
  // The index outlives the archive; the handle does not.
  EXPECT_EQ(zip.Count(), expected.size());
  EXPECT_EQ(zip.UncompressedSize(total), -102);
  EXPECT_EQ(ThrownBy([&] { zip.GetInfo(L"b.txt"); }).first,
            L"Ошибка при получении информации о файле в Zip архиве. Код ошибки: -102");
  EXPECT_EQ(ThrownBy([&] { zip.GetFirstFile(); }).first, L"Нет открытого Zip файла.");
}

TEST(ZipReaderTest, RawNamesAndEncodings) {
  TestFolder t;
  const std::string cp1251_name("\xce\xf2\xf7\xb8\xf2.txt", 9);  // "Отчёт.txt"
  const fs::path path = WriteRawZip(t, "raw.zip",
                                    {{"dup", "first"},
                                     {"dup", "second"},
                                     {"__MACOSX/._dup", "meta"},
                                     {"__MACOS", "seven"},
                                     {"\\back\\slash", "b"},
                                     {"ascii.txt", "a"}});
  UnZip zip;
  ASSERT_EQ(zip.Init(path, UnZip::NameDecoding::Detect, UnZip::kSkipMacOsMetadata), 0);
  EXPECT_EQ(zip.ListFiles(), (std::vector<std::wstring>{L"\\back\\slash", L"__MACOS", L"ascii.txt", L"dup"}));
  std::vector<unsigned char> data;
  EXPECT_EQ(zip.Extract(data, L"dup"), 0);
  EXPECT_EQ(std::string(data.begin(), data.end()), "first");
  std::uint64_t total = 0;
  EXPECT_EQ(zip.UncompressedSize(total), 0);
  EXPECT_EQ(total, 5u + 6 + 4 + 5 + 1 + 1);
  EXPECT_EQ(zip.ChangeNameDecoding(kCp866), 0);
  EXPECT_EQ(zip.Count(), 4u);
  EXPECT_EQ(zip.Close(), 0);
  EXPECT_EQ(zip.ChangeNameDecoding(kCp866), 1);
  ASSERT_EQ(zip.Init(path, kCp866, 0), 0);
  EXPECT_TRUE(zip.HasItem(L"__MACOSX/._dup"));
  EXPECT_EQ(zip.Close(), 0);

  struct Case {
    const char* label;
    std::string raw;
    UnZip::NameDecoding decoding;
    std::wstring name;
  };
  const Case cases[] = {
      {"cp1251", cp1251_name, UnZip::NameDecoding::Cp1251, L"Отчёт.txt"},
      {"utf8", "\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt", UnZip::NameDecoding::Utf8, L"Отчёт.txt"},
      {"above 3 is utf8", "\xd0\xaf", static_cast<UnZip::NameDecoding>(7), L"Я"},
      {"cp866", "\x8e\xe2\xe7\xf1\xe2.txt", kCp866, L"Отчёт.txt"},
  };
  for (const Case& c : cases) {
    const fs::path file = WriteRawZip(t, std::string(c.label) + ".zip", {{c.raw, "x"}});
    UnZip reader;
    ASSERT_EQ(reader.Init(file, c.decoding, 0), 0) << c.label;
    EXPECT_EQ(reader.ListFiles(), std::vector<std::wstring>{c.name}) << c.label;
  }
  const fs::path invalid = WriteRawZip(t, "invalid.zip", {{"\xff\xfe", "x"}});
  UnZip reader;
  EXPECT_EQ(ThrownBy([&] { reader.Init(invalid, UnZip::NameDecoding::Utf8, 0); }).first,
            L"Unable to decode filename in archive: unknown encoding");
}

TEST(ZipReaderTest, ExtractIntoFolder) {
  TestFolder t;
  const fs::path path = WriteRawZip(t, "a.zip",
                                    {{"dir/", ""},
                                     {"dir/run.sh", "#!/bin/sh\n", Z_DEFLATED, 0755},
                                     {"dir/sub/data.bin", std::string(20000, 'q'), 0},
                                     {"top.txt", "top"}});
  UnZip zip;
  std::vector<std::wstring> messages;
  zip.SetLogCallback([&](const std::wstring& m) { messages.push_back(m); });
  ASSERT_EQ(zip.Init(path, kCp866, 0), 0);
  const fs::path out = t / "out";
  EXPECT_EQ(zip.ExtractAll(out), 0);
  EXPECT_TRUE(fs::is_directory(out / "dir"));
  EXPECT_EQ(ReadAll(out / "dir/run.sh"), "#!/bin/sh\n");
  EXPECT_EQ(ReadAll(out / "dir/sub/data.bin"), std::string(20000, 'q'));
  EXPECT_EQ(ReadAll(out / "top.txt"), "top");
  EXPECT_NE(fs::status(out / "dir/run.sh").permissions() & fs::owner_exe, 0);
  EXPECT_EQ(filesystem::GetFileLastWriteTime(out / "top.txt"), DateTime(2001, 2, 3, 4, 5, 6));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2], L"Извлечён файл " + filesystem::PathStr(out / "top.txt") + L", размер 3");
  EXPECT_EQ(zip.LastProcessedFile(), L"top.txt");

  messages.clear();
  t.Write("out/top.txt", "changed");
  EXPECT_EQ(zip.Extract(out, L"top.txt"), 3);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], L"[ERROR] [top.txt] Файл " + filesystem::PathStr(out / "top.txt") + L"  уже существует");
  EXPECT_EQ(ReadAll(out / "top.txt"), "changed");
  EXPECT_EQ(zip.Extract(out, L"\\top.txt", true), 0);
  EXPECT_EQ(ReadAll(out / "top.txt"), "top");
  EXPECT_EQ(zip.Extract(out, L"none.txt", true), -100);
  EXPECT_EQ(zip.Extract(t / "empty-set", std::set<std::wstring>(), false), 0);
  EXPECT_TRUE(fs::is_directory(t / "empty-set"));
  EXPECT_EQ(zip.Extract(t / "folder-entry", L"dir/", false), 0);
  EXPECT_TRUE(fs::is_directory(t / "folder-entry/dir"));

  // Folders: strict needs an entry; the files are always overwritten.
  EXPECT_EQ(zip.ExtractDirectory(t / "strict", L"nothing", true), -100);
  EXPECT_FALSE(fs::exists(t / "strict"));
  EXPECT_EQ(zip.ExtractDirectory(t / "loose", L"nothing", false), 0);
  t.Write("dirs/dir/run.sh", "old");
  EXPECT_EQ(zip.ExtractDirectories(t / "dirs", {L"dir/sub", L"\\dir"}, true), 0);
  EXPECT_EQ(ReadAll(t / "dirs/dir/run.sh"), "#!/bin/sh\n");
  EXPECT_TRUE(fs::exists(t / "dirs/dir/sub/data.bin"));
  EXPECT_FALSE(fs::exists(t / "dirs/top.txt"));

  std::ostringstream stream;
  stream.setstate(std::ios::failbit);
  EXPECT_EQ(zip.Extract(stream, L"dir/sub/data.bin"), 0);
  EXPECT_EQ(stream.str(), std::string(20000, 'q'));
  std::vector<char> chars(5, 'x');
  EXPECT_EQ(zip.Extract(chars, L"top.txt"), 0);
  EXPECT_EQ(std::string(chars.begin(), chars.end()), "top");

  EXPECT_EQ(zip.Close(), 0);
  EXPECT_EQ(zip.ExtractAll(out, true), 1);
  EXPECT_EQ(zip.Extract(stream, L"top.txt"), 1);
}

// Names that would leave the destination are refused and nothing is
// written outside it.
TEST(ZipReaderTest, EntriesCannotLeaveTheDestination) {
  TestFolder t;
  const fs::path outside = t / "outside";
  fs::create_directories(outside);
  struct Case {
    const char* label;
    std::string name;
    std::string planted;  // a link to the missing outside/planted.txt, made in dest
  };
  const Case cases[] = {
      {"absolute", (outside / "abs.txt").string(), ""},
      {"parent", "../outside/parent.txt", ""},
      {"deeper parent", "a/../../outside/deeper.txt", ""},
      {"through a link", "link/linked.txt", ""},
      {"link folder made on the way", "link/new/made.txt", ""},
      {"dangling link as the file", "dangling.txt", "dangling.txt"},
      {"dangling link in a folder", "sub/dangling.txt", "sub/dangling.txt"},
  };
  for (const Case& c : cases) {
    const fs::path dest = t / "dest";
    fs::remove_all(dest);
    fs::create_directories(dest);
    fs::create_directory_symlink(outside, dest / "link");
    if (!c.planted.empty()) {
      fs::create_directories((dest / c.planted).parent_path());
      fs::create_symlink(outside / "planted.txt", dest / c.planted);
    }
    const fs::path path = WriteRawZip(t, "evil.zip", {{"fine.txt", "ok"}, {c.name, "evil"}});
    UnZip zip;
    std::vector<std::wstring> messages;
    zip.SetLogCallback([&](const std::wstring& m) { messages.push_back(m); });
    ASSERT_EQ(zip.Init(path, kCp866, 0), 0) << c.label;
    EXPECT_EQ(zip.ExtractAll(dest, true), 3) << c.label;
    EXPECT_EQ(ReadAll(dest / "fine.txt"), "ok") << c.label;
    EXPECT_TRUE(fs::is_empty(outside)) << c.label;
    ASSERT_FALSE(messages.empty()) << c.label;
    EXPECT_NE(messages.back().find(L"за пределы папки"), std::wstring::npos) << c.label;
    if (!c.planted.empty()) {
      // The named forms, with and without overwriting, refuse it too.
      const std::wstring name(c.name.begin(), c.name.end());
      EXPECT_EQ(zip.Extract(dest, name, false), 3) << c.label;
      EXPECT_EQ(zip.Extract(dest, name, true), 3) << c.label;
      EXPECT_TRUE(fs::is_symlink(dest / c.planted)) << c.label;
    }
    EXPECT_TRUE(fs::is_empty(outside)) << c.label;
    zip.Close();
  }
}

// Data that does not match its CRC-32 is reported, never taken as success.
TEST(ZipReaderTest, CrcMismatchIsReported) {
  TestFolder t;
  const fs::path path = WriteRawZip(t, "bad.zip", {{"bad.txt", "spoilt data", 0, 0, true}, {"good.txt", "fine"}});
  UnZip zip;
  zip.SetLogCallback([](const std::wstring&) {});
  ASSERT_EQ(zip.Init(path, kCp866, 0), 0);
  EXPECT_EQ(zip.Extract(t / "out", L"bad.txt"), -105);
  EXPECT_EQ(zip.ExtractAll(t / "all", true), -105);
  std::vector<unsigned char> data;
  EXPECT_EQ(zip.Extract(data, L"bad.txt"), -105);
  std::ostringstream stream;
  EXPECT_EQ(zip.Extract(stream, L"bad.txt"), -105);
  EXPECT_EQ(zip.Extract(data, L"good.txt"), 0);

  StreamData entry = zip.Extract(L"bad.txt", false);
  entry.stream->exceptions(std::ios::badbit);
  bool warning = false;
  const auto thrown = ThrownBy([&] {
    try {
      ReadStream(*entry.stream);
    } catch (const Exception& e) {
      warning = e.Type() == Exception::kWarning;
      throw;
    }
  });
  EXPECT_EQ(thrown, std::make_pair(std::wstring(L"Ошибка при закрытии Zip файла после его чтения файла из потока код "
                                                L"ошибки: -105"),
                                   -105));
  EXPECT_TRUE(warning);
  // The reader is free again.
  EXPECT_EQ(zip.Extract(data, L"good.txt"), 0);
}

TEST(ZipReaderTest, EntryStreams) {
  TestFolder t;
  const std::string text = "line of text\n";
  std::string big;
  for (int i = 0; i < 2000; ++i) big += text + std::to_string(i);
  const fs::path path = WriteRawZip(t, "s.zip", {{"big.txt", big}, {"empty", ""}, {"__MACOSX/m", "meta"}});
  UnZip zip;
  ASSERT_EQ(zip.Init(path, kCp866, UnZip::kSkipMacOsMetadata), 0);

  StreamData empty = zip.Extract(L"empty", false);
  EXPECT_EQ(ReadStream(*empty.stream), "");
  StreamData data = zip.Extract(L"/big.txt", false);
  EXPECT_EQ(data.uncompressed_size, big.size());
  EXPECT_EQ(data.compressed_size, 0u);
  EXPECT_EQ(data.method, 8);
  EXPECT_EQ(data.crc, crc32(0, reinterpret_cast<const Bytef*>(big.data()), static_cast<uInt>(big.size())));
  char first[10];
  data.stream->read(first, sizeof(first));
  EXPECT_EQ(zip.ExtractAll(t / "busy"), 1);
  EXPECT_EQ(ThrownBy([&] { zip.Extract(L"empty", false); }).first,
            L"У данного Zip файла уже открыт один поток для чтения.");
  EXPECT_EQ(std::string(first, sizeof(first)) + ReadStream(*data.stream), big);
  EXPECT_EQ(ThrownBy([&] { zip.Extract(L"none", false); }).first, L"В Zip архиве нет файла none");

  // A raw entry goes into a new archive without inflating.
  StreamData raw = zip.Extract(L"big.txt", true);
  EXPECT_EQ(raw.compressed_size, zip.GetInfo(L"big.txt").compressed_size);
  std::vector<unsigned char> copy;
  Zip writer;
  ASSERT_EQ(writer.Init(copy, Zip::NameCoding::Cp866, Zip::CompressionLevel::BestSpeed, false), 0);
  writer.Add(raw, L"copy.txt", DateTime());
  EXPECT_EQ(writer.Close(), 0);
  UnZip reread;
  ASSERT_EQ(reread.Init(copy, kCp866, 0), 0);
  std::vector<unsigned char> bytes;
  EXPECT_EQ(reread.Extract(bytes, L"copy.txt"), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), big);

  // Every entry is offered to the filter; a kept stream reads as ended.
  std::vector<std::wstring> offered;
  std::shared_ptr<std::istream> kept;
  zip.Extract([&](const std::wstring& name) {
                offered.push_back(name);
                return name != L"empty";
              },
              [&](StreamData& entry, const std::wstring& name) {
                if (name == L"big.txt") {
                  kept = entry.stream;
                } else {
                  EXPECT_EQ(ReadStream(*entry.stream), "meta");
                }
              },
              false);
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"big.txt", L"empty", L"__MACOSX/m"}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(ReadStream(*kept).size(), 0u);
  EXPECT_EQ(zip.ExtractAll(t / "all"), 0);
  EXPECT_FALSE(fs::exists(t / "all/__MACOSX"));
  EXPECT_TRUE(fs::exists(t / "all/big.txt"));
}

// Entries with bzip2 and LZMA data (method 12 and 14) beside a deflated one,
// as Python's zipfile writes them; the data of each is "abc" 30 times.
const std::string kMixedMethods(
    "\x50\x4b\x03\x04\x2e\x00\x00\x00\x0c\x00\xa3\x20\x43\x2a\xa9\x44\x30\xd1\x2a\x00\x00\x00\x5a\x00"
    "\x00\x00\x09\x00\x00\x00\x62\x7a\x69\x70\x32\x2e\x74\x78\x74\x42\x5a\x68\x39\x31\x41\x59\x26\x53"
    "\x59\x99\x31\x93\x0e\x00\x00\x0e\x81\x00\x38\x00\x20\x00\x30\xcc\x09\xaa\x69\xa1\xd0\xd0\xf1\x77"
    "\x24\x53\x85\x09\x09\x93\x19\x30\xe0\x50\x4b\x03\x04\x3f\x00\x02\x00\x0e\x00\xa3\x20\x43\x2a\xa9"
    "\x44\x30\xd1\x18\x00\x00\x00\x5a\x00\x00\x00\x08\x00\x00\x00\x6c\x7a\x6d\x61\x2e\x74\x78\x74\x09"
    "\x04\x05\x00\x5d\x00\x00\x80\x00\x00\x30\x98\x88\xab\x8c\x3a\xbd\x1e\xff\xff\xfd\xac\x10\x00\x50"
    "\x4b\x03\x04\x14\x00\x00\x00\x08\x00\xa3\x20\x43\x2a\xa9\x44\x30\xd1\x08\x00\x00\x00\x5a\x00\x00"
    "\x00\x0c\x00\x00\x00\x64\x65\x66\x6c\x61\x74\x65\x64\x2e\x74\x78\x74\x4b\x4c\x4a\x4e\xa4\x0d\x02"
    "\x00\x50\x4b\x01\x02\x2e\x03\x2e\x00\x00\x00\x0c\x00\xa3\x20\x43\x2a\xa9\x44\x30\xd1\x2a\x00\x00"
    "\x00\x5a\x00\x00\x00\x09\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x62"
    "\x7a\x69\x70\x32\x2e\x74\x78\x74\x50\x4b\x01\x02\x3f\x03\x3f\x00\x02\x00\x0e\x00\xa3\x20\x43\x2a"
    "\xa9\x44\x30\xd1\x18\x00\x00\x00\x5a\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x80\x01\x51\x00\x00\x00\x6c\x7a\x6d\x61\x2e\x74\x78\x74\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00"
    "\x08\x00\xa3\x20\x43\x2a\xa9\x44\x30\xd1\x08\x00\x00\x00\x5a\x00\x00\x00\x0c\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x80\x01\x8f\x00\x00\x00\x64\x65\x66\x6c\x61\x74\x65\x64\x2e\x74\x78\x74"
    "\x50\x4b\x05\x06\x00\x00\x00\x00\x03\x00\x03\x00\xa7\x00\x00\x00\xc1\x00\x00\x00\x00\x00",
    382);

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Data minizip cannot inflate never passes for the entry's content: every
// form of extraction refuses it with UNZ_BADZIPFILE.
TEST(ZipReaderTest, MethodsThatCannotBeInflatedAreRefused) {
  TestFolder t;
  const std::string expected = Repeated("abc", 30);
  UnZip zip;
  zip.SetLogCallback([](const std::wstring&) {});
  ASSERT_EQ(zip.Init(kMixedMethods.data(), static_cast<unsigned long>(kMixedMethods.size()), kCp866, 0), 0);
  for (const std::wstring name : {L"bzip2.txt", L"lzma.txt"}) {
    const std::string label(name.begin(), name.end());
    std::vector<unsigned char> bytes;
    EXPECT_EQ(zip.Extract(bytes, name), -103) << label;
    std::ostringstream stream;
    EXPECT_EQ(zip.Extract(stream, name), -103) << label;
    EXPECT_EQ(zip.Extract(t / "out", name, true), -103) << label;
    EXPECT_FALSE(fs::exists(t / "out" / fs::path(name))) << label;
    EXPECT_EQ(ThrownBy([&] { zip.Extract(name, false); }),
              std::make_pair(std::wstring(L"Ошибка при открытии файла в Zip архив. Код ошибки: -103"), -1))
        << label;
  }
  EXPECT_EQ(zip.ExtractAll(t / "all", true), -103);

  // Raw data of such an entry is what it is; a writer cannot label it truthfully.
  StreamData raw = zip.Extract(L"bzip2.txt", true);
  EXPECT_EQ(raw.method, 12);
  std::vector<unsigned char> copy;
  Zip writer;
  ASSERT_EQ(writer.Init(copy, Zip::NameCoding::Cp866, Zip::CompressionLevel::BestSpeed, false), 0);
  EXPECT_EQ(ThrownBy([&] { writer.Add(raw, L"copy.txt", DateTime()); }).first,
            L"Ошибка при добавлении файла в Zip архив. Код ошибки: -102");
  EXPECT_FALSE(writer.HasItem(L"copy.txt"));
  writer.Close();
  EXPECT_EQ(ReadStream(*raw.stream).size(), raw.compressed_size) << "read to its end, the stream frees the reader";

  // The deflated entry beside them reads in every form.
  std::vector<unsigned char> bytes;
  EXPECT_EQ(zip.Extract(bytes, L"deflated.txt"), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  StreamData data = zip.Extract(L"deflated.txt", false);
  EXPECT_EQ(ReadStream(*data.stream), expected);
  EXPECT_EQ(zip.Extract(t / "one", L"deflated.txt", false), 0);
  EXPECT_EQ(ReadAll(t / "one/deflated.txt"), expected);
}

// Data that ends before the size the archive announces is damage, never a
// clean end of the entry.
TEST(ZipReaderTest, EntryDataShorterThanItsSizeIsAnError) {
  TestFolder t;
  RawEntry short_entry{"short.txt", "0123456789", 0};
  short_entry.declared_size = 100;
  const fs::path path = WriteRawZip(t, "short.zip", {short_entry, {"next.txt", "fine"}});
  UnZip zip;
  zip.SetLogCallback([](const std::wstring&) {});
  ASSERT_EQ(zip.Init(path, kCp866, 0), 0);
  std::vector<unsigned char> bytes;
  EXPECT_EQ(zip.Extract(bytes, L"short.txt"), -1);
  EXPECT_EQ(zip.Extract(t / "out", L"short.txt"), -1);

  StreamData quiet = zip.Extract(L"short.txt", false);
  std::string got;
  char c;
  while (quiet.stream->get(c)) got += c;
  EXPECT_EQ(got, "0123456789");
  EXPECT_TRUE(quiet.stream->bad()) << "the short end is an error, not the end of the file";

  StreamData loud = zip.Extract(L"short.txt", false);
  loud.stream->exceptions(std::ios::badbit);
  EXPECT_EQ(ThrownBy([&] { ReadStream(*loud.stream); }),
            std::make_pair(std::wstring(L"Ошибка при чтении Zip файла из потока код ошибки: -1"), -1));
  // The reader is free again.
  EXPECT_EQ(zip.Extract(bytes, L"next.txt"), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "fine");
}

}  // namespace
}  // namespace vuri
