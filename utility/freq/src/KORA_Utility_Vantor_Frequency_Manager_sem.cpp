// Emission-mask limit templates.
//
// The limit offset is one value per library for the whole process: each
// KORA_UTIL_NR_SEM_LIMITS_MAP call stores it, and the direct calls of the
// template and segment operations add the last stored value. It is kept in an
// atomic, so calls from several threads never race on it, and a MAP call hands
// its own offset down to the templates it fills instead of reading the shared
// value back, so a concurrent MAP call elsewhere cannot change its limits.

#include <atomic>
#include <cstdio>

#include "FrequencyManager_tables.h"
#include "FrequencyManager_text.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace {

// Fills a caller's map of emission limits, one entry per segment key from -4 to -1 and 1 to 4.
// KORA_UTIL_NR_SEM_LIMITS_MAP picks either the single-carrier template, scaled by bandwidth, or
// the fixed one for contiguous uplink aggregation. Each write goes through SetSegment, which
// updates existing entries and never adds one, so the caller must create the keys beforehand.
// Problems are logged when a log is given and otherwise pass silently, and filling goes on with
// whatever values remain.
std::atomic<double> g_LimitOffset{0.0};

// These names go into the messages in place of the internal helpers that log them, so the text
// points to the public operation.
constexpr const char* kSetSemInfoName = "KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SET_SEM_INFO";
constexpr const char* kTemplateName =
    "KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_TEMPLATE";
constexpr const char* kMapName = "KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_MAP";

// Source lines the NS_04 messages have always named, per spacing.
constexpr int kNs04BandwidthLine15 = 390;
constexpr int kNs04BandwidthLine30 = 436;
constexpr int kNs04BandwidthLine60 = 482;
constexpr int kNs04SpacingLine = 488;
constexpr int kSetSemInfoLine = 306;
constexpr int kMapCarrierLine = 534;

// Overwrites the four values of one segment. The offset is added to the limit alone, never to the
// frequencies: -13 with an offset of 1.5 is stored as -11.5.
void SetSegment(KORA_LogServicesHelper* log, KORA_NR_SEM_limits_Map* limits, int key, double start,
                double stop, double measurementBandwidth, double limit, double offset) {
    KORA_NR_SEM_limits_Map::iterator entry;
    // The null test comes first, so find is not called on a missing map. Using find instead of the
    // index operator keeps an unknown key from being inserted. A template run on a null map logs
    // this once per segment.
    if (limits == nullptr || (entry = limits->find(key)) == limits->end()) {
        if (log != nullptr) {
            log->Error(0, "\n\n********** Error: Cannot find offset(%d) in SEM limits map: %s,%d\n", key,
                       kSetSemInfoName, kSetSemInfoLine);
        }
        return;
    }
    entry->second.m_StartOffset = start;
    entry->second.m_StopOffset = stop;
    entry->second.m_MeasurementBandwidth = measurementBandwidth;
    entry->second.m_Limit = limit + offset;
}

double Edge(const kora::freq::SemEdge& edge, double bandwidthMHz, double edgeMHz) {
    // Each boundary is a weighted sum of the bandwidth, the edge E and a constant. For 20 MHz,
    // segment 4 starts at E and stops at 20 + 5 = 25; segment -4 starts at -25.
    return edge.b * bandwidthMHz + edge.e * edgeMHz + edge.c;
}

// E under NS_04, from the table of the spacing; false when the bandwidth or
// the spacing is unsupported (logged).
bool Ns04Edge(KORA_LogServicesHelper* log, NR5G_Bandwidth bandwidth, NR5G_SCS spacing, double& edgeMHz) {
    const kora::freq::SemNs04Edge* row = nullptr;
    std::size_t count = 0;
    int line = 0;
    switch (spacing) {
        case NR5G_SCS_15KHZ:
            row = kora::freq::kSemNs04Edges15;
            count = kora::freq::kSemNs04Edges15Count;
            // The number differs per spacing, so the unsupported-bandwidth message also shows
            // which table was searched.
            line = kNs04BandwidthLine15;
            break;
        case NR5G_SCS_30KHZ:
            row = kora::freq::kSemNs04Edges30;
            count = kora::freq::kSemNs04Edges30Count;
            line = kNs04BandwidthLine30;
            break;
        case NR5G_SCS_60KHZ:
            row = kora::freq::kSemNs04Edges60;
            count = kora::freq::kSemNs04Edges60Count;
            line = kNs04BandwidthLine60;
            break;
        default:
            if (log != nullptr) {
                log->Error(0, "\n\n********** Error: Unsupported SCS(%d) for NS_04: %s,%d\n",
                           static_cast<int>(spacing), kTemplateName, kNs04SpacingLine);
            }
            return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (row[i].bandwidth == bandwidth) {
            // Written only on success; on failure the caller's value is left alone.
            edgeMHz = row[i].edgeMHz;
            return true;
        }
    }
    if (log != nullptr) {
        log->Error(0, "\n\n********** Error: Unsupported BW(%d) for NS_04: %s,%d\n",
                   static_cast<int>(bandwidth), kTemplateName, line);
    }
    // Reached, for example, by 25 MHz, which none of the three tables contains.
    return false;
}

