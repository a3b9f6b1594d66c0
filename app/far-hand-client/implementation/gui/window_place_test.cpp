// Where the interface puts a window: where the X server says it stands,
// whoever moved it, and where it stood at a press a held-up frame hands;
// its own moves are asked of the server, and only those.

#include "app/far-hand-client/implementation/gui/window_place.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace vuri {
namespace farhand {
namespace window_place_test {

// Runs the steps, frame by frame as the platform windows do, and tells
// where the interface window stood at the end of each frame, with '+' where
// the frame asked the server to move it. Steps, apart by spaces:
//   S<x>  the server reports the window at x
//   I<x>  in the next frame the interface moves the window itself to x (a
//         drag of its title, a window placed as it opens)
//   W     the window is shown (after the frame before): the interface
//         follows the server from then on
//   F     a frame
//   E<x>  a frame that hands a press at which the window stood at x
std::string RunSteps(const std::string& steps) {
  WindowPlace place;
  int interface = 0;
  bool shown = false;
  bool ownMove = false;
  int ownTo = 0;
  std::istringstream in(steps);
  std::string step, out;
  while (in >> step) {
    const int x = step.size() > 1 ? std::atoi(step.c_str() + 1) : 0;
    switch (step[0]) {
      case 'S':
        place.NoteServer(WindowPlace::Point{x, 40});
        break;
      case 'I':
        ownMove = true;
        ownTo = x;
        break;
      case 'W':
        shown = true;
        break;
      case 'F':
      case 'E': {
        const WindowPlace::Point then{x, 40};
        WindowPlace::Point to;
        if (shown && place.Follow(step[0] == 'E' ? &then : nullptr, to)) interface = to.x;
        if (ownMove) interface = ownTo;
        ownMove = false;
        const WindowPlace::Request request = place.Ask(ScreenRect{interface, 40, 200, 100}, false);
        if (!out.empty()) out += ' ';
        out += std::to_string(interface) + (request.move ? "+" : "");
        break;
      }
      default:
        ADD_FAILURE() << "unknown step " << step;
    }
  }
  return out;
}

TEST(WindowPlaceTest, TheInterfaceFollowsTheServerAndAsksOnlyForItsOwnMoves) {
  struct Case {
    const char* name;
    const char* steps;
    const char* expected;
  } cases[] = {
      {"another program moves the shown window", "I100 F S100 W F S270 F F", "100+ 100 270 270"},
      {"the person moves it through the window manager, twice", "I100 F S100 W F S250 F S330 F",
       "100+ 100 250 330"},
      {"the client drags it by its title", "I100 F S100 W F I150 F S150 F", "100+ 100 150+ 150"},
      // Each request comes out a pixel further on (a frame's border): the
      // report is followed, never asked for again.
      {"a window manager adds its border to each request", "I100 F S101 W F I150 F S151 F I150 F",
       "100+ 101 150+ 151 150"},
      {"a report of the client's own move comes late, during its drag", "I100 F S100 W F I150 F I160 F S150 I170 F",
       "100+ 100 150+ 160+ 170+"},
      // Held up: the press went down before another program's move was read.
      {"a held-up press acts where the window stood at it", "I100 F S100 W F S270 E100 F", "100+ 100 100 270"},
      {"a held-up press handed in a frame after the move was followed", "I100 F S100 W F S270 F E100 E100 F F",
       "100+ 100 270 100 100 270 270"},
      {"two presses of a batch, the window moved between them", "I100 F S100 W F S270 E100 E270 F",
       "100+ 100 100 270 270"},
      // Its place from when it was last shown is not where it opens now.
      {"a window shown again elsewhere", "I100 F S100 F I300 F W F S300 F", "100+ 100 300+ 300 300"},
      {"a window manager places it elsewhere as it maps it", "I300 F W S300 S420 F F", "300+ 420 420"},
      {"a report before the window was ever placed", "I300 F W F S300 F", "300+ 300 300"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunSteps(c.steps), c.expected) << c.name;
}

// Once shown, the whole rectangle is asked for once more, even where the
// interface followed the server there.
TEST(WindowPlaceTest, AskingAgainGivesTheWholeRectangle) {
  WindowPlace place;
  place.Ask(ScreenRect{10, 20, 200, 100}, false);
  place.NoteServer(WindowPlace::Point{10, 20});
  const WindowPlace::Request again = place.Ask(ScreenRect{10, 20, 200, 100}, true);
  EXPECT_TRUE(again.move);
  EXPECT_TRUE(again.size);
  const WindowPlace::Request resized = place.Ask(ScreenRect{10, 20, 240, 100}, false);
  EXPECT_FALSE(resized.move);
  EXPECT_TRUE(resized.size);
}

// The size is the interface's own: one the server reports otherwise
// (another program resized the window) is asked back, once for each such
// report, and a window manager that keeps a size of its own is not asked
// for ever. Steps, apart by spaces:
//   Z<w>  the server reports the window <w> wide
//   N<w>  the interface lays the window out <w> wide from the next frame
//   F     a frame; it tells "s" when it asks the server for the size, else "-"
TEST(WindowPlaceTest, TheInterfacesSizeIsAskedBackWhenAnotherProgramChangesIt) {
  struct Case {
    const char* name;
    const char* steps;
    const char* asks;
  } cases[] = {
      {"the size the client asked for", "F Z200 F F", "s - -"},
      {"another program narrows the window", "F Z200 F Z100 F Z200 F", "s - s -"},
      {"another program widens it, twice", "F Z200 F Z300 F Z200 F Z300 F Z200 F", "s - s - s -"},
      {"a window manager keeps a size of its own", "F Z200 F Z180 F Z180 F F Z180 F", "s - s - - -"},
      {"two reports before a frame, the last the client's size", "F Z100 Z200 F", "s -"},
      {"the interface's own new size", "F Z200 F N300 F Z300 F", "s - s -"},
      {"a report of the old size after the interface's own new size", "F Z200 N300 F Z200 F Z300 F", "s s - -"},
  };
  for (const Case& c : cases) {
    WindowPlace place;
    int width = 200;
    std::istringstream in(c.steps);
    std::string step, out;
    while (in >> step) {
      const int value = step.size() > 1 ? std::atoi(step.c_str() + 1) : 0;
      if (step[0] == 'Z') {
        place.NoteServerSize(value, 100);
      } else if (step[0] == 'N') {
        width = value;
      } else {
        const WindowPlace::Request request = place.Ask(ScreenRect{0, 40, width, 100}, false);
        if (!out.empty()) out += ' ';
        out += request.size ? "s" : "-";
      }
    }
    EXPECT_EQ(out, c.asks) << c.name;
  }
}

// The window is drawn at the size the server reports, never at the size the
// client last asked for: a tiling window manager gives a box a tile of its
// own and keeps it, answering the client's request with a synthetic
// ConfigureNotify of the tile's size (noted as a report here). Steps as
// above; a frame tells what it asks ("s" or "-") and the size it draws at
// ("?" before any report).
TEST(WindowPlaceTest, TheWindowIsDrawnAtTheSizeTheServerReports) {
  struct Case {
    const char* name;
    const char* steps;
    const char* frames;
  } cases[] = {
      {"before the first report", "F F", "s/? -/?"},
      {"the size the client asked for", "F Z200 F", "s/? -/200"},
      {"a tile kept: the manager's answer repeats it", "F Z200 F Z1280 F Z1280 F F", "s/? -/200 s/1280 -/1280 -/1280"},
      {"a tile narrower than the layout", "F Z200 F Z120 F Z120 F", "s/? -/200 s/120 -/120"},
      {"the manager grants the size asked back", "F Z200 F Z1280 F Z200 F", "s/? -/200 s/1280 -/200"},
  };
  for (const Case& c : cases) {
    WindowPlace place;
    std::istringstream in(c.steps);
    std::string step, out;
    while (in >> step) {
      if (step[0] == 'Z') {
        place.NoteServerSize(std::atoi(step.c_str() + 1), 100);
        continue;
      }
      const WindowPlace::Request request = place.Ask(ScreenRect{0, 40, 200, 100}, false);
      int width = 0, height = 0;
      if (!out.empty()) out += ' ';
      out += request.size ? "s/" : "-/";
      out += place.ServerSize(width, height) ? std::to_string(width) : "?";
    }
    EXPECT_EQ(out, c.frames) << c.name;
  }
}

}  // namespace window_place_test
}  // namespace farhand
}  // namespace vuri
