#pragma once
// The RFDAX base of the NR sub-6 algorithms and its four phase classes,
// exported by the algorithm library.
//
// Construction (every RFDAX object): the base construction (base inputs reset),
// then the session's Inputs record, Config byte, Internals record, Cache record
// and attribute engine are got or created and registered in that order; the
// engine's 169 NR attributes are registered once per session (when its map is
// empty); the Cache's applied carrier becomes 0 and its ten carrier marks 1;
// the Inputs record and the Config byte are reset to their defaults (carrier 0
// active again); the object's results start fresh, and its handset records are
// appended to the Cache's list; the session's error-code logger is kept.
//
// Destruction empties the whole Cache list (every object's entry, not only
// this one's) and frees the object's lists; the session records stay with the
// session. A copy shares the session records with its source and is not added
// to the Cache list.
//
// Attribute chain (AddAttribute): the host's base, then the base attributes,
// then the session's attribute engine with the NR attributes, which writes the
// Inputs record's current-carrier fields; then the carrier copy keeps the
// current fields and the active carrier's block in step:
//   1. when the active carrier changed since the last copy, its block is
//      loaded into the current fields (the four sub-band fields excepted);
//   2. the current fields are copied into the active block (also for a name
//      nobody knows, which returns false);
//   3. with a secondary carrier active whose block names an associated carrier
//      ("NR_INTRA_ASSOC_CARRIER"), that carrier lends it band, channel range and
//      duplex mode.
// A refused value throws KORA_Exception (code 0) out of AddAttribute and the
// carrier copy does not run for it. A carrier index outside 0 to 9 is never
// used to reach a block: the parsers refuse it, and an association index
// outside 0 to 9 is logged (Error, code 0) and skipped.
//
// The index into m_OutputsMobile and m_OutputsEquipment is the active carrier
// (m_ActiveCarrier of the Inputs record) unless a report says otherwise.

#include <cstdint>
#include <string>

#include "ErrorCodeLogger.h"
#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "KORA_AttributeEngine.h"
#include "kora_export.h"

class KORA_EXPORT KORA_Algorithm_Vantor_RFDAX_SUB6_Base : public KORA_Algorithm_Vantor_SUB6_Base {
  public:
    explicit KORA_Algorithm_Vantor_RFDAX_SUB6_Base(void* session);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base(const KORA_Algorithm_Vantor_RFDAX_SUB6_Base& other);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Base& operator=(const KORA_Algorithm_Vantor_RFDAX_SUB6_Base& other);
    ~KORA_Algorithm_Vantor_RFDAX_SUB6_Base() override;

    // The attribute chain above; true when a base class consumed the name or
    // the engine knows it.
    bool AddAttribute(const char* name, const char* value) override;

    // ---- Operations after the host's slots, in slot order ------------------
    // Slots 13 to 15 are the report entries and the command-time report, 16 to
    // 21 the bookkeeping below, 22 ToStringULDescription, 23 to 27 the report
    // headers and parts (private, further down). Each stands in its slot.

    // The handset side of a Measure step, from the active carrier's handset
    // record: merges selective samples (only the last sample goes on); with the
    // receive self-test OFF, the receive-level tests of the chains that are
    // both measured and tuned (levels within the DL power's deltas, checked
    // against the path-loss manager) and the estimated-sensitivity tests; with
    // the TX self-test ON or DUAL, the handset's transmit reports (uplink
    // power, modulation, emission mask, OBW, ACLR) for its own self-test
    // results; the command-time report when the timing profile is on. A failed
    // report sets the device's fail flag (also when the receive levels were
    // not valid: that forgiveness sits in the receive-level verdict itself).
    // The sensitivity RBs the header wrote into the active block are put back
    // on every exit, an exception of the power reduction included; without a
    // result logger no header runs, so the receive part leaves every block's
    // RBs as they are. Returns true, or the command-time report's result when
    // it runs.
    virtual bool Report_Mobile();

