/*
 * Carries SCPI commands, text answers and binary blocks between the plugin and the tester, through
 * the handle that Instrument() holds. Write and the timed reads form the base; Query joins them,
 * and the list, error, option and identity functions build on Query or on the block reader. Two
 * values live between calls: the answer format, which picks text or binary parsing, and the last
 * identity. Failed text reads come back as empty strings or false, while a malformed block is
 * thrown as BlockError. An answer has to be read to its end before the next query, or its rest
 * would be taken for the next answer.
 */
#include "InstIo.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "AnalyzerResults.h"
#include "AnswerNumbers.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "KelpaNumber.h"
#include "KelpaState.h"
#include "Stopwatch.h"
#include "kora/win32_time.h"

namespace kelpa::io {

namespace {

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

// Pause between attempts in Read and BinReadTimed. The limit is checked before the pause, so a
// wait can run over by one pause and one read.
constexpr unsigned kRetryMs = 250;
constexpr const char* kHeaderShort =
    "KORA_Device_Danvik_Kelpa_Algorithms_InstIo::GetBlockSize(): block size < 2";
constexpr const char* kHeaderNoHash =
    "KORA_Device_Danvik_Kelpa_Algorithms_InstIo::GetBlockSize(): block[0] != '#'";
constexpr const char* kHeaderNoDigit =
    "KORA_Device_Danvik_Kelpa_Algorithms_InstIo::GetBlockSize(): block[1] is not a digit";

// Picks the parser in FetchListSequence and QueryDoubles; text until SetBinaryFormat says
// otherwise.
bool g_BinaryFormat = false;
Identity g_Identity;

int Handle() {
    return Instrument().Handle();
}

// The count is zeroed first, so a call without a handle leaves 0 there as well as returning false.
bool BinReadOnce(unsigned char* buffer, int wanted, int& count) {
    count = 0;
    if (Handle() == 0)
        return false;
    return Manager::BinRead(Handle(), buffer, wanted, count);
}

// Reads exactly `wanted` bytes (several reads when the transport hands them
// over in pieces); false when a read fails or brings nothing.
bool ReadExactly(unsigned char* buffer, std::size_t wanted, double waitSeconds) {
    std::size_t have = 0;
    while (have < wanted) {
        int count = 0;
        // Capping a request at 1 MiB keeps the cast to int in range. 2,500,000 bytes are asked for
        // as 1,048,576, then 1,048,576, then 402,848 if each read is filled.
        const int piece = static_cast<int>(std::min<std::size_t>(wanted - have, 1 << 20));
        // Each piece gets the full waitSeconds anew, so a block that arrives in pieces may take
        // longer than one wait in total.
        if (!BinReadTimed(buffer + have, piece, count, waitSeconds) || count <= 0)
            return false;
        have += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

// Does nothing without a handle. The manager takes a mutable pointer, hence the copy of the
// caller's const text.
void Write(const std::string& text) {
    if (Handle() == 0)
        return;
    std::string copy = text;
    Manager::Equipment_WriteTo(Handle(), copy.data(), static_cast<std::int32_t>(copy.size()));
}

// Lets Read, BinReadTimed and WaitOperationCondition give up before their time limit.
bool ConnectionLost() {
    return Manager::Equipment_ConnectionLost(Handle());
}

// Returns the answer up to its first null byte. An empty result stands for no handle, a size below
// 2, a time-out or a lost connection alike. With waitSeconds at 0 exactly one read is made.
std::string Read(std::size_t size, double waitSeconds) {
    if (Handle() == 0 || size < 2)
        return {};
    std::vector<char> buffer(size, '\0');
    const auto readOnce = [&] {
        // A zero first byte is what the retry loop below takes for "no answer yet".
        buffer[0] = '\0';
        // An answer cut by the read's time-out is no answer.
        if (!Manager::Equipment_ReadFrom(Handle(), buffer.data(), static_cast<std::int32_t>(size)))
            buffer[0] = '\0';
    };
    // The wait counts from the first read, whose own time-out is part of it.
    kora::instrument::Stopwatch watch;
    watch.Start();
    readOnce();
    if (waitSeconds > 0) {
        // A lost connection brings nothing however long one asks.
        while (buffer[0] == '\0' && !ConnectionLost()) {
            watch.Stop();
            if (watch.Elapsed() > waitSeconds)
                break;
            kora::win32::Sleep(kRetryMs);
            readOnce();
        }
    }
    return std::string(buffer.data());
}

std::string Query(const std::string& text, std::size_t size, double waitSeconds) {
    Write(text);
    return Read(size, waitSeconds);
}

// Retries until at least one byte has come, so count may be less than wanted; ReadExactly collects
// the rest. The result is that of the last attempt.
bool BinReadTimed(unsigned char* buffer, int wanted, int& count, double waitSeconds) {
    // Zero bytes count as read, and returning here keeps the write to buffer[0] below out of an
    // empty buffer.
    if (wanted <= 0) {
        count = 0;
        return true;
    }
    // The wait counts from the first read, whose own time-out is part of it.
    kora::instrument::Stopwatch watch;
    watch.Start();
    buffer[0] = 0;
    bool result = BinReadOnce(buffer, wanted, count);
    if (waitSeconds > 0) {
        while (count <= 0 && !ConnectionLost()) {
            watch.Stop();
            if (watch.Elapsed() > waitSeconds)
                break;
            kora::win32::Sleep(kRetryMs);
            buffer[0] = 0;
            result = BinReadOnce(buffer, wanted, count);
        }
    }
    return result;
}

// Reads the header of an IEEE 488.2 block: '#', one digit giving the number of length digits, then
// the length. For "#216" the digit is 2 and the length 16. Only the header is consumed, so the
// next byte read is the first data byte.
std::uint32_t GetBlockSize(double waitSeconds) {
    unsigned char header[2] = {0, 0};
    int count = 0;
    if (!BinReadTimed(header, 2, count, waitSeconds) || count < 2) {
        if (count == 1 && header[0] == '#' && ReadExactly(header + 1, 1, waitSeconds))
            count = 2;  // the transport gave the header byte by byte
        else
            throw BlockError(kHeaderShort);
    }
    if (header[0] != '#')
        throw BlockError(kHeaderNoHash);
    if (header[1] < '0' || header[1] > '9')
        throw BlockError(kHeaderNoDigit);
    // Between 0 and 9, so the digits fit lengthText. "#0" reads no digits and gives a length of 0.
    const std::size_t digits = static_cast<std::size_t>(header[1] - '0');
    unsigned char lengthText[9] = {};
    if (digits > 0 && !ReadExactly(lengthText, digits, waitSeconds))
        throw BlockError(kHeaderShort);
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (lengthText[i] < '0' || lengthText[i] > '9')
            throw BlockError(
                "KORA_Device_Danvik_Kelpa_Algorithms_InstIo::GetBlockSize(): length is not a number");
        length = length * 10 + static_cast<std::uint64_t>(lengthText[i] - '0');
    }
    // Checked before returning because the caller allocates a buffer of this length.
    if (length > kMaxBlockBytes) {
        std::string text = "KORA_Device_Danvik_Kelpa_Algorithms_InstIo::GetBlockSize(): block of ";
        AppendInteger(text, static_cast<long long>(length));
        text += " bytes exceeds the limit of ";
        AppendInteger(text, kMaxBlockBytes);
        throw BlockError(text);
    }
    return static_cast<std::uint32_t>(length);
}

// Sends the query and decodes the block into values, whose size equals the returned count. Every
// BlockError is thrown before values is touched, so the caller's old content survives a failure.
std::size_t ReadBlockDoubles(const std::string& query, std::vector<double>& values, double waitSeconds) {
    Write(query);
    const std::uint32_t length = GetBlockSize(waitSeconds);
    const std::size_t count = length / 8;
    // The data, any bytes past the last whole double, and the terminator.
    std::vector<unsigned char> bytes(length + 1u);
    if (!ReadExactly(bytes.data(), bytes.size(), waitSeconds)) {
        // Drain what is left of a broken block, a bounded number of times,
        // until a read ends the message or brings nothing: a tester that
        // sent less than its block announced has nothing more to send, and
        // each further read would wait out its time-out for nothing.
        unsigned char scratch[64];
        // These reads go straight to BinReadOnce, without the retries of BinReadTimed.
        for (int i = 0; i < kMaxDrainReads; ++i) {
            int drained = 0;
            if (BinReadOnce(scratch, sizeof scratch, drained) || drained <= 0)
                break;
        }
        std::string text = "KORA_Device_Danvik_Kelpa_Algorithms_InstIo::ReadBlockDoubles(): block of ";
        AppendInteger(text, length);
        text += " bytes ended early";
        throw BlockError(text);
    }
    // Bytes past the last whole real are no part of any value the tester
    // meant: the block is garbled, not a list of reals (read whole first, so
    // that the next answer starts where it should).
    if (length % 8 != 0) {
        // A length of 20, for example, holds two reals and four spare bytes and is refused here.
        std::string text = "KORA_Device_Danvik_Kelpa_Algorithms_InstIo::ReadBlockDoubles(): block of ";
        AppendInteger(text, length);
        text += " bytes is no whole number of 8-byte reals";
        throw BlockError(text);
    }
    values.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t bits = 0;
        // The bytes come least significant first, so byte 7 ends up on top: 00 00 00 00 00 00 F0
        // 3F becomes 0x3FF0000000000000, which is 1.0. Shifting makes this independent of the
        // host's byte order.
        for (int b = 7; b >= 0; --b)
            bits = (bits << 8) | bytes[i * 8 + static_cast<std::size_t>(b)];
        std::memcpy(&values[i], &bits, sizeof bits);
    }
    return count;
}

// True only for an answer that begins with '1'; a time-out gives false.
bool OpcQuery(double waitSeconds) {
    const std::string answer = Query("*OPC?", 64, waitSeconds);
    return !answer.empty() && answer[0] == '1';
}

// Polls the condition register until the masked bits match, the limit passes or the connection
// drops. All three return the last value, so the caller has to test the mask itself. An unreadable
// answer counts as 0, with all bits clear.
int WaitOperationCondition(int mask, bool waitForSet, int intervalMs, int limitMs) {
    kora::instrument::Stopwatch watch;
    watch.Start();
    int value = 0;
    for (;;) {
        value = std::atoi(Query("STAT:OPER:COND?", 64, 0).c_str());
        // With several bits in the mask, one of them being on is enough: mask 48 and value 16
        // count as set.
        const bool set = (mask & value) != 0;
        if (set == waitForSet || ConnectionLost())
            return value;
        watch.Stop();
        if (watch.Elapsed() > limitMs * 0.001)
            return value;
        kora::win32::Sleep(static_cast<unsigned>(intervalMs));
    }
}

// One hundredth of the limit, kept within 50 and 200 ms: a limit of 2000 gives 50, 10000 gives 100
// and 25000 gives 200.
int FetchPollInterval(int limitMs) {
    return std::clamp(limitMs / 100, 50, 200);
}

// Waits for the measurement to end, then fetches the list and parses it into
// AnalyzerList().m_Results. fetchSeconds is written only when the fetch and parse ran through. In
// binary format a BlockError can leave this function.
bool FetchListSequence(int limitMs, double fetchWaitSeconds, double& fetchSeconds) {
    constexpr int kMeasuring = 48;
    if (Handle() == 0)
        return false;
    const int condition = WaitOperationCondition(kMeasuring, false, FetchPollInterval(limitMs), limitMs);
    // A condition read over a lost connection says nothing of the list.
    if (ConnectionLost())
        return false;
    // Still busy at the limit: the list is not asked for, and the equipment is cleared.
    if ((condition & kMeasuring) != 0) {
        Manager::Equipment_Clear(Handle());
        return false;
    }
    kora::instrument::Stopwatch watch;
    watch.Start();
    KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile& list = AnalyzerList();
    bool parsed = false;
    if (g_BinaryFormat) {
        // Static so that its capacity is reused by the next fetch; two threads must not run this
        // at once.
        static std::vector<double> reals;
        ReadBlockDoubles("FETC:LSEQ?", reals, fetchWaitSeconds);
        parsed = list.m_Results.ParseResultsReals(std::span<const double>(reals.data(), reals.size()));
    } else {
        const std::string text = Query("FETC:LSEQ?", kMaxTextAnswer, fetchWaitSeconds);
        parsed = list.m_Results.ParseResultsText(text);
    }
    watch.Stop();
    fetchSeconds = watch.Elapsed();
    return parsed;
}

// Takes one entry off the tester's error queue. An answer starting with "+0," means no error and
// becomes empty, and so does a missing answer.
std::string SystemErrorQuery() {
    const std::string answer = Query("SYST:ERR?", 512, 10);
    return answer.rfind("+0,", 0) == 0 ? std::string() : answer;
}

std::vector<std::string> SystemErrorList() {
    std::vector<std::string> errors;
    // The bound ends the loop even if the tester keeps answering with errors.
    for (int i = 0; i < kMaxErrorEntries; ++i) {
        std::string error = SystemErrorQuery();
        if (error.empty())
            break;
        errors.push_back(std::move(error));
    }
    return errors;
}

// Fills values to exactly capacity entries and returns how many are real. Three numbers for a
// capacity of 13 return 3 and leave 9.91e37, the SCPI not-a-number, in slots 3 to 12. Callers must
// judge by the count, not by values.size().
std::size_t QueryDoubles(const std::string& query, std::size_t capacity, std::vector<double>& values) {
    std::vector<double> numbers;
    if (g_BinaryFormat) {
        ReadBlockDoubles(query, numbers, 0);
    } else {
        // Each piece whole and in the C locale; the numbers end at the first
        // piece that is none, so the count never takes in a garbled value.
        const std::string answer = Query(query, 1024, 0);
        const std::string_view text(answer);
        for (std::size_t start = 0;;) {
            const std::size_t comma = text.find(',', start);
            double value = 0.0;
            // Without a further comma the length npos - start is huge and substr clips it to the
            // end of the text. "1.5,2,x,4" yields 1.5 and 2, then stops.
            if (!kora::instrument::ReadNumber(text.substr(start, comma - start), value))
                break;
            numbers.push_back(value);
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    }
    const std::size_t count = std::min(numbers.size(), capacity);
    values.assign(capacity, 9.91e37);
    std::copy_n(numbers.begin(), count, values.begin());
    return count;
}

// The leading *CLS also empties the tester's error queue, so errors of interest have to be read
// before this call.
std::string OptionListQuery() {
    return Query("*CLS;SYST:LIC:EXT:LIST?", 2048, 0);
}

std::string ArbCatalogQuery() {
    return Query("SOUR:RAD:ARB:FCAT?", 1024, 5);
}

void ArbWaveformSelect(const std::string& name) {
    // After the semicolon the colon returns to the root of the command tree; without it the second
    // path would be taken relative to the first.
    Write("SOUR:RAD:ARB 0;:SOUR:RAD:ARB:WAV '" + name + "'\n");
    // The result is dropped, so returning does not prove the selection; ArbWaveformIsSelected
    // does.
    OpcQuery(10);
}

// Compares the last non-empty piece of the answer, split at quotes and newlines, with the name,
// ignoring case.
bool ArbWaveformIsSelected(const std::string& name) {
    const std::string answer = Query("SOUR:RAD:ARB:WAV?", 1024, 2);
    std::string last, piece;
    // The added newline closes the final piece when the answer has neither a quote nor a newline
    // at its end.
    for (const char c : answer + '\n') {
        if (c == '\n' || c == '"') {
            if (!piece.empty())
                last = piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (last.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(last[i])) !=
            std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

void InstrumentModeSelect() {
    // SEQAN comes last and so stays selected. The *OPC? in each message makes the answer wait for
    // the mode change.
    for (const char* mode : {"NR5G", "SEQAN"})
        Query(std::string("INST ") + mode + ";*OPC?;INST?", 256, 20);
}

bool ListSequenceArm(double waitSeconds) {
    const std::string answer = Query("INIT:LSEQ:ARM?", 64, waitSeconds);
    return !answer.empty() && answer[0] == '1';
}

namespace {

// The error part of a command followed by ":SYST:ERR?" (empty for "+0,").
std::string ErrorAnswer(const std::string& command) {
    // The command and the error query travel in one message. No answer within 2 seconds also comes
    // back as an empty string.
    const std::string answer = Query(command, 512, 2);
    return answer.rfind("+0,", 0) == 0 || answer.rfind("0,", 0) == 0 ? std::string() : answer;
}

}  // namespace

std::string SourceListTrigger() {
    return ErrorAnswer("SOUR:LIST:TRIG;:SYST:ERR?");
}

std::string AnalyzerListInit() {
    return ErrorAnswer("INIT;:SYST:ERR?");
}

bool BinaryFormat() {
    return g_BinaryFormat;
}

// Sends nothing to the tester; its own format has to be set to match, or answers are parsed
// wrongly.
void SetBinaryFormat(bool binary) {
    g_BinaryFormat = binary;
}

// Works on the text alone, without talking to the tester. "Danvik
// Technologies,KX3517C,SN1,A.12.70" sets verlo, verloMpad and valid, and its firmware counts as
// 1270 against 1263, so firmwareOk is true.
Identity CheckIdentity(const std::string& answer, bool previousKx2861a) {
    Identity identity;
    identity.text = answer;
    // An unknown maker leaves this flag as it was; with a known maker it follows the model alone.
    identity.kx2861a = previousKx2861a;
    std::size_t position = 0;
    for (const char* maker : {"Penrow Technologies", "Danvik Technologies"}) {
        if (answer.compare(0, std::strlen(maker), maker) == 0) {
            position = std::strlen(maker);
            break;
        }
    }
    if (position == 0)
        return identity;
    identity.kx2861a = false;
    if (position < answer.size() && answer[position] == ',')
        ++position;
    const std::string model = answer.substr(position);
    const auto is = [&](const char* name) { return model.compare(0, std::strlen(name), name) == 0; };
    if (is("KX3520A"))
        identity.tarso = true;
    else if (is("KX2861A"))
        identity.kx2861a = true;
    else if (is("KX3517C"))
        identity.verloMpad = identity.verlo = true;
    else if (is("KX3517A") || is("KX3517B"))
        identity.verlo = true;
    if (!identity.tarso && !identity.kx2861a && !identity.verlo)
        return identity;
    identity.valid = true;
    // Model, serial number, then the firmware field.
    const std::size_t serial = model.find(',');
    const std::size_t firmwareStart =
        serial == std::string::npos ? std::string::npos : model.find(',', serial + 1);
    // A known model without a firmware field stays valid, with firmwareOk at its default.
    if (firmwareStart == std::string::npos)
        return identity;
    const std::string firmware = model.substr(firmwareStart + 1);
    const std::string minimum = identity.tarso ? "E.14.13" : "A.12.63";
    if (firmware.empty())
        return identity;
    // A different leading letter decides alone: "B.01.00" passes a minimum of "A.12.63" whatever
    // its digits.
    if (firmware[0] != minimum[0]) {
        identity.firmwareOk = firmware[0] > minimum[0];
        return identity;
    }
    // Reads the numbers at fixed places, index 2 and index 5, so the major number must have two
    // digits. "E.14.13" gives 14 * 100 + 13 = 1413.
    const auto count = [](const std::string& text) {
        const int major = text.size() > 2 ? std::atoi(text.c_str() + 2) : 0;
        const int minor = text.size() > 5 ? std::atoi(text.c_str() + 5) : 0;
        return major * 100 + minor;
    };
    identity.firmwareOk = count(firmware) >= count(minimum);
    return identity;
}

bool IdentityCheck() {
    // The old flag is passed in before the stored identity is replaced.
    g_Identity = CheckIdentity(Query("*IDN?", 128, 0), g_Identity.kx2861a);
    return g_Identity.valid;
}

const Identity& CurrentIdentity() {
    return g_Identity;
}

// Must name the same minimums as CheckIdentity, which compares against its own copies.
const char* RequiredFirmware() {
    return g_Identity.tarso ? "E.14.13" : "A.12.63";
}

}  // namespace kelpa::io
