/*
 * Allocates BSTRs and task memory on the C heap and keeps a live count of each, with a switch to
 * make the next allocations fail. A BSTR points past a 32-bit byte length at the start of its
 * block, so the length is read back from there and the pointer must be freed with SysFreeString,
 * not free. The string constructors check that the size fits, then go through AllocateBytes, which
 * sets the length and counts the block. Counters and pending failures are atomics shared by all
 * threads.
 */
#include "kora/com_bstr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kora::com {
namespace {

// Room before the text: the 32-bit byte length, placed so that the text
// starts 4 bytes into a block malloc aligned.
constexpr size_t kPrefix = sizeof(uint32_t);

std::atomic<int> g_bstrFailures{0};
std::atomic<int> g_taskMemFailures{0};
std::atomic<int64_t> g_liveBstrs{0};
std::atomic<int64_t> g_liveTaskMem{0};

// Uses up one pending failure, if any.
bool TakeFailure(std::atomic<int>& failures) {
    int pending = failures.load();
    while (pending > 0) {
        // On failure the exchange reloads pending, so the loop retries with the current value and
        // stops once another thread has used up the last one. The count therefore never drops
        // below zero.
        if (failures.compare_exchange_weak(pending, pending - 1))
            return true;
    }
    return false;
}

// A BSTR with room for `bytes` bytes of text, zero-filled, or null.
BSTR AllocateBytes(uint32_t bytes) {
    if (TakeFailure(g_bstrFailures))
        return nullptr;
    // The length, the text and a two-byte NUL.
    auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + size_t{bytes} + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    // The stored length leaves out the prefix and the NUL. memcpy is used for it here and in
    // SysStringByteLen, so neither needs an aligned integer access.
    std::memcpy(block, &bytes, sizeof bytes);
    ++g_liveBstrs;
    return reinterpret_cast<BSTR>(block + kPrefix);
}

unsigned char* BlockOf(BSTR bstr) {
    return reinterpret_cast<unsigned char*>(bstr) - kPrefix;
}

// Fits the byte count of `length` characters into the 32-bit prefix.
bool CharBytes(uint32_t length, uint32_t* bytes) {
    // Leaves room for prefix and NUL within 32 bits. With two-byte characters the limit is
    // 2147483644, whose 4294967288 bytes plus 6 still fit.
    if (length > (std::numeric_limits<uint32_t>::max() - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return false;
    *bytes = length * static_cast<uint32_t>(sizeof(OLECHAR));
    return true;
}

uint32_t TextLength(const OLECHAR* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    // Clamped rather than wrapped, so an overlong text is refused by CharBytes instead of being
    // cut to a short one.
    return n > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                    : static_cast<uint32_t>(n);
}

}  // namespace

// Null text gives a zero-filled string of that length for the caller to fill. Embedded NULs are
// copied, since the length decides and not a terminator. A length that does not fit returns null
// without using up a pending failure.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    uint32_t bytes = 0;
    if (!CharBytes(length, &bytes))
        return nullptr;
    BSTR out = AllocateBytes(bytes);
    if (out && text)
        std::memcpy(out, text, bytes);
    return out;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, TextLength(text));
}

// The length is in bytes and may be odd; the bytes are copied as they are, with no conversion.
BSTR SysAllocStringByteLen(const char* bytes, uint32_t length) {
    if (length > std::numeric_limits<uint32_t>::max() - kPrefix - sizeof(OLECHAR))
        return nullptr;
    BSTR out = AllocateBytes(length);
    if (out && bytes)
        std::memcpy(out, bytes, length);
    return out;
}

int SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, uint32_t length) {
    if (!bstr)
        return 0;
    // The new text may be (part of) the old one: copy before freeing.
    BSTR fresh = SysAllocStringLen(text, length);
    if (!fresh)
        return 0;
    // Only reached once the new string exists, so on failure the caller still owns the old one
    // unchanged. The old value may be null.
    SysFreeString(*bstr);
    *bstr = fresh;
    return 1;
}

int SysReAllocString(BSTR* bstr, const OLECHAR* text) {
    if (!bstr)
        return 0;
    return SysReAllocStringLen(bstr, text, text ? TextLength(text) : 0);
}

void SysFreeString(BSTR bstr) {
    if (!bstr)
        return;
    std::free(BlockOf(bstr));
    --g_liveBstrs;
}

uint32_t SysStringByteLen(BSTR bstr) {
    if (!bstr)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, BlockOf(bstr), sizeof bytes);
    return bytes;
}

uint32_t SysStringLen(BSTR bstr) {
    // An odd byte length rounds down: 5 bytes count as 2 characters.
    return SysStringByteLen(bstr) / static_cast<uint32_t>(sizeof(OLECHAR));
}

void* CoTaskMemAlloc(size_t size) {
    if (TakeFailure(g_taskMemFailures))
        return nullptr;
    // Size 0 still gets a real block, so null means failure and the block is counted and must be
    // freed like others.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block)
        ++g_liveTaskMem;
    return block;
}

void* CoTaskMemRealloc(void* block, size_t size) {
    if (!block)
        return CoTaskMemAlloc(size);
    // Size 0 frees the block, so this null is not a failure and the old pointer must not be used
    // again.
    if (size == 0) {
        CoTaskMemFree(block);
        return nullptr;
    }
    if (TakeFailure(g_taskMemFailures))
        return nullptr;
    // The live count stays as it is, because one block takes the place of another. If this returns
    // null, the old block is still valid and still the caller's.
    return std::realloc(block, size);
}

void CoTaskMemFree(void* block) {
    if (!block)
        return;
    std::free(block);
    --g_liveTaskMem;
}

void FailNextBstrAllocations(int count) {
    // Replaces the pending number instead of adding to it; zero or less cancels what is left.
    g_bstrFailures = count > 0 ? count : 0;
}

void FailNextCoTaskMemAllocations(int count) {
    g_taskMemFailures = count > 0 ? count : 0;
}

int64_t LiveBstrCount() {
    return g_liveBstrs.load();
}

int64_t LiveCoTaskMemCount() {
    return g_liveTaskMem.load();
}

}  // namespace kora::com
