// DemoLumora.exe as a UI Automation client in another process meets it: a
// small client on the flat API (UiaNodeFromHandle, UiaNavigate,
// UiaGetPropertyValue) walks the program's window, finds "Form1" and its
// five buttons, clicks "Confirmation" and finds the question's dialog with
// "Não" and "Sim", its message and the focus on it. Under Wine 8 this is
// what UI Automation serves across processes: patterns, events
// (UiaAddEvent) and bounding rectangles are not implemented there.
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ui/core/Utf.h"
#include "ui/win32/Win32Dpi.h"
#include "ui/win32/uia/UiaApi.h"

namespace {

// The client half of uiautomationcore.dll, looked up as the provider looks
// up its half.
struct TUiaClient {
  HRESULT(WINAPI* NodeFromHandle)(HWND, HUIANODE*) = nullptr;
  BOOL(WINAPI* NodeRelease)(HUIANODE) = nullptr;
  HRESULT(WINAPI* GetPropertyValue)(HUIANODE, PROPERTYID, VARIANT*) = nullptr;
  HRESULT(WINAPI* Navigate)(HUIANODE, NavigateDirection, UiaCondition*, UiaCacheRequest*,
                            SAFEARRAY**, BSTR*) = nullptr;
  HRESULT(WINAPI* NodeFromVariant)(VARIANT*, HUIANODE*) = nullptr;

  bool Load() {
    HMODULE module = LoadLibraryW(L"uiautomationcore.dll");
    return module && Get(module, "UiaNodeFromHandle", NodeFromHandle) &&
           Get(module, "UiaNodeRelease", NodeRelease) &&
           Get(module, "UiaGetPropertyValue", GetPropertyValue) &&
           Get(module, "UiaNavigate", Navigate) &&
           Get(module, "UiaHUiaNodeFromVariant", NodeFromVariant);
  }
  template <class F>
  static bool Get(HMODULE AModule, const char* AName, F& AFunction) {
    AFunction = ui::win32::ModuleFunction<F>(AModule, AName);
    return AFunction != nullptr;
  }
};

// One element as the client read it.
struct TElement {
  int ControlType = 0;
  std::string Name;
  std::string AutomationId;
  std::string HelpText;
  bool IsDialog = false;
  bool HasKeyboardFocus = false;
  std::vector<TElement> Children;
};

// A BSTR or a path as UTF-8 (a null BSTR is empty).
std::string Narrow(const wchar_t* AText) {
  return AText ? ui::Utf16ToUtf8(reinterpret_cast<const char16_t*>(AText)) : std::string();
}

class TWalker {
 public:
  explicit TWalker(const TUiaClient& AClient) : FClient(AClient) {}

  // The element's last child without its children: cheap to ask often.
  TElement Last(HUIANODE ANode) const {
    TElement e;
    if (HUIANODE last = Step(ANode, NavigateDirection_LastChild)) {
      e.ControlType = Int(last, UIA_ControlTypePropertyId);
      e.Name = Text(last, UIA_NamePropertyId);
      e.IsDialog = Bool(last, UIA_IsDialogPropertyId);
      FClient.NodeRelease(last);
    }
    return e;
  }

  TElement Read(HUIANODE ANode, int ADepth = 0) const {
    TElement e;
    e.ControlType = Int(ANode, UIA_ControlTypePropertyId);
    e.Name = Text(ANode, UIA_NamePropertyId);
    e.AutomationId = Text(ANode, UIA_AutomationIdPropertyId);
    e.HelpText = Text(ANode, UIA_HelpTextPropertyId);
    e.IsDialog = Bool(ANode, UIA_IsDialogPropertyId);
    e.HasKeyboardFocus = Bool(ANode, UIA_HasKeyboardFocusPropertyId);
    if (ADepth > 8) return e;  // a cycle would never end
    for (HUIANODE child = Step(ANode, NavigateDirection_FirstChild); child;) {
      e.Children.push_back(Read(child, ADepth + 1));
      HUIANODE next = Step(child, NavigateDirection_NextSibling);
      FClient.NodeRelease(child);
      child = next;
    }
    return e;
  }

