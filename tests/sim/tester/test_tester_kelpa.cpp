// The Kelpa models: identity, preparation and preset dialogues, routing and
// correction sets, files and the ARB, the list files and their run, the list
// results in text and binary, the summaries, alignment, every fault; through
// the endpoint links in process and over TCP, and the program's options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kora/instrument_endpoints.h"
#include "kora_test/scoped_env.h"
#include "kora_test/test_files.h"
#include "tester_fixture.h"

namespace {

using namespace tester_test;
using kora::instruments::EndpointVariable;

// Stands in an answer where there is no number to give. The tests compare it exactly, so it has to
// come through the text form unchanged.
constexpr double kNoValue = 9.91e37;

// Builds a model by its catalogue name, with the set-up that name brings. Tests that need a fault
// or another set-up from the start use the profile overload instead.
std::shared_ptr<TesterModel> Kelpa(const char* name = "kelpa-kx3517c") {
    auto model = MakeTester(name);
    EXPECT_NE(model, nullptr) << name;
    return model;
}

std::shared_ptr<TesterModel> Kelpa(const TesterProfile& profile) {
    return std::make_shared<TesterModel>(profile);
}

// Every queued error, oldest first (empty for none).
std::vector<std::string> Errors(TesterModel& model) {
    // Reading takes the errors off the queue, so a second call right after finds none. Tests also
    // call this just to drop errors they expect before the next check.
    std::vector<std::string> errors;
    for (;;) {
        const std::string e = Ask(model, "SYST:ERR?");
        if (e.rfind("+0,", 0) == 0 || e == "<none>")
            return errors;
        errors.push_back(e);
    }
}

// Builds a definite-length block: "#", the number of length digits, the length, the bytes. For 14
// bytes that is "#214" and then the data. The digit count is a single figure, so the length may
// have nine digits at most.
std::string Block(const std::string& bytes) {
    const std::string length = std::to_string(bytes.size());
    return "#" + std::to_string(length.size()) + length + bytes;
}

// --- the sequence files, written as the tester reads them ---------------------------

struct Analysis {
    // The window of one analysis inside its acquisition's capture: it runs from the offset for the
    // interval, and must fit the capture duration for the analysis to give values.
    double offsetMs = 0, intervalMs = 22;
    // One bit per measurement; each set bit yields one record in the list answer. The default, 1,
    // asks for power alone.
    unsigned bitmap = 1;
    double expectedDbm = 15;
};

struct Acquisition {
    double frequency = 3550290000;
    double durationMs = 24;
    // Empty by default, which still writes an acquisition row. The test of the 1000 acquisition
    // limit relies on that.
    std::vector<Analysis> analyses;
    const char* integration = "NORMal";
};

// Writes a heading row, the two marker lines, then one row per acquisition, each followed by its
// analysis rows. Fields are parted by tabs and lines end in CR LF, the last one too; the loader
// refuses a file without that ending.
std::string AnalyzerFile(const std::vector<Acquisition>& list) {
    std::string text =
        "#Acq Number\tRadio Standard\tRadio Band\tDevice\tFreq/Chan\tAverage Count\tPeak Power (dBm)\t"
        "Instrument Gain\tRecovery Time (ms)\tAcq Duration (ms)\tInput Trigger Type\t"
        "RFB Input Trigger Level (dBm)\tInput Trigger Delay (ms)\tOutput Trigger\tAnalysis Number\t"
        "Analysis Offset (ms)\tAnalysis Interval (ms)\tMeasurement Bitmap\tExp Power at DUT Output (dBm)\t"
        "Multiport Adapter Input path\tMultiport Adapter Preamp\tIntegration type \r\n"
        "### Analyzer ###\r\nVersion:1.3.0\r\n";
    for (std::size_t a = 0; a < list.size(); ++a) {
        char row[512];
        // Ten significant digits write 3550290000 in full, without an exponent. The 1 before the
        // capture duration is the recovery time in ms, which adds to the run time the results
        // report.
        std::snprintf(row, sizeof row, "%zu\tNR5G\tNONE\tMS\t%.10g\t1\t28\tLOW\t1\t%g\tRFBurst\t-2\t0\tINTernal\t0\tRFIO1\tFalse\t%s\r\n",
                      a + 1, list[a].frequency, list[a].durationMs, list[a].integration);
        text += row;
        for (std::size_t k = 0; k < list[a].analyses.size(); ++k) {
            const Analysis& n = list[a].analyses[k];
            // The 18 tabs skip the 18 fields of an acquisition row, so the analysis number lands
            // in field 19. Numbering starts again at 1 under each acquisition.
            std::snprintf(row, sizeof row, "%s%zu\t%g\t%g\t%u\t%g\r\n", std::string(18, '\t').c_str(), k + 1,
                          n.offsetMs, n.intervalMs, n.bitmap, n.expectedDbm);
            text += row;
        }
    }
    return text;
}

// Each step plays its waveform for 25 ms. An entry is the name of a stored file or a word such as
// CONT or CW, which needs no file.
std::string SourceFile(const std::vector<std::string>& waveforms) {
    std::string text =
        "#Step Number\tStep Trigger\tTransition Time(ms)\tRadio Band\tRadio Band Link\tFrequency/Channel\t"
        "Power(dBm)\tWaveform\tStep Duration\tTime(ms)/Count\tOutput Trigger\tMPA TX Port Bitmap\r\n"
        "### Source ###\r\nVersion:1.3.0\r\n";
    for (std::size_t i = 0; i < waveforms.size(); ++i)
        text += std::to_string(i + 1) + "\tINTernal\t1\tNONE\tDOWN\t3550290000\t-60\t" + waveforms[i] +
                "\tTIME\t25\tFALSE\t1\r\n";
    return text;
}

// The model keeps files under the path in upper case, so a look-up in its state has to convert
// this path first.
constexpr char kAnalyzerPath[] = "C:\\NVARB\\KORA_Analyzer.txt";

// Uploads and loads the analyzer list, starts and arms it (as the Stop step
// does); "" when nothing went wrong.
std::string UploadAndRun(TesterModel& model, const std::vector<Acquisition>& list) {
    // Errors of the upload and the load are not read here; they stay queued.
    Ask(model, "MEM:DATA '" + std::string(kAnalyzerPath) + "', " + Block(AnalyzerFile(list)));
    Ask(model, "MMEM:LOAD:SEQ:ALIST '" + std::string(kAnalyzerPath) + "'");
    // The query takes the oldest queued error, so a refused upload or load shows here as well as a
    // refused start. The function then returns before it asks for the arming.
    const std::string init = Ask(model, "INIT;:SYST:ERR?");
    if (init.rfind("+0,", 0) != 0)
        return init;
    return Ask(model, "INIT:LSEQ:ARM?") == "1" ? "" : "not armed";
}

// Polls until the run is over, but at most 100 times, so that a run which never ends cannot hang
// the test. The function does not report giving up; the checks on the fetched answer show it.
void WaitDone(TesterModel& model) {
    for (int i = 0; i < 100 && Ask(model, "STAT:OPER:COND?") != "0"; ++i) {
    }
}

// A list answer read as 13.102's store is read: the records of each analysis.
struct Record {
    // The measurement's bit in the bitmap, already shifted: 2048, not 11.
    unsigned bit = 0;
    // 0 in the records of a good analysis; the tests see 4 when the analysis window does not fit
    // the capture.
    int reliability = 0;
    std::vector<double> values;
};
// Holds whatever was read before the numbers ran out or a count made no sense, so its parts may be
// used only once whole is true.
struct Parsed {
    std::vector<double> head;  // n1, n2, n3, acquisitions
    std::vector<int> acquisitionReliability;
    std::vector<std::vector<std::vector<Record>>> records;  // [acquisition][analysis]
    bool whole = false;                                     // every count matched the numbers
};

// Walks the flat list of numbers: four head values, then per acquisition a reliability and an
// analysis count, per analysis a lead value and a bitmap, and per set bit a reliability, a value
// count and the values. Nothing but the counts marks where a part ends, so one wrong count shifts
// all that follows.
Parsed Parse(const std::vector<double>& n) {
    Parsed p;
    std::size_t i = 0;
    // Takes the next number, or returns false at the end of the list and leaves the target as it
    // was. Each failure returns the partial result with whole still false.
    const auto take = [&](double& v) {
        if (i >= n.size())
            return false;
        v = n[i++];
        return true;
    };
    double v = 0;
    for (int k = 0; k < 4; ++k) {
        if (!take(v))
            return p;
        p.head.push_back(v);
    }
    // A count that no answer of the test can hold ends the reading.
    const auto sane = [](double count) { return count >= 0 && count <= 100000; };
    // Checked before the cast, as turning a double outside the range of long into one is
    // undefined. A NaN fails both comparisons and is refused too.
    if (!sane(p.head[3]))
        return p;
    for (long a = 0; a < static_cast<long>(p.head[3]); ++a) {
        double rel = 0, count = 0;
        if (!take(rel) || !take(count) || !sane(count))
            return p;
        p.acquisitionReliability.push_back(static_cast<int>(rel));
        p.records.emplace_back();
        for (long k = 0; k < static_cast<long>(count); ++k) {
            double lead = 0, bitmap = 0;
            // The lead value is read only to step over it; nothing in the tests uses it.
            if (!take(lead) || !take(bitmap))
                return p;
            p.records.back().emplace_back();
            // Records come in the order of their bits, lowest first. A bitmap of 1 + 1024 + 2048
            // gives power, OBW and modulation at indexes 0, 1 and 2, whatever order the list
            // file's author had in mind.
            for (unsigned b = 0; b < 32; ++b) {
                if ((static_cast<unsigned>(bitmap) & (1u << b)) == 0)
                    continue;
                Record r;
                r.bit = 1u << b;
                double rr = 0, values = 0;
                if (!take(rr) || !take(values) || !sane(values))
                    return p;
                r.reliability = static_cast<int>(rr);
                for (long x = 0; x < static_cast<long>(values); ++x) {
                    if (!take(v))
                        return p;
                    r.values.push_back(v);
                }
                p.records.back().back().push_back(r);
            }
        }
    }
    // Numbers left over count as a mismatch as well, which is how an answer with extra values is
    // caught.
    p.whole = i == n.size();
    return p;
}

// Puts each double together from its eight bytes by shifting, so the result does not depend on the
// byte order of the machine running the test. Bytes past the last whole group of eight are
// ignored.
std::vector<double> Doubles(const std::string& bytes, bool littleEndian) {
    std::vector<double> values(bytes.size() / 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            // Without the step through unsigned char, a byte of 0x80 or more would be
            // sign-extended where char is signed, and its ones would spill over the higher bytes.
            const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[8 * i + b]));
            // The first byte goes to bits 0 to 7 in little-endian order and to bits 56 to 63 in
            // big-endian order.
            bits |= byte << (8 * (littleEndian ? b : 7 - b));
        }
        // Copies the bit pattern; a pointer cast from integer to double would break the aliasing
        // rules.
        std::memcpy(&values[i], &bits, sizeof bits);
    }
    return values;
}

