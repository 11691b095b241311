/*
 * Constructors of the two identifier records. The shorter ones fill the fields their arguments
 * leave out with fixed defaults, and the text arguments are taken by value and moved into the
 * members, so a temporary costs no second copy. A record given no display name shows its key or
 * name instead.
 */
#include "IDRecords.h"

#include <utility>

ParameterIDRecord::ParameterIDRecord() : level(0), flag(1), formatter(nullptr), radix(10) {}

// displayName copies the member key, not key_, which has already been moved from. This relies on
// key being declared before displayName, because members are initialised in declaration order.
ParameterIDRecord::ParameterIDRecord(std::string key_)
    : key(std::move(key_)), displayName(key), level(0), flag(1), formatter(nullptr), radix(10) {}

ParameterIDRecord::ParameterIDRecord(std::string key_, std::int32_t level_)
    : key(std::move(key_)), displayName(key), level(level_), flag(1), formatter(nullptr), radix(10) {}

ParameterIDRecord::ParameterIDRecord(std::string key_, std::string displayName_, std::string unit_,
                                     ValueFormatter formatter_)
    : key(std::move(key_)),
      displayName(std::move(displayName_)),
      unit(std::move(unit_)),
      level(0),
      flag(1),
      formatter(formatter_),
      radix(10) {}

ParameterIDRecord::ParameterIDRecord(std::string key_, std::string displayName_, std::string unit_,
                                     std::int32_t level_, std::int32_t flag_, ValueFormatter formatter_,
                                     std::int32_t radix_)
    : key(std::move(key_)),
      displayName(std::move(displayName_)),
      unit(std::move(unit_)),
      level(level_),
      flag(flag_),
      formatter(formatter_),
      radix(radix_) {}

// name must stay declared ahead of displayName, which is copied from it here.
TestIDRecord::TestIDRecord(std::string name_, std::int32_t testNumber_)
    : name(std::move(name_)), displayName(name), testNumber(testNumber_), extra(0) {}

TestIDRecord::TestIDRecord(std::string name_, std::string displayName_, std::int32_t testNumber_)
    : name(std::move(name_)), displayName(std::move(displayName_)), testNumber(testNumber_), extra(0) {}
