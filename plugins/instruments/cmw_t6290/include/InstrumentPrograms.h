#pragma once
// The plug-in's instrument programs: KORA_Device_<maker>_<model>_Algorithms_Utility_SUB6.
// The programs keep nothing between calls: a caller makes a fresh instance for
// each call (a program that calls another does the same); the instance only
// carries the answer buffer, cleared when it is made. Every program takes the
// shared state object first and the calling algorithm's logger second, returns
// true on success, and logs through that logger with code 0.
//
// The OPC/ERR exchange. Nearly every block a program sends is a chain of SCPI
// commands separated by ';' that ends in "*OPC?;:SYST:ERR?;". The block is
// written through the state's equipment handle, the answer read into the
// 1024-byte answer buffer, and the block passed when the answer's first
// character is '1' (operation complete) and its third '0' (the oldest error
// entry has the number 0; the second character is the separator). An empty or
// short answer (a time-out, or the zero handle, which sends and reads nothing)
// fails without anything past its end being read. A failure is logged once as
// "Error [%s],%s, %d " with the answer, the program's class-qualified name and
// the line of the call, and the program returns false; nothing is retried and
// only the one error entry of the block is taken from the tester's queue. A
// block that did not go out, or whose answer was cut before its end (the
// read's time-out passed), fails the same way, whatever the text that came.

#include <cstddef>
#include <cstdint>
#include <string>

#include "AlgorithmState.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "ModelNames.h"

class KORA_PathLossManager;

class KORA_CT_CLASS(Algorithms_Utility_SUB6) {
  public:
    using State = cmw_t6290::AlgorithmState;
    static constexpr std::size_t kAnswerSize = 1024;

    // "*RST;*CLS;*OPC?;:SYST:ERR?;" with the full-reset flag, else
    // "*CLS;*OPC?;:SYST:ERR?;", through the OPC/ERR exchange.
    bool SUB6_Reset(State& state, KORA_LogServicesHelper log, bool fullReset);
    // "*OPC?;:SYST:ERR?;" through the exchange; a failure is logged with the
    // model's own message (the model table's errorCheckFailureFormat).
    bool SUB6_TE_Error_Check(State& state, KORA_LogServicesHelper log);
    // Arms the measurement list (run mode 0) or starts the generator list (run
    // mode 1) of the segments configured.
    bool SUB6_Sequence_Run(State& state, KORA_LogServicesHelper log, KORA_Device* device, int runMode,
                           bool rxSelfTestOn);

    using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;
    using Cache = KORA_Algorithm_Vantor_SUB6_Cache;
    using Internals = KORA_Algorithm_Vantor_SUB6_Internals;
    using Results = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;

    // ---- running the lists --------------------------------------------------
    // Arms the generator list (unless the receive self-test is on) and the
    // measurement list over the segments configured, and starts the
    // measurement; a refused generator block stops it before the measurement.
    bool SUB6_MELM_Arm_Trigger(State& state, KORA_LogServicesHelper log, bool rxSelfTestOn);
    // Starts the generator list stepping by dwell time; both blocks are sent.
    bool SUB6_Start_GPRF_Gen_List_Mode(State& state, KORA_LogServicesHelper log);
    // Stops the measurement (and the generator with "NR_ACTION_RF_GEN_OFF").
    bool SUB6_MELM_Abort(State& state, KORA_LogServicesHelper log, Inputs* inputs);
    // One status query: true when the measurement reads ready.
    bool SUB6_MELM_Fetch_Status(State& state, KORA_LogServicesHelper log);
    // Polls the status every 10 ms until ready or `tMaxMs` has passed; a
    // time-out sets the device's no-data-collected flag. A query that gets no
    // answer (its read timed out, the connection is lost) ends the wait at
    // once, not complete, without the error check; otherwise the error check
    // runs; true only when a query reported ready and the check passed.
    bool SUB6_MELM_Wait_Fetch_Status(State& state, KORA_LogServicesHelper log, KORA_Device* device,
                                     Inputs* inputs, std::uint32_t tMaxMs);

