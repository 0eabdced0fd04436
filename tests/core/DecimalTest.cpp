// Numbers read from forms and path data must come out as std::from_chars
// gives them, to the last bit, whichever way they are computed.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ui/core/Decimal.h"

namespace {

void ExpectSameAsFromChars(const std::string& AText) {
  double expected = 12345, actual = 12345;
  const char* first = AText.data();
  const char* last = first + AText.size();
  const auto want = std::from_chars(first, last, expected);
  const auto got = ui::ReadDecimal(first, last, actual);
  EXPECT_EQ(got.ec, want.ec) << AText;
  EXPECT_EQ(got.ptr, want.ptr) << AText;
  if (want.ec == std::errc{}) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected)) << AText;
  }
}

}  // namespace

TEST(Decimal, ReadsAsFromChars) {
  // What forms and icons hold, the edges of the quick path, and what
  // only from_chars can read (or reject).
  const std::vector<std::string> cases = {
      "0", "-0", "440", "28.5", "-11.5", "0.125", ".5", "5.", "-.75", "1e3", "1E-3", "2.5e+2",
      "0.1", "0.3", "1.7976931348623157e308", "4.9e-324", "1e-400", "1e400", "123456789012345678",
      "1234567890123456789", "12345678901234567890", "9007199254740993", "9007199254740992",
      "0.000000000000000000001", "1e22", "1e23", "3e-22", "3e-23", "000000000000000000000001.5",
      "1.00000000000000000000001", "e5", "-", ".", "", "1e", "1e+", "1.5x", "inf", "nan", "0x10",
      "1e99999", "--1", "1..2"};
  for (const std::string& c : cases) ExpectSameAsFromChars(c);

  std::mt19937_64 random(3);
  char text[64];
  for (int i = 0; i < 20000; ++i) {
    const double value = std::uniform_real_distribution<double>(-1e6, 1e6)(random);
    const int precision = static_cast<int>(random() % 20);
    std::snprintf(text, sizeof text, i % 3 ? "%.*f" : "%.*e", precision, value);
    ExpectSameAsFromChars(text);
  }
}
