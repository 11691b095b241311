// Fuzz target of the result parsers: any tester answer is parsed without a
// crash or an overrun, a failed read leaves its values not available, and
// what lands in the records keeps the properties the reports rely on.
// Input: two control bytes, then the answer text; a line feed splits it into
// a first and a second answer (average and extreme, or the negative and
// positive emission-mask sides). The first byte: the emission-mask area count
// the state holds (bits 0-4), several uplink carriers (bit 5), the second
// carrier active (bit 6), no UL frequency (bit 7); the second: the channel
// bandwidth (bits 0-2, of the table below).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "InstrumentPrograms.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "kora_test/log_capture.h"
#include "kora_test/fuzz_require.h"

namespace {

using Results = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;

using kora_test::Require;

constexpr int kBandwidths[] = {5000, 20000, 30000, 100000, 12345, 0, 40000, 60000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t control = data[0];
    const std::uint8_t bandwidth = data[1];
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    // The parsers take C texts: an answer ends at its first NUL, as a read does.
    const std::string answer = text.substr(0, text.find('\0'));
    const std::size_t split = answer.find('\n');
    const std::string first = answer.substr(0, split);
    const std::string second = split == std::string::npos ? first : answer.substr(split + 1);

    kora_test::LogCapture log;
    cmw_t6290::AlgorithmState state;
    // Up to 31 areas, beyond what the state keeps and the record holds.
    state.m_SemAreaCount = static_cast<std::uint8_t>(control & 0x1F);
    for (int i = 0; i < cmw_t6290::kSemAreas; ++i)
        state.m_SemAreaLimit[i] = -13.0 - i;
    KORA_Algorithm_Vantor_SUB6_Inputs inputs{};
    inputs.m_Bandwidth = static_cast<NR5G_Bandwidth>(kBandwidths[bandwidth & 0x7]);
    inputs.m_CarrierData[0].m_ULFrequencyMHz = (control & 0x80) != 0 ? 0.0 : 3500.0;
    inputs.m_ActiveCarrier = (control & 0x40) != 0 ? 1 : 0;
    inputs.m_ULCAType = static_cast<KORA_NR_UL_CA_TYPE>((control & 0x20) != 0 ? 1 : 0);
    KORA_Algorithm_Vantor_SUB6_Cache cache{};
    Results records[10] = {};
    cmw_t6290::InstrumentPrograms programs;

    // A parse that fails (a short or garbled answer) leaves what it writes not
    // available; one that reads its answer writes numbers, never a NaN.
    const bool modulation = programs.SUB6_MELM_Parse_Modulation(state, log.helper, &cache, &inputs, records,
                                                                first.c_str(), second.c_str(), 3);
    const Results& slot = records[inputs.m_ActiveCarrier == 1 ? 1 : 0];
    for (const double v : {slot.m_PowerAvg, slot.m_PowerMax, slot.m_EvmData, slot.m_EvmDataMax,
                           slot.m_EvmDmrs, slot.m_FreqErrorAvg, slot.m_FreqErrorWorst, slot.m_OriginOffset}) {
        Require(!std::isnan(v));
        Require(modulation || v == -999.0);
    }
    const bool flatness =
        programs.SUB6_MELM_Parse_Spec_Flatness(state, log.helper, &cache, &inputs, records, first.c_str());
    Require(flatness || (slot.m_FlatnessR1 == -999.0 && slot.m_MaxPeakR2 == -999.0));
    programs.SUB6_MELM_Parse_IBE_Max(state, log.helper, &cache, &inputs, records, first.c_str());
    programs.SUB6_MELM_Parse_IBE_WorstRBIndex(state, log.helper, &cache, &inputs, records, first.c_str());
    const bool obw = programs.SUB6_MELM_Parse_OBW(state, log.helper, &inputs, records, first.c_str(), 1);
    Require(!std::isnan(records[0].m_Obw) && (obw || records[0].m_Obw == -999.0));
    const bool aclr = programs.SUB6_MELM_Parse_ACLR(state, log.helper, &inputs, records, first.c_str(), 1);
    Require(!std::isnan(records[0].m_AclrWorstMargin) && (aclr || records[0].m_AclrWorstMargin == -999.0));
    const bool sem =
        programs.SUB6_MELM_Parse_SEM(state, log.helper, &inputs, records, first.c_str(), second.c_str(), 1);
    Require(!std::isnan(records[0].m_SemWorstMargin) && (sem || records[0].m_SemWorstArea == -1));

    const Results& r = records[0];
    // The worst ACLR offset is one of the six; the worst mask area one the
    // record holds on either side, or none.
    const std::int32_t offset = r.m_AclrWorstOffset;
    Require(offset == -3 || offset == -2 || offset == -1 || offset == 1 || offset == 2 || offset == 3);
    Require(r.m_SemWorstArea == -1 || (r.m_SemWorstArea != 0 && std::abs(r.m_SemWorstArea) <= 6));
    // Areas the tester was not given are not available.
    const int given = std::min<int>(state.m_SemAreaCount / 2, 6);
    for (int i = given; i < 6; ++i) {
        Require(r.m_SemAreas[i].m_Power == -999.0 && r.m_SemAreas[i].m_Offset == -999.0);
        Require(r.m_SemAreas[6 + i].m_Power == -999.0 && r.m_SemAreas[6 + i].m_Offset == -999.0);
    }
    // Without a UL frequency there is no frequency error in ppm.
    for (const Results& record : records) {
        if (inputs.m_CarrierData[0].m_ULFrequencyMHz == 0.0)
            Require(record.m_FreqErrorAvg == 0.0 || record.m_FreqErrorAvg == -999.0);
    }
    return 0;
}
