#include "ui/direct2d/TextEngine.h"

#include <bit>
#include <cmath>
#include <functional>

#include "ui/core/Style.h"
#include "ui/core/Utf.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

namespace {

// Beyond this many cached layouts the cache starts over: a program that
// shows ever new texts must not grow without bound.
constexpr std::size_t kMaxLayouts = 512;
// The layout box's height when the text has no height limit: far beyond
// any label, small enough that ink measured against it keeps its precision.
constexpr float kUnbounded = 100000;
// Text beyond this many UTF-16 units is left out of a layout. DirectWrite
// under Wine 8 crashes laying out some 70,000 glyphs; no label shows a
// fraction of this many characters, and the ones it shows stay the same.
constexpr std::size_t kMaxLayoutText = 32768;
// DirectWrite refuses a font size of 0.
constexpr float kMinFontSize = 1.0f / 1024;

// Fraction of the free space that goes before the text.
float AlignFactor(TTextAlign AAlign) {
  switch (AAlign) {
    case TTextAlign::Leading: return 0;
    case TTextAlign::Center: return 0.5f;
    case TTextAlign::Trailing: return 1;
  }
  return 0;
}

const WCHAR* Wide(const std::u16string& AText) { return reinterpret_cast<const WCHAR*>(AText.c_str()); }

// The code point at AIndex of repaired text (a high surrogate is always
// followed by a low one there) and the units it takes.
char32_t CodePointAt(const std::u16string& AText, std::size_t AIndex, std::size_t& AUnits) {
  const char32_t unit = AText[AIndex];
  AUnits = unit >= 0xD800 && unit <= 0xDBFF ? 2 : 1;
  return AUnits == 1 ? unit : 0x10000 + ((unit - 0xD800) << 10) + (AText[AIndex + 1] - 0xDC00u);
}

// The names of a comma-separated family list, trimmed.
std::vector<std::u16string> FamilyNames(std::string_view AList) {
  std::vector<std::u16string> names;
  while (!AList.empty()) {
    const std::size_t comma = AList.find(',');
    std::string_view name = AList.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.push_back(Utf8ToUtf16(name));
    if (comma == std::string_view::npos) break;
    AList.remove_prefix(comma + 1);
  }
  return names;
}

}  // namespace

std::u16string RepairUtf16(std::u16string_view AText) {
  std::u16string out(AText);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char16_t c = out[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF)
      ++i;  // a pair
    else if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
      out[i] = 0xFFFD;
  }
  return out;
}

TTextEngine& TTextEngine::Instance() {
  static TTextEngine engine;
  return engine;
}

TTextEngine::~TTextEngine() { Reset(); }

void TTextEngine::Reset() {
  FBlocks.clear();
  FCount = 0;
  FFormats.clear();
  FFamilies.clear();
  FFonts.Reset();
}

const std::vector<std::u16string>& TTextEngine::FamiliesOf(const std::string& AList) {
  for (const auto& [list, families] : FFamilies)
    if (list == AList) return families;
  if (!FFonts) TFactories::Instance().DWrite()->GetSystemFontCollection(&FFonts, FALSE);
  // 1. The families of the list the system has; 2. else the platform's own
  //    interface fonts; 3. else any family at all, so that text shows.
  std::vector<std::u16string> families;
  auto add = [&](const std::vector<std::u16string>& ANames) {
    for (const std::u16string& name : ANames) {
      UINT32 index = 0;
      BOOL exists = FALSE;
      if (FFonts && FFonts->FindFamilyName(Wide(name), &index, &exists) >= 0 && exists)
        families.push_back(name);
    }
  };
  add(FamilyNames(AList));
  if (families.empty()) add({u"Segoe UI", u"Tahoma", u"Arial"});
  ComPtr<IDWriteFontFamily> family;
  ComPtr<IDWriteLocalizedStrings> names;
  UINT32 length = 0;
  if (families.empty() && FFonts && FFonts->GetFontFamilyCount() > 0 &&
      FFonts->GetFontFamily(0, &family) >= 0 && family->GetFamilyNames(&names) >= 0 &&
      names->GetStringLength(0, &length) >= 0) {
    std::u16string name(length + 1, u'\0');
    if (names->GetString(0, reinterpret_cast<WCHAR*>(name.data()), length + 1) >= 0) {
      name.resize(length);
      families.push_back(name);
    }
  }
  // No font at all: the name alone, for DirectWrite's own fallback.
  if (families.empty()) families.push_back(u"Segoe UI");
  FFamilies.emplace_back(AList, std::move(families));
  return FFamilies.back().second;
}

