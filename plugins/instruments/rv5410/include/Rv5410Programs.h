#pragma once
// The RV5410 programs: the segments of the tester's sequence table and the
// waveform package (Start and Measure set-up), the run and its status polling,
// the result fetches and their parsing, and the Init step's frequency offset.
//
// A result reply shorter than the highest value a group reads is logged and
// makes the segment's result false; the values it lacks read -999 (not
// measured), never 0. A reply with a piece that is no number marks the groups
// placed from it unreliable. A value the tester marks not measured (-999)
// stays so through every conversion and margin.

#include <cstdint>
#include <string>

#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "Rv5410State.h"

class KORA_PathLossManager;

namespace rv5410 {

using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;
using BaseInputs = KORA_Algorithm_Vantor_SUB6_Base_Inputs;
using Cache = KORA_Algorithm_Vantor_SUB6_Cache;
using Internals = KORA_Algorithm_Vantor_SUB6_Internals;
using OutputsEquipment = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;

inline constexpr std::uint8_t kTriggerTx = 0;
inline constexpr std::uint8_t kTriggerRx = 1;

// ---- text tables --------------------------------------------------------------

// The bandwidth text ("20MHZ"); "" outside the table.
std::string Bandwidth_ToText(int bandwidthKHz);
std::string Scs_ToText(int spacing);
// "" for a value outside the table.
std::string Modulation_ToText(int modulation);
std::string TestPattern_ForBandwidth(const std::string& duplex, int bandwidthKHz);
struct TddPattern {
    std::string period;
    int slots = 1;
};
TddPattern DutyCycle_ToTddPattern(int continuous, int kind, int spacing);

// ---- segments and packages ------------------------------------------------------

// The segment command for the state's cursor (see Segment_Add).
std::string Segment_Command(State& state, const KORA_LogServicesHelper& log, const Inputs& inputs,
                            unsigned durationMs, unsigned count1, unsigned count2, unsigned count3,
                            bool continuousWave);
// Writes one segment; false when the command did not fit its buffer or did
// not go out.
bool Segment_Add(State& state, const KORA_LogServicesHelper& log, const Inputs& inputs, unsigned durationMs,
                 unsigned count1, unsigned count2, unsigned count3, bool continuousWave);

struct MeasureSetup {
    unsigned count1, count2, count3;
    std::uint8_t triggerType;
    std::int32_t rxSelfTestMode;
};
bool Measure_Configure(State& state, const KORA_LogServicesHelper& log, KORA_Device* device, Inputs& inputs,
                       const Cache& cache, KORA_PathLossManager* manager, const MeasureSetup& setup);

bool SUB6_Device_Morgal_RV5410_Algorithms_Start_Configure(State& state, const KORA_LogServicesHelper& log,
                                                          KORA_Device* device, Inputs& inputs);
bool SUB6_Device_Morgal_RV5410_Algorithms_LoadWaveFile(State& state, const KORA_LogServicesHelper& log,
                                                       const std::string& package, unsigned waitMs);

// The Init step's PreSequence body (after the self-test gate).
bool Init_PreSequence(State& state, const KORA_LogServicesHelper& log, KORA_Device* device, Inputs& inputs,
                      const BaseInputs& base, const Cache& cache, Internals& internals,
                      KORA_PathLossManager* manager);

// ---- run, polling, results ----------------------------------------------------

// False on a sequence-parameter error (the device's no-data byte is then set,
// so the collects skip).
bool SUB6_Device_Morgal_RV5410_Algorithms_Stop_Configure(State& state, const KORA_LogServicesHelper& log,
                                                         KORA_Device* device, std::uint8_t triggerType);
bool Sequence_CheckErrors(State& state, const KORA_LogServicesHelper& log);
bool FetchStatus_Wait(State& state, const KORA_LogServicesHelper& log, KORA_Device* device, unsigned tMaxMs);

int Segment_StatusToReliability(unsigned status);

struct CollectContext {
    State& state;
    const KORA_LogServicesHelper& log;
    KORA_Device* device;
    const Cache& cache;
    Inputs& inputs;
    OutputsEquipment* outputs;  // records 0 and 1
    unsigned count1, count2, count3;
};
bool Measure_Collect(CollectContext& context);
bool Segment_Collect(CollectContext& context);

// Parsers of one reply each; false for a null reply and for one shorter than
// the highest value they read or with a piece there that is no number.
bool Modulation_Parse(CollectContext& context, const char* reply, int reliability);
bool ObwAclr_Parse(CollectContext& context, const char* reply, int reliability);
bool Sem_Parse(CollectContext& context, const char* reply, int reliability);

// The frequency-offset compute of the Init step: false, the internals left as
// they were, when the reply does not hold a measured frequency error.
bool Init_FrequencyOffset_Compute(State& state, const KORA_LogServicesHelper& log, KORA_Device* device,
                                  Inputs& inputs, Internals& internals);
// "MEASSTOP;LVL OFF" when the generator-off action is set. True.
bool Generator_Stop(State& state, const KORA_LogServicesHelper& log, const Inputs& inputs);

}  // namespace rv5410
