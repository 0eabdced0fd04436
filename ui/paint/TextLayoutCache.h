// The laid-out texts a text engine keeps between frames, so that a repaint
// of unchanged text costs a hash lookup and the glyph drawing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/Text.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

// The settings that change a text's layout: colour and vertical placement
// are applied when drawing.
inline TTextSettings LayoutSettings(const TTextSettings& ASettings) {
  TTextSettings s = ASettings;
  s.FontColor = 0;
  s.VertAlign = TTextAlign::Leading;
  return s;
}

// Laid-out texts by what they were laid out from. A TBlock holds its Text,
// its Settings (LayoutSettings') and the Box the engine laid it out in (its
// widths, its scale: a value with == and MixInto(hash)), and lets go of
// what it holds when destroyed.
template <class TBlock>
class TTextLayoutCache {
 public:
  using TBox = decltype(TBlock::Box);

  // The block of AText laid out by ASettings in ABox: the one kept, or a
  // new one, its Text, Settings and Box set, that AMake(block) lays out.
  // The reference holds until the next call.
  template <class TMake>
  TBlock& Block(std::u16string_view AText, const TTextSettings& ASettings, const TBox& ABox, TMake AMake) {
    const TTextSettings settings = LayoutSettings(ASettings);
    const std::size_t hash = Hash(AText, settings, ABox);
    auto it = FBlocks.find(hash);
    if (it != FBlocks.end())
      for (TBlock& b : it->second)
        if (b.Box == ABox && b.Settings == settings && b.Text == AText) return b;
    if (FCount >= kMaxLayouts) Clear();
    TBlock block;
    block.Text = std::u16string(AText);
    block.Settings = settings;
    block.Box = ABox;
    AMake(block);
    std::vector<TBlock>& bucket = FBlocks[hash];
    bucket.push_back(std::move(block));
    ++FCount;
    return bucket.back();
  }
  void Clear() {
    FBlocks.clear();
    FCount = 0;
  }
  std::size_t Count() const { return FCount; }

  // Beyond this many the cache starts over: a program that shows ever new
  // texts must not grow without bound.
  static constexpr std::size_t kMaxLayouts = 512;

 private:
  static std::size_t Hash(std::u16string_view AText, const TTextSettings& ASettings, const TBox& ABox) {
    std::size_t h = std::hash<std::u16string_view>{}(AText);
    HashMix(h, std::hash<std::string>{}(ASettings.Font.Family));
    HashMix(h, std::bit_cast<std::uint32_t>(ASettings.Font.Size));
    HashMix(h, ASettings.Font.Style);
    HashMix(h, static_cast<std::size_t>(ASettings.HorzAlign));
    HashMix(h, ASettings.WordWrap);
    HashMix(h, static_cast<std::size_t>(ASettings.Trimming));
    HashMix(h, static_cast<std::size_t>(ASettings.Direction));
    ABox.MixInto(h);
    return h;
  }

  // Buckets by full hash; a bucket holds the few blocks that collide.
  std::unordered_map<std::size_t, std::vector<TBlock>> FBlocks;
  std::size_t FCount = 0;
};

}  // namespace ui::paint
