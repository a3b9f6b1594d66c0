#include "base/fields/value_types.h"

#include "base/records/record_set.h"

#include <algorithm>
#include <utility>

#include "base/codecs/throw_helpers.h"
#include "base/records/memory_ahead.h"
#include "base/records/row_layout.h"
#include "base/recordsets/rs_impl.h"
#include "base/serialization/conversion_map.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

// The bounds errors of record sets.
class CheckBoundsException : public Exception {
 public:
  using Exception::Exception;
  Signature ClassSignature() const override {
    Signature s = Exception::ClassSignature();
    s.push_back(&typeid(CheckBoundsException));
    return s;
  }
};

const wchar_t kRowBounds[] = L"Выход за границы набора данных. Запрошена строка %1%, всего строк %2%";

// " { } ", or {"name" : "type" , "name" : "type" } for the Extend message.
std::wstring DescribeFormat(const RecordFormat& format) {
  if (format.Count() == 0) return L" { } ";
  std::wstring out = L"{";
  for (size_t c = 0; c < format.Count(); ++c) {
    if (c != 0) out += L" , ";
    out += L" \"";
    out += format.FieldName(c);
    out += L"\" : \"";
    const boost::optional<StringView> name = ConversionMap::TryTypeName(format.TypeOf(c));
    if (name) out += name->to_string();
    out += L"\" ";
  }
  out += L"}";
  return out;
}

}  // namespace

namespace detail {

void ThrowRecordSetBounds(int code, const std::wstring& message) {
  LogErrorBeforeThrow(StringView(message));
  throw CheckBoundsException(code, message, InternalErrorUserMessage());
}

}  // namespace detail

const std::wstring RecordSet::PATH_KEY = L"__PATH__";
const std::wstring RecordSet::OUTCOME_KEY = L"__OUTCOME__";
const std::wstring RecordSet::NAV_RESULT_KEY = L"__NAV_RESULT__";

// --- storage ----------------------------------------------------------------------------------

RecordSet::RSImpl::RSImpl(std::shared_ptr<const RecordFormat> f, const std::wstring& key_name)
    : format(f ? std::move(f) : CreateRecordFormat()), key_name_(key_name) {
  FindKeyColumn();
}

RecordSet::RSImpl::RSImpl(const RSImpl& other)
    : format(other.format), index(other.index), key_name_(other.key_name_), key_column_(other.key_column_) {
  rows.reserve(other.rows.size());
  for (const detail::RowPtr& row : other.rows) rows.push_back(Record::CopyRow(arena_, *row, false, true));
}

RecordSet::RSImpl::~RSImpl() { EndRows(rows); }

void RecordSet::RSImpl::EndRows(Rows& rows) noexcept {
  detail::RowReleaseBatch batch;
  rows.clear();
}

void RecordSet::RSImpl::FindKeyColumn() {
  const size_t column = key_name_.empty() ? format->Count() : format->TestName(key_name_);
  key_column_ = column < format->Count() ? column : kNoKeyColumn;
}

void RecordSet::RSImpl::SetFormat(std::shared_ptr<const RecordFormat> new_format) {
  format = std::move(new_format);
  FindKeyColumn();
}

void RecordSet::RSImpl::SetKeyName(const std::wstring& name) {
  key_name_ = name;
  FindKeyColumn();
  index.clear();
  ReindexFrom(0);
}

boost::optional<long long> RecordSet::RSImpl::RowKey(size_t i) const {
  if (!HasKeyColumn()) return boost::none;
  const IField& cell = (*rows[i])[key_column_];
  if (cell.IsNull()) return boost::none;
  return cell.To<long long>();
}

void RecordSet::RSImpl::IndexKeyOf(size_t i) {
  if (const boost::optional<long long> key = RowKey(i)) index[*key] = i;
}

void RecordSet::RSImpl::UnindexRow(size_t i) {
  if (const boost::optional<long long> key = RowKey(i)) index.erase(*key);
}

void RecordSet::RSImpl::ReindexFrom(size_t i) {
  if (!HasKeyColumn()) return;
  for (size_t r = i; r < rows.size(); ++r) IndexRow(r);
}

