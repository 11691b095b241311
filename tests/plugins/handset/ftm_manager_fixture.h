#pragma once
// The FTM RF-test manager of a host session, connected to the handset
// simulator through the real handset library; helpers to read back the
// property lists the simulator received, the repository keys the manager
// tests, and NR inputs with the defaults of a test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GlobalRepository.h"
#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "KORA_LogServices.h"
#include "KORA_Session.h"
#include "KORA_TestManager.h"
#include "connected_ftm.h"

namespace ftm_test {

using Manager = KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager;
using Properties = std::vector<std::pair<std::uint32_t, std::uint64_t>>;
using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;

inline std::uint64_t S(std::int64_t value) {
    return static_cast<std::uint64_t>(value);
}

// One RF-test request as the simulator received it.
struct Sent {
    std::uint16_t mode = 0;  // 105, or 122 for the unified commands
    std::uint16_t command = 0;
    std::uint32_t header0 = 0;
    std::uint32_t header1 = 0;
    Properties properties;
};

inline std::vector<Sent> RfTestRequests(const std::vector<handset_test::Bytes>& requests) {
    std::vector<Sent> found;
    for (const handset_test::Bytes& r : requests) {
        if (r.size() < 22)
            continue;
        Sent s;
        s.command = static_cast<std::uint16_t>(r[4] | (r[5] << 8));
        std::size_t countAt = 18;
        if (r[0] == 0x4B && r[1] == 0x0B && r[2] == 0x69 && r[3] == 0x00) {
            s.mode = 105;
            if (s.command == 1 || s.command == 2 || s.command == 3 || s.command == 12) {
                countAt = 26;
                s.header0 = handset_test::Le32(r, 18);
                s.header1 = handset_test::Le32(r, 22);
            }
        } else if (r[0] == 0x80 && r[1] == 0x0B && r[2] == 0x7A && r[3] == 0x00) {
            s.mode = 122;
        } else {
            continue;
        }
        const std::uint32_t count = handset_test::Le32(r, countAt);
        for (std::uint32_t i = 0; i < count && countAt + 16 + 12 * std::size_t{i} <= r.size(); ++i) {
            const std::size_t at = countAt + 4 + 12 * std::size_t{i};
            s.properties.emplace_back(handset_test::Le32(r, at),
                                      handset_test::Le32(r, at + 4) |
                                          (std::uint64_t{handset_test::Le32(r, at + 8)} << 32));
        }
        found.push_back(std::move(s));
    }
    return found;
}

// Removes a key from the process's repository (a value of scope 0 goes with
// its first read).
inline void RemoveRepositoryKey(const std::string& key) {
    IGlobalRepository* repository = GetGlobalRepository();
    repository->SetLong(key, 0, 0);
    repository->GetLong(key);
}

inline void ClearCapabilityKeys() {
    for (const char* key : {"SCS_KHz_Info", "NB_ID_Info", "NDRSTATE", "PLL_ID_info"})
        RemoveRepositoryKey(key);
}

// One NR carrier on band 78 with the defaults of a test: 20 MHz, 30 kHz
// spacing, chain 0 tuned, uplink on at 23 dBm, every allocation value unset.
inline KORA_SUB6_CC_Data Carrier(KORA_NR_Band_TYPE band = KORA_NR_BAND_N78) {
    KORA_SUB6_CC_Data cc{};
    cc.m_Band = band;
    cc.m_DLChannel = 636666;
    cc.m_ULChannel = 636666;
    cc.m_DLPointAChannel = 636000;
    cc.m_ULPointAChannel = 636000;
    cc.m_DLFrequencyMHz = 3549.99;
    cc.m_Bandwidth = NR5G_BW_20MHZ;
    cc.m_SubCarrierSpacing = NR5G_SCS_30KHZ;
    cc.m_UplinkActive = true;
    cc.m_DLPower = -40.7;
    cc.m_ULPower = 23.0;
    cc.m_ULRBStart = 0;
    cc.m_ULRBNumberOf = 51;
    cc.m_OfdmType = NR5G_UL_WAVEFORM_CP_OFDM;
    cc.m_ULPowerClassOverride = -1;
    cc.m_TxDutyCycleContinuous = 1;
    cc.m_TxDutyCyclePattern = 10;
    cc.m_TuneRxChainMask = 1;
    cc.m_SelectedRxChainMask = 1;
    for (int c = 0; c < 4; ++c) {
        cc.m_RxDevice[c] = cc.m_RxSignalPath[c] = cc.m_RxAntennaPath[c] = 999;
        cc.m_RxPllId[c] = cc.m_RxAntennaNumber[c] = 999;
    }
    cc.m_TxDevice = cc.m_TxSignalPath = cc.m_TxAntennaPath = cc.m_TxPllId = cc.m_TxAntennaNumber = 999;
    return cc;
}

inline std::unique_ptr<Inputs> DefaultInputs() {
    auto in = std::make_unique<Inputs>();
    in->m_CarrierData[0] = Carrier();
    in->m_Bandwidth = NR5G_BW_20MHZ;
    in->m_SubCarrierSpacing = NR5G_SCS_30KHZ;
    in->m_TxDutyCycleContinuous = 1;
    in->m_TxDutyCyclePattern = 10;
    in->m_ULPowerClassOverride = -1;
    in->m_NSValue = NS_01;
    in->m_ULModulationType = 1;
    in->m_RxFreqErrCwOffsetKHz = 50.0;
    in->m_MeasEstSenMeasCount = 1;
    in->m_UseRecommendedRadioAllocation = 0;
    in->m_BandwidthPartOffset = 3;
    in->m_CarrierData[0].m_BandwidthPartOffset = 3;  // the current fields mirror the active carrier
    return in;
}

// The configured allocation of a carrier: chain c has device 10 + c, signal
// path 20 + c, antenna path 30 + c, PLL id 40 + c and antenna number 50 + c;
// the transmitter 1, 2, 3, 4 and antenna 5.
inline void Allocate(KORA_SUB6_CC_Data& cc, std::int16_t offset = 0) {
    for (std::int16_t c = 0; c < 4; ++c) {
        cc.m_RxDevice[c] = static_cast<std::int16_t>(offset + 10 + c);
        cc.m_RxSignalPath[c] = static_cast<std::int16_t>(offset + 20 + c);
        cc.m_RxAntennaPath[c] = static_cast<std::int16_t>(offset + 30 + c);
        cc.m_RxPllId[c] = static_cast<std::int16_t>(offset + 40 + c);
        cc.m_RxAntennaNumber[c] = static_cast<std::int16_t>(offset + 50 + c);
    }
    cc.m_TxDevice = static_cast<std::int16_t>(offset + 1);
    cc.m_TxSignalPath = static_cast<std::int16_t>(offset + 2);
    cc.m_TxAntennaPath = static_cast<std::int16_t>(offset + 3);
    cc.m_TxPllId = static_cast<std::int16_t>(offset + 4);
    cc.m_TxAntennaNumber = static_cast<std::int16_t>(offset + 5);
}

class ManagerTest : public handset_test::ConnectedFtm {
  protected:
    void SetUp() override {
        ConnectedFtm::SetUp();
        ClearCapabilityKeys();
        manager_->SetLogServicesHelper(KORA_LogServicesHelper(log_));
    }
    void TearDown() override {
        ClearCapabilityKeys();
        ConnectedFtm::TearDown();
    }

