// The UI Automation provider in this process, driven through its COM
// interfaces as UI Automation drives it: QueryInterface, every property,
// navigation over the whole demo tree with each scenario's dialog open,
// Invoke, points and focus, and a disposed dialog's elements. The window
// is real (under Wine on a private display); time is the animation
// timer's, stepped by the test. The library's event functions are replaced
// by a recorder, which logs what the provider raises.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/View.Main.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "tests/access/ChildArrangements.h"
#include "tests/demo/ScenarioTrees.h"
#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/core/StdCtrls.h"
#include "ui/core/Utf.h"
#include "tests/win32/Win32TestSupport.h"
#include "ui/win32/Win32Platform.h"
#include "ui/win32/uia/UiaImpl.h"

using namespace ui;
using namespace ui::uia;
using namespace Tovik::Fmx::Dialogs;
using View::Main::Form1;

namespace {

// The result a provider gives once its element has been disposed or its bridge destroyed; the
// tests compare each call on such an element against it.
constexpr HRESULT kGone = static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE);

// Strings joined by appending (GCC 12 warns falsely of overlapping copies
// where a literal is added before a string).
template <class... T>
std::string Cat(const T&... AParts) {
  // Each part is appended in turn by a fold over +=, so a part can be anything
  // std::string::operator+= takes: strings, literals or single characters.
  std::string s;
  ((s += AParts), ...);
  return s;
}
// The log's spelling of a runtime identifier's second entry: Hash(42) gives "#42". Describe and
// RecordStructure both use it, so the tests can build the same text from an id they read
// themselves.
std::string Hash(long AId) { return Cat("#", std::to_string(AId)); }

// ---------------------------------------------------------------- reading providers

// A property's value, freed when it goes.
struct TValue {
  // VariantInit leaves it VT_EMPTY, so VariantClear in the destructor is valid even when
  // GetPropertyValue failed. Copying is deleted because two copies would free the same string or
  // array twice.
  VARIANT V;
  TValue() { VariantInit(&V); }
  ~TValue() { VariantClear(&V); }
  TValue(const TValue&) = delete;
  TValue& operator=(const TValue&) = delete;
};

// Elements arrive as IUnknown (fragments, roots, simple providers), so the simple-provider
// interface is asked for first. If the element lacks it, E_NOINTERFACE comes back and AOut is left
// untouched.
HRESULT Get(IUnknown* AElement, PROPERTYID AProperty, TValue& AOut) {
  ComPtr<IRawElementProviderSimple> simple;
  if (AElement->QueryInterface(__uuidof(IRawElementProviderSimple),
                               reinterpret_cast<void**>(simple.GetAddressOf())) < 0)
    return E_NOINTERFACE;
  return simple->GetPropertyValue(AProperty, &AOut.V);
}

std::string Text(IUnknown* AElement, PROPERTYID AProperty) {
  TValue v;
  if (Get(AElement, AProperty, v) < 0 || v.V.vt != VT_BSTR) return "<none>";
  return Utf16ToUtf8(reinterpret_cast<const char16_t*>(v.V.bstrVal));
}

// -1 on failure or on a value that is not VT_I4. Control-type ids are positive, so in Word -1
// always falls to the default case.
int Int(IUnknown* AElement, PROPERTYID AProperty) {
  TValue v;
  return Get(AElement, AProperty, v) >= 0 && v.V.vt == VT_I4 ? v.V.lVal : -1;
}

// "true", "false", or what it was instead.
std::string Bool(IUnknown* AElement, PROPERTYID AProperty) {
  TValue v;
  const HRESULT result = Get(AElement, AProperty, v);
  if (result < 0) return "failed";
  // The variant type's number goes into the failure message, so a provider that answered with the
  // wrong type shows which type it used.
  if (v.V.vt != VT_BOOL) return "vt " + std::to_string(v.V.vt);
  return v.V.boolVal ? "true" : "false";
}

// A null element gives a null result, and so does an element whose QueryInterface fails. Callers
// can test the result directly.
ComPtr<IRawElementProviderFragment> Fragment(IUnknown* AElement) {
  ComPtr<IRawElementProviderFragment> f;
  if (AElement)
    AElement->QueryInterface(__uuidof(IRawElementProviderFragment),
                             reinterpret_cast<void**>(f.GetAddressOf()));
  return f;
}

// The runtime identifier's elements; empty for a window's root.
std::vector<int> RuntimeIdOf(IRawElementProviderFragment* AElement) {
  // If either bound call fails, low stays 0 and high stays -1, so the loop runs zero times. The
  // caller owns the array GetRuntimeId returns, which is why it is destroyed here. A failed call
  // or a null array both give an empty vector, which is also what the window's root gives.
  SAFEARRAY* a = nullptr;
  std::vector<int> id;
  if (AElement->GetRuntimeId(&a) < 0 || !a) return id;
  LONG low = 0, high = -1;
  SafeArrayGetLBound(a, 1, &low);
  SafeArrayGetUBound(a, 1, &high);
  for (LONG i = low; i <= high; ++i) {
    int value = 0;
    SafeArrayGetElement(a, &i, &value);
    id.push_back(value);
  }
  SafeArrayDestroy(a);
  return id;
}

