#include "base/fields/value_types.h"

#include "base/recordsets/navigation_params.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/codecs/throw_helpers.h"
#include "base/strings/format.h"

namespace vuri {
namespace bl {
namespace {

bool HasMoreFlag(const Record& r) {
  for (const wchar_t* name : {L"ЕстьЕще", L"HaveMore", L"HasMore"}) {
    if (const IField* f = r.TestField(StringView(name))) return f->To<bool>();
  }
  return true;
}

// "Limit", at least 1.
unsigned long RequiredLimit(const Record& r) {
  const IField* f = r.TestField(StringView(L"Limit"));
  if (f == nullptr) detail::ThrowError(L"Не найден обязательный атрибут записи \"Навигация\" \"Limit\"!");
  const long long limit = f->To<long long>();
  if (limit < 1) {
    detail::ThrowError(L"Атрибут записи \"Навигация\" \"Limit\", который отвечает за количество запрашиваемых "
                       L"записей, должен быть положительным!");
  }
  return static_cast<unsigned long>(limit);
}

// The number of the order or direction text, case-insensitively.
int32_t ChoiceOf(const IField& f, std::initializer_list<std::initializer_list<const wchar_t*>> choices,
                 const wchar_t* error_template) {
  const std::wstring text = f.Ref<std::wstring>();
  int32_t number = 0;
  for (const auto& names : choices) {
    for (const wchar_t* name : names) {
      if (StringView(text).iequals(StringView(name))) return number;
    }
    ++number;
  }
  detail::ThrowFormattedError(error_template, text);
}

const wchar_t* OrderText(int32_t order) {
  switch (order) {
    case dbi::noAFTER: return L"after";
    case dbi::noBEFORE: return L"before";
    case dbi::noBOTH: return L"both";
    default: detail::ThrowFormattedError(L"Сериализация неожидаемого типа порядка навигации: %1%", order);
  }
}

}  // namespace

dbi::Navigation GetNavigationParam(const Record& r) {
  const bool more = HasMoreFlag(r);
  if (const IField* page = r.TestField(StringView(L"Страница"))) {
    const IField* size = r.TestField(StringView(L"РазмерСтраницы"));
    const long long recs = size ? size->To<long long>() : -1;
    if (recs < 0) {
      detail::ThrowError(L"Не найден обязательный атрибут записи  \"Навигация\" \"РазмерСтраницы\", который "
                         L"отвечает за количество записей на странице и должен быть неотрицательным!");
    }
    return dbi::Navigation(static_cast<unsigned long>(recs), page->To<int>(), more);
  }
  if (const IField* position = r.TestField(StringView(L"Position"))) {
    int32_t order;
    if (const IField* f = r.TestField(StringView(L"Order"))) {
      order = ChoiceOf(*f, {{L"after", L"asc"}, {L"before", L"desc"}, {L"both"}},
                       L"Атрибут записи \"Навигация\" \"Order\" имееет некорректное значение \"%1%\"!");
    } else if (const IField* d = r.TestField(StringView(L"Direction"))) {
      order = ChoiceOf(*d, {{L"forward"}, {L"backward"}, {L"bothways"}},
                       L"Атрибут записи \"Навигация\" \"Direction\" имееет некорректное значение \"%1%\"!");
    } else {
      detail::ThrowError(L"Не найден обязательный атрибут записи \"Навигация\" \"Direction\"!");
    }
    const Record* key = nullptr;
    if (position->IsNotNull()) {
      key = &position->Ref<Record>();
      if (key->Count() == 0) {
        detail::ThrowError(L"В поле \"Position\" должен быть указан непустой список ключевых полей!");
      }
    }
    const unsigned long limit = RequiredLimit(r);
    const auto kind = static_cast<dbi::NavigationOrder>(order);
    if (key != nullptr) return dbi::Navigation(dbi::NavigationPositionTag(), *key, limit, kind, more);
    return dbi::Navigation(dbi::NavigationPositionTag(), limit, kind, more);
  }
  const IField* offset = r.TestField(StringView(L"Offset"));
  if (offset == nullptr) {
    detail::ThrowError(L"Не найден обязательный атрибут записи \"Навигация\" \"Страница\", который отвечает за "
                       L"номер выводимой страницы!");
  }
  const int32_t from = offset->To<int>();
  const unsigned long limit = RequiredLimit(r);
  return dbi::Navigation(dbi::NavigationOffsetTag(), from, limit, more);
}

Record CreateNavigationParam(const dbi::Navigation& n) {
  Record r;
  switch (n.Type()) {
    case dbi::ntPAGE:
      r.AppendField(L"РазмерСтраницы", ftInt64).Assign(static_cast<long long>(n.RecsOnPage()));
      r.AppendField(L"Страница", ftInt64).Assign(static_cast<long long>(n.Page()));
      r.AppendField(L"ЕстьЕще", ftBool).Assign(n.IsNext());
      break;
    case dbi::ntOFFSET:
      r.AppendField(L"Limit", ftInt64).Assign(static_cast<long long>(n.Limit()));
      r.AppendField(L"Offset", ftInt64).Assign(static_cast<long long>(n.Offset()));
      r.AppendField(L"ЕстьЕще", ftBool).Assign(n.IsNext());
      break;
    case dbi::ntPOSITION:
      if (const std::shared_ptr<Record> position = n.Position()) {
        r.AppendField(L"Position", ftRecord).Assign(static_cast<const Record&>(*position));
      } else {
        r.AppendField(L"Position", ftRecord);
      }
      r.AppendField(L"Limit", ftInt64).Assign(static_cast<long long>(n.Limit()));
      r.AppendField(L"Order", ftString).Assign(StringView(OrderText(n.Order())));
      r.AppendField(L"HaveMore", ftBool).Assign(n.IsNext());
      break;
    default:
      detail::ThrowFormattedError(L"Сериализация неподдерживаемого типа навигации: %1%", n.Type());
  }
  return r;
}

RecordSet CreateMultiNavigationParam(const dbi::Navigation& navigation) {
  const RecordSet& roots = navigation.RootsRecordSet();
  const RecordFormat& roots_format = *roots.Format();
  const size_t id = roots_format.TestName(L"id");
  const size_t nav = roots_format.TestName(L"nav");
  auto format = std::make_shared<RecordFormat>(roots_format);
  format->Remove(nav);
  format->Add(L"nav", ftRecord, 0);
  const size_t out_id = format->TestName(L"id");
  const size_t out_nav = format->Count() - 1;
  RecordSet result{std::shared_ptr<const RecordFormat>(format), std::wstring()};
  for (size_t i = 0; i < roots.Size(); ++i) {
    const Record& root = roots.Row(i);
    Record& row = result.AddRow();
    row[out_id] = root[id];
    row[out_nav].Assign(static_cast<const Record&>(CreateNavigationParam(root[nav].Ref<dbi::Navigation>())));
  }
  return result;
}

void CalcLimitOffset(const dbi::Navigation& n, unsigned long& limit, unsigned long& offset, unsigned long total) {
  const unsigned long flag = n.IsNull() || n.Type() == dbi::ntMULTI_ROOT ? 0 : (n.IsNext() ? 1 : 0);
  switch (n.Type()) {
    case dbi::ntPAGE: {
      const unsigned long per_page = n.RecsOnPage();
      int64_t page = n.Page();
      if (page == -1) {
        if (per_page == 0 || total == 0) {
          detail::ThrowFormattedError(L"Последняя страница не определена: %1% записей на странице, всего записей %2%",
                                      per_page, total);
        }
        const unsigned long pages = total / per_page;
        page = static_cast<int64_t>(total % per_page == 0 ? pages - 1 : pages);
      } else if (page < -1) {
        detail::ThrowFormattedError(L"Неверный номер страницы навигации: %1%", page);
      }
      offset = static_cast<unsigned long>(page) * per_page;
      limit = per_page + flag;
      return;
    }
    case dbi::ntOFFSET: {
      const int64_t from = n.Offset();
      const unsigned long wanted = n.Limit() + flag;
      if (from >= 0) {
        offset = static_cast<unsigned long>(from);
        limit = wanted;
        return;
      }
      // Counted from the end, in 64 bits; a start before the first record
      // shortens the run by as much.
      const uint64_t capped_total = std::min<uint64_t>(total, std::numeric_limits<int64_t>::max() / 2);
      const int64_t start = from + static_cast<int64_t>(capped_total) - static_cast<int64_t>(flag);
      offset = start < 0 ? 0 : static_cast<unsigned long>(start);
      if (start >= 0) {
        limit = wanted;
      } else {
        const uint64_t shortfall = static_cast<uint64_t>(-start);
        limit = wanted > shortfall ? wanted - shortfall : 0;
      }
      return;
    }
    case dbi::ntPOSITION:
      offset = 0;
      limit = n.Limit() + flag;
      return;
    case dbi::ntNULL: detail::ThrowError(L"При построении запроса передана пустая навигация!");
    default: detail::ThrowFormattedError(L"Построение запроса с неподдерживаемым типом иерархии: %1%", n.Type());
  }
}

void LoadUsersSortingList(const RecordSet& sorting, std::vector<dbi::ColumnSortParameters>& list) {
  for (const Record& row : sorting) {
    dbi::ColumnSortParameters item;
    item.n = row[L"n"].To<std::wstring>();
    item.o = row[L"o"].To<bool>() ? 1 : 0;
    item.l = row[L"l"].To<bool>() ? 1 : 0;
    list.push_back(item);
  }
}

}  // namespace bl
}  // namespace vuri
