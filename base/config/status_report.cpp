#include "base/config/status_report.h"

#include <stdexcept>

#include "base/codecs/encoding.h"
#include "base/config/activity_page.h"
#include "base/config/config.h"
#include "base/config/report_markup.h"
#include "base/datetime/time.h"
#include "base/strings/allocator.h"
#include "base/strings/format.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace {

using report_markup::EscapeHtmlText;
using report_markup::EscapeXmlAttribute;
using report_markup::EscapeXmlText;

std::string ToCp1251(const std::wstring& text) {
  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  EncodeString<Encoding::CP1251>(out, text.data(), text.size(), ExceptionThrowPolicy{});
  return bytes;
}

// Appends each piece as soon as it is converted, so that a failing piece
// leaves the pieces before it in the stream.
class ReportWriter {
 public:
  explicit ReportWriter(std::basic_stringstream<char>& out) : out_(out) {}

  ReportWriter& operator<<(const std::wstring& text) {
    const std::string bytes = ToCp1251(text);
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return *this;
  }
  ReportWriter& operator<<(const wchar_t* text) { return *this << std::wstring(text); }
  ReportWriter& Bytes(const std::string& bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return *this;
  }

 private:
  std::basic_stringstream<char>& out_;
};

// "Всё хорошо" and "Есть проблемы" in windows-1251, converted once.
const std::string& StateText(bool state) {
  static const std::string good = ToCp1251(L"Всё хорошо");
  static const std::string bad = ToCp1251(L"Есть проблемы");
  return state ? good : bad;
}

// A negative uptime (the clock moved back) reads as none.
DateTimeDelta NonNegative(const DateTimeDelta& uptime) {
  return uptime.TotalMicroseconds() < 0 ? DateTimeDelta() : uptime;
}

const wchar_t* PictureOf(std::uint32_t kind) {
  switch (kind) {
    case 1: return L"database_icon.png";
    case 2: return L"key_icon.png";
    default: return L"stage_icon.png";
  }
}

constexpr const wchar_t* kStyleRules[] = {
    L"body { background-color: #383D44;  font-family: Georgia; color: #ccc; }",
    L"table { margin: auto; border-spacing: 6px; }",
    L"td { width: 370px; box-shadow: -1px -7px 48px -21px rgba(60, 60, 60, 1); }",
    L".h_cell { width: 370px; min-height: 35px; background-color: #3D424A; }",
    L".b_cell { width: 370px; min-height: 75px; background-color: #3D424A; overflow: hidden; "
    L"border-top: 1px solid #5F6369; }",
    L".header { min-width: 1110px; height: 70px; position: relative; }",
    L".service { font-size: 3rem; width: 1000px; display: table-cell; }",
    L".logo { display: table-cell; vertical-align:bottom; }",
    L".vuri { width: 1130px; margin: 0 auto; display: table; }",
    L".dash { width: 1110px; height: 40px; background-color: #3D424A; position: relative; }",
    L".lifetime { font-size: 18px; color: #6ED4D0; position:absolute; left: 12px; top: 12px; }",
    L".version { font-size: 18px; white-space: pre; }",
    L"#time { font-size: 18px; white-space: pre; position:absolute; right: 12px; top: 12px; }",
    L".params { min-width: 1100px; min-height: 10px; background-color: #3D424A; padding: 12px; "
    L"font-size: 1rem; }",
    L".syncerr { color: #E6525A; }",
    L"div.lamp { background-repeat: no-repeat; width: 12px; height: 12px; margin: 12px 12px; "
    L"float: left; border-radius: 50%; }",
    L"div.lamp.good { background-color: #72BE44; }",
    L"div.lamp.warn { background-color: #FEC63F; }",
    L"div.lamp.bad { background-color: #E6525A; }",
    L"div.picture { width: 50px; height: 50px; float: right; margin-top: 12px; margin-right: 12px; }",
    L"div.module { width: 300px;font-size:1rem; float: left; margin: 8px 0px; white-space: nowrap; "
    L"overflow: hidden; text-overflow: ellipsis; }",
    L"div.details { width: 270px; min-height: 80px; float: left; padding: 12px; font-size: 13px; }",
};

