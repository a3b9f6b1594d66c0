#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/path.h"
#include "base/files/test_folder.h"
#include "base/files/zip.h"
#include "base/http/rpc_file.h"

namespace vuri {
namespace {

namespace fs = boost::filesystem;
using filesystem::testing::ReadAll;
using filesystem::testing::TestFolder;

const auto kWriterCp866 = Zip::NameCoding::Cp866;
const auto kBest = Zip::CompressionLevel::BestCompression;

std::vector<unsigned char> WriterBytes(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

std::wstring WriterMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"<no exception>";
}

TEST(ZipWriterTest, InitResults) {
  TestFolder t;
  const fs::path existing = t.Write("existing.zip", "not a zip");
  Zip zip;
  EXPECT_EQ(zip.Init(existing, kWriterCp866, kBest, false), 3);
  EXPECT_EQ(zip.Init(t / "none.zip", true, kWriterCp866, kBest, false), 1);
  EXPECT_EQ(zip.Init(t / "missing/a.zip", kWriterCp866, kBest, false), 1);
  EXPECT_FALSE(fs::exists(t / "missing"));
  // A file that is no archive gives no names, and minizip refuses it.
  EXPECT_EQ(zip.Init(existing, true, kWriterCp866, kBest, false), -1);
  EXPECT_EQ(ReadAll(existing), "not a zip");

  EXPECT_EQ(zip.Init(t / "new.zip", kWriterCp866, kBest, false), 0);
  EXPECT_EQ(zip.Init(t / "other.zip", kWriterCp866, kBest, false), 1);
  EXPECT_EQ(zip.Close(), 0);
  EXPECT_EQ(zip.Close(), 1);
  EXPECT_EQ(zip.Add(WriterBytes("x"), L"a", DateTime()), 1);
}

TEST(ZipWriterTest, NamesAreNormalisedAndUnique) {
  std::vector<unsigned char> target;
  Zip zip;
  ASSERT_EQ(zip.Init(target, kWriterCp866, kBest, true), 0);
  EXPECT_EQ(zip.Add(WriterBytes("one"), L"dir/a.txt", DateTime()), 0);
  const wchar_t* same[] = {L"dir\\a.txt", L"/dir//a.txt", L"\\\\dir\\\\a.txt"};
  for (const wchar_t* name : same) {
    EXPECT_EQ(zip.Add(WriterBytes("two"), name, DateTime()), 3) << fs::path(name);
  }
  EXPECT_TRUE(zip.HasItem(L"/dir\\a.txt"));
  EXPECT_EQ(zip.AddEmptyDir(L"empty", DateTime()), 0);
  EXPECT_TRUE(zip.HasDir(L"empty"));
  EXPECT_TRUE(zip.HasDir(L"empty/"));
  EXPECT_EQ(zip.Add(WriterBytes("x"), L"empty/", DateTime()), 3);
  EXPECT_EQ(zip.AddEmptyDir(L"empty/", DateTime()), 3);
  EXPECT_EQ(zip.Add(std::vector<unsigned char>(), L"nothing", DateTime()), 1);
  EXPECT_FALSE(zip.HasItem(L"nothing"));
  EXPECT_TRUE(target.empty());
  EXPECT_EQ(zip.Close(), 0);
  ASSERT_GE(target.size(), 4u);
  EXPECT_EQ(std::string(target.begin(), target.begin() + 4), std::string("PK\x03\x04"));
}

TEST(ZipWriterTest, SourcesThatFail) {
  TestFolder t;
  Zip zip;
  ASSERT_EQ(zip.Init(t / "a.zip", kWriterCp866, kBest, false), 0);
  EXPECT_EQ(zip.Add(t / "none", L"none", DateTime()), 1);
  std::istringstream failed("data");
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(zip.Add(failed, L"failed", DateTime()), 1);
  EXPECT_FALSE(zip.HasItem(L"failed"));
  std::istringstream fine("data");
  EXPECT_EQ(zip.Add(fine, L"fine", DateTime()), 0);
  RpcFile file;
  file.SetStream(nullptr);
  EXPECT_EQ(zip.Add(file, L"no stream", DateTime()), 1);
  EXPECT_EQ(zip.Close(), 0);
}

TEST(ZipWriterTest, StreamDataFailures) {
  std::vector<unsigned char> target;
  Zip zip;
  StreamData data;
  data.stream = std::make_shared<std::istringstream>("abc");
  EXPECT_EQ(WriterMessageOf([&] { zip.Add(data, L"a", DateTime()); }), L"Нет открытого Zip файла.");
  ASSERT_EQ(zip.Init(target, kWriterCp866, kBest, false), 0);
  EXPECT_EQ(WriterMessageOf([&] { zip.Add(data, L"a", DateTime()); }),
            L"В структуре данных для добавления Zip архив установлены нулевые значения для сжатого и несжатого "
            L"размеров");
  data.uncompressed_size = 10;  // more than the stream holds
  EXPECT_EQ(WriterMessageOf([&] { zip.Add(data, L"a", DateTime()); }),
            L"Ошибка при добавлении файла в Zip архив. Код ошибки: 1");
  EXPECT_FALSE(zip.HasItem(L"a"));
  data.stream = std::make_shared<std::istringstream>("abc");
  data.uncompressed_size = 3;
  zip.Add(data, L"a", DateTime());
  EXPECT_TRUE(zip.HasItem(L"a"));
  EXPECT_NE(WriterMessageOf([&] { zip.Add(data, L"a", DateTime()); }), L"<no exception>");
  EXPECT_EQ(zip.Close(), 0);
}

TEST(ZipWriterTest, UnencodableNameIsRefused) {
  std::vector<unsigned char> target;
  Zip zip;
  ASSERT_EQ(zip.Init(target, kWriterCp866, kBest, false), 0);
  std::istringstream in("x");
  EXPECT_EQ(WriterMessageOf([&] { zip.Add(in, L"日本.txt", DateTime()); }),
            L"Не удалось преобразовать имя упаковываемого файла \"日本.txt\" в кодировку CP866. Файл не может быть "
            L"добавлен в архив.");
  EXPECT_FALSE(zip.HasItem(L"日本.txt"));
  EXPECT_EQ(zip.Close(), 0);
}

TEST(ZipWriterTest, StreamTargetDestroyedBeforeClose) {
  Zip zip;
  {
    auto stream = std::make_unique<std::ostringstream>();
    ASSERT_EQ(zip.Init(*stream, kWriterCp866, kBest, false), 0);
    EXPECT_EQ(zip.Add(WriterBytes("data"), L"a", DateTime()), 0);
  }
  EXPECT_LT(zip.Close(), 0);

  std::ostringstream kept;
  kept << "prefix";
  Zip second;
  ASSERT_EQ(second.Init(kept, 0ul, kWriterCp866, kBest, false), 0);
  EXPECT_EQ(second.Add(WriterBytes("data"), L"a", DateTime()), 0);
  EXPECT_EQ(second.Close(), 0);
  EXPECT_EQ(kept.str().substr(0, 10), std::string("prefixPK\x03\x04"));
}

TEST(ZipWriterTest, AppendKeepsTheNames) {
  TestFolder t;
  {
    Zip zip;
    ASSERT_EQ(zip.Init(t / "a.zip", kWriterCp866, kBest, false), 0);
    EXPECT_EQ(zip.Add(WriterBytes("one"), L"Папка/первый.txt", DateTime()), 0);
    EXPECT_EQ(zip.Close(), 0);
  }
  Zip zip;
  ASSERT_EQ(zip.Init(t / "a.zip", true, kWriterCp866, kBest, false), 0);
  EXPECT_TRUE(zip.HasItem(L"Папка/первый.txt"));
  EXPECT_EQ(zip.Add(WriterBytes("again"), L"Папка\\первый.txt", DateTime()), 3);
  EXPECT_EQ(zip.Add(WriterBytes("two"), L"второй.txt", DateTime()), 0);
  EXPECT_EQ(zip.Close(), 0);
}

}  // namespace
}  // namespace vuri
