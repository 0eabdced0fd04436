#include "ui/wayland/WaylandPlatform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <libdecor.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include "ui/core/DesktopScale.h"
#include "ui/core/FrameDriver.h"
#include "ui/core/Text.h"
#include "ui/core/Utf.h"
#include "ui/wayland/WaylandInput.h"
#include "ui/wayland/Xkb.h"

namespace ui::wayland {

bool WaylandDemanded() {
  const char* backend = std::getenv("LUMORA_BACKEND");
  return backend && std::strcmp(backend, "wayland") == 0;
}

bool WaylandRequested() {
  const char* backend = std::getenv("LUMORA_BACKEND");
  if (backend && std::strcmp(backend, "x11") == 0) return false;
  if (WaylandDemanded()) return true;
  for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

class TWaylandFormHost;

namespace {

// A form's size in the compositor's surface coordinates, which are units:
// whole ones, rounded down (a hair's tolerance aside) so that the form
// covers every pixel of its window.
int Logical(float AUnits) {
  return std::max(1, static_cast<int>(std::floor(AUnits + 0.01f)));
}

// The libdecor calls, from the library loaded when the first window needs
// decorations the compositor does not draw.
struct TLibdecor {
  void* Library = nullptr;
  decltype(&libdecor_new) New = nullptr;
  decltype(&libdecor_unref) Unref = nullptr;
  decltype(&libdecor_decorate) Decorate = nullptr;
  decltype(&libdecor_frame_unref) FrameUnref = nullptr;
  decltype(&libdecor_frame_set_title) SetTitle = nullptr;
  decltype(&libdecor_frame_set_app_id) SetAppId = nullptr;
  decltype(&libdecor_frame_unset_capabilities) UnsetCapabilities = nullptr;
  decltype(&libdecor_frame_set_min_content_size) SetMinSize = nullptr;
  decltype(&libdecor_frame_set_max_content_size) SetMaxSize = nullptr;
  decltype(&libdecor_frame_map) Map = nullptr;
  decltype(&libdecor_frame_commit) Commit = nullptr;
  decltype(&libdecor_state_new) StateNew = nullptr;
  decltype(&libdecor_state_free) StateFree = nullptr;
  decltype(&libdecor_configuration_get_content_size) ContentSize = nullptr;
  decltype(&libdecor_configuration_get_window_state) WindowState = nullptr;

  bool Load() {
    Library = dlopen("libdecor-0.so.0", RTLD_LAZY);
    if (!Library) return false;
    auto get = [this](auto& AFunction, const char* AName) {
      AFunction = reinterpret_cast<std::remove_reference_t<decltype(AFunction)>>(dlsym(Library, AName));
      return AFunction != nullptr;
    };
    const bool all =
        get(New, "libdecor_new") && get(Unref, "libdecor_unref") &&
        get(Decorate, "libdecor_decorate") && get(FrameUnref, "libdecor_frame_unref") &&
        get(SetTitle, "libdecor_frame_set_title") && get(SetAppId, "libdecor_frame_set_app_id") &&
        get(UnsetCapabilities, "libdecor_frame_unset_capabilities") &&
        get(SetMinSize, "libdecor_frame_set_min_content_size") &&
        get(SetMaxSize, "libdecor_frame_set_max_content_size") &&
        get(Map, "libdecor_frame_map") && get(Commit, "libdecor_frame_commit") &&
        get(StateNew, "libdecor_state_new") && get(StateFree, "libdecor_state_free") &&
        get(ContentSize, "libdecor_configuration_get_content_size") &&
        get(WindowState, "libdecor_configuration_get_window_state");
    if (!all) Unload();
    return all;
  }
  void Unload() {
    if (Library) dlclose(Library);
    *this = {};
  }
};

// The pointer's arrow, from the cursor theme (libwayland-cursor, loaded when
// the pointer first enters a window).
struct TCursorLibrary {
  void* Library = nullptr;
  decltype(&wl_cursor_theme_load) ThemeLoad = nullptr;
  decltype(&wl_cursor_theme_destroy) ThemeDestroy = nullptr;
  decltype(&wl_cursor_theme_get_cursor) GetCursor = nullptr;
  decltype(&wl_cursor_image_get_buffer) ImageBuffer = nullptr;

  bool Load() {
    Library = dlopen("libwayland-cursor.so.0", RTLD_LAZY);
    if (!Library) return false;
    auto get = [this](auto& AFunction, const char* AName) {
      AFunction = reinterpret_cast<std::remove_reference_t<decltype(AFunction)>>(dlsym(Library, AName));
      return AFunction != nullptr;
    };
    const bool all = get(ThemeLoad, "wl_cursor_theme_load") &&
                     get(ThemeDestroy, "wl_cursor_theme_destroy") &&
                     get(GetCursor, "wl_cursor_theme_get_cursor") &&
                     get(ImageBuffer, "wl_cursor_image_get_buffer");
    if (!all) Unload();
    return all;
  }
  void Unload() {
    if (Library) dlclose(Library);
    *this = {};
  }
};

// SIGTERM and SIGINT end the program as a desktop's quit request does: the
// handler notes the signal and wakes the loop, which ends the application.
std::atomic<int> GSignalWakeFd{-1};
std::atomic<bool> GQuitSignalled{false};
void OnQuitSignal(int) {
  GQuitSignalled = true;
  const int fd = GSignalWakeFd.load();
  if (fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof(one));
  }
}

/// A compositor output, for its scale and refresh rate.
struct TOutput {
  TWaylandPlatform::TImpl* Platform = nullptr;
  wl_output* Output = nullptr;
  std::uint32_t Name = 0;
  int Scale = 1;
  int RefreshMilliHz = 0;
};

/// One shared-memory buffer of a window.
struct TShmBuffer {
  TWaylandFormHost* Owner = nullptr;
  wl_buffer* Buffer = nullptr;
  void* Pixels = nullptr;
  std::size_t Bytes = 0;
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  float Scale = 1;
  bool Busy = false;   // the compositor reads it
  bool Whole = true;   // nothing valid painted in it yet
  TRectF Missing;      // what changed, in units, since it was last painted

  ~TShmBuffer() {
    if (Buffer) wl_buffer_destroy(Buffer);
    if (Pixels) munmap(Pixels, Bytes);
  }
};

}  // namespace

// ---------------------------------------------------------------- platform state

// The loop's steps are the frame driver's; this is the compositor's side of
// them.
struct TWaylandPlatform::TImpl final : IEventSource {
  explicit TImpl(TWaylandPlatform& AOwner) : Owner(AOwner) {}
  ~TImpl() override;
  TImpl(const TImpl&) = delete;
  TImpl& operator=(const TImpl&) = delete;

