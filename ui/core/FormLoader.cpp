/*
 * Turns a text form description into a live element tree. ReadForm walks the text line by line: it
 * creates each object through the class registry, parents it to the innermost open object, and
 * applies each Property = value line through the property registry once ParseValue has turned the
 * text into a TFormValue. The TFormValue accessors and the range helpers convert and check values,
 * throwing std::invalid_argument or std::domain_error, which ReadForm turns into an EFormReadError
 * carrying the line and property. TFormBindings links the text to a form class: its handlers serve
 * OnClick and its fields receive the named elements. ExpectFormText reads the same text loosely,
 * only to announce each object's text and font early.
 */
#include "ui/core/FormLoader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include "ui/core/Application.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/core/Style.h"

namespace ui {

// Builds the message as source:line: property: reason, for example form:12: Size.Width: expected a
// number, found an identifier, while keeping line and property apart for callers.
EFormReadError::EFormReadError(const std::string& ASource, int ALine, std::string AProperty,
                               const std::string& AReason)
    : std::runtime_error(ASource + ":" + std::to_string(ALine) + ": " + AProperty + ": " + AReason),
      FLine(ALine),
      FProperty(std::move(AProperty)) {}

// ---------------------------------------------------------------- values

namespace {

// Words for the type-mismatch messages; the final return covers a TKind value outside the four
// named ones.
const char* KindName(TFormValue::TKind AKind) {
  switch (AKind) {
    case TFormValue::TKind::Number: return "a number";
    case TFormValue::TKind::String: return "a string";
    case TFormValue::TKind::Identifier: return "an identifier";
    case TFormValue::TKind::Set: return "a set";
  }
  return "a value";
}

// Shared first step of every typed accessor: a Number read as a string throws "expected a string,
// found a number".
void Expect(const TFormValue& AValue, TFormValue::TKind AKind) {
  if (AValue.Kind != AKind)
    throw std::invalid_argument(std::string("expected ") + KindName(AKind) + ", found " +
                                KindName(AValue.Kind));
}

}  // namespace

// Refuses NaN, infinities and magnitudes a float cannot hold, such as 1e39, before narrowing, so
// the cast never produces an infinity.
float TFormValue::AsFloat() const {
  Expect(*this, TKind::Number);
  if (!std::isfinite(Number) || std::fabs(Number) > std::numeric_limits<float>::max())
    throw std::invalid_argument("number out of range");
  return static_cast<float>(Number);
}

// A number counts as whole only if it equals its own floor: 3 passes, while 2.5 and NaN fail.
// Values outside int's range are refused before the cast.
int TFormValue::AsInt() const {
  Expect(*this, TKind::Number);
  if (Number != std::floor(Number) || Number < std::numeric_limits<int>::min() ||
      Number > std::numeric_limits<int>::max())
    throw std::invalid_argument("expected a whole number");
  return static_cast<int>(Number);
}

// Only the exact identifiers True and False are taken; case matters, so true is an error.
bool TFormValue::AsBool() const {
  Expect(*this, TKind::Identifier);
  if (Identifier == "True") return true;
  if (Identifier == "False") return false;
  throw std::invalid_argument("expected True or False, found " + Identifier);
}

// Only an identifier of nine characters starting with x is taken, which leaves exactly eight hex
// digits: xFF00FF00 gives 0xFF00FF00. Strings and numbers never reach the parse.
TAlphaColor TFormValue::AsColor() const {
  std::string_view hex;
  if (Kind == TKind::Identifier && Identifier.size() == 9 && Identifier[0] == 'x')
    hex = std::string_view(Identifier).substr(1);
  else
    throw std::invalid_argument("expected a colour as xAARRGGBB");
  std::uint32_t color = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), color, 16);
  // The whole hex part must be consumed; a non-hex character such as the G in xFF00FF0G stops
  // from_chars early and throws.
  if (ec != std::errc() || end != hex.data() + hex.size())
    throw std::invalid_argument("expected a colour as xAARRGGBB, found " + Identifier);
  return color;
}

const std::u16string& TFormValue::AsString() const {
  Expect(*this, TKind::String);
  return String;
}

const std::string& TFormValue::AsIdentifier() const {
  Expect(*this, TKind::Identifier);
  return Identifier;
}

const std::vector<std::string>& TFormValue::AsSet() const {
  Expect(*this, TKind::Set);
  return Items;
}

const TNotifyEvent* TFormBindings::FindHandler(const std::string& AName) const {
  auto it = FHandlers.find(AName);
  return it == FHandlers.end() ? nullptr : &it->second;
}

// A name with no field gives false, just as a field of another class does; ReadForm calls HasField
// first to tell the two apart.
bool TFormBindings::BindField(const std::string& AName, TElement* AElement) const {
  auto it = FFields.find(AName);
  return it != FFields.end() && it->second(AElement);
}

