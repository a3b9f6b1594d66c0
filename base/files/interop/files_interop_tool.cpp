// Command-line front of the file services for the Python interop checks.
//   batch <commands-file>                runs many commands in one process
//                                        (see RunBatch)
//   walk <folder> <name-expression>      entries (recursive, any kind) whose
//                                        name matches, one full path a line
//   zlib-compress <in> <out> <level>     zlib format
//   zlib-decompress <in> <out>
//   gzip-file <in> <out> <level>         gzip file through zlib's gz calls
//   gzip-stream <in> <out> <option>      gzip through the output manager
//   gunzip-stream <in> <out>             gzip through the input manager
//   zip-folder <out.zip> <folder> <level> [cp1251]
//                                        every file of the folder under its
//                                        relative name, plus an empty folder
//   zip-raw <out.zip> <stored-file> <deflated-file>
//                                        raw copies: "stored.bin" as stored
//                                        bytes (method 0), "deflated.bin" as
//                                        raw deflate (method 8)
//   unzip-list <in.zip> <decoding>       entry names in index order, one a
//                                        line (UTF-8); decoding 0 CP866,
//                                        1 CP1251, 2 detect, 3 UTF-8
//   unzip-all <in.zip> <folder> <decoding>
//                                        every entry into the folder
//   zip-recopy <in.zip> <out.zip> <decoding>
//                                        every file entry copied raw, as
//                                        stored, into a new archive (CP866
//                                        names); empty stored entries are
//                                        left out

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/files/folder_walk.h"
#include "base/files/gzip.h"
#include "base/files/path.h"
#include "base/files/unzip.h"
#include "base/files/zip.h"

#include <zlib.h>

namespace {

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& name, const std::string& content) {
  std::ofstream out(name, std::ios::binary);
  out << content;
}

