// The overlay host in a loop the test runs as a program would: a virtual
// clock for the program's, input fed in and answered, frames handed out
// and read as an adapter would draw them.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "tests/core/QueueingThread.h"
#include "ui/access/AccessibleSnapshot.h"
#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/embed/Overlay.h"

namespace ui::embed {
namespace {

using namespace Tovik::Fmx::Dialogs;

// The program's clock.
double GNow = 0;
double Clock() { return GNow; }

constexpr double kFrame = 1.0 / 60;
constexpr int kYes = 6, kNo = 7;

// An 800 x 600 window: the card (280 x 400) stands at 260..540 x 100..500,
// its buttons in the row 425..475, "Não" at 270..395 and "Sim" at 400..525.
constexpr TPointF kSim{462, 450}, kNao{332, 450}, kCorner{5, 5};

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    GNow = 100;
    O = std::make_unique<TOverlay>(&Clock, Layout());
    O->SetSize(800, 600, Scale());
    O->SetTitle(u"Jogo");
  }
  void TearDown() override {
    O.reset();
    ShutdownDialogs();
    DialogOptions() = {};
  }
  virtual TPixelLayout Layout() const { return TPixelLayout::RGBA; }
  virtual float Scale() const { return 1; }

  // The program's loop for ASeconds at 60 frames a second: time in, then
  // the frame painted and handed out; AEach sees every frame.
  template <class F>
  void Run(double ASeconds, F&& AEach) {
    const double end = GNow + ASeconds;
    while (GNow < end - 1e-9) {
      GNow = std::min(end, GNow + kFrame);
      O->Frame();
      AEach(O->Paint());
    }
  }
  // The same where only the last frame's picture matters: the frames
  // before it go by without being drawn (painting costs much under Wine).
  void Run(double ASeconds) {
    const double end = GNow + ASeconds;
    while (GNow < end - 1e-9) {
      GNow = std::min(end, GNow + kFrame);
      O->Frame();
    }
    O->Paint();
  }
  // A press and release at one point; whether the overlay took both.
  bool Click(TPointF AAt) {
    const bool down = O->PointerDown(TMouseButton::Left, AAt.X, AAt.Y);
    const bool up = O->PointerUp(TMouseButton::Left, AAt.X, AAt.Y);
    EXPECT_EQ(down, up);
    return down && up;
  }
  void Ask(TCloseDialogProc AProc = {}) {
    TovikMessageDlg(u"Sair do jogo?", mtConfirmation, {mbYes, mbNo}, std::move(AProc));
  }
  // A pixel of the window as the frame has it, bytes R, G, B, A
  // (premultiplied): transparent outside the content.
  static const std::uint8_t* At(const TOverlayFrame& AFrame, int AX, int AY) {
    const TPixelRect& c = AFrame.Content;
    if (!AFrame.Pixels || AX < c.X0 || AY < c.Y0 || AX >= c.X1 || AY >= c.Y1) return nullptr;
    return AFrame.Pixels + static_cast<std::size_t>(AY - c.Y0) * AFrame.Stride + (AX - c.X0) * 4;
  }
  static std::array<int, 4> Rgba(const TOverlayFrame& AFrame, int AX, int AY) {
    const std::uint8_t* p = At(AFrame, AX, AY);
    if (!p) return {0, 0, 0, 0};
    return {p[0], p[1], p[2], p[3]};
  }

  std::unique_ptr<TOverlay> O;
};

TEST_F(Overlay, WithoutADialogItTakesNothingAndDrawsNothing) {
  Run(0.1);
  EXPECT_FALSE(O->PointerMove(400, 300));
  EXPECT_FALSE(Click({400, 300}));
  EXPECT_FALSE(O->Wheel(0, 1));
  EXPECT_FALSE(O->KeyDown(vk::Space));
  EXPECT_FALSE(O->Text(u" "));
  EXPECT_FALSE(O->KeyUp(vk::Space));
  EXPECT_FALSE(O->WantsPointer());
  EXPECT_FALSE(O->WantsKeyboard());
  EXPECT_FALSE(O->NeedsFrame());
  EXPECT_TRUE(std::isinf(O->NextFrameIn()));
  const TOverlayFrame& f = O->Paint();
  EXPECT_TRUE(f.Empty());
  EXPECT_EQ(f.Pixels, nullptr);
  EXPECT_EQ(O->Stats().Paints, 0u);
}