  TWaylandFormHost* HostOf(wl_surface* ASurface) const;
  std::vector<TWaylandFormHost*> Hosts() const;
  TForm* KeyTarget() const;
  double RefreshPeriod() const;
  void OutputsChanged();
  bool EnsureDecor();
  void SetCursor();
  // Input, as the SDL host takes it.
  void KeyEvent(std::uint32_t AKeycode, bool ADown);
  void StopRepeat() { RepeatKey = 0; }

  // IEventSource
  double Now() override { return TWaylandPlatform::Now(); }
  bool WaitForEvents(double ADeadline) override;
  void DispatchEvents() override;

  TWaylandPlatform& Owner;
  IPlatform* Previous = nullptr;
  std::thread::id LoopThread;
  // Made once the compositor answered; its windows are the TWaylandFormHosts.
  std::unique_ptr<TFrameDriver> Driver;

  // The compositor's objects.
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_compositor* Compositor = nullptr;
  wl_shm* Shm = nullptr;
  xdg_wm_base* WmBase = nullptr;
  wp_viewporter* Viewporter = nullptr;
  wp_fractional_scale_manager_v1* FractionalScale = nullptr;
  zxdg_decoration_manager_v1* DecorationManager = nullptr;
  wl_seat* Seat = nullptr;
  std::uint32_t SeatName = 0;
  wl_pointer* Pointer = nullptr;
  wl_keyboard* Keyboard = nullptr;
  std::vector<std::unique_ptr<TOutput>> Outputs;

  // Decorations drawn by libdecor where the compositor draws none.
  TLibdecor Decor;
  libdecor* DecorContext = nullptr;
  bool DecorFailed = false;
  // The pointer's arrow.
  TCursorLibrary CursorLibrary;
  wl_cursor_theme* CursorTheme = nullptr;
  int CursorThemeScale = 0;
  wl_surface* CursorSurface = nullptr;
  bool CursorFailed = false;

  int WakeFd = -1;
  struct sigaction PreviousTerm {};
  struct sigaction PreviousInt {};

  // The pointer.
  TWaylandFormHost* PointerFocus = nullptr;
  std::uint32_t PointerSerial = 0;
  float PointerX = 0;
  float PointerY = 0;
  std::uint8_t Buttons = 0;  // one bit per TMouseButton held
  // A second press of the same button soon after and near the first is a
  // double click, as desktops count them.
  std::uint32_t LastPressTime = 0;
  int LastPressButton = -1;
  TPointF LastPressAt;

  // The keyboard.
  TXkbKeyboard Xkb;
  TWaylandFormHost* KeyboardFocus = nullptr;
  int RepeatRate = 25;    // per second; 0: keys do not repeat
  int RepeatDelay = 600;  // milliseconds
  std::uint32_t RepeatKey = 0;
  double RepeatAt = 0;
  // Without a keyboard no window ever gets focus from the compositor, so a
  // shown form is made active the way a desktop would.
  bool SystemFocus = false;
};

// ---------------------------------------------------------------- form host

class TWaylandFormHost final : public IFormHost, public IFrameWindow {
 public:
  TWaylandFormHost(TWaylandPlatform::TImpl& APlatform, TForm& AForm)
      : FPlatform(&APlatform), FForm(AForm) {
    FSurface = wl_compositor_create_surface(FPlatform->Compositor);
    if (!FSurface) throw std::runtime_error("wl_compositor.create_surface failed");
    wl_surface_add_listener(FSurface, &kSurfaceListener, this);
    if (FPlatform->Viewporter) FViewport = wp_viewporter_get_viewport(FPlatform->Viewporter, FSurface);
    if (FPlatform->FractionalScale && FViewport) {
      FFractional = wp_fractional_scale_manager_v1_get_fractional_scale(FPlatform->FractionalScale,
                                                                          FSurface);
      wp_fractional_scale_v1_add_listener(FFractional, &kFractionalListener, this);
    }
    FPlatform->Driver->AddWindow(*this);
  }

  ~TWaylandFormHost() override { Detach(); }
  TWaylandFormHost(const TWaylandFormHost&) = delete;
  TWaylandFormHost& operator=(const TWaylandFormHost&) = delete;

  // The platform goes away before this form: let go of the compositor's
  // objects while the connection lives.
  void Detach() {
    if (!FPlatform) return;
    FPlatform->Driver->RemoveWindow(*this);
    if (FPlatform->PointerFocus == this) FPlatform->PointerFocus = nullptr;
    if (FPlatform->KeyboardFocus == this) FPlatform->KeyboardFocus = nullptr;
    DestroyToplevel();
    FBuffers.clear();
    if (FFractional) wp_fractional_scale_v1_destroy(FFractional);
    if (FViewport) wp_viewport_destroy(FViewport);
    if (FSurface) wl_surface_destroy(FSurface);
    FFractional = nullptr;
    FViewport = nullptr;
    FSurface = nullptr;
    FPlatform = nullptr;
  }

  wl_surface* Surface() const { return FSurface; }

  // IFrameWindow
  TForm& Form() const override { return FForm; }
  bool PaintFrame() override { return Paint(); }

  void Show() override {
    if (!FPlatform || FToplevelMade) return;
    MakeToplevel();
    if (!FPlatform->SystemFocus) FForm.Activate();
  }
  void Hide() override {
    if (!FPlatform || !FToplevelMade) return;
    DestroyToplevel();
    // A surface without a buffer is unmapped; a later Show maps it anew.
    wl_surface_attach(FSurface, nullptr, 0, 0);
    wl_surface_commit(FSurface);
    for (auto& b : FBuffers) b->Whole = true;
  }
  // The loop looks at every form's dirty area before it waits.
  void Invalidate() override {}
  void CaptionChanged() override {
    const std::string title = Utf16ToUtf8(FForm.Caption());
    if (FDecorFrame) FPlatform->Decor.SetTitle(FDecorFrame, title.c_str());
    else if (FToplevel) xdg_toplevel_set_title(FToplevel, title.c_str());
  }
  void ClientSizeChanged() override {
    if (FSyncingSize) return;
    SetSizeLimits();
    FContentValid = false;
  }
  float Scale() const override { return FContentValid ? FScale : WantedScale(); }
  // Wayland tells a client nothing of where its windows are.
  TPointF ClientOrigin() const override { return {0, 0}; }

  // --- Scale

