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

    // The instrument side of a Measure step: checks the uplink level with the
    // path-loss manager (no manager: logged, the level counts valid), merges
    // selective samples (only the last sample goes on, with the kept results),
    // caps the expected power at the maximum less the power reduction, refreshes
    // carrier 0's uplink RBs, runs the enabled reports (uplink power, OBW, ACLR)
    // and sets the device's fail flag when one failed. Judged and returned alike
    // with or without a result logger. Returns 1; an exception of the power
    // reduction (an unsupported network-signalling configuration) leaves it
    // before any report. Results are read from instrument record 0.
    virtual unsigned char Report_Equipment();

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

    // Opens the test of an instrument-side report in logger (which must not be
    // null): BeginTest with the name of the test number (the test-case records
    // NR5G_TxMod, NR5G_TxOBW, NR5G_TxSEM, NR5G_TxACLR; 7204 NR5G_MinPower, 7209
    // NR5G_MaxPower, 7210 NR5G_RFCalVerification; else empty) and the number
    // plus the carrier offset, the description with its carrier suffixes, the
    // data set, and the 28 header parameters. *handle receives the data set's
    // handle. Sets m_ULModulationName. Returns 1.
    virtual unsigned char Report_Header_Equipment(KORA_XML_Logger* logger, int testId, double targetPower,
                                                  const char* dataSetName, int* handle);
    // The difference equipment - selfTest of one ACLR channel and its limit:
    // 999.0 when both values exceed 47 dB in magnitude, else the Inputs
    // record's NR_SELF_TEST_DELTA_ACLR_LIMIT.
    virtual void ValidateAclrDelta(double selfTest, double equipment, double& delta, double& limit);

    // ---- The instrument-side reports (not virtual) ----------------------------
    // Each judges its results whether or not there is a logger, writes the log
    // lines and error codes, writes its test when logger is not null, and
    // returns its verdict.
    bool Report_ULPower(KORA_XML_Logger* logger, bool levelValid, int handle, bool capped, double target,
                        double mpr, bool fromHandset);
    bool Report_OBW(KORA_XML_Logger* logger, bool levelValid, int handle, double target, bool fromHandset);
    bool Report_ACLR(KORA_XML_Logger* logger, bool levelValid, int handle, double target, bool fromHandset);

    // The handset record of the active carrier; null (logged) when the active
    // carrier is outside 0 to 9.
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* ActiveMobileRecord(const char* operation);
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
