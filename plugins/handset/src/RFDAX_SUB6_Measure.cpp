// The handset Measure: one timed segment on the handset's FTM queue.
#include <algorithm>
#include <cmath>

#include "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithms.h"
#include "KORA_TestManager.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "XRAL_Api.h"

using Measure = KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure;
using FM = KORA_Utility_Vantor_Frequency_Manager;

namespace {
constexpr char kFn[] = "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure::Configure";

// True when at least one self-test measurement is switched on. Configure uses it to decide whether
// MeasureTx is sent, and Collect to decide whether there is a result to decode, so the flags must
// be the same in both. A new self-test flag needs a place here, or it will not start a self-test
// on its own.
bool SelfTestRequested(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    return in.m_SelfTestMeasULPower || in.m_SelfTestMeasEvm || in.m_SelfTestMeasAclr ||
           in.m_SelfTestMeasVswr || in.m_SelfTestMeasSem || in.m_SelfTestMeasObw || in.m_SelfTestMeasSpecFlat;
}

// Records in m_CarrierSpare2 whether transmit was last commanded on (1) or off (0); the receive
// part of Configure reads it back. It sends nothing to the handset, so it belongs next to the
// ControlTx call it describes. Carrier 1 follows carrier 0 with an aggregated uplink and is left
// alone otherwise.
void SetTxOn(KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* state, bool aggregated, bool on) {
    if (state == nullptr)
        return;
    state->m_Carrier[0].m_CarrierSpare2 = on ? 1 : 0;
    if (aggregated)
        state->m_Carrier[1].m_CarrierSpare2 = on ? 1 : 0;
}

// The level of a chain: the low 16 bits of property 4, signed tenths of dBm.
double Level(const RxMeasureResult& r) {
    // The cast restores the sign before scaling: 0xFC7C is -900 and gives -90.0 dBm, where the
    // unsigned 64636 would give 6463.6.
    return static_cast<std::int16_t>(r.property4) / 10.0;
}
}  // namespace

Measure::KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure(void* session)
    : KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm(session) {}
Measure::~KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure() = default;

// Clears what would otherwise carry over from the segment before: the cached codes, the issued
// flags and the times. Place_Carriers comes first, so a CBRIX_Exception from it makes Guarded
// return false before the state and the manager are fetched.
bool Measure::Initialize() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure::Initialize", [this] {
        // A segment's own carrier settings are checked like the Start step's.
        Place_Carriers();
        FetchShared(KORA_MobileAlgorithmKind::Measure);
        m_Cache = {};
        m_usTxControlWaitCode = 1;
        m_dRxLevelTime_ms = 0.0;
        m_dStopTechTime_ms = 0.0;
        // Collect decodes this list whenever a sensitivity measurement is asked for, so entries of
        // an earlier segment must not be left in it.
        m_Responses->m_EstimatedSensitivity.list.count = 0;
        return true;
    });
}

