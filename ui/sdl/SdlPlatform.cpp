#include "ui/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/FrameDriver.h"
#include "ui/core/PlatformServices.h"
#include "ui/paint/Painter.h"
#include "ui/sdl/SdlInput.h"
#include "ui/sdl/SdlWayland.h"
#include "ui/sdl/X11Compose.h"
#include "ui/sdl/X11Scale.h"

#if defined(__unix__) && !defined(__APPLE__) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>
#define LUMORA_SDL_X11_ERROR_FILTER 1
#endif
#if defined(__unix__) && !defined(__APPLE__) && defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#define LUMORA_SDL_X11_SCALE 1
#endif

namespace ui::sdl {

class TSdlFormHost;

// The loop's steps are the frame driver's; this is SDL's side of them.
struct TSdlPlatform::TImpl final : IEventSource {
  TSdlFormHost* HostOf(Uint32 AWindowId) const;
  TForm* KeyTarget(Uint32 AWindowId) const;
  void Dispatch(const SDL_Event& AEvent);
  void WindowEvent(const SDL_WindowEvent& AEvent);
  void KeyEvent(const SDL_KeyboardEvent& AEvent, bool ADown);
  void TextEvent(const SDL_TextInputEvent& AEvent);
  double RefreshPeriod() const;
  void WindowMade(SDL_Window* AWindow);
  void ScaleChanged();

  // IEventSource
  double Now() override { return TSdlPlatform::Now(); }
  bool WaitForEvents(double ADeadline) override;
  void DispatchEvents() override;

  IPlatform* Previous = nullptr;
  // Made once SDL runs; its windows are the TSdlFormHosts.
  std::unique_ptr<TFrameDriver> Driver;
  // The event a wait took, dispatched first.
  SDL_Event Waited{};
  bool HasWaited = false;
  Uint32 WakeEventType = 0;
  SDL_threadID LoopThread = 0;
  bool HasVirtualKeyboard = false;
  // Under the offscreen and dummy drivers no window ever gets focus from
  // the system, so a shown form is made active the way a desktop would.
  bool SystemFocus = true;
  // Dead keys and the Compose key, their table loaded when first wanted.
  std::unique_ptr<TX11Compose> Compose;
  // Where SDL's driver scales nothing (X11, and the offscreen and dummy
  // drivers), a window's points are its pixels: the host then makes its
  // windows, paints and reads the pointer at the desktop's scale itself.
  // Elsewhere SDL scales (a point is a unit) and this stays off.
  bool ScalesItself = false;
  std::unique_ptr<TX11Scale> DesktopScale;
  // Window points per unit.
  float PointsPerUnit() const { return ScalesItself ? DesktopScale->Scale() : 1.0f; }
};

namespace {

class TSdlVirtualKeyboard : public IFMXVirtualKeyboardService {
 public:
  bool ShowVirtualKeyboard(TControl*) override {
    SDL_StartTextInput();
    return true;
  }
  bool HideVirtualKeyboard() override {
    SDL_StopTextInput();
    return true;
  }
  bool IsVirtualKeyboardVisible() const override {
    SDL_Window* w = SDL_GetKeyboardFocus();
    return w && SDL_IsScreenKeyboardShown(w);
  }
};

#ifdef LUMORA_SDL_X11_ERROR_FILTER
// SDL's X11 driver wakes its own wait by sending a message to a window over
// a second connection. When the window is destroyed before the server got
// to that message, the server answers BadWindow, and Xlib's default handler
// ends the process, typically as SDL closes its connections at shut-down.
// Only that error is ignored; every other one goes to the handler that was
// there before. The filter goes in before SDL starts, so that SDL keeps it
// as the handler it restores when it quits.
void* GX11Library = nullptr;
XErrorHandler (*GSetErrorHandler)(XErrorHandler) = nullptr;
XErrorHandler GPreviousXErrorHandler = nullptr;

int FilterStaleWakeUps(Display* ADisplay, XErrorEvent* AError) {
  if (AError->error_code == BadWindow && AError->request_code == 25 /* X_SendEvent */) return 0;
  return GPreviousXErrorHandler ? GPreviousXErrorHandler(ADisplay, AError) : 0;
}

void InstallX11ErrorFilter() {
  // The same library SDL loads; absent on systems without X11.
  GX11Library = dlopen("libX11.so.6", RTLD_LAZY);
  if (!GX11Library) return;
  GSetErrorHandler =
      reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(GX11Library, "XSetErrorHandler"));
  if (GSetErrorHandler) GPreviousXErrorHandler = GSetErrorHandler(&FilterStaleWakeUps);
}

void RemoveX11ErrorFilter() {
  if (GSetErrorHandler) GSetErrorHandler(GPreviousXErrorHandler);
  GSetErrorHandler = nullptr;
  GPreviousXErrorHandler = nullptr;
  if (GX11Library) dlclose(GX11Library);
  GX11Library = nullptr;
}
#endif

// SDL's video start-up asks libdbus for the session bus (for input-method
// services and screen-saver inhibition). With no session bus address set
// there is no session bus to find, but libdbus then tries to autolaunch
// one by running dbus-launch: a fork and an exec at every start, for
// nothing. For the time of SDL_Init the address is set to one libdbus
// rejects at once ("disabled:", an unknown transport), so SDL's bus
// connection fails immediately and SDL does not try again; the
// environment is left as it was found afterwards.
class TNoSessionBusAutolaunch {
 public:
  TNoSessionBusAutolaunch() {
#if defined(__unix__) && !defined(__APPLE__)
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    FSet = (!address || !*address) && setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
#endif
  }
  ~TNoSessionBusAutolaunch() {
#if defined(__unix__) && !defined(__APPLE__)
    if (FSet) unsetenv("DBUS_SESSION_BUS_ADDRESS");
#endif
  }
  TNoSessionBusAutolaunch(const TNoSessionBusAutolaunch&) = delete;
  TNoSessionBusAutolaunch& operator=(const TNoSessionBusAutolaunch&) = delete;

