#include "base/files/file_driver.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

// Records what it was configured with; a parameter text "fail" raises.
class RecordingDriver : public FileDriver {
 public:
  explicit RecordingDriver(int origin) : origin(origin) {}
  void Configure(const StringView& parameters) override {
    if (parameters == StringView(L"fail")) throw Exception(L"bad parameters");
    configured = parameters.to_string();
  }
  int origin;
  std::wstring configured = L"<not configured>";
};

class RecordingHolder : public FileDriverRegistry::IHolder {
 public:
  explicit RecordingHolder(int origin) : origin_(origin) {}
  std::unique_ptr<FileDriver> Create() const override { return std::make_unique<RecordingDriver>(origin_); }

 private:
  int origin_;
};

std::wstring MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"<no exception>";
}

TEST(FileDriverTest, Uris) {
  EXPECT_EQ(FileDriver::ParseURI(L"disk:a/b:c"), std::make_pair(std::wstring(L"disk"), std::wstring(L"a/b:c")));
  EXPECT_EQ(FileDriver::ParseURI(L":"), std::make_pair(std::wstring(), std::wstring()));
  EXPECT_EQ(MessageOf([] { FileDriver::ParseURI(L"no colon"); }), L"Неверный формат URI файла в БД 'no colon'");
  EXPECT_EQ(MessageOf([] { FileDriver::ParseURI(L""); }), L"Неверный формат URI файла в БД ''");
  EXPECT_EQ(FileDriver::FormatURI(L"disk", L"a/b"), L"disk:a/b");
}

TEST(FileDriverTest, Registry) {
  FileDriverRegistry registry;
  registry.PushHolder(L"s3", std::make_shared<RecordingHolder>(1));
  registry.PushHolder(L"s3", std::make_shared<RecordingHolder>(2));
  struct Case {
    const wchar_t* name;
    const wchar_t* configured;
  };
  const Case cases[] = {
      {L"s3/bucket=x", L"bucket=x"},
      {L"s3", L"<not configured>"},
      {L"s3/", L""},
      {L"s3/a/b", L"a/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "name " << c.name);
    std::unique_ptr<FileDriver> driver = registry.Get(c.name);
    auto* recording = dynamic_cast<RecordingDriver*>(driver.get());
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->origin, 1);
    EXPECT_EQ(recording->configured, c.configured);
  }
  EXPECT_EQ(MessageOf([&] { registry.Get(L"s3/fail"); }), L"bad parameters");
  EXPECT_EQ(MessageOf([&] { registry.Get(L"S3"); }), L"Не найден драйвер для протокола 'S3'");
  registry.UnRegister(L"none");
  registry.UnRegister(L"s3");
  EXPECT_EQ(MessageOf([&] { registry.Get(L"s3/x"); }), L"Не найден драйвер для протокола 's3'");
  EXPECT_EQ(&FileDriverRegistry::Instance(), &FileDriverRegistry::Instance());
}

}  // namespace
}  // namespace vuri