// Builds one segment in time order: start pad, radio change, transmit change, self-test, filler
// wait, receive measurement, end pad. Commands and waits go out in the order of the code, so
// moving a block moves its place in the segment. m_pState holds what the handset was last given
// and decides which blocks are needed. The result is false when the pads overrun the segment or an
// exception is caught; failed FTM commands are logged and the segment goes on.
bool Measure::Configure() {
    return Guarded(kFn, [this] {
        KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
        const bool sequenceMode =
            KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(GetHostSession());
        const bool profile = TimingProfile();
        const bool tx = TxTrigger();
        const bool aggregated = UlAggregated();
        auto& fm = m_Cache.FTM_RF_Measure;
        bool result = true;
        SetupCarriers();
        MirrorActiveCarrier();

        // Segment length.
        std::int32_t d = static_cast<std::int32_t>(in.m_SegmentDurationMs);
        // The index is raised before it is compared, so an index of 3 on entry matches an offset
        // id of 4. A negative id switches the extra time off, and without a state there is no
        // index to match, so no time is added.
        if (m_pState != nullptr) {
            m_pState->m_SegmentIndex += 1;
            if (in.m_SegmentOffsetSegmentId >= 0 && in.m_SegmentOffsetSegmentId == m_pState->m_SegmentIndex) {
                d += static_cast<std::int32_t>(in.m_SegmentOffsetMs);
                m_LogServicesHelper.Log("WORK-AROUND: Adding %d ms Offset to this segment.",
                                        static_cast<int>(in.m_SegmentOffsetMs));
            }
        }
        // Has to be set before Collect runs, where StoreFrequencyErrorPpb divides by the MHz
        // value.
        SetInternalsUlFrequency();
        if (m_pState != nullptr)
            m_pState->m_MeasureTimeSum_ms += d;

        // act is a reference into the inputs. The sensitivity set-up further down relies on that:
        // what it writes through act is what ControlTx sees through in.
        const std::int32_t active = std::clamp<std::int32_t>(in.m_ActiveCarrier, 0, 9);
        KORA_SUB6_CC_Data& act = in.m_CarrierData[active];
        if (KORA_TestManager* tm = KORA_TestManager::GetTestManager(GetHostSession())) {
            tm->GetLCMHandle()->AddTechnologyLabel(9);
            tm->GetSequenceManagerHandle()->TestTime_AddBand(static_cast<int>(act.m_Band));
        }
        // The FTM band number is parked in m_CarrierSpare1 of the inputs. The carrier comparison
        // below matches it against the same field in the state, so this loop has to run first.
        for (std::uint32_t c = 0; c <= LastDlCarrier(); ++c) {
            std::uint32_t ftmBand = 0;
            FM::KORA_UTIL_NR_Band_KORA_to_FTM(&m_LogServicesHelper, in.m_CarrierData[c].m_Band, &ftmBand);
            in.m_CarrierData[c].m_CarrierSpare1 = static_cast<std::int32_t>(ftmBand);
        }
        // Without a manager there is nothing to send. The carrier set-up, segment index, time sum
        // and band numbers have been updated by this point.
        if (m_pFtmRfTestManager == nullptr)
            return result;
        KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager& mgr = *m_pFtmRfTestManager;

        // A dummy segment of an "Rx" trigger only waits for the trigger.
        if (in.m_DummySegment && !tx) {
            KORA_MobileResponse& wt = Response(Kind::WaitTrigger);
            // One chain watches for the trigger: chain 0 if it is selected, otherwise chain 1. A
            // mask of 0x3 gives 0; masks 0x2 and 0xC both give 1.
            const std::uint32_t chain = (act.m_SelectedRxChainMask & 1u) != 0 ? 0u : 1u;
            mgr.SendWaitTrigger(Handle(), static_cast<std::uint32_t>(active), chain,
                                m_pInputsBase != nullptr ? m_pInputsBase->m_RxTriggerThreshold : 0.0, 2000000,
                                &wt.list, &wt.ftmError);
            auto& marker = m_Cache.TimingMarker.usFTM_EC_TimingMarker;
            const std::uint8_t status = XRAL_FTM_SEQ_ADD_TIMING_MARKER(Handle(), &marker.code);
            marker.issued = true;
            m_LogServicesHelper.Log("[%d] XRAL_FTM_SEQ_ADD_TIMING_MARKER(): Status: %d", NextIndex(), status);
            StatusError(status, kFn, 169);
            // Leaving here skips the time budget and the radio, and the carriers in the state stay
            // untouched. The next segment is therefore compared with what the handset had before
            // the dummy one.
            return true;
        }

        // Time budget (us).
        std::int32_t budget = d * 1000;
        const std::int32_t pad = in.m_SegmentTimingPadBeginMs > 0
                                     ? static_cast<std::int32_t>(in.m_SegmentTimingPadBeginMs) * 1000
                                     : 0;
        budget -= pad;
        bool rxWanted = false;
        for (const KORA_SUB6_CC_Data& block : in.m_CarrierData)
            rxWanted = rxWanted || block.m_MeasRxLevel || block.m_MeasEstSen;
        std::int32_t endPad = in.m_SegmentTimingPadEndMs > 0 && rxWanted ? d * 1000 : 0;
        budget -= endPad;
        std::int32_t remaining = budget;
        // Pads that take more than the segment has make the result false, but the commands below
        // still go out.
        if (budget < 0) {
            m_LogServicesHelper.Error(0, "Error in Intra-Segment Timing (overrun= %d us). [ Ref: %s, %d ]",
                                      budget, kFn, 210);
            result = false;
            remaining = 0;
        }
        // The pads are added in sequence mode alone. This differs from the [Tx Control] waits
        // below, which step mode sleeps out on the host.
        if (sequenceMode && pad > 0) {
            AddWait(pad, &m_Cache.Timing_Begin.usFTM_EC_AddWait.code, "[Pad BEGIN]", kFn, 224);
            m_Cache.Timing_Begin.usFTM_EC_AddWait.issued = true;
        }

        // Carrier change against what the handset was last configured with.
        bool anyChanged = false;
        bool bandChanged = false;
        bool channelChanged = false;
        // Finds the carriers whose band or Point A channel differs from the state and copies them
        // over. An m_Handoff of 1 treats each downlink carrier as changed, which sets anyChanged
        // while bandChanged and channelChanged may stay false. Without a state the loop does not
        // run, and so no radio change follows.
        for (std::uint32_t c = 0; c <= LastDlCarrier() && m_pState != nullptr; ++c) {
            KORA_SUB6_CC_Data& was = m_pState->m_Carrier[c];
            const KORA_SUB6_CC_Data& now = in.m_CarrierData[c];
            const bool band = was.m_CarrierSpare1 != now.m_CarrierSpare1;
            const bool channel = was.m_PointAChannel != now.m_PointAChannel;
            if (!band && !channel && in.m_Handoff != 1)
                continue;
            anyChanged = true;
            bandChanged = bandChanged || band;
            channelChanged = channelChanged || channel;
            // The state is updated ahead of the commands, and this affects the transmit check
            // further down. Once carrier 0 has been copied here, its RB allocation matches the
            // inputs, as do the modulation and waveform. m_ULPower is left out of this copy, so
            // after such a change a new power is what still makes that check send a Tx command.
            was.m_CarrierSpare1 = now.m_CarrierSpare1;
            was.m_PointAChannel = now.m_PointAChannel;
            was.m_BandwidthPartOffset = now.m_BandwidthPartOffset;
            was.m_DLChannel = now.m_DLChannel;
            was.m_ULChannel = now.m_ULChannel;
            was.m_DLPointAChannel = now.m_DLPointAChannel;
            was.m_ULPointAChannel = now.m_ULPointAChannel;
            was.m_DLFrequencyMHz = now.m_DLFrequencyMHz;
            was.m_ULFrequencyMHz = now.m_ULFrequencyMHz;
            was.m_SelectedRxChainMask = now.m_SelectedRxChainMask;
            was.m_ULRBStart = now.m_ULRBStart;
            was.m_ULRBNumberOf = now.m_ULRBNumberOf;
            was.m_ULRBSpare = now.m_ULRBSpare;
            m_pState->m_ULModulationType = in.m_ULModulationType;
            m_pState->m_DLModulationType = in.m_DLModulationType;
            m_pState->m_WaveformType = static_cast<std::uint8_t>(in.m_TxWaveformType);
        }
        mgr.GetRadioAllocationSummary(static_cast<std::uint32_t>(active), m_RadioAllocation);

        const bool scs = mgr.GetScsSupport();
        const KORA_TX_SELF_TEST_MODE selfTest =
            m_pInputsBase != nullptr ? m_pInputsBase->m_TxSelfTestMode : KORA_TX_SELF_TEST_MODE_OFF;
        // A changed carrier has the radio taken down and set up again: transmit off, radio
        // dropped, technology stopped, radio configured.
        if (anyChanged) {
            // Handsets without this support get 10 ms in front of the transmit command. The time
            // comes out of remaining, so the filler wait shrinks by as much: 20000 us left becomes
            // 10000, and the segment keeps its length.
            if (!scs) {
                AddWait(10000, &m_usTxControlWaitCode, "[Tx Control]", kFn, 273);
                remaining -= 10000;
            }
            if (tx) {
                KORA_MobileResponse& off = Response(Kind::TxControlOff);
                const bool ok = mgr.ControlTx(Handle(), in, 0, &off.list, &off.ftmError);
                CommandError(ok, off.ftmError, "RF Test Failed to setup Tx", kFn, 282);
            }
            KORA_MobileResponse& drop = Response(Kind::DropRadio);
            bool ok = mgr.DropRadio(Handle(), &drop.list, &drop.ftmError);
            CommandError(ok, drop.ftmError, "RF Test Failed to drop radio", kFn, 287);
            KORA_MobileResponse& stop = Response(Kind::StopTechnology);
            ok = mgr.StartStopTechnology(Handle(), false, &stop.list, &stop.ftmError);
            CommandError(ok, stop.ftmError, "RF Test Failed to config stop tech", kFn, 291);
            KORA_MobileResponse& radio = Response(Kind::RadioConfigure);
            // The adjustment holds the error stored up to now. The error measurement sent further
            // down is decoded in Collect, too late for this call.
            ok = mgr.ConfigureRadio(Handle(), in, FrequencyAdjustment(), tx, &radio.list, &radio.ftmError,
                                    true);
            if (!ok || radio.ftmError != 0)
                m_LogServicesHelper.Error(0, "RF Test Failed to configure radio on Band n%d at [%s, %d]",
                                          static_cast<int>(in.m_Band), kFn, 297);
            // The RRA time is read at once, whereas the other command times wait for Collect. The
            // 10 ms added here account for the wait in front of the transmit command.
            if (profile) {
                fm.radioConfigIssued = true;
                if (!scs)
                    fm.dWaitTime_ms += 10.0;
                fm.dRRATime_ms = mgr.GetCarrierStoredValueMilli(0);
            }
            // A supplementary downlink band has no uplink, so a downlink-only segment there has no
            // transmit frequency to correct and skips the error measurement.
            const bool sdlOnly =
                FM::KORA_UTIL_NR_is_SDL_Band(in.m_CarrierData[0].m_Band) && in.m_DownlinkOnly;
            // The error is measured again after a channel change. With m_ForceLegacyFreqAdjust
            // set, Init does that work instead. A handoff on an unchanged channel does not get
            // here, because channelChanged is then false.
            if (tx && channelChanged && !in.m_ForceLegacyFreqAdjust && !sdlOnly &&
                selfTest != KORA_TX_SELF_TEST_MODE_ON) {
                // channelChanged is true inside this block, so with m_RxFreqAdjustByChannel set
                // the flag is true. Without it the flag needs a new band: a move between two
                // channels of one band gives false. m_EquipSegmentFlag keeps the choice for
                // ResetActions, which clears the ppb error when it is set.
                const bool cw = in.m_RxFreqAdjustByChannel ? channelChanged : bandChanged;
                if (m_pInputsBase != nullptr)
                    m_pInputsBase->m_EquipSegmentFlag = cw;
                KORA_MobileResponse& fe = Response(Kind::RxFrequencyError);
                mgr.MeasureRxFrequencyError(Handle(), in, cw, &fe.list, &fe.ftmError);
            }
            // The radio change has turned transmit off. This option brings it back straight after
            // the tune, without waiting for the transmit check below to find a difference.
            if (tx && in.m_TxPowerAfterRadioTune) {
                KORA_MobileResponse& on = Response(Kind::TxControlOn);
                ok = mgr.ControlTx(Handle(), in, 1, &on.list, &on.ftmError);
                m_LogServicesHelper.Log("[%d] TxControl(%0.2f): Status: %d", NextIndex(), in.m_ULPower,
                                        ok ? 1 : 0);
                CommandError(ok, on.ftmError, "RF Test Failed to setup Tx", kFn, 327);
                fm.txOnIssued = true;
                SetTxOn(m_pState, aggregated, true);
            }
        }

        // Transmit change.
        if (tx && m_pState != nullptr) {
            const KORA_SUB6_CC_Data& was = m_pState->m_Carrier[0];
            const KORA_SUB6_CC_Data& now = in.m_CarrierData[0];
            // When waveform, modulation, RB allocation and power of carrier 0 all match what was
            // last sent, the running transmission is left alone and no time is spent. The power is
            // compared exactly, so a small step counts as a change too.
            const bool unchanged =
                m_pState->m_WaveformType == static_cast<std::uint8_t>(in.m_TxWaveformType) &&
                m_pState->m_ULModulationType == in.m_ULModulationType && was.m_ULRBStart == now.m_ULRBStart &&
                was.m_ULRBNumberOf == now.m_ULRBNumberOf && was.m_ULPower == now.m_ULPower;
            if (!unchanged) {
                // With this support and a continuous duty cycle the new settings are sent over the
                // running transmission. Otherwise the waveform is stopped first, with 10 ms on
                // each side of the stop. That costs 20 ms of the segment: 50000 us left becomes
                // 30000.
                if (!(scs && in.m_TxDutyCycleContinuous != 0)) {
                    AddWait(10000, &m_usTxControlWaitCode, "[Tx Control]", kFn, 362);
                    remaining -= 10000;
                    KORA_MobileResponse& off = Response(Kind::TxControlOff);
                    const bool ok = mgr.ControlTx(Handle(), in, 0, &off.list, &off.ftmError);
                    m_LogServicesHelper.Log("[%d] TxControl(Stop Waveform): Status: %d", NextIndex(),
                                            ok ? 1 : 0);
                    CommandError(ok, off.ftmError, "RF Test Failed to setup Tx", kFn, 368);
                    AddWait(10000, &m_usTxControlWaitCode, "[Tx Control]", kFn, 372);
                    remaining -= 10000;
                }
                KORA_MobileResponse& on = Response(Kind::TxControlOn);
                const bool ok = mgr.ControlTx(Handle(), in, 1, &on.list, &on.ftmError);
                m_LogServicesHelper.Log("[%d] TxControl(%0.2f): Status: %d", NextIndex(), in.m_ULPower,
                                        ok ? 1 : 0);
                CommandError(ok, on.ftmError, "RF Test Failed to setup Tx", kFn, 379);
                fm.txOnIssued = true;
                SetTxOn(m_pState, aggregated, true);
                if (profile && !scs)
                    fm.dWaitTime_ms += 20.0;
            }
        }

        // Self-test.
        if (selfTest != KORA_TX_SELF_TEST_MODE_OFF) {
            // Called before the request flags are tested, here and again in Collect, so that both
            // steps decide on the same selection.
            SetSelfTestMeasurements();
            if (SelfTestRequested(in) && m_pInputsBase != nullptr) {
                KORA_MobileResponse& tm = Response(Kind::TxMeasure);
                const bool ok = mgr.MeasureTx(Handle(), in, *m_pInputsBase, &tm.list, &tm.ftmError);
                m_LogServicesHelper.Log("[%d] TxMeasure: Status: %d", NextIndex(), ok ? 1 : 0);
            }
        }

        // From here on the state describes this segment, and the next Configure compares against
        // it. The copy must stay below the transmit check, or that check would compare the inputs
        // with themselves. Band and channel are missing because the carrier loop above has already
        // copied those that differed.
        if (m_pState != nullptr) {
            m_pState->m_ULModulationType = in.m_ULModulationType;
            m_pState->m_DLModulationType = in.m_DLModulationType;
            m_pState->m_WaveformType = static_cast<std::uint8_t>(in.m_TxWaveformType);
            for (int c = 0; c < 10; ++c) {
                KORA_SUB6_CC_Data& was = m_pState->m_Carrier[c];
                const KORA_SUB6_CC_Data& now = in.m_CarrierData[c];
                was.m_ULRBStart = now.m_ULRBStart;
                was.m_ULRBNumberOf = now.m_ULRBNumberOf;
                was.m_ULRBSpare = now.m_ULRBSpare;
                was.m_ULPower = now.m_ULPower;
                was.m_SelectedRxChainMask = now.m_SelectedRxChainMask;
            }
        }

        // Mid-test or end-of-segment delay.
        if (sequenceMode) {
            if (remaining > 0) {
                AddWait(remaining, &m_Cache.Timing_MidSeg.usFTM_EC_AddWait.code,
                        "[Mid-test/End-Segment Delay]", kFn, 443);
                m_Cache.Timing_MidSeg.usFTM_EC_AddWait.issued = true;
            } else if (remaining < 0) {
                // remaining is negative here, so the subtraction adds the missing time. A 15 ms
                // segment without pads that needed 20 ms of waits has -5000 us left, and 15 - (-5)
                // reports 20 ms. The overrun is logged and does not change the result.
                m_LogServicesHelper.Error(0,
                                          ">>> Error: Algorithm step requested %d ms to complete segment. "
                                          "FTM action(s) require at least %d ms.",
                                          d, d - remaining / 1000);
            }
        }

        // Receive part.
        bool rbReplaced = false;
        // Kept because the sensitivity set-up may overwrite the allocation of the active carrier
        // in the inputs; it is put back once the receive commands have been issued.
        std::uint16_t savedStart = act.m_ULRBStart;
        std::uint16_t savedCount = act.m_ULRBNumberOf;
        if (act.m_MeasRxLevel || act.m_MeasEstSen) {
            // Report prints both receive wait codes on this one flag. The TDD code keeps its reset
            // value when the extra wait below is not added.
            m_Cache.RxMeasureReport.issued = true;
            const std::int32_t offset = static_cast<std::int32_t>(in.m_RxMeasurementOffsetMs) * 1000;
            const bool txOn = m_pState != nullptr && m_pState->m_Carrier[active].m_CarrierSpare2 != 0;
            const bool tdd = static_cast<int>(act.m_DuplexMode) == 1;
            // In TDD both directions share one frequency, so a running transmission is stopped
            // before the receiver is measured. An m_TxDutyCycleContinuous of 0 does the same in
            // either duplex mode, whatever txOn says. The 3 ms wait after the stop lies between
            // the transmit command and the measurement.
            if ((tdd && txOn && tx) || in.m_TxDutyCycleContinuous == 0) {
                KORA_MobileResponse& off = Response(Kind::TxControlOff);
                const bool ok = mgr.ControlTx(Handle(), in, 0, &off.list, &off.ftmError);
                m_LogServicesHelper.Log("[%d] TxControl(): Status: %d", NextIndex(), ok ? 1 : 0);
                CommandError(ok, off.ftmError, "RF Test Failed to setup Tx", kFn, 469);
                fm.txOffIssued = true;
                SetTxOn(m_pState, aggregated, false);
                AddShortWait(3000, &m_Cache.RxMeasureReport.usFTM_EC_ExtraWait_TDD, kFn, 476);
                endPad -= 3000;
                if (profile)
                    fm.dWaitTime_ms += 3.0;
            } else if (!tdd && act.m_MeasEstSen && tx) {
                // Outside TDD the uplink keeps running during a sensitivity measurement, with an
                // RB allocation looked up for the band, bandwidth and subcarrier spacing. It is
                // written into the inputs because those are what ControlTx is handed.
                rbReplaced = true;
                FM::KORA_UTIL_NR_RBConfig_for_Sensitivity(act.m_Band, act.m_Bandwidth,
                                                          act.m_SubCarrierSpacing, &act.m_ULRBStart,
                                                          &act.m_ULRBNumberOf);
                // The state has to hold the allocation now on air. If the active carrier is 0 and
                // the next segment asks for a different allocation, the transmit check sees the
                // difference and sends it.
                if (m_pState != nullptr) {
                    m_pState->m_Carrier[active].m_ULRBStart = act.m_ULRBStart;
                    m_pState->m_Carrier[active].m_ULRBNumberOf = act.m_ULRBNumberOf;
                }
                KORA_MobileResponse& on = Response(Kind::TxControlOn);
                const bool ok = mgr.ControlTx(Handle(), in, 1, &on.list, &on.ftmError);
                m_LogServicesHelper.Log("[%d] TxControl(): Status: %d", NextIndex(), ok ? 1 : 0);
                CommandError(ok, on.ftmError, "RF Test Failed to setup Tx", kFn, 503);
            }
            AddShortWait(offset, &m_Cache.RxMeasureReport.usFTM_EC_AddWait, kFn, 508);
            // The offset is charged to the end pad and not to remaining, because the filler wait
            // has been issued by this point.
            endPad -= offset;
            if (profile)
                fm.dWaitTime_ms += offset / 1000;
            const std::uint8_t skip =
                m_pInputsBase != nullptr && m_pInputsBase->m_RxSelfTestMode == KORA_RX_SELF_TEST_MODE_ON ? 1
                                                                                                         : 0;
            if (act.m_MeasRxLevel) {
                KORA_MobileResponse& rx = Response(Kind::RxMeasure);
                mgr.MeasureRx(Handle(), m_pCache->m_CarrierMarks, in, skip, &rx.list, &rx.ftmError);
            }
            if (act.m_MeasEstSen) {
                // Sensitivity has its own response, apart from the one for the receive level. A
                // segment may ask for both, and Collect decodes them one after the other.
                KORA_MobileResponse& es = m_Responses->m_EstimatedSensitivity;
                mgr.MeasureRx(Handle(), m_pCache->m_CarrierMarks, in, skip, &es.list, &es.ftmError);
            }
        }
        // The drop comes after the measurements, which still need the radio.
        if (in.m_DropRadio) {
            KORA_MobileResponse& drop = Response(Kind::DropRadio);
            mgr.DropRadio(Handle(), &drop.list, &drop.ftmError);
        }
        // The caller's allocation goes back into the inputs, so later steps see what was asked
        // for. The state keeps the sensitivity allocation, since that is what was sent last.
        if (rbReplaced) {
            act.m_ULRBStart = savedStart;
            act.m_ULRBNumberOf = savedCount;
        }
        if (sequenceMode && endPad > 0) {
            AddWait(endPad, &m_Cache.Timing_End.usFTM_EC_AddWait.code, "[Pad FINAL]", kFn, 557);
            m_Cache.Timing_End.usFTM_EC_AddWait.issued = true;
        }
        return result;
    });
}

