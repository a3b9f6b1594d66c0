#pragma once

// Download of the operator's picture: ParseUrl splits the address from the
// operator's profile into scheme, host and path, and VuriResourceRequester
// fetches a path from the stored scheme and host over HTTP.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libs/devices-generic/net/http_downloader.h"

namespace vuri {
namespace farhand {

// The three parts of a split address, as they stood in it; all absent when
// the address did not split.
class UrlParts {
 public:
  UrlParts() = default;
  UrlParts(std::string scheme, std::string host, std::string path);

  std::optional<std::string> GetScheme() const;
  std::optional<std::string> GetHost() const;
  std::optional<std::string> GetPath() const;

 private:
  std::optional<std::string> mScheme;
  std::optional<std::string> mHost;
  std::optional<std::string> mPath;
};

// Splits "scheme://host/path": the scheme before the first "://", the host
// up to the next "/", the path from that "/" on (query included). An
// address without "://" or without a "/" after the host does not split.
UrlParts ParseUrl(const std::string& address);

class VuriResourceRequester {
 public:
  VuriResourceRequester(std::string scheme, std::string host, std::string path,
                        communication::DownloadLimits limits = communication::DownloadLimits());

  // The bytes at scheme://host + |path|. A status other than success is
  // logged and the body received is still returned; a download that breaks
  // off (not http or https, no connection, time-out, body over the cap)
  // gives nothing. Blocks until the download has ended.
  std::optional<std::vector<std::uint8_t>> GetResourceData(const std::string& path) const;

 private:
  std::string mScheme;
  std::string mHost;
  std::string mPath;
  communication::DownloadLimits mLimits;
};

}  // namespace farhand
}  // namespace vuri
