// LoadLibraryA search order, GetProcAddress, GetModuleHandleA, GetModuleFileNameA.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kora/win32_module.h"
#include "kora/winpath.h"
#include "kora_test/scoped_env.h"
#include "kora_test/scoped_library.h"

namespace {

namespace fs = std::filesystem;

using ProbeVariantFn = const char* (*)();
using ProbeLoadFn = HMODULE (*)(const char*);

// Calls the function that the probe library exports; its text tells which of several equally named
// copies was loaded. The text is copied into the string, so it stays valid after the library is
// unloaded.
std::string VariantOf(HMODULE module) {
    FARPROC symbol = GetProcAddress(module, "ProbeVariant");
    if (symbol == nullptr)
        return "<none>";
    return reinterpret_cast<ProbeVariantFn>(symbol)();
}

// Folders under KORA_ROOT: "beside" holds the loading module, "path" is on
// KORA_LIBRARY_PATH.
class Win32Modules : public testing::Test {
  protected:
    // Gives each test its own pair of folders, named after the test, so libraries copied by one
    // are not found by another. The loading module is copied and opened last, when the folders and
    // the search path are in place.
    void SetUp() override {
        root_ = fs::path(kora::win32::KoraRoot()) / "modules" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        beside_ = root_ / "beside";
        path_ = root_ / "path";
        fs::create_directories(beside_);
        fs::create_directories(path_);
        // The first entry does not exist on purpose: the search has to pass over it and go on to
        // the next.
        libraryPath_.Set(std::string("/nonexistent:") + path_.string());
        fs::copy_file(LOADER_PROBE, beside_ / "libloader_probe.so");
        loader_ = std::make_unique<kora_test::ScopedLibrary>((beside_ / "libloader_probe.so").c_str());
        ASSERT_TRUE(loader_->loaded()) << loader_->error();
        // Loads through this pointer come from a module inside beside_; a direct LoadLibraryA in a
        // test comes from the executable and so does not look there. The pointer is valid while
        // loader_ stays open.
        load_ = loader_->Symbol<ProbeLoadFn>("ProbeLoadLibrary");
        ASSERT_NE(load_, nullptr);
    }

    fs::path root_, beside_, path_;
    // Members are destroyed in reverse order, so this declaration has to stay above loader_.
    kora_test::ScopedEnv libraryPath_{"KORA_LIBRARY_PATH"};
    std::unique_ptr<kora_test::ScopedLibrary> loader_;  // closed before the variable is restored
    ProbeLoadFn load_ = nullptr;
};

TEST_F(Win32Modules, BesideTheLoadingLibraryComesFirst) {
    // Both folders hold the same file name, built with different variant texts. The returned text
    // is thus the proof of which folder won.
    fs::copy_file(PROBE_BESIDE, beside_ / "libProbeMod.so");
    fs::copy_file(PROBE_PATH, path_ / "libProbeMod.so");
    HMODULE module = load_("PROBEMOD.DLL");
    ASSERT_NE(module, nullptr) << kora::win32::LastLoadError();
    EXPECT_EQ(VariantOf(module), "beside");
    // Gives back the one reference before the file is removed, so the next load has to search
    // again and cannot be served by a module still in memory.
    EXPECT_TRUE(FreeLibrary(module));

    // Without the copy beside it, KORA_LIBRARY_PATH serves.
    fs::remove(beside_ / "libProbeMod.so");
    module = load_("ProbeMod");
    ASSERT_NE(module, nullptr) << kora::win32::LastLoadError();
    EXPECT_EQ(VariantOf(module), "path");
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Win32Modules, NameFormsAndPaths) {
    fs::copy_file(PROBE_PATH, path_ / "Other.so");
    // The file has no lib prefix, so these loads use the second candidate name. Missing ending,
    // .dll and .so lead to the same file.
    for (const char* name : {"other.dll", "OTHER", "Other.so"}) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name << ": " << kora::win32::LastLoadError();
        EXPECT_EQ(VariantOf(module), "path") << name;
        EXPECT_TRUE(FreeLibrary(module));
    }
    // A Windows path below drive C: maps into KORA_ROOT.
    const std::string windows = kora::win32::NativeToWindowsPath((path_ / "Other.dll").string());
    ASSERT_EQ(windows.rfind("C:\\", 0), 0u) << windows;
    HMODULE byPath = LoadLibraryA(windows.c_str());
    ASSERT_NE(byPath, nullptr) << kora::win32::LastLoadError();
    EXPECT_TRUE(FreeLibrary(byPath));
}

