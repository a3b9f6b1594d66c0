#include "base/files/file_operations.h"

#include <sys/stat.h>

#include <vector>

#include <boost/filesystem/operations.hpp>

#include "base/codecs/encoding.h"
#include "base/codecs/throw_helpers.h"
#include "base/files/file_status.h"
#include "base/files/folder_walk.h"
#include "base/files/path.h"

namespace vuri {
namespace filesystem {

namespace fs = boost::filesystem;

namespace {

std::wstring ErrorText(const boost::system::error_code& ec) {
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  const std::string message = ec.message();
  DecodeString(out, message.data(), message.size(), Encoding::UTF8, ExceptionThrowPolicy{});
  return text;
}

std::wstring WhatText(const std::exception& e) { return DecodeExceptionMessage(BinaryStringView(e.what())); }

template <class Stream>
void OpenStream(Stream& stream, const fs::path& path, std::ios_base::openmode mode) {
  const std::string name = detail::EncodeFileName(ToUniversalSeparators(path));
  if (stream.rdbuf()->is_open() || !stream.rdbuf()->open(name, mode)) {
    stream.setstate(std::ios_base::failbit);
    return;
  }
  stream.clear();
}

// Absolute, universal, one trailing separator dropped, universal again.
fs::path PrepareLinkPath(const fs::path& path) {
  std::wstring text = AbsolutePath(path);
  if (!text.empty() && (text.back() == L'/' || text.back() == L'\\')) text.pop_back();
  return Translate2UNC(fs::path(text));
}

}  // namespace

bool CreateDir(const fs::path& folder) {
  if (folder.empty() || FileExist(folder)) return true;
  boost::system::error_code ec;
  fs::create_directories(Translate2UNC(folder), ec);
  return FileExist(folder);
}

bool CreateDirByFileName(const fs::path& file) {
  const fs::path parent = Translate2UNC(file).parent_path();
  if (parent.empty() || FileExist(parent)) return true;
  fs::create_directories(parent);
  return FileExist(parent);
}

bool DeleteDir(const fs::path& folder, boost::system::error_code& ec) {
  if (!FileExist(folder)) return true;
  const fs::path unc = Translate2UNC(folder);
  fs::remove_all(unc, ec);
  if (ec) return false;
  return !FileExist(unc);
}

bool DeleteDir(const fs::path& folder) {
  boost::system::error_code ec;
  try {
    return DeleteDir(folder, ec);
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

bool DeleteDirOrThrow(const fs::path& folder) {
  if (!FileExist(folder)) return true;
  try {
    const fs::path unc = Translate2UNC(folder);
    boost::system::error_code ec;
    fs::remove_all(unc, ec);
    if (!ec) return !FileExist(unc);
    vuri::detail::ThrowError(L"Ошибка файловой системы: %1%", ErrorText(ec));
  } catch (const fs::filesystem_error& e) {
    vuri::detail::ThrowError(L"Ошибка файловой системы: %1%", WhatText(e));
  }
}

bool DeleteDirectoryForce(const fs::path& folder) {
  if (!FileExist(folder)) return true;
  std::vector<fs::path> files;
  ListFiles(folder, files, std::wstring(), fs::regular_file, true);
  try {
    for (const fs::path& file : files) ::chmod(file.c_str(), 0777);
  } catch (const fs::filesystem_error&) {
    return false;
  }
  const fs::path unc = Translate2UNC(folder);
  boost::system::error_code ec;
  fs::remove_all(unc, ec);
  if (ec) return false;
  return !FileExist(unc);
}

bool FileDelete(const fs::path& path, boost::system::error_code* ec) {
  const fs::path unc = Translate2UNC(path);
  boost::system::error_code code;
  const fs::file_status status = fs::status(unc, code);
  if (code || status.type() <= fs::file_not_found) return true;
  fs::remove(unc, code);
  if (code) {
    if (ec) *ec = code;
    return false;
  }
  return true;
}

bool FileDeleteForce(const fs::path& path) {
  ::chmod(path.c_str(), 0777);
  return FileDelete(path);
}

std::size_t FileDeleteByMask(const fs::path& folder, const std::wstring& extensions, bool recursive) {
  std::vector<fs::path> entries;
  try {
    ListFiles(folder, entries, extensions, fs::type_unknown, recursive);
  } catch (const fs::filesystem_error&) {
    vuri::detail::ThrowError(L"Ошибка при удалении файла");
  }
  std::size_t count = 0;
  for (const fs::path& entry : entries) {
    boost::system::error_code ec;
    fs::remove_all(entry, ec);
    if (ec) vuri::detail::ThrowError(L"Ошибка при удалении файла: %1%", ErrorText(ec));
    ++count;
  }
  return count;
}

bool Rename(const fs::path& new_path, const fs::path& old_path) {
  boost::system::error_code ec;
  return Rename(new_path, old_path, ec);
}

bool Rename(const fs::path& new_path, const fs::path& old_path, boost::system::error_code& ec) {
  fs::rename(Translate2UNC(old_path), Translate2UNC(new_path), ec);
  return !ec;
}

bool CopyFileUtil(const fs::path& destination, const fs::path& source, bool overwrite) {
  if (!FileExist(source)) return false;
  if (FileExist(destination)) {
    if (!overwrite || !FileDelete(destination)) return false;
  }
  try {
    fs::copy_file(Translate2UNC(source), Translate2UNC(destination), fs::copy_option::fail_if_exists);
  } catch (const fs::filesystem_error&) {
    return false;
  }
  return true;
}

bool CopyDirectory(const fs::path& destination, const fs::path& source, bool overwrite) {
  const fs::path source_unc = Translate2UNC(source);
  const std::wstring source_text = PathStr(source_unc);
  const fs::path destination_unc = Translate2UNC(destination);
  try {
    std::vector<fs::path> files;
    ListFiles(source_unc, files, std::wstring(), fs::regular_file, true);
    for (const fs::path& file : files) {
      const std::wstring text = ToUniversalSeparators(file);
      const fs::path target = Translate2UNC(destination_unc / fs::path(text.substr(source_text.size())));
      if (FileExist(target)) {
        if (!overwrite) continue;
        fs::remove(target);
      }
      CreateDirByFileName(target);
      fs::copy_file(file, target, fs::copy_option::fail_if_exists);
    }
  } catch (const fs::filesystem_error&) {
    return false;
  }
  return true;
}

void CreateSymlink(const fs::path& target, const fs::path& link) {
  const fs::path prepared_target = PrepareLinkPath(target);
  const fs::path prepared_link = PrepareLinkPath(link);
  if (!FileExist(prepared_target)) {
    vuri::detail::ThrowError(L"Ошибка создания симлинка: файловый объект %1% не существует", PathStr(prepared_target));
  }
  try {
    if (FileExist(prepared_link)) {
      fs::remove(prepared_link);
    } else if (fs::symlink_status(prepared_link).type() == fs::symlink_file) {
      fs::remove(prepared_link);
    }
    if (fs::is_directory(prepared_target)) {
      fs::create_directory_symlink(prepared_target, prepared_link);
    } else {
      fs::create_symlink(prepared_target, prepared_link);
    }
  } catch (const fs::filesystem_error& e) {
    vuri::detail::ThrowFormattedError(L"Ошибка создания симлинка %1% на объект файловой системы %2%: %3%",
                                      PathStr(prepared_link), PathStr(prepared_target), WhatText(e));
  }
}

bool CreateEmptyFile(const fs::path& path) {
  if (FileExist(path)) return true;
  if (!CreateDirByFileName(path)) return false;
  std::ofstream stream;
  OpenBinaryFile(stream, path);
  stream.close();
  return FileExist(path);
}

void OpenBinaryFile(std::ofstream& stream, const fs::path& path) {
  OpenStream(stream, path, std::ios_base::out | std::ios_base::binary);
}

void OpenBinaryFileForAppend(std::ofstream& stream, const fs::path& path) {
  OpenStream(stream, path, std::ios_base::out | std::ios_base::app | std::ios_base::binary);
}

void OpenBinaryFile(std::ifstream& stream, const fs::path& path) {
  OpenStream(stream, path, std::ios_base::in | std::ios_base::binary);
}

void OpenFile(std::fstream& stream, const fs::path& path, unsigned int mode) {
  OpenStream(stream, path, static_cast<std::ios_base::openmode>(mode));
}

}  // namespace filesystem
}  // namespace vuri