std::vector<std::string> TFormBindings::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& field : FFields) names.push_back(field.first);
  // In order, so that a description missing several reports the same one.
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- registries

namespace {

// Linear search of the name table. A value that is not an identifier throws from AsIdentifier
// first, and a name not in the table throws unknown value.
template <class E>
E EnumValue(const TFormValue& AValue, std::initializer_list<std::pair<const char*, E>> ANames) {
  const std::string& id = AValue.AsIdentifier();
  for (const auto& [name, value] : ANames)
    if (id == name) return value;
  throw std::invalid_argument("unknown value " + id);
}

TAlignLayout AlignValue(const TFormValue& AValue) {
  using A = TAlignLayout;
  return EnumValue<A>(AValue, {{"None", A::None},           {"Top", A::Top},
                               {"Bottom", A::Bottom},       {"Left", A::Left},
                               {"Right", A::Right},         {"MostTop", A::MostTop},
                               {"MostBottom", A::MostBottom}, {"MostLeft", A::MostLeft},
                               {"MostRight", A::MostRight}, {"Client", A::Client},
                               {"Contents", A::Contents},   {"Center", A::Center},
                               {"VertCenter", A::VertCenter}, {"HorzCenter", A::HorzCenter}});
}

TBrushKind BrushKindValue(const TFormValue& AValue) {
  return EnumValue<TBrushKind>(AValue, {{"None", TBrushKind::None}, {"Solid", TBrushKind::Solid}});
}

TTextAlign TextAlignValue(const TFormValue& AValue) {
  return EnumValue<TTextAlign>(AValue, {{"Center", TTextAlign::Center},
                                        {"Leading", TTextAlign::Leading},
                                        {"Trailing", TTextAlign::Trailing}});
}

// ORs together the bits of every named member: [Family, Style] gives Family | Style and [] gives
// 0. A repeated member changes nothing, and a member matching no name throws.
template <class Bits>
Bits SetValue(const TFormValue& AValue, std::initializer_list<std::pair<const char*, Bits>> ANames) {
  Bits bits = 0;
  for (const std::string& item : AValue.AsSet()) {
    bool known = false;
    for (const auto& [name, bit] : ANames)
      if (item == name) {
        bits = static_cast<Bits>(bits | bit);
        known = true;
      }
    if (!known) throw std::invalid_argument("unknown set member " + item);
  }
  return bits;
}

// A length (position, size, margin, radius, stroke width) a painter can
// take.
float LengthValue(const TFormValue& AValue) {
  const float length = AValue.AsFloat();
  // The negated comparison also refuses NaN; both -kMaxCoordinate and kMaxCoordinate themselves
  // are accepted.
  if (!(std::fabs(length) <= kMaxCoordinate))
    throw std::invalid_argument("out of range: beyond " + std::to_string(static_cast<int>(kMaxCoordinate)));
  return length;
}

// A font size, in (0, kMaxFontSize].
float FontSizeValue(const TFormValue& AValue) {
  const float size = AValue.AsFloat();
  // Written as a negated range so that zero, negatives and NaN all fail; kMaxFontSize itself
  // passes.
  if (!(size > 0 && size <= kMaxFontSize))
    throw std::invalid_argument("font size out of range (0, " +
                                std::to_string(static_cast<int>(kMaxFontSize)) + "]");
  return size;
}

// A client size in whole units, up to kMaxCoordinate.
float ClientSizeValue(const TFormValue& AValue) {
  // Goes through AsInt, so 640.5 is refused rather than truncated; negative sizes fail the range
  // check.
  const int size = AValue.AsInt();
  if (size < 0 || size > static_cast<int>(kMaxCoordinate))
    throw std::invalid_argument("out of range: 0 to " + std::to_string(static_cast<int>(kMaxCoordinate)));
  return static_cast<float>(size);
}

// A string property that must be plain ASCII (path data, font names).
std::string AsciiValue(const TFormValue& AValue, const char* AWhat) {
  std::string ascii;
  for (char16_t ch : AValue.AsString()) {
    // Surrogate halves are above 0x7F too, so a character outside the Basic Multilingual Plane is
    // refused whole.
    if (ch > 0x7F) throw std::invalid_argument(std::string(AWhat) + " must be ASCII");
    ascii.push_back(static_cast<char>(ch));
  }
  return ascii;
}

// A setter for elements of kind T; other kinds do not have the property.
template <class T, class F>
TPropertySetter For(F AApply) {
  return [AApply](TElement& AElement, const TFormValue& AValue, const TFormBindings&) {
    // The element's dynamic type is checked on every call; a mismatch is a domain_error, which
    // ReadForm reports with the element's name added.
    T* typed = dynamic_cast<T*>(&AElement);
    if (!typed) throw std::domain_error("not a property of this kind of element");
    AApply(*typed, AValue);
  };
}

// A text setting the description gives is the element's own, as if its
// StyledSettings left that setting out: it stops coming from the style.
// Alignment, wrapping and trimming leave the style together (one styled
// setting), so the others of them first take what the style gave them and
// naming one changes only that one. A StyledSettings line after it has the
// last word.
void OwnTextSetting(TTextControl& AControl, TStyledSettings ASetting) {
  // Already the control's own: return, so a second line of the same group does not copy from the
  // style again and overwrite what an earlier line set.
  if ((AControl.StyledSettings() & ASetting) == 0) return;
  // Other covers four settings at once, so all four are first copied from the style's resolved
  // values; the setter then overwrites only the one named. A lone HorzAlign = Center therefore
  // keeps the style's VertAlign, WordWrap and Trimming.
  if (ASetting == TStyledSetting::Other) {
    const TTextSettings styled = AControl.ResolvedTextSettings();
    TTextSettings own = AControl.TextSettings();
    own.HorzAlign = styled.HorzAlign;
    own.VertAlign = styled.VertAlign;
    own.WordWrap = styled.WordWrap;
    own.Trimming = styled.Trimming;
    AControl.SetTextSettings(own);
  }
  // Clearing the bit makes the control take this setting from its own TextSettings from now on.
  AControl.SetStyledSettings(static_cast<TStyledSettings>(AControl.StyledSettings() & ~ASetting));
}

// A setter of one of the text settings, which ASetting stands for.
template <class F>
TPropertySetter ForText(TStyledSettings ASetting, F AApply) {
  // The setting is made the control's own before AApply writes it, so the written value is the one
  // the control uses.
  return For<TTextControl>([ASetting, AApply](TTextControl& t, const TFormValue& v) {
    OwnTextSetting(t, ASetting);
    AApply(t, v);
  });
}

// Name-keyed tables shared by every ReadForm call: Classes builds child controls and Properties
// applies one property line. The constructor fills both, and the Register functions add to them or
// replace entries.
struct TRegistry {
  std::unordered_map<std::string, TElementFactory> Classes;
  std::unordered_map<std::string, TPropertySetter> Properties;

