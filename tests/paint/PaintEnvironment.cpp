// Releases the painter's caches and the font library's static data once all
// tests have run, so LeakSanitizer sees only what we leak.
#include <gtest/gtest.h>

#include "ui/paint/Painter.h"

namespace {

class PaintEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { ui::paint::Shutdown(); }
};

[[maybe_unused]] ::testing::Environment* const kPaintEnvironment =
    ::testing::AddGlobalTestEnvironment(new PaintEnvironment);

}  // namespace
