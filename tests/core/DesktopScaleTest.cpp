// The scale a user asks for (LUMORA_SCALE): what reads as one.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "ui/core/DesktopScale.h"

namespace ui {
namespace {

TEST(DesktopScale, DecimalScalesWithinReasonAreTakenAnythingElseIsNot) {
  const struct {
    std::string_view Text;
    std::optional<float> Expected;
  } cases[] = {
      {"1", 1.0f},        {"2", 2.0f},       {"1.25", 1.25f},   {" 1.5\t", 1.5f},
      {"0.5", 0.5f},      {"8", 8.0f},       {"", std::nullopt}, {"  ", std::nullopt},
      {"1,5", std::nullopt},  // a comma is no decimal point, whatever the locale
      {"0.25", std::nullopt}, {"9", std::nullopt}, {"-2", std::nullopt},
      {"2x", std::nullopt},   {"abc", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt},  {"1e1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDesktopScale(c.Text), c.Expected) << '"' << c.Text << '"';
}

}  // namespace
}  // namespace ui
