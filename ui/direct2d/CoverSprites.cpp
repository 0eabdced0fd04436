#include "ui/direct2d/CoverSprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "ui/direct2d/D2DCanvas.h"

namespace ui::paint {

namespace {

// Pictures kept at most, in bytes and in number; a layer that needs more
// than half of it at once is drawn the other way.
constexpr std::size_t kMaxBytes = 32u << 20;
constexpr std::size_t kMaxSprites = 512;

template <class T>
void Put(std::string& AKey, const T& AValue) {
  static_assert(std::is_trivially_copyable_v<T>);
  AKey.append(reinterpret_cast<const char*>(&AValue), sizeof(T));
}

// A length or place in device pixels, to 1/256 of a pixel: layout that
// arrives at the same place by another sum differs in the last bits, and
// that draws the same pixels.
std::int32_t Quantised(float AValue) {
  return static_cast<std::int32_t>(std::lround(std::clamp(AValue, -8.0e6f, 8.0e6f) * 256));
}

// Everything a call's picture depends on: the same key, the same pixels.
// Its place counts only as the fraction of a device pixel it stands at.
std::string SpriteKey(const TDrawRecorder::TCall& ACall, const TPixelBox& ABox, float AScale) {
  std::string key;
  key.reserve(96);
  const float scale = ACall.Scale * AScale;  // device pixels per local unit
  Put(key, ACall.Kind);
  Put(key, ABox.X1 - ABox.X0);
  Put(key, ABox.Y1 - ABox.Y0);
  Put(key, Quantised(ACall.Dx * AScale - static_cast<float>(ABox.X0)));
  Put(key, Quantised(ACall.Dy * AScale - static_cast<float>(ABox.Y0)));
  Put(key, scale);
  for (const float v : {ACall.Rect.Left, ACall.Rect.Top, ACall.Rect.Right, ACall.Rect.Bottom,
                        ACall.XRadius, ACall.YRadius})
    Put(key, Quantised(v * scale));
  Put(key, ACall.Corners);
  Put(key, ACall.Color);
  Put(key, ACall.Stroke.Kind);
  Put(key, ACall.Stroke.Color);
  Put(key, ACall.Stroke.Thickness);
  const std::vector<TPathPoint>& points = ACall.Path.Points();
  Put(key, points.size());
  for (const TPathPoint& p : points) {
    Put(key, p.Kind);
    Put(key, p.Point.X);
    Put(key, p.Point.Y);
  }
  if (!points.empty()) {
    const TRectF b = ACall.Path.GetBounds();
    for (const float v : {b.Left, b.Top, b.Right, b.Bottom}) Put(key, v);
  }
  Put(key, ACall.Text.size());
  key.append(reinterpret_cast<const char*>(ACall.Text.data()), ACall.Text.size() * sizeof(char16_t));
  if (ACall.Kind == TDrawRecorder::TCall::TKind::FillText) {
    const TTextSettings& s = ACall.Settings;
    Put(key, s.Font.Family.size());
    key.append(s.Font.Family);
    Put(key, s.Font.Size);
    Put(key, s.Font.Style);
    Put(key, s.FontColor);
    Put(key, s.HorzAlign);
    Put(key, s.VertAlign);
    Put(key, s.WordWrap);
    Put(key, s.Trimming);
    Put(key, s.Direction);
  }
  return key;
}

void Replay(TCanvas& ACanvas, const TDrawRecorder::TCall& ACall) {
  using enum TDrawRecorder::TCall::TKind;
  switch (ACall.Kind) {
    case FillRect:
      ACanvas.FillRect(ACall.Rect, ACall.XRadius, ACall.YRadius, ACall.Corners, ACall.Color, 1);
      break;
    case DrawRect:
      ACanvas.DrawRect(ACall.Rect, ACall.XRadius, ACall.YRadius, ACall.Corners, ACall.Stroke, 1);
      break;
    case FillPath: ACanvas.FillPath(ACall.Path, ACall.Rect, ACall.Color, 1); break;
    case DrawPath: ACanvas.DrawPath(ACall.Path, ACall.Rect, ACall.Stroke, 1); break;
    case FillText: ACanvas.FillText(ACall.Rect, ACall.Text, ACall.Settings, 1); break;
  }
}

std::uint32_t Channel(std::uint32_t APixel, int AShift) { return (APixel >> AShift) & 0xFF; }

// A picture (premultiplied) at AOpacity over APixels within AArea: each
// channel source x opacity + destination x (1 - source alpha x opacity),
// what Direct2D computes drawing the call at that opacity.
void BlendSprite(std::uint32_t* APixels, int AStride, const TCoverSprites::TSprite& ASprite,
                 const TPixelBox& AArea, float AOpacity) {
  const TPixelBox& b = ASprite.Box;
  const int x0 = std::max(b.X0, AArea.X0), x1 = std::min(b.X1, AArea.X1);
  const int y0 = std::max(b.Y0, AArea.Y0), y1 = std::min(b.Y1, AArea.Y1);
  if (x1 <= x0 || y1 <= y0) return;
  const int width = b.X1 - b.X0;
  const bool full = AOpacity >= 1;
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* from = ASprite.Pixels.data() + static_cast<std::ptrdiff_t>(y - b.Y0) * width - b.X0;
    std::uint32_t* to = APixels + static_cast<std::ptrdiff_t>(y) * AStride;
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t s = from[x];
      if (s == 0) continue;
      const std::uint32_t alpha = s >> 24;
      if (full && alpha == 255) {
        to[x] = s;
        continue;
      }
      const float keep = 1 - static_cast<float>(alpha) * AOpacity / 255;
      const std::uint32_t d = to[x];
      std::uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const float v = static_cast<float>(Channel(s, shift)) * AOpacity +
                        static_cast<float>(Channel(d, shift)) * keep;
        out |= std::min(static_cast<std::uint32_t>(v + 0.5f), 255u) << shift;
      }
      to[x] = out;
    }
  }
}

}  // namespace

