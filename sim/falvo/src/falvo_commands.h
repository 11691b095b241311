#pragma once
// The Falvo tester's command set: every header the simulator knows, in its
// normalized form (upper case, numeric suffixes removed, '?' for a query),
// with what carrying it out means.

#include <string_view>

namespace kora::sim::falvo {

enum class Op {
    Setting,        // kept as the selected module's setting; changes the tester
    Session,        // kept as a setting of this connection's channel only
    Identity,       // *IDN?
    Wait,           // *WAI
    OpcQuery,       // *OPC?
    ClearStatus,    // *CLS
    Options,        // OPT?
    Errors,         // ERR:ALL?
    HelpSyntax,     // HELP:SYNT?
    ModuleReset,    // MRST
    ChannelReset,   // CRST
    TokenMap,       // TOK:NAME:MAP:REQ?
    TokenTimeout,   // TOK:REQ:TIM
    TokenRequest,   // TOK<n>:REQ?
    TokenRelease,   // TOK<n>:REL
    StringList,     // MEM:STR:LIST?
    StringDelete,   // MEM:STR:DEL
    TableClear,     // MEM:DEL
    TableSelect,    // TABL
    TableDefine,    // TABL:DEF
    TableInsert,    // TABL:INS:POIN
    TableUse,       // RFC:USE
    RouteSet,       // PORT:RES
    RouteAdd,       // PORT:RES:ADD
    OscillatorSource,  // FREQ:LOSC:SOUR (unknown on a combined-module tester)
    Frequency,      // FREQ (a value, or UP/DOWN by FREQ:STEP)
    WaveLoad,       // WAVE:LOAD
    WaveQuery,      // WAVE:LOAD?
    WaveCw,         // WAVE:GEN:CWAV
    Arm,            // QWA:ARM
    Capture,        // INIT
    CaptureMore,    // INIT:AINS
    CalcPower,      // CALC:POW
    CalcSpectrum,   // CALC:SPEC
    CalcQuality,    // CALC:TXQ, CALC:TXQ:CC<n>
    SequenceDefine, // SEQ<n>:DEF:INP
    SequenceStart,  // SEQ:EXEC:HSN?
    SequenceStamps, // SEQ:EXEC:TST?
    StampSwitch,    // SEQ:EXEC:TST:STAT
    CaptureStore,   // CAPT:SEGM<n>:STOR
    Fetch,          // FETC:<query> on the capture outside a sequence
    FetchSegment,   // FETC:SEGM<n>:<query>
};

struct CommandInfo {
    std::string_view header;
    Op op;
};

// The command of a normalized header, or null.
const CommandInfo* FindCommand(std::string_view normalized);
// True for a module selection: VSA, VSG, ROUT (each with or without digits),
// CHAN<n>, SYS, 5G, MVSGALL, in any case.
bool IsModuleName(std::string_view header);
bool IsAnalyzerModule(std::string_view module);
bool IsGeneratorModule(std::string_view module);

}  // namespace kora::sim::falvo
