#include "libs/devices-generic/net/http_downloader.h"

#include <curl/curl.h>

#include <exception>
#include <mutex>
#include <string>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/strings/format.h"

namespace vuri {
namespace communication {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const HTTPDownloader::Receiver* receiver = nullptr;
  std::uint64_t cap = 0;
  std::uint64_t received = 0;
  bool overflow = false;
  std::exception_ptr error;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (bytes > transfer->cap - transfer->received) {
    transfer->overflow = true;
    return 0;
  }
  transfer->received += bytes;
  if (bytes == 0) return 0;
  try {
    (*transfer->receiver)(reinterpret_cast<const std::uint8_t*>(data), bytes);
  } catch (...) {
    transfer->error = std::current_exception();
    return 0;
  }
  return bytes;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

HTTPDownloader::HTTPDownloader(int /*attempts*/, int /*flags*/,
                               const boost::optional<std::set<HttpStatus>>& accepted, DownloadLimits limits)
    : mLimits(limits) {
  if (accepted) mAccepted = *accepted;
  InitCurlOnce();
}

HTTPDownloader::~HTTPDownloader() = default;

HttpStatus HTTPDownloader::Download(StringView url, const Receiver& receiver) {
  const std::string address = EncodeString(std::wstring(url.data(), url.size()), Encoding::UTF8);
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw Exception(L"HTTP download: cannot create a transfer");

  Transfer transfer;
  transfer.receiver = &receiver;
  transfer.cap = mLimits.maxBodyBytes;
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(mLimits.connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(mLimits.totalTimeout.count()));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(mLimits.maxBodyBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = curl_easy_perform(c);
  if (transfer.error) std::rethrow_exception(transfer.error);
  if (transfer.overflow || code == CURLE_FILESIZE_EXCEEDED) {
    throw Exception(vuri::Format(L"HTTP download of %1% stopped: the body exceeds %2% bytes",
                                 DecodeString(address, Encoding::UTF8), mLimits.maxBodyBytes));
  }
  if (code != CURLE_OK) {
    const std::string text = error[0] != '\0' ? error : curl_easy_strerror(code);
    throw Exception(vuri::Format(L"HTTP download of %1% failed: %2%", DecodeString(address, Encoding::UTF8),
                                 DecodeString(text, Encoding::UTF8)));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if ((status >= 200 && status < 300) || mAccepted.count(static_cast<HttpStatus>(status)) != 0) return 0;
  return static_cast<HttpStatus>(status);
}

}  // namespace communication
}  // namespace vuri
