#pragma once

// A small HTTP downloader on libcurl. It accepts only http and https
// addresses, follows no redirects, uses no proxy from the environment, and
// bounds every download by a connect time-out, a total time-out and a body
// size cap. One downloader serves one thread at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>

#include <boost/optional.hpp>

#include "base/strings/string_view.h"

namespace vuri {

// The status of a download: 0 for success (any 2xx answer), otherwise the
// HTTP status code of the answer.
using HttpStatus = std::int32_t;

namespace communication {

struct DownloadLimits {
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds totalTimeout{30000};
  // A body larger than this breaks the download off.
  std::uint64_t maxBodyBytes = 16ull << 20;
};

class HTTPDownloader {
 public:
  using Receiver = std::function<void(const std::uint8_t* data, std::size_t size)>;

  // |attempts| and |flags| are kept for the callers' sake and have no effect
  // here; |accepted| lists further statuses that count as success.
  HTTPDownloader(int attempts, int flags, const boost::optional<std::set<HttpStatus>>& accepted,
                 DownloadLimits limits = DownloadLimits());
  ~HTTPDownloader();
  HTTPDownloader(const HTTPDownloader&) = delete;
  HTTPDownloader& operator=(const HTTPDownloader&) = delete;

  // Fetches |url| (UTF-8 after decoding from wide text) and calls |receiver|
  // once per received block, in order, all before it returns. Throws
  // vuri::Exception when the download breaks off: an address that is not
  // http or https, a connection failure, a time-out, a body over the cap,
  // or an exception of |receiver| (which is rethrown as it was).
  HttpStatus Download(StringView url, const Receiver& receiver);

 private:
  DownloadLimits mLimits;
  std::set<HttpStatus> mAccepted;
};

}  // namespace communication
}  // namespace vuri