HRESULT TCoverSprites::Paint(TControl& ACover, float AScale, const TPixelBox& AArea,
                             std::uint32_t* APixels, int AWidth, int AHeight, std::size_t& AAhead) {
  if (!ACover.Visible()) return S_OK;
  if (ACover.ClipChildren()) return S_FALSE;
  // 1. The layer's calls as it draws at an opacity of its own of 1: its
  //    opacity multiplies every call's when they are blended.
  TDrawRecorder drawing(AScale, {0, 0, static_cast<float>(AWidth) / AScale, static_cast<float>(AHeight) / AScale},
                        true);
  drawing.Translate(ACover.X(), ACover.Y());
  if (ACover.Scale() != 1) drawing.Scale(ACover.Scale());
  ACover.Paint(drawing, 1);
  for (TElement* child : ACover.Children())
    if (TControl* c = child->AsControl()) c->PaintTree(drawing, 1);
  const float opacity = ACover.Opacity();

  // 2. Each call's picture: kept from an earlier frame, or drawn now (ahead,
  //    a share a frame, while the layer is transparent).
  struct TUse {
    const TCall* Call;
    const TSprite* Kept = nullptr;
    std::size_t Made = 0;  // without Kept: its picture in made
  };
  std::vector<TUse> uses;
  std::vector<const TCall*> missing;
  std::vector<TSprite> made;
  std::size_t bytes = 0, missingPixels = 0;
  if (drawing.Calls().size() > kMaxSprites / 2) return S_FALSE;
  TDrawnAhead& early = DrawnAheadOf(&ACover);
  if (opacity > 0) {
    early.Drawn.clear();
    early.Changing.clear();
  }
  const auto listed = [](const std::vector<std::size_t>& AList, std::size_t AIndex) {
    return std::find(AList.begin(), AList.end(), AIndex) != AList.end();
  };
  std::vector<std::size_t> drawnEarly;
  for (std::size_t index = 0; index < drawing.Calls().size(); ++index) {
    const TCall& call = drawing.Calls()[index];
    if (call.Clipped) return S_FALSE;
    if (call.RectOp >= 0) {
      uses.push_back({&call});
      continue;
    }
    const TPixelBox box = Within(MarginBox(call.Bounds, AScale), AWidth, AHeight);
    if (box.IsEmpty()) continue;
    const auto pixels = static_cast<std::size_t>(box.X1 - box.X0) * static_cast<std::size_t>(box.Y1 - box.Y0);
    bytes += pixels * 4;
    if (bytes > kMaxBytes / 2) return S_FALSE;
    std::string key = SpriteKey(call, box, AScale);
    const std::size_t hash = std::hash<std::string>{}(key);
    if (const TSprite* kept = Find(key, hash)) {
      uses.push_back({&call, kept});
      continue;
    }
    if (opacity <= 0) {
      // Drawn ahead before and missed again: it changes, and a picture of
      // it now would not serve the frame it shows in.
      if (listed(early.Changing, index)) continue;
      if (listed(early.Drawn, index)) {
        early.Changing.push_back(index);
        continue;
      }
      const bool untouched = AAhead == kAheadPixels && missing.empty();
      if (!untouched && missingPixels + pixels > AAhead) continue;  // a later frame's
      drawnEarly.push_back(index);
    }
    uses.push_back({&call, nullptr, made.size()});
    missing.push_back(&call);
    missingPixels += pixels;
    TSprite& sprite = made.emplace_back();
    sprite.Key = std::move(key);
    sprite.Hash = hash;
    sprite.Box = box;
  }
  if (!missing.empty()) {
    if (const HRESULT result = Make(missing, made, AScale); result < 0) return result;
    AAhead -= std::min(AAhead, missingPixels);
    early.Drawn.insert(early.Drawn.end(), drawnEarly.begin(), drawnEarly.end());
  }

  // 3. The calls in order over the frame.
  if (opacity > 0) {
    std::vector<TDrawRecorder::TRectOp> op(1);
    for (const TUse& use : uses) {
      if (use.Call->RectOp >= 0) {
        op[0] = drawing.Ops()[static_cast<std::size_t>(use.Call->RectOp)];
        op[0].Opacity *= opacity;
        BlendRects(APixels, AWidth, AArea, op);
      } else {
        BlendSprite(APixels, AWidth, use.Kept ? *use.Kept : made[use.Made], AArea, use.Call->Opacity * opacity);
      }
    }
  }
  // 4. What was drawn now kept, once the pictures found are no longer
  //    needed (keeping moves them).
  for (TSprite& sprite : made) Keep(std::move(sprite));
  return S_OK;
}

