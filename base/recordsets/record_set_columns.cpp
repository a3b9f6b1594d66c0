// The column operations of RecordSet: every one builds the new format and
// rows beside the old ones and installs them only at the end.

#include "base/fields/value_types.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "base/codecs/throw_helpers.h"
#include "base/records/fld_format.h"
#include "base/records/record_set.h"
#include "base/recordsets/rs_impl.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

// Re-creates column `c` of `from` in `to`: name, code and flags, and the
// value names, nested format or precision that its code carries.
void CopyColumn(RecordFormat& to, const RecordFormat& from, size_t c) {
  const IFldFormat& f = from.GetUnchecked(c);
  const int flags = static_cast<int>(f.Flags());
  const StringView name(f.Name());
  switch (f.Type()) {
    case ftFlags:
    case ftEnum: to.Add(name, f.Type(), FieldDictionary(f.Dictionary()), flags); break;
    case ftRecord:
    case ftRecordSet: to.Add(name, f.Type(), f.NestedRecFormat(), flags); break;
    case ftMoney:
    case ftMoneyArray: to.Add(name, f.Type(), PrecisionSetter{f.Precision()}, flags); break;
    default: to.Add(name, f.Type(), flags); break;
  }
}

}  // namespace

size_t RecordSet::InsertColumn(size_t position, const std::wstring& name, FieldType type, int flags,
                               FieldDictionary* names, const PrecisionSetter* precision) {
  RSImpl& impl = MutableImpl();
  boost::unique_lock<boost::mutex> lock(impl.column_lock);
  const RecordFormat& old_format = *impl.format;
  const size_t n = old_format.Count();
  if (position > n) {
    detail::ThrowRecordSetBounds(
        0, vuri::Format(L"Выход за границы набора данных. Запрошен столбец %1%, всего столбцов %2%", position, n));
  }
  auto format = CreateRecordFormat(old_format.Name());
  for (size_t c = 0; c <= n; ++c) {
    if (c == position) {
      format->EnsureAllowNullWhenNoDefaultValue(flags);
      if (names != nullptr) {
        format->Add(StringView(name), type, std::move(*names), flags);
      } else if (precision != nullptr) {
        format->Add(StringView(name), type, *precision, flags);
      } else {
        format->Add(StringView(name), type, flags);
      }
    }
    if (c < n) CopyColumn(*format, old_format, c);
  }
  RSImpl::Rows rows;
  rows.reserve(impl.rows.size());
  for (const detail::RowPtr& old_row : impl.rows) {
    detail::RowPtr row = impl.NewRow(std::shared_ptr<const RecordFormat>(format));
    for (size_t c = 0; c < n; ++c) {
      if (c == position) (*row)[c].AssignNull(false);
      (*row)[c < position ? c : c + 1] = (*old_row)[c];
    }
    rows.push_back(std::move(row));
  }
  impl.rows.swap(rows);
  impl.SetFormat(format);
  RSImpl::EndRows(rows);
  return position;
}

void RecordSet::DeleteColumns(const ArrayView<const unsigned long>& columns) {
  RSImpl& impl = MutableImpl();
  boost::unique_lock<boost::mutex> lock(impl.column_lock);
  const RecordFormat& old_format = *impl.format;
  const size_t n = old_format.Count();
  auto format = CreateRecordFormat(old_format.Name());
  size_t next = 0;
  std::vector<size_t> kept;
  for (size_t c = 0; c < n; ++c) {
    if (next < columns.size() && columns[next] == c) {
      ++next;
      continue;
    }
    CopyColumn(*format, old_format, c);
    kept.push_back(c);
  }
  if (next < columns.size()) {
    if (columns[next] < n) {
      detail::ThrowError(L"Индексы колонок для удаления должены быть строго упорядочены по возрастанию");
    }
    detail::ThrowRecordSetBounds(
        0, vuri::Format(L"Выход за границы набора данных. Запрошен столбец %1%, всего столбцов %2%", columns[next], n));
  }
  RSImpl::Rows rows;
  rows.reserve(impl.rows.size());
  for (const detail::RowPtr& old_row : impl.rows) {
    detail::RowPtr row = impl.NewRow(std::shared_ptr<const RecordFormat>(format));
    for (size_t i = 0; i < kept.size(); ++i) (*row)[i] = (*old_row)[kept[i]];
    rows.push_back(std::move(row));
  }
  impl.rows.swap(rows);
  impl.SetFormat(format);
  RSImpl::EndRows(rows);
}