// Derives the edge and the values of the two innermost segments from the bandwidth and signalling,
// then applies them to the table of shapes.
void FillSingleCarrier(KORA_LogServicesHelper* log, KORA_NR_SEM_limits_Map* limits, NR5G_Bandwidth bandwidth,
                       NR5GNetworkSignallingType networkSignalling, NR5G_SCS spacing, double offset) {
    // An unknown bandwidth gives 0.0 here without an exception, so the boundaries then rest on the
    // edge and constants alone.
    const double b = KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(bandwidth);
    // E normally equals the bandwidth; 5 MHz has a value of its own.
    double edge = bandwidth == NR5G_BW_5MHZ ? kora::freq::kSemEdge5MHz : b;
    const bool wide = bandwidth >= kora::freq::kSemWideBandwidthKHz;
    // Below the wide threshold the inner measurement bandwidth grows with the carrier; from the
    // threshold upwards it is fixed.
    double innerBandwidth = wide ? kora::freq::kSemInnerWideMeasurementBandwidthMHz
                                 : b / kora::freq::kSemInnerMeasurementBandwidthDivisor;
    double innerLimit = wide ? kora::freq::kSemInnerLimitWideDBm : kora::freq::kSemInnerLimitDBm;
    // Comes after the general choice because NS_04 replaces both inner values, for wide carriers
    // too.
    if (networkSignalling == NS_04) {
        innerLimit = kora::freq::kSemNs04InnerLimitDBm;
        innerBandwidth = kora::freq::kSemNs04InnerMeasurementBandwidthFactor * b /
                         kora::freq::kSemInnerMeasurementBandwidthDivisor;
        double ns04Edge = 0.0;
        // If the lookup fails, the general edge stays in force while the NS_04 inner limit and
        // measurement bandwidth are kept. At 20 MHz and 15 kHz it succeeds and moves E from 20 to
        // 19.08.
        if (Ns04Edge(log, bandwidth, spacing, ns04Edge)) {
            edge = ns04Edge;
        }
    }
    for (const kora::freq::SemSegmentShape& shape : kora::freq::kSemSingleCarrier) {
        SetSegment(log, limits, shape.key, Edge(shape.start, b, edge), Edge(shape.stop, b, edge),
                   shape.inner ? innerBandwidth : shape.measurementBandwidth,
                   shape.inner ? innerLimit : shape.limit, offset);
    }
}

// Takes no bandwidth: the segments always span -10 to 10 MHz, and only the offset varies.
void FillContiguous(KORA_LogServicesHelper* log, KORA_NR_SEM_limits_Map* limits, double offset) {
    for (const kora::freq::SemSegment& segment : kora::freq::kSemContiguousUlCa) {
        SetSegment(log, limits, segment.key, segment.start, segment.stop, segment.measurementBandwidth,
                   segment.limit, offset);
    }
}

}  // namespace

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_MAP(
    KORA_LogServicesHelper* log, KORA_NR_SEM_limits_Map* limits, double limitOffset, KORA_NR_CA_TYPE caType,
    NR5G_Bandwidth primaryBandwidth, NR5G_Bandwidth secondaryBandwidth, KORA_NR_UL_CA_TYPE ulCaType,
    KORA_NR_CARRIER activeCarrier, NR5GNetworkSignallingType networkSignalling, NR5G_SCS spacing) {
    // Stored for later direct calls; this call passes its own parameter on.
    g_LimitOffset.store(limitOffset);
    // The comparison takes in every enumerator from KORA_NR_UL_CA_2ULCA upwards, so the order of
    // that enumeration matters.
    const bool ulAggregation = ulCaType >= KORA_NR_UL_CA_2ULCA;
    // Only this type can lead to the contiguous template. The others get a single-carrier mask
    // even with uplink aggregation, sized by the active carrier.
    if (caType == KORA_NR_CA_DLPCC) {
        if (ulAggregation) {
            FillContiguous(log, limits, limitOffset);
        } else {
            FillSingleCarrier(log, limits, primaryBandwidth, networkSignalling, spacing, limitOffset);
        }
        return;
    }
    // Stays in force without uplink aggregation, whatever the active carrier is.
    NR5G_Bandwidth bandwidth = primaryBandwidth;
    if (ulAggregation) {
        if (activeCarrier == KORA_NR_CARRIER_SCC1) {
            bandwidth = secondaryBandwidth;
        } else if (activeCarrier != KORA_NR_CARRIER_PCC) {
            // No template of its own: after the error the primary carrier's
            // bandwidth is used, a defined value the caller also holds.
            if (log != nullptr) {
                log->Error(
                    0,
                    "\n\n********** Error: invalid Active Carrier (Carrier ID=%d)in SEM limits map: %s,%d\n",
                    static_cast<int>(activeCarrier), kMapName, kMapCarrierLine);
            }
        }
    }
    FillSingleCarrier(log, limits, bandwidth, networkSignalling, spacing, limitOffset);
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_TEMPLATE(
    KORA_LogServicesHelper* log, KORA_NR_SEM_limits_Map* limits, NR5G_Bandwidth bandwidth,
    NR5GNetworkSignallingType networkSignalling, NR5G_SCS spacing) {
    // The offset is read once, so all segments of this fill share it even if another thread stores
    // a new one meanwhile. Before the first MAP call it is 0.0.
    FillSingleCarrier(log, limits, bandwidth, networkSignalling, spacing, g_LimitOffset.load());
}

// The two bandwidths have no influence on the result.
void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_CONTINUOUS_TEMPLATE(
    KORA_LogServicesHelper* log, KORA_NR_SEM_limits_Map* limits, NR5G_Bandwidth /*primaryBandwidth*/,
    NR5G_Bandwidth /*secondaryBandwidth*/) {
    FillContiguous(log, limits, g_LimitOffset.load());
}

// Sets a single segment by hand. The key must already be in the map, and the limit is given
// without the offset, which is added here.
void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SET_SEM_INFO(KORA_LogServicesHelper* log,
                                                                      KORA_NR_SEM_limits_Map* limits, int key,
                                                                      double startOffset, double stopOffset,
                                                                      double measurementBandwidth,
                                                                      double limit) {
    SetSegment(log, limits, key, startOffset, stopOffset, measurementBandwidth, limit, g_LimitOffset.load());
}
