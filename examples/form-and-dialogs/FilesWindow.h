// The example's window: a folder of files and a button that deletes them
// all, after asking. Its elements come from FilesWindow.fmx, built into the
// program; the program (main.cpp) and its tests (FilesWindowTest.cpp) share
// this class.
#pragma once

#include "ui/core/Form.h"
#include "ui/core/StdCtrls.h"

class TFilesWindow : public ui::TForm {
 public:
  // Reads the built-in description; throws ui::EFormReadError if it
  // cannot be read.
  explicit TFilesWindow(ui::TElement* AOwner);

  int FileCount() const { return FFileCount; }

  // Published elements: the description fills them in by name.
  ui::TLabel* Status = nullptr;
  ui::TButton* DeleteButton = nullptr;

  // Published handler: the description binds it to the button's OnClick.
  void DeleteButtonClick(ui::TElement* Sender);

 private:
  void ShowCount();

  int FFileCount = 3;
};
