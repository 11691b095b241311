#pragma once
// The one number format of every text the plug-in writes for the tester (list
// files, correction sets): the general floating-point format with a given
// number of significant digits, as the tester's sequence files take it.
//   * fixed notation when the decimal exponent lies from -4 to digits - 1,
//     exponential notation otherwise;
//   * trailing zeros and a trailing decimal point dropped;
//   * the exponent written "e", its sign and three digits: 1e-005, 3.5e+009.
// The text never depends on the process locale (the decimal point is '.').

#include <string>

namespace kelpa {

// Appends `value` with `digits` significant digits (1 to 17) to `text`.
void AppendNumber(std::string& text, double value, int digits);
std::string FormatNumber(double value, int digits);
// Fixed notation with `decimals` digits after the point (0 to 17), as
// "%.3f" in the C locale: 3300.000.
std::string FormatFixed(double value, int decimals);
// Appends the decimal text of an integer.
void AppendInteger(std::string& text, long long value);

}  // namespace kelpa
