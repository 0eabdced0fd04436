// Inside the Wayland host: what its parts share. The platform's state (the
// compositor's objects, the seat, the libraries loaded at run time), the
// form host each window is, and the outputs and buffers they hold. Only the
// host's own sources include this: it names Wayland, libdecor and the
// generated protocols' types, which stay out of WaylandPlatform.h.
//
//   WaylandPlatform.cpp   the public class, start-up and shut-down, the loop's parts
//   WaylandWindow.cpp     the form host: toplevel, buffers, painting, configure
//   WaylandListeners.cpp  the compositor's events: globals, outputs, seat, pointer, keyboard
//   WaylandLibraries.cpp  libdecor and the cursor library, loaded when first needed
#pragma once

#include <libdecor.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include "ui/core/FrameDriver.h"
#include "ui/wayland/WaylandPlatform.h"
#include "ui/wayland/Xkb.h"

namespace ui::wayland {

class TWaylandFormHost;

// ---------------------------------------------------------------- loaded libraries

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

  // Every call or none: false, and nothing held, where one is missing.
  bool Load();
  void Unload();
};

// The pointer's arrow, from the cursor theme (libwayland-cursor, loaded when
// the pointer first enters a window).
struct TCursorLibrary {
  void* Library = nullptr;
  decltype(&wl_cursor_theme_load) ThemeLoad = nullptr;
  decltype(&wl_cursor_theme_destroy) ThemeDestroy = nullptr;
  decltype(&wl_cursor_theme_get_cursor) GetCursor = nullptr;
  decltype(&wl_cursor_image_get_buffer) ImageBuffer = nullptr;

  bool Load();
  void Unload();
};

// ---------------------------------------------------------------- outputs and buffers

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

  ~TShmBuffer();
};

// ---------------------------------------------------------------- platform state

// The loop's steps are the frame driver's; this is the compositor's side of
// them.
struct TWaylandPlatform::TImpl final : IEventSource {
  TImpl() = default;
  ~TImpl() override;
  TImpl(const TImpl&) = delete;
  TImpl& operator=(const TImpl&) = delete;

  // The compositor's globals, bound as the registry announces them.
  void ListenToRegistry();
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
  TWaylandFormHost(TWaylandPlatform::TImpl& APlatform, TForm& AForm);
  ~TWaylandFormHost() override { Detach(); }
  TWaylandFormHost(const TWaylandFormHost&) = delete;
  TWaylandFormHost& operator=(const TWaylandFormHost&) = delete;

  // The platform goes away before this form: let go of the compositor's
  // objects while the connection lives.
  void Detach();

  wl_surface* Surface() const { return FSurface; }

  // IFrameWindow
  TForm& Form() const override { return FForm; }
  bool PaintFrame() override { return Paint(); }

  // IFormHost
  void Show() override;
  void Hide() override;
  // The loop looks at every form's dirty area before it waits.
  void Invalidate() override {}
  void CaptionChanged() override;
  void ClientSizeChanged() override;
  float Scale() const override { return FContentValid ? FScale : WantedScale(); }
  // Wayland tells a client nothing of where its windows are.
  TPointF ClientOrigin() const override { return {0, 0}; }

  // Device pixels per unit the next frame is painted at.
  float WantedScale() const;
  void ScaleMayHaveChanged();
  // Hz of the output this window is on, 0 when unknown.
  int RefreshMilliHz() const;

  // Paints what changed into a free buffer and commits it. Returns whether
  // a frame reached the compositor.
  bool Paint();
  // The pixels of the buffer last committed; false before the first.
  bool ReadPresented(ui::paint::TBitmap& AFrame) const;

 private:
  // The compositor's and libdecor's events for this window.
  struct TListeners;

  static constexpr std::size_t kMaxBuffers = 3;

  TShmBuffer* NewBuffer(int AWidth, int AHeight);
  void Released(TShmBuffer* ABuffer);
  // Whether AOutput is one this window is on; every output is, before the
  // window is on any, so that the first frame is right.
  bool OnOutput(const TOutput& AOutput) const;

  // The toplevel: the compositor's decorations, libdecor's, or none.
  void MakeToplevel();
  void DestroyToplevel();
  void SetSizeLimits();
  void Configured(int AWidth, int AHeight);
  void ActiveState(bool AActive);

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
};

}  // namespace ui::wayland