int Run(const std::vector<std::string>& args, std::ostream& out) {
  using namespace vuri;
  const std::string& command = args.at(0);
  if (command == "walk") {
    const std::wstring expression = boost::filesystem::path(args.at(2)).wstring();
    filesystem::detail::IterateFilesImpl(args.at(1), StringView(expression), filesystem::RegExpType::FileName,
                                         boost::filesystem::type_unknown, true, false,
                                         [&out](const boost::filesystem::path& entry) {
                                           out << entry.string() << '\n';
                                           return true;
                                         });
    return 0;
  }
  if (command == "zlib-compress") {
    WriteFile(args.at(2), gz::Compress(ReadFile(args.at(1)), static_cast<Zip::CompressionLevel>(std::stoi(args.at(3)))));
    return 0;
  }
  if (command == "zlib-decompress") {
    WriteFile(args.at(2), gz::Decompress(ReadFile(args.at(1))));
    return 0;
  }
  if (command == "gzip-file") {
    gz::CompressToFile(args.at(2), ReadFile(args.at(1)), static_cast<Zip::CompressionLevel>(std::stoi(args.at(3))));
    return 0;
  }
  if (command == "gzip-stream") {
    std::ofstream out(args.at(2), std::ios::binary);
    gz::CompressionManager<gz::StreamDirection::Output, gz::CompressionDirection::Compress> manager(
        out, {std::stoi(args.at(3))});
    manager.Data() << ReadFile(args.at(1));
    return 0;
  }
  if (command == "gunzip-stream") {
    std::ifstream in(args.at(1), std::ios::binary);
    gz::CompressionManager<gz::StreamDirection::Input, gz::CompressionDirection::Decompress> manager(in, {});
    std::ostringstream plain;
    plain << manager.Data().rdbuf();
    WriteFile(args.at(2), plain.str());
    return 0;
  }
  if (command == "zip-folder") {
    Zip zip;
    const auto coding = args.size() > 4 && args[4] == "cp1251" ? Zip::NameCoding::Cp1251 : Zip::NameCoding::Cp866;
    if (int rc = zip.Init(args.at(1), coding, static_cast<Zip::CompressionLevel>(std::stoi(args.at(3))), false)) {
      return rc;
    }
    std::vector<boost::filesystem::path> files;
    filesystem::ListFiles(boost::filesystem::path(args.at(2)), files, std::wstring(), boost::filesystem::regular_file,
                          true);
    for (const auto& file : files) {
      const std::wstring name = filesystem::BuildRelativePath(file, boost::filesystem::path(args.at(2)));
      if (int rc = zip.Add(file, name, DateTime())) return rc;
    }
    if (int rc = zip.AddEmptyDir(L"пустая папка", DateTime(2020, 5, 6, 7, 8, 10))) return rc;
    return zip.Close();
  }
  if (command == "zip-raw") {
    Zip zip;
    if (int rc = zip.Init(args.at(1), Zip::NameCoding::Cp866, Zip::CompressionLevel::DefaultCompression, false)) {
      return rc;
    }
    const std::string stored = ReadFile(args.at(2));
    StreamData plain;
    plain.stream = std::make_shared<std::istringstream>(stored);
    plain.uncompressed_size = stored.size();
    plain.compressed_size = stored.size();
    plain.method = 0;
    plain.crc = crc32(0, reinterpret_cast<const Bytef*>(stored.data()), stored.size());
    zip.Add(plain, L"stored.bin", DateTime());

    const std::string source = ReadFile(args.at(3));
    std::string deflated(compressBound(source.size()) + 64, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
    z.avail_in = static_cast<uInt>(source.size());
    z.next_out = reinterpret_cast<Bytef*>(&deflated[0]);
    z.avail_out = static_cast<uInt>(deflated.size());
    deflate(&z, Z_FINISH);
    deflated.resize(z.total_out);
    deflateEnd(&z);
    StreamData packed;
    packed.stream = std::make_shared<std::istringstream>(deflated);
    packed.uncompressed_size = source.size();
    packed.compressed_size = deflated.size();
    packed.method = 8;
    packed.level = 9;
    packed.crc = crc32(0, reinterpret_cast<const Bytef*>(source.data()), source.size());
    zip.Add(packed, L"deflated.bin", DateTime());
    return zip.Close();
  }
  if (command == "unzip-list") {
    UnZip unzip;
    if (int rc = unzip.Init(args.at(1), static_cast<UnZip::NameDecoding>(std::stoi(args.at(2))), 0)) return rc;
    for (const std::wstring& name : unzip.ListFiles()) out << EncodeString(name, Encoding::UTF8) << '\n';
    return unzip.Close();
  }
  if (command == "unzip-all") {
    UnZip unzip;
    if (int rc = unzip.Init(args.at(1), static_cast<UnZip::NameDecoding>(std::stoi(args.at(3))), 0)) return rc;
    if (int rc = unzip.ExtractAll(args.at(2))) return rc;
    return unzip.Close();
  }
  if (command == "zip-recopy") {
    UnZip unzip;
    if (int rc = unzip.Init(args.at(1), static_cast<UnZip::NameDecoding>(std::stoi(args.at(3))), 0)) return rc;
    Zip zip;
    if (int rc = zip.Init(args.at(2), Zip::NameCoding::Cp866, Zip::CompressionLevel::DefaultCompression, false)) {
      return rc;
    }
    unzip.Extract([](const std::wstring& name) { return !detail::zip::EndsWithSlash(name); },
                  [&zip](StreamData& data, const std::wstring& name) {
                    // An empty stored entry has nothing to copy.
                    if (data.compressed_size != 0 || data.uncompressed_size != 0) zip.Add(data, name, DateTime());
                  },
                  true);
    if (int rc = zip.Close()) return rc;
    return unzip.Close();
  }
  std::cerr << "unknown command " << command << '\n';
  return 2;
}

// One command; failures are told on standard error and give 1.
int RunCatching(const std::vector<std::string>& args, std::ostream& out) {
  try {
    return Run(args, out);
  } catch (const vuri::Exception& e) {
    std::cerr << boost::filesystem::path(e.ErrorMessage()).string() << '\n';
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return 1;
}

// Runs the commands of a file, one a line: the file that receives the
// command's output, then the command and its arguments, all separated by
// tabs. Prints each command's result, one a line.
int RunBatch(const std::string& name) {
  std::ifstream commands(name);
  std::string line;
  while (std::getline(commands, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    std::ofstream out(fields.at(0), std::ios::binary);
    std::cout << RunCatching(std::vector<std::string>(fields.begin() + 1, fields.end()), out) << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "batch") return RunBatch(argv[2]);
  return RunCatching(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
