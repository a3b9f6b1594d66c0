#include "app/far-hand-client/implementation/informers/collectors.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <locale>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "app/far-hand-client/implementation/events/event_system.h"
#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {
namespace informers {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Trim(std::string s) {
  const char* ws = " \t\r\n";
  s.erase(0, s.find_first_not_of(ws));
  s.erase(s.find_last_not_of(ws) + 1);
  return s;
}

std::wstring Wide(const std::string& s) { return DecodeString(s, Encoding::UTF8); }

// --- operating system ---

std::string OsReleaseValue(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = Trim(line.substr(key.size() + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

class OSInformationCollector final : public IInformationCollector {
 public:
  std::unique_ptr<InfoData> Collect() override {
    const std::string release = ReadFile("/etc/os-release");
    std::uint32_t numbers[4] = {0, 0, 0, 0};
    utsname names{};
    if (::uname(&names) == 0) {
      // "6.1.0-18-amd64": major, minor, patch and the build after the dash.
      std::istringstream in(names.release);
      for (int i = 0; i < 4 && in; ++i) {
        in >> numbers[i];
        if (!in) break;
        in.get();
      }
    }
    return std::make_unique<OSInfoData>(Wide(OsReleaseValue(release, "NAME")),
                                        Wide(OsReleaseValue(release, "PRETTY_NAME")), numbers[0], numbers[1],
                                        numbers[2], numbers[3]);
  }
  std::wstring GetName() override { return L"OSInformationCollector"; }
};

// --- processor ---

std::vector<std::int32_t> InstructionSets() {
  std::vector<std::int32_t> sets;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  auto bit = [](unsigned reg, int n) { return (reg >> n) & 1u; };
  unsigned max_leaf = __get_cpuid_max(0, nullptr);
  unsigned c1 = 0, d1 = 0, b7 = 0, c7 = 0, ce = 0, de = 0;
  if (max_leaf >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
    c1 = c;
    d1 = d;
  }
  if (max_leaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    b7 = b;
    c7 = c;
  }
  if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
    ce = c;
    de = d;
  }
  const std::pair<std::int32_t, bool> table[] = {
      {0, bit(de, 31)},  {1, bit(de, 30)},  {2, bit(d1, 23)},  {3, bit(de, 22)},  {4, bit(d1, 25)},
      {5, bit(d1, 26)},  {6, bit(c1, 0)},   {7, bit(c1, 9)},   {8, bit(ce, 6)},   {9, bit(c1, 19)},
      {10, bit(c1, 20)}, {11, bit(c1, 25)}, {12, bit(c1, 28)}, {13, bit(b7, 5)},  {14, bit(b7, 16)},
      {15, bit(b7, 16)}, {16, bit(b7, 28)}, {17, bit(b7, 26)}, {18, bit(b7, 27)}, {19, bit(b7, 31)},
      {20, bit(b7, 30)}, {22, bit(b7, 17)}, {23, bit(b7, 21)}, {24, bit(c7, 1)},  {25, bit(b7, 4)},
      {26, bit(b7, 3)},  {27, bit(b7, 8)},  {28, bit(b7, 19)}, {29, bit(b7, 14)}, {30, bit(b7, 29)},
      {31, bit(c7, 0)},  {32, bit(c1, 12)}, {33, bit(ce, 16)}, {34, bit(ce, 11)}, {35, bit(c1, 30)},
      {36, bit(de, 29)}, {37, bit(d1, 0)}};
  for (const auto& [code, present] : table) {
    if (present) sets.push_back(code);
  }
#endif
  return sets;
}

class CPUInformationCollector final : public IInformationCollector {
 public:
  std::unique_ptr<InfoData> Collect() override {
    CpuInfoText info = ParseCpuInfo(ReadFile("/proc/cpuinfo"));
    const std::string max_khz = Trim(ReadFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
    if (!max_khz.empty()) {
      try {
        info.frequency_hz = std::stoull(max_khz) * 1000;
      } catch (const std::exception&) {
      }
    }
    if (info.logical_cores == 0) info.logical_cores = std::thread::hardware_concurrency();
    if (info.physical_cores == 0) info.physical_cores = info.logical_cores;
#if defined(__x86_64__)
    const std::int32_t architecture = 0;
#elif defined(__aarch64__) || defined(__arm__)
    const std::int32_t architecture = 1;
#elif defined(__i386__)
    const std::int32_t architecture = 3;
#else
    const std::int32_t architecture = -1;
#endif
    const std::int32_t endianness = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 1;
    return std::make_unique<CPUInfoData>(info.vendor, info.model, info.physical_cores, info.logical_cores,
                                         info.frequency_hz, architecture, endianness, InstructionSets());
  }
  std::wstring GetName() override { return L"CPUInformationCollector"; }
};

// --- graphics adapters ---

const char* DrmVendorName(const std::string& id) {
  if (id == "0x8086") return "Intel";
  if (id == "0x1002" || id == "0x1022") return "AMD";
  if (id == "0x10de") return "NVIDIA Corporation";
  if (id == "0x1414") return "Microsoft";
  if (id == "0x5143") return "Qualcomm";
  if (id == "0x106b") return "Apple";
  return nullptr;
}

class GPUInformationCollector final : public IInformationCollector {
 public:
  std::unique_ptr<InfoData> Collect() override {
    return std::make_unique<GPUInfoData>(ParseGPUInfo(DrmAdapterLines("/sys/class/drm")));
  }
  std::wstring GetName() override { return L"GPUInformationCollector"; }
};

// --- displays ---

class DisplayInformationCollector final : public IInformationCollector {
 public:
  std::unique_ptr<InfoData> Collect() override {
    std::vector<DisplayProperties> displays;
    Display* x = XOpenDisplay(nullptr);
    if (!x) return std::make_unique<DisplayInfoData>(std::move(displays));
    int event_base = 0, error_base = 0;
    const int screen = DefaultScreen(x);
    const std::uint32_t depth = static_cast<std::uint32_t>(DefaultDepth(x, screen));
    if (XRRQueryExtension(x, &event_base, &error_base)) {
      XRRScreenResources* res = XRRGetScreenResourcesCurrent(x, RootWindow(x, screen));
      for (int i = 0; res && i < res->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(x, res, res->crtcs[i]);
        if (!crtc) continue;
        if (crtc->mode != None && crtc->width > 0) {
          DisplayProperties d;
          d.mWidth = crtc->width;
          d.mHeight = crtc->height;
          d.mBpp = depth;
          for (int m = 0; m < res->nmode; ++m) {
            const XRRModeInfo& mode = res->modes[m];
            if (mode.id == crtc->mode && mode.hTotal && mode.vTotal) {
              d.mRefreshRate = static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * mode.vTotal);
            }
          }
          if (crtc->noutput > 0) {
            XRROutputInfo* out = XRRGetOutputInfo(x, res, crtc->outputs[0]);
            if (out && out->mm_width > 0) d.mDpi = static_cast<std::uint32_t>(crtc->width * 25.4 / out->mm_width + 0.5);
            if (out) XRRFreeOutputInfo(out);
          }
          displays.push_back(d);
        }
        XRRFreeCrtcInfo(crtc);
      }
      if (res) XRRFreeScreenResources(res);
    }
    if (displays.empty()) {
      // No RandR outputs (a plain virtual server): the screen itself.
      DisplayProperties d;
      d.mWidth = static_cast<std::uint32_t>(DisplayWidth(x, screen));
      d.mHeight = static_cast<std::uint32_t>(DisplayHeight(x, screen));
      const int mm = DisplayWidthMM(x, screen);
      d.mDpi = mm > 0 ? static_cast<std::uint32_t>(d.mWidth * 25.4 / mm + 0.5) : 0;
      d.mBpp = depth;
      displays.push_back(d);
    }
    XCloseDisplay(x);
    return std::make_unique<DisplayInfoData>(std::move(displays));
  }
  std::wstring GetName() override { return L"DisplayInformationCollector"; }
};

// --- window system ---

class WindowSystemCollector final : public IInformationCollector {
 public:
  // The client draws through an X server.
  std::unique_ptr<InfoData> Collect() override { return std::make_unique<WindowSystemInfo>(3); }
  std::wstring GetName() override { return L"WindowSystemInformationCollector"; }
};

}  // namespace

std::vector<std::unique_ptr<IInformationCollector>> DefaultArrayInitializer::Initialize() {
  std::vector<std::unique_ptr<IInformationCollector>> list;
  list.push_back(std::make_unique<OSInformationCollector>());
  list.push_back(std::make_unique<CPUInformationCollector>());
  list.push_back(std::make_unique<GPUInformationCollector>());
  list.push_back(std::make_unique<DisplayInformationCollector>());
  list.push_back(std::make_unique<WindowSystemCollector>());
  return list;
}

InfoDataStorage CollectInfoData(const std::vector<std::unique_ptr<IInformationCollector>>& collectors) {
  InfoDataStorage storage;
  for (const auto& collector : collectors) storage.push_back(collector->Collect());
  return storage;
}

CpuInfoText ParseCpuInfo(const std::string& text) {
  CpuInfoText info;
  std::set<std::pair<std::string, std::string>> cores;
  std::string physical_id;
  double mhz = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    if (key == "processor") {
      ++info.logical_cores;
    } else if (key == "vendor_id" && info.vendor.empty()) {
      info.vendor = Wide(value);
    } else if (key == "model name" && info.model.empty()) {
      info.model = Wide(value);
    } else if (key == "physical id") {
      physical_id = value;
    } else if (key == "core id") {
      cores.emplace(physical_id, value);
    } else if (key == "cpu MHz" && mhz == 0) {
      try {
        mhz = std::stod(value);
      } catch (const std::exception&) {
      }
    }
  }
  info.physical_cores = static_cast<std::uint32_t>(cores.size());
  info.frequency_hz = static_cast<std::uint64_t>(mhz * 1000000.0 + 0.5);
  return info;
}

std::string DrmAdapterLines(const std::string& drm_root) {
  namespace fs = std::filesystem;
  std::vector<fs::path> cards;
  std::error_code ec;
  for (fs::directory_iterator it(drm_root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // "card0", not the connectors "card0-HDMI-A-1".
    if (name.compare(0, 4, "card") == 0 && name.find('-') == std::string::npos) cards.push_back(it->path());
  }
  std::sort(cards.begin(), cards.end());
  std::string out;
  for (const auto& card : cards) {
    const std::string vendor = Trim(ReadFile((card / "device" / "vendor").string()));
    const std::string device = Trim(ReadFile((card / "device" / "device").string()));
    if (vendor.empty()) continue;
    const char* vendor_name = DrmVendorName(vendor);
    out += "GPU device \xE2\x84\x96 info\n";
    out += "\t\tdevice name=" + (device.empty() ? card.filename().string() : vendor + ":" + device) + "\n";
    out += std::string("\t\tvendor name=") + (vendor_name ? vendor_name : vendor.c_str()) + "\n";
  }
  return out;
}

std::vector<GPUProperties> ParseGPUInfo(const std::string& text) {
  std::vector<GPUProperties> gpus;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    try {
      if (line.find("GPU device") != std::string::npos) {
        gpus.emplace_back();
        continue;
      }
      const bool is_name = line.find("device name=") != std::string::npos;
      const bool is_vendor = line.find("vendor name=") != std::string::npos;
      if (!is_name && !is_vendor) continue;
      // A detail line needs an entry to go to.
      if (gpus.empty()) continue;
      const std::string value = line.substr(line.find('=') + 1);
      if (is_name) {
        gpus.back().mName = Wide(value);
      } else {
        gpus.back().mVendor = GPUVendorFromName(Wide(value));
      }
    } catch (const std::exception& e) {
      FH_LOG(kError, L"Возникло исключение при парсинге информации о GPU: %1%", ExceptionText(e));
    }
    if (end == text.size()) break;
  }
  return gpus;
}

std::int32_t GPUVendorFromName(std::wstring name) {
  const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
  for (auto& ch : name) ch = facet.toupper(ch);
  auto has = [&name](const wchar_t* what) { return name.find(what) != std::wstring::npos; };
  if (has(L"NVIDIA ")) return 2;
  if (has(L"ADVANCED MICRO DEVICES") || has(L"AMD") || has(L"RADEON")) return 1;
  if (has(L"APPLE")) return 5;
  if (has(L"INTEL")) return 0;
  if (has(L"QUALCOMM")) return 4;
  return 6;
}

}  // namespace informers
}  // namespace farhand
}  // namespace vuri