// Navigate's result is not checked. Callers treat a null pointer as "no element in that
// direction".
ComPtr<IRawElementProviderFragment> Go(IRawElementProviderFragment* AFrom,
                                       NavigateDirection ADirection) {
  ComPtr<IRawElementProviderFragment> to;
  AFrom->Navigate(ADirection, to.GetAddressOf());
  return to;
}

// The role words of the accessible tree's outlines, as UI Automation tells
// them apart: a window is a frame, or a dialog when it says it is one (an
// alert is a dialog window too).
std::string Word(IUnknown* AElement) {
  // IsDialog is the only thing separating a dialog from a frame. An alert reads as "dialog" too,
  // which is why the expected outlines go through Dialogs().
  switch (Int(AElement, UIA_ControlTypePropertyId)) {
    case UIA_WindowControlTypeId:
      return Bool(AElement, UIA_IsDialogPropertyId) == "true" ? "dialog" : "frame";
    case UIA_ButtonControlTypeId: return "button";
    case UIA_TextControlTypeId: return "label";
    case UIA_ImageControlTypeId: return "image";
    case UIA_PaneControlTypeId: return "panel";
    default: return "?";
  }
}

// "role 'name'" with the children in brackets, read by navigation alone;
// every step is checked against its way back (parent, previous sibling,
// last child).
std::string Outline(IRawElementProviderFragment* AElement) {
  // The element's own text is built first and its children's outlines are appended after,
  // recursively and depth first. Each child is reached only by FirstChild and then NextSibling.
  std::string s = Cat(Word(AElement), " '", Text(AElement, UIA_NamePropertyId), "'");
  const std::vector<int> self = RuntimeIdOf(AElement);
  std::vector<std::string> children;
  ComPtr<IRawElementProviderFragment> previous;
  for (ComPtr<IRawElementProviderFragment> c = Go(AElement, NavigateDirection_FirstChild); c;) {
    const std::vector<int> id = RuntimeIdOf(c.Get());
    // The child's parent must carry this element's runtime id. For the root's children both sides
    // are empty vectors, because the root's id is empty.
    EXPECT_EQ(RuntimeIdOf(Go(c.Get(), NavigateDirection_Parent).Get()), self);
    // A null neighbour is compared as an empty vector. So the first child's PreviousSibling must
    // be null, and each later child's must be the child visited just before it.
    ComPtr<IRawElementProviderFragment> back = Go(c.Get(), NavigateDirection_PreviousSibling);
    EXPECT_EQ(back ? RuntimeIdOf(back.Get()) : std::vector<int>{},
              previous ? RuntimeIdOf(previous.Get()) : std::vector<int>{});
    children.push_back(Outline(c.Get()));
    previous = c;
    c = Go(c.Get(), NavigateDirection_NextSibling);
  }
  // After the loop, previous holds the last child NextSibling reached. LastChild must name the
  // same element, and both must be null when there are no children.
  ComPtr<IRawElementProviderFragment> last = Go(AElement, NavigateDirection_LastChild);
  EXPECT_EQ(last ? RuntimeIdOf(last.Get()) : std::vector<int>{},
            previous ? RuntimeIdOf(previous.Get()) : std::vector<int>{});
  if (children.empty()) return s;
  s += " [";
  // Children are joined with ", " inside brackets, for example "frame 'Form1' [button 'Warning',
  // label 'x']".
  for (std::size_t i = 0; i < children.size(); ++i) s += (i ? ", " : "") + children[i];
  return s + "]";
}

// The last element, depth first, whose name is AName (a dialog's buttons
// come after the window's own).
ComPtr<IRawElementProviderFragment> Named(IRawElementProviderFragment* AFrom,
                                          const std::string& AName) {
  // found is overwritten by every later match, so the last match in depth-first order wins. The
  // tree is searched in full on every call, and the result is null when nothing matches.
  ComPtr<IRawElementProviderFragment> found;
  if (Text(AFrom, UIA_NamePropertyId) == AName) found = AFrom;
  for (ComPtr<IRawElementProviderFragment> c = Go(AFrom, NavigateDirection_FirstChild); c;
       c = Go(c.Get(), NavigateDirection_NextSibling))
    if (ComPtr<IRawElementProviderFragment> deeper = Named(c.Get(), AName)) found = deeper;
  return found;
}

// ---------------------------------------------------------------- the recorder

std::vector<std::string>& Log() {
  // A function-local static, so the log exists before the recorder is first called. SetUp clears
  // it, and so do tests before the steps they check.
  static std::vector<std::string> log;
  return log;
}

// One entry per call the provider makes to return its provider for a window. The ComPtr keeps a
// reference, so tests can still query the provider. A null Provider is how the bridge lets go of
// the window (see the last test).
struct TReturned {
  HWND Window;
  ComPtr<IRawElementProviderSimple> Provider;
};
std::vector<TReturned>& Returned() {
  static std::vector<TReturned> returned;
  return returned;
}

