/*
 * Keeps a registry of test class descriptions by class name and a table of global parameter texts,
 * and defines a test class whose four steps just return true. A description enters itself in the
 * registry when constructed and leaves it when destroyed, so a static one, like the one defined
 * here, is registered while the library loads.
 */
#include "TestClass.h"

namespace {

SORVAK_CTest* NewSORVAK_CTest() {
    return new SORVAK_CTest;
}

void NoInitialization(SORVAK_CTestClassInfo*) {}

// Created empty while the library loads.
[[maybe_unused]] const bool g_globalParametersCreated = (GlobalParameterTable(), true);

}  // namespace

TestClassRegistry& GetTestClassRegistry() {
    // Built on first use, so a static description in another source file can register before this
    // file's statics exist.
    static TestClassRegistry registry;
    return registry;
}

void RegisterTestClassInfo(SORVAK_CTestClassInfo* info) {
    TestClassRegistry& registry = GetTestClassRegistry();
    // emplace keeps an existing entry, so the old one is erased first and the latest description
    // of a name wins.
    registry.erase(info->GetClassName());
    registry.emplace(info->GetClassName(), info);
}

std::map<std::string, std::string>& GlobalParameterTable() {
    static std::map<std::string, std::string> table;
    return table;
}

SORVAK_CTestClassInfo::SORVAK_CTestClassInfo(Creator creator, Initializer initializer, const std::string& className,
                                             const std::string& sizeText, std::int32_t)
    : m_className(className), m_sizeText(sizeText), m_creator(creator), m_initializer(initializer) {
    if (m_initializer != nullptr)
        m_initializer(this);
    RegisterTestClassInfo(this);
}

SORVAK_CTestClassInfo::~SORVAK_CTestClassInfo() {
    TestClassRegistry& registry = GetTestClassRegistry();
    const auto found = registry.find(m_className);
    // A later description may have taken over the name, and its entry must stay.
    if (found != registry.end() && found->second == this)
        registry.erase(found);
}

SORVAK_CTestClassInfo SORVAK_CTest::classSORVAK_CTest(&NewSORVAK_CTest, &NoInitialization, "SORVAK_CTest",
                                                      "sizeof(SORVAK_CTEST)", 0);

SORVAK_CTest::~SORVAK_CTest() = default;

SORVAK_CTestClassInfo* SORVAK_CTest::GetClassInfo() const {
    return &classSORVAK_CTest;
}

bool SORVAK_CTest::Initialize() {
    return true;
}

bool SORVAK_CTest::Setup() {
    return true;
}

bool SORVAK_CTest::Run() {
    return true;
}

bool SORVAK_CTest::Cleanup() {
    return true;
}

std::string SORVAK_CTest::GetGlobalParameterText(const std::string& name) {
    const std::map<std::string, std::string>& table = GlobalParameterTable();
    const auto found = table.find(name);
    return found != table.end() ? found->second : std::string();
}
