#include "kora/runner/Delivery.h"

#include <algorithm>
#include <string>

namespace kora::runner {

namespace {

bool Names(const std::vector<Attribute>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const Attribute& a) { return a.name == name; });
}

Attribute Added(const char* name, const char* value) {
    return Attribute{name, value, 0};
}

// The reset-table entries that the carrier copy mirrors in every carrier block.
constexpr const char* kCarrierBlockSwitches[] = {"NR_MEAS_RX_LEVEL", "NR_MEAS_EST_SEN",
                                                 "NR_OVERRIDE_LNA_STATE"};

const char* ClearValue(std::string_view name) {
    for (const ResetEntry& entry : ResetTable()) {
        if (entry.name == name)
            return entry.clearValue;
    }
    return "FALSE";
}

// The carriers other than PCC that the steps of the test select, each once,
// in the order the steps name them (as the steps spell them).
std::vector<std::string> SelectedCarriers(const TestSpec& test) {
    std::vector<std::string> carriers;
    for (const StepSpec& step : test.steps) {
        for (const Attribute& attribute : step.attributes) {
            if (attribute.name != "NR_CARRIER" || attribute.value == "PCC" || attribute.value == "0")
                continue;
            if (std::find(carriers.begin(), carriers.end(), attribute.value) == carriers.end())
                carriers.push_back(attribute.value);
        }
    }
    return carriers;
}

}  // namespace

// Why each entry is here (what clears it at the end of a test):
//  * the handset Measure ResetActions: the measurement enables, the receive
//    level and sensitivity switches, the seven self-test measurement switches,
//    the LNA override, drop-radio, dummy segment, selective-sample count and
//    index, and handoff;
//  * the instrument Measure ResetActions: the nine transmit measurement enables,
//    the retrigger action and (one tester) the dummy segment;
//  * the instrument Stop ResetActions: the generator-off action;
//  * the handset Stop ResetActions: the call-release action.
// The intra-band associated carrier ("NR_INTRA_ASSOC_CARRIER") is cleared by the
// handset Start and Measure too, but no value of that attribute clears it (any
// value sets the association), so it is not in the table.
const std::vector<ResetEntry>& ResetTable() {
    static const std::vector<ResetEntry> table = {
        {"NR_MEAS_UL_POWER", "FALSE", "handset and instrument Measure"},
        {"NR_MEAS_TX_FREQERROR", "FALSE", "handset and instrument Measure"},
        {"NR_MEAS_TX_EVM", "FALSE", "handset and instrument Measure"},
        {"NR_MEAS_TX_ORIGOFFSET", "FALSE", "instrument Measure"},
        {"NR_MEAS_TX_SPECFLATNESS", "FALSE", "handset and instrument Measure"},
        {"NR_MEAS_TX_IBE", "FALSE", "instrument Measure"},
        {"NR_MEAS_SEM", "FALSE", "handset and instrument Measure"},
        {"NR_MEAS_OBW", "FALSE", "handset and instrument Measure"},
        {"NR_MEAS_ACLR", "FALSE", "handset and instrument Measure"},
        {"NR_MEAS_RX_LEVEL", "FALSE", "handset Measure"},
        {"NR_MEAS_EST_SEN", "FALSE", "handset Measure"},
        {"NR_SELF_TEST_MEAS_UL_POWER", "FALSE", "handset Measure"},
        {"NR_SELF_TEST_MEAS_ACLR", "FALSE", "handset Measure"},
        {"NR_SELF_TEST_MEAS_EVM", "FALSE", "handset Measure"},
        {"NR_SELF_TEST_MEAS_VSWR", "FALSE", "handset Measure"},
        {"NR_SELF_TEST_MEAS_SPECFLAT", "FALSE", "handset Measure"},
        {"NR_SELF_TEST_MEAS_SEM", "FALSE", "handset Measure"},
        {"NR_SELF_TEST_MEAS_OBW", "FALSE", "handset Measure"},
        {"NR_OVERRIDE_LNA_STATE", "0,0", "handset Measure"},
        {"NR_DROP_RADIO", "FALSE", "handset Measure"},
        {"NR_DUMMY_SEGMENT", "FALSE", "handset and instrument Measure"},
        {"SUB6_SELECTIVE_SAMPLE_COUNT", "0", "handset Measure"},
        {"_SUB6_SELECTIVE_SAMPLE_INDEX_", "0", "handset Measure"},
        {"NR_HANDOFF", "0", "handset Measure"},
        {"NR_ACTION_MEV_RETRIGGER", "FALSE", "instrument Measure"},
        {"NR_ACTION_RF_GEN_OFF", "FALSE", "instrument Stop"},
        {"NR_ACTION_CALL_RELEASE", "FALSE", "handset Stop"},
    };
    return table;
}

bool TestUsesCarriers(const TestSpec& test) {
    return std::any_of(test.steps.begin(), test.steps.end(),
                       [](const StepSpec& step) { return Names(step.attributes, "NR_CARRIER"); });
}

std::vector<Attribute> CompletedDelivery(const TestSpec& test, size_t stepIndex) {
    const StepSpec& step = test.steps.at(stepIndex);
    std::vector<Attribute> out = test.base;
    if (step.kind == StepKind::SequenceControl) {
        if (!Names(test.base, "ACTIVATE_SEQUENCE_MODE") &&
            !Names(step.attributes, "ACTIVATE_SEQUENCE_MODE")) {
            out.push_back(Added("ACTIVATE_SEQUENCE_MODE", "FALSE"));
        }
    } else {
        const auto unset = [&](const char* name) {
            return !Names(test.base, name) && !Names(step.attributes, name);
        };
        if (TestUsesCarriers(test)) {
            // The switches a carrier block keeps of its own: a clear given with
            // PCC active reaches block 0 only.
            for (const std::string& carrier : SelectedCarriers(test)) {
                out.push_back(Attribute{"NR_CARRIER", carrier, 0});
                for (const char* name : kCarrierBlockSwitches) {
                    if (unset(name))
                        out.push_back(Added(name, ClearValue(name)));
                }
            }
            out.push_back(Added("NR_CARRIER", "PCC"));
        }
        for (const ResetEntry& entry : ResetTable()) {
            if (unset(entry.name))
                out.push_back(Added(entry.name, entry.clearValue));
        }
    }
    out.insert(out.end(), step.attributes.begin(), step.attributes.end());
    return out;
}

std::vector<Attribute> ShutdownDelivery(const TestSpec& test) {
    std::vector<Attribute> out;
    for (const Attribute& attribute : test.base) {
        if (attribute.name != "TX_SELF_TEST_MODE" && attribute.name != "SELF_TEST_MODE")
            out.push_back(attribute);
    }
    out.push_back(Added("TX_SELF_TEST_MODE", "OFF"));
    return out;
}

}  // namespace kora::runner
