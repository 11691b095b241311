#pragma once
// RF connectors and port usage: the generator connector or connector group,
// the analyzer connector, the converters "TX1"/"TX2" and "RX1"/"RX2", and for
// a tester with an RF switch unit the ON/OFF usage of the eight connectors of
// a group, with the switch unit's usage and connection commands (the model
// table gives their forms: the CMW's carry "CMWS").
//
// Connector names are compared exactly (whole text, case-sensitive). Unknown
// names are not errors: the outputs keep what they held ("UNKNOWN" in a fresh
// state). Nothing here reads an answer from the tester.

#include <string>
#include <vector>

#include "AlgorithmState.h"
#include "KORA_Device.h"
#include "KORA_LogServices.h"

namespace cmw_t6290 {

// The list splitter of the plug-in (empty pieces left out).
std::vector<std::string> String_Split(const std::string& text, const std::string& separator);

// The connector group of a generator connector into `group` (64 characters):
// a name containing "RF" is its own group; RA1..RA8 "RA18", R11..R18 "R118",
// R21..R24 "R214", R25..R28 "R258", R31..R38 "R318", RB1..RB4 "RB14".
void Port_Connector_Group_Get(const char* connector, char* group);
// TX and RX converter of the generator connector, then the RX converter of the
// analyzer connector when it differs from the generator's (64 characters each).
void Port_Converter_Names_Get(const char* analyzer, const char* generator, char* rxConverter,
                              char* txConverter);
// Whether the analyzer and generator texts taken from the station (the
// device's RF port identifier, the DUT's RF port configuration) can go into a
// command: a text holding ';', a quote, a double quote or a control character
// would change the command it stands in, so it is refused with an error line
// naming it, and nothing is to be sent with it.
bool PortTextsSendable(const KORA_LogServicesHelper& log, const char* analyzer, const char* generator);

// The station's ports into the state, as the start configuration and the Init
// step take them: the RF port identifier for both, replaced by the DUT's RF
// port configuration where one is set (a malformed one throws its
// KORA_Exception), then resolved with the state's second-receive-chain flag
// (Port_Names_Resolve). Ports refused by PortTextsSendable leave the state's
// port texts as a fresh state has them ("UNKNOWN") and give false.
bool Ports_Fetch(AlgorithmState& state, KORA_Device* device, KORA_LogServicesHelper& log);

// Completes the state's port names after its generator and analyzer port texts
// were fetched: the generator list, the generator port (the second of several
// for the second receive chain without a switch unit in use, else the first),
// the converters and the generator's connector group.
void Port_Names_Resolve(AlgorithmState& state);
// "ON"/"OFF" of the eight usage slots for a comma-separated connector list.
std::string Port_Usage_List_Build(const std::string& connectors);

// With a switch unit in use: the generator connector group's usage, all off,
// then on for every connector of the generator list, in one write.
void Port_Usage_Configure(KORA_Device* device);
// With a multiplexer configuration, a switch unit in use and the switch mode
// "SWITCH_BY_ANT_NUM": the measurement's and the generator's connection lists,
// two writes.
void Port_Connection_Mode_List_Set(KORA_Device* device);
// Under the same conditions: the segment's analyzer connection and generator
// usage, from the port texts fetched afresh, in one write (nothing for texts
// PortTextsSendable refuses, logged through `log`).
void Segment_Connection_Configure(KORA_Device* device, const KORA_LogServicesHelper& log);

// The tester has a switch unit whose connector usage is set (the CMW-H1 flag,
// which only a CMW can have, counts as one).
inline bool SwitchUnitInUse(const AlgorithmState& state) {
    return state.m_SwitchUnit || state.m_OptionCMW_H1;
}

}  // namespace cmw_t6290
