/*
 * Ties five algorithm names to functions that construct them for a session; the plug-in row leads
 * to CreateFactory, whose factory works from that name table.
 */
#include <array>

#include "Algorithms.h"
#include "InstrumentPlugin.h"
#include "ModelTable.h"

namespace {

using namespace cmw_t6290;

// Each instantiation has the same signature, so different algorithm classes fit one table of
// function pointers; the object comes from new and is handed out as a raw pointer.
template <class Algorithm>
KORA_Algorithm* Create(void* session) {
    return new Algorithm(session);
}

constexpr std::array<kora::instrument::AlgorithmRow, 5> kAlgorithms{{
    {kSequenceControlName, &Create<SequenceControl>},
    {kInitName, &Create<Init>},
    {kStartName, &Create<Start>},
    {kMeasureName, &Create<Measure>},
    {kStopName, &Create<Stop>},
}};

const kora::instrument::FactoryRow kFactory{kModel.deviceType, kAlgorithms};

KORA_AlgorithmFactory* CreateFactory(void* session) {
    return new AlgorithmFactory(session);
}

const kora::instrument::PluginRow kPlugin = kora::instrument::PluginRowOf(kModel.frame, &CreateFactory);

}  // namespace

KORA_CT_CLASS(AlgorithmFactory)::KORA_CT_CLASS(AlgorithmFactory)(void* session)
    : InstrumentAlgorithmFactory(session, kFactory) {}

const kora::instrument::PluginRow& kora::instrument::ThisPlugin() {
    return kPlugin;
}
