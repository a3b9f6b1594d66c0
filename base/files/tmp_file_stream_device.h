#pragma once

// A seekable byte device for Boost.Iostreams over a new, uniquely named file
// in the temporary folder. Copies share the file and one file position; the
// file is deleted when the last copy goes away. One device (with its copies)
// serves one thread at a time.

#include <ios>
#include <memory>
#include <string>

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/positioning.hpp>

#include "base/export.h"

namespace vuri {

class VURI_EXPORT TmpFileStreamDevice {
 public:
  using char_type = char;
  using category = boost::iostreams::seekable_device_tag;

  // The shared file: created exclusively with mode 0600, closed and deleted
  // when destroyed.
  struct VURI_EXPORT Impl {
    // A new file named by a random UUID in the temporary folder.
    Impl();
    // A new file at `file_path`; an existing object there (also a link) is
    // refused.
    explicit Impl(const std::string& file_path);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::string path;
    boost::iostreams::file_descriptor file;
  };

  // Creates and opens the file; raises vuri::Exception "Не удалось создать
  // временный файл ..." when that fails.
  TmpFileStreamDevice();

  // Up to n bytes at the shared position; -1 at the end of the file.
  std::streamsize read(char* buffer, std::streamsize n);
  // Writes n bytes; a short write returns its smaller count at once.
  std::streamsize write(const char* data, std::streamsize n);
  std::streampos seek(boost::iostreams::stream_offset offset, std::ios_base::seekdir way);
  bool is_open() const;
  std::string get_file_path() const;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace vuri
