// The window painter on real windows: a window that paints on WM_PAINT as
// the Win32 host does, its pixels read back from the screen (which holds
// what Direct2D presented; the window's own device context does not).
#include <windows.h>

#include <memory>
#include <vector>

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
      self->Form->TakeDirtyRect();  // as the host does before it paints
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
  // (the window system maps and presents on its own time), at most 5 s;
  // within ATolerance of each channel.
  ::testing::AssertionResult Shows(int AX, int AY, TAlphaColor AExpected, int ATolerance = 0) {
    TAlphaColor shown = 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000;) {
      InvalidateRect(Window, nullptr, FALSE);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      if (painttest::ColorDistance(shown = Shown(AX, AY), AExpected) <= ATolerance)
        return ::testing::AssertionSuccess();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return ::testing::AssertionFailure() << "window shows " << painttest::Hex(shown) << " at " << AX
                                         << ", " << AY << ", not " << painttest::Hex(AExpected);
  }

  // The window's client area as the screen shows it, AWidth x AHeight
  // pixels, read in one pass.
  std::vector<TAlphaColor> Capture(int AWidth, int AHeight) {
    POINT origin{0, 0};
    ClientToScreen(Window, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = AWidth;
    info.bmiHeader.biHeight = -AHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, AWidth, AHeight, screen, origin.x, origin.y, SRCCOPY);
    std::vector<TAlphaColor> pixels(static_cast<const TAlphaColor*>(bits),
                                    static_cast<const TAlphaColor*>(bits) + AWidth * AHeight);
    for (TAlphaColor& c : pixels) c |= 0xFF000000u;
    SelectObject(memory, previous);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
  }
  // The screen shows AExpected (what Direct2D alone paints) over the
  // whole AWidth x AHeight client area, within rounding. Under Wine, whose
  // Direct2D fills a pixel an edge crosses or skips it, an outline along
  // the window's border is blended by its share instead: that border is
  // left out.
  ::testing::AssertionResult ShowsAll(const paint::TBitmap& AExpected, int AWidth, int AHeight, float AScale) {
    const std::vector<TAlphaColor> shown = Capture(AWidth, AHeight);
    const int border = EdgesAreAntialiased() ? 0 : static_cast<int>(AScale);
    int wrong = 0;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int y = border; y < AHeight - border; ++y)
      for (int x = border; x < AWidth - border; ++x) {
        const auto match = painttest::ColorNear(shown[static_cast<std::size_t>(y * AWidth + x)], AExpected.Pixel(x, y));
        if (match) continue;
        if (wrong == 0) result = ::testing::AssertionFailure();
        if (++wrong <= 3) result << "at " << x << ", " << y << ": " << match.message() << "; ";
      }
    if (wrong > 0) result << wrong << " pixels differ";
    return result;
  }
  void SizeClient(int AWidth, int AHeight) {
    RECT frame{0, 0, AWidth, AHeight};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(Window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    Painter->Resize(AWidth, AHeight);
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

TEST_F(WindowPaint, ACoverIsBlendedOverThePictureBeneathFromPicturesOfItsCalls) {
  // A window whose content fills it, as the demo's does, with a dialog's
  // layers on it: a translucent outlined backdrop over everything, and a
  // panel with a card. A panel that clips its children is drawn by
  // Direct2D over the pixels so far instead.
  auto* content = Add<TLayout>(Form, 0, 0, 200, 150);
  AddRect(content, 10, 10, 80, 60, kRed);
  AddRect(content, 120, 40, 60, 90, kBlue);
  auto* backdrop = AddRect(Form, 0, 0, 200, 150, 0xFF000000);
  backdrop->SetStrokeKind(TBrushKind::Solid);
  backdrop->SetStrokeColor(0xAE000000);
  backdrop->SetOpacity(0.7f);
  auto* panel = Add<TLayout>(Form, 0, 0, 200, 150);
  auto* card = AddRect(panel, 50, 30, 100, 80, TAlphaColors::White);
  card->SetXRadius(6);
  card->SetYRadius(6);
  AddRect(card, 20, 50, 60, 20, kBlue);
  auto* label = Add<TLabel>(card, 10, 10, 80, 30);
  label->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style);
  label->SetFontColor(kBlue);
  label->SetText(u"Sim");

  for (const bool clips : {false, true}) {
    for (const float scale : {1.0f, 2.0f}) {
      for (const float layer : {1.0f, 0.5f, 0.0f}) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", panel opacity " << layer
                                        << (clips ? ", clipping" : ""));
      Scale = scale;
      const int width = static_cast<int>(200 * scale), height = static_cast<int>(150 * scale);
      if (layer == 1) SizeClient(width, height);
      panel->SetClipChildren(clips);
      panel->SetOpacity(layer);
      const paint::TBitmap expected = paint::RenderForm(*Form, scale);
      const paint::TWindowPainter::TStats before = Painter->Stats();
      // The card's middle shows what it should before the screen is read.
      const auto probe = static_cast<int>(100 * scale);
      ASSERT_TRUE(Shows(probe, probe / 2, expected.Pixel(probe, probe / 2), 2));
      const paint::TWindowPainter::TStats after = Painter->Stats();
      EXPECT_TRUE(ShowsAll(expected, width, height, scale));
      // Over the picture beneath, taken once a scale. Each of the card's
      // calls is drawn once, at its first frame (the card's fill from its
      // corners); its fade only blends those pictures. Drawn by Direct2D,
      // the card's area is drawn each frame, and nothing while the panel
      // is transparent.
      EXPECT_GT(after.CoverFrames, before.CoverFrames);
      EXPECT_EQ(after.BaseBuilds, layer == 1 ? before.BaseBuilds + 1 : before.BaseBuilds);
      const std::size_t frames = after.CoverFrames - before.CoverFrames;
      const auto cardPixels = static_cast<std::size_t>((100 * scale + 2) * (80 * scale + 2));
      const std::size_t drawn = after.DrawnPixels - before.DrawnPixels;
      if (clips && layer > 0) {
        EXPECT_LE(drawn, frames * cardPixels);
      } else if (!clips && layer == 1) {
        EXPECT_LT(drawn, cardPixels) << "the fill's corners and the label";
      } else {
        EXPECT_EQ(drawn, 0u);
      }
    }
  }
}
}

