#pragma once
// The FTM RF-test manager: the per-session object through which every handset
// algorithm issues its FTM RF-test commands. It keeps the radio state that
// several commands share (the carrier list with its radio allocation, the
// calibration-path keys, the receive chains in use, the radio-configuration
// entries and a few flags) and offers one builder per command, the radio
// configuration with the recommended allocation, the multiplexer switching
// and the readers of the responses.
//
// Builders return the library's success flag and hand the caller's response
// list and result word to the library. In batch mode the library fills them
// when the queue's responses are fetched, long after the builder returned:
// every output passed in must therefore outlive the fetch (the algorithms
// pass their response store), and the words a builder does not hand back are
// kept in the manager, never in a local.
//
// The builders report nothing themselves, except what would otherwise pass in
// silence: a value that has no code on the wire and is left out, a multiplexer
// switch that is skipped or fails, and a request refused for its size. Those
// go to the log helper the algorithms hand over (SetLogServicesHelper), as
// errors with code 0.
//
// A request that needs more than the 256 items of the working list, or more
// than the 512 items of the request buffer, is refused: the builder returns
// false and sends nothing.
//
// Exceptions: the recommended-allocation failure throws KORA_Exception (code:
// the FTM error); an unknown RF mode throws CBRIX_Exception from the band
// helper and an unknown band KORA_Exception from the frequency manager; the
// builders let them pass to the algorithm operations.
//
// Threads: no lock; only the host thread that runs the algorithm operations
// uses the manager, one operation at a time.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "FTM_RF_Test_Types.h"
#include "FtmRfTest_PropertyList.h"
#include "FtmRfTest_Records.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "KORA_LogServices.h"
#include "XRalTypes.h"

class KORA_SequenceManager;

using CalPathKeySet = std::set<CalPathKey, CalPathKeyLess>;

// The keys of a calibration-path record: every path of the bands the library
// filled (at most 62 bands of at most 1,000 paths, the record's arrays).
void CollectCalPathKeys(const FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record, CalPathKeySet& keys);

// True when none of the bits checked for the measurement type is set in the
// self-test error mask (a mask of 0 always passes).
bool FtmRfTest_CheckPropertyMask(std::uint32_t mask, std::uint32_t type);

class KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager {
  public:
    using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;
    using BaseInputs = KORA_Algorithm_Vantor_SUB6_Base_Inputs;
    using List = FTM_RF_TEST_PROPERTY_LIST;

    // The sequence manager is the one of the session's test manager.
    explicit KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager(void* session);
    ~KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager();
    KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager(const KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager&) = delete;
    KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager& operator=(const KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager&) = delete;

    // --- flags and the log helper
    void SetLogServicesHelper(const KORA_LogServicesHelper& log) { m_Log = log; }
    void SetExecutionTimeFlag(bool on) { m_ExecutionTime = on; }
    bool GetExecutionTimeFlag() const { return m_ExecutionTime; }
    void SetScsSupport() { m_ScsSupport = true; }  // stays set for the manager's life
    bool GetScsSupport() const { return m_ScsSupport; }
    bool GetPointAFlag() const { return m_PointA; }
    bool GetRecommendedAllocationFlag() const { return m_UseRecommended; }

    // --- state, read-only
    const std::vector<RadioCarrierEntry>& GetCarriers() const { return m_Carriers; }
    const std::vector<RadioConfigEntry>& GetRadioConfigEntries() const { return m_Entries; }
    const CalPathKeySet& GetCalPathKeys() const { return m_CalPathKeys; }
    const std::vector<int>& GetPathList() const { return m_PathList; }
    const FtmCapabilityRecord& GetCapability() const { return m_Capability; }
    KORA_SequenceManager* GetSequenceManager() const { return m_SequenceManager; }

    // --- builders
    // The capability query for the radio configuration (outside batch mode:
    // its response is read on return). With both result words 0 it writes
    // "SCS_KHz_Info", "NB_ID_Info" and "NDRSTATE" = 1 for bits 26, 35 and 28
    // of property 4. Returns the call's success flag.
    bool QueryRadioConfigureCapability(XRAL_HANDLE handle);
    bool StartStopTechnology(XRAL_HANDLE handle, bool start, List* response, std::uint32_t* result);
    bool DropRadio(XRAL_HANDLE handle, List* response, std::uint32_t* result);
    bool ControlTx(XRAL_HANDLE handle, const Inputs& inputs, std::uint8_t action, List* response,
                   std::uint32_t* result);
    bool MeasureRxFrequencyError(XRAL_HANDLE handle, const Inputs& inputs, bool cwSwitch, List* response,
                                 std::uint32_t* result);
    // `selection`: one mark per carrier (the cache's carrier marks).
    bool MeasureRx(XRAL_HANDLE handle, const std::int32_t (&selection)[10], const Inputs& inputs,
                   std::uint8_t skip, List* response, std::uint32_t* result);
    bool MeasureTx(XRAL_HANDLE handle, const Inputs& inputs, const BaseInputs& base, List* response,
                   std::uint32_t* result);
    bool SendWaitTrigger(XRAL_HANDLE handle, std::uint32_t carrier, std::uint32_t chain, double waitValue,
                         std::uint32_t triggerParameter, List* response, std::uint32_t* result);
    bool QueryUnifiedTxInfo(XRAL_HANDLE handle, const Inputs& inputs, List* response, std::uint32_t* result,
                            std::uint32_t* status);
    bool GetRadioAllocationSummary(std::uint32_t carrier, RadioAllocationSummary& out) const;