  TRegistry() {
    // Each factory receives the owner ReadForm passes (the form) and returns a new control;
    // ReadForm parents it separately.
    Classes["TLayout"] = [](TElement* o) -> TControl* { return new TLayout(o); };
    Classes["TRectangle"] = [](TElement* o) -> TControl* { return new TRectangle(o); };
    Classes["TLabel"] = [](TElement* o) -> TControl* { return new TLabel(o); };
    Classes["TButton"] = [](TElement* o) -> TControl* { return new TButton(o); };
    Classes["TPath"] = [](TElement* o) -> TControl* { return new TPath(o); };

    auto& p = Properties;
    // --- Form
    p["Caption"] = For<TForm>([](TForm& f, const TFormValue& v) { f.SetCaption(v.AsString()); });
    // Each client dimension is set with the other's current value, so ClientWidth and ClientHeight
    // may come in either order.
    p["ClientWidth"] = For<TForm>([](TForm& f, const TFormValue& v) {
      f.SetClientSize(ClientSizeValue(v), f.ClientHeight());
    });
    p["ClientHeight"] = For<TForm>([](TForm& f, const TFormValue& v) {
      f.SetClientSize(f.ClientWidth(), ClientSizeValue(v));
    });

    // --- Every control
    p["Align"] = For<TControl>([](TControl& c, const TFormValue& v) { c.SetAlign(AlignValue(v)); });
    p["Position.X"] = For<TControl>([](TControl& c, const TFormValue& v) { c.SetX(LengthValue(v)); });
    p["Position.Y"] = For<TControl>([](TControl& c, const TFormValue& v) { c.SetY(LengthValue(v)); });
    p["Size.Width"] =
        For<TControl>([](TControl& c, const TFormValue& v) { c.SetWidth(LengthValue(v)); });
    p["Size.Height"] =
        For<TControl>([](TControl& c, const TFormValue& v) { c.SetHeight(LengthValue(v)); });
    p["Opacity"] =
        For<TControl>([](TControl& c, const TFormValue& v) { c.SetOpacity(v.AsFloat()); });
    p["Visible"] = For<TControl>([](TControl& c, const TFormValue& v) { c.SetVisible(v.AsBool()); });
    p["HitTest"] = For<TControl>([](TControl& c, const TFormValue& v) { c.SetHitTest(v.AsBool()); });
    p["Enabled"] = For<TControl>([](TControl& c, const TFormValue& v) { c.SetEnabled(v.AsBool()); });
    p["CanFocus"] =
        For<TControl>([](TControl& c, const TFormValue& v) { c.SetCanFocus(v.AsBool()); });
    p["TabStop"] = For<TControl>([](TControl& c, const TFormValue& v) { c.SetTabStop(v.AsBool()); });
    p["TabOrder"] =
        For<TControl>([](TControl& c, const TFormValue& v) { c.SetTabOrder(v.AsInt()); });
    p["ClipChildren"] =
        For<TControl>([](TControl& c, const TFormValue& v) { c.SetClipChildren(v.AsBool()); });
    // Tag is the one property taken by any TElement, the form included.
    p["Tag"] = For<TElement>([](TElement& e, const TFormValue& v) { e.SetTag(v.AsInt()); });
    using TEdgeRef = float TBoundsF::*;
    // Member pointers let one loop register eight setters, Margins.Left through Padding.Bottom.
    // Each copies the current bounds, replaces one edge and writes them back, so the other edges
    // keep their earlier values.
    const std::pair<const char*, TEdgeRef> edges[] = {{"Left", &TBoundsF::Left},
                                                      {"Top", &TBoundsF::Top},
                                                      {"Right", &TBoundsF::Right},
                                                      {"Bottom", &TBoundsF::Bottom}};
    for (const auto& [edge, member] : edges) {
      p[std::string("Margins.") + edge] = For<TControl>([m = member](TControl& c, const TFormValue& v) {
        TBoundsF b = c.Margins();
        b.*m = LengthValue(v);
        c.SetMargins(b);
      });
      p[std::string("Padding.") + edge] = For<TControl>([m = member](TControl& c, const TFormValue& v) {
        TBoundsF b = c.Padding();
        b.*m = LengthValue(v);
        c.SetPadding(b);
      });
    }
    // Handler names are looked up in the bindings passed to ReadForm, and the found TNotifyEvent
    // is assigned to the control. An unknown name is an invalid_argument naming the form class.
    p["OnClick"] = [](TElement& AElement, const TFormValue& AValue, const TFormBindings& AForm) {
      TControl* c = AElement.AsControl();
      if (!c) throw std::domain_error("not a property of this kind of element");
      const TNotifyEvent* handler = AForm.FindHandler(AValue.AsIdentifier());
      if (!handler)
        throw std::invalid_argument(AForm.ClassName() + " has no handler " + AValue.Identifier);
      c->OnClick = *handler;
    };

    // --- Form and shapes share the fill properties.
    p["Fill.Color"] = [](TElement& e, const TFormValue& v, const TFormBindings&) {
      // The form takes the colour as its fill, and any TShape takes it as its fill colour; any
      // other element is a domain_error.
      if (TForm* f = e.AsForm()) f->SetFill(v.AsColor());
      else if (auto* s = dynamic_cast<TShape*>(&e)) s->SetFillColor(v.AsColor());
      else throw std::domain_error("not a property of this kind of element");
    };
    p["Fill.Kind"] = [](TElement& e, const TFormValue& v, const TFormBindings&) {
      // The kind is checked before the element, so a bad name is reported for any element. On the
      // form only None acts, setting the fill to TAlphaColors::Null; Solid leaves the form's fill
      // as it is.
      const TBrushKind kind = BrushKindValue(v);
      if (TForm* f = e.AsForm()) {
        if (kind == TBrushKind::None) f->SetFill(TAlphaColors::Null);
      } else if (auto* s = dynamic_cast<TShape*>(&e)) {
        s->SetFillKind(kind);
      } else {
        throw std::domain_error("not a property of this kind of element");
      }
    };
    p["Stroke.Color"] =
        For<TShape>([](TShape& s, const TFormValue& v) { s.SetStrokeColor(v.AsColor()); });
    p["Stroke.Kind"] =
        For<TShape>([](TShape& s, const TFormValue& v) { s.SetStrokeKind(BrushKindValue(v)); });
    p["Stroke.Thickness"] =
        For<TShape>([](TShape& s, const TFormValue& v) { s.SetStrokeThickness(LengthValue(v)); });
    p["XRadius"] =
        For<TRectangle>([](TRectangle& r, const TFormValue& v) { r.SetXRadius(LengthValue(v)); });
    p["YRadius"] =
        For<TRectangle>([](TRectangle& r, const TFormValue& v) { r.SetYRadius(LengthValue(v)); });
    p["Data.Path"] = For<TPath>([](TPath& s, const TFormValue& v) {
      // SetData reports failure by returning false, which becomes an invalid_argument; non-ASCII
      // text is refused earlier, by AsciiValue.
      if (!s.SetData(AsciiValue(v, "path data"))) throw std::invalid_argument("bad path data");
    });

    // --- Text controls
    p["Text"] = For<TTextControl>(
        [](TTextControl& t, const TFormValue& v) { t.SetText(v.AsString()); });
    // Replaces the whole styled set, so members left out stop coming from the style. Lines apply
    // in order, so this overrides the bits earlier TextSettings lines cleared.
    p["StyledSettings"] = For<TTextControl>([](TTextControl& t, const TFormValue& v) {
      t.SetStyledSettings(SetValue<TStyledSettings>(
          v, {{"Family", TStyledSetting::Family},
              {"Size", TStyledSetting::Size},
              {"Style", TStyledSetting::Style},
              {"FontColor", TStyledSetting::FontColor},
              {"Other", TStyledSetting::Other}}));
    });
    p["TextSettings.Font.Family"] =
        ForText(TStyledSetting::Family, [](TTextControl& t, const TFormValue& v) {
          t.SetFontFamily(AsciiValue(v, "font family"));
        });
    p["TextSettings.Font.Size"] =
        ForText(TStyledSetting::Size,
                [](TTextControl& t, const TFormValue& v) { t.SetFontSize(FontSizeValue(v)); });
    p["TextSettings.Font.Style"] =
        ForText(TStyledSetting::Style, [](TTextControl& t, const TFormValue& v) {
          // The set replaces the previous font styles rather than adding to them, written back
          // through a full TTextSettings copy.
          TTextSettings s = t.TextSettings();
          s.Font.Style = SetValue<TFontStyles>(v, {{"fsBold", TFontStyle::Bold},
                                                   {"fsItalic", TFontStyle::Italic},
                                                   {"fsUnderline", TFontStyle::Underline},
                                                   {"fsStrikeOut", TFontStyle::StrikeOut}});
          t.SetTextSettings(s);
        });
    p["TextSettings.FontColor"] =
        ForText(TStyledSetting::FontColor,
                [](TTextControl& t, const TFormValue& v) { t.SetFontColor(v.AsColor()); });
    // All four Other settings pass Other, so only the first of them on a control copies from the
    // style (see OwnTextSetting).
    p["TextSettings.HorzAlign"] = ForText(
        TStyledSetting::Other,
        [](TTextControl& t, const TFormValue& v) { t.SetHorzTextAlign(TextAlignValue(v)); });
    p["TextSettings.VertAlign"] = ForText(
        TStyledSetting::Other,
        [](TTextControl& t, const TFormValue& v) { t.SetVertTextAlign(TextAlignValue(v)); });
    p["TextSettings.WordWrap"] =
        ForText(TStyledSetting::Other,
                [](TTextControl& t, const TFormValue& v) { t.SetWordWrap(v.AsBool()); });
    p["TextSettings.Trimming"] =
        ForText(TStyledSetting::Other, [](TTextControl& t, const TFormValue& v) {
          t.SetTrimming(EnumValue<TTextTrimming>(v, {{"None", TTextTrimming::None},
                                                     {"Character", TTextTrimming::Character},
                                                     {"Word", TTextTrimming::Word}}));
        });
    p["AutoSize"] = For<TLabel>([](TLabel& l, const TFormValue& v) { l.SetAutoSize(v.AsBool()); });
    p["TintColor"] =
        For<TButton>([](TButton& b, const TFormValue& v) { b.SetTintColor(v.AsColor()); });
  }
};

TRegistry& Registry() {
  // Built on first use and never rebuilt, so registrations last for the rest of the program.
  static TRegistry registry;
  return registry;
}

}  // namespace

