/*
 * Simulates a handset's request and answer behaviour in memory, with a transcript of the traffic
 * and a text format for scripted answers. A request passes through HandleRequest, which logs it
 * and then looks for an answer in the scripts, next in the responders and last in the built-in
 * command table. Armed faults can silence, replace, delay, split or precede that answer before it
 * is logged and returned. Model state is shared under one recursive mutex, while the transcript
 * has its own lock, so logging works with or without the model lock held. Mode changes can be
 * delayed; they take effect when the mode is next settled against the clock, not through a timer.
 */
#include "kora_sim/handset_model.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace kora::sim {
namespace {

// Indexed by equipment id. Mask sizes derive from these values by rounding up to whole bytes: 4095
// gives (4095 + 7) / 8 = 512 bytes, 255 gives 32, and 0 gives an empty mask.
constexpr std::uint32_t kLastItems[16] = {0, 4095, 1023, 511, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Status word sent when an item read names an item absent from m_Nv; the data area is then all
// zeros.
constexpr std::uint8_t kStatusNotActive = 5;

// Writes exactly width bytes: short text is padded with zeros and long text is cut. Text that
// fills the field, such as "SIMHS001" in 8 bytes, gets no terminator, so a reader must go by
// width.
void PutText(Bytes& b, const char* text, std::size_t width) {
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < width; ++i)
        b.push_back(i < n ? static_cast<std::uint8_t>(text[i]) : 0);
}
// The size test comes first, so a request shorter than the prefix simply fails to match and is not
// read past its end.
bool StartsWith(const Bytes& b, std::initializer_list<std::uint8_t> prefix) {
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
}

std::vector<OutPacket> One(Bytes payload) {
    OutPacket packet;
    packet.payload = std::move(payload);
    return {packet};
}

// The width has to be set for each byte because a stream drops it after one output. The conversion
// to int makes the stream print a number and not a character, so 5 becomes "05".
std::string Hex(const Bytes& bytes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out << (i ? " " : "") << std::uppercase << std::hex << std::setw(2) << std::setfill('0')
            << int{bytes[i]};
    return out.str();
}

const char* KindName(TranscriptEntry::Kind kind) {
    switch (kind) {
        case TranscriptEntry::Kind::Request:
            return "request";
        case TranscriptEntry::Kind::AtCommand:
            return "at";
        case TranscriptEntry::Kind::Answer:
            return "answer";
        case TranscriptEntry::Kind::Unsolicited:
            return "unsolicited";
        case TranscriptEntry::Kind::FramingError:
            return "framing-error";
        case TranscriptEntry::Kind::Note:
            return "note";
    }
    // Reached only for a value outside the enumeration. With no default case above, compilers can
    // warn when a new kind lacks a name.
    return "?";
}

bool ParseHexByte(const std::string& token, int& value) {
    if (token == "??") {
        value = -1;
        return true;
    }
    // Both characters are checked before std::stoi runs, so it cannot throw here and forms such as
    // "0x" or "+5" are refused. The casts matter because isxdigit is undefined for negative char
    // values.
    if (token.size() != 2 || !std::isxdigit(static_cast<unsigned char>(token[0])) ||
        !std::isxdigit(static_cast<unsigned char>(token[1]))) {
        return false;
    }
    value = std::stoi(token, nullptr, 16);
    return true;
}

// Carriage return counts as blank, so scripts with CRLF line ends parse like those with LF. Text
// made only of blanks gives an empty string.
std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Transcript

void Transcript::Add(TranscriptEntry entry) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Entries.push_back(std::move(entry));
}

// Returns a copy, so the caller can walk it while other threads go on adding entries.
std::vector<TranscriptEntry> Transcript::Entries() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Entries;
}

std::vector<TranscriptEntry> Transcript::OfKind(TranscriptEntry::Kind kind) const {
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<TranscriptEntry> found;
    for (const auto& entry : m_Entries) {
        if (entry.kind == kind)
            found.push_back(entry);
    }
    return found;
}

