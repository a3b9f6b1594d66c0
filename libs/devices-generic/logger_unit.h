#pragma once

// LoggerUnit: the empty common base of the client's platform utility
// classes and codecs. It is built from a parent unit (may be null) and a
// name and keeps neither.

class LoggerUnit {
 public:
  LoggerUnit(const LoggerUnit* /*parent*/, const char* /*name*/) {}
  virtual ~LoggerUnit() = default;
};
