#include "base/fields/field_type.h"

#include <iterator>

namespace vuri {
namespace {

// Display names by code; null where the code shows as "?".
const wchar_t* const kDisplayNames[] = {
    nullptr,                                               // 0
    L"логическое",                                         // 1
    nullptr,                                               // 2
    L"число целое 8 бит",                                  // 3
    L"число целое 16 бит",                                 // 4
    L"число целое 32 бит",                                 // 5
    L"число целое 64 бит",                                 // 6
    L"число вещественное",                                 // 7
    L"число вещественное двойной точности",                // 8
    L"деньги",                                             // 9
    nullptr,                                               // 10
    L"строка",                                             // 11
    L"флаги",                                              // 12
    nullptr,                                               // 13
    L"перечисляемое",                                      // 14
    L"дата",                                               // 15
    L"время",                                              // 16
    L"дата и время",                                       // 17
    L"двоичные данные",                                    // 18
    L"файл",                                               // 19
    L"запись",                                             // 20
    L"выборка",                                            // 21
    L"иерархия",                                           // 22
    L"связь N к 1",                                        // 23
    L"связь 1 к N",                                        // 24
    L"условная связь расширения - главная таблица",        // 25
    L"условная связь расширения - дочерняя таблица",       // 26
    L"безусловная связь расширения - главная таблица",     // 27
    L"безусловная связь расширения - дочерняя таблица",    // 28
    L"связь 1 к 1 - главная таблица",                      // 29
    L"связь 1 к 1 - дочерняя таблица",                     // 30
    L"связь расширения по требованию - дочерняя таблица",  // 31
    L"связь расширения по требованию - главная таблица",   // 32
    nullptr,                                               // 33
    L"универсальный уникальный идентификатор",             // 34
    L"XML",                                                // 35
    L"Массив чисел целых 64 бит",                          // 36
    L"Массив текста",                                      // 37
    L"Массив чисел целых 16 бит",                          // 38
    L"Массив чисел целых 32 бит",                          // 39
    L"Логический массив",                                  // 40
    L"Массив денег",                                       // 41
    L"Массив универсальных уникальных идентификаторов",    // 42
    L"Массив дат",                                         // 43
    L"Массив времени",                                     // 44
    L"Массив даты-время",                                  // 45
    L"Массив вещественных чисел",                          // 46
    L"Массив вещественных чисел двойной точности",         // 47
    L"идентификатор",                                      // 48
    nullptr,                                               // 49
    nullptr,                                               // 50
    L"файл-rpc",                                           // 51
    nullptr,                                               // 52
    nullptr,                                               // 53
    nullptr,                                               // 54
    nullptr,                                               // 55
    L"Ассоциативный массив",                               // 56
    L"временной интервал",                                 // 57
    L"Массив временных интервалов",                        // 58
};
static_assert(std::size(kDisplayNames) == 59, "one display name per code 0..58");

const wchar_t kInteger[] = L"Число целое";
const wchar_t kReal[] = L"Число вещественное";
const wchar_t kIdentifier[] = L"Идентификатор";
const wchar_t kNumberArray[] = L"Массив чисел";
const wchar_t kRealArray[] = L"Вещественный массив";

struct WireName {
  int32_t code;
  const wchar_t* name;
};

// The wire name of each code that has one.
const WireName kWireNames[] = {
    {1, L"Логическое"},
    {2, kIdentifier},
    {3, kInteger},
    {4, kInteger},
    {5, kInteger},
    {6, kInteger},
    {7, kReal},
    {8, kReal},
    {9, L"Деньги"},
    {11, L"Строка"},
    {12, L"Флаги"},
    {13, L"Маска флагов"},
    {14, L"Перечисляемое"},
    {15, L"Дата"},
    {16, L"Время"},
    {17, L"Дата и время"},
    {18, L"Двоичное"},
    {19, L"Файл"},
    {20, L"Запись"},
    {21, L"Выборка"},
    {22, L"Иерархия"},
    {23, L"Связь"},
    {25, L"Условная связь расширения"},
    {26, kInteger},
    {28, kInteger},
    {30, kInteger},
    {31, kInteger},
    {34, L"UUID"},
    {35, L"XML"},
    {36, kNumberArray},
    {37, L"Текстовый массив"},
    {38, kNumberArray},
    {39, kNumberArray},
    {40, L"Логический массив"},
    {41, L"Массив денег"},
    {42, L"Массив UUID"},
    {43, L"Массив даты"},
    {44, L"Массив времени"},
    {45, L"Массив даты-времени"},
    {46, kRealArray},
    {47, kRealArray},
    {48, kIdentifier},
    {49, kInteger},
    {51, L"Файл-rpc"},
    {52, L"Сортировка"},
    {53, L"Навигация"},
    {56, L"JSON-объект"},
    {57, L"Временной интервал"},
    {58, L"Массив временных интервалов"},
    {59, L"Результат навигации"},
};

// The codes that each wire name reads back as; "Текст" is the second name of
// strings, written only by the object serialisation.
const WireName kParsedNames[] = {
    {1, L"Логическое"},
    {6, kInteger},
    {8, kReal},
    {9, L"Деньги"},
    {11, L"Текст"},
    {11, L"Строка"},
    {12, L"Флаги"},
    {13, L"Маска флагов"},
    {14, L"Перечисляемое"},
    {15, L"Дата"},
    {16, L"Время"},
    {17, L"Дата и время"},
    {18, L"Двоичное"},
    {19, L"Файл"},
    {20, L"Запись"},
    {21, L"Выборка"},
    {22, L"Иерархия"},
    {23, L"Связь"},
    {25, L"Условная связь расширения"},
    {34, L"UUID"},
    {35, L"XML"},
    {36, kNumberArray},
    {37, L"Текстовый массив"},
    {40, L"Логический массив"},
    {41, L"Массив денег"},
    {42, L"Массив UUID"},
    {43, L"Массив даты"},
    {44, L"Массив времени"},
    {45, L"Массив даты-времени"},
    {47, kRealArray},
    {48, kIdentifier},
    {51, L"Файл-rpc"},
    {52, L"Сортировка"},
    {53, L"Навигация"},
    {56, L"JSON-объект"},
    {57, L"Временной интервал"},
    {58, L"Массив временных интервалов"},
    {59, L"Результат навигации"},
};

bool IsIntegerCode(int32_t c) { return c >= 3 && c <= 6; }
bool IsLinkLikeCode(int32_t c) { return c == 22 || c == 23 || c == 30 || c == 49; }

// Built during static initialisation, read-only afterwards.
const std::map<int32_t, StringView> g_type_to_name = [] {
  std::map<int32_t, StringView> m;
  for (const WireName& w : kWireNames) m.emplace(w.code, StringView(w.name));
  return m;
}();

const std::map<StringView, FieldType, FieldTypeNameLess> g_name_to_type = [] {
  std::map<StringView, FieldType, FieldTypeNameLess> m;
  for (const WireName& w : kParsedNames) m.emplace(StringView(w.name), static_cast<FieldType>(w.code));
  return m;
}();

}  // namespace

bool FieldTypeNameLess::operator()(const StringView& a, const StringView& b) const noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<uint32_t>(a[i]);
    const auto cb = static_cast<uint32_t>(b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

const wchar_t* FieldTypeName(FieldType type) noexcept {
  const int32_t code = type;
  if (code < 1 || code > 58 || kDisplayNames[code] == nullptr) return L"?";
  return kDisplayNames[code];
}

bool IsCompatible(FieldType a, FieldType b) noexcept {
  if (IsIntegerCode(a) && IsIntegerCode(b)) return a < b;
  if (a == ftFloat) return b == ftDouble;
  if (IsIntegerCode(a)) return IsLinkLikeCode(b);
  if (IsLinkLikeCode(a)) return IsIntegerCode(b);
  if (a == ftIdentifier) return b == ftCondExtensionChild || b == ftExtensionChild;
  return false;
}

const std::map<int32_t, StringView>& FieldTypeToNameTable() { return g_type_to_name; }

const std::map<StringView, FieldType, FieldTypeNameLess>& FieldNameToTypeTable() { return g_name_to_type; }

}  // namespace vuri
