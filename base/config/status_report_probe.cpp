// Test helper for the report interop check. Reads its cases from a file of
// lines whose text fields travel as hex of their UTF-8 bytes ("-" first, so
// that empty fields stay visible) and writes one report to standard output.
//   status_report_probe config|config-html <file>   lines "<key> <value> <kind>"
//   status_report_probe status|status-html <file>   lines "<name> <state> <error> <information> <kind>"
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/codecs/encoding.h"
#include "base/config/config.h"
#include "base/config/status_report.h"

namespace {

std::wstring Unhex(const std::string& field) {
  std::string bytes;
  for (std::size_t i = 1; i + 1 < field.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(field.substr(i, 2), nullptr, 16));
  }
  return vuri::DecodeString(bytes, vuri::Encoding::UTF8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  const std::string mode = argv[1];
  std::ifstream in(argv[2]);
  std::stringstream out;
  std::string line;
  if (mode == "config" || mode == "config-html") {
    vuri::ConfigParamMap params;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string key, value;
      int kind = 0;
      fields >> key >> value >> kind;
      params[Unhex(key)] = {Unhex(value), vuri::ToCloudConfigType(kind)};
    }
    vuri::FillConfig(params, true);
    if (mode == "config") {
      vuri::ConfigReportXML(out);
    } else {
      vuri::ConfigReportHTML(out);
    }
  } else if (mode == "status" || mode == "status-html") {
    vuri::CheckEventResult result;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name, error, information;
      int state = 0;
      vuri::CheckEventModule module;
      fields >> name >> state >> error >> information >> module.kind;
      module.name = Unhex(name);
      module.state = state != 0;
      module.error = Unhex(error);
      module.information = Unhex(information);
      result.state = result.state && module.state;
      result.modules.push_back(module);
    }
    if (mode == "status") {
      vuri::CheckEventReportXML(result, out);
    } else {
      vuri::CheckEventReportHTML(result, out);
    }
  } else {
    return 2;
  }
  std::cout << out.str();
  return std::cout.good() ? 0 : 1;
}
