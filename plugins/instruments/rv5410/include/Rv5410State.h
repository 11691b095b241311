#pragma once
// The RV5410 plug-in's session state and the layer every program talks to the
// tester through.
//
// Every command is built as a whole text and checked against the command
// buffer it belongs to (1024 characters for set-up and status commands, 2048
// for segment and result commands, 4096 for loss-table commands, each holding
// its terminator): a command that would not fit is refused with an `Error`
// and never sent cut short. Replies are read into buffers of 64 or 1024
// characters; the identity is read into 1024 so that an option listed late in
// a long answer is still seen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "PathLossPoints.h"

class KORA_PathLossManager;
struct KORA_Algorithm_Vantor_SUB6_Inputs;

namespace rv5410 {

inline constexpr std::size_t kSetupCommand = 1024;
inline constexpr std::size_t kSegmentCommand = 2048;
inline constexpr std::size_t kLossCommand = 4096;
inline constexpr std::size_t kShortReply = 64;
inline constexpr std::size_t kLongReply = 1024;
inline constexpr std::size_t kPortText = 64;

}  // namespace rv5410

class KORA_Device_Morgal_RV5410_Algorithm_State {
  public:
    // The session's state, made and registered under the row's key on first
    // use.
    static KORA_Device_Morgal_RV5410_Algorithm_State* State_Get(KORA_Device* device);
    // The session's release callback: empties the loss cache and frees.
    static void State_Release(void* state);

    // Empties the loss cache (every port, both lists).
    void State_ResetTest() { m_LossCache.clear(); }

    // Writes the whole loss cache into the tester (see LossTable_Commands).
    void PathLoss_Table_Create(const KORA_LogServicesHelper& log, KORA_Device* device);

    int m_hEquipment = 0;
    unsigned m_SegmentCursor = 0;
    unsigned m_SegmentCount = 0;
    std::string m_GeneratorPort = "UNKNOWN";
    std::string m_AnalyzerPort = "UNKNOWN";
    std::uint16_t m_GeneratorPortMask = 0;
    bool m_MultiPortOption = false;
    bool m_FreqOffsetSetup = false;
    kora::instrument::PathLossPoints m_LossCache;
};

namespace rv5410 {

using State = KORA_Device_Morgal_RV5410_Algorithm_State;

// ---- tester traffic ---------------------------------------------------------

// Sends `command` when it fits a buffer of `buffer` characters (terminator
// included); otherwise logs `Error` code 1 and sends nothing. False when
// refused, when there is no handle and when the command did not go out.
bool Send(State& state, const KORA_LogServicesHelper& log, const std::string& command, std::size_t buffer);
// One reply, at most `buffer` - 1 characters; "" without a handle and for a
// reply cut by the read's time-out or lost with the connection (the
// equipment layer reports those), so a poll never reads a cut reply as a
// status.
std::string Read(State& state, std::size_t buffer);
// Send, then Read (nothing is read when the command was refused).
std::string Query(State& state, const KORA_LogServicesHelper& log, const std::string& command,
                  std::size_t commandBuffer, std::size_t replyBuffer);

// ---- ports and loss tables --------------------------------------------------

// The pieces of `text` between occurrences of `delimiter`, empty pieces left
// out.
std::vector<std::string> Text_Split(const std::string& text, const std::string& delimiter);

// Fills the state's generator and analyzer ports for the next segment.
void Ports_Resolve(State& state, KORA_Device* device, const KORA_LogServicesHelper& log,
                   const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);
// Reduces the configured generator list to the ports the mask selects. With
// the multi-port option and no port configured at all, the port stays empty
// and an `Error` is logged.
void Ports_SelectGenerator(State& state, const KORA_LogServicesHelper& log);

// Records one segment's loss points (first carrier block's frequencies).
void PathLoss_Cache_Update(const KORA_LogServicesHelper& log, KORA_PathLossManager* manager,
                           KORA_Device* device, const KORA_Algorithm_Vantor_SUB6_Inputs& inputs, State& state,
                           double downlinkMHz, double uplinkMHz);

// The loss-table commands for a cache, in the order they are written (the
// reset first, "EXTLOSSW COMMON" last). Each list's points go out in order,
// as many per command as fit in kLossCommand - 1 characters, the list's last
// command closed with ";". A port whose name could change a command (a quote,
// ';' or a control character) gets no lists.
std::vector<std::string> LossTable_Commands(const kora::instrument::PathLossPoints& cache);

}  // namespace rv5410
