#pragma once
// A handset simulator on a pseudo-terminal registered as a COM port, and a
// connection to it made through the API alone, with the text log started at
// every level. Helpers for the log and the simulator's transcript.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Diag_FTM.h"
#include "XRAL_Api.h"
#include "XRal_LibraryModes.h"
#include "XRal_ResourceManager.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_pty.h"
#include "kora_test/test_files.h"

namespace handset_test {

using Bytes = std::vector<std::uint8_t>;

// The Windows name under which the library opens a file below the test root.
inline std::string WindowsName(const std::filesystem::path& path) {
    return "C:\\" + std::filesystem::relative(path, kora_test::TestRoot()).string();
}

inline std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The simulator's requests that start with `prefix`.
inline std::vector<Bytes> RequestsStartingWith(kora::sim::HandsetModel& model, const Bytes& prefix) {
    std::vector<Bytes> found;
    for (const Bytes& request : model.GetTranscript().Requests()) {
        if (request.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), request.begin()))
            found.push_back(request);
    }
    return found;
}

// The process's current directory for a scope.
class ScopedCurrentDirectory {
  public:
    explicit ScopedCurrentDirectory(const std::filesystem::path& folder)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(saved_, ignored);
    }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

  private:
    std::filesystem::path saved_;
};

// Every test leaves the library as it found it: no context, mode 0, no
// client registered.
class HandsetLibraryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        XRal_ResourceManager::ReleaseAllContexts();
        XRAL_SetLibraryMode(0);
        XRal_RegisterPhoneServerMode(nullptr);
        XRal_RegisterServiceBusMode(nullptr);
    }
};

class ConnectedHandset : public HandsetLibraryTest {
  protected:
    static constexpr std::uint16_t kPort = 41;

    void SetUp() override {
        handle_ = XRAL_ConnectServerWithWait(kPort, 3000);
        ASSERT_NE(handle_, nullptr);
        ASSERT_EQ(XRAL_SetLogFlags(handle_, 0xFFFF), 1);
        ASSERT_EQ(XRAL_StartLogging(handle_, WindowsName(logPath_).c_str()), 1);
        diag_ = XRal_GetDiag_FTM(handle_, 1);
        ASSERT_NE(diag_, nullptr);
    }

    std::string Log() const { return kora_test::ReadFileBytes(logPath_); }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // The requests of the simulator's transcript from now on.
    std::size_t Mark() const { return model_.GetTranscript().Requests().size(); }
    std::vector<Bytes> RequestsSince(std::size_t mark) const {
        const std::vector<Bytes> all = model_.GetTranscript().Requests();
        return std::vector<Bytes>(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }

    kora_test::ScratchFolder folder_;
    std::filesystem::path logPath_ = folder_ / "brix.txt";
    mutable kora::sim::HandsetModel model_;
    kora::sim::PtyHandset handset_{model_, "COM41"};
    XRAL_HANDLE handle_ = nullptr;
    Diag_FTM* diag_ = nullptr;
};

}  // namespace handset_test
