#pragma once
// The algorithm factory of the algorithm library's test plug-ins: it makes
// each algorithm by its full name from a table of makers, keeps what it made
// until DeleteAlgorithms, and registers every name of the table for one device
// type. RegisterFactoryOnce registers one factory per session, as the
// plug-ins' fnKORA_SetSession does.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Core_DLL.h"

namespace algorithm_test {

inline const std::string kAlgorithmPrefix = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_";

class PluginFactory : public KORA_AlgorithmFactory {
  public:
    using Maker = std::function<std::unique_ptr<KORA_Algorithm>(void* session)>;

    // makers: (short name, maker), e.g. ("MEASURE", ...).
    PluginFactory(void* session, std::string deviceType, std::vector<std::pair<std::string, Maker>> makers)
        : m_Session(session), m_DeviceType(std::move(deviceType)), m_Makers(std::move(makers)) {
        RegisterAlgorithms();
    }

    KORA_Algorithm* CreateAlgorithm(const char* name) override {
        const std::string full = name != nullptr ? name : "";
        for (const auto& [shortName, make] : m_Makers) {
            if (full == kAlgorithmPrefix + shortName) {
                m_Algorithms.push_back(make(m_Session));
                return m_Algorithms.back().get();
            }
        }
        return nullptr;
    }

    bool DeleteAlgorithms() override {
        m_Algorithms.clear();
        return true;
    }

    bool RegisterAlgorithms() override {
        bool ok = true;
        for (const auto& maker : m_Makers) {
            ok = KORA_AlgorithmFactoryManager::RegisterFactory(
                     m_Session, m_DeviceType.c_str(), (kAlgorithmPrefix + maker.first).c_str(), this) &&
                 ok;
        }
        return ok;
    }

    template <class A>
    static std::pair<std::string, Maker> Make(std::string shortName) {
        return {std::move(shortName), [](void* session) { return std::make_unique<A>(session); }};
    }

  private:
    void* m_Session;
    std::string m_DeviceType;
    std::vector<std::pair<std::string, Maker>> m_Makers;
    std::vector<std::unique_ptr<KORA_Algorithm>> m_Algorithms;
};

// Registers the factory that make() builds under key, once per session; no
// exception leaves it.
template <class Make>
bool RegisterFactoryOnce(KORA_Session* session, const char* key, Make make) {
    try {
        if (session->GetObjectA(key) == nullptr) {
            session->RegisterObject(key, make(session),
                                    [](void* factory) { delete static_cast<PluginFactory*>(factory); });
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Registers, once per session under key, the factory of a plug-in whose
// Measure algorithm is its own and whose sequence control, Start and Stop are
// the library's classes.
template <class MeasureAlgorithm>
bool RegisterMeasurePlugin(KORA_Session* session, const char* key, const char* deviceType) {
    return RegisterFactoryOnce(session, key, [deviceType](void* s) {
        return new PluginFactory(s, deviceType,
                                 {PluginFactory::Make<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl>(
                                      "COMMON_SEQUENCE_CONTROL"),
                                  PluginFactory::Make<KORA_Algorithm_Vantor_RFDAX_SUB6_Start>("START"),
                                  PluginFactory::Make<MeasureAlgorithm>("MEASURE"),
                                  PluginFactory::Make<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop>("STOP")});
    });
}

// The value of KEY=value in a '|'-separated device configuration, or fallback.
inline double ConfigValue(const char* config, const std::string& key, double fallback) {
    const std::string text = config != nullptr ? config : "";
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        const std::string item = text.substr(start, end - start);
        if (item.rfind(key + "=", 0) == 0) {
            return std::strtod(item.c_str() + key.size() + 1, nullptr);
        }
        start = end + 1;
    }
    return fallback;
}

}  // namespace algorithm_test
