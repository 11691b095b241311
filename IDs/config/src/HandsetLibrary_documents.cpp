// The built-in default general configuration. One raw literal per element or
// item, concatenated without anything between them: the document has no line
// break, and the blanks at the start of each piece are part of it.

#include "HandsetLibrary_IDs.h"

namespace HandsetLibraryIDs {
namespace {
constexpr std::string_view kDefaultGeneralConfiguration =
    R"xml(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)xml"
    R"xml(<!DOCTYPE GeneralConfiguration [)xml"
    R"xml(   <!ELEMENT ItemGroup (ConfigItem*)>)xml"
    R"xml(   <!ATTLIST ItemGroup)xml"
    R"xml(   id ID #REQUIRED>]>)xml"
    R"xml(<GeneralConfiguration>)xml"
    R"xml(   <ItemGroup id="StringItems">)xml"
    R"xml(      <ConfigItem name="dllName" value="KORA_Core_DLL.dll"/>)xml"
    R"xml(      <ConfigItem name="StationConfigPath" value="..\Databases\StationConfig.xml"/>)xml"
    R"xml(      <ConfigItem name="CalibrationManagerDBPath" value="..\Databases\CalDB_NET.xml"/>)xml"
    R"xml(      <ConfigItem name="EquipConfigPath" value="..\Databases\EquipConfig.xml"/>)xml"
    R"xml(      <ConfigItem name="CommonTestEnvironmentManagerVersion" value="1.0"/>)xml"
    R"xml(      <ConfigItem name="TesterName" value="UNDEFINED"/>)xml"
    R"xml(      <ConfigItem name="DomainName" value="UNDEFINED"/>)xml"
    R"xml(      <ConfigItem name="TesterType" value="KORA"/>)xml"
    R"xml(      <ConfigItem name="ConfigDatabasePath" value="UNDEFINED"/>)xml"
    R"xml(      <ConfigItem name="SubSysID" value="DAX"/>)xml"
    R"xml(   </ItemGroup>)xml"
    R"xml(   <ItemGroup id="BoolItems">)xml"
    R"xml(      <ConfigItem name="suppressModalDlg" value="1"/>)xml"
    R"xml(      <ConfigItem name="Display Status Window" value="1"/>)xml"
    R"xml(   </ItemGroup>)xml"
    // Two blanks, not three, before the third group.
    R"xml(  <ItemGroup id="DoubleItems">)xml"
    R"xml(   </ItemGroup>)xml"
    R"xml(</GeneralConfiguration>)xml";

static_assert(kDefaultGeneralConfiguration.size() == DefaultGeneralConfigurationLength);
static_assert(kDefaultGeneralConfiguration.find('\n') == std::string_view::npos);
}  // namespace

constinit const std::string_view DefaultGeneralConfiguration = kDefaultGeneralConfiguration;

}  // namespace HandsetLibraryIDs
