// Writing and reading a record set of 10^5 rows in the object form through
// the JSON adapter of the tests (the library's writers and readers over
// RapidJSON), against RapidJSON writing and parsing the same rows directly
// from and into plain structs, in the same run. Before timing, the read
// benchmarks check that both sides parse the same bytes and give the same
// rows. The write benchmark also
// runs over growing row counts to show that time grows linearly with rows;
// BM_ReadRecordSetStorageOnly shows how much of reading is the rows' own
// storage (BM_ReadRecordSetStorageRowCopy the same for a filled row,
// BM_ReadRecordSetStorageNewRow for rows built from the format), and
// BM_ReadRecordSetAdapterOnly / BM_ReadRecordSetAdapterParse how much is the
// JSON adapter itself; BM_EndReadRecordSet times the end of a read set alone,
// beside BM_AnchorEndRows for the anchor's rows. The nested benchmarks at the
// end write and read sets held in cells, beside BM_AnchorReadNestedMemory,
// which only reads what the nested write must read.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/codecs/utf8_basic.h"
#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/record_form.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"

namespace {

constexpr long kRows = 100000;

struct Row {
  long long id;
  std::wstring name;
  double amount;
  bool active;
};

std::vector<Row> MakeRows(long count) {
  std::mt19937_64 rng(22);
  std::vector<Row> rows(static_cast<size_t>(count));
  for (auto& r : rows) {
    r.id = static_cast<long long>(rng() >> 20);
    r.name = L"имя " + std::to_wstring(rng() % 100000);
    r.amount = static_cast<double>(rng() % 1000000) / 100.0;
    r.active = (rng() & 1) != 0;
  }
  return rows;
}

vuri::RecordSet MakeSet(const std::vector<Row>& rows) {
  auto format = std::make_shared<vuri::RecordFormat>();
  format->Add(L"id", vuri::ftInt64, 0);
  format->Add(L"name", vuri::ftString, 0);
  format->Add(L"amount", vuri::ftDouble, 0);
  format->Add(L"active", vuri::ftBool, 0);
  const std::shared_ptr<const vuri::RecordFormat> shared = format;
  vuri::RecordSet set(shared, L"");
  set.Reserve(rows.size());
  vuri::Record row(shared);
  for (const auto& r : rows) {
    row[size_t{0}].Assign(r.id);
    row[size_t{1}].Assign(vuri::StringView(r.name));
    row[size_t{2}].Assign(r.amount);
    row[size_t{3}].Assign(r.active);
    set.AddRow(row);
  }
  return set;
}

std::string Utf8(const std::wstring& text) {
  std::string out;
  vuri::detail::AppendUtf8Replacing(vuri::StringView(text), out);
  return out;
}

std::wstring Wide(const char* text, size_t size) {
  std::wstring out;
  vuri::StlContainerAllocator<std::wstring> a(out);
  vuri::detail::WriteDecodedUtf8(a, vuri::BinaryStringView(text, size));
  return out;
}

std::string WriteOurs(const vuri::RecordSet& set) {
  vuri::testing::JsonObjectWriter writer(6);
  vuri::Serialization<vuri::RecordSet>::Write(writer, set);
  return writer.Text();
}

// The same document as the form at protocol 6, written straight from rows.
std::string WriteAnchor(const std::vector<Row>& rows) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("f");
  w.Int64(0);
  w.Key("d");
  w.StartArray();
  for (const auto& r : rows) {
    w.StartArray();
    w.Int64(r.id);
    const std::string name = Utf8(r.name);
    w.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
    w.Double(r.amount);
    w.Bool(r.active);
    w.EndArray();
  }
  w.EndArray();
  w.Key("s");
  w.StartArray();
  const char* names[] = {"id", "name", "amount", "active"};
  const char* types[] = {"Число целое", "Строка", "Число вещественное", "Логическое"};
  for (int i = 0; i < 4; ++i) {
    w.StartObject();
    w.Key("n");
    w.String(names[i]);
    w.Key("t");
    w.String(types[i]);
    w.EndObject();
  }
  w.EndArray();
  w.Key("_type");
  w.String("recordset");
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

void BM_WriteRecordSet(benchmark::State& state) {
  const vuri::RecordSet set = MakeSet(MakeRows(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(WriteOurs(set));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteRecordSet)->Arg(kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecordSet)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_AnchorRapidJsonWrite(benchmark::State& state) {
  const std::vector<Row> rows = MakeRows(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(WriteAnchor(rows));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnchorRapidJsonWrite)->Arg(kRows)->Unit(benchmark::kMillisecond);

// The anchor must parse the very bytes our reader parses and build the same
// rows: checked once, outside the timed loops.
std::string ReadCheckFailure(const std::vector<Row>& rows, const vuri::RecordSet& set, const std::string& ours) {
  if (ours != WriteAnchor(rows)) return "the anchor parses other bytes than the reader";
  vuri::testing::JsonObjectReader reader(ours, 6);
  std::shared_ptr<vuri::RecordSet> read;
  vuri::ReadValue(reader, read);
  if (!read || !(*read == set)) return "the reader gives another record set";
  return std::string();
}

void BM_ReadRecordSet(benchmark::State& state) {
  std::string text;
  std::string failure;
  {
    const std::vector<Row> rows = MakeRows(state.range(0));
    const vuri::RecordSet source = MakeSet(rows);
    text = WriteOurs(source);
    failure = ReadCheckFailure(rows, source, text);
  }
  if (!failure.empty()) state.SkipWithError(failure.c_str());
  for (auto _ : state) {
    vuri::testing::JsonObjectReader reader(text, 6);
    std::shared_ptr<vuri::RecordSet> set;
    vuri::ReadValue(reader, set);
    benchmark::DoNotOptimize(set->Size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecordSet)->Arg(kRows)->Unit(benchmark::kMillisecond);

// The part of BM_ReadRecordSet that is record storage alone: the rows the
// reader appends (copies of a blank record over the set's format) and their
// release, with no document and no values.
void BM_ReadRecordSetStorageOnly(benchmark::State& state) {
  const vuri::RecordSet sample = MakeSet(MakeRows(1));
  for (auto _ : state) {
    vuri::RecordSet set(sample.Format(), L"");
    const vuri::Record blank(set.Format());
    set.Reserve(static_cast<size_t>(state.range(0)));
    for (long i = 0; i < state.range(0); ++i) set.AddRow(blank);
    benchmark::DoNotOptimize(set.Size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecordSetStorageOnly)->Arg(kRows)->Unit(benchmark::kMillisecond);

// The same with a filled row copied: every value set, the text long enough
// to take memory of its own.
void BM_ReadRecordSetStorageRowCopy(benchmark::State& state) {
  const vuri::RecordSet sample = MakeSet(MakeRows(1));
  for (auto _ : state) {
    vuri::RecordSet set(sample.Format(), L"");
    const vuri::Record& row = sample.Row(0);
    set.Reserve(static_cast<size_t>(state.range(0)));
    for (long i = 0; i < state.range(0); ++i) set.AddRow(row);
    benchmark::DoNotOptimize(set.Size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecordSetStorageRowCopy)->Arg(kRows)->Unit(benchmark::kMillisecond);

// The same with new rows built field by field from the format (what the
// reader appends when a column has per-row defaults).
void BM_ReadRecordSetStorageNewRow(benchmark::State& state) {
  const vuri::RecordSet sample = MakeSet(MakeRows(1));
  for (auto _ : state) {
    vuri::RecordSet set(sample.Format(), L"");
    set.Reserve(static_cast<size_t>(state.range(0)));
    for (long i = 0; i < state.range(0); ++i) set.AddRow();
    benchmark::DoNotOptimize(set.Size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecordSetStorageNewRow)->Arg(kRows)->Unit(benchmark::kMillisecond);

std::vector<Row> AnchorRead(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  std::vector<Row> rows;
  const rapidjson::Value& d = doc["d"];
  rows.reserve(d.Size());
  for (const auto& cell : d.GetArray()) {
    rows.push_back(Row{cell[0].GetInt64(), Wide(cell[1].GetString(), cell[1].GetStringLength()),
                       cell[2].GetDouble(), cell[3].GetBool()});
  }
  return rows;
}

bool SameRows(const std::vector<Row>& a, const std::vector<Row>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].amount != b[i].amount || a[i].active != b[i].active) {
      return false;
    }
  }
  return true;
}

void BM_AnchorRapidJsonParse(benchmark::State& state) {
  const std::vector<Row> source = MakeRows(state.range(0));
  const std::string text = WriteAnchor(source);
  if (!SameRows(source, AnchorRead(text))) state.SkipWithError("the anchor builds other rows");
  for (auto _ : state) {
    std::vector<Row> rows = AnchorRead(text);
    benchmark::DoNotOptimize(rows.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnchorRapidJsonParse)->Arg(kRows)->Unit(benchmark::kMillisecond);

// The end of what the two reads above build, timed alone (each read outside
// the timed part): the record set BM_ReadRecordSet reads, and the anchor's
// rows. Both give back the same names' memory; the set also ends its rows'
// storage.
void BM_EndReadRecordSet(benchmark::State& state) {
  std::string text;
  {
    const vuri::RecordSet source = MakeSet(MakeRows(state.range(0)));
    text = WriteOurs(source);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::shared_ptr<vuri::RecordSet> set;
    {
      vuri::testing::JsonObjectReader reader(text, 6);
      vuri::ReadValue(reader, set);
    }
    benchmark::DoNotOptimize(set->Size());
    state.ResumeTiming();
    set.reset();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EndReadRecordSet)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_AnchorEndRows(benchmark::State& state) {
  const std::string text = WriteAnchor(MakeRows(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Row> rows = AnchorRead(text);
    benchmark::DoNotOptimize(rows.size());
    state.ResumeTiming();
    std::vector<Row>().swap(rows);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnchorEndRows)->Arg(kRows)->Unit(benchmark::kMillisecond);

// The rows read through the adapter's interface the way the record set
// reader walks them (per row one array visit, per cell its node kind and one
// read: Read(long long&), ReadString, ReadString then the double's parse,
// Read(bool&)), into plain structs instead of records.
std::vector<Row> AdapterRead(const std::string& text) {
  vuri::testing::JsonObjectReader reader(text, 6);
  std::vector<Row> rows;
  std::wstring t;
  reader.DoApplyTo(vuri::StringView(L"d"), [&](const vuri::IObjectReader& d) {
    rows.reserve(d.NumberOfChildItems());
    d.DoIterateArray([&](const vuri::IObjectReader& element) {
      if (element.GetNodeKind() != vuri::IObjectReader::nkARRAY) return;
      rows.emplace_back();
      Row& r = rows.back();
      int i = 0;
      element.DoIterateArray([&](const vuri::IObjectReader& cell) {
        if (cell.GetNodeKind() != vuri::IObjectReader::nkSCALAR) return;
        switch (i++) {
          case 0: cell.Read(r.id); break;
          case 1: cell.ReadString(t); r.name.assign(t.data(), t.size()); break;
          case 2: cell.ReadString(t); r.amount = vuri::detail::ParseDouble(vuri::StringView(t)); break;
          case 3: cell.Read(r.active); break;
          default: break;
        }
      });
    });
  });
  return rows;
}

// The adapter's share of BM_ReadRecordSet: parse and walk of the same
// document into the anchor's plain rows, with no record storage. Its ratio
// to the anchor bounds what any record storage can bring BM_ReadRecordSet to.
void BM_ReadRecordSetAdapterOnly(benchmark::State& state) {
  const std::vector<Row> source = MakeRows(state.range(0));
  const std::string text = WriteOurs(MakeSet(source));
  if (!SameRows(source, AdapterRead(text))) state.SkipWithError("the adapter gives other rows");
  for (auto _ : state) {
    std::vector<Row> rows = AdapterRead(text);
    benchmark::DoNotOptimize(rows.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecordSetAdapterOnly)->Arg(kRows)->Unit(benchmark::kMillisecond);

// The adapter's parse alone: the reader made over the text, nothing read.
void BM_ReadRecordSetAdapterParse(benchmark::State& state) {
  const std::string text = WriteOurs(MakeSet(MakeRows(state.range(0))));
  for (auto _ : state) {
    vuri::testing::JsonObjectReader reader(text, 6);
    benchmark::DoNotOptimize(&reader);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecordSetAdapterParse)->Arg(kRows)->Unit(benchmark::kMillisecond);

// Nested record sets with equal formats: every outer row holds a set of two
// rows whose format is its own object, equal field by field to the others.
// At protocol 6 they share one format number, so the per-row cost must stay
// flat: time grows linearly with rows (Complexity oN), next to the flat
// write above measured over the same row counts.
vuri::RecordSet MakeNestedSet(long count) {
  auto outer = std::make_shared<vuri::RecordFormat>();
  outer->Add(L"id", vuri::ftInt64, 0);
  outer->Add(L"lines", vuri::ftRecordSet, 0);
  vuri::RecordSet set(outer, L"");
  set.Reserve(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) {
    auto inner = std::make_shared<vuri::RecordFormat>();
    inner->Add(L"code", vuri::ftInt64, 0);
    inner->Add(L"name", vuri::ftString, 0);
    auto lines = std::make_shared<vuri::RecordSet>(inner, L"");
    for (long j = 0; j < 2; ++j) {
      vuri::Record& line = lines->AddRow();
      line[size_t{0}].Assign(static_cast<long long>(i * 2 + j));
      line[size_t{1}].Assign(vuri::StringView(L"строка"));
    }
    vuri::Record& row = set.AddRow();
    row[size_t{0}].Assign(static_cast<long long>(i));
    row[size_t{1}].Assign(lines);
  }
  return set;
}

void BM_WriteNestedEqualFormats(benchmark::State& state) {
  const vuri::RecordSet set = MakeNestedSet(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(WriteOurs(set));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteNestedEqualFormats)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The memory that BM_WriteNestedEqualFormats must read, read and nothing
// else: per outer row its nested set, the set's format (count, names,
// flags), its metadata and its rows' values, the text's characters
// included. Its growth per row from 1k to 64k rows is what the sets'
// memory alone adds to the write's.
void BM_AnchorReadNestedMemory(benchmark::State& state) {
  const vuri::RecordSet set = MakeNestedSet(state.range(0));
  for (auto _ : state) {
    size_t sum = 0;
    for (size_t i = 0; i < set.Size(); ++i) {
      const vuri::RecordSet& lines = *set[i][size_t{1}].Ref<std::shared_ptr<vuri::RecordSet>>();
      const vuri::RecordFormat& format = *lines.Format();
      sum += lines.Metadata().Count();
      for (size_t c = 0; c < format.Count(); ++c) sum += format[c].Name()[0] + format[c].Flags();
      for (size_t r = 0; r < lines.Size(); ++r) {
        sum += static_cast<size_t>(lines[r][size_t{0}].Ref<long long>()) + lines[r][size_t{1}].Ref<std::wstring>()[0];
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnchorReadNestedMemory)->Arg(1 << 10)->Arg(1 << 16)->Unit(benchmark::kMillisecond);

void BM_ReadNestedEqualFormats(benchmark::State& state) {
  const std::string json = WriteOurs(MakeNestedSet(state.range(0)));
  // Checked once, outside the timed loop: the set read writes back the
  // very bytes it was read from.
  {
    vuri::testing::JsonObjectReader reader(json, 6);
    vuri::RecordSet set;
    vuri::Serialization<vuri::RecordSet>::Read(reader, set);
    if (set.Size() != static_cast<size_t>(state.range(0)) || WriteOurs(set) != json) {
      state.SkipWithError("the set read writes other bytes than those read");
    }
  }
  for (auto _ : state) {
    vuri::testing::JsonObjectReader reader(json, 6);
    vuri::RecordSet set;
    vuri::Serialization<vuri::RecordSet>::Read(reader, set);
    benchmark::DoNotOptimize(set.Size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadNestedEqualFormats)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
