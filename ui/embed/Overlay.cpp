#include "ui/embed/Overlay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/core/FrameDriver.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/paint/Painter.h"

namespace ui::embed {

namespace {

// ---------------------------------------------------------------- platform

// A form shown while the overlay platform is the application's, other than
// an overlay's own: it has no window, so nothing of it is ever drawn.
class TWindowlessHost final : public IFormHost {
 public:
  void Show() override {}
  void Hide() override {}
  void Invalidate() override {}
  void CaptionChanged() override {}
  void ClientSizeChanged() override {}
  float Scale() const override { return 1; }
};

// The application's platform while overlays exist: the frame driver, and
// the wake-ups of the programs' loops. The program's loop is the loop.
class TOverlayPlatform final : public IPlatform {
 public:
  // The platform, made by the first overlay with its clock's time.
  static TOverlayPlatform& Acquire(double ANow) {
    if (!GInstance) GInstance = new TOverlayPlatform(ANow);
    ++GInstance->FUsers;
    return *GInstance;
  }
  // The last overlay going takes the platform with it.
  static void Release() {
    if (GInstance && --GInstance->FUsers == 0) {
      delete GInstance;
      GInstance = nullptr;
    }
  }

  TFrameDriver& Driver() { return FDriver; }

  // The fonts' set-up started with the platform ends before the first
  // pixels are painted.
  void FontsNeeded() {
    if (std::exchange(FFontSetUpRunning, false)) ui::paint::EndFontSetUp();
  }

  // Work queued since the last Frame, on any thread.
  bool WorkPending() const { return FWorkPending.load(); }
  void WorkTaken() { FWorkPending.store(false); }

  void SetWakeUp(const void* AOwner, std::function<void()> AWakeUp) {
    std::lock_guard<std::mutex> lock(FWakeLock);
    FWakeUps.erase(std::remove_if(FWakeUps.begin(), FWakeUps.end(),
                                  [AOwner](const auto& AEntry) { return AEntry.first == AOwner; }),
                   FWakeUps.end());
    if (AWakeUp) FWakeUps.emplace_back(AOwner, std::move(AWakeUp));
  }

  // IPlatform
  std::unique_ptr<IFormHost> CreateFormHost(TForm&) override {
    return std::make_unique<TWindowlessHost>();
  }
  void RunLoop() override {}
  void WakeUp() override {
    FWorkPending.store(true);
    // The program's own thread is not waiting: it asks NeedsFrame before
    // it does.
    if (std::this_thread::get_id() == FThread) return;
    // Held while the program's wake-ups run, so that an overlay going on
    // the user-interface thread waits until its wake-up is done.
    std::lock_guard<std::mutex> lock(FWakeLock);
    for (const auto& [owner, wakeUp] : FWakeUps) wakeUp();
  }

 private:
  explicit TOverlayPlatform(double ANow)
      : FPrevious(Application().Platform()),
        FDriver(TFrameDriver::THooks{nullptr, [this] { WakeUp(); }, nullptr}, ANow) {
    // Another host may have installed the painter already; it stays its.
    FPainterOwned = FPrevious == nullptr;
    ui::paint::Install();
    if (FPainterOwned) {
      // The fonts' configuration is read on a thread of the painter's
      // while the program goes on.
      ui::paint::BeginFontSetUp(TakeFirstWindowText());
      FFontSetUpRunning = true;
    }
    Application().SetPlatform(this);
  }
  ~TOverlayPlatform() override {
    // First: no other thread's wake-up (Queue) reaches this platform, nor
    // the program's wake-ups through it, from now.
    Application().RemovePlatform(this, FPrevious);
    FDriver.Stop();
    if (FPainterOwned) ui::paint::Shutdown();
  }

