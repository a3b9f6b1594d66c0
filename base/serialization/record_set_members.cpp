// The members of a record-set object that carry its metadata: "n" (the
// navigation result of a list query), "p" (the path), "r" (the outcome
// record) and "m" (every other metadata item). Each is written through the
// public entry point of its value type, so the formats inside "p", "r" and
// "m" are numbered afresh from 0, and read back through the public readers
// with a format cache of their own.

#include <memory>
#include <string>

#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/recordsets/navigation_result.h"
#include "base/serialization/navigation_form.h"
#include "base/serialization/record_form.h"
#include "base/serialization/record_form_internal.h"

namespace vuri {
namespace objform {
namespace {

bool IsReservedMetadataKey(const std::wstring& name) {
  return name == RecordSet::PATH_KEY || name == RecordSet::OUTCOME_KEY || name == RecordSet::NAV_RESULT_KEY;
}

// A record through the writer's own writer for records when it has one.
void WriteRecordValue(IObjectWriter& writer, const Record& record) {
  if (auto* custom = writer.CustomWriterFor<Record>()) {
    custom->Write(record);
  } else {
    Serialization<Record>::Write(writer, record);
  }
}

// "n": absent for a result of kind "none".
void WriteNavResultMember(IObjectWriter& writer, const RecordSet& set) {
  const dbi::NavigationResult result = set.NavResult();
  if (result.GetType() == dbi::nrNONE) return;
  writer.BeginMember(StringView(L"n"));
  if (auto* custom = writer.CustomWriterFor<dbi::NavigationResult>()) {
    custom->Write(result);
  } else {
    Serialization<dbi::NavigationResult>::Write(writer, result);
  }
  writer.EndMember(StringView(L"n"));
}

// The value of "p": the writer's own writer for cursors, else a record-set
// object of all the path's rows.
void WriteCursorValue(IObjectWriter& writer, const std::shared_ptr<ICursor>& cursor) {
  if (auto* custom = writer.CustomWriterFor<std::shared_ptr<ICursor>>()) {
    custom->Write(cursor);
  } else {
    Serialization<std::shared_ptr<ICursor>>::Write(writer, cursor);
  }
}

void WritePathMember(IObjectWriter& writer, const RecordSet& set) {
  const std::shared_ptr<ICursor> path = set.Path();
  if (!path) return;
  writer.BeginMember(StringView(L"p"));
  WriteCursorValue(writer, path);
  writer.EndMember(StringView(L"p"));
}

void WriteOutcomeMember(IObjectWriter& writer, const RecordSet& set) {
  const std::shared_ptr<Record> outcome = set.Outcome();
  if (!outcome) return;
  writer.BeginMember(StringView(L"r"));
  if (auto* custom = writer.CustomWriterFor<std::shared_ptr<Record>>()) {
    custom->Write(outcome);
  } else {
    WriteRecordValue(writer, *outcome);
  }
  writer.EndMember(StringView(L"r"));
}

// "m": the metadata without the reserved items, when anything else remains.
void WriteOtherMetadataMember(IObjectWriter& writer, const Record& metadata) {
  size_t kept = 0;
  for (size_t i = 0; i < metadata.Count(); ++i) kept += IsReservedMetadataKey(metadata.FieldName(i)) ? 0 : 1;
  if (kept == 0) return;
  Record copy(metadata);
  for (size_t i = copy.Count(); i-- > 0;) {
    if (IsReservedMetadataKey(copy.FieldName(i))) copy.Remove(i);
  }
  writer.BeginMember(StringView(L"m"));
  WriteRecordValue(writer, copy);
  writer.EndMember(StringView(L"m"));
}

void ReadNavResultMember(const IObjectReader& n, RecordSet& set) {
  dbi::NavigationResult result;
  if (auto* custom = n.CustomReaderFor<dbi::NavigationResult>()) {
    custom->Read(result);
  } else {
    Serialization<dbi::NavigationResult>::Read(n, result);
  }
  set.SetNavResult(result);
}

void ReadPathMember(const IObjectReader& p, RecordSet& set) {
  std::shared_ptr<ICursor> path;
  if (auto* custom = p.CustomReaderFor<std::shared_ptr<ICursor>>()) {
    custom->Read(path);
  } else {
    Serialization<std::shared_ptr<ICursor>>::Read(p, path);
  }
  set.SetPath(path);
}

void ReadOtherMetadataMember(const IObjectReader& m, RecordSet& set) {
  Record metadata;
  ReadValue(m, metadata, nullptr);
  for (size_t i = 0; i < metadata.Count(); ++i) set.SetMetadata(metadata[i]);
}

void ReadOutcomeMember(const IObjectReader& r, RecordSet& set) {
  std::shared_ptr<Record> outcome;
  ReadValue(r, outcome, nullptr);
  set.SetOutcome(outcome);
}

}  // namespace

void WriteRecordSetMembers(IObjectWriter& writer, const RecordSet& set) {
  const Record& metadata = set.Metadata();
  if (metadata.Count() == 0) return;
  WriteNavResultMember(writer, set);
  WritePathMember(writer, set);
  WriteOutcomeMember(writer, set);
  WriteOtherMetadataMember(writer, metadata);
}

void ReadRecordSetMembers(const IObjectReader& reader, RecordSet& set) {
  const struct {
    const wchar_t* key;
    void (*read)(const IObjectReader&, RecordSet&);
  } members[] = {
      {L"n", ReadNavResultMember},
      {L"p", ReadPathMember},
      {L"m", ReadOtherMetadataMember},
      {L"r", ReadOutcomeMember},
  };
  for (const auto& member : members) {
    if (!reader.HasMember(StringView(member.key))) continue;
    reader.DoApplyTo(StringView(member.key), [&](const IObjectReader& node) { member.read(node, set); });
  }
}

}  // namespace objform
}  // namespace vuri
