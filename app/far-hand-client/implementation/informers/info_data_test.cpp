#include "app/far-hand-client/implementation/informers/info_data.h"

#include <gtest/gtest.h>

#include "app/far-hand-client/implementation/informers/collectors.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"

namespace vuri {
namespace farhand {
namespace informers {
namespace {

TEST(InfoDataTest, RecordTexts) {
  struct Case {
    const char* name;
    std::unique_ptr<InfoData> record;
    std::wstring text;
  };
  std::vector<Case> cases;
  cases.push_back({"os", std::make_unique<OSInfoData>(L"Debian GNU/Linux", L"Debian 12", 6, 1, 0, 18),
                   L"[OSInfoData]\n   Debian GNU/Linux (Debian 12) v6.1.0-18\n"});
  cases.push_back({"cpu", std::make_unique<CPUInfoData>(L"GenuineIntel", L"Model X", 4, 8, 2600000000ULL, 0, 0,
                                                        std::vector<std::int32_t>{4, 99, 12}),
                   L"[CPUInfoData]\n - Model X (GenuineIntel) | cores: 4, threads: 8, freq: 2.6 GHz, arch: x64, "
                   L"endian: Little-Endian\n   instructions: SSE, , AVX\n"});
  cases.push_back({"cpu-unknown-codes", std::make_unique<CPUInfoData>(L"v", L"m", 0, 0, 0, 7, 9, std::vector<std::int32_t>{}),
                   L"[CPUInfoData]\n - m (v) | cores: 0, threads: 0, freq: 0 GHz, arch: , endian: \n   instructions: \n"});
  cases.push_back({"gpu-empty", std::make_unique<GPUInfoData>(std::vector<GPUProperties>{}), L"[GPUInfoData]\n"});
  cases.push_back({"gpu-header-only", std::make_unique<GPUInfoData>(std::vector<GPUProperties>{GPUProperties{}}),
                   L"[GPUInfoData]\n - [0] Intel  | mem: 0 cache: 0 freq: 0\n"});
  cases.push_back({"display", std::make_unique<DisplayInfoData>(std::vector<DisplayProperties>{{1920, 1080, 96, 24, 60.0}}),
                   L"[DisplayInfoData]\n - [0] 1920x1080 | dpi: 96 bps: 24 refresh rate: 60\n"});
  cases.push_back({"version", std::make_unique<AppVersionInfoData>(Version{3, 0, 22, 4113}),
                   L"[AppVersionInfoData]\n  App version: 3.0.22.4113\n"});
  cases.push_back({"revision", std::make_unique<RevisionInfoData>(L"abc"), L"[RevisionInfoData]\n  Build with revision: abc\n"});
  cases.push_back({"window-system", std::make_unique<WindowSystemInfo>(5),
                   L"[WindowSystemInfoData]\n   Window system type: Unsupported window system type!\n"});
  for (const auto& c : cases) EXPECT_EQ(c.record->ToString(), c.text) << c.name;
}

TEST(InfoDataTest, StoreTextStartsWithAnEmptyLine) {
  InfoDataStorage storage;
  storage.push_back(std::make_unique<RevisionInfoData>(L"r"));
  storage.push_back(std::make_unique<WindowSystemInfo>(3));
  EXPECT_EQ(InfoDataStorageToString(storage),
            L"\n[RevisionInfoData]\n  Build with revision: r\n\n[WindowSystemInfoData]\n   Window system type: XOrg server\n\n");
}

TEST(GpuInfoTest, VendorNames) {
  const std::pair<const wchar_t*, std::int32_t> cases[] = {
      {L"NVIDIA", 6},        {L"NVIDIA 1234", 2},  {L"Intel", 0},       {L"Apple M1", 5},  {L"AMD 7", 1},
      {L"Matrox", 6},        {L"INTEL AMD", 1},    {L"nvidia geforce", 2}, {L"Radeon", 1}, {L"Qualcomm", 4}};
  for (const auto& [text, code] : cases) EXPECT_EQ(GPUVendorFromName(text), code) << std::wstring(text);
}

TEST(GpuInfoTest, AdapterLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<std::wstring, std::int32_t>> adapters;
  };
  const Case cases[] = {
      {"two adapters",
       "GPU device \xE2\x84\x96 info\n\t\tdevice name=Card A\n\t\tvendor name=NVIDIA Corp\n"
       "GPU device \xE2\x84\x96 info\n\t\tdevice name=Card B\n\t\tvendor name=Intel\n",
       {{L"Card A", 2}, {L"Card B", 0}}},
      {"detail before any header is ignored", "\t\tdevice name=stray\n\t\tvendor name=AMD\n", {}},
      {"header alone", "GPU device \xE2\x84\x96 info\n", {{L"", 0}}},
      {"name and vendor on one line set the name", "GPU device\ndevice name=x vendor name=AMD\n", {{L"x vendor name=AMD", 0}}},
      {"header with a name only starts an entry", "GPU device device name=z\n", {{L"", 0}}},
      {"empty output", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto gpus = ParseGPUInfo(c.text);
    ASSERT_EQ(gpus.size(), c.adapters.size());
    for (std::size_t i = 0; i < gpus.size(); ++i) {
      EXPECT_EQ(gpus[i].mName, c.adapters[i].first);
      EXPECT_EQ(gpus[i].mVendor, c.adapters[i].second);
    }
  }
}

TEST(SystemInfoTest, CpuInfoAndTheDefaultCollectors) {
  const CpuInfoText cpu = ParseCpuInfo(
      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Model X\nphysical id\t: 0\ncore id\t: 0\ncpu MHz\t: 2600.000\n\n"
      "processor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: Model X\nphysical id\t: 0\ncore id\t: 0\n\n"
      "processor\t: 2\nphysical id\t: 0\ncore id\t: 1\n");
  EXPECT_EQ(cpu.vendor, L"GenuineIntel");
  EXPECT_EQ(cpu.model, L"Model X");
  EXPECT_EQ(cpu.logical_cores, 3u);
  EXPECT_EQ(cpu.physical_cores, 2u);
  EXPECT_EQ(cpu.frequency_hz, 2600000000ULL);

  // The real collectors: five records in the fixed order.
  const InfoDataStorage storage = CollectInfoData(DefaultArrayInitializer().Initialize());
  ASSERT_EQ(storage.size(), 5u);
  EXPECT_NE(dynamic_cast<OSInfoData*>(storage[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<CPUInfoData*>(storage[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<GPUInfoData*>(storage[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<DisplayInfoData*>(storage[3].get()), nullptr);
  EXPECT_NE(dynamic_cast<WindowSystemInfo*>(storage[4].get()), nullptr);
}

}  // namespace
}  // namespace informers
}  // namespace farhand
}  // namespace vuri
