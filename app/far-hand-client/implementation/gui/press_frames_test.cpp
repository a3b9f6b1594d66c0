// Presses that an interface held up meets in one batch: each is handed in a
// frame of its own, where it went down, its release in a frame of its own
// where it went up, and judged by its own stamp against what stood at its
// own raw press; keys wait in the same queue, in their order.

#include "app/far-hand-client/implementation/gui/press_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/far-hand-client/implementation/views/button_focus.h"

namespace vuri {
namespace farhand {
// Named: the test programs are built in batches of files.
namespace press_frames_test {

// The question box, and where a press lands on it (x on the screen).
const int kBox = 0;
const void* const kBoxWindow = &kBox;
constexpr float kTitle = 10.0f;
constexpr float kAnswer = 90.0f;

// One thing that happened while the client was held up, in the server's
// order. Moments in seconds; the server's clock is the client's here.
struct Step {
  enum Kind { kRaw, kPress, kRelease } kind;
  double at;                 // a press's or raw press's stamp
  float place = kAnswer;     // where a press or release happened
  bool viewable = true;      // a raw press: whether the box could be seen
  double seenAt = 0.0;       // a raw press: when the box came into sight as it then stood
  bool sent = false;         // another program sent the press
  bool stamped = true;       // the press's stamp is known
};

Step Raw(double at, double seenAt, bool viewable = true) {
  return Step{Step::kRaw, at, kAnswer, viewable, seenAt};
}
Step Press(double at, float place, bool sent = false) {
  Step s{Step::kPress, at, place};
  s.sent = sent;
  return s;
}
Step Release(double at, float place) { return Step{Step::kRelease, at, place}; }
// A press and its release 0.1 s later, with the raw press that the server
// reported, in its order, before the press reached the toolkit.
std::vector<Step> Click(double at, float place, double seenAt) {
  return {Raw(at, seenAt), Press(at, place), Release(at + 0.1, place)};
}

unsigned long Stamp(double seconds) { return static_cast<unsigned long>(seconds * 1000.0 + 0.5); }

// What a frame's press came to: where the interface saw it and whether the
// guard took it.
struct Outcome {
  float place;
  bool taken;
  bool operator==(const Outcome& o) const { return place == o.place && taken == o.taken; }
};

std::string Describe(const std::vector<Outcome>& outcomes) {
  std::string text;
  for (const Outcome& o : outcomes) {
    text += o.place == kTitle ? "title:" : o.place == kAnswer ? "answer:" : "elsewhere:";
    text += o.taken ? "taken " : "refused ";
  }
  return text.empty() ? "none" : text;
}

// Feeds one batch, the way the platform windows do, then runs frames until
// nothing waits, judging each left press handed as the box's guard does.
// `frameAt`: when the client came to see the batch.
std::vector<Outcome> RunBatch(const std::vector<Step>& steps, double frameAt, double restartAt = 0.0) {
  PressFrames frames;
  for (const Step& s : steps) {
    if (s.kind == Step::kRaw) {
      frames.NoteRawPress(Stamp(s.at), {PressFrames::Sight{kBoxWindow, s.viewable, s.seenAt}});
      continue;
    }
    PressFrames::Event event;
    event.window = kBoxWindow;
    event.down = s.kind == Step::kPress;
    event.x = s.place;
    event.stamped = s.stamped;
    event.time = Stamp(s.at);
    event.sent = s.sent;
    frames.Add(event);
  }
  std::vector<Outcome> outcomes;
  bool lastDown = false;
  for (int n = 0; n < 20; ++n) {
    const PressFrames::Frame frame = frames.Take();
    if (frame.hasPress) {
      // The interface takes a click only from a frame that sees the button
      // go down after a frame that saw it up.
      EXPECT_FALSE(lastDown) << "a press handed while the interface still sees the button down";
      EXPECT_TRUE(frame.hasPlace);
      EXPECT_EQ(frame.x, frame.press.x) << "the frame shows the press where it went down";
      EXPECT_TRUE(frame.releases.empty()) << "a release handed with its press: the click would act where the "
                                             "pointer is in the next frame";
      InputMoments input;
      input.stamped = true;
      input.now = frameAt;
      input.press = true;
      input.pressKnown = frame.press.stamped && !frame.press.sent;
      input.pressAt = frame.press.time / 1000.0;
      const WindowMoments at = frames.At(frame.press.time, frame.press.window);
      const PressVerdict verdict = JudgeStampedPress(input, at, restartAt);
      restartAt = verdict.restartAt;
      outcomes.push_back(Outcome{frame.x, verdict.taken});
    }
    if (!frame.hasPress && !frame.releases.empty()) {
      EXPECT_TRUE(frame.hasPlace);
      EXPECT_EQ(frame.x, frame.releases.back().x) << "the frame shows the release where it went up";
    }
    lastDown = frame.down[0];
    if (!frame.more && !lastDown) break;
  }
  EXPECT_FALSE(frames.Waiting());
  return outcomes;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(PressFramesTest, EachPressOfABatchIsJudgedOnItsOwnAndActsWhereItWentDown) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    double frameAt;  // when the held-up client came to see them
    std::vector<Outcome> expected;
  } cases[] = {
      {"one click 1.2 s after the box came into sight", Click(1.2, kAnswer, 0.0), 1.3, {{kAnswer, true}}},
      // The person's window stood over the answers, the title in sight since
      // 0; a click on the title at 2.5 s is taken, the manager raises the box
      // and so uncovers its answers (read when the client runs again, 3.1 s);
      // the click on the answer at 2.8 s saw them in sight for no time.
      {"the title taken, then the answer 0.3 s after the manager's raise",
       Join({Click(2.5, kTitle, 0.0), Click(2.8, kAnswer, 3.1)}), 3.1, {{kTitle, true}, {kAnswer, false}}},
      {"both taken, each where it went down", Join({Click(2.0, kTitle, 0.0), Click(3.5, kAnswer, 0.0)}), 3.6,
       {{kTitle, true}, {kAnswer, true}}},
      {"the first refused, the second 0.3 s later", Join({Click(0.5, kTitle, 0.0), Click(0.8, kAnswer, 0.0)}), 2.0,
       {{kTitle, false}, {kAnswer, false}}},
      {"the first refused, the second a second later", Join({Click(0.5, kTitle, 0.0), Click(1.6, kAnswer, 0.0)}),
       2.0, {{kTitle, false}, {kAnswer, true}}},
      // Another program raised the box from under a window at 3.0 s, between
      // the two presses.
      {"a press, another program's raise, a press 0.3 s after it",
       Join({Click(2.5, kTitle, 0.0), Click(3.3, kAnswer, 3.0)}), 3.5, {{kTitle, true}, {kAnswer, false}}},
      {"a press, another program's raise, a press 1.1 s after it",
       Join({Click(2.5, kTitle, 0.0), Click(4.1, kAnswer, 3.0)}), 4.2, {{kTitle, true}, {kAnswer, true}}},
      // A popup stood over the answers; the first press closed it.
      {"the first press closes a popup over the answers",
       Join({{Raw(2.5, 0.0), Press(2.5, kTitle), Release(2.55, kTitle)},
             {Raw(2.7, 3.0, true), Press(2.7, kAnswer), Release(2.75, kAnswer)}}),
       3.0, {{kTitle, true}, {kAnswer, false}}},
      {"three presses, the answer covered at the last", Join({Click(2.0, kTitle, 0.0), Click(2.3, kTitle, 0.0),
                                                              {Raw(2.6, 0.0, false), Press(2.6, kAnswer),
                                                               Release(2.7, kAnswer)}}),
       3.0, {{kTitle, true}, {kTitle, true}, {kAnswer, false}}},
      // Another program sends presses with whatever stamp it likes; the X
      // server reports no raw press for them.
      {"a sent press with a stamp ahead of the server's time",
       {Press(9.0, kAnswer, true), Release(9.1, kAnswer)}, 3.0, {{kAnswer, false}}},
      {"a sent press with the stamp of the person's press before it",
       {Raw(2.0, 0.0), Press(2.0, kTitle), Release(2.1, kTitle), Press(2.0, kAnswer, true),
        Release(2.1, kAnswer)},
       2.5, {{kTitle, true}, {kAnswer, false}}},
      {"a press whose raw press never came", {Press(2.0, kAnswer), Release(2.1, kAnswer)}, 2.5, {{kAnswer, false}}},
  };
  for (const Case& c : cases) {
    const std::vector<Outcome> got = RunBatch(c.steps, c.frameAt);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << Describe(got) << ", expected " << Describe(c.expected);
  }
}

// Buttons, keys and characters come out in the order they came, and the
// interface sees the button up between two presses: a press in a frame of
// its own, its release in the next, a key typed after a click only once the
// click has acted, a key typed before it in a frame before it.
TEST(PressFramesTest, ButtonsAndKeysAreHandedInTheirOrder) {
  struct Case {
    const char* name;
    const char* events;    // P a press, R a release, K a key, C a character, | a frame
    const char* expected;  // what each frame handed, frames apart by spaces ('.': nothing)
  } cases[] = {
      {"a click", "PR", "P R ."},
      {"a double click in one batch", "PRPR", "P R P R ."},
      {"three clicks in one batch", "PRPRPR", "P R P R P R ."},
      {"a press held", "P", "P ."},
      {"a held press let go, and a press, in one batch", "P|RP", "P R P ."},
      {"a click, then a click in the next batch", "PR|PR", "P R P R ."},
      {"a click, then Return, in one batch", "PRK", "P R K ."},
      {"Tab, then a click, in one batch", "KPR", "K P R ."},
      {"a key while the button is held", "PKR", "P K R ."},
      {"keys and characters typed together", "KCKC", "KCKC ."},
      {"a click between typing", "KCPRKC", "KC P R KC ."},
      {"a click in one batch, a key in the next", "PR|K", "P R K ."},
  };
  for (const Case& c : cases) {
    PressFrames frames;
    std::string got;
    bool lastDown = false;
    const auto frame = [&frames, &got, &lastDown] {
      const PressFrames::Frame f = frames.Take();
      if (!got.empty()) got += ' ';
      const std::size_t before = got.size();
      for (const PressFrames::Event& key : f.keys) got += key.kind == PressFrames::Event::kKey ? 'K' : 'C';
      if (f.hasPress) {
        EXPECT_FALSE(lastDown) << "a press handed while the interface still sees the button down";
        got += 'P';
      }
      got.append(f.releases.size(), 'R');
      if (got.size() == before) got += '.';
      lastDown = f.down[0];
      return f.more;
    };
    for (const char* e = c.events; *e; ++e) {
      if (*e == '|') {
        frame();
        continue;
      }
      PressFrames::Event event;
      event.kind = *e == 'K' ? PressFrames::Event::kKey : *e == 'C' ? PressFrames::Event::kChar
                                                                    : PressFrames::Event::kButton;
      event.down = *e != 'R';
      frames.Add(event);
    }
    for (int n = 0; n < 10 && frame(); ++n) {
    }
    frame();  // and the one after
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Where a window stood at each press and release of one batch: a move
// between them counts only for those after it.
TEST(PressFramesTest, EachPressFindsWhereItsWindowStoodThen) {
  const int other = 0;
  const void* const kOther = &other;
  PressFrames frames;
  const auto sight = [](const void* window, int x) { return PressFrames::Sight{window, true, 0.0, true, x, 50}; };
  // The box at 100 at the first click, moved to 270 by another program
  // before the second; the other window unplaced.
  frames.NoteRawPress(1000, {sight(kBoxWindow, 100), PressFrames::Sight{kOther, true, 0.0}}, true);
  frames.NoteRawPress(1100, {sight(kBoxWindow, 100)}, false);
  frames.NoteRawPress(2000, {sight(kBoxWindow, 270)}, true);
  // The same millisecond as the second press: a release tells apart.
  frames.NoteRawPress(2000, {sight(kBoxWindow, 300)}, false);
  struct Case {
    unsigned long time;
    bool down;
    const void* window;
    bool known;
    int x;
  } cases[] = {
      {1000, true, kBoxWindow, true, 100}, {1100, false, kBoxWindow, true, 100},
      {2000, true, kBoxWindow, true, 270}, {2000, false, kBoxWindow, true, 300},
      {1000, true, kOther, false, 0},      {1500, true, kBoxWindow, false, 0},
      {1100, true, kBoxWindow, false, 0},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(frames.PlaceAt(c.time, c.down, c.window, x, y), c.known) << c.time << (c.down ? " down" : " up");
    if (c.known) {
      EXPECT_EQ(x, c.x) << c.time << (c.down ? " down" : " up");
    }
  }
  EXPECT_TRUE(frames.HasRawPress(1100, false));
  EXPECT_FALSE(frames.HasRawPress(1100, true));
}

// A window that goes takes its waiting button events along; its keys are
// handed for another window, so that none stays down for the interface.
TEST(PressFramesTest, AWindowThatGoesLeavesItsKeys) {
  const int gone = 0, host = 0;
  PressFrames frames;
  PressFrames::Event press;
  press.window = &gone;
  press.down = true;
  PressFrames::Event key;
  key.kind = PressFrames::Event::kKey;
  key.window = &gone;
  frames.Add(press);
  frames.Add(key);
  frames.Forget(&gone, &host);
  const PressFrames::Frame f = frames.Take();
  EXPECT_FALSE(f.hasPress);
  ASSERT_EQ(f.keys.size(), 1u);
  EXPECT_EQ(f.keys[0].window, &host);
  EXPECT_TRUE(f.held[0]) << "the buttons stay as the events left them";
}

// A flood of presses from another program keeps a bounded queue, and the
// buttons end as the events left them; a key release the bound drops is
// still handed.
TEST(PressFramesTest, AFloodKeepsABoundedQueue) {
  PressFrames frames;
  for (std::size_t i = 0; i < 10 * PressFrames::kKeptWaiting; ++i) {
    PressFrames::Event event;
    event.down = i % 2 == 0;
    frames.Add(event);
  }
  std::size_t handed = 0;
  for (std::size_t n = 0; n < 4 * PressFrames::kKeptWaiting && frames.Waiting(); ++n) {
    if (frames.Take().hasPress) ++handed;
  }
  EXPECT_FALSE(frames.Waiting());
  EXPECT_LE(handed, PressFrames::kKeptWaiting / 2);
  EXPECT_FALSE(frames.Take().down[0]);

  PressFrames keys;
  PressFrames::Event release;
  release.kind = PressFrames::Event::kKey;
  release.key = 65;
  keys.Add(release);
  for (std::size_t i = 0; i < 2 * PressFrames::kKeptWaiting; ++i) {
    PressFrames::Event key;
    key.kind = PressFrames::Event::kKey;
    key.key = 66;
    key.down = true;
    keys.Add(key);
  }
  const PressFrames::Frame first = keys.Take();
  ASSERT_FALSE(first.keys.empty());
  EXPECT_EQ(first.keys.front().key, 65);
  EXPECT_FALSE(first.keys.front().down);
}

// The X server is the truth of the buttons: a release it gave another
// client (our window unmapped under the button, another program's grab)
// never reaches the toolkit, yet the interface must see the button go up,
// acting on nothing, and keys and later clicks must flow again.
TEST(PressFramesTest, AReleaseThatNeverComesIsTakenFromTheServer) {
  // What the toolkit delivers and what the server says, in order: "P<x>" a
  // left press at x, "R<x>" its release, "M<x>" a release the toolkit made
  // up (the window lost the keyboard focus), "S<x>" a release and "Q<x>" a
  // press another program sent, "K" a key, "U" the server says the left
  // button is up, "D" it says it is down (every event delivered).
  struct Case {
    const char* name;
    std::vector<std::string> input;
    // Frames until nothing waits: "P<x>" a press handed, "R<x>" a release,
    // "R-" a release handed nowhere, "K" a key; a frame's parts joined by "+".
    std::vector<std::string> frames;
    bool heldAtEnd;
  };
  const std::vector<Case> cases = {
      {"the release went to another client", {"P90", "U"}, {"P90", "R-"}, false},
      {"the button is still held", {"P90", "D"}, {"P90"}, true},
      {"the release came before the server was asked", {"P90", "R90", "U"}, {"P90", "R90"}, false},
      {"a key typed after the lost release", {"P90", "U", "K"}, {"P90", "R-", "K"}, false},
      {"a key typed while the release was going elsewhere", {"P90", "K", "U"}, {"P90", "K", "R-"}, false},
      {"a second click without a word from the server", {"P90", "P10", "R10"}, {"P90", "R-", "P10", "R10"}, false},
      {"a second click after the server's word", {"P90", "U", "P10", "R10", "U"}, {"P90", "R-", "P10", "R10"}, false},
      {"the server asked twice", {"P90", "U", "U"}, {"P90", "R-"}, false},
      // Only the server's own release ends a press.
      {"a made-up release while the server holds the button", {"P90", "M400", "D"}, {"P90"}, true},
      {"a made-up release, then the person's own", {"P90", "M90", "D", "R400"}, {"P90", "R400"}, false},
      {"a made-up release, then the server's word", {"P90", "M90", "U"}, {"P90", "R-"}, false},
      {"a sent release while the server holds the button", {"P90", "S90", "D"}, {"P90"}, true},
      {"a sent release, then the person's own", {"P90", "S90", "R400"}, {"P90", "R400"}, false},
      {"a sent press while the person holds the button", {"P90", "Q10", "D", "R400"}, {"P90", "R400"}, false},
      {"a sent click", {"Q90", "S90", "U"}, {"P90", "R-"}, false},
  };
  for (const Case& c : cases) {
    PressFrames frames;
    std::vector<std::string> handed;
    auto settle = [&frames](bool up) {
      bool ups[PressFrames::kButtons] = {};
      ups[0] = up;
      frames.Settle(ups);
    };
    bool held = false;
    // The platform windows run a frame after each batch; each step here is
    // one batch.
    auto run = [&] {
      for (int n = 0; n < 10; ++n) {
        const PressFrames::Frame f = frames.Take();
        std::string text;
        const auto join = [&text](const std::string& part) { text += (text.empty() ? "" : "+") + part; };
        for (std::size_t k = 0; k < f.keys.size(); ++k) join("K");
        if (f.hasPress) join("P" + std::to_string(static_cast<int>(f.press.x)));
        for (const PressFrames::Event& r : f.releases) join(r.lost ? std::string("R-") : "R" + std::to_string(static_cast<int>(r.x)));
        if (f.nowhere) {
          EXPECT_TRUE(f.hasPlace) << c.name;
        }
        if (!text.empty()) handed.push_back(text);
        held = f.held[0];
        if (!f.more) break;
      }
    };
    for (const std::string& step : c.input) {
      PressFrames::Event event;
      event.window = kBoxWindow;
      if (step[0] == 'U' || step[0] == 'D') {
        settle(step[0] == 'U');
      } else if (step[0] == 'K') {
        event.kind = PressFrames::Event::kKey;
        event.key = 65;
        event.down = true;
        frames.Add(event);
      } else {
        event.down = step[0] == 'P' || step[0] == 'Q';
        event.x = static_cast<float>(std::stoi(step.substr(1)));
        event.stamped = step[0] != 'M';
        event.sent = step[0] == 'S' || step[0] == 'Q';
        event.foreign = !event.stamped || event.sent;
        frames.Add(event);
      }
      run();
    }
    EXPECT_EQ(handed, c.frames) << c.name;
    EXPECT_EQ(held, c.heldAtEnd) << c.name;
    EXPECT_FALSE(frames.Waiting()) << c.name << ": no frame may be asked for at rest";
  }
}

}  // namespace press_frames_test
}  // namespace farhand
}  // namespace vuri
