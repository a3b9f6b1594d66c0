#include "app/far-hand-client/implementation/gui/held_key_releases.h"

#include <gtest/gtest.h>

#include <string>

namespace vuri {
namespace farhand {
namespace {

int a, b, host;  // stand-ins for windows

std::string Keys(const std::vector<HeldKeyReleases::Release>& releases) {
  std::string out;
  for (const auto& r : releases) {
    out += std::to_string(r.key) + (r.window == &a ? "a" : r.window == &b ? "b" : r.window == &host ? "h" : "?");
    out += ' ';
  }
  return out;
}

TEST(HeldKeyReleasesTest, AReleaseAfterAPressComesAFrameLaterAndNeverGetsLost) {
  HeldKeyReleases releases;
  // A release with no press in its batch comes at once.
  EXPECT_FALSE(releases.Hold(&a, 1, 0, 0));

  // A quick tap: pressed and released in one batch; the release, and the
  // Shift let go after it, wait for the frame after the next, in order.
  releases.NotePress();
  EXPECT_TRUE(releases.Hold(&a, 2, 0, 0));
  EXPECT_TRUE(releases.Hold(&a, 340, 0, 0));
  EXPECT_EQ(Keys(releases.TakeDue()), "") << "the frame that sees the key down";
  EXPECT_TRUE(releases.Waiting());
  EXPECT_EQ(Keys(releases.TakeDue()), "2a 340a ");
  EXPECT_FALSE(releases.Waiting());

  // The window goes in the same batch as the tap (another program destroyed
  // it): the release is delivered for another window, not dropped, or the
  // key would stay down for the interface.
  releases.NotePress();
  EXPECT_TRUE(releases.Hold(&b, 3, 0, 0));
  releases.Retarget(&b, &host);
  releases.TakeDue();
  EXPECT_EQ(Keys(releases.TakeDue()), "3h ");
  // The same once the release is already due.
  releases.NotePress();
  EXPECT_TRUE(releases.Hold(&b, 4, 0, 0));
  releases.TakeDue();
  releases.Retarget(&b, &host);
  EXPECT_EQ(Keys(releases.TakeDue()), "4h ");
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
