// Windows' accessibility for the layer: screen readers (Narrator, NVDA,
// JAWS) reach the forms over UI Automation, as a server-side provider
// answering each form window's WM_GETOBJECT. No Windows type appears here.
//
// A program makes one bridge after its platform and lets it go before it:
//
//   ui::win32::TWin32Platform platform;
//   ui::uia::TUiaBridge accessibility(platform);
//   ...CreateForm...
//   ui::Application().Run();
//
// What it costs: nothing until a client first asks a window for its
// provider; only then is uiautomationcore.dll loaded and the form tree
// described. A program nobody reads loads no part of UI Automation.
//
// Threads. UI Automation calls providers on threads of its own. Every
// provider answers from the latest snapshot of the accessible tree
// (ui/access), which the user-interface thread, told of changes by the
// core's accessibility listener, rebuilds once per pass of its loop and
// swaps in under a lock; a provider never touches a control. The events
// that lead from one snapshot to the next are raised on the user-interface
// thread, while clients listen. Actions a client asks for (Invoke, focus)
// go the other way: queued work on the user-interface thread
// (Application().Queue, which wakes its loop), looked up there by id
// through weak references, so a control gone in the meantime is simply
// not pressed.
#pragma once

#include <memory>

namespace ui::win32 {
class TWin32Platform;
}

namespace ui::uia {

/// The UI Automation provider of every form window APlatform hosts. One
/// per program, made after the platform and freed before it.
class TUiaBridge {
 public:
  explicit TUiaBridge(win32::TWin32Platform& APlatform);
  // Tells UI Automation the windows' providers are gone; providers clients
  // still hold answer that their element is no longer available.
  ~TUiaBridge();
  TUiaBridge(const TUiaBridge&) = delete;
  TUiaBridge& operator=(const TUiaBridge&) = delete;

  // Whether a client has asked for a provider (and UI Automation is there).
  bool Serving() const;

  struct TImpl;
  TImpl& Impl() const { return *FImpl; }

 private:
  std::shared_ptr<TImpl> FImpl;
};

}  // namespace ui::uia