// Takes no lock itself: OfKind locks the same non-recursive mutex, and locking it twice on one
// thread would hang.
std::vector<Bytes> Transcript::Requests() const {
    std::vector<Bytes> requests;
    for (const auto& entry : OfKind(TranscriptEntry::Kind::Request))
        requests.push_back(entry.bytes);
    return requests;
}

void Transcript::Clear() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Entries.clear();
}

// Works on the snapshot from Entries, so a slow stream does not hold up threads that add entries.
// A line reads like "120 request 7C 00", with " # text" appended when the entry has text.
void Transcript::Write(std::ostream& out) const {
    for (const auto& entry : Entries()) {
        out << entry.timeMs << ' ' << KindName(entry.kind) << ' ' << Hex(entry.bytes);
        if (!entry.text.empty())
            out << " # " << entry.text;
        out << '\n';
    }
}

// ---------------------------------------------------------------------------
// Patterns and scripts

bool RequestPattern::Matches(const Bytes& request) const {
    if (request.size() < bytes.size() || (exact && request.size() != bytes.size()))
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] >= 0 && request[i] != bytes[i])
            return false;
    }
    return true;
}

bool ParseScript(const std::string& text, std::vector<ScriptRule>& rules, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the script text.
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto arrow = line.find("=>");
        if (arrow == std::string::npos) {
            error = "line " + std::to_string(number) + ": no \"=>\"";
            return false;
        }
        ScriptRule rule;
        std::istringstream pattern(line.substr(0, arrow));
        std::string token;
        while (pattern >> token) {
            // "$" ends the pattern and demands equal length. A byte after it is an error, which
            // the exact test below catches.
            if (token == "$") {
                rule.pattern.exact = true;
                continue;
            }
            int value = 0;
            if (rule.pattern.exact || !ParseHexByte(token, value)) {
                error = "line " + std::to_string(number) + ": bad pattern byte \"" + token + "\"";
                return false;
            }
            rule.pattern.bytes.push_back(value);
        }
        std::istringstream answers(line.substr(arrow + 2));
        std::string answer;
        while (std::getline(answers, answer, ';')) {
            std::istringstream tokens(answer);
            OutPacket packet;
            bool nothing = false;
            while (tokens >> token) {
                // "-" drops the whole packet, even if bytes stand beside it. A rule whose only
                // answer is "-" keeps an empty answer list, so a matching request is met with
                // silence and does not fall through to later handlers.
                if (token == "-") {
                    nothing = true;
                    continue;
                }
                // The delay may stand anywhere among the packet's bytes; if several are given, the
                // last one wins. A bare "+" makes std::stoul throw, which is reported as a bad
                // delay.
                if (token[0] == '+') {
                    try {
                        packet.delayMs = static_cast<std::uint32_t>(std::stoul(token.substr(1)));
                    } catch (...) {
                        error = "line " + std::to_string(number) + ": bad delay \"" + token + "\"";
                        return false;
                    }
                    continue;
                }
                int value = 0;
                if (!ParseHexByte(token, value) || value < 0) {
                    error = "line " + std::to_string(number) + ": bad answer byte \"" + token + "\"";
                    return false;
                }
                packet.payload.push_back(static_cast<std::uint8_t>(value));
            }
            // Packets without bytes are dropped, so a trailing semicolon adds nothing.
            if (!nothing && !packet.payload.empty())
                rule.answers.push_back(packet);
        }
        rules.push_back(std::move(rule));
    }
    return true;
}

// ---------------------------------------------------------------------------
// HandsetModel

HandsetModel::HandsetModel(std::shared_ptr<SimClock> clock) : m_Clock(std::move(clock)) {
    // Stored low byte first, the same layout SetEsn writes, so these bytes stand for 0x8A5C3E21.
    m_Nv[0] = {0x21, 0x3E, 0x5C, 0x8A};  // the ESN
}

void HandsetModel::Record(TranscriptEntry::Kind kind, const Bytes& bytes, const std::string& text) {
    m_Transcript.Add({kind, m_Clock->NowMs(), bytes, text});
}