 private:
  // The node in ADirection, or null: the first cell of the requested data.
  HUIANODE Step(HUIANODE AFrom, NavigateDirection ADirection) const {
    UiaCondition all{ConditionType_True};
    UiaCacheRequest request{&all, TreeScope_Element, nullptr, 0, nullptr, 0,
                            AutomationElementMode_Full};
    SAFEARRAY* data = nullptr;
    BSTR tree = nullptr;
    HUIANODE node = nullptr;
    if (FClient.Navigate(AFrom, ADirection, &all, &request, &data, &tree) >= 0 && data) {
      LONG at[2] = {0, 0};
      VARIANT v;
      VariantInit(&v);
      if (SafeArrayGetElement(data, at, &v) >= 0) FClient.NodeFromVariant(&v, &node);
      VariantClear(&v);
    }
    if (data) SafeArrayDestroy(data);
    if (tree) SysFreeString(tree);
    return node;
  }
  int Int(HUIANODE ANode, PROPERTYID AProperty) const {
    VARIANT v;
    VariantInit(&v);
    const int value = FClient.GetPropertyValue(ANode, AProperty, &v) >= 0 && v.vt == VT_I4 ? v.lVal : 0;
    VariantClear(&v);
    return value;
  }
  bool Bool(HUIANODE ANode, PROPERTYID AProperty) const {
    VARIANT v;
    VariantInit(&v);
    const bool value =
        FClient.GetPropertyValue(ANode, AProperty, &v) >= 0 && v.vt == VT_BOOL && v.boolVal != 0;
    VariantClear(&v);
    return value;
  }
  std::string Text(HUIANODE ANode, PROPERTYID AProperty) const {
    VARIANT v;
    VariantInit(&v);
    std::string value;
    if (FClient.GetPropertyValue(ANode, AProperty, &v) >= 0 && v.vt == VT_BSTR)
      value = Narrow(v.bstrVal);
    VariantClear(&v);
    return value;
  }

  const TUiaClient& FClient;
};

// The first element, depth first, that AMatch accepts, or null.
template <class F>
const TElement* Find(const TElement& AFrom, F AMatch) {
  if (AMatch(AFrom)) return &AFrom;
  for (const TElement& c : AFrom.Children)
    if (const TElement* found = Find(c, AMatch)) return found;
  return nullptr;
}

std::vector<std::string> ButtonNames(const TElement& AParent) {
  std::vector<std::string> names;
  for (const TElement& c : AParent.Children)
    if (c.ControlType == UIA_ButtonControlTypeId) names.push_back(c.Name);
  return names;
}

// The program beside this test (the build writes it at LUMORA_DEMO_PROGRAM,
// relative to the test's own folder).
std::wstring DemoProgram() {
  wchar_t path[MAX_PATH]{};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path, n);
  dir.erase(dir.find_last_of(L"\\/") + 1);
  std::wstring relative = LUMORA_DEMO_PROGRAM;
  for (wchar_t& c : relative)
    if (c == L'/') c = L'\\';
  return dir + relative;
}

struct TFind {
  DWORD Process;
  HWND Window;
};

BOOL CALLBACK FindForm1(HWND AWindow, LPARAM AData) {
  auto* find = reinterpret_cast<TFind*>(AData);
  DWORD process = 0;
  GetWindowThreadProcessId(AWindow, &process);
  wchar_t title[16]{};
  GetWindowTextW(AWindow, title, 16);
  if (process != find->Process || !IsWindowVisible(AWindow) || std::wstring(title) != L"Form1")
    return TRUE;
  find->Window = AWindow;
  return FALSE;
}

// Polls ADone every 50 ms for up to ASeconds: the other process runs on
// its own time.
template <class F>
bool Within(double ASeconds, F ADone) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(ASeconds);
  while (!ADone()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(50);
  }
  return true;
}

// What one run of the program showed the client.
struct TSeen {
  bool Shown = false;
  bool Stalled = false;  // a call into the program never returned
  std::string Failure;
  TElement Before, After;
};

