// Running the lists: the totals checked against the tester's limits, the
// path-loss tables loaded, the measurement list armed or the generator list
// started; the wait for the tester to finish the list; the abort afterwards.
#include <cstdint>

#include "InstrumentPrograms.h"
#include "InstrumentText.h"
#include "ModelTable.h"
#include "kora/win32_time.h"

using namespace cmw_t6290;

namespace {

constexpr int kRunModeArm = 0;
constexpr int kRunModeGeneratorList = 1;

constexpr std::int32_t kMeasurementTimeLimitMs = 30000;
constexpr std::int32_t kSegmentTimeLimitMs = 960000;

constexpr std::uint32_t kPollIntervalMs = 10;
constexpr std::size_t kStatusAnswerSize = 1024;

}  // namespace

bool InstrumentPrograms::SUB6_Sequence_Run(State& state, KORA_LogServicesHelper log, KORA_Device* device,
                                           int runMode, bool rxSelfTestOn) {
    log.Log("Segment Duration Total     = %d ms", static_cast<int>(state.m_SegmentDurationTotalMs));
    log.Log("MELM Measurement Time Total= %d ms", static_cast<int>(state.m_MeasurementTimeTotalMs));
    if (kModel.logsListCounts) {
        log.Log("Segment Subframe Total= %d ", static_cast<int>(state.m_SubframeTotal));
        log.Log("Segment Number Total= %d ", static_cast<int>(state.m_SegmentNumber));
    }
    // The limits are the tester's: exceeding one is reported and the run is
    // still started, so that the tester itself decides.
    if (state.m_MeasurementTimeTotalMs > kMeasurementTimeLimitMs)
        log.Error(0, "MELM Measurement Time EXCEEDS %d ms Limit", static_cast<int>(kMeasurementTimeLimitMs));
    if (state.m_SegmentDurationTotalMs > kSegmentTimeLimitMs)
        log.Error(0, "Total Segment Time EXCEEDS %d ms Limit", static_cast<int>(kSegmentTimeLimitMs));
    if (kModel.segmentNumberLimit > 0 && state.m_SegmentNumber > kModel.segmentNumberLimit)
        log.Error(0, "Segment Number Total EXCEEDS %d maximum Limit %d", static_cast<int>(state.m_SegmentNumber),
                  kModel.segmentNumberLimit);

    state.PathLoss_Table_Create(log, device);

    if (runMode == kRunModeArm)
        return InstrumentPrograms().SUB6_MELM_Arm_Trigger(state, log, rxSelfTestOn);
    if (runMode == kRunModeGeneratorList)
        return rxSelfTestOn || InstrumentPrograms().SUB6_Start_GPRF_Gen_List_Mode(state, log);
    return true;
}

bool InstrumentPrograms::SUB6_MELM_Arm_Trigger(State& state, KORA_LogServicesHelper log, bool rxSelfTestOn) {
    const int total = state.m_SegmentTotal;
    if (!rxSelfTestOn &&
        !OpcErrBlock(state, log,
                     kora::instrument::FormatText(
                         ":SOUR:GPRF:GEN:LIST:REP CONT;:SOUR:GPRF:GEN:LIST:INCR 'NR Sub-6 GHz1: Multi Evaluation';"
                         ":SOUR:GPRF:GEN:LIST:INCR:ENAB 'Immediate';:SOUR:GPRF:GEN:LIST:STAR 1;"
                         ":SOUR:GPRF:GEN:LIST:STOP %d;:SOUR:GPRF:GEN:LIST ON;:SOUR:GPRF:GEN:STAT ON;"
                         "*OPC?;:SYST:ERR?;",
                         total),
                     "SUB6_MELM_Arm_Trigger"))
        return false;
    return OpcErrBlock(state, log,
                       kora::instrument::FormatText(":CONF:NRS:MEAS:MEV:LIST:LRAN 1,%d;:CONF:NRS:MEAS:MEV:LIST ON;"
                                                    ":INIT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;",
                                                    total),
                       "SUB6_MELM_Arm_Trigger");
}