namespace {

// A rounded rectangle's fill over more than this many pixels is put
// together from pictures of its four corners: the rest of it is edges that
// repeat along the sides and an inside of one colour. Direct2D then covers
// a few hundred pixels instead of a card's area.
constexpr std::size_t kCornersFrom = 8192;

// The four corners of ACall (a rounded fill) as fills of squares with the
// same corner, edges and radii, so that Direct2D draws the same pixels
// there, and their boxes; ACorner: how many pixels of each box's corner
// (from its outer edges) are the corner. None when the fill is too small
// or cut by the window.
std::vector<TDrawRecorder::TCall> CornerCalls(const TDrawRecorder::TCall& ACall, const TPixelBox& ABox,
                                              float AScale, std::vector<TPixelBox>& ABoxes, int& ACorner) {
  using TCall = TDrawRecorder::TCall;
  const float scale = ACall.Scale * AScale;
  const TRectF& r = ACall.Rect;
  const float rx = std::max(ACall.XRadius, 0.0f), ry = std::max(ACall.YRadius, 0.0f);
  if (ACall.Kind != TCall::TKind::FillRect || !(scale > 0) ||
      static_cast<std::size_t>(ABox.X1 - ABox.X0) * static_cast<std::size_t>(ABox.Y1 - ABox.Y0) < kCornersFrom)
    return {};
  // The arc, its edge pixel and the box's margin lie within ACorner of
  // the box's edges; a square twice that and more keeps a straight middle.
  const int radius = static_cast<int>(std::ceil(std::max(rx, ry) * scale));
  ACorner = radius + 3;
  const float side = static_cast<float>(2 * radius + 8) / scale;  // in local units
  if (r.Width() < 2 * side + 4 / scale || r.Height() < 2 * side + 4 / scale) return {};
  // As the recorder maps a call's rectangle into form units.
  const auto toForm = [&ACall](const TRectF& ARect) {
    return TRectF{ARect.Left * ACall.Scale + ACall.Dx, ARect.Top * ACall.Scale + ACall.Dy,
                  ARect.Right * ACall.Scale + ACall.Dx, ARect.Bottom * ACall.Scale + ACall.Dy};
  };
  // Not cut by the window: the box is the rectangle's own, a pixel wider.
  const TRectF form = toForm(r);
  if (!(form.Left == ACall.Bounds.Left && form.Top == ACall.Bounds.Top &&
        form.Right == ACall.Bounds.Right && form.Bottom == ACall.Bounds.Bottom))
    return {};
  std::vector<TCall> corners(4, ACall);
  corners[0].Rect = {r.Left, r.Top, r.Left + side, r.Top + side};
  corners[1].Rect = {r.Right - side, r.Top, r.Right, r.Top + side};
  corners[2].Rect = {r.Left, r.Bottom - side, r.Left + side, r.Bottom};
  corners[3].Rect = {r.Right - side, r.Bottom - side, r.Right, r.Bottom};
  ABoxes.clear();
  for (TCall& c : corners) {
    c.Bounds = toForm(c.Rect);
    const TPixelBox b = MarginBox(c.Bounds, AScale);
    if (b.X1 - b.X0 < 2 * ACorner + 4 || b.Y1 - b.Y0 < 2 * ACorner + 4) return {};
    ABoxes.push_back(b);
  }
  // Each corner's box shares the whole box's outer edges.
  const std::vector<TPixelBox>& q = ABoxes;
  if (q[0].X0 != ABox.X0 || q[0].Y0 != ABox.Y0 || q[1].X1 != ABox.X1 || q[1].Y0 != ABox.Y0 ||
      q[2].X0 != ABox.X0 || q[2].Y1 != ABox.Y1 || q[3].X1 != ABox.X1 || q[3].Y1 != ABox.Y1)
    return {};
  return corners;
}

// A picture's pixels, as drawn into its slot.
struct TDrawn {
  TPixelBox Box;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int AX, int AY) const {
    return Pixels[static_cast<std::size_t>(AY) * static_cast<std::size_t>(Box.X1 - Box.X0) +
                  static_cast<std::size_t>(AX)];
  }
};

