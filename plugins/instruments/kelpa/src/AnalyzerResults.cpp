#include "AnalyzerResults.h"

#include <string>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "KelpaNumber.h"

namespace kelpa {

namespace {

double Valid(double value) {
    return std::isnan(value) ? kNoValue : value;
}

[[noreturn]] void OutOfRange(const char* first, std::size_t a, const char* second, std::size_t b,
                             const char* third) {
    std::string text = first;
    AppendInteger(text, static_cast<long long>(a));
    text += second;
    AppendInteger(text, static_cast<long long>(b));
    text += third;
    throw std::out_of_range(text);
}

double At(const std::vector<double>& values, std::size_t index) {
    if (index >= values.size())
        OutOfRange("result record holds ", values.size(), " values, value ", index, " asked");
    return values[index];
}

// Reads the numbers of the answer in order, checking each count against what
// is left.
class NumberReader {
  public:
    explicit NumberReader(std::span<const double> numbers) : m_Numbers(numbers) {}
    bool Next(double& value) {
        if (m_Position >= m_Numbers.size())
            return false;
        value = m_Numbers[m_Position++];
        return true;
    }
    bool NextInt(std::int32_t& value) {
        double number = 0.0;
        if (!Next(number) || !(std::fabs(number) < 2147483648.0))
            return false;
        value = static_cast<std::int32_t>(number);  // truncation toward zero
        return true;
    }
    // A count, each of whose elements needs at least `per` numbers of what is left.
    bool NextCount(std::uint32_t& count, std::size_t per) {
        double number = 0.0;
        if (!Next(number) || !(number > -1.0) || !(number < 4294967296.0))
            return false;
        count = static_cast<std::uint32_t>(number);
        return static_cast<std::size_t>(count) * per <= Left();
    }
    std::size_t Left() const { return m_Numbers.size() - m_Position; }
    std::span<const double> Take(std::size_t count) {
        const auto taken = m_Numbers.subspan(m_Position, count);
        m_Position += count;
        return taken;
    }

  private:
    std::span<const double> m_Numbers;
    std::size_t m_Position = 0;
};

}  // namespace

bool AnalyzerResults::ParseResultsText(std::string_view text) {
    // Each number starts at the current position (white space skipped) and ends
    // where it cannot go on; the next one starts after the next comma.
    std::vector<double> numbers;
    numbers.reserve(text.size() / 8 + 1);
    std::size_t position = 0;
    while (position <= text.size()) {
        std::size_t start = position;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' ||
                                       text[start] == '\n' || text[start] == '\v' || text[start] == '\f'))
            ++start;
        // One sign: a '+' is skipped, and a sign after it ends the number
        // before it began (no number, 0).
        const bool plus = start < text.size() && text[start] == '+';
        if (plus)
            ++start;
        double value = 0.0;
        if (!(plus && start < text.size() && (text[start] == '-' || text[start] == '+'))) {
            const auto error = std::from_chars(text.data() + start, text.data() + text.size(), value).ec;
            if (error == std::errc::result_out_of_range)
                value = kNoValue;
        }
        numbers.push_back(value);
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            break;
        position = comma + 1;
    }
    // A last field of nothing but blanks (an empty answer, a final comma) holds
    // no number.
    const std::size_t lastComma = text.rfind(',');
    const std::size_t lastField = lastComma == std::string_view::npos ? 0 : lastComma + 1;
    if (text.find_first_not_of(" \t\r\n\v\f", lastField) == std::string_view::npos)
        numbers.pop_back();
    return Parse(numbers.data(), numbers.size());
}

bool AnalyzerResults::ParseResultsReals(std::span<const double> reals) {
    return Parse(reals.data(), reals.size());
}

