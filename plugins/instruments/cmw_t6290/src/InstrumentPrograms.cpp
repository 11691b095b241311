#include "InstrumentPrograms.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "InstrumentText.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "ModelTable.h"

using namespace cmw_t6290;
using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

bool InstrumentPrograms::OpcErrPassed(const char* answer) {
    // The third character is looked at only when the answer reaches it.
    return answer[0] == '1' && answer[1] != '\0' && answer[2] == '0';
}

std::string InstrumentPrograms::QualifiedName(const char* program) {
    return std::string(kModel.programsClass) + "::" + program;
}

std::string InstrumentPrograms::QueryText(const State& state, const char* command, std::size_t answerSize) {
    std::string text(command);
    // A command that did not go out has no answer to wait for.
    if (!Manager::Equipment_WriteTo(state.m_EquipmentHandle, text.data()))
        return {};
    std::vector<char> answer(answerSize, '\0');
    // A read that brought no whole answer (cut by the time-out) is no answer:
    // the equipment layer has reported it with the text that came.
    if (!Manager::Equipment_ReadFrom(state.m_EquipmentHandle, answer.data(),
                                     static_cast<std::int32_t>(answerSize)))
        return {};
    return std::string(answer.data());
}

bool InstrumentPrograms::OpcErrExchange(State& state, std::string block) {
    std::memset(m_Answer, 0, sizeof m_Answer);
    if (!Manager::Equipment_WriteTo(state.m_EquipmentHandle, block.data()))
        return false;
    // The answer stays for the caller's report, whole or not.
    const bool whole = Manager::Equipment_ReadFrom(state.m_EquipmentHandle, m_Answer, sizeof m_Answer);
    return whole && OpcErrPassed(m_Answer);
}

bool InstrumentPrograms::OpcErrBlock(State& state, const KORA_LogServicesHelper& log, std::string block,
                                     const char* program, int line) {
    if (OpcErrExchange(state, std::move(block)))
        return true;
    log.Error(0, "Error [%s],%s, %d ", m_Answer, QualifiedName(program).c_str(),
              line);
    return false;
}

bool InstrumentPrograms::SUB6_Reset(State& state, KORA_LogServicesHelper log, bool fullReset) {
    return OpcErrBlock(state, log, fullReset ? "*RST;*CLS;*OPC?;:SYST:ERR?;" : "*CLS;*OPC?;:SYST:ERR?;",
                       "SUB6_Reset");
}

bool InstrumentPrograms::SUB6_TE_Error_Check(State& state, KORA_LogServicesHelper log) {
    if (OpcErrExchange(state, "*OPC?;:SYST:ERR?;"))
        return true;
    const std::string message = kora::instrument::FormatTableText(
        kModel.errorCheckFailureFormat, m_Answer, QualifiedName("SUB6_TE_Error_Check").c_str(), __LINE__);
    log.Error(0, "%s", message.c_str());
    return false;
}