// The doubles of a definite-length block answer; empty when its header is
// not whole.
std::vector<double> BlockDoubles(const std::string& answer, bool littleEndian = true) {
    // The digit count must be 1 to 9. "#0", the indefinite form, is turned away as well, since it
    // carries no length to check against.
    if (answer.size() < 2 || answer[0] != '#' || answer[1] < '1' || answer[1] > '9')
        return {};
    const std::size_t digits = static_cast<std::size_t>(answer[1] - '0');
    const std::size_t length = std::stoul(answer.substr(2, digits));
    // For "#216" and 16 bytes the size must be 2 + 2 + 16 = 20, which gives two doubles. Missing
    // or surplus bytes fail the test here, while the decoding still goes on with what is there.
    EXPECT_EQ(answer.size(), 2 + digits + length);
    return Doubles(answer.substr(2 + digits), littleEndian);
}

// A power, modulation, OBW analysis on acquisition 1 and an ACLR and SEM
// analysis on acquisition 2: the shape of one SEM and ACLR measure step.
std::vector<Acquisition> OneStep(double expected = 15) {
    // 1 is power, 1024 OBW and 2048 modulation; 256 is ACLR and 512 SEM. Both analysis windows fit
    // their captures, 22 ms in 24 and 1 ms in 19, so neither gives an acquisition error.
    return {{3550290000, 24, {{0, 22, 1 | 2048 | 1024, expected}}},
            {3550290000, 19, {{0, 1, 256 | 512, expected}}, "Primary"}};
}

// --- identity and the preparation ------------------------------------------------------

TEST(KelpaIdentity, ModelsLicencesAndModes) {
    // One row per model. The licence answer is a list of quoted names, so a model with two
    // licences has a comma between the closing and opening quotes.
    const struct {
        const char* name;
        const char* identity;
        const char* licences;
    } cases[] = {
        {"kelpa-kx3517c", "Danvik Technologies,KX3517C,SIM3517C1,A.12.70", "\"KW2034A-D24\""},
        {"kelpa-kx3517a", "Danvik Technologies,KX3517A,SIM3517A1,A.12.70", "\"KW2034A-D24\""},
        {"kelpa-kx2861a", "Danvik Technologies,KX2861A,SIM2861A1,A.12.70", "\"KW2034A-D24\",\"KW6120NR4E\""},
        {"kelpa-kx3520a", "Danvik Technologies,KX3520A,SIM3520A1,E.14.20", "\"KW2034A-D24\",\"KW6120NR4E\""},
    };
    for (const auto& c : cases) {
        const auto model = Kelpa(c.name);
        EXPECT_EQ(Ask(*model, "*IDN?"), c.identity);
        EXPECT_EQ(Ask(*model, "*CLS;SYST:LIC:EXT:LIST?"), c.licences);
        EXPECT_EQ(Ask(*model, "INST NR5G;*OPC?;INST?"), "1;NR5G");
        EXPECT_EQ(Ask(*model, "INST SEQAN;*OPC?;INST?"), "1;SEQAN");
        EXPECT_EQ(Ask(*model, "SYST:ERR?"), "+0,\"No error\"");
        EXPECT_EQ(Ask(*model, "CAL:TIME:LALL?;:CAL:TEMP:LALL?;:CAL:TEMP:CURR?"), "3600;30.0;30.2");
        // What only some models have.
        const bool tarso = std::string(c.name) == "kelpa-kx3520a";
        const bool adapter = std::string(c.name) == "kelpa-kx3517c";
        Ask(*model, "CAL:NPEN");
        // Where ARUL is unknown the whole message leaves a single error, although MSNR and PPM
        // follow it with headers relative to the first.
        Ask(*model, "LSEQ:ASRL:ARUL IMAT;MSNR 0;PPM 0");
        Ask(*model, ":MPAD ON");
        // Built in the order the commands were sent, as the queue gives the oldest error first.
        // The KX3517A, for example, leaves two: CAL:NPEN is unknown to it, and the multiport
        // adapter is missing.
        std::vector<std::string> expected;
        if (!tarso)
            expected.push_back("-113,\"Undefined header\"");
        if (tarso || adapter)
            expected.push_back("-113,\"Undefined header\"");
        if (!adapter)
            expected.push_back("-241,\"Hardware missing;no multiport adapter on this model\"");
        EXPECT_EQ(Errors(*model), expected) << c.name;
    }
    TesterProfile profile = KelpaProfile(KelpaModel::Kx2861a).WithFirmware("A.12.62");
    // With no options left the licence query still answers, with one empty quoted string.
    profile.softwareOptions.clear();
    EXPECT_EQ(Ask(*Kelpa(profile), "*IDN?;SYST:LIC:EXT:LIST?"), "Danvik Technologies,KX2861A,SIM2861A1,A.12.62;\"\"");
}

