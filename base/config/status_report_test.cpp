#include "base/config/status_report.h"

#include <ctime>
#include <sstream>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/encoding.h"
#include "base/config/activity_page.h"
#include "base/config/config.h"
#include "base/config/config_test_support.h"

namespace vuri {
namespace {

using status_report::UptimeClockText;
using status_report::UptimeWordsText;
using status_report::UtcMomentText;
using status_report::WriteStatusHTML;
using status_report::WriteStatusXML;

DateTimeDelta Uptime(int hours, int minutes, int seconds) {
  return DateTimeDelta(boost::posix_time::time_duration(hours, minutes, seconds));
}

// The report's bytes read back from windows-1251.
std::wstring Wide(const std::stringstream& out) { return DecodeString(out.str(), Encoding::CP1251); }

CheckEventModule Module(const std::wstring& name, bool state, const std::wstring& error = L"",
                        const std::wstring& information = L"", std::uint32_t kind = 0) {
  CheckEventModule module;
  module.name = name;
  module.state = state;
  module.error = error;
  module.information = information;
  module.kind = kind;
  return module;
}

TEST(StatusReportTest, UptimeTexts) {
  const struct {
    const char* name;
    DateTimeDelta uptime;
    const wchar_t* clock;
    const wchar_t* words;
  } cases[] = {
      {"seconds", Uptime(0, 0, 59), L"0:00:59", L"59с"},
      {"one hour", Uptime(1, 0, 0), L"1:00:00", L"1ч 0с"},
      {"over a day", Uptime(26, 5, 3), L"26:05:03", L"26ч 5м 3с"},
      {"minutes", Uptime(0, 5, 3), L"0:05:03", L"5м 3с"},
      {"nothing", Uptime(0, 0, 0), L"0:00:00", L"0с"},
      {"clock moved back", Uptime(0, 0, -5), L"0:00:00", L"0с"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.clock, UptimeClockText(c.uptime));
    EXPECT_EQ(c.words, UptimeWordsText(c.uptime));
  }
}

TEST(StatusReportTest, UtcMomentHasNoLeadingZerosInTheDate) {
  std::tm parts{};
  parts.tm_year = 2024 - 1900;
  parts.tm_mon = 2;
  parts.tm_mday = 5;
  parts.tm_hour = 9;
  parts.tm_min = 7;
  parts.tm_sec = 2;
  EXPECT_EQ(L"2024-3-5 09:07:02.000Z", UtcMomentText(::timegm(&parts)));
}

TEST(StatusReportTest, XmlListsNamedModulesAndCountsAll) {
  CheckEventResult result;
  result.state = false;
  result.modules = {Module(L"База", true), Module(L"", false, L"hidden"),
                    Module(L"Ключи", false, L""), Module(L"Кэш", true, L"unused", L"100 записей")};
  std::stringstream out;
  out << "prefix|";
  WriteStatusXML(result, Uptime(26, 5, 3), out);
  EXPECT_EQ(
      L"prefix|<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<СервисКОВУ>\r\n"
      L"\t<Состояние>Есть проблемы</Состояние>\r\n\t<ЧислоМодулей>4</ЧислоМодулей>\r\n"
      L"\t<Модуль имя=\"База\">\r\n\t\t<Состояние>Всё хорошо</Состояние>\r\n\t</Модуль>\r\n"
      L"\t<Модуль имя=\"Ключи\">\r\n\t\t<Состояние>Есть проблемы</Состояние>\r\n"
      L"\t\t<Ошибка></Ошибка>\r\n\t</Модуль>\r\n"
      L"\t<Модуль имя=\"Кэш\">\r\n\t\t<Состояние>Всё хорошо</Состояние>\r\n"
      L"\t\t<Информация>100 записей</Информация>\r\n\t</Модуль>\r\n"
      L"\t<ВремяРаботы>26:05:03</ВремяРаботы>\r\n</СервисКОВУ>",
      Wide(out));
}

TEST(StatusReportTest, XmlEscapesNamesErrorsAndInformation) {
  CheckEventResult result;
  result.modules = {Module(L"a\"><b x=\"&", false, L"</Ошибка><script>"),
                    Module(L"ok", true, L"", L"1 < 2 & 3 > 2")};
  std::stringstream out;
  WriteStatusXML(result, Uptime(0, 0, 1), out);
  const std::wstring text = Wide(out);
  EXPECT_NE(std::wstring::npos, text.find(L"<Модуль имя=\"a&quot;&gt;&lt;b x=&quot;&amp;\">")) << text;
  EXPECT_NE(std::wstring::npos, text.find(L"<Ошибка>&lt;/Ошибка&gt;&lt;script&gt;</Ошибка>")) << text;
  EXPECT_NE(std::wstring::npos, text.find(L"<Информация>1 &lt; 2 &amp; 3 &gt; 2</Информация>")) << text;
}

TEST(StatusReportTest, CharacterOutsideCp1251StopsAfterEarlierFragments) {
  CheckEventResult result;
  result.modules = {Module(L"first", true), Module(L"second \x4E2D", true)};
  const std::wstring listed_first = L"<Модуль имя=\"first\">";
  {
    std::stringstream out;
    EXPECT_THROW(WriteStatusXML(result, Uptime(0, 0, 1), out), EncodeException);
    const std::wstring text = Wide(out);
    EXPECT_NE(std::wstring::npos, text.find(listed_first)) << text;
    EXPECT_EQ(std::wstring::npos, text.find(L"second")) << text;
  }
  {
    std::stringstream out;
    EXPECT_THROW(WriteStatusHTML(result, Uptime(0, 0, 1), 0, out), EncodeException);
    const std::wstring text = Wide(out);
    EXPECT_NE(std::wstring::npos, text.find(L"<div class=\"module\">first</div>")) << text;
    EXPECT_EQ(std::wstring::npos, text.find(L"second")) << text;
  }
}

// A page registered for the test, ahead of the built-in one.
class TestPage final : public cloud_stat::BLActivityPage {
 public:
  std::wstring Header() const override { return L"<b>Заголовок</b>\n"; }
  std::wstring Params() const override { return L"<i>параметры</i>\n"; }
};

std::wstring Cell(const std::wstring& lamp, const std::wstring& name, const std::wstring& details,
                  const std::wstring& picture) {
  return L"<td>\n   <div class = \"h_cell\" style=\"color=blue\">\n      <div class=\"lamp " + lamp +
         L"\"></div>\n      <div class=\"module\">" + name +
         L"</div>\n      <div class = \"b_cell\">\n         <div class=\"details\">" + details +
         L"</div>\n         <div class = \"picture\">\n             <img src = \"module_statistic_img/" +
         picture + L"\">         </div>\n      </div>\n   </div>\n</td>\n";
}

TEST(StatusReportTest, HtmlPageBodyWithPageFragmentsAndCells) {
  Factory::TemplateItem<cloud_stat::BLActivityPage, TestPage, true> item(
      cloud_stat::GetBLActivityPageFactory());
  CheckEventResult result;
  result.modules = {Module(L"База", true, L"", L"", 1), Module(L"", true),
                    Module(L"<script>alert(1)</script>", false, L"нет связи & <b>", L"", 2),
                    Module(L"Кэш", true, L"", L"готов", 7)};
  std::tm parts{};
  parts.tm_year = 2024 - 1900;
  parts.tm_mon = 2;
  parts.tm_mday = 5;
  parts.tm_hour = 9;
  parts.tm_min = 7;
  parts.tm_sec = 2;
  std::stringstream out;
  WriteStatusHTML(result, Uptime(1, 0, 0), ::timegm(&parts), out);
  const std::wstring text = Wide(out);

  const std::wstring head_end = L"   </head>\n   <body>\n   <div class=\"vuri\">\n";
  const std::size_t body = text.find(head_end);
  ASSERT_NE(std::wstring::npos, body) << text;
  EXPECT_EQ(0u, text.find(L"<html>\n   <head>\n      <title>Состояние сервиса</title>\n")) << text;
  EXPECT_NE(std::wstring::npos,
            text.find(L"       <META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\n"));
  EXPECT_NE(std::wstring::npos, text.find(L"       <META http-equiv=\"REFRESH\" content=\"60\">\n"));
  EXPECT_NE(std::wstring::npos, text.find(L"         div.lamp.good { background-color: #72BE44; }\n"));

  const std::wstring expected_body =
      head_end + L"<b>Заголовок</b>\n" +
      L"      <div class=\"logo\">\n         <img src=\"module_statistic_img/logo_gray.png\">\n"
      L"      </div>\n   </div>\n      <table>\n         <tr>\n"
      L"            <td class = \"dash\" colspan = \"3\">\n"
      L"               <div class=\"lifetime\">Работаем уже 1ч 0с</div>\n"
      L"               <div id=\"time\">2024-3-5 09:07:02.000Z</div>\n"
      L"            </td>\n         </tr>\n         <tr>\n            <td colspan = \"3\">\n"
      L"               <div class = \"params\"><i>параметры</i>\n"
      L"               </div>\n            </td>\n         </tr>\n         <tr>\n" +
      Cell(L"good", L"База", L"Работает в штатном режиме", L"database_icon.png") +
      Cell(L"bad", L"&lt;script&gt;alert(1)&lt;/script&gt;", L"нет связи &amp; &lt;b&gt;", L"key_icon.png") +
      Cell(L"good", L"Кэш", L"готов", L"stage_icon.png") + L"</tr>\n<tr>" +
      L"</tr>\n</table>\n</body>\n</html>";
  EXPECT_EQ(expected_body, text.substr(body));
  // The only script of the page is its own, in the head.
  EXPECT_EQ(text.find(L"<script>"), text.rfind(L"<script>"));
}

TEST(StatusReportTest, HtmlRowsHoldThreeCells) {
  for (int count : {3, 4}) {
    SCOPED_TRACE(count);
    CheckEventResult result;
    for (int i = 0; i < count; ++i) {
      result.modules.push_back(Module(L"m" + std::to_wstring(i), true));
    }
    std::stringstream out;
    WriteStatusHTML(result, Uptime(0, 0, 1), 0, out);
    const std::wstring text = Wide(out);
    const std::wstring third_end = L"m2</div>";
    const std::size_t third = text.find(third_end);
    ASSERT_NE(std::wstring::npos, third);
    const std::size_t row_break = text.find(L"</td>\n</tr>\n<tr>", third);
    ASSERT_NE(std::wstring::npos, row_break) << text.substr(third);
    if (count == 3) {
      EXPECT_EQ(L"</td>\n</tr>\n<tr></tr>\n</table>\n</body>\n</html>", text.substr(row_break));
    } else {
      const std::wstring tail = text.substr(row_break);
      EXPECT_EQ(0u, tail.find(L"</td>\n</tr>\n<tr><td>\n")) << tail;
      const std::wstring end = L"m3</div>";
      const std::size_t fourth = tail.find(end);
      ASSERT_NE(std::wstring::npos, fourth) << tail;
      const std::size_t close = tail.find(L"</td>\n", fourth);
      ASSERT_NE(std::wstring::npos, close) << tail;
      EXPECT_EQ(L"</td>\n</tr>\n</table>\n</body>\n</html>", tail.substr(close));
    }
  }
}

TEST(StatusReportTest, PublicReportsUseTheStoreUptime) {
  CheckEventResult result;
  std::stringstream xml;
  CheckEventReportXML(result, xml);
  const std::wstring text = Wide(xml);
  EXPECT_NE(std::wstring::npos, text.find(L"\t<ЧислоМодулей>0</ЧислоМодулей>\r\n\t<ВремяРаботы>")) << text;
  std::stringstream html;
  CheckEventReportHTML(result, html);
  EXPECT_NE(std::wstring::npos, Wide(html).find(L"Работаем уже "));
}

using ConfigReportTest = testing_support::ConfigFixture;

void Fill(ConfigParamMap params) { ASSERT_TRUE(FillConfig(params, true)); }

TEST_F(ConfigReportTest, XmlWritesPlainKeysAsElementsAndOthersByName) {
  Fill({{L"Ядро.Логирование.Уровень", {L"3", CloudConfigType::Undetermined}},
        {L"Управление облаком.Адрес", {L"a<b & \"c\"", CloudConfigType::String}},
        {L"ns:ключ", {L"x", CloudConfigType::String}},
        {L"База.Пароль", {L"секрет", CloudConfigType::Password}},
        {L"Пароли", {L"{\"root\": \"тайна\"}", CloudConfigType::PasswordTable}},
        {L"Текст", {L"</Текст><script>", CloudConfigType::String}}});
  std::stringstream out;
  ConfigReportXML(out);
  EXPECT_EQ(
      L"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<БазоваяКонфигурация>\r\n"
      L"\t<Параметр имя=\"ns:ключ\">x</Параметр>\r\n"
      L"\t<База.Пароль>***</База.Пароль>\r\n"
      L"\t<Пароли>{\"root\": \"***\"}</Пароли>\r\n"
      L"\t<Текст>&lt;/Текст&gt;&lt;script&gt;</Текст>\r\n"
      L"\t<Параметр имя=\"Управление облаком.Адрес\">a&lt;b &amp; \"c\"</Параметр>\r\n"
      L"\t<Ядро.Логирование.Уровень>3</Ядро.Логирование.Уровень>\r\n"
      L"</БазоваяКонфигурация>",
      Wide(out));
}

TEST_F(ConfigReportTest, HtmlTableEscapesAndHidesPasswords) {
  Fill({{L"Ядро.Логирование.Уровень", {L"3", CloudConfigType::Undetermined}},
        {L"<img src=x onerror=alert(1)>", {L"<script>alert('x')</script>", CloudConfigType::String}},
        {L"Пароль", {L"секрет", CloudConfigType::Password}}});
  std::stringstream out;
  ConfigReportHTML(out);
  const std::wstring text = Wide(out);
  EXPECT_EQ(0u, text.find(L"<HTML>\r\n\t<HEAD>\r\n\t\t<META http-equiv=\"Content-Type\" "
                          L"content=\"text/html; charset=windows-1251\">\r\n\t\t<STYLE>\r\n"
                          L"\t\t\t body { color: yellow; background: #123456 }\r\n"))
      << text;
  const std::wstring rows =
      L"\t\t\t<CAPTION><H1>Базовая конфигурация</H1></CAPTION>\r\n"
      L"\t\t\t<TR><TH>Параметр</TH><TH>Значение</TH>\r\n"
      L"\t\t\t<TR><TD>&lt;img src=x onerror=alert(1)&gt;</TD>"
      L"<TD>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</TD>\r\n"
      L"\t\t\t<TR><TD>Пароль</TD><TD>***</TD>\r\n"
      L"\t\t\t<TR><TD>Ядро.Логирование.Уровень</TD><TD>3</TD>\r\n"
      L"\t\t</TABLE>\r\n\t</BODY>\r\n</HTML>";
  const std::size_t caption = text.find(L"\t\t\t<CAPTION>");
  ASSERT_NE(std::wstring::npos, caption) << text;
  EXPECT_EQ(rows, text.substr(caption));
}

TEST_F(ConfigReportTest, EmptyConfigurationGivesTheFrame) {
  std::stringstream out;
  ConfigReportXML(out);
  EXPECT_EQ(L"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<БазоваяКонфигурация>\r\n"
            L"</БазоваяКонфигурация>",
            Wide(out));
}

TEST_F(ConfigReportTest, ValueOutsideCp1251Throws) {
  Fill({{L"А", {L"1", CloudConfigType::String}}, {L"Б", {L"\x4E2D", CloudConfigType::String}}});
  std::stringstream out;
  EXPECT_THROW(ConfigReportXML(out), EncodeException);
  EXPECT_NE(std::wstring::npos, Wide(out).find(L"\t<А>1</А>\r\n"));
}

}  // namespace
}  // namespace vuri
