// The window the hosts' tests open on every host: 200 x 100 units of
// white, a red square from (10, 10) to (60, 60) that no click activates,
// and a button from (100, 20) to (180, 50). Each host finds the form's
// window by its caption.
#pragma once

#include <string>
#include <utility>

#include "ui/core/Form.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"

namespace ui::test {

inline constexpr TAlphaColor kRed = 0xFFD03030;

class THostForm : public TForm {
 public:
  explicit THostForm(TElement* AOwner, std::u16string ACaption = u"Host test") : TForm(AOwner) {
    SetCaption(std::move(ACaption));
    SetClientSize(200, 100);
    SetFill(TAlphaColors::White);
    Rect = new TRectangle(this);
    Rect->SetParent(this);
    Rect->SetBounds(10, 10, 50, 50);
    Rect->SetFillColor(kRed);
    Rect->SetStrokeKind(TBrushKind::None);
    Button = new TButton(this);
    Button->SetParent(this);
    Button->SetBounds(100, 20, 80, 30);
    Button->SetText(u"OK");
  }
  TRectangle* Rect = nullptr;
  TButton* Button = nullptr;
};

}  // namespace ui::test
