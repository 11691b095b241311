#pragma once
// The GPIB transport: CEquipCommTLV1_0_PEGA over CGPIBController, the owner of
// one device descriptor of the GPIB library (GpibLibrary.h).
//
// Every write, read and clear of every GPIB transport of every process of the
// user is serialised by the named mutex "VORTAMutex", waited for at most
// 90,000 ms; a wait that fails fails the operation without touching the bus.
// Opening, serial polls and time-out changes do not take it. The I/O time-out
// comes from the station configuration ("StationConfigGPIBTimeout_s" of the
// library's repository). Writes and text reads are stamped in the time profiler
// with the primary address and the text.
//
// A write, read or clear that ends with ENOL (no listener at the device's
// address: the instrument is off the bus) marks the connection lost
// (ConnectionLost).

#include <array>
#include <memory>
#include <string>

#include "EquipCommTL_Shared.h"
#include "kora/win32_base.h"

class CGPIBController {
  public:
    static constexpr char MUTEX_NAME[] = "VORTAMutex";
    static constexpr DWORD MUTEX_WAIT_MS = 90000;

    // Creates (or opens) the named mutex, not owned; no device is open yet.
    CGPIBController(int pad, int sad, int board);
    // Clear, then Offline (nothing for a device that never opened).
    virtual ~CGPIBController();
    CGPIBController(const CGPIBController&) = delete;
    CGPIBController& operator=(const CGPIBController&) = delete;

    // Opens the device: two attempts 2,000 ms apart, the board and listener
    // checks, the station's time-out. True, or throws CApplicationException
    // ("GENERAL_GPIB_INTERFACE_ERROR").
    bool Open();
    // Locked I/O; false when the mutex was not obtained or the call set ERR.
    bool Write(const char* data, int length);
    // Clears the buffer first; `count` gets the bytes that arrived (ibcntl of
    // the read, never more than `size`).
    bool Read(char* buffer, int size, int& count);
    bool Clear();
    bool Offline();
    bool SetTimeoutCode(int code);
    int GetTimeoutCode();
    int GetPrimaryAddress() const { return m_pad; }
    // The last GPIB call (of any thread) left ERR clear.
    bool LastCallOk() const;
    int Descriptor() const { return m_ud; }
    bool SerialPoll(char* statusByte);
    // A write, read or clear found no listener at the device's address.
    bool DeviceGone() const { return m_deviceGone; }

    // The time-out code the station configuration gives: T30s without the key,
    // else T1s for at most 1 s up to T1000s above 300 s.
    static int StationTimeoutCode();
    static int TimeoutCodeForStationSeconds(long seconds);

  private:
    // Takes the mutex; false when the wait fails.
    bool Lock();
    void Unlock();
    void NoteStatus(int status);

    int m_ud = -1;
    bool m_deviceGone = false;
    bool m_opened = false;  // Open succeeded: the destructor clears the device
    int m_pad;
    int m_sad;
    int m_board;
    HANDLE m_mutex = nullptr;
};

class CEquipCommTLV1_0_PEGA : public CEquipCommTL_Base {
  public:
    static constexpr int ANSWER_BUFFER_SIZE = 65536;

    // Builds and opens the controller; its CApplicationException leaves here.
    CEquipCommTLV1_0_PEGA(int pad, int sad, int board);
    ~CEquipCommTLV1_0_PEGA() override;

    bool WriteBuffer(const char* data, int length) override;
    // Counts what arrived (ibcntl), binary blocks with zero bytes included.
    bool ReadBinary(unsigned char* buffer, int size, int& count) override;
    bool ReadBuffer(char* buffer, int size) override;
    // An answer that fills the whole buffer ends at the buffer's end.
    bool ReadString(std::string& text) override;
    // A command `{"text"}` answers `text` without bus traffic.
    void Query(const std::string& command, std::string& answer) override;
    bool IsReady() override { return m_ready; }
    bool GetStatus() override;
    bool Clear() override;
    bool SerialPoll(char* statusByte) override;
    // The nearest time-out code not below the value (see the tables).
    bool SetTimeout(double seconds) override;
    double GetTimeout() override;
    int GetAddress() override;
    void Close() override {}

    // The time-out code for a number of seconds, and back (-999 for a code
    // outside -1 to 17).
    static int TimeoutCodeForSeconds(double seconds);
    static double SecondsForTimeoutCode(int code);

  private:
    // Passes an operation's result on, marking the connection lost when the
    // controller found the device gone.
    bool Noted(bool ok);

    std::string m_queryPrefix = "{\"";
    std::string m_querySuffix = "\"}";
    int m_queryPrefixLength = 2;
    int m_querySuffixLength = 2;
    std::unique_ptr<CGPIBController> m_controller;
    std::array<char, ANSWER_BUFFER_SIZE> m_buffer{};
    bool m_ready = false;
};