// "'name'", or "#id" for an element no longer there.
std::string Describe(IRawElementProviderSimple* AProvider) {
  const std::string name = Text(AProvider, UIA_NamePropertyId);
  if (name != "<none>") return Cat("'", name, "'");
  const std::vector<int> id = RuntimeIdOf(Fragment(AProvider).Get());
  return id.size() == 2 ? Hash(id[1]) : "?";
}

// Only booleans and strings are spelled out, strings in quotes. Any other value shows its variant
// type number.
std::string ValueText(const VARIANT& AValue) {
  if (AValue.vt == VT_BOOL) return AValue.boolVal ? "true" : "false";
  if (AValue.vt == VT_BSTR)
    return Cat("'", Utf16ToUtf8(reinterpret_cast<const char16_t*>(AValue.bstrVal)), "'");
  return "vt " + std::to_string(AValue.vt);
}

// Stands in for the library's reply to WM_GETOBJECT. It records the window and provider and gives
// 0 as the message result.
LRESULT WINAPI RecordReturn(HWND AWindow, WPARAM, LPARAM, IRawElementProviderSimple* AProvider) {
  Returned().push_back({AWindow, AProvider});
  return 0;
}

// Reports success with no host provider.
HRESULT WINAPI HostProvider(HWND, IRawElementProviderSimple** AOut) {
  *AOut = nullptr;
  return S_OK;
}

// Each event id becomes a short word followed by the element's description. Unlisted events log as
// "event".
HRESULT WINAPI RecordEvent(IRawElementProviderSimple* AProvider, EVENTID AEvent) {
  const char* what = AEvent == UIA_Window_WindowOpenedEventId   ? "opened"
                     : AEvent == UIA_Window_WindowClosedEventId ? "closed"
                     : AEvent == UIA_SystemAlertEventId         ? "alert"
                     : AEvent == UIA_AutomationFocusChangedEventId ? "focus"
                     : AEvent == UIA_Invoke_InvokedEventId      ? "invoked"
                                                                : "event";
  Log().push_back(std::string(what) + " " + Describe(AProvider));
  return S_OK;
}

HRESULT WINAPI RecordProperty(IRawElementProviderSimple* AProvider, PROPERTYID AProperty,
                              VARIANT AOld, VARIANT ANew) {
  // Only the properties the tests watch get names; any other logs as "property". The entry reads
  // "<Name> of '<element>': <old> -> <new>".
  const char* what = AProperty == UIA_NamePropertyId          ? "Name"
                     : AProperty == UIA_HelpTextPropertyId    ? "HelpText"
                     : AProperty == UIA_IsEnabledPropertyId   ? "IsEnabled"
                     : AProperty == UIA_IsOffscreenPropertyId ? "IsOffscreen"
                     : AProperty == UIA_IsKeyboardFocusablePropertyId ? "IsKeyboardFocusable"
                                                              : "property";
  Log().push_back(std::string(what) + " of " + Describe(AProvider) + ": " + ValueText(AOld) +
                  " -> " + ValueText(ANew));
  return S_OK;
}

HRESULT WINAPI RecordStructure(IRawElementProviderSimple* AProvider, StructureChangeType AType,
                               int* ARuntimeId, int ALength) {
  const std::string child = ALength == 2 ? Hash(ARuntimeId[1]) : "?";
  if (AType == StructureChangeType_ChildAdded)
    Log().push_back("added " + Describe(AProvider) + " " + child);
  else
    Log().push_back("removed " + child + " from " + Describe(AProvider));
  return S_OK;
}

// Always reports a listener, so the provider raises every event and the recorder hears all of
// them.
BOOL WINAPI Listening() { return TRUE; }

// Aggregate initialisation is positional, so these entries must follow the order of TUiaCore's
// members.
const TUiaCore kRecorder{&RecordReturn,   &HostProvider, &RecordEvent, &RecordProperty,
                         &RecordStructure, &Listening};

// ---------------------------------------------------------------- fixture

// The platform is the suite's, one per process (Win32TestSupport); the
// recorder stands in for the library while each test runs.
class UiaProviders : public ::testing::Test {
 protected:
  // The recorder is installed before anything is created, so events raised while the bridge, form
  // and window come up are recorded rather than passed to the library. Settle runs the form's
  // queued work before its window and root are looked up.
  void SetUp() override {
    SetUiaCoreForTesting(&kRecorder);
    Log().clear();
    Returned().clear();
    Bridge = std::make_unique<TUiaBridge>(win32::test::Platform());
    Application().Initialize();
    Application().CreateForm(Form1);
    Form1->Show();
    Settle();
    Window = win32::test::Platform().WindowOf(*Form1);
    ASSERT_NE(Window, nullptr);
    // The fixture keeps one reference to the form's root as a fragment. TearDown drops it before
    // the bridge.
    Root = Fragment(RootProviderOf(*Bridge, *Form1).Get());
    ASSERT_NE(Root, nullptr);
  }
  void TearDown() override {
    // As the program ends: the bridge before the windows.
    Root.Reset();
    // The bridge's reset records a release in Returned(). Clearing after it drops those references
    // before the forms and dialogs go.
    Bridge.reset();
    Returned().clear();
    Application().DestroyForms();
    ShutdownDialogs();
    Settle();
    SetUiaCoreForTesting(nullptr);
  }