void RecordSet::RSImpl::RestoreKeys(const std::vector<long long>& removed, size_t below) {
  std::vector<long long> lost;
  for (long long key : removed) {
    if (index.find(key) == index.end()) lost.push_back(key);
  }
  if (lost.empty()) return;
  std::sort(lost.begin(), lost.end());
  lost.erase(std::unique(lost.begin(), lost.end()), lost.end());
  for (size_t r = std::min(below, rows.size()); r-- > 0 && !lost.empty();) {
    const boost::optional<long long> key = RowKey(r);
    if (!key) continue;
    auto it = std::lower_bound(lost.begin(), lost.end(), *key);
    if (it == lost.end() || *it != *key) continue;
    index[*key] = r;
    lost.erase(it);
  }
}

detail::RowPtr RecordSet::RSImpl::MakeRowByNames(const Record& r) const {
  detail::RowPtr row = NewRow();
  r.ForEachField([&](const IField& f) {
    IField* target = row->TestField(StringView(f.FieldName()));
    if (target == nullptr) {
      detail::ThrowFormattedError(L"Поле \"%1%\" отсутствует в RecordSet'е! В RecordSet можно добавлять только "
                                  L"записи, имеющие тот же формат, что и RecordSet.",
                                  f.FieldName());
    }
    *target = f;
  });
  return row;
}

detail::RowPtr RecordSet::RSImpl::MakeRow(Record&& r) const {
  if (r.UsesFormatObject(format.get())) return arena_.Adopt(std::move(r));
  return MakeRow(static_cast<const Record&>(r));
}

void RecordSet::RSImpl::ThrowRowBounds(size_t row) const {
  detail::ThrowRecordSetBounds(0, vuri::Format(kRowBounds, row, rows.size()));
}

const RecordSet::RSImpl& RecordSet::Impl() const {
  if (!impl_) impl_ = std::make_shared<RSImpl>(nullptr, std::wstring());
  return *impl_;
}

RecordSet::RSImpl& RecordSet::MutableImpl() {
  if (impl_ && impl_.use_count() == 1) return *impl_;
  return MakeImplOwn();
}

__attribute__((noinline)) RecordSet::RSImpl& RecordSet::MakeImplOwn() {
  if (!impl_) {
    impl_ = std::make_shared<RSImpl>(nullptr, std::wstring());
  } else if (impl_.use_count() != 1) {
    impl_ = std::make_shared<RSImpl>(*impl_);
  }
  return *impl_;
}

// --- construction -----------------------------------------------------------------------------

RecordSet::RecordSet() = default;

RecordSet::RecordSet(std::shared_ptr<const RecordFormat> format, const std::wstring& key_name)
    : impl_(std::make_shared<RSImpl>(std::move(format), key_name)) {}

RecordSet::RecordSet(const std::shared_ptr<ICursor>& cursor, const std::wstring& key_name) {
  if (!cursor) {
    detail::ThrowError(L"Ошибка конструирования списка записей! Отсутствуют требуемые входные данные!");
  }
  *this = RecordSet(*cursor, key_name);
}

RecordSet::RecordSet(ICursor& cursor, const std::wstring& key_name)
    : impl_(std::make_shared<RSImpl>(cursor.Format(), key_name)) {
  RSImpl& impl = *impl_;
  impl.rows.reserve(cursor.CurrentAvailableRows());
  while (cursor.Next()) {
    impl.rows.push_back(impl.MakeRow(cursor.Data()));
    impl.IndexRow(impl.rows.size() - 1);
  }
}

RecordSet::RecordSet(const RecordSet& other)
    : ICursor(), impl_(other.impl_), metadata_(other.metadata_), static_cursor_(other.static_cursor_) {}

RecordSet::RecordSet(RecordSet&& other) noexcept
    : ICursor(),
      impl_(std::move(other.impl_)),
      metadata_(std::move(other.metadata_)),
      static_cursor_(std::move(other.static_cursor_)) {}

RecordSet& RecordSet::operator=(const RecordSet& other) {
  if (this != &other) {
    Record metadata(other.metadata_);
    impl_ = other.impl_;
    metadata_ = std::move(metadata);
    static_cursor_ = other.static_cursor_;
  }
  return *this;
}

RecordSet& RecordSet::operator=(RecordSet&& other) noexcept {
  if (this != &other) {
    impl_ = std::move(other.impl_);
    metadata_ = std::move(other.metadata_);
    static_cursor_ = std::move(other.static_cursor_);
  }
  return *this;
}

