// The run: its checks and start, the status polling, the result fetches and
// their parsing, the Init step's frequency-offset compute.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "AnswerNumbers.h"
#include "InstrumentText.h"
#include "KORA_StringHelper.h"
#include "Rv5410Programs.h"
#include "kora/win32_time.h"

namespace rv5410 {

namespace {

using kora::instrument::AnswerNumbers;
using kora::instrument::Difference;
using kora::instrument::IsNotAvailable;
using kora::instrument::Negated;
using kora::instrument::SaturatedInt32;
using kora::instrument::Scaled;
using kora::instrument::WorseMargin;

constexpr double kHzPerMHz = 1000000.0;
constexpr unsigned kSegmentPolls = 49;
constexpr unsigned kSegmentPauseMs = 100;
constexpr unsigned kStatusPauseMs = 10;
// Upper bound of the ESR2? queries after a start; there is no pause between them, so the tester's
// answer time sets the pace.
constexpr int kArmQueries = 21;
constexpr unsigned kComputeWaitMs = 3000;
constexpr char kUtility[] = "KORA_Device_Morgal_RV5410_Algorithms_Utility_SUB6::";

// Keeps the index within 0 to 9 for the carrier tables; -1 or 10, for example, falls back to
// carrier 0.
int ActiveIndex(const Inputs& inputs) {
    return inputs.m_ActiveCarrier >= 0 && inputs.m_ActiveCarrier < 10 ? inputs.m_ActiveCarrier : 0;
}

// Looks at the first character only, so a longer answer such as "0,text" counts as '0'. An empty
// reply matches nothing and is therefore neither "no error" nor "still running".
bool Begins(const std::string& text, char c) {
    return !text.empty() && text[0] == c;
}

// One enabled measurement is enough to query the tester. With none, Measure_Collect still advances
// the cursor, so that later segments keep their index.
bool MeasurementWanted(const Inputs& in) {
    return in.m_MeasULPower || in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset ||
           in.m_MeasTxSpecFlatness || in.m_MeasTxIbe || in.m_MeasSem || in.m_MeasObw || in.m_MeasAclr;
}

// A reply with a piece that is no number is not the tester's measurement:
// the groups placed from it are marked unknown, whatever the segment's status.
constexpr int kReliabilityUnknown = 0;

int ReplyReliability(const KORA_LogServicesHelper& log, const AnswerNumbers& reply, const char* group,
                     int reliability) {
    // A reply made of numbers throughout keeps the reliability derived from the segment's status;
    // this function never raises it. On failure the caller still stores the values, marked with 0.
    if (reply.Whole())
        return reliability;
    log.Error(0, "Result reply %s holds pieces that are no numbers: its values are not reliable: %s", group,
              reply.Text().c_str());
    return kReliabilityUnknown;
}

// A result reply that fills its read buffer may go on beyond it, and its
// last piece then stops where the buffer did: a number cut short is no
// measurement. That piece is left out (logged), so a value the buffer cut
// reads as missing, never as the number it began with.
std::string WithoutCutPiece(const KORA_LogServicesHelper& log, std::string reply, int group) {
    // A read returns at most 1023 characters, so 1022 or fewer cannot have been cut by the buffer.
    if (reply.size() + 1 < kLongReply)
        return reply;
    log.Error(0, "Result reply %d fills its %zu-character buffer: its last piece may be cut and is left out",
              group, kLongReply);
    // A full buffer ending in "-20.3,4" keeps "-20.3" and drops the 4. Without a comma the whole
    // reply goes, and the callers then treat it as no reply.
    const std::size_t comma = reply.rfind(',');
    reply.erase(comma == std::string::npos ? 0 : comma);
    return reply;
}

// One result query; an empty reply is logged with the program and its line.
std::string ResultQuery(CollectContext& c, int group, const char* program, int line, bool& ok) {
    // The cursor is one ahead of the segment being collected: cursor 1 asks for segment 0.
    const int n = static_cast<int>(c.state.m_SegmentCursor) - 1;
    const std::string reply = WithoutCutPiece(
        c.log,
        Query(c.state, c.log, kora::instrument::FormatText("NR_TXMEASRESULT? %d,%d;", n, group),
              kSegmentCommand, kLongReply),
        group);
    // Overwritten on each call, so the caller must fold it into its result before the next query.
    ok = !reply.empty();
    if (!ok)
        c.log.Error(0, "Error [%s],%s, %d ", reply.c_str(), (std::string(kUtility) + program).c_str(), line);
    return reply;
}

}  // namespace

// ---- starting the run -------------------------------------------------------------

bool Sequence_CheckErrors(State& state, const KORA_LogServicesHelper& log) {
    // One general query settles the normal case; the four detailed ones are sent only when it does
    // not answer '0'.
    if (Begins(Query(state, log, "SEQERR?", kSetupCommand, kShortReply), '0'))
        return true;
    // Gives nothing for an answer of '0' and the reply text otherwise. A missing reply also counts
    // as an error and is logged with empty text.
    const auto ask = [&](const char* query) {
        const std::string reply = Query(state, log, query, kSetupCommand, kShortReply);
        return Begins(reply, '0') ? std::nullopt : std::optional<std::string>(reply);
    };
    if (const std::optional<std::string> r = ask("SEQERR? ILVL"); r)
        log.Error(2, "Sequence parameter ILVL error:%s", r->c_str());
    if (const std::optional<std::string> r = ask("SEQERR? OLVL"); r)
        log.Error(3, "Sequence parameter OLVL error:%s", r->c_str());
    if (const std::optional<std::string> r = ask("SEQERR? STEP"); r)
        log.Error(4, "Sequence parameter STEP error:%s", r->c_str());
    if (const std::optional<std::string> r = ask("SEQERR? LEN"); r)
        log.Error(5, "Sequence parameter LEN error:%s", r->c_str());
    // The general query decides, so the result is false even when all four parameters answer '0'.
    return false;
}

// Starts the run in a fixed order: parameter check, loss tables, start command, then the wait for
// the trigger to be ready. Only a parameter error gives false; later trouble is logged.
bool SUB6_Device_Morgal_RV5410_Algorithms_Stop_Configure(State& state, const KORA_LogServicesHelper& log,
                                                         KORA_Device* device, std::uint8_t triggerType) {
    // No segment was counted, so there is nothing to run, and the last index below would be -1.
    if (state.m_SegmentCursor == 0)
        return true;
    if (!Sequence_CheckErrors(state, log)) {
        // Nothing runs: the collects must not report what the tester still
        // holds from an earlier run.
        if (device != nullptr)
            device->m_NoDataCollectedFlag = 1;
        return false;
    }
    // The loss tables must be in the tester before the levels go on and the run starts.
    state.PathLoss_Table_Create(log, device);
    // The *OPC? answer comes once the command before it is complete, so reading it holds back the
    // start until then. Its content is not used.
    Query(state, log, "BANDCAL_TEMP 2;*OPC?", kSetupCommand, kShortReply);
    // The second SEQCTRL number is the last segment index, so a cursor of 3 gives "SEQCTRL 0,2".
    // The error query stands last in the command, so its reply covers the start as well.
    const std::string started =
        Query(state, log,
              kora::instrument::FormatText("SEQTBL 0;SEQCTRL 0,%d;LVL ON;*CLS;SNGLS;SYSERRALL?",
                                           static_cast<int>(state.m_SegmentCursor) - 1),
              kSetupCommand, kShortReply);
    if (!Begins(started, '0'))
        log.Error(1, "Fail to set common parameter:%s, %s, %d ", started.c_str(),
                  (std::string(kUtility) + "SUB6_Device_Morgal_RV5410_Algorithms_Stop_Configure").c_str(),
                  1367);
    // A receive-triggered run does not wait for the trigger state polled below.
    if (triggerType == kTriggerRx)
        return true;
    std::string reply;
    bool armed = false;
    for (int query = 0; query < kArmQueries && !armed; ++query) {
        reply = Query(state, log, "ESR2?", kSetupCommand, kShortReply);
        // No reply (a read cut by its time-out, a lost connection): asking
        // again would only wait out the time-out again.
        if (reply.empty())
            break;
        const long value = std::strtol(reply.c_str(), nullptr, 10);
        // Values 1 to 3 mean that bit 0, bit 1 or both are set and no higher bit is.
        armed = value >= 1 && value <= 3;
    }
    if (!armed)
        log.Error(1, "Trigger preparation failed to complete %s, %d ", reply.c_str(), 1382);
    return true;
}

// ---- waiting ------------------------------------------------------------------

bool FetchStatus_Wait(State& state, const KORA_LogServicesHelper& log, KORA_Device* device, unsigned tMaxMs) {
    // The flag is set when a run was refused or an earlier wait failed; polling would then read
    // the status of a run that is not this one.
    if (device != nullptr && device->m_NoDataCollectedFlag != 0) {
        log.Log("RV5410 FETCH:STATUS no run was started");
        return false;
    }
    const unsigned start = kora::win32::GetTickCount();
    unsigned queries = 1;
    std::string reply;
    bool answered = true;
    // The limit counts queries, not time: 3000 ms allows 299 of them with a 10 ms pause after each
    // unfinished one. Query time comes on top, so the wait can last longer than tMaxMs.
    while (queries < tMaxMs / 10) {
        reply = Query(state, log, "SEQSEGSTAT? 0;", kSetupCommand, kShortReply);
        // No reply is no status, never a finished run: the wait ends here.
        answered = !reply.empty();
        // An answer beginning with '9' means still running; any other ends the loop and is judged
        // below.
        if (!Begins(reply, '9'))
            break;
        kora::win32::Sleep(kStatusPauseMs);
        ++queries;
    }
    if (!answered) {
        log.Error(0, "RV5410 FETCH:STATUS ***DID NOT COMPLETE*** (no answer to status query %d)",
                  static_cast<int>(queries));
        // Makes the later Measure_Collect calls skip their fetches, so results of an unfinished
        // run are not reported.
        if (device != nullptr)
            device->m_NoDataCollectedFlag = 1;
        return false;
    }
    // Unsigned subtraction stays right when the millisecond counter wraps to zero during the wait.
    const unsigned elapsed = kora::win32::GetTickCount() - start;
    const unsigned status = KORA_StringHelper::AtoI_unsigned(reply.c_str());
    // 9 here means the queries ran out while the tester was still busy; 12 is the tester's own
    // time-out and gets an extra message.
    if (status == 9 || status == 12) {
        if (status == 12)
            log.Error(0, "RV5410 FETCH:STATUS Timeout (tMax=%d ms)", static_cast<int>(tMaxMs));
        log.Error(0, "RV5410 FETCH:STATUS ***DID NOT COMPLETE*** (tMax=%d ms)", static_cast<int>(tMaxMs));
        if (device != nullptr)
            device->m_NoDataCollectedFlag = 1;
        return false;
    }
    log.Log("RV5410 FETCH:STATUS queries=%d [%d msec]", static_cast<int>(queries), static_cast<int>(elapsed));
    return true;
}

// ---- collecting -------------------------------------------------------------------

int Segment_StatusToReliability(unsigned status) {
    // Reliability 1 is the good case and the only one Segment_Collect does not warn about. Status
    // 9, still running, has no case of its own and falls to 0, the value also used for replies
    // with unreadable pieces.
    switch (status) {
        case 0:
        case 10:
            return 1;
        case 2:
            return 2;
        case 5:
            return 5;
        case 12:
            return 6;
        default:
            return 0;
    }
}

// Each call advances the cursor for its segment before anything can return, so a skipped segment
// does not shift the ones after it. The cursor must have been rewound before the first call.
bool Measure_Collect(CollectContext& c) {
    ++c.state.m_SegmentCursor;
    if (c.device != nullptr && c.device->m_NoDataCollectedFlag != 0) {
        c.log.Log("*** PRIOR ERROR: NO DATA COLLECTED ***");
        // The failure was already reported where the flag was set, so the skipped collect itself
        // counts as a success.
        return true;
    }
    const bool wanted = MeasurementWanted(c.inputs);
    const int active = ActiveIndex(c.inputs);
    // In this aggregation case one step covers two carriers in consecutive segments. From cursor
    // 0, carrier 0 is read from segment 0 and carrier 1 from segment 1.
    if (c.cache.m_CarrierMarks[active] == 0 && c.inputs.m_ULCAType == 1) {
        const std::int32_t saved = c.inputs.m_ActiveCarrier;
        bool result = true;
        // The parsers choose the output record and limits from the active carrier, so it is
        // switched for the length of each collect.
        c.inputs.m_ActiveCarrier = 0;
        if (wanted)
            result = Segment_Collect(c);
        // A second carrier without resource blocks takes no segment here, so the cursor must not
        // advance for it.
        if (c.inputs.m_CarrierData[1].m_ULRBNumberOf != 0) {
            c.inputs.m_ActiveCarrier = 1;
            ++c.state.m_SegmentCursor;
            // The call stands before the && so that the second carrier is collected even when the
            // first one failed.
            if (wanted)
                result = Segment_Collect(c) && result;
        }
        // The inputs belong to the caller, so the active carrier is put back whatever the outcome.
        c.inputs.m_ActiveCarrier = saved;
        return result;
    }
    return wanted ? Segment_Collect(c) : true;
}

// Waits until the segment is no longer running, turns its status into a reliability and then
// fetches the result groups. A failed group makes the result false but does not stop the remaining
// fetches.
bool Segment_Collect(CollectContext& c) {
    const int n = static_cast<int>(c.state.m_SegmentCursor) - 1;
    const std::string query = kora::instrument::FormatText("SEQSEGSTAT? %d;", n);
    std::string reply;
    for (unsigned poll = 0; poll < kSegmentPolls; ++poll) {
        if (poll > 0)
            kora::win32::Sleep(kSegmentPauseMs);
        reply = Query(c.state, c.log, query, kSegmentCommand, kLongReply);
        if (!Begins(reply, '9'))
            break;
    }
    const unsigned status = KORA_StringHelper::AtoI_unsigned(reply.c_str());
    if (Begins(reply, '9') && (status == 9 || status == 12))
        c.log.Error(0, "*** Segment%d measurement not completed.", n);
    const int reliability = Segment_StatusToReliability(status);
    // A bad status is only a warning: the results are still fetched and stored, marked with the
    // reliability found here.
    if (reliability != 1)
        c.log.Log("*** Warning: Segment%d measurement failed(Status:%d).", n, static_cast<int>(status));

    bool ok = true;
    bool result = true;
    // This group is fetched whichever measurement was enabled; the other two depend on their
    // enables.
    std::string modulation = ResultQuery(c, 101, "SUB6_MELM_Collect_Modulation", 269, ok);
    result = ok && Modulation_Parse(c, modulation.c_str(), reliability) && result;
    if (c.inputs.m_MeasSem) {
        const std::string mask = ResultQuery(c, 2, "SUB6_MELM_Collect_SEM", 321, ok);
        result = ok && Sem_Parse(c, mask.c_str(), reliability) && result;
    }
    // Bandwidth and adjacent-channel results come in the same reply, so one query serves both.
    if (c.inputs.m_MeasObw || c.inputs.m_MeasAclr) {
        const std::string obw = ResultQuery(c, 3, "SUB6_MELM_Collect_OBW_ACLR", 296, ok);
        result = ok && ObwAclr_Parse(c, obw.c_str(), reliability) && result;
    }
    return result;
}

// ---- parsing ------------------------------------------------------------------------

namespace {
// The numbers of a modulation reply (",101").
constexpr std::size_t kModulationReplySize = 94;
}  // namespace

// Places the values by their fixed position in the reply and keeps track of how many the enabled
// groups need. Values are stored before the length check, so a false result can still leave the
// outputs changed.
bool Modulation_Parse(CollectContext& c, const char* reply, int reliability) {
    if (reply == nullptr)
        return false;
    const AnswerNumbers v(reply);
    reliability = ReplyReliability(c.log, v, "101", reliability);
    Inputs& in = c.inputs;
    const int active = ActiveIndex(in);
    // True when a carrier other than 0 is active and its cache mark is 0; its flatness values then
    // go to record 1.
    const bool secondCarrier = active != 0 && c.cache.m_CarrierMarks[active] == 0;
    std::size_t needed = 0;
    // Power, error vector and frequency values exist in record 0 only. The second carrier skips
    // them so that it does not overwrite those of the first.
    if (active == 0 || c.cache.m_CarrierMarks[active] != 0) {
        OutputsEquipment& out = c.outputs[0];
        out.m_PowerMeasCount = static_cast<int>(c.count1);
        out.m_TxQualityMeasCount = static_cast<int>(c.count1);
        out.m_PowerReliability = reliability;
        out.m_TxQualityReliability = reliability;
        out.m_PowerAvg = v[0];
        out.m_PowerMax = v[1];
        out.m_PowerMin = v[2];
        out.m_EvmData = v[15];
        out.m_EvmDataMax = v[16];
        out.m_EvmDmrs = v[21];
        out.m_EvmDmrsMax = v[22];
        out.m_FreqErrorAvg = v[7];
        out.m_FreqErrorWorst = v[13];
        out.m_OriginOffset = v[33];
        out.m_TxQualitySpare = v[34];
        // The highest index read above is 34, which takes 35 values.
        needed = 35;
    }
    if (in.m_MeasTxSpecFlatness) {
        OutputsEquipment& out = c.outputs[secondCarrier ? 1 : 0];
        out.m_FlatnessR1 = v[53];
        out.m_FlatnessR12 = v[65];
        out.m_FlatnessR21 = v[68];
        out.m_FlatnessR2 = v[62];
        needed = std::max<std::size_t>(needed, 69);
    }
    if (in.m_MeasTxIbe) {
        // Unlike flatness, record 1 is used here only when the uplink aggregation type is also
        // nonzero.
        OutputsEquipment& out = c.outputs[secondCarrier && in.m_ULCAType != 0 ? 1 : 0];
        out.m_IbeWorstMargin = v[90];
        out.m_IbeGeneralPower = v[37];
        // The margin is the limit less the level: a limit of -25 and a level of -40 give 15.
        out.m_IbeGeneralMargin = Difference(v[87], v[37]);
        out.m_IbeIqImagePower = v[40];
        out.m_IbeIqImageMargin = Difference(v[88], v[40]);
        out.m_IbeCarrierLeakagePower = v[43];
        // Writes back into the caller's inputs, so the details request is cleared once these
        // values are placed.
        in.m_MeasTxIbeDetails = false;
        needed = std::max<std::size_t>(needed, 91);
    }
    // A reply cut short ends in a number cut short, which reads as well as a
    // whole one: the number after the last one taken must have come too (the
    // reply's form holds 94), so that the last one taken is known whole.
    return v.Require(c.log, needed == 0 ? 0 : std::min<std::size_t>(needed + 1, kModulationReplySize),
                     "Result reply 101");
}

bool ObwAclr_Parse(CollectContext& c, const char* reply, int reliability) {
    if (reply == nullptr)
        return false;
    const AnswerNumbers v(reply);
    reliability = ReplyReliability(c.log, v, "3", reliability);
    const Inputs& in = c.inputs;
    OutputsEquipment& out = c.outputs[0];
    std::size_t needed = 0;
    if (in.m_MeasAclr) {
        out.m_AclrMeasCount = static_cast<int>(c.count3);
        out.m_AclrReliability = reliability;
        // The reply does not list the channels in offset order, so these tables map them: entry i
        // of kFirst, kWorst, kOffsets and limits must describe the same channel. Entry 0 is offset
        // -3, read from values 12 and 24.
        static constexpr std::size_t kFirst[6] = {12, 13, 10, 11, 14, 15};
        static constexpr std::size_t kWorst[6] = {24, 25, 22, 23, 26, 27};
        static constexpr int kOffsets[6] = {-3, -2, -1, 1, 2, 3};
        const double limits[6] = {in.m_MeasTxAclrUtraNeg2LowerLimit, in.m_MeasTxAclrUtraNeg1LowerLimit,
                                  in.m_MeasTxAclrNrNegLowerLimit,    in.m_MeasTxAclrNrPosLowerLimit,
                                  in.m_MeasTxAclrUtraPos1LowerLimit, in.m_MeasTxAclrUtraPos2LowerLimit};
        for (int i = 0; i < 6; ++i) {
            // The tester gives the adjacent channels' levels in dBc, below the carrier.
            out.m_Aclr[i] = Negated(v[kFirst[i]]);
            out.m_AclrWorst[i] = Negated(v[kWorst[i]]);
            // These are lower limits, so a worst level of -38 becomes 38 and leaves a margin of 8
            // against a limit of 30.
            const double margin = Difference(out.m_AclrWorst[i], limits[i]);
            // The first channel is taken unconditionally, which replaces the worst margin left
            // from an earlier segment.
            if (i == 0 || WorseMargin(margin, out.m_AclrWorstMargin)) {
                out.m_AclrWorstMargin = margin;
                out.m_AclrWorstOffset = kOffsets[i];
            }
        }
        // The highest index read is 27, in kWorst.
        needed = 28;
    }
    if (in.m_MeasObw) {
        out.m_ObwMeasCount = static_cast<int>(c.count3);
        out.m_ObwReliability = reliability;
        // The reply is in Hz and the output in MHz: 18000000 becomes 18.0.
        out.m_Obw = Scaled(v[6], 1.0 / kHzPerMHz);
        needed = std::max<std::size_t>(needed, 7);
    }
    return v.Require(c.log, needed, "Result reply 3");
}

// Stores level and frequency for eight mask areas and finds the area with the worst margin. The
// limits do not come from the reply but are worked out from the carrier settings.
bool Sem_Parse(CollectContext& c, const char* reply, int reliability) {
    if (reply == nullptr)
        return false;
    const AnswerNumbers v(reply);
    const Inputs& in = c.inputs;
    OutputsEquipment& out = c.outputs[0];
    out.m_SemMeasCount = static_cast<int>(c.count2);
    out.m_SemReliability = ReplyReliability(c.log, v, "2", reliability);
    // Area k's level and frequency; areas below the carrier fill slots 0..3,
    // those above slots 6..9.
    struct Area {
        int area;
        std::size_t level;
    };
    // The level positions run outward from the carrier on each side, 6 to 12 below and 14 to 20
    // above. The frequency follows its level, so area -1 uses values 6 and 7.
    static constexpr Area kAreas[8] = {{-4, 12}, {-3, 10}, {-2, 8}, {-1, 6},
                                       {1, 14},  {2, 16},  {3, 18}, {4, 20}};
    KORA_NR_SEM_limits_Map limits;
    // Each area gets a zeroed entry before the limit lookup, so the map holds all eight keys when
    // it is passed on.
    for (const Area& a : kAreas)
        limits.insert(
            KORA_NR_SEM_limits_Map::value_type(a.area, KORA_NR_SEM_limits_Information{0.0, 0.0, 0.0, 0.0}));
    // The lookup takes a pointer to a helper it may change, while the log here is a const
    // reference, so a copy is passed.
    KORA_LogServicesHelper helper = c.log;
    const int active = ActiveIndex(in);
    // The emission-mask template's aggregation case follows the active
    // carrier's cache entry.
    KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_MAP(
        &helper, &limits, in.m_MeasSemDeltaLimit,
        static_cast<KORA_NR_CA_TYPE>(c.cache.m_CarrierMarks[active]), in.m_CarrierData[0].m_Bandwidth,
        in.m_CarrierData[1].m_Bandwidth, in.m_ULCAType, static_cast<KORA_NR_CARRIER>(in.m_ActiveCarrier),
        in.m_NSValue, in.m_SubCarrierSpacing);
    bool first = true;
    for (const Area& a : kAreas) {
        // Area -4 goes to slot 3 and area 4 to slot 9. Slots 4 and 5 are not written.
        const std::size_t slot =
            a.area < 0 ? static_cast<std::size_t>(-a.area - 1) : static_cast<std::size_t>(5 + a.area);
        out.m_SemAreas[slot].m_Power = v[a.level];
        out.m_SemAreas[slot].m_Offset = Scaled(v[a.level + 1], 1.0 / kHzPerMHz);
        // Mask limits are upper limits, so the level is taken from the limit: -10 against a level
        // of -25 leaves 15.
        const double margin = Difference(limits[a.area].m_Limit, v[a.level]);
        // The flag makes the first area replace the worst values of an earlier collect before any
        // comparison.
        if (first || WorseMargin(margin, out.m_SemWorstMargin)) {
            out.m_SemWorstMargin = margin;
            out.m_SemWorstArea = a.area;
            first = false;
        }
    }
    // Area 4 reads the highest values, 20 and 21, so 22 are needed.
    return v.Require(c.log, 22, "Result reply 2");
}

// ---- Init compute and generator ---------------------------------------------------

bool Init_FrequencyOffset_Compute(State& state, const KORA_LogServicesHelper& log, KORA_Device* device,
                                  Inputs& inputs, Internals& internals) {
    // Runs the segments up to the last one counted, with the output level set to -120. The reply
    // is not judged; whether the run took place shows in the handle check and the wait.
    Query(state, log,
          kora::instrument::FormatText("SEQTBL 0;SEQCTRL 0,%d;OLVL -120;LVL ON;*CLS;SNGLS;SYSERRALL?",
                                       static_cast<int>(state.m_SegmentCount) - 1),
          kSetupCommand, kLongReply);
    // Without a handle no command went out, so waiting for a status would be pointless.
    const bool started = state.m_hEquipment != 0;
    if (!started || !FetchStatus_Wait(state, log, device, kComputeWaitMs))
        return false;
    const int n = static_cast<int>(state.m_SegmentCursor) - 1;
    const std::string reply =
        WithoutCutPiece(log,
                        Query(state, log, kora::instrument::FormatText("NR_TXMEASRESULT? %d,101;", n),
                              kSegmentCommand, kLongReply),
                        101);
    if (reply.empty()) {
        log.Error(0, "Error [%s],%s, %d ", reply.c_str(),
                  (std::string(kUtility) + "SUB6_MELM_Collect_Modulation").c_str(), 269);
        return false;
    }
    // The frequency error in Hz is value 8. A reply too short to hold it, or
    // one that marks it not measured, gives no offset: the handset must not
    // apply one, so the record is left as it was.
    const AnswerNumbers v(reply);
    // Nine values are needed for index 8 to be present.
    if (!v.Require(log, 9, "Frequency offset reply 101"))
        return false;
    if (IsNotAvailable(v[8])) {
        log.Error(0, "Frequency offset reply 101: the frequency error is not measured: %s", reply.c_str());
        return false;
    }
    const std::int32_t hz = SaturatedInt32(v[8]);
    // The sign is turned because the offset must cancel the error. Negating as a double avoids
    // integer overflow: -2147483648 becomes 2147483648.0, which is then limited to 2147483647.
    const std::int32_t offset = SaturatedInt32(-static_cast<double>(hz));
    const double uplinkMHz = inputs.m_CarrierData[0].m_ULFrequencyMHz;
    std::int32_t ppb = 0;
    if (uplinkMHz != 0.0)
        ppb = SaturatedInt32((static_cast<double>(offset) * 1000.0) / uplinkMHz);
    else
        log.Error(0, "Carrier 0 has no uplink frequency: the offset is stored as 0 ppb");
    // Both internals are written together, after the last check that can refuse the reply, so they
    // always describe the same measurement.
    internals.m_RxFreqErrorHz = offset;
    internals.m_RxFreqError = ppb;
    log.Log("Equip: bAction_FreqOffset_Compute: [computed value= %d Hz : %d ppb]", static_cast<int>(offset),
            static_cast<int>(ppb));
    return Generator_Stop(state, log, inputs);
}

bool Generator_Stop(State& state, const KORA_LogServicesHelper& log, const Inputs& inputs) {
    // The flag is only read here; the Stop class clears it in ResetActions.
    if (inputs.m_ActionRFGenOff)
        Send(state, log, "MEASSTOP;LVL OFF", kSetupCommand);
    return true;
}

}  // namespace rv5410