 private:
  bool FSet = false;
};

bool IsSet(const char* AName) {
  const char* value = std::getenv(AName);
  return value && *value;
}

// SDL's video drivers that show nothing. Where no display answers, SDL
// falls back on offscreen, and a program would run with no window and no
// word.
bool ShowsNothing(std::string_view ADriver) {
  return ADriver == "offscreen" || ADriver == "dummy" || ADriver == "evdev";
}

// The drivers SDL may try when nothing asked for one: those that show
// windows on a display of X11 (or a console's), in SDL's order. SDL 2.26's
// Wayland driver is left out: it has no frames of its own in memory (the
// window surface becomes an OpenGL texture, software-rendered here: start-up
// time, memory and threads) and it crashes on a compositor without a seat;
// Wayland sessions have a host of their own (ui/wayland).
std::string DisplayDrivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (ShowsNothing(name) || name == "wayland") continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

std::string NoDisplayMessage() {
  if (!IsSet("DISPLAY")) return "no display to open windows on: DISPLAY is unset";
  return std::string("no display to open windows on: none answered at DISPLAY=") +
         std::getenv("DISPLAY");
}

// SDL's Wayland driver, named in SDL_VIDEODRIVER, is taken where the
// compositor has a seat; on one without, where SDL 2.26 would crash, the host
// refuses with an error instead.
void RefuseSeatlessWayland(const char* AAsked) {
  if (AAsked && std::string_view(AAsked).find("wayland") != std::string_view::npos &&
      WaylandCompositorHasSeat() == false)
    throw std::runtime_error(
        "SDL's Wayland driver cannot start on a Wayland compositor without a seat (no input "
        "devices); with SDL_VIDEODRIVER unset the program's own Wayland host serves it");
}

}  // namespace

// ---------------------------------------------------------------- form host

