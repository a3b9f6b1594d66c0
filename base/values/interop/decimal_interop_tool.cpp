// Helper of the decimal interop check. Reads one request per line from stdin
// and writes one answer line each:
//   parse <text> <precision>                          -> plain form
//   <add|sub|mul|div|mod> <a> <pa> <b> <pb> <scaling> <rounding>
//   rescale <a> <pa> <precision> <rounding>
//   fromdouble <hex float> <precision>
//   todouble <a>                                      -> "%a" of the double
// A decimal answer is its plain form followed by "/f" when its precision is
// fixed; an error gives "ERR" and the message.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "base/codecs/exception.h"
#include "base/values/decimal.h"

namespace {

vuri::Decimal Read(const std::string& text, int precision) {
  vuri::Decimal d{vuri::Decimal::DecimalPrecision(precision)};
  d.From(text);
  return d;
}

std::string Shown(const vuri::Decimal& d) { return d.ToByteString() + (d.Precision() >= 0 ? "/f" : ""); }

std::string Answer(const std::string& line) {
  std::istringstream in(line);
  std::string op;
  in >> op;
  if (op == "parse") {
    std::string text;
    int p;
    in >> text >> p;
    return Shown(Read(text, p));
  }
  if (op == "rescale") {
    std::string a;
    int pa, p, r;
    in >> a >> pa >> p >> r;
    vuri::Decimal d = Read(a, pa);
    d.SetPrecision(p, static_cast<vuri::DecimalRounding>(r));
    return Shown(d);
  }
  if (op == "fromdouble") {
    std::string hex;
    int p;
    in >> hex >> p;
    vuri::Decimal d{vuri::Decimal::DecimalPrecision(p)};
    d.From(std::strtod(hex.c_str(), nullptr));
    return Shown(d);
  }
  if (op == "todouble") {
    std::string a;
    in >> a;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", Read(a, -1).ToDouble());
    return buf;
  }
  std::string a, b;
  int pa, pb, s, r;
  in >> a >> pa >> b >> pb >> s >> r;
  const vuri::Decimal l = Read(a, pa);
  const vuri::Decimal rr = Read(b, pb);
  const auto scaling = static_cast<vuri::DecimalScaling>(s);
  if (op == "add") return Shown(l.Add(rr, scaling));
  if (op == "sub") return Shown(l.Sub(rr, scaling));
  if (op == "mul") return Shown(l.Mul(rr, scaling));
  if (op == "mod") return Shown(l.Mod(rr, scaling));
  if (op == "div") return Shown(l.Div(rr, scaling, static_cast<vuri::DecimalRounding>(r)));
  return "ERR unknown request";
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      std::cout << Answer(line) << '\n';
    } catch (const vuri::Exception&) {
      std::cout << "ERR\n";
    }
  }
  return 0;
}
