#pragma once

// Packs old day folders of a daily log folder into one zip archive per day
// (in its "archives" sub-folder) and deletes archives that are old enough.

#include <string>

#include "base/export.h"

namespace vuri {
namespace logging {

struct VURI_EXPORT LogArchiver {
  // The log folder whose direct sub-folders are day folders ("YYYYMMDD").
  std::string folder;
  // A day folder dated on or before today minus this many days is archived.
  int archiveAfterDays = 7;
  // An archive dated on or before today minus this many days is deleted.
  int deleteArchivesAfterDays = 30;

  // Does the whole job on the calling thread and reports through log
  // records. A day folder is removed only after its archive was written
  // completely, closed and moved to its final name (or already existed);
  // otherwise the day stays on disk and the failure is logged.
  void ArchiveLogs();
};

}  // namespace logging
}  // namespace vuri
