#pragma once
// One tester for a whole fuzz run behind the VISA stand-in, reached through
// the real equipment handle and answering each message from a function the
// input sets. A target that uses it builds with KORA_TEST_VISA_LIBRARY (the
// stand-in's file) and links the utility library, the host and
// libkora_platform.so.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "KORA_Core_DLL.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "fuzz_numbers.h"
#include "kora/instrument_endpoints.h"
#include "kora_test/log_capture.h"

namespace instrument_fuzz {

// A tester for a fuzz run. Unlike kora_test::ScriptedResponder it keeps no
// record of the messages (a run exchanges millions), and a new message drops
// whatever the last reply left unread, as an IEEE 488.2 instrument empties its
// output queue when the next query comes: every exchange of an input then
// reads its own reply.
class FuzzResponder final : public kora::instruments::InstrumentResponder {
  public:
    using Answer = std::function<std::string(const std::string& message)>;

    void OnMessage(std::string_view message, kora::instruments::ReplyQueue& replies) override {
        replies.Clear();
        if (!m_Answer)
            return;
        const std::string reply = m_Answer(std::string(message));
        if (!reply.empty())
            replies.Push(reply);
    }
    void SetAnswer(Answer answer) { m_Answer = std::move(answer); }

  private:
    Answer m_Answer;
};

// The run's one tester, under an in-process VISA resource, with a session and
// a device of the plug-in's type and the equipment handle the plug-in's calls
// carry. Made at the first Get and kept to the end of the run: opening a
// handle per input would spend the run on connecting.
class FuzzTester {
  public:
    static FuzzTester& Get(const char* deviceType) {
        static FuzzTester* const tester = new FuzzTester(deviceType);
        return *tester;
    }

    int Handle() const { return m_Handle; }
    KORA_Device& Device() { return m_Device; }
    // Answers each following message; an empty reply is no reply (the read
    // then times out).
    void SetAnswer(FuzzResponder::Answer answer) {
        m_Log.Clear();
        m_Responder->SetAnswer(std::move(answer));
    }

  private:
    static constexpr const char* kResource = "TCPIP0::fuzz-tester::inst0::INSTR";

    explicit FuzzTester(const char* deviceType)
        : m_VisaChosen(::setenv("KORA_VISA_LIBRARY", KORA_TEST_VISA_LIBRARY, 1) == 0),
          m_Responder(std::make_shared<FuzzResponder>()),
          m_Registration(kora::instruments::RegisterEndpoint(kResource, m_Responder)),
          m_Device(&m_Session, deviceType, std::string("VISA=") + kResource, "SN1", "20260101_000000") {
        FUZZ_CHECK(m_VisaChosen && static_cast<bool>(m_Registration));
        m_Session.SetLogServices(m_Log.services);
        KORA_RepositoryManager::getRepositoryObject(&m_Session)
            ->put(KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "True", -1);
        m_Handle = KORA_Utility_Vantor_Equipment_Communication_Manager::Handle_Get(&m_Device, m_Log.get());
        FUZZ_CHECK(m_Handle != 0);
    }

    bool m_VisaChosen;
    std::shared_ptr<FuzzResponder> m_Responder;
    kora::instruments::EndpointRegistration m_Registration;
    kora_test::LogCapture m_Log;
    KORA_Session m_Session;
    KORA_Device m_Device;
    int m_Handle = 0;
};

}  // namespace instrument_fuzz
