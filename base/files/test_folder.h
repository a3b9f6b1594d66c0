#pragma once

// A fresh folder under the system temporary folder for one test, removed
// with everything in it when the fixture goes away.

#include <fstream>
#include <string>

#include <boost/filesystem.hpp>

namespace vuri {
namespace filesystem {
namespace testing {

class TestFolder {
 public:
  TestFolder()
      : path_(boost::filesystem::temp_directory_path() /
              boost::filesystem::unique_path("kovu-files-%%%%-%%%%-%%%%-%%%%")) {
    boost::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    boost::system::error_code ec;
    boost::filesystem::permissions(path_, boost::filesystem::all_all, ec);
    boost::filesystem::remove_all(path_, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const boost::filesystem::path& path() const { return path_; }
  boost::filesystem::path operator/(const boost::filesystem::path& rest) const { return path_ / rest; }

  // Writes `content` to the file `name` below the folder, creating folders
  // on the way.
  boost::filesystem::path Write(const boost::filesystem::path& name, const std::string& content = "x") const {
    const boost::filesystem::path file = path_ / name;
    boost::filesystem::create_directories(file.parent_path());
    std::ofstream out(file.string(), std::ios::binary);
    out << content;
    return file;
  }

 private:
  boost::filesystem::path path_;
};

inline std::string ReadAll(const boost::filesystem::path& file) {
  std::ifstream in(file.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing
}  // namespace filesystem
}  // namespace vuri
