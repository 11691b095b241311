#pragma once
// What the equipment-communication tests share: the tpl lines of this
// program's UI manager (where the transports' profiler stamps show), the
// station repository values the GPIB transport reads, and the paths of the
// user transport libraries of the tests.

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GlobalRepository.h"
#include "StationKeys.h"
#include "UIManager.h"
#include "kora/instrument_endpoints.h"

namespace equipcomm_test {

// The VISA library of the tests is our stand-in, never a vendor's the machine
// may have: set before any test runs (a test may still change it for a scope).
inline const bool kVisaLibraryChosen = ::setenv("KORA_VISA_LIBRARY", KORA_TEST_VISA_LIBRARY, 0) == 0;

// Turns the UI manager's output on (it is off without the station switch) and
// gives the tpl lines written since, each "<m>:<s>:<ms>,<class>,<name>".
class TplLines {
  public:
    TplLines() {
        Lines().clear();
        IGlobalRepository* repository = GetGlobalRepository();
        repository->SetBool("enableServerDebugLogsOutput", true, 3);
        static_cast<CUIManagerV1_0*>(GetUIManager())->Configure(*repository);
        UIOutputCallbacks()[UI_CALLBACK_TPL] = {0, &Record};
        UIOutputCallbacks()[UI_CALLBACK_DEBUG] = {1, &Record};
    }
    ~TplLines() {
        UIOutputCallbacks()[UI_CALLBACK_TPL].Reset();
        UIOutputCallbacks()[UI_CALLBACK_DEBUG].Reset();
    }
    TplLines(const TplLines&) = delete;
    TplLines& operator=(const TplLines&) = delete;

    // "<class>,<name>" of each tpl line (the time cut off).
    std::vector<std::string> ClassesAndNames() const {
        std::vector<std::string> lines;
        for (const auto& [slot, text] : Lines()) {
            if (slot == 0)
                lines.push_back(text.substr(text.find(',') + 1, text.size() - text.find(',') - 2));
        }
        return lines;
    }
    std::vector<std::string> DebugLines() const {
        std::vector<std::string> lines;
        for (const auto& [slot, text] : Lines()) {
            if (slot == 1)
                lines.push_back(text);
        }
        return lines;
    }
    void Clear() { Lines().clear(); }

  private:
    static std::vector<std::pair<int, std::string>>& Lines() {
        static std::vector<std::pair<int, std::string>> lines;
        return lines;
    }
    static void Record(std::int32_t slot, const char* text) { Lines().emplace_back(slot, text); }
};

inline void SetStationGpibTimeout(std::int32_t seconds) {
    GetGlobalRepository()->SetLong(FunctionalIDs::StationKeys::StationConfigGPIBTimeout_s, seconds, 3);
}

// The user transport libraries built for the tests (usrdll/transport_library.cpp).
inline std::string UserLibrary(const std::string& variant) {
    return std::string(KORA_TEST_USRDLL_DIR) + "/libtest_usrdll_" + variant + ".so";
}

// True while the library at the path is loaded in this process.
inline bool Loaded(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose(handle);
    return handle != nullptr;
}

// Resets the stand-ins' failure seams around a test.
struct StandInFaults {
    StandInFaults() { kora::instruments::ResetStandInFaults(); }
    ~StandInFaults() { kora::instruments::ResetStandInFaults(); }
};

}  // namespace equipcomm_test