// Starts the program, walks its window, clicks "Confirmation" and walks it
// again once the dialog is there, then closes it.
TSeen Visit(const TUiaClient& AClient) {
  TSeen seen;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring program = DemoProgram();
  if (!CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    seen.Failure = "could not start " + Narrow(program.c_str());
    return seen;
  }
  TFind find{process.dwProcessId, nullptr};
  seen.Shown =
      Within(60, [&] { return !EnumWindows(&FindForm1, reinterpret_cast<LPARAM>(&find)) && find.Window; });
  if (seen.Shown) {
    // The client works on a thread of its own in the multithreaded
    // apartment, owning no window, as UI Automation asks of clients.
    std::string failure;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread walk([&] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      const TWalker walker(AClient);
      HUIANODE root = nullptr;
      if (AClient.NodeFromHandle(find.Window, &root) < 0 || !root) {
        failure = "UiaNodeFromHandle found no node for the window";
      } else {
        seen.Before = walker.Read(root);
        // A click on "Confirmation" as the window receives one (its place
        // in the form description: x 51-292, y 359-403 at 96 DPI).
        const LPARAM at = MAKELPARAM(171, 381);
        PostMessageW(find.Window, WM_MOUSEMOVE, 0, at);
        PostMessageW(find.Window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(find.Window, WM_LBUTTONUP, 0, at);
        // The dialog's coming, asked of the window's last child; then the
        // whole tree, until one walk sees the focus inside the dialog (a
        // walk may span two snapshots).
        Within(20, [&] { return walker.Last(root).IsDialog; });
        Within(20, [&] {
          seen.After = walker.Read(root);
          const TElement* dialog = Find(seen.After, [](const TElement& e) { return e.IsDialog; });
          return dialog && Find(*dialog, [](const TElement& e) { return e.HasKeyboardFocus; });
        });
        AClient.NodeRelease(root);
      }
      CoUninitialize();
      SetEvent(done);
    });
    // A call that never returns ends with the program, which makes every
    // call under way return.
    if (WaitForSingleObject(done, 60000) != WAIT_OBJECT_0) {
      seen.Stalled = true;
      TerminateProcess(process.hProcess, 1);
    }
    walk.join();
    CloseHandle(done);
    seen.Failure = seen.Stalled ? "the program did not answer the client for 60 s" : failure;
  }
  PostMessageW(find.Window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return seen;
}

}  // namespace

TEST(UiaClient, AnotherProcessFindsTheMainWindowAndTheQuestionsDialog) {
  TUiaClient client;
  ASSERT_TRUE(client.Load()) << "no UI Automation client functions";
  // Wine 8's cross-process calls now and then never return (about one run
  // in ten here, with the program's window answering messages meanwhile):
  // such a run is made again, once.
  TSeen seen = Visit(client);
  if (seen.Stalled) {
    std::fprintf(stderr, "note: %s; the run is made again\n", seen.Failure.c_str());
    seen = Visit(client);
  }
  ASSERT_TRUE(seen.Shown) << "DemoLumora's window did not appear";
  ASSERT_EQ(seen.Failure, "");
  const TElement& before = seen.Before;
  const TElement& after = seen.After;

  EXPECT_EQ(before.Name, "Form1");
  EXPECT_EQ(before.ControlType, UIA_WindowControlTypeId);
  EXPECT_EQ(before.AutomationId, "Form1");
  EXPECT_FALSE(before.IsDialog);
  EXPECT_EQ(ButtonNames(before), (std::vector<std::string>{"Warning", "Error", "Information",
                                                           "Confirmation", "Custom"}));
  const TElement* confirmation =
      Find(before, [](const TElement& e) { return e.Name == "Confirmation"; });
  ASSERT_NE(confirmation, nullptr);
  EXPECT_EQ(confirmation->AutomationId, "Button4");

  const TElement* dialog = Find(after, [](const TElement& e) {
    return e.Name == "Confirmação" && e.ControlType == UIA_WindowControlTypeId;
  });
  ASSERT_NE(dialog, nullptr) << "no dialog after the click";
  EXPECT_TRUE(dialog->IsDialog);
  EXPECT_EQ(dialog->HelpText, "voçê vai perder essa oportunidade?");
  EXPECT_EQ(ButtonNames(*dialog), (std::vector<std::string>{"Não", "Sim"}));
  // The focus is on the message, inside the dialog. (The window's own
  // answer is Wine's, which says the focused window has it too.)
  const TElement* focus = Find(*dialog, [](const TElement& e) { return e.HasKeyboardFocus; });
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->ControlType, UIA_TextControlTypeId);
  EXPECT_EQ(focus->Name, "voçê vai perder essa oportunidade?");
}