// An existing name is replaced, so a program can override a built-in class or property.
void RegisterElementClass(const std::string& AClassName, TElementFactory AFactory) {
  Registry().Classes[AClassName] = std::move(AFactory);
}

void RegisterProperty(const std::string& APropertyName, TPropertySetter ASetter) {
  Registry().Properties[APropertyName] = std::move(ASetter);
}

// ---------------------------------------------------------------- reading

namespace {

// An identifier starts with an ASCII letter or underscore; digits and dots may follow, so
// Size.Width and xFF00FF00 each read as one identifier.
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '.'; }
// Newline is not a space here because callers split lines on it; carriage return is, so CRLF text
// reads like LF text.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Codes up to 0xFFFF go in as one unit; larger ones become a surrogate pair. For 0x1F600: minus
// 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. Lone surrogates
// and codes above 0x10FFFF throw.
void AppendCodePoint(std::u16string& AOut, std::uint32_t ACode) {
  if (ACode >= 0xD800 && ACode <= 0xDFFF) throw std::invalid_argument("character code is a surrogate");
  if (ACode < 0x10000) {
    AOut.push_back(static_cast<char16_t>(ACode));
  } else if (ACode <= 0x10FFFF) {
    ACode -= 0x10000;
    AOut.push_back(static_cast<char16_t>(0xD800 + (ACode >> 10)));
    AOut.push_back(static_cast<char16_t>(0xDC00 + (ACode & 0x3FF)));
  } else {
    throw std::invalid_argument("character code out of range");
  }
}

