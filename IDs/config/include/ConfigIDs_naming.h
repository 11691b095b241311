#pragma once
// How the configuration constants of IDs/config/ are named in C++.
//
//  * A constant whose text is itself a name (a key, a tag, an attribute, a
//    model or type name) is called by its text: "dllName" is `dllName`,
//    "GNB Test Box" is `GNB_Test_Box`. Every character that cannot stand in an
//    identifier (blank, '-', '.') becomes '_'; case is kept as written.
//  * A second or later constant with the same text in the same namespace gets
//    the suffix `_2`, `_3`, ... in declaration order ("Size" then `Size_2`).
//  * A constant whose text is no name (a document, a path, a version, a name
//    prefix, a program identifier, a service name with blanks) has a
//    descriptive CamelCase name stated beside it.
//  * Each group lives in a namespace of its own, so equal texts of different
//    groups ("name", "value", "type") are separate constants with the same
//    name in different namespaces.
//  * The declaration-order tables of a group are upper case (`EQUIPMENT_TYPES`)
//    and end in no empty entry; their sizes are the row counts of the group.
//
// Every text is a constexpr character array or string_view, so any unit of any
// library may read it while the library loads: nothing depends on the order of
// dynamic initialisation. The only constant built at load time is
// FrameworkConfigIDs::ToolFolder, which nothing reads.