// The preparation, preset and analysis set-up texts the plug-in sends, per
// model: none leaves an error, and relative headers land where they belong.
TEST(KelpaIdentity, ThePreparationPresetAndAnalysisSetUpRunWithoutErrors) {
    // Headers come in long, short and mixed spellings on purpose: the state checks below show that
    // they all end up under one short upper-case form.
    const std::vector<std::string> common = {
        "*CLS;:SYST:DEF ALL\n", "CAL:AUTO:ALER NONE;:CAL:AUTO OFF\n", "*CLS\n", "*RST\n",
        "FORM REAL,64;FORM:BORD SWAP", ":SERV:TRIG:LSEQ:GMAS:TYP LOW;TIM 0.0002;:TRIG:LSEQ:VID:SLOP POS\n",
        "CORR:CSET:ALL:DEL\n", ":LSEQuencer:NR5G:CCARrier:RADio:STANdard:FRANge FR1",
        "LSEQ:NR5G:RADio:STANdard:DIRection ULINk", "LSEQ:NR5G:RADio:STANdard:BANDwidth B100M",
        "LSEQ:NR5G:OBWidth:FREQuency:SPAN 160Mhz", "LSEQ:NR5G:EVM:CCAR0:RGR:SCS15k ON",
        "LSEQ:NR5G:EVM:CCAR0:RGR:SCS30k OFF", "LSEQ:NR5G:EVM:CCAR0:ULIN:BWP1:RB:OFFS 0;",
        "LSEQ:NR5G:EVM:CCAR0:ULIN:BWP1:RB:NUMB 273", "LSEQ:NR5G:EVM:CCAR0:PROFile:PUSCh:AUTO 1",
        "LSEQ:NR5G:EVM:CCAR0:PUSC1:RNTI 61", "LSEQ:NR5G:EVM:CCAR0:PUSC1:MCS 2", "LSEQ:NR5G:EVM:CCAR0:PUSC1:DMRS:TAP 3",
        "LSEQ:NR5G:EVM:CCAR0:PUSC1:ANT:PORT:IND 0", "LSEQ:NR5G:EVM:CCAR0:PUSC1:ANT:PORT 0",
        "LSEQ:NR5G:EVM:CCAR0:PUSC1:RANK 2", "LSEQ:NR5G:EVM:CCAR0:RGRid:SCS15K:SIZE 273",
        "LSEQ:NR5G:EVM:CCAR0:ULINk:BWP1:RB:NUMBer 273", "LSEQ:NR5G:EVM:CCAR0:PUSCh1:RB:NUMBer 273",
        "LSEQ:NR5G:EVM:CCAR0:PUSC1:TPRecoding 1", "LSEQ:NR5G:EVM:CCARrier0:PHASe:COMPensation:AUTO 0",
        "LSEQ:NR5G:EVM:CCARrier0:PHASe:COMPensation:FREQuency 0Mhz", "LSEQ:NR5G:EVM:CCAR0:PUSC1:SCIDn:NID -1",
        "LSEQ:NR5G:EVM:CCAR0:PUSC1:SCID 0", "LSEQ:NR5G:EVM:CCARrier0:CID:MODE MAN",
        "LSEQ:NR5G:EVM:CCAR0:PUSC1:NID:PUSC -1", "LSEQ:NR5G:EVM:CCAR0:CID 3", "LSEQ:NR5G:EVM:CCAR0:PUSC1:SLOT:ALL '0:1'",
        "LSEQ:NR5G:EVM:CCAR0:EFLock:RANGe 1", "LSEQ:NR5G:EVM:CCAR0:DC:PUNCture 1",
        "LSEQ:NR5G:EVM:CCAR0:ULINk:FREQuency:HIGH 3800.000Mhz", "LSEQ:NR5G:EVM:CCAR0:ULINk:FREQuency:LOW 3300.000Mhz",
        "LSEQ:NR5G:ACP:OFFS2:LIST 50000000,52500000,57500000,0,0,0",
        "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:BAND:INT 98310000,3840000,3840000, 0, 0, 0",
        "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STAR 15KHz, 1.5MHz, 5.5MHz, 100.5MHz",
        "LSEQ:NR5G:SEM:OFFS2:LIST:FREQ:STOP 985KHz, 4.5MHz, 99.5MHz, 104.5MHz",
        "LSEQ:NR5G:SEM:OFFS2:LIST:BANDwidth 15KHz, 510KHz, 1MHz, 1MHz", "LSEQ:NR5G:ACP:OFFS2:TYPE CTOE",
        "LSEQ:NR5G:ACP:OFFS2:LIST:STAT 1,1,1,0,0,0", "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:FILTer 0,1,1,0,0,0",
        "LSEQ:NR5G:ACP:OFFS2:LIST:RCAR 30,33.0,36.0,0,0,0", "LSEQ:NR5G:ACP:FREQ:SPAN 100000000",
        "LSEQ:NR5G:SEM:OFFS2:LIST:STAT ON, ON, ON, ON"};
    // The texts that differ between the models. Each ends in a line feed, which the sending loop
    // counts on.
    const struct {
        const char* name;
        std::vector<std::string> own;
    } cases[] = {
        {"kelpa-kx3517c", {"LSEQ:MPAD:PORT:INP:MODE LIST\n", "LSEQ:ASRL:MSNR 0;PPM 5\n"}},
        {"kelpa-kx3517a", {"LSEQ:POW:ATT 6\n", "LSEQ:ASRL:ARUL IMAT;MSNR 0;PPM 0\n"}},
        {"kelpa-kx2861a", {"LSEQ:POW:ATT 6\n", "LSEQ:ASRL:ARUL IMAT;MSNR 0;PPM 0\n"}},
        {"kelpa-kx3520a", {"LSEQ:ASRL:MSNR 0;PPM 5\n"}},
    };
    for (const auto& c : cases) {
        const auto model = Kelpa(c.name);
        // Ask is given the message without its line feed. Only some of the common texts have one,
        // so it is looked for before it is cut off.
        for (const std::string& message : common)
            Ask(*model, message.back() == '\n' ? message.substr(0, message.size() - 1) : message);
        // Here the last character is cut without a look, so a new entry must end in a line feed or
        // it loses a character of its value.
        for (const std::string& message : c.own)
            Ask(*model, message.substr(0, message.size() - 1));
        EXPECT_EQ(Ask(*model, "*OPC?"), "1");
        EXPECT_EQ(Errors(*model), std::vector<std::string>{}) << c.name;
        model->Inspect<KelpaState>([&](const KelpaState& s) {
            EXPECT_TRUE(s.binary);
            EXPECT_TRUE(s.swapped);
            // TIM was sent as a relative header after GMAS:TYP, so it must land beside TYP under
            // the same path and not at the root.
            EXPECT_EQ(s.settings.at("SERV:TRIG:LSEQ:GMAS:TIM"), "0.0002");
            EXPECT_EQ(s.settings.at("TRIG:LSEQ:VID:SLOP"), "POS");
            EXPECT_EQ(s.settings.at("LSEQ:NR5G:EVM:CCAR0:PUSC1:RNTI"), "61");
            // Sent as RGRid:SCS15K:SIZE. The key holds the short form RGR, so long and short
            // spellings of a header address one setting.
            EXPECT_EQ(s.settings.at("LSEQ:NR5G:EVM:CCAR0:RGR:SCS15K:SIZE"), "273");
            // Only the KX3517C and the KX3520A were sent PPM 5; the KX3520A is told by its single
            // text of its own. The other two got PPM 0.
            EXPECT_EQ(s.settings.at("LSEQ:ASRL:PPM"), c.own.size() == 1 || std::string(c.name) == "kelpa-kx3517c" ? "5" : "0");
        });
        model->Inspect<KelpaState>(
            [](const KelpaState& s) { EXPECT_EQ(s.settings.at("LSEQ:NR5G:RAD:STAN:BAND"), "B100M"); });
    }
    // What the tester checks in them.
    const auto model = Kelpa("kelpa-kx3517a");
    Ask(*model, "LSEQ:NR5G:RAD:STAN:BAND 100");              // not B<n>M
    Ask(*model, "LSEQ:NR5G:EVM:CCAR0:PUSC1:RNTI");           // no value
    // The number is fine but the unit is not, so the value is refused as a whole and not read as
    // 3800 with the rest ignored.
    Ask(*model, "LSEQ:NR5G:EVM:CCAR0:ULINk:FREQuency:HIGH 3800.000MHzz");
    Ask(*model, "LSEQ:NR5G:EVM:CCAR0:RGR:SCS45k ON");         // no such grid
    Ask(*model, "FORM REAL,32");
    // One error for each of the five messages, in the order sent. A refused value and an unknown
    // header give different codes.
    EXPECT_EQ(Errors(*model), (std::vector<std::string>{"-224,\"Illegal parameter value\"", "-109,\"Missing parameter\"",
                                                         "-224,\"Illegal parameter value\"", "-113,\"Undefined header\"",
                                                         "-222,\"Data out of range\""}));
}

// --- routing and correction sets ------------------------------------------------------

