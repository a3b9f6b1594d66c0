// Command-line front of the file services for the Python interop checks:
//   walk <folder> <name-expression>      entries (recursive, any kind) whose
//                                        name matches, one full path a line
//   zlib-compress <in> <out> <level>     zlib format
//   zlib-decompress <in> <out>
//   gzip-file <in> <out> <level>         gzip file through zlib's gz calls
//   gzip-stream <in> <out> <option>      gzip through the output manager
//   gunzip-stream <in> <out>             gzip through the input manager

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/codecs/exception.h"
#include "base/files/folder_walk.h"
#include "base/files/gzip.h"
#include "base/files/path.h"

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

int Run(const std::vector<std::string>& args) {
  using namespace vuri;
  const std::string& command = args.at(0);
  if (command == "walk") {
    const std::wstring expression = boost::filesystem::path(args.at(2)).wstring();
    filesystem::detail::IterateFilesImpl(args.at(1), StringView(expression), filesystem::RegExpType::FileName,
                                         boost::filesystem::type_unknown, true, false,
                                         [](const boost::filesystem::path& entry) {
                                           std::cout << entry.string() << '\n';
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
  std::cerr << "unknown command " << command << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const vuri::Exception& e) {
    std::cerr << boost::filesystem::path(e.ErrorMessage()).string() << '\n';
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return 1;
}
