#include "base/methods/call_context.h"

#include <exception>
#include <utility>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/log/error_log.h"

namespace vuri {

IContext::~IContext() = default;

BaseContext::BaseContext() = default;
BaseContext::~BaseContext() = default;

void BaseContext::SetValue(const std::wstring& key, const std::wstring& value) { values_[key] = value; }

const std::wstring* BaseContext::GetValue(const std::wstring& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void BaseContext::AddUndoAction(std::function<void()> action) {
  if (action) undo_.push_back(std::move(action));
}

void BaseContext::Undo() noexcept {
  std::vector<std::function<void()>> actions;
  actions.swap(undo_);
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
    try {
      (*it)();
    } catch (const Exception& e) {
      ErrorMsg(L"Ошибка отмены изменений метода \"" + method_ + L"\": " + e.ErrorMessage());
    } catch (const std::exception& e) {
      ErrorMsg(L"Ошибка отмены изменений метода \"" + method_ + L"\": " + DecodeExceptionMessage(BinaryStringView(e.what())));
    } catch (...) {
      ErrorMsg(L"Ошибка отмены изменений метода \"" + method_ + L"\"");
    }
  }
}

void BaseContext::Commit() noexcept { undo_.clear(); }

}  // namespace vuri