const TTextEngine::TFormat& TTextEngine::Format(const TFont& AFont) {
  for (const TFormat& f : FFormats)
    if (f.Font == AFont) return f;
  TFormat format;
  format.Font = AFont;
  const DWRITE_FONT_WEIGHT weight =
      (AFont.Style & TFontStyle::Bold) ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL;
  const DWRITE_FONT_STYLE style =
      (AFont.Style & TFontStyle::Italic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
  for (const std::u16string& name : FamiliesOf(AFont.Family.empty() ? Style().UIFontFamily : AFont.Family)) {
    TFamily family{name, nullptr};
    UINT32 index = 0;
    BOOL exists = FALSE;
    ComPtr<IDWriteFontFamily> fonts;
    if (FFonts && FFonts->FindFamilyName(Wide(name), &index, &exists) >= 0 && exists &&
        FFonts->GetFontFamily(index, &fonts) >= 0)
      fonts->GetFirstMatchingFont(weight, DWRITE_FONT_STRETCH_NORMAL, style, &family.Font);
    format.Families.push_back(std::move(family));
  }
  // Units are device-independent pixels, as DirectWrite's sizes are.
  const float size = std::isfinite(AFont.Size) && AFont.Size > kMinFontSize ? AFont.Size : kMinFontSize;
  // A format DirectWrite refuses (an absurd size) leaves the text undrawn.
  TFactories::Instance().DWrite()->CreateTextFormat(Wide(format.Families.front().Name), nullptr,
                                                    weight, style, DWRITE_FONT_STRETCH_NORMAL, size,
                                                    L"", &format.Format);
  if (format.Format) {
    // Lines are placed vertically by hand (see Draw).
    format.Format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    TFactories::Instance().DWrite()->CreateEllipsisTrimmingSign(format.Format.Get(), &format.Ellipsis);
  }
  FFormats.push_back(std::move(format));
  return FFormats.back();
}

std::size_t TTextEngine::FamilyFor(const TFormat& AFormat, char32_t ACode) {
  // Breaks and other controls need no glyph.
  if (ACode < 0x20) return 0;
  for (std::size_t i = 0; i < AFormat.Families.size(); ++i) {
    BOOL has = FALSE;
    const ComPtr<IDWriteFont>& font = AFormat.Families[i].Font;
    if (font && font->HasCharacter(ACode, &has) >= 0 && has) return i;
  }
  return 0;  // nobody has it: DirectWrite's own fallback, or a missing glyph
}

void TTextEngine::ApplyFallback(IDWriteTextLayout* ALayout, const TFormat& AFormat,
                                const std::u16string& AText) {
  if (AFormat.Families.size() < 2) return;
  // Runs of characters that one family draws; the format's own need nothing.
  std::size_t runStart = 0, runFamily = 0;
  auto flush = [&](std::size_t AEnd) {
    if (runFamily != 0 && AEnd > runStart)
      ALayout->SetFontFamilyName(Wide(AFormat.Families[runFamily].Name),
                                 {static_cast<UINT32>(runStart), static_cast<UINT32>(AEnd - runStart)});
  };
  for (std::size_t i = 0, units = 1; i < AText.size(); i += units) {
    const std::size_t family = FamilyFor(AFormat, CodePointAt(AText, i, units));
    if (family != runFamily) {
      flush(i);
      runStart = i;
      runFamily = family;
    }
  }
  flush(AText.size());
}

TTextSettings TTextEngine::LayoutSettings(const TTextSettings& ASettings) {
  TTextSettings s = ASettings;
  // Colour and vertical placement are applied when drawing.
  s.FontColor = 0;
  s.VertAlign = TTextAlign::Leading;
  return s;
}

std::size_t TTextEngine::Hash(std::u16string_view AText, const TTextSettings& ASettings,
                              float AWidth, float AHeight) {
  std::size_t h = std::hash<std::u16string_view>{}(AText);
  HashMix(h, std::hash<std::string>{}(ASettings.Font.Family));
  HashMix(h, std::bit_cast<std::uint32_t>(ASettings.Font.Size));
  HashMix(h, ASettings.Font.Style);
  HashMix(h, static_cast<std::size_t>(ASettings.HorzAlign));
  HashMix(h, ASettings.WordWrap);
  HashMix(h, static_cast<std::size_t>(ASettings.Trimming));
  HashMix(h, std::bit_cast<std::uint32_t>(AWidth));
  HashMix(h, std::bit_cast<std::uint32_t>(AHeight));
  return h;
}

void TTextEngine::MakeLayout(TBlock& ABlock) {
  const TTextSettings& s = ABlock.Settings;
  const TFormat& format = Format(s.Font);
  if (!format.Format) return;
  // UTF-16 goes straight in; DirectWrite breaks once at "\r\n".
  std::u16string text = RepairUtf16(ABlock.Text);
  if (text.size() > kMaxLayoutText) {
    // Never half a surrogate pair.
    const bool pair = text[kMaxLayoutText - 1] >= 0xD800 && text[kMaxLayoutText - 1] <= 0xDBFF;
    text.resize(kMaxLayoutText - (pair ? 1 : 0));
  }
  const auto length = static_cast<UINT32>(text.size());
  // Without a width the lines are laid out against x = 0 and placed by hand.
  const float maxWidth = ABlock.Width >= 0 ? ABlock.Width : 0;
  const float maxHeight = ABlock.Height >= 0 ? ABlock.Height : kUnbounded;
  ComPtr<IDWriteTextLayout> layout;
  if (TFactories::Instance().DWrite()->CreateTextLayout(Wide(text), length, format.Format.Get(),
                                                        maxWidth, maxHeight, &layout) < 0)
    return;

  ApplyFallback(layout.Get(), format, text);
  const DWRITE_TEXT_RANGE all{0, length};
  if (s.Font.Style & TFontStyle::Underline) layout->SetUnderline(TRUE, all);
  if (s.Font.Style & TFontStyle::StrikeOut) layout->SetStrikethrough(TRUE, all);
  switch (s.HorzAlign) {
    case TTextAlign::Leading: layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING); break;
    case TTextAlign::Center: layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER); break;
    case TTextAlign::Trailing: layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING); break;
  }
  // Wrapping breaks inside a word that is wider than the line by itself.
  layout->SetWordWrapping(s.WordWrap && ABlock.Width >= 0 ? DWRITE_WORD_WRAPPING_WRAP
                                                          : DWRITE_WORD_WRAPPING_NO_WRAP);
  if (s.Trimming != TTextTrimming::None && ABlock.Width >= 0) {
    const DWRITE_TRIMMING trimming{s.Trimming == TTextTrimming::Word ? DWRITE_TRIMMING_GRANULARITY_WORD
                                                                     : DWRITE_TRIMMING_GRANULARITY_CHARACTER,
                                   0, 0};
    layout->SetTrimming(&trimming, format.Ellipsis.Get());
  }

  DWRITE_TEXT_METRICS metrics{};
  layout->GetMetrics(&metrics);
  ABlock.Logical = TRectF::FromSize(metrics.left, metrics.top, metrics.width, metrics.height);
  // The ink as distances beyond the layout box; a DirectWrite without them
  // gives the whole box plus the logical extents, which makes Draw clip.
  DWRITE_OVERHANG_METRICS overhang{};
  if (layout->GetOverhangMetrics(&overhang) >= 0)
    ABlock.Ink = {-overhang.left, -overhang.top, maxWidth + overhang.right,
                  maxHeight + overhang.bottom};
  else
    ABlock.Ink = {-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};
  ABlock.Layout = std::move(layout);
}

