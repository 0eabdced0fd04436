// Arrangements of a form's children, shared by the snapshot's tests and
// the screen-reader bridges' own: each row moves labels a..e (from top to
// bottom) from one arrangement to another, and what a client hears must
// lead from the one to the other.
#pragma once

#include <string>

namespace accesstest {

struct TChildArrangement {
  const char* Name;
  std::string Before, After;  // labels from top to bottom
};

inline const TChildArrangement kChildArrangements[] = {
    {"add at the end", "ab", "abc"}, {"add at the front", "bc", "abc"},
    {"remove one", "abc", "ac"},     {"remove all", "abc", ""},
    {"reverse", "abcd", "dcba"},     {"rotate", "abcde", "bcdea"},
    {"swap and add", "abc", "cbda"}, {"nothing", "abc", "abc"},
};

}  // namespace accesstest