  // Device pixels per unit the next frame is painted at: LUMORA_SCALE,
  // else the compositor's fractional scale for this surface, else the
  // largest whole scale of the outputs it is on (of all outputs before it
  // is on any, so that the first frame is right).
  float WantedScale() const {
    if (const auto scale = ScaleOverride()) return *scale;
    if (FFractionalScale > 0) return FFractionalScale;
    int whole = 0;
    for (const auto& o : FPlatform->Outputs)
      if (FEntered.empty() ||
          std::find(FEntered.begin(), FEntered.end(), o->Output) != FEntered.end())
        whole = std::max(whole, o->Scale);
    return static_cast<float>(std::max(1, whole));
  }

  void ScaleMayHaveChanged() {
    if (!FContentValid || WantedScale() == FScale) return;
    FContentValid = false;
    NotifyAccessible(FForm, TAccessibleChange::Bounds);
  }

  // Hz of the output this window is on, 0 when unknown.
  int RefreshMilliHz() const {
    for (const auto& o : FPlatform->Outputs)
      if (FEntered.empty() ||
          std::find(FEntered.begin(), FEntered.end(), o->Output) != FEntered.end())
        if (o->RefreshMilliHz > 0) return o->RefreshMilliHz;
    return 0;
  }

  // --- Painting

  // Paints what changed (everything when the buffer is new) into a free
  // buffer and commits it with that area as damage. Returns whether a
  // frame reached the compositor.
  bool Paint() {
    if (!FPlatform || !FToplevelMade || !FConfigured || !FForm.Showing()) {
      FForm.TakeDirtyRect();
      return false;
    }
    // 1. The buffer's geometry at the scale wanted now.
    const int w = Logical(FForm.ClientWidth()), h = Logical(FForm.ClientHeight());
    const float wanted = WantedScale();
    const bool viewported = FViewport && wanted != std::floor(wanted);
    const int whole = viewported ? 1 : std::max(1, static_cast<int>(std::lround(wanted)));
    const int bw = viewported ? static_cast<int>(std::lround(w * wanted)) : w * whole;
    const int bh = viewported ? static_cast<int>(std::lround(h * wanted)) : h * whole;
    // At a fractional scale the buffer's whole pixels hold a hair more than
    // the form: it is painted at the larger of the two ratios, to the edge.
    const float scale = viewported ? std::max(static_cast<float>(bw) / static_cast<float>(w),
                                              static_cast<float>(bh) / static_cast<float>(h))
                                   : static_cast<float>(whole);
    if (!FContentValid && (bw != FWidth || bh != FHeight || scale != FScale)) {
      // Buffers of another size are of no use any more; one the compositor
      // still reads goes when it is released.
      std::erase_if(FBuffers, [&](const std::unique_ptr<TShmBuffer>& b) {
        const bool gone = !b->Busy && (b->Width != bw || b->Height != bh);
        if (gone && b.get() == FPresented) FPresented = nullptr;
        return gone;
      });
      for (auto& b : FBuffers) b->Whole = true;
    }
    const bool whole_frame = !FContentValid;
    if (!whole_frame && !FForm.NeedsPaint() && FPending.IsEmpty()) {
      if (FNeedsCommit) wl_surface_commit(FSurface);  // a configure is answered
      FNeedsCommit = false;
      return false;
    }
    // 2. A buffer the compositor is not reading, of this size.
    TShmBuffer* target = nullptr;
    for (auto& b : FBuffers)
      if (!b->Busy && b->Width == bw && b->Height == bh) target = b.get();
    if (!target && FBuffers.size() < kMaxBuffers) target = NewBuffer(bw, bh);
    const TRectF dirty = FForm.TakeDirtyRect();
    if (!target) {
      // All three are on screen or on their way: this change goes out with
      // the next released one.
      FPending = FPending.Union(dirty);
      return false;
    }
    // 3. Paint: what changed now, and what changed since this buffer was
    //    last painted.
    const TRectF clip = dirty.Union(FPending).Union(target->Missing);
    const bool all = whole_frame || target->Whole || target->Scale != scale;
    ui::paint::PaintForm(FForm, target->Pixels, bw, bh, target->Stride, scale,
                         ui::paint::TPixelFormat::RGB24, all ? nullptr : &clip);
    const TRectF changed = all ? TRectF{0, 0, static_cast<float>(w), static_cast<float>(h)}
                               : dirty.Union(FPending);
    for (auto& b : FBuffers)
      if (b.get() != target) b->Missing = b->Missing.Union(changed);
    target->Missing = {};
    target->Whole = false;
    target->Scale = scale;
    FPending = {};

    // 4. Commit, with the painted area as damage in the buffer's pixels.
    const TRectF area = all ? TRectF{0, 0, static_cast<float>(w), static_cast<float>(h)} : clip;
    const int x0 = std::max(0, static_cast<int>(std::floor(area.Left * scale)));
    const int y0 = std::max(0, static_cast<int>(std::floor(area.Top * scale)));
    const int x1 = std::min(bw, static_cast<int>(std::ceil(area.Right * scale)));
    const int y1 = std::min(bh, static_cast<int>(std::ceil(area.Bottom * scale)));
    wl_surface_attach(FSurface, target->Buffer, 0, 0);
    if (FViewport) {
      if (viewported) wp_viewport_set_destination(FViewport, w, h);
      else wp_viewport_set_destination(FViewport, -1, -1);
    }
    wl_surface_set_buffer_scale(FSurface, whole);
    wl_surface_damage_buffer(FSurface, x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    wl_surface_commit(FSurface);
    target->Busy = true;
    FPresented = target;
    FWidth = bw;
    FHeight = bh;
    FScale = scale;
    FContentValid = true;
    FNeedsCommit = false;
    return true;
  }

  bool ReadPresented(ui::paint::TBitmap& AFrame) const {
    if (!FPresented || FPresented->Whole) return false;
    AFrame.Width = FPresented->Width;
    AFrame.Height = FPresented->Height;
    AFrame.Scale = FPresented->Scale;
    AFrame.Pixels.resize(static_cast<std::size_t>(AFrame.Width) * static_cast<std::size_t>(AFrame.Height));
    for (int y = 0; y < AFrame.Height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const unsigned char*>(FPresented->Pixels) +
          static_cast<std::size_t>(y) * static_cast<std::size_t>(FPresented->Stride));
      for (int x = 0; x < AFrame.Width; ++x)
        AFrame.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(AFrame.Width) +
                      static_cast<std::size_t>(x)] = row[x] | 0xFF000000u;
    }
    return true;
  }

 private:
  static constexpr std::size_t kMaxBuffers = 3;

