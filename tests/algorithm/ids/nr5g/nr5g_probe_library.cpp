// A test-only library that carries the NR5G descriptors the way the algorithm
// library does. It exports one probe; everything of the descriptors stays
// hidden.

#include "NR5G_IDs.h"
#include "NR5G_IDsCatalogue.h"
#include "SessionKeys.h"
#include "nr5g_probe.h"

extern "C" KORA_EXPORT const NR5GProbe* kora_test_nr5g_probe() {
    static const NR5GProbe probe = [] {
        namespace C = AlgorithmIDs::NR5G::Catalogue;
        NR5GProbe p{};
        p.dataEvm = &AlgorithmIDs::NR5G::NR5G_TxModDataEVM_Percentage;
        p.oldBand = &AlgorithmIDs::NR5G::NR5G_Handover_Old_Band;
        p.searchItem = AlgorithmIDs::NR5G::NR5G_search_item;
        p.inputsBaseKey = AlgorithmSessionKeys::Inputs_Base_ID;
        for (const C::Table* table : {&C::TxModulation, &C::TxSelfTest, &C::SpectrumPower, &C::Receiver}) {
            for (const C::Group& group : table->groups) {
                for (const C::Entry& entry : group.entries) {
                    p.records += entry.records.size();
                }
            }
        }
        return p;
    }();
    return &probe;
}
