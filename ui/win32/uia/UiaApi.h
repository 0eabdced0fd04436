// The part of UI Automation the provider speaks: its provider interfaces,
// identifiers and the functions of uiautomationcore.dll. The Windows SDK's
// own headers serve the Visual Studio build; for mingw-w64, whose headers
// for UI Automation do not compile as C++ and lack the Invoke pattern,
// they are declared here from Microsoft's published reference (names,
// values, method order and interface identifiers as documented there),
// only as far as the provider and its tests use them. Internal to both.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#if defined(_MSC_VER)
#include <uiautomation.h>
#else
// Treated as the system header it stands in for: COM interfaces have no
// virtual destructors, by design.
#pragma GCC system_header

typedef int PROPERTYID;
typedef int PATTERNID;
typedef int EVENTID;
typedef int CONTROLTYPEID;
DECLARE_HANDLE(HUIANODE);

enum ProviderOptions { ProviderOptions_ServerSideProvider = 0x2 };

enum NavigateDirection {
  NavigateDirection_Parent = 0,
  NavigateDirection_NextSibling = 1,
  NavigateDirection_PreviousSibling = 2,
  NavigateDirection_FirstChild = 3,
  NavigateDirection_LastChild = 4,
};

enum StructureChangeType {
  StructureChangeType_ChildAdded = 0,
  StructureChangeType_ChildRemoved = 1,
};

enum TreeScope { TreeScope_Element = 0x1 };
enum AutomationElementMode { AutomationElementMode_Full = 1 };
enum ConditionType { ConditionType_True = 0 };

struct UiaRect {
  double left;
  double top;
  double width;
  double height;
};

struct UiaCondition {
  enum ConditionType ConditionType;
};

struct UiaCacheRequest {
  UiaCondition* pViewCondition;
  enum TreeScope Scope;
  PROPERTYID* pProperties;
  int cProperties;
  PATTERNID* pPatterns;
  int cPatterns;
  enum AutomationElementMode automationElementMode;
};

// WM_GETOBJECT's object identifier for UI Automation's root provider.
inline constexpr long UiaRootObjectId = -25;
// The first element of a fragment's runtime identifier.
inline constexpr int UiaAppendRuntimeId = 3;

#define UIA_E_ELEMENTNOTENABLED static_cast<HRESULT>(0x80040200L)
#define UIA_E_ELEMENTNOTAVAILABLE static_cast<HRESULT>(0x80040201L)

inline constexpr PATTERNID UIA_InvokePatternId = 10000;

inline constexpr EVENTID UIA_AutomationFocusChangedEventId = 20005;
inline constexpr EVENTID UIA_Invoke_InvokedEventId = 20009;
inline constexpr EVENTID UIA_Window_WindowOpenedEventId = 20016;
inline constexpr EVENTID UIA_Window_WindowClosedEventId = 20017;
inline constexpr EVENTID UIA_SystemAlertEventId = 20023;

inline constexpr PROPERTYID UIA_BoundingRectanglePropertyId = 30001;
inline constexpr PROPERTYID UIA_ControlTypePropertyId = 30003;
inline constexpr PROPERTYID UIA_NamePropertyId = 30005;
inline constexpr PROPERTYID UIA_HasKeyboardFocusPropertyId = 30008;
inline constexpr PROPERTYID UIA_IsKeyboardFocusablePropertyId = 30009;
inline constexpr PROPERTYID UIA_IsEnabledPropertyId = 30010;
inline constexpr PROPERTYID UIA_AutomationIdPropertyId = 30011;
inline constexpr PROPERTYID UIA_HelpTextPropertyId = 30013;
inline constexpr PROPERTYID UIA_IsOffscreenPropertyId = 30022;
inline constexpr PROPERTYID UIA_FrameworkIdPropertyId = 30024;
inline constexpr PROPERTYID UIA_IsInvokePatternAvailablePropertyId = 30031;
inline constexpr PROPERTYID UIA_IsDialogPropertyId = 30174;

inline constexpr CONTROLTYPEID UIA_ButtonControlTypeId = 50000;
inline constexpr CONTROLTYPEID UIA_ImageControlTypeId = 50006;
inline constexpr CONTROLTYPEID UIA_TextControlTypeId = 50020;
inline constexpr CONTROLTYPEID UIA_CustomControlTypeId = 50025;
inline constexpr CONTROLTYPEID UIA_WindowControlTypeId = 50032;
inline constexpr CONTROLTYPEID UIA_PaneControlTypeId = 50033;

struct IRawElementProviderFragment;
struct IRawElementProviderFragmentRoot;

struct IRawElementProviderSimple : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID patternId, IUnknown** pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID propertyId, VARIANT* pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  get_HostRawElementProvider(IRawElementProviderSimple** pRetVal) = 0;
};

struct IRawElementProviderFragment : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                             IRawElementProviderFragment** pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** pRetVal) = 0;
};

struct IRawElementProviderFragmentRoot : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(
      double x, double y, IRawElementProviderFragment** pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** pRetVal) = 0;
};

struct IInvokeProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

__CRT_UUID_DECL(IRawElementProviderSimple, 0xd6dd68d1, 0x86fd, 0x4332, 0x86, 0x66, 0x9a, 0xbe,
                0xde, 0xa2, 0xd2, 0x4c)
__CRT_UUID_DECL(IRawElementProviderFragment, 0xf7063da8, 0x8359, 0x439c, 0x92, 0x97, 0xbb, 0xc5,
                0x29, 0x9a, 0x7d, 0x87)
__CRT_UUID_DECL(IRawElementProviderFragmentRoot, 0x620ce2a5, 0xab8f, 0x40a9, 0x86, 0xcb, 0xde,
                0x3c, 0x75, 0x59, 0x9b, 0x58)
__CRT_UUID_DECL(IInvokeProvider, 0x54fcb24b, 0xe18e, 0x47a2, 0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75,
                0x99, 0xa2)

#endif  // !_MSC_VER

namespace ui::uia {

// uiautomationcore.dll's functions, looked up when a client first asks for
// a window's provider: a program nobody reads never loads the library, and
// its imports stay the ones every Windows has. Each is WINAPI (stdcall on
// 32-bit x86), as the library exports them.
struct TUiaCore {
  LRESULT(WINAPI* ReturnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
  HRESULT(WINAPI* HostProviderFromHwnd)(HWND, IRawElementProviderSimple**);
  HRESULT(WINAPI* RaiseAutomationEvent)(IRawElementProviderSimple*, EVENTID);
  HRESULT(WINAPI* RaiseAutomationPropertyChangedEvent)(IRawElementProviderSimple*, PROPERTYID,
                                                       VARIANT, VARIANT);
  HRESULT(WINAPI* RaiseStructureChangedEvent)(IRawElementProviderSimple*, StructureChangeType,
                                              int*, int);
  BOOL(WINAPI* ClientsAreListening)();
};

// The library's functions, loaded on first use; null when the system has
// no UI Automation (or lacks one of the functions the provider needs).
const TUiaCore* LoadUiaCore();
// Tests put a recording table in the library's place (null: the library).
void SetUiaCoreForTesting(const TUiaCore* ACore);

}  // namespace ui::uia
