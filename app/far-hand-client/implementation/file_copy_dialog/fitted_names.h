#pragma once

// The file names the transfer dialog draws, each cut with "…" to the room
// its line has, worked out once per name and room. A line is the current
// file's or a row of the list; what was worked out for it is kept while the
// line is drawn with the same name in the same room, so that a frame that
// draws the same names measures none of them again, however long they are.
// A line not drawn between two calls of Sweep is forgotten. Main thread
// only, like the view that owns it.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace vuri {
namespace farhand {
namespace files {

class FittedNames {
 public:
  // The width of a text in the font current at the time of the call.
  using Measure = std::function<float(const std::string&)>;

  // What a line shows: `name` itself when it fits, otherwise its longest
  // start that fits followed by "…".
  struct Fitted {
    std::string shown;
    bool cut = false;
  };

  explicit FittedNames(Measure measure) : mMeasure(std::move(measure)) {}

  // The line `line`'s text for `path` within `room`: the whole path, or only
  // its part after the last slash or backslash when `lastElement` is set.
  // `measure` runs only when the line had another path, part or room the
  // last time it was asked for. The reference stays valid until the next
  // call.
  const Fitted& Get(std::size_t line, const std::string& path, bool lastElement, float room);

  // Forgets the lines not asked for since the previous call.
  void Sweep();

 private:
  struct Kept {
    std::string path;
    bool lastElement = false;
    float room = 0.0f;
    bool filled = false;  // `fitted` was worked out for the fields above
    bool asked = false;   // asked for since the last Sweep
    Fitted fitted;
  };

  Measure mMeasure;
  std::unordered_map<std::size_t, Kept> mKept;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
