#pragma once
// The SCPI error numbers the tester simulator queues, with their standard
// texts. ":SYST:ERR?" answers <number>,"<text>".

#include <string>

namespace kora::sim::tester {

inline constexpr int kNoError = 0;
inline constexpr int kSyntaxError = -102;
inline constexpr int kInvalidBlockData = -161;      // a block whose bytes disagree with its header
inline constexpr int kParameterNotAllowed = -108;    // more parameters than the command takes
inline constexpr int kMissingParameter = -109;       // fewer, or an empty one
inline constexpr int kUndefinedHeader = -113;        // no such command (in this form, on this model)
inline constexpr int kSuffixOutOfRange = -114;       // SEGM0, SEGM2001, AREA13, CBAN7
inline constexpr int kSettingsConflict = -221;       // a run over segments never set up
inline constexpr int kDataOutOfRange = -222;         // a number outside its range
inline constexpr int kTooMuchData = -223;            // a message longer than the tester's input buffer
inline constexpr int kIllegalParameterValue = -224;  // a word or string the command does not know
inline constexpr int kDataStale = -230;              // a fetch of results not measured (yet)
inline constexpr int kHardwareMissing = -241;        // a switch-unit command without a switch unit
inline constexpr int kQueueOverflow = -350;

// The standard text of an error number ("Undefined header"); "Device-specific
// error" for numbers without one.
std::string StandardErrorText(int code);

}  // namespace kora::sim::tester
