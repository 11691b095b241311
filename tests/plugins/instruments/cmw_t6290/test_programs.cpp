// The OPC/ERR exchange, the tester reset and the error check against the
// scripted tester, for the answers a tester gives.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "InstrumentPrograms.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "tester_station.h"

namespace {

using namespace cmw_t6290_test;
using cmw_t6290::InstrumentPrograms;
using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

// True when text is prefix, a decimal number (a source line) and suffix.
bool WithLine(const std::string& text, const std::string& prefix, const std::string& suffix) {
    // The extra 1 demands at least one character between prefix and suffix, so the two cannot
    // overlap in a short text. It also keeps the subtraction for the suffix from wrapping below
    // zero, because the size test is evaluated first.
    if (text.size() < prefix.size() + suffix.size() + 1 || text.compare(0, prefix.size(), prefix) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string line = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    for (char c : line) {
        // isdigit is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return !line.empty();
}

TEST(InstrumentPrograms, TheBlocksAnswersDecide) {
    struct Answer {
        const char* reply;  // null: the tester stays silent
        bool passes;
    };
    // A pass needs 1 before the semicolon and error 0 after it. The others break one condition
    // each: an error code of -222, an operation-complete answer of 0, silence, or a text that ends
    // before the error code.
    const Answer answers[] = {
        {"1;0,\"No error\"", true},
        {"1;-222,\"Data out of range\"", false},
        {"0;0,\"No error\"", false},
        {nullptr, false},
        {"1", false},
        {"1;", false},
    };
    // The block serves twice: it is the key the scripted tester answers to and the exact message
    // the program must have sent.
    struct Program {
        const char* name;
        const char* block;
        bool (*run)(InstrumentPrograms&, cmw_t6290::AlgorithmState&, const KORA_LogServicesHelper&);
    };
    const Program programs[] = {
        {"SUB6_Reset", "*RST;*CLS;*OPC?;:SYST:ERR?;",
         [](InstrumentPrograms& p, cmw_t6290::AlgorithmState& s, const KORA_LogServicesHelper& l) {
             return p.SUB6_Reset(s, l, true);
         }},
        {"SUB6_Reset", "*CLS;*OPC?;:SYST:ERR?;",
         [](InstrumentPrograms& p, cmw_t6290::AlgorithmState& s, const KORA_LogServicesHelper& l) {
             return p.SUB6_Reset(s, l, false);
         }},
        {"SUB6_TE_Error_Check", "*OPC?;:SYST:ERR?;",
         [](InstrumentPrograms& p, cmw_t6290::AlgorithmState& s, const KORA_LogServicesHelper& l) {
             return p.SUB6_TE_Error_Check(s, l);
         }},
    };
    const std::string programsClass = cmw_t6290::kModel.programsClass;
    const std::string errorCheckTag = kCmw ? "CMW" : "T6290D";
    for (const Program& program : programs) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(program.block) + " answered " +
                         (answer.reply ? answer.reply : "(nothing)"));
            ProgramStation station;
            // With a zero handle the programs fail before sending, so the failing cases below
            // would then pass for the wrong reason.
            ASSERT_NE(station.state->m_EquipmentHandle, 0);
            // After the clear, a block without an entry stays unanswered, which is how the null
            // reply is played.
            station.tester.script().clear();
            if (answer.reply != nullptr)
                station.tester.script()[program.block] = answer.reply;
            station.log.Clear();
            InstrumentPrograms instance;
            EXPECT_EQ(program.run(instance, *station.state, station.log.helper), answer.passes);
            // One message per run: the block goes out whole and is not sent again after a bad or
            // absent answer.
            EXPECT_EQ(station.tester.Messages(), std::vector<std::string>{program.block});
            std::vector<std::string> errors = station.Errors();
            if (answer.passes) {
                EXPECT_TRUE(errors.empty());
                continue;
            }
            // No answer is a failed read, named before the program's report.
            if (answer.reply == nullptr) {
                ASSERT_EQ(errors.size(), 2u);
                EXPECT_TRUE(IsReadFailure(errors[0])) << errors[0];
                // With the read failure removed, a silent tester and a bad answer leave the same
                // thing to check: the program's single report.
                errors.erase(errors.begin());
            }
            ASSERT_EQ(errors.size(), 1u);
            const std::string text = answer.reply ? answer.reply : "";
            // The two reports differ in spacing. The reset has no space after "]," and ends in a
            // space after the line number, while the error check has that space and ends with the
            // number itself.
            if (std::string(program.name) == "SUB6_Reset") {
                EXPECT_TRUE(
                    WithLine(errors[0], "Error [" + text + "]," + programsClass + "::SUB6_Reset, ", " "))
                    << errors[0];
            } else {
                EXPECT_TRUE(WithLine(
                    errors[0],
                    errorCheckTag + " Error [" + text + "], " + programsClass + "::SUB6_TE_Error_Check ", ""))
                    << errors[0];
            }
            // The parentheses build a list of n zeros: two errors with code 0 for a silent tester,
            // one for a bad answer.
            EXPECT_EQ(station.log.ErrorCodes(), std::vector<int>(answer.reply == nullptr ? 2 : 1, 0));
        }
    }
}

TEST(InstrumentPrograms, AShortAnswerIsNotReadPastItsEnd) {
    // Exactly as long as the answer: a read of a third character would leave it.
    for (const char* text : {"1", "", "0"}) {
        // The added 1 is the terminating null, so "1" occupies two bytes and index 2 already lies
        // outside the block, where a memory checker can notice the read.
        const std::size_t size = std::char_traits<char>::length(text) + 1;
        auto answer = std::make_unique<char[]>(size);
        std::char_traits<char>::copy(answer.get(), text, size);
        EXPECT_FALSE(InstrumentPrograms::OpcErrPassed(answer.get())) << text;
    }
    EXPECT_TRUE(InstrumentPrograms::OpcErrPassed("1;0"));
    // This text differs from the passing one from the third character on: a minus sign there is an
    // error code, not a 0.
    EXPECT_FALSE(InstrumentPrograms::OpcErrPassed("1;-1"));
}

TEST(InstrumentPrograms, TheZeroHandleSendsNothingAndFails) {
    TesterStation station;
    // A default state holds the zero handle. Nothing is sent and so nothing is read, which is why
    // one error with empty brackets is expected and no read failure before it.
    cmw_t6290::AlgorithmState state;
    InstrumentPrograms programs;
    EXPECT_FALSE(programs.SUB6_Reset(state, station.log.helper, true));
    EXPECT_TRUE(station.tester.Messages().empty());
    ASSERT_EQ(station.Errors().size(), 1u);
    EXPECT_TRUE(WithLine(station.Errors()[0],
                         "Error []," + std::string(cmw_t6290::kModel.programsClass) + "::SUB6_Reset, ", " "));
}

TEST(InstrumentPrograms, AnAnswerLongerThanTheBufferIsCutToIt) {
    ProgramStation station;
    // The verdict needs just the leading "1;0", which survives the cut, so the check still passes
    // on a truncated answer of 3004 characters.
    const std::string longAnswer = "1;0," + std::string(3000, 'x');
    station.tester.script()["*OPC?;:SYST:ERR?;"] = longAnswer;
    InstrumentPrograms programs;
    EXPECT_TRUE(programs.SUB6_TE_Error_Check(*station.state, station.log.helper));
    // One place of the buffer goes to the terminating null, so kAnswerSize - 1 characters remain
    // readable after the call.
    EXPECT_EQ(std::string(programs.Answer()), longAnswer.substr(0, InstrumentPrograms::kAnswerSize - 1));
}

}  // namespace
