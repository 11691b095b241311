// A test-only library that carries the functional identifiers the way a
// deliverable does: the ids_functional objects with one of the two formatter
// variants. It exports one probe; everything of the identifiers stays hidden.

#include "FunctionalIDs.h"
#include "FunctionalIDsCatalogue.h"
#include "functional_probe.h"

extern "C" KORA_EXPORT const FunctionalProbe* kora_test_functional_probe() {
    static const FunctionalProbe probe = [] {
        FunctionalProbe p{};
        p.band = &FunctionalIDs::Band;
        p.callbackEvent = &FunctionalIDs::CallbackEvent;
        p.segmentDuration = &FunctionalIDs::Segment_Duration;
        p.gpibTimeoutKey = FunctionalIDs::StationKeys::StationConfigGPIBTimeout_s;
        for (const FunctionalIDs::Catalogue::Table* table : FunctionalIDs::Catalogue::Tables()) {
            for (const FunctionalIDs::Catalogue::Group& group : table->groups) {
                p.records += group.records.size();
            }
        }
        p.testCases = FunctionalIDs::Catalogue::TestCaseList().size();
        return p;
    }();
    return &probe;
}
