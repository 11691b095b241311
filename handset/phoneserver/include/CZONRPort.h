#pragma once
// One COM port of the phone-server tool (CZONRPort) and the diagnostic channel
// bound to its port object (CZONRDiag). Both are called only from the
// phone-server client's COM thread and have no lock.
//
// CZONRPort throws CZONRPortException ("No phone found on this port") when it
// holds no port object and answers false for COM failures; CZONRDiag throws
// `_com_error`. Before each packet CZONRDiag checks the phone: no port object
// E_POINTER, mode 2 or 6 0x8004202A, status other than 5 0x8004200A.
//
// The security code of sendSpc goes to the tool only; it is never logged.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "ZonrToolInterfaces.h"

inline constexpr kora::com::HRESULT ZONR_E_BAD_PHONE_MODE = kora::com::MakeHResult(0x8004202Au);
inline constexpr kora::com::HRESULT ZONR_E_PHONE_NOT_PRESENT = kora::com::MakeHResult(0x8004200Au);

class CZONRPort {
  public:
    class CZONRPortException : public std::runtime_error {
      public:
        explicit CZONRPortException(const std::string& text) : std::runtime_error(text) {}
        virtual ~CZONRPortException() = default;
    };

    CZONRPort() = default;
    virtual ~CZONRPort();
    CZONRPort(const CZONRPort&) = delete;
    CZONRPort& operator=(const CZONRPort&) = delete;

    bool selectPort(std::uint16_t portNumber, MorvelServerLib::IMorvelServer* server);
    // The port object with a reference added.
    MorvelSerialPortLib::IMorvelPort* getPort();
    bool getAutoPortReopen(bool& flag);
    bool setAutoPortReopen(bool flag);
    bool suspendPort();

    std::uint16_t PortNumber() const { return m_PortNumber; }
    bool HasPort() const { return m_Port != nullptr; }

  private:
    // The port's control interface (throws for a missing port object).
    MorvelSerialPortLib::IMorvelPortControl* Control();

    std::uint16_t m_PortNumber = 0;
    MorvelSerialPortLib::IMorvelPort* m_Port = nullptr;
};

class CZONRDiag {
  public:
    CZONRDiag() = default;
    virtual ~CZONRDiag();
    CZONRDiag(const CZONRDiag&) = delete;
    CZONRDiag& operator=(const CZONRDiag&) = delete;

    virtual void attach(MorvelSerialPortLib::IMorvelPort* port, const char* securityCode);
    virtual void close();

    void detectBadPhoneMode();
    void sendSync(std::int32_t requestLength, const std::uint8_t* request, std::uint16_t* responseLength,
                  std::uint8_t* response, std::int32_t timeoutMs);
    void send(std::int32_t requestLength, const std::uint8_t* request);
    void offline();
    void reset();
    void lock();
    void unlock();
    bool isInLoamerMode();
    void getLastServerEvent(std::int32_t* value);
    void getDiagVerno(std::uint8_t* response56);
    void sendTmob(std::int32_t requestLength, const std::uint8_t* request, std::uint16_t* responseLength,
                  std::uint8_t* response);
    void sendSpc(const char* securityCode);

    bool IsAttached() const { return m_Port != nullptr; }

  private:
    MorvelSerialPortLib::IMorvelPort* Port() const;
    MorvelSerialPortLib::IMorvelDiagnostic* Diagnostic() const;

    MorvelSerialPortLib::IMorvelPort* m_Port = nullptr;
};