    // ---- results -----------------------------------------------------------
    // Measure's Collect: the next segment's results into the records (nothing
    // fetched after a time-out of the wait, which is logged).
    bool KORA_CT_PROGRAM(Algorithms_Measure_Collect)(State& state, KORA_LogServicesHelper log,
                                                     KORA_Device* device, Cache* cache, Inputs* inputs,
                                                     Results* results, std::int32_t modulationCount,
                                                     std::int32_t spectrumCount, std::int32_t aclrCount);
    // The fetches and parses of the current segment for the enabled switches.
    bool SUB6_MELM_Collect(State& state, KORA_LogServicesHelper log, KORA_Device* device, Cache* cache,
                           Inputs* inputs, Results* results, std::int32_t modulationCount,
                           std::int32_t spectrumCount, std::int32_t aclrCount);
    // One fetch each into the caller's buffer of kAnswerSize characters; false
    // (logged) for an empty answer.
    bool SUB6_MELM_Collect_Modulation_Avg(State& state, KORA_LogServicesHelper log, char* answer);
    bool SUB6_MELM_Collect_Modulation_Max(State& state, KORA_LogServicesHelper log, char* answer);
    bool SUB6_MELM_Collect_Spec_Flatness_Avg(State& state, KORA_LogServicesHelper log, char* answer);
    bool SUB6_MELM_Collect_IBE_Max(State& state, KORA_LogServicesHelper log, char* answer);
    bool SUB6_MELM_Collect_IBE_WorstRBIndex(State& state, KORA_LogServicesHelper log, char* answer);
    bool SUB6_MELM_Collect_OBW_Avg(State& state, KORA_LogServicesHelper log, char* answer);
    bool SUB6_MELM_Collect_ACLR_Avg(State& state, KORA_LogServicesHelper log, char* answer);
    // Both sides' answers; false when either is empty.
    bool SUB6_MELM_Collect_SEM(State& state, KORA_LogServicesHelper log, char* negative, char* positive);

    // The parsers: false only for a missing text. A position the answer does
    // not reach reads as not available (-999).
    bool SUB6_MELM_Parse_Modulation(State& state, KORA_LogServicesHelper log, Cache* cache, Inputs* inputs,
                                    Results* results, const char* average, const char* extreme,
                                    std::int32_t modulationCount);
    bool SUB6_MELM_Parse_Spec_Flatness(State& state, KORA_LogServicesHelper log, Cache* cache, Inputs* inputs,
                                       Results* results, const char* text);
    bool SUB6_MELM_Parse_IBE_Max(State& state, KORA_LogServicesHelper log, Cache* cache, Inputs* inputs,
                                 Results* results, const char* text);
    bool SUB6_MELM_Parse_IBE_WorstRBIndex(State& state, KORA_LogServicesHelper log, Cache* cache,
                                          Inputs* inputs, Results* results, const char* text);
    bool SUB6_MELM_Parse_OBW(State& state, KORA_LogServicesHelper log, Inputs* inputs, Results* results,
                             const char* text, std::int32_t count);
    bool SUB6_MELM_Parse_ACLR(State& state, KORA_LogServicesHelper log, Inputs* inputs, Results* results,
                              const char* text, std::int32_t count);
    bool SUB6_MELM_Parse_SEM(State& state, KORA_LogServicesHelper log, Inputs* inputs, Results* results,
                             const char* negative, const char* positive, std::int32_t count);
    // The UE power of a minimum-power segment into record 0: the CMW's
    // average, minimum and maximum queries; the T6290's power monitor.
    bool SUB6_MELM_Collect_Parse_UE_Power(State& state, KORA_LogServicesHelper log, Results* results);
    bool SUB6_MELM_Collect_Parse_UE_Power_Monitor(State& state, KORA_LogServicesHelper log, Results* results);

    // ---- frequency offset of the Init step ---------------------------------
    // One measurement outside list mode, evaluated at once (the CMW's form
    // takes the device for its connector usage; the T6290's ignores it).
    bool KORA_CT_PROGRAM(Algorithms_Init_Presequence)(State& state, KORA_LogServicesHelper log,
                                                      KORA_Device* device, Cache* cache, Inputs* inputs,
                                                      Internals* internals);
    // A list segment of its own: phase 2 sets it up and arms the list, phase 3
    // evaluates it and stops the measurement; any other phase does nothing.
    bool KORA_CT_PROGRAM(Algorithms_Init_Presequence_ListMode)(State& state, KORA_LogServicesHelper log,
                                                               Cache* cache, Inputs* inputs,
                                                               Internals* internals, std::int32_t phase,
                                                               std::int32_t segmentDurationMs,
                                                               bool rxSelfTestOn);
    bool SUB6_Init_Configure(State& state, KORA_LogServicesHelper log, Cache* cache, Inputs* inputs,
                             const std::string& duplex, const std::string& band);
    bool SUB6_Init_Configure_ListMode(State& state, KORA_LogServicesHelper log, Inputs* inputs,
                                      const std::string& duplex, const std::string& band,
                                      const std::string& ns, double levelDbm, double ulFrequencyMHz,
                                      double triggerThreshold, double triggerTimeout,
                                      std::int32_t modulationCount, const std::string& modulation,
                                      std::int32_t segmentDurationMs);
    bool SUB6_Instantaneous_Collect_Modulation_Avg(State& state, KORA_LogServicesHelper log, char* answer);

