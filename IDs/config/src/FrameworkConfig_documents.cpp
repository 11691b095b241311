// The built-in default station configuration. One raw literal per element or
// item, concatenated without anything between them: the document has no line
// break, and the blanks at the start of each piece are part of it.

#include "FrameworkConfig_IDs.h"

namespace FrameworkConfigIDs {
namespace {
constexpr std::string_view kDefaultStationConfiguration =
    // One blank between the declaration and the DOCTYPE, which names
    // "GeneralConfiguration" although the root is "StationConfiguration";
    // four blanks inside its brackets.
    R"xml(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)xml"
    R"xml( <!DOCTYPE GeneralConfiguration [)xml"
    R"xml(    <!ELEMENT ItemGroup (ConfigItem*)>)xml"
    R"xml(    <!ATTLIST ItemGroup)xml"
    R"xml(    id ID #REQUIRED>]>)xml"
    R"xml(<StationConfiguration>)xml"
    R"xml(   <ItemGroup id="StringItems">)xml"
    R"xml(      <ConfigItem name="ConfigDatabasePath1" value="..\Databases"/>)xml"
    R"xml(      <ConfigItem name="ConfigDatabasePath2" value="\Vantor\TARNIK\Databases"/>)xml"
    R"xml(      <ConfigItem name="StationConfigFile" value="StationConfig.xml"/>)xml"
    R"xml(      <ConfigItem name="CalibrationManagerDBFile" value="CalDB_NET.xml"/>)xml"
    R"xml(      <ConfigItem name="EquipConfigFile" value="EquipConfig.xml"/>)xml"
    R"xml(      <ConfigItem name="DataLogStyleCSV" value="CSV_TARNIK_Basic.xsl"/>)xml"
    R"xml(      <ConfigItem name="DataLogStyleHTML" value="HTML_TARNIK_Basic.xsl"/>)xml"
    R"xml(      <ConfigItem name="TesterName" value="TARNIK Tester"/>)xml"
    R"xml(      <ConfigItem name="DomainName" value="Unknown"/>)xml"
    R"xml(      <ConfigItem name="COMPort" value="COM1"/>)xml"
    R"xml(   </ItemGroup>)xml"
    R"xml(   <ItemGroup id="DoubleItems">)xml"
    R"xml(   </ItemGroup>)xml"
    R"xml(   <ItemGroup id="LongItems">)xml"
    R"xml(      <ConfigItem name="Verbose" value="1"/>)xml"
    R"xml(   </ItemGroup>)xml"
    R"xml(   <ItemGroup id="BoolItems">)xml"
    R"xml(      <ConfigItem name="use2026SharedPort" value="0"/>)xml"
    R"xml(      <ConfigItem name="suppressModalDlg" value="1"/>)xml"
    R"xml(      <ConfigItem name="forgetUutId" value="0"/>)xml"
    R"xml(   </ItemGroup>)xml"
    R"xml(</StationConfiguration>)xml";

static_assert(kDefaultStationConfiguration.size() == DefaultStationConfigurationLength);
static_assert(kDefaultStationConfiguration.find('\n') == std::string_view::npos);
}  // namespace

constinit const std::string_view DefaultStationConfiguration = kDefaultStationConfiguration;

}  // namespace FrameworkConfigIDs
