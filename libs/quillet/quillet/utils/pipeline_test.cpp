#include "libs/quillet/quillet/utils/pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/events/event_co_awaiter.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"

namespace vuri {
namespace farhand {
namespace {

// What a test stage's Do() does each time it runs.
enum class Mode {
  kWait,      // waits for Go<N>, then returns
  kReturn,    // returns at once
  kThrow,     // throws
  kRaise0,    // raises stage 0's Rollback from inside itself, then waits
  kNested,    // raises Wake, whose handler resumes another coroutine, then waits
};

template <int N>
struct Go {};
struct Wake {};

struct World : testing::FakeAppContext {
  std::array<Mode, 5> modes{};
};

template <int N>
class TestStage {
 public:
  struct Rollback {};
  static constexpr bool Repeatable = N == 0;
  static constexpr int kIndex = N;

  explicit TestStage(World& world) : world_(world) {}
  ~TestStage() { FH_LOG(kInfo, L"stage %1% gone", N); }

  void Do() {
    FH_LOG(kInfo, L"stage %1% do", N);
    switch (world_.modes[N]) {
      case Mode::kReturn:
        return;
      case Mode::kThrow:
        throw std::runtime_error("stage " + std::to_string(N) + " failed");
      case Mode::kRaise0:
        world_.events.Emit<TestStage<0>::Rollback>();
        break;
      case Mode::kNested:
        world_.events.Emit<Wake>();
        FH_LOG(kInfo, L"stage %1% back at depth %2%", N, static_cast<std::uint64_t>(world_.co.Depth()));
        break;
      case Mode::kWait:
        break;
    }
    EventCoAwaiter<Go<N>> awaiter(world_.context);
    awaiter.Await();
    FH_LOG(kInfo, L"stage %1% resumed", N);
  }
  void Reset() { FH_LOG(kInfo, L"stage %1% reset", N); }