// The rounded fill's picture from its corners' (top left, top right,
// bottom left, bottom right): each corner's square of ACorner pixels from
// its own, the sides from a corner picture's straight middle, the inside
// from a corner picture's inside.
void PutTogether(TCoverSprites::TSprite& ASprite, const TDrawn* ACorners, int ACorner) {
  const int w = ASprite.Box.X1 - ASprite.Box.X0, h = ASprite.Box.Y1 - ASprite.Box.Y0;
  const TDrawn &tl = ACorners[0], &tr = ACorners[1], &bl = ACorners[2], &br = ACorners[3];
  const int tw = tl.Box.X1 - tl.Box.X0, th = tl.Box.Y1 - tl.Box.Y0;
  // Where the corner pictures stand in the whole one.
  const int rightX = tr.Box.X0 - ASprite.Box.X0, bottomY = bl.Box.Y0 - ASprite.Box.Y0;
  const int midX = tw / 2, midY = th / 2;
  ASprite.Pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), tl.At(midX, midY));
  auto put = [&](int AX, int AY, std::uint32_t APixel) {
    ASprite.Pixels[static_cast<std::size_t>(AY) * static_cast<std::size_t>(w) + static_cast<std::size_t>(AX)] = APixel;
  };
  for (int y = 0; y < h; ++y) {
    const bool top = y < ACorner, bottom = y >= h - ACorner;
    for (int x = 0; x < ACorner; ++x) {
      // Left side and its corners.
      put(x, y, top ? tl.At(x, y) : bottom ? bl.At(x, y - bottomY) : tl.At(x, midY));
      // Right side.
      const int rx = w - ACorner + x;
      put(rx, y, top ? tr.At(rx - rightX, y) : bottom ? br.At(rx - rightX, y - bottomY) : tr.At(rx - rightX, midY));
    }
    if (top || bottom)
      for (int x = ACorner; x < w - ACorner; ++x) put(x, y, top ? tl.At(midX, y) : bl.At(midX, y - bottomY));
  }
}

}  // namespace