TTextEngine::TBlock& TTextEngine::Block(std::u16string_view AText, const TTextSettings& ASettings,
                                        float AWidth, float AHeight) {
  const TTextSettings settings = LayoutSettings(ASettings);
  const std::size_t hash = Hash(AText, settings, AWidth, AHeight);
  auto it = FBlocks.find(hash);
  if (it != FBlocks.end())
    for (TBlock& b : it->second)
      if (b.Width == AWidth && b.Height == AHeight && b.Settings == settings && b.Text == AText)
        return b;

  if (FCount >= kMaxLayouts) {
    FBlocks.clear();
    FCount = 0;
  }
  TBlock block;
  block.Text = std::u16string(AText);
  block.Settings = settings;
  block.Width = AWidth;
  block.Height = AHeight;
  MakeLayout(block);
  std::vector<TBlock>& bucket = FBlocks[hash];
  bucket.push_back(std::move(block));
  ++FCount;
  return bucket.back();
}

TSizeF TTextEngine::Measure(std::u16string_view AText, const TTextSettings& ASettings,
                            float AMaxWidth) {
  TTextSettings s = ASettings;
  // Measuring asks for the natural size: never trim it away.
  s.Trimming = TTextTrimming::None;
  const float width = s.WordWrap && AMaxWidth > 0 ? AMaxWidth : -1;
  const TBlock& b = Block(AText, s, width, -1);
  return {b.Logical.Width(), b.Logical.Height()};
}