TEST_F(Overlay, ADialogTakesEveryEventWhileShownAndAnswersThroughTheCallable) {
  std::vector<int> answers;
  Ask([&](TModalResult AResult) { answers.push_back(AResult); });
  EXPECT_TRUE(O->WantsPointer());
  EXPECT_TRUE(O->WantsKeyboard());
  EXPECT_TRUE(O->PointerMove(kCorner.X, kCorner.Y));
  EXPECT_TRUE(O->Wheel(0, -1));
  EXPECT_TRUE(O->KeyDown(vk::Return));
  EXPECT_TRUE(O->Text(u"x"));
  EXPECT_TRUE(O->KeyUp(vk::Return));
  Run(0.5);
  EXPECT_TRUE(Click(kCorner));  // the backdrop's: answers nothing
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(Click(kNao));
  EXPECT_EQ(answers, std::vector<int>{kNo});
  // Closing: still taken until the dialog is gone.
  EXPECT_TRUE(O->PointerMove(kCorner.X, kCorner.Y));
  Run(0.55);
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_FALSE(Click(kCorner));
  EXPECT_FALSE(O->KeyDown(vk::Space));
  EXPECT_FALSE(O->WantsPointer());
  EXPECT_FALSE(O->WantsKeyboard());
}

TEST_F(Overlay, ThePressThatAsksIsTheProgramsAndItsReleaseGoesNowhere) {
  // The program asks on a press of its own (the overlay did not take it);
  // the release lands on the new backdrop and clicks nothing.
  std::vector<int> answers;
  const bool downTaken = O->PointerDown(TMouseButton::Left, kSim.X, kSim.Y);
  ASSERT_FALSE(downTaken);
  Ask([&](TModalResult AResult) { answers.push_back(AResult); });
  EXPECT_TRUE(O->PointerUp(TMouseButton::Left, kSim.X, kSim.Y));
  Run(0.6);
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(LiveDialogCount(), 1u);
}

TEST_F(Overlay, TheSpaceBarThatAsksDoesNotAnswerAndANewPressAnswersOnce) {
  DialogOptions().KeyboardAnswers = true;
  std::vector<int> answers;
  // The program asks on the space bar's key; the text SDL sends after it
  // must not press the dialog's focused button.
  EXPECT_FALSE(O->KeyDown(vk::Space));
  Ask([&](TModalResult AResult) { answers.push_back(AResult); });
  EXPECT_TRUE(O->Text(u" "));
  EXPECT_TRUE(O->KeyUp(vk::Space));
  Run(0.5);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(O->KeyDown(vk::Space));
  EXPECT_TRUE(O->Text(u" "));
  EXPECT_TRUE(O->KeyUp(vk::Space));
  EXPECT_EQ(answers, std::vector<int>{kYes});
}

TEST_F(Overlay, TheDialogOpensInTheOverlayWhoseWindowHasTheFocus) {
  TOverlay other(&Clock);
  other.SetSize(400, 500);
  // The newest overlay's window took the focus; this one lost it.
  EXPECT_EQ(Screen().ActiveForm(), &other.Form());
  other.FocusLost();
  EXPECT_EQ(Screen().ActiveForm(), nullptr);
  Ask();
  EXPECT_EQ(LiveDialogCount(), 0u) << "no window has the focus: no dialog";
  O->FocusGained();
  EXPECT_EQ(Screen().ActiveForm(), &O->Form());
  Ask();
  EXPECT_EQ(LiveDialogCount(), 1u);
  EXPECT_FALSE(O->Form().Children().empty());
  EXPECT_TRUE(other.Form().Children().empty());
  EXPECT_FALSE(other.WantsPointer());
}

TEST_F(Overlay, AFullyOpenDialogIsIdle) {
  Ask();
  EXPECT_TRUE(O->NeedsFrame());
  EXPECT_LE(O->NextFrameIn(), kFrame);
  Run(0.5 + kFrame);
  const TOverlay::TStats before = O->Stats();
  EXPECT_FALSE(O->NeedsFrame());
  EXPECT_TRUE(std::isinf(O->NextFrameIn()));
  Run(0.5, [](const TOverlayFrame& AFrame) {
    EXPECT_TRUE(AFrame.Changed.IsEmpty());
    EXPECT_FLOAT_EQ(AFrame.CoverOpacity, 0.7f);
    EXPECT_FALSE(AFrame.Content.IsEmpty());
  });
  EXPECT_EQ(O->Stats().Paints, before.Paints);
  EXPECT_EQ(O->Stats().PixelsChanged, before.PixelsChanged);
}

