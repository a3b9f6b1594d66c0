#include "libs/devices-generic/net/resource_requester.h"

#include "base/codecs/encoding.h"
#include "base/strings/format.h"
#include "libs/devices-generic/log.h"

namespace vuri {
namespace farhand {

UrlParts::UrlParts(std::string scheme, std::string host, std::string path)
    : mScheme(std::move(scheme)), mHost(std::move(host)), mPath(std::move(path)) {}

std::optional<std::string> UrlParts::GetScheme() const { return mScheme; }
std::optional<std::string> UrlParts::GetHost() const { return mHost; }
std::optional<std::string> UrlParts::GetPath() const { return mPath; }

UrlParts ParseUrl(const std::string& address) {
  if (address.size() < 3) return UrlParts();
  const std::size_t separator = address.find("://");
  if (separator == std::string::npos) return UrlParts();
  const std::size_t slash = address.find('/', separator + 3);
  if (slash == std::string::npos) return UrlParts();
  return UrlParts(address.substr(0, separator), address.substr(separator + 3, slash - separator - 3),
                  address.substr(slash));
}

VuriResourceRequester::VuriResourceRequester(std::string scheme, std::string host, std::string path,
                                             communication::DownloadLimits limits)
    : mScheme(std::move(scheme)), mHost(std::move(host)), mPath(std::move(path)), mLimits(limits) {}

std::optional<std::vector<std::uint8_t>> VuriResourceRequester::GetResourceData(const std::string& path) const {
  using devices::generic::logging::GenericLogLevel;
  using devices::generic::logging::Log;
  const devices::generic::logging::MethodName here(__PRETTY_FUNCTION__);
  try {
    const std::wstring address = DecodeString(mScheme + "://" + mHost + path, Encoding::UTF8);
    std::vector<std::uint8_t> data;
    communication::HTTPDownloader downloader(3, 0, boost::none, mLimits);
    const HttpStatus status = downloader.Download(address, [&data](const std::uint8_t* bytes, std::size_t size) {
      data.insert(data.end(), bytes, bytes + size);
    });
    if (status != 0) {
      Log(GenericLogLevel::ERR, vuri::Format(L"Could not download avatar image! Http Error: %1%", status), here);
    }
    return data;
  } catch (const std::exception& e) {
    Log(GenericLogLevel::ERR,
        vuri::Format(L"Could not download avatar image: %1%", DecodeString(e.what(), Encoding::UTF8)), here);
  } catch (...) {
    Log(GenericLogLevel::ERR, L"Could not download avatar image: unknown exception", here);
  }
  return std::nullopt;
}

}  // namespace farhand
}  // namespace vuri