void TTextEngine::Draw(ID2D1RenderTarget* ATarget, ID2D1SolidColorBrush* ABrush,
                       const TRectF& ARect, std::u16string_view AText,
                       const TTextSettings& ASettings, float AOpacity) {
  if (AText.empty() || ARect.IsEmpty() || AOpacity <= 0 || (ASettings.FontColor >> 24) == 0) return;
  const bool trims = ASettings.Trimming != TTextTrimming::None;
  // 1. The layout width: the rect's when wrapping or trimming; otherwise
  //    none, and the line is placed by hand below.
  const float width = ASettings.WordWrap || trims ? ARect.Width() : -1;
  const float height = ASettings.WordWrap && trims ? ARect.Height() : -1;
  const TBlock& b = Block(AText, ASettings, width, height);
  if (!b.Layout) return;

  // 2. Placement: DirectWrite aligns lines within the width it has; without
  //    one the whole block is aligned in the rect. Vertical alignment is ours.
  float x = ARect.Left;
  if (width < 0)
    x += (ARect.Width() - b.Logical.Width()) * AlignFactor(ASettings.HorzAlign) - b.Logical.Left;
  const float y = ARect.Top +
                  (ARect.Height() - b.Logical.Height()) * AlignFactor(ASettings.VertAlign) -
                  b.Logical.Top;

  // 3. Clip only when the ink leaves the rect: most labels fit.
  const TRectF ink = b.Ink.Offset(x, y);
  const bool clip = ink.Left < ARect.Left || ink.Top < ARect.Top || ink.Right > ARect.Right ||
                    ink.Bottom > ARect.Bottom;
  if (clip)
    ATarget->PushAxisAlignedClip({ARect.Left, ARect.Top, ARect.Right, ARect.Bottom},
                                 D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  ABrush->SetColor(ColorF(ASettings.FontColor, AOpacity));
  ATarget->DrawTextLayout({x, y}, b.Layout.Get(), ABrush, D2D1_DRAW_TEXT_OPTIONS_NONE);
  if (clip) ATarget->PopAxisAlignedClip();
}

std::string TTextEngine::UsedFamily(std::u16string_view AText, const TTextSettings& ASettings) {
  const TFormat& format = Format(ASettings.Font);
  const std::u16string text = RepairUtf16(AText);
  std::size_t units = 0;
  const char32_t first = text.empty() ? U' ' : CodePointAt(text, 0, units);
  return Utf16ToUtf8(format.Families[FamilyFor(format, first)].Name);
}

}  // namespace ui::paint