// A refusal is the code followed by the whole request, which lets the host see what was refused.
// The built-in handlers use 0x13 for an unknown command, 0x14 for an equipment id out of range and
// 0x15 for a request that is too short.
Bytes HandsetModel::Negative(std::uint8_t code, const Bytes& request) {
    Bytes answer{code};
    answer.insert(answer.end(), request.begin(), request.end());
    return answer;
}

void HandsetModel::SetUnsolicitedOutput(UnsolicitedOutput output) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Output = std::move(output);
}

void HandsetModel::InjectUnsolicited(OutPacket packet) {
    InjectUnsolicited(std::vector<OutPacket>{std::move(packet)});
}

// The packets are logged even when no output is set, so a test can still find them in the
// transcript.
void HandsetModel::InjectUnsolicited(std::vector<OutPacket> packets) {
    UnsolicitedOutput output;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        // The callback is copied under the lock and called after it is released. A callback that
        // blocks or waits for another thread using the model therefore does not hold up the model.
        output = m_Output;
    }
    for (const auto& packet : packets)
        Record(TranscriptEntry::Kind::Unsolicited, packet.payload);
    if (output)
        output(packets);
}

void HandsetModel::AddResponder(std::string name, Responder responder) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Responders.emplace_back(std::move(name), std::move(responder));
}

void HandsetModel::AddScript(ScriptRule rule) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Scripts.push_back(std::move(rule));
}

void HandsetModel::NoteFramingError(const std::string& error, const Bytes& bytes) {
    Record(TranscriptEntry::Kind::FramingError, bytes, error);
}

// Applies a delayed mode switch once its time has come. It must run with m_Lock held and before
// m_Mode is read or a new switch is set up; otherwise a switch already due would be missed or
// overwritten.
void HandsetModel::SettleMode() {
    if (m_PendingMode && m_Clock->NowMs() >= m_PendingAtMs) {
        m_Mode = *m_PendingMode;
        m_PendingMode.reset();
    }
}

std::uint8_t HandsetModel::OperatingMode() {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    SettleMode();
    return m_Mode;
}

// Takes effect at once and drops a waiting switch, which would otherwise replace this mode later.
void HandsetModel::SetOperatingMode(std::uint8_t mode) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Mode = mode;
    m_PendingMode.reset();
}

// Applies to later mode requests; a switch already waiting keeps the time computed when it was
// requested.
void HandsetModel::SetModeSwitchDelayMs(std::uint32_t delayMs) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_ModeSwitchDelayMs = delayMs;
}

void HandsetModel::SetReplyDelayMs(std::uint32_t delayMs) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_ReplyDelayMs = delayMs;
}

void HandsetModel::SetVersionPadding(std::size_t bytes) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_VersionPadding = bytes;
}

void HandsetModel::SetEsn(std::uint32_t esn) {
    Bytes data;
    PutLe32(data, esn);
    SetNvItem(0, data);
}

void HandsetModel::SetNvItem(std::uint16_t item, const Bytes& data) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Nv[item] = data;
}

// An absent item gives nullopt, which differs from an item stored with no data.
std::optional<Bytes> HandsetModel::NvItem(std::uint16_t item) const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const auto found = m_Nv.find(item);
    if (found == m_Nv.end())
        return std::nullopt;
    return found->second;
}

std::optional<Bytes> HandsetModel::EfsFile(const std::string& path) const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const auto found = m_Efs.find(path);
    if (found == m_Efs.end())
        return std::nullopt;
    return found->second;
}

// Returns the mask as stored, which may be shorter than the equipment's full size. The read
// request in LogConfiguration pads it with zeros instead.
Bytes HandsetModel::LogMask(std::uint32_t equipmentId) const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const auto found = m_LogMasks.find(equipmentId);
    return found == m_LogMasks.end() ? Bytes{} : found->second;
}

bool HandsetModel::IsFtmLogEnabled(std::uint16_t logCode) const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_FtmLogs.count(logCode) != 0;
}

std::size_t HandsetModel::RequestCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Requests;
}