    // The instrument side of a Measure step: checks the uplink level with the
    // path-loss manager (no manager: logged, the level counts valid), merges
    // selective samples (only the last sample goes on, with the kept results),
    // caps the expected power at the maximum less the power reduction, refreshes
    // carrier 0's uplink RBs, runs the enabled reports (uplink power,
    // modulation with VSWR, OBW, emission mask, ACLR) and sets the device's fail
    // flag when one failed. Judged and returned alike with or without a result
    // logger. Returns 1; an exception of the power reduction (an unsupported
    // network-signalling configuration) leaves it before any report. Results
    // are read from instrument record 0.
    virtual unsigned char Report_Equipment();

    // The test "NR5G_CommandExecutionTime" of the timed handset commands of the
    // active carrier's record: one data set per command, the first with the
    // step's description, duration, total and the time left of the segment.
    // False, and the device's fail flag set, when the first command belongs to
    // the measurement segment and the commands took all of its duration or
    // more. Without a result logger, an empty list or a total of 0: true,
    // nothing written.
    virtual bool Report_Command_Execution_Time();

    // Does nothing.
    virtual void GetNrCAType(KORA_Algorithm_Vantor_SUB6_Inputs* inputs,
                             KORA_Algorithm_Vantor_SUB6_Cache* cache);
    // Copies the block into the current fields of the record (the sub-band
    // fields excepted); changes neither the active nor the applied carrier. The
    // handset plug-in calls it once it has worked out a block's derived
    // channels and frequencies. Null arguments do nothing.
    virtual void SetGenericCarrierData(KORA_Algorithm_Vantor_SUB6_Inputs* inputs, KORA_SUB6_CC_Data* block);
    // Sets the self-test switch of each name of the base inputs' TX self-test
    // measurement list (exact names, in list order) whose measurement is
    // switched on in the Inputs record; never clears a switch.
    virtual void SetSelfTestMeasurements();
    // Appends a timed command to the active carrier's handset record and adds
    // its time to the record's total; a time not greater than 0 (or not a
    // number) records nothing.
    virtual void AddCmdExeTime(double timeMs, KORA_FTM_RFT_CMD_TYPE command, KORA_SEGMENT_TYPE segment);
    // Does nothing.
    virtual void AddEstSenEachRun(int run, double sensitivity, double carrierToNoise, double peakFrequency);
    // Appends the spurs of one no-tone run of an Rx chain (0 to 3) to the active
    // carrier's handset record: {run, 1.., frequency / 1e6 MHz, level / 100 dB}.
    // Another chain, or missing arrays with a count above 0, is logged (Error,
    // code 0) and adds nothing.
    virtual void AddNoToneSpurInfo(int rxChain, int run, std::uint16_t count, const double* frequenciesHz,
                                   const double* levels);

    // The uplink description of the transmit reports' items for a power in
    // dBm: "n<band>_<point-A channel>_<bandwidth>MHz_<spacing>KHz_<RB count>@<RB
    // start>_<power, 1 decimal>dBm_<modulation>_<waveform>" of the active
    // carrier's block (block 0, logged, for an active carrier outside 0 to 9);
    // at most 127 characters.
    virtual std::string ToStringULDescription(double ulPower);

    // ---- Carrier placement (not virtual: no slot of its own) ----------------

    // Places carrier `index`'s block (0 to 9) from its own band, channel,
    // bandwidth, spacing and allocation, as the handset configures it: its
    // duplex mode, the point A of a LOW, MID or HIGH carrier, the downlink and
    // uplink centre and point-A channels and frequencies and the uplink RB
    // allocation; an uplink channel outside a given sub-band is logged. Returns
    // the centre's offset from point A in MHz (0 for an index beyond 9). The
    // frequency manager's exceptions pass.
    double Place_Carrier(std::uint32_t index);
    // The Start step's first work, on either side: checks the settings of every
    // carrier of the test (0 to the last downlink or uplink carrier), all of
    // them before any is placed, and throws KORA_Exception (code 0) for the
    // first that cannot be configured, the carrier named ("PCC: ", "SCC1: ")
    // before the frequency manager's message; nothing has reached the tester or
    // the handset then. Otherwise places every carrier and mirrors the active
    // carrier's block into the current fields, so that a station whose handset
    // side computes nothing (a recording plug-in) still gives the tester the
    // frequencies of its channels.
    void Place_Carriers();

