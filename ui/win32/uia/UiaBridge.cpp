// The user-interface thread's side of the provider: it answers WM_GETOBJECT,
// publishes snapshots and raises the events between them (see UiaBridge.h).
#include "ui/win32/uia/UiaBridge.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ui/core/Application.h"
#include "ui/core/Form.h"
#include "ui/win32/Win32Dpi.h"
#include "ui/win32/uia/UiaImpl.h"

namespace ui::uia {

// ---------------------------------------------------------------- the library

namespace {

const TUiaCore* GTestCore = nullptr;

template <class F>
bool Resolve(HMODULE AModule, const char* AName, F& AFunction) {
  AFunction = win32::ModuleFunction<F>(AModule, AName);
  return AFunction != nullptr;
}

}  // namespace

const TUiaCore* LoadUiaCore() {
  if (GTestCore) return GTestCore;
  static const TUiaCore* const core = []() -> const TUiaCore* {
    // Loaded for good: UI Automation's own threads may run in it until the
    // process ends.
    HMODULE module = LoadLibraryW(L"uiautomationcore.dll");
    if (!module) return nullptr;
    static TUiaCore table{};
    const bool complete =
        Resolve(module, "UiaReturnRawElementProvider", table.ReturnRawElementProvider) &&
        Resolve(module, "UiaHostProviderFromHwnd", table.HostProviderFromHwnd) &&
        Resolve(module, "UiaRaiseAutomationEvent", table.RaiseAutomationEvent) &&
        Resolve(module, "UiaRaiseAutomationPropertyChangedEvent",
                table.RaiseAutomationPropertyChangedEvent) &&
        Resolve(module, "UiaRaiseStructureChangedEvent", table.RaiseStructureChangedEvent) &&
        Resolve(module, "UiaClientsAreListening", table.ClientsAreListening);
    return complete ? &table : nullptr;
  }();
  return core;
}

void SetUiaCoreForTesting(const TUiaCore* ACore) { GTestCore = ACore; }

// ---------------------------------------------------------------- published state

double TWindowPlace::ScaleNow(const TAccessibleNode& ANode) const {
  // Windows 10's; on Windows 7 the scale the snapshot was taken at.
  const auto getDpi = win32::Dpi().GetDpiForWindow;
  const UINT dpi = getDpi && Window ? getDpi(Window) : 0;
  return dpi ? dpi / static_cast<double>(win32::kDefaultDpi) : ANode.WindowScale;
}

std::uint32_t TPublished::FormOf(std::uint32_t AId) const {
  for (const TAccessibleNode* n = Find(AId); n && n->Id != kApplicationNode; n = Find(n->Parent))
    if (n->Parent == kApplicationNode) return n->Id;
  return 0;
}

const TWindowPlace* TPublished::WindowOf(std::uint32_t AId) const {
  auto it = Windows.find(FormOf(AId));
  return it == Windows.end() ? nullptr : &it->second;
}

UiaRect TPublished::ScreenRect(const TAccessibleNode& ANode) const {
  const TWindowPlace* place = WindowOf(ANode.Id);
  if (!place || !place->Window) return {0, 0, 0, 0};
  // The window's client area where it is now: it may have moved since.
  POINT origin{0, 0};
  ClientToScreen(place->Window, &origin);
  const double s = place->ScaleNow(ANode);
  return {origin.x + ANode.Bounds.Left * s, origin.y + ANode.Bounds.Top * s,
          ANode.Bounds.Width() * s, ANode.Bounds.Height() * s};
}

std::uint32_t TPublished::FocusIn(std::uint32_t AForm) const {
  for (const TAccessibleNode& n : Snapshot.Nodes())
    if ((n.States & TAccessibleState::Focused) && n.Id != AForm && FormOf(n.Id) == AForm)
      return n.Id;
  return 0;
}

// ---------------------------------------------------------------- public face

TUiaBridge::TUiaBridge(win32::TWin32Platform& APlatform)
    : FImpl(std::make_shared<TImpl>(APlatform)) {
  APlatform.SetAccessibleObjects(FImpl.get());
}

TUiaBridge::~TUiaBridge() {
  // The windows' requests go back to Windows first, so that none can start
  // the bridge again while it stops.
  if (FImpl->Platform.AccessibleObjects() == FImpl.get())
    FImpl->Platform.SetAccessibleObjects(nullptr);
  FImpl->Stop();
}

bool TUiaBridge::Serving() const { return FImpl->Core != nullptr; }

ComPtr<IRawElementProviderSimple> RootProviderOf(TUiaBridge& ABridge, const TForm& AForm) {
  return ABridge.Impl().Start() ? ABridge.Impl().RootProvider(AForm) : nullptr;
}

// ---------------------------------------------------------------- UI thread

bool TUiaBridge::TImpl::ObjectRequested(TForm& AForm, HWND__* AWindow, std::uintptr_t AWParam,
                                        std::intptr_t ALParam, std::intptr_t& AResult) {
  // UI Automation's request only; Active Accessibility's keep Windows'
  // answer.
  if (static_cast<long>(ALParam) != UiaRootObjectId || !Start()) return false;
  ComPtr<IRawElementProviderSimple> root = RootProvider(AForm);
  if (!root) return false;
  AResult = Core->ReturnRawElementProvider(AWindow, AWParam, ALParam, root.Get());
  if (std::find(Served.begin(), Served.end(), AWindow) == Served.end()) Served.push_back(AWindow);
  return true;
}

void TUiaBridge::TImpl::WindowDestroying(HWND__* AWindow) {
  auto it = std::find(Served.begin(), Served.end(), AWindow);
  if (it == Served.end()) return;
  Served.erase(it);
  // UI Automation lets go of the window's provider.
  Core->ReturnRawElementProvider(AWindow, 0, 0, nullptr);
}

bool TUiaBridge::TImpl::Start() {
  if (Core) return true;
  // A system without UI Automation is asked once: LoadUiaCore remembers.
  Core = LoadUiaCore();
  if (!Core) return false;
  Shared = std::make_shared<TShared>();
  Shared->Core = Core;
  Shared->Bridge = weak_from_this();
  Published = std::make_shared<const TPublished>();
  SetAccessibilityListener(this);
  // The first description raises nothing: no client knew the tree before.
  Publish();
  return true;
}

void TUiaBridge::TImpl::Stop() {
  // Cleared first: work queued for the bridge finds it stopping and is
  // dropped.
  const TUiaCore* core = std::exchange(Core, nullptr);
  if (!core) return;
  if (AccessibilityListener() == this) SetAccessibilityListener(nullptr);
  // Providers still held answer that their element is gone.
  Shared->SetCurrent(nullptr);
  for (HWND window : std::exchange(Served, {})) core->ReturnRawElementProvider(window, 0, 0, nullptr);
  Published.reset();
  Controls.clear();
}

void TUiaBridge::TImpl::AccessibleChanged(TControl&, TAccessibleChange) {
  // Many changes come together (a dialog builds dozens of elements): one
  // snapshot for all of them, after the handler that made them.
  if (PublishQueued) return;
  PublishQueued = true;
  std::weak_ptr<TImpl> self = weak_from_this();
  Application().Queue([self] {
    if (auto impl = self.lock()) {
      impl->PublishQueued = false;
      if (impl->Core) impl->Publish();
    }
  });
}

void TUiaBridge::TImpl::Publish() {
  auto next = std::make_shared<TPublished>();
  next->Snapshot = access::BuildSnapshot(std::string(), Controls);
  if (const TAccessibleNode* app = next->Find(kApplicationNode))
    for (std::uint32_t formNode : app->Children) {
      auto it = Controls.find(formNode);
      auto* form = it == Controls.end() ? nullptr : dynamic_cast<TForm*>(it->second.Get());
      if (!form) continue;
      next->Windows[formNode] = {Platform.WindowOf(*form)};
    }
  const bool first = Published->Snapshot.Nodes().empty();
  std::shared_ptr<const TPublished> previous = std::exchange(Published, next);
  // The snapshot first: a client that hears an event finds what it names.
  Shared->SetCurrent(next);
  if (first) return;
  const std::vector<TAccessibleEvent> events = access::DiffSnapshots(previous->Snapshot, next->Snapshot);
  if (!events.empty()) Raise(events, *previous, *next);
}

ComPtr<IRawElementProviderSimple> TUiaBridge::TImpl::RootProvider(const TForm& AForm) {
  const std::uint32_t id = AccessibleId(AForm);
  // A form shown since the last snapshot is described now.
  if (!Published->Windows.count(id)) Publish();
  if (!Published->Windows.count(id)) return nullptr;
  return MakeProvider(Shared, id);
}

void TUiaBridge::TImpl::Act(const std::shared_ptr<TShared>& AShared, std::uint32_t ANode,
                            void (*AWork)(TImpl&, std::uint32_t, TControl&)) {
  std::weak_ptr<TImpl> bridge = AShared->Bridge;
  Application().Queue([bridge, ANode, AWork] {
    auto self = bridge.lock();
    if (!self || !self->Core) return;  // gone, or stopped: the work is dropped
    auto it = self->Controls.find(ANode);
    if (TControl* control = it == self->Controls.end() ? nullptr : it->second.Get())
      AWork(*self, ANode, *control);
  });
}

// ---------------------------------------------------------------- events

void TUiaBridge::TImpl::Raise(const std::vector<TAccessibleEvent>& AEvents, const TPublished& AOld,
                              const TPublished& ANew) {
  if (!Core->ClientsAreListening()) return;
  auto changed = [this](std::uint32_t ANode, PROPERTYID AProperty, VARIANT AWas, VARIANT AIs) {
    Core->RaiseAutomationPropertyChangedEvent(MakeProvider(Shared, ANode).Get(), AProperty, AWas,
                                              AIs);
    VariantClear(&AWas);
    VariantClear(&AIs);
  };
  auto structure = [this](std::uint32_t ASource, StructureChangeType AType, std::uint32_t AChild) {
    int id[2] = {UiaAppendRuntimeId, static_cast<int>(AChild)};
    Core->RaiseStructureChangedEvent(MakeProvider(Shared, ASource).Get(), AType, id, 2);
  };
  auto event = [this](std::uint32_t ANode, EVENTID AEvent) {
    Core->RaiseAutomationEvent(MakeProvider(Shared, ANode).Get(), AEvent);
  };
  using TKind = TAccessibleEvent::TKind;
  for (const TAccessibleEvent& e : AEvents) {
    const TAccessibleNode* now = ANew.Find(e.Source);
    const TAccessibleNode* before = AOld.Find(e.Source);
    switch (e.Kind) {
      // A child that comes says so itself; a child that goes, its parent.
      case TKind::ChildAdded: structure(e.Child, StructureChangeType_ChildAdded, e.Child); break;
      case TKind::ChildRemoved: structure(e.Source, StructureChangeType_ChildRemoved, e.Child); break;
      case TKind::NameChanged:
        if (now && before)
          changed(e.Source, UIA_NamePropertyId, TextVariant(before->Name), TextVariant(now->Name));
        break;
      case TKind::DescriptionChanged:
        if (now && before)
          changed(e.Source, UIA_HelpTextPropertyId, TextVariant(before->Description),
                  TextVariant(now->Description));
        break;
      case TKind::StateChanged: {
        const TAccessibleNode* node = now ? now : before;
        if (!node) break;
        if (e.State == TAccessibleState::Focused) {
          // The focus moving, within a window that has the desktop's focus.
          if (const TAccessibleNode* form = ANew.Find(ANew.FormOf(e.Source));
              e.On && now && form && (form->States & TAccessibleState::Active))
            event(e.Source, UIA_AutomationFocusChangedEventId);
        } else if (e.State == TAccessibleState::Showing && IsDialogLike(*node)) {
          // A dialog opening or closing is a window to UI Automation; an
          // alert's contents are announced at once.
          event(e.Source, e.On ? UIA_Window_WindowOpenedEventId : UIA_Window_WindowClosedEventId);
          if (e.On && node->Role == TAccessibleRole::Alert) event(e.Source, UIA_SystemAlertEventId);
        } else if (!now || !before) {
          // A node that came or went: its structure event said so.
        } else if (e.State == TAccessibleState::Showing) {
          changed(e.Source, UIA_IsOffscreenPropertyId, BoolVariant(e.On), BoolVariant(!e.On));
        } else if (e.State == TAccessibleState::Enabled) {
          changed(e.Source, UIA_IsEnabledPropertyId, BoolVariant(!e.On), BoolVariant(e.On));
        } else if (e.State == TAccessibleState::Focusable) {
          changed(e.Source, UIA_IsKeyboardFocusablePropertyId, BoolVariant(!e.On), BoolVariant(e.On));
        }
        break;
      }
      case TKind::WindowActivated:
      case TKind::WindowDeactivated:
        break;  // Windows itself says when a top-level window is activated
    }
  }
}

}  // namespace ui::uia