TEST(KelpaRouting, PortsAndCorrectionSetsPerModel) {
    {
        const auto model = Kelpa("kelpa-kx3517c");
        // The leading colon starts each header from the root again. The bit map is 8, a single
        // output bit.
        Ask(*model, ":MPAD ON;:FEED:RF:PORT:OUTP RFO;:MPAD:PORT:INP RFIO3;OUTP:BITM 8");
        Ask(*model, "MPAD:CORR:CSET1:DATA 3550290000,1.5,1950000000,2.25");
        // PORT:RFIO3 is relative to the RF level of the header before it, so it gives the
        // direction for the port just chosen in the same set.
        Ask(*model, ":MPAD:CORR:CSET1:RF:PORT RFIO3;PORT:RFIO3 BOTH;:MPAD:CORR:CSET1 1");
        Ask(*model, "CORR:CSET:ALL 1");
        EXPECT_EQ(Errors(*model), std::vector<std::string>{});
        model->Inspect<KelpaState>([](const KelpaState& s) {
            EXPECT_TRUE(s.mpadOn);
            EXPECT_EQ(s.feedOutput, "RFO");
            EXPECT_EQ(s.mpadInput, "RFIO3");
            EXPECT_EQ(s.mpadOutputBitmap, 8);
            // The key is a pair: true for sets of the multiport adapter, false for those of the
            // instrument itself. Set 1 of the one is therefore not set 1 of the other.
            const KelpaCorrectionSet& set = s.corrections.at({true, 1});
            // The points keep the order in which they were sent; they are not sorted by frequency.
            EXPECT_EQ(set.points, (std::vector<std::pair<double, double>>{{3550290000, 1.5}, {1950000000, 2.25}}));
            EXPECT_EQ(set.port, "RFIO3");
            EXPECT_EQ(set.direction, "BOTH");
            EXPECT_TRUE(set.on);
            EXPECT_TRUE(s.correctionsOn);
        });
        // The command has no MPAD in its header, yet it removes the adapter's set too.
        Ask(*model, "CORR:CSET:ALL:DEL");
        model->Inspect<KelpaState>([](const KelpaState& s) { EXPECT_TRUE(s.corrections.empty()); });
    }
    {
        const auto model = Kelpa("kelpa-kx2861a");
        // RFOut is the long form; the state below holds the short RFO.
        Ask(*model, ":FEED:RF:PORT RFIN;PORT:OUTP RFOut");
        Ask(*model, "CORR:CSET1:DATA 1950000000,2");
        Ask(*model, ":CORR:CSET1:RF:PORT RFIN;:CORR:CSET1 1");
        Ask(*model, ":CORR:CSET2:RF:PORT RFO;:CORR:CSET2 1");
        // The refusal must leave the earlier choice alone: the input is still RFIN in the state
        // check below.
        Ask(*model, ":FEED:RF:PORT RFIO1");  // the KX2861A has RFIN and RFO only
        EXPECT_EQ(Errors(*model),
                  std::vector<std::string>{"-224,\"Illegal parameter value;no port RFIO1 on this model\""});
        model->Inspect<KelpaState>([](const KelpaState& s) {
            EXPECT_EQ(s.feedInput, "RFIN");
            EXPECT_EQ(s.feedOutput, "RFO");
            EXPECT_EQ(s.corrections.at({false, 1}).port, "RFIN");
            EXPECT_EQ(s.corrections.at({false, 2}).port, "RFO");
            // A set can be given a port and switched on without data; it then simply has no
            // points.
            EXPECT_TRUE(s.corrections.at({false, 2}).points.empty());
        });
    }
    // Refusals: an unknown port (the plug-in's "UNKNOWN" when the device
    // configuration has none), data past 2048 characters, odd points, a
    // direction for another port, a set number out of range.
    const auto model = Kelpa("kelpa-kx3517a");
    // Each of the two commands leaves its own error, so this message accounts for the first two of
    // the six.
    Ask(*model, ":FEED:RF:PORT UNKNOWN;PORT:OUTP UNKNOWN");
    std::string data = "CORR:CSET1:DATA ";
    // The header takes 16 characters and each pair 16 more. The loop stops after 128 pairs, or
    // 2048 characters of data, and the closing "1,2" makes 2051. The pairs are complete, so the
    // length is the only thing wrong.
    while (data.size() < 16 + 2040)
        data += "3550290000,1.25,";
    data += "1,2";
    Ask(*model, data);
    Ask(*model, "CORR:CSET1:DATA 3550290000,1.25,1");
    // The set is put on RFIO1, and the direction is then given for RFIO2. The port command itself
    // is accepted.
    Ask(*model, ":CORR:CSET1:RF:PORT RFIO1;PORT:RFIO2 BOTH");
    Ask(*model, "CORR:CSET17:DATA 1,1");
    const std::vector<std::string> errors = Errors(*model);
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[0], "-224,\"Illegal parameter value;no port UNKNOWN on this model\"");
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_EQ(errors[2].substr(0, 20), "-223,\"Too much data;");
    EXPECT_EQ(errors[3], "-109,\"Missing parameter;correction points come in (Hz, dB) pairs\"");
    EXPECT_EQ(errors[4], "-221,\"Settings conflict;the set is on RFIO1, not RFIO2\"");
    EXPECT_EQ(errors[5], "-114,\"Header suffix out of range\"");
    // Set 1 exists, because its port was accepted, but neither refused data message may leave a
    // point in it, not even the pairs before the fault.
    model->Inspect<KelpaState>([](const KelpaState& s) { EXPECT_TRUE(s.corrections.at({false, 1}).points.empty()); });
}

// --- files and the ARB --------------------------------------------------------------------

TEST(KelpaFiles, BlocksAreStoredWholeAndWaveformsLoadFromTheFolder) {
    TesterProfile profile = KelpaProfile(KelpaModel::Kx3517a);
    // The stored number is what the header query answers for this file. It is put in the profile,
    // so it is there without an upload.
    KelpaSetupOf(profile).storedFiles["NR_UL_100MHZ.WFM"] = 77;
    const auto model = Kelpa(profile);
    // The name is asked for with another case than it was stored in, and without regard to case it
    // is the same file.
    EXPECT_EQ(Ask(*model, "MMEM:HEAD:ID? 'C:\\NVARB\\NR_UL_100MHZ.wfm'"), "77");
    // -1 says that there is no such file. After the upload below the same query gives 0: the file
    // exists, but has no number of its own.
    EXPECT_EQ(Ask(*model, "MMEM:HEAD:ID? 'C:\\NVARB\\OTHER.wfm'"), "-1");
    // Bytes with ';', quotes and line feeds stay in their block.
    const std::string bytes = std::string("a;b'\"\n;*RST\n") + '\0' + "z";
    Ask(*model, "MEM:DATA 'C:\\NVARB\\OTHER.wfm'," + Block(bytes));
    EXPECT_EQ(Ask(*model, "MMEM:HEAD:ID? 'C:\\NVARB\\OTHER.WFM'"), "0");
    model->Inspect<KelpaState>([&](const KelpaState& s) { EXPECT_EQ(s.files.at("C:\\NVARB\\OTHER.WFM").bytes, bytes); });
    // The first 27 characters are one whole quoted name, the comma and the opening quote of the
    // next, so the list must hold at least two files.
    EXPECT_EQ(Ask(*model, "SOUR:RAD:ARB:FCAT?").substr(0, 27), "\"5GNR_DL_20MHZ_QAM64.WFM\",\"");
    Ask(*model, "SOUR:RAD:ARB 0;:SOUR:RAD:ARB:WAV 'OTHER.wfm'");
    // The answer gives the name as the client wrote it, although files are stored under upper
    // case.
    EXPECT_EQ(Ask(*model, "*OPC?;SOUR:RAD:ARB:WAV?"), "1;\"OTHER.wfm\"");
    EXPECT_NE(Ask(*model, "SOUR:RAD:ARB:FCAT?").find("\"OTHER.wfm\""), std::string::npos);
    Ask(*model, "SOUR:RAD:ARB:WAV 'MISSING.wfm'");
    // A block whose bytes disagree with its header, and data that is no block.
    Ask(*model, "MEM:DATA 'C:\\NVARB\\X.wfm',#15abc");
    Ask(*model, "MEM:DATA 'C:\\NVARB\\X.wfm',abc");
    // "#15abc" announces five bytes and brings three, which is invalid block data. Plain "abc" has
    // no block header at all and is a wrong parameter. The missing waveform comes first, as it was
    // asked for first.
    EXPECT_EQ(Errors(*model), (std::vector<std::string>{"-256,\"File name not found;MISSING.wfm\"",
                                                         "-161,\"Invalid block data\"",
                                                         "-224,\"Illegal parameter value;the data is not a block\""}));
    // A refused waveform leaves the one chosen before in place.
    EXPECT_EQ(Ask(*model, "SOUR:RAD:ARB:WAV?"), "\"OTHER.wfm\"");
    // The transcript shows the block's header and its byte count in place of the data, so a file
    // with line feeds or zeros cannot break up the text.
    EXPECT_NE(model->TranscriptText().find("MEM:DATA 'C:\\NVARB\\OTHER.wfm',#214<14 bytes>"), std::string::npos);
}

// --- the lists, their run and results ---------------------------------------------------

