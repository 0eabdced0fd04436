// The Win32 host: native windows for forms, the message loop and frame
// pacing. A program makes one TWin32Platform in its entry point before
// Application().Initialize() and keeps it until after Application().Run()
// returns:
//
//   int __stdcall wWinMain(HINSTANCE__*, HINSTANCE__*, wchar_t*, int) {
//     ui::win32::TWin32Platform platform;
//     ui::Application().Initialize();
//     ...CreateForm...
//     ui::Application().Run();
//   }
//
// No Windows type appears here beyond the window handle's own tag (for a
// screen-reader bridge); everything Win32 lives in the implementation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "ui/core/Application.h"

struct HWND__;

namespace ui::win32 {

/// What a screen-reader bridge gives the host: the answer to Windows'
/// request for a window's accessible object (WM_GETOBJECT), on the
/// user-interface thread, and word of a form's window going away.
class IWin32AccessibleObjects {
 public:
  virtual ~IWin32AccessibleObjects() = default;
  // Whether it answered; AResult is then the message's result. Never throws.
  virtual bool ObjectRequested(TForm& AForm, HWND__* AWindow, std::uintptr_t AWParam,
                               std::intptr_t ALParam, std::intptr_t& AResult) = 0;
  // The window is about to be destroyed.
  virtual void WindowDestroying(HWND__* AWindow) = 0;
};

/// The Win32 platform: a native window per form, the message loop, frame
/// pacing. See the file's description for its place in the entry point.
class TWin32Platform : public IPlatform {
 public:
  // Makes the process per-monitor DPI aware (when its manifest did not),
  // registers the window class, installs itself as the application's
  // platform, offers the desktop's motion preference (Windows' "animate
  // controls and elements inside windows") as a platform service and
  // installs the painter. Throws std::runtime_error when Windows refuses.
  TWin32Platform();
  // Frees the application's forms, destroys the windows, then shuts the
  // painter down.
  ~TWin32Platform() override;
  TWin32Platform(const TWin32Platform&) = delete;
  TWin32Platform& operator=(const TWin32Platform&) = delete;

  // Monotonic time in seconds, the clock the animation timer is fed from.
  static double Now();
  // Frames per second the loop paces animations at (the display's refresh
  // rate, 60 when it is unknown).
  double FrameRate() const;

  // Called after each frame reaches a window, with the time it was
  // presented. For probes that measure pacing; nothing of the layer needs it.
  std::function<void(double PresentedAt)> OnFramePresented;

  // The window of a form this platform hosts, or null.
  HWND__* WindowOf(const TForm& AForm) const;
  // The bridge that answers WM_GETOBJECT (null: none, Windows' default
  // answer). Set and cleared on the user-interface thread.
  void SetAccessibleObjects(IWin32AccessibleObjects* AObjects);
  IWin32AccessibleObjects* AccessibleObjects() const;

  // IPlatform
  std::unique_ptr<IFormHost> CreateFormHost(TForm& AForm) override;
  void RunLoop() override;
  void WakeUp() override;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

/// Tells the user why the program could not start: on standard error when the
/// program has one (started from a console or a script), otherwise in a
/// message box, since a windowed program started from the desktop has no
/// other place to say it.
void ShowStartupError(std::u16string_view ATitle, std::string_view AMessage);

}  // namespace ui::win32