TEST_F(Overlay, TheBackdropIsOneFillAndOnlyTheCardComesAsPixels) {
  Ask();
  const TPixelRect card{260, 100, 540, 500};
  float lastCover = 0;
  Run(0.5, [&](const TOverlayFrame& AFrame) {
    EXPECT_EQ(AFrame.CoverColor, TAlphaColors::Black);
    EXPECT_GE(AFrame.CoverOpacity, lastCover);
    lastCover = AFrame.CoverOpacity;
    if (AFrame.Content.IsEmpty()) return;  // the card's delay: the cover only
    EXPECT_EQ(AFrame.Content, card);
    EXPECT_TRUE(AFrame.Changed.IsEmpty() ||
                (AFrame.Changed.X0 >= card.X0 && AFrame.Changed.Y0 >= card.Y0 &&
                 AFrame.Changed.X1 <= card.X1 && AFrame.Changed.Y1 <= card.Y1));
    EXPECT_EQ(Rgba(AFrame, 5, 5), (std::array<int, 4>{0, 0, 0, 0})) << "the backdrop is no pixels";
  });
  EXPECT_FLOAT_EQ(lastCover, 0.7f);
  const TOverlayFrame& f = O->Paint();
  EXPECT_EQ(Rgba(f, 280, 120), (std::array<int, 4>{255, 255, 255, 255})) << "the white card";
  EXPECT_EQ(Rgba(f, 405, 430), (std::array<int, 4>{0x00, 0x7B, 0xFF, 0xFF})) << "the blue \"Sim\"";
  EXPECT_EQ(Rgba(f, 255, 300), (std::array<int, 4>{0, 0, 0, 0})) << "beside the card";
}

TEST_F(Overlay, WorkQueuedFromAnotherThreadWakesTheProgram) {
  std::atomic<int> wakeUps{0};
  std::thread::id wokenOn;
  O->SetWakeUp([&] {
    wokenOn = std::this_thread::get_id();
    ++wakeUps;
  });
  Run(0.1);
  ASSERT_FALSE(O->NeedsFrame());
  std::thread::id ranOn;
  std::thread worker([&] { Application().Queue([&] { ranOn = std::this_thread::get_id(); }); });
  const std::thread::id workerId = worker.get_id();
  worker.join();
  EXPECT_EQ(wakeUps.load(), 1);
  EXPECT_EQ(wokenOn, workerId);
  EXPECT_TRUE(O->NeedsFrame());
  EXPECT_EQ(O->NextFrameIn(), 0);
  O->Frame();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(O->NeedsFrame());
  // Queued on the program's own thread: no wake-up, but a frame is due.
  Application().Queue([] {});
  EXPECT_EQ(wakeUps.load(), 1);
  EXPECT_TRUE(O->NeedsFrame());
}

// Another thread queues work while overlays come and go: the program's
// wake-up is called until its overlay goes and never after (ThreadSanitizer
// watches the overlay's own state in its stage), and what was queued with
// no overlay runs at the next one's frame.
TEST_F(Overlay, WorkQueuedWhileTheOverlayGoesNeverWakesItAfterwards) {
  O.reset();
  std::atomic<bool> gone{false};
  std::atomic<long> late{0};
  test::TQueueingThread other;
  for (int round = 0; round < 10; ++round) {
    std::atomic<long> woken{0};
    gone = false;
    auto overlay = std::make_unique<TOverlay>(&Clock, Layout());
    overlay->SetWakeUp([&] {
      if (gone) ++late;
      ++woken;
    });
    while (woken < 100) Application().ProcessQueued();
    overlay.reset();
    gone = true;
    other.RunUntilQueued(100);  // nothing to wake now
  }
  other.Stop();
  EXPECT_EQ(late.load(), 0);
  O = std::make_unique<TOverlay>(&Clock, Layout());
  O->Frame();
  EXPECT_EQ(other.Ran(), other.Queued());
}

TEST_F(Overlay, AFollowUpFromTheCallableOpensOverTheFadingDialog) {
  std::vector<int> answers;
  Ask([&](TModalResult AResult) {
    answers.push_back(AResult);
    TovikMessageDlg(u"Tem certeza?", mtWarning, {mbOK}, [&](TModalResult A) { answers.push_back(A); });
  });
  Run(0.5);
  ASSERT_TRUE(Click(kSim));
  EXPECT_EQ(LiveDialogCount(), 2u);
  Run(0.3);
  EXPECT_FALSE(O->Paint().Empty());
  Run(0.3);
  EXPECT_EQ(LiveDialogCount(), 1u);
  // The follow-up alone again: its backdrop is the cover, its card pixels.
  const TOverlayFrame& f = O->Paint();
  EXPECT_FLOAT_EQ(f.CoverOpacity, 0.7f);
  EXPECT_EQ(f.Content, (TPixelRect{260, 100, 540, 500}));
  ASSERT_TRUE(Click({400, 450}));  // its one button spans the row
  Run(0.55);
  EXPECT_EQ(answers, (std::vector<int>{kYes, 1}));
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_TRUE(O->Paint().Empty());
}

