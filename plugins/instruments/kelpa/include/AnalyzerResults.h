#pragma once
// The results of one list-sequencer run as the tester answers "FETC:LSEQ?":
// a header, then per acquisition its reliability and analyses, per analysis its
// measurement bitmap and one record per set bit (lowest bit first), each with a
// reliability and its values. Parsed from the comma text or from the block of
// 64-bit reals, and read by the queries of the result collection.
//
// The answer sizes every array from counts it carries; each count is checked
// against the numbers still left before anything is sized, so a short, an
// inconsistent or an early-ending answer is a failed parse (false, the store
// left empty), never an allocation the answer chose.
//
// Missing or invalid values read 9.91e37 (the SCPI not-a-number), never an IEEE
// NaN. Queries of an acquisition number outside 1..count, or of a value index a
// record does not hold, throw std::out_of_range.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelpa {

inline constexpr double kNoValue = 9.91e37;

// Measurement bits the plug-in reads.
inline constexpr std::int32_t kBitPower = 1;
inline constexpr std::int32_t kBitAclr = 256;
inline constexpr std::int32_t kBitSem = 512;
inline constexpr std::int32_t kBitObw = 1024;
inline constexpr std::int32_t kBitModulation = 2048;

struct MeasurementResult {
    std::int32_t bit = 0;
    std::int32_t reliability = 0;
    std::uint32_t valueCount = 0;
    std::vector<double> values;
};

struct AnalysisResult {
    std::int32_t leading = 0;
    std::int32_t bitmap = 0;
    std::vector<MeasurementResult> measurements;
};

struct AcquisitionResult {
    std::int32_t reliability = 0;
    std::uint32_t analysisCount = 0;
    std::vector<AnalysisResult> analyses;
};

// The value arrays of the records a statistic runs over.
using RecordList = std::vector<const std::vector<double>*>;

class AnalyzerResults {
  public:
    using RecordList = kelpa::RecordList;

    // Each replaces the whole store; false (store empty) for an answer whose
    // counts the numbers do not bear out.
    bool ParseResultsText(std::string_view text);
    bool ParseResultsReals(std::span<const double> reals);

    std::int32_t m_First = 0;
    double m_Second = 0.0;
    std::int32_t m_Third = 0;
    std::uint32_t m_AcquisitionCount = 0;
    std::vector<AcquisitionResult> m_Acquisitions;

    const AcquisitionResult& GetAcquisitionResult(std::uint32_t n) const;
    bool GetPowerStatistics(std::uint32_t n, std::int32_t& flags, double& average, double& minimum,
                            double& maximum) const;
    // The fifteen statistics in output order (index 0 is output 1).
    bool GetModulationStatistics(std::uint32_t n, std::int32_t& flags, std::array<double, 15>& outputs) const;
    bool GetModulationValue(std::size_t index, std::int32_t& flags, double& value) const;
    bool GetModulationValue4(std::int32_t& flags, double& value) const {
        return GetModulationValue(4, flags, value);
    }
    bool GetAclr(std::uint32_t n, double& reference, std::vector<double>& lower, std::vector<double>& upper,
                 std::int32_t& flags) const;
    bool GetSemValues(std::uint32_t n, std::vector<double>& values, std::int32_t& flags) const;
    bool GetObw(std::uint32_t n, double& value, std::int32_t& flags) const;
    // The value count of acquisition n's first record of a bit; 0 without one.
    std::size_t RecordValueCount(std::uint32_t n, std::int32_t bit) const;

  private:
    bool Parse(const double* numbers, std::size_t count);
    const MeasurementResult* FirstRecord(std::uint32_t n, std::int32_t bit, std::int32_t& flags) const;
    RecordList AllRecords(std::uint32_t n, std::int32_t bit, std::int32_t& flags) const;
};

// Statistics over the value at `index` of each record (a NaN counts as 9.91e37).
double RecordsMaximum(const RecordList& records, std::size_t index);
void RecordsMinimumMaximum(const RecordList& records, std::size_t index, double& minimum, double& maximum);
double RecordsMean(const RecordList& records, std::size_t index);
double RecordsPowerAverage(const RecordList& records, std::size_t index);

}  // namespace kelpa
