// Probe for http_texts_interop_test.py. Each input line is a command, a tab
// and a UTF-8 argument; each output line the answer in UTF-8:
//   cd <name>   -> ContentDispositionText("attachment", name)
//   fn <value>  -> FileNameOfContentDisposition(value)
//   sc <name>=<value> -> SetCookieText(name, value) with Max-Age 60 and
//                        Secure, or "error" when it is refused
#include <iostream>
#include <string>

#include "base/codecs/exception.h"
#include "base/codecs/utf8_basic.h"
#include "base/http/http_texts.h"
#include "base/strings/allocator.h"
#include "base/strings/stringify.h"

namespace {

std::wstring Wide(const std::string& bytes) {
  std::wstring out;
  vuri::StlContainerAllocator<std::wstring> a(out);
  vuri::detail::WriteDecodedUtf8(a, vuri::BinaryStringView(bytes.data(), bytes.size()));
  return out;
}

std::string Utf8(const std::wstring& text) {
  std::string out;
  vuri::detail::AppendUtf8Replacing(vuri::StringView(text), out);
  return out;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string command = line.substr(0, 2);
    const std::wstring argument = Wide(line.size() > 3 ? line.substr(3) : std::string());
    if (command == "cd") {
      std::cout << Utf8(vuri::ContentDispositionText(L"attachment", argument)) << '\n';
    } else if (command == "fn") {
      std::cout << Utf8(vuri::FileNameOfContentDisposition(argument)) << '\n';
    } else {
      const size_t eq = argument.find(L'=');
      try {
        vuri::CookieAttributes attributes;
        attributes.max_age = 60;
        attributes.secure = true;
        std::cout << Utf8(vuri::SetCookieText(argument.substr(0, eq), argument.substr(eq + 1), attributes)) << '\n';
      } catch (const vuri::Exception&) {
        std::cout << "error\n";
      }
    }
  }
  return 0;
}