class TSdlFormHost final : public IFormHost, public IFrameWindow {
 public:
  TSdlFormHost(TSdlPlatform::TImpl& APlatform, TForm& AForm) : FPlatform(&APlatform), FForm(AForm) {
    // Hidden until Show, so that caption and size changes before it never
    // flash on the screen.
    FPointsPerUnit = FPlatform->PointsPerUnit();
    FWindow = SDL_CreateWindow(Utf16ToUtf8(AForm.Caption()).c_str(), SDL_WINDOWPOS_UNDEFINED,
                               SDL_WINDOWPOS_UNDEFINED, Points(AForm.ClientWidth()),
                               Points(AForm.ClientHeight()),
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!FWindow) throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
    FWindowId = SDL_GetWindowID(FWindow);
    FPlatform->Driver->AddWindow(*this);
    // The first window brings the X display, and with it the desktop's
    // scale: the window, still hidden, takes it before it is ever seen.
    FPlatform->WindowMade(FWindow);
    if (FPlatform->PointsPerUnit() != FPointsPerUnit) {
      ScaleChanged(FPlatform->PointsPerUnit());
      // SDL centred it for the size it was made with.
      const int display = std::max(0, SDL_GetWindowDisplayIndex(FWindow));
      SDL_SetWindowPosition(FWindow, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
  }

  ~TSdlFormHost() override { Detach(); }
  TSdlFormHost(const TSdlFormHost&) = delete;
  TSdlFormHost& operator=(const TSdlFormHost&) = delete;

  // The platform goes away before this form: let go of SDL while it lives.
  void Detach() {
    if (FPlatform) FPlatform->Driver->RemoveWindow(*this);
    if (FStaging) SDL_FreeSurface(FStaging);
    FStaging = nullptr;
    if (FWindow) SDL_DestroyWindow(FWindow);
    FWindow = nullptr;
    FPlatform = nullptr;
  }

  TForm& Form() const override { return FForm; }
  Uint32 WindowId() const { return FWindowId; }

  void Show() override {
    if (!FWindow) return;
    SDL_ShowWindow(FWindow);
    if (FPlatform && !FPlatform->SystemFocus) FForm.Activate();
  }
  void Hide() override {
    if (FWindow) SDL_HideWindow(FWindow);
  }
  // The loop looks at every form's dirty area before it waits.
  void Invalidate() override {}
  void CaptionChanged() override {
    if (FWindow) SDL_SetWindowTitle(FWindow, Utf16ToUtf8(FForm.Caption()).c_str());
  }
  void ClientSizeChanged() override {
    if (!FWindow || FSyncingSize) return;
    SDL_SetWindowSize(FWindow, Points(FForm.ClientWidth()), Points(FForm.ClientHeight()));
    FContentValid = false;
  }
  float Scale() const override {
    if (FContentValid) return FScale;
    if (!FWindow) return FPointsPerUnit;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(FWindow, &w, &h);
    SDL_GetWindowSizeInPixels(FWindow, &pw, &ph);
    return w > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(w) * FPointsPerUnit
                           : FPointsPerUnit;
  }

  TPointF ClientOrigin() const override {
    int x = 0, y = 0;
    if (FWindow) SDL_GetWindowPosition(FWindow, &x, &y);
    return {static_cast<float>(x) / FPointsPerUnit, static_cast<float>(y) / FPointsPerUnit};
  }

  // A position of SDL's (window points) in the form's units.
  float ToUnits(float APoints) const { return APoints / FPointsPerUnit; }

  // The desktop's scale changed: the window keeps its size in units, and
  // everything is painted anew at the new scale.
  void ScaleChanged(float APointsPerUnit) {
    if (!FWindow || APointsPerUnit == FPointsPerUnit) return;
    FPointsPerUnit = APointsPerUnit;
    FSyncingSize = true;
    SDL_SetWindowSize(FWindow, Points(FForm.ClientWidth()), Points(FForm.ClientHeight()));
    FSyncingSize = false;
    FContentValid = false;
    FForm.InvalidateAll();
    NotifyAccessible(FForm, TAccessibleChange::Bounds);
  }

  // The window was uncovered. Its surface still holds the last frame, so
  // showing that again is enough unless nothing valid was drawn yet.
  void Exposed() {
    if (!FWindow) return;
    if (FContentValid && !FForm.NeedsPaint()) SDL_UpdateWindowSurface(FWindow);
    else FContentValid = false;
  }

  bool ReadPresented(ui::paint::TBitmap& AFrame) const {
    if (!FWindow || !FContentValid) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
    if (!surface) return false;
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!copy) return false;
    AFrame.Width = copy->w;
    AFrame.Height = copy->h;
    AFrame.Scale = FScale;
    AFrame.Pixels.resize(static_cast<std::size_t>(copy->w) * static_cast<std::size_t>(copy->h));
    for (int y = 0; y < copy->h; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(copy->pixels) +
                                                        static_cast<std::ptrdiff_t>(y) * copy->pitch);
      for (int x = 0; x < copy->w; ++x)
        AFrame.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(copy->w) +
                      static_cast<std::size_t>(x)] = row[x] | 0xFF000000u;
    }
    SDL_FreeSurface(copy);
    return true;
  }

  // The system resized the window (or moved it to a display of another
  // scale): the form follows, and the new surface needs a whole frame.
  void WindowResized() {
    if (!FWindow) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(FWindow, &w, &h);
    FSyncingSize = true;
    // A form whose size in units gives these points keeps it: at 1.25x a
    // 343-unit form in a 428-point window stays 343 units.
    if (Points(FForm.ClientWidth()) != w || Points(FForm.ClientHeight()) != h)
      FForm.SetClientSize(ToUnits(static_cast<float>(w)), ToUnits(static_cast<float>(h)));
    FSyncingSize = false;
    FContentValid = false;
  }

  // Paints what changed (everything when the surface is new) straight into
  // the window's surface and presents only that area. Returns whether a
  // frame reached the window.
  bool PaintFrame() override {
    if (!FWindow || !FForm.Showing()) {
      FForm.TakeDirtyRect();
      return false;
    }
    if (FContentValid && !FForm.NeedsPaint()) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
    if (!surface || surface->w <= 0 || surface->h <= 0) {
      FForm.TakeDirtyRect();
      return false;
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(FWindow, &ww, &wh);
    const float scale =
        (ww > 0 ? static_cast<float>(surface->w) / static_cast<float>(ww) : 1.0f) * FPointsPerUnit;
    if (surface->w != FPaintedWidth || surface->h != FPaintedHeight || scale != FScale)
      FContentValid = false;
    FScale = scale;
    const TRectF dirty = FForm.TakeDirtyRect();

    // The changed area in whole device pixels; the painter gets exactly that
    // area back in units so that painting and presenting agree.
    SDL_Rect r{0, 0, surface->w, surface->h};
    if (FContentValid) {
      const int x0 = std::max(0, static_cast<int>(std::floor(dirty.Left * scale)));
      const int y0 = std::max(0, static_cast<int>(std::floor(dirty.Top * scale)));
      const int x1 = std::min(surface->w, static_cast<int>(std::ceil(dirty.Right * scale)));
      const int y1 = std::min(surface->h, static_cast<int>(std::ceil(dirty.Bottom * scale)));
      if (x1 <= x0 || y1 <= y0) return false;
      r = {x0, y0, x1 - x0, y1 - y0};
    }
    const TRectF clip{static_cast<float>(r.x) / scale, static_cast<float>(r.y) / scale,
                      static_cast<float>(r.x + r.w) / scale, static_cast<float>(r.y + r.h) / scale};
    const TRectF* clipArg = FContentValid ? &clip : nullptr;

    if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
      // Byte for byte the painter's RGB24 layout: draw in place.
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
      ui::paint::PaintForm(FForm, surface->pixels, surface->w, surface->h, surface->pitch, scale,
                           ui::paint::TPixelFormat::RGB24, clipArg);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      // Any other window format: draw into an RGB24 image and let SDL convert.
      if (!FStaging || FStaging->w != surface->w || FStaging->h != surface->h) {
        if (FStaging) SDL_FreeSurface(FStaging);
        FStaging = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                  SDL_PIXELFORMAT_RGB888);
        if (!FStaging) return false;
        clipArg = nullptr;  // a new image holds nothing yet
      }
      ui::paint::PaintForm(FForm, FStaging->pixels, FStaging->w, FStaging->h, FStaging->pitch,
                           scale, ui::paint::TPixelFormat::RGB24, clipArg);
      SDL_Rect to = r;
      SDL_BlitSurface(FStaging, &r, surface, &to);
    }
    SDL_UpdateWindowSurfaceRects(FWindow, &r, 1);
    FPaintedWidth = surface->w;
    FPaintedHeight = surface->h;
    FContentValid = true;
    return true;
  }

 private:
  TSdlPlatform::TImpl* FPlatform;
  TForm& FForm;
  SDL_Window* FWindow = nullptr;
  Uint32 FWindowId = 0;
  SDL_Surface* FStaging = nullptr;
  int FPaintedWidth = 0;
  int FPaintedHeight = 0;
  float FScale = 1;
  // Window points per unit: the desktop's scale where the host scales
  // itself (see TSdlPlatform::TImpl::ScalesItself), else 1.
  float FPointsPerUnit = 1;
  bool FContentValid = false;
  bool FSyncingSize = false;

  // The window's points for a length in units. Whole points, rounded down
  // (a hair's tolerance aside) so that the form covers every pixel of the
  // window: at 1.25x a 343-unit form is 428 points wide, not 429 with a
  // last column it only partly paints.
  int Points(float AUnits) const {
    return std::max(1, static_cast<int>(std::floor(AUnits * FPointsPerUnit + 0.01f)));
  }
};

