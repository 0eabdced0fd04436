// The providers UI Automation calls, on threads of its own: each answers
// from the latest published snapshot and never touches a control (see
// UiaBridge.h). A node gone from the snapshot (a dialog disposed) answers
// that its element is no longer available.
#include <atomic>
#include <cmath>
#include <string>

#include "ui/core/Utf.h"
#include "ui/win32/uia/UiaImpl.h"

namespace ui::uia {

namespace {

constexpr HRESULT kGone = static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE);
constexpr HRESULT kNotEnabled = static_cast<HRESULT>(UIA_E_ELEMENTNOTENABLED);

CONTROLTYPEID ControlType(TAccessibleRole ARole) {
  switch (ARole) {
    case TAccessibleRole::Frame:
    case TAccessibleRole::Dialog:
    case TAccessibleRole::Alert: return UIA_WindowControlTypeId;
    case TAccessibleRole::PushButton: return UIA_ButtonControlTypeId;
    case TAccessibleRole::Label: return UIA_TextControlTypeId;
    case TAccessibleRole::Panel: return UIA_PaneControlTypeId;
    case TAccessibleRole::Image: return UIA_ImageControlTypeId;
    case TAccessibleRole::None: break;
  }
  return UIA_CustomControlTypeId;
}

// A COM object ends in its own Release, never through an interface
// pointer's destructor: the interfaces have none of their own.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif
class TNodeProvider final : public IRawElementProviderSimple,
                            public IRawElementProviderFragment,
                            public IRawElementProviderFragmentRoot,
                            public IInvokeProvider {
 public:
  // A fresh provider of ANode, its one reference the caller's; a form's
  // (as APublished has it) is its window's fragment root.
  static TNodeProvider* Make(const std::shared_ptr<TShared>& AShared, std::uint32_t ANode,
                             const TPublished* APublished) {
    const bool root = APublished && APublished->FormOf(ANode) == ANode;
    auto* p = new TNodeProvider(AShared, ANode, root);
    p->AddRef();
    return p;
  }
  TNodeProvider(const TNodeProvider&) = delete;
  TNodeProvider& operator=(const TNodeProvider&) = delete;

  // ---- IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID AIid, void** AOut) override {
    if (!AOut) return E_POINTER;
    *AOut = nullptr;
    if (AIid == __uuidof(IUnknown) || AIid == __uuidof(IRawElementProviderSimple))
      *AOut = static_cast<IRawElementProviderSimple*>(this);
    else if (AIid == __uuidof(IRawElementProviderFragment))
      *AOut = static_cast<IRawElementProviderFragment*>(this);
    else if (AIid == __uuidof(IRawElementProviderFragmentRoot) && FIsRoot)
      *AOut = static_cast<IRawElementProviderFragmentRoot*>(this);
    else if (AIid == __uuidof(IInvokeProvider) && HasAction())
      *AOut = static_cast<IInvokeProvider*>(this);
    if (!*AOut) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --FReferences;
    if (left == 0) delete this;
    return left;
  }

