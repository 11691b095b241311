#pragma once
// One source, two plug-ins: the build compiles the sources of this folder once
// with KORA_CMW_T6290_MODEL_CMW (KORA_Device_RohdeSchwarz_CMW_RFDAX_SUB6) and
// once with KORA_CMW_T6290_MODEL_T6290 (KORA_Device_Welzek_T6290_RFDAX_SUB6).
// This header turns that choice into the names of the plug-in's classes and
// programs; everything else that differs between the two testers is a row of
// the model table (ModelTable.h).

#if defined(KORA_CMW_T6290_MODEL_CMW) == defined(KORA_CMW_T6290_MODEL_T6290)
#error "define exactly one of KORA_CMW_T6290_MODEL_CMW and KORA_CMW_T6290_MODEL_T6290"
#endif

#if defined(KORA_CMW_T6290_MODEL_CMW)
#define KORA_CT_MAKER_MODEL RohdeSchwarz_CMW
#else
#define KORA_CT_MAKER_MODEL Welzek_T6290
#endif

#define KORA_CT_PASTE_(a, b, c) a##b##c
#define KORA_CT_PASTE(a, b, c) KORA_CT_PASTE_(a, b, c)

// KORA_Device_<maker>_<model>_<suffix>: a class of this plug-in, e.g.
// KORA_CT_CLASS(Algorithm_State) is KORA_Device_RohdeSchwarz_CMW_Algorithm_State.
#define KORA_CT_CLASS(suffix) KORA_CT_PASTE(KORA_Device_, KORA_CT_MAKER_MODEL, _##suffix)

// SUB6_Device_<maker>_<model>_<suffix>: a program named after the model, e.g.
// KORA_CT_PROGRAM(Algorithms_Start_Configure).
#define KORA_CT_PROGRAM(suffix) KORA_CT_PASTE(SUB6_Device_, KORA_CT_MAKER_MODEL, _##suffix)

#define KORA_CT_TEXT_(name) #name
// The text of a name after expansion: KORA_CT_TEXT(KORA_CT_CLASS(Algorithm_State)).
#define KORA_CT_TEXT(name) KORA_CT_TEXT_(name)
