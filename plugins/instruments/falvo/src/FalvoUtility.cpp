#include "FalvoUtility.h"

#include <unistd.h>

#include "InstrumentModels.h"
#include "InstrumentSession.h"

using Utility = KORA_Device_Brenwick_Falvo_Algorithm_Utility;

Utility* Utility::Utility_Get(KORA_Device* device) {
    return kora::instrument::SessionObject<Utility>(device, kora::instrument::kFalvoModel.stateKey,
                                                    &Utility_Release);
}

void Utility::Utility_Release(void* object) {
    delete static_cast<Utility*>(object);
}

void Utility::CloseConnection() {
    if (m_hSocket != 0)
        ::close(m_hSocket);
    m_hSocket = 0;
    m_TokenHeld = false;
    m_TokenNumber = -1;
    m_ConnectionLost = false;
}

void Utility::Segments_Reset() {
    m_Segments.clear();
    m_SegmentDurationTotalMs = 0;
    m_MeasurementTimeTotalMs = 0;
    m_FirstReferenceLevelPending = true;
    m_WideBandTimerSet = false;
    m_LastTimer1Time = falvo::kNotSet;
    m_GeneratorFrequency = falvo::kNotSet;
    m_GeneratorLevel = falvo::kNotSet;
    m_AnalyzerFrequency = falvo::kNotSet;
    m_UplinkPower = falvo::kNotSet;
    m_TriggerOffset = falvo::kNotSet;
    m_CaptureTime = falvo::kNotSet;
    m_LastGeneratorModulationOn = false;
    m_AnalyzerModule = "VSA";
    m_GeneratorModule = "VSG";
    m_Router = "ROUT";
    m_Marker = "EXT1";
    m_ChannelModule = "CHAN1";
    m_PathLossPoints.clear();
}
