// hello-dialog: a window with one button; a click asks a question inside
// the window and prints the answer. The whole program, start to end.
#include <cstdio>
#include <exception>

#include "dialogs/Tovik.Fmx.Dialogs.h"  // TovikMessageDlg and its types
#include "ui/core/Application.h"        // ui::Application(): forms and the event loop
#include "ui/core/StdCtrls.h"           // ui::TButton
#include "ui/sdl/SdlPlatform.h"         // native windows on SDL2

using namespace Tovik::Fmx::Dialogs;

int main() try {
  // 1. The host makes native windows and runs the event loop. Make it
  //    first and keep it until Run returns.
  ui::sdl::TSdlPlatform platform;
  ui::Application().Initialize();

  // 2. A window, owned by the application, which frees it at the end. The
  //    dialog's card is 280 x 400, so the window leaves room around it.
  ui::TForm* window = nullptr;
  ui::Application().CreateForm(window);
  window->SetCaption(u"hello-dialog");
  window->SetClientSize(420, 560);

  // 3. A button, owned by the window (it dies with it) and placed in it.
  auto* button = new ui::TButton(window);
  button->SetParent(window);
  button->SetText(u"Salvar");
  button->SetSize(160, 44);
  button->SetAlign(ui::TAlignLayout::Center);

  // 4. The question. TovikMessageDlg returns at once; the answer comes
  //    later, when a button of the dialog is clicked, through the callable.
  button->OnClick = [](ui::TElement*) {
    TovikMessageDlg(u"Salvar as alterações?", mtConfirmation, {mbYes, mbNo, mbCancel},
                    [](TModalResult AResult) {
                      const char* answer = AResult == ButtonModalResult(mbYes)  ? "Sim"
                                           : AResult == ButtonModalResult(mbNo) ? "Não"
                                                                                : "Cancelar";
                      std::printf("resposta: %s\n", answer);
                      std::fflush(stdout);
                    });
  };

  // 5. Show the window and run until it is closed.
  ui::Application().Run();
  return 0;
} catch (const std::exception& e) {  // no display, for one
  std::fprintf(stderr, "hello-dialog: %s\n", e.what());
  return 1;
}