  // ---- IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* AOut) override {
    if (!AOut) return E_POINTER;
    // Free-threaded: every answer comes from an immutable snapshot.
    *AOut = ProviderOptions_ServerSideProvider;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID APattern, IUnknown** AOut) override {
    if (!AOut) return E_POINTER;
    *AOut = nullptr;
    const TView v = View();
    if (!v.Node) return kGone;
    if (APattern == UIA_InvokePatternId && v.Node->Actions > 0) {
      *AOut = static_cast<IInvokeProvider*>(this);
      AddRef();
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID AProperty, VARIANT* AOut) override {
    if (!AOut) return E_POINTER;
    VariantInit(AOut);
    const TView v = View();
    if (!v.Node) return kGone;
    const TAccessibleNode& n = *v.Node;
    const TAccessibleStates s = n.States;
    switch (AProperty) {
      case UIA_ControlTypePropertyId:
        AOut->vt = VT_I4;
        AOut->lVal = ControlType(n.Role);
        break;
      case UIA_NamePropertyId: *AOut = TextVariant(n.Name); break;
      case UIA_HelpTextPropertyId:
        if (!n.Description.empty()) *AOut = TextVariant(n.Description);
        break;
      case UIA_AutomationIdPropertyId:
        if (!n.Identity.empty()) *AOut = TextVariant(n.Identity);
        break;
      case UIA_FrameworkIdPropertyId: *AOut = TextVariant("Lumora"); break;
      case UIA_IsDialogPropertyId: *AOut = BoolVariant(IsDialogLike(n)); break;
      case UIA_IsOffscreenPropertyId:
        // A form's own state has no Showing (it is its window's); its
        // children carry it.
        *AOut = BoolVariant(FIsRoot ? false : (s & TAccessibleState::Showing) == 0);
        break;
      case UIA_IsEnabledPropertyId:
        *AOut = BoolVariant((s & TAccessibleState::Enabled) != 0);
        break;
      case UIA_IsKeyboardFocusablePropertyId:
        *AOut = BoolVariant(FIsRoot || (s & TAccessibleState::Focusable) != 0);
        break;
      case UIA_HasKeyboardFocusPropertyId:
        *AOut = BoolVariant(HasKeyboardFocus(*v.Published, n));
        break;
      case UIA_IsInvokePatternAvailablePropertyId: *AOut = BoolVariant(n.Actions > 0); break;
      case UIA_BoundingRectanglePropertyId: {
        const UiaRect r = v.Published->ScreenRect(n);
        SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 4);
        if (!a) return E_OUTOFMEMORY;
        double values[4] = {r.left, r.top, r.width, r.height};
        for (LONG i = 0; i < 4; ++i) SafeArrayPutElement(a, &i, &values[i]);
        AOut->vt = VT_R8 | VT_ARRAY;
        AOut->parray = a;
        break;
      }
      default: break;  // VT_EMPTY: UI Automation's default or the host's
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** AOut) override {
    if (!AOut) return E_POINTER;
    *AOut = nullptr;
    if (!FIsRoot) return S_OK;
    const TView v = View();
    if (!v.Node) return kGone;
    // The window's own provider gives what a window has: its handle, its
    // process, its place among the desktop's windows.
    const TWindowPlace* place = v.Published->WindowOf(FNode);
    if (!place || !place->Window) return S_OK;
    return FShared->Core->HostProviderFromHwnd(place->Window, AOut);
  }

  // ---- IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection ADirection,
                                     IRawElementProviderFragment** AOut) override {
    if (!AOut) return E_POINTER;
    *AOut = nullptr;
    const TView v = View();
    if (!v.Node) return kGone;
    const TAccessibleNode& n = *v.Node;
    std::uint32_t to = 0;
    // The form is the fragment's root: its parent and siblings are the
    // desktop's, which UI Automation knows from the window.
    const TAccessibleNode* parent = FIsRoot ? nullptr : v.Published->Find(n.Parent);
    switch (ADirection) {
      case NavigateDirection_Parent:
        if (parent) to = parent->Id;
        break;
      case NavigateDirection_NextSibling:
      case NavigateDirection_PreviousSibling:
        if (parent) {
          const int i = n.IndexInParent + (ADirection == NavigateDirection_NextSibling ? 1 : -1);
          if (i >= 0 && static_cast<std::size_t>(i) < parent->Children.size())
            to = parent->Children[static_cast<std::size_t>(i)];
        }
        break;
      case NavigateDirection_FirstChild:
        if (!n.Children.empty()) to = n.Children.front();
        break;
      case NavigateDirection_LastChild:
        if (!n.Children.empty()) to = n.Children.back();
        break;
    }
    if (to != 0) *AOut = Fragment(to);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** AOut) override {
    if (!AOut) return E_POINTER;
    // A window's root takes its identifier from the window. Any other
    // element keeps its identifier after it is gone, so that a client can
    // tell which element an event about its going names.
    *AOut = FIsRoot ? nullptr : RuntimeId(FNode);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* AOut) override {
    if (!AOut) return E_POINTER;
    *AOut = {0, 0, 0, 0};
    const TView v = View();
    if (!v.Node) return kGone;
    *AOut = v.Published->ScreenRect(*v.Node);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** AOut) override {
    if (!AOut) return E_POINTER;
    *AOut = nullptr;
    return View().Node ? S_OK : kGone;
  }

  HRESULT STDMETHODCALLTYPE SetFocus() override {
    const TView v = View();
    if (!v.Node) return kGone;
    if (!(v.Node->States & TAccessibleState::Enabled)) return kNotEnabled;
    TUiaBridge::TImpl::Act(FShared, FNode, [](TUiaBridge::TImpl&, std::uint32_t, TControl& AControl) {
      if (AControl.CanFocus()) AControl.SetFocus();
    });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** AOut) override {
    if (!AOut) return E_POINTER;
    *AOut = nullptr;
    const TView v = View();
    if (!v.Node) return kGone;
    const std::uint32_t form = v.Published->FormOf(FNode);
    if (form == 0) return kGone;
    if (form == FNode) {
      *AOut = static_cast<IRawElementProviderFragmentRoot*>(this);
      AddRef();
      return S_OK;
    }
    *AOut = static_cast<IRawElementProviderFragmentRoot*>(Make(FShared, form, v.Published.get()));
    return S_OK;
  }

  // ---- IRawElementProviderFragmentRoot
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double AX, double AY,
                                                     IRawElementProviderFragment** AOut) override {
    if (!AOut) return E_POINTER;
    *AOut = nullptr;
    const TView v = View();
    if (!v.Node) return kGone;
    const TWindowPlace* place = v.Published->WindowOf(FNode);
    const TAccessibleNode& n = *v.Node;
    const double scale = place ? place->ScaleNow(n) : 0;
    if (!place || !place->Window || !(scale > 0)) return S_OK;
    // Screen pixels to the snapshot's screen units: from the window's
    // client area as it is now, then by the window's scale.
    POINT origin{0, 0};
    ClientToScreen(place->Window, &origin);
    const TPointF p{static_cast<float>((AX - origin.x) / scale) + n.WindowOrigin.X,
                    static_cast<float>((AY - origin.y) / scale) + n.WindowOrigin.Y};
    const TAccessibleNode* hit = v.Published->Snapshot.NodeAt(FNode, p);
    if (hit && hit->Id != FNode) *AOut = Fragment(hit->Id);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** AOut) override {
    if (!AOut) return E_POINTER;
    *AOut = nullptr;
    const TView v = View();
    if (!v.Node) return kGone;
    // None: the window itself has the focus.
    if (const std::uint32_t focus = v.Published->FocusIn(FNode)) *AOut = Fragment(focus);
    return S_OK;
  }

  // ---- IInvokeProvider
  HRESULT STDMETHODCALLTYPE Invoke() override {
    const TView v = View();
    if (!v.Node || v.Node->Actions == 0) return kGone;
    if (!(v.Node->States & TAccessibleState::Enabled)) return kNotEnabled;
    // Asynchronous, as UI Automation asks: the press happens on the
    // user-interface thread, exactly as a pointer's click, and is said
    // once it has.
    TUiaBridge::TImpl::Act(FShared, FNode,
                           [](TUiaBridge::TImpl& AImpl, std::uint32_t ANode, TControl& AControl) {
                             if (!DoAccessibleAction(AControl, 0)) return;
                             if (AImpl.Core && AImpl.Core->ClientsAreListening())
                               AImpl.Core->RaiseAutomationEvent(
                                   MakeProvider(AImpl.Shared, ANode).Get(),
                                   UIA_Invoke_InvokedEventId);
                           });
    return S_OK;
  }

 private:
  TNodeProvider(std::shared_ptr<TShared> AShared, std::uint32_t ANode, bool AIsRoot)
      : FShared(std::move(AShared)), FNode(ANode), FIsRoot(AIsRoot) {}
  ~TNodeProvider() = default;

  struct TView {
    std::shared_ptr<const TPublished> Published;
    const TAccessibleNode* Node = nullptr;  // null: gone (or the bridge stopped)
  };
  TView View() const {
    TView v{FShared->Current(), nullptr};
    if (v.Published) v.Node = v.Published->Find(FNode);
    return v;
  }
  bool HasAction() const {
    const TView v = View();
    return v.Node && v.Node->Actions > 0;
  }
  // The node that GetFocus names has the keyboard focus, the window
  // itself when it names none, while the window is the active one.
  bool HasKeyboardFocus(const TPublished& APublished, const TAccessibleNode& ANode) const {
    const std::uint32_t form = APublished.FormOf(FNode);
    const TAccessibleNode* f = APublished.Find(form);
    if (!f || !(f->States & TAccessibleState::Active)) return false;
    const std::uint32_t focus = APublished.FocusIn(form);
    return focus ? focus == ANode.Id : ANode.Id == form;
  }
  IRawElementProviderFragment* Fragment(std::uint32_t ANode) const {
    return Make(FShared, ANode, FShared->Current().get());
  }

  std::shared_ptr<TShared> FShared;
  const std::uint32_t FNode;
  const bool FIsRoot;
  std::atomic<ULONG> FReferences{0};
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace

VARIANT BoolVariant(bool AValue) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = AValue ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT TextVariant(const std::string& AUtf8) {
  VARIANT v;
  VariantInit(&v);
  const std::u16string text = Utf8ToUtf16(AUtf8);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(text.c_str()));
  return v;
}

SAFEARRAY* RuntimeId(std::uint32_t ANode) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, 2);
  if (!a) return nullptr;
  LONG values[2] = {UiaAppendRuntimeId, static_cast<LONG>(ANode)};
  for (LONG i = 0; i < 2; ++i) SafeArrayPutElement(a, &i, &values[i]);
  return a;
}

ComPtr<IRawElementProviderSimple> MakeProvider(const std::shared_ptr<TShared>& AShared,
                                               std::uint32_t ANode) {
  ComPtr<IRawElementProviderSimple> p;
  p.Attach(TNodeProvider::Make(AShared, ANode, AShared->Current().get()));
  return p;
}

}  // namespace ui::uia