// Turns one receive response into the outputs of the active carrier. With sensitivity false it
// writes level and LNA state of the wanted chains, and full has no effect. With sensitivity true
// it writes the LNA state of all four chains and, if full is set, the level and the sensitivity
// figures as well. The manager is used without a null test, so the caller has to check it, as
// Collect does.
void Measure::DecodeReceive(const KORA_MobileResponse& response, bool sensitivity, bool full) {
    const std::int32_t active = std::clamp<std::int32_t>(m_pInputs->m_ActiveCarrier, 0, 9);
    const KORA_SUB6_CC_Data& act = m_pInputs->m_CarrierData[active];
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& out = m_OutputsMobile[active];
    RxMeasureResult rx[4];
    m_pFtmRfTestManager->ReadRxChainResults(act.m_RxDevice, response.list, rx);
    const bool profile = TimingProfile();
    for (int k = 0; k < 4; ++k) {
        const RxMeasureResult& r = rx[k];
        // Counted ahead of the mask test, so a chain whose results are skipped still adds its time
        // to the profile.
        if (profile && r.executionTimeSet && r.executionTimeMs > 0.0)
            AddCmdExeTime(r.executionTimeMs, KORA_FTM_RFT_CMD_RX_MEASURE, KORA_SEGMENT_MEASURE);
        if (!sensitivity) {
            // Chain k is bit k, and both masks must have it: selected 0x5 with tuned 0x4 leaves
            // chain 2. A skipped chain keeps its earlier output values.
            const unsigned bit = 1u << k;
            if ((act.m_SelectedRxChainMask & bit) == 0 || (act.m_TuneRxChainMask & bit) == 0)
                continue;
            out.m_RxLevel[k] = Level(r);
            out.m_RxLevelCopy[k] = Level(r);
            out.m_LnaGainState[k] = static_cast<std::int16_t>(r.property5);
            continue;
        }
        out.m_LnaGainState[k] = static_cast<std::int16_t>(r.property5);
        if (!full)
            continue;
        KORA_SUB6_Rx_Results& res = out.m_RxResults;
        // Collect decodes sensitivity after the plain level, so when a segment asks for both, the
        // level from this response is the one that stays.
        out.m_RxLevel[k] = Level(r);
        out.m_RxLevelCopy[k] = Level(r);
        // Properties 10, 33 and 34 are scaled by 100 and property 12 by 1000, so a raw 250 in
        // property 10 gives 2.5. The other figures are passed on unscaled.
        res.m_EstSensitivity[k] = r.property10 / 100.0;
        res.m_CarrierToNoise[k] = r.property11;
        res.m_SensitivityMin[k] = r.property31;
        res.m_SensitivityMax[k] = r.property30;
        res.m_SensitivityMaxToMinDelta[k] = r.property30 - r.property31;
        res.m_RxSpareA[k] = r.property32;
        res.m_RxSpareB[k] = r.property35;
        res.m_RxSpareC[k] = r.property34 / 100.0;
        res.m_RxSpareD[k] = r.property33 / 100.0;
        res.m_PeakFrequency[k] = r.property12 / 1000.0;
    }
}

