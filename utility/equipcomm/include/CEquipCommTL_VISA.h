#pragma once
// The VISA transport: a default resource manager and one instrument session on
// a VISA resource, over the VISA library of VisaLibrary.h.
//
// The write terminator follows the interface behind the resource: none (END
// asserted instead) for GPIB, VXI, GPIB-VXI and TCPIP INSTR resources, '\n'
// for serial, PXI, USB, TCPIP sockets and any other kind. Reads stop at '\n'.
// Text answers are read in chunks of GetReadChunkSize() bytes.
//
// Opening the resource manager and the session is serialised across every
// VISA transport of every process of the user by the named mutex
// "EQUIPMENT_VISA_DRIVER_MUTEX", waited for without limit (a process that dies
// holding it frees it); each open is tried once more after 20 ms. Reads and
// writes take no lock.
//
// CloseSessions closes both sessions but leaves the open flags set, so later
// operations go to VISA with handle 0 and fail there.
//
// A write, read or clear that VISA ends with VI_ERROR_CONN_LOST (the tester
// closed or reset its socket) marks the connection lost (ConnectionLost).

#include <string>
#include <vector>

#include "EquipCommTL_Shared.h"
#include "kora/visa.h"
#include "kora/win32_base.h"

class CEquipCommTL_VISA : public CEquipCommTL_Base {
  public:
    static constexpr char MUTEX_NAME[] = "EQUIPMENT_VISA_DRIVER_MUTEX";
    static constexpr int DEFAULT_TIMEOUT_MS = 10000;

    // Opens both sessions; throws CApplicationException ("GENERAL_EXCEPTION")
    // when either does not open (or the VISA library does not load), having
    // closed what did open.
    explicit CEquipCommTL_VISA(const std::string& resourceName);
    ~CEquipCommTL_VISA() override;

    bool WriteBuffer(const char* data, int length) override;
    // One raw read without the term char; `count` is the bytes read.
    bool ReadBinary(unsigned char* buffer, int size, int& count) override;
    bool ReadBuffer(char* buffer, int size) override;
    bool ReadString(std::string& text) override;
    void Query(const std::string& command, std::string& answer) override;
    bool IsReady() override { return m_ready; }
    bool GetStatus() override;
    bool Clear() override;
    bool SerialPoll(char* statusByte) override;
    bool SetTimeout(double seconds) override;
    double GetTimeout() override;
    int GetAddress() override { return 0; }
    void Close() override;

    // Slot 15.
    virtual int GetReadChunkSize();
    // Slot 16.
    virtual void CloseSessions();

    // Throws unless both sessions were opened.
    void CheckSessionStatus();

    int WriteTerminator() const { return m_writeTerminator; }
    int ReadTerminator() const { return m_readTerminator; }

  private:
    void OpenResourceManager();
    void OpenInstrument();
    void ChooseWriteTerminator();
    void SetWriteTerminator(int terminator);
    void SetReadTerminator(int terminator);
    // Marks the connection lost for VI_ERROR_CONN_LOST.
    void NoteFailure(ViStatus status);

    ViSession m_resourceManager = VI_NULL;
    ViSession m_instrument = VI_NULL;
    bool m_ready = false;
    int m_timeoutMs = DEFAULT_TIMEOUT_MS;
    std::string m_resourceName;
    bool m_resourceManagerOpen = false;
    bool m_instrumentOpen = false;
    bool m_lastReadOk = false;
    bool m_lastWriteOk = false;
    int m_writeTerminator = 0;
    int m_readTerminator = 0;
    HANDLE m_mutex = nullptr;
    std::string m_writeScratch;      // a write with its terminator
    std::vector<unsigned char> m_chunk;  // a chunk of a text read
};
