/*
 * Takes the tester for this device, works out which RF ports and modules it uses, and brings them
 * to a known state. Tester_Reset ties the steps together: it gets the token, removes old entries,
 * probes for combined modules, resolves the ports and then sends resets and routing. The tester
 * type must be known before that, as the probe and the port names depend on it. The results stay
 * in the device's Utility record, where later command texts read them. A refused token is reported
 * as false, while a bad port configuration is thrown.
 */
#include "FalvoTester.h"

#include <cstdlib>
#include <vector>

#include "AnswerNumbers.h"
#include "FalvoText.h"
#include "FalvoTransport.h"
#include "FalvoUtility.h"
#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "KORA_Device.h"
#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"

namespace falvo {

namespace {

// The text is passed as an argument and not as the format, so a '%' in a port or status text is
// printed as it is.
void LogError(KORA_LogServicesHelper* log, const std::string& text) {
    if (log != nullptr)
        log->Error(0, "%s", text.c_str());
}

void LogLine(KORA_LogServicesHelper* log, const std::string& text) {
    if (log != nullptr)
        log->Log("%s", text.c_str());
}

bool Holds(const std::string& text, char c) {
    return text.find(c) != std::string::npos;
}

// A configured port text reaches the tester's commands as written (a port
// with 'A' or 'B' becomes "RF" and the text): one that could end the command
// or start another is refused as a port configuration error.
void RequireCommandSafe(KORA_LogServicesHelper* log, const std::string& port) {
    if (kora::instrument::IsCommandSafeText(port))
        return;
    const std::string text = "RF port text refused (it holds a quote, ';' or a control character): " + port;
    LogError(log, text);
    throw KORA_Exception(text.c_str(), 0);
}

// Gives an empty string when there is no repository, which callers treat the same as a value that
// is not set.
std::string RepositoryValue(KORA_Device* device, const std::string& key) {
    std::string value;
    if (KORA_RepositoryManager* repository =
            KORA_RepositoryManager::getRepositoryObject(device->GetSession()))
        repository->get(key, value, -1);
    return value;
}

// Router and module of a port in the combined multiplex mode.
struct Placement {
    // Both fields point at string literals, so a placement owns nothing and can be copied freely.
    const char* router;
    const char* module;
};

// The letter in the instrument port name decides: "RF2B" belongs to ROUT12 and VSA12, and a name
// without 'B' goes to ROUT11 and VSA11. The flag affects only the module text; the router text
// carries its semicolon either way.
Placement AnalyzerPlacement(const std::string& port, bool withSemicolon) {
    const bool second = Holds(port, 'B');
    return {second ? "ROUT12;" : "ROUT11;",
            withSemicolon ? (second ? "VSA12;" : "VSA11;") : (second ? "VSA12" : "VSA11")};
}

// Same rule as for the analyzer, so "RF1A" gives ROUT11 with VSG11.
Placement GeneratorPlacement(const std::string& port, bool withSemicolon) {
    const bool second = Holds(port, 'B');
    return {second ? "ROUT12;" : "ROUT11;",
            withSemicolon ? (second ? "VSG12;" : "VSG11;") : (second ? "VSG12" : "VSG11")};
}

}  // namespace

// Works in two steps: a token name is turned into a number, then that number is requested. A token
// already held returns at once, so callers may ask again without a second request to the tester.
bool Tester_Lock(KORA_LogServicesHelper* log, KORA_Device* device) {
    Utility& utility = *Utility::Utility_Get(device);
    if (utility.m_TokenHeld)
        return true;
    std::string reply;
    // -1 means that no number was asked for yet. Once stored, the number is kept across unlocks,
    // and later locks go straight to the request.
    if (utility.m_TokenNumber == -1) {
        const std::string status =
            Instrument_Send(log, device, std::string("TOK:NAME:MAP:REQ? \"") + kTokenName + "\"\n", &reply,
                            kCommandTimeoutMs);
        if (status != kSuccess) {
            LogError(log, "Error: no token number from the tester (" + status + ")");
            return false;
        }
        utility.m_TokenNumber = std::atoi(reply.c_str());
        if (utility.m_TokenNumber < 1 || utility.m_TokenNumber > 1000)
            LogError(log, "Unhandled token number assigned: " + std::to_string(utility.m_TokenNumber));
    }
    // The tester itself may wait up to kTokenWaitSeconds before it answers, so this exchange has
    // its own timeout instead of the usual command timeout.
    const std::string status = Instrument_Send(log, device,
                                               "TOK:REQ:TIM " + std::to_string(kTokenWaitSeconds) + "; TOK" +
                                                   std::to_string(utility.m_TokenNumber) + ":REQ?\n",
                                               &reply, kTokenTimeoutMs);
    // Both conditions count: the text of a reply that was cut short is kept too, and a '1' in it
    // must not pass for a granted token.
    if (status == kSuccess && Holds(reply, '1')) {
        utility.m_TokenHeld = true;
        return true;
    }
    LogError(log, "Error: Lock not obtained from tester\n");
    return false;
}

// Does nothing unless the token is held, so it can be called on any way out. The *WAI lets earlier
// commands finish before the tester is given up. The token counts as released from here on,
// whatever the send returned.
void Tester_Unlock(KORA_LogServicesHelper* log, KORA_Device* device) {
    Utility& utility = *Utility::Utility_Get(device);
    if (!utility.m_TokenHeld)
        return;
    Instrument_Send(log, device, "*WAI; TOK" + std::to_string(utility.m_TokenNumber) + ":REL;\n", nullptr,
                    kCommandTimeoutMs);
    utility.m_TokenHeld = false;
}

// A gate for commands that need the token: it never asks for one, but logs what was held back and
// returns false.
bool TokenHeld(KORA_LogServicesHelper* log, Utility& utility, const char* what) {
    if (utility.m_TokenHeld)
        return true;
    LogError(log, std::string("The tester token is not held: ") + what + " not sent");
    return false;
}

// The model is the second comma-separated field, as in "maker,Falvo-5G,serial". "Falvo-5G" may be
// part of a longer model text; the two other names must match exactly, letter case included. An
// empty reply splits into a single field and so ends as unsupported.
void Tester_Identify(Utility& utility, const std::string& reply) {
    const std::vector<std::string> fields = SplitKeepingEmpty(Trim(reply), ',');
    if (fields.size() < 2) {
        utility.m_TesterType = kTesterUnsupported;
        return;
    }
    const std::string model = Trim(fields[1]);
    const bool supported =
        model.find("Falvo-5G") != std::string::npos || model == "VORNEL-M8W" || model == "VORNEL-5G";
    utility.m_TesterType = supported ? kTesterSupported : kTesterUnsupported;
}

// On a supported tester a port with a letter is taken as written: "2A" becomes "RF2A". Otherwise
// the leading number is used. With combined modules, numbers run in pairs over the letters: 3
// gives (3 + 1) / 2 = 2 and, being odd, "RF2A", while 4 gives "RF2B". Without them, 3 is simply
// "RF3".
std::string Port_ToInstrumentName(const std::string& port, int testerType, bool moduleCombine) {
    if (testerType == kTesterSupported && (Holds(port, 'A') || Holds(port, 'B')))
        return "RF" + port;
    const int n = std::atoi(port.c_str());
    if (moduleCombine)
        return "RF" + std::to_string((n + 1) / 2) + ((n % 2 != 0) ? "A" : "B");
    return "RF" + std::to_string(n);
}

// Fills the port names and the source flag in the record. The multiplex setting comes first, under
// the key for this DUT and then under the general key; the equipment configuration is used only
// when both are empty. Throws when the session has no inputs yet or a port text is refused.
void Ports_Resolve(KORA_LogServicesHelper* log, KORA_Device* device, Utility& utility) {
    auto* session = KORA_Session::FromHandle(device->GetSession());
    if (session == nullptr ||
        session->GetObjectA(KORA_Algorithm_Vantor_SUB6_Base::m_Inputs_Base_ID) == nullptr)
        throw KORA_Exception("Unitialized Inputs Base", 500);
    // The ports are appended below, and this runs on every reset and reroute; without the clear,
    // old ports would pile up.
    utility.m_GeneratorPorts.clear();
    const std::string dutIndex = RepositoryValue(device, "DUT_INDEX");
    std::string multiplex = RepositoryValue(device, "MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT" + dutIndex);
    if (multiplex.empty())
        multiplex = RepositoryValue(device, "MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG");
    if (multiplex.empty()) {
        char generator[32] = {};
        char analyzer[32] = {};
        KORA_Utility_Vantor_Equipment_Communication_Manager::RfPortID_Get(device, log, generator, 32);
        KORA_Utility_Vantor_Equipment_Communication_Manager::RfPortID_Get(device, log, analyzer, 32);
        RequireCommandSafe(log, generator);
        RequireCommandSafe(log, analyzer);
        utility.m_GeneratorPorts.push_back(
            Port_ToInstrumentName(generator, utility.m_TesterType, utility.m_ModuleCombine));
        utility.m_AnalyzerPort =
            Port_ToInstrumentName(analyzer, utility.m_TesterType, utility.m_ModuleCombine);
        utility.m_PortsFromMultiplex = false;
        LogLine(log, std::string("RF port assignment from config and sequence XML files: VSA on ") +
                         analyzer + "; VSG on " + generator + ".");
        return;
    }
    // The setting has three parts split by ':', with the analyzer port second and a
    // comma-separated list of generator ports third. "x:1:2,3" without combined modules gives RF1
    // for the analyzer and RF2 and RF3 for the generator.
    const std::vector<std::string> elements = SplitKeepingEmpty(Trim(multiplex), ':');
    if (elements.size() != 3)
        throw KORA_Exception("RF Port configuration is not valid", 0);
    // All ports are checked before the first is stored, so a refused text leaves the analyzer port
    // and the source flag as they were.
    RequireCommandSafe(log, elements[1]);
    for (const std::string& port : SplitKeepingEmpty(elements[2], ','))
        RequireCommandSafe(log, port);
    utility.m_AnalyzerPort =
        Port_ToInstrumentName(elements[1], utility.m_TesterType, utility.m_ModuleCombine);
    for (const std::string& port : SplitKeepingEmpty(elements[2], ','))
        utility.m_GeneratorPorts.push_back(
            Port_ToInstrumentName(port, utility.m_TesterType, utility.m_ModuleCombine));
    utility.m_PortsFromMultiplex = true;
    LogLine(log, "RF port assignment from Multiplex Manager: VSA on " + elements[1] + "; VSG on " +
                     elements[2] + ".");
}

// The return value tells whether the token was obtained; it does not reflect the results of the
// single sends. A wrong port configuration or an absent MIMO option leaves as an exception, with
// the token still held.
bool Tester_Reset(KORA_LogServicesHelper* log, KORA_Device* device) {
    Utility& utility = *Utility::Utility_Get(device);
    if (!Tester_Lock(log, device)) {
        LogError(log, "Tester reset skipped: the tester token is not held");
        return false;
    }
    std::string reply;
    Instrument_Send(log, device, "MEM:STR:LIST?;\n", &reply, kCommandTimeoutMs);
    // A reply of two quotes and a line end is the tester's way of listing nothing.
    if (!reply.empty() && reply != "\"\"\n") {
        std::string deletions;
        for (const std::string& name : SplitKeepingEmpty(Trim(reply), ',')) {
            // Only entries that carry this connection's own TCP port number are deleted, so those
            // of other connections to the same tester stay. The match is on whole numbers: 5025
            // does not hit 15025.
            if (ContainsWholeNumber(name, utility.m_TcpPortText))
                deletions += "MEM:STR:DEL " + name + ";";
        }
        if (!deletions.empty())
            Instrument_Send(log, device, deletions, nullptr, kCommandTimeoutMs);
    }
    // The probe asks for help on a setting; an answer without "No error" is taken to mean combined
    // modules. The flag is only ever raised here, so a value from the device configuration stands.
    if (utility.m_TesterType == kTesterSupported) {
        const std::string status = Instrument_Send(
            log, device, utility.m_GeneratorModule + "; HELP:SYNT? \"FREQ:LOSC:SOUR\";ERR:ALL?;\n", &reply,
            kCommandTimeoutMs);
        // Only an answer tells the tester's kind; a failed exchange changes nothing.
        if (status == kSuccess && reply.find("No error") == std::string::npos)
            utility.m_ModuleCombine = true;
    }
    // Has to follow the probe: with combined modules port 3 is named RF2A, without them RF3.
    Ports_Resolve(log, device, utility);
    const bool combinedMultiplex = utility.m_PortsFromMultiplex && utility.m_ModuleCombine;
    if (utility.m_ModuleCombine) {
        // Both module pairs are reset, since the ports of this run may lie on either one.
        Instrument_Send(log, device, "VSG11;MRST;VSG12;MRST;VSA11;MRST;VSA12;MRST;ROUT11;MRST;ROUT12;MRST;",
                        nullptr, kCommandTimeoutMs);
        if (utility.m_PortsFromMultiplex) {
            Instrument_Send(log, device, "OPT?;\n", &reply, kCommandTimeoutMs);
            // A failed exchange ends here as well, as its reply does not hold the option.
            if (reply.find("0417-TROSK") == std::string::npos)
                throw KORA_Exception("MIMO License Required!", 500);
            // Defines the MVSGALL group over both generator modules. The Start configure addresses
            // that group in the combined multiplex mode, so it has to exist by then.
            Instrument_Send(
                log, device,
                "SYS;MVSG:DEL; MVSG:DEF VSG11; MVSG:DEF VSG12; MVSGALL:LIST:DEF MVSG1,MVSG2;*WAI;", nullptr,
                kCommandTimeoutMs);
        }
    } else {
        Instrument_Send(log, device,
                        utility.m_GeneratorModule + ";MRST;" + utility.m_AnalyzerModule + ";MRST;" +
                            utility.m_Router + ";MRST;",
                        nullptr, kCommandTimeoutMs);
    }
    // In this mode the module follows from the port letter and replaces the names held so far.
    if (combinedMultiplex) {
        const Placement placement = AnalyzerPlacement(utility.m_AnalyzerPort, false);
        utility.m_Router = placement.router;
        utility.m_AnalyzerModule = placement.module;
    }
    std::string routing =
        utility.m_Router + "; PORT:RES " + utility.m_AnalyzerPort + "," + utility.m_AnalyzerModule + ";";
    // Each port may lie on another module, so router and module are chosen anew for each. After
    // the loop the record names those of the last port: with RF1A and RF2B that is ROUT12 and
    // VSG12, and the commands below go to VSG12.
    for (const std::string& port : utility.m_GeneratorPorts) {
        if (combinedMultiplex) {
            const Placement placement = GeneratorPlacement(port, false);
            utility.m_Router = placement.router;
            utility.m_GeneratorModule = placement.module;
        }
        routing += utility.m_Router + "; PORT:RES:ADD " + port + "," + utility.m_GeneratorModule + ";";
    }
    Instrument_Send(log, device, routing, nullptr, kCommandTimeoutMs);
    if (utility.m_TesterType == kTesterSupported)
        Instrument_Send(log, device,
                        utility.m_GeneratorModule +
                            (utility.m_ModuleCombine ? ";*CLS;FREQ:LINK ON;" : ";FREQ:LOSC:SOUR LO2;"),
                        nullptr, kCommandTimeoutMs);
    if (!utility.m_EnablePathLoss) {
        std::string correction = utility.m_GeneratorModule + ";";
        for (const std::string& port : utility.m_GeneratorPorts)
            correction += "RFC:STAT ON," + port + ";";
        correction += utility.m_AnalyzerModule + ";RFC:STAT ON," + utility.m_AnalyzerPort + ";";
        Instrument_Send(log, device, correction, nullptr, kCommandTimeoutMs);
    }
    return true;
}

// Resolves the ports again and builds new routing only when they differ from before. It sends
// nothing itself: the text is returned when it is wanted at once, otherwise it is queued in the
// record. An empty result therefore means either no change or queued.
std::string Ports_Reroute(KORA_LogServicesHelper* log, KORA_Device* device, Utility& utility,
                          bool immediate) {
    // Copies, not references, because Ports_Resolve overwrites both fields.
    const std::string previousAnalyzer = utility.m_AnalyzerPort;
    const std::vector<std::string> previousGenerators = utility.m_GeneratorPorts;
    Ports_Resolve(log, device, utility);
    const bool combinedMultiplex = utility.m_PortsFromMultiplex && utility.m_ModuleCombine;
    // Sets the router back to the analyzer's own, as the loop over the generator ports leaves the
    // one of the last generator port in the record.
    if (combinedMultiplex) {
        const Placement placement = AnalyzerPlacement(utility.m_AnalyzerPort, true);
        utility.m_Router = placement.router;
        utility.m_AnalyzerModule = placement.module;
    }
    if (utility.m_AnalyzerPort == previousAnalyzer && utility.m_GeneratorPorts == previousGenerators)
        return {};
    std::string text =
        utility.m_Router + ";PORT:RES " + utility.m_AnalyzerPort + "," + utility.m_AnalyzerModule + ";";
    for (const std::string& port : utility.m_GeneratorPorts) {
        if (combinedMultiplex) {
            const Placement placement = GeneratorPlacement(port, true);
            utility.m_Router = placement.router;
            utility.m_GeneratorModule = placement.module;
        }
        text += utility.m_Router + ";PORT:RES:ADD " + port + "," + utility.m_GeneratorModule + ";";
    }
    if (immediate)
        return text;
    utility.m_PendingPortCommands.push_back(text);
    return {};
}

}  // namespace falvo