// Spreads the TxMeasure response over the outputs of carrier 0 and, with an aggregated uplink,
// carrier 1. The indexes into v and r.available are property numbers, so 12 finds both the EVM
// value and its availability flag. Values are copied whether or not they are available, so a
// reader of the outputs has to look at m_SelfTestAvailable first.
void Measure::DecodeSelfTest() {
    TxSelfTestResult results[3];
    const KORA_MobileResponse& tm = Response(Kind::TxMeasure);
    m_pFtmRfTestManager->ReadTxMeasureResults(tm.list, results, 3);
    const int carriers = UlAggregated() ? 2 : 1;
    for (int c = 0; c < carriers; ++c) {
        TxSelfTestResult& r = results[c];
        KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& out = m_OutputsMobile[c];
        const auto& v = r.values;
        out.m_SelfTestTxPower = v[11];
        out.m_SelfTestEvm = v[12];
        // This is the number of averages asked for in the inputs, not a count returned by the
        // handset.
        out.m_SelfTestMeasCount = m_pInputsBase != nullptr
                                      ? static_cast<double>(m_pInputsBase->m_SelfTestMeasNumberOfAverage)
                                      : 0.0;
        out.m_SelfTestSpareA = v[19];
        // The second word of the pair is the high one. It is widened before the shift, because
        // shifting a 32-bit value by 32 is undefined. The pair {5, 1} gives 0x100000005.
        out.m_SelfTestErrorCode = (static_cast<std::uint64_t>(r.pair189[1]) << 32) | r.pair189[0];
        // The output order is not the property order: slot 0 takes property 16, slot 1 takes 14
        // and slot 5 takes 15.
        const std::size_t aclr[6] = {16, 14, 18, 17, 13, 15};
        for (std::size_t i = 0; i < 6; ++i)
            out.m_SelfTestAclr[i] = v[aclr[i]];
        out.m_SelfTestSpareB = v[20];
        out.m_SelfTestVswr[KORA_SELF_TEST_VSWR_MAGNITUDE] = v[21];
        out.m_SelfTestVswr[KORA_SELF_TEST_VSWR_PHASE] = v[22];
        out.m_SelfTestVswr[KORA_SELF_TEST_VSWR_INCIDENT] = v[23];
        out.m_SelfTestVswr[KORA_SELF_TEST_VSWR_REFLECTIVE] = v[24];
        out.m_SelfTestVswr[KORA_SELF_TEST_VSWR_LSE] = v[130];
        for (std::size_t i = 0; i < 8; ++i)
            out.m_SelfTestSpecFlatness[i] = v[25 + i];
        out.m_SelfTestSemStatus = static_cast<std::int32_t>(r.integer179);
        out.m_SelfTestObw = v[184] / 1000000.0;
        // Maps each availability slot to the property that speaks for it. A group is represented
        // by one member: property 13 covers the six ACLR values, and 21 covers the VSWR figures
        // apart from LSE, which has its own slot.
        const struct {
            int slot;
            std::size_t property;
        } flags[] = {{KORA_SELF_TEST_AVAILABLE_POWER, 11},        {KORA_SELF_TEST_AVAILABLE_EVM, 12},
                     {KORA_SELF_TEST_AVAILABLE_ACLR, 13},         {KORA_SELF_TEST_AVAILABLE_VSWR, 21},
                     {KORA_SELF_TEST_AVAILABLE_LSE, 130},         {KORA_SELF_TEST_AVAILABLE_FLATNESS_R1, 25},
                     {KORA_SELF_TEST_AVAILABLE_FLATNESS_R2, 26},  {KORA_SELF_TEST_AVAILABLE_FLATNESS_R12, 27},
                     {KORA_SELF_TEST_AVAILABLE_FLATNESS_R21, 28}, {KORA_SELF_TEST_AVAILABLE_SEM, 179},
                     {KORA_SELF_TEST_AVAILABLE_OBW, 184}};
        for (const auto& f : flags)
            out.m_SelfTestAvailable[f.slot] = r.available[f.property];
        if (c == 0 && UlAggregated())
            out.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_UNUSED] = r.available[35];

        if (r.semOffsets.size() != r.semWorstPowers.size() || r.semOffsets.size() > 8)
            m_LogServicesHelper.Log(
                "ERROR: RFDAX SUB6 Measure MOB: Incorrect number of SEM <freq offset:worst power> pairs "
                "returned by self test");
        // Offsets and powers arrive as separate lists and are used as pairs, at most eight of
        // them. After a mismatch is logged the common part is still taken: ten offsets with six
        // powers give six pairs.
        const std::size_t pairs = std::min<std::size_t>({r.semOffsets.size(), r.semWorstPowers.size(), 8});
        for (std::size_t i = 0; i < pairs; ++i) {
            // A raw offset of 1500 becomes 1.5 and a raw power of 1300 becomes 13.0. Slots past
            // the pair count keep their earlier contents, so readers have to go by
            // m_SelfTestSemPairCount.
            out.m_SelfTestSemFreqOffset[i] = r.semOffsets[i] / 1000.0;
            out.m_SelfTestSemPower[i] = r.semWorstPowers[i] / 100.0;
        }
        out.m_SelfTestSemPairCount = static_cast<std::int32_t>(pairs);
        // A single TxMeasure command serves both carriers, so its time is added once, with carrier
        // 0.
        if (c == 0 && TimingProfile() && r.executionTimeSet)
            AddCmdExeTime(r.executionTimeMs, KORA_FTM_RFT_CMD_TX_MEASURE, KORA_SEGMENT_MEASURE);
        // The error mask and the pass flags are read from r after this call has evaluated it, so
        // the copies have to stay below.
        m_pFtmRfTestManager->EvaluateSelfTestErrorMask(*m_pInputs, r, tm.ftmError);
        out.m_SelfTestErrorBitmask = r.errorMask;
        out.m_SelfTestPassed[KORA_SELF_TEST_PASSED_POWER] = r.passPower;
        out.m_SelfTestPassed[KORA_SELF_TEST_PASSED_EVM] = r.passEvm;
        out.m_SelfTestPassed[KORA_SELF_TEST_PASSED_ACLR] = r.passAclr;
        out.m_SelfTestPassed[KORA_SELF_TEST_PASSED_VSWR] = r.passVswr;
        out.m_SelfTestPassed[KORA_SELF_TEST_PASSED_SPECTRAL_FLATNESS] = r.passSpecFlat;
        out.m_SelfTestPassed[KORA_SELF_TEST_PASSED_SEM] = r.passSem;
        out.m_SelfTestPassed[KORA_SELF_TEST_PASSED_OBW] = r.passObw;
    }
}