TEST(KelpaLists, BadListFilesAreRefusedWithTheirLine) {
    // The upload takes any bytes; only the load reads them as a list. Each bad file therefore
    // leaves exactly one error, and that comes from the load.
    const auto model = Kelpa();
    std::string text = AnalyzerFile(OneStep());
    const struct {
        std::string file;
        const char* error;
    } cases[] = {
        {"\xEF\xBB\xBF" + text, "the file starts with a byte-order mark"},
        {text.substr(0, text.size() - 2) + "\n", "ends without CR LF"},
        {text.substr(0, text.find("### Analyzer")) + "### Source ###\r\nVersion:1.3.0\r\n", "line 2 is not"},
        {[&] {
             std::string t = text;
             t.replace(t.find("\t1\t28\t"), 6, "\t1\tx\t");
             return t;
         }(),
         "line 4"},
    };
    for (const auto& c : cases) {
        Ask(*model, "MEM:DATA '" + std::string(kAnalyzerPath) + "', " + Block(c.file));
        Ask(*model, "MMEM:LOAD:SEQ:ALIST '" + std::string(kAnalyzerPath) + "'");
        const std::vector<std::string> errors = Errors(*model);
        // Stops on a count other than one, as the next lines read the first error. The loop leaves
        // the queue empty for the next file.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].substr(0, 24), "-200,\"Execution error;C:") << c.error;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
    Ask(*model, "MMEM:LOAD:SEQ:ALIST 'C:\\NVARB\\NONE.txt'");
    // None of the refused files may have left a list behind, or this start would be accepted.
    Ask(*model, "INIT");  // no list loaded
    EXPECT_EQ(Errors(*model), (std::vector<std::string>{"-256,\"File name not found;C:\\NVARB\\NONE.txt\"",
                                                         "-221,\"Settings conflict;no analyzer list loaded\""}));
    // 1001 acquisitions.
    Ask(*model, "MEM:DATA '" + std::string(kAnalyzerPath) + "', " + Block(AnalyzerFile(std::vector<Acquisition>(1001))));
    Ask(*model, "MMEM:LOAD:SEQ:ALIST '" + std::string(kAnalyzerPath) + "'");
    // The acquisitions are counted before the limit is reported, so the error names both numbers.
    // Rows without analyses are enough to trip it.
    EXPECT_EQ(Errors(*model), std::vector<std::string>{"-223,\"Too much data;1001 acquisitions, at most 1000\""});
}

// Loading checks that the waveforms a source list names are stored; playing needs a loaded list,
// and a playing list cannot be replaced.
TEST(KelpaLists, TheSourceListNeedsItsWaveformsAndPlaysWhenOn) {
    const auto model = Kelpa("kelpa-kx3517a");
    const std::string path = "C:\\NVARB\\KORA_Source.txt";
    Ask(*model, "SOUR:LIST 1");  // nothing loaded
    // Switching off with nothing loaded is no error: only the switch on before it shows up in the
    // queue.
    Ask(*model, "SOUR:LIST 0\n");
    Ask(*model, "MEM:DATA '" + path + "', " + Block(SourceFile({"NOWHERE.WFM", "CONT"})));
    Ask(*model, "MMEM:LOAD:SEQ:SLIST '" + path + "'");
    // One error for the missing file and none for CONT, which is not looked up as a file name.
    EXPECT_EQ(Errors(*model), (std::vector<std::string>{"-221,\"Settings conflict;no source list loaded\"",
                                                         "-256,\"File name not found;NOWHERE.WFM\""}));
    Ask(*model, "MEM:DATA '" + path + "', " + Block(SourceFile({"5GNR_DL_20MHZ_QAM64.WFM", "CONT", "CW"})));
    Ask(*model, "MMEM:LOAD:SEQ:SLIST '" + path + "'");
    EXPECT_EQ(Ask(*model, "SOUR:LIST 1;:SYST:ERR?"), "+0,\"No error\"");
    EXPECT_EQ(Ask(*model, "SOUR:LIST:TRIG;:SYST:ERR?"), "+0,\"No error\"");
    // The same file loaded without complaint a moment ago; only the playing makes the difference.
    Ask(*model, "MMEM:LOAD:SEQ:SLIST '" + path + "'");  // while it plays
    EXPECT_EQ(Errors(*model), std::vector<std::string>{"-221,\"Settings conflict;the source list plays\""});
    model->Inspect<KelpaState>([](const KelpaState& s) {
        ASSERT_TRUE(s.sourceList);
        EXPECT_EQ(s.sourceList->size(), 3u);
        EXPECT_EQ((*s.sourceList)[1].waveform, "CONT");
        // Counts the trigger sent above. Switching the list on does not count as one.
        EXPECT_EQ(s.sourceTriggers, 1);
    });
}

TEST(KelpaResults, TheListRunsForItsPollsAndAnswersEveryRecordAtItsPositions) {
    const auto model = Kelpa();
    // With nothing to report the answer is the four head values, all zero, and so a list of no
    // acquisitions. The reason is in the error queue.
    EXPECT_EQ(Ask(*model, "FETC:LSEQ?"), "0,0,0,0");  // nothing ran
    EXPECT_EQ(Errors(*model), std::vector<std::string>{"-230,\"Data stale;the list has not completed\""});
    EXPECT_EQ(Ask(*model, "INIT:LSEQ:ARM?"), "0");
    ASSERT_EQ(UploadAndRun(*model, OneStep(15)), "");
    // The run is measured in polls, not in time: this query reads 48 twice and then 0. The fetch
    // in between is refused and does not end the run.
    EXPECT_EQ(Ask(*model, "STAT:OPER:COND?"), "48");
    EXPECT_EQ(Ask(*model, "FETC:LSEQ?"), "0,0,0,0");  // still running
    EXPECT_EQ(Ask(*model, "STAT:OPER:COND?"), "48");
    EXPECT_EQ(Ask(*model, "STAT:OPER:COND?"), "0");
    // Drops the error that the early fetch queued, so the check for an empty queue further down
    // sees only what comes later.
    Errors(*model);

    const Parsed p = Parse(Numbers(Ask(*model, "FETC:LSEQ?")));
    ASSERT_TRUE(p.whole);
    // The run time is in seconds: 45 ms is 0.045. Each 1 is the recovery time written in the
    // acquisition row. The last two head values count the analyses and the acquisitions.
    EXPECT_EQ(p.head, (std::vector<double>{0, 0.045, 2, 2}));  // (1 + 24) + (1 + 19) ms, two analyses
    ASSERT_EQ(p.records.size(), 2u);
    ASSERT_EQ(p.records[0].size(), 1u);
    const std::vector<Record>& first = p.records[0][0];
    // Guards the indexes below. They follow the bits from the lowest, so OBW (1024) comes before
    // modulation (2048).
    ASSERT_EQ(first.size(), 3u);  // bits 1, 1024, 2048 from the lowest
    EXPECT_EQ(first[0].bit, 1u);
    EXPECT_EQ(first[1].bit, 1024u);
    EXPECT_EQ(first[2].bit, 2048u);
    // The lengths 13.102's readers need: power 4, modulation 23, ACLR 74+,
    // SEM 62, OBW 2+.
    EXPECT_EQ(first[0].values.size(), 4u);
    EXPECT_DOUBLE_EQ(first[0].values[3], 15.15);  // channel power = expected + 0.15
    // 95.4 % of the bandwidth: 0.954 x 20 MHz = 19.08 MHz. The binary test sets 100 MHz and gets
    // 95.4 MHz from the same rule.
    EXPECT_DOUBLE_EQ(first[1].values[1], 19.08e6);  // OBW of 20 MHz (the default bandwidth)
    ASSERT_EQ(first[2].values.size(), 23u);
    EXPECT_DOUBLE_EQ(first[2].values[2], 1.2);
    EXPECT_DOUBLE_EQ(first[2].values[4], 12);
    EXPECT_EQ(first[2].values[3], kNoValue);  // not modelled
    const std::vector<Record>& second = p.records[1][0];
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].bit, 256u);
    ASSERT_EQ(second[0].values.size(), 75u);
    // The levels of the second acquisition are moved by 0.01 dB, so its channel power is 15.16 and
    // an answer mixed up with acquisition 1 would show.
    const double j = 0.01;  // acquisition 2
    EXPECT_DOUBLE_EQ(second[0].values[26], 15.15 + j);
    for (std::size_t k = 0; k < 6; ++k) {
        // The offsets lie four values apart: lower at 51, 55, 59 and upper at 53, 57, 61. The last
        // pair, at 71 and 73, still fits the 75 values.
        const double lower = second[0].values[51 + 4 * k], upper = second[0].values[53 + 4 * k];
        if (k < 3) {
            EXPECT_LT(lower, -40);  // inside a -30 dBc limit: the plug-in negates them
            EXPECT_LT(upper, -40);
        } else {
            // Three offsets are filled; the places of the other three are kept, so the positions
            // after them do not move.
            EXPECT_EQ(lower, kNoValue);
        }
    }
    ASSERT_EQ(second[1].values.size(), 62u);
    // Two leading values and six groups of ten make the 62. In the last group the levels are at 56
    // and 61, and 61 is the last index there is.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_LT(second[1].values[6 + 10 * i], 15.15 + j - 50);   // the lower side's levels
        EXPECT_LT(second[1].values[11 + 10 * i], 15.15 + j - 50);  // the upper side's
        EXPECT_LT(second[1].values[2 + 10 * i], 0);
    }
    // A fetch of a finished run queues nothing, so a client may read its error queue after the
    // results and find it empty.
    EXPECT_EQ(Errors(*model), std::vector<std::string>{});

    // The summaries of acquisition 1 (it has the modulation analysis); none
    // for acquisition 2; none past the list.
    const std::vector<double> summary = Numbers(Ask(*model, "FORM ASC;FETC:LSEQ:ACQ1:AST:MEAS? RHO,\"ULBWPSummary\""));
    ASSERT_EQ(summary.size(), 13u);
    EXPECT_LT(summary[1], 0);  // the worst in-band emission inside its limit
    EXPECT_GT(summary[8], 0);
    EXPECT_EQ(Numbers(Ask(*model, "FETC:LSEQ:ACQ1:AST:MEAS? RHO,\"PuschDmrsEvm\"")), (std::vector<double>{1.1, 2.6}));
    EXPECT_EQ(Numbers(Ask(*model, "FETC:LSEQ:ACQ2:AST:MEAS? RHO,\"PuschDmrsEvm\"")),
              (std::vector<double>{kNoValue, kNoValue}));
    // The list has two acquisitions, so number 3 is a header out of range and gets no answer at
    // all. Acquisition 2 exists but has no modulation, so it still answers, with no-value numbers.
    EXPECT_EQ(Ask(*model, "FETC:LSEQ:ACQ3:AST:MEAS? RHO,\"PuschDmrsEvm\""), "<none>");
    EXPECT_EQ(Errors(*model), (std::vector<std::string>{"-230,\"Data stale;no modulation analysis of acquisition 2\"",
                                                         "-114,\"Header suffix out of range\""}));
}

