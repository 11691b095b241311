#pragma once
// Loss tables of the path-loss manager: per calibration configuration and path,
// the calibration points sorted by frequency. The CSV format is described in
// KORA_PathLossManager.h.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kora::pathloss {

struct LossPoint {
    double freqMHz;
    double lossDb;
};

class PathLossTables {
  public:
    static constexpr int64_t MAX_PATH = 2147483647;

    enum class Lookup { Ok, UnknownConfiguration, UnknownPath };

    // Parses a whole CSV text into `out` (replaced only on success). Errors are
    // "<source>:<line>: <what>", or "<source>: <what>" for the file as a whole.
    static bool Parse(const std::string& text, const std::string& source, PathLossTables& out,
                      std::string& error);

    bool Empty() const { return m_Tables.empty(); }
    Lookup Loss(const std::string& configuration, int64_t path, double freqMHz, double& lossDb) const;
    std::vector<std::string> Configurations() const;

  private:
    std::map<std::string, std::map<int64_t, std::vector<LossPoint>>> m_Tables;
};

// Linear interpolation inside the points, the nearest point outside them.
// `points` is sorted by frequency and not empty.
double InterpolateLoss(const std::vector<LossPoint>& points, double freqMHz);

// Decimal text of an integer. Used instead of std::to_string, whose
// unique-symbol digit table would keep the library from ever unloading (and the
// factory registration is undone when it unloads).
std::string FormatInteger(int64_t value);

}  // namespace kora::pathloss
