// AppExecutionTuner: owns the privilege elevator made for the client's
// command line and answers whether elevation is done, that is whether the
// client may go on with the rights it has. "--noelevation" (as a whole
// argument) or the environment settings turn the requirement off. Used on
// the start-up thread only.
#pragma once

#include "libs/platform-utils/privilege_elevator.h"

class CommandLineParser;

class AppExecutionTuner {
 public:
  // `parser` is not owned and must outlive the tuner; the name is not kept.
  AppExecutionTuner(const CommandLineParser* parser, const char* name);
  ~AppExecutionTuner();

  // True when the environment settings waive elevation, else when
  // "--noelevation" is given, else the elevator's answer.
  bool IsElevationDone();
  // The root flag recorded by the elevator's last check (false before).
  bool IsRoot();
  bool IsElevated();

 private:
  const CommandLineParser* parser_;
  PrivilegeElevator elevator_;
};
