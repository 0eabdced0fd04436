// form-and-dialogs: the window of FilesWindow.fmx on the desktop.
#include <cstdio>
#include <exception>

#include "FilesWindow.h"
#include "ui/core/Application.h"
#include "ui/sdl/SdlPlatform.h"

int main() try {
  ui::sdl::TSdlPlatform platform;
  ui::Application().Initialize();
  TFilesWindow* window = nullptr;
  ui::Application().CreateForm(window);  // the first form made is the main form
  ui::Application().Run();
  return 0;
} catch (const std::exception& e) {  // no display, or a broken description
  std::fprintf(stderr, "form-and-dialogs: %s\n", e.what());
  return 1;
}