    KORA_SequenceMultiplexManager& Multiplexer() {
        return *KORA_TestManager::GetTestManager(&session_)->GetSequenceManagerHandle()->GetMultiplexManager();
    }
    std::vector<Sent> SentSince(std::size_t mark) const { return RfTestRequests(RequestsSince(mark)); }
    // The properties of the one RF-test request sent since `mark`.
    Properties OnlySentSince(std::size_t mark) const {
        const std::vector<Sent> sent = SentSince(mark);
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? Properties{} : sent.front().properties;
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const KORA_LogLine& line : log_->GetLines()) {
            if (line.kind == KORA_LogKind::Error) {
                EXPECT_EQ(line.code, 0);
                errors.push_back(line.text);
            }
        }
        return errors;
    }
    // Configures the radio without the multiplexer and without sending.
    void Configure(Inputs& in, bool configureTx = true) {
        std::uint32_t error = 7;
        ASSERT_TRUE(manager_->ConfigureRadio(handle_, in, adjustment_, configureTx, response_.get(), &error, false));
    }

    KORA_Session session_;
    std::shared_ptr<KORA_LogServices> log_ = std::make_shared<KORA_LogServices>();
    std::unique_ptr<Manager> manager_ = std::make_unique<Manager>(&session_);
    std::unique_ptr<Inputs> inputs_ = DefaultInputs();
    FtmFrequencyAdjustment adjustment_;
    std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST> response_ = handset_test::PropertyList();
    std::uint32_t result_ = 0xEEEEEEEE;
    std::uint32_t status_ = 0xEEEEEEEE;
};

}  // namespace ftm_test
