#include "ui/core/DesktopScale.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ui {

std::optional<float> ParseDesktopScale(std::string_view AText) {
  while (!AText.empty() && (AText.front() == ' ' || AText.front() == '\t')) AText.remove_prefix(1);
  while (!AText.empty() && (AText.back() == ' ' || AText.back() == '\t')) AText.remove_suffix(1);
  if (AText.empty()) return std::nullopt;
  float value = 0;
  // from_chars reads the C locale's form, so "1.5" means the same in a
  // Portuguese session as in an English one.
  const auto [end, error] =
      std::from_chars(AText.data(), AText.data() + AText.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != AText.data() + AText.size()) return std::nullopt;
  if (!std::isfinite(value) || value < kMinDesktopScale || value > kMaxDesktopScale)
    return std::nullopt;
  return value;
}

std::optional<float> ScaleOverride() {
  const char* text = std::getenv("LUMORA_SCALE");
  return text ? ParseDesktopScale(text) : std::nullopt;
}

}  // namespace ui