TEST(KelpaResults, BinaryAnswersCarryTheSameNumbersInEitherByteOrder) {
    const auto model = Kelpa("kelpa-kx2861a");
    // Must come before the run, as the OBW value checked below follows this bandwidth.
    Ask(*model, "LSEQ:NR5G:RAD:STAN:BAND B100M");
    ASSERT_EQ(UploadAndRun(*model, OneStep(23)), "");
    WaitDone(*model);
    // The text answer is the reference for both binary ones. Fetching does not use the results up,
    // so one run serves all three.
    const std::vector<double> text = Numbers(Ask(*model, "FETC:LSEQ?"));
    Ask(*model, "FORM REAL,64;FORM:BORD SWAP");
    const std::vector<double> little = BlockDoubles(Ask(*model, "FETC:LSEQ?"));
    // NORM sends the high byte first, and the decoder has to be told. Read in the wrong order the
    // same bytes would give quite different numbers.
    Ask(*model, "FORM:BORD NORM");
    const std::vector<double> big = BlockDoubles(Ask(*model, "FETC:LSEQ?"), false);
    // Compared exactly, not nearly: the text form must carry enough digits to give back the very
    // same doubles.
    EXPECT_EQ(little, text);
    EXPECT_EQ(big, text);
    // Index 1 is the OBW record, as bit 1024 comes second after the power bit.
    EXPECT_DOUBLE_EQ(Parse(little).records[0][0][1].values[1], 95.4e6);  // OBW of 100 MHz
    // Summaries in binary too; "*RST" goes back to text.
    EXPECT_EQ(BlockDoubles(Ask(*model, "FORM:BORD SWAP;:FETC:LSEQ:ACQ1:AST:MEAS? RHO,\"PuschDmrsEvm\"")),
              (std::vector<double>{1.1, 2.6}));
    // The reset drops the finished run along with the binary format, so the fetch after it reads
    // as it does before any run.
    Ask(*model, "*RST");  // text answers again, no run
    EXPECT_EQ(Ask(*model, "FETC:LSEQ?"), "0,0,0,0");
}

TEST(KelpaResults, AnAnalysisOutsideItsCaptureIsAnAcquisitionError) {
    const auto model = Kelpa();
    // A 10 ms segment power analysis: a capture of 9 ms and an interval of 22 ms.
    ASSERT_EQ(UploadAndRun(*model, {{1950e6, 9, {{0, 22, 1, 10}}}}), "");
    WaitDone(*model);
    const Parsed p = Parse(Numbers(Ask(*model, "FETC:LSEQ?")));
    // The failed analysis keeps its place and its four values in the answer, so the counts still
    // agree.
    ASSERT_TRUE(p.whole);
    // The window would end at 0 + 22 ms, past the 9 ms captured, so the record is marked 4 and
    // carries no values.
    EXPECT_EQ(p.records[0][0][0].reliability, 4);
    EXPECT_EQ(p.records[0][0][0].values, std::vector<double>(4, kNoValue));
}

// --- faults -----------------------------------------------------------------------------------

TEST(KelpaFaults, BlockHeadersGoWrongAsAsked) {
    // Each fault spoils the header in its own way. Where the length is given, the whole answer is
    // as long as start and length together: one character for OneByte, four for TruncatedHeader.
    const struct {
        KelpaBlockFault::Kind kind;
        const char* start;  // how the answer begins
        long length;        // its length past the start, -1: not checked
    } cases[] = {
        {KelpaBlockFault::Kind::NoHash, "0,0.045,2,2,", -1},
        {KelpaBlockFault::Kind::NotDigit, "#?", -1},
        {KelpaBlockFault::Kind::OneByte, "#", 0},
        {KelpaBlockFault::Kind::TruncatedHeader, "#9", 2},
        {KelpaBlockFault::Kind::OversizeLength, "#9999999999", -1},
    };
    for (const auto& c : cases) {
        TesterProfile profile = KelpaProfile(KelpaModel::Kx3517c);
        KelpaSetupOf(profile).blockFault = {c.kind};
        const auto model = Kelpa(profile);
        ASSERT_EQ(UploadAndRun(*model, OneStep()), "");
        WaitDone(*model);
        // The format is set after the run and before the fetch, since the block faults act on a
        // binary answer.
        Ask(*model, "FORM REAL,64;FORM:BORD SWAP");
        const std::string faulty = Ask(*model, "FETC:LSEQ?");
        // Without its "#" the answer is plain text, and it starts with the head values a good run
        // gives.
        EXPECT_EQ(faulty.substr(0, std::strlen(c.start)), c.start);
        if (c.length >= 0) {
            EXPECT_EQ(faulty.size(), std::strlen(c.start) + static_cast<std::size_t>(c.length));
        }
        // The fault is spent after one answer, and the next is a proper block. Its length has four
        // digits, so it holds between 1000 and 9999 bytes.
        EXPECT_EQ(Ask(*model, "FETC:LSEQ?").substr(0, 2), "#4");  // one answer only
    }
    // The bytes: half of them, or three more than whole doubles.
    for (const auto kind : {KelpaBlockFault::Kind::ShortData, KelpaBlockFault::Kind::RaggedLength}) {
        TesterProfile profile = KelpaProfile(KelpaModel::Kx3517c);
        // Names the query to spoil and keeps the fault for every answer, in place of the single
        // answer the short form above gives.
        KelpaSetupOf(profile).blockFault = {kind, "FETC:LSEQ?", kEveryTime};
        const auto model = Kelpa(profile);
        ASSERT_EQ(UploadAndRun(*model, OneStep()), "");
        WaitDone(*model);
        Ask(*model, "FORM REAL,64");
        const std::string answer = Ask(*model, "FETC:LSEQ?");
        // The header is "#4" and four digits, six characters in all; what follows them is data.
        const std::size_t announced = std::stoul(answer.substr(2, 4));
        const std::size_t sent = answer.size() - 6;
        if (kind == KelpaBlockFault::Kind::ShortData) {
            // The header announces the full length but half the bytes arrive, so a client that
            // trusts the header goes on waiting.
            EXPECT_EQ(sent, announced / 2);
        } else {
            EXPECT_EQ(sent, announced);
            // Here header and data agree; the fault is that three bytes are left over after the
            // last whole double.
            EXPECT_EQ(announced % 8, 3u);
        }
    }
}

TEST(KelpaFaults, CountsThatDisagreeWithTheNumbersSent) {
    // The first kinds alter a count and leave the numbers as they are, so the size stays the same.
    // Truncate and Extra leave the counts and change how many numbers are sent, by -7 and +3.
    const struct {
        KelpaCountFault::Kind kind;
        double delta;
        long sizeChange;
    } cases[] = {
        {KelpaCountFault::Kind::Acquisitions, 1, 0},  {KelpaCountFault::Kind::Analyses, 5, 0},
        {KelpaCountFault::Kind::Values, 100, 0},      {KelpaCountFault::Kind::Values, -2, 0},
        {KelpaCountFault::Kind::Truncate, 7, -7},     {KelpaCountFault::Kind::Extra, 3, 3},
    };
    const auto reference = Kelpa();
    ASSERT_EQ(UploadAndRun(*reference, OneStep()), "");
    WaitDone(*reference);
    const std::vector<double> whole = Numbers(Ask(*reference, "FETC:LSEQ?"));
    // Shows that the reader accepts a good answer; otherwise the refusals below would prove
    // nothing.
    ASSERT_TRUE(Parse(whole).whole);
    for (const auto& c : cases) {
        TesterProfile profile = KelpaProfile(KelpaModel::Kx3517c);
        KelpaSetupOf(profile).countFault = {c.kind, c.delta};
        const auto model = Kelpa(profile);
        ASSERT_EQ(UploadAndRun(*model, OneStep()), "");
        WaitDone(*model);
        const std::vector<double> faulty = Numbers(Ask(*model, "FETC:LSEQ?"));
        // Both sizes are cast to signed first, because a shortened answer gives a negative
        // difference that would wrap around in size_t.
        EXPECT_EQ(static_cast<long>(faulty.size()) - static_cast<long>(whole.size()), c.sizeChange);
        EXPECT_FALSE(Parse(faulty).whole) << static_cast<int>(c.kind);
        // The fault lasts for one answer. The comparison with another model's numbers works
        // because the same list gives the same values each time.
        EXPECT_EQ(Numbers(Ask(*model, "FETC:LSEQ?")), whole);  // the next answer is whole
    }
}