  TShmBuffer* NewBuffer(int AWidth, int AHeight) {
    auto b = std::make_unique<TShmBuffer>();
    b->Owner = this;
    b->Width = AWidth;
    b->Height = AHeight;
    b->Stride = AWidth * 4;
    b->Bytes = static_cast<std::size_t>(b->Stride) * static_cast<std::size_t>(AHeight);
    const int fd = memfd_create("lumora-window", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(b->Bytes)) != 0) {
      close(fd);
      return nullptr;
    }
    void* pixels = mmap(nullptr, b->Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    b->Pixels = pixels;
    wl_shm_pool* pool = wl_shm_create_pool(FPlatform->Shm, fd, static_cast<int32_t>(b->Bytes));
    b->Buffer = wl_shm_pool_create_buffer(pool, 0, AWidth, AHeight, b->Stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b->Buffer, &kBufferListener, b.get());
    FBuffers.push_back(std::move(b));
    return FBuffers.back().get();
  }

  void Released(TShmBuffer* ABuffer) {
    ABuffer->Busy = false;
    // One of a size gone by: not kept.
    if (ABuffer->Width != FWidth || ABuffer->Height != FHeight) {
      if (FPresented == ABuffer) FPresented = nullptr;
      std::erase_if(FBuffers, [ABuffer](const std::unique_ptr<TShmBuffer>& b) { return b.get() == ABuffer; });
    }
  }

  // --- The toplevel: the compositor's decorations, libdecor's, or none.

