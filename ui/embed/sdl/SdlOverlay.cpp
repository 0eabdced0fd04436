/*
 * Adapts a TOverlay to one SDL2 window. Feed keeps events of that window (or, for keys and text,
 * of none) and turns them into the overlay's pointer, wheel, key, text and focus calls, while
 * window events and Frame keep its size, pixel ratio, title and origin in step through
 * FollowWindow. With a renderer, Render asks the overlay to Paint and Draw fills the cover, then
 * copies the content from one streaming ARGB8888 texture: all of it goes up when the texture is
 * made anew, otherwise only the changed rectangle. TRendererSettings brackets Draw, resetting the
 * renderer's scale, viewport, clip and logical size and restoring them with its colour and blend
 * mode on scope exit. The constructor registers an SDL event type that the overlay's wake-up
 * pushes, and the destructor clears that wake-up before the texture is freed.
 */
#include "ui/embed/sdl/SdlOverlay.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ui/sdl/SdlInput.h"

namespace ui::embed::sdl {

using ui::sdl::ButtonFromSdl;
using ui::sdl::KeyFromSdl;
using ui::sdl::ShiftFromSdl;

namespace {

// Modifiers with the mouse buttons held now, for events that carry no button state of their own.
TShiftState CurrentShift() {
  return ShiftFromSdl(static_cast<std::uint16_t>(SDL_GetModState()), SDL_GetMouseState(nullptr, nullptr));
}

// What Render changes of the renderer's settings, put back as it was.
class TRendererSettings {
 public:
  explicit TRendererSettings(SDL_Renderer* ARenderer) : FRenderer(ARenderer) {
    SDL_GetRenderDrawColor(FRenderer, &FR, &FG, &FB, &FA);
    SDL_GetRenderDrawBlendMode(FRenderer, &FBlend);
    SDL_RenderGetLogicalSize(FRenderer, &FLogicalW, &FLogicalH);
    SDL_RenderGetScale(FRenderer, &FScaleX, &FScaleY);
    SDL_RenderGetViewport(FRenderer, &FViewport);
    FClipped = SDL_RenderIsClipEnabled(FRenderer) == SDL_TRUE;
    SDL_RenderGetClipRect(FRenderer, &FClip);
    // The overlay draws in the target's own pixels.
    if (FLogicalW || FLogicalH) SDL_RenderSetLogicalSize(FRenderer, 0, 0);
    SDL_RenderSetScale(FRenderer, 1, 1);
    SDL_RenderSetViewport(FRenderer, nullptr);
    SDL_RenderSetClipRect(FRenderer, nullptr);
  }
  ~TRendererSettings() {
    // Setting the logical size again makes SDL work out its own scale and viewport, so those two
    // are restored only where no logical size was set.
    if (FLogicalW || FLogicalH) {
      SDL_RenderSetLogicalSize(FRenderer, FLogicalW, FLogicalH);
    } else {
      SDL_RenderSetScale(FRenderer, FScaleX, FScaleY);
      SDL_RenderSetViewport(FRenderer, &FViewport);
    }
    // A null rectangle turns clipping off, so the saved rectangle is applied only when clipping
    // was on.
    SDL_RenderSetClipRect(FRenderer, FClipped ? &FClip : nullptr);
    SDL_SetRenderDrawBlendMode(FRenderer, FBlend);
    SDL_SetRenderDrawColor(FRenderer, FR, FG, FB, FA);
  }
  TRendererSettings(const TRendererSettings&) = delete;
  TRendererSettings& operator=(const TRendererSettings&) = delete;

 private:
  SDL_Renderer* FRenderer;
  Uint8 FR = 0, FG = 0, FB = 0, FA = 0;
  SDL_BlendMode FBlend = SDL_BLENDMODE_NONE;
  int FLogicalW = 0, FLogicalH = 0;
  float FScaleX = 1, FScaleY = 1;
  SDL_Rect FViewport{};
  SDL_Rect FClip{};
  bool FClipped = false;
};

}  // namespace

struct TSdlOverlay::TImpl {
  // ARGB32 matches the renderer's ARGB8888 texture; without a renderer the pixels are handed out
  // as RGBA bytes.
  TImpl(SDL_Window* AWindow, SDL_Renderer* ARenderer)
      : Window(AWindow),
        WindowId(SDL_GetWindowID(AWindow)),
        Renderer(ARenderer),
        Overlay(&TSdlOverlay::Now, ARenderer ? TPixelLayout::ARGB32 : TPixelLayout::RGBA) {}