  // Work queued for the user-interface thread (presses, snapshots) runs.
  static void Settle() {
    // Loops until ProcessQueued reports that nothing ran, so work queued by other queued work runs
    // too.
    while (Application().ProcessQueued()) {
    }
  }
  static void Advance(double ASeconds) {
    // Moves the animation clock ASeconds past its current time, then runs what that queued. The
    // tests use 0.5 s as enough for a dialog to appear or to be disposed.
    AnimationTimer().Tick(AnimationTimer().Now() + ASeconds);
    Settle();
  }
  // Presses the named element through the Invoke pattern, as a client.
  static void InvokeNamed(IRawElementProviderFragment* ARoot, const std::string& AName) {
    // Named picks the last match, so "OK" reaches the topmost dialog's button rather than one
    // beneath it. ASSERT inside this helper returns from the helper only.
    ComPtr<IRawElementProviderFragment> element = Named(ARoot, AName);
    ASSERT_NE(element, nullptr) << AName;
    ComPtr<IUnknown> pattern;
    ComPtr<IRawElementProviderSimple> simple;
    element.As(&simple);
    ASSERT_EQ(simple->GetPatternProvider(UIA_InvokePatternId, pattern.GetAddressOf()), S_OK);
    ComPtr<IInvokeProvider> invoke;
    ASSERT_EQ(pattern.As(&invoke), S_OK) << AName;
    ASSERT_EQ(invoke->Invoke(), S_OK) << AName;
    // The press is queued for the user-interface thread, so it has no effect until Settle runs it.
    Settle();
  }
  // A point of the window's client area in units, on the screen in pixels.
  POINT OnScreen(float AX, float AY) const {
    // Units times the host's scale gives client pixels, truncated toward zero. For example, scale
    // 1.5 turns (100, 20) into (150, 30). ClientToScreen then adds the client area's screen
    // origin.
    const float s = Form1->Host()->Scale();
    POINT p{static_cast<LONG>(AX * s), static_cast<LONG>(AY * s)};
    ClientToScreen(Window, &p);
    return p;
  }

  std::unique_ptr<TUiaBridge> Bridge;
  HWND Window = nullptr;
  ComPtr<IRawElementProviderFragment> Root;
};

std::string Dialogs(const std::string& AOutline) {
  std::string s = AOutline;
  // Overwrites the five characters "alert" with "dialog" in each "alert '" prefix, so "alert 'X'"
  // becomes "dialog 'X'", matching what Word reports. The replacement text never contains "alert
  // '", so the loop ends.
  for (std::size_t at; (at = s.find("alert '")) != std::string::npos;) s.replace(at, 5, "dialog");
  return s;
}

}  // namespace

TEST_F(UiaProviders, WindowsRequestReachesTheWindowsRootProvider) {
  // UI Automation's request gets the root; Active Accessibility's keeps
  // Windows' own answer.
  Returned().clear();
  // Only the UI Automation request should reach the recorder. The OBJID_CLIENT request must leave
  // Returned() with one entry.
  SendMessageW(Window, WM_GETOBJECT, 0, static_cast<LPARAM>(UiaRootObjectId));
  SendMessageW(Window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  ASSERT_EQ(Returned().size(), 1u);
  EXPECT_EQ(Returned()[0].Window, Window);
  IRawElementProviderSimple* root = Returned()[0].Provider.Get();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text(root, UIA_NamePropertyId), "Form1");

  // The root serves the three provider interfaces, a button's provider
  // two and the Invoke pattern.
  ComPtr<IUnknown> unknown;
  // ReleaseAndGetAddressOf releases the interface from the previous query before each new one, so
  // no reference leaks across queries.
  for (const IID& iid : {__uuidof(IUnknown), __uuidof(IRawElementProviderSimple),
                         __uuidof(IRawElementProviderFragment),
                         __uuidof(IRawElementProviderFragmentRoot)})
    EXPECT_EQ(root->QueryInterface(iid, reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())),
              S_OK);
  EXPECT_EQ(root->QueryInterface(__uuidof(IInvokeProvider),
                                 reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())),
            E_NOINTERFACE);
  ComPtr<IRawElementProviderFragment> button = Named(Root.Get(), "Warning");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->QueryInterface(__uuidof(IInvokeProvider),
                                   reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())),
            S_OK);
  EXPECT_EQ(button->QueryInterface(__uuidof(IRawElementProviderFragmentRoot),
                                   reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())),
            E_NOINTERFACE);
  ProviderOptions options{};
  EXPECT_EQ(root->get_ProviderOptions(&options), S_OK);
  EXPECT_EQ(options, ProviderOptions_ServerSideProvider);
  // The root's identity is its window's; every other element has its own.
  EXPECT_TRUE(RuntimeIdOf(Root.Get()).empty());
  // A button's id has two entries: the append marker, then the control's accessible id.
  EXPECT_EQ(RuntimeIdOf(button.Get()),
            (std::vector<int>{UiaAppendRuntimeId, static_cast<int>(AccessibleId(*Form1->Button1))}));
  ComPtr<IRawElementProviderFragmentRoot> fragmentRoot;
  ASSERT_EQ(button->get_FragmentRoot(fragmentRoot.GetAddressOf()), S_OK);
  EXPECT_EQ(Text(fragmentRoot.Get(), UIA_NamePropertyId), "Form1");
  EXPECT_EQ(Go(Root.Get(), NavigateDirection_Parent), nullptr);  // the desktop's
  EXPECT_EQ(Go(Root.Get(), NavigateDirection_NextSibling), nullptr);
}