TEST(KelpaFaults, RunsThatNeverEndArmingRefusedOverridesAndEngineFaults) {
    const auto model = Kelpa();
    // Holds for one run only; the second run further down ends as usual.
    model->NeverCompleteRuns(1);
    ASSERT_EQ(UploadAndRun(*model, OneStep()), "");
    // 500 polls are far more than a normal run takes. ASSERT stops at the first wrong one, so a
    // failure is not printed hundreds of times.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(Ask(*model, "STAT:OPER:COND?"), "48");
    EXPECT_EQ(Ask(*model, "FETC:LSEQ?"), "0,0,0,0");
    EXPECT_EQ(Errors(*model), std::vector<std::string>{"-230,\"Data stale;the list has not completed\""});
    // The next run ends; values and reliabilities of one acquisition changed.
    model->OverrideValue(2, "ACLR", 53, -20.0);
    model->OverrideValue(1, "PuschDmrsEvm", 0, 9.0);
    model->SetReliability(1, 0, 0x41);
    // The new list is loaded and started while the first run still reads as running; that run does
    // not block it.
    ASSERT_EQ(UploadAndRun(*model, OneStep()), "");
    WaitDone(*model);
    const Parsed p = Parse(Numbers(Ask(*model, "FETC:LSEQ?")));
    ASSERT_TRUE(p.whole);
    // Acquisition 2, its only analysis, its first record, ACLR. The override changes index 53, the
    // upper side of the first offset, and the lower side at 51 must stay as it was.
    EXPECT_EQ(p.records[1][0][0].values[53], -20.0);
    EXPECT_NE(p.records[1][0][0].values[51], -20.0);
    EXPECT_EQ(p.records[0][0][0].reliability, 0x41);
    EXPECT_EQ(p.records[1][0][0].reliability, 0);
    // The first value is 9.0 in place of the usual 1.1, so overrides reach the summaries as well
    // as the list records.
    EXPECT_EQ(Numbers(Ask(*model, "FETC:LSEQ:ACQ1:AST:MEAS? RHO,\"PuschDmrsEvm\""))[0], 9.0);

    TesterProfile profile = KelpaProfile(KelpaModel::Kx3517a);
    KelpaSetupOf(profile).armRefusals = 2;
    const auto refusing = Kelpa(profile);
    refusing->AddErrorAfter("MMEM:LOAD:SEQ:ALIST", -221, "Settings conflict;list busy");
    refusing->SilenceQueries("FETC:LSEQ?");
    // The error queued after the load is what the start's error query reads.
    EXPECT_EQ(UploadAndRun(*refusing, OneStep()), "-221,\"Settings conflict;list busy\"");
    EXPECT_EQ(Ask(*refusing, "INIT:LSEQ:ARM?"), "0");
    EXPECT_EQ(Ask(*refusing, "INIT:LSEQ:ARM?"), "0");
    EXPECT_EQ(Ask(*refusing, "INIT:LSEQ:ARM?"), "1");
    WaitDone(*refusing);
    // Only the fetch is silenced; the polls in WaitDone are still answered.
    EXPECT_EQ(Ask(*refusing, "FETC:LSEQ?"), "<none>");

    // Faults set on a live model, and cleared.
    ChangeKelpaSetup(*refusing, [](KelpaSetup& s) { s.countFault = {KelpaCountFault::Kind::Extra, 2, "", kEveryTime}; });
    EXPECT_FALSE(Parse(Numbers(Ask(*refusing, "FETC:LSEQ?"))).whole);
    // Lifts the silence on the fetch together with the count fault. The finished run itself is
    // kept, so the next fetch gives its results whole.
    refusing->ClearFaults();
    EXPECT_TRUE(Parse(Numbers(Ask(*refusing, "FETC:LSEQ?"))).whole);
    // The set-up belongs to the Kelpa models alone; asking another model for it throws and does
    // not pass unnoticed.
    EXPECT_THROW(ChangeKelpaSetup(*MakeTester("rv5410"), [](KelpaSetup&) {}), std::logic_error);
}

// --- alignment ----------------------------------------------------------------------------

TEST(KelpaAlignment, StateRunsAndTheirPolls) {
    TesterProfile profile = KelpaProfile(KelpaModel::Kx3517a);
    KelpaSetup& setup = KelpaSetupOf(profile);
    // Seconds since the last alignment, the temperature then and the temperature now, in the order
    // the three queries answer them.
    setup.alignment = {30000, 30.0, 34.5};
    setup.alignmentPolls = 2;
    setup.sourcePowerDrifts = true;
    setup.alignmentResult = 1;
    const auto model = Kelpa(profile);
    EXPECT_EQ(Ask(*model, "CAL:TIME:LALL?;:CAL:TEMP:LALL?;:CAL:TEMP:CURR?"), "30000;30.0;34.5");
    EXPECT_EQ(Ask(*model, ":SOUR:POW?"), "-140");
    EXPECT_EQ(Ask(*model, "*IDN?").substr(0, 5), "Danvi");
    // The power moves by 0.01 between the two readings. A client that compares them for equality
    // would see a change although nobody set one.
    EXPECT_EQ(Ask(*model, ":SOUR:POW?"), "-139.99");
    Ask(*model, "CAL:ALL");
    // Two polls answer 0 before the 1, as alignmentPolls says. The plain CAL:ALL itself gives no
    // answer.
    EXPECT_EQ(Ask(*model, "VANT:SYSTem:OPC?"), "0");
    EXPECT_EQ(Ask(*model, "VANT:SYSTem:OPC?"), "0");
    EXPECT_EQ(Ask(*model, "VANT:SYSTem:OPC?"), "1");
    // A finished alignment sets the time back to 0 and takes over the present temperature, 34.5,
    // as that of the last alignment.
    EXPECT_EQ(Ask(*model, "CAL:TIME:LALL?;:CAL:TEMP:LALL?"), "0;34.5");
    // The query form answers with the result from the set-up; 1 here is the alignmentResult given
    // above, not a sign of completion.
    EXPECT_EQ(Ask(*model, "CAL:ALL?"), "1");

    TesterProfile tarso = KelpaProfile(KelpaModel::Kx3520a);
    KelpaSetupOf(tarso).calibrationPolls = 3;
    const auto t = Kelpa(tarso);
    Ask(*t, "CAL:NPEN");
    std::vector<std::string> polls;
    for (int i = 0; i < 4; ++i)
        polls.push_back(Ask(*t, ":STATus:OPERation:CONDition?"));
    // Three polls read 1, then the fourth reads 0: calibrationPolls counts the busy answers, not
    // the position of the finished one.
    EXPECT_EQ(polls, (std::vector<std::string>{"1", "1", "1", "0"}));
    EXPECT_EQ(Ask(*t, "CAL:TIME:LALL?"), "0");
    KelpaSetupOf(tarso).calibrationPolls = 0;  // done at once
    const auto quick = Kelpa(tarso);
    Ask(*quick, "CAL:NPEN");
    EXPECT_EQ(Ask(*quick, "STAT:OPER:COND?;:CAL:TIME:LALL?"), "0;0");
    // With kEveryTime the calibration stays busy for good; the loop can only sample that with 100
    // polls.
    KelpaSetupOf(tarso).calibrationPolls = kEveryTime;
    const auto never = Kelpa(tarso);
    Ask(*never, "CAL:NPEN");
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Ask(*never, "STAT:OPER:COND?"), "1");
}

// --- the links ------------------------------------------------------------------------------

std::string LinkQuery(kora::instruments::InstrumentLink& link, const std::string& message) {
    // Written as it stands, with no line feed added. A message must be able to end in the last
    // byte of a block, which an extra line feed would hide.
    EXPECT_TRUE(link.Write(message, true));
    char buffer[65536];
    // No end character is given (-1), as a binary answer may hold the byte 10 anywhere and a read
    // up to a line feed would stop in the middle of it.
    const auto result = link.Read(buffer, sizeof buffer, -1, 2000);
    std::string reply(buffer, result.count);
    // Takes off one line feed, the one that ends the answer. Text comparisons and the exact size
    // check on blocks both need it gone.
    if (!reply.empty() && reply.back() == '\n')
        reply.pop_back();
    return reply;
}

