// Builds one dialog in a window of its own, with no platform host at all,
// to prove the installed headers and both libraries link and work.
#include <cstdio>

#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Form.h"

using namespace Tovik::Fmx::Dialogs;

int main() {
  TovikMessageDlg(u"sem janela", mtInformation, {mbOK});
  if (LiveDialogCount() != 0) return 1;  // no active window: nothing made

  int answers = 0;
  {
    ui::TForm window(nullptr);
    window.SetClientSize(343, 552);
    window.Activate();
    TovikMessageDlg(u"Olá", mtConfirmation, {mbYes, mbNo}, [&answers](TModalResult) { ++answers; });
    if (LiveDialogCount() != 1 || !CurrentDialog() || CurrentDialog()->DlgType() != mtConfirmation)
      return 2;
  }
  ShutdownDialogs();
  if (LiveDialogCount() != 0 || answers != 0) return 3;
  std::puts("consumer: ok");
  return 0;
}
