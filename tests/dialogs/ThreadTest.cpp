// The module and the layer on the wrong thread: a call from a thread other
// than the user-interface thread is told to the application's exception
// handler, by name, and does nothing else.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "DialogFixture.h"
#include "ui/core/FormLoader.h"

using namespace dialog_test;

namespace {

struct Threads : DialogFixture {
  // Runs AWork on a thread of its own and returns the reports it caused.
  template <class F>
  std::vector<std::string> OnAnotherThread(F AWork) {
    std::vector<std::string> reports;
    ui::Application().OnException = [&reports](const std::string& AMessage) {
      reports.push_back(AMessage);
    };
    std::thread other(AWork);
    other.join();
    ui::Application().OnException = nullptr;
    return reports;
  }
  static std::string Report(const char* ACall) {
    return std::string(ACall) + ": called from a thread other than the user-interface thread";
  }
};

}  // namespace

TEST_F(Threads, ADialogAskedForFromAnotherThreadIsReportedAndNotMade) {
  const std::size_t children = Form->Children().size();
  int calls = 0;
  EXPECT_EQ(OnAnotherThread([&calls] {
              TovikMessageDlg(u"De outra thread", mtWarning, {mbOK},
                              [&calls](TModalResult) { ++calls; });
            }),
            std::vector<std::string>{Report("TovikMessageDlg")});
  EXPECT_EQ(LiveDialogCount(), 0u);
  EXPECT_EQ(Form->Children().size(), children);

  // One made on the user-interface thread is left alone by a Show from
  // another, and still answers here.
  auto dialog = Open(u"Daqui", mtWarning, {mbOK}, [&calls](TModalResult) { ++calls; });
  Host.Advance(0.6);
  EXPECT_EQ(OnAnotherThread([dialog] { dialog->Show(u"De outra thread"); }),
            std::vector<std::string>{Report("TTovikMessageDialog::Show")});
  EXPECT_EQ(ui::AnimationTimer().RunningCount(), 0u);
  EXPECT_EQ(dialog->Elements().LabelMensagem->Text(), u"Daqui");
  ClickAt(Buttons(dialog).front());
  EXPECT_EQ(calls, 1);
}

TEST_F(Threads, TheLayersEntryPointsRefuseAnotherThreadByName) {
  auto* strip = new ui::TRectangle(Form);
  strip->SetParent(Form);
  auto* anim = new ui::TFloatAnimation(strip);
  anim->SetParent(strip);
  anim->SetPropertyName("Opacity");
  anim->SetDuration(1);
  ui::TForm* made = nullptr;
  auto* loose = new ui::TLayout(nullptr);
  ui::TLabel* orphan = nullptr;
  const std::size_t components = Form->Components().size();
  const std::vector<std::string> reports = OnAnotherThread([&] {
    ui::Application().CreateForm(made);
    orphan = new ui::TLabel(Form);
    Form->Hide();
    loose->SetParent(Form);
    anim->Start();
    ui::ReadForm(*Form, "object F: TForm\nend\n", ui::TFormBindings("TForm"));
    ShutdownDialogs();
  });
  EXPECT_EQ(reports, (std::vector<std::string>{Report("CreateForm"), Report("TElement(AOwner)"),
                                               Report("TForm::Hide"),
                                               Report("SetParent"), Report("TAnimation::Start"),
                                               Report("ReadForm"), Report("ShutdownDialogs")}));
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(orphan->Owner(), nullptr);  // made, but left out of the window's list
  EXPECT_EQ(Form->Components().size(), components);
  delete orphan;
  EXPECT_TRUE(Form->Showing());
  EXPECT_EQ(loose->Parent(), nullptr);
  EXPECT_FALSE(anim->Running());
  EXPECT_EQ(Form->Name(), "");
  delete loose;
}
