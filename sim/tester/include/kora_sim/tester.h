#pragma once
// The tester simulator (kora::tester_sim, program kora-sim-tester): CMW,
// T6290, RV5410 and Kelpa testers as message responders, in process behind the VISA and
// GPIB stand-ins or as a TCP server on 127.0.0.1.
//
// Using it
// --------
//   In process:
//     auto tester = kora::sim::tester::MakeTester("cmw");   // or "cmw-h1", "t6290"
//     kora::sim::tester::InProcessTester endpoint(tester, "TCPIP0::127.0.0.1::5025::SOCKET");
//     // the device configuration "VISA=TCPIP0::127.0.0.1::5025::SOCKET" now reaches it
//   Over TCP in the test's process: TcpTesterServer server(tester); server.Listen(0);
//   As a process: TesterProcess p; p.Start(path of kora-sim-tester, {"--model", "t6290"});
//   then VISA=TCPIP0::127.0.0.1::<p.Port()>::SOCKET, or KORA_GPIB_DEVICES="GPIB0::20::INSTR=<port>".
//   A profile with other firmware or options: TesterProfile p = CmwProfile();
//   p.WithFirmware("4.0.5").Without("KM6000"); std::make_shared<TesterModel>(p).
//   Faults, latency and timing: TesterModel's setters (model.h) or the
//   program's options (--help). The transcript: TesterModel::TranscriptText()
//   ("> message" / "< reply" lines) or --transcript FILE.
//
// Protocol
// --------
//  * A message is one line (the line feed, and a carriage return before it,
//    removed; IEEE 488.2 blocks "#<d><length><bytes>" may hold line feeds).
//    It splits at ';' outside quotes into units; empty units are skipped.
//  * A unit's header may start with ':' or not: either way it is taken from
//    the root (a header is never relative to the previous unit's path). Nodes
//    are matched in short or long form, any case ("CONF"/"CONFigure",
//    "USAG"/"USAGe"); a numeric suffix ends a node ("SEGM12", "AREA2",
//    "CBAN100"). Parameters follow after white space, separated by ','
//    outside quotes; strings are quoted with ' or ".
//  * The answers of the queries of one message are joined by ';' and sent as
//    one reply ended by "\n". A message without a query gets no reply.
//  * Common commands: "*IDN?", "*OPT?", "*OPC?" -> "1", "*OPC", "*WAI",
//    "*RST" (see NrListState for what it keeps), "*CLS" (empties the error
//    queue). ":SYST:ERR?" (and ":SYST:ERR:NEXT?") -> the oldest entry
//    <number>,"<text>" (taken off the queue), or 0,"No error".
//  * Errors: a header the model does not know -113,"Undefined header"; a
//    malformed unit -102; too many / too few parameters -108 / -109; an
//    unknown word or string -224; a number out of range -222; a suffix out of
//    range (SEGM0, SEGM2001, AREA13, CBAN30) -114; a switch-unit command on a
//    model without one -241,"Hardware missing"; INIT over segments not set
//    up -221; a fetch of results not measured (yet) -230. A unit with an error
//    changes nothing and a query with an error gives no answer; the message's
//    other units still run, so "...;*OPC?;:SYST:ERR?;" answers "1;-113,...".
//    The queue holds 100 entries; the last becomes -350 when more come.
//
// The RV5410 models ("rv5410", "rv5410-single") speak their own sequence-table
// commands; kora_sim/tester/rv5410.h documents them and their replies. The
// Kelpa models ("kelpa-kx3517c", "kelpa-kx3517a", "kelpa-kx2861a",
// "kelpa-kx3520a") take IEEE 488.2 blocks, relative headers and binary list
// results; kora_sim/tester/kelpa.h documents them.
//
// Models (profile.h): "cmw" (no switch unit), "cmw-h1" (the CMW-H1 marker,
// with the switch-unit command forms), "t6290" (with its switch unit). The
// CMW forms of the switch unit carry "CMWS" (":CONF:GPRF:GEN:CMWS:USAG:TX:ALL",
// ":CONF:CMWS:FDC:ACT:TX", "...:SEGM<n>:CMWS:CONN"); the T6290's have no
// "CMWS" and the T6290 activates tables only with ":CONF:FDC:ACT:TX|RX".
// The CMW takes ":CONF:FDC:ACT <conn>,'<table>', TX|RX", the 13-value SET,
// ":...:SEGM<n>:POW", ":CONF:NRS:MEAS:MEV:NSV", ":...:MSL",
// ":CONF:NRS:MEAS:LIST:PLC:MODE" and the ":CONF:NRS:MEAS:LIST:SEGM<n>:..."
// segment forms (at any firmware); the T6290 takes the 12-value SET and
// ":...:SEGM<n>:PMON" instead.
//
// Reply formats the testers' command descriptions leave open, as fixed here
// ------------------------------------------------------------------------
//  * "*IDN?": <manufacturer>,<model>,<serial>,<firmware>, e.g.
//    "Rohde&Schwarz,CMW,SIM100001,3.7.171", "Welzek,T6290,SIM200001,2.4.1".
//  * "*OPT?": the markers, hardware and software options joined by ','
//    ("CMW-H1,KM012,KM6000,KV110,KV110A" for cmw-h1); "0" for none.
//  * ":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? <group>": the group's eight usages,
//    "ON,OFF,OFF,OFF,OFF,OFF,OFF,OFF" (all "OFF" until set); without a
//    switch unit no answer and -241 queued.
//  * "SYST:BASE:DEV:SUB?": <in use>,<available> ("1,1"; "1,2" with two);
//    ":SYST:BASE:DEV:COUN n" sets the number in use (1..available).
//  * ":SYST:BASE:OPT:LIST? HWOP|SWOP|SWP[,VAL|ALL|INV]": the names quoted and
//    joined by ',', "\"KM012\",\"KM6000\",\"KV110\",\"KV110A\""; "\"\"" for
//    an empty list (and for INV).
//  * ":SYST:OPT:VERS? '<component>'": "\"V<version>\"" ("\"V3.8.10\"": two
//    characters before the version); "\"\"" for an unknown component.
//  * ":SOUR:GPRF:GEN:ARB:FILE?": the file path quoted ("\"D:\\...\\x.wv\"");
//    "\"\"" when none. Any path is taken (the tester has no file system).
//  * ":FETC:NRS:MEAS:MEV:STAT:ALL?": main, sync and resource state:
//    "OFF,INV,INV" (never started, aborted), "RUN,ADJ,ACT" (running),
//    "RDY,ADJ,INV" (done). A list run ends when the segment durations of its
//    range (":CONF:NRS:MEAS:MEV:LIST:LRAN start,count") times the duration
//    factor have passed; segment k is measured when the durations up to k
//    have. A single measurement (INIT with LIST OFF) is done at once.
//  * Fetch answers: numbers joined by ',', fixed-point with at most three
//    decimals ("-999" not available, "1.6", "98280000"). Fields:
//    a[0] overall reliability, a[1] segment reliability (tester codes: 0 OK,
//    2 buffer overflow, 3 overdriven, 4 underdriven, 6 trigger time-out,
//    7 acquisition error, 8 sync error; 1 here: no result), a[2] statistic
//    count (as set up), a[3] out-of-tolerance share (0), then:
//      MOD:AVER / MOD:EXTR (28): 4,5 EVM RMS low/high (%), 6,7 EVM peak
//        low/high, 8-11 magnitude error RMS low/high, peak low/high (%),
//        12-15 phase error the same (deg), 16 origin offset (dBc), 17
//        frequency error (Hz), 18 timing error, 19 TX power (dBm; EXTR: the
//        lowest), 20 TX power of the highest slot (EXTR: the highest), 21 IQ
//        imbalance (dB), 22,23 EVM DMRS low/high, 24,25 magnitude error DMRS,
//        26,27 phase error DMRS.
//      ESFL:AVER (12): 4 ripple range 1, 5 ripple range 2, 6 max-min r12,
//        7 max-min r21, 8-11 four further ripple values (dB).
//      IEM:MARG:CURR (5): 4 worst in-band emission margin (dB).
//      IEM:MARG:CURR:RBIN (5): 4 the RB index of that margin.
//      SEM:AVER (6): 4 occupied bandwidth (Hz), 5 TX power (dBm).
//      SEM:MARG:MIN:NEG / POS (28): for area i = 1..12: 4+2(i-1) the
//        frequency of its worst point from the carrier centre (Hz; negative
//        below), 5+2(i-1) its margin (dB, limit minus power; positive passes).
//        An area counts when ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA<i>:CBAN<bw>"
//        enabled it for the segment's bandwidth.
//      ACLR:AVER (11): 4 UTRA2-, 5 UTRA1-, 6 NR-, 7 carrier power (dBm),
//        8 NR+, 9 UTRA1+, 10 UTRA2+ (dB, relative).
//      POW:AVER, POW:MIN, POW:MAX (CMW, 5): 4 the UE power (dBm); POW:MAX is
//        the CMW's third UE power query, for the maximum.
//      PMON:RMS (T6290): 0,1 reliabilities, then one sample per ms of the
//        segment (at most 96; TDD: every second sample -999), then the
//        average of the valid samples and their number.
//      ":FETC:NRS:MEAS:MEV:MOD:AVER?" (single, 26): a[0] reliability, a[1]
//        out-of-tolerance, then list fields 4..27 at 2..25 (frequency error
//        a[15]).
//    Values (per segment k, j = 0.01 x (k mod 10)): power = the SET level
//    + 0.15 dB (POW:MIN -0.25, POW:MAX +0.4, EXTR 19 -0.2 / 20 +0.45); EVM
//    BPSK 1.8, QPSK 1.6, 16QAM 1.3, 64QAM 1.0, 256QAM 0.7 % (+j; EXTR x1.3);
//    frequency error 12 Hz (+10j; EXTR 21); origin offset -46.5 dBc; flatness
//    ripples 0.8..1.9 dB; IBE margin 9.5 dB; OBW the RBs x 12 x spacing x 1.02,
//    at most 0.99 x the bandwidth (0.95 x without RBs); SEM margins 6 + 1.5
//    (i-1) dB (+0.3 below the carrier); ACLR NR 41.3/41.6, UTRA1 44.2/44.0,
//    UTRA2 48.5/48.8 dB. What the segment did not enable is -999: MOD off
//    blanks the whole modulation answer; EVM, magnitude and phase switches
//    blank their fields; flatness, IBE, OBW, SEM, each ACLR part, POW / PMON
//    likewise. A fetch of a segment not measured (yet) answers reliabilities
//    1 and -999 everywhere, and queues -230.

#include "kora_sim/tester/errors.h"
#include "kora_sim/tester/front_ends.h"
#include "kora_sim/tester/model.h"
#include "kora_sim/tester/nr_list_state.h"
#include "kora_sim/tester/options.h"
#include "kora_sim/tester/kelpa.h"
#include "kora_sim/tester/process.h"
#include "kora_sim/tester/profile.h"
#include "kora_sim/tester/rv5410.h"
