#pragma once
// The path-loss points of the instrument plug-ins: per port of the station,
// the loss of the cabling at every generator (downlink) and analyzer (uplink)
// frequency a test uses, fetched once per port, direction and frequency from
// the station's path-loss manager while the segments are configured, and
// turned into the tester's correction tables when the sequence runs (the
// table writer is the plug-in's own).
//
// Collecting one segment's points (PathLoss_Points_Collect):
//  * The ports: the device configuration's RF port identifier for both
//    directions, replaced by the DUT's RF port configuration where one is set;
//    the generator text may list several ports separated by ','.
//  * The paths: the DUT's transmit calibration paths belong to the analyzer
//    (exactly one number when set), its receive paths to the generator ports
//    (as many numbers as ports when set); without them the defaults.
//  * A point is fetched (SetCalConfiguration with the label, then GetPathLoss
//    with the loss preset to 0) only for a port whose points of that direction
//    hold none closer than 0.01 MHz to the frequency; exactly 0.01 MHz counts
//    as different.
//  * At most kRows points per port and direction: a further frequency is
//    logged as an error naming the port and left out.
//  * Any failure (the host's KORA_Exception, an unreadable path number, a
//    configuration of the wrong shape, a missing manager) ends the collection
//    with "Error getting pathloss from: " and its text; the points added
//    before stay.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "KORA_Device.h"
#include "KORA_LogServices.h"

class KORA_PathLossManager;

namespace kora::instrument {

// The points of one port: generator point i is row i's first two values,
// analyzer point i row i's last two; the two lists fill independently.
struct PathLossTable {
    static constexpr int kRows = 2000;
    enum Column {
        GeneratorFrequencyMHz = 0,
        GeneratorLossDb = 1,
        AnalyzerFrequencyMHz = 2,
        AnalyzerLossDb = 3
    };

    std::int32_t m_GeneratorPointCount = 0;
    std::int32_t m_AnalyzerPointCount = 0;
    double m_Rows[kRows][4] = {};
};

// Port name -> its points, the keys in byte order.
using PathLossPoints = std::map<std::string, PathLossTable>;

// Splits a list at a separator; empty pieces are left out.
using ListSplitter = std::vector<std::string> (*)(const std::string& text, const std::string& separator);

// What differs between the plug-ins that collect points.
struct PathLossPortRules {
    const char* startingPortText;  // the port texts before the device and the DUT name the ports
    ListSplitter split;
};

// One segment's request.
struct PathLossRequest {
    const KORA_LogServicesHelper& log;
    KORA_PathLossManager* manager;
    KORA_Device* device;
    const char* generatorLabel;  // calibration configurations
    const char* analyzerLabel;
    int defaultGeneratorPath;
    int defaultAnalyzerPath;
    double generatorFrequencyMHz;
    double analyzerFrequencyMHz;
};

void PathLoss_Points_Collect(PathLossPoints& points, const PathLossRequest& request,
                             const PathLossPortRules& rules);

// Points closer than this (MHz) are the same point.
inline constexpr double kPathLossFrequencyToleranceMHz = 0.01;

}  // namespace kora::instrument
