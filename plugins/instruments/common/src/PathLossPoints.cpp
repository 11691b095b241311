/*
 * Adds one analyzer point and one generator point per generator port to the points gathered so
 * far. Collect obtains the port names and path numbers, then passes the analyzer port and each
 * generator port in turn to AddPoint, which asks the path-loss manager only for frequencies the
 * port does not hold yet. Failures are thrown from any depth and end in PathLoss_Points_Collect,
 * which logs them.
 */
#include "PathLossPoints.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "KORA_Exception.h"
#include "KORA_PathLossManager.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"

namespace kora::instrument {

namespace {

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

// Size of the text buffers handed to the equipment manager; a starting port text beyond 63
// characters is cut.
constexpr std::size_t kPortTextSize = 64;

// A failure that ends the collection, with the text it is logged with.
struct CollectFailure {
    std::string text;
};

// A path number as the standard integer conversion reads it: leading blanks,
// an optional sign, the digits up to the first other character. No digits or
// a value beyond the 32-bit range fail with the conversion's texts.
int PathNumber(const std::string& text) {
    std::size_t i = 0;
    // std::isspace is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    const std::size_t firstDigit = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // One above the int maximum is let through because "-2147483648" is valid once negated;
        // without the minus, the check after the loop refuses it. Stopping here also keeps the
        // 64-bit value from overflowing.
        if (value > std::int64_t{std::numeric_limits<int>::max()} + 1)
            throw CollectFailure{"stoi argument out of range"};
    }
    // "-" and "x1" fail here, while "12abc" has digits and gives 12.
    if (i == firstDigit)
        throw CollectFailure{"invalid stoi argument"};
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        throw CollectFailure{"stoi argument out of range"};
    return static_cast<int>(value);
}

// Closer than the tolerance; a difference of the tolerance itself (1950.000
// and 1950.010 MHz, whose difference in doubles falls a little short of it)
// counts as different.
bool SameFrequency(double a, double b) {
    constexpr double kRounding = 1e-9;
    return std::fabs(a - b) < kPathLossFrequencyToleranceMHz - kRounding;
}

// Names the two columns and the counter of one direction, so that AddPoint serves generator and
// analyzer with the same code.
struct Direction {
    PathLossTable::Column frequency;
    PathLossTable::Column loss;
    std::int32_t PathLossTable::*count;
    const char* name;
};
constexpr Direction kGenerator{PathLossTable::GeneratorFrequencyMHz, PathLossTable::GeneratorLossDb,
                               &PathLossTable::m_GeneratorPointCount, "generator"};
constexpr Direction kAnalyzer{PathLossTable::AnalyzerFrequencyMHz, PathLossTable::AnalyzerLossDb,
                              &PathLossTable::m_AnalyzerPointCount, "analyzer"};

double FetchLoss(const PathLossRequest& request, const char* label, int path, double frequencyMHz) {
    double loss = 0.0;
    // The label is set before every fetch, because both directions use the same manager with
    // labels of their own.
    request.manager->SetCalConfiguration(label);
    request.manager->GetPathLoss(path, frequencyMHz, loss);
    return loss;
}

// Adds the point unless one of the port's points of that direction is the
// same frequency.
void AddPoint(PathLossPoints& points, const PathLossRequest& request, const std::string& port,
              const Direction& direction, const char* label, int path, double frequencyMHz) {
    auto found = points.find(port);
    if (found != points.end()) {
        const PathLossTable& table = found->second;
        // Only rows below this direction's counter hold its points; the rows behind are still zero
        // in its columns.
        for (std::int32_t i = 0; i < table.*direction.count; ++i) {
            if (SameFrequency(table.m_Rows[i][direction.frequency], frequencyMHz))
                return;
        }
        // Coming after the search, the limit does not affect a frequency the full table already
        // holds; coming before the fetch, it saves asking for a loss that could not be stored.
        if (table.*direction.count >= PathLossTable::kRows) {
            request.log.Error(0, "Path loss of port %s: the %s already holds %d points, %0.3f MHz left out",
                              port.c_str(), direction.name, PathLossTable::kRows, frequencyMHz);
            return;
        }
    }
    // Fetching before the port is inserted means that an exception here leaves no empty table
    // behind.
    const double loss = FetchLoss(request, label, path, frequencyMHz);
    if (found == points.end())
        // (An insert of a value: emplacing would make the plug-ins export
        // std::piecewise_construct, a unique symbol, in unoptimised builds.)
        found = points.insert(PathLossPoints::value_type(port, PathLossTable{})).first;
    PathLossTable& table = found->second;
    const std::int32_t row = table.*direction.count;
    table.m_Rows[row][direction.frequency] = frequencyMHz;
    table.m_Rows[row][direction.loss] = loss;
    table.*direction.count = row + 1;
}

void Collect(PathLossPoints& points, const PathLossRequest& request, const PathLossPortRules& rules) {
    if (request.manager == nullptr)
        throw CollectFailure{"no path-loss manager"};
    char generator[kPortTextSize] = {};
    char analyzer[kPortTextSize] = {};
    const std::string start = rules.startingPortText != nullptr ? rules.startingPortText : "";
    // std::string::copy writes no terminating null; the zeroed buffer and the byte held back
    // supply it.
    start.copy(generator, kPortTextSize - 1);
    start.copy(analyzer, kPortTextSize - 1);
    // The port lookup is given a pointer to a local copy, as the request holds its log as const.
    KORA_LogServicesHelper log = request.log;
    Manager::RfPortID_Get(request.device, &log, generator);
    Manager::RfPortID_Get(request.device, &log, analyzer);
    // Runs after both lookups so that a port set for the DUT replaces the device's. The analyzer
    // buffer goes first here, but the receive (generator) buffer goes first in GetCalPathNumbers
    // below.
    Manager::GetMciPortConfig(request.device, analyzer, generator);

    char receive[kPortTextSize] = {};
    char transmit[kPortTextSize] = {};
    Manager::GetCalPathNumbers(request.device, receive, transmit);
    const std::string receiveText(receive);
    const std::string transmitText(transmit);

    int analyzerPath = request.defaultAnalyzerPath;
    if (!transmitText.empty()) {
        if (rules.split(transmitText, ",").size() != 1)
            throw KORA_Exception("Analyzer Port configuration is not valid", 0);
        analyzerPath = PathNumber(transmitText);
    }
    // The analyzer text is used whole as one port name, not split. Its point is added before the
    // generator paths are checked, so it stays even when they are refused.
    AddPoint(points, request, analyzer, kAnalyzer, request.analyzerLabel, analyzerPath,
             request.analyzerFrequencyMHz);

    const std::vector<std::string> ports = rules.split(generator, ",");
    std::vector<std::string> paths;
    if (!receiveText.empty()) {
        paths = rules.split(receiveText, ",");
        // Paths and ports are matched by position: ports "A,B" with paths "5,6" give A path 5 and
        // B path 6, while "5" alone is refused.
        if (paths.size() != ports.size())
            throw KORA_Exception("Generator Port configuration is not valid", 0);
    }
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // Each number is read only when its port's turn comes, so an unreadable second path leaves
        // the first port's point in place.
        const int path = paths.empty() ? request.defaultGeneratorPath : PathNumber(paths[i]);
        AddPoint(points, request, ports[i], kGenerator, request.generatorLabel, path,
                 request.generatorFrequencyMHz);
    }
}

}  // namespace

void PathLoss_Points_Collect(PathLossPoints& points, const PathLossRequest& request,
                             const PathLossPortRules& rules) {
    // Holds the failure text beyond its handler, so that both kinds are logged in one place.
    // Exceptions of other types go on to the caller.
    std::optional<std::string> failure;
    try {
        Collect(points, request, rules);
    } catch (KORA_Exception& exception) {
        failure = exception.get_ExceptionText();
    } catch (const CollectFailure& exception) {
        failure = exception.text;
    }
    if (failure)
        request.log.Error(0, "Error getting pathloss from: %s", failure->c_str());
}

}  // namespace kora::instrument