    // ---- Session records ----------------------------------------------------

    // Release callbacks of the records this class creates; each accepts null.
    static void Release_Inputs_Data(void* record);
    static void Release_Config_Data(void* record);
    static void Release_Internals_Data(void* record);
    static void Release_Cache_Data(void* record);

    // Adds the 169 NR attribute rows to an engine (nothing for null).
    static void Register_NR_Attributes(KORA_AttributeEngine* engine);

  protected:
    std::string m_ULModulationName;
    KORA_AttributeEngine* m_pAttributeEngine = nullptr;            // the session's, not owned
    KORA_Algorithm_Vantor_SUB6_Inputs* m_pInputs = nullptr;        // the session's, not owned
    KORA_Algorithm_Vantor_SUB6_Config* m_pConfig = nullptr;        // the session's, not owned
    KORA_Algorithm_Vantor_SUB6_Internals* m_pInternals = nullptr;  // the session's, not owned
    KORA_Algorithm_Vantor_SUB6_Cache* m_pCache = nullptr;          // the session's, not owned
    // The object's result region: ten handset records, then ten instrument records.
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile m_OutputsMobile[10];
    KORA_Algorithm_Vantor_SUB6_Outputs_Equipment m_OutputsEquipment[10];
    ErrorCodeLogger* m_pErrorCodeLogger = nullptr;  // the session's

  private:
    // The selective-sample steps merge into the result regions of other
    // objects of the session.
    friend struct KORA_SUB6_ResultRegion;

    // ---- Report headers and parts (slots 23 to 27, private) -----------------

    // Opens a handset receive test: the test of the index (8000 to 8003 the
    // receive levels of Rx0 to Rx3, 8004 to 8007 the estimated sensitivity with
    // a tone, 80000 to 80003 without one; another index is logged and opens a
    // test without name), its description with the aggregation and carrier
    // suffixes, the data set and the step's parameters. For the sensitivity
    // indexes the active block's RBs become the sensitivity allocation, the
    // former ones saved in the Cache (once per report) for Report_Mobile to put
    // back. *handle receives the data set's handle. A null logger writes
    // nothing (the RBs are set all the same). Returns true.
    virtual bool Report_Header_Mobile(KORA_XML_Logger* logger, int testIndex, const char* dataSetName,
                                      int* handle);
    // Opens the test of an instrument-side report in logger (which must not be
    // null): BeginTest with the name of the test number (the test-case records
    // NR5G_TxMod, NR5G_TxOBW, NR5G_TxSEM, NR5G_TxACLR; 7204 NR5G_MinPower, 7209
    // NR5G_MaxPower, 7210 NR5G_RFCalVerification; else empty) and the number
    // plus the carrier offset, the description with its carrier suffixes, the
    // data set, and the 28 header parameters. *handle receives the data set's
    // handle. Sets m_ULModulationName. Returns 1.
    virtual unsigned char Report_Header_Equipment(KORA_XML_Logger* logger, int testId, double targetPower,
                                                  const char* dataSetName, int* handle);
    // The difference equipment - selfTest of one ACLR channel (-999.0, not
    // measured, when either value was not) and its limit:
    // 999.0 when both values exceed 47 dB in magnitude, else the Inputs
    // record's NR_SELF_TEST_DELTA_ACLR_LIMIT.
    virtual void ValidateAclrDelta(double selfTest, double equipment, double& delta, double& limit);
    // The segment part of one command-time data set: begins the data set
    // (handle receives it) and writes, for the first entry, the segment id, the
    // description, the segment's duration (or its name), the total and, for the
    // measurement segment, the time left (which must be above 0), else "-"
    // items; then its verdict. Returns that verdict.
    virtual bool Report_Segment_Time(KORA_XML_Logger* logger, const char* description, int& handle,
                                     bool first, bool pointAChannel, KORA_SEGMENT_TYPE segment);
    // The command part of one command-time data set: the command, its type and
    // its time; ends the data set with handle.
    virtual void Report_Command_Time(KORA_XML_Logger* logger, KORA_Command_Execution_Time_Type entry,
                                     int handle);

