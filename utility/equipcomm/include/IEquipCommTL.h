#pragma once
// IEquipCommTL: the transport behind every equipment handle. One class per way
// of reaching an instrument fills these operations (CEquipCommTLV1_0_PEGA for
// GPIB, CEquipCommTL_VISA, CEquipCommTL_UsrDll for a user transport library);
// the equipment-communication manager above them writes everything else once
// (handles, the equipment log, the SCPI text rules).
//
// The exported operations of the manager use WriteBuffer, ReadBinary,
// ReadString, Clear and SetTimeout; the others serve the transports themselves
// and later callers. Failures are results (false); only a transport's
// constructor throws (CApplicationException) when the instrument cannot be
// opened.

#include <string>

class IEquipCommTL {
  public:
    // Slot 0: closes the connection to the instrument.
    virtual ~IEquipCommTL() = default;

    // Slot 1: sends `length` bytes of `data`.
    virtual bool WriteBuffer(const char* data, int length) = 0;
    // Slot 2: WriteBuffer of the text's bytes.
    virtual bool WriteString(const std::string& text) = 0;
    // Slot 3: reads at most `size` bytes without stopping at a term char;
    // `count` is set to the bytes that arrived when the read succeeds.
    virtual bool ReadBinary(unsigned char* buffer, int size, int& count) = 0;
    // Slot 4: reads at most `size` bytes into the buffer.
    virtual bool ReadBuffer(char* buffer, int size) = 0;
    // Slot 5: reads one answer as text (what arrived before a failure stays).
    virtual bool ReadString(std::string& text) = 0;
    // Slot 6: sends the command and reads its answer.
    virtual void Query(const std::string& command, std::string& answer) = 0;
    // Slot 7.
    virtual bool IsReady() = 0;
    // Slot 8.
    virtual bool GetStatus() = 0;
    // Slot 9: device clear.
    virtual bool Clear() = 0;
    // Slot 10: the instrument's status byte.
    virtual bool SerialPoll(char* statusByte) = 0;
    // Slots 11 and 12: the I/O time-out, in seconds.
    virtual bool SetTimeout(double seconds) = 0;
    virtual double GetTimeout() = 0;
    // Slot 13: the instrument's address on its bus (0 when it has none).
    virtual int GetAddress() = 0;
    // Slot 14.
    virtual void Close() = 0;

  protected:
    IEquipCommTL() = default;
    IEquipCommTL(const IEquipCommTL&) = delete;
    IEquipCommTL& operator=(const IEquipCommTL&) = delete;
};