// The plug-in writes a list text that ends in CR LF as one block with END;
// the link's final line feed is then the block's last byte. In process and
// over TCP the file arrives whole, and a binary answer comes back whole.
TEST(KelpaLinks, AListBlockEndingInALineFeedArrivesWholeInProcessAndOverTcp) {
    const std::string text = AnalyzerFile(OneStep());
    const std::string upload = "MEM:DATA '" + std::string(kAnalyzerPath) + "', " + Block(text);
    // The same steps for both roads. The upload gets no reply, so its success shows only in the
    // error query sent with the load.
    const auto run = [&](kora::instruments::InstrumentLink& link, TesterModel& model) {
        EXPECT_TRUE(link.Write(upload, true));
        EXPECT_EQ(LinkQuery(link, "MMEM:LOAD:SEQ:ALIST '" + std::string(kAnalyzerPath) + "';:SYST:ERR?"),
                  "+0,\"No error\"");
        EXPECT_EQ(LinkQuery(link, "INIT;:SYST:ERR?"), "+0,\"No error\"");
        // Has no limit of its own: it relies on the model ending the run after a few polls, so it
        // must not be used with a run that never completes.
        while (LinkQuery(link, "STAT:OPER:COND?") != "0") {
        }
        EXPECT_TRUE(link.Write("FORM REAL,64;FORM:BORD SWAP", true));
        const std::string answer = LinkQuery(link, "FETC:LSEQ?");
        EXPECT_TRUE(Parse(BlockDoubles(answer)).whole);
        // The stored bytes must equal the text to the last line feed; a link or server that took
        // it for the end of the message would leave the file one byte short.
        model.Inspect<KelpaState>([&](const KelpaState& s) { EXPECT_EQ(s.files.at(ToUpper(kAnalyzerPath)).bytes, text); });
    };
    {
        const auto model = Kelpa();
        InProcessTester endpoint(model, "GPIB0::18::INSTR");
        auto link = kora::instruments::OpenEndpoint("GPIB0::18::INSTR", EndpointVariable::Gpib, 1000);
        ASSERT_NE(link, nullptr);
        run(*link, *model);
    }
    {
        const auto model = Kelpa();
        TcpTesterServer server(model);
        ASSERT_TRUE(server.Listen(0));
        kora_test::ScopedEnv env(kora::instruments::GPIB_DEVICES_VARIABLE,
                                 "GPIB0::18::INSTR=" + std::to_string(server.Port()));
        auto link = kora::instruments::OpenEndpoint("GPIB0::18::INSTR", EndpointVariable::Gpib, 2000);
        ASSERT_NE(link, nullptr);
        run(*link, *model);
        // The first message received is the whole upload, not a part cut at one of the line feeds
        // between the list's rows.
        EXPECT_EQ(model->ReceivedMessages()[0], upload);
    }
}

// --- the program ------------------------------------------------------------------------------

TEST(KelpaProgram, OptionsReachTheSetUpAndHelpNamesThem) {
    // A star stands for every time. Fault options part their fields with "|": kind, query pattern
    // and number of answers for a block fault, kind and delta for a count fault.
    const auto model =
        FromOptions({"--model", "kelpa-kx2861a", "--catalogue", "A.WFM, B.WFM", "--stored-file", "N.WFM=42",
                     "--alignment", "100,25.5,26", "--alignment-polls", "*", "--running-polls", "5",
                     "--block-fault", "short-data|ACQ|2", "--count-fault", "values|-3", "--refuse-arm", "1",
                     "--firmware", "A.12.62", "--never-complete", "1"});
    EXPECT_EQ(Ask(*model, "*IDN?"), "Danvik Technologies,KX2861A,SIM2861A1,A.12.62");
    // The space after the comma in the option is not part of the second name.
    EXPECT_EQ(Ask(*model, "SOUR:RAD:ARB:FCAT?"), "\"A.WFM\",\"B.WFM\"");
    EXPECT_EQ(Ask(*model, "MMEM:HEAD:ID? 'C:\\NVARB\\N.WFM'"), "42");
    // The temperatures come back with one decimal, so the 26 given as an option reads 26.0.
    EXPECT_EQ(Ask(*model, "CAL:TIME:LALL?;:CAL:TEMP:LALL?;:CAL:TEMP:CURR?"), "100;25.5;26.0");
    model->Inspect<KelpaState>([](const KelpaState& s) {
        EXPECT_EQ(s.setup.alignmentPolls, kEveryTime);
        EXPECT_EQ(s.setup.runningPolls, 5);
        EXPECT_EQ(s.setup.blockFault.kind, KelpaBlockFault::Kind::ShortData);
        EXPECT_EQ(s.setup.blockFault.pattern, "ACQ");
        EXPECT_EQ(s.blockFaultsLeft, 2);
        EXPECT_EQ(s.setup.countFault.kind, KelpaCountFault::Kind::Values);
        EXPECT_EQ(s.setup.countFault.delta, -3);
        EXPECT_EQ(s.armRefusalsLeft, 1);
    });
    // The helper's one arming query uses up the one refusal. The start before it was accepted, so
    // the run goes on and can be polled below.
    ASSERT_EQ(UploadAndRun(*model, OneStep()), "not armed");
    // Ten polls, twice the five that --running-polls sets: without --never-complete the condition
    // would have gone to 0 on the way.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Ask(*model, "STAT:OPER:COND?"), "48");  // --never-complete

    // An unknown fault kind, an alignment with two numbers where three are needed, and a Kelpa
    // option on another model. The third element is the option at fault in each, and the error
    // must name it.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--model", "kelpa-kx3517c", "--block-fault", "sideways"},
          std::vector<std::string>{"--model", "kelpa-kx3517c", "--alignment", "1,2"},
          std::vector<std::string>{"--model", "cmw", "--catalogue", "A.WFM"}}) {
        // Fresh for each case, so nothing from an earlier parse can carry over.
        TesterOptions options;
        std::string error;
        EXPECT_FALSE(ParseTesterOptions(bad, options, error)) << bad[2];
        EXPECT_NE(error.find(bad[2]), std::string::npos) << error;
    }
    const std::string help = TesterUsage();
    for (const char* word : {"kelpa-kx3520a", "--block-fault", "--count-fault", "--refuse-arm", "--load-polls"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

// The program with a fault of its own, through the GPIB stand-in's endpoint
// (the station's road): an upload ending in CR LF, the run, a binary fetch
// three bytes past whole doubles, and the transcript.
TEST(KelpaProgram, TheTarsoAsAProcessWithABlockFault) {
    // Declared before the process, so the folder outlives the program that writes its transcript
    // there.
    kora_test::ScratchFolder folder;
    const auto transcript = folder / "transcript.txt";
    TesterProcess process;
    std::string error;
    ASSERT_TRUE(process.Start(KORA_SIM_TESTER,
                              {"--model", "kelpa-kx3520a", "--transcript", transcript.string(), "--running-polls",
                               "1", "--block-fault", "ragged"},
                              &error))
        << error;
    {
        // Possible only after the start, because the port is asked from the running process. The
        // scope closes the link before the process is stopped.
        kora_test::ScopedEnv env(kora::instruments::GPIB_DEVICES_VARIABLE,
                                 "GPIB0::18::INSTR=" + std::to_string(process.Port()));
        auto link = kora::instruments::OpenEndpoint("GPIB0::18::INSTR", EndpointVariable::Gpib, 5000);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(LinkQuery(*link, "*IDN?"), "Danvik Technologies,KX3520A,SIM3520A1,E.14.20");
        const std::string file = AnalyzerFile(OneStep());
        EXPECT_TRUE(link->Write("MEM:DATA '" + std::string(kAnalyzerPath) + "', " + Block(file), true));
        EXPECT_EQ(LinkQuery(*link, "MMEM:LOAD:SEQ:ALIST '" + std::string(kAnalyzerPath) + "';:SYST:ERR?"),
                  "+0,\"No error\"");
        EXPECT_EQ(LinkQuery(*link, "INIT;:SYST:ERR?"), "+0,\"No error\"");
        // With --running-polls 1 the run is busy for one poll and done at the next.
        EXPECT_EQ(LinkQuery(*link, "STAT:OPER:COND?"), "48");
        EXPECT_EQ(LinkQuery(*link, "STAT:OPER:COND?"), "0");
        EXPECT_TRUE(link->Write("FORM REAL,64;FORM:BORD SWAP", true));
        const std::string ragged = LinkQuery(*link, "FETC:LSEQ?");
        // The size is checked first, since the lines below subtract the six header characters and
        // read the length digits.
        ASSERT_GT(ragged.size(), 6u);
        // The header tells the truth about the length, so the client gets all it was promised;
        // only the remainder of three shows the fault.
        EXPECT_EQ(ragged.size() - 6, std::stoul(ragged.substr(2, 4)));
        EXPECT_EQ((ragged.size() - 6) % 8, 3u);
        // The fault option without a count spoils one answer, so a client that fetches again gets
        // the whole list.
        EXPECT_TRUE(Parse(BlockDoubles(LinkQuery(*link, "FETC:LSEQ?"))).whole);
    }
    // The transcript is read only after the program has ended, so nothing is still being written
    // to it. The 0 also shows that it ended in good order.
    EXPECT_EQ(process.Stop(), 0);
    const std::string text = kora_test::ReadFileBytes(transcript);
    const std::string file = AnalyzerFile(OneStep());
    // The block without its data, that is "#", the digit count and the length. The transcript
    // keeps this part as sent and puts the byte count in angle brackets where the file was.
    const std::string head = Block(file).substr(0, Block(file).size() - file.size());
    EXPECT_NE(text.find("> MEM:DATA '" + std::string(kAnalyzerPath) + "', " + head + "<" +
                        std::to_string(file.size()) + " bytes>\n"),
              std::string::npos)
        << text;
}

}  // namespace
