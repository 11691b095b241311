/*
 * Maps attribute names to fields of a record and has text values converted into those fields. The
 * rows stay in m_Rows in the order they were added; m_Slots is a hash index of row numbers in
 * which a negative entry is free, and m_Recent remembers which row a name's address led to before.
 * AddAttributeToMap fills the rows and the index, and InputValueToVariable finds the row and calls
 * its converter with the field addresses.
 */
#include "KORA_AttributeEngine.h"

#include <cstring>

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// A hash of the name's bytes, eight at a time.
std::uint64_t NameHash(const char* name, size_t length) {
    std::uint64_t hash = length * kMultiplier;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        // Goes through memcpy because a name need not be aligned for an eight-byte read.
        std::memcpy(&word, name + i, 8);
        hash = (hash ^ word) * kMultiplier;
    }
    // The last one to seven bytes are padded with zeros to a full word. For a 19-character name
    // the loop takes bytes 0 to 15 and this step the last three.
    if (i < length) {
        std::uint64_t word = 0;
        std::memcpy(&word, name + i, length - i);
        hash = (hash ^ word) * kMultiplier;
    }
    // A multiplication carries bits only upwards, so the shifts bring the high bits down into the
    // low ones, which choose the slot.
    hash ^= hash >> 29;
    hash *= kMultiplier;
    return hash ^ (hash >> 32);
}

// Equal texts of the same length, compared eight bytes at a time in place.
bool SameBytes(const char* a, const char* b, size_t length) {
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            return false;
        }
    }
    for (; i < length; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void* KORA_AttributeEngine::Create_AttributeEngine() {
    return new KORA_AttributeEngine();
}

void KORA_AttributeEngine::Release_AttributeEngine(void* engine) {
    delete static_cast<KORA_AttributeEngine*>(engine);
}

KORA_AttributeEngine::KORA_AttributeEngine() = default;
KORA_AttributeEngine::~KORA_AttributeEngine() = default;

const KORA_AttributeEngine::Row* KORA_AttributeEngine::Find(const char* name) const {
    if (m_Slots.empty()) {
        return nullptr;
    }
    const size_t length = std::strlen(name);
    const std::uint64_t hash = NameHash(name, length);
    const size_t mask = m_Slots.size() - 1;
    // Tries the following slots in turn, wrapping at the end, until the name or a free slot turns
    // up. The loop ends because AddAttributeToMap keeps at least half of the slots free.
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::int32_t index = m_Slots[slot];
        if (index < 0) {
            return nullptr;
        }
        const Row& row = m_Rows[static_cast<size_t>(index)];
        if (row.hash == hash && row.name.size() == length && SameBytes(row.name.data(), name, length)) {
            return &row;
        }
    }
}

const KORA_AttributeEngine::Row* KORA_AttributeEngine::FindRecent(const char* name) {
    const auto address = reinterpret_cast<std::uintptr_t>(name);
    // The shift leaves the top ten bits of the product, 0 to 1023, and the mask cuts them to the
    // size of the cache.
    Recent& recent = m_Recent[static_cast<size_t>((address * kMultiplier) >> 54) & (RECENT_SLOTS - 1)];
    if (recent.text == name) {
        // The text may have changed since: the row's name, terminator included.
        const Row& row = m_Rows[static_cast<size_t>(recent.row)];
        if (std::strncmp(row.name.c_str(), name, row.name.size() + 1) == 0) {
            return &row;
        }
    }
    const Row* row = Find(name);
    // Only a hit is remembered, so a name that is unknown now can still be found after a later
    // AddAttributeToMap.
    if (row != nullptr) {
        recent.text = name;
        // Keeps the row's number and not its address, because m_Rows may move its rows when it
        // grows.
        recent.row = static_cast<std::int32_t>(row - m_Rows.data());
    }
    return row;
}

void KORA_AttributeEngine::Place(std::int32_t index) {
    const size_t mask = m_Slots.size() - 1;
    size_t slot = m_Rows[static_cast<size_t>(index)].hash & mask;
    while (m_Slots[slot] >= 0) {
        slot = (slot + 1) & mask;
    }
    m_Slots[slot] = index;
}

bool KORA_AttributeEngine::AddAttributeToMap(const char* name, KORA_AttributeConverter converter,
                                             size_t fieldOffset, size_t fieldSize, size_t secondOffset,
                                             size_t secondSize) {
    if (name == nullptr || converter == nullptr || fieldSize == 0) {
        return false;
    }
    if (secondOffset != NO_SECOND_FIELD && secondSize == 0) {
        return false;  // a second field must have a size too
    }
    Row row{name,
            NameHash(name, std::strlen(name)),
            converter,
            fieldOffset,
            fieldSize,
            secondOffset,
            secondOffset == NO_SECOND_FIELD ? 0 : secondSize};
    if (const Row* existing = Find(name)) {
        // The new row has the same name and hash and takes the old position, so the index and the
        // remembered row numbers stay valid.
        m_Rows[static_cast<size_t>(existing - m_Rows.data())] = std::move(row);
        return true;
    }
    m_Rows.push_back(std::move(row));
    // Keeps the index at most half full. The first row creates 64 slots; the 33rd makes 66 > 64
    // and doubles them to 128. As a row's slot depends on the mask, all rows are then placed
    // again.
    if (2 * m_Rows.size() > m_Slots.size()) {
        m_Slots.assign(m_Slots.empty() ? 64 : 2 * m_Slots.size(), -1);
        for (size_t i = 0; i < m_Rows.size(); ++i) {
            Place(static_cast<std::int32_t>(i));
        }
    } else {
        Place(static_cast<std::int32_t>(m_Rows.size() - 1));
    }
    return true;
}

bool KORA_AttributeEngine::InputValueToVariable(const char* name, const char* value, void* record) {
    if (name == nullptr || record == nullptr) {
        return false;
    }
    const Row* row = FindRecent(name);
    if (row == nullptr) {
        return false;
    }
    // The offsets are simply added to this address, so the record must have the layout they were
    // taken from.
    char* base = static_cast<char*>(record);
    const KORA_AttributeTarget target{
        record,          base + row->fieldOffset,
        row->fieldSize,  row->secondOffset == NO_SECOND_FIELD ? nullptr : base + row->secondOffset,
        row->secondSize, row->name.c_str()};
    // Whatever the converter throws goes to the caller.
    row->converter(value ? value : "", target);
    return true;
}

bool KORA_AttributeEngine::IsMapEmpty() {
    return m_Rows.empty();
}

size_t KORA_AttributeEngine::GetMapSize() const {
    return m_Rows.size();
}

bool KORA_AttributeEngine::HasAttribute(const char* name) const {
    return name != nullptr && Find(name) != nullptr;
}
