// Inside the UI Automation provider: what the user-interface thread and the
// providers share, and the pieces each side uses. Only the provider's own
// sources and its tests include this.
#pragma once

#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/access/AccessibleSnapshot.h"
#include "ui/core/Accessibility.h"
#include "ui/win32/Win32Platform.h"
#include "ui/win32/uia/UiaApi.h"
#include "ui/win32/uia/UiaBridge.h"

namespace ui::uia {

using Microsoft::WRL::ComPtr;
using access::kApplicationNode;
using access::TAccessibleEvent;
using access::TAccessibleNode;
using access::TAccessibleSnapshot;

// Where a form's window is: UI Automation speaks in screen pixels, the
// snapshot in units of the form.
struct TWindowPlace {
  HWND Window = nullptr;
  // Device pixels per unit now: the window may have moved to a monitor of
  // another scale since (a form keeps its size in units). Where Windows
  // keeps no scale per window, ANode's (one of this window's) as published.
  double ScaleNow(const TAccessibleNode& ANode) const;
};

// One published state of the tree: the snapshot and its windows.
struct TPublished {
  TAccessibleSnapshot Snapshot;
  std::unordered_map<std::uint32_t, TWindowPlace> Windows;  // by form node

  const TAccessibleNode* Find(std::uint32_t AId) const { return Snapshot.Find(AId); }
  // The form node AId lies in (itself for a form), or 0.
  std::uint32_t FormOf(std::uint32_t AId) const;
  const TWindowPlace* WindowOf(std::uint32_t AId) const;
  // The node's bounds in screen pixels, from where its window is now.
  UiaRect ScreenRect(const TAccessibleNode& ANode) const;
  // The node that has the keyboard focus in AForm's window, 0 for none.
  std::uint32_t FocusIn(std::uint32_t AForm) const;
};

// What the providers share with the bridge; it outlives the bridge while
// clients hold providers.
struct TShared {
  const TUiaCore* Core = nullptr;
  // Locked only on the user-interface thread (in work queued there).
  std::weak_ptr<TUiaBridge::TImpl> Bridge;

  // The latest state, or null once the bridge stopped.
  std::shared_ptr<const TPublished> Current() const {
    std::lock_guard<std::mutex> lock(Lock);
    return Published;
  }
  void SetCurrent(std::shared_ptr<const TPublished> APublished) {
    std::lock_guard<std::mutex> lock(Lock);
    Published = std::move(APublished);
  }

 private:
  mutable std::mutex Lock;
  std::shared_ptr<const TPublished> Published;  // guarded by Lock
};

// Values as UI Automation's properties carry them.
VARIANT BoolVariant(bool AValue);
VARIANT TextVariant(const std::string& AUtf8);
// A dialog or an alert: a window to UI Automation, inside the form's.
inline bool IsDialogLike(const TAccessibleNode& ANode) {
  return ANode.Role == TAccessibleRole::Dialog || ANode.Role == TAccessibleRole::Alert;
}

// The provider of node ANode (every node serves the simple and fragment
// interfaces, a form's the fragment root's too, a button's the Invoke
// pattern). Made fresh each time: UI Automation tells elements apart by
// their runtime identifiers, never by the objects.
ComPtr<IRawElementProviderSimple> MakeProvider(const std::shared_ptr<TShared>& AShared,
                                               std::uint32_t ANode);
// {UiaAppendRuntimeId, ANode}: unique in the window, never reused.
SAFEARRAY* RuntimeId(std::uint32_t ANode);

struct TUiaBridge::TImpl final : IAccessibilityListener,
                                 win32::IWin32AccessibleObjects,
                                 std::enable_shared_from_this<TUiaBridge::TImpl> {
  // Stopped by TUiaBridge's destructor, which holds the only reference
  // that outlives the user-interface thread's work.
  explicit TImpl(win32::TWin32Platform& APlatform) : Platform(APlatform) {}

  // IWin32AccessibleObjects
  bool ObjectRequested(TForm& AForm, HWND__* AWindow, std::uintptr_t AWParam,
                       std::intptr_t ALParam, std::intptr_t& AResult) override;
  void WindowDestroying(HWND__* AWindow) override;
  // IAccessibilityListener
  void AccessibleChanged(TControl& ASource, TAccessibleChange AChange) override;

  // Loads UI Automation, describes the forms and follows their changes;
  // false where the system has no UI Automation.
  bool Start();
  void Stop();
  void Publish();
  // The events from AOld to ANew, while clients listen.
  void Raise(const std::vector<TAccessibleEvent>& AEvents, const TPublished& AOld,
             const TPublished& ANew);
  // The provider of AForm's window, its tree published first.
  ComPtr<IRawElementProviderSimple> RootProvider(const TForm& AForm);
  // Runs AWork on the control behind ANode, on the user-interface thread;
  // callable from any thread. A control gone by then is left alone.
  static void Act(const std::shared_ptr<TShared>& AShared, std::uint32_t ANode,
                  void (*AWork)(TImpl&, std::uint32_t, TControl&));

  win32::TWin32Platform& Platform;
  const TUiaCore* Core = nullptr;  // set while started
  std::shared_ptr<TShared> Shared;
  std::shared_ptr<const TPublished> Published;  // the user-interface thread's reference
  std::unordered_map<std::uint32_t, TWeakRef<TControl>> Controls;
  std::vector<HWND> Served;  // windows whose provider UI Automation holds
  bool PublishQueued = false;
};

// For tests: the provider of AForm's window, as WM_GETOBJECT would give
// it to UI Automation (the bridge starts first, as it does then).
ComPtr<IRawElementProviderSimple> RootProviderOf(TUiaBridge& ABridge, const TForm& AForm);

}  // namespace ui::uia