bool InstrumentPrograms::SUB6_Start_GPRF_Gen_List_Mode(State& state, KORA_LogServicesHelper log) {
    // Both blocks are always sent.
    const bool first = OpcErrBlock(
        state, log, kora::instrument::FormatTableText(kModel.generatorListStartFormat, state.m_SegmentTotal),
        "SUB6_Start_GPRF_Gen_List_Mode");
    const bool second =
        OpcErrBlock(state, log, kModel.generatorListSecondBlock, "SUB6_Start_GPRF_Gen_List_Mode");
    return first && second;
}

bool InstrumentPrograms::SUB6_MELM_Abort(State& state, KORA_LogServicesHelper log, Inputs* inputs) {
    const char* block = inputs->m_ActionRFGenOff
                            ? ":SOUR:GPRF:GEN:STAT OFF;:ABORT:NRS:MEAS:MEV;:CONF:NRS:MEAS:MEV:LIST OFF;"
                              "*OPC?;:SYST:ERR?;"
                            : kModel.abortShortBlock;
    return OpcErrBlock(state, log, block, "SUB6_MELM_Abort");
}

namespace {

enum class StatusPoll { Ready, Busy, NoAnswer };

// One status query. No answer (a read cut by its time-out, a lost connection,
// the zero handle) is neither ready nor busy: asking again cannot help.
StatusPoll PollStatus(const InstrumentPrograms::State& state) {
    const std::string answer =
        InstrumentPrograms::QueryText(state, ":FETC:NRS:MEAS:MEV:STAT:ALL?;", kStatusAnswerSize);
    if (answer.empty())
        return StatusPoll::NoAnswer;
    return answer.size() >= 3 && answer[2] == 'Y' ? StatusPoll::Ready : StatusPoll::Busy;
}

}  // namespace

bool InstrumentPrograms::SUB6_MELM_Fetch_Status(State& state, KORA_LogServicesHelper /*log*/) {
    return PollStatus(state) == StatusPoll::Ready;
}

bool InstrumentPrograms::SUB6_MELM_Wait_Fetch_Status(State& state, KORA_LogServicesHelper log,
                                                     KORA_Device* device, Inputs* /*inputs*/,
                                                     std::uint32_t tMaxMs) {
    using kora::win32::GetTickCount;
    const auto start = GetTickCount();
    const std::uint32_t polls = tMaxMs / kPollIntervalMs;
    // Completion is what a query reported: a limit too short for any query
    // (below two intervals) is a time-out, never a success.
    bool complete = false;
    bool answered = true;
    std::uint32_t queries = 1;
    while (queries < polls) {
        const StatusPoll poll = PollStatus(state);
        complete = poll == StatusPoll::Ready;
        answered = poll != StatusPoll::NoAnswer;
        if (poll != StatusPoll::Busy)
            break;
        kora::win32::Sleep(kPollIntervalMs);
        ++queries;
    }
    const auto end = GetTickCount();
    if (complete) {
        log.Log("%s", kora::instrument::FormatTableText(kModel.fetchStatusCompleteFormat,
                                                        static_cast<int>(queries),
                                                        static_cast<int>(kora::win32::TickDiff(end, start)))
                          .c_str());
    } else {
        // An error, so that the step which ends in ERROR here names why.
        log.Error(0, "%s",
                  answered ? kora::instrument::FormatTableText(kModel.fetchStatusTimeoutFormat,
                                                               static_cast<int>(tMaxMs))
                                 .c_str()
                           : kora::instrument::FormatTableText(kModel.fetchStatusNoAnswerFormat,
                                                               static_cast<int>(queries))
                                 .c_str());
        if (device != nullptr)
            device->m_NoDataCollectedFlag = 1;
    }
    // A tester that answered nothing has no error entry to give either.
    if (!answered)
        return false;
    const bool errorCheck = InstrumentPrograms().SUB6_TE_Error_Check(state, log);
    return errorCheck && complete;
}
