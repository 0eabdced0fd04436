#include "ui/core/Decimal.h"

#include <cstdint>

namespace ui {

std::from_chars_result ReadDecimal(const char* AFirst, const char* ALast, double& AValue) {
  // [-]digits[.digits][(e|E)[+|-]digits], taking all of AFirst..ALast.
  const char* p = AFirst;
  const bool negative = p != ALast && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int digits = 0;    // significant ones, from the first non-zero
  int scale = 0;     // the power of ten the mantissa is short of
  bool any = false;  // a digit before or after the point
  for (; p != ALast && *p >= '0' && *p <= '9'; ++p, any = true)
    if (mantissa != 0 || *p != '0') mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0'), ++digits;
  if (p != ALast && *p == '.') {
    for (++p; p != ALast && *p >= '0' && *p <= '9'; ++p, any = true) {
      if (mantissa != 0 || *p != '0') mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0'), ++digits;
      --scale;
    }
  }
  if (p != ALast && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    const bool down = e != ALast && *e == '-';
    if (e != ALast && (*e == '-' || *e == '+')) ++e;
    int exponent = 0, count = 0;
    for (; e != ALast && *e >= '0' && *e <= '9' && count < 4; ++e, ++count) exponent = exponent * 10 + (*e - '0');
    if (count > 0) {
      scale += down ? -exponent : exponent;
      p = e;
    }
  }
  // Exact inputs of an exactly representable mantissa and power of ten
  // give the correctly rounded result in one operation.
  constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  if (!any || p != ALast || digits > 19 || mantissa > kExact || scale > 22 || scale < -22)
    return std::from_chars(AFirst, ALast, AValue);
  double value = static_cast<double>(mantissa);
  value = scale >= 0 ? value * kPowers[scale] : value / kPowers[-scale];
  AValue = negative ? -value : value;
  return {ALast, std::errc{}};
}

}  // namespace ui
