#pragma once

// Records of facts about the computer and the client's own version, each
// with its text block for the start-up log. Immutable once built.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vuri {
namespace farhand {

using Version = std::array<std::uint64_t, 4>;

// "3.0.22.4113": the four numbers in decimal joined by ".".
std::string VersionToString(const Version& version);

namespace informers {

class InfoData {
 public:
  virtual ~InfoData() = default;
  virtual std::wstring ToString() const = 0;
};

struct OSInfoData final : InfoData {
  OSInfoData(std::wstring name, std::wstring full_name, std::uint32_t major, std::uint32_t minor,
             std::uint32_t patch, std::uint32_t build)
      : mName(std::move(name)), mFullName(std::move(full_name)), mMajor(major), mMinor(minor), mPatch(patch),
        mBuildNumber(build) {}
  std::wstring ToString() const override;

  const std::wstring mName;
  const std::wstring mFullName;
  const std::uint32_t mMajor, mMinor, mPatch, mBuildNumber;
};

struct CPUInfoData final : InfoData {
  CPUInfoData(std::wstring vendor, std::wstring model, std::uint32_t physical, std::uint32_t logical,
              std::uint64_t frequency, std::int32_t architecture, std::int32_t endianness,
              std::vector<std::int32_t> instruction_sets)
      : mVendor(std::move(vendor)), mModelName(std::move(model)), mPhysicalCores(physical), mLogicalCores(logical),
        mFrequency(frequency), mArchitecture(architecture), mEndianness(endianness),
        mInstructionSets(std::move(instruction_sets)) {}
  std::wstring ToString() const override;
  bool HasInstructionSet(std::int32_t code) const;

  const std::wstring mVendor;
  const std::wstring mModelName;
  const std::uint32_t mPhysicalCores;
  const std::uint32_t mLogicalCores;
  const std::uint64_t mFrequency;  // hertz
  const std::int32_t mArchitecture;
  const std::int32_t mEndianness;
  const std::vector<std::int32_t> mInstructionSets;
};

struct GPUProperties {
  std::int32_t mVendor = 0;
  std::wstring mName;
  std::uint64_t mMemorySize = 0;
  std::uint64_t mCacheSize = 0;
  std::uint64_t mMaxFrequency = 0;
};

struct GPUInfoData final : InfoData {
  explicit GPUInfoData(std::vector<GPUProperties> gpus) : mGpus(std::move(gpus)) {}
  std::wstring ToString() const override;
  const std::vector<GPUProperties> mGpus;
};

struct DisplayProperties {
  std::uint32_t mWidth = 0;
  std::uint32_t mHeight = 0;
  std::uint32_t mDpi = 0;
  std::uint32_t mBpp = 0;
  double mRefreshRate = 0;
};

struct DisplayInfoData final : InfoData {
  explicit DisplayInfoData(std::vector<DisplayProperties> displays) : mDisplays(std::move(displays)) {}
  std::wstring ToString() const override;
  const std::vector<DisplayProperties> mDisplays;
};

struct AppVersionInfoData final : InfoData {
  explicit AppVersionInfoData(const Version& version) : mVersion(version) {}
  std::wstring ToString() const override;
  const Version mVersion;
};

struct RevisionInfoData final : InfoData {
  explicit RevisionInfoData(std::wstring revision) : mRevision(std::move(revision)) {}
  std::wstring ToString() const override;
  const std::wstring mRevision;
};

struct WindowSystemInfo final : InfoData {
  explicit WindowSystemInfo(std::int32_t type) : mType(type) {}
  std::wstring ToString() const override;
  const std::int32_t mType;
};

// Code tables; an unknown code gives the empty text ("Unsupported window
// system type!" for window systems).
std::wstring ArchitectureToString(std::int32_t code);
std::wstring EndiannessToString(std::int32_t code);
std::wstring InstructionSetToString(std::int32_t code);
std::wstring GPUVendorToString(std::int32_t code);
std::wstring WindowSystemTypeToString(std::int32_t code);

// The ordered store of records; owns them.
using InfoDataStorage = std::vector<std::unique_ptr<InfoData>>;

// A line feed, then each record's text followed by a line feed.
std::wstring InfoDataStorageToString(const InfoDataStorage& storage);

}  // namespace informers
}  // namespace farhand
}  // namespace vuri
