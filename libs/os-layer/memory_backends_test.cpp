// What the in-memory backends add for the tests of their users: scripted
// failures, recorded calls and the bookkeeping that those tests rely on.
#include <gtest/gtest.h>

#include "libs/os-layer/cursor_source_memory.h"
#include "libs/os-layer/displays_memory.h"
#include "libs/os-layer/input_injector_memory.h"
#include "libs/os-layer/pasteboard_memory.h"
#include "libs/os-layer/screen_capturer_memory.h"
#include "libs/os-layer/virtual_key_names.h"

namespace vuri::os {
namespace {

DisplayDescription At(const char* name, Rect bounds) {
  DisplayDescription d;
  d.name = name;
  d.bounds = bounds;
  d.pixel_width = bounds.width;
  d.pixel_height = bounds.height;
  d.mirrors = true;  // recomputed by Set
  return d;
}

TEST(MemoryBackendsTest, DisplaysMarkMirrorsByRectangleAndOrder) {
  DisplaysMemory displays;
  displays.Set({At("a", {0, 0, 100, 50}), At("copy of a", {0, 0, 100, 50}), At("b", {-100, 0, 100, 50}),
                At("copy of b", {-100, 0, 100, 50})},
               40);
  const auto list = displays.ActiveDisplays();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ((std::vector<bool>{list[0].mirrors, list[1].mirrors, list[2].mirrors, list[3].mirrors}),
            (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(displays.PrimaryAvailableHeight(), 40u);
  EXPECT_EQ(displays.calls(), 1);
  displays.Set({});
  EXPECT_TRUE(displays.ActiveDisplays().empty());
}

TEST(MemoryBackendsTest, CapturerRecordsRequestsAndFailsOnDemand) {
  auto framebuffer = std::make_shared<MemoryFramebuffer>(Rect{-10, 0, 20, 10});
  framebuffer->SetPixel(-10, 0, 0x112233);
  framebuffer->SetPixel(9, 9, 0x445566);
  framebuffer->SetPixel(10, 9, 0xffffff);  // outside: ignored
  ScreenCapturerMemory capturer(framebuffer);
  CapturedImage image;
  ASSERT_TRUE(capturer.Capture({-10, 0, 20, 10}, image));
  EXPECT_EQ((std::vector<std::uint8_t>(image.data, image.data + 4)), (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0}));
  EXPECT_EQ((std::vector<std::uint8_t>(image.data + image.size - 4, image.data + image.size)),
            (std::vector<std::uint8_t>{0x66, 0x55, 0x44, 0}));
  framebuffer->SetFailing(true);
  EXPECT_FALSE(capturer.Capture({-10, 0, 20, 10}, image));
  EXPECT_EQ(capturer.requests(), (std::vector<Rect>{{-10, 0, 20, 10}, {-10, 0, 20, 10}}));
}

TEST(MemoryBackendsTest, InjectorRecordsReleasesOfWhatIsHeld) {
  InputInjectorMemory injector("Russian");
  EXPECT_EQ(injector.ActiveLayoutName(), "Russian");
  injector.MoveMouse({-5, 7});
  injector.Button(MouseButton::kLeft, true);
  injector.Key(kVirtualKeyShift, true);
  injector.KeyWithText(kVirtualKeyGrave, U'Ё', true);
  injector.ClearEvents();
  EXPECT_TRUE(injector.ReleaseAll());
  std::vector<InjectedEvent> expected(3);
  expected[0].kind = InjectedEvent::Kind::kKey;
  expected[0].virtual_key = kVirtualKeyGrave;
  expected[1].kind = InjectedEvent::Kind::kKey;
  expected[1].virtual_key = kVirtualKeyShift;
  expected[2].kind = InjectedEvent::Kind::kButton;
  expected[2].position = {-5, 7};
  EXPECT_EQ(injector.events(), expected);
  EXPECT_TRUE(injector.held_keys().empty());
  EXPECT_TRUE(injector.held_buttons().empty());
}

TEST(MemoryBackendsTest, CursorSerialChangesWithEveryShowAndHide) {
  CursorSourceMemory cursor;
  EXPECT_FALSE(cursor.Current());
  CursorImage image;
  image.width = image.height = 1;
  image.pixels = {1, 2, 3, 4};
  cursor.Show(image);
  const auto shown = cursor.Current();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->serial, cursor.Serial());
  cursor.Hide();
  EXPECT_FALSE(cursor.Current());
  EXPECT_NE(cursor.Serial(), shown->serial);
}

TEST(MemoryBackendsTest, PasteboardCountsChangesFromItsOwnStart) {
  auto clipboard = std::make_shared<MemoryClipboard>();
  clipboard->CopyFromOtherProgram({{"text/plain", {'a'}}});
  PasteboardMemory late(clipboard);
  EXPECT_EQ(late.ChangeCount(), 0u);
  clipboard->CopyFromOtherProgram({{"text/plain", {'b'}}});
  late.Clear();
  late.Clear();  // nothing left to clear: no change
  EXPECT_EQ(late.ChangeCount(), 2u);
}

}  // namespace
}  // namespace vuri::os
