#pragma once
// CXMLDataLoggerAdapter: the process-wide keeper of one data logger per
// integer id, which forwards calls to the logger of the current id.
//
// It starts with no logger and the current id -1. A forwarding call while the
// current id has no logger does nothing: AddDataSetReference has no effect and
// IsPassed answers false. Used by one thread at a time; no lock.

#include <cstdint>
#include <map>
#include <memory>

#include "DataLogger.h"
#include "kora_export.h"

class KORA_EXPORT CXMLDataLoggerAdapter {
  public:
    using LoggerMap = std::map<std::int32_t, std::unique_ptr<IDataLogger>>;

    // The one adapter, made at the first call and destroyed at process exit
    // (with every logger it holds).
    static CXMLDataLoggerAdapter* GetInstance();

    // Virtual operations, in slot order.
    // AddDataSetReference of the current id's logger.
    virtual void AddDataSetReference(std::int32_t id);
    // IsPassed of the current id's logger.
    virtual bool IsPassed();
    virtual ~CXMLDataLoggerAdapter();

    // The current id becomes `id`; a logger from CreateDataLogger is entered
    // for it unless the map has an entry for it already (an empty one too).
    void SetCurrentLogger(std::int32_t id);
    // The map's entry for the id, entered empty when absent.
    std::unique_ptr<IDataLogger>& GetLogger(std::int32_t id);
    std::int32_t CurrentId() const { return m_currentId; }

    CXMLDataLoggerAdapter(const CXMLDataLoggerAdapter&) = delete;
    CXMLDataLoggerAdapter& operator=(const CXMLDataLoggerAdapter&) = delete;

  protected:
    // Tests make their own adapters; the process has GetInstance.
    CXMLDataLoggerAdapter();

  private:
    LoggerMap m_loggers;
    std::int32_t m_currentId = -1;
};