  void FollowWindow();
  void Draw(const TOverlayFrame& AFrame);
  void Upload(const TOverlayFrame& AFrame, const TPixelRect& ARect);

  SDL_Window* Window;
  Uint32 WindowId;
  SDL_Renderer* Renderer;
  Uint32 WakeEvent = 0;
  TOverlay Overlay;
  std::string Title;
  // The content's pixels as one texture, and how it blends: premultiplied
  // where the renderer can (a blend mode of its own), else straight alpha,
  // made from the overlay's pixels as they are uploaded.
  SDL_Texture* Texture = nullptr;
  int TextureWidth = 0;
  int TextureHeight = 0;
  // Set when the renderer refuses the premultiplied blend mode; Upload then unpremultiplies into
  // Staging.
  bool Straight = false;
  std::vector<std::uint32_t> Staging;
};

// The pixel ratio is pixels over window units: an 800-wide window with 1600 pixels gives 2. A
// window reporting a zero size leaves the overlay's size as it was.
void TSdlOverlay::TImpl::FollowWindow() {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(Window, &w, &h);
  if (Renderer) SDL_GetRendererOutputSize(Renderer, &pw, &ph);
  else SDL_GetWindowSizeInPixels(Window, &pw, &ph);
  if (w > 0 && h > 0)
    Overlay.SetSize(static_cast<float>(w), static_cast<float>(h),
                    pw > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f);
  if (const char* title = SDL_GetWindowTitle(Window); title && Title != title) {
    Title = title;
    Overlay.SetTitle(Utf8ToUtf16(Title));
  }
  int x = 0, y = 0;
  SDL_GetWindowPosition(Window, &x, &y);
  Overlay.SetOrigin({static_cast<float>(x), static_cast<float>(y)});
}

// ARect is in target coordinates and Pixels starts at the content's corner: content at (100,50)
// and a change at (120,60) go to (20,10) in the texture.
void TSdlOverlay::TImpl::Upload(const TOverlayFrame& AFrame, const TPixelRect& ARect) {
  if (ARect.IsEmpty()) return;
  // The texture holds the content, from its top-left corner.
  const int left = ARect.X0 - AFrame.Content.X0, top = ARect.Y0 - AFrame.Content.Y0;
  const SDL_Rect to{left, top, ARect.Width(), ARect.Height()};
  const std::uint8_t* from =
      AFrame.Pixels + static_cast<std::size_t>(top) * AFrame.Stride + static_cast<std::size_t>(left) * 4;
  // Premultiplied pixels go up as they are, with the frame's own stride.
  if (!Straight) {
    SDL_UpdateTexture(Texture, &to, from, AFrame.Stride);
    return;
  }
  // Straight alpha for SDL's own blending.
  Staging.resize(static_cast<std::size_t>(to.w) * to.h);
  for (int y = 0; y < to.h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(from + static_cast<std::size_t>(y) * AFrame.Stride);
    std::uint32_t* out = Staging.data() + static_cast<std::size_t>(y) * to.w;
    for (int x = 0; x < to.w; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      // Alpha 0 becomes all zero, and alpha 255 is already straight, which also keeps the division
      // below from dividing by zero.
      if (a == 0 || a == 255) {
        out[x] = a == 0 ? 0 : p;
        continue;
      }
      // Each channel is c*255/a, rounded and capped at 255: alpha 128 with channel 64 gives
      // (16320+64)/128 = 128.
      auto channel = [&](int AShift) { return std::min<std::uint32_t>(255, (((p >> AShift) & 0xFF) * 255 + a / 2) / a) << AShift; };
      out[x] = (a << 24) | channel(16) | channel(8) | channel(0);
    }
  }
  // Staging is packed tightly, so its pitch is the width times 4.
  SDL_UpdateTexture(Texture, &to, Staging.data(), to.w * 4);
}

void TSdlOverlay::TImpl::Draw(const TOverlayFrame& AFrame) {
  // Restores the renderer's settings on every return from Draw, the early ones included.
  TRendererSettings settings(Renderer);
  // 1. The cover: one translucent fill of the whole target.
  if (AFrame.CoverOpacity > 0) {
    SDL_SetRenderDrawBlendMode(Renderer, SDL_BLENDMODE_BLEND);
    // Opacity 0.5 gives 127.5, which rounds to 128.
    const auto alpha = static_cast<Uint8>(std::lround(std::clamp(AFrame.CoverOpacity, 0.0f, 1.0f) * 255));
    // CoverColor is read as 0xRRGGBB; each cast keeps only the low byte of the shifted value.
    SDL_SetRenderDrawColor(Renderer, static_cast<Uint8>(AFrame.CoverColor >> 16),
                           static_cast<Uint8>(AFrame.CoverColor >> 8), static_cast<Uint8>(AFrame.CoverColor),
                           alpha);
    SDL_RenderFillRect(Renderer, nullptr);
  }
  if (AFrame.Content.IsEmpty() || !AFrame.Pixels) return;
  // 2. The texture of the content's size, made again when that changes:
  //    then all of it goes up, otherwise what changed.
  const TPixelRect& c = AFrame.Content;
  bool fresh = false;
  if (!Texture || TextureWidth != c.Width() || TextureHeight != c.Height()) {
    if (Texture) SDL_DestroyTexture(Texture);
    Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                c.Width(), c.Height());
    // With no texture the next Draw tries again, as the check above sees a null Texture whatever
    // the stored size.
    if (!Texture) return;
    TextureWidth = c.Width();
    TextureHeight = c.Height();
    const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // A nonzero result means the custom mode is refused; the standard blend then takes straight
    // alpha.
    Straight = SDL_SetTextureBlendMode(Texture, premultiplied) != 0;
    if (Straight) SDL_SetTextureBlendMode(Texture, SDL_BLENDMODE_BLEND);
    fresh = true;
  }
  // A new texture holds nothing yet, so the whole content goes up, not just what changed.
  Upload(AFrame, fresh ? c : AFrame.Changed);
  // 3. Drawn at the content's place.
  const SDL_Rect at{c.X0, c.Y0, c.Width(), c.Height()};
  SDL_RenderCopy(Renderer, Texture, nullptr, &at);
}