// Reads back the responses of the commands Configure issued and moves them to the outputs, the
// internals and the command-time table. The measurement flags in the inputs decide what is
// decoded, so they must be unchanged since Configure, and ResetActions has to come later. Without
// a manager no command was sent, and the result is true.
bool Measure::Collect() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure::Collect", [this] {
        if (m_pFtmRfTestManager == nullptr)
            return true;
        KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager& mgr = *m_pFtmRfTestManager;
        KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
        auto& fm = m_Cache.FTM_RF_Measure;
        const bool profile = TimingProfile();
        const std::int32_t active = std::clamp<std::int32_t>(in.m_ActiveCarrier, 0, 9);
        const KORA_SUB6_CC_Data& act = in.m_CarrierData[active];
        if (profile) {
            fm.dRadioConfig_ms = mgr.ReadProperty19Milli(0, Response(Kind::RadioConfigure).list);
            fm.dTxContol_ms = mgr.ReadProperty16Milli(Response(Kind::TxControlOn).list);
            fm.dDisableTx_ms = mgr.ReadProperty16Milli(Response(Kind::TxControlOff).list);
            m_dRxLevelTime_ms = mgr.ReadProperty24Milli(Response(Kind::RxMeasure).list);
            fm.dDropRadio_ms = mgr.ReadProperty19Milli(0, Response(Kind::DropRadio).list);
            m_dStopTechTime_ms = mgr.ReadProperty19Milli(0, Response(Kind::StopTechnology).list);
            AddCmdExeTime(fm.dWaitTime_ms, KORA_FTM_RFT_CMD_WAIT, KORA_SEGMENT_MEASURE);
            AddCmdExeTime(fm.dDisableTx_ms, KORA_FTM_RFT_CMD_TX_OFF, KORA_SEGMENT_MEASURE);
            AddCmdExeTime(fm.dDropRadio_ms, KORA_FTM_RFT_CMD_DROP_RADIO, KORA_SEGMENT_MEASURE);
            AddCmdExeTime(m_dStopTechTime_ms, KORA_FTM_RFT_CMD_STOP_TECH, KORA_SEGMENT_MEASURE);
            AddCmdExeTime(fm.dRadioConfig_ms, KORA_FTM_RFT_CMD_RADIO_CONFIGURE, KORA_SEGMENT_MEASURE);
        }
        // The frequency error is decoded always; the profile gates the times.
        const KORA_MobileResponse& fe = Response(Kind::RxFrequencyError);
        // An empty list leaves the stored ppb value as it was.
        if (fe.list.count > 0) {
            RxMeasureResult rx[4];
            mgr.ReadRxChainResults(in.m_CarrierData[0].m_RxDevice, fe.list, rx);
            if (profile)
                AddCmdExeTime(rx[0].executionTimeMs, KORA_FTM_RFT_CMD_RX_FREQ_ERROR, KORA_SEGMENT_MEASURE);
            // A reading of -9999.0 is treated as no result. Stored, it would pass for a real
            // error: at 3500 MHz it would come out as -2856 ppb. The tolerance avoids an exact
            // comparison of doubles.
            if (std::fabs(rx[0].frequencyError - -9999.0) > 1e-6) {
                StoreFrequencyErrorPpb(rx[0].frequencyError);
                m_LogServicesHelper.Log("Rx Measurement Freq Error Hz:  %0.3f", rx[0].frequencyError);
            }
        }
        if (profile)
            AddCmdExeTime(fm.dTxContol_ms, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);

        const bool rxSelfTest =
            m_pInputsBase != nullptr && m_pInputsBase->m_RxSelfTestMode == KORA_RX_SELF_TEST_MODE_ON;
        // In Rx self-test mode a level request is not decoded, and a sensitivity request yields
        // the LNA states alone, through full = false.
        if (!rxSelfTest) {
            if (act.m_MeasRxLevel)
                DecodeReceive(Response(Kind::RxMeasure), false, true);
            if (act.m_MeasEstSen)
                DecodeReceive(m_Responses->m_EstimatedSensitivity, true, true);
        } else if (act.m_MeasEstSen) {
            DecodeReceive(m_Responses->m_EstimatedSensitivity, true, false);
        }
        // Repeats the tests Configure made before MeasureTx, so a self-test response is decoded
        // for segments that asked for one.
        if (m_pInputsBase != nullptr && m_pInputsBase->m_TxSelfTestMode != KORA_TX_SELF_TEST_MODE_OFF) {
            SetSelfTestMeasurements();
            if (SelfTestRequested(in))
                DecodeSelfTest();
        }
        return true;
    });
}