    // ---- start configuration ------------------------------------------------
    // Start's Configure: the RF ports, the tester's level limits into the
    // inputs, the waveform file, the tester reset, the connection mode, the
    // generator and measurement set-up for the trigger type, the emission-mask
    // areas and the connector usage. True when every checked step passed; a
    // malformed RF port configuration throws KORA_Exception out of it.
    bool KORA_CT_PROGRAM(Algorithms_Start_Configure)(State& state, KORA_LogServicesHelper log,
                                                     KORA_Device* device, Cache* cache, Inputs* inputs,
                                                     std::int16_t triggerType, std::int32_t unused,
                                                     bool rxSelfTestOn);
    // CMW: whether the generator's loaded waveform file is the expected path
    // (without regard to case); the T6290 has no file to check (true, no I/O).
    bool ARB_Waveform_File_Check(State& state, KORA_LogServicesHelper log, KORA_Device* device,
                                 std::string expectedPath);
    // The upper-side areas of the emission-mask template of the first carrier
    // sent to the tester and kept in the state. True always.
    bool SEM_Limit_Areas_Configure(State& state, KORA_LogServicesHelper log, Cache* cache, Inputs* inputs);
    // The measurement set-up of a "Tx" sequence (and the generator's, unless
    // the receive self-test is on).
    bool SUB6_Start_Configure(State& state, KORA_LogServicesHelper log, Cache* cache, Inputs* inputs,
                              const std::string& waveformPath, const std::string& duplex,
                              const std::string& triggerMode, bool rxSelfTestOn);
    // The generator set-up of an "Rx" sequence: the waveform file (CMW with
    // the waveform on) or CW.
    bool SUB6_Start_Configure_Setup_GPRFGen_Only(State& state, KORA_LogServicesHelper log, Inputs* inputs,
                                                 const std::string& waveformPath);

    // ---- list configuration -------------------------------------------------
    // Measure's Configure: one more segment of the lists (a measurement segment
    // with its generator entry for "Tx", a generator entry alone for "Rx"),
    // its durations and its path-loss points.
    bool KORA_CT_PROGRAM(Algorithms_Measure_Configure)(
        State& state, KORA_LogServicesHelper log, KORA_Device* device, Cache* cache, Inputs* inputs,
        Internals* internals, KORA_PathLossManager* pathLossManager, std::int32_t modulationCount,
        std::int32_t spectrumCount, std::int32_t aclrCount, std::int32_t triggerType, bool rxSelfTestOn,
        bool txStarted);
    // The measurement segment and its generator entry, one block.
    bool SUB6_Measurement_Configure(State& state, KORA_LogServicesHelper log, Cache* cache, Inputs* inputs,
                                    std::int32_t tddTxMode, std::int32_t segmentDurationMs,
                                    const std::string& duplex, const std::string& band, const std::string& ns,
                                    double expectedLevelDbm, const std::string& retrigger,
                                    std::int32_t modulationCount, const std::string& modulation,
                                    std::int32_t spectrumCount, std::int32_t aclrCount, bool rxSelfTestOn,
                                    bool txStarted);
    // The generator entry of an "Rx" segment: the T6290 at the given
    // frequency, the CMW by its own CW rules.
    bool SUB6_Measurement_Configure_Setup_GPRFGen_Only(State& state, KORA_LogServicesHelper log,
                                                       Inputs* inputs, double generatorFrequencyMHz,
                                                       bool txStarted);

    // ---- the exchange, for every program ---------------------------------
    // Sends the block, reads its answer and checks it; on failure logs
    // "Error [%s],%s, %d " with the answer, "<class>::<program>" and the line
    // of the call (the default argument takes the caller's line, in every
    // compiler the build uses).
    bool OpcErrBlock(State& state, const KORA_LogServicesHelper& log, std::string block, const char* program,
                     int line = __builtin_LINE());
    // Sends the block and reads its answer into the answer buffer; true when
    // the answer passes (nothing logged).
    bool OpcErrExchange(State& state, std::string block);
    // True for an answer that begins with '1', a separator and '0'.
    static bool OpcErrPassed(const char* answer);
    // Writes a command and reads its answer into a zero-filled buffer of
    // `answerSize` characters; the answer as a text, cut to the buffer (empty
    // for the zero handle, a command that did not go out, an answer cut by
    // the read's time-out and a lost connection).
    static std::string QueryText(const State& state, const char* command, std::size_t answerSize);
    // "<class>::<program>", as the messages name a program.
    static std::string QualifiedName(const char* program);

    // The last answer read (empty before the first).
    const char* Answer() const { return m_Answer; }

  private:
    char m_Answer[kAnswerSize] = {};
};

namespace cmw_t6290 {
using InstrumentPrograms = ::KORA_CT_CLASS(Algorithms_Utility_SUB6);
}