void HandsetModel::FaultSilence(int count) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Silence.count = count;
}
// The code and the count are set under one lock, so a request on another thread cannot see the new
// count with the old code.
void HandsetModel::FaultNegativeAnswer(std::uint8_t code, int count) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_NegativeCode = code;
    m_Negative.count = count;
}
void HandsetModel::FaultWrongFirstByteFirst(int count) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_WrongFirst.count = count;
}
void HandsetModel::FaultGarbageBeforeAnswer(const Bytes& garbage, int count) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_GarbageBytes = garbage;
    m_Garbage.count = count;
}
// Shares its bytes and count with FaultGarbageBeforeAnswer, so whichever of the two was called
// last applies.
void HandsetModel::FaultZeroBurstBeforeAnswer(std::size_t zeros, int count) {
    FaultGarbageBeforeAnswer(Bytes(zeros, 0x00), count);
}
void HandsetModel::FaultBadFcs(int count) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_BadFcs.count = count;
}
void HandsetModel::FaultSplitAnswer(std::size_t splitAt, std::uint32_t gapMs, int count) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_SplitAt = splitAt;
    m_SplitGapMs = gapMs;
    m_Split.count = count;
}
void HandsetModel::FaultSlowReply(std::uint32_t extraDelayMs, int count) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_SlowMs = extraDelayMs;
    m_Slow.count = count;
}
void HandsetModel::FaultRefuseFtmMode(int count) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_RefuseFtm.count = count;
}
// Resets the counts but keeps the parameters, such as the split position, and the general reply
// delay. A new fault must be added to this list, or it would survive the reset.
void HandsetModel::ClearFaults() {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (Fault* fault :
         {&m_Silence, &m_Negative, &m_WrongFirst, &m_Garbage, &m_BadFcs, &m_Split, &m_Slow, &m_RefuseFtm}) {
        fault->count = 0;
    }
}

// AT commands heed only the silence fault and the reply delay, and they do not add to
// RequestCount. The line is compared whole, including its closing carriage return; any other text
// gets ERROR.
std::vector<OutPacket> HandsetModel::HandleAtCommand(const std::string& line) {
    Record(TranscriptEntry::Kind::AtCommand, Bytes(line.begin(), line.end()));
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_Silence.Take())
        return {};
    OutPacket answer;
    // Marks the text as raw, setting it apart from the packets that answer binary requests.
    answer.raw = true;
    const std::string text = line == "AT$VNDMG\r" ? "\r\nOK\r\n" : "\r\nERROR\r\n";
    answer.payload.assign(text.begin(), text.end());
    answer.delayMs = m_ReplyDelayMs;
    Record(TranscriptEntry::Kind::Answer, answer.payload);
    return {answer};
}

std::vector<OutPacket> HandsetModel::HandleRequest(const Bytes& request) {
    Record(TranscriptEntry::Kind::Request, request);
    std::vector<OutPacket> packets;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        ++m_Requests;
        // A silenced request has already been logged and counted, so tests can still see that it
        // arrived. Scripts and responders are not consulted, and a script with a limited number of
        // uses keeps them.
        if (m_Silence.Take())
            return {};
        if (m_Negative.Take()) {
            packets = One(Negative(m_NegativeCode, request));
        } else {
            packets = Answer(request);
        }
        // The faults below are consulted only when there is a packet to alter, so a request
        // answered with silence leaves them armed.
        if (!packets.empty()) {
            // Checksum and split faults go on the first real packet. This reference must not be
            // used after the insert below, which can move the vector's elements.
            OutPacket& answer = packets.front();
            if (m_BadFcs.Take())
                answer.badFcs = true;
            if (m_Split.Take()) {
                answer.splitAt = m_SplitAt;
                answer.splitGapMs = m_SplitGapMs;
            }
            // Added on top of each packet's own delay. With a reply delay of 20, a slow fault of
            // 100 and a script delay of 50, the packet gets 170.
            const std::uint32_t extra = m_ReplyDelayMs + (m_Slow.Take() ? m_SlowMs : 0);
            for (auto& packet : packets)
                packet.delayMs += extra;
            std::vector<OutPacket> before;
            if (m_Garbage.Take()) {
                OutPacket garbage;
                garbage.raw = true;
                garbage.payload = m_GarbageBytes;
                // The closing 0x7E is the HDLC flag byte; it separates the garbage from the answer
                // that follows, so the two are not read as one frame.
                garbage.payload.push_back(0x7E);
                garbage.delayMs = answer.delayMs;
                before.push_back(garbage);
            }
            if (m_WrongFirst.Take()) {
                OutPacket wrong;
                // Picks a first byte that differs from the request's: normally 0x77, but 0x76 when
                // the request itself starts with 0x77.
                const std::uint8_t first = request.empty() || request[0] != 0x77 ? 0x77 : 0x76;
                wrong.payload = {first, 0x00, 0x01};
                wrong.delayMs = answer.delayMs;
                before.push_back(wrong);
            }
            // Garbage goes first, then the wrong packet, then the real answer. Both extras carry
            // the first answer's full delay, so they arrive with it and not ahead of it.
            packets.insert(packets.begin(), before.begin(), before.end());
        }
    }
    for (const auto& packet : packets)
        Record(TranscriptEntry::Kind::Answer, packet.payload);
    return packets;
}