// Logs the codes from Configure and the times from Collect, so both have to run before it. A code
// is printed when its issued flag is set, since an unused field holds a reset value and not an FTM
// code. The allocation then goes into the inputs ahead of Report_Mobile, which has to come last to
// see it.
bool Measure::Report() {
    return Guarded("KORA_Device_Vantor_Mobile_RFDAX_SUB6_Measure::Report", [this] {
        KORA_LogServicesHelper& log = m_LogServicesHelper;
        auto& c = m_Cache;
        log.Log("RFDAX NR5G Measure MOB: === Cached Data ===");
        if (c.TimingMarker.usFTM_EC_TimingMarker.issued)
            log.Log("RFDAX NR5G Measure MOB: m_Cache.TimingMarker.usFTM_EC_TimingMarker     = %d",
                    c.TimingMarker.usFTM_EC_TimingMarker.code);
        if (c.Timing_Begin.usFTM_EC_AddWait.issued)
            log.Log("RFDAX NR5G Measure MOB: m_Cache.Timing_Begin.usFTM_EC_AddWait     = %d",
                    c.Timing_Begin.usFTM_EC_AddWait.code);
        if (c.RxMeasureReport.issued) {
            log.Log("RFDAX NR5G Measure MOB: m_Cache.RxMeasureReport.usFTM_EC_ExtraWait_TDD     = %d",
                    c.RxMeasureReport.usFTM_EC_ExtraWait_TDD);
            log.Log("RFDAX NR5G Measure MOB: m_Cache.RxMeasureReport.usFTM_EC_AddWait     = %d",
                    c.RxMeasureReport.usFTM_EC_AddWait);
        }
        if (c.Timing_MidSeg.usFTM_EC_AddWait.issued)
            log.Log("RFDAX NR5G Measure MOB: m_Cache.Timing_MidSeg.usFTM_EC_AddWait    = %d",
                    c.Timing_MidSeg.usFTM_EC_AddWait.code);
        if (c.Timing_End.usFTM_EC_AddWait.issued)
            log.Log("RFDAX NR5G Measure MOB: m_Cache.Timing_End.usFTM_EC_AddWait       = %d",
                    c.Timing_End.usFTM_EC_AddWait.code);
        const auto& fm = c.FTM_RF_Measure;
        if (TimingProfile()) {
            if (fm.radioConfigIssued) {
                log.Log("RFDAX NR5G Measure MOB: m_Cache.FTM_RF_Measure.dRRATime_ms       = %.2f",
                        fm.dRRATime_ms);
                log.Log("RFDAX NR5G Measure MOB: m_Cache.FTM_RF_Measure.dRadioConfig_ms       = %.2f",
                        fm.dRadioConfig_ms);
            }
            if (fm.txOnIssued)
                log.Log("RFDAX NR5G Measure MOB: m_Cache.FTM_RF_Measure.dTxContol_ms       = %.2f",
                        fm.dTxContol_ms);
            if (fm.txOffIssued)
                log.Log("RFDAX NR5G Measure MOB: m_Cache.FTM_RF_Measure.dDisableTx_ms       = %.2f",
                        fm.dDisableTx_ms);
            if (m_pInputs->m_DropRadio)
                log.Log("RFDAX NR5G Measure MOB: m_Cache.FTM_RF_Measure.dDropRadio_ms       = %.2f",
                        fm.dDropRadio_ms);
            if (fm.dWaitTime_ms > 0.0)
                log.Log("RFDAX NR5G Measure MOB: m_Cache.FTM_RF_Measure.dWaitTime_ms       = %.2f",
                        fm.dWaitTime_ms);
        }
        // The allocation the handset used goes into the inputs for the reports.
        KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
        // The first five values belong to transmit. Five groups of four follow, one entry per
        // receive chain: chain 2 has its device at 7, its signal path at 11 and its antenna number
        // at 23.
        const std::uint16_t* v = m_RadioAllocation.values;
        in.m_TxDevice = static_cast<std::int16_t>(v[0]);
        in.m_TxSignalPath = static_cast<std::int16_t>(v[1]);
        in.m_TxAntennaPath = static_cast<std::int16_t>(v[2]);
        in.m_TxPllId = static_cast<std::int16_t>(v[3]);
        in.m_TxAntennaNumber = static_cast<std::int16_t>(v[4]);
        for (int k = 0; k < 4; ++k) {
            in.m_RxDevice[k] = static_cast<std::int16_t>(v[5 + k]);
            in.m_RxSignalPath[k] = static_cast<std::int16_t>(v[9 + k]);
            in.m_RxAntennaPath[k] = static_cast<std::int16_t>(v[13 + k]);
            in.m_RxPllId[k] = static_cast<std::int16_t>(v[17 + k]);
            in.m_RxAntennaNumber[k] = static_cast<std::int16_t>(v[21 + k]);
        }
        SetupCarriers();
        MirrorActiveCarrier();
        return Report_Mobile();
    });
}

