#pragma once

// One file of a transfer, named by a path and the transfer's base folder.
// File derives the absolute path, name, folder, path relative to the base
// and absolute base once, at construction; FileReader adds block reads for
// the sending side, FileWriter block writes for the receiving side. Nothing
// here throws: failures show as IsValid() false and false or empty results.
//
// Readers and writers own their open descriptor and are moved, never
// copied. One thread uses an object at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vuri {
namespace farhand {
namespace files {

class File {
 public:
  File(const std::string& path, const std::string& base);
  virtual ~File() = default;
  File(File&&) = default;
  File& operator=(File&&) = default;

  const std::string& GetAbsolutePath() const { return mAbsolutePath; }
  const std::string& GetFileName() const { return mFileName; }
  const std::string& GetDirectory() const { return mDirectory; }
  const std::string& GetRelativePath() const { return mRelativePath; }
  const std::string& GetBasePath() const { return mBasePath; }
  // Something is at the absolute path itself: a link, dangling or not,
  // counts, so that a received file never lands through one unnoticed.
  bool Exists() const;
  bool IsValid() const { return !mError; }

 protected:
  bool mError = true;
  std::string mAbsolutePath;
  std::string mFileName;
  std::string mDirectory;
  std::string mRelativePath;
  std::string mBasePath;
};

// Reads a file block by block. A read error is reported as such, never as
// the end of the file.
class FileReader : public File {
 public:
  FileReader(const std::string& path, const std::string& base);
  ~FileReader() override;
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;

  bool Open();
  bool IsOpen() const { return mOpened; }
  // Up to `n` bytes from the current position; fewer only at the end of the
  // file. Nothing when the system reports a read error.
  std::optional<std::vector<std::uint8_t>> Read(std::size_t n);
  // A read wanted more bytes than were left.
  bool IsEof() const { return mEof; }

 private:
  void Close();
  int mFd = -1;
  bool mOpened = false;
  bool mEof = false;
};

// Writes a received file. Open creates the missing folders, creates or
// truncates the file without following a link at its last element, and
// gives it the received bits masked to rwx for user, group and others.
class FileWriter : public File {
 public:
  FileWriter(const std::string& path, std::uint16_t perms, const std::string& base);
  ~FileWriter() override;
  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&& other) noexcept;

  bool Open();
  bool IsOpen() const { return mOpened; }
  // Appends all bytes; false once any write failed.
  bool Write(const std::vector<std::uint8_t>& data);
  std::uint16_t GetPerms() const { return mPerms; }

 private:
  void Close();
  int mFd = -1;
  std::uint16_t mPerms = 0;
  bool mOpened = false;
  bool mFailed = false;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
