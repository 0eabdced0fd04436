/*
 * Builds the demo's main window from the form description compiled into the program and connects
 * its five buttons to the dialog module, one scenario each. The constructor names every published
 * field and handler in a binding set, and ReadForm then fills them from the description. The
 * warning, error and information buttons open a one-button notice whose answer is ignored. The
 * confirmation and custom buttons pass a table-driven callable that opens a follow-up notice for
 * the result chosen.
 */
#include "demo/View.Main.h"

#include <string>

#include "ui/core/FormLoader.h"
#include "dialogs/Tovik.Fmx.Dialogs.h"

namespace View::Main {

// Generated at build time from View.Main.fmx.
extern const char kViewMainFmx[];

// The array converts through const char*, so the view ends at its first null character.
std::string_view FormDescription() { return kViewMainFmx; }

namespace {
// The main window is the program's first: its texts are prepared while the
// platform starts.
[[maybe_unused]] const bool kFirstWindowText = (ui::ExpectFormText(kViewMainFmx), true);
}  // namespace

// Assigned where the application creates the form; the destructor resets it only while it still
// points at the form being destroyed.
TForm1* Form1 = nullptr;

using namespace Tovik::Fmx::Dialogs;

namespace {

// Modal results the follow-ups answer (those of "Sim", "Não", "Cancelar").
constexpr TModalResult kResultYes = 6;
constexpr TModalResult kResultNo = 7;
constexpr TModalResult kResultCancel = 2;

// One row of a follow-up table: the modal result that triggers it, and the text and type of the
// notice it opens.
struct TFollowUp {
  TModalResult Result;
  const char16_t* Message;
  TMsgDlgType DlgType;
};

constexpr TFollowUp kConfirmationFollowUps[] = {
    {kResultYes, u"É mesmo uma pena você não ter esse dialog em seu sistema!!", mtWarning},
    {kResultNo, u"É isso ai seu sistema sempre evoluindo!!", mtCustom},
};

constexpr TFollowUp kCustomFollowUps[] = {
    {kResultYes, u"Você clicou no Sim!!", mtInformation},
    {kResultNo, u"Você clicou no Não!!", mtInformation},
    {kResultCancel, u"Você clicou no Cancelar!!", mtInformation},
};

// A fresh callable that answers a result with its follow-up notice; any
// result not in the table does nothing.
template <std::size_t N>
TCloseDialogProc FollowUp(const TFollowUp (&ATable)[N]) {
  // The lambda keeps a reference to the table, not a copy, so the table must live as long as the
  // callable; both tables here are namespace-scope arrays.
  return [&ATable](TModalResult AResult) {
    // The first row with a matching result wins. Example: the custom dialog answered with Cancel
    // (2) matches the third row and opens an information notice.
    for (const TFollowUp& f : ATable)
      if (f.Result == AResult) {
        TovikMessageDlg(f.Message, f.DlgType, {mbOK});
        return;
      }
  };
}

// Ignores every result; the dialog then closes with no further notice.
TCloseDialogProc DoNothing() {
  return [](TModalResult) {};
}

}  // namespace

TForm1::TForm1(ui::TElement* AOwner) : TForm1(AOwner, FormDescription()) {}

// Every name must be registered before ReadForm runs, because it looks fields and handlers up by
// name while reading.
TForm1::TForm1(ui::TElement* AOwner, std::string_view ADescription) : ui::TForm(AOwner) {
  ui::TFormBindings bindings("TForm1");
  bindings.Field("Layout1", Layout1)
      .Field("Rectangle1", Rectangle1)
      .Field("Label1", Label1)
      .Field("Rectangle2", Rectangle2)
      .Field("Label2", Label2)
      .Field("Rectangle3", Rectangle3)
      .Field("Label3", Label3)
      .Field("Layout2", Layout2)
      .Field("Button1", Button1)
      .Field("Button6", Button6)
      .Field("Button5", Button5)
      .Field("Button4", Button4)
      .Field("Button3", Button3)
      .Handler("Button1Click", ui::MakeEvent(this, &TForm1::Button1Click))
      .Handler("Button6Click", ui::MakeEvent(this, &TForm1::Button6Click))
      .Handler("Button5Click", ui::MakeEvent(this, &TForm1::Button5Click))
      .Handler("Button4Click", ui::MakeEvent(this, &TForm1::Button4Click))
      .Handler("Button3Click", ui::MakeEvent(this, &TForm1::Button3Click));
  ui::ReadForm(*this, ADescription, bindings, "View.Main.fmx");
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::Button1Click(ui::TElement*) {
  TovikMessageDlg(u"Atenção!\r\nAproveite agora !!", mtWarning, {mbOK}, DoNothing());
}

void TForm1::Button6Click(ui::TElement*) {
  TovikMessageDlg(u"Falha no processamento!\r\nVocê perdeu a oprtunidade!", mtError, {mbOK},
                  DoNothing());
}

void TForm1::Button5Click(ui::TElement*) {
  TovikMessageDlg(
      u"Que incrível!!\r\nVoçê coseguiu !! Agora pode usar esse Dialog em seus projetos!!",
      mtInformation, {mbOK}, DoNothing());
}

// Yes (6) opens a warning follow-up, No (7) a custom one; any other result opens nothing.
void TForm1::Button4Click(ui::TElement*) {
  TovikMessageDlg(u"voçê vai perder essa oportunidade?", mtConfirmation, {mbYes, mbNo},
                  FollowUp(kConfirmationFollowUps));
}

// Adds Cancel, so all three results have a follow-up row.
void TForm1::Button3Click(ui::TElement*) {
  TovikMessageDlg(u"voçê vai perder essa oportunidade?", mtCustom, {mbYes, mbNo, mbCancel},
                  FollowUp(kCustomFollowUps));
}

}  // namespace View::Main