// Gives the plain answer without faults, reply delay, logging or counting, though it still uses up
// limited scripts and can change state. A responder may call it, as the mutex is recursive, but
// passing on a request that the same responder handles the same way would recurse without end.
std::vector<OutPacket> HandsetModel::AnswerOf(const Bytes& request) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return Answer(request);
}

void HandsetModel::Note(const std::string& text, const Bytes& bytes) {
    Record(TranscriptEntry::Kind::Note, bytes, text);
}

// The first source that answers wins, and an empty packet list counts as an answer. Needs m_Lock
// held, because it changes script counters and handset state.
std::vector<OutPacket> HandsetModel::Answer(const Bytes& request) {
    for (auto rule = m_Scripts.begin(); rule != m_Scripts.end(); ++rule) {
        // A count of 0 means the rule is used up, a positive count drops by one per match, and a
        // negative count never runs out. Rules are tried in the order added, so a limited rule
        // placed before an unlimited one answers first and then gives way.
        if (rule->remaining == 0 || !rule->pattern.Matches(request))
            continue;
        if (rule->remaining > 0)
            --rule->remaining;
        return rule->answers;
    }
    // Walks backwards so that the newest responder can override older ones. One that returns no
    // value passes the request on.
    for (auto entry = m_Responders.rbegin(); entry != m_Responders.rend(); ++entry) {
        if (auto answer = entry->second(request, *this))
            return *answer;
    }
    return BuiltIn(request);
}

