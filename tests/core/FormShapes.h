// Form descriptions of a given shape, for the nesting tests and the form
// benchmark: layouts nested to a depth, and one container of many children.
// AForm is the form's object line; AFill, a property line every rectangle
// gets besides its own ("" for none).
#pragma once

#include <string>
#include <string_view>

namespace test {

inline std::string FormHead(std::string_view AForm) {
  return std::string(AForm) + "\n  ClientWidth = 343\n  ClientHeight = 552\n";
}

// ALayouts layouts, each filling its parent less one unit at the top, the
// innermost holding a rectangle (one level deeper); the object line of
// level n (1-based) is line 3 * n + 1.
inline std::string NestedLayouts(std::string_view AForm, int ALayouts, std::string_view AFill = {}) {
  std::string s = FormHead(AForm);
  for (int i = 1; i <= ALayouts; ++i)
    s += "object L" + std::to_string(i) + ": TLayout\nAlign = Client\nMargins.Top = 1\n";
  s += "object Leaf: TRectangle\nAlign = Client\n";
  s += AFill;
  s += "end\n";
  for (int i = 0; i <= ALayouts; ++i) s += "end\n";
  return s;
}

// ACount two-unit rectangles stacked at the top of one layout, described
// in the reverse of their order on screen.
inline std::string StackedSiblings(std::string_view AForm, int ACount, std::string_view AFill = {}) {
  std::string s = FormHead(AForm) + "object Strip: TLayout\nAlign = Client\n";
  for (int i = 0; i < ACount; ++i) {
    s += "object R" + std::to_string(i) + ": TRectangle\nAlign = Top\nSize.Height = 2\n"
         "Position.Y = " + std::to_string(2 * (ACount - i)) + "\n";
    s += AFill;
    s += "end\n";
  }
  return s + "end\nend\n";
}

}  // namespace test
