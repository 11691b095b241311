// Fuzz target of the RV5410 plug-in's result fetches and parsers, through the
// equipment handle to a scripted tester behind the VISA stand-in: a Measure
// step's collect (segment status, then the ",101", ",2" and ",3" results) or
// the Init step's frequency-offset compute, on any replies.
//   * A collect succeeds exactly when every reply it asks for came and holds,
//     as whole numbers, every value its groups read (the reference reader of
//     fuzz_numbers.h); a reply longer than the read buffer must not pass for
//     whole on a value the buffer cut.
//   * The parsers depend on the numbers alone: the same numbers written
//     another way fill the records alike.
//   * The records hold no IEEE not-a-number; a margin taken from a value not
//     measured is not measured either, and takes the worst place.
//   * The Init compute stores the offset the rule gives for the reply's
//     frequency error, or leaves the record as it was.
// Input: two control bytes, then the replies one a line: the segment status,
// ",101", ",2", ",3". The first byte: SEM (bit 0), OBW (1), ACLR (2), spectral
// flatness (3), in-band emission (4), UL power (5), active carrier 1 (6), the
// active carrier's cache mark set (7). The second: two uplink carriers (bit 0),
// carrier 1 with resource blocks (1), the Init compute instead (2), the uplink
// frequency (bits 3-4, of the table below), the device's no-data flag (5).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "KORA_StringHelper.h"
#include "Rv5410Programs.h"
#include "fuzz_records.h"
#include "fuzz_tester.h"
#include "kora/win32_time.h"
#include "kora_test/log_capture.h"

namespace {

using instrument_fuzz::AnswerPieces;
using instrument_fuzz::AsRead;
using instrument_fuzz::EquipmentRecord;
using instrument_fuzz::HoldsNumbers;
using instrument_fuzz::kUnwritten;
using instrument_fuzz::kUnwrittenInt;
using instrument_fuzz::NotAvailable;
using instrument_fuzz::PieceOr999;
using instrument_fuzz::Same;

constexpr double kUplinkMHz[] = {3550.29, 0.0, 1.0, 1e-300};
constexpr double kAclrLimits[6] = {30.5, 33.0, 29.0, 29.5, 31.0, 34.0};
constexpr int kAclrOffsets[6] = {-3, -2, -1, 1, 2, 3};
constexpr unsigned kCount1 = 3, kCount2 = 4, kCount3 = 5;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string Line(const std::vector<std::string>& lines, std::size_t i) {
    return i < lines.size() ? lines[i] : std::string();
}

// A tester's number held in 32 bits, truncated toward zero.
std::int32_t Saturated(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// One answer as a reply of the same numbers written another way: each number
// to 17 digits, blanks around it, a piece that is none as a word.
std::string Rewritten(const std::string& answer) {
    std::string text;
    const auto pieces = AnswerPieces(answer);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += ',';
        if (!pieces[i]) {
            text += "INV";
            continue;
        }
        char number[64];
        std::snprintf(number, sizeof number, " %.17g ", *pieces[i]);
        text += number;
    }
    return text;
}

// How many numbers a parse needs: the highest value each of its groups reads.
std::size_t ModulationNeeds(const KORA_Algorithm_Vantor_SUB6_Inputs& in, bool powerBlock) {
    std::size_t needed = powerBlock ? 35 : 0;
    if (in.m_MeasTxSpecFlatness)
        needed = std::max<std::size_t>(needed, 69);
    if (in.m_MeasTxIbe)
        needed = std::max<std::size_t>(needed, 91);
    return needed;
}

std::size_t BandwidthNeeds(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    return std::max<std::size_t>(in.m_MeasAclr ? 28 : 0, in.m_MeasObw ? 7 : 0);
}

constexpr std::size_t kMaskNeeds = 22;

// A reply as the tester sent it and as the plug-in read it. A reply that
// fills the read buffer may go on beyond it: its last piece read may be cut,
// and it must not pass for a number.
struct Reply {
    std::string read;
    bool filled = false;
    Reply(const std::string& raw, std::size_t buffer)
        : read(AsRead(raw, buffer)), filled(std::min(raw.find('\0'), raw.size()) >= buffer - 1) {}
    // Whether it came and holds `needed` numbers, none of them a cut piece.
    bool Holds(std::size_t needed) const {
        if (read.empty())
            return false;
        auto pieces = AnswerPieces(read);
        if (filled && !pieces.empty())
            pieces.pop_back();
        return HoldsNumbers(pieces, needed);
    }
};

bool SameRecords(EquipmentRecord a, EquipmentRecord b) {
    const std::vector<double*> x = instrument_fuzz::RecordValues(a);
    const std::vector<double*> y = instrument_fuzz::RecordValues(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!Same(*x[i], *y[i]))
            return false;
    }
    return a.m_PowerMeasCount == b.m_PowerMeasCount && a.m_PowerReliability == b.m_PowerReliability &&
           a.m_TxQualityMeasCount == b.m_TxQualityMeasCount &&
           a.m_TxQualityReliability == b.m_TxQualityReliability && a.m_IbeWorstRB == b.m_IbeWorstRB &&
           a.m_ObwMeasCount == b.m_ObwMeasCount && a.m_ObwReliability == b.m_ObwReliability &&
           a.m_SemMeasCount == b.m_SemMeasCount && a.m_SemReliability == b.m_SemReliability &&
           a.m_SemWorstArea == b.m_SemWorstArea && a.m_AclrMeasCount == b.m_AclrMeasCount &&
           a.m_AclrReliability == b.m_AclrReliability && a.m_AclrWorstOffset == b.m_AclrWorstOffset;
}