TEST_F(UiaProviders, EveryPropertyOfTheMainWindowsElements) {
  struct Row {
    const char* AutomationId;
    CONTROLTYPEID ControlType;
    const char* Name;
    bool Focusable;
    bool Invokable;
    TRectF Bounds;  // in units of the client area; empty: as the text's size makes it
  };
  // Rows follow navigation order: the root first, then its children from first to last. The row
  // count must equal the number of elements visited.
  const Row rows[] = {
      {"Form1", UIA_WindowControlTypeId, "Form1", true, false, {0, 0, 343, 552}},
      {"Label1", UIA_TextControlTypeId, "Tovik Sistemas - 2025", false, false, {}},
      {"Label2", UIA_TextControlTypeId, "contato@tovik.com.br", false, false, {}},
      {"Label3", UIA_TextControlTypeId, "Lumora", false, false, {}},
      {"Button1", UIA_ButtonControlTypeId, "Warning", true, true, {51, 227, 292, 271}},
      {"Button6", UIA_ButtonControlTypeId, "Error", true, true, {51, 271, 292, 315}},
      {"Button5", UIA_ButtonControlTypeId, "Information", true, true, {51, 315, 292, 359}},
      {"Button4", UIA_ButtonControlTypeId, "Confirmation", true, true, {51, 359, 292, 403}},
      {"Button3", UIA_ButtonControlTypeId, "Custom", true, true, {51, 403, 292, 447}},
  };
  std::vector<ComPtr<IRawElementProviderFragment>> elements{Root};
  for (auto c = Go(Root.Get(), NavigateDirection_FirstChild); c; c = Go(c.Get(), NavigateDirection_NextSibling))
    elements.push_back(c);
  ASSERT_EQ(elements.size(), std::size(rows));
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Row& row = rows[i];
    IRawElementProviderFragment* e = elements[i].Get();
    SCOPED_TRACE(row.AutomationId);
    EXPECT_EQ(Text(e, UIA_AutomationIdPropertyId), row.AutomationId);
    EXPECT_EQ(Int(e, UIA_ControlTypePropertyId), row.ControlType);
    EXPECT_EQ(Text(e, UIA_NamePropertyId), row.Name);
    EXPECT_EQ(Text(e, UIA_HelpTextPropertyId), "<none>");
    EXPECT_EQ(Text(e, UIA_FrameworkIdPropertyId), "Lumora");
    EXPECT_EQ(Bool(e, UIA_IsDialogPropertyId), "false");
    EXPECT_EQ(Bool(e, UIA_IsOffscreenPropertyId), "false");
    EXPECT_EQ(Bool(e, UIA_IsEnabledPropertyId), "true");
    EXPECT_EQ(Bool(e, UIA_IsKeyboardFocusablePropertyId), row.Focusable ? "true" : "false");
    EXPECT_EQ(Bool(e, UIA_IsInvokePatternAvailablePropertyId), row.Invokable ? "true" : "false");
    // Nothing inside has the focus: the active window itself has it.
    EXPECT_EQ(Bool(e, UIA_HasKeyboardFocusPropertyId), i == 0 ? "true" : "false");
    // The rectangle is read twice and the two must agree: once through get_BoundingRectangle, once
    // as the property's array of left, top, width and height.
    UiaRect r{};
    ASSERT_EQ(e->get_BoundingRectangle(&r), S_OK);
    TValue v;
    ASSERT_EQ(Get(e, UIA_BoundingRectanglePropertyId, v), S_OK);
    ASSERT_EQ(v.V.vt, VT_R8 | VT_ARRAY);
    double* cells = nullptr;
    ASSERT_EQ(SafeArrayAccessData(v.V.parray, reinterpret_cast<void**>(&cells)), S_OK);
    EXPECT_EQ((std::vector<double>(cells, cells + 4)), (std::vector<double>{r.left, r.top, r.width, r.height}));
    SafeArrayUnaccessData(v.V.parray);
    // Labels have empty Bounds because their size comes from their text, so only the two-way check
    // applies to them.
    if (row.Bounds.IsEmpty()) continue;
    // The expected corner goes through OnScreen's truncation, so the provider's left and top must
    // land on the same whole pixels.
    const POINT topLeft = OnScreen(row.Bounds.Left, row.Bounds.Top);
    const float s = Form1->Host()->Scale();
    EXPECT_DOUBLE_EQ(r.left, topLeft.x);
    EXPECT_DOUBLE_EQ(r.top, topLeft.y);
    EXPECT_DOUBLE_EQ(r.width, row.Bounds.Width() * s);
    EXPECT_DOUBLE_EQ(r.height, row.Bounds.Height() * s);
  }
}

