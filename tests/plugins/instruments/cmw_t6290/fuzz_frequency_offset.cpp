// Fuzz target of the Init step's frequency-offset measurement (the single
// measurement and the list segment's evaluation) on any modulation answer,
// through the equipment handle to a scripted tester behind the VISA stand-in.
// What lands in the internals record is what the measurement rule gives for
// the answer as the reference reader of fuzz_numbers.h reads it: an offset
// (Hz, ppb) only from a reliable answer that holds a frequency error, else the
// previous offset kept; a reliability of 0 only beside an offset of this
// measurement (or one whose carrier frequency left it uncomputed, which fails
// the step); the step's result says whether everything was read and stored.
// Input: one control byte, then the modulation answer. The byte: the list
// segment (bit 0) or the single measurement; the tester refuses the reset,
// the set-up and the abort (bit 1); the carrier frequency (bits 2-3, of the
// tables below); the KM6000 option (bit 4); the generator switched off at the
// abort (bit 5).
#include <cmath>
#include <cstdint>
#include <string>

#include "InstrumentPrograms.h"
#include "InstrumentText.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "ModelTable.h"
#include "fuzz_tester.h"
#include "kora/win32_time.h"
#include "kora_test/log_capture.h"

namespace {

using instrument_fuzz::AnswerPieces;
using instrument_fuzz::AsRead;
using instrument_fuzz::HoldsNumbers;
using instrument_fuzz::NotAvailable;
using instrument_fuzz::PieceOr999;

constexpr std::uint32_t kWholeMHz[] = {3500, 0, 1, 4294967295u};
constexpr double kCarrierMHz[] = {3500.0, 0.0, 1.0, 0.999};
constexpr std::int32_t kPreviousHz = 77;
constexpr std::int32_t kPreviousPpb = 88;
constexpr std::uint16_t kPreviousReliability = 9;

// A reliability number of the answer as an integer code; -999 for one that is
// no 32-bit number.
int Code(double value) {
    return value > -2147483649.0 && value < 2147483648.0 ? static_cast<int>(value) : -999;
}

// The tester's code as the 16-bit field holds it: a code beyond the field is
// held at its top, never wrapped to 0 (which reads as reliable).
std::uint16_t Field(int code) {
    return static_cast<std::uint16_t>(code > 0xFFFF ? 0xFFFF : code);
}

// A frequency error the offset can be taken from.
bool WholeHz(double hz) {
    return !NotAvailable(hz) && std::isfinite(hz) && std::fabs(hz) <= 1e9;
}

struct Expected {
    bool stored = false;
    std::int32_t hz = kPreviousHz;
    std::int32_t ppb = kPreviousPpb;
    std::uint16_t reliability = kPreviousReliability;
    bool computed = true;  // false: the offset could not be taken from a reliable error
};

// The offset of a reliable error: ppb from the numerator over the frequency
// (whole numbers for the single measurement's whole MHz), within 32 bits.
void Store(Expected& e, std::int32_t hz, double numerator, double mhz, bool wholeMHz) {
    e.reliability = 0;
    if (!(mhz >= 1.0)) {
        e.computed = false;
        return;
    }
    const double ppb =
        wholeMHz ? static_cast<double>(static_cast<std::int64_t>(numerator) / static_cast<std::int64_t>(mhz))
                 : std::trunc(numerator / mhz);
    if (!(ppb >= -2147483648.0 && ppb <= 2147483647.0)) {
        e.computed = false;
        return;
    }
    e.stored = true;
    e.hz = hz;
    e.ppb = static_cast<std::int32_t>(ppb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    const bool list = (control & 0x01) != 0;
    const bool refuse = (control & 0x02) != 0;
    const std::size_t frequency = (control >> 2) & 0x3;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);

    instrument_fuzz::FuzzTester& tester = instrument_fuzz::FuzzTester::Get(cmw_t6290::kModel.deviceType);
    kora::win32::ManualClock clock;
    clock.SetWaitsAdvance(true);
    tester.SetAnswer([&](const std::string& message) -> std::string {
        if (message.find("MOD:AVER?") != std::string::npos)
            return reply.find('\n') == std::string::npos ? reply + "\n" : reply;
        if (message.ends_with("*OPC?;:SYST:ERR?;"))
            return refuse ? "1;-113,\"Undefined header\"\n" : "1;0,\"No error\"\n";
        return {};
    });

    kora_test::LogCapture log;
    cmw_t6290::AlgorithmState state;
    state.m_EquipmentHandle = tester.Handle();
    state.m_SegmentNumber = 1;
    state.m_OptionKM6000 = (control & 0x10) != 0;
    KORA_Algorithm_Vantor_SUB6_Cache cache{};
    KORA_Algorithm_Vantor_SUB6_Inputs inputs{};
    inputs.m_ActionRFGenOff = (control & 0x20) != 0;
    inputs.m_CarrierData[0].m_ULFrequencyMHz = kCarrierMHz[frequency];
    KORA_Algorithm_Vantor_SUB6_Internals internals{};
    internals.m_ULFrequencyMHz = kWholeMHz[frequency];
    internals.m_RxFreqErrorHz = kPreviousHz;
    internals.m_RxFreqError = kPreviousPpb;
    internals.m_RxFreqErrorReliability = kPreviousReliability;

    cmw_t6290::InstrumentPrograms programs;
    const bool result = list ? programs.KORA_CT_PROGRAM(Algorithms_Init_Presequence_ListMode)(
                                   state, log.helper, &cache, &inputs, &internals, 3, 20, false)
                             : programs.KORA_CT_PROGRAM(Algorithms_Init_Presequence)(
                                   state, log.helper, &tester.Device(), &cache, &inputs, &internals);

    // The answer as the fetch reads it, and what the measurement rule makes
    // of it: a[0] the reliability (with a[1] the segment's in a list), the
    // frequency error a[15] (a[17] in a list).
    const std::string answer = AsRead(reply, cmw_t6290::InstrumentPrograms::kAnswerSize);
    const auto pieces = AnswerPieces(answer);
    const bool read = HoldsNumbers(pieces, list ? 18 : 16);
    const auto a = [&](std::size_t i) { return read ? PieceOr999(pieces, i) : -999.0; };
    Expected e;
    bool expectedResult = !refuse && !answer.empty() && read;
    if (!list) {
        const int reliability = Code(a(0));
        if (!read || reliability != 0)
            e.reliability = Field(!read || reliability < 0 ? 1 : reliability);
        else if (!WholeHz(a(15)))
            e.reliability = 1;
        else
            Store(e, -static_cast<std::int32_t>(a(15)),
                  -static_cast<double>(static_cast<std::int32_t>(a(15))) * 1000.0,
                  static_cast<double>(internals.m_ULFrequencyMHz), true);
    } else {
        const int overall = Code(a(0));
        const int segment = Code(a(1));
        const bool overallFailed = overall == 2 || overall == 6;
        if (!read || overallFailed || segment != 0) {
            const int code = overallFailed ? overall : segment;
            e.reliability = Field(!read || code <= 0 ? 1 : code);
        } else if (!WholeHz(a(17))) {
            e.reliability = 1;
        } else {
            Store(e, -static_cast<std::int32_t>(a(17)), a(17) * 1000.0,
                  inputs.m_CarrierData[0].m_ULFrequencyMHz, false);
        }
    }
    expectedResult = expectedResult && e.computed;

    FUZZ_CHECK(result == expectedResult);
    FUZZ_CHECK(internals.m_RxFreqErrorHz == e.hz);
    FUZZ_CHECK(internals.m_RxFreqError == e.ppb);
    FUZZ_CHECK(internals.m_RxFreqErrorReliability == e.reliability);
    const std::string computedLine =
        kora::instrument::FormatText("Equip: bAction_FreqOffset_Compute: [computed value= %d Hz : %d ppb]",
                                     static_cast<int>(e.hz), static_cast<int>(e.ppb));
    FUZZ_CHECK(log.Contains(computedLine) == e.stored);
    // Whatever the reference says: the record reads reliable only with an
    // offset this measurement computed, or from a step that fails.
    FUZZ_CHECK(internals.m_RxFreqErrorReliability != 0 || log.Contains(computedLine) || !result);
    return 0;
}