 private:
  World& world_;
};

using TestPipeline = Pipeline<TestStage<0>, TestStage<1>, TestStage<2>, TestStage<3>, TestStage<4>>;

enum class Act { kGo, kRollback, kPump, kDestroy };
struct Step {
  Act act;
  int stage;
};
Step Go_(int n) { return {Act::kGo, n}; }
Step Roll(int n) { return {Act::kRollback, n}; }
const Step kPump{Act::kPump, 0};
const Step kDestroy{Act::kDestroy, 0};

struct Case {
  const char* name;
  std::array<Mode, 5> modes;
  std::vector<int> absent;
  std::vector<Step> steps;
  std::vector<std::wstring> expected;
};

template <std::size_t... Is>
void EmitFor(World& world, Act act, int n, std::index_sequence<Is...>) {
  ((static_cast<int>(Is) == n
        ? (act == Act::kGo ? world.events.Emit<Go<Is>>() : world.events.Emit<typename TestStage<Is>::Rollback>())
        : void()),
   ...);
}

// The lines the pipeline and the stages wrote, without the receipt and wait
// traces and the invoker's routine lines; "Starting stage"/"Reset stage"
// lines end at the index.
std::vector<std::wstring> Trace(testing::LogCapture& log) {
  std::vector<std::wstring> out;
  for (std::wstring line : log.Lines()) {
    line = line.substr(line.find(L"> ") + 2);  // drop the level and method
    if (line.rfind(L"RECEIVED EVENT", 0) == 0 || line.rfind(L"AWAITING ON", 0) == 0) continue;
    const auto colon = line.find(L": ");
    if (colon != std::wstring::npos && line.find(L"Stage: ") != std::wstring::npos) {
      if (line.find(L"CO_UNWIND") == std::wstring::npos && line.find(L"CO_ERROR") == std::wstring::npos) continue;
    }
    if (line.rfind(L"Helper: ", 0) == 0) continue;
    if ((line.rfind(L"Starting stage ", 0) == 0 || line.rfind(L"Reset stage ", 0) == 0) && colon != line.npos) {
      line.resize(colon);
    }
    out.push_back(line);
  }
  return out;
}

constexpr Mode W = Mode::kWait;
constexpr Mode R = Mode::kReturn;

const std::vector<std::wstring> kStart0 = {L"Next stage 0 -> 0", L"Starting stage 0", L"stage 0 do"};

std::vector<std::wstring> Join(std::vector<std::vector<std::wstring>> parts) {
  std::vector<std::wstring> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Stage n waiting, resumed, and the next one started from the queue.
std::vector<std::wstring> Advance(int n) {
  const std::wstring a = std::to_wstring(n), b = std::to_wstring(n + 1);
  return {L"stage " + a + L" resumed", L"NEXT STAGE!", L"Next stage " + a + L" -> " + b, L"Starting stage " + b,
          L"stage " + b + L" do"};
}
const std::vector<std::wstring> kResetDownTo1 = {L"Reset stage 4", L"stage 4 reset", L"Reset stage 3",
                                                 L"stage 3 reset", L"Reset stage 2", L"stage 2 reset"};
const std::vector<std::wstring> kGone = {L"stage 4 gone", L"stage 3 gone", L"stage 2 gone", L"stage 1 gone",
                                         L"stage 0 gone"};

const Case kCases[] = {
    {"AllReturnAtOnce",
     {R, R, R, R, R},
     {},
     {kPump},
     Join({kStart0,
           {L"NEXT STAGE!", L"Next stage 0 -> 1", L"Starting stage 1", L"stage 1 do", L"NEXT STAGE!",
            L"Next stage 1 -> 2", L"Starting stage 2", L"stage 2 do", L"NEXT STAGE!", L"Next stage 2 -> 3",
            L"Starting stage 3", L"stage 3 do", L"NEXT STAGE!", L"Next stage 3 -> 4", L"Starting stage 4",
            L"stage 4 do", L"END!"}})},
    {"AbsentMiddleAndLastStagesAreSkipped",
     {R, R, R, R, R},
     {2, 4},
     {kPump},
     Join({kStart0,
           {L"NEXT STAGE!", L"Next stage 0 -> 1", L"Starting stage 1", L"stage 1 do", L"NEXT STAGE!",
            L"Next stage 1 -> 2", L"SKIP STAGE 2", L"NEXT STAGE!", L"Next stage 2 -> 3", L"Starting stage 3",
            L"stage 3 do", L"NEXT STAGE!", L"Next stage 3 -> 4", L"SKIP STAGE 4", L"END!"}})},
    {"RollbackWhileALaterStageWaitsResetsEveryStageAfterTheTarget",
     {W, W, W, W, W},
     {},
     {Go_(0), kPump, Go_(1), kPump, Go_(2), kPump, Roll(1)},
     Join({kStart0, Advance(0), Advance(1), Advance(2),
           {L"PipelineStage: CO_UNWIND", L"Rollback 3 -> 1"}, kResetDownTo1,
           {L"Next stage 3 -> 1", L"Starting stage 1", L"stage 1 do"}})},
    {"RepeatableStageRestartsItself",
     {W, W, W, W, W},
     {},
     {Roll(0)},
     Join({kStart0, {L"PipelineStage: CO_UNWIND", L"Next stage 0 -> 0", L"Starting stage 0", L"stage 0 do"}})},
    {"CurrentUnrepeatableStageRefusesItsRollbackAndKeepsWaiting",
     {W, W, W, W, W},
     {},
     {Go_(0), kPump, Roll(1), Go_(1)},
     Join({kStart0, Advance(0),
           {L"NO ROLLBACK TO THE UNREPEATABLE STAGE 1", L"stage 1 resumed", L"NEXT STAGE!"}})},
    {"JumpForwardOverStagesResetsNothing",
     {W, W, W, W, W},
     {},
     {Roll(3)},
     Join({kStart0, {L"PipelineStage: CO_UNWIND", L"We skipped a stage! 0 -> 3", L"Next stage 0 -> 3",
                     L"Starting stage 3", L"stage 3 do"}})},
    {"RollbackOfTheNextStageAbandonsTheCurrentOne",
     {W, W, W, W, W},
     {},
     {Roll(1)},
     Join({kStart0, {L"PipelineStage: CO_UNWIND", L"Next stage 0 -> 1", L"Starting stage 1", L"stage 1 do"}})},
    {"RollbackBeforeTheQueuedStartCancelsIt",
     {W, W, W, W, W},
     {},
     {Go_(0), Roll(0), kPump},
     Join({kStart0,
           {L"stage 0 resumed", L"NEXT STAGE!", L"Next stage 0 -> 0", L"Starting stage 0", L"stage 0 do",
            L"CANCELLING MOVING TO THE NEXT STAGE (1)! SOMEONE MOVED TO 0"}})},
    // The target returns at once and queues a start of its own: only that
    // one may run, not the stale start queued before the rollback.
    {"StaleQueuedStartLosesToATargetThatReturnsAtOnce",
     {R, W, W, W, W},
     {},
     {Roll(0), kPump},
     Join({kStart0,
           {L"NEXT STAGE!", L"Next stage 0 -> 0", L"Starting stage 0", L"stage 0 do", L"NEXT STAGE!",
            L"CANCELLING MOVING TO THE NEXT STAGE (1)! SOMEONE MOVED TO 0", L"Next stage 0 -> 1",
            L"Starting stage 1", L"stage 1 do"}})},
    {"FailedStageHaltsUntilAnEarlierRollback",
     {W, Mode::kThrow, W, W, W},
     {},
     {Go_(0), kPump, Roll(1), Roll(0)},
     Join({kStart0,
           {L"stage 0 resumed", L"NEXT STAGE!", L"Next stage 0 -> 1", L"Starting stage 1", L"stage 1 do",
            L"PipelineStage: CO_ERROR EXCEPTION: stage 1 failed", L"END!",
            L"NO ROLLBACK TO THE UNREPEATABLE STAGE 1", L"Rollback 1 -> 0"},
           kResetDownTo1, {L"Reset stage 1", L"stage 1 reset", L"Next stage 1 -> 0", L"Starting stage 0",
                           L"stage 0 do"}})},
    // A stage's own Rollback, raised from inside the running coroutine, is
    // carried out on the next turn of the queue, after the stage suspended.
    {"RollbackRaisedInsideTheRunningStageIsQueued",
     {W, Mode::kRaise0, W, W, W},
     {},
     {Go_(0), kPump, kPump},
     Join({kStart0, Advance(0), {L"PipelineStage: CO_UNWIND", L"Rollback 1 -> 0"}, kResetDownTo1,
           {L"Reset stage 1", L"stage 1 reset"}, {L"Next stage 1 -> 0", L"Starting stage 0", L"stage 0 do"}})},
    {"DestructionUnwindsTheWaitingStageBeforeTheStagesGoLastFirst",
     {W, W, W, W, W},
     {},
     {Go_(0), kPump, kDestroy},
     Join({kStart0, Advance(0), {L"PipelineStage: CO_UNWIND"}, kGone})},
    {"QueuedStartDoesNotOutliveThePipeline",
     {W, W, W, W, W},
     {},
     {Go_(0), kDestroy, kPump},
     Join({kStart0, {L"stage 0 resumed", L"NEXT STAGE!"}, kGone})},
    {"StageResumesAnotherCoroutineFromInsideItself",
     {W, Mode::kNested, W, W, W},
     {},
     {Go_(0), kPump, Go_(1)},
     Join({kStart0, Advance(0),
           {L"helper resumed at depth 2", L"stage 1 back at depth 1", L"stage 1 resumed", L"NEXT STAGE!"}})},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PipelineTraceTest : public ::testing::TestWithParam<Case> {};

TEST_P(PipelineTraceTest, WritesTheExpectedTrace) {
  const Case& c = GetParam();
  testing::LogCapture log;
  World world;
  world.modes = c.modes;
  // A second coroutine that waits for Wake (resumed from inside a stage).
  CoInvoker helper(world.co, L"Helper");
  helper.Start(
      [&] {
        EventCoAwaiter<Wake> awaiter(world.context);
        awaiter.Await();
        FH_LOG(kInfo, L"helper resumed at depth %1%", static_cast<std::uint64_t>(world.co.Depth()));
      },
      [](bool) {});
  auto make = [&](auto stage) -> decltype(stage) {
    using S = typename decltype(stage)::element_type;
    const int index = static_cast<int>(S::kIndex);
    for (int n : c.absent) {
      if (n == index) return nullptr;
    }
    return std::make_unique<S>(world);
  };
  TestPipeline::Stages stages{make(std::unique_ptr<TestStage<0>>{}), make(std::unique_ptr<TestStage<1>>{}),
                              make(std::unique_ptr<TestStage<2>>{}), make(std::unique_ptr<TestStage<3>>{}),
                              make(std::unique_ptr<TestStage<4>>{})};
  auto pipeline = std::make_unique<PipelineWrapper<TestPipeline>>(world.context, std::move(stages));
  for (const Step& step : c.steps) {
    switch (step.act) {
      case Act::kGo:
      case Act::kRollback:
        EmitFor(world, step.act, step.stage, std::make_index_sequence<5>{});
        break;
      case Act::kPump:
        for (int turn = 0; turn < 50; ++turn) {
          auto batch = world.queue.TakeAll();
          if (batch.empty()) break;
          for (auto& closure : batch) closure();
        }
        break;
      case Act::kDestroy:
        pipeline.reset();
        EXPECT_EQ(world.events.GetList<TestStage<0>::Rollback>().Size(), 0u);
        EXPECT_EQ(world.events.GetList<Go<2>>().Size(), 0u);
        break;
    }
  }
  EXPECT_TRUE(world.co.Empty());
  const auto trace = Trace(log);
  std::wstring shown;
  for (const auto& l : trace) shown += L"  " + l + L"\n";
  EXPECT_EQ(trace, c.expected) << c.name << ", actual trace:\n" << std::string(shown.begin(), shown.end());
}

INSTANTIATE_TEST_SUITE_P(Cases, PipelineTraceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(PipelineTest, StageLinesNameTheStageClass) {
  testing::LogCapture log;
  World world;
  world.modes = {W, W, W, W, W};
  PipelineWrapper<TestPipeline> pipeline(
      world.context, {std::make_unique<TestStage<0>>(world), nullptr, nullptr, nullptr, nullptr});
  EXPECT_TRUE(log.Has(L"Starting stage 0: vuri::farhand::(anonymous namespace)::TestStage<0>")) << log.Dump().size();
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