// Chooses by the first byte, and for some commands by the bytes after it. A case that breaks out
// of the switch ends in the 0x13 refusal at the bottom.
std::vector<OutPacket> HandsetModel::BuiltIn(const Bytes& request) {
    if (request.empty())
        return One(Negative(0x13, request));
    switch (request[0]) {
        case 0x00: {
            Bytes answer{0x00};
            PutText(answer, "Jan 02 2024", 11);
            PutText(answer, "10:20:30", 8);
            PutText(answer, "Jan 02 2024", 11);
            PutText(answer, "10:20:30", 8);
            PutText(answer, "SIMHS001", 8);
            answer.push_back(0x2A);
            answer.push_back(6);
            answer.push_back(0x99);
            PutLe16(answer, 0x0123);
            answer.push_back(2);
            answer.push_back(1);
            answer.push_back(0);
            // The fields above come to 55 bytes, so a padding of 10 gives a 65-byte answer.
            answer.insert(answer.end(), m_VersionPadding, 0);
            return One(answer);
        }
        case 0x7C: {
            Bytes answer{0x7C, 0, 0, 0};
            PutLe32(answer, 0x00010002);
            PutLe32(answer, 0x0000C0DE);
            for (const char* text : {"SIM.HS.1.0.0", "KORA-SIM-HANDSET"})
                answer.insert(answer.end(), text, text + std::strlen(text) + 1);
            return One(answer);
        }
        case 0x7B:
            return One(request);
        case 0x29:
            return ModeControl(request);
        case 0x7D:
            if (request.size() >= 2 && request[1] == 0x04) {
                if (request.size() < 12)
                    return One(Negative(0x15, request));
                return One(request);
            }
            break;
        case 0x73:
            return LogConfiguration(request);
        // The layout is command, two-byte item number, data area and two-byte status, so the area
        // is the request size minus 5. The answer keeps the request's size: 133 bytes leave 128
        // for data. Longer stored data is cut to the area and shorter data is padded with zeros.
        case 0x26: {
            if (request.size() < 5)
                return One(Negative(0x15, request));
            const std::uint16_t item = GetLe16(request, 1);
            Bytes answer(request.begin(), request.begin() + 3);
            const std::size_t area = request.size() - 5;
            const auto found = m_Nv.find(item);
            Bytes data(area, 0);
            if (found != m_Nv.end())
                std::copy_n(found->second.begin(), std::min(area, found->second.size()), data.begin());
            answer.insert(answer.end(), data.begin(), data.end());
            PutLe16(answer, found != m_Nv.end() ? 0 : kStatusNotActive);
            return One(answer);
        }
        case 0x4B:
            if (StartsWith(request, {0x4B, 0x0F, 0x00, 0x00})) {
                // Settled first so that the reported mode includes a delayed switch that has come
                // due.
                SettleMode();
                Bytes answer{0x4B, 0x0F, 0x00, 0x00};
                PutLe32(answer, 0);
                answer.push_back(m_Mode);
                answer.push_back(0);
                PutLe16(answer, 0);
                return One(answer);
            }
            if (StartsWith(request, {0x4B, 0x12, 0x5D, 0x00}))
                return One(request);
            if (StartsWith(request, {0x4B, 0x30, 0x02, 0x00})) {
                // Ten bytes are the 8 before the data plus the 2-byte status after it. At exactly
                // ten the item is stored empty; anything shorter would put the start of the data
                // range past its end.
                if (request.size() < 10)
                    return One(Negative(0x15, request));
                const std::uint16_t item = GetLe16(request, 4);
                m_Nv[item] = Bytes(request.begin() + 8, request.end() - 2);
                Bytes answer = request;
                answer[answer.size() - 2] = 0;
                answer[answer.size() - 1] = 0;
                return One(answer);
            }
            if (StartsWith(request, {0x4B, 0x13, 0x26, 0x00})) {
                Bytes answer{0x4B, 0x13, 0x26, 0x00};
                // Stays 22 unless every check below passes, so a malformed write stores nothing
                // and still gets a regular answer with an error field.
                std::uint32_t error = 22;
                if (request.size() >= 14) {
                    const std::size_t length = GetLe32(request, 4);
                    const std::size_t pathAt = 14 + length;
                    // The file data starts at 14 and the path follows it. With a length of 3, the
                    // path starts at 17 and runs up to the final zero byte, which is required and
                    // left out of the key. Testing length by itself as well guards against the sum
                    // wrapping where size_t has 32 bits.
                    if (length <= request.size() && pathAt < request.size() && request.back() == 0) {
                        const std::string path(request.begin() + static_cast<long>(pathAt),
                                               request.end() - 1);
                        m_Efs[path] =
                            Bytes(request.begin() + 14, request.begin() + static_cast<long>(pathAt));
                        error = 0;
                    }
                }
                PutLe32(answer, error);
                return One(answer);
            }
            if (StartsWith(request, {0x4B, 0x0B, 0x09, 0x00})) {
                if (request.size() < 12)
                    return One(Negative(0x15, request));
                const std::uint16_t operation = GetLe16(request, 4);
                const std::uint16_t code = GetLe16(request, 10);
                // Operation 0 enables the code and 1 disables it. Other operations change nothing
                // but are echoed just the same.
                if (operation == 0)
                    m_FtmLogs.insert(code);
                else if (operation == 1)
                    m_FtmLogs.erase(code);
                return One(request);
            }
            break;
        default:
            break;
    }
    return One(Negative(0x13, request));
}