    // ---- The instrument-side reports (not virtual) ----------------------------
    // Each judges its results whether or not there is a logger, writes the log
    // lines and error codes, writes its test when logger is not null, and
    // returns its verdict.
    bool Report_ULPower(KORA_XML_Logger* logger, bool levelValid, int handle, bool capped, double target,
                        double mpr, bool fromHandset);
    bool Report_OBW(KORA_XML_Logger* logger, bool levelValid, int handle, double target, bool fromHandset);
    bool Report_ACLR(KORA_XML_Logger* logger, bool levelValid, int handle, double target, bool fromHandset);
    // The modulation test "NR5G_TxMod" (EVM, frequency error, origin offset,
    // spectral flatness, in-band emission and the handset's VSWR) and the
    // emission-mask test "NR5G_TxSEM", for the instrument (with the handset's
    // self-test beside it in mode DUAL) or for the handset in mode ON.
    bool Report_TxMod(KORA_XML_Logger* logger, bool valid, int handle, double ulPower, bool fromHandset);
    bool Report_SEM(KORA_XML_Logger* logger, bool valid, int handle, double ulPower, bool fromHandset);

    // The modulation checks: each judges, logs, adds its codes, stores its
    // verdicts in the Cache's check-verdict bytes and returns their AND. eq is
    // instrument record 0 (null from the handset), mob the self-test record
    // (null when none).
    bool Check_TxMod_EVM(KORA_Algorithm_Vantor_SUB6_Outputs_Equipment* eq,
                         KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* mob);
    bool Check_Equipment_TxMod_FreqError();
    bool Check_Equipment_TxMod_OrigOffset(double target);
    bool Check_TxMod_SpecFlatness(KORA_Algorithm_Vantor_SUB6_Outputs_Equipment* eq,
                                  KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* mob);
    bool Check_Equipment_TxMod_IBE();
    bool Check_VSWR(KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* mob);
    // Their data sets in the open modulation test, from the stored verdicts.
    bool Report_TxMod_EVM(KORA_XML_Logger* logger, std::string ulDesc, int handle,
                          KORA_Algorithm_Vantor_SUB6_Outputs_Equipment* eq,
                          KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* mob);
    void Report_Equipment_TxMod_FreqError(KORA_XML_Logger* logger, std::string ulDesc, int handle);
    void Report_Equipment_TxMod_OrigOffset(KORA_XML_Logger* logger, std::string ulDesc, double target,
                                           int handle);
    bool Report_TxMod_SpecFlatness(KORA_XML_Logger* logger, std::string ulDesc, int handle,
                                   KORA_Algorithm_Vantor_SUB6_Outputs_Equipment* eq,
                                   KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* mob);
    void Report_Equipment_TxMod_IBE(KORA_XML_Logger* logger, std::string ulDesc, int handle);
    bool Report_VSWR(KORA_XML_Logger* logger, std::string ulDesc, int handle,
                     KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* mob);
    // delta = equipment - selfTest; -999.0 (not measured) when equipment is.
    static void ValidateSpecFlatDelta(double selfTest, double equipment, double& delta);
    // The origin-offset limit in dBc of a target power: -28 above 10 dBm, -25
    // from 0 to 10, -20 from -30 to 0, -10 below -30.
    double GetOOFUpperLimit(double target);

