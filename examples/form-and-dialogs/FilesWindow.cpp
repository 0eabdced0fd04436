#include "FilesWindow.h"

#include <string>

#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/FormLoader.h"
#include "ui/core/Utf.h"

using namespace Tovik::Fmx::Dialogs;

// FilesWindow.fmx, made into a string constant by the build.
extern const char kFilesWindowFmx[];

TFilesWindow::TFilesWindow(ui::TElement* AOwner) : ui::TForm(AOwner) {
  // What the description may name: the root object's class, the elements
  // stored in fields, the handlers its events name.
  ui::TFormBindings bindings("TFilesWindow");
  bindings.Field("Status", Status)
      .Field("DeleteButton", DeleteButton)
      .Handler("DeleteButtonClick", ui::MakeEvent(this, &TFilesWindow::DeleteButtonClick));
  ui::ReadForm(*this, kFilesWindowFmx, bindings, "FilesWindow.fmx");
  ShowCount();
}

void TFilesWindow::DeleteButtonClick(ui::TElement*) {
  if (FFileCount == 0) {
    TovikMessageDlg(u"A pasta já está vazia.", mtInformation, {mbOK});
    return;
  }
  const std::u16string count = ui::Utf8ToUtf16(std::to_string(FFileCount));
  // The callable runs when the user answers, before the question fades
  // out, so a dialog it opens comes up on top of it: the follow-up.
  // Capturing this is safe: the dialog lives inside this window, and its
  // buttons, the only thing that can run the callable, go with the window.
  TovikMessageDlg(u"Excluir os " + count + u" arquivos?", mtConfirmation, {mbYes, mbNo},
                  [this, count](TModalResult AResult) {
                    if (AResult != ButtonModalResult(mbYes)) return;
                    FFileCount = 0;
                    ShowCount();
                    TovikMessageDlg(count + u" arquivos excluídos.", mtInformation, {mbOK});
                  });
}

void TFilesWindow::ShowCount() {
  Status->SetText(FFileCount == 0
                      ? u"Nenhum arquivo na pasta"
                      : ui::Utf8ToUtf16(std::to_string(FFileCount)) + u" arquivos na pasta");
}
