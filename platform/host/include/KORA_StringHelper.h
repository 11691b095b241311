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
// Converters (value text, target) are the form the attribute engine calls; they
// check that the row's field has their width and throw KORA_Exception (code 0)
// when it does not, which is a programming error in the row, never silent
// memory damage.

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
};