// Decodes one UTF-8 sequence at s[i], advancing i.
std::uint32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  // The lead byte fixes the count of continuation bytes: 110xxxxx one, 1110xxxx two, 11110xxx
  // three. A stray continuation byte or any other lead throws. Example: C3 A9 gives (0x03 << 6) |
  // 0x29 = 0xE9.
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  std::uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) extra = 1, code = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) extra = 2, code = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) extra = 3, code = lead & 0x07;
  else throw std::invalid_argument("text is not UTF-8");
  for (int k = 0; k < extra; ++k) {
    // A sequence cut off by the end of the value, or by a byte not of the form 10xxxxxx, is
    // refused.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
      throw std::invalid_argument("text is not UTF-8");
    code = (code << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  // The smallest code each length may encode, indexed by extra. C0 80 decodes to 0, below 0x80,
  // and is refused as overlong; surrogates and codes above 0x10FFFF are left to AppendCodePoint.
  static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (code < kMin[extra]) throw std::invalid_argument("text is not UTF-8 (overlong)");
  return code;
}

// The first character picks the kind: a quote or # makes a string, [ a set, a digit or sign a
// number, a letter or underscore an identifier. The caller trims the text, and it must be used up
// entirely.
TFormValue ParseValue(std::string_view s) {
  TFormValue v;
  if (s.empty()) throw std::invalid_argument("missing value");
  const char c = s.front();
  if (c == '\'' || c == '#') {
    v.Kind = TFormValue::TKind::String;
    std::size_t i = 0;
    // A string is a run of quoted pieces and #codes with nothing between them: 'a'#13#10'b' gives
    // a, CR, LF, b. A space between pieces reaches the last else and throws.
    while (i < s.size()) {
      if (s[i] == '\'') {
        ++i;
        for (;;) {
          if (i >= s.size()) throw std::invalid_argument("unterminated string");
          if (s[i] == '\'') {
            // A doubled quote inside a piece stands for one quote, so 'it''s' gives it's; a single
            // quote ends the piece.
            if (i + 1 < s.size() && s[i + 1] == '\'') {
              v.String.push_back(u'\'');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // Any other character is decoded from UTF-8 and stored as UTF-16.
          AppendCodePoint(v.String, DecodeUtf8(s, i));
        }
      } else if (s[i] == '#') {
        ++i;
        // #$ reads the code in hex and # alone in decimal. from_chars stops at the first
        // non-digit, which then starts the next piece.
        const bool hex = i < s.size() && s[i] == '$';
        if (hex) ++i;
        std::uint32_t code = 0;
        auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), code, hex ? 16 : 10);
        // No digits, or a code too large for 32 bits, gives an error here; a code that fits but is
        // above 0x10FFFF is caught by AppendCodePoint.
        if (ec != std::errc()) throw std::invalid_argument("bad character code");
        i = static_cast<std::size_t>(end - s.data());
        AppendCodePoint(v.String, code);
      } else {
        throw std::invalid_argument("unexpected text after string");
      }
    }
    return v;
  }
  if (c == '[') {
    v.Kind = TFormValue::TKind::Set;
    if (s.back() != ']') throw std::invalid_argument("unterminated set");
    std::string_view body = Trim(s.substr(1, s.size() - 2));
    while (!body.empty()) {
      const std::size_t comma = body.find(',');
      std::string_view item = Trim(body.substr(0, comma));
      // Members follow identifier rules, dots allowed. An empty member, as in [a,,b], or a
      // trailing comma, as in [a,], throws, while [] gives an empty set.
      if (item.empty() || !IsIdentStart(item.front())) throw std::invalid_argument("bad set member");
      for (char ch : item)
        if (!IsIdentChar(ch)) throw std::invalid_argument("bad set member");
      v.Items.emplace_back(item);
      if (comma == std::string_view::npos) break;
      body = Trim(body.substr(comma + 1));
      if (body.empty()) throw std::invalid_argument("bad set member");
    }
    return v;
  }
  if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
    v.Kind = TFormValue::TKind::Number;
    // from_chars takes no leading plus, so it is skipped. The rest must parse completely, so 12px
    // fails while 1e3 is accepted.
    std::string_view digits = c == '+' ? s.substr(1) : s;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v.Number);
    if (ec != std::errc() || end != digits.data() + digits.size())
      throw std::invalid_argument("bad number " + std::string(s));
    return v;
  }
  if (IsIdentStart(c)) {
    for (char ch : s)
      if (!IsIdentChar(ch)) throw std::invalid_argument("bad identifier " + std::string(s));
    v.Kind = TFormValue::TKind::Identifier;
    v.Identifier = std::string(s);
    return v;
  }
  throw std::invalid_argument("bad value " + std::string(s));
}