TEST_F(WindowPaint, ANewCoverTakesTheWindowBeneathFromTheFrameBeforeRepaintingWhatChanged) {
  // What a click may change beneath as it opens a dialog, in the same
  // frame as the dialog's backdrop comes, in a window whose content fills
  // it as the demo's does: the frame before serves as the picture
  // beneath, what changed painted again where it was and is; a child of
  // the form gone takes a whole new picture.
  enum class TChange { Nothing, Recoloured, Moved, Removed };
  struct TCase {
    TChange Change;
    std::size_t MostPainted;  // pixels, for the picture beneath
  };
  for (const auto [change, mostPainted] : {TCase{TChange::Nothing, 0}, TCase{TChange::Recoloured, 52 * 52},
                                           TCase{TChange::Moved, 72 * 122}, TCase{TChange::Removed, 200 * 150}}) {
    SCOPED_TRACE(::testing::Message() << "change " << static_cast<int>(change));
    auto* content = Add<TLayout>(Form, 0, 0, 200, 150);
    auto* left = AddRect(content, 10, 10, 50, 50, kRed);
    auto* right = AddRect(Form, 100, 10, 50, 50, kRed);
    ASSERT_TRUE(Shows(120, 30, kRed));
    switch (change) {
      case TChange::Nothing: break;
      case TChange::Recoloured: left->SetFillColor(kBlue); break;
      case TChange::Moved: left->SetPosition({30, 80}); break;
      case TChange::Removed:
        delete right;
        right = nullptr;
        break;
    }
    auto* backdrop = AddRect(Form, 0, 0, 200, 150, 0xFF000000);
    backdrop->SetOpacity(0.7f);
    const paint::TBitmap expected = paint::RenderForm(*Form, 1);
    const paint::TWindowPainter::TStats before = Painter->Stats();
    ASSERT_TRUE(Shows(40, 100, expected.Pixel(40, 100), 2));
    EXPECT_TRUE(ShowsAll(expected, 200, 150, 1));
    const paint::TWindowPainter::TStats after = Painter->Stats();
    EXPECT_EQ(after.BaseBuilds, before.BaseBuilds + 1);
    EXPECT_LE(after.BasePixels - before.BasePixels, mostPainted);
    if (change == TChange::Removed) {
      EXPECT_EQ(after.BasePixels - before.BasePixels, mostPainted);
    }
    delete backdrop;
    delete content;
    delete right;
  }
}

TEST_F(WindowPaint, ACallThatChangesWhileItsLayerIsTransparentIsDrawnWhenTheLayerShows) {
  // A dialog's icon grows while its card waits, transparent: its first
  // picture is drawn ahead with the rest, then none until the card shows.
  AddRect(Form, 10, 10, 80, 60, kRed);
  ASSERT_TRUE(Shows(30, 30, kRed));
  auto* backdrop = AddRect(Form, 0, 0, 200, 150, 0xFF000000);
  backdrop->SetOpacity(0.7f);
  auto* panel = Add<TLayout>(Form, 0, 0, 200, 150);
  panel->SetOpacity(0);
  auto* card = AddRect(panel, 50, 30, 100, 80, TAlphaColors::White);
  card->SetXRadius(6);
  card->SetYRadius(6);
  auto* icon = AddRect(card, 10, 10, 4, 4, kBlue);
  icon->SetXRadius(2);
  icon->SetYRadius(2);
  const auto paintedPixels = [&] {
    const paint::TBitmap expected = paint::RenderForm(*Form, 1);
    EXPECT_TRUE(Shows(100, 70, expected.Pixel(100, 70), 2));
    return Painter->Stats().DrawnPixels;
  };
  const std::size_t first = paintedPixels();
  EXPECT_GT(first, 0u) << "the card and the icon drawn ahead";
  for (const float size : {8.0f, 16.0f, 32.0f}) {
    icon->SetSize(size, size);
    EXPECT_EQ(paintedPixels(), first) << "the icon at " << size << " is not drawn while the card is transparent";
  }
  panel->SetOpacity(0.5f);
  const paint::TBitmap expected = paint::RenderForm(*Form, 1);
  ASSERT_TRUE(Shows(70, 50, expected.Pixel(70, 50), 2));
  EXPECT_GT(Painter->Stats().DrawnPixels, first) << "drawn once the card shows";
  EXPECT_TRUE(ShowsAll(expected, 200, 150, 1));
}
