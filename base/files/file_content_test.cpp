#include "base/files/file_content.h"

#include <gtest/gtest.h>

#include "base/codecs/codec_exceptions.h"
#include "base/files/test_folder.h"

namespace vuri {
namespace filesystem {
namespace {

using testing::TestFolder;

TEST(FileContentTest, MimeTypeOfExtension) {
  struct Case {
    const wchar_t* extension;
    const wchar_t* type;
  };
  const Case cases[] = {
      {L".jpg", L"image/jpeg"},
      {L".JPG", L"image/jpeg"},
      {L".jpeg2", L"application/octet-stream"},
      {L".js", L"application/javascript"},
      {L"js", L"application/octet-stream"},  // too short without the dot
      {L".webmanifest", L"application/manifest+json"},
      {L".webmanifestx", L"application/octet-stream"},
      {L".tmpl", L"application/javascript"},
      {L".wml", L"application/javascript"},
      {L".xhtml", L"application/javascript"},
      {L".Pdf", L"application/pdf"},
      {L".ai", L"application/postscript"},
      {L".7z", L"application/x-7z-compressed"},
      {L".docx", L"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {L".safariextz", L"application/octet-stream"},
      {L".heic", L"image/heic"},
      {L".avi", L"video/x-msvideo"},
      {L".py", L"text/x-python"},
      {L".ПДФ", L"application/octet-stream"},
      {L"", L"application/octet-stream"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileMimeType(c.extension), StringView(c.type)) << c.extension;
    EXPECT_EQ(GetFileMimeType(std::wstring(c.extension)), StringView(c.type)) << c.extension;
  }
}

TEST(FileContentTest, MimeTypeOfPath) {
  struct Case {
    const char* path;
    const wchar_t* type;
  };
  const Case cases[] = {
      {"a/b.tar.gz", L"application/octet-stream"},
      {"a/README", L"application/octet-stream"},
      {"/x/photo.PNG", L"image/png"},
      {"report.final.xlsx", L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"dir.zip/file", L"application/octet-stream"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileMimeType(boost::filesystem::path(c.path)), StringView(c.type)) << c.path;
  }
}

TEST(FileContentTest, Utf8Content) {
  TestFolder t;
  EXPECT_EQ(GetUtf8FileContent(t.Write("bom.txt", "\xEF\xBB\xBF\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB")),
            L"журнал");
  EXPECT_EQ(GetUtf8FileContent(t.Write("only-bom.txt", "\xEF\xBB\xBF")), L"");
  EXPECT_EQ(GetUtf8FileContent(t.Write("plain.txt", "a\nб")), L"a\nб");
  EXPECT_EQ(GetUtf8FileContent(t / "missing.txt"), L"");
  EXPECT_THROW(GetUtf8FileContent(t.Write("bad.txt", "ok\xFF")), EncodeException);
}

}  // namespace
}  // namespace filesystem
}  // namespace vuri