RecordSet::~RecordSet() = default;

RecordSet RecordSet::CreateObject(std::shared_ptr<const RecordFormat> format, const std::wstring& key_name) {
  return RecordSet(std::move(format), key_name);
}

std::shared_ptr<RecordSet> RecordSet::Create(std::shared_ptr<const RecordFormat> format,
                                             const std::wstring& key_name) {
  return std::make_shared<RecordSet>(std::move(format), key_name);
}

std::shared_ptr<RecordSet> RecordSet::Create(const std::shared_ptr<ICursor>& cursor, const std::wstring& key_name) {
  return std::make_shared<RecordSet>(cursor, key_name);
}

std::shared_ptr<RecordSet> RecordSet::Create(ICursor& cursor, const std::wstring& key_name) {
  std::shared_ptr<ICursor> clone = cursor.Clone();
  return std::make_shared<RecordSet>(clone, key_name);
}

// --- sizes and rows ---------------------------------------------------------------------------

size_t RecordSet::Size() const { return Impl().rows.size(); }

const std::shared_ptr<const RecordFormat>& RecordSet::Format() const { return Impl().format; }

size_t RecordSet::ColumnByName(StringView name) const { return Impl().format->IndexByName(name); }

void RecordSet::Reserve(size_t n) { MutableImpl().rows.reserve(n); }

bool RecordSet::SharesRowsWith(const RecordSet& other) const { return &Impl() == &other.Impl(); }

const Record& RecordSet::Row(size_t i) const {
  const RSImpl& impl = Impl();
  impl.CheckRow(i);
  return *impl.rows[i];
}

Record& RecordSet::Row(size_t i) {
  Impl().CheckRow(i);
  return *MutableImpl().rows[i];
}

bool RecordSet::Row(size_t i, Record& out) const {
  const RSImpl& impl = Impl();
  impl.CheckRow(i);
  const RecordFormat& mine = *impl.format;
  const std::shared_ptr<const RecordFormat> theirs = out.Format();
  if (mine.Count() == 0) return true;
  bool same = theirs->Count() == mine.Count();
  for (size_t c = 0; same && c < mine.Count(); ++c) same = mine.GetUnchecked(c).Equal(theirs->GetUnchecked(c));
  if (!same) detail::ThrowError(1, L"Форматы записей не совпадают");
  const Record& row = *impl.rows[i];
  for (size_t c = 0; c < mine.Count(); ++c) {
    IField& field = out[c];
    field = row[c];
    detail::GiveNestedValueItsOwnObject(field);  // the row keeps its own
  }
  return true;
}

Record& RecordSet::AddRow() {
  RSImpl& impl = MutableImpl();
  impl.rows.push_back(impl.NewRow());
  return *impl.rows.back();
}

Record& RecordSet::AddRow(const Record& r) {
  RSImpl& impl = MutableImpl();
  impl.rows.push_back(impl.MakeRow(r));
  impl.IndexRow(impl.rows.size() - 1);
  return *impl.rows.back();
}

Record& RecordSet::AddRow(Record&& r) {
  RSImpl& impl = MutableImpl();
  impl.rows.push_back(impl.MakeRow(std::move(r)));
  impl.IndexRow(impl.rows.size() - 1);
  return *impl.rows.back();
}

Record& RecordSet::InsRow(size_t i, std::unique_ptr<Record> r) {
  RSImpl& impl = MutableImpl();
  if (i != 0 && i - 1 >= impl.rows.size()) impl.ThrowRowBounds(i - 1);
  detail::RowPtr row = r ? impl.MakeRow(std::move(*r)) : impl.NewRow();
  r.reset();
  impl.rows.insert(impl.rows.begin() + static_cast<std::ptrdiff_t>(i), std::move(row));
  impl.ReindexFrom(i);
  return *impl.rows[i];
}

Record& RecordSet::InsRow(size_t i) { return InsRow(i, std::unique_ptr<Record>()); }

Record& RecordSet::InsRow(size_t i, const Record& r) {
  RSImpl& impl = MutableImpl();
  if (i != 0 && i - 1 >= impl.rows.size()) impl.ThrowRowBounds(i - 1);
  impl.rows.insert(impl.rows.begin() + static_cast<std::ptrdiff_t>(i), impl.MakeRow(r));
  impl.ReindexFrom(i);
  return *impl.rows[i];
}

