#pragma once
// The registry of test classes creatable by name, the base test class
// SORVAK_CTest, and the global-parameter table.
//
// Each class registers a static SORVAK_CTestClassInfo record, which enters
// itself in the library's registry when it is built (the framework's own base
// class does so when the library loads). The global-parameter table is created
// empty when the library loads; nothing in the system writes it, so every
// lookup answers the empty text.

#include <cstdint>
#include <map>
#include <string>

class SORVAK_CTestClassInfo;

class SORVAK_CTest {
  public:
    SORVAK_CTest() = default;
    virtual ~SORVAK_CTest();

    // The class's registration record (the static record of SORVAK_CTest here).
    virtual SORVAK_CTestClassInfo* GetClassInfo() const;
    // The steps of a test; the base class's all succeed.
    virtual bool Initialize();
    virtual bool Setup();
    virtual bool Run();
    virtual bool Cleanup();

    // The text of the global-parameter table under the name; empty when absent.
    // It does not depend on the test object.
    static std::string GetGlobalParameterText(const std::string& name);

    // The record of SORVAK_CTest: "SORVAK_CTest", "sizeof(SORVAK_CTEST)".
    static SORVAK_CTestClassInfo classSORVAK_CTest;

  protected:
    SORVAK_CTest(const SORVAK_CTest&) = default;
    SORVAK_CTest& operator=(const SORVAK_CTest&) = default;
};

class SORVAK_CTestClassInfo {
  public:
    using Creator = SORVAK_CTest* (*)();
    using Initializer = void (*)(SORVAK_CTestClassInfo*);

    // Stores the fields, calls the initialiser with the new record, then
    // registers it (replacing a record of the same class name). The last
    // argument is accepted and not used.
    SORVAK_CTestClassInfo(Creator creator, Initializer initializer, const std::string& className,
                          const std::string& sizeText, std::int32_t unused = 0);
    // Leaves the registry when it is the record registered under its name.
    virtual ~SORVAK_CTestClassInfo();
    SORVAK_CTestClassInfo(const SORVAK_CTestClassInfo&) = delete;
    SORVAK_CTestClassInfo& operator=(const SORVAK_CTestClassInfo&) = delete;

    std::string GetClassName() const { return m_className; }
    const std::string& GetSizeText() const { return m_sizeText; }
    Creator GetCreator() const { return m_creator; }
    Initializer GetInitializer() const { return m_initializer; }
    // A new test of the class (null when it has no creator).
    SORVAK_CTest* CreateTest() const { return m_creator != nullptr ? m_creator() : nullptr; }

  private:
    std::string m_className;
    std::string m_sizeText;
    Creator m_creator;
    Initializer m_initializer;
};

using TestClassRegistry = std::map<std::string, SORVAK_CTestClassInfo*>;

// The library's registry, created empty at its first use.
TestClassRegistry& GetTestClassRegistry();
// Removes any record of the class name, then enters this one.
void RegisterTestClassInfo(SORVAK_CTestClassInfo* info);

// The library's global-parameter table (name to text). A host could fill it;
// nothing in the system does.
std::map<std::string, std::string>& GlobalParameterTable();
