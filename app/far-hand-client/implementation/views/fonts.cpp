#include "app/far-hand-client/implementation/views/fonts.h"

#include <sys/stat.h>

#include <imgui.h>

#include "app/far-hand-client/implementation/views/embedded_text_font.h"

namespace vuri {
namespace farhand {
namespace {

// ImGui asserts on a font file it cannot open: only regular files get there.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ImFont* AddEmbeddedTextFont(ImFontAtlas& atlas, float size, const ImWchar* ranges) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes are part of the program
  return atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(EmbeddedTextFontData()),
                                    static_cast<int>(EmbeddedTextFontSize()), size, &config, ranges);
}

// Latin and Cyrillic, plus the two marks that texts from outside need: "…"
// where a text is cut and U+FFFD where a character cannot be shown (it is
// then also what the interface draws for any character the fonts lack).
const ImWchar* TextGlyphRanges(ImFontAtlas& atlas) {
  static const ImVector<ImWchar> ranges = [&atlas] {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(atlas.GetGlyphRangesCyrillic());
    builder.AddChar(0x2026);
    builder.AddChar(0xFFFD);
    ImVector<ImWchar> built;
    builder.BuildRanges(&built);
    return built;
  }();
  return ranges.Data;
}

}  // namespace

const std::vector<FontKey>& DefaultFontKeys() {
  static const std::vector<FontKey> keys = {{0, 14}, {0, 18}, {0, 21}, {0, 42}, {0, 52}, {1, 15}, {2, 18}, {2, 22}};
  return keys;
}

FontList LoadFonts(const std::vector<FontKey>& keys, const std::string& system_font) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const ImWchar* cyrillic = TextGlyphRanges(atlas);

  bool system_usable = false;
  if (IsRegularFile(system_font)) {
    system_usable = atlas.AddFontFromFileTTF(system_font.c_str(), 18.0f, nullptr, cyrillic) != nullptr;
    atlas.Clear();
  }

  FontList fonts;
  fonts.reserve(keys.size());
  for (const FontKey& key : keys) {
    const float size = static_cast<float>(key.mSize);
    ImFont* font = nullptr;
    if (key.mKind == 0 && system_usable) font = atlas.AddFontFromFileTTF(system_font.c_str(), size, nullptr, cyrillic);
    if (!font) font = AddEmbeddedTextFont(atlas, size, cyrillic);
    fonts.push_back(RegisteredFont{key, font});
  }
  atlas.Build();
  return fonts;
}

FontList LoadDefaultFonts() { return LoadFonts(DefaultFontKeys()); }

}  // namespace farhand
}  // namespace vuri
