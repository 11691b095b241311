#pragma once
// The segment sequence of a test and the loss tables that go with it: the
// per-port path-loss points collected while the Measure steps configure their
// segments, the tables written into the tester from them, and the run that
// sends the whole sequence as one block, starts it and gives the token back.

#include <string>
#include <string_view>

#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"

class KORA_Device;
class KORA_LogServicesHelper;
class KORA_PathLossManager;
class KORA_Device_Brenwick_Falvo_Algorithm_Utility;

namespace falvo {

using Utility = ::KORA_Device_Brenwick_Falvo_Algorithm_Utility;

// An IEEE 488.2 definite-length block: "#", the digit count of the length,
// the length, the text ("#19" + a 9-byte text).
std::string Block_Wrap(std::string_view text);

// The points of one segment: the analyzer port at the uplink frequency, each
// generator port at the downlink frequency, fetched once per port, role and
// frequency (see PathLossPoints.h); failures are logged and end the update.
void PathLoss_Cache_Update(KORA_LogServicesHelper* log, KORA_PathLossManager* manager, KORA_Device* device,
                           const KORA_Algorithm_Vantor_SUB6_Inputs& inputs, int defaultGeneratorPath,
                           int defaultAnalyzerPath, double generatorFrequencyMHz,
                           double analyzerFrequencyMHz);
// The command that defines and binds every port's tables (ending "*OPC?\n").
std::string PathLoss_Tables_Text(const Utility& utility);
// Sends PathLoss_Tables_Text, unless path loss is switched off (logged) or
// the token is not held.
void PathLoss_Tables_Load(KORA_LogServicesHelper* log, KORA_Device* device);

// Logs the totals, loads the tables and executes the sequence.
bool Sequence_Run(KORA_LogServicesHelper* log, KORA_Device* device);
// Sends the sequence block, starts the run and releases the token. Without
// the token nothing is sent, the device's no-data byte is set (the collects
// skip) and the result is false.
bool Sequence_Execute(KORA_LogServicesHelper* log, KORA_Device* device);

}  // namespace falvo
