// LoggerUnit: the empty common base of the platform utility classes. It is
// built from a parent unit (may be null) and a name and keeps neither.
#pragma once

class LoggerUnit {
 public:
  LoggerUnit(LoggerUnit* /*parent*/, const char* /*name*/) {}
  virtual ~LoggerUnit() = default;
};
