#pragma once
// Selective samples: a Measure step repeated N times ("SUB6_SELECTIVE_SAMPLE_COUNT"),
// each repetition its own algorithm object, with the index I counting down
// from N to 1 ("_SUB6_SELECTIVE_SAMPLE_INDEX_"). Sample k = N - I; only the
// last one (I == 1) reports, from the values kept over the series:
//  * power: the highest of each power value, per result element (when the
//    kept block is not reliable, the sample's block instead);
//  * modulation quality: per element, the block of the sample with the lower
//    data EVM (when the kept block is not reliable, the sample's blocks);
//  * ACLR, emission mask, OBW: the latest reliable sample's blocks;
//  * estimated sensitivity (handset side): the lowest per Rx chain of the
//    active carrier.
// Reliable: the block's reliability in instrument record 0 of the sample is 1;
// an unreliable sample is logged as discarded and changes nothing.
//
// The kept values live in the result region (ten handset records, ten
// instrument records) of the object that took sample 0: the Cache's
// m_SelectiveSampleKept for the instrument side, m_SelectiveSampleKeptMobile
// for the handset side, so that the two sides of one step never take each
// other's region. A kept object that is destroyed clears its pointer; a later
// sample that finds no kept region starts the series again as its sample 0,
// so nothing is ever merged into a missing region. An index above the count
// (k below 0) also starts a series.
//
// Internal to the algorithm library.

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"

class KORA_LogServicesHelper;

// The result region of an RFDAX algorithm object.
struct KORA_SUB6_ResultRegion {
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* mobile;        // ten records
    KORA_Algorithm_Vantor_SUB6_Outputs_Equipment* equipment;  // ten records

    static KORA_SUB6_ResultRegion Of(KORA_Algorithm_Vantor_RFDAX_SUB6_Base& object) {
        return {object.m_OutputsMobile, object.m_OutputsEquipment};
    }
};

namespace kora::algorithm {

// The instrument side. *region is the calling object; the answer is whether
// it is to report now (the last sample, or no measurement kind enabled and the
// last sample). When it answers true and a region is kept, *region becomes the
// object whose region holds the kept results. writeLog: log every sample.
bool SelectiveSample_Equipment(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_SUB6_Inputs* inputs,
                               KORA_Algorithm_Vantor_RFDAX_SUB6_Base** region,
                               KORA_Algorithm_Vantor_SUB6_Cache* cache, bool writeLog);

// The handset side: merges the estimated sensitivity when the Inputs record's
// m_EquipmentStartMode is 1 and the active block measures it; the answer and
// *region as above (the caller then takes the active carrier's handset record
// of *region).
bool SelectiveSample_Mobile(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_SUB6_Inputs* inputs,
                            KORA_Algorithm_Vantor_RFDAX_SUB6_Base** region,
                            KORA_Algorithm_Vantor_SUB6_Cache* cache, bool writeLog);

// The per-kind steps: kept is the Cache's pointer of the side, sample the
// sample's object, k its number.
void SelectiveSample_Power(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_RFDAX_SUB6_Base** kept,
                           KORA_Algorithm_Vantor_RFDAX_SUB6_Base* sample, int k, bool ulca, bool writeLog);
void SelectiveSample_Aclr(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_RFDAX_SUB6_Base** kept,
                          KORA_Algorithm_Vantor_RFDAX_SUB6_Base* sample, int k, int bandwidthKHz,
                          bool writeLog);
void SelectiveSample_TxQuality(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_RFDAX_SUB6_Base** kept,
                               KORA_Algorithm_Vantor_RFDAX_SUB6_Base* sample, int k, bool ulca,
                               bool writeLog);
void SelectiveSample_Sem(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_RFDAX_SUB6_Base** kept,
                         KORA_Algorithm_Vantor_RFDAX_SUB6_Base* sample, int k, bool writeLog);
void SelectiveSample_Obw(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_RFDAX_SUB6_Base** kept,
                         KORA_Algorithm_Vantor_RFDAX_SUB6_Base* sample, int k, bool writeLog);
void SelectiveSample_EstSensitivity(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_RFDAX_SUB6_Base** kept,
                                    KORA_Algorithm_Vantor_RFDAX_SUB6_Base* sample, int k, int activeCarrier,
                                    bool writeLog);

}  // namespace kora::algorithm