TEST_F(Overlay, AWindowResizedMidOpeningTakesTheCardAlong) {
  std::vector<int> answers;
  Ask([&](TModalResult AResult) { answers.push_back(AResult); });
  Run(0.3);
  O->SetSize(400, 520);
  bool resized = false;
  Run(0.3, [&](const TOverlayFrame& AFrame) {
    EXPECT_EQ(AFrame.Width, 400);
    EXPECT_EQ(AFrame.Height, 520);
    // The first frame at the new size hands all of the new content out.
    if (!resized) {
      EXPECT_EQ(AFrame.Changed, AFrame.Content);
    }
    resized = true;
  });
  const TOverlayFrame& f = O->Paint();
  EXPECT_EQ(f.Content, (TPixelRect{60, 60, 340, 460}));
  EXPECT_EQ(Rgba(f, 80, 80), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(Rgba(f, 30, 30), (std::array<int, 4>{0, 0, 0, 0}));
  // Its buttons follow: "Sim" now at 200..325 of the row 385..435.
  ASSERT_TRUE(Click({262, 410}));
  EXPECT_EQ(answers, std::vector<int>{kYes});
}

TEST_F(Overlay, ItsWindowClosedWithADialogOpenTakesTheDialogAlong) {
  auto held = std::make_shared<int>(0);
  int calls = 0;
  Ask([held, &calls](TModalResult) { ++calls; });
  Run(0.3);
  ASSERT_EQ(LiveDialogCount(), 1u);
  ASSERT_TRUE(AnimationTimer().HasRunning());
  O.reset();
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(held.use_count(), 1) << "the callable went with its dialog";
  EXPECT_FALSE(AnimationTimer().HasRunning());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Application().Platform(), nullptr) << "the last overlay took the platform along";
  Ask();  // no window: nothing happens
  EXPECT_EQ(LiveDialogCount(), 0u);
}

TEST_F(Overlay, AScreenReaderSeesOneFrameNamedByTheWindowWithTheDialogInside) {
  std::unordered_map<std::uint32_t, TWeakRef<TControl>> controls;
  auto find = [&](const access::TAccessibleSnapshot& ASnapshot, TAccessibleRole ARole,
                  const std::string& AName) -> const access::TAccessibleNode* {
    for (const auto& n : ASnapshot.Nodes())
      if (n.Role == ARole && n.Name == AName) return &n;
    return nullptr;
  };
  {
    const auto s = access::BuildSnapshot("jogo", controls);
    ASSERT_EQ(s.Nodes().front().Children.size(), 1u);
    const auto* frame = s.Find(s.Nodes().front().Children[0]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Role, TAccessibleRole::Frame);
    EXPECT_EQ(frame->Name, "Jogo");
    EXPECT_TRUE(frame->Children.empty());
  }
  std::vector<int> answers;
  Ask([&](TModalResult AResult) { answers.push_back(AResult); });
  Run(0.5);
  const auto s = access::BuildSnapshot("jogo", controls);
  const auto* dialog = find(s, TAccessibleRole::Dialog, "Confirmação");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Description, "Sair do jogo?");
  const auto* no = find(s, TAccessibleRole::PushButton, "Não");
  ASSERT_NE(no, nullptr);
  ASSERT_EQ(no->Actions, 1);
  // The screen reader's "click" comes back as the program's frame runs it.
  TWeakRef<TControl> button = controls.at(no->Id);
  Application().Queue([button] {
    if (TControl* c = button.Get()) DoAccessibleAction(*c, 0);
  });
  EXPECT_TRUE(O->NeedsFrame());
  O->Frame();
  EXPECT_EQ(answers, std::vector<int>{kNo});
}

class OverlayAt2x : public Overlay {
 protected:
  TPixelLayout Layout() const override { return TPixelLayout::ARGB32; }
  float Scale() const override { return 2; }
};

TEST_F(OverlayAt2x, PixelsComeAtTheWindowsScaleInTheLayoutAskedFor) {
  Ask();
  Run(0.55);
  const TOverlayFrame& f = O->Paint();
  EXPECT_EQ(f.Width, 1600);
  EXPECT_EQ(f.Height, 1200);
  EXPECT_EQ(f.Layout, TPixelLayout::ARGB32);
  EXPECT_EQ(f.Content, (TPixelRect{520, 200, 1080, 1000}));
  EXPECT_EQ(f.Stride, 560 * 4);
  auto word = [&f](int AX, int AY) {
    const std::uint8_t* p = At(f, AX, AY);
    return p ? *reinterpret_cast<const std::uint32_t*>(p) : 0u;
  };
  EXPECT_EQ(word(810, 860), 0xFF007BFFu) << "the blue \"Sim\"";
  EXPECT_EQ(word(560, 240), 0xFFFFFFFFu) << "the white card";
  EXPECT_EQ(word(10, 10), 0u);
  // Input stays in units.
  std::vector<int> answers;
  TovikMessageDlg(u"De novo?", mtConfirmation, {mbYes, mbNo}, [&](TModalResult A) { answers.push_back(A); });
  Run(0.55);
  ASSERT_TRUE(Click(kSim));
  EXPECT_EQ(answers, std::vector<int>{kYes});
}

}  // namespace
}  // namespace ui::embed