  void MakeToplevel() {
    FToplevelMade = true;
    FConfigured = false;
    const std::string title = Utf16ToUtf8(FForm.Caption());
    const char* appId = program_invocation_short_name;
    if (!FPlatform->DecorationManager && FPlatform->EnsureDecor()) {
      FDecorFrame = FPlatform->Decor.Decorate(FPlatform->DecorContext, FSurface, &kFrameInterface, this);
      if (FDecorFrame) {
        TLibdecor& d = FPlatform->Decor;
        d.SetTitle(FDecorFrame, title.c_str());
        d.SetAppId(FDecorFrame, appId);
        // A form's window keeps the size its form gives it, as on X11.
        d.UnsetCapabilities(FDecorFrame, static_cast<libdecor_capabilities>(
                                             LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
        SetSizeLimits();
        d.Map(FDecorFrame);
        return;
      }
    }
    FXdgSurface = xdg_wm_base_get_xdg_surface(FPlatform->WmBase, FSurface);
    xdg_surface_add_listener(FXdgSurface, &kXdgSurfaceListener, this);
    FToplevel = xdg_surface_get_toplevel(FXdgSurface);
    xdg_toplevel_add_listener(FToplevel, &kToplevelListener, this);
    xdg_toplevel_set_title(FToplevel, title.c_str());
    xdg_toplevel_set_app_id(FToplevel, appId);
    if (FPlatform->DecorationManager) {
      FDecoration = zxdg_decoration_manager_v1_get_toplevel_decoration(FPlatform->DecorationManager,
                                                                        FToplevel);
      zxdg_toplevel_decoration_v1_set_mode(FDecoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    SetSizeLimits();
    // The first commit has no buffer: the compositor answers with the
    // first configure, after which the first frame may go.
    wl_surface_commit(FSurface);
  }

  void DestroyToplevel() {
    if (FDecorFrame) FPlatform->Decor.FrameUnref(FDecorFrame);
    if (FDecoration) zxdg_toplevel_decoration_v1_destroy(FDecoration);
    if (FToplevel) xdg_toplevel_destroy(FToplevel);
    if (FXdgSurface) xdg_surface_destroy(FXdgSurface);
    FDecorFrame = nullptr;
    FDecoration = nullptr;
    FToplevel = nullptr;
    FXdgSurface = nullptr;
    FToplevelMade = false;
    FConfigured = false;
  }

  void SetSizeLimits() {
    const int w = Logical(FForm.ClientWidth()), h = Logical(FForm.ClientHeight());
    if (FDecorFrame) {
      FPlatform->Decor.SetMinSize(FDecorFrame, w, h);
      FPlatform->Decor.SetMaxSize(FDecorFrame, w, h);
    } else if (FToplevel) {
      xdg_toplevel_set_min_size(FToplevel, w, h);
      xdg_toplevel_set_max_size(FToplevel, w, h);
    }
  }

  // The compositor's configure: a size (0 x 0: the client's choice). The
  // form follows.
  void Configured(int AWidth, int AHeight) {
    if (AWidth > 0 && AHeight > 0 &&
        (Logical(FForm.ClientWidth()) != AWidth || Logical(FForm.ClientHeight()) != AHeight)) {
      FSyncingSize = true;
      FForm.SetClientSize(static_cast<float>(AWidth), static_cast<float>(AHeight));
      FSyncingSize = false;
      FContentValid = false;
    }
    if (!FConfigured) FContentValid = false;
    FConfigured = true;
    FNeedsCommit = true;
  }
  // ... and whether the window is the active one; last, since the form's
  // handlers may free it and this host.
  void ActiveState(bool AActive) {
    if (FPlatform->SystemFocus && AActive != FForm.Active()) {
      if (AActive) FForm.Activate();
      else FForm.Deactivate();
    }
  }

  TWaylandPlatform::TImpl* FPlatform;
  TForm& FForm;
  wl_surface* FSurface = nullptr;
  wp_viewport* FViewport = nullptr;
  wp_fractional_scale_v1* FFractional = nullptr;
  xdg_surface* FXdgSurface = nullptr;
  xdg_toplevel* FToplevel = nullptr;
  zxdg_toplevel_decoration_v1* FDecoration = nullptr;
  libdecor_frame* FDecorFrame = nullptr;
  bool FToplevelMade = false;
  bool FConfigured = false;
  bool FNeedsCommit = false;
  int FPendingWidth = 0;
  int FPendingHeight = 0;
  bool FPendingActive = false;
  std::vector<wl_output*> FEntered;
  float FFractionalScale = 0;  // 0: the compositor gives none
  std::vector<std::unique_ptr<TShmBuffer>> FBuffers;
  TShmBuffer* FPresented = nullptr;
  TRectF FPending;  // changed, waiting for a free buffer
  int FWidth = 0;   // the buffers' size and scale now
  int FHeight = 0;
  float FScale = 1;
  bool FContentValid = false;
  bool FSyncingSize = false;

  // --- Listeners

  static inline const wl_surface_listener kSurfaceListener = {
      .enter = [](void* AData, wl_surface*, wl_output* AOutput) {
        auto* self = static_cast<TWaylandFormHost*>(AData);
        self->FEntered.push_back(AOutput);
        self->ScaleMayHaveChanged();
      },
      .leave = [](void* AData, wl_surface*, wl_output* AOutput) {
        auto* self = static_cast<TWaylandFormHost*>(AData);
        std::erase(self->FEntered, AOutput);
        self->ScaleMayHaveChanged();
      },
  };
  static inline const wp_fractional_scale_v1_listener kFractionalListener = {
      .preferred_scale = [](void* AData, wp_fractional_scale_v1*, uint32_t AScale) {
        auto* self = static_cast<TWaylandFormHost*>(AData);
        const float scale = static_cast<float>(AScale) / 120.0f;
        self->FFractionalScale =
            scale >= kMinDesktopScale && scale <= kMaxDesktopScale ? scale : 0.0f;
        self->ScaleMayHaveChanged();
      },
  };
  static inline const wl_buffer_listener kBufferListener = {
      .release = [](void* AData, wl_buffer*) {
        auto* buffer = static_cast<TShmBuffer*>(AData);
        buffer->Owner->Released(buffer);  // may destroy it
      },
  };
  static inline const xdg_surface_listener kXdgSurfaceListener = {
      .configure = [](void* AData, xdg_surface* ASurface, uint32_t ASerial) {
        auto* self = static_cast<TWaylandFormHost*>(AData);
        xdg_surface_ack_configure(ASurface, ASerial);
        self->Configured(self->FPendingWidth, self->FPendingHeight);
        self->ActiveState(self->FPendingActive);
      },
  };
  static inline const xdg_toplevel_listener kToplevelListener = {
      .configure = [](void* AData, xdg_toplevel*, int32_t AWidth, int32_t AHeight, wl_array* AStates) {
        auto* self = static_cast<TWaylandFormHost*>(AData);
        self->FPendingWidth = AWidth;
        self->FPendingHeight = AHeight;
        self->FPendingActive = false;
        const auto* states = static_cast<const uint32_t*>(AStates->data);
        for (std::size_t i = 0; i < AStates->size / sizeof(uint32_t); ++i)
          if (states[i] == XDG_TOPLEVEL_STATE_ACTIVATED) self->FPendingActive = true;
      },
      .close = [](void* AData, xdg_toplevel*) {
        // May free the form and this host.
        static_cast<TWaylandFormHost*>(AData)->FForm.Close();
      },
      .configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {},
      .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
  };
  static inline libdecor_frame_interface kFrameInterface = {
      .configure = [](libdecor_frame* AFrame, libdecor_configuration* AConfiguration, void* AData) {
        auto* self = static_cast<TWaylandFormHost*>(AData);
        TLibdecor& d = self->FPlatform->Decor;
        int w = 0, h = 0;
        if (!d.ContentSize(AConfiguration, AFrame, &w, &h)) w = h = 0;
        libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
        const bool active = d.WindowState(AConfiguration, &state) &&
                            (state & LIBDECOR_WINDOW_STATE_ACTIVE) != 0;
        self->Configured(w, h);
        libdecor_state* content = d.StateNew(Logical(self->FForm.ClientWidth()),
                                             Logical(self->FForm.ClientHeight()));
        d.Commit(AFrame, content, AConfiguration);
        d.StateFree(content);
        self->ActiveState(active);
      },
      .close = [](libdecor_frame*, void* AData) {
        // May free the form and this host.
        static_cast<TWaylandFormHost*>(AData)->FForm.Close();
      },
      .commit = [](libdecor_frame*, void* AData) {
        wl_surface_commit(static_cast<TWaylandFormHost*>(AData)->FSurface);
      },
      .dismiss_popup = [](libdecor_frame*, const char*, void*) {},
      .reserved0 = nullptr, .reserved1 = nullptr, .reserved2 = nullptr, .reserved3 = nullptr,
      .reserved4 = nullptr, .reserved5 = nullptr, .reserved6 = nullptr, .reserved7 = nullptr,
      .reserved8 = nullptr, .reserved9 = nullptr,
  };
};

// ---------------------------------------------------------------- compositor events

namespace {

using TImpl = TWaylandPlatform::TImpl;

const wl_output_listener kOutputListener = {
    .geometry = [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                   const char*, int32_t) {},
    .mode = [](void* AData, wl_output*, uint32_t AFlags, int32_t, int32_t, int32_t ARefresh) {
      if (AFlags & WL_OUTPUT_MODE_CURRENT) static_cast<TOutput*>(AData)->RefreshMilliHz = ARefresh;
    },
    // An output's new scale counts once its description is whole.
    .done = [](void* AData, wl_output*) { static_cast<TOutput*>(AData)->Platform->OutputsChanged(); },
    .scale = [](void* AData, wl_output*, int32_t AFactor) {
      static_cast<TOutput*>(AData)->Scale = std::clamp(AFactor, 1, 8);
    },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

const xdg_wm_base_listener kWmBaseListener = {
    .ping = [](void*, xdg_wm_base* ABase, uint32_t ASerial) { xdg_wm_base_pong(ABase, ASerial); },
};

// The pointer: positions come in surface coordinates, which are units.
const wl_pointer_listener kPointerListener = {
    .enter = [](void* AData, wl_pointer*, uint32_t ASerial, wl_surface* ASurface, wl_fixed_t AX,
                wl_fixed_t AY) {
      auto& p = *static_cast<TImpl*>(AData);
      // Surfaces that are not a form's (libdecor's frame) are left to
      // their owner.
      p.PointerFocus = p.HostOf(ASurface);
      p.PointerSerial = ASerial;
      p.PointerX = static_cast<float>(wl_fixed_to_double(AX));
      p.PointerY = static_cast<float>(wl_fixed_to_double(AY));
      if (p.PointerFocus) p.SetCursor();
    },
    .leave = [](void* AData, wl_pointer*, uint32_t, wl_surface*) {
      auto& p = *static_cast<TImpl*>(AData);
      TWaylandFormHost* h = std::exchange(p.PointerFocus, nullptr);
      p.Buttons = 0;
      if (h) h->Form().MouseLeave();
    },
    .motion = [](void* AData, wl_pointer*, uint32_t, wl_fixed_t AX, wl_fixed_t AY) {
      auto& p = *static_cast<TImpl*>(AData);
      p.PointerX = static_cast<float>(wl_fixed_to_double(AX));
      p.PointerY = static_cast<float>(wl_fixed_to_double(AY));
      if (p.PointerFocus)
        p.PointerFocus->Form().MouseMove(ShiftFromWayland(p.Xkb.Modifiers(), p.Buttons), p.PointerX,
                                         p.PointerY);
    },
    .button = [](void* AData, wl_pointer*, uint32_t, uint32_t ATime, uint32_t AButton,
                 uint32_t AState) {
      auto& p = *static_cast<TImpl*>(AData);
      const auto button = ButtonFromLinux(AButton);
      if (!button || !p.PointerFocus) return;
      const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(*button));
      TForm& form = p.PointerFocus->Form();  // a handler may free it: nothing after the call
      if (AState == WL_POINTER_BUTTON_STATE_PRESSED) {
        p.Buttons |= bit;
        TShiftState shift = ShiftFromWayland(p.Xkb.Modifiers(), p.Buttons);
        const TPointF at{p.PointerX, p.PointerY};
        if (p.LastPressButton == static_cast<int>(*button) && ATime - p.LastPressTime <= 500 &&
            std::abs(at.X - p.LastPressAt.X) <= 4 && std::abs(at.Y - p.LastPressAt.Y) <= 4) {
          shift |= TShift::Double;
          p.LastPressButton = -1;  // a third press starts anew
        } else {
          p.LastPressButton = static_cast<int>(*button);
          p.LastPressTime = ATime;
          p.LastPressAt = at;
        }
        form.MouseDown(*button, shift, at.X, at.Y);
      } else {
        p.Buttons = static_cast<std::uint8_t>(p.Buttons & ~bit);
        form.MouseUp(*button, ShiftFromWayland(p.Xkb.Modifiers(), p.Buttons), p.PointerX, p.PointerY);
      }
    },
    .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
};

const wl_keyboard_listener kKeyboardListener = {
    .keymap = [](void* AData, wl_keyboard*, uint32_t AFormat, int32_t AFd, uint32_t ASize) {
      auto& p = *static_cast<TImpl*>(AData);
      if (AFormat == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && ASize > 0) {
        void* text = mmap(nullptr, ASize, PROT_READ, MAP_PRIVATE, AFd, 0);
        if (text != MAP_FAILED) {
          p.Xkb.SetKeymap(std::string_view(static_cast<const char*>(text), ASize));
          munmap(text, ASize);
        }
      }
      close(AFd);
    },
    .enter = [](void* AData, wl_keyboard*, uint32_t, wl_surface* ASurface, wl_array*) {
      auto& p = *static_cast<TImpl*>(AData);
      p.KeyboardFocus = p.HostOf(ASurface);
    },
    .leave = [](void* AData, wl_keyboard*, uint32_t, wl_surface*) {
      auto& p = *static_cast<TImpl*>(AData);
      p.KeyboardFocus = nullptr;
      p.StopRepeat();
      p.Xkb.ResetCompose();
    },
    .key = [](void* AData, wl_keyboard*, uint32_t, uint32_t, uint32_t AKey, uint32_t AState) {
      // XKB's key codes are the Linux ones plus 8.
      static_cast<TImpl*>(AData)->KeyEvent(AKey + 8, AState == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    .modifiers = [](void* AData, wl_keyboard*, uint32_t, uint32_t ADepressed, uint32_t ALatched,
                    uint32_t ALocked, uint32_t AGroup) {
      static_cast<TImpl*>(AData)->Xkb.SetModifiers(ADepressed, ALatched, ALocked, AGroup);
    },
    .repeat_info = [](void* AData, wl_keyboard*, int32_t ARate, int32_t ADelay) {
      auto& p = *static_cast<TImpl*>(AData);
      p.RepeatRate = std::max(0, ARate);
      p.RepeatDelay = std::max(0, ADelay);
    },
};

const wl_seat_listener kSeatListener = {
    .capabilities = [](void* AData, wl_seat* ASeat, uint32_t ACapabilities) {
      auto& p = *static_cast<TImpl*>(AData);
      const bool pointer = ACapabilities & WL_SEAT_CAPABILITY_POINTER;
      const bool keyboard = ACapabilities & WL_SEAT_CAPABILITY_KEYBOARD;
      if (pointer && !p.Pointer) {
        p.Pointer = wl_seat_get_pointer(ASeat);
        wl_pointer_add_listener(p.Pointer, &kPointerListener, &p);
      } else if (!pointer && p.Pointer) {
        wl_pointer_release(p.Pointer);
        p.Pointer = nullptr;
        p.PointerFocus = nullptr;
      }
      if (keyboard && !p.Keyboard) {
        p.Keyboard = wl_seat_get_keyboard(ASeat);
        wl_keyboard_add_listener(p.Keyboard, &kKeyboardListener, &p);
      } else if (!keyboard && p.Keyboard) {
        wl_keyboard_release(p.Keyboard);
        p.Keyboard = nullptr;
        p.KeyboardFocus = nullptr;
        p.StopRepeat();
      }
      p.SystemFocus = p.Keyboard != nullptr;
    },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_registry_listener kRegistryListener = {
    .global = [](void* AData, wl_registry* ARegistry, uint32_t AName, const char* AInterface,
                 uint32_t AVersion) {
      auto& p = *static_cast<TImpl*>(AData);
      const std::string_view name = AInterface;
      auto bind = [&](const wl_interface* AKind, uint32_t AMost) {
        return wl_registry_bind(ARegistry, AName, AKind, std::min(AVersion, AMost));
      };
      // Each bound at the newest version whose events are all listened to.
      if (name == wl_compositor_interface.name && AVersion >= 4) {
        p.Compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
      } else if (name == wl_shm_interface.name) {
        p.Shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
      } else if (name == xdg_wm_base_interface.name) {
        p.WmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 5));
        xdg_wm_base_add_listener(p.WmBase, &kWmBaseListener, &p);
      } else if (name == wp_viewporter_interface.name) {
        p.Viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
      } else if (name == wp_fractional_scale_manager_v1_interface.name) {
        p.FractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
            bind(&wp_fractional_scale_manager_v1_interface, 1));
      } else if (name == zxdg_decoration_manager_v1_interface.name) {
        p.DecorationManager = static_cast<zxdg_decoration_manager_v1*>(
            bind(&zxdg_decoration_manager_v1_interface, 1));
      } else if (name == wl_seat_interface.name && !p.Seat) {
        p.Seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        p.SeatName = AName;
        wl_seat_add_listener(p.Seat, &kSeatListener, &p);
      } else if (name == wl_output_interface.name && AVersion >= 2) {
        auto output = std::make_unique<TOutput>();
        output->Platform = &p;
        output->Name = AName;
        output->Output = static_cast<wl_output*>(bind(&wl_output_interface, 4));
        wl_output_add_listener(output->Output, &kOutputListener, output.get());
        p.Outputs.push_back(std::move(output));
      }
    },
    .global_remove = [](void* AData, wl_registry*, uint32_t AName) {
      auto& p = *static_cast<TImpl*>(AData);
      std::erase_if(p.Outputs, [AName](const std::unique_ptr<TOutput>& o) {
        if (o->Name != AName) return false;
        wl_output_destroy(o->Output);
        return true;
      });
      if (p.Seat && p.SeatName == AName) {
        if (p.Pointer) wl_pointer_release(p.Pointer);
        if (p.Keyboard) wl_keyboard_release(p.Keyboard);
        wl_seat_destroy(p.Seat);
        p.Pointer = nullptr;
        p.Keyboard = nullptr;
        p.Seat = nullptr;
        p.PointerFocus = nullptr;
        p.KeyboardFocus = nullptr;
        p.SystemFocus = false;
        p.StopRepeat();
      }
    },
};

libdecor_interface kDecorInterface = {
    // The compositor cannot serve libdecor: windows go on without its frame.
    .error = [](libdecor*, libdecor_error, const char*) {},
    .reserved0 = nullptr, .reserved1 = nullptr, .reserved2 = nullptr, .reserved3 = nullptr,
    .reserved4 = nullptr, .reserved5 = nullptr, .reserved6 = nullptr, .reserved7 = nullptr,
    .reserved8 = nullptr, .reserved9 = nullptr,
};

std::string WaylandDisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name ? name : "wayland-0";
}

}  // namespace

// ---------------------------------------------------------------- platform

TWaylandPlatform::TWaylandPlatform() : FImpl(std::make_unique<TImpl>(*this)) {
  TImpl& p = *FImpl;
  // 1. Connect and learn the compositor's globals: two round trips (the
  //    globals, then what the bound ones say of themselves: the outputs'
  //    scales and modes, the seat's devices). The fonts' configuration and
  //    caches are read meanwhile, on a thread of the painter's.
  ui::paint::BeginFontSetUp(TakeFirstWindowText());
  std::string failure;
  p.Display = wl_display_connect(nullptr);
  if (!p.Display) {
    failure = "no Wayland compositor at " + WaylandDisplayName() + ": " + std::strerror(errno);
  } else {
    p.Registry = wl_display_get_registry(p.Display);
    wl_registry_add_listener(p.Registry, &kRegistryListener, &p);
    if (wl_display_roundtrip(p.Display) < 0 || wl_display_roundtrip(p.Display) < 0)
      failure = "the Wayland compositor at " + WaylandDisplayName() + " closed the connection";
    else if (!p.Compositor)
      failure = "the Wayland compositor offers no wl_compositor of version 4 or later";
    else if (!p.Shm)
      failure = "the Wayland compositor offers no shared-memory buffers (wl_shm)";
    else if (!p.WmBase)
      failure = "the Wayland compositor offers no desktop windows (xdg_wm_base)";
  }
  ui::paint::EndFontSetUp();
  if (!failure.empty()) {
    FImpl.reset();  // its destructor disconnects
    throw ENoWaylandError(failure);
  }

  // 2. Waking the loop: from other threads, and from the quit signals.
  p.WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  GSignalWakeFd = p.WakeFd;
  GQuitSignalled = false;
  struct sigaction quit {};
  quit.sa_handler = &OnQuitSignal;
  sigemptyset(&quit.sa_mask);
  quit.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &quit, &p.PreviousTerm);
  sigaction(SIGINT, &quit, &p.PreviousInt);

  p.LoopThread = std::this_thread::get_id();
  p.Previous = Application().Platform();
  Application().SetPlatform(this);
  ui::paint::Install();
  p.Driver = std::make_unique<TFrameDriver>(
      TFrameDriver::THooks{[this] { return FImpl->RefreshPeriod(); }, [this] { WakeUp(); },
                           [this] {
                             if (OnFramePresented) OnFramePresented(Now());
                           }},
      Now());
}

TWaylandPlatform::~TWaylandPlatform() {
  if (!FImpl) return;
  TImpl& p = *FImpl;
  p.Driver->Stop();
  Application().DestroyForms();
  // Forms the application does not own may outlive the platform; their
  // windows may not outlive the connection.
  for (TWaylandFormHost* host : p.Hosts()) host->Detach();
  if (Application().Platform() == this) Application().SetPlatform(p.Previous);
  sigaction(SIGTERM, &p.PreviousTerm, nullptr);
  sigaction(SIGINT, &p.PreviousInt, nullptr);
  GSignalWakeFd = -1;
  if (p.WakeFd >= 0) close(p.WakeFd);
  p.WakeFd = -1;
  FImpl.reset();
  ui::paint::Shutdown();
}

TWaylandPlatform::TImpl::~TImpl() {
  // What libdecor made goes first, while the connection it runs on lives.
  if (DecorContext) Decor.Unref(DecorContext);
  Decor.Unload();
  if (CursorSurface) wl_surface_destroy(CursorSurface);
  if (CursorTheme) CursorLibrary.ThemeDestroy(CursorTheme);
  CursorLibrary.Unload();
  if (Pointer) wl_pointer_release(Pointer);
  if (Keyboard) wl_keyboard_release(Keyboard);
  if (Seat) wl_seat_destroy(Seat);
  for (auto& o : Outputs) wl_output_destroy(o->Output);
  Outputs.clear();
  if (DecorationManager) zxdg_decoration_manager_v1_destroy(DecorationManager);
  if (FractionalScale) wp_fractional_scale_manager_v1_destroy(FractionalScale);
  if (Viewporter) wp_viewporter_destroy(Viewporter);
  if (WmBase) xdg_wm_base_destroy(WmBase);
  if (Shm) wl_shm_destroy(Shm);
  if (Compositor) wl_compositor_destroy(Compositor);
  if (Registry) wl_registry_destroy(Registry);
  if (Display) {
    wl_display_flush(Display);
    wl_display_disconnect(Display);
  }
}

double TWaylandPlatform::Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double TWaylandPlatform::FrameRate() const { return 1.0 / FImpl->RefreshPeriod(); }

bool TWaylandPlatform::ReadPresentedFrame(const TForm& AForm, ui::paint::TBitmap& AFrame) const {
  for (TWaylandFormHost* h : FImpl->Hosts())
    if (&h->Form() == &AForm) return h->ReadPresented(AFrame);
  return false;
}

std::unique_ptr<IFormHost> TWaylandPlatform::CreateFormHost(TForm& AForm) {
  return std::make_unique<TWaylandFormHost>(*FImpl, AForm);
}

void TWaylandPlatform::WakeUp() {
  // On the loop's own thread the loop is not waiting: it looks at the
  // application and the timer again before it blocks.
  if (std::this_thread::get_id() == FImpl->LoopThread || FImpl->WakeFd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(FImpl->WakeFd, &one, sizeof(one));
}

void TWaylandPlatform::RunLoop() {
  FImpl->Driver->Run(*FImpl);
  // A connection that failed ends the loop: the program cannot go on.
  if (const int error = wl_display_get_error(FImpl->Display))
    throw std::runtime_error("the Wayland connection failed: " + std::string(std::strerror(error)));
}

// ---------------------------------------------------------------- loop parts

std::vector<TWaylandFormHost*> TWaylandPlatform::TImpl::Hosts() const {
  std::vector<TWaylandFormHost*> hosts;
  if (Driver)
    for (IFrameWindow* w : Driver->Windows()) hosts.push_back(static_cast<TWaylandFormHost*>(w));
  return hosts;
}

TWaylandFormHost* TWaylandPlatform::TImpl::HostOf(wl_surface* ASurface) const {
  for (TWaylandFormHost* h : Hosts())
    if (h->Surface() == ASurface) return h;
  return nullptr;
}

TForm* TWaylandPlatform::TImpl::KeyTarget() const {
  if (KeyboardFocus) return &KeyboardFocus->Form();
  return Screen().ActiveForm();
}

double TWaylandPlatform::TImpl::RefreshPeriod() const {
  const std::vector<TWaylandFormHost*> hosts = Hosts();
  int milliHz = hosts.empty() ? 0 : hosts.front()->RefreshMilliHz();
  if (milliHz <= 0 && !Outputs.empty()) milliHz = Outputs.front()->RefreshMilliHz;
  if (milliHz >= 24000 && milliHz <= 500000) return 1000.0 / milliHz;
  return 1.0 / 60;
}

void TWaylandPlatform::TImpl::OutputsChanged() {
  for (TWaylandFormHost* h : Hosts()) h->ScaleMayHaveChanged();
}

bool TWaylandPlatform::TImpl::WaitForEvents(double ADeadline) {
  // A held key repeats on a deadline of its own.
  if (RepeatKey) ADeadline = std::min(ADeadline, RepeatAt);
  // Events already read but not dispatched come first.
  if (wl_display_prepare_read(Display) != 0) return true;
  wl_display_flush(Display);
  int timeout = -1;
  if (std::isfinite(ADeadline))
    timeout = static_cast<int>(std::clamp(std::ceil((ADeadline - TWaylandPlatform::Now()) * 1000),
                                          0.0, 86400000.0));
  pollfd fds[2] = {{wl_display_get_fd(Display), POLLIN, 0}, {WakeFd, POLLIN, 0}};
  const int ready = poll(fds, 2, timeout);
  if (ready > 0 && (fds[0].revents & POLLIN)) wl_display_read_events(Display);
  else wl_display_cancel_read(Display);
  if (ready > 0 && (fds[1].revents & POLLIN)) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(WakeFd, &count, sizeof(count));
  }
  if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP)) && !(fds[0].revents & POLLIN))
    wl_display_dispatch_pending(Display);  // sets the display's error
  return ready > 0 || (RepeatKey && TWaylandPlatform::Now() >= RepeatAt);
}

