#pragma once
// The tester as a shared resource: the token that lets one station at a time
// reconfigure it, its identity, the station's ports on it, the reset before a
// test and the re-route between steps.
//
// Sharing: a station that does not hold the token sends nothing that changes
// the tester. Tester_Reset stops after a refused or timed-out token request
// (false); the programs after it check TokenHeld and skip their commands.

#include <string>

class KORA_Device;
class KORA_LogServicesHelper;
class KORA_Device_Brenwick_Falvo_Algorithm_Utility;

namespace falvo {

using Utility = ::KORA_Device_Brenwick_Falvo_Algorithm_Utility;

inline constexpr const char* kTokenName = "VantorTools_Generic_Lock";
inline constexpr int kTokenWaitSeconds = 120;

// Takes the token unless it is held: maps the token name once per connection,
// then asks for it (the tester waits up to kTokenWaitSeconds). True when held.
bool Tester_Lock(KORA_LogServicesHelper* log, KORA_Device* device);
// Gives a held token back; the token number stays for the next lock.
void Tester_Unlock(KORA_LogServicesHelper* log, KORA_Device* device);
// Whether the station holds the token; when not, logs that `what` is skipped.
bool TokenHeld(KORA_LogServicesHelper* log, Utility& utility, const char* what);

// The identity query (it also switches the tester's keep-alive on).
inline constexpr const char* kIdentityQuery = "SOCK:KAL:ENAB 1;SOCK:KAL:TIME 10;SOCK:KAL:INT 2;*IDN?\n";
// The tester type from an identity reply.
void Tester_Identify(Utility& utility, const std::string& reply);

// The tester's name of a configured port ("1" -> "RF1"; with module
// combination "3" -> "RF2A"; on a supported tester "1A" -> "RF1A").
std::string Port_ToInstrumentName(const std::string& port, int testerType, bool moduleCombine);
// The analyzer and generator ports from the multiplex configuration of the
// DUT, else from the device's RF port identifier. Throws KORA_Exception
// ("Unitialized Inputs Base", 500; "RF Port configuration is not valid", 0).
void Ports_Resolve(KORA_LogServicesHelper* log, KORA_Device* device, Utility& utility);
// The reset program: token, this station's stored strings, the frequency
// source check, module resets, routing, oscillator and (without path loss)
// the correction switch. False when the token was not obtained (nothing sent
// after the request). Throws KORA_Exception ("MIMO License Required!", 500)
// and what Ports_Resolve throws.
bool Tester_Reset(KORA_LogServicesHelper* log, KORA_Device* device);
// The routing commands for ports that changed since the last resolve ("" when
// none did); without `immediate` they are queued and "" returned.
std::string Ports_Reroute(KORA_LogServicesHelper* log, KORA_Device* device, Utility& utility, bool immediate);

}  // namespace falvo