    // --- radio configuration
    bool ConfigureRadio(XRAL_HANDLE handle, Inputs& inputs, const FtmFrequencyAdjustment& adjustment,
                        bool configureTx, List* response, std::uint32_t* ftmError, bool send);
    void AddRadioCarrier(const KORA_SUB6_CC_Data& carrier, const FtmFrequencyAdjustment& adjustment,
                         bool transmit, std::uint16_t tunedChains, bool forceLegacy);
    bool ApplyCarrierAllocation(XRAL_HANDLE handle, bool useRecommended, std::uint32_t carrierIndex,
                                KORA_SUB6_CC_Data& carrier, std::uint32_t* ftmError);
    void BuildRadioConfigEntries(const Inputs& inputs, const FtmFrequencyAdjustment& adjustment, bool configureTx);
    bool SendRadioConfigure(XRAL_HANDLE handle, List* response, std::uint32_t* ftmError);
    bool QueryRecommendedRadioAllocation(XRAL_HANDLE handle, std::uint32_t* ftmError);
    // The allocation request of the carrier list (which it marks as unset and
    // gives its request indices); false when it does not fit a request.
    bool PackRecommendedAllocationRequest(List& request);
    bool LoadCalPathKeys(XRAL_HANDLE handle);
    std::uint16_t LookupAntennaNumber(std::uint16_t device, std::uint16_t signalPath,
                                      std::uint16_t antennaPath) const;

    // --- multiplexer
    void SwitchMultiplexerPath(const std::vector<int>& chains, std::uint32_t rxCarrier, std::uint32_t txCarrier,
                               bool reception);

    // --- response readers (they never fail; without a response the results
    // keep what they held)
    void ReadTxMeasureResults(const List& response, TxSelfTestResult* results, std::size_t count) const;
    void ReadRxChainResults(const std::int16_t (&devices)[4], const List& response,
                            RxMeasureResult (&results)[4]) const;
    // Carrier 0-2; false (outputs untouched) for another index or no response.
    bool ReadUnifiedTxInfo(std::uint32_t carrier, const List& response, double& maxPowerDbm,
                           std::uint8_t& powerClass) const;
    std::uint32_t ReadCarrierDeviceProperty(std::uint32_t carrier, const List& response) const;
    double ReadProperty16Milli(const List& response) const;
    double ReadProperty24Milli(const List& response) const;
    // The carrier is not used: the last property 19 of the list counts.
    double ReadProperty19Milli(std::uint32_t carrier, const List& response) const;
    double GetCarrierStoredValueMilli(std::uint32_t carrier) const;
    void EvaluateSelfTestErrorMask(const Inputs& inputs, TxSelfTestResult& result, std::uint32_t mask) const;
    static void ReadCapability(const List& response, FtmCapabilityRecord& record);

  private:
    struct RxEntry;
    void AppendRxEntry(FtmPropertyWorkList& list, const RxEntry& entry) const;
    bool SendRequest(const char* builder, const FtmPropertyWorkList& list);
    bool RepositoryHas(const char* key) const;
    const RadioCarrierEntry* Carrier(std::uint32_t index) const;
    std::uint16_t RxDevice(std::uint32_t carrier, std::uint32_t chain) const;
    std::uint16_t TxDevice(std::uint32_t carrier) const;
    void RebuildPathList(std::uint32_t carrier);
    double ExecutionTimeMilli(const List& response, std::uint32_t property) const;

    // Flags.
    bool m_ExecutionTime = false;
    bool m_ScsSupport = false;
    bool m_PointA = false;
    bool m_UseRecommended = true;

    std::vector<RadioCarrierEntry> m_Carriers;
    CalPathKeySet m_CalPathKeys;
    std::vector<int> m_PathList;
    std::vector<RadioConfigEntry> m_Entries;
    KORA_SequenceManager* m_SequenceManager = nullptr;
    KORA_LogServicesHelper m_Log;

    // The request buffer every builder packs into (the library copies it).
    std::unique_ptr<List> m_Request;
    // Words the builders do not hand back; in batch mode the library writes
    // them at the fetch.
    std::uint32_t m_UnusedError = 0;
    std::uint32_t m_UnusedStatus = 0;
    // The capability query's and the allocation query's outputs.
    std::unique_ptr<List> m_CapabilityResponse;
    std::uint32_t m_CapabilityError = 999;
    std::uint32_t m_CapabilityStatus = 999;
    FtmCapabilityRecord m_Capability;
    std::unique_ptr<List> m_AllocationResponse;
    std::uint32_t m_AllocationError = 0;
    std::uint32_t m_AllocationStatus = 0;
};
