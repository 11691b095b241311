#pragma once
// Text conversions of the host. The rules below are the host's own and hold for
// every function of this class:
//
//  * A null text is treated as the empty text.
//  * Comparison (StrCmp) is exact and case-sensitive, byte for byte: "True" and
//    "true" differ. The attribute engine uses the same rule for names.
//  * Booleans (AtoBoolean): leading and trailing blanks are ignored; "TRUE",
//    "YES", "ON" in any case, or a text whose leading integer is not 0, is true;
//    everything else (empty, "FALSE", "0", "abc") is false.
//  * Integers (AtoI_*): leading blanks, then an optional sign, then decimal digits;
//    "0x"/"0X" after the sign selects hexadecimal. Reading stops at the first
//    character that is not a digit ("20abc" is 20); no digits gives 0. The value
//    is taken as a signed 64-bit number (saturating) and then converted to the
//    target width as C converts integers (modulo 2^width), so "-1" written by
//    AtoI_ulong is 0xFFFFFFFF and "65537" written by AtoI_ushort is 1.
//    AtoI_ulong writes exactly 32 bits.
//  * Doubles (AtoF_double): leading blanks, then the longest prefix that is a
//    decimal floating-point number in the C locale ("1e3", "-2.5", "inf", "nan");
//    no number gives 0.0. Trailing characters are ignored.
//  * StrCpy always stays within the size it is given and always terminates the
//    destination; a longer source is cut. The converter form copies at most the
//    field size less one byte.
//  * AtoI_ushort_pair reads "a,b": the leading integer of a (uint8) goes to the
//    row's field, that of b (uint16) to the row's second field; a text without a
//    comma sets the first field to 1 and the second to the text's leading integer
//    (so "5" overrides with value 5); an empty text sets both to 0.
//  * StringToArrayDouble splits at commas; each piece is read as AtoF_double does
//    after trimming blanks, except that a piece that holds no number at all
//    ("NAV", "INV", "") becomes -999.0, the not-available mark of the
//    instruments. At most `count` values are written (the capacity on entry);
//    extra pieces are ignored; `count` returns the number written. A null text
//    writes nothing, sets count to 0 and returns false.
//
// The value functions above (AtoBoolean, AtoF_double, AtoI_unsigned,
// AtoI_int, LeadingInteger) are lenient: they serve texts such as tester
// answers, where the leading number is what counts.
//
// A station's attribute values are read whole or refused: the converters
// (value text, target), which the attribute engine calls, and the Read*
// functions take a value only in one of these forms, blanks around it
// allowed, and throw KORA_Exception (code 0) naming the attribute and the
// value for anything else, so that a typing error in a station file never
// turns silently into a setting:
//
//  * Booleans: "TRUE", "FALSE", "YES", "NO", "ON", "OFF" in any case, or a
//    whole integer (0 is false, any other value true).
//  * Integers: an optional sign, then decimal digits, or "0x"/"0X" and
//    hexadecimal digits; nothing after them; within the range of the field
//    (no wrapping: "-1" is no uint32 and "65537" no uint16).
//  * Doubles: a finite decimal number in the C locale, whole ("23.5",
//    "-1e3", ".5"); "23,5", "high", "NaN", "inf" and "1e999" are refused.
//  * AtoI_ushort_pair: "a,b" with a whole uint8 a and a whole uint16 b; "b"
//    alone overrides with b (1, b); an empty text clears both (0, 0).
//  * StrCpy: a text that fits the field with its terminator; a longer one is
//    refused, never cut.
//
// The converters also check that the row's field has their width and throw
// KORA_Exception (code 0) when it does not, which is a programming error in
// the row, never silent memory damage.

#include <cstddef>
#include <cstdint>
#include <string>

#include "KORA_AttributeEngine.h"
#include "kora_export.h"

class KORA_EXPORT KORA_StringHelper {
public:
    // Comparison: true when both texts are equal.
    static bool StrCmp(const char* a, const char* b);
    static bool StrCmp(const std::string& a, const std::string& b);

    // Value functions.
    static bool AtoBoolean(const char* value);
    static double AtoF_double(const char* value);
    static unsigned int AtoI_unsigned(const char* value);
    static int AtoI_int(const char* value);

    // Bounded copy: writes at most size-1 characters and a terminator (nothing
    // when size is 0).
    static void StrCpy(char* destination, const char* source, size_t size);

    // Comma-separated numbers into an array; see the rules above.
    static bool StringToArrayDouble(const char* text, double* values, int& count);

    // Converters for KORA_AttributeEngine rows.
    static void AtoBoolean(const char* value, const KORA_AttributeTarget& target);   // bool
    static void AtoF_double(const char* value, const KORA_AttributeTarget& target);  // double
    static void AtoI_int(const char* value, const KORA_AttributeTarget& target);     // int32
    static void AtoI_short(const char* value, const KORA_AttributeTarget& target);   // int16
    static void AtoI_uchar(const char* value, const KORA_AttributeTarget& target);   // uint8
    static void AtoI_ulong(const char* value, const KORA_AttributeTarget& target);   // uint32
    static void AtoI_ushort(const char* value, const KORA_AttributeTarget& target);  // uint16
    static void AtoI_ushort_pair(const char* value, const KORA_AttributeTarget& target);  // uint8 + uint16
    static void StrCpy(const char* value, const KORA_AttributeTarget& target);       // char[fieldSize]

    // The leading integer of a text by the integer rule above, as int64.
    static int64_t LeadingInteger(const char* value, bool* hasDigits = nullptr);

    // Station values read whole (the forms above); a null name is reported
    // as "attribute". ReadInteger refuses a value outside low..high.
    static bool ReadBoolean(const char* name, const char* value);
    static double ReadDouble(const char* name, const char* value);
    static int64_t ReadInteger(const char* name, const char* value, int64_t low, int64_t high);
    static uint32_t ReadUnsigned(const char* name, const char* value);  // 0 to 4294967295
};