Record& RecordSet::InsRow(size_t i, Record&& r) {
  RSImpl& impl = MutableImpl();
  if (i != 0 && i - 1 >= impl.rows.size()) impl.ThrowRowBounds(i - 1);
  impl.rows.insert(impl.rows.begin() + static_cast<std::ptrdiff_t>(i), impl.MakeRow(std::move(r)));
  impl.ReindexFrom(i);
  return *impl.rows[i];
}

void RecordSet::DelRow(size_t i) { DelRows(i, i + 1); }

void RecordSet::CheckIterator(const RecordSet* owner, const wchar_t* message) const {
  if (owner != this) detail::ThrowError(message);
}

void RecordSet::DelRow(const iterator& it) {
  CheckIterator(it.Set(), L"RecordSet::DelRow: iterator does not belong to this RecordSet");
  DelRow(it.Index());
}

void RecordSet::DelRow(const const_iterator& it) {
  CheckIterator(it.Set(), L"RecordSet::DelRow: iterator does not belong to this RecordSet");
  DelRow(it.Index());
}

void RecordSet::DelRow(Record& row) {
  RSImpl& impl = MutableImpl();
  for (size_t i = 0; i < impl.rows.size(); ++i) {
    if (impl.rows[i].get() == &row) {
      DelRow(i);
      return;
    }
  }
  detail::ThrowError(L"Ошибка удаления записи: запись не принадлежит данному набору.");
}

void RecordSet::DelRows(size_t from, size_t to) {
  RSImpl& impl = MutableImpl();
  const size_t count = impl.rows.size();
  if (from != 0 && from >= count) impl.ThrowRowBounds(from);
  if (from == to) return;
  if (to < from) {
    detail::ThrowRecordSetBounds(-1, vuri::Format(L"Ошибочная пара индексов передана в RecordSet::DelRows. Индекс "
                                                  L"начала интервала %1% больше индекса конца интервала %2%",
                                                  from, to));
  }
  if (to - 1 >= count) impl.ThrowRowBounds(to - 1);
  // The keys of the removed rows: an equal key of a remaining row must not
  // lose its entry with them.
  std::vector<long long> removed;
  if (!impl.index.empty()) {
    for (size_t r = from; r < to; ++r) {
      if (const boost::optional<long long> key = impl.RowKey(r)) {
        removed.push_back(*key);
        impl.index.erase(*key);
      }
    }
  }
  {
    detail::RowReleaseBatch batch;
    impl.rows.erase(impl.rows.begin() + static_cast<std::ptrdiff_t>(from),
                    impl.rows.begin() + static_cast<std::ptrdiff_t>(to));
  }
  impl.ReindexFrom(from);
  impl.RestoreKeys(removed, from);
}

void RecordSet::DelRows(const iterator& from, const iterator& to) {
  CheckIterator(from.Set(), L"RecordSet::DelRows: 'from' iterator does not belong to this RecordSet");
  CheckIterator(to.Set(), L"RecordSet::DelRows: 'to' iterator does not belong to this RecordSet");
  DelRows(from.Index(), to.Index());
}

void RecordSet::DelRows(const const_iterator& from, const const_iterator& to) {
  CheckIterator(from.Set(), L"RecordSet::DelRows: 'from' iterator does not belong to this RecordSet");
  CheckIterator(to.Set(), L"RecordSet::DelRows: 'to' iterator does not belong to this RecordSet");
  DelRows(from.Index(), to.Index());
}

void RecordSet::SwapRows(size_t i, size_t j) {
  RSImpl& impl = MutableImpl();
  impl.CheckRow(i);
  impl.CheckRow(j);
  std::swap(impl.rows[i], impl.rows[j]);
  impl.IndexRow(i);
  impl.IndexRow(j);
}

void RecordSet::Clear() {
  RSImpl& impl = MutableImpl();
  {
    detail::RowReleaseBatch batch;
    while (!impl.rows.empty()) impl.rows.pop_back();
  }
  impl.index.clear();
}

