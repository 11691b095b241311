// The worked example of the data-log format, byte for byte: a collection
// opened at 09:05:07 on 3 March 2024, one test with one data set at 1200 ms,
// ended as passed at 09:05:09 and serialised 3.250 s after the start.

#include <gtest/gtest.h>

#include <string>

#include "DataLogger.h"
#include "datalog_test_util.h"
#include "kora_test/test_files.h"

namespace {

std::string WorkedExample(IDataLogger& logger, datalog_test::WorkedExampleClock& clock) {
    logger.NewLog("Tx");
    logger.AddTest("MaxPower", 2);
    logger.AddDataSetCollection("Carrier 0");
    clock.Advance(1200);
    logger.AddDataSet(1);
    logger.AddInput("Band", "78", 0, 10);
    logger.AddResult("Power", "23.1", "dBm", 0, 10, true);
    logger.SetLimits("22", "24");
    logger.SetLimitStatus(true);
    clock.Advance(800);
    logger.EndTest(true, "", "");
    clock.Advance(1250);
    std::string text;
    logger.GetXml(text);
    return text;
}

TEST(DataLogWorkedExample, SerialisesToTheExpectedText) {
    datalog_test::WorkedExampleClock clock;
    XmlDataLogger logger;
    const std::string expected = kora_test::ReadFileBytes(KORA_DATALOG_TEST_DATA "/worked_example.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(WorkedExample(logger, clock), expected);
}

}  // namespace