// Unlike identifier values, a dot is refused here, so Form.1 is not a valid element or class name.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IsIdentStart(s.front())) return false;
  for (char ch : s)
    if (!IsIdentChar(ch) || ch == '.') return false;
  return true;
}

[[noreturn]] void Fail(const std::string& ASource, int ALine, std::string AProperty,
                       const std::string& AReason) {
  throw EFormReadError(ASource, ALine, std::move(AProperty), AReason);
}

// One object whose end has not been read yet. It holds the element (not owned by this record), its
// name for domain_error messages and its object line for the missing-end message.
struct TOpenObject {
  TElement* Element;
  std::string Name;
  int Line;
};

}  // namespace

void ReadForm(TForm& AForm, std::string_view ADescription, const TFormBindings& ABindings,
              const std::string& ASourceName) {
  // Returns without reading when not on the user interface thread, leaving the form untouched.
  if (!Application().CheckUserInterfaceThread("ReadForm")) return;
  const TRegistry& registry = Registry();

  // Layout waits for the whole tree: every container stays in an update
  // until the end. Then they finish innermost first, so that labels size
  // themselves to their texts before their containers are laid out, and
  // the layout runs once, from the form down (the list is in document
  // order, parents before children): each container is laid out once,
  // however deep the form nests.
  std::vector<TWeakRef<TControl>> updating;
  struct TEndUpdates {
    std::vector<TWeakRef<TControl>>& List;
    // Runs however ReadForm exits, by return or by exception, so controls created before a failing
    // line still get their updates ended. Controls whose weak reference no longer yields them are
    // skipped in both passes.
    ~TEndUpdates() {
      {
        TLayoutHold hold;
        for (auto it = List.rbegin(); it != List.rend(); ++it)
          if (TControl* c = it->Get()) c->EndUpdate();
      }
      for (const TWeakRef<TControl>& ref : List)
        if (TControl* c = ref.Get(); c && c->NeedsRealign()) c->Realign();
    }
  } endUpdates{updating};
  // The form is the first entry, so it ends its update last and is realigned first.
  AForm.BeginUpdate();
  updating.emplace_back(&AForm);

  std::vector<TOpenObject> open;
  std::unordered_set<std::string> names;
  bool rootDone = false;
  int line = 0;
  int rootEndLine = 0;
  int lastTextLine = 0;
  std::size_t pos = 0;
  // <= lets a last line without a newline be read; after a trailing newline, one empty extra line
  // is read and skipped. line counts blank lines too, so reported numbers match the text.
  while (pos <= ADescription.size()) {
    std::size_t eol = ADescription.find('\n', pos);
    if (eol == std::string_view::npos) eol = ADescription.size();
    const std::string_view text = Trim(ADescription.substr(pos, eol - pos));
    pos = eol + 1;
    ++line;
    if (text.empty()) continue;
    lastTextLine = line;
    // Once the root object has ended, any further nonblank line is an error, so a description
    // holds exactly one form.
    if (rootDone) Fail(ASourceName, line, "end", "text after the form's last end");

    if (text == "end") {
      if (open.empty()) Fail(ASourceName, line, "end", "end without object");
      open.pop_back();
      if (open.empty()) {
        rootDone = true;
        rootEndLine = line;
      }
      continue;
    }

    if (text.substr(0, 7) == "object ") {
      // object Name: TClass
      const std::string_view rest = Trim(text.substr(7));
      const std::size_t colon = rest.find(':');
      if (colon == std::string_view::npos) Fail(ASourceName, line, "object", "expected object Name: TClass");
      const std::string name(Trim(rest.substr(0, colon)));
      const std::string className(Trim(rest.substr(colon + 1)));
      if (!IsIdentifier(name)) Fail(ASourceName, line, "object", "bad element name '" + name + "'");
      if (!IsIdentifier(className)) Fail(ASourceName, line, "object", "bad class name '" + className + "'");
      // Names must be unique across the whole description, not only among siblings, because fields
      // are matched by name alone.
      if (!names.insert(name).second) Fail(ASourceName, line, "object", "a second element named " + name);

      // open holds the root plus every open element, so the new element sits at level open.size().
      // With 256 open, one more is allowed; with 257 it fails, matching kMaxFormNesting.
      if (open.size() > static_cast<std::size_t>(kMaxFormNesting))
        Fail(ASourceName, line, "object",
             "nested more than " + std::to_string(kMaxFormNesting) + " levels deep");
      TElement* element = nullptr;
      if (open.empty()) {
        // The root object's class must equal the bindings' class name; its name becomes the
        // form's.
        if (className != ABindings.ClassName())
          Fail(ASourceName, line, "object", "the form is a " + ABindings.ClassName() + ", not a " + className);
        AForm.SetName(name);
        element = &AForm;
      } else {
        auto factory = registry.Classes.find(className);
        if (factory == registry.Classes.end()) Fail(ASourceName, line, "object", "unknown class " + className);
        // The form owns the new control. BeginUpdate and the updating entry follow creation at
        // once, before naming and parenting, so every later change happens inside the update.
        TControl* control = factory->second(&AForm);
        control->BeginUpdate();
        updating.emplace_back(control);
        control->SetName(name);
        control->SetParent(open.back().Element);
        element = control;
        // Only declared fields are bound; a field whose class differs from the created control
        // fails the read.
        if (ABindings.HasField(name) && !ABindings.BindField(name, element))
            Fail(ASourceName, line, "object", ABindings.ClassName() + " declares " + name + " of another class than " +
                                     className);
      }
      open.push_back({element, name, line});
      continue;
    }

    // Property = value
    const std::size_t eq = text.find('=');
    // Any other line must be Property = value; without an = the whole line is reported as the
    // property.
    if (eq == std::string_view::npos) Fail(ASourceName, line, std::string(text), "expected Property = value");
    const std::string property(Trim(text.substr(0, eq)));
    if (open.empty()) Fail(ASourceName, line, property, "property outside any object");
    // The setter is found before the value is parsed, so an unknown property is reported as such
    // even when its value is also bad.
    auto setter = registry.Properties.find(property);
    if (setter == registry.Properties.end()) Fail(ASourceName, line, property, "unknown property");
    try {
      const TFormValue value = ParseValue(Trim(text.substr(eq + 1)));
      setter->second(*open.back().Element, value, ABindings);
    } catch (const std::domain_error& e) {
      Fail(ASourceName, line, property, std::string(e.what()) + " (" + open.back().Name + ")");
    } catch (const std::invalid_argument& e) {
      Fail(ASourceName, line, property, e.what());
    }
  }

  // Objects still open when the text runs out are reported at the last nonblank line, naming the
  // innermost open object and its object line.
  if (!rootDone) {
    if (open.empty()) Fail(ASourceName, lastTextLine, "object", "the description has no object");
    Fail(ASourceName, lastTextLine, "end", "missing end of " + open.back().Name + " (line " +
                          std::to_string(open.back().Line) + ")");
  }
  // Checked only after the whole tree is read. Names come sorted, so with several missing the
  // alphabetically first is reported, at the root's end line.
  for (const std::string& name : ABindings.FieldNames())
    if (!names.count(name))
      Fail(ASourceName, rootEndLine, name, ABindings.ClassName() + " declares " + name +
                                  " but the description has no such element");
}