void RecordSet::Extend(const RecordSet& other) {
  // Read the other side first: it may share this set's storage.
  const RSImpl& source = other.Impl();
  std::shared_ptr<const RSImpl> keep = other.impl_;
  RSImpl& impl = MutableImpl();
  const RecordFormat& mine = *impl.format;
  std::vector<size_t> columns(mine.Count());
  for (size_t c = 0; c < mine.Count(); ++c) {
    columns[c] = source.format->TestName(StringView(mine.FieldName(c)));
    if (columns[c] >= source.format->Count()) {
      detail::ThrowFormattedError(L"RecordSet with fields \"%1%\" cannot be extended with recordset with fields "
                                  L"\"%2%\" because there is no field \"%3%\"",
                                  DescribeFormat(mine), DescribeFormat(*source.format), mine.FieldName(c));
    }
  }
  const size_t before = impl.rows.size();
  const size_t added = source.rows.size();
  impl.rows.reserve(before + added);
  for (size_t r = 0; r < added; ++r) {
    impl.rows.push_back(impl.NewRow());
    Record& row = *impl.rows.back();
    const Record& from = *source.rows[r];
    for (size_t c = 0; c < columns.size(); ++c) row[c] = from[columns[c]];
  }
  impl.ReindexFrom(before);
}

bool RecordSet::operator==(const RecordSet& other) const {
  const RSImpl& a = Impl();
  const RSImpl& b = other.Impl();
  if (a.format != b.format && !a.format->Equal(*b.format)) return false;
  if (a.rows.size() != b.rows.size()) return false;
  for (size_t r = 0; r < a.rows.size(); ++r) {
    if (!(*a.rows[r] == *b.rows[r])) return false;
  }
  return true;
}

// --- cells ------------------------------------------------------------------------------------

IField& RecordSet::CellField(size_t row, size_t column) const {
  const RSImpl& impl = Impl();
  impl.CheckRow(row);
  const size_t columns = impl.format->Count();
  if (column >= columns) {
    detail::ThrowRecordSetBounds(
        0, vuri::Format(L"Выход за границы набора данных. Запрошен столбец %1%, всего столбцов %2%", column, columns));
  }
  return (*impl.rows[row])[column];
}

IField& RecordSet::MutableCell(size_t row, size_t column) {
  MutableImpl();
  return CellField(row, column);
}

bool RecordSet::Get(size_t row, size_t column, std::ostream& out) const {
  const IField& cell = CellField(row, column);
  if (cell.IsNull()) return false;
  cell.WriteTo(out);
  return true;
}

RecordSet& RecordSet::operator()(size_t row, size_t column, std::nullptr_t) {
  MutableCell(row, column).AssignNull(false);
  return *this;
}

RecordSet& RecordSet::operator()(size_t row, size_t column, const IField& value) {
  MutableCell(row, column).Assign(value);
  return *this;
}

RecordSet& RecordSet::operator()(size_t row, size_t column, std::istream& in) {
  MutableCell(row, column).ReadFrom(in);
  return *this;
}

RecordSet& RecordSet::operator()(size_t row, size_t column, const wchar_t* text) {
  MutableCell(row, column).From(text);
  return *this;
}

RecordSet& RecordSet::operator()(size_t row, size_t column, StringView text) {
  MutableCell(row, column).Assign(text);
  return *this;
}

// --- keys -------------------------------------------------------------------------------------

const std::wstring& RecordSet::KeyName() const { return Impl().KeyName(); }

void RecordSet::SetKeyName(const std::wstring& name) { MutableImpl().SetKeyName(name); }

namespace {

const size_t* FindKeyEntry(const RecordSet::RSImpl& impl, long long key) {
  if (impl.KeyName().empty()) throw Exception(-1, L"Поле ключа записи не задано для данной выборки.");
  auto it = impl.index.find(key);
  return it == impl.index.end() ? nullptr : &it->second;
}

size_t KeyEntryOrThrow(const RecordSet::RSImpl& impl, long long key) {
  if (const size_t* entry = FindKeyEntry(impl, key)) return *entry;
  throw Exception(-1, L"Не найдена запись в выборке по указанному ключу: \"" + impl.KeyName() + L"\" = " +
                          std::to_wstring(key));
}

}  // namespace