TSdlOverlay::TSdlOverlay(SDL_Window* AWindow, SDL_Renderer* ARenderer)
    : FImpl(std::make_unique<TImpl>(AWindow, ARenderer)) {
  TImpl& p = *FImpl;
  p.FollowWindow();
  // The overlay is told of lost focus only when the window lacks input focus while some other
  // window has the keyboard.
  if (!(SDL_GetWindowFlags(AWindow) & SDL_WINDOW_INPUT_FOCUS) && SDL_GetKeyboardFocus() != nullptr)
    p.Overlay.FocusLost();
  // Work queued from another thread wakes a program waiting for events.
  p.WakeEvent = SDL_RegisterEvents(1);
  // SDL returns (Uint32)-1 when no event types are left; the overlay then gets no wake-up.
  if (p.WakeEvent != static_cast<Uint32>(-1)) {
    const Uint32 type = p.WakeEvent;
    // The lambda holds only the event type, so a push from another thread does not reach into
    // TImpl.
    p.Overlay.SetWakeUp([type] {
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);
    });
  }
}

TSdlOverlay::~TSdlOverlay() {
  // Cleared first, so no wake-up is pushed while the overlay is torn down.
  FImpl->Overlay.SetWakeUp(nullptr);
  if (FImpl->Texture) SDL_DestroyTexture(FImpl->Texture);
}

