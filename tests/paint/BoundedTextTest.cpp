// Text work bounded by what can show: a long text is laid out only as far
// as its area needs, and shows exactly as its whole layout would.
#include <string>
#include <vector>

#include "tests/paint/PaintFixture.h"
#include "tests/support/Wine.h"
#include "ui/core/PlatformServices.h"
// The painter's own text engine, for its limits and its count of work.
#ifdef _WIN32
#include "ui/direct2d/TextEngine.h"
#else
#include "ui/cairo/TextEngine.h"
#endif

using namespace ui;

namespace {

std::u16string Repeat(std::u16string_view APiece, std::size_t ALength) {
  std::u16string text;
  text.reserve(ALength + APiece.size());
  while (text.size() < ALength) text += APiece;
  text.resize(ALength);
  return text;
}

// Lines "Linha n" with runs of one to five CR LFs between them.
std::u16string CrLfRuns(std::size_t ALength) {
  std::u16string text;
  for (int n = 0; text.size() < ALength; ++n) {
    text += u"Linha " + std::u16string(1, static_cast<char16_t>(u'0' + n % 10));
    for (int i = 0; i <= n % 5; ++i) text += u"\r\n";
  }
  text.resize(ALength);
  return text;
}

constexpr const char* kUnbroken = "unbroken";

// Under Wine an unbroken word stays one line (see tests/support/Wine.h).
bool Unwrappable(const char* AKind) {
  if (std::string(AKind) != kUnbroken || !testsupport::UnderWine()) return false;
  std::printf("%s: %s not checked\n", testsupport::kNoWordBreaksUnderWine, AKind);
  return true;
}

struct TKind {
  const char* Name;
  std::u16string (*Make)(std::size_t);
};

// The kinds of long messages: words, one unbroken word (a base64 blob),
// runs of CR LF, letters under combining marks, right-to-left words.
const TKind kKinds[] = {
    {"words", [](std::size_t n) { return Repeat(u"Sua mensagem foi enviada com sucesso, voçê vai perder essa oportunidade? ", n); }},
    {kUnbroken, [](std::size_t n) { return Repeat(u"QmFzZTY0IGJsb2IrL3dpdGhvdXQ9c3BhY2Vz", n); }},
    {"crlf", CrLfRuns},
    {"marks", [](std::size_t n) { return Repeat(u"c\u0327a\u0303o e\u0301\u0302\u0323 u\u0308\u0301 n\u0303a\u0300\u0301\u0302\u0303\u0304 ", n); }},
    {"rtl", [](std::size_t n) { return Repeat(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD (123) ", n); }},
};

class BoundedText : public painttest::PaintFixture {
 protected:
  void SetUp() override {
    PaintFixture::SetUp();
    Form->SetClientSize(282, 180);
    // The message area of a dialog: 240 x 155, wrapped, centred, from the
    // top; at a fractional position, so its edges cut device pixels.
    Label = Add<TLabel>(Form, 20.5f, 12.25f, 240, 155);
    Label->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style);
    Label->SetFontSize(15);
    Label->SetFontColor(0xFF848484);
    Label->SetHorzTextAlign(TTextAlign::Center);
    Label->SetVertTextAlign(TTextAlign::Leading);
  }
  void TearDown() override { Engine().SetLimits({}); }

  static paint::TTextEngine& Engine() { return paint::TTextEngine::Instance(); }

  TLabel* Label = nullptr;
};

// Number of pixels that differ.
int Differences(const paint::TBitmap& A, const paint::TBitmap& B) {
  int d = 0;
  for (std::size_t i = 0; i < A.Pixels.size() && i < B.Pixels.size(); ++i) d += A.Pixels[i] != B.Pixels[i];
  return d + static_cast<int>(A.Pixels.size() != B.Pixels.size());
}

}  // namespace

// Wherever the cut falls near the area's bottom edge (inside a word, a
// cluster of marks, a CR LF; in the line the edge falls in or in one of
// the five after it), the pixels are those of the whole text's layout.
TEST_F(BoundedText, ShowsExactlyWhatTheWholeLayoutShows) {
  for (const TKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    if (Unwrappable(kind.Name)) continue;
    const std::u16string text = kind.Make(3000);
    Label->SetText(text);
    const auto lines = Engine().Lines(text, Label->ResolvedTextSettings(), Label->Width());
    std::size_t edge = 0;  // the line the area's bottom falls in
    while (edge + 1 < lines.size() && lines[edge + 1].Logical.Top <= Label->Height()) ++edge;
    ASSERT_GT(lines.size(), edge + 6);
    for (float scale : {1.0f, 2.0f}) {
      SCOPED_TRACE(scale);
      Engine().SetLimits({.Bounded = false});
      const paint::TBitmap whole = paint::RenderForm(*Form, scale);
      painttest::Dump(whole, std::string("bounded-") + kind.Name);
      // Every position at 1x; at 2x, where only the clip's device pixels
      // differ, every fourth. Direct2D under Wine renders on the CPU
      // through Direct3D, a third of a second a frame: there every
      // eleventh of those.
      std::size_t step = scale == 1 ? 1 : 4;
#ifdef _WIN32
      if (testsupport::UnderWine()) step *= 11;
#endif
      for (std::size_t cut = lines[edge].Start; cut <= lines[edge + 5].Start; cut += step) {
        Engine().SetLimits({.FirstCut = cut});
        const std::size_t before = Engine().LaidOutUnits();
        const paint::TBitmap bounded = paint::RenderForm(*Form, scale);
        ASSERT_LT(Engine().LaidOutUnits() - before, text.size()) << "cut at " << cut;
        ASSERT_EQ(Differences(bounded, whole), 0) << "cut at " << cut;
      }

    }
  }
}

// A text of a million units costs what the area shows: drawing it lays
// out a few thousand units (from the top, centred, or one line a
// paragraph), measuring it stops at the largest extent a window shows.
// Also for the texts that never break a line: a run of blanks, of
// zero-width spaces, one letter under countless marks.
TEST_F(BoundedText, LongTextsCostWhatTheirAreaShows) {
  struct TCase {
    const char* Name;
    std::u16string Text;
  };
  constexpr std::size_t kLength = 1'000'000;
  std::vector<TCase> cases;
  for (const TKind& kind : kKinds) cases.push_back({kind.Name, kind.Make(kLength)});
  cases.push_back({"blanks", u"Ol\u00E1" + std::u16string(kLength, u' ') + u"fim"});
  cases.push_back({"zero-width", u"Ol\u00E1" + std::u16string(kLength, u'\u200B') + u"fim"});
  cases.push_back({"one cluster", u"a" + std::u16string(kLength, u'\u0301')});
  auto service = TPlatformServices::Current().GetPlatformService<ITextLayoutService>();
  ASSERT_TRUE(service);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Label->SetText(c.Text);
    for (const TTextAlign vertical : {TTextAlign::Leading, TTextAlign::Center})
      for (const bool wrap : {true, false}) {
        SCOPED_TRACE(testing::Message() << (wrap ? "wrapped " : "one line ") << static_cast<int>(vertical));
        Label->SetVertTextAlign(vertical);
        Label->SetWordWrap(wrap);
        const std::size_t before = Engine().LaidOutUnits();
        for (float scale : {1.0f, 2.0f}) paint::RenderForm(*Form, scale);
        EXPECT_LT(Engine().LaidOutUnits() - before, 64'000u);
      }
    Label->SetVertTextAlign(TTextAlign::Leading);
    Label->SetWordWrap(true);
    std::size_t before = Engine().LaidOutUnits();

    before = Engine().LaidOutUnits();
    const TSizeF size = service->MeasureText(c.Text, Label->ResolvedTextSettings(), Label->Width());
    EXPECT_LT(Engine().LaidOutUnits() - before, 128'000u);
    EXPECT_LE(size.Height, kMaxTextExtent);
    if (!Unwrappable(c.Name)) {
      EXPECT_LE(size.Width, Label->Width() + 1);
    }
    TTextSettings oneLine = Label->ResolvedTextSettings();
    oneLine.WordWrap = false;
    before = Engine().LaidOutUnits();
    const TSizeF line = service->MeasureText(c.Text, oneLine, 0);
    EXPECT_LT(Engine().LaidOutUnits() - before, 128'000u);
    EXPECT_LE(line.Width, kMaxTextExtent);
    EXPECT_LE(line.Height, kMaxTextExtent);
  }
}

// Measuring in windows of lines gives the whole layout's size.
TEST_F(BoundedText, MeasuresAsTheWholeLayoutDoes) {
  auto service = TPlatformServices::Current().GetPlatformService<ITextLayoutService>();
  ASSERT_TRUE(service);
  for (const TKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    const std::u16string text = kind.Make(1200);
    const TTextSettings settings = Label->ResolvedTextSettings();
    Engine().SetLimits({.Bounded = false});
    const TSizeF whole = service->MeasureText(text, settings, 240);
    Engine().SetLimits({.FirstCut = 200});  // many windows
    const TSizeF bounded = service->MeasureText(text, settings, 240);
    EXPECT_LT(whole.Height, kMaxTextExtent);
    EXPECT_NEAR(bounded.Height, whole.Height, 0.01f);
    EXPECT_NEAR(bounded.Width, whole.Width, 0.01f);
  }
  // Taller than a window ever is: the extent.
  Engine().SetLimits({});
  const TSizeF tall = service->MeasureText(kKinds[0].Make(200'000), Label->ResolvedTextSettings(), 240);
  EXPECT_EQ(tall.Height, kMaxTextExtent);
}
