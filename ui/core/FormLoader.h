// Reads a text form description into a form: the element tree, each
// element's named properties and the form's event handlers.
//
//   object Form1: TForm1
//     Caption = 'Form1'
//     object Button1: TButton
//       Align = Top
//       Size.Height = 44
//       OnClick = Button1Click
//     end
//   end
//
// Values are numbers, quoted strings ('it''s', with #nnn character codes
// joined on, e.g. 'a'#13#10'b'), identifiers (True, Client, xFF00FF00) and
// sets ([Family, Style]). Every element is owned by the form and parented by
// nesting. A TextSettings property the description gives is the element's
// own setting: it no longer comes from the style (a later StyledSettings
// line has the last word). A description that cannot be read exactly throws EFormReadError
// naming the line and the property at fault; nothing is skipped silently. So
// does one nested deeper than kMaxFormNesting, or with a number out of the
// range its property takes (a font size above kMaxFontSize, a length beyond
// kMaxCoordinate): reading, laying out and painting a form then cost time
// in proportion to its elements.
#pragma once

#include <functional>
#include <unordered_map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/Form.h"
#include "ui/core/Types.h"

namespace ui {

/// A form description that cannot be read exactly: the line and the
/// property at fault, and why.
class EFormReadError : public std::runtime_error {
 public:
  EFormReadError(const std::string& ASource, int ALine, std::string AProperty,
                 const std::string& AReason);
  int Line() const { return FLine; }
  // The property (or "object", "end") the line was about.
  const std::string& Property() const { return FProperty; }

 private:
  int FLine;
  std::string FProperty;
};

/// One property value as written in the description.
struct TFormValue {
  enum class TKind { Number, String, Identifier, Set };
  TKind Kind = TKind::Number;
  double Number = 0;
  std::u16string String;
  std::string Identifier;
  std::vector<std::string> Items;  // a set's members

  // Each throws std::invalid_argument when the value is of another kind.
  float AsFloat() const;
  int AsInt() const;
  bool AsBool() const;
  TAlphaColor AsColor() const;  // xAARRGGBB or $AARRGGBB
  const std::u16string& AsString() const;
  const std::string& AsIdentifier() const;
  const std::vector<std::string>& AsSet() const;
};

/// What a form class offers its description: the class name the root object
/// must carry, the published fields the named elements are stored in, and the
/// published handlers events may name.
class TFormBindings {
 public:
  explicit TFormBindings(std::string AClassName) : FClassName(std::move(AClassName)) {}

  // Stores the element named AName in ARef; the element must be a T.
  template <class T>
  TFormBindings& Field(std::string AName, T*& ARef) {
    FFields[std::move(AName)] = [&ARef](TElement* AElement) {
      T* typed = dynamic_cast<T*>(AElement);
      if (typed) ARef = typed;
      return typed != nullptr;
    };
    return *this;
  }
  TFormBindings& Handler(std::string AName, TNotifyEvent AHandler) {
    FHandlers[std::move(AName)] = std::move(AHandler);
    return *this;
  }

  const std::string& ClassName() const { return FClassName; }
  // Null when the form has no such handler.
  const TNotifyEvent* FindHandler(const std::string& AName) const;
  bool HasField(const std::string& AName) const { return FFields.count(AName) > 0; }
  // False when the element is not of the field's class.
  bool BindField(const std::string& AName, TElement* AElement) const;
  std::vector<std::string> FieldNames() const;

 private:
  std::string FClassName;
  std::unordered_map<std::string, std::function<bool(TElement*)>> FFields;
  std::unordered_map<std::string, TNotifyEvent> FHandlers;
};

// Element classes by name, and property setters by property name. Both come
// filled with the layer's own kinds and properties; programs may add theirs.
using TElementFactory = std::function<TControl*(TElement* AOwner)>;
// Throws std::invalid_argument for a value it cannot take, and
// std::domain_error when the element's kind has no such property.
using TPropertySetter =
    std::function<void(TElement& AElement, const TFormValue& AValue, const TFormBindings& AForm)>;

void RegisterElementClass(const std::string& AClassName, TElementFactory AFactory);
void RegisterProperty(const std::string& APropertyName, TPropertySetter ASetter);

/// How deeply a form description may nest its objects: an element lies at
/// most this many levels below the form (the form's own elements at level
/// 1). A deeper one is an EFormReadError at its object line.
inline constexpr int kMaxFormNesting = 256;

// Reads ADescription into AForm, which must be empty of described elements.
// Layout waits until the whole tree stands, so aligned siblings stack in
// the order of the positions the description gives them. ASourceName names
// the description in error messages.
void ReadForm(TForm& AForm, std::string_view ADescription, const TFormBindings& ABindings,
              const std::string& ASourceName = "form");

// Names every text ADescription shows, in its font, as expected in the
// first window (ExpectText), so that the painter can prepare them while
// the platform starts: for a program's first form, before the platform is
// made. A hint read from the text alone: what it cannot read is left to
// ReadForm to report.
void ExpectFormText(std::string_view ADescription);

}  // namespace ui
