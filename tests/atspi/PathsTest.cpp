// The bridge's object paths: one per node, and only paths of ours name one.
#include <gtest/gtest.h>

#include <cstdint>

#include "ui/atspi/AtspiImpl.h"

using namespace ui::atspi;

// The application node maps to ".../root" and any other node to its decimal id. NodeOfPath accepts
// only these: a decimal from 1 to 4294967295 with no leading zero or trailing characters. The rows
// reject 0, 017, 17x, 2^32, an empty or missing id and other prefixes.
TEST(AtspiPaths, EachNodeHasOnePathAndOnlyOursAreRead) {
  EXPECT_EQ(ObjectPath(kApplicationNode), "/org/a11y/atspi/accessible/root");
  EXPECT_EQ(ObjectPath(17), "/org/a11y/atspi/accessible/17");
  struct Row {
    const char* Path;
    bool Ours;
    std::uint32_t Node;
  };
  const Row rows[] = {
      {"/org/a11y/atspi/accessible/root", true, kApplicationNode},
      {"/org/a11y/atspi/accessible/17", true, 17},
      {"/org/a11y/atspi/accessible/4294967295", true, 4294967295u},
      {"/org/a11y/atspi/accessible/4294967296", false, 0},
      {"/org/a11y/atspi/accessible/0", false, 0},
      {"/org/a11y/atspi/accessible/017", false, 0},
      {"/org/a11y/atspi/accessible/17x", false, 0},
      {"/org/a11y/atspi/accessible/", false, 0},
      {"/org/a11y/atspi/accessible", false, 0},
      {"/org/a11y/atspi/accessibleX/1", false, 0},
      {"/org/a11y/atspi/null", false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Path);
    // The node is preset and checked only for accepted paths, so what a rejected path leaves in it
    // is not tested.
    std::uint32_t node = 12345;
    EXPECT_EQ(NodeOfPath(r.Path, node), r.Ours);
    if (r.Ours) {
      EXPECT_EQ(node, r.Node);
    }
  }
}