HRESULT TCoverSprites::Make(const std::vector<const TCall*>& ACalls, std::vector<TSprite>& AMade,
                            float AScale) {
  // 1. What Direct2D draws: each call, or a large rounded fill's corners.
  struct TJob {
    const TCall* Call;
    TPixelBox Box;
  };
  std::vector<TJob> jobs;
  std::vector<std::vector<TCall>> corners(ACalls.size());
  std::vector<int> corner(ACalls.size(), 0);
  std::vector<TPixelBox> boxes;
  for (std::size_t i = 0; i < ACalls.size(); ++i) {
    corners[i] = CornerCalls(*ACalls[i], AMade[i].Box, AScale, boxes, corner[i]);
    if (corners[i].empty()) {
      jobs.push_back({ACalls[i], AMade[i].Box});
      continue;
    }
    for (std::size_t c = 0; c < 4; ++c) jobs.push_back({&corners[i][c], boxes[c]});
  }
  // 2. Each pass draws as many as fit the target, in rows.
  if (!FTarget) return E_UNEXPECTED;
  std::vector<TDrawn> drawn(jobs.size());
  std::vector<std::pair<int, int>> slot(jobs.size());  // where each goes
  for (std::size_t first = 0; first < jobs.size();) {
    std::size_t last = first;
    int x = 0, y = 0, row = 0, used = 0;
    while (last < jobs.size()) {
      const TPixelBox& b = jobs[last].Box;
      const int w = b.X1 - b.X0, h = b.Y1 - b.Y0;
      if (x + w > FTargetWidth) {
        x = 0;
        y += row;
        row = 0;
      }
      if (y + h > FTargetHeight) break;
      slot[last] = {x, y};
      x += w;
      row = std::max(row, h);
      used = std::max(used, y + h);
      ++last;
    }
    if (last == first) return E_UNEXPECTED;  // a box larger than the window
    FTarget->BeginDraw();
    for (std::size_t i = first; i < last; ++i) {
      const TCall& call = *jobs[i].Call;
      const TPixelBox& b = jobs[i].Box;
      const auto [sx, sy] = slot[i];
      FTarget->SetTransform({1, 0, 0, 1, 0, 0});
      FTarget->PushAxisAlignedClip({static_cast<float>(sx), static_cast<float>(sy),
                                    static_cast<float>(sx + b.X1 - b.X0), static_cast<float>(sy + b.Y1 - b.Y0)},
                                   D2D1_ANTIALIAS_MODE_ALIASED);
      FTarget->Clear({0, 0, 0, 0});
      {
        // The box's first pixel lands on the slot's: a whole-pixel shift.
        TD2DCanvas canvas(FTarget, FBrush, AScale,
                          {static_cast<float>(b.X0) / AScale, static_cast<float>(b.Y0) / AScale,
                           static_cast<float>(b.X1) / AScale, static_cast<float>(b.Y1) / AScale},
                          b.X0 - sx, b.Y0 - sy);
        canvas.Translate(call.Dx, call.Dy);
        if (call.Scale != 1) canvas.Scale(call.Scale);
        Replay(canvas, call);
      }
      FTarget->SetTransform({1, 0, 0, 1, 0, 0});
      FTarget->PopAxisAlignedClip();
    }
    if (const HRESULT result = FTarget->EndDraw(); result < 0) return result;
    const WICRect rect{0, 0, FTargetWidth, used};
    ComPtr<IWICBitmapLock> lock;
    if (const HRESULT result = FBitmap->Lock(&rect, WICBitmapLockRead, &lock); result < 0) return result;
    UINT stride = 0, size = 0;
    BYTE* data = nullptr;
    if (HRESULT result = lock->GetStride(&stride); result < 0) return result;
    if (HRESULT result = lock->GetDataPointer(&size, &data); result < 0) return result;
    for (std::size_t i = first; i < last; ++i) {
      TDrawn& d = drawn[i];
      d.Box = jobs[i].Box;
      const auto [sx, sy] = slot[i];
      const int w = d.Box.X1 - d.Box.X0, h = d.Box.Y1 - d.Box.Y0;
      d.Pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
      for (int r = 0; r < h; ++r)
        std::memcpy(d.Pixels.data() + static_cast<std::ptrdiff_t>(r) * w,
                    data + static_cast<std::size_t>(sy + r) * stride + static_cast<std::size_t>(sx) * 4,
                    static_cast<std::size_t>(w) * 4);
      FDrawnPixels += d.Pixels.size();
    }
    first = last;
  }
  // 3. The pictures.
  for (std::size_t i = 0, j = 0; i < ACalls.size(); ++i) {
    if (corners[i].empty()) {
      AMade[i].Pixels = std::move(drawn[j++].Pixels);
    } else {
      PutTogether(AMade[i], &drawn[j], corner[i]);
      j += 4;
    }
  }
  return S_OK;
}

