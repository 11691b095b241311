/*
 * Computes the text values with which the simulated analyzer answers a fetch query. FetchValues
 * looks the query up in a table, checks that the capture had the matching calculation done, and
 * then derives plausible figures from the capture's level, frequency and analysis settings. Small
 * variations depend only on the segment and on a fixed number per value, so the same input gives
 * the same reply each time. Nothing is stored between calls; the status comes first in the list so
 * that the caller can overwrite it.
 */
#include "falvo_results.h"

#include <array>
#include <string_view>

#include "kora_sim/falvo_wire.h"

namespace kora::sim::falvo {

namespace {

// Names the calculation that must have been run on a capture before a query can be answered; each
// member pairs with one flag of CaptureRecord.
enum class Group { Power, Spectrum, Quality };

struct QueryShape {
    std::string_view query;
    Group group;
    int values;  // after the status
};

// Each query needs an entry here and a branch in FetchValues. The count is used only to fill a
// reply without results, so it must equal the number of values the branch adds, or the reply would
// change length between the two cases.
constexpr std::array kQueries = std::to_array<QueryShape>({
    {"POW?", Group::Power, 1},
    {"TXQ?", Group::Quality, 12},
    {"TXQ:CFR?", Group::Quality, 1},
    {"IEM:MARG:WORS?", Group::Quality, 1},
    {"IEM:MARG:WORS:RB?", Group::Quality, 1},
    {"IEM:IQG:MARG:WORS?", Group::Quality, 1},
    {"IEM:IQG:MARG:WORS:RB?", Group::Quality, 1},
    {"IEM:CLE?", Group::Quality, 1},
    {"IEM:CLE:MARG:WORS?", Group::Quality, 1},
    {"ACLR:REL?", Group::Spectrum, 10},
    {"SFL:PPR?", Group::Quality, 4},
    {"SFL:PEAK?", Group::Quality, 4},
    {"SEM:WORS?", Group::Spectrum, 12},
    {"SEM:WORS:FOOB?", Group::Spectrum, 12},
    {"OBW?", Group::Spectrum, 1},
});

// Fills every value place of a reply for which nothing was computed.
constexpr const char* kNoValue = "9.91e37";

// A small deterministic variation in [-1, 1] per segment and value; none for
// the capture outside a sequence (segment 0).
double Vary(int segment, int salt) {
    if (segment == 0)
        return 0;
    // The second remainder keeps k within 0 to 10 even if the first is negative. Segment 1 with
    // salt 1 gives 48 % 11 = 4, hence (4 - 5) / 5 = -0.2.
    const int k = ((segment * 31 + salt * 17) % 11 + 11) % 11;
    return (k - 5) / 5.0;
}

// Compares exact upper-case names, which Calculate provides by upper-casing the setting. An empty
// or unlisted modulation gets the last value.
double EvmPercent(const std::string& modulation) {
    if (modulation == "QPSK")
        return 1.10;
    if (modulation == "16QAM")
        return 1.35;
    if (modulation == "64QAM")
        return 1.60;
    if (modulation == "256QAM")
        return 0.95;
    return 1.20;
}

std::string D2(double value) {
    return FormatFixed(value, 2);
}

}  // namespace

std::vector<std::string> FetchValues(std::string_view query, const CaptureRecord* capture, int segment,
                                     const ResultSettings& settings) {
    const QueryShape* shape = nullptr;
    for (const auto& q : kQueries) {
        if (q.query == query)
            shape = &q;
    }
    // An empty list, without even a status, tells an unknown query from a known one lacking
    // results.
    if (shape == nullptr)
        return {};
    const bool computed = capture != nullptr && ((shape->group == Group::Power && capture->power) ||
                                                 (shape->group == Group::Spectrum && capture->spectrum) ||
                                                 (shape->group == Group::Quality && capture->quality));
    if (!computed) {
        // Status -2 means there is no such capture, -1 that the capture exists but the calculation
        // was not asked for. ACLR:REL? on a missing segment gives "-2" followed by ten fillers.
        std::vector<std::string> values{capture == nullptr ? "-2" : "-1"};
        values.insert(values.end(), static_cast<std::size_t>(shape->values), kNoValue);
        return values;
    }

    const Analysis& a = capture->analysis;
    const double level = std::isnan(capture->referenceLevelDbm) ? 22.0 : capture->referenceLevelDbm;
    // A configured power wins. Otherwise a missing reference level counts as 22 dBm, which gives
    // 22 - 12 = 10 dBm, or 12 dBm with transform precoding.
    const double power =
        settings.ulPowerDbm ? *settings.ulPowerDbm : level - (a.transformPrecoding ? 10.0 : 12.0);
    const double p = power + 0.02 * Vary(segment, 1);
    const double bandwidth = std::isnan(a.bandwidthHz) ? 20e6 : a.bandwidthHz;
    // The analysis carrier takes precedence over the frequency the analyzer was tuned to; both may
    // be NaN.
    const double carrier = !std::isnan(a.carrierHz) ? a.carrierHz : capture->frequencyHz;
    const double freqError = settings.freqErrorHz;
    const double evm = EvmPercent(a.modulation) + 0.05 * Vary(segment, 4);

    std::vector<std::string> v{"0"};
    auto add = [&](std::initializer_list<double> values) {
        for (const double x : values)
            v.push_back(D2(x));
    };
    if (query == "POW?") {
        add({p});
    } else if (query == "TXQ?") {
        add({p, p + 3.1, freqError, 0.01, evm, evm * 2.8, evm * 0.9, evm * 2.5, 0.05, 0.10, 0.0,
             -42.0 + 0.3 * Vary(segment, 5)});
    } else if (query == "TXQ:CFR?") {
        // An absolute frequency with one decimal, so that the default error stays visible: 3.5 GHz
        // gives "3500000012.5".
        v.push_back(FormatFixed((std::isnan(carrier) ? 0.0 : carrier) + freqError, 1));
    } else if (query == "IEM:MARG:WORS?") {
        add({9.5 + 0.1 * Vary(segment, 6)});
    } else if (query == "IEM:MARG:WORS:RB?") {
        v.push_back(std::to_string(a.rbStart + a.rbCount));
    } else if (query == "IEM:IQG:MARG:WORS?") {
        add({12.1 + 0.1 * Vary(segment, 7)});
    } else if (query == "IEM:IQG:MARG:WORS:RB?") {
        v.push_back(std::to_string(a.rbStart + a.rbCount / 2));
    } else if (query == "IEM:CLE?") {
        add({-38.5 + 0.2 * Vary(segment, 8)});
    } else if (query == "IEM:CLE:MARG:WORS?") {
        add({13.3 + 0.2 * Vary(segment, 9)});
    } else if (query == "ACLR:REL?") {
        const double j = 0.1 * Vary(segment, 10);
        // Absolute levels follow from the power plus the relative value, so the pairs agree: with
        // p = 10 and j = 0, -45.2 stands beside -35.2.
        add({p, -45.2 + j, p - 45.2 + j, -45.8 - j, p - 45.8 - j, -50.1 + j, -47.3 + j, p - 47.3 + j,
             -47.9 - j, -50.6 - j});
    } else if (query == "SFL:PPR?") {
        add({1.20, 1.80, 2.10, 2.30});
    } else if (query == "SFL:PEAK?") {
        add({0.90, 1.10, 1.40, 1.60});
    } else if (query == "SEM:WORS?") {
        const double j = 0.1 * Vary(segment, 11);
        add({-33.0 + j, -34.1, -33.6 + j, -35.2, -31.4 + j, -40.2,     // lower, outermost first
             -40.5, -31.7 + j, -35.0, -33.9 + j, -34.4, -33.2 + j});  // upper, innermost first
    } else if (query == "SEM:WORS:FOOB?") {
        static constexpr std::array<double, 6> kFromEdge{0.5e6, 2.5e6, 5.5e6, 10e6, 15e6, 24.5e6};
        // Counts down so the lower side starts with its outermost offset, in the order SEM:WORS?
        // uses. At 100 MHz the list runs from -74500000 to -50500000, then from 50500000 to
        // 74500000. The test decrements after comparing, which stops the unsigned index at 0.
        for (std::size_t i = kFromEdge.size(); i-- > 0;)
            v.push_back(FormatFixed(-(bandwidth / 2 + kFromEdge[i]), 0));
        for (const double offset : kFromEdge)
            v.push_back(FormatFixed(bandwidth / 2 + offset, 0));
    } else if (query == "OBW?") {
        v.push_back(FormatFixed(0.954 * bandwidth + 10e3 * Vary(segment, 12), 0));
    }
    return v;
}

}  // namespace kora::sim::falvo