// Rewrites the UTC moments of the elements "time" and "last_cfg" in the
// browser's local time.
constexpr const wchar_t* kScriptLines[] = {
    L"         document.addEventListener(\"DOMContentLoaded\", function() {",
    L"            var two = function(n) { return (\"0\" + n).slice(-2); };",
    L"            [\"time\", \"last_cfg\"].forEach(function(id) {",
    L"               var element = document.getElementById(id);",
    L"               if (!element) return;",
    L"               var parts = element.textContent.trim().split(/[\\s-]+/);",
    L"               if (parts.length < 4) return;",
    L"               var date = new Date(parts[0] + \"-\" + two(parts[1]) + \"-\" + two(parts[2]) + "
    L"\"T\" + parts[3]);",
    L"               if (isNaN(date.getTime())) return;",
    L"               element.textContent = two(date.getDate()) + \"-\" + two(date.getMonth() + 1) + "
    L"\"-\" + date.getFullYear() + \"  \" + two(date.getHours()) + \":\" + two(date.getMinutes()) + "
    L"\":\" + two(date.getSeconds());",
    L"            });",
    L"         });",
};

void WriteStatusHead(ReportWriter& w) {
  w << L"<html>\n   <head>\n      <title>Состояние сервиса</title>\n"
    << L"       <META http-equiv=\"PRAGMA\" content=\"NO-CACHE\">\n"
    << L"       <META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\n"
    << L"       <META http-equiv=\"REFRESH\" content=\"60\">\n"
    << L"        <style>\n";
  for (const wchar_t* rule : kStyleRules) {
    w << L"         " << rule << L"\n";
  }
  w << L"      </style>\n      <script>\n";
  for (const wchar_t* line : kScriptLines) {
    w << line << L"\n";
  }
  w << L"      </script>\n   </head>\n   <body>\n   <div class=\"vuri\">\n";
}

}  // namespace

namespace status_report {

std::wstring UptimeClockText(const DateTimeDelta& uptime) {
  const DateTimeDelta d = NonNegative(uptime);
  return Format(L"%1%:%2%:%3%", d.TotalHours(), Padded(d.Minutes(), 2, L'0'),
                Padded(d.Seconds(), 2, L'0'));
}

std::wstring UptimeWordsText(const DateTimeDelta& uptime) {
  const DateTimeDelta d = NonNegative(uptime);
  std::wstring text;
  if (d.TotalHours() != 0) {
    text += std::to_wstring(d.TotalHours()) + L"ч ";
  }
  if (d.Minutes() != 0) {
    text += std::to_wstring(d.Minutes()) + L"м ";
  }
  return text + std::to_wstring(d.Seconds()) + L"с";
}

std::wstring UtcMomentText(std::time_t moment) {
  std::tm parts{};
  if (::gmtime_r(&moment, &parts) == nullptr) {
    throw std::runtime_error("could not convert calendar time to UTC time");
  }
  return std::to_wstring(parts.tm_year + 1900) + L"-" + std::to_wstring(parts.tm_mon + 1) + L"-" +
         std::to_wstring(parts.tm_mday) + L" " +
         Time(parts.tm_hour, parts.tm_min, parts.tm_sec).ToString() + L".000Z";
}

void WriteStatusXML(const CheckEventResult& result, const DateTimeDelta& uptime,
                    std::basic_stringstream<char>& out) {
  ReportWriter w(out);
  w << L"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<СервисКОВУ>\r\n\t<Состояние>";
  w.Bytes(StateText(result.state));
  w << L"</Состояние>\r\n\t<ЧислоМодулей>" << std::to_wstring(result.modules.size())
    << L"</ЧислоМодулей>\r\n";
  for (const CheckEventModule& module : result.modules) {
    if (module.name.empty()) {
      continue;
    }
    w << L"\t<Модуль имя=\"" << EscapeXmlAttribute(module.name) << L"\">\r\n\t\t<Состояние>";
    w.Bytes(StateText(module.state));
    w << L"</Состояние>\r\n";
    if (module.state && !module.information.empty()) {
      w << L"\t\t<Информация>" << EscapeXmlText(module.information) << L"</Информация>\r\n";
    }
    if (!module.state) {
      w << L"\t\t<Ошибка>" << EscapeXmlText(module.error) << L"</Ошибка>\r\n";
    }
    w << L"\t</Модуль>\r\n";
  }
  w << L"\t<ВремяРаботы>" << UptimeClockText(uptime) << L"</ВремяРаботы>\r\n</СервисКОВУ>";
}

void WriteStatusHTML(const CheckEventResult& result, const DateTimeDelta& uptime, std::time_t now,
                     std::basic_stringstream<char>& out) {
  ReportWriter w(out);
  WriteStatusHead(w);
  cloud_stat::BLActivityPage* page = cloud_stat::CurrentBLActivityPage();
  if (page != nullptr) {
    w << page->Header();
  }
  w << L"      <div class=\"logo\">\n         <img src=\"module_statistic_img/logo_gray.png\">\n"
    << L"      </div>\n   </div>\n      <table>\n         <tr>\n"
    << L"            <td class = \"dash\" colspan = \"3\">\n";
  const std::wstring moment = UtcMomentText(now);
  w << L"               <div class=\"lifetime\">Работаем уже " << UptimeWordsText(uptime) << L"</div>\n";
  w << L"               <div id=\"time\">" << moment << L"</div>\n";
  w << L"            </td>\n         </tr>\n         <tr>\n            <td colspan = \"3\">\n"
    << L"               <div class = \"params\">";
  if (page != nullptr) {
    w << page->Params();
  }
  w << L"               </div>\n            </td>\n         </tr>\n         <tr>\n";
  int column = 1;
  for (const CheckEventModule& module : result.modules) {
    if (module.name.empty()) {
      continue;
    }
    const std::wstring& details = !module.state                ? module.error
                                  : !module.information.empty() ? module.information
                                                                : std::wstring(L"Работает в штатном режиме");
    w << L"<td>\n   <div class = \"h_cell\" style=\"color=blue\">\n      <div class=\"lamp "
      << (module.state ? L"good" : L"bad") << L"\"></div>\n      <div class=\"module\">"
      << EscapeHtmlText(module.name) << L"</div>\n      <div class = \"b_cell\">\n"
      << L"         <div class=\"details\">" << EscapeHtmlText(details) << L"</div>\n"
      << L"         <div class = \"picture\">\n             <img src = \"module_statistic_img/"
      << PictureOf(module.kind) << L"\">         </div>\n      </div>\n   </div>\n</td>\n";
    if (column == 3) {
      w << L"</tr>\n<tr>";
      column = 1;
    } else {
      ++column;
    }
  }
  w << L"</tr>\n</table>\n</body>\n</html>";
}

}  // namespace status_report

