// Texts of the connection dialog.

#include <algorithm>
#include <cstdio>

#include "app/far-hand-client/implementation/connection_dialog/connection_dialog_model.h"

namespace vuri {
namespace farhand {
namespace {

MessageBoxTexts MakeTexts(const char* title, const char* yes, const char* no, const char* text) {
  MessageBoxTexts texts;
  texts.mTitle = title;
  texts.mYes = yes;
  texts.mNo = no;
  texts.mText = text;
  return texts;
}

const MessageBoxTexts kCloseTexts =
    MakeTexts("Подтверждение закрытия", "Да", "Нет",
              "Вы уверены, что хотите закрыть программу?\n\nТекущее соединение будет завершено.");
const MessageBoxTexts kDisconnectTexts =
    MakeTexts("Подтверждение отключения", "Да", "Нет", "Вы действительно хотите завершить соединение?");
const MessageBoxTexts kConsentTexts =
    MakeTexts("Подтверждение подключения", "Разрешить", "Запретить",
              "Оператор хочет управлять вашим рабочим столом.\n\nРазрешить подключиться?");

}  // namespace

const MessageBoxTexts& CloseQuestionTexts() { return kCloseTexts; }
const MessageBoxTexts& DisconnectQuestionTexts() { return kDisconnectTexts; }
const MessageBoxTexts& ConsentQuestionTexts() { return kConsentTexts; }

const char* NetworkStatusText(std::uint32_t status) {
  static const char* const kTexts[] = {
      "Не удалось установить соединение с сервером",
      "Регистрация на сервере",
      "Подключение к комнате",
      "Получение данных о пользователе",
      "Ожидание подключения",
      "Установлено соединение с сервером",
      "Запрос на подключение",
      "Запрос сервера",
      "Создание peer соединения",
      "Подтверждение подключения",
      "Ожидание подтверждения подключения",
      "Создание канала",
      "Ожидание канала",
      "Ожидание удаленной стороны",
      "Соединение установлено",
      "Ожидание данных о пользователе",
      "Отправка данных о пользователе",
  };
  if (status >= 1 && status <= sizeof(kTexts) / sizeof(kTexts[0])) return kTexts[status - 1];
  return "Установка соединения с сервером";
}

std::string FormatCountdown(float seconds) {
  const long whole = static_cast<long>(seconds);  // toward zero
  char text[48];
  std::snprintf(text, sizeof(text), " (%02ld:%02ld)", whole / 60, whole % 60);
  return text;
}

std::string FormatLocalId(const std::optional<std::string>& id) {
  if (!id) return "...";
  std::string shown;
  shown.reserve(id->size() + id->size() / 2 + 1);
  for (std::size_t i = 0; i < id->size(); ++i) {
    shown += (*id)[i];
    if (i % 2 == 1) shown += ' ';
  }
  return shown;
}

std::vector<std::string> BreakShownCode(const std::string& shown, float width,
                                        const std::function<float(const std::string&)>& measure) {
  auto trimmed = [](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  const std::string whole = trimmed(shown);
  if (measure(whole) <= width) return {whole};
  std::vector<std::string> best;
  float bestWidth = 0.0f;
  for (std::size_t space = whole.find(' '); space != std::string::npos; space = whole.find(' ', space + 1)) {
    std::string first = trimmed(whole.substr(0, space));
    std::string second = whole.substr(whole.find_first_not_of(' ', space) == std::string::npos
                                          ? whole.size()
                                          : whole.find_first_not_of(' ', space));
    if (first.empty() || second.empty()) continue;
    const float wider = std::max(measure(first), measure(second));
    if (wider <= width && (best.empty() || wider < bestWidth)) {
      best = {std::move(first), std::move(second)};
      bestWidth = wider;
    }
  }
  return best;
}

}  // namespace farhand
}  // namespace vuri