// ---------------------------------------------------------------- platform

TSdlPlatform::TSdlPlatform(TSdlVideo AVideo) : FImpl(std::make_unique<TImpl>()) {
  // The drivers SDL chooses from: offscreen when the program asks for it;
  // what SDL_VIDEODRIVER names when it is set (the environment, or the
  // hint a program set); otherwise only those that show a window, so that
  // no display means a clear error rather than a program nobody sees.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool displayOnly = AVideo == TSdlVideo::Display && !(asked && *asked);
  if (AVideo == TSdlVideo::Display) RefuseSeatlessWayland(asked);
  const std::string drivers = AVideo == TSdlVideo::Offscreen ? "offscreen"
                              : displayOnly                  ? DisplayDrivers()
                                                             : "";
  if (displayOnly && drivers.empty())
    throw ENoDisplayError("no display to open windows on: this SDL has no driver for one");
  if (!drivers.empty())
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);

  // Without this SDL backs the window surface with an OpenGL texture, which
  // on software GL costs start-up time, memory and threads for nothing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A desktop program, not a game: the screen saver may run, a compositor
  // may compose, and closing a window is the form's decision.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
#if defined(_WIN32) && defined(SDL_HINT_WINDOWS_DPI_AWARENESS)
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
#if defined(_WIN32) && defined(SDL_HINT_WINDOWS_DPI_SCALING)
  // Window sizes and pointer positions in device-independent units.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
