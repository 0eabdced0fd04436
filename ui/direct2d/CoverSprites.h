// A layer over the whole window that is more than rectangles of a colour (a
// dialog's panel, its card, text and icon), composited on the CPU from a
// picture of each of its drawing calls. The layer fades as a whole, which
// changes the opacity of every call and nothing else: each call's pixels,
// drawn once by Direct2D at full opacity over transparency, are blended
// over the frame at the call's opacity of the moment, in order. That is the
// same arithmetic as Direct2D drawing the calls at that opacity (one source
// over the pixels so far, call by call), without Direct2D covering the
// card's area every frame. A call whose drawing changes (an icon growing)
// is drawn again, alone. Internal to the window painter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/Control.h"
#include "ui/direct2d/CoverBlend.h"
#include "ui/direct2d/Factories.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

class TCoverSprites {
 public:
  // What a frame may spend on pictures drawn ahead, in pixels Direct2D
  // covers: a card's texts one or two a frame (a few milliseconds each
  // under Wine's software rasteriser), so that no frame of the opening
  // takes much longer than the others.
  static constexpr std::size_t kAheadPixels = 1u << 14;

  // Blends ACover (a child of the form, with its subtree) over APixels
  // (premultiplied BGRA, AWidth x AHeight, the frame so far) within AArea,
  // at AScale device pixels per unit. While the layer is transparent its
  // pictures are drawn ahead, out of AAhead (pixels this frame may still
  // spend; a frame that has spent nothing may draw one picture of any
  // size), so that it shows at once when it fades in; a call that changes
  // meanwhile is drawn when the layer shows. S_FALSE: the layer
  // clips its children, which this does not do; APixels are as they were
  // and the caller draws it otherwise. A failure of Direct2D or WIC is
  // returned as it is.
  HRESULT Paint(TControl& ACover, float AScale, const TPixelBox& AArea, std::uint32_t* APixels,
                int AWidth, int AHeight, std::size_t& AAhead);
  // Where pictures are drawn: ABitmap's target, whose pixels are the
  // caller's scratch (the window painter's back target: it repaints all it
  // takes from it). Set before Paint; Release forgets it with the pictures.
  void SetTarget(IWICBitmap* ABitmap, ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush,
                 int AWidth, int AHeight);
  // Forgets the pictures and the target (a new size or device).
  void Release();
  // The pixels of the pictures Direct2D has drawn, for the painter's stats.
  std::size_t DrawnPixels() const { return FDrawnPixels; }

  // A call's picture: its box's pixels as it alone draws them there.
  struct TSprite {
    std::string Key;  // what it shows (see SpriteKey)
    std::size_t Hash = 0;
    TPixelBox Box;
    std::vector<std::uint32_t> Pixels;
    std::uint64_t LastUse = 0;
  };

 private:
  using TCall = TDrawRecorder::TCall;
  // Draws the pictures of ACalls into AMade (the same order, each with its
  // box set); returns S_OK or Direct2D's failure.
  HRESULT Make(const std::vector<const TCall*>& ACalls, std::vector<TSprite>& AMade, float AScale);
  TSprite* Find(const std::string& AKey, std::size_t AHash);
  void Keep(TSprite&& ASprite);

  // While a layer is transparent: its calls (by their place in its list)
  // drawn ahead so far, and those of them that missed again since, which
  // change from frame to frame (an icon growing) and wait until it shows.
  struct TDrawnAhead {
    const TControl* Layer = nullptr;
    std::vector<std::size_t> Drawn, Changing;
  };
  TDrawnAhead& DrawnAheadOf(const TControl* ALayer);
  std::vector<TDrawnAhead> FDrawnAhead;  // a few layers, the latest last

  IWICBitmap* FBitmap = nullptr;  // where pictures are drawn, in rows
  ID2D1RenderTarget* FTarget = nullptr;
  ID2D1SolidColorBrush* FBrush = nullptr;
  int FTargetWidth = 0, FTargetHeight = 0;
  std::vector<TSprite> FSprites;  // the least recently used go first
  std::size_t FBytes = 0;
  std::uint64_t FClock = 0;
  std::size_t FDrawnPixels = 0;
};

}  // namespace ui::paint
