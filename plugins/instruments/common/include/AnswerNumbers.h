#pragma once
// The numbers of a tester's answer, and the one not-available mark they share
// with the result records.
//
// A tester answers a query with numbers separated by commas ("0,23.5,-0.25").
// Every plug-in reads them here, in the C locale whatever the process locale,
// and asks for as many as it will index: an answer that holds fewer, or whose
// pieces are not numbers, is a failed read that is logged, never a set of
// values to judge.
//
// -999 marks a value that was not measured. It must survive every conversion
// a plug-in makes on the way to a record (a negated ACLR, an OBW in MHz), or
// a missing value turns into one that passes its limits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KORA_LogServicesHelper;

namespace kora::instrument {

inline constexpr double kNotAvailable = -999.0;

// -999 or not-a-number: nothing was measured.
bool IsNotAvailable(double value);

// -value, and value * factor, that keep the not-available mark (a NaN becomes
// -999 too, so that one mark reaches the records).
double Negated(double value);
double Scaled(double value, double factor);
// a - b, with the mark when either is not available: a margin taken from a
// value that was not measured was not measured either.
double Difference(double a, double b);
// Whether `margin` takes the place of `worst` as the smallest margin so far:
// a number when it is strictly smaller; a margin that was not measured always,
// and once the worst is one nothing replaces it, so that a group with a value
// missing never reports a measured worst.
bool WorseMargin(double margin, double worst);

// A number of a tester's answer as a 32-bit integer, truncated toward zero: a
// value beyond the range (the tester's 9.91e37 "no value" among them) is held
// at the nearest end, and not-a-number reads 0, so no text of a tester makes
// the conversion undefined.
std::int32_t SaturatedInt32(double value);

// A resource-block index of a tester's answer for a record's 16-bit field,
// truncated toward zero. What names no block (the mark, not-a-number, the
// tester's 9.91e37 "no value", a negative number, one beyond the field) gives
// kNoBlock, so that a missing index never reads as block 0.
inline constexpr std::uint16_t kNoBlock = 0xFFFF;
std::uint16_t BlockIndex(double value);

// The comma-separated numbers of one answer. Each piece is read whole in the
// C locale, blanks and line ends around it ignored, a leading '+' allowed; a
// piece that is no number whole ("INV", "2x", "") is kept as -999 and makes
// the answer garbled. A not-a-number ("NAN") is a number the tester did not
// measure: kept as -999 too, and the answer stays whole.
class AnswerNumbers {
  public:
    AnswerNumbers() = default;
    explicit AnswerNumbers(std::string_view answer);

    // The pieces of the answer (an empty answer has none).
    std::size_t size() const { return m_Values.size(); }
    // The i-th piece; -999 for a piece that is no number and past the end.
    double operator[](std::size_t i) const { return i < m_Values.size() ? m_Values[i] : kNotAvailable; }
    // Whether every piece is a number.
    bool Whole() const { return m_Garbled == 0; }
    const std::string& Text() const { return m_Text; }

    // At least `count` pieces, the first `count` of them numbers; otherwise logs
    // "<what>: <count> numbers needed, the answer holds <n>: <answer>" (or
    // names the first piece that is no number) and answers false.
    bool Require(const KORA_LogServicesHelper& log, std::size_t count, std::string_view what) const;

  private:
    std::string m_Text;
    std::vector<double> m_Values;
    std::size_t m_Garbled = 0;
    std::size_t m_FirstGarbled = 0;
};

// Reads one number whole in the C locale (blanks and line ends around it
// ignored, a leading '+' allowed); false for anything else.
bool ReadNumber(std::string_view text, double& value);

// Whether a text taken from the station (an RF port, a port configuration)
// can go into a command without changing it: no ';', quote, double quote or
// control character. Callers refuse the text otherwise, with a line naming it.
bool IsCommandSafeText(std::string_view text);

}  // namespace kora::instrument