double TSdlOverlay::Now() {
  // The counter's frequency is read once and kept for every later call.
  static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

bool TSdlOverlay::Feed(const SDL_Event& AEvent) {
  TImpl& p = *FImpl;
  TOverlay& o = p.Overlay;
  // Events of another window, or of none where one is named, are not ours.
  auto ours = [&p](Uint32 AWindowId) { return AWindowId == p.WindowId || AWindowId == 0; };
  switch (AEvent.type) {
    case SDL_WINDOWEVENT:
      if (AEvent.window.windowID != p.WindowId) return false;
      switch (AEvent.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: o.FocusGained(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: o.FocusLost(); break;
        case SDL_WINDOWEVENT_LEAVE: o.PointerLeft(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        case SDL_WINDOWEVENT_MOVED: p.FollowWindow(); break;
        default: break;
      }
      // Window events are never taken, so the program sees them too.
      return false;
    // Positions come in window units: SDL reports points, not pixels.
    case SDL_MOUSEMOTION:
      if (AEvent.motion.windowID != p.WindowId) return false;
      return o.PointerMove(static_cast<float>(AEvent.motion.x), static_cast<float>(AEvent.motion.y),
                           ShiftFromSdl(static_cast<std::uint16_t>(SDL_GetModState()), AEvent.motion.state));
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& b = AEvent.button;
      if (b.windowID != p.WindowId) return false;
      const auto button = ButtonFromSdl(b.button);
      // Such a button is taken only while the overlay holds the pointer.
      if (!button) return o.WantsPointer();  // a button the layer has no name for
      TShiftState shift = CurrentShift();
      const float x = static_cast<float>(b.x), y = static_cast<float>(b.y);
      if (AEvent.type == SDL_MOUSEBUTTONUP) return o.PointerUp(*button, x, y, shift);
      // Only a press with exactly two clicks is marked double; a third click is not.
      if (b.clicks == 2) shift |= TShift::Double;
      return o.PointerDown(*button, x, y, shift);
    }
    case SDL_MOUSEWHEEL:
      if (AEvent.wheel.windowID != p.WindowId) return false;
      return o.Wheel(AEvent.wheel.preciseX, AEvent.wheel.preciseY, CurrentShift());
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (!ours(AEvent.key.windowID)) return false;
      const TKey key = KeyFromSdl(AEvent.key.keysym.sym);
      const TShiftState shift =
          ShiftFromSdl(AEvent.key.keysym.mod, SDL_GetMouseState(nullptr, nullptr), AEvent.key.repeat != 0);
      return AEvent.type == SDL_KEYDOWN ? o.KeyDown(key, shift) : o.KeyUp(key, shift);
    }
    case SDL_TEXTINPUT:
      if (!ours(AEvent.text.windowID)) return false;
      return o.Text(Utf8ToUtf16(AEvent.text.text), CurrentShift());
    case SDL_TEXTEDITING:
      // Composition in progress is swallowed while the overlay has the keyboard.
      return ours(AEvent.edit.windowID) && o.WantsKeyboard();
    // The renderer lost its textures: all of the content goes up again.
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // A device reset loses the texture itself, so it is freed and made anew on the next Draw; a
      // target reset keeps the texture but not its pixels.
      if (p.Texture && AEvent.type == SDL_RENDER_DEVICE_RESET) SDL_DestroyTexture(p.Texture);
      if (AEvent.type == SDL_RENDER_DEVICE_RESET) p.Texture = nullptr;
      o.HandOutAll();
      return false;
    default:
      // The overlay's wake-up: the loop goes round and calls Frame.
      return AEvent.type == p.WakeEvent;
  }
}

void TSdlOverlay::Frame() {
  // The window is followed first, so the overlay's frame sees the current size and place.
  FImpl->FollowWindow();
  FImpl->Overlay.Frame();
}

void TSdlOverlay::Render() {
  // Without a renderer the overlay is not even painted here.
  if (!FImpl->Renderer) return;
  const TOverlayFrame& frame = FImpl->Overlay.Paint();
  if (!frame.Empty()) FImpl->Draw(frame);
}

bool TSdlOverlay::NeedsFrame() const { return FImpl->Overlay.NeedsFrame(); }

int TSdlOverlay::WaitTimeout() {
  const double seconds = FImpl->Overlay.NextFrameIn();
  // An infinite wait means idle, which SDL_WaitEventTimeout takes as -1.
  if (!std::isfinite(seconds)) return -1;
  // Rounded up so the wait ends no earlier than the next frame: 10.1 ms becomes 11.
  return static_cast<int>(std::ceil(seconds * 1000));
}

TOverlay& TSdlOverlay::Overlay() { return FImpl->Overlay; }

}  // namespace ui::embed::sdl
