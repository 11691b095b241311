#pragma once
// What the Kelpa family's source files share: its command table, the list
// results and their encodings.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kora_sim/tester/command_table.h"
#include "kora_sim/tester/kelpa.h"

namespace kora::sim::tester::kelpa {

inline constexpr double kNoValue = 9.91e37;

void AddCommands(CommandTable& table, const TesterProfile& profile);

// Where the counts of a list answer stand (for the count faults); npos when
// the answer has none there.
struct CountPositions {
    std::size_t acquisitions = std::string::npos;
    std::size_t firstAnalyses = std::string::npos;
    std::size_t firstValues = std::string::npos;
};

// The faults of one record before it is written: its acquisition, its result
// name ("POW", "ACLR", ...), its values, the acquisition's and its own
// reliability.
using RecordFaults =
    std::function<void(long acquisition, std::string_view result, std::vector<double>& values,
                       int& acquisitionReliability, int& recordReliability)>;

// The numbers of "FETC:LSEQ?" for the completed run.
std::vector<double> ListResultNumbers(const KelpaState& state, const RecordFaults& faults,
                                      CountPositions* positions);
// The numbers of "FETC:LSEQ:ACQ<n>:AST:MEAS? RHO,<result>"; `measured` false
// when acquisition n had no modulation analysis in a completed run.
std::vector<double> SummaryNumbers(const KelpaState& state, long acquisition, std::string_view result,
                                   bool& measured);
// The channel bandwidth behind the OBW values (MHz).
double ChannelBandwidthMhz(const KelpaState& state);

// "#<d><length>" and the doubles, little or big endian.
std::string DoublesBlock(const std::vector<double>& values, bool littleEndian);
// The numbers joined by ',' in their shortest exact form.
std::string NumbersText(const std::vector<double>& values);
// A number in its shortest exact form ("23.15", "9.91e+37"), any locale.
std::string ShortestNumber(double value);

}  // namespace kora::sim::tester::kelpa