void TCoverSprites::SetTarget(IWICBitmap* ABitmap, ID2D1RenderTarget* ATarget,
                              ID2D1SolidColorBrush* ABrush, int AWidth, int AHeight) {
  FBitmap = ABitmap;
  FTarget = ATarget;
  FBrush = ABrush;
  FTargetWidth = AWidth;
  FTargetHeight = AHeight;
}

TCoverSprites::TSprite* TCoverSprites::Find(const std::string& AKey, std::size_t AHash) {
  for (TSprite& sprite : FSprites)
    if (sprite.Hash == AHash && sprite.Key == AKey) {
      sprite.LastUse = ++FClock;
      return &sprite;
    }
  return nullptr;
}

void TCoverSprites::Keep(TSprite&& ASprite) {
  ASprite.LastUse = ++FClock;
  FBytes += ASprite.Pixels.size() * 4;
  FSprites.push_back(std::move(ASprite));
  while (FSprites.size() > 1 && (FBytes > kMaxBytes || FSprites.size() > kMaxSprites)) {
    auto oldest = std::min_element(FSprites.begin(), FSprites.end(),
                                   [](const TSprite& A, const TSprite& B) { return A.LastUse < B.LastUse; });
    FBytes -= oldest->Pixels.size() * 4;
    FSprites.erase(oldest);
  }
}

TCoverSprites::TDrawnAhead& TCoverSprites::DrawnAheadOf(const TControl* ALayer) {
  for (TDrawnAhead& early : FDrawnAhead)
    if (early.Layer == ALayer) return early;
  // Layers come and go with their dialogs; a few are enough.
  if (FDrawnAhead.size() == 4) FDrawnAhead.erase(FDrawnAhead.begin());
  FDrawnAhead.push_back({ALayer, {}, {}});
  return FDrawnAhead.back();
}

void TCoverSprites::Release() {
  SetTarget(nullptr, nullptr, nullptr, 0, 0);
  FSprites.clear();
  FBytes = 0;
  FDrawnAhead.clear();
}

}  // namespace ui::paint
