// The data logger as the utility library offers it, from a program that links
// only that library and the host: the loggers, the factory and the adapter are
// exported; the DOM helper, the elements and the test seams stay hidden.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DataLogger.h"
#include "ErrorNames.h"
#include "XMLDataLoggerAdapter.h"
#include "kora_test/scoped_library.h"
#include "kora_test/test_files.h"

namespace {

TEST(DataLogLibraryExports, LoggersFactoryAndAdapter) {
    const kora_test::ScratchFolder folder;
    std::unique_ptr<IDataLogger> logger(CreateDataLogger());
    ASSERT_TRUE(logger);
    logger->NewLog("Run");
    logger->AddTest("T", 1);
    logger->AddDataSetCollection("C");
    logger->AddDataSet(1);
    logger->AddException(CApplicationException(ErrorNames::GENERAL_EXCEPTION, "text", "f.cpp", 3));
    logger->EndTest(true, "", "");
    EXPECT_TRUE(logger->IsPassed());
    std::string text;
    logger->GetXml(text);
    EXPECT_NE(text.find("<Exception Class=\"GENERAL_EXCEPTION\" Name=\"GENERAL_EXCEPTION\" File=\"f.cpp\" Line=\"3\">"),
              std::string::npos)
        << text;
    logger->Save((folder / "run.gz").string(), true, true);
    EXPECT_FALSE(kora_test::ReadFileBytes(folder / "run.xml").empty());
    EXPECT_FALSE(kora_test::ReadFileBytes(folder / "run.gz").empty());
    EXPECT_EQ(XmlDataLogger::XmlFileName("logs.v2\\run"), "logs.v2\\run.xml");

    CXMLDataLoggerAdapter* adapter = CXMLDataLoggerAdapter::GetInstance();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->CurrentId(), -1);
    EXPECT_FALSE(adapter->IsPassed());
}

TEST(DataLogLibraryExports, InternalsAreHidden) {
    const kora_test::ScopedLibrary self(nullptr, RTLD_NOW);
    ASSERT_TRUE(self.loaded()) << self.error();
    EXPECT_TRUE(self.Exports("_Z16CreateDataLoggerv"));
    EXPECT_TRUE(self.Exports("_ZN21CXMLDataLoggerAdapter11GetInstanceEv"));
    EXPECT_FALSE(self.Exports("_Z20SetDataLoggerVersioni"));
    EXPECT_FALSE(self.Exports("_Z22SetDataLoggerUIManagerP10IUIManager"));
    EXPECT_FALSE(self.Exports("_ZN7TestLog7EndTestEbRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES7_"));
    EXPECT_FALSE(self.Exports("_ZN13CXMLDomHelperC1Ev"));
}

}  // namespace
