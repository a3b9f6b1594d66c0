#pragma once

// The context of one method call: the method's name, values the call's code
// keeps for its own duration, and undo actions. Undo actions are added as
// the call makes changes; when the call fails they run newest first, each
// once, and when it succeeds they are dropped. A context belongs to the
// thread that runs the call.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

class VURI_EXPORT IContext {
 public:
  virtual ~IContext();

  // The name of the method being called ("" outside a call).
  virtual const std::wstring& MethodName() const = 0;
  virtual void SetMethodName(const std::wstring& name) = 0;

  // Values kept for the duration of the call; Get gives null when absent.
  virtual void SetValue(const std::wstring& key, const std::wstring& value) = 0;
  virtual const std::wstring* GetValue(const std::wstring& key) const = 0;

  // Adds an action that undoes a change made by the call.
  virtual void AddUndoAction(std::function<void()> action) = 0;
  // Runs the undo actions newest first and forgets them. An action that
  // throws is logged and the others still run.
  virtual void Undo() noexcept = 0;
  // Forgets the undo actions without running them.
  virtual void Commit() noexcept = 0;
  virtual std::size_t UndoActionCount() const noexcept = 0;
};

class VURI_EXPORT BaseContext : public IContext {
 public:
  BaseContext();
  ~BaseContext() override;
  BaseContext(const BaseContext&) = delete;
  BaseContext& operator=(const BaseContext&) = delete;

  const std::wstring& MethodName() const override { return method_; }
  void SetMethodName(const std::wstring& name) override { method_ = name; }
  void SetValue(const std::wstring& key, const std::wstring& value) override;
  const std::wstring* GetValue(const std::wstring& key) const override;
  void AddUndoAction(std::function<void()> action) override;
  void Undo() noexcept override;
  void Commit() noexcept override;
  std::size_t UndoActionCount() const noexcept override { return undo_.size(); }

 private:
  std::wstring method_;
  std::map<std::wstring, std::wstring> values_;
  std::vector<std::function<void()>> undo_;
};

}  // namespace vuri
