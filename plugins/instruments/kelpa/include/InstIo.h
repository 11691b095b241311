#pragma once
// The lowest layer of the Kelpa plug-in: every text sent to the tester and
// every answer read goes through these operations, over the handle of the
// plug-in-wide instrument context (KelpaState.h).
//
// Handle 0: nothing is sent, every read is empty, a binary read fails and a
// fetch fails.
//
// Bounds this layer keeps where a tester could otherwise hold the plug-in:
//   * a definite-length block longer than kMaxBlockBytes fails the fetch (its
//     length is never allocated);
//   * a block of doubles is read as its data and its one terminator byte, so a
//     transport that does not mark the message end is not waited on for bytes
//     that never come;
//   * the reads that drain a failed block stop after kMaxDrainReads;
//   * the error queue is read at most kMaxErrorEntries times.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelpa::io {

// The list-sequencer answer buffer holds 2,000,000 characters; a block of
// reals may hold as many bytes.
inline constexpr std::size_t kMaxTextAnswer = 2000000;
inline constexpr std::uint32_t kMaxBlockBytes = 2000000;
inline constexpr int kMaxDrainReads = 16;
inline constexpr int kMaxErrorEntries = 100;

// A malformed block header (the runtime error of the header read).
class BlockError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void Write(const std::string& text);
// True once the equipment layer found the connection to the tester lost:
// every wait below then ends at once.
bool ConnectionLost();
// One answer (at most size - 1 characters, one trailing line feed removed);
// an answer cut by the read's time-out is empty. With a wait above 0, an
// empty answer is read again every 250 ms until the wait has passed or the
// connection is lost.
std::string Read(std::size_t size, double waitSeconds);
std::string Query(const std::string& text, std::size_t size, double waitSeconds);
// Binary read of up to `wanted` bytes with the same retries while nothing
// came (a block's bytes may be 0, so only the count tells); the result is that
// of the last read.
bool BinReadTimed(unsigned char* buffer, int wanted, int& count, double waitSeconds);
// The byte length of the definite-length block that follows ('#', a digit n,
// n digits). Throws BlockError for a short or malformed header and for a
// length above kMaxBlockBytes.
std::uint32_t GetBlockSize(double waitSeconds);
// Writes the query and reads its block of little-endian doubles into
// `values`; gives the count.
std::size_t ReadBlockDoubles(const std::string& query, std::vector<double>& values, double waitSeconds);
bool OpcQuery(double waitSeconds);
// "STAT:OPER:COND?" every interval until the masked bits are set (waitForSet)
// or clear, the limit has passed or the connection is lost; gives the last
// value read.
int WaitOperationCondition(int mask, bool waitForSet, int intervalMs, int limitMs);
int FetchPollInterval(int limitMs);
// The operation condition polled until the list ended, then "FETC:LSEQ?" read
// (block or text, by the binary-format flag) and parsed into the analyzer
// list's result store. False when the list did not end (after a device
// clear), when the answer could not be read whole and when it did not parse.
bool FetchListSequence(int limitMs, double fetchWaitSeconds, double& fetchSeconds);
std::string SystemErrorQuery();
std::vector<std::string> SystemErrorList();

// A short result set of one acquisition: the block of doubles while the
// binary format is set (at most `capacity` kept), else the comma text of one
// answer, each piece read whole in the C locale up to the first that is no
// number; missing numbers read 9.91e37. Gives how many numbers came.
std::size_t QueryDoubles(const std::string& query, std::size_t capacity, std::vector<double>& values);
// "*CLS;SYST:LIC:EXT:LIST?" (2048 characters, no wait).
std::string OptionListQuery();
// "SOUR:RAD:ARB:FCAT?" (1024 characters, 5 s).
std::string ArbCatalogQuery();
// The waveform selected, then "*OPC?" (10 s).
void ArbWaveformSelect(const std::string& name);
// True when "SOUR:RAD:ARB:WAV?" names the waveform (case ignored).
bool ArbWaveformIsSelected(const std::string& name);
// "INST NR5G;*OPC?;INST?", then the same with SEQAN.
void InstrumentModeSelect();
// "INIT:LSEQ:ARM?": true when it answered 1.
bool ListSequenceArm(double waitSeconds);
// "SOUR:LIST:TRIG;:SYST:ERR?" and "INIT;:SYST:ERR?": the error answer, or
// empty when the tester reported none.
std::string SourceListTrigger();
std::string AnalyzerListInit();

// The binary-format flag: set by the preset's "FORM REAL,64;FORM:BORD SWAP",
// cleared by a reset.
bool BinaryFormat();
void SetBinaryFormat(bool binary);

// What the identity answer says.
struct Identity {
    std::string text;
    bool valid = false;
    bool tarso = false;
    bool kx2861a = false;
    bool verlo = false;
    bool verloMpad = false;
    bool firmwareOk = false;
};
// Reads "*IDN?" into the instrument context's identity.
bool IdentityCheck();
// The check of one answer (kx2861a keeps `previous` when the maker is unknown).
Identity CheckIdentity(const std::string& answer, bool previousKx2861a = false);
const Identity& CurrentIdentity();
const char* RequiredFirmware();

}  // namespace kelpa::io
