// Decimal numbers of forms and path data, read as std::from_chars reads
// them (its general format), with the same result to the last bit.
#pragma once

#include <charconv>

namespace ui {

// The usual number (up to 19 significant digits and an exponent within
// the powers of ten a double holds exactly) is computed here: one correctly
// rounded multiplication or division. Anything else goes to from_chars,
// whose code then is loaded only for such numbers.
std::from_chars_result ReadDecimal(const char* AFirst, const char* ALast, double& AValue);

}  // namespace ui