void CheckEventReportXML(const CheckEventResult& result, std::basic_stringstream<char>& out) {
  status_report::WriteStatusXML(result, Config::Instance().TimeOfAlive(), out);
}

void CheckEventReportHTML(const CheckEventResult& result, std::basic_stringstream<char>& out) {
  status_report::WriteStatusHTML(result, Config::Instance().TimeOfAlive(), std::time(nullptr), out);
}

void ConfigReportXML(std::basic_stringstream<char>& out) {
  ReportWriter w(out);
  w << L"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<БазоваяКонфигурация>\r\n";
  Config::Instance().Visit([&w](const std::wstring& key, const std::wstring& text, CloudConfigType kind) {
    const std::wstring value = EscapeXmlText(Config::MakeSafetyValue(key, text, kind));
    if (report_markup::IsPlainXmlName(key)) {
      w << L"\t<" << key << L">" << value << L"</" << key << L">\r\n";
    } else {
      w << L"\t<Параметр имя=\"" << EscapeXmlAttribute(key) << L"\">" << value << L"</Параметр>\r\n";
    }
  });
  w << L"</БазоваяКонфигурация>";
}

void ConfigReportHTML(std::basic_stringstream<char>& out) {
  ReportWriter w(out);
  w << L"<HTML>\r\n\t<HEAD>\r\n"
    << L"\t\t<META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n"
    << L"\t\t<STYLE>\r\n"
    << L"\t\t\t body { color: yellow; background: #123456 }\r\n"
    << L"\t\t\t caption { color: yellow }\r\n"
    << L"\t\t\t table { background: black; color: lime; border: 3px solid white; empty-cells: show }\r\n"
    << L"\t\t\t th { border: 1px solid lightgray; color: white; background: olive }\r\n"
    << L"\t\t\t td { text-align: left; width: 300; border: 1px solid gray }\r\n"
    << L"\t\t\t tr { height: 32 }\r\n"
    << L"\t\t</STYLE>\r\n\t</HEAD>\r\n\t<BODY>\r\n\t\t<TABLE>\r\n"
    << L"\t\t\t<CAPTION><H1>Базовая конфигурация</H1></CAPTION>\r\n"
    << L"\t\t\t<TR><TH>Параметр</TH><TH>Значение</TH>\r\n";
  Config::Instance().Visit([&w](const std::wstring& key, const std::wstring& text, CloudConfigType kind) {
    w << L"\t\t\t<TR><TD>" << EscapeHtmlText(key) << L"</TD><TD>"
      << EscapeHtmlText(Config::MakeSafetyValue(key, text, kind)) << L"</TD>\r\n";
  });
  w << L"\t\t</TABLE>\r\n\t</BODY>\r\n</HTML>";
}

}  // namespace vuri
