// An ini file held in memory: sections in square brackets, key=value lines,
// whole-line comments starting with "#" or ";". Read in UTF-8 (with or
// without a byte-order mark) or CP1251, detected; written back whole in the
// parser's encoding. Not thread-safe.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "base/codecs/encoding.h"
#include "base/export.h"

namespace vuri {

class VURI_EXPORT IniParser {
 public:
  class Impl;

  // Reads the file when it exists; writes back in the detected encoding, or
  // CP1251 when there was no file to read.
  IniParser(const std::wstring& path, bool auto_write);
  // The same, but always writes back in `encoding`.
  IniParser(const std::wstring& path, Encoding::Type encoding, bool auto_write);
  // Reads a stream; such a parser has no file and writes UTF-8.
  IniParser(std::istream& stream, boost::optional<Encoding::Type> encoding);
  IniParser(const IniParser& other);
  IniParser& operator=(const IniParser& other) = delete;
  ~IniParser();

  // Full keys are "section.key"; see the key resolution in the .cpp.
  std::wstring ValueString(const std::wstring& key) const;
  std::wstring ValueString(const std::wstring& key, const std::wstring& default_value) const;
  bool ValueBool(const std::wstring& key) const;
  bool ValueBool(const std::wstring& key, bool default_value) const;
  int ValueInt(const std::wstring& key) const;
  int ValueInt(const std::wstring& key, int default_value) const;
  unsigned long ValueSizeT(const std::wstring& key) const;
  unsigned long ValueSizeT(const std::wstring& key, unsigned long default_value) const;
  double ValueDouble(const std::wstring& key) const;
  double ValueDouble(const std::wstring& key, double default_value) const;
  bool CheckKey(const std::wstring& key) const;
  bool IsBranch(const std::wstring& section) const;
  unsigned long SectionsList(std::vector<std::wstring>& out) const;
  unsigned long SectionValuesList(const std::wstring& section, std::vector<std::wstring>& out) const;

  // The full key is trimmed as a whole and split at its last dot; section,
  // key and value are stored as given (the file trims them when it is read
  // again). False when the value was refused (a key or value that cannot be
  // written as one line of the file, or a name that the file would read as
  // another existing name) or anything failed, the automatic write
  // included. Never throws.
  bool SetValue(const std::wstring& key, bool value);
  bool SetValue(const std::wstring& key, int value);
  bool SetValue(const std::wstring& key, unsigned long value);
  bool SetValue(const std::wstring& key, double value);
  bool SetValue(const std::wstring& key, const wchar_t* value);
  bool SetValue(const std::wstring& key, const std::wstring& value);
  void RemoveKey(const std::wstring& key);
  void RemoveSection(const std::wstring& section);
  void RemoveNode(const std::wstring& name);
  void Clear();

  // Writes the whole model: the text is encoded first, written to a
  // temporary file beside the target and renamed over it, so a failed write
  // leaves the old file as it was. A path that is a symbolic link is
  // followed: the file it names is replaced and the link stays. Throws on
  // failure.
  void WriteChanges();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vuri
