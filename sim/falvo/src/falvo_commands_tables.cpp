// The tester's command set, header by header.
#include <algorithm>
#include <array>
#include <unordered_map>

#include "falvo_commands.h"
#include "kora_sim/falvo_wire.h"

namespace kora::sim::falvo {

namespace {

// Ties each known header to the operation that carries it out, and answers the two questions asked
// of a sub-command's text: which command it is, and whether it names a module instead. Headers are
// matched in normalized form, so the caller normalizes first: TOK5:REQ? has to arrive as TOK:REQ?,
// its 5 kept apart as a suffix. A query is a separate entry from the set command of the same name,
// as WAVE:LOAD and WAVE:LOAD? show. Module names are tested by their spelling in any case and have
// no entries here. Nothing changes after the lookup index is built.
constexpr std::array kCommands = std::to_array<CommandInfo>({
    // Common commands and the connection's own settings.
    {"*IDN?", Op::Identity},
    {"*WAI", Op::Wait},
    {"*OPC?", Op::OpcQuery},
    {"*CLS", Op::ClearStatus},
    {"OPT?", Op::Options},
    {"ERR:ALL?", Op::Errors},
    {"HELP:SYNT?", Op::HelpSyntax},
    {"MRST", Op::ModuleReset},
    {"CRST", Op::ChannelReset},
    {"FORM:READ:DATA", Op::Session},
    {"SEQ:CMEM", Op::Session},
    {"SEQ:ABOR:HERR", Op::Session},
    {"SOCK:KAL:ENAB", Op::Session},
    {"SOCK:KAL:TIME", Op::Session},
    {"SOCK:KAL:INT", Op::Session},
    // Tokens and stored strings.
    {"TOK:NAME:MAP:REQ?", Op::TokenMap},
    {"TOK:REQ:TIM", Op::TokenTimeout},
    {"TOK:REQ?", Op::TokenRequest},
    {"TOK:REL", Op::TokenRelease},
    {"MEM:STR:LIST?", Op::StringList},
    {"MEM:STR:DEL", Op::StringDelete},
    // Loss tables and routing.
    {"MEM:DEL", Op::TableClear},
    {"TABL", Op::TableSelect},
    {"TABL:DEF", Op::TableDefine},
    {"TABL:INS:POIN", Op::TableInsert},
    {"RFC:USE", Op::TableUse},
    {"RFC:STAT", Op::Setting},
    {"PORT:RES", Op::RouteSet},
    {"PORT:RES:ADD", Op::RouteAdd},
    // Generator modules.
    {"FREQ:LOSC:SOUR", Op::OscillatorSource},
    {"FREQ:LINK", Op::Setting},
    {"FREQ", Op::Frequency},
    {"FREQ:STEP", Op::Setting},
    {"POW", Op::Setting},
    {"MOD:STAT", Op::Setting},
    {"WAVE:EXEC", Op::Setting},
    {"WAVE:LOAD", Op::WaveLoad},
    {"WAVE:LOAD?", Op::WaveQuery},
    {"WAVE:GEN:CWAV", Op::WaveCw},
    {"MARK:EXT", Op::Setting},
    {"PFR:NBL", Op::Setting},
    {"MVSG:DEL", Op::Setting},
    {"MVSG:DEF", Op::Setting},
    {"MVSGALL:LIST:DEF", Op::Setting},
    // Timers and triggers (both module kinds).
    {"TIM:SOUR", Op::Setting},
    {"TIM:TIME", Op::Setting},
    {"TIM:ARM", Op::Setting},
    {"TIM:STOP", Op::Setting},
    {"QWA:TIM", Op::Setting},
    {"QWA:SOUR", Op::Setting},
    {"QWA:ARM", Op::Arm},
    {"TRIG:TYPE", Op::Setting},
    {"TRIG:TIM", Op::Setting},
    {"TRIG:GAP", Op::Setting},
    {"TRIG:LEV", Op::Setting},
    {"TRIG:SOUR", Op::Setting},
    {"TRIG:OFFS:TIME", Op::Setting},
    // Analyzer modules.
    {"SRAT", Op::Setting},
    {"RLEV", Op::Setting},
    {"CAPT:TIME", Op::Setting},
    {"INIT", Op::Capture},
    {"INIT:AINS", Op::CaptureMore},
    // Sequences and captures.
    {"SEQ:DEF:INP", Op::SequenceDefine},
    {"SEQ:EXEC:HSN?", Op::SequenceStart},
    {"SEQ:EXEC:TST?", Op::SequenceStamps},
    {"SEQ:EXEC:TST:STAT", Op::StampSwitch},
    {"CAPT:SEGM:STOR", Op::CaptureStore},
    // NR analysis (5G module).
    {"CONF:STAN", Op::Setting},
    {"CONF:NR:FTYP", Op::Setting},
    {"CONF:DIR", Op::Setting},
    {"CONF:BAND:SEL", Op::Setting},
    {"CONF:BAND", Op::Setting},
    {"CONF:SDET:THR", Op::Setting},
    {"CONF:SDET:GAP", Op::Setting},
    {"CONF:SDET:SNAC", Op::Setting},
    {"CONF:FUNC", Op::Setting},
    {"CONF:SDET:CCAC", Op::Setting},
    {"CONF:UL:SFOR", Op::Setting},
    {"CONF:NR:CCAC:CFR:CENT", Op::Setting},
    {"CONF:CFR:CC", Op::Setting},
    {"CONF:CCAR:CC", Op::Setting},
    {"CONF:NR:NUM:CC", Op::Setting},
    {"CONF:NR:CBW:CC", Op::Setting},
    {"CONF:NR:UDSF:CC", Op::Setting},
    {"CONF:NR:UDSF:3GPP:CC", Op::Setting},
    {"CONF:NR:RBC:CC", Op::Setting},
    {"CONF:NR:RBC:RBD:CC", Op::Setting},
    {"CONF:NR:RBC:RBOF:CC", Op::Setting},
    {"CONF:NR:DMRS:DET:CC", Op::Setting},
    {"CONF:NR:DMRS:USER:SLOT:CC", Op::Setting},
    {"CONF:NR:DMRS:USER:SYM:CC", Op::Setting},
    {"CONF:NR:DMRS:USER:CFGT:CC", Op::Setting},
    {"CONF:NR:DMRS:USER:ANT:PORT:CC", Op::Setting},
    {"CONF:NR:DMRS:USER:TFPC:CC", Op::Setting},
    {"CONF:NR:PUSC:MOD:CC", Op::Setting},
    {"CONF:NR:PUSC:PCOM:CC", Op::Setting},
    {"CONF:NR:NID:DMRS:CC", Op::Setting},
    {"CONF:NR:NID:SCID:CC", Op::Setting},
    {"CONF:NR:SCID:CC", Op::Setting},
    {"CONF:REM", Op::Setting},
    {"CONF:NR:SFL:SEL:CC", Op::Setting},
    {"CONF:TXQ:TRAC:PHAS", Op::Setting},
    {"CONF:TXQ:TRAC:AMPL", Op::Setting},
    {"CONF:TRAC:SCL", Op::Setting},
    {"CONF:ACLR:SEM:TYPE", Op::Setting},
    {"CONF:NR:ACLR:SEM:CSP", Op::Setting},
    {"CONF:ACLR:CFOF", Op::Setting},
    {"CONF:ACLR:BW", Op::Setting},
    {"CONF:OBW:SPAN", Op::Setting},
    {"CALC:POW", Op::CalcPower},
    {"CALC:SPEC", Op::CalcSpectrum},
    {"CALC:TXQ", Op::CalcQuality},
    {"CALC:TXQ:CC", Op::CalcQuality},
    {"FETC:TXQ?", Op::Fetch},
    {"FETC:TXQ:CFR?", Op::Fetch},
    {"FETC:SEGM:POW?", Op::FetchSegment},
    {"FETC:SEGM:TXQ?", Op::FetchSegment},
    {"FETC:SEGM:TXQ:CFR?", Op::FetchSegment},
    {"FETC:SEGM:IEM:MARG:WORS?", Op::FetchSegment},
    {"FETC:SEGM:IEM:MARG:WORS:RB?", Op::FetchSegment},
    {"FETC:SEGM:IEM:IQG:MARG:WORS?", Op::FetchSegment},
    {"FETC:SEGM:IEM:IQG:MARG:WORS:RB?", Op::FetchSegment},
    {"FETC:SEGM:IEM:CLE?", Op::FetchSegment},
    {"FETC:SEGM:IEM:CLE:MARG:WORS?", Op::FetchSegment},
    {"FETC:SEGM:ACLR:REL?", Op::FetchSegment},
    {"FETC:SEGM:SFL:PPR?", Op::FetchSegment},
    {"FETC:SEGM:SFL:PEAK?", Op::FetchSegment},
    {"FETC:SEGM:SEM:WORS?", Op::FetchSegment},
    {"FETC:SEGM:SEM:WORS:FOOB?", Op::FetchSegment},
    {"FETC:SEGM:OBW?", Op::FetchSegment},
});

// Only the text is folded to upper case, so the prefix has to be passed in capitals; a lower-case
// prefix would never match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The length test comes first, so a text shorter than the prefix is turned down without
    // building an upper-case copy.
    return text.size() >= prefix.size() && ToUpper(text.substr(0, prefix.size())) == prefix;
}

// An empty text counts as all digits. IsModuleName relies on this to accept a bare VSA, whose
// remainder after the stem is empty.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Gives null for a header outside the table. The index is built on the first call, which the
// language makes safe when several threads arrive together; after that it is only read, so lookups
// need no lock. The returned pointer refers to a table entry and stays valid for the whole
// program.
const CommandInfo* FindCommand(std::string_view normalized) {
    // Every sub-command of a 3000-segment sequence is looked up: by hash, not along the table.
    static const std::unordered_map<std::string_view, const CommandInfo*> kByHeader = [] {
        // The keys are views of the table's string literals, not copies, which works because those
        // literals live as long as the program.
        std::unordered_map<std::string_view, const CommandInfo*> map;
        // The loop variable has to be a reference: the address stored is that of the table entry,
        // whereas a copy would leave the pointer dangling after each pass.
        for (const auto& c : kCommands)
            map.emplace(c.header, &c);
        return map;
    }();
    // The match is exact, including case and a trailing '?'. For example, "FREQ" is found, but
    // "freq" and "FREQ?" are not.
    const auto it = kByHeader.find(normalized);
    return it == kByHeader.end() ? nullptr : it->second;
}

// The whole text has to be a module name, so VSG12 passes while VSG1:FREQ does not, because ':' is
// no digit.
bool IsModuleName(std::string_view header) {
    const std::string upper = ToUpper(header);
    // These three names take no number: SYS1 matches none of them, nor any stem below, and ends as
    // false.
    if (upper == "SYS" || upper == "5G" || upper == "MVSGALL")
        return true;
    // The digits after these stems are optional: ROUT leaves an empty remainder and ROUT2 leaves
    // "2", and both pass, while ROUTE leaves "E" and fails.
    for (const std::string_view stem : {"VSA", "VSG", "ROUT"}) {
        if (StartsWithNoCase(upper, stem) && AllDigits(std::string_view(upper).substr(stem.size())))
            return true;
    }
    // Unlike the stems above, CHAN needs at least one digit. AllDigits would accept the empty
    // remainder of a bare CHAN, so the length test has to exclude it.
    return upper.size() > 4 && StartsWithNoCase(upper, "CHAN") && AllDigits(std::string_view(upper).substr(4));
}

// Looks at the first three letters alone, in any case, and does not check what follows, so it
// tells module kinds apart but does not establish that a text is a module name; IsModuleName does
// that.
bool IsAnalyzerModule(std::string_view module) {
    return StartsWithNoCase(module, "VSA");
}

bool IsGeneratorModule(std::string_view module) {
    // MVSGALL begins with M, so the prefix test misses it and it needs its own comparison, which
    // is against the whole name.
    return StartsWithNoCase(module, "VSG") || ToUpper(module) == "MVSGALL";
}

}  // namespace kora::sim::falvo
