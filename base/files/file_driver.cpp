#include "base/files/file_driver.h"

#include <boost/functional/hash.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>
#include <boost/unordered_map.hpp>

#include "base/codecs/exception.h"

namespace vuri {

FileDriver::~FileDriver() = default;

std::pair<std::wstring, std::wstring> FileDriver::ParseURI(const StringView& uri) {
  const std::wstring text = uri.to_string();
  const std::size_t colon = text.find(L':');
  if (colon == std::wstring::npos) throw Exception(L"Неверный формат URI файла в БД '" + text + L"'");
  return {text.substr(0, colon), text.substr(colon + 1)};
}

std::wstring FileDriver::FormatURI(const StringView& protocol, const StringView& path) {
  return protocol.to_string() + L":" + path.to_string();
}

struct FileDriverRegistry::State {
  boost::unordered_map<std::wstring, std::shared_ptr<IHolder>, boost::hash<std::wstring>> holders;
  mutable boost::shared_mutex lock;
};

FileDriverRegistry& FileDriverRegistry::Instance() {
  static FileDriverRegistry registry;
  return registry;
}

FileDriverRegistry::FileDriverRegistry() : state_(new State) {}

FileDriverRegistry::~FileDriverRegistry() = default;

void FileDriverRegistry::PushHolder(std::wstring protocol, std::shared_ptr<IHolder> holder) {
  boost::unique_lock<boost::shared_mutex> guard(state_->lock);
  state_->holders.emplace(std::move(protocol), std::move(holder));
}

void FileDriverRegistry::UnRegister(std::wstring protocol) {
  boost::unique_lock<boost::shared_mutex> guard(state_->lock);
  state_->holders.erase(protocol);
}

std::unique_ptr<FileDriver> FileDriverRegistry::Get(std::wstring name) const {
  const std::size_t slash = name.find(L'/');
  const std::wstring protocol = name.substr(0, slash);
  std::unique_ptr<FileDriver> driver;
  {
    boost::shared_lock<boost::shared_mutex> guard(state_->lock);
    const auto found = state_->holders.find(protocol);
    if (found == state_->holders.end()) {
      throw Exception(L"Не найден драйвер для протокола '" + protocol + L"'");
    }
    driver = found->second->Create();
  }
  if (slash != std::wstring::npos) driver->Configure(StringView(name).substr(slash + 1));
  return driver;
}

}  // namespace vuri