bool AnalyzerResults::Parse(const double* numbers, std::size_t count) {
    m_Acquisitions.clear();
    m_AcquisitionCount = 0;
    m_First = m_Third = 0;
    m_Second = 0.0;
    NumberReader reader(std::span<const double>(numbers, count));
    AnalyzerResults parsed;
    const bool whole = [&] {
        if (!reader.NextInt(parsed.m_First) || !reader.Next(parsed.m_Second) ||
            !reader.NextInt(parsed.m_Third) || !reader.NextCount(parsed.m_AcquisitionCount, 2))
            return false;
        parsed.m_Acquisitions.resize(parsed.m_AcquisitionCount);
        for (AcquisitionResult& acquisition : parsed.m_Acquisitions) {
            if (!reader.NextInt(acquisition.reliability) || !reader.NextCount(acquisition.analysisCount, 2))
                return false;
            acquisition.analyses.resize(acquisition.analysisCount);
            for (AnalysisResult& analysis : acquisition.analyses) {
                if (!reader.NextInt(analysis.leading) || !reader.NextInt(analysis.bitmap))
                    return false;
                const auto bits = static_cast<std::uint32_t>(analysis.bitmap);
                for (int b = 0; b < 32; ++b) {
                    const std::uint32_t bit = 1u << b;
                    if ((bits & bit) == 0)
                        continue;
                    MeasurementResult measurement;
                    measurement.bit = static_cast<std::int32_t>(bit);
                    if (!reader.NextInt(measurement.reliability) ||
                        !reader.NextCount(measurement.valueCount, 1))
                        return false;
                    const auto values = reader.Take(measurement.valueCount);
                    measurement.values.assign(values.begin(), values.end());
                    analysis.measurements.push_back(std::move(measurement));
                }
            }
        }
        // Numbers past the last record mean a count and the numbers sent
        // disagree: which of them is wrong cannot be told.
        return reader.Left() == 0;
    }();
    if (!whole)
        return false;
    *this = std::move(parsed);
    return true;
}

const AcquisitionResult& AnalyzerResults::GetAcquisitionResult(std::uint32_t n) const {
    if (n < 1 || n > m_Acquisitions.size())
        OutOfRange("acquisition ", n, " of ", m_Acquisitions.size(), "");
    return m_Acquisitions[n - 1];
}

const MeasurementResult* AnalyzerResults::FirstRecord(std::uint32_t n, std::int32_t bit,
                                                      std::int32_t& flags) const {
    for (const AnalysisResult& analysis : GetAcquisitionResult(n).analyses) {
        if ((analysis.bitmap & bit) == 0)
            continue;
        for (const MeasurementResult& measurement : analysis.measurements) {
            if (measurement.bit == bit) {
                flags = measurement.reliability;
                return &measurement;
            }
        }
    }
    flags = -1;
    return nullptr;
}

AnalyzerResults::RecordList AnalyzerResults::AllRecords(std::uint32_t n, std::int32_t bit,
                                                        std::int32_t& flags) const {
    RecordList records;
    flags = 0;
    for (const AnalysisResult& analysis : GetAcquisitionResult(n).analyses) {
        if ((analysis.bitmap & bit) == 0)
            continue;
        for (const MeasurementResult& measurement : analysis.measurements) {
            if (measurement.bit == bit) {
                records.push_back(&measurement.values);
                flags |= measurement.reliability;
            }
        }
    }
    if (records.empty())
        flags = -1;
    return records;
}

double RecordsMaximum(const RecordList& records, std::size_t index) {
    double maximum = -9.99e99;
    for (const auto* record : records) {
        const double value = Valid(At(*record, index));
        if (value >= maximum)
            maximum = value;
    }
    return maximum;
}

void RecordsMinimumMaximum(const RecordList& records, std::size_t index, double& minimum, double& maximum) {
    minimum = 9.99e99;
    maximum = -9.99e99;
    for (const auto* record : records) {
        const double value = Valid(At(*record, index));
        if (value < minimum)
            minimum = value;
        if (value > maximum)
            maximum = value;
    }
}

double RecordsMean(const RecordList& records, std::size_t index) {
    if (records.empty())
        return kNoValue;
    if (records.size() == 1 && std::isnan(At(*records[0], index)))
        return kNoValue;
    double sum = 0.0;
    for (const auto* record : records)
        sum += Valid(At(*record, index));
    return sum / static_cast<double>(records.size());
}

double RecordsPowerAverage(const RecordList& records, std::size_t index) {
    if (records.empty())
        return kNoValue;
    double sum = 0.0;
    for (const auto* record : records) {
        const double value = At(*record, index);
        if (std::isnan(value))
            return kNoValue;
        sum += std::pow(10.0, value / 10.0);
    }
    return 10.0 * std::log10(sum / static_cast<double>(records.size()));
}

