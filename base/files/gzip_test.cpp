#include "base/files/gzip.h"

#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/files/test_folder.h"

namespace vuri {
namespace gz {
namespace {

namespace fs = boost::filesystem;
using filesystem::testing::ReadAll;
using filesystem::testing::TestFolder;

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string result(n, '\0');
  for (char& c : result) c = static_cast<char>(random());
  return result;
}

std::wstring MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"<no exception>";
}

TEST(GzipTest, EmptyBuffersStayEmpty) {
  EXPECT_EQ(Compress(std::string(), Zip::CompressionLevel::BestCompression), "");
  EXPECT_EQ(Decompress(std::string()), "");
  std::string target = "kept";
  StlContainerAllocator<std::string> out(target);
  EXPECT_TRUE(Compress(out, ArrayView<char>(), Zip::CompressionLevel::DefaultCompression).empty());
  EXPECT_EQ(target, "kept");
}

TEST(GzipTest, RoundTripAtEveryLevel) {
  const std::string inputs[] = {"a", std::string(100000, 'z'), RandomBytes(70000, 1),
                                "Текст в UTF-8, повторяемый. Текст в UTF-8, повторяемый."};
  for (int level = -1; level <= 9; ++level) {
    for (const std::string& input : inputs) {
      const std::string packed = Compress(input, static_cast<Zip::CompressionLevel>(level));
      ASSERT_FALSE(packed.empty());
      EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78) << "level " << level;
      EXPECT_EQ(Decompress(packed), input) << "level " << level << ", size " << input.size();
    }
  }
}

TEST(GzipTest, FormsAgree) {
  const std::string input(5000, 'q');
  const std::vector<unsigned char> bytes(input.begin(), input.end());
  const auto level = Zip::CompressionLevel::BestSpeed;
  const std::vector<unsigned char> a = Compress(bytes, level);
  const std::vector<unsigned char> b = Compress(bytes.data(), bytes.size(), level);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Decompress(a), bytes);
  EXPECT_EQ(Decompress(a.data(), a.size()), bytes);

  // The allocator form appends behind what the container had.
  std::string target = "head:";
  StlContainerAllocator<std::string> out(target);
  const BinaryStringView view = Compress(out, ArrayView<unsigned char>(const_cast<unsigned char*>(bytes.data()),
                                                                       bytes.size()),
                                         level);
  EXPECT_EQ(target.size(), 5 + a.size());
  EXPECT_EQ(std::string(view.data(), view.size()), std::string(a.begin(), a.end()));

  std::vector<char> dest(CompressMaxSize(input.size()));
  const std::size_t n = Compress(dest.data(), input.data(), input.size());
  EXPECT_EQ(Decompress(std::string(dest.data(), n)), input);
  EXPECT_EQ(Compress(input, Zip::CompressionLevel::BestCompression), std::string(dest.data(), n));
}

TEST(GzipTest, DamagedInput) {
  const std::string packed = Compress(std::string(1000, 'x'), Zip::CompressionLevel::DefaultCompression);
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"random bytes", RandomBytes(300, 7)},
      {"truncated", packed.substr(0, packed.size() / 2)},
      {"bad check value", packed.substr(0, packed.size() - 1) + static_cast<char>(packed.back() ^ 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf([&] { Decompress(c.input); }), L"The compressed data is damaged") << c.name;
  }
}

TEST(GzipTest, CompressToFile) {
  TestFolder t;
  const std::string name = (t / "data.gz").string();
  CompressToFile(name, std::string("hello, gzip"), Zip::CompressionLevel::BestCompression);
  const std::string written = ReadAll(name);
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(written[0]), 0x1F);
  EXPECT_EQ(static_cast<unsigned char>(written[1]), 0x8B);

  std::istringstream source(written);
  CompressionManager<StreamDirection::Input, CompressionDirection::Decompress> manager(source, {});
  std::stringstream plain;
  plain << manager.Data().rdbuf();
  EXPECT_EQ(plain.str(), "hello, gzip");

  const std::string missing = (t / "none/data.gz").string();
  EXPECT_EQ(MessageOf([&] { CompressToFile(missing, std::string("x"), Zip::CompressionLevel::BestSpeed); }),
            L"gzopen of \"" + fs::path(missing).wstring() + L"\" failed.");
}

TEST(GzipTest, StreamManagers) {
  const std::string input = std::string(20000, 'm') + RandomBytes(3000, 3);
  std::ostringstream gzipped;
  {
    CompressionManager<StreamDirection::Output, CompressionDirection::Compress> manager(gzipped, {2});
    manager.Data() << input;
    manager.Data().flush();
  }
  const std::string packed = gzipped.str();
  ASSERT_GT(packed.size(), 10u);
  EXPECT_EQ(packed.substr(0, 3), std::string("\x1F\x8B\x08"));

  std::ostringstream restored;
  {
    CompressionManager<StreamDirection::Output, CompressionDirection::Decompress> manager(restored, {});
    manager.Data() << packed;
  }
  EXPECT_EQ(restored.str(), input);

  std::istringstream source(input);
  CompressionManager<StreamDirection::Input, CompressionDirection::Compress> reader(source, {1});
  std::ostringstream read_packed;
  read_packed << reader.Data().rdbuf();
  std::istringstream again(read_packed.str());
  CompressionManager<StreamDirection::Input, CompressionDirection::Decompress> inflater(again, {});
  std::ostringstream plain;
  plain << inflater.Data().rdbuf();
  EXPECT_EQ(plain.str(), input);
}

}  // namespace
}  // namespace gz
}  // namespace vuri
