#pragma once
// What the tester simulator's tests share: asking a model a message, a model
// made from program options, and the segment and run blocks written in the
// testers' own command forms.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kora_sim/tester.h"

namespace tester_test {

using namespace kora::sim::tester;

// The reply to a message, or "<none>" when it gets none.
inline std::string Ask(TesterModel& model, const std::string& message) {
    const Response response = model.Handle(message);
    return response.hasReply ? response.reply : "<none>";
}

// A model as kora-sim-tester makes it from these arguments.
inline std::shared_ptr<TesterModel> FromOptions(const std::vector<std::string>& arguments) {
    TesterOptions options;
    std::string error;
    EXPECT_TRUE(ParseTesterOptions(arguments, options, error)) << error;
    auto model = std::make_shared<TesterModel>(options.profile);
    options.Apply(*model);
    return model;
}

// The numbers of a comma-separated answer.
inline std::vector<double> Numbers(const std::string& answer) {
    std::vector<double> values;
    for (const std::string& piece : SplitOutsideQuotes(answer, ','))
        values.push_back(ParseNumber(piece).value_or(-12345));
    return values;
}

struct SegmentSpec {
    int durationMs = 10;
    double levelDbm = -5;
    const char* duplex = "FDD";
    const char* band = "OB1";
    double ulMhz = 1920;
    const char* scs = "S30K";
    const char* bandwidth = "B020";
    const char* modulation = "Q64";
    int rbCount = 51;
    int rbStart = 0;
    // MOD: enable, EVM, magnitude, phase, IBE, flatness
    const char* mod = "ON,ON,OFF,OFF,ON,ON";
    const char* sem = "ON,ON,ON";      // enable, OBW, SEM
    const char* aclr = "ON,ON,ON,ON";  // enable, UTRA1, UTRA2, NR
    const char* power = "OFF";         // POW (CMW) / PMON (T6290)
};

// One segment's measurement-list block as the plug-ins send it: the T6290
// form, or the CMW's (13th SET value, "%6.3f" frequency, POW, "%0.3f"
// generator numbers), or the CMW's firmware-3.8 set-up commands.
enum class Form { T6290, Cmw, Cmw38 };

inline std::string SegmentBlock(Form form, int k, const SegmentSpec& s = {}) {
    char text[4096];
    std::string block;
    const auto add = [&](int n) { block.append(text, static_cast<std::size_t>(n)); };
    if (form == Form::Cmw38) {
        add(std::snprintf(
            text, sizeof text,
            ":CONF:NRS:MEAS:LIST:SEGM%d:SET "
            "%d,%6.2f,%s,%s,%s,%d,%s;:CONF:NRS:MEAS:LIST:SEGM%d:CCALl:TXBWidth:"
            "SCSPacing %s;:CONF:NRS:MEAS:LIST:SEGM%d:TXBW:OFFS 0;:CONF:NRS:MEAS:LIST:SEGM%d:CBAN "
            "%s;:CONF:NRS:"
            "MEAS:LIST:SEGM%d:FREQ %6.3fe+6;:CONF:NRS:MEAS:LIST:SEGM%d:BWP:PUSC:DMTA BWP0, 1, %d, "
            "1;:CONF:NRS:"
            "MEAS:LIST:SEGM%d:BWP:PUSC:DMTB BWP0, 1, %d, 1;:CONF:NRS:MEAS:LIST:SEGM%d:BWP:PUSC:DFTP BWP0,OFF;"
            ":CONF:NRS:MEAS:LIST:SEGM%d:TAP 3;:CONF:NRS:MEAS:LIST:SEGM%d:ALL:PUSC A, 14, 0, OFF, %d,%d, %s;",
            k, s.durationMs, s.levelDbm, s.duplex, s.band, "OFF", 0, "NS01", k, s.scs, k, k, s.bandwidth, k,
            s.ulMhz, k, 0, k, 0, k, k, k, s.rbCount, s.rbStart, s.modulation));
    } else if (form == Form::Cmw) {
        add(std::snprintf(
            text, sizeof text,
            ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:SET %d,%6.2f,%s,%s,%6.3fe+6,%s,%s,%s,%s,%s,%s,%d,%s;"
            ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:PUSC %s,%s,OFF,%d,%d,%d,%d,T1,SING,%d,3;",
            k, s.durationMs, s.levelDbm, s.duplex, s.band, s.ulMhz, s.scs, s.bandwidth, "NORM", "PUSC", "OFF",
            "OFF", 0, "NS01", k, s.modulation, "A", s.rbCount, s.rbStart, 14, 0, s.rbCount == 1 ? 2 : 0));
    } else {
        add(std::snprintf(text, sizeof text,
                          ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:SET %d,%6.2f,%s,%s,%6.2fe+6,%s,%s,%s,%s,%s,%s,%d;"
                          ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:PUSC %s,%s,OFF,%d,%d,%d,%d,T1,SING,0,3;",
                          k, s.durationMs, s.levelDbm, s.duplex, s.band, s.ulMhz, s.scs, s.bandwidth, "NORM",
                          "PUSC", "OFF", "OFF", 0, k, s.modulation, "A", s.rbCount, s.rbStart, 14, 0));
    }
    add(std::snprintf(text, sizeof text,
                      ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:MOD 3,%s;:CONF:NRS:MEAS:MEV:LIST:SEGM%d:SEM 1,%s;"
                      ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:ACLR 1,%s;",
                      k, s.mod, k, s.sem, k, s.aclr));
    if (form == Form::T6290)
        add(std::snprintf(text, sizeof text,
                          ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:PMON %s;:SOUR:GPRF:GEN:LIST:RFL %d,%0.2f;"
                          ":SOUR:GPRF:GEN:LIST:FREQ %d,%0.2fe6;:SOUR:GPRF:GEN:LIST:MOD %d,%s;",
                          k, s.power, k, -60.0, k, 2110.0, k, "ON"));
    else
        add(std::snprintf(text, sizeof text,
                          ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:POW 3,%s;:SOUR:GPRF:GEN:LIST:RFL %d,%0.3f;"
                          ":SOUR:GPRF:GEN:LIST:FREQ %d,%0.3fe6;:SOUR:GPRF:GEN:LIST:MOD %d,%s;",
                          k, s.power, k, -60.0, k, 2110.0, k, "ON"));
    return block + "*OPC?;:SYST:ERR?;";
}

inline Form FormOf(const TesterModel& model) {
    return model.Profile().family == "t6290" ? Form::T6290 : Form::Cmw;
}

// The generator list over entries 1..count, stepped by the measurement.
inline std::string GeneratorArmBlock(int count) {
    return ":SOUR:GPRF:GEN:LIST:REP CONT;:SOUR:GPRF:GEN:LIST:INCR 'NR Sub-6 GHz1: Multi Evaluation';"
           ":SOUR:GPRF:GEN:LIST:INCR:ENAB 'Immediate';:SOUR:GPRF:GEN:LIST:STAR 1;:SOUR:GPRF:GEN:LIST:STOP " +
           std::to_string(count) + ";:SOUR:GPRF:GEN:LIST ON;:SOUR:GPRF:GEN:STAT ON;*OPC?;:SYST:ERR?;";
}

// Arms the measurement list over segments 1..count.
inline std::string ArmBlock(int count) {
    return ":CONF:NRS:MEAS:MEV:LIST:LRAN 1," + std::to_string(count) +
           ";:CONF:NRS:MEAS:MEV:LIST ON;:INIT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;";
}

inline std::string FetchQuery(int segment, const char* tail) {
    return ":FETC:NRS:MEAS:MEV:LIST:SEGM" + std::to_string(segment) + ":" + tail + "?;";
}

inline constexpr char kBlockPasses[] = "1;0,\"No error\"";

}  // namespace tester_test