TEST_F(UiaProviders, ChangesRaiseTheirPropertyEvents) {
  Log().clear();
  // Each change is settled on its own, so the log holds the enabled change before the name change.
  // The name event describes the button by its new name because Describe reads after the change.
  Form1->Button1->SetEnabled(false);
  Settle();
  Form1->Button1->SetText(u"Atenção");
  Settle();
  EXPECT_EQ(Log(), (std::vector<std::string>{"IsEnabled of 'Warning': true -> false",
                                             "Name of 'Atenção': 'Warning' -> 'Atenção'"}));
  ComPtr<IRawElementProviderFragment> button = Named(Root.Get(), "Atenção");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Bool(button.Get(), UIA_IsEnabledPropertyId), "false");
}

TEST_F(UiaProviders, NavigationWalksTheWholeTreeWithEachScenariosDialogOpen) {
  // The closing bracket is left off so each scenario can append its dialog's outline.
  const std::string main = "frame 'Form1' [" + demotest::kMainChildren;
  EXPECT_EQ(Outline(Root.Get()), main + "]");
  for (const demotest::TScenarioTree& row : demotest::kScenarioTrees) {
    const std::string button = Utf16ToUtf8(row.Button);
    SCOPED_TRACE(button);
    // Cleared before the press, so the expected log starts with the invocation.
    Log().clear();
    InvokeNamed(Root.Get(), button);
    Advance(0.5);
    EXPECT_EQ(Outline(Root.Get()), main + ", " + Dialogs(row.Dialog) + "]");
    // An open dialog is the root's last child, after the window's own controls.
    ComPtr<IRawElementProviderFragment> card = Go(Root.Get(), NavigateDirection_LastChild);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(Bool(card.Get(), UIA_IsDialogPropertyId), "true");
    EXPECT_EQ(Int(card.Get(), UIA_ControlTypePropertyId), UIA_WindowControlTypeId);
    EXPECT_EQ(Text(card.Get(), UIA_HelpTextPropertyId), Utf16ToUtf8(row.Message));
    EXPECT_EQ(Text(card.Get(), UIA_AutomationIdPropertyId), "RectMsg");
    // The dialog came, said it is a window (an alert, that it is one), and
    // the focus moved onto its message.
    const std::string name = Text(card.Get(), UIA_NamePropertyId);
    // Expected order: the press, then the dialog added (named by its name and id), then opened,
    // then alert for alert dialogs only, then focus on the message.
    std::vector<std::string> heard{Cat("invoked '", button, "'"),
                                   Cat("added '", name, "' ", Hash(RuntimeIdOf(card.Get())[1])),
                                   Cat("opened '", name, "'")};
    if (row.Dialog.starts_with("alert")) heard.push_back(Cat("alert '", name, "'"));
    heard.push_back(Cat("focus '", Utf16ToUtf8(row.Message), "'"));
    EXPECT_EQ(Log(), heard);
    // The message is the dialog's second child; the image comes first.
    ComPtr<IRawElementProviderFragment> message = Go(Go(card.Get(), NavigateDirection_FirstChild).Get(),
                                                    NavigateDirection_NextSibling);
    EXPECT_EQ(Text(message.Get(), UIA_AutomationIdPropertyId), "LabelMensagem");
    EXPECT_EQ(Bool(message.Get(), UIA_HasKeyboardFocusPropertyId), "true");
    // The last child is the dialog's default button, mbOK when the dialog shows OK and mbYes
    // otherwise.
    EXPECT_EQ(Text(Go(card.Get(), NavigateDirection_LastChild).Get(), UIA_AutomationIdPropertyId),
              row.Dialog.find("'OK'") != std::string::npos ? "mbOK" : "mbYes");
    // Answered, and a follow-up notice answered too: the window alone again.
    InvokeNamed(Root.Get(), row.Dialog.find("'OK'") != std::string::npos ? "OK" : "Sim");
    Advance(0.5);
    // A follow-up notice exists only when an OK remains after answering, as happens after Sim.
    // Answering it too leaves the window alone again.
    if (Named(Root.Get(), "OK")) InvokeNamed(Root.Get(), "OK");
    Advance(0.5);
    EXPECT_EQ(Outline(Root.Get()), main + "]");
  }
}

