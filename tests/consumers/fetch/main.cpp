// Asks a question in a window of the headless host, clicks "Sim" and checks
// the answer arrives and the dialog goes: the libraries a FetchContent
// build made, linked and working.
#include <cstdio>

#include "dialogs/Tovik.Fmx.Dialogs.h"
#include "ui/core/Application.h"
#include "ui/headless/Headless.h"

using namespace Tovik::Fmx::Dialogs;

int main() {
  ui::headless::THeadlessPlatform platform;
  ui::TForm* window = nullptr;
  ui::Application().CreateForm(window);
  window->SetClientSize(420, 560);
  window->Show();

  TModalResult answer = 0;
  TovikMessageDlg(u"Salvar as alterações?", mtConfirmation, {mbYes, mbNo, mbCancel},
                  [&answer](TModalResult AResult) { answer = AResult; });
  platform.Advance(1.0);
  // The card is 280 x 400 in the middle; its buttons run right to left
  // Sim, Não, Cancelar in the row 325 to 375 below the card's top.
  platform.Click(*window, 294, 430);
  platform.Advance(1.0);
  if (answer != ButtonModalResult(mbYes) || LiveDialogCount() != 0) {
    std::printf("fetch-consumer: answer %d, %zu dialogs left\n", static_cast<int>(answer),
                LiveDialogCount());
    return 1;
  }
  std::puts("fetch-consumer: ok");
  return 0;
}
