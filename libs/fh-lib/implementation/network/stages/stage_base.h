#pragma once

// What every connection stage starts from. The pipeline
// (libs/quillet/quillet/utils/pipeline.h) asks a stage for Do(), Reset(), a
// static bool Repeatable and a nested event type Rollback of its own: raising
// a stage's Rollback moves the pipeline back to that stage. StageBase<TStage>
// gives the defaults (not repeatable, nothing to reset), a Rollback that
// belongs to TStage alone (the base is a template over the stage) and the two
// contexts a stage works on. A stage hides what it does differently.
//
// Threads: the logic thread only.

#include "app/far-hand-client/implementation/app/app_context.h"
#include "libs/fh-lib/implementation/network/network_context.h"

namespace vuri {
namespace farhand {
namespace Stage {

template <class TStage>
class StageBase {
 public:
  struct Rollback {};
  static constexpr bool Repeatable = false;

  StageBase(AppContext& context, NetworkContext& network) : context_(context), network_(network) {}
  void Reset() {}

 protected:
  AppContext& context_;
  NetworkContext& network_;
};

}  // namespace Stage
}  // namespace farhand
}  // namespace vuri