const Record& RecordSet::RowByKey(long long key) const {
  const RSImpl& impl = Impl();
  return *impl.rows.at(KeyEntryOrThrow(impl, key));
}

Record& RecordSet::RowByKey(long long key) {
  RSImpl& impl = MutableImpl();
  return *impl.rows.at(KeyEntryOrThrow(impl, key));
}

size_t RecordSet::IndexByKey(long long key) const { return KeyEntryOrThrow(Impl(), key); }

const Record* RecordSet::TryFindRowByKey(long long key) const {
  const RSImpl& impl = Impl();
  const size_t* entry = FindKeyEntry(impl, key);
  return entry ? impl.rows.at(*entry).get() : nullptr;
}

Record* RecordSet::TryFindRowByKey(long long key) {
  RSImpl& impl = MutableImpl();
  const size_t* entry = FindKeyEntry(impl, key);
  return entry ? impl.rows.at(*entry).get() : nullptr;
}

boost::optional<size_t> RecordSet::TryFindIndexByKey(long long key) const {
  const size_t* entry = FindKeyEntry(Impl(), key);
  if (!entry) return boost::none;
  return *entry;
}

// --- cursor face ------------------------------------------------------------------------------

bool RecordSet::ImplNext() {
  RSImpl& impl = MutableImpl();
  if (impl.position >= impl.rows.size()) return false;
  ++impl.position;
  return true;
}

const Record& RecordSet::ImplData() const {
  const RSImpl& impl = Impl();
  const size_t row = impl.position == 0 ? 0 : impl.position - 1;
  impl.CheckRow(row);
  return *impl.rows[row];
}

std::shared_ptr<ICursor> RecordSet::StaticCursor() const {
  if (!static_cursor_) static_cursor_ = Cursor();
  return static_cursor_;
}

void RecordSet::RenameField(const std::wstring& old_name, const std::wstring& new_name) {
  RSImpl& impl = MutableImpl();
  boost::unique_lock<boost::mutex> lock(impl.column_lock);
  auto format = std::make_shared<RecordFormat>(*impl.format);
  format->RenameField(old_name, new_name);
  for (detail::RowPtr& row : impl.rows) row->SetFormatSameTypes(format);
  impl.SetFormat(format);
}

// --- text form --------------------------------------------------------------------------------

void Stringify<RecordSet>::ToString(const Allocator<wchar_t>& a, const RecordSet& set) { a.Write(vuri::ToString(set)); }

std::wstring ToString(const RecordSet& set) {
  // The text of each row holds one level of the depth limit: a set nested
  // in a cell counts as the one level its row does.
  std::wstring out = L"[";
  for (size_t r = 0; r < set.Size(); ++r) {
    if (r != 0) out += L", ";
    out += vuri::ToString(set.Row(r));
  }
  out += L"]";
  return out;
}

void detail::MemoryAhead::SetStep(const RecordSet& set, int step) noexcept {
  if (step < 0 || step >= kSetSteps) return;
  if (step == 0) {
    AskForLines(&set, sizeof(RecordSet));
    return;
  }
  // The metadata record's storage, its format and the format's storage, one
  // step behind the set's own: of the metadata, a reader mostly needs only
  // the count of its fields.
  if (step <= 3) MemoryAhead::RecordStep(set.metadata_, step - 1);
  const RecordSet::RSImpl* impl = set.impl_.get();
  if (impl == nullptr) return;
  if (step == 1) {
    AskForLines(impl, sizeof(RecordSet::RSImpl));
    return;
  }
  const RecordFormat* format = impl->format.get();
  if (format != nullptr && step - 2 < kFormatSteps) FormatStep(*format, step - 2);
  const size_t rows = std::min(impl->rows.size(), kRows);
  if (step == 2) {
    AskForLines(impl->rows.data(), rows * sizeof(detail::RowPtr));
  } else if (step == 2 + kFormatSteps - 1 && format != nullptr && format->LayoutIfMade() != nullptr) {
    // The format's storage and its layout are cached by now.
    const size_t bytes = RowBytes(*format);
    for (size_t r = 0; r < rows; ++r) AskForLines(impl->rows[r].get(), bytes);
  } else if (step == 2 + kFormatSteps) {
    for (size_t r = 0; r < rows; ++r) RowValues(*impl->rows[r]);
  }
}

}  // namespace vuri