#endif
#ifdef LUMORA_SDL_X11_ERROR_FILTER
  InstallX11ErrorFilter();
#endif
  int initResult = 0;
  FImpl->Compose = std::make_unique<TX11Compose>();
  FImpl->DesktopScale = std::make_unique<TX11Scale>();
  {
    TNoSessionBusAutolaunch noAutolaunch;
    // The fonts' configuration and caches are read meanwhile, on a thread
    // of the painter's; it is done before the environment is put back.
    ui::paint::BeginFontSetUp(TakeFirstWindowText());
    initResult = SDL_Init(SDL_INIT_VIDEO);
    ui::paint::EndFontSetUp();
  }
  // SDL has chosen; the hint is put back as it was found.
  if (!drivers.empty()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, nullptr, SDL_HINT_OVERRIDE);
  const char* driver = initResult == 0 ? SDL_GetCurrentVideoDriver() : nullptr;
  FImpl->Compose->Started(driver && std::string(driver) == "x11");
  if (initResult != 0) {
#ifdef LUMORA_SDL_X11_ERROR_FILTER
    RemoveX11ErrorFilter();
#endif
    // Every driver that shows a window failed: no display answered.
    if (displayOnly) throw ENoDisplayError(NoDisplayMessage());
    throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
  }
  if (driver && std::string(driver) == "wayland") {
    // Its window surface is a texture (it keeps no frames in memory), and
    // its windows' frames are libdecor's, drawn with Cairo and Pango.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    ui::paint::SharedWithOtherLibraries();
  }
  FImpl->WakeEventType = SDL_RegisterEvents(1);
  FImpl->LoopThread = SDL_ThreadID();
  if (driver) {
    const std::string_view name = driver;
    FImpl->SystemFocus = !ShowsNothing(name);
    FImpl->ScalesItself = name == "x11" || ShowsNothing(name) || name == "KMSDRM";
  }
  if (SDL_HasScreenKeyboardSupport()) {
    TPlatformServices::Current().AddPlatformService<IFMXVirtualKeyboardService>(
        std::make_shared<TSdlVirtualKeyboard>());
    FImpl->HasVirtualKeyboard = true;
  }
  FImpl->Previous = Application().Platform();
  Application().SetPlatform(this);
  ui::paint::Install();
  FImpl->Driver = std::make_unique<TFrameDriver>(
      TFrameDriver::THooks{[this] { return FImpl->RefreshPeriod(); }, [this] { WakeUp(); },
                           [this] {
                             if (OnFramePresented) OnFramePresented(Now());
                           }},
      Now());
}