// Clears the requests that hold for one segment, so the next one does just what is newly asked
// for. Collect still reads the measurement flags and Report reads m_DropRadio, so this has to
// follow both. Channels, power and modulation are left alone.
bool Measure::ResetActions() {
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    in.m_MeasRxLevel = false;
    in.m_MeasEstSen = false;
    in.m_IntraAssocCarrierSet = false;
    // The index goes to -1 because 0 is a valid carrier.
    in.m_IntraAssocCarrier = -1;
    // The blocks need clearing as well as the common fields, because Configure and Collect take
    // the receive requests from the block of the active carrier.
    for (KORA_SUB6_CC_Data& block : in.m_CarrierData) {
        block.m_IntraAssocCarrierSet = false;
        block.m_IntraAssocCarrier = -1;
        block.m_MeasRxLevel = false;
        block.m_MeasEstSen = false;
        block.m_OverrideLnaState = 0;
    }
    in.m_OverrideLnaState = 0;
    in.m_MeasULPower = false;
    in.m_MeasTxEvm = false;
    in.m_MeasAclr = false;
    in.m_MeasTxSpecFlatness = false;
    in.m_MeasObw = false;
    in.m_MeasTxFreqError = false;
    in.m_MeasSem = false;
    in.m_SelfTestMeasEvm = in.m_SelfTestMeasULPower = in.m_SelfTestMeasAclr = in.m_SelfTestMeasVswr = false;
    in.m_SelfTestMeasSem = in.m_SelfTestMeasObw = in.m_SelfTestMeasSpecFlat = false;
    in.m_DropRadio = false;
    in.m_DummySegment = false;
    in.m_SelectiveSampleCount = 0;
    in.m_SelectiveSampleIndex = 0;
    // A value of 1 left here would force another radio change in the next Configure.
    in.m_Handoff = 0;
    // Configure sets this flag when it measures the frequency error for a new channel or band.
    // Clearing the ppb value keeps it out of the next FrequencyAdjustment; m_RxFreqErrorHz is not
    // touched.
    if (m_pInputsBase != nullptr && m_pInputsBase->m_EquipSegmentFlag)
        m_pInternals->m_RxFreqError = 0;
    return true;
}
