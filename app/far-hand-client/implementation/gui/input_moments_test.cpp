#include "app/far-hand-client/implementation/gui/input_moments.h"

#include <gtest/gtest.h>

#include <vector>

namespace vuri {
namespace farhand {
namespace {

// The server's clock leads the client's by 5000.0004 s here: a request sent at
// client time t is stamped no earlier than t + 5000.0004 (milliseconds cut).
constexpr double kLead = 5000.0004;

unsigned long StampOf(double clientTime) {
  return static_cast<unsigned long>(static_cast<unsigned long long>((clientTime + kLead) * 1000.0) & 0xffffffffu);
}

// A stamped event is carried to the earliest client moment it can have had:
// never later than when it happened, however late the stamp's round trip
// came back, and tighter as round trips come back quicker.
TEST(InputClockTest, AStampedEventIsNeverPlacedLaterThanItHappened) {
  struct Trip {
    double sentAt;
    double delay;  // from the send to the server's stamp
  };
  struct Case {
    const char* name;
    std::vector<Trip> trips;
    double happened;   // a press at this client moment
    double atMost;     // how much earlier than that it may be placed
  } cases[] = {
      {"one quick round trip", {{10.0, 0.0002}}, 12.5, 0.0015},
      {"a slow trip (a loaded machine) places it early", {{10.0, 0.3}}, 12.5, 0.302},
      {"a later quick trip tightens a slow one", {{10.0, 0.3}, {11.0, 0.0001}}, 12.5, 0.0015},
      {"a later slow trip does not loosen a quick one", {{10.0, 0.0001}, {11.0, 0.4}}, 12.5, 0.0015},
      {"a minute on, a slow trip replaces a quick one", {{10.0, 0.0001}, {75.0, 0.2}}, 76.0, 0.202},
      {"a press before the stamp", {{10.0, 0.0001}}, 9.2, 0.0015},
  };
  for (const Case& c : cases) {
    InputClock clock;
    EXPECT_FALSE(clock.Known()) << c.name;
    for (const Trip& t : c.trips) clock.NoteStamp(t.sentAt, StampOf(t.sentAt + t.delay));
    ASSERT_TRUE(clock.Known()) << c.name;
    const double placed = clock.Earliest(StampOf(c.happened));
    EXPECT_LE(placed, c.happened) << c.name;
    EXPECT_GE(placed, c.happened - c.atMost) << c.name;
  }
}

// The server's milliseconds wrap at 2^32 (every 49.7 days): a stamp just
// past the wrap is later, not 49 days earlier.
TEST(InputClockTest, StampsAcrossTheWrapKeepTheirOrder) {
  InputClock clock;
  clock.NoteStamp(100.0, 0xfffffff0u);
  EXPECT_NEAR(clock.Earliest(0x00000010u), 100.0 + 0.032 - 0.001, 1e-9);
  EXPECT_NEAR(clock.Earliest(0xffffff00u), 100.0 - 0.240 - 0.001, 1e-9);
  EXPECT_EQ(ServerTimeDiff(0x10u, 0xfffffff0u), 32);
}

// What "no key pressed meanwhile" needs: the latest key activity before a
// moment, a key held then counting as activity at that moment.
TEST(KeyMomentsTest, ActivityBeforeAMoment) {
  struct Event {
    unsigned long time;
    int key;
    bool down;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    unsigned long moment;
    bool any;
    unsigned long at;
  } cases[] = {
      {"none", {}, 5000, false, 0},
      {"a tap long before", {{1000, 65, true}, {1080, 65, false}}, 5000, true, 1080},
      {"a tap after the moment", {{6000, 65, true}, {6080, 65, false}}, 5000, false, 0},
      {"a key held through the moment", {{1000, 65, true}, {6000, 65, false}}, 5000, true, 5000},
      {"a key repeating through the moment", {{1000, 65, true}, {4900, 65, true}}, 5000, true, 5000},
      {"one key held, another tapped", {{1000, 65, true}, {1500, 66, true}, {1600, 66, false}}, 5000, true, 5000},
      {"two taps: the later counts", {{1000, 65, true}, {1050, 65, false}, {3000, 66, true}, {3050, 66, false}},
       5000, true, 3050},
      {"a release across the wrap", {{0xffffff00u, 65, true}, {0x20u, 65, false}}, 0x1000u, true, 0x20u},
      {"at the moment itself: not before it", {{5000, 65, true}}, 5000, false, 0},
  };
  for (const Case& c : cases) {
    KeyMoments keys;
    for (const Event& e : c.events) keys.Note(e.time, e.key, e.down);
    unsigned long at = 0;
    EXPECT_EQ(keys.ActivityBefore(c.moment, at), c.any) << c.name;
    if (c.any) {
      EXPECT_EQ(at, c.at) << c.name;
    }
  }
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
