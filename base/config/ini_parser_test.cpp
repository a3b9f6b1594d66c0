#include "base/config/ini_parser.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/config/config_log.h"
#include "base/strings/destringify.h"

namespace vuri {
namespace {

namespace fs = boost::filesystem;

class IniFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / fs::unique_path("kovu-ini-%%%%-%%%%-%%%%");
    fs::create_directories(dir_);
  }
  void TearDown() override {
    boost::system::error_code error;
    fs::remove_all(dir_, error);
  }
  std::wstring PathOf(const char* name) const { return (dir_ / name).wstring(); }
  void Put(const char* name, const std::string& bytes) const {
    std::ofstream((dir_ / name).string(), std::ios::binary) << bytes;
  }
  std::string Bytes(const char* name) const {
    std::ifstream in((dir_ / name).string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::size_t FileCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  fs::path dir_;
};

IniParser FromBytes(const std::string& bytes) {
  std::istringstream stream(bytes);
  return IniParser(stream, boost::none);
}

TEST(IniRead, LinesSectionsAndComments) {
  struct Case {
    const char* name;
    std::string text;
    std::wstring key;
    std::wstring value;
  } cases[] = {
      {"two-byte file", "k=", L"k", L""},
      {"blanks and semicolon in value", "  key  =  a ; b # c  \n", L"key", L"a ; b # c"},
      {"second equals stays in value", "[s]\nk=a=b\n", L"s.k", L"a=b"},
      {"header with blanks and tail", "[  Секция ] tail\nk=v\n", L"Секция.k", L"v"},
      {"crlf", "[s]\r\nk=v\r\n", L"s.k", L"v"},
      {"comment lines", "#x=1\n;y=2\n[s]\n# k=no\nk=yes\n", L"s.k", L"yes"},
      {"quotes and backslashes literal", "k='a\\'b\"\n", L"k", L"'a\\'b\""},
      {"bom skipped", "\xEF\xBB\xBFk=\xD0\xB4\n", L"k", L"д"},
      {"cp1251 detected", "k=\xEF\xF0\xE8\xE2\xE5\xF2 \xE9\n", L"k", L"привет й"},
      {"last-dot section first", "[A.B]\nC=1\n[A]\nB.C=2\n", L"A.B.C", L"1"},
      {"first-dot fallback", "[A]\nB.C=2\n", L"A.B.C", L"2"},
      {"key before headers", "top=1\n[s]\nk=2\n", L"top", L"1"},
  };
  for (const Case& c : cases) {
    try {
      IniParser ini = FromBytes(c.text);
      EXPECT_TRUE(ini.CheckKey(c.key)) << c.name;
      EXPECT_EQ(c.value, ini.ValueString(c.key, L"<missing>")) << c.name;
    } catch (const Exception& e) {
      ADD_FAILURE() << c.name << ": " << testing::PrintToString(e.ErrorMessage());
    }
  }
}

TEST(IniRead, MalformedTextIsRefusedWithItsLine) {
  struct Case {
    const char* name;
    std::string text;
    std::wstring message;
  } cases[] = {
      {"no closing bracket", "a=1\n[s\n", L"Символ ']' не найден в строке 2 (YT0xCltzCg==.)"},
      {"repeated section", "[s]\na=1\n[s]\n", L"Повторное имя секции в строке 3 (W3NdCmE9MQpbc10K.)"},
      {"empty brackets after top key", "a=1\n[]\nb=2\n", L"Повторное имя секции в строке 2 (YT0xCltdCmI9Mgo=.)"},
      {"no key name", "\n=1\n", L"Не найдено имя ключа в строке 2 (Cj0xCg==.)"},
      {"no equals", "[s]\nabc\n", L"Символ '=' не найден в строке 2 (W3NdCmFiYwo=.)"},
      {"repeated key", "[s]\na=1\na=2\n", L"Повторное имя ключа в строке 3"},
  };
  for (const Case& c : cases) {
    try {
      FromBytes(c.text);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(-1, e.ErrorCode()) << c.name;
      EXPECT_EQ(c.message, e.ErrorMessage()) << c.name;
    }
  }
}

TEST(IniRead, TypedReadsAndLists) {
  IniParser ini = FromBytes("top=1\n[A]\nb=TrUe\nn=нет\ni=-12\nu=7\nd=2.5\nbad=x\n[Empty]\n[Z]\nk=v\n[Last]\n");
  EXPECT_TRUE(ini.ValueBool(L"A.b"));
  EXPECT_FALSE(ini.ValueBool(L"A.n"));
  EXPECT_TRUE(ini.ValueBool(L"top"));
  EXPECT_EQ(-12, ini.ValueInt(L"A.i"));
  EXPECT_EQ(7ul, ini.ValueSizeT(L"A.u"));
  EXPECT_DOUBLE_EQ(2.5, ini.ValueDouble(L"A.d"));
  EXPECT_EQ(5, ini.ValueInt(L"A.none", 5));
  EXPECT_THROW(ini.ValueInt(L"A.bad", 5), DeStringifyError);
  try {
    ini.ValueString(L" A.none ");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Не найден ключ  A.none ", e.ErrorMessage());
  }
  EXPECT_TRUE(ini.IsBranch(L" Empty "));
  EXPECT_FALSE(ini.IsBranch(L"Last")) << "a trailing header without keys is dropped";
  std::vector<std::wstring> list{L"kept"};
  EXPECT_EQ(3ul, ini.SectionsList(list));
  EXPECT_EQ((std::vector<std::wstring>{L"kept", L"A", L"Empty", L"Z"}), list);
  list.clear();
  EXPECT_EQ(4ul, ini.SectionValuesList(L"", list));
  EXPECT_EQ((std::vector<std::wstring>{L"top", L"A", L"Empty", L"Z"}), list);
}

TEST_F(IniFiles, EncodingForWritingFollowsTheFileRead) {
  Put("empty.ini", "");
  IniParser empty(PathOf("empty.ini"), false);
  ASSERT_TRUE(empty.SetValue(L"s.k", L"д"));
  empty.WriteChanges();
  EXPECT_EQ("[s]\nk=\xD0\xB4\n", Bytes("empty.ini"));

  IniParser missing(PathOf("sub/dir/missing.ini"), false);
  ASSERT_TRUE(missing.SetValue(L"k", L"д"));
  ASSERT_TRUE(missing.SetValue(L"s.k", true));
  ASSERT_TRUE(missing.SetValue(L"s.n", -3));
  ASSERT_TRUE(missing.SetValue(L"s.d", 0.5));
  missing.WriteChanges();
  EXPECT_EQ("k=\xE4\n[s]\nd=0.5\nk=true\nn=-3\n", Bytes("sub/dir/missing.ini"));

  IniParser given(PathOf("given.ini"), Encoding::UTF8, true);
  ASSERT_TRUE(given.SetValue(L"A.B.C", L"1"));
  EXPECT_EQ("[A.B]\nC=1\n", Bytes("given.ini"));
}

TEST_F(IniFiles, WrittenFileReadsBackToTheSameModel) {
  Put("a.ini", "; comment\ntop = 1\n[Ядро.Логирование]\nУровень = 5\n[B]\n[C]\nx=a=b\n");
  IniParser ini(PathOf("a.ini"), false);
  ini.WriteChanges();
  EXPECT_EQ("top=1\n[B]\n[C]\nx=a=b\n[\xD0\xAF\xD0\xB4\xD1\x80\xD0\xBE.\xD0\x9B\xD0\xBE\xD0\xB3\xD0\xB8\xD1\x80"
            "\xD0\xBE\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5]\n\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD"
            "\xD1\x8C=5\n",
            Bytes("a.ini"));
  IniParser again(PathOf("a.ini"), false);
  EXPECT_EQ(L"5", again.ValueString(L"Ядро.Логирование.Уровень"));
  EXPECT_TRUE(again.IsBranch(L"B"));
  again.RemoveKey(L"C.x");
  EXPECT_FALSE(again.IsBranch(L"C")) << "the last key's removal removes the section";
}

TEST_F(IniFiles, FailedWriteKeepsTheOldFileAndReportsFalse) {
  Put("cp.ini", "[s]\nk=caf\xE9\n");
  IniParser ini(PathOf("cp.ini"), true);
  EXPECT_FALSE(ini.SetValue(L"s.k", L"漢字")) << "CP1251 has no such letters";
  EXPECT_EQ("[s]\nk=caf\xE9\n", Bytes("cp.ini"));
  EXPECT_EQ(1u, FileCount()) << "no temporary file is left behind";

  Put("plain-file", "x");
  IniParser under_file(PathOf("plain-file/x.ini"), true);
  EXPECT_FALSE(under_file.SetValue(L"s.k", L"v"));
  EXPECT_THROW(under_file.WriteChanges(), Exception);
  EXPECT_EQ("x", Bytes("plain-file"));
}

TEST_F(IniFiles, ValuesThatWouldBreakTheFileAreRefused) {
  struct Case {
    const char* name;
    std::wstring key;
    std::wstring value;
  } cases[] = {
      {"line feed in value", L"s.k", L"a\nb=c"},
      {"carriage return in value", L"s.k", L"a\rb"},
      {"line feed in key", L"s.k\n[x]", L"v"},
      {"line feed in section", L"s\n[x].k", L"v"},
      {"bracket closing section", L"s]x.k", L"v"},
      {"equals in key", L"s.a=b", L"v"},
      {"key starts with #", L"s.#k", L"v"},
      {"key starts with ;", L"s.;k", L"v"},
      {"key starts with [", L"s.[k", L"v"},
      {"empty key", L"s.", L"v"},
      {"key starts with # after blanks", L"s. #k", L"v"},
      {"key that differs in blanks only", L"s. k", L"v"},
      {"section that differs in blanks only", L"s .k", L"v"},
  };
  Put("guard.ini", "[s]\nk=old\n");
  IniParser ini(PathOf("guard.ini"), true);
  for (const Case& c : cases) {
    EXPECT_FALSE(ini.SetValue(c.key, c.value)) << c.name;
    EXPECT_EQ("[s]\nk=old\n", Bytes("guard.ini")) << c.name;
    IniParser reread(PathOf("guard.ini"), false);
    EXPECT_EQ(L"old", reread.ValueString(L"s.k")) << c.name;
  }
  std::vector<std::wstring> sections;
  ini.SectionsList(sections);
  EXPECT_EQ(std::vector<std::wstring>{L"s"}, sections) << "nothing refused entered the model";
  EXPECT_TRUE(ini.SetValue(L"s.k#;[", L"#;[=]")) << "such characters are fine later in the key";
}

// The full key is trimmed as a whole and split at its last dot; the section,
// the key and the value are stored as given.
TEST(IniWrite, SetValueSplitsTheTrimmedFullKeyAndKeepsTheValue) {
  struct Case {
    const char* name;
    std::wstring key;
    std::wstring value;
    std::wstring section;
    std::wstring read_as;
  } cases[] = {
      {"blanks around the dot", L"A . b", L"x", L"A ", L"A . b"},
      {"blanks around the full key", L"  s.k \t", L"v", L"s", L"s.k"},
      {"value with blanks at its ends", L"s.k", L"  v  ", L"s", L"s.k"},
      {"dotted section", L"A.B.C", L"1", L"A.B", L"A.B.C"},
      {"no dot", L" top ", L"1", L"", L"top"},
  };
  for (const Case& c : cases) {
    IniParser ini = FromBytes("");
    ASSERT_TRUE(ini.SetValue(c.key, c.value)) << c.name;
    EXPECT_EQ(c.value, ini.ValueString(c.read_as, L"<missing>")) << c.name;
    EXPECT_EQ(c.value, ini.ValueString(c.key, L"<missing>")) << c.name;
    std::vector<std::wstring> sections;
    ini.SectionsList(sections);
    EXPECT_EQ(c.section.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.section}, sections)
        << c.name;
  }
}

TEST_F(IniFiles, NamesAndValuesWithBlanksReadBackTrimmed) {
  IniParser ini(PathOf("blanks.ini"), Encoding::UTF8, true);
  ASSERT_TRUE(ini.SetValue(L"A . b", L"  x  "));
  EXPECT_EQ("[A ]\n b=  x  \n", Bytes("blanks.ini"));
  IniParser again(PathOf("blanks.ini"), false);
  EXPECT_EQ(L"x", again.ValueString(L"A.b", L"<missing>"));
}

// A link keeps naming its file: the write goes beside the file the link
// leads to and replaces that file.
TEST_F(IniFiles, WritingThroughALinkKeepsTheLink) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> target, made in order
    std::string file;                                        // where the text must land
  } cases[] = {
      {"relative link", {{"conf.ini", "real/file.ini"}}, "real/file.ini"},
      {"absolute link", {{"conf.ini", "<dir>/real/file.ini"}}, "real/file.ini"},
      {"link to a link", {{"conf.ini", "real/middle.ini"}, {"real/middle.ini", "file.ini"}}, "real/file.ini"},
      {"link to a missing file", {{"conf.ini", "real/new.ini"}}, "real/new.ini"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "real");
    fs::remove(dir_ / "conf.ini");
    fs::create_directories(dir_ / "real");
    Put("real/file.ini", "[s]\nk=old\n");
    for (const auto& link : c.links) {
      std::string target = link.second;
      if (target.compare(0, 5, "<dir>") == 0) target = dir_.string() + target.substr(5);
      fs::create_symlink(target, dir_ / link.first);
    }
    IniParser ini(PathOf("conf.ini"), true);
    ASSERT_TRUE(ini.SetValue(L"s.k", L"new")) << c.name;
    for (const auto& link : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir_ / link.first)) << c.name << ": " << link.first;
    }
    EXPECT_EQ("[s]\nk=new\n", Bytes(c.file.c_str())) << c.name;
    for (const auto& entry : fs::directory_iterator(dir_ / "real")) {
      EXPECT_NE(".tmp", entry.path().extension().string()) << c.name << ": a temporary file is left behind";
    }
  }
}

}  // namespace
}  // namespace vuri
