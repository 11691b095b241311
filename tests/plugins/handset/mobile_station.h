#pragma once
// A host session with a handset device whose configuration a test chooses,
// the log services with a log folder, the result logger, and the handset
// simulator on a pseudo-terminal registered as COM7 (the real handset library
// reaches it as a serial port).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KORA_Device.h"
#include "KORA_Device_Vantor_Mobile_Algorithm_State.h"
#include "KORA_Device_Vantor_Mobile_Utility_Communication_BRIX_Manager.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Session.h"
#include "KORA_TestManager.h"
#include "KORA_XML_Logger.h"
#include "MobileSessionNames.h"
#include "connected_handset.h"
#include "kora_sim/handset_ftm.h"
#include "kora_test/log_capture.h"

namespace mobile_test {

using Connection = KORA_Device_Vantor_Mobile_Utility_Communication_BRIX_Manager;
using State = KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE;

inline constexpr char kUut[] = "SN1";
inline constexpr char kStart[] = "20260101_000000";

class MobileStation : public handset_test::HandsetLibraryTest {
  protected:
    void SetUp() override {
        session_.SetLogServices(log_.services);
        session_.SetXML_Logger(&results_);
        session_.SetSequenceStartTime(kStart);
        log_.services->SetSourceFolderName(folderName_);
        Repository().put(KORA_RepositoryManager::KORA_REPOSITORY_UUT_ID, kUut, -1);
        LogManager().SetNaming(folderName_, kUut, kStart);
    }
    void TearDown() override {
        session_.ReleaseObjects();
        HandsetLibraryTest::TearDown();  // the library's contexts first: they use the plug-in's port
        Connection::CloseUserDefinedTransport();
    }

    KORA_Device& Device(const std::string& config = "CONNECT=SERLINK:7") {
        if (!device_)
            device_ = std::make_unique<KORA_Device>(&session_, "MOBILE", config, kUut, kStart);
        return *device_;
    }
    KORA_RepositoryManager& Repository() { return *KORA_RepositoryManager::getRepositoryObject(&session_); }
    KORA_LogConfigurationManager& LogManager() {
        return *KORA_TestManager::GetTestManager(&session_)->GetLCMHandle();
    }
    // The session's transport value (null before the first GetHandle).
    const std::uint32_t* TransportValue() {
        return static_cast<const std::uint32_t*>(session_.GetObjectA(MobileSessionNames::DIAG_TRANSPORT_MODE));
    }

    std::vector<std::string> Infos() const {
        std::vector<std::string> texts;
        for (const KORA_LogLine& line : log_.Lines()) {
            if (line.kind == KORA_LogKind::Log)
                texts.push_back(line.text);
        }
        return texts;
    }
    bool HasInfo(const std::string& text) const {
        const std::vector<std::string> infos = Infos();
        return std::find(infos.begin(), infos.end(), text) != infos.end();
    }
    std::vector<std::string> Errors() const {
        for (int code : log_.ErrorCodes())
            EXPECT_EQ(code, 0);
        return log_.Errors();
    }
    // Loopback requests (the presence pings) the simulator received.
    std::size_t Pings() const { return handset_test::RequestsStartingWith(model_, {123}).size(); }

    // The native path of a file the library was told to write in the folder.
    std::filesystem::path InFolder(const std::string& name) const { return folder_.Root() / name; }

    kora_test::ScratchFolder folder_;
    std::string folderName_ = handset_test::WindowsName(folder_.Root());
    kora_test::LogCapture log_;
    KORA_XML_Logger results_;
    KORA_Session session_;
    std::unique_ptr<KORA_Device> device_;
    mutable kora::sim::HandsetModel model_;
    kora::sim::FtmHandset ftm_{model_};
    kora::sim::PtyHandset handset_{model_, "COM7"};
};

}  // namespace mobile_test
