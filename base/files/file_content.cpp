#include "base/files/file_content.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "base/codecs/encoding.h"
#include "base/files/file_operations.h"
#include "base/files/path.h"
#include "base/strings/char_class.h"

namespace vuri {
namespace filesystem {

namespace {

const StringView kDefaultType(L"application/octet-stream");
constexpr std::size_t kShortestExtension = 3;
constexpr std::size_t kLongestExtension = 12;

struct MimeEntry {
  const wchar_t* extension;
  const wchar_t* type;
};

const MimeEntry kMimeTable[] = {
    {L".atom", L"application/atom+xml"},
    {L".json", L"application/json"},
    {L".map", L"application/json"},
    {L".topojson", L"application/json"},
    {L".jsonld", L"application/ld+json"},
    {L".rss", L"application/rss+xml"},
    {L".geojson", L"application/vnd.geo+json"},
    {L".rdf", L"application/xml"},
    {L".xml", L"application/xml"},
    {L".js", L"application/javascript"},
    {L".tmpl", L"application/javascript"},
    {L".wml", L"application/javascript"},
    {L".xhtml", L"application/javascript"},
    {L".webmanifest", L"application/manifest+json"},
    {L".webapp", L"application/x-web-app-manifest+json"},
    {L".doc", L"application/msword"},
    {L".dot", L"application/msword"},
    {L".xls", L"application/vnd.ms-excel"},
    {L".ppt", L"application/vnd.ms-powerpoint"},
    {L".pps", L"application/vnd.ms-powerpoint"},
    {L".pot", L"application/vnd.ms-powerpoint"},
    {L".docm", L"application/vnd.ms-word.document.macroEnabled.12"},
    {L".dotm", L"application/vnd.ms-word.template.macroEnabled.12"},
    {L".ppsm", L"application/vnd.ms-powerpoint.slideshow.macroEnabled.12"},
    {L".pptm", L"application/vnd.ms-powerpoint.presentation.macroEnabled.12"},
    {L".potm", L"application/vnd.ms-powerpoint.template.macroEnabled.12"},
    {L".xlsb", L"application/vnd.ms-excel.sheet.binary.macroEnabled.12"},
    {L".docx", L"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {L".dotx", L"application/vnd.openxmlformats-officedocument.wordprocessingml.template"},
    {L".xlsx", L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {L".pptx", L"application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {L".ppsx", L"application/vnd.openxmlformats-officedocument.presentationml.slideshow"},
    {L".potx", L"application/vnd.openxmlformats-officedocument.presentationml.template"},
    {L".odp", L"application/vnd.oasis.opendocument.presentation"},
    {L".ods", L"application/vnd.oasis.opendocument.spreadsheet"},
    {L".odt", L"application/vnd.oasis.opendocument.text"},
    {L".woff", L"application/font-woff"},
    {L".woff2", L"application/font-woff2"},
    {L".eot", L"application/vnd.ms-fontobject"},
    {L".ttc", L"application/x-font-ttf"},
    {L".ttf", L"application/x-font-ttf"},
    {L".otf", L"application/font-sfnt"},
    {L".ear", L"application/java-archive"},
    {L".jar", L"application/java-archive"},
    {L".war", L"application/java-archive"},
    {L".hqx", L"application/mac-binhex40"},
    {L".bin", L"application/octet-stream"},
    {L".deb", L"application/octet-stream"},
    {L".dll", L"application/octet-stream"},
    {L".dmg", L"application/octet-stream"},
    {L".exe", L"application/octet-stream"},
    {L".img", L"application/octet-stream"},
    {L".iso", L"application/octet-stream"},
    {L".msi", L"application/octet-stream"},
    {L".msm", L"application/octet-stream"},
    {L".msp", L"application/octet-stream"},
    {L".safariextz", L"application/octet-stream"},
    {L".pdf", L"application/pdf"},
    {L".ai", L"application/postscript"},
    {L".eps", L"application/postscript"},
    {L".ps", L"application/postscript"},
    {L".rtf", L"application/rtf"},
    {L".kml", L"application/vnd.google-earth.kml+xml"},
    {L".kmz", L"application/vnd.google-earth.kmz"},
    {L".wmlc", L"application/vnd.wap.wmlc"},
    {L".7z", L"application/x-7z-compressed"},
    {L".bbaw", L"application/x-bb-appworld"},
    {L".torrent", L"application/x-bittorrent"},
    {L".crx", L"application/x-chrome-extension"},
    {L".cco", L"application/x-cocoa"},
    {L".jardiff", L"application/x-java-archive-diff"},
    {L".jnlp", L"application/x-java-jnlp-file"},
    {L".run", L"application/x-makeself"},
    {L".oex", L"application/x-opera-extension"},
    {L".pl", L"application/x-perl"},
    {L".pm", L"application/x-perl"},
    {L".pdb", L"application/x-pilot"},
    {L".prc", L"application/x-pilot"},
    {L".rar", L"application/x-rar-compressed"},
    {L".rpm", L"application/x-redhat-package-manager"},
    {L".sea", L"application/x-sea"},
    {L".swf", L"application/x-shockwave-flash"},
    {L".sit", L"application/x-stuffit"},
    {L".tcl", L"application/x-tcl"},
    {L".tk", L"application/x-tcl"},
    {L".crt", L"application/x-x509-ca-cert"},
    {L".der", L"application/x-x509-ca-cert"},
    {L".pem", L"application/x-x509-ca-cert"},
    {L".xpi", L"application/x-xpinstall"},
    {L".xsl", L"application/xslt+xml"},
    {L".zip", L"application/zip"},
    {L".pkpass", L"application/vnd.apple.pkpass"},
    {L".appcache", L"text/cache-manifest"},
    {L".css", L"text/css"},
    {L".htm", L"text/html"},
    {L".html", L"text/html"},
    {L".shtml", L"text/html"},
    {L".mml", L"text/mathml"},
    {L".txt", L"text/plain"},
    {L".vcard", L"text/vcard"},
    {L".vcf", L"text/vcard"},
    {L".xloc", L"text/vnd.rim.location.xloc"},
    {L".jad", L"text/vnd.sun.j2me.app-descriptor"},
    {L".vtt", L"text/vtt"},
    {L".htc", L"text/x-component"},
    {L".py", L"text/x-python"},
    {L".mid", L"audio/midi"},
    {L".midi", L"audio/midi"},
    {L".kar", L"audio/midi"},
    {L".aac", L"audio/mp4"},
    {L".f4a", L"audio/mp4"},
    {L".f4b", L"audio/mp4"},
    {L".m4a", L"audio/mp4"},
    {L".mp3", L"audio/mpeg"},
    {L".oga", L"audio/ogg"},
    {L".ogg", L"audio/ogg"},
    {L".opus", L"audio/ogg"},
    {L".ra", L"audio/x-realaudio"},
    {L".wav", L"audio/x-wav"},
    {L".bmp", L"image/bmp"},
    {L".gif", L"image/gif"},
    {L".jpeg", L"image/jpeg"},
    {L".jpg", L"image/jpeg"},
    {L".png", L"image/png"},
    {L".svg", L"image/svg+xml"},
    {L".svgz", L"image/svg+xml"},
    {L".tif", L"image/tiff"},
    {L".tiff", L"image/tiff"},
    {L".wbmp", L"image/vnd.wap.wbmp"},
    {L".webp", L"image/webp"},
    {L".jng", L"image/x-jng"},
    {L".heif", L"image/heif"},
    {L".heic", L"image/heic"},
    {L".cur", L"image/x-icon"},
    {L".ico", L"image/x-icon"},
    {L".3gp", L"video/3gpp"},
    {L".3gpp", L"video/3gpp"},
    {L".f4p", L"video/mp4"},
    {L".f4v", L"video/mp4"},
    {L".m4v", L"video/mp4"},
    {L".mp4", L"video/mp4"},
    {L".mpeg", L"video/mpeg"},
    {L".mpg", L"video/mpeg"},
    {L".mpe", L"video/mpeg"},
    {L".ogv", L"video/ogg"},
    {L".mov", L"video/quicktime"},
    {L".webm", L"video/webm"},
    {L".mkv", L"video/x-matroska"},
    {L".flv", L"video/x-flv"},
    {L".mng", L"video/x-mng"},
    {L".asf", L"video/x-ms-asf"},
    {L".asx", L"video/x-ms-asf"},
    {L".wmv", L"video/x-ms-wmv"},
    {L".avi", L"video/x-msvideo"},
};

using MimeMap = std::map<StringView, StringView>;

const MimeMap& Types() {
  static std::once_flag once;
  static const MimeMap* types = nullptr;
  std::call_once(once, [] {
    auto* built = new MimeMap;  // lives until the process ends
    for (const MimeEntry& entry : kMimeTable) built->emplace(StringView(entry.extension), StringView(entry.type));
    types = built;
  });
  return *types;
}

}  // namespace

StringView GetFileMimeType(const StringView& extension) {
  if (extension.size() < kShortestExtension || extension.size() > kLongestExtension) return kDefaultType;
  wchar_t lowered[kLongestExtension];
  std::copy(extension.begin(), extension.end(), lowered);
  to_lower(lowered, extension.size());
  const MimeMap& types = Types();
  const auto found = types.find(StringView(lowered, extension.size()));
  return found == types.end() ? kDefaultType : found->second;
}

StringView GetFileMimeType(const wchar_t* extension) { return GetFileMimeType(StringView(extension)); }

StringView GetFileMimeType(const std::wstring& extension) { return GetFileMimeType(StringView(extension)); }

StringView GetFileMimeType(const boost::filesystem::path& path) {
  return GetFileMimeType(PathStr(path.extension()));
}

std::wstring GetUtf8FileContent(const boost::filesystem::path& path) {
  std::ifstream in;
  OpenBinaryFile(in, path);
  if (!in.is_open() || !in.good()) return std::wstring();
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  DecodeString(out, bytes.data() + start, bytes.size() - start, Encoding::UTF8, ExceptionThrowPolicy{});
  return text;
}

}  // namespace filesystem
}  // namespace vuri