// The answer is an echo whether the mode was accepted, unknown or refused by a fault. A host
// learns the real outcome only by asking for the mode, and with a switch delay it sees the old
// mode until the time is up.
std::vector<OutPacket> HandsetModel::ModeControl(const Bytes& request) {
    if (request.size() < 3)
        return One(Negative(0x15, request));
    const std::uint16_t mode = GetLe16(request, 1);
    std::optional<std::uint8_t> target;
    switch (mode) {
        case 0:
        case 1:
            target = kModeOffline;
            break;
        case 3:
            target = kModeFtm;
            break;
        case 4:
            target = kModeOnline;
            break;
        case 5:
            target = kModeLowPower;
            break;
        default:
            break;
    }
    // The order of the tests matters: the refusal fault is consulted only for a request to enter
    // kModeFtm, so other mode requests do not use it up.
    if (target && !(*target == kModeFtm && m_RefuseFtm.Take())) {
        SettleMode();
        if (m_ModeSwitchDelayMs == 0) {
            m_Mode = *target;
            m_PendingMode.reset();
        } else {
            // A newer request replaces a switch still waiting. With a delay of 200, a request at
            // 1000 shows from 1200 on.
            m_PendingMode = target;
            m_PendingAtMs = m_Clock->NowMs() + m_ModeSwitchDelayMs;
        }
    }
    return One(request);
}

// Answers start with the request's first 8 bytes and a zero status word. Refusals are built from
// the request alone and discard that start.
std::vector<OutPacket> HandsetModel::LogConfiguration(const Bytes& request) {
    if (request.size() < 8)
        return One(Negative(0x15, request));
    const std::uint32_t operation = GetLe32(request, 4);
    Bytes answer(request.begin(), request.begin() + 8);
    PutLe32(answer, 0);
    switch (operation) {
        case 1:
            for (std::uint32_t last : kLastItems)
                PutLe32(answer, last);
            return One(answer);
        case 3: {
            if (request.size() < 16)
                return One(Negative(0x15, request));
            const std::uint32_t equipment = GetLe32(request, 8);
            // Keeps the id inside the 16 entries of kLastItems, which is indexed next.
            if (equipment >= 16)
                return One(Negative(0x14, request));
            const std::size_t room = (kLastItems[equipment] + 7) / 8;
            Bytes mask(request.begin() + 16, request.end());
            // Cuts a mask that is too long but does not extend a short one. For equipment 3, 40
            // mask bytes become 64-byte-limited and stay 40, while 70 become 64. The new mask
            // replaces the old one completely.
            mask.resize(std::min(mask.size(), room));
            m_LogMasks[equipment] = mask;
            PutLe32(answer, equipment);
            PutLe32(answer, kLastItems[equipment]);
            answer.insert(answer.end(), mask.begin(), mask.end());
            return One(answer);
        }
        case 4: {
            if (request.size() < 12)
                return One(Negative(0x15, request));
            const std::uint32_t equipment = GetLe32(request, 8);
            if (equipment >= 16)
                return One(Negative(0x14, request));
            const std::size_t room = (kLastItems[equipment] + 7) / 8;
            Bytes mask = m_LogMasks[equipment];
            // Pads to the full size, so equipment that was never configured reads back as all
            // zeros.
            mask.resize(room, 0);
            PutLe32(answer, equipment);
            PutLe32(answer, kLastItems[equipment]);
            answer.insert(answer.end(), mask.begin(), mask.end());
            return One(answer);
        }
        default:
            return One(Negative(0x13, request));
    }
}

// ---------------------------------------------------------------------------
// Unsolicited packets

