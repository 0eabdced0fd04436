// The window painter on real windows: a window that paints on WM_PAINT as
// the Win32 host does, its pixels read back from the screen (which holds
// what Direct2D presented; the window's own device context does not).
#include <windows.h>

#include <memory>

#include "tests/paint/PaintFixture.h"
#include "ui/direct2d/WindowPainter.h"

using namespace ui;

namespace {

constexpr TAlphaColor kRed = 0xFFD02020;
constexpr TAlphaColor kBlue = 0xFF2040C0;

class WindowPaint : public painttest::PaintFixture {
 protected:
  void SetUp() override {
    PaintFixture::SetUp();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LumoraWindowPaintTest";
    RegisterClassW(&windowClass);
    RECT frame{0, 0, 200, 150};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    Window = CreateWindowExW(0, windowClass.lpszClassName, L"paint", WS_OVERLAPPEDWINDOW, 0, 0,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                             windowClass.hInstance, this);
    ASSERT_NE(Window, nullptr);
    Painter = std::make_unique<paint::TWindowPainter>(Window);
    ShowWindow(Window, SW_SHOWNORMAL);
  }
  void TearDown() override {
    Painter.reset();
    if (Window) DestroyWindow(Window);
    PaintFixture::TearDown();
  }

  static LRESULT CALLBACK WindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
    if (AMessage == WM_NCCREATE)
      SetWindowLongPtrW(AWindow, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(ALParam)->lpCreateParams));
    auto* self = reinterpret_cast<WindowPaint*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
    if (AMessage == WM_PAINT && self && self->Painter) {
      PAINTSTRUCT paint;
      BeginPaint(AWindow, &paint);
      self->Painter->Paint(*self->Form, self->Scale, self->Area);
      EndPaint(AWindow, &paint);
      return 0;
    }
    return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
  }

  // The colour the screen shows at a client pixel of the window.
  TAlphaColor Shown(int AX, int AY) {
    POINT p{AX, AY};
    ClientToScreen(Window, &p);
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  // Paints Area on WM_PAINT until the window shows AExpected at the pixel
  // (the window system maps and presents on its own time), at most 5 s.
  ::testing::AssertionResult Shows(int AX, int AY, TAlphaColor AExpected) {
    TAlphaColor shown = 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000;) {
      InvalidateRect(Window, nullptr, FALSE);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      if ((shown = Shown(AX, AY)) == AExpected) return ::testing::AssertionSuccess();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return ::testing::AssertionFailure() << "window shows " << painttest::Hex(shown) << " at " << AX
                                         << ", " << AY << ", not " << painttest::Hex(AExpected);
  }

  HWND Window = nullptr;
  std::unique_ptr<paint::TWindowPainter> Painter;
  float Scale = 1;
  TRectF Area{0, 0, 200, 150};
};

}  // namespace

TEST_F(WindowPaint, ShowsTheFormAndRepaintsOnlyTheDirtyArea) {
  auto* left = AddRect(Form, 10, 10, 50, 50, kRed);
  auto* right = AddRect(Form, 100, 10, 50, 50, kRed);
  ASSERT_TRUE(Shows(30, 30, kRed));
  EXPECT_TRUE(Shows(120, 30, kRed));
  EXPECT_TRUE(Shows(5, 5, painttest::kFormFill));

  left->SetFillColor(kBlue);
  right->SetFillColor(kBlue);
  Area = left->AbsoluteRect();
  EXPECT_TRUE(Shows(30, 30, kBlue));
  EXPECT_EQ(Shown(120, 30), kRed) << "outside the dirty area the last frame stays";
  EXPECT_EQ(Shown(5, 5), painttest::kFormFill);
}

TEST_F(WindowPaint, ANewSizeOrScaleRepaintsTheWholeForm) {
  auto* r = AddRect(Form, 100, 10, 50, 50, kRed);
  ASSERT_TRUE(Shows(120, 30, kRed));
  r->SetFillColor(kBlue);
  Area = {0, 0, 1, 1};  // a dirty area that misses the change
  RECT frame{0, 0, 300, 200};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  SetWindowPos(Window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);
  Form->SetClientSize(300, 200);  // as the host does on WM_SIZE
  Painter->Resize(300, 200);
  EXPECT_TRUE(Shows(120, 30, kBlue));
  EXPECT_TRUE(Shows(250, 170, painttest::kFormFill)) << "the form fills the larger window";

  r->SetFillColor(kRed);
  Scale = 2;
  EXPECT_TRUE(Shows(240, 60, kRed)) << "the rectangle at twice the size";
  EXPECT_TRUE(Shows(190, 10, painttest::kFormFill));
}