    // The estimated-sensitivity test with a downlink tone, per chain both
    // measured and tuned: sensitivity at most NR_MEAS_EST_SEN_UPPERLIMIT (code
    // 622 per failed chain). True when every chain taken passed.
    bool Report_Mobile_Est_Sen_With_Tone(KORA_XML_Logger* logger, bool valid);

  protected:
    // The no-tone variant (the spread of several runs, then each chain's spur
    // list); Report_Mobile does not run it, a handset plug-in may. Its limit
    // and verdict stand on the "LNA State" item; a failed chain adds 622, and
    // 622 once more after the last chain when any failed.
    bool Report_Mobile_Est_Sen_No_Tone(KORA_XML_Logger* logger, bool valid);
    // The data set "Spur Information" with one data set per spur of the
    // chain's list, each ended with handle. A chain outside 0 to 3 is logged
    // and nothing is read.
    void Report_Mobile_Est_Sen_SpurInfo(KORA_XML_Logger* logger, int rxChain, int handle);

  private:
    // The handset record of the active carrier; null (logged) when the active
    // carrier is outside 0 to 9.
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* ActiveMobileRecord(const char* operation);

    // Whether the result-log record being written holds a value of its own
    // measurement that was not measured (written "-"): its final verdict call
    // then carries valid false. Cleared by the report headers.
    bool m_RecordNotMeasured = false;
    // Step 3 of the carrier copy for the active block.
    void Resolve_AssociatedCarrier();
};

// The four phase classes: the RFDAX base with a virtual table of their own.
class KORA_EXPORT KORA_Algorithm_Vantor_RFDAX_SUB6_Init : public KORA_Algorithm_Vantor_RFDAX_SUB6_Base {
  public:
    explicit KORA_Algorithm_Vantor_RFDAX_SUB6_Init(void* session);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Init(const KORA_Algorithm_Vantor_RFDAX_SUB6_Init& other);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Init& operator=(const KORA_Algorithm_Vantor_RFDAX_SUB6_Init& other);
    ~KORA_Algorithm_Vantor_RFDAX_SUB6_Init() override;
};

class KORA_EXPORT KORA_Algorithm_Vantor_RFDAX_SUB6_Start : public KORA_Algorithm_Vantor_RFDAX_SUB6_Base {
  public:
    explicit KORA_Algorithm_Vantor_RFDAX_SUB6_Start(void* session);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Start(const KORA_Algorithm_Vantor_RFDAX_SUB6_Start& other);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Start& operator=(const KORA_Algorithm_Vantor_RFDAX_SUB6_Start& other);
    ~KORA_Algorithm_Vantor_RFDAX_SUB6_Start() override;
};

class KORA_EXPORT KORA_Algorithm_Vantor_RFDAX_SUB6_Measure : public KORA_Algorithm_Vantor_RFDAX_SUB6_Base {
  public:
    explicit KORA_Algorithm_Vantor_RFDAX_SUB6_Measure(void* session);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Measure(const KORA_Algorithm_Vantor_RFDAX_SUB6_Measure& other);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Measure& operator=(
        const KORA_Algorithm_Vantor_RFDAX_SUB6_Measure& other);
    ~KORA_Algorithm_Vantor_RFDAX_SUB6_Measure() override;
};

class KORA_EXPORT KORA_Algorithm_Vantor_RFDAX_SUB6_Stop : public KORA_Algorithm_Vantor_RFDAX_SUB6_Base {
  public:
    explicit KORA_Algorithm_Vantor_RFDAX_SUB6_Stop(void* session);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Stop(const KORA_Algorithm_Vantor_RFDAX_SUB6_Stop& other);
    KORA_Algorithm_Vantor_RFDAX_SUB6_Stop& operator=(const KORA_Algorithm_Vantor_RFDAX_SUB6_Stop& other);
    ~KORA_Algorithm_Vantor_RFDAX_SUB6_Stop() override;
};
