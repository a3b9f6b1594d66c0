#pragma once

// Runs a fixed sequence of stages, one at a time, each stage's Do() in a
// coroutine of the invoker "PipelineStage". When a stage returns, the start of
// the next one is queued on the logic queue; when the last one returns or a
// stage throws, the pipeline halts ("END!") until a stage's Rollback event is
// raised. Raising TStage::Rollback moves to that stage: back (the stages
// after it are reset, last first), forward (no resets), or onto the current
// stage when it is Repeatable; the current unrepeatable stage refuses.
//
// A stage offers: Do(); an empty nested event type Rollback; Reset(); a static
// bool Repeatable. A null stage pointer is an absent stage, skipped.
//
// Every move counts: a queued start of the next stage runs only when no move
// happened since it was queued. A Rollback raised while a stage's coroutine
// runs (by a handler of an event the stage emits) is queued rather than
// carried out, so a coroutine is never stopped from inside itself. Queued
// closures hold a lifetime token and do nothing once the pipeline is gone.
//
// Threads: the logic thread only (construction, handlers, queued closures,
// destruction).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/quillet/quillet/utils/co_invoker.h"

namespace vuri {
namespace farhand {

template <std::size_t I>
struct Index {};

// What the owner of a pipeline holds.
class IPipelineWrapper {
 public:
  virtual ~IPipelineWrapper() = default;
};

template <class... TStages>
class Pipeline {
 public:
  using Stages = std::tuple<std::unique_ptr<TStages>...>;
  static constexpr std::size_t kCount = sizeof...(TStages);
  static constexpr std::size_t kLast = kCount - 1;

  // Subscribes every stage's rollback handler, in stage order, then starts
  // stage 0: when the constructor returns, stage 0 has run to its first wait.
  Pipeline(AppContext& context, Stages stages)
      : context_(context),
        events_(context.events),
        subscriptions_(context.events),
        stages_(std::move(stages)),
        invoker_(context.co_context, L"PipelineStage") {
    ConnectAll(std::make_index_sequence<kCount>{});
    StartStage<0>();
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Unwinds a waiting stage before any stage object goes, then destroys the
  // stages last first; the subscriptions go last.
  ~Pipeline() {
    alive_.reset();
    invoker_.Stop();
    DestroyStages(std::make_index_sequence<kCount>{});
  }

  std::size_t CurrentIndex() const { return current_; }

 private:
  template <std::size_t I>
  using StageAt = typename std::tuple_element<I, std::tuple<TStages...>>::type;

  template <std::size_t... Is>
  void ConnectAll(std::index_sequence<Is...>) {
    (Connect<Is>(Index<Is>{}, std::get<Is>(stages_)), ...);
  }

  template <std::size_t... Is>
  void DestroyStages(std::index_sequence<Is...>) {
    ((std::get<kLast - Is>(stages_).reset()), ...);
  }

  template <std::size_t I>
  void StartStage() {
    MoveToStage<I>();
    if (auto& stage = std::get<I>(stages_)) {
      ExecStage<I>(*stage);
      return;
    }
    FH_LOG(kTrace, L"SKIP STAGE %1%", static_cast<std::uint64_t>(I));
    if constexpr (I < kLast) {
      NextStage<I>();
    } else {
      Finish();
    }
  }

  template <std::size_t I>
  void MoveToStage() {
    const std::size_t from = current_;
    invoker_.Stop();
    if (I > from + 1) {
      FH_LOG(kError, L"We skipped a stage! %1% -> %2%", static_cast<std::uint64_t>(from),
             static_cast<std::uint64_t>(I));
    } else if (from > I) {
      FH_LOG(kDebug, L"Rollback %1% -> %2%", static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(I));
      ResetAfter<I, kLast>();
    }
    FH_LOG(kDebug, L"Next stage %1% -> %2%", static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(I));
    ++moves_;
    current_ = I;
  }

  // Resets stages J, J-1, ... down to RollbackToI + 1.
  template <std::size_t RollbackToI, std::size_t J>
  void ResetAfter() {
    if constexpr (J > RollbackToI) {
      Rollback<RollbackToI, J, StageAt<J>>(Index<J>{}, std::get<J>(stages_));
      ResetAfter<RollbackToI, J - 1>();
    }
  }

  template <std::size_t RollbackToI, std::size_t I, class TStage>
  void Rollback(Index<I>, std::unique_ptr<TStage>& stage) {
    if (!stage) return;
    FH_LOG(kDebug, L"Reset stage %1%: %2%", static_cast<std::uint64_t>(I), ReadableTypeName(typeid(TStage)));
    stage->Reset();
  }

  template <std::size_t I, class TStage>
  void ExecStage(TStage& stage) {
    FH_LOG(kDebug, L"Starting stage %1%: %2%", static_cast<std::uint64_t>(I), ReadableTypeName(typeid(TStage)));
    invoker_.Start([&stage] { stage.Do(); },
                   [this](bool returned) {
                     if constexpr (I < kLast) {
                       if (returned) {
                         NextStage<I>();
                         return;
                       }
                     }
                     Finish();
                   });
  }

  template <std::size_t I>
  void NextStage() {
    FH_LOG(kDebug, L"NEXT STAGE!");
    const std::uint64_t moves = moves_;
    std::weak_ptr<bool> alive = alive_;
    context_.queue.Emplace([this, alive, moves] {
      if (alive.expired()) return;
      if (moves_ == moves) {
        StartStage<I + 1>();
        return;
      }
      FH_LOG(kWarning, L"CANCELLING MOVING TO THE NEXT STAGE (%1%)! SOMEONE MOVED TO %2%",
             static_cast<std::uint64_t>(I + 1), static_cast<std::uint64_t>(current_));
    });
  }

  void Finish() { FH_LOG(kDebug, L"END!"); }

  template <std::size_t I, class TStage>
  void OnRollback() {
    auto& stage = std::get<I>(stages_);
    if (!stage) return;
    if (invoker_.Running()) {
      // Raised from inside the running stage: carried out on the next turn
      // of the logic queue, outside the coroutine.
      std::weak_ptr<bool> alive = alive_;
      context_.queue.Emplace([this, alive] {
        if (!alive.expired()) OnRollback<I, TStage>();
      });
      return;
    }
    if (current_ != I || TStage::Repeatable) {
      MoveToStage<I>();
      ExecStage<I>(*stage);
      return;
    }
    FH_LOG(kWarning, L"NO ROLLBACK TO THE UNREPEATABLE STAGE %1%", static_cast<std::uint64_t>(I));
  }

  template <std::size_t I, class TStage>
  void Connect(Index<I>, std::unique_ptr<TStage>&) {
    subscriptions_.template Connect<typename TStage::Rollback>(
        [this](const typename TStage::Rollback&) { OnRollback<I, TStage>(); });
  }

  AppContext& context_;
  EventSystem& events_;
  EventSubscriptionList subscriptions_;
  Stages stages_;
  std::size_t current_ = 0;
  // Counts every move to a stage; a queued start compares it.
  std::uint64_t moves_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  CoInvoker invoker_;
};

// Holds a pipeline behind IPipelineWrapper.
template <class TPipeline>
class PipelineWrapper final : public IPipelineWrapper {
 public:
  PipelineWrapper(AppContext& context, typename TPipeline::Stages stages) : pipeline_(context, std::move(stages)) {}
  TPipeline& Get() { return pipeline_; }

 private:
  TPipeline pipeline_;
};

}  // namespace farhand
}  // namespace vuri