void CheckRecord(EquipmentRecord& r) {
    for (const double* v : instrument_fuzz::RecordValues(r))
        FUZZ_CHECK(!std::isnan(*v));
    for (const std::int32_t* v : instrument_fuzz::RecordReliabilities(r)) {
        FUZZ_CHECK(*v == kUnwrittenInt || *v == 0 || *v == 1 || *v == 2 || *v == 5 || *v == 6);
    }
    // The ACLR margin: the first not measured when one is, else the smallest,
    // the first of equals.
    if (r.m_AclrMeasCount == static_cast<std::int32_t>(kCount3)) {
        int worst = -1;
        for (int i = 0; i < 6 && worst < 0; ++i) {
            if (NotAvailable(r.m_AclrWorst[i]))
                worst = i;
        }
        if (worst >= 0) {
            FUZZ_CHECK(r.m_AclrWorstMargin == -999.0);
        } else {
            worst = 0;
            for (int i = 1; i < 6; ++i) {
                if (r.m_AclrWorst[i] - kAclrLimits[i] < r.m_AclrWorst[worst] - kAclrLimits[worst])
                    worst = i;
            }
            FUZZ_CHECK(Same(r.m_AclrWorstMargin, r.m_AclrWorst[worst] - kAclrLimits[worst]));
        }
        FUZZ_CHECK(r.m_AclrWorstOffset == kAclrOffsets[worst]);
    }
    // The mask margin: not measured beside a level not measured.
    if (r.m_SemMeasCount == static_cast<std::int32_t>(kCount2)) {
        const int area = r.m_SemWorstArea;
        FUZZ_CHECK(area != 0 && area >= -4 && area <= 4);
        for (const int slot : {0, 1, 2, 3, 6, 7, 8, 9}) {
            if (NotAvailable(r.m_SemAreas[slot].m_Power))
                FUZZ_CHECK(r.m_SemWorstMargin == -999.0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t groups = data[0];
    const std::uint8_t setup = data[1];
    const std::vector<std::string> lines =
        Lines(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    const auto reply = [&](std::size_t i, std::size_t buffer) { return Reply(Line(lines, i), buffer); };

    instrument_fuzz::FuzzTester& tester = instrument_fuzz::FuzzTester::Get("KORA_DEVICE_MORGAL_RV5410");
    kora::win32::ManualClock clock;
    clock.SetWaitsAdvance(true);
    tester.SetAnswer([&](const std::string& message) -> std::string {
        std::string text;
        if (message.rfind("SEQSEGSTAT?", 0) == 0)
            text = Line(lines, 0);
        else if (message.find(",101;") != std::string::npos)
            text = Line(lines, 1);
        else if (message.find(",2;") != std::string::npos)
            text = Line(lines, 2);
        else if (message.find(",3;") != std::string::npos)
            text = Line(lines, 3);
        else if (message.find("SYSERRALL?") != std::string::npos)
            text = "0";
        return text.empty() ? text : text + "\n";
    });
    KORA_Device& device = tester.Device();
    device.m_NoDataCollectedFlag = (setup & 0x20) != 0 ? 1 : 0;

    kora_test::LogCapture log;
    rv5410::State state;
    state.m_hEquipment = tester.Handle();
    KORA_Algorithm_Vantor_SUB6_Cache cache{};
    KORA_Algorithm_Vantor_SUB6_Inputs inputs{};
    inputs.m_MeasSem = (groups & 0x01) != 0;
    inputs.m_MeasObw = (groups & 0x02) != 0;
    inputs.m_MeasAclr = (groups & 0x04) != 0;
    inputs.m_MeasTxSpecFlatness = (groups & 0x08) != 0;
    inputs.m_MeasTxIbe = (groups & 0x10) != 0;
    inputs.m_MeasULPower = (groups & 0x20) != 0;
    inputs.m_ActiveCarrier = (groups & 0x40) != 0 ? 1 : 0;
    cache.m_CarrierMarks[inputs.m_ActiveCarrier] = (groups & 0x80) != 0 ? 1 : 0;
    inputs.m_ULCAType = static_cast<KORA_NR_UL_CA_TYPE>((setup & 0x01) != 0 ? 1 : 0);
    inputs.m_CarrierData[1].m_ULRBNumberOf = (setup & 0x02) != 0 ? 51 : 0;
    inputs.m_CarrierData[0].m_ULFrequencyMHz = kUplinkMHz[(setup >> 3) & 0x3];
    inputs.m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(20000);
    inputs.m_CarrierData[1].m_Bandwidth = static_cast<NR5G_Bandwidth>(20000);
    inputs.m_MeasTxAclrUtraNeg2LowerLimit = kAclrLimits[0];
    inputs.m_MeasTxAclrUtraNeg1LowerLimit = kAclrLimits[1];
    inputs.m_MeasTxAclrNrNegLowerLimit = kAclrLimits[2];
    inputs.m_MeasTxAclrNrPosLowerLimit = kAclrLimits[3];
    inputs.m_MeasTxAclrUtraPos1LowerLimit = kAclrLimits[4];
    inputs.m_MeasTxAclrUtraPos2LowerLimit = kAclrLimits[5];

    if ((setup & 0x04) != 0) {
        // ---- the Init compute ----
        state.m_SegmentCount = 1;
        state.m_SegmentCursor = 1;
        KORA_Algorithm_Vantor_SUB6_Internals internals{};
        internals.m_RxFreqErrorHz = 77;
        internals.m_RxFreqError = 88;
        const bool noData = device.m_NoDataCollectedFlag != 0;
        const bool result =
            rv5410::Init_FrequencyOffset_Compute(state, log.helper, &device, inputs, internals);
        // The wait: a status the plug-in reads as still running or timed out
        // ends it without results.
        const std::string status = AsRead(Line(lines, 0), rv5410::kShortReply);
        const unsigned code = KORA_StringHelper::AtoI_unsigned(status.c_str());
        const bool waited = !noData && code != 9 && code != 12;
        const Reply modulation = reply(1, rv5410::kLongReply);
        const auto pieces = AnswerPieces(modulation.read);
        const bool measured = waited && modulation.Holds(9) && !NotAvailable(PieceOr999(pieces, 8));
        FUZZ_CHECK(result == measured);
        if (!measured) {
            FUZZ_CHECK(internals.m_RxFreqErrorHz == 77 && internals.m_RxFreqError == 88);
        } else {
            const std::int32_t offset = Saturated(-static_cast<double>(Saturated(*pieces[8])));
            const double mhz = inputs.m_CarrierData[0].m_ULFrequencyMHz;
            FUZZ_CHECK(internals.m_RxFreqErrorHz == offset);
            FUZZ_CHECK(internals.m_RxFreqError == (mhz != 0.0 ? Saturated(offset * 1000.0 / mhz) : 0));
        }
        return 0;
    }

    // ---- a Measure step's collect ----
    EquipmentRecord records[2];
    instrument_fuzz::FillUnwritten(records[0]);
    instrument_fuzz::FillUnwritten(records[1]);
    rv5410::CollectContext context{state,   log.helper, &device, cache,  inputs,
                                   records, kCount1,    kCount2, kCount3};
    const std::int32_t active = inputs.m_ActiveCarrier;
    const bool result = rv5410::Measure_Collect(context);
    FUZZ_CHECK(inputs.m_ActiveCarrier == active);

    const Reply modulation = reply(1, rv5410::kLongReply);
    const Reply mask = reply(2, rv5410::kLongReply);
    const Reply bandwidth = reply(3, rv5410::kLongReply);
    const bool wanted = inputs.m_MeasULPower || inputs.m_MeasTxSpecFlatness || inputs.m_MeasTxIbe ||
                        inputs.m_MeasSem || inputs.m_MeasObw || inputs.m_MeasAclr;
    // One segment's collect with carrier `carrier` active.
    const auto segment = [&](int carrier) {
        const bool powerBlock = carrier == 0 || cache.m_CarrierMarks[carrier] != 0;
        const std::size_t needs = ModulationNeeds(inputs, powerBlock);
        bool ok = modulation.Holds(needs);
        if (inputs.m_MeasSem)
            ok = mask.Holds(kMaskNeeds) && ok;
        if (inputs.m_MeasObw || inputs.m_MeasAclr)
            ok = bandwidth.Holds(BandwidthNeeds(inputs)) && ok;
        return ok;
    };
    bool expected = true;
    if (device.m_NoDataCollectedFlag == 0 && wanted) {
        if (cache.m_CarrierMarks[active] == 0 && inputs.m_ULCAType == 1) {
            expected = segment(0);
            if (inputs.m_CarrierData[1].m_ULRBNumberOf != 0)
                expected = segment(1) && expected;
        } else {
            expected = segment(active);
        }
    }
    FUZZ_CHECK(result == expected);
    CheckRecord(records[0]);
    CheckRecord(records[1]);
    if (device.m_NoDataCollectedFlag != 0 || !wanted) {
        for (EquipmentRecord& r : records) {
            for (const double* v : instrument_fuzz::RecordValues(r))
                FUZZ_CHECK(*v == kUnwritten);
        }
        return 0;
    }

    // The parsers on the same numbers written another way.
    const auto parsedAlike = [&](bool (*parse)(rv5410::CollectContext&, const char*, int),
                                 const std::string& answer) {
        EquipmentRecord first[2];
        EquipmentRecord second[2];
        for (EquipmentRecord* r : {&first[0], &first[1], &second[0], &second[1]})
            instrument_fuzz::FillUnwritten(*r);
        KORA_Algorithm_Vantor_SUB6_Inputs in = inputs;
        rv5410::CollectContext a{state, log.helper, &device, cache, in, first, kCount1, kCount2, kCount3};
        const bool one = parse(a, answer.c_str(), 1);
        in = inputs;
        const std::string other = Rewritten(answer);
        rv5410::CollectContext b{state, log.helper, &device, cache, in, second, kCount1, kCount2, kCount3};
        const bool two = parse(b, other.c_str(), 1);
        FUZZ_CHECK(one == two);
        FUZZ_CHECK(SameRecords(first[0], second[0]) && SameRecords(first[1], second[1]));
    };
    parsedAlike(&rv5410::Modulation_Parse, modulation.read);
    parsedAlike(&rv5410::Sem_Parse, mask.read);
    parsedAlike(&rv5410::ObwAclr_Parse, bandwidth.read);
    return 0;
}
