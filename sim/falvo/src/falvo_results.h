#pragma once
// What the simulated analyzer measures: the captured segments of a run and
// the values their fetch queries answer.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kora::sim::falvo {

// The NR analysis settings in force when a segment's results were computed.
struct Analysis {
    double carrierHz = NAN;
    double bandwidthHz = NAN;
    int rbCount = 0;
    int rbStart = 0;
    std::string modulation;
    bool transformPrecoding = false;  // DFT-s-OFDM: 10 dB waveform headroom instead of 12
};

struct CaptureRecord {
    std::string module;
    double frequencyHz = NAN;
    double referenceLevelDbm = NAN;
    double captureSeconds = NAN;
    int extraCaptures = 0;  // INIT:AINS
    bool power = false, spectrum = false, quality = false;
    int powerAverages = 0, spectrumAverages = 0, qualityAverages = 0;
    Analysis analysis;
};

struct ResultSettings {
    std::optional<double> ulPowerDbm;
    double freqErrorHz = 12.5;
};

// The values of a fetch reply, status first, for a query as written after
// "FETC:" or "FETC:SEGM<n>:" in normalized form ("POW?", "ACLR:REL?"); null
// capture: no such segment. `segment` varies the values a little. Empty for
// a query the analyzer does not answer.
std::vector<std::string> FetchValues(std::string_view query, const CaptureRecord* capture, int segment,
                                     const ResultSettings& settings);

}  // namespace kora::sim::falvo