TEST_F(UiaProviders, InvokeOnSimAnswersOnceAndTheFollowUpAppears) {
  InvokeNamed(Root.Get(), "Confirmation");
  Advance(0.5);
  ComPtr<IRawElementProviderFragment> sim = Named(Root.Get(), "Sim");
  ASSERT_NE(sim, nullptr);
  ComPtr<IInvokeProvider> invoke;
  ASSERT_EQ(sim.As(&invoke), S_OK);
  // Cleared just before the press, so the invocation is Log()[0].
  Log().clear();
  ASSERT_EQ(invoke->Invoke(), S_OK);
  // Asynchronous, as UI Automation wants it: the press waits for the
  // user-interface thread's loop.
  EXPECT_EQ(LiveDialogCount(), 1u);
  Settle();
  // One answer: one follow-up on top of the fading question.
  EXPECT_EQ(LiveDialogCount(), 2u);
  EXPECT_EQ(Outline(Root.Get()),
            "frame 'Form1' [" + demotest::kMainChildren +
                ", dialog 'Confirmação' [image 'Confirmação', label 'voçê vai perder essa "
                "oportunidade?', button 'Não', button 'Sim'], dialog 'Aviso' [image 'Aviso', label "
                "'É mesmo uma pena você não ter esse dialog em seu sistema!!', button 'OK']]");
  ASSERT_GE(Log().size(), 2u);
  EXPECT_EQ(Log()[0], "invoked 'Sim'");
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "opened 'Aviso'"), 1);
  EXPECT_EQ(Log().back(), "focus 'É mesmo uma pena você não ter esse dialog em seu sistema!!'");
}

TEST_F(UiaProviders, ADisposedDialogsElementsAreNoLongerAvailable) {
  InvokeNamed(Root.Get(), "Confirmation");
  Advance(0.5);
  ComPtr<IRawElementProviderFragment> card = Go(Root.Get(), NavigateDirection_LastChild);
  ComPtr<IRawElementProviderFragment> no = Named(Root.Get(), "Não");
  ASSERT_NE(card, nullptr);
  ASSERT_NE(no, nullptr);
  // Captured before disposal, because the id is how the log names the dialog once its name can no
  // longer be read.
  const std::vector<int> cardId = RuntimeIdOf(card.Get());
  ComPtr<IInvokeProvider> invoke;
  ASSERT_EQ(no.As(&invoke), S_OK);  // taken while it is there
  InvokeNamed(Root.Get(), "Não");
  Log().clear();
  Advance(0.5);  // the question is disposed under its follow-up
  const std::string id = Hash(cardId[1]);
  // Both the removal from the root and the closing name the dialog by id only, since its name can
  // no longer be read.
  EXPECT_EQ(Log(), (std::vector<std::string>{"removed " + id + " from 'Form1'", "closed " + id}));

  for (IRawElementProviderFragment* gone : {card.Get(), no.Get()}) {
    ComPtr<IRawElementProviderSimple> simple;
    ASSERT_EQ(Fragment(gone).As(&simple), S_OK);
    // A raw VARIANT is used so the test can check it is still VT_EMPTY after the failing call.
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(simple->GetPropertyValue(UIA_NamePropertyId, &v), kGone);
    EXPECT_EQ(v.vt, VT_EMPTY);
    ComPtr<IUnknown> pattern;
    EXPECT_EQ(simple->GetPatternProvider(UIA_InvokePatternId, pattern.GetAddressOf()), kGone);
    ComPtr<IRawElementProviderFragment> to;
    for (NavigateDirection d : {NavigateDirection_Parent, NavigateDirection_NextSibling,
                                NavigateDirection_PreviousSibling, NavigateDirection_FirstChild,
                                NavigateDirection_LastChild}) {
      EXPECT_EQ(gone->Navigate(d, to.ReleaseAndGetAddressOf()), kGone);
      EXPECT_EQ(to, nullptr);
    }
    UiaRect r{};
    EXPECT_EQ(gone->get_BoundingRectangle(&r), kGone);
    EXPECT_EQ(gone->SetFocus(), kGone);
    ComPtr<IRawElementProviderFragmentRoot> root;
    EXPECT_EQ(gone->get_FragmentRoot(root.GetAddressOf()), kGone);
    SAFEARRAY* embedded = nullptr;
    EXPECT_EQ(gone->GetEmbeddedFragmentRoots(&embedded), kGone);
    // Its identity stays, so that a client knows what the events named.
    EXPECT_EQ(RuntimeIdOf(gone).size(), 2u);
  }
  EXPECT_EQ(invoke->Invoke(), kGone);
  EXPECT_EQ(LiveDialogCount(), 1u);  // the follow-up alone
}