TSdlPlatform::~TSdlPlatform() {
  // First: no other thread's wake-up (Queue) reaches this platform from now.
  Application().RemovePlatform(this, FImpl->Previous);
  FImpl->Driver->Stop();
  Application().DestroyForms();
  // Forms the application does not own may outlive the platform; their
  // windows may not outlive SDL.
  for (IFrameWindow* window : std::vector<IFrameWindow*>(FImpl->Driver->Windows()))
    static_cast<TSdlFormHost*>(window)->Detach();
  if (FImpl->HasVirtualKeyboard)
    TPlatformServices::Current().RemovePlatformService<IFMXVirtualKeyboardService>();
  // The scale's event filter went in after the compose table's.
  FImpl->DesktopScale.reset();
  FImpl->Compose.reset();
  SDL_Quit();
#ifdef LUMORA_SDL_X11_ERROR_FILTER
  RemoveX11ErrorFilter();
#endif
  ui::paint::Shutdown();
}

double TSdlPlatform::Now() {
  static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

double TSdlPlatform::FrameRate() const { return 1.0 / FImpl->RefreshPeriod(); }

bool TSdlPlatform::ReadPresentedFrame(const TForm& AForm, ui::paint::TBitmap& AFrame) const {
  for (IFrameWindow* w : FImpl->Driver->Windows())
    if (&w->Form() == &AForm) return static_cast<TSdlFormHost*>(w)->ReadPresented(AFrame);
  return false;
}

std::unique_ptr<IFormHost> TSdlPlatform::CreateFormHost(TForm& AForm) {
  return std::make_unique<TSdlFormHost>(*FImpl, AForm);
}

void TSdlPlatform::WakeUp() {
  // On the loop's own thread the loop is not waiting: it looks at the
  // application and the timer again before it blocks. An event pushed from
  // here would make SDL's X11 driver post a wake-up message to a window
  // that may be destroyed before the server delivers it (a fatal X error).
  if (SDL_ThreadID() == FImpl->LoopThread) return;
  SDL_Event e{};
  e.type = FImpl->WakeEventType;
  SDL_PushEvent(&e);
}

void TSdlPlatform::RunLoop() { FImpl->Driver->Run(*FImpl); }

// ---------------------------------------------------------------- loop parts

bool TSdlPlatform::TImpl::WaitForEvents(double ADeadline) {
  if (ADeadline == TFrameDriver::kNoDeadline) {
    HasWaited = SDL_WaitEvent(&Waited) == 1;
  } else {
    const double wait = ADeadline - Now();
    HasWaited = wait > 0 ? SDL_WaitEventTimeout(&Waited, static_cast<int>(std::ceil(wait * 1000))) == 1
                         : SDL_PollEvent(&Waited) == 1;
  }
  return HasWaited;
}

void TSdlPlatform::TImpl::DispatchEvents() {
  if (std::exchange(HasWaited, false)) Dispatch(Waited);
  SDL_Event e;
  while (!Application().Terminated() && SDL_PollEvent(&e)) Dispatch(e);
}

TSdlFormHost* TSdlPlatform::TImpl::HostOf(Uint32 AWindowId) const {
  for (IFrameWindow* w : Driver->Windows())
    if (auto* h = static_cast<TSdlFormHost*>(w); h->WindowId() == AWindowId) return h;
  return nullptr;
}

TForm* TSdlPlatform::TImpl::KeyTarget(Uint32 AWindowId) const {
  if (TSdlFormHost* h = HostOf(AWindowId)) return &h->Form();
  return Screen().ActiveForm();
}

double TSdlPlatform::TImpl::RefreshPeriod() const {
  int display = 0;
  if (Driver && !Driver->Windows().empty()) {
    const auto* first = static_cast<const TSdlFormHost*>(Driver->Windows().front());
    if (SDL_Window* w = SDL_GetWindowFromID(first->WindowId()))
      display = std::max(0, SDL_GetWindowDisplayIndex(w));
  }
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24 &&
      mode.refresh_rate <= 500)
    return 1.0 / mode.refresh_rate;
  return 1.0 / 60;
}

