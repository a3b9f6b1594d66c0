#pragma once

// A uniquely named folder under /tmp for one test, removed with its
// contents when the object goes.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vuri {
namespace farhand {
namespace files {
namespace testing {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/fh-files-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ec;
    // Read-only received files and folders must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink()) ::chmod(it->path().c_str(), it->is_directory() ? 0700 : 0600);
    }
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes a file (making its folders) and returns its full path.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    const std::string full = *this / relative;
    std::filesystem::create_directories(std::filesystem::u8path(full).parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

 private:
  std::string path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing
}  // namespace files
}  // namespace farhand
}  // namespace vuri
