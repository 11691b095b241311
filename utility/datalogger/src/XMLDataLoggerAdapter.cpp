/*
 * Keeps data loggers by id and passes calls to the current one, which SetCurrentLogger chooses and
 * creates for an id not yet in the map.
 */
#include "XMLDataLoggerAdapter.h"

CXMLDataLoggerAdapter* CXMLDataLoggerAdapter::GetInstance() {
    static CXMLDataLoggerAdapter instance;
    return &instance;
}

CXMLDataLoggerAdapter::CXMLDataLoggerAdapter() = default;
CXMLDataLoggerAdapter::~CXMLDataLoggerAdapter() = default;

void CXMLDataLoggerAdapter::SetCurrentLogger(std::int32_t id) {
    m_currentId = id;
    if (m_loggers.find(id) == m_loggers.end())
        m_loggers.emplace(id, std::unique_ptr<IDataLogger>(CreateDataLogger()));
}

std::unique_ptr<IDataLogger>& CXMLDataLoggerAdapter::GetLogger(std::int32_t id) {
    // The index operator adds an empty entry for an unknown id, so callers must test the pointer.
    return m_loggers[id];
}

void CXMLDataLoggerAdapter::AddDataSetReference(std::int32_t id) {
    if (const std::unique_ptr<IDataLogger>& logger = GetLogger(m_currentId))
        logger->AddDataSetReference(id);
}

bool CXMLDataLoggerAdapter::IsPassed() {
    const std::unique_ptr<IDataLogger>& logger = GetLogger(m_currentId);
    // No logger counts as not passed.
    return logger && logger->IsPassed();
}