void TSdlPlatform::TImpl::WindowMade(SDL_Window* AWindow) {
#ifdef LUMORA_SDL_X11_SCALE
  if (!ScalesItself) return;
  if (!DesktopScale->Started()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(AWindow, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
      DesktopScale->Start(info.info.x11.display);
  }
  DesktopScale->WindowMade();
#else
  (void)AWindow;
#endif
}

void TSdlPlatform::TImpl::ScaleChanged() {
  const float scale = PointsPerUnit();
  // A snapshot: a window's resize may reach a form's handlers.
  for (IFrameWindow* w : std::vector<IFrameWindow*>(Driver->Windows()))
    static_cast<TSdlFormHost*>(w)->ScaleChanged(scale);
}

void TSdlPlatform::TImpl::Dispatch(const SDL_Event& AEvent) {
  try {
    switch (AEvent.type) {
      case SDL_QUIT:  // a signal or the system asking the program to end
        Application().Terminate();
        break;
      case SDL_WINDOWEVENT:
        WindowEvent(AEvent.window);
        break;
      // Pointer positions come in window points: SDL reports points, not
      // pixels, for high-DPI windows, and where the host scales itself
      // points are pixels; ToUnits makes them the form's client units.
      case SDL_MOUSEMOTION:
        if (TSdlFormHost* h = HostOf(AEvent.motion.windowID))
          h->Form().MouseMove(ShiftFromSdl(static_cast<std::uint16_t>(SDL_GetModState()),
                                           AEvent.motion.state),
                              h->ToUnits(static_cast<float>(AEvent.motion.x)),
                              h->ToUnits(static_cast<float>(AEvent.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = AEvent.button;
        const auto button = ButtonFromSdl(b.button);
        TSdlFormHost* h = HostOf(b.windowID);
        if (!button || !h) break;
        TShiftState shift = ShiftFromSdl(static_cast<std::uint16_t>(SDL_GetModState()),
                                         SDL_GetMouseState(nullptr, nullptr));
        const float x = h->ToUnits(static_cast<float>(b.x)), y = h->ToUnits(static_cast<float>(b.y));
        if (AEvent.type == SDL_MOUSEBUTTONDOWN) {
          if (b.clicks == 2) shift |= TShift::Double;
          h->Form().MouseDown(*button, shift, x, y);
        } else {
          h->Form().MouseUp(*button, shift, x, y);
        }
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        KeyEvent(AEvent.key, AEvent.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        TextEvent(AEvent.text);
        break;
      default:
        // The desktop's scale changed (read inside SDL's event pump).
        if (AEvent.type == DesktopScale->ChangedEvent() && AEvent.type != 0) ScaleChanged();
        break;  // the wake-up event and everything the layer does not use
    }
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
}

void TSdlPlatform::TImpl::WindowEvent(const SDL_WindowEvent& AEvent) {
  TSdlFormHost* h = HostOf(AEvent.windowID);
  if (!h) return;
  TForm& form = h->Form();
  switch (AEvent.event) {
    case SDL_WINDOWEVENT_CLOSE: form.Close(); break;  // may free the form and its host
    case SDL_WINDOWEVENT_FOCUS_GAINED: form.Activate(); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: form.Deactivate(); break;
    case SDL_WINDOWEVENT_LEAVE: form.MouseLeave(); break;
    case SDL_WINDOWEVENT_EXPOSED: h->Exposed(); break;
    case SDL_WINDOWEVENT_MOVED: NotifyAccessible(form, TAccessibleChange::Bounds); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: h->WindowResized(); break;
    default: break;
  }
}

void TSdlPlatform::TImpl::KeyEvent(const SDL_KeyboardEvent& AEvent, bool ADown) {
  TForm* form = KeyTarget(AEvent.windowID);
  const TKey key = KeyFromSdl(AEvent.keysym.sym);
  const TShiftState shift = ShiftFromSdl(AEvent.keysym.mod, SDL_GetMouseState(nullptr, nullptr), AEvent.repeat != 0);
  if (ADown) Driver->KeyDown(form, key, shift);
  else Driver->KeyUp(form, key, shift);
}

void TSdlPlatform::TImpl::TextEvent(const SDL_TextInputEvent& AEvent) {
  const TShiftState shift = ShiftFromSdl(static_cast<std::uint16_t>(SDL_GetModState()),
                                         SDL_GetMouseState(nullptr, nullptr));
  Driver->Text(KeyTarget(AEvent.windowID), Utf8ToUtf16(AEvent.text), shift);
}

}  // namespace ui::sdl
