// A test-only library that carries the formatters, test cases and descriptors
// the way the algorithm library does. It exports one probe; everything of the
// identifiers stays hidden.

#include "AlgorithmIDs.h"
#include "AlgorithmIDsCatalogue.h"
#include "algorithm_ids_probe.h"

extern "C" KORA_EXPORT const AlgorithmIdsProbe* kora_test_algorithm_ids_probe() {
    static const AlgorithmIdsProbe probe = [] {
        namespace C = AlgorithmIDs::Catalogue;
        AlgorithmIdsProbe p{};
        p.scs = &AlgorithmIDs::NR5G_SCS;
        p.sccBands = AlgorithmIDs::Not_An_SCC;
        p.converterRates = AlgorithmIDs::Pcc_Adc_Rate_Nr;
        p.txAclr = &AlgorithmIDs::TestCases::NR5G_TxACLR;
        p.modulation = AlgorithmIDs::ModulationTypeToName;
        for (const C::Table* table : C::Tables()) {
            for (const C::Group& group : table->groups) {
                for (const C::Entry& entry : group.entries) {
                    p.records += entry.records.size();
                }
            }
        }
        p.testCases = C::TestCaseList().size();
        return p;
    }();
    return &probe;
}
