// A 343 x 552 window, shown and active, on the headless host; dialogs still
// alive after a test are freed before the window goes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Animation.h"
#include "ui/core/Application.h"
#include "ui/core/Shapes.h"
#include "ui/core/StdCtrls.h"
#include "ui/headless/Headless.h"

namespace dialog_test {

using namespace Tovik::Fmx::Dialogs;
using ui::headless::THeadlessPlatform;

struct DialogFixture : ::testing::Test {
  THeadlessPlatform Host;
  ui::TForm* Form = nullptr;

  // The form is created with no owner and handed to Application() before it is sized and shown;
  // TearDown never deletes it.
  void SetUp() override {
    Form = new ui::TForm(nullptr);
    ui::Application().AdoptForm(Form);
    Form->SetClientSize(343, 552);
    Form->Show();
  }
  // Resetting DialogOptions() to a default-constructed value keeps options set by one test, such
  // as keyboard answers or a theme, from reaching the next.
  void TearDown() override {
    ShutdownDialogs();
    DialogOptions() = {};
  }

  // Returns whatever CurrentDialog() reports once TovikMessageDlg has returned; AProc is moved
  // into the call.
  TDialogRef Open(const std::u16string& AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons,
                  TCloseDialogProc AProc = {}) {
    TovikMessageDlg(AMessage, AType, AButtons, std::move(AProc));
    return CurrentDialog();
  }

  // The strip's buttons as they stand, left to right.
  static std::vector<ui::TRectangle*> Buttons(const TDialogRef& ADialog) {
    std::vector<ui::TRectangle*> buttons;
    for (ui::TElement* e : ADialog->Elements().LayoutBtn->Children())
      buttons.push_back(dynamic_cast<ui::TRectangle*>(e));
    // The strip's child order need not match the screen, so sorting on X gives the left-to-right
    // order.
    std::sort(buttons.begin(), buttons.end(),
              [](const ui::TRectangle* a, const ui::TRectangle* b) { return a->X() < b->X(); });
    return buttons;
  }
  static std::u16string Caption(const ui::TRectangle* AButton) {
    // Takes the button's first child as its label; at(0) throws std::out_of_range if the button
    // has no children.
    return dynamic_cast<ui::TLabel*>(AButton->Children().at(0))->Text();
  }
  static ui::TPointF Centre(const ui::TControl* AControl) {
    const ui::TRectF r = AControl->AbsoluteRect();
    // For an absolute rect from 10 to 90 across and 10 to 40 down, the centre is (50, 25).
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void ClickAt(const ui::TControl* AControl) {
    const ui::TPointF p = Centre(AControl);
    // The click goes to Form at absolute coordinates, so the control must lie inside Form.
    Host.Click(*Form, p.X, p.Y);
  }
};

}  // namespace dialog_test
