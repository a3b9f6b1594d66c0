// Reads cluster descriptions from standard input, one per line, each written
// as hexadecimal code points separated by spaces (an empty line is the empty
// description), and prints for each "ok" followed by the parsed nodes (each
// node as code points joined by ',') or "error". The Python check compares
// this with its own JSON parser.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/http/cluster_endpoint.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::wstring text;
    std::istringstream codes(line);
    unsigned long code = 0;
    while (codes >> std::hex >> code) {
      text.push_back(static_cast<wchar_t>(code));
    }
    vuri::ClusterEndpoint endpoint;
    if (!vuri::ClusterEndpoint::Parse(text, nullptr, &endpoint)) {
      std::cout << "error\n";
      continue;
    }
    std::cout << "ok";
    for (const std::wstring& node : endpoint.GetNodes()) {
      std::cout << ' ';
      for (size_t i = 0; i < node.size(); ++i) {
        std::cout << (i ? "," : "") << std::hex << static_cast<unsigned long>(node[i]) << std::dec;
      }
    }
    std::cout << '\n';
  }
  return 0;
}
