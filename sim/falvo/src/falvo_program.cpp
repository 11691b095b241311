/*
 * Turns the command line into the options and injected faults of the simulator, and holds the help
 * text that documents them. ParseProgramOptions walks the arguments once, taking a value from the
 * next argument where an option needs one, and writes the results straight into the caller's
 * ProgramOptions. The small readers accept a number only when it fills the whole text, so trailing
 * characters make an option fail instead of being dropped. Fault options that pick out lines pass
 * their selector through ParseLineRule, after SplitAssignment has cut off the part behind the
 * first '='. Parsing stops at the first bad argument with a message in `error`.
 */
#include "kora_sim/falvo_program.h"

#include <charconv>

#include "kora_sim/falvo_wire.h"

namespace kora::sim::falvo {

// Nothing ties this text to the parser, so an option, range or default changed in
// ParseProgramOptions has to be changed here by hand. The raw string literal lets the backslashes
// of the --reply escapes stand as typed.
const char* const kProgramUsage = R"(Usage: kora-sim-falvo [options]

Simulates a Falvo tester on 127.0.0.1: the SCPI dialogue over TCP (a command
ends at a line feed outside a "#<d><len>" block; only commands holding a '?'
get a reply line), one tester shared by every connection through tokens, and
one segment sequence with its results per connection.

Options:
  --port N                 listen on port N (default 0: the system chooses)
  --port-file FILE         write the port (and a line end) to FILE once
                           listening
  --model MODEL            falvo-5g (default), vornel-5g, vornel-m8w or
                           unsupported (an identity the stations refuse)
  --time-scale X           multiply every modelled wait by X (token requests,
                           delays, runs, reply pieces; default 1)
  --transcript-dir DIR     write connection-<n>.log when a connection closes
                           and tester.log (all connections) at the end
  --run-for-ms N           end after N ms (default: run until SIGINT/SIGTERM)
  --first-token N          the number the first token name maps to (default 5)
  --stored-string NAME     a stored string the tester holds at start
                           (repeatable)
  --missing-waveform PATH  remove a file such as /user/<name>.iqvsg from the
                           tester (repeatable)
  --ul-power DBM           the power every capture measures (default: its
                           reference level less the waveform headroom)
  --freq-error-hz HZ       the carrier frequency error measured (default 12.5)
  --run-ms MS              a run lasts MS (modelled) instead of its steps' sum

Faults (RULE is [@CONN][#K:]PATTERN: lines holding PATTERN, any case, "*" for
every line; @CONN only on connection CONN (from 1, in accept order); #K only
the K-th such line of each connection; PATTERN holds no '='):
  --phantom-holder         every token is held by an outside holder forever
  --wedged-holder CONN     connection CONN (-1: every one) never gives a token
                           back, neither by TOK<n>:REL nor by closing
  --refuse-tokens          every token request is answered 0 at once
  --silent RULE            matching queries get no reply
  --delay RULE=MS          matching lines wait MS (modelled) before they run
  --reply-delay-ms MS      every query waits MS (modelled)
  --reply RULE=TEXT        matching queries get TEXT instead (escapes \n, \r,
                           \t, \\, \xHH; an empty TEXT gives an empty line)
  --cut-reply RULE=BYTES   matching queries get only BYTES bytes of their
                           reply, then the connection closes
  --drop-after [@CONN:]K   close a connection after its K-th command
  --status [SEG:]QUERY=S   fetch replies of QUERY (as after FETC:SEGM<n>:,
                           "POW?"; "*" for every query) on segment SEG (all
                           when absent) carry status S
  --combined-module        the tester lacks FREQ:LOSC:SOUR (the stations then
                           drive its modules apart)
  --no-mimo                OPT? lists no MIMO option
  --upper-case-waveform    WAVE:LOAD? answers in capitals
  --run-never-ends         a started run never ends
  --die-at TEXT            the program is killed (SIGKILL, as a tester that
                           loses power) when a command holding TEXT (any
                           case) arrives, before it is carried out
  --chunk-bytes N          send replies in pieces of N bytes
  --chunk-gap-ms MS        with a pause of MS (modelled) between pieces
  --help                   show this text

Exit status: 0 after a normal end, 2 for bad options, 1 when it cannot listen.
)";

namespace {

// The end pointer must reach the end of the text: "80" passes, while "80x" stops after 80 and
// fails. A sign, a leading blank, or a number too large for 64 bits fails too. `value` may already
// hold the partial number when false is returned.
bool ReadUnsigned(const std::string& text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Works like ReadUnsigned but takes a leading minus, which --wedged-holder needs for -1. A leading
// plus is refused.
bool ReadInt(const std::string& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ReadDouble(const std::string& text, double& value) {
    // std::from_chars knows no leading '+', so one is stepped over here to let "+3.5" read as 3.5.
    // It does accept "inf" and "nan", which callers that need a range have to rule out themselves.
    const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && begin != end;
}

// "LEFT=RIGHT" at the first '='.
bool SplitAssignment(const std::string& text, std::string& left, std::string& right) {
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        return false;
    // Further '=' signs stay on the right: "*=a=b" gives "*" and "a=b". That is why a reply text
    // may hold '=' while a rule's pattern may not.
    left = text.substr(0, equals);
    right = text.substr(equals + 1);
    return true;
}

}  // namespace

// Reads "[@CONN][#K:]PATTERN". "@2#3:FETC" gives connection 2, occurrence 3 and pattern "FETC";
// plain "FETC" leaves both numbers at their defaults, which match any connection and any
// occurrence. The rule is reset first, so nothing of an earlier one survives, but it may be half
// filled when false is returned.
bool ParseLineRule(const std::string& text, LineRule& rule) {
    rule = {};
    std::string rest = text;
    // Only a leading '@' or '#' announces a selector, so the colon in a pattern such as "TOK5:REL"
    // is left alone. A pattern that itself begins with one of these signs needs a selector in
    // front of it.
    if (!rest.empty() && (rest.front() == '@' || rest.front() == '#')) {
        const auto colon = rest.find(':');
        if (colon == std::string::npos)
            return false;
        std::string selector = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
        if (selector.front() == '@') {
            const auto hash = selector.find('#');
            // The number lies between '@' and '#', hence the length hash - 1: in "@2#3" the hash
            // is at 2 and one character is taken. Without a '#' the rest of the selector is the
            // number.
            if (!ReadInt(selector.substr(1, hash == std::string::npos ? std::string::npos : hash - 1),
                         rule.connection) ||
                rule.connection < 1)
                return false;
            selector = hash == std::string::npos ? std::string() : selector.substr(hash);
        }
        // Empty here means that only "@CONN" was given. Anything else has to be "#K" with K from
        // 1, because RuleMatches and Applies use 0 for "no restriction".
        if (!selector.empty()) {
            if (selector.front() != '#' || !ReadInt(selector.substr(1), rule.occurrence) || rule.occurrence < 1)
                return false;
        }
    }
    // "@2:" with nothing behind it is refused; a rule for every line has to be written with "*".
    if (rest.empty())
        return false;
    rule.pattern = rest;
    return true;
}

// Options are applied in order, so a repeated single-valued option keeps the last value while the
// repeatable ones append. On false, `options` already holds whatever came before the bad argument
// and should not be used.
bool ParseProgramOptions(const std::vector<std::string>& arguments, ProgramOptions& options, std::string& error) {
    Options& o = options.simulator;
    Faults& f = o.faults;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Takes the next argument whatever it looks like, even one starting with "--", and moves
        // the loop index past it. `option` was bound before that move, so later messages still
        // name the option and not its value.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = option + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        // Returns false in every case, so a caller can set the message and leave in one statement.
        auto bad = [&](const std::string& what) {
            error = option + " " + what;
            return false;
        };
        std::string text, left, right;
        std::uint64_t number = 0;
        // Parsing goes on after --help, so a bad argument behind it still makes the call fail.
        if (option == "--help") {
            options.help = true;
        } else if (option == "--port") {
            if (!value(text))
                return false;
            // The limit is tested on the 64-bit number, before the narrowing cast: 65536 would
            // otherwise turn into 0, which asks the system to choose a port.
            if (!ReadUnsigned(text, number) || number > 65535)
                return bad("needs a port number");
            o.port = static_cast<std::uint16_t>(number);
        } else if (option == "--port-file") {
            if (!value(options.portFile))
                return false;
        } else if (option == "--model") {
            if (!value(text))
                return false;
            if (!ParseModel(text, o.model))
                return bad("takes falvo-5g, vornel-5g, vornel-m8w or unsupported");
        } else if (option == "--time-scale") {
            if (!value(text))
                return false;
            // Written as a negated comparison so that NaN, for which every comparison is false, is
            // refused as well. A scale of 0 is allowed and makes each scaled wait end at once.
            if (!ReadDouble(text, o.timeScale) || !(o.timeScale >= 0))
                return bad("needs a number of 0 or more");
        } else if (option == "--transcript-dir") {
            if (!value(text))
                return false;
            o.transcriptDir = text;
        } else if (option == "--run-for-ms") {
            if (!value(text))
                return false;
            if (!ReadUnsigned(text, options.runForMs))
                return bad("needs a number of ms");
        } else if (option == "--first-token") {
            if (!value(text))
                return false;
            if (!ReadInt(text, o.firstTokenNumber))
                return bad("needs a number");
        } else if (option == "--stored-string") {
            if (!value(text))
                return false;
            if (text.empty())
                return bad("needs a name");
            o.storedStrings.push_back(text);
        } else if (option == "--missing-waveform") {
            if (!value(text))
                return false;
            o.missingFiles.push_back(text);
        } else if (option == "--ul-power") {
            double dbm = 0;
            if (!value(text))
                return false;
            // Read into a local first, so the optional power is set only by a valid number. While
            // it stays empty, the power is derived from the reference level of the capture.
            if (!ReadDouble(text, dbm))
                return bad("needs a level in dBm");
            o.ulPowerDbm = dbm;
        } else if (option == "--freq-error-hz") {
            if (!value(text))
                return false;
            if (!ReadDouble(text, o.freqErrorHz))
                return bad("needs a number of Hz");
        } else if (option == "--run-ms") {
            if (!value(text))
                return false;
            if (!ReadUnsigned(text, number))
                return bad("needs a number of ms");
            // Setting the optional even to 0 counts: a run then lasts no time, whereas leaving the
            // option out makes it last the sum of its steps.
            o.runMs = number;
        } else if (option == "--phantom-holder") {
            f.phantomHolder = true;
        } else if (option == "--wedged-holder") {
            if (!value(text))
                return false;
            // 0 is refused because it stands for "no wedged holder" in the fault settings; -1
            // covers every connection.
            if (!ReadInt(text, f.wedgedHolder) || f.wedgedHolder < -1 || f.wedgedHolder == 0)
                return bad("needs a connection number or -1");
        } else if (option == "--refuse-tokens") {
            f.refuseTokens = true;
        } else if (option == "--silent") {
            LineRule rule;
            if (!value(text))
                return false;
            if (!ParseLineRule(text, rule))
                return bad("needs a RULE");
            f.silence.push_back(rule);
        } else if (option == "--delay" || option == "--cut-reply") {
            LineRule rule;
            if (!value(text))
                return false;
            // The left side is the rule and the right side the number: "FETC=500" as a delay holds
            // each line containing FETC for 500 modelled ms. For --cut-reply a count of 0 is valid
            // and closes the connection without sending a byte of the reply.
            if (!SplitAssignment(text, left, right) || !ParseLineRule(left, rule) || !ReadUnsigned(right, number))
                return bad(option == "--delay" ? "needs RULE=MS" : "needs RULE=BYTES");
            if (option == "--delay")
                f.delays.emplace_back(rule, number);
            else
                f.cutReplies.emplace_back(rule, static_cast<std::size_t>(number));
        } else if (option == "--reply-delay-ms") {
            if (!value(text))
                return false;
            if (!ReadUnsigned(text, number))
                return bad("needs a number of ms");
            LineRule rule;
            // This is an ordinary delay rule whose pattern matches any line with a '?'. It
            // therefore adds to matching --delay rules instead of replacing them.
            rule.pattern = "?";
            f.delays.emplace_back(rule, number);
        } else if (option == "--reply") {
            LineRule rule;
            std::string reply;
            if (!value(text))
                return false;
            if (!SplitAssignment(text, left, right) || !ParseLineRule(left, rule) || !UnescapeText(right, reply))
                return bad("needs RULE=TEXT");
            f.replies.emplace_back(rule, reply);
        } else if (option == "--drop-after") {
            if (!value(text))
                return false;
            // Stays 0, meaning every connection, unless "@CONN:" is given: "@2:10" yields
            // connection 2 and count "10", and "10" alone yields 0 and 10.
            int connection = 0;
            std::string count = text;
            if (!text.empty() && text.front() == '@') {
                const auto colon = text.find(':');
                if (colon == std::string::npos || !ReadInt(text.substr(1, colon - 1), connection) || connection < 1)
                    return bad("needs [@CONN:]K");
                count = text.substr(colon + 1);
            }
            // The simulator counts a command before comparing, so its count starts at 1 and a K of
            // 0 could never match.
            if (!ReadUnsigned(count, number) || number == 0)
                return bad("needs [@CONN:]K with K of 1 or more");
            f.dropAfter.emplace_back(connection, number);
        } else if (option == "--status") {
            if (!value(text))
                return false;
            Faults::StatusRule rule;
            if (!SplitAssignment(text, left, right) || !ReadInt(right, rule.status))
                return bad("needs [SEG:]QUERY=S");
            const auto colon = left.find(':');
            std::uint64_t segment = 0;
            // A query may hold colons itself, so the part before the first one counts as a segment
            // only if it is a number. "2:POW?=3" names segment 2, while "ACLR:REL?=3" keeps its
            // whole query and applies to all segments.
            if (colon != std::string::npos && ReadUnsigned(left.substr(0, colon), segment)) {
                // Segment 0 is refused because FetchReply reads it as "all segments"; the upper
                // limit keeps the cast to int in range.
                if (segment == 0 || segment > 1000000)
                    return bad("needs a segment of 1 or more");
                rule.segment = static_cast<int>(segment);
                left = left.substr(colon + 1);
            }
            if (left.empty())
                return bad("needs [SEG:]QUERY=S");
            rule.query = left;
            f.statuses.push_back(rule);
        } else if (option == "--combined-module") {
            f.combinedModule = true;
        } else if (option == "--no-mimo") {
            f.noMimo = true;
        } else if (option == "--upper-case-waveform") {
            f.upperCaseWaveform = true;
        } else if (option == "--die-at") {
            if (!value(text))
                return false;
            // Kept beside the simulator's options and not among its faults, so SetFaults does not
            // touch it.
            options.dieAt = text;
        } else if (option == "--run-never-ends") {
            f.runNeverEnds = true;
        } else if (option == "--chunk-bytes") {
            if (!value(text))
                return false;
            if (!ReadUnsigned(text, number))
                return bad("needs a number of bytes");
            // A size of 0 is accepted and means that replies are not split.
            f.chunkBytes = static_cast<std::size_t>(number);
        } else if (option == "--chunk-gap-ms") {
            if (!value(text))
                return false;
            if (!ReadUnsigned(text, f.chunkGapMs))
                return bad("needs a number of ms");
        } else {
            error = "unknown option " + option;
            return false;
        }
    }
    return true;
}

}  // namespace kora::sim::falvo
