#include "libs/fh-lib/implementation/files/log_collection.h"

#include <algorithm>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"
#include "base/datetime/date_time_delta.h"
#include "libs/fh-lib/implementation/files/fs_helpers.h"

namespace vuri {
namespace farhand {
namespace files {

std::vector<std::string> CollectLogFiles(const std::string& folder, const ::vuri::DateTime& now, std::int32_t days,
                                         bool* folder_empty) {
  const std::vector<std::string> entries = list_dir(folder);
  if (folder_empty) *folder_empty = entries.empty();
  if (entries.empty()) {
    FH_LOG(kError, L"There is no entries in %1%", U8(folder));
    return {};
  }
  const std::int32_t count = std::clamp<std::int32_t>(days, 0, kMaxLogDays);
  std::vector<std::string> paths;
  ::vuri::DateTime date = now;
  const ::vuri::DateTimeDelta one_day(::vuri::DateTimeDeltaStepOf<::vuri::DateTimeSteps::Kind>{1, ::vuri::DateTimeSteps::Days});
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string day = ::vuri::EncodeString(date.ToString(L"%Y%m%d"), ::vuri::Encoding::UTF8);
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&day](const std::string& entry) { return entry.find(day) != std::string::npos; });
    if (found != entries.end()) {
      if (auto absolute = FSQuery::GetAbsoluteFilePath(*found, folder)) {
        paths.push_back(*absolute);
      } else {
        FH_LOG(kError, L"File %1% does not exists", U8(*found));
      }
    }
    date -= one_day;
  }
  return paths;
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