TEST_F(UiaProviders, APointAndTheFocusNameTheirElements) {
  ComPtr<IRawElementProviderFragmentRoot> root;
  ASSERT_EQ(Root.As(&root), S_OK);
  // 0.5 aims at the middle of the pixel. A null hit means the point belongs to the root itself.
  auto at = [&](float AX, float AY) {
    const POINT p = OnScreen(AX, AY);
    ComPtr<IRawElementProviderFragment> hit;
    EXPECT_EQ(root->ElementProviderFromPoint(p.x + 0.5, p.y + 0.5, hit.GetAddressOf()), S_OK);
    return hit ? Text(hit.Get(), UIA_NamePropertyId) : std::string("<root>");
  };
  EXPECT_EQ(at(171, 381), "Confirmation");
  EXPECT_EQ(at(60, 230), "Warning");
  EXPECT_EQ(at(5, 500), "<root>");  // the window itself
  ComPtr<IRawElementProviderFragment> focus;
  ASSERT_EQ(root->GetFocus(focus.GetAddressOf()), S_OK);
  EXPECT_EQ(focus, nullptr);  // the window itself has it

  InvokeNamed(Root.Get(), "Confirmation");
  Advance(0.5);
  // The backdrop covers the window: its buttons are beneath the dialog.
  EXPECT_EQ(at(171, 460), "Confirmação");
  ASSERT_EQ(root->GetFocus(focus.GetAddressOf()), S_OK);
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(Text(focus.Get(), UIA_AutomationIdPropertyId), "LabelMensagem");
}

TEST_F(UiaProviders, StructureEventsNameEveryChildThatComesOrGoes) {
  // Labels a..e on a form of their own, arranged as the snapshot's tests
  // arrange them: the children a client hears come and go are the change.
  auto* form = new TForm(nullptr);
  Application().AdoptForm(form);
  form->SetCaption(u"Rótulos");
  form->SetClientSize(200, 200);
  std::map<char, TLabel*> labels;
  std::map<std::string, char> byId;
  for (char c : std::string("abcde")) {
    auto* label = new TLabel(form);
    label->SetParent(form);
    // All labels share x 10 and a 20-unit height; arrange sets each visible label's y.
    label->SetBounds(10, 0, 100, 20);
    label->SetText(std::u16string(1, static_cast<char16_t>(c)));
    label->SetVisible(false);
    labels[c] = label;
    // Maps each label's "#id" to its letter, so structure events can be read back as letters.
    byId[Hash(AccessibleId(*label))] = c;
  }
  form->Show();
  ASSERT_NE(RootProviderOf(*Bridge, *form), nullptr);
  // Hides every label, then shows AOrder's labels at y = 20 × index. For example "ca" puts c at y
  // 0 and a at 20.
  auto arrange = [&labels](const std::string& AOrder) {
    for (auto& [c, l] : labels) l->SetVisible(false);
    for (std::size_t i = 0; i < AOrder.size(); ++i) {
      labels[AOrder[i]]->SetVisible(true);
      labels[AOrder[i]]->SetY(static_cast<float>(i) * 20);
    }
    Settle();
  };
  for (const accesstest::TChildArrangement& row : accesstest::kChildArrangements) {
    SCOPED_TRACE(row.Name);
    arrange(row.Before);
    Log().clear();
    arrange(row.After);
    // Replaying the log onto Before's set must give After's set. For example, Before "ab" and
    // After "bc" need a removal of a and an addition of c, in either order.
    std::set<char> children(row.Before.begin(), row.Before.end());
    for (const std::string& heard : Log()) {
      if (heard.starts_with("added ")) {
        // The added child's id is the entry's last space-separated word.
        children.insert(byId.at(heard.substr(heard.rfind(' ') + 1)));
      } else if (heard.starts_with("removed ")) {
        EXPECT_TRUE(heard.ends_with(" from 'Rótulos'")) << heard;
        // The removed child's id starts at offset 8, just after "removed ", and runs to the next
        // space.
        children.erase(byId.at(heard.substr(8, heard.find(' ', 8) - 8)));
      }
    }
    EXPECT_EQ(children, std::set<char>(row.After.begin(), row.After.end()));
    // An unchanged arrangement must raise no structure events at all.
    if (row.Before == row.After) {
      EXPECT_TRUE(Log().empty());
    }
  }
  delete form;
}

TEST_F(UiaProviders, ProvidersOutliveTheBridgeAndSaySo) {
  // Makes the window hand its root provider to the recorder once before the bridge goes.
  SendMessageW(Window, WM_GETOBJECT, 0, static_cast<LPARAM>(UiaRootObjectId));
  ComPtr<IRawElementProviderFragment> button = Named(Root.Get(), "Custom");
  ASSERT_NE(button, nullptr);
  // Cleared so that only the bridge's release is counted.
  Returned().clear();
  Bridge.reset();
  // UI Automation is told to let go of the window's provider.
  ASSERT_EQ(Returned().size(), 1u);
  EXPECT_EQ(Returned()[0].Window, Window);
  // A null provider for the window is the release.
  EXPECT_EQ(Returned()[0].Provider, nullptr);
  TValue v;
  EXPECT_EQ(Get(button.Get(), UIA_NamePropertyId, v), kGone);
  EXPECT_EQ(Get(Root.Get(), UIA_NamePropertyId, v), kGone);
  // Nor does the window answer UI Automation's request any more.
  SendMessageW(Window, WM_GETOBJECT, 0, static_cast<LPARAM>(UiaRootObjectId));
  // A second request adds no entry, so the window no longer hands out a provider.
  EXPECT_TRUE(Returned().size() == 1u);
}