void TWaylandPlatform::TImpl::DispatchEvents() {
  try {
    wl_display_dispatch_pending(Display);
    if (GQuitSignalled.exchange(false)) Application().Terminate();
    // The held key again, at the keyboard's rate.
    if (RepeatKey && RepeatRate > 0 && TWaylandPlatform::Now() >= RepeatAt) {
      const double period = 1.0 / RepeatRate;
      RepeatAt = std::max(RepeatAt + period, TWaylandPlatform::Now() - period);
      KeyEvent(RepeatKey, true);
    }
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
}

bool TWaylandPlatform::TImpl::EnsureDecor() {
  if (DecorContext) return true;
  if (DecorFailed) return false;
  DecorFailed = true;
  if (!Decor.Load()) return false;
  // Its frames draw with Cairo and Pango, as the painter does.
  ui::paint::SharedWithOtherLibraries();
  DecorContext = Decor.New(Display, &kDecorInterface);
  DecorFailed = DecorContext == nullptr;
  return DecorContext != nullptr;
}

void TWaylandPlatform::TImpl::SetCursor() {
  if (!Pointer || CursorFailed) return;
  // The arrow at the window's scale, from the user's theme.
  const int scale = std::max(1, static_cast<int>(std::ceil(PointerFocus->Scale())));
  if (!CursorTheme || CursorThemeScale != scale) {
    if (!CursorLibrary.Library && !CursorLibrary.Load()) {
      CursorFailed = true;
      return;
    }
    if (CursorTheme) CursorLibrary.ThemeDestroy(CursorTheme);
    int size = 24;
    if (const char* text = std::getenv("XCURSOR_SIZE"); text && std::atoi(text) > 0) size = std::atoi(text);
    CursorTheme = CursorLibrary.ThemeLoad(std::getenv("XCURSOR_THEME"), size * scale, Shm);
    CursorThemeScale = scale;
  }
  wl_cursor* cursor = CursorTheme ? CursorLibrary.GetCursor(CursorTheme, "left_ptr") : nullptr;
  if (!cursor && CursorTheme) cursor = CursorLibrary.GetCursor(CursorTheme, "default");
  if (!cursor || cursor->image_count == 0) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = CursorLibrary.ImageBuffer(image);
  if (!buffer) return;
  if (!CursorSurface) CursorSurface = wl_compositor_create_surface(Compositor);
  wl_surface_attach(CursorSurface, buffer, 0, 0);
  wl_surface_set_buffer_scale(CursorSurface, scale);
  wl_surface_damage_buffer(CursorSurface, 0, 0, static_cast<int32_t>(image->width),
                           static_cast<int32_t>(image->height));
  wl_surface_commit(CursorSurface);
  wl_pointer_set_cursor(Pointer, PointerSerial, CursorSurface,
                        static_cast<int32_t>(image->hotspot_x) / scale,
                        static_cast<int32_t>(image->hotspot_y) / scale);
}

void TWaylandPlatform::TImpl::KeyEvent(std::uint32_t AKeycode, bool ADown) {
  if (!Xkb.Ready()) return;
  TForm* form = KeyTarget();
  const TShiftState shift = ShiftFromWayland(Xkb.Modifiers(), Buttons);
  if (!ADown) {
    if (AKeycode == RepeatKey) StopRepeat();
    Driver->KeyUp(form, KeyFromKeysym(Xkb.Keysym(AKeycode)), shift);
    return;
  }
  const TXkbKeyboard::TPress press = Xkb.Press(AKeycode);
  if (AKeycode != RepeatKey) {
    StopRepeat();
    if (press.Repeats && RepeatRate > 0) {
      RepeatKey = AKeycode;
      RepeatAt = TWaylandPlatform::Now() + RepeatDelay / 1000.0;
    }
  }
  // The key, then its text, as the SDL host gets them.
  TWeakRef<TForm> target(form);  // the key's handlers may free the form
  Driver->KeyDown(form, KeyFromKeysym(press.Keysym), shift);
  if (!press.Text.empty()) Driver->Text(target.Get(), press.Text, shift);
}

}  // namespace ui::wayland