Bytes HandsetModel::DebugMessage(const std::vector<std::uint32_t>& arguments, const std::string& format,
                                 const std::string& file, std::uint16_t line, std::uint16_t subsystem,
                                 std::uint32_t mask) {
    // The argument count has one byte, so more than 255 arguments would no longer match it. The
    // fixed part is 20 bytes long; the arguments follow, then the format and file strings, each
    // closed by a zero.
    Bytes packet{0x79, 0, static_cast<std::uint8_t>(arguments.size()), 0};
    packet.insert(packet.end(), 8, 0);
    PutLe16(packet, line);
    PutLe16(packet, subsystem);
    PutLe32(packet, mask);
    for (std::uint32_t argument : arguments)
        PutLe32(packet, argument);
    packet.insert(packet.end(), format.begin(), format.end());
    packet.push_back(0);
    packet.insert(packet.end(), file.begin(), file.end());
    packet.push_back(0);
    return packet;
}

// Packs the header as a 12-bit id, the size kind in bits 13 and 14, and the top bit set. Payloads
// of 0 to 2 bytes are described by the kind alone; longer ones use kind 3 and an extra length
// byte, which holds at most 255. Id 0x123 with one payload byte gives 0x0123 | 0x2000 | 0x8000 =
// 0xA123.
Bytes HandsetModel::Event(std::uint16_t id, const Bytes& payload) {
    std::uint16_t kind = payload.size() <= 2 ? static_cast<std::uint16_t>(payload.size()) : 3;
    const std::uint16_t header = static_cast<std::uint16_t>((id & 0x0FFF) | (kind << 13) | 0x8000);
    Bytes event;
    PutLe16(event, header);
    PutLe16(event, 0x1234);  // 2-byte time stamp
    if (kind == 3)
        event.push_back(static_cast<std::uint8_t>(payload.size()));
    event.insert(event.end(), payload.begin(), payload.end());
    return event;
}

// Joins events already built by Event. The 16-bit length counts the event bytes only, not the 3
// bytes in front.
Bytes HandsetModel::EventReport(const std::vector<Bytes>& events) {
    Bytes data;
    for (const auto& event : events)
        data.insert(data.end(), event.begin(), event.end());
    Bytes packet{0x60};
    PutLe16(packet, static_cast<std::uint16_t>(data.size()));
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

Bytes HandsetModel::LogPacket(std::uint16_t logCode, const Bytes& payload) {
    // The 12 covers the second length field, the log code and the two 32-bit words after it. A
    // 4-byte payload gives 16, and the whole packet is 4 bytes longer than that.
    const std::uint16_t length = static_cast<std::uint16_t>(12 + payload.size());
    Bytes packet{0x10, 0x00};
    PutLe16(packet, length);
    PutLe16(packet, length);
    PutLe16(packet, logCode);
    PutLe32(packet, 0x89ABCDEF);
    PutLe32(packet, 0x00000012);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// Puts an 8-byte header in front of a complete LogPacket, whose own command byte and lengths stay
// unchanged inside.
Bytes HandsetModel::WrappedLog(std::uint16_t logCode, const Bytes& payload) {
    Bytes packet{0x98, 0x01};
    PutLe16(packet, 0);
    PutLe32(packet, 0);
    const Bytes inner = LogPacket(logCode, payload);
    packet.insert(packet.end(), inner.begin(), inner.end());
    return packet;
}

Bytes HandsetModel::Message(const std::string& text) {
    Bytes packet{0x1F, 0x00, 0x00, 0x00};
    packet.insert(packet.end(), text.begin(), text.end());
    packet.push_back(0);
    return packet;
}

// Carries a hash where DebugMessage carries its strings. The arguments start at offset 24, and
// their count is again limited to one byte.
Bytes HandsetModel::PkrMessage(std::uint32_t hash, const std::vector<std::uint32_t>& arguments) {
    Bytes packet{0x92, 0x00, static_cast<std::uint8_t>(arguments.size()), 0x00};
    PutLe32(packet, 0x00ABCDEF);
    PutLe32(packet, 0x00000001);
    PutLe16(packet, 7);
    PutLe16(packet, 5);
    PutLe32(packet, 2);
    PutLe32(packet, hash);
    for (std::uint32_t argument : arguments)
        PutLe32(packet, argument);
    return packet;
}

}  // namespace kora::sim
