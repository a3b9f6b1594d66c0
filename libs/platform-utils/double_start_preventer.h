// The single-instance guard that start-up asks whether another instance of
// the client already runs. On this platform the guard never reports one, so
// any number of clients may run side by side.
//
// GlobalAppMutex is the platform-neutral shape of the same three operations:
// it keeps a name and forwards to a platform object, which this platform
// does not have; without it the operations answer "single start".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "libs/platform-utils/logger_unit.h"

class CommandLineParser;

namespace vuri {
namespace farhand {

class DoubleStartPreventer {
 public:
  // The guard for this platform; both names are ignored by it.
  static std::unique_ptr<DoubleStartPreventer> Create(std::string_view app_name,
                                                      std::string_view display_name);

  virtual ~DoubleStartPreventer() = default;
  // True when another instance already runs.
  virtual bool IsDoubleStart() = 0;
  // Called once after IsDoubleStart answered true, before start-up ends.
  virtual void OnDoubleStart() = 0;
  // Called once after IsDoubleStart answered false.
  virtual void OnSingleStart() = 0;
};

// Never reports another instance; does nothing else.
class NullDoubleStartPreventer : public DoubleStartPreventer {
 public:
  bool IsDoubleStart() override { return false; }
  void OnDoubleStart() override {}
  void OnSingleStart() override {}
};

}  // namespace farhand
}  // namespace vuri

class IGlobalAppMutex : public virtual LoggerUnit {
 public:
  // Keeps the parser pointer (not owned) and a copy of the name; logs
  // "CONSTRUCTOR".
  IGlobalAppMutex(CommandLineParser* parser, const std::wstring& name);
  virtual bool IsDoubleStart() = 0;
  virtual void OnDoubleStart() = 0;
  virtual void OnSingleStart() = 0;

 protected:
  CommandLineParser* parser_;
  std::wstring name_;
};

class GlobalAppMutex : public IGlobalAppMutex {
 public:
  // A system object behind the three operations.
  class PlatformObject {
   public:
    virtual ~PlatformObject() = default;
    virtual bool IsDoubleStart() = 0;
    virtual void OnDoubleStart() = 0;
    virtual void OnSingleStart() = 0;
  };

  // Logs "CONSTRUCTOR" after the base has logged its own; no platform object.
  GlobalAppMutex(LoggerUnit* parent, CommandLineParser* parser, const std::wstring& name,
                 const char* unit_name);
  // Logs "DESTRUCTOR", then releases the platform object.
  ~GlobalAppMutex() override;

  // Forward to the platform object; without one: false, nothing, nothing.
  bool IsDoubleStart() override;
  void OnDoubleStart() override;
  void OnSingleStart() override;

 private:
  std::unique_ptr<PlatformObject> platform_;
};
