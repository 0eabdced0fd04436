// The demo's main window: three banner strips and one button per dialog
// type. Its elements come from the form description View.Main.fmx, built
// into the program.
#pragma once

#include <string_view>

#include "ui/core/Form.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"

namespace View::Main {

// The description built into the program.
std::string_view FormDescription();

class TForm1 : public ui::TForm {
 public:
  explicit TForm1(ui::TElement* AOwner);
  // Reads another description instead of the built-in one; throws
  // ui::EFormReadError if it cannot be read.
  TForm1(ui::TElement* AOwner, std::string_view ADescription);
  ~TForm1() override;

  // Published elements, set by the form description.
  ui::TLayout* Layout1 = nullptr;
  ui::TRectangle* Rectangle1 = nullptr;
  ui::TLabel* Label1 = nullptr;
  ui::TRectangle* Rectangle2 = nullptr;
  ui::TLabel* Label2 = nullptr;
  ui::TRectangle* Rectangle3 = nullptr;
  ui::TLabel* Label3 = nullptr;
  ui::TLayout* Layout2 = nullptr;
  ui::TButton* Button1 = nullptr;
  ui::TButton* Button6 = nullptr;
  ui::TButton* Button5 = nullptr;
  ui::TButton* Button4 = nullptr;
  ui::TButton* Button3 = nullptr;

  // Published handlers: one scenario each.
  void Button1Click(ui::TElement* Sender);  // Warning
  void Button6Click(ui::TElement* Sender);  // Error
  void Button5Click(ui::TElement* Sender);  // Information
  void Button4Click(ui::TElement* Sender);  // Confirmation, with a follow-up
  void Button3Click(ui::TElement* Sender);  // Custom, with a follow-up
};

extern TForm1* Form1;

}  // namespace View::Main