// Keeps its own stack with one entry per object line; when an object ends, it announces that
// object's Text in its font. Each object starts from the style's UI font size and an empty family;
// fonts are not inherited from enclosing objects.
void ExpectFormText(std::string_view ADescription) {
  // Per open object: its text and the font it shows it in.
  struct TOpen {
    std::u16string Text;
    TFont Font{"", Style().UIFontSize, 0};
  };
  std::vector<TOpen> open;
  std::size_t pos = 0;
  while (pos < ADescription.size()) {
    std::size_t eol = ADescription.find('\n', pos);
    if (eol == std::string_view::npos) eol = ADescription.size();
    const std::string_view text = Trim(ADescription.substr(pos, eol - pos));
    pos = eol + 1;
    if (text.substr(0, 7) == "object ") {
      open.emplace_back();
    } else if (text == "end") {
      // An end with nothing open stops the scan.
      if (open.empty()) return;
      // Objects without a Text line announce nothing.
      if (!open.back().Text.empty())
        ExpectText(open.back().Font, std::move(open.back().Text), TTextExpected::InFirstWindow);
      open.pop_back();
    } else if (const std::size_t eq = text.find('='); eq != std::string_view::npos && !open.empty()) {
      const std::string_view property = Trim(text.substr(0, eq));
      const bool isText = property == "Text", isSize = property == "TextSettings.Font.Size";
      const bool isFamily = property == "TextSettings.Font.Family";
      // Only the three properties that decide what text shows and in which font are read; every
      // other line is skipped unparsed.
      if (!isText && !isSize && !isFamily) continue;
      try {
        // Values go through the same helpers ReadForm uses, so a refused value leaves the entry as
        // it was.
        const TFormValue value = ParseValue(Trim(text.substr(eq + 1)));
        if (isText) open.back().Text = value.AsString();
        else if (isSize) open.back().Font.Size = FontSizeValue(value);
        else open.back().Font.Family = AsciiValue(value, "font family");
      } catch (const std::exception&) {
        // ReadForm says what is wrong with it.
      }
    }
  }
}

}  // namespace ui
