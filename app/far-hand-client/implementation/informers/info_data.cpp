#include "app/far-hand-client/implementation/informers/info_data.h"

#include <map>
#include <sstream>

#include "base/codecs/encoding.h"
#include "base/strings/format.h"

namespace vuri {
namespace farhand {

std::string VersionToString(const Version& version) {
  std::ostringstream out;
  for (std::size_t i = 0; i < version.size(); ++i) {
    if (i) out << '.';
    out << version[i];
  }
  return out.str();
}

namespace informers {
namespace {

template <std::size_t N>
std::wstring Lookup(const wchar_t* const (&table)[N], std::int32_t code) {
  return code >= 0 && static_cast<std::size_t>(code) < N ? table[code] : L"";
}

}  // namespace

std::wstring ArchitectureToString(std::int32_t code) {
  static const wchar_t* const kTexts[] = {L"x64", L"ARM", L"Itanium", L"x86"};
  return Lookup(kTexts, code);
}

std::wstring EndiannessToString(std::int32_t code) {
  static const wchar_t* const kTexts[] = {L"Little-Endian", L"Big-Endian"};
  return Lookup(kTexts, code);
}

std::wstring InstructionSetToString(std::int32_t code) {
  static const wchar_t* const kTexts[] = {
      L"S3D_NOW",      L"S3D_NOW_EXTENDED", L"MMX",        L"MMX_EXTENDED", L"SSE",        L"SSE2",
      L"SSE3",         L"SSSE3",            L"SSE4A",      L"SSE41",        L"SSE42",      L"AES",
      L"AVX",          L"AVX2",             L"AVX_512",    L"AVX_512_F",    L"AVX_512_CD", L"AVX_512_PF",
      L"AVX_512_ER",   L"AVX_512_VL",       L"AVX_512_BW", L"AVX_512_BQ",   L"AVX_512_DQ", L"AVX_512_IFMA",
      L"AVX_512_VBMI", L"HLE",              L"BMI1",       L"BMI2",         L"ADX",        L"MPX",
      L"SHA",          L"PREFETCH_WT1",     L"FMA3",       L"FMA4",         L"XOP",        L"RD_RAND",
      L"X64",          L"X87_FPU"};
  return Lookup(kTexts, code);
}

std::wstring GPUVendorToString(std::int32_t code) {
  static const wchar_t* const kTexts[] = {L"Intel", L"AMD", L"NVidia", L"Microsoft", L"Qualcomm", L"Apple",
                                          L"Unknown"};
  return Lookup(kTexts, code);
}

std::wstring WindowSystemTypeToString(std::int32_t code) {
  static const std::map<std::int32_t, std::wstring> kTexts = {{0, L"Undefined"},
                                                              {1, L"Desktop Window Manager"},
                                                              {2, L"Quartz Compositor"},
                                                              {3, L"XOrg server"},
                                                              {4, L"Wayland Compositor"}};
  auto it = kTexts.find(code);
  return it == kTexts.end() ? L"Unsupported window system type!" : it->second;
}

std::wstring OSInfoData::ToString() const {
  return L"[OSInfoData]\n" +
         Format(L"   %1% (%2%) v%3%.%4%.%5%-%6%\n", mName, mFullName, mMajor, mMinor, mPatch, mBuildNumber);
}

std::wstring CPUInfoData::ToString() const {
  std::wstring sets;
  for (std::size_t i = 0; i < mInstructionSets.size(); ++i) {
    if (i) sets += L", ";
    sets += InstructionSetToString(mInstructionSets[i]);
  }
  return L"[CPUInfoData]\n" +
         Format(L" - %1% (%2%) | cores: %3%, threads: %4%, freq: %5% GHz, arch: %6%, endian: %7%\n", mModelName,
                mVendor, mPhysicalCores, mLogicalCores, static_cast<double>(mFrequency) / 1000000000.0,
                ArchitectureToString(mArchitecture), EndiannessToString(mEndianness)) +
         Format(L"   instructions: %1%\n", sets);
}

bool CPUInfoData::HasInstructionSet(std::int32_t code) const {
  for (std::int32_t c : mInstructionSets) {
    if (c == code) return true;
  }
  return false;
}

std::wstring GPUInfoData::ToString() const {
  std::wstring out = L"[GPUInfoData]\n";
  for (std::size_t i = 0; i < mGpus.size(); ++i) {
    const GPUProperties& g = mGpus[i];
    out += Format(L" - [%1%] %2% %3% | mem: %4% cache: %5% freq: %6%\n", static_cast<std::uint64_t>(i),
                  GPUVendorToString(g.mVendor), g.mName, g.mMemorySize, g.mCacheSize, g.mMaxFrequency);
  }
  return out;
}

std::wstring DisplayInfoData::ToString() const {
  std::wstring out = L"[DisplayInfoData]\n";
  for (std::size_t i = 0; i < mDisplays.size(); ++i) {
    const DisplayProperties& d = mDisplays[i];
    out += Format(L" - [%1%] %2%x%3% | dpi: %4% bps: %5% refresh rate: %6%\n", static_cast<std::uint64_t>(i),
                  d.mWidth, d.mHeight, d.mDpi, d.mBpp, d.mRefreshRate);
  }
  return out;
}

std::wstring AppVersionInfoData::ToString() const {
  return L"[AppVersionInfoData]\n" +
         Format(L"  App version: %1%\n", DecodeString(VersionToString(mVersion), Encoding::UTF8));
}

std::wstring RevisionInfoData::ToString() const {
  return L"[RevisionInfoData]\n" + Format(L"  Build with revision: %1%\n", mRevision);
}

std::wstring WindowSystemInfo::ToString() const {
  return L"[WindowSystemInfoData]\n" + Format(L"   Window system type: %1%\n", WindowSystemTypeToString(mType));
}

std::wstring InfoDataStorageToString(const InfoDataStorage& storage) {
  std::wstring out = L"\n";
  for (const auto& record : storage) out += record->ToString() + L"\n";
  return out;
}

}  // namespace informers
}  // namespace farhand
}  // namespace vuri
