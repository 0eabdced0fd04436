// What the Win32 host's tests share: the platform the suite starts once,
// the window a form is shown in, and input as Windows delivers it:
// pointer messages posted to the window, keys and characters through the
// system's input queue as a keyboard makes them.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string_view>
#include <utility>

#include "ui/core/Form.h"
#include "ui/win32/Win32Platform.h"

namespace ui::win32::test {

// The suite's platform, made by the test environment Win32TestSupport.cpp
// registers (the window class and the painter start once a process).
TWin32Platform& Platform();

// The host's window of a form, found by its caption.
HWND WindowOf(const TForm& AForm);

// A point in the form's units as a mouse message's device pixels.
LPARAM At(const TForm& AForm, float AX, float AY);
// A click of the primary button at a point in units: the pointer moves
// there, then presses and releases.
void PostClick(const TForm& AForm, float AX, float AY);

// Virtual keys pressed (true) and released (false), in order; Windows makes
// the characters.
void SendKeys(std::initializer_list<std::pair<WORD, bool>> AKeys);
// Characters typed, each pressed and released as a Unicode packet.
void SendText(std::u16string_view AText);

// Input from the system's queue comes after posted messages, and a timer's
// message after both: closes the form (if it still lives) from a timer, so
// after everything given before.
void CloseAfterInput(TForm& AForm);

}  // namespace ui::win32::test
