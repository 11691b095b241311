#pragma once
// Raw BSTR texts and task memory: the allocations that COM calls hand across
// an interface (a text argument, an out-array the callee allocates and the
// caller frees).
//
// Kept from the real platform:
//  * A BSTR points at UTF-16 text (OLECHAR is char16_t). The 32-bit byte
//    length of the text sits in the four bytes before it, and a NUL follows
//    the text, so a BSTR reads as a NUL-terminated string and may still hold
//    embedded NULs. A null BSTR is the empty text: SysStringLen and
//    SysStringByteLen give 0 and SysFreeString accepts it.
//  * SysAllocString(text) copies up to the first NUL; a null text gives a null
//    BSTR. SysAllocStringLen(text, n) copies exactly n characters (NULs
//    included); with a null text it gives room for n characters, here
//    zero-filled. SysAllocStringByteLen(bytes, n) takes n bytes (an odd count
//    is allowed; SysStringLen then rounds down). Every allocation answers null
//    when it fails; callers report that as E_OUTOFMEMORY.
//  * SysReAllocString / SysReAllocStringLen replace a BSTR's text with a new
//    allocation, as SysAllocStringLen makes it (a null text for
//    SysReAllocString: the empty text); FALSE and the old text kept when the
//    allocation fails.
//  * CoTaskMemAlloc (a zero size still gives a distinct pointer),
//    CoTaskMemRealloc (a null block allocates; size 0 frees and answers null;
//    a failure answers null and leaves the block as it was) and CoTaskMemFree
//    (null is accepted). A block is aligned for any type.
// Left out: BSTR caching, SysAllocStringByteLen's use as a byte buffer beyond
// the length, IMalloc, the debug heap checks; freeing a pointer these calls did
// not allocate is undefined, as on the real platform.
//
// Test seams: FailNextBstrAllocations(n) makes the next n BSTR allocations
// (the Sys* calls above and the ones `_bstr_t` makes) fail;
// FailNextCoTaskMemAllocations(n) does the same for CoTaskMemAlloc and
// CoTaskMemRealloc. A call that would answer null without allocating (a null
// text for SysAllocString) does not use up a failure. The counts of live
// allocations let a test check that a caller freed what it was handed.

#include <cstddef>
#include <cstdint>

#include "kora_export.h"

namespace kora::com {

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

KORA_EXPORT BSTR SysAllocString(const OLECHAR* text);
KORA_EXPORT BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
KORA_EXPORT BSTR SysAllocStringByteLen(const char* bytes, uint32_t length);
// TRUE (1) on success; FALSE (0) and *bstr unchanged on failure or a null bstr.
KORA_EXPORT int SysReAllocString(BSTR* bstr, const OLECHAR* text);
KORA_EXPORT int SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, uint32_t length);
KORA_EXPORT void SysFreeString(BSTR bstr);
// Characters (the byte length halved, rounded down); 0 for null.
KORA_EXPORT uint32_t SysStringLen(BSTR bstr);
// The byte length of the prefix; 0 for null.
KORA_EXPORT uint32_t SysStringByteLen(BSTR bstr);

KORA_EXPORT void* CoTaskMemAlloc(size_t size);
KORA_EXPORT void* CoTaskMemRealloc(void* block, size_t size);
KORA_EXPORT void CoTaskMemFree(void* block);

// The next `count` BSTR allocations fail (0 or less: none fail).
KORA_EXPORT void FailNextBstrAllocations(int count);
// The next `count` task-memory allocations fail (0 or less: none fail).
KORA_EXPORT void FailNextCoTaskMemAllocations(int count);
// BSTRs allocated and not yet freed, in the whole process (those `_bstr_t`
// objects hold included).
KORA_EXPORT int64_t LiveBstrCount();
// Task-memory blocks allocated and not yet freed, in the whole process.
KORA_EXPORT int64_t LiveCoTaskMemCount();

}  // namespace kora::com
