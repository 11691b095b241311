#pragma once
// The path-loss points of this plug-in: the shared collector with the
// plug-in's rules (the port texts start empty, lists split by String_Split).
// The tables are written by the state's PathLoss_Table_Create.

#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "PathLossPoints.h"

class KORA_PathLossManager;

namespace cmw_t6290 {

inline constexpr std::size_t kTableNameSize = 64;
inline constexpr std::size_t kTableCommandSize = 2048;

// Collects one segment's points into the state of the device's session.
void PathLoss_Points_Collect(const KORA_LogServicesHelper& log, KORA_PathLossManager* manager,
                             KORA_Device* device, const char* generatorLabel, const char* analyzerLabel,
                             int defaultGeneratorPath, int defaultAnalyzerPath, double generatorFrequencyMHz,
                             double analyzerFrequencyMHz);

}  // namespace cmw_t6290