TEST_F(Win32Modules, TheDynamicLoaderIsTheLastResort) {
    // Neither beside nor on KORA_LIBRARY_PATH: the loader finds it (here: the
    // library it already has, through the executable's run path).
    HMODULE module = load_("kora_platform.dll");
    ASSERT_NE(module, nullptr) << kora::win32::LastLoadError();
    // The lookup takes the exported symbol name as it is. For a C++ function that is the mangled
    // form, here of kora::win32::GetLastError().
    EXPECT_NE(GetProcAddress(module, "_ZN4kora5win3212GetLastErrorEv"), nullptr);
    char name[1024];
    ASSERT_GT(GetModuleFileNameA(module, name, sizeof name), 0u);
    EXPECT_NE(std::string(name).find("libkora_platform.so"), std::string::npos) << name;
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Win32Modules, LoadingTwiceCountsAndFreeUnloads) {
    fs::copy_file(PROBE_BESIDE, path_ / "libCounted.so");
    // Two spellings of one file give one handle and two counted loads, so two FreeLibrary calls
    // are needed to unload it.
    HMODULE a = LoadLibraryA("Counted.dll");
    HMODULE b = LoadLibraryA("counted");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(VariantOf(b), "beside") << "still loaded once";
    EXPECT_TRUE(FreeLibrary(b));
    // With the count at zero the handle is dead. It must be checked against the known modules
    // before use, since the code it pointed to is no longer mapped.
    EXPECT_FALSE(FreeLibrary(b));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(b, "ProbeVariant"), nullptr);
}

TEST_F(Win32Modules, FailuresGiveCodesAndReadableTexts) {
    EXPECT_EQ(LoadLibraryA("NTDLL.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The text keeps the name as the caller wrote it and lists the folders searched.
    EXPECT_NE(kora::win32::LastLoadError().find("NTDLL.dll"), std::string::npos);
    EXPECT_NE(kora::win32::LastLoadError().find(path_.string()), std::string::npos)
        << "names where it looked";

    // The file is found but cannot be loaded, which is a different code from a module that is
    // missing.
    std::ofstream(path_ / "libBroken.so") << "not an ELF file";
    EXPECT_EQ(LoadLibraryA("Broken.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_NE(kora::win32::LastLoadError().find("libBroken.so"), std::string::npos);

    EXPECT_EQ(LoadLibraryA("C:\\no\\such\\GPIB-32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    fs::copy_file(PROBE_PATH, path_ / "libProcs.so");
    HMODULE module = LoadLibraryA("Procs");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "NtSetTimerResolution"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // A very small pointer value means an ordinal, not a string. It has to be recognised before
    // anything reads the name, because reading at address 7 would crash.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(std::uintptr_t{7})), nullptr) << "ordinal";
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    FreeLibrary(module);
}

TEST_F(Win32Modules, ModuleHandleByNameAndItsFileName) {
    // The host library as the process has it loaded.
    fs::copy_file(PROBE_BESIDE, path_ / "libKORA_Core_DLL.so");
    // Opened without LoadLibraryA, so GetModuleHandleA has to look through the libraries loaded in
    // the process and not just those it loaded itself.
    kora_test::ScopedLibrary host((path_ / "libKORA_Core_DLL.so").c_str());
    ASSERT_TRUE(host.loaded()) << host.error();

    HMODULE module = GetModuleHandleA("KORA_CORE_DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleA("KORA_Core_DLL.dll"), module);
    EXPECT_EQ(VariantOf(module), "beside");
    char name[260] = {};
    const DWORD length = GetModuleFileNameA(module, name, sizeof name);
    const std::string expected = kora::win32::NativeToWindowsPath((path_ / "libKORA_Core_DLL.so").string());
    EXPECT_EQ(std::string(name), expected);
    // The returned length leaves out the closing null.
    EXPECT_EQ(length, expected.size());
    // The folder, cut at the last backslash, as the libraries do.
    const std::string folder = expected.substr(0, expected.rfind('\\'));
    EXPECT_EQ(kora::win32::WindowsToNativePath(folder), path_.string());

    // A short buffer is cut and terminated.
    char small[8] = {};
    // Eight bytes hold seven characters and the null. A cut name returns the buffer size, 8,
    // instead of a length; together with the last error this tells the caller to retry with more
    // room.
    EXPECT_EQ(GetModuleFileNameA(module, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), expected.substr(0, 7));

    // GetModuleHandleA does not count: FreeLibrary of it changes nothing.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(VariantOf(module), "beside");
    // Closes the reference that kept the library loaded. The old handle value must then be
    // refused, although it was valid a moment ago.
    host.Close();
    EXPECT_EQ(GetModuleHandleA("KORA_CORE_DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, "ProbeVariant"), nullptr) << "unloaded meanwhile";
}

TEST_F(Win32Modules, NullModuleIsTheExecutable) {
    char name[1024] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, name, sizeof name), 0u);
    const std::string text(name);
    // The Linux executable has no .exe ending, and none is added.
    EXPECT_EQ(text.substr(text.rfind('\\') + 1), "win32_module_test");
    // The Windows form must convert back to exactly the path that the kernel reports for this
    // process.
    EXPECT_EQ(kora::win32::WindowsToNativePath(text), fs::read_symlink("/proc/self/exe").string());
    // The handle got for null and null itself name the same module.
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), name, sizeof name), text.size());
}

}  // namespace
