#pragma once
// The handset simulator's own asynchronous-HDLC framing, written from the wire
// format and sharing no code with the handset library, so that a fault in
// either shows against the other:
//  * frame = [7E] stuff(payload, FCS low, FCS high) 7E, FCS-16 of RFC 1662
//    (reflected polynomial 0x8408, initial 0xFFFF, complemented);
//  * only 7D and 7E are escaped (7D 5D, 7D 5E);
//  * a received frame is good when the FCS over payload and FCS is 0xF0B8.
// The reader also recognises a line of printable text ending in '\r' that
// starts "AT" (the AT command that switches a handset to diagnostic mode).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kora::sim {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields of diagnostic packets.
void PutLe16(Bytes& bytes, std::uint16_t value);
void PutLe32(Bytes& bytes, std::uint32_t value);
std::uint16_t GetLe16(const Bytes& bytes, std::size_t at);
std::uint32_t GetLe32(const Bytes& bytes, std::size_t at);

namespace hdlc {

// The FCS-16 of `bytes`, complemented (the value sent, low byte first).
std::uint16_t Fcs(const std::uint8_t* bytes, std::size_t count);
// The frame of `payload`; `corruptFcs` sends an FCS that does not match.
Bytes Encode(const Bytes& payload, bool leadingFlag, bool corruptFcs = false);

class FrameReader {
  public:
    struct Handlers {
        std::function<void(const Bytes& payload)> frame;         // without its FCS
        std::function<void(const std::string& line)> atCommand;  // with its '\r'
        std::function<void(const std::string& error, const Bytes& bytes)> error;
    };
    static constexpr std::size_t kMaxFrameBytes = 16384;

    void Feed(const std::uint8_t* bytes, std::size_t count, const Handlers& handlers);
    void Reset();

  private:
    void EndFrame(const Handlers& handlers);

    Bytes m_Buffer;
    bool m_Escape = false;
    bool m_Overlong = false;
};

}  // namespace hdlc
}  // namespace kora::sim
