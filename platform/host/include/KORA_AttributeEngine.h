#pragma once
// The attribute engine: one per session, created by the algorithm library and
// registered in the session (Create_AttributeEngine / Release_AttributeEngine
// are the create and release callbacks). A row maps an attribute name to a
// converter and to a field of the record that InputValueToVariable is given.
//
// Host choices:
//  * Names match exactly (case-sensitive), as KORA_StringHelper::StrCmp does.
//    Adding a name that is already registered replaces its row.
//  * A row carries the field's byte offset and size, and, for converters that
//    write two fields, the offset and size of the second field. The converter
//    receives them all (KORA_AttributeTarget), so every write it makes is
//    bounded by the row. This departs from a bare (value text, field address)
//    converter on purpose: a text field is never overrun and a two-field
//    converter never relies on padding to find its second field.
//  * InputValueToVariable lets whatever a converter throws pass through
//    (KORA_Exception, std::out_of_range, ...). It returns false for an unknown
//    name and for a null record or name.
//  * A look-up copies nothing and allocates nothing: every attribute of every
//    delivery passes through it, so the name is hashed and compared where it
//    stands. A host hands the same attribute list over before every operation,
//    so the engine also remembers which row the text at an address named last
//    time: a text found there again is only compared with that row's name
//    (the whole name and its end), never taken on trust.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kora_export.h"

// Where a converter writes: the record handed to InputValueToVariable, the
// row's field and, when the row names one, its second field; and the name of
// the attribute, for the message of a refused value.
struct KORA_AttributeTarget {
    void* record;
    void* field;
    size_t fieldSize;
    void* secondField;  // null when the row has no second field
    size_t secondSize;
    const char* name = nullptr;  // the row's name (InputValueToVariable sets it)
};

typedef void (*KORA_AttributeConverter)(const char* value, const KORA_AttributeTarget& target);

class KORA_EXPORT KORA_AttributeEngine {
public:
    static constexpr size_t NO_SECOND_FIELD = static_cast<size_t>(-1);

    static void* Create_AttributeEngine();
    static void Release_AttributeEngine(void* engine);

    KORA_AttributeEngine();
    ~KORA_AttributeEngine();
    KORA_AttributeEngine(const KORA_AttributeEngine&) = delete;
    KORA_AttributeEngine& operator=(const KORA_AttributeEngine&) = delete;

    // Adds (or replaces) the row of `name`. Returns false for a null name or
    // converter, or a zero field size.
    bool AddAttributeToMap(const char* name, KORA_AttributeConverter converter, size_t fieldOffset,
                           size_t fieldSize, size_t secondOffset = NO_SECOND_FIELD, size_t secondSize = 0);

    // Runs the row's converter on the record; false for an unknown name.
    bool InputValueToVariable(const char* name, const char* value, void* record);

    bool IsMapEmpty();
    size_t GetMapSize() const;
    bool HasAttribute(const char* name) const;

private:
    struct Row {
        std::string name;
        std::uint64_t hash;
        KORA_AttributeConverter converter;
        size_t fieldOffset;
        size_t fieldSize;
        size_t secondOffset;
        size_t secondSize;
    };
    // The row of a name, or null.
    const Row* Find(const char* name) const;
    // The same through the memory of recent texts.
    const Row* FindRecent(const char* name);
    // Places row `index` in the slot table (which has room).
    void Place(std::int32_t index);

    std::vector<Row> m_Rows;  // in the order added
    // Open addressing over the rows, a power of two in size and at most half
    // full; -1 marks an empty slot.
    std::vector<std::int32_t> m_Slots;
    // The row that the text at an address named last; direct-mapped by address.
    struct Recent {
        const char* text = nullptr;
        std::int32_t row = -1;
    };
    static constexpr size_t RECENT_SLOTS = 1024;
    Recent m_Recent[RECENT_SLOTS];
};

// Row helper: offset and size of a member, for AddAttributeToMap.
#define KORA_ATTRIBUTE_FIELD(Record, member) offsetof(Record, member), sizeof(Record::member)
