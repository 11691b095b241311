#include "KORA_AttributeEngine.h"

void* KORA_AttributeEngine::Create_AttributeEngine() {
    return new KORA_AttributeEngine();
}

void KORA_AttributeEngine::Release_AttributeEngine(void* engine) {
    delete static_cast<KORA_AttributeEngine*>(engine);
}

KORA_AttributeEngine::KORA_AttributeEngine() = default;
KORA_AttributeEngine::~KORA_AttributeEngine() = default;

bool KORA_AttributeEngine::AddAttributeToMap(const char* name, KORA_AttributeConverter converter,
                                             size_t fieldOffset, size_t fieldSize, size_t secondOffset,
                                             size_t secondSize) {
    if (name == nullptr || converter == nullptr || fieldSize == 0) {
        return false;
    }
    if (secondOffset != NO_SECOND_FIELD && secondSize == 0) {
        return false;  // a second field must have a size too
    }
    m_Rows.insert_or_assign(name, Row{converter, fieldOffset, fieldSize, secondOffset,
                                      secondOffset == NO_SECOND_FIELD ? 0 : secondSize});
    return true;
}

bool KORA_AttributeEngine::InputValueToVariable(const char* name, const char* value, void* record) {
    if (name == nullptr || record == nullptr) {
        return false;
    }
    const auto it = m_Rows.find(std::string_view(name));
    if (it == m_Rows.end()) {
        return false;
    }
    const Row& row = it->second;
    char* base = static_cast<char*>(record);
    const KORA_AttributeTarget target{record, base + row.fieldOffset, row.fieldSize,
                                      row.secondOffset == NO_SECOND_FIELD ? nullptr : base + row.secondOffset,
                                      row.secondSize};
    // Whatever the converter throws goes to the caller.
    row.converter(value ? value : "", target);
    return true;
}

bool KORA_AttributeEngine::IsMapEmpty() {
    return m_Rows.empty();
}

size_t KORA_AttributeEngine::GetMapSize() const {
    return m_Rows.size();
}

bool KORA_AttributeEngine::HasAttribute(const char* name) const {
    return name != nullptr && m_Rows.find(std::string_view(name)) != m_Rows.end();
}
