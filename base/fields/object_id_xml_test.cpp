#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/fields/object_id.h"
#include "base/fields/xml_info.h"

namespace vuri {
namespace {

TEST(ObjectId, Text) {
  const struct {
    ObjectId id;
    const wchar_t* text;
  } cases[] = {
      {ObjectId(15), L"15"},
      {ObjectId(L"Документ", 15LL), L"15,Документ"},
      {ObjectId(L"Документ", boost::optional<long long>()), L"null,Документ"},
      {ObjectId(), L"null"},
      {ObjectId(L"a,b,c", -1LL), L"-1,a,b,c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, ToWString(c.id));
    EXPECT_EQ(c.id, DeStringify<ObjectId>::FromString(StringView(c.text)));
  }
  EXPECT_THROW(DeStringify<ObjectId>::FromString(StringView(L",name")), DeStringifyError);
  EXPECT_THROW(DeStringify<ObjectId>::FromString(StringView(L"")), DeStringifyError);
}

TEST(ObjectId, OrderAndStreams) {
  EXPECT_TRUE(ObjectId(L"a", boost::none) < ObjectId(L"a", 1LL));
  EXPECT_TRUE(ObjectId(L"a", 2LL) < ObjectId(L"b", 1LL));
  EXPECT_TRUE(ObjectId(L"a", 1LL) < ObjectId(L"a", 2LL));
  EXPECT_FALSE(ObjectId(L"a", boost::none) < ObjectId(L"a", boost::none));
  EXPECT_TRUE(ObjectId(L"ab", 9LL) < ObjectId(L"abc", 1LL));

  std::ostringstream out;
  out << ObjectId(L"Док", 1LL);
  EXPECT_EQ("1,\xC4\xEE\xEA", out.str());
  std::istringstream in("7,kind rest");
  ObjectId id;
  in >> id;
  EXPECT_EQ(ObjectId(L"kind", 7LL), id);
  std::wistringstream win(L"x,kind");
  EXPECT_THROW(win >> id, DeStringifyError);
  EXPECT_EQ(ObjectId(L"kind", 7LL), id);
}

TEST(XmlInfo, Declaration) {
  const std::wstring bom = L"\u00EF\u00BB\u00BF";
  const struct {
    std::wstring in;
    std::wstring out;
  } cases[] = {
      {L"", L""},
      {L"<a/>", L"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>"},
      {L"<?XML version=\"1.0\"?><a/>", L"<?XML version=\"1.0\" encoding=\"windows-1251\"?><a/>"},
      {L"<?xml version=\"1.0\" standalone=\"yes\"?><a/>",
       L"<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?><a/>"},
      {L"<?xml version=\"1.0\"?><a encoding=\"x\"/>", L"<?xml version=\"1.0\"?><a encoding=\"x\"/>"},
      {bom + L"<?xml version=\"1.0\"?><a/>", bom + L"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>"},
      {bom + L"<a/>", L"<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + bom + L"<a/>"},
      {L"<?xml version", L"<?xml version"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, XmlInfo(c.in).Text()) << std::string(c.in.begin(), c.in.end());
}

TEST(XmlInfo, Streams) {
  std::istringstream in("<a>\xC4</a>");
  XmlInfo x;
  in >> x;
  EXPECT_EQ(L"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>Д</a>", x.Text());
  std::ostringstream out;
  out << x;
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xC4</a>", out.str());
  std::ostringstream bad;
  EXPECT_ANY_THROW(bad << XmlInfo(L"<a>\u4E00</a>"));
}

}  // namespace
}  // namespace vuri