void RecordSet::DelCol(const ArrayView<const unsigned long>& columns) {
  if (columns.size() == 0) return;
  bool ascending = true;
  for (size_t i = 1; i < columns.size() && ascending; ++i) ascending = columns[i - 1] < columns[i];
  if (ascending) return DeleteColumns(columns);
  std::vector<unsigned long> sorted(columns.begin(), columns.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  DeleteColumns(ArrayView<const unsigned long>(sorted.data(), sorted.size()));
}

void RecordSet::DelCol(const ArrayView<unsigned long>& columns) {
  DelCol(ArrayView<const unsigned long>(columns.data(), columns.size()));
}

void RecordSet::DelCol(size_t column) {
  const unsigned long one = column;
  DeleteColumns(ArrayView<const unsigned long>(&one, 1));
}

void RecordSet::DelCol(const std::vector<unsigned long>& columns) {
  DelCol(ArrayView<const unsigned long>(columns.data(), columns.size()));
}

void RecordSet::DelCol(IEnumerator<unsigned long>& columns) {
  const std::vector<size_t> indexes = Format()->MakeIndexes(columns);
  DelCol(ArrayView<const unsigned long>(indexes.data(), indexes.size()));
}

void RecordSet::DelCol(const std::wstring& name) { DelCol(StringView(name)); }

void RecordSet::DelCol(const StringView& name) { DelCol(static_cast<size_t>(Format()->IndexByName(name))); }

void RecordSet::DelCol(const std::vector<std::wstring>& names) {
  const std::vector<size_t> indexes = Format()->MakeIndexes(names);
  DelCol(ArrayView<const unsigned long>(indexes.data(), indexes.size()));
}

void RecordSet::DelCol(IEnumerator<StringView>& names) {
  std::vector<std::wstring> all;
  while (names.MoveNext()) all.push_back(names.GetCurrent().to_string());
  DelCol(all);
}

bool RecordSet::Migrate(std::shared_ptr<const RecordFormat> format,
                        const std::map<std::wstring, std::wstring>& renames) {
  RSImpl& impl = MutableImpl();
  boost::unique_lock<boost::mutex> lock(impl.column_lock);
  const RecordFormat& old_format = *impl.format;
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t s = 0; s < old_format.Count(); ++s) {
    const std::wstring& source = old_format.FieldName(s);
    auto renamed = renames.find(source);
    const std::wstring& target = renamed == renames.end() ? source : renamed->second;
    const size_t t = format->TestName(StringView(target));
    if (t < format->Count()) {
      pairs.emplace_back(s, t);
    } else if (renamed != renames.end()) {
      detail::ThrowFormattedError(L"Неверно указано поле для переименования при преобразовании форматов. Исходное "
                                  L"поле: \"%1%\" новое имя поля: %2%",
                                  source, target);
    }
  }
  RSImpl::Rows rows;
  rows.reserve(impl.rows.size());
  for (const detail::RowPtr& old_row : impl.rows) {
    detail::RowPtr row = impl.NewRow(format);
    for (const auto& pair : pairs) {
      try {
        (*row)[pair.second] = (*old_row)[pair.first];
      } catch (const std::exception&) {
        detail::ThrowFormattedError(0, L"Мигрировать на указанный формат не удалось, ввиду несовместимостипреобразования "
                                    L"типов поля %1%!",
                                    old_format.FieldName(pair.first));
      }
    }
    rows.push_back(std::move(row));
  }
  impl.rows.swap(rows);
  impl.SetFormat(std::move(format));
  RSImpl::EndRows(rows);
  return true;
}

void RecordSet::ChangeColumnFormat(const std::wstring& name, const IFldFormat& column) {
  auto format = CreateRecordFormat(*Format(), false, nullptr);
  format->Remove(format->IndexByName(StringView(name)));
  format->AddFieldFormat(column);
  std::map<std::wstring, std::wstring> renames;
  if (column.Name() != name) renames[name] = column.Name();
  Migrate(std::move(format), renames);
}

}  // namespace vuri