  static inline TOverlayPlatform* GInstance = nullptr;
  IPlatform* FPrevious;
  TFrameDriver FDriver;
  std::thread::id FThread = std::this_thread::get_id();
  int FUsers = 0;
  bool FPainterOwned = false;
  bool FFontSetUpRunning = false;
  std::atomic<bool> FWorkPending{false};
  std::mutex FWakeLock;
  std::vector<std::pair<const void*, std::function<void()>>> FWakeUps;  // guarded by FWakeLock
};

// ---------------------------------------------------------------- covers

// A layout container or a bare control draws nothing itself.
bool PaintsItself(const TControl& AControl) {
  const std::type_info& type = typeid(AControl);
  return type != typeid(TLayout) && type != typeid(TControl) && type != typeid(TForm);
}

// Where a subtree draws anything, in the form's units; empty when it draws
// nothing (hidden, transparent, or containers only).
TRectF ContentBounds(TControl& AControl) {
  if (!AControl.Visible() || !(AControl.Opacity() > 0)) return {};
  TRectF r = PaintsItself(AControl) ? AControl.AbsoluteRect() : TRectF{};
  for (TElement* child : AControl.Children())
    if (TControl* c = child->AsControl()) r = r.Union(ContentBounds(*c));
  if (AControl.ClipChildren()) r = r.Intersect(AControl.AbsoluteRect());
  return r;
}

struct TCover {
  std::size_t Index = 0;
  TAlphaColor Color = TAlphaColors::Black;
  float Opacity = 0;
};

// A cover (CoversTranslucently) that draws as one plain fill of the whole
// window: a rectangle of one colour without rounded corners or anything
// drawn inside it. An outline in the fill's own colour, at most a unit
// wide, runs along the window's edge (a dialog's backdrop has one): the
// fill stands for it, which changes the outermost unit by a few hundredths
// of opacity.
bool PlainCover(TForm& AForm, std::size_t AIndex, TCover& ACover) {
  TElement* child = AForm.Children()[AIndex];
  if (!ui::paint::CoversTranslucently(AForm, child)) return false;
  const auto* r = dynamic_cast<const TRectangle*>(child);
  if (!r || r->Fill().Kind != TBrushKind::Solid) return false;
  if (r->XRadius() > 0 && r->YRadius() > 0 && r->Corners() != 0) return false;
  const TStrokeBrush& stroke = r->Stroke();
  if (stroke.Kind != TBrushKind::None && stroke.Thickness > 0 &&
      (stroke.Thickness > 1 || (stroke.Color & 0xFFFFFF) != (r->Fill().Color & 0xFFFFFF)))
    return false;
  for (TElement* e : r->Children())
    if (TControl* c = e->AsControl(); c && !ContentBounds(*c).IsEmpty()) return false;
  ACover.Index = AIndex;
  ACover.Color = r->Fill().Color | 0xFF000000;
  ACover.Opacity = r->AbsoluteOpacity() * static_cast<float>(r->Fill().Color >> 24) / 255.0f;
  return true;
}

// The frontmost plain cover with nothing drawn beneath it: the program's
// picture lies directly under it, so it can be drawn as one fill.
bool FindCover(TForm& AForm, TCover& ACover) {
  const auto& children = AForm.Children();
  for (std::size_t i = children.size(); i-- > 0;) {
    if (!PlainCover(AForm, i, ACover)) continue;
    for (std::size_t j = 0; j < i; ++j)
      if (TControl* c = children[j]->AsControl(); c && !ContentBounds(*c).IsEmpty()) return false;
    return true;
  }
  return false;
}

TPixelRect Intersect(const TPixelRect& A, const TPixelRect& B) {
  const TPixelRect r{std::max(A.X0, B.X0), std::max(A.Y0, B.Y0), std::min(A.X1, B.X1),
                     std::min(A.Y1, B.Y1)};
  return r.IsEmpty() ? TPixelRect{} : r;
}

int DevicePixels(float AUnits, float AScale) {
  // A hair below the next integer still rounds down, as the painter counts.
  return std::max(0, static_cast<int>(std::ceil(AUnits * AScale - 1e-3f)));
}

// Premultiplied 0xAARRGGBB words into bytes R, G, B, A, in place; AStride
// in pixels.
void ToRgba(std::uint32_t* APixels, int AStride, const TPixelRect& ARect) {
  for (int y = ARect.Y0; y < ARect.Y1; ++y) {
    std::uint32_t* row = APixels + static_cast<std::size_t>(y) * AStride;
    for (int x = ARect.X0; x < ARect.X1; ++x) {
      const std::uint32_t p = row[x];
      auto* bytes = reinterpret_cast<std::uint8_t*>(row + x);
      bytes[0] = static_cast<std::uint8_t>(p >> 16);
      bytes[1] = static_cast<std::uint8_t>(p >> 8);
      bytes[2] = static_cast<std::uint8_t>(p);
      bytes[3] = static_cast<std::uint8_t>(p >> 24);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- overlay

// The overlay's form's host: the program's window as the form sees it.
class TOverlayFormHost final : public IFormHost {
 public:
  explicit TOverlayFormHost(TOverlay::TImpl& AOverlay) : FOverlay(AOverlay) {}
  void Show() override {}
  void Hide() override {}
  // The program asks for frames (NeedsFrame, Paint).
  void Invalidate() override {}
  void CaptionChanged() override {}
  void ClientSizeChanged() override {}
  float Scale() const override;
  TPointF ClientOrigin() const override;

 private:
  TOverlay::TImpl& FOverlay;
};

struct TOverlay::TImpl {
  TImpl(TOverlayClock AClock, TPixelLayout ALayout)
      : Clock(std::move(AClock)), Layout(ALayout), Platform(TOverlayPlatform::Acquire(Now())) {}

  double Now() const { return Clock ? Clock() : 0; }
  TFrameDriver& Driver() const { return Platform.Driver(); }
  bool HitsAt(TPointF APoint) const {
    TControl* c = Form ? Form->ObjectAtPoint(APoint) : nullptr;
    return c && c != Form.Get();
  }
  bool WantsPointerAt(TPointF APoint) const {
    return Form && (Form->Captured() != nullptr || HitsAt(APoint));
  }
  // What input needs before it reaches the form.
  TForm* Arrive(TPointF APoint) {
    Pointer = APoint;
    PointerKnown = true;
    Driver().EventsArrived(Now());
    return Form.Get();
  }
  const TOverlayFrame& Paint();

  TOverlayClock Clock;
  TPixelLayout Layout;
  TOverlayPlatform& Platform;
  TWeakRef<TForm> Form;
  float Scale = 1;
  TPointF Origin;
  TPointF Pointer;
  bool PointerKnown = false;
  // The pixels of the content, and what they hold. Their memory stays
  // from one dialog to the next (a fresh block's pages cost a fault each on
  // first touch), unless it held much more than a card.
  std::vector<std::uint32_t> Pixels;
  int Width = 0;
  int Height = 0;
  std::size_t Painted = 0;        // the first child the pixels hold
  TPixelRect Content;
  bool AllChanged = false;        // HandOutAll
  TOverlayFrame Frame;
  TStats Stats;
};

float TOverlayFormHost::Scale() const { return FOverlay.Scale; }
TPointF TOverlayFormHost::ClientOrigin() const { return FOverlay.Origin; }

const TOverlayFrame& TOverlay::TImpl::Paint() {
  // The program's frame is on screen with this one: fonts expected later
  // are prepared from the first on.
  Driver().Presented();
  TOverlayFrame& f = Frame;
  f.Changed = {};
  if (!Form) {
    f = {};
    return f;
  }
  TForm& form = *Form;
  // 1. The window's device pixels: at another size, nothing held counts.
  const int width = DevicePixels(form.ClientWidth(), Scale);
  const int height = DevicePixels(form.ClientHeight(), Scale);
  if (width != Width || height != Height) {
    Width = width;
    Height = height;
    Content = {};
  }
  if (!form.NeedsPaint() && !AllChanged) return f;

  // 2. The cover drawn as one fill, and the children from there on as
  //    pixels: where they draw is the content.
  TCover cover;
  const bool covered = FindCover(form, cover);
  const std::size_t first = covered ? cover.Index + 1 : 0;
  TRectF units;
  const auto& children = form.Children();
  for (std::size_t i = first; i < children.size(); ++i)
    if (TControl* c = children[i]->AsControl()) units = units.Union(ContentBounds(*c));
  if (first == 0 && (form.PaintedFill() >> 24) != 0) units = form.LocalRect();
  const TPixelRect window{0, 0, Width, Height};
  auto device = [this, &window](const TRectF& AUnits) {
    if (AUnits.IsEmpty()) return TPixelRect{};
    return Intersect({static_cast<int>(std::floor(AUnits.Left * Scale)),
                      static_cast<int>(std::floor(AUnits.Top * Scale)),
                      static_cast<int>(std::ceil(AUnits.Right * Scale)),
                      static_cast<int>(std::ceil(AUnits.Bottom * Scale))},
                     window);
  };
  const TPixelRect content = device(units);

  // 3. What to paint: what changed within the content; all of it when the
  //    content is held anew (it moved or grew, or the cover is another).
  //    The cover's own changes (its opacity) need no pixels.
  const TPixelRect dirty = device(form.TakeDirtyRect());
  TPixelRect repaint;
  if (!content.IsEmpty() && (content != Content || first != Painted)) {
    Pixels.resize(static_cast<std::size_t>(content.Width()) * static_cast<std::size_t>(content.Height()));
    repaint = content;
  } else {
    repaint = Intersect(content, dirty);
  }
  if (!repaint.IsEmpty()) {
    Platform.FontsNeeded();
    ui::paint::PaintFormLayers(form, first, Pixels.data(), content.Width() * 4,
                               {content.X0, content.Y0, content.X1, content.Y1}, Scale,
                               {repaint.X0, repaint.Y0, repaint.X1, repaint.Y1});
    if (Layout == TPixelLayout::RGBA)
      ToRgba(Pixels.data(), content.Width(),
             {repaint.X0 - content.X0, repaint.Y0 - content.Y0, repaint.X1 - content.X0,
              repaint.Y1 - content.Y0});
    ++Stats.Paints;
    Stats.PixelsPainted += static_cast<std::uint64_t>(repaint.Width()) * repaint.Height();
  }
  Painted = first;
  // 4. Handed out: what was painted, or all of it when the program asked.
  f.Changed = AllChanged ? content : repaint;
  AllChanged = false;
  Content = content;
  Stats.PixelsChanged += static_cast<std::uint64_t>(f.Changed.Width()) * f.Changed.Height();

  f.Width = Width;
  f.Height = Height;
  f.CoverColor = covered ? cover.Color : TAlphaColors::Black;
  f.CoverOpacity = covered ? cover.Opacity : 0;
  f.Layout = Layout;
  f.Content = content;
  f.Stride = content.Width() * 4;
  f.Pixels = content.IsEmpty() ? nullptr : reinterpret_cast<const std::uint8_t*>(Pixels.data());
  // 5. Nothing left to draw and nothing moving: memory that held more than
  //    a card at 2x (a whole window, while a follow-up crossed a dialog)
  //    goes back.
  constexpr std::size_t kKept = 1u << 20;
  if (content.IsEmpty() && !AnimationTimer().HasRunning() && Pixels.capacity() > kKept) {
    Pixels.clear();
    Pixels.shrink_to_fit();
  }
  return f;
}

TOverlay::TOverlay(TOverlayClock AClock, TPixelLayout ALayout)
    : FImpl(std::make_unique<TImpl>(std::move(AClock), ALayout)) {
  auto* form = new TForm(nullptr);
  FImpl->Form.Reset(form);
  // Transparent: the program's picture shows through wherever nothing is.
  form->SetFill(0x00FFFFFF);
  form->SetHost(std::make_unique<TOverlayFormHost>(*FImpl));
  form->SetClientSize(640, 480);
  form->Show();
  form->Activate();
}

TOverlay::~TOverlay() {
  FImpl->Platform.SetWakeUp(FImpl.get(), nullptr);
  // The dialogs in the form go with it.
  delete FImpl->Form.Get();
  FImpl.reset();
  TOverlayPlatform::Release();
}

void TOverlay::SetSize(float AWidth, float AHeight, float AScale) {
  if (AScale > 0 && std::isfinite(AScale) && AScale != FImpl->Scale) {
    FImpl->Scale = AScale;
    if (TForm* form = FImpl->Form) form->InvalidateAll();
  }
  if (TForm* form = FImpl->Form; form && (AWidth != form->ClientWidth() || AHeight != form->ClientHeight()))
    form->SetClientSize(std::max(0.0f, AWidth), std::max(0.0f, AHeight));
}

void TOverlay::SetTitle(std::u16string ATitle) {
  if (TForm* form = FImpl->Form) form->SetCaption(std::move(ATitle));
}

void TOverlay::SetOrigin(TPointF AScreen) {
  if (AScreen == FImpl->Origin) return;
  FImpl->Origin = AScreen;
  if (TForm* form = FImpl->Form) NotifyAccessible(*form, TAccessibleChange::Bounds);
}

void TOverlay::FocusGained() {
  if (TForm* form = FImpl->Form) form->Activate();
}

void TOverlay::FocusLost() {
  if (TForm* form = FImpl->Form) form->Deactivate();
}

bool TOverlay::PointerMove(float AX, float AY, TShiftState AShift) {
  const bool taken = FImpl->WantsPointerAt({AX, AY});
  if (TForm* form = FImpl->Arrive({AX, AY})) form->MouseMove(AShift, AX, AY);
  return taken;
}

bool TOverlay::PointerDown(TMouseButton AButton, float AX, float AY, TShiftState AShift) {
  const bool taken = FImpl->WantsPointerAt({AX, AY});
  if (TForm* form = FImpl->Arrive({AX, AY})) form->MouseDown(AButton, AShift, AX, AY);
  return taken;
}

bool TOverlay::PointerUp(TMouseButton AButton, float AX, float AY, TShiftState AShift) {
  const bool taken = FImpl->WantsPointerAt({AX, AY});
  if (TForm* form = FImpl->Arrive({AX, AY})) form->MouseUp(AButton, AShift, AX, AY);
  return taken;
}

void TOverlay::PointerLeft() {
  FImpl->PointerKnown = false;
  if (TForm* form = FImpl->Form) form->MouseLeave();
}

bool TOverlay::Wheel(float, float, TShiftState) { return WantsPointer(); }

bool TOverlay::KeyDown(TKey AKey, TShiftState AShift) {
  const bool taken = WantsKeyboard();
  FImpl->Driver().EventsArrived(FImpl->Now());
  FImpl->Driver().KeyDown(FImpl->Form, AKey, AShift);
  return taken;
}

bool TOverlay::KeyUp(TKey AKey, TShiftState AShift) {
  const bool taken = WantsKeyboard();
  FImpl->Driver().EventsArrived(FImpl->Now());
  FImpl->Driver().KeyUp(FImpl->Form, AKey, AShift);
  return taken;
}

bool TOverlay::Text(std::u16string_view AText, TShiftState AShift) {
  const bool taken = WantsKeyboard();
  FImpl->Driver().EventsArrived(FImpl->Now());
  FImpl->Driver().Text(FImpl->Form, AText, AShift);
  return taken;
}

bool TOverlay::WantsPointer() const {
  const TForm* form = FImpl->Form;
  if (!form) return false;
  const TPointF at = FImpl->PointerKnown
                         ? FImpl->Pointer
                         : TPointF{form->ClientWidth() / 2, form->ClientHeight() / 2};
  return FImpl->WantsPointerAt(at);
}

bool TOverlay::WantsKeyboard() const {
  const TForm* form = FImpl->Form;
  return form && form->Focused() != nullptr;
}

void TOverlay::Frame() {
  const double now = FImpl->Now();
  TFrameDriver& driver = FImpl->Driver();
  driver.EventsArrived(now);
  // The program's frames are the cadence: the animations advance to each.
  if (AnimationTimer().HasRunning()) {
    driver.NextFrameDue();
    driver.Frame(now, now);
  }
  FImpl->Platform.WorkTaken();
  driver.RunQueued();
}

bool TOverlay::NeedsFrame() const {
  const TForm* form = FImpl->Form;
  return AnimationTimer().HasRunning() || FImpl->Platform.WorkPending() || FImpl->AllChanged ||
         (form && form->NeedsPaint());
}

double TOverlay::NextFrameIn() {
  const TForm* form = FImpl->Form;
  if (FImpl->Platform.WorkPending() || FImpl->AllChanged || (form && form->NeedsPaint())) return 0;
  const std::optional<double> due = FImpl->Driver().NextFrameDue();
  if (!due) return std::numeric_limits<double>::infinity();
  return std::max(0.0, *due - FImpl->Now());
}

void TOverlay::SetWakeUp(std::function<void()> AWakeUp) {
  FImpl->Platform.SetWakeUp(FImpl.get(), std::move(AWakeUp));
}

const TOverlayFrame& TOverlay::Paint() { return FImpl->Paint(); }

void TOverlay::HandOutAll() { FImpl->AllChanged = true; }

TForm& TOverlay::Form() const { return *FImpl->Form.Get(); }

const TOverlay::TStats& TOverlay::Stats() const { return FImpl->Stats; }

}  // namespace ui::embed
