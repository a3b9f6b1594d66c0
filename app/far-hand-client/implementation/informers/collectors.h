#pragma once

// The collectors of the start-up snapshot of facts about the computer and
// the store they fill. Run once, on the main thread, while the application
// is created. On this system the facts come from /etc/os-release and uname,
// /proc/cpuinfo, /sys and cpuid, the DRM devices in /sys/class/drm, and the
// X server's RandR extension (no displays without an X server).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/far-hand-client/implementation/informers/info_data.h"

namespace vuri {
namespace farhand {
namespace informers {

class IInformationCollector {
 public:
  virtual ~IInformationCollector() = default;
  // Always returns a record.
  virtual std::unique_ptr<InfoData> Collect() = 0;
  virtual std::wstring GetName() = 0;
};

class IArrayInitializer {
 public:
  virtual ~IArrayInitializer() = default;
  virtual std::vector<std::unique_ptr<IInformationCollector>> Initialize() = 0;
};

// Operating system, processor, graphics adapters, displays, window system.
class DefaultArrayInitializer final : public IArrayInitializer {
 public:
  std::vector<std::unique_ptr<IInformationCollector>> Initialize() override;
};

// Calls each collector in order and appends its record.
InfoDataStorage CollectInfoData(const std::vector<std::unique_ptr<IInformationCollector>>& collectors);

// Reads adapter lines: a line containing "GPU device" starts an entry;
// "device name=" sets its name and "vendor name=" its vendor (the value is
// everything after the first "="). A detail line before any entry is
// ignored.
std::vector<GPUProperties> ParseGPUInfo(const std::string& text);

// The adapter lines of the DRM devices under `drm_root` (normally
// /sys/class/drm), one block per card, in the form ParseGPUInfo reads.
std::string DrmAdapterLines(const std::string& drm_root);

// The vendor code of a vendor text (the GPUVendor table).
std::int32_t GPUVendorFromName(std::wstring name);

// Processor facts from the text of /proc/cpuinfo (exposed for tests).
struct CpuInfoText {
  std::wstring vendor;
  std::wstring model;
  std::uint32_t physical_cores = 0;
  std::uint32_t logical_cores = 0;
  std::uint64_t frequency_hz = 0;
};
CpuInfoText ParseCpuInfo(const std::string& text);

}  // namespace informers
}  // namespace farhand
}  // namespace vuri
