// The GPIB and VISA library bindings while no library can be bound: the
// transports fail as without a board or a resource manager, and a later use
// binds the library. (A program of its own: once bound, a library stays.)
#include <gtest/gtest.h>

#include <string>

#include "ApplicationException.h"
#include "CEquipCommTLV1_0_PEGA.h"
#include "CEquipCommTL_VISA.h"
#include "GpibLibrary.h"
#include "equipcomm_test_support.h"
#include "kora/gpib.h"
#include "kora/win32_time.h"
#include "kora_test/scoped_env.h"
#include "kora_test/scripted_instrument.h"

namespace {

template <class Transport, class... Args>
std::string OpenFailure(Args... args) {
    try {
        Transport transport(args...);
    } catch (const CApplicationException& error) {
        return error.GetErrorName() + ":" + error.GetText();
    }
    return {};
}

TEST(LibraryBinding, AGpibLibraryThatDoesNotLoadLooksLikeNoBoard) {
    equipcomm_test::StandInFaults faults;
    kora_test::ScriptedInstrument tester("GPIB0::20::INSTR", nullptr);
    kora::win32::ManualClock clock;
    // The second loads but lacks the status words.
    for (const char* library : {"/nonexistent/libgpib.so", "libkora_visa.so"}) {
        kora_test::ScopedEnv variable("KORA_GPIB_LIBRARY", library);
        EXPECT_EQ(OpenFailure<CEquipCommTLV1_0_PEGA>(20, 0, 0),
                  "GENERAL_GPIB_INTERFACE_ERROR:Interface board not installed or properly configured")
            << library;
        EXPECT_EQ(CGpibLibrary::Instance().Ibsta(), kora::gpib::ERR);
        EXPECT_EQ(CGpibLibrary::Instance().Iberr(), kora::gpib::EDVR);
    }
    EXPECT_EQ(OpenFailure<CEquipCommTLV1_0_PEGA>(20, 0, 0), "");
}

TEST(LibraryBinding, AVisaLibraryThatDoesNotLoadFailsLikeTheResourceManager) {
    equipcomm_test::StandInFaults faults;
    kora_test::ScriptedInstrument tester("GPIB0::20::INSTR", nullptr);
    {
        kora_test::ScopedEnv library("KORA_VISA_LIBRARY", "/nonexistent/libvisa.so");
        EXPECT_EQ(OpenFailure<CEquipCommTL_VISA>(std::string("GPIB0::20::INSTR")),
                  "GENERAL_EXCEPTION:Cannot open VISA resource manager.CEquipCommTL_VISA::CheckSessionStatus");
    }
    EXPECT_EQ(OpenFailure<CEquipCommTL_VISA>(std::string("GPIB0::20::INSTR")), "");
}

}  // namespace