bool AnalyzerResults::GetPowerStatistics(std::uint32_t n, std::int32_t& flags, double& average,
                                         double& minimum, double& maximum) const {
    const auto records = AllRecords(n, kBitPower, flags);
    if (records.empty()) {
        average = minimum = maximum = kNoValue;
        return false;
    }
    double low = 0.0, high = 0.0;
    RecordsMinimumMaximum(records, 3, low, high);
    const double mean = RecordsPowerAverage(records, 3);
    average = mean;
    minimum = low;
    maximum = high;
    return true;
}

bool AnalyzerResults::GetModulationStatistics(std::uint32_t n, std::int32_t& flags,
                                              std::array<double, 15>& outputs) const {
    const auto records = AllRecords(n, kBitModulation, flags);
    if (records.empty()) {
        outputs[0] = outputs[1] = kNoValue;
        for (std::size_t i = 3; i <= 10; ++i)
            outputs[i] = kNoValue;
        return false;
    }
    // An emission maximum of 999 or more (the not-a-number included) is no
    // measured value: it reads -999; every real maximum is passed on.
    const auto capped = [&](std::size_t index) {
        const double maximum = RecordsMaximum(records, index);
        return maximum >= 999.0 ? -999.0 : maximum;
    };
    std::array<double, 15> result{};
    result[0] = RecordsMean(records, 2);
    result[1] = RecordsMaximum(records, 2);
    result[2] = RecordsMaximum(records, 9);
    result[3] = RecordsMean(records, 4);
    double low = 0.0, high = 0.0;
    RecordsMinimumMaximum(records, 4, low, high);
    result[4] = std::fabs(high) > std::fabs(low) ? high : low;
    result[5] = RecordsPowerAverage(records, 6);
    result[6] = RecordsMaximum(records, 6);
    result[7] = RecordsMaximum(records, 15);
    result[8] = capped(16);
    result[9] = capped(17);
    result[10] = capped(18);
    result[11] = RecordsMaximum(records, 19);
    result[12] = RecordsMaximum(records, 20);
    result[13] = capped(21);
    result[14] = capped(22);
    outputs = result;
    return true;
}

bool AnalyzerResults::GetModulationValue(std::size_t index, std::int32_t& flags, double& value) const {
    const MeasurementResult* record = FirstRecord(1, kBitModulation, flags);
    if (record == nullptr) {
        value = kNoValue;
        return false;
    }
    value = Valid(At(record->values, index));
    return true;
}

bool AnalyzerResults::GetAclr(std::uint32_t n, double& reference, std::vector<double>& lower,
                              std::vector<double>& upper, std::int32_t& flags) const {
    const MeasurementResult* record = FirstRecord(n, kBitAclr, flags);
    if (record == nullptr)
        return false;
    const double ref = Valid(At(record->values, 26));
    std::vector<double> low(6), high(6);
    for (std::size_t i = 0; i < 6; ++i) {
        low[i] = Valid(At(record->values, 51 + 4 * i));
        high[i] = Valid(At(record->values, 53 + 4 * i));
    }
    reference = ref;
    lower = std::move(low);
    upper = std::move(high);
    return true;
}

std::size_t AnalyzerResults::RecordValueCount(std::uint32_t n, std::int32_t bit) const {
    std::int32_t flags = 0;
    const MeasurementResult* record = FirstRecord(n, bit, flags);
    return record == nullptr ? 0 : record->values.size();
}

bool AnalyzerResults::GetSemValues(std::uint32_t n, std::vector<double>& values, std::int32_t& flags) const {
    const MeasurementResult* record = FirstRecord(n, kBitSem, flags);
    values.clear();
    if (record == nullptr)
        return false;
    for (const double value : record->values)
        values.push_back(Valid(value));
    return true;
}

bool AnalyzerResults::GetObw(std::uint32_t n, double& value, std::int32_t& flags) const {
    const MeasurementResult* record = FirstRecord(n, kBitObw, flags);
    if (record == nullptr) {
        value = kNoValue;
        return false;
    }
    value = Valid(At(record->values, 1));
    return true;
}

}  // namespace kelpa
