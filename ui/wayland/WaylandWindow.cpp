// The form host: each form's window on the compositor. Its toplevel (with
// the compositor's decorations, libdecor's, or none), the shared-memory
// buffers the painter draws into, the scale it paints at, and the
// configure events the form follows.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <string>

#include "ui/core/DesktopScale.h"
#include "ui/core/Utf.h"
#include "ui/wayland/WaylandHost.h"

namespace ui::wayland {

namespace {

// A form's size in the compositor's surface coordinates, which are units:
// whole ones, rounded down (a hair's tolerance aside) so that the form
// covers every pixel of its window.
int Logical(float AUnits) {
  return std::max(1, static_cast<int>(std::floor(AUnits + 0.01f)));
}

}  // namespace

TShmBuffer::~TShmBuffer() {
  if (Buffer) wl_buffer_destroy(Buffer);
  if (Pixels) munmap(Pixels, Bytes);
}

// ---------------------------------------------------------------- listeners

struct TWaylandFormHost::TListeners {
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

// ---------------------------------------------------------------- form host

TWaylandFormHost::TWaylandFormHost(TWaylandPlatform::TImpl& APlatform, TForm& AForm)
    : FPlatform(&APlatform), FForm(AForm) {
  FSurface = wl_compositor_create_surface(FPlatform->Compositor);
  if (!FSurface) throw std::runtime_error("wl_compositor.create_surface failed");
  wl_surface_add_listener(FSurface, &TListeners::kSurfaceListener, this);
  if (FPlatform->Viewporter) FViewport = wp_viewporter_get_viewport(FPlatform->Viewporter, FSurface);
  if (FPlatform->FractionalScale && FViewport) {
    FFractional = wp_fractional_scale_manager_v1_get_fractional_scale(FPlatform->FractionalScale,
                                                                        FSurface);
    wp_fractional_scale_v1_add_listener(FFractional, &TListeners::kFractionalListener, this);
  }
  FPlatform->Driver->AddWindow(*this);
}

void TWaylandFormHost::Detach() {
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

void TWaylandFormHost::Show() {
  if (!FPlatform || FToplevelMade) return;
  MakeToplevel();
  if (!FPlatform->SystemFocus) FForm.Activate();
}

void TWaylandFormHost::Hide() {
  if (!FPlatform || !FToplevelMade) return;
  DestroyToplevel();
  // A surface without a buffer is unmapped; a later Show maps it anew.
  wl_surface_attach(FSurface, nullptr, 0, 0);
  wl_surface_commit(FSurface);
  for (auto& b : FBuffers) b->Whole = true;
}

void TWaylandFormHost::CaptionChanged() {
  const std::string title = Utf16ToUtf8(FForm.Caption());
  if (FDecorFrame) FPlatform->Decor.SetTitle(FDecorFrame, title.c_str());
  else if (FToplevel) xdg_toplevel_set_title(FToplevel, title.c_str());
}

void TWaylandFormHost::ClientSizeChanged() {
  if (FSyncingSize) return;
  SetSizeLimits();
  FContentValid = false;
}

// ---------------------------------------------------------------- scale

bool TWaylandFormHost::OnOutput(const TOutput& AOutput) const {
  return FEntered.empty() || std::find(FEntered.begin(), FEntered.end(), AOutput.Output) != FEntered.end();
}

// Device pixels per unit the next frame is painted at: LUMORA_SCALE,
// else the compositor's fractional scale for this surface, else the
// largest whole scale of the outputs it is on.
float TWaylandFormHost::WantedScale() const {
  if (const auto scale = ScaleOverride()) return *scale;
  if (FFractionalScale > 0) return FFractionalScale;
  int whole = 0;
  for (const auto& o : FPlatform->Outputs)
    if (OnOutput(*o)) whole = std::max(whole, o->Scale);
  return static_cast<float>(std::max(1, whole));
}

void TWaylandFormHost::ScaleMayHaveChanged() {
  if (!FContentValid || WantedScale() == FScale) return;
  FContentValid = false;
  NotifyAccessible(FForm, TAccessibleChange::Bounds);
}

int TWaylandFormHost::RefreshMilliHz() const {
  for (const auto& o : FPlatform->Outputs)
    if (OnOutput(*o) && o->RefreshMilliHz > 0) return o->RefreshMilliHz;
  return 0;
}

// ---------------------------------------------------------------- painting

// Paints what changed (everything when the buffer is new) into a free
// buffer and commits it with that area as damage. Returns whether a
// frame reached the compositor.
bool TWaylandFormHost::Paint() {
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

bool TWaylandFormHost::ReadPresented(ui::paint::TBitmap& AFrame) const {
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

TShmBuffer* TWaylandFormHost::NewBuffer(int AWidth, int AHeight) {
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
  wl_buffer_add_listener(b->Buffer, &TListeners::kBufferListener, b.get());
  FBuffers.push_back(std::move(b));
  return FBuffers.back().get();
}

void TWaylandFormHost::Released(TShmBuffer* ABuffer) {
  ABuffer->Busy = false;
  // One of a size gone by: not kept.
  if (ABuffer->Width != FWidth || ABuffer->Height != FHeight) {
    if (FPresented == ABuffer) FPresented = nullptr;
    std::erase_if(FBuffers, [ABuffer](const std::unique_ptr<TShmBuffer>& b) { return b.get() == ABuffer; });
  }
}

// ---------------------------------------------------------------- toplevel

void TWaylandFormHost::MakeToplevel() {
  FToplevelMade = true;
  FConfigured = false;
  const std::string title = Utf16ToUtf8(FForm.Caption());
  const char* appId = program_invocation_short_name;
  if (!FPlatform->DecorationManager && FPlatform->EnsureDecor()) {
    FDecorFrame = FPlatform->Decor.Decorate(FPlatform->DecorContext, FSurface,
                                            &TListeners::kFrameInterface, this);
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
  xdg_surface_add_listener(FXdgSurface, &TListeners::kXdgSurfaceListener, this);
  FToplevel = xdg_surface_get_toplevel(FXdgSurface);
  xdg_toplevel_add_listener(FToplevel, &TListeners::kToplevelListener, this);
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

void TWaylandFormHost::DestroyToplevel() {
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

void TWaylandFormHost::SetSizeLimits() {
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
void TWaylandFormHost::Configured(int AWidth, int AHeight) {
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
void TWaylandFormHost::ActiveState(bool AActive) {
  if (FPlatform->SystemFocus && AActive != FForm.Active()) {
    if (AActive) FForm.Activate();
    else FForm.Deactivate();
  }
}

}  // namespace ui::wayland
