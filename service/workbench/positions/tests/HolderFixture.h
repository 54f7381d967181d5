/*
 * Gives tests a self-contained set of specification files and records what the code under test
 * reports. Creating THolderFiles writes the XML texts to a temporary folder, makes that the
 * specification folder and registers TBoxes as form host, so message boxes are answered and kept
 * instead of shown. TAlarmRegistration registers the alarm facade under the service's name; its
 * alarms gather in one static list that TakeAlarms hands over and empties. Both fixtures work
 * through their lifetime, so a test keeps them alive while it runs the code.
 */
#pragma once
// The holder-graph fixture files: an instrument layout and the lamp module's specification file with the
// position parameters of "LoadSegment", in a private folder made the specification folder; the message boxes
// shown meanwhile are kept.

#include "foundation/base/objects/QblForms.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/workbench/commands/CompIdXML.h"

#include <fstream>
#include <string>
#include <vector>

namespace HolderTesting {

// Rack (5, positions 1-4) carries Plate96 (12, a liquid container with wells 1-96) and Tubes (13, a liquid
// container; only A1 and B1 allowed there); Tubes also holds "Big" (20 µl). LoopA and LoopB carry each other.
inline const char* const Layout = R"(<?xml version="1.0"?>
<Layout>
  <Carriers>
    <Carrier name="Rack" id="5">
      <SubPositionList><PositionRange min="1" max="4"/></SubPositionList>
      <HolderList>
        <Holder name="Plate96"/>
        <Holder name="Tubes"><AllowedSubPosition name="A1"/><AllowedSubPosition name="B1"/></Holder>
      </HolderList>
    </Carrier>
    <Carrier name="Single" id="6">
      <SubPositionList><Slot name="Only" id="1"/></SubPositionList>
      <HolderList><Holder name="Tubes"/></HolderList>
    </Carrier>
    <Carrier name="LoopA" id="30">
      <SubPositionList><PositionRange min="1" max="1"/></SubPositionList>
      <HolderList><Holder name="LoopB"/></HolderList>
    </Carrier>
    <Carrier name="LoopB" id="31">
      <SubPositionList><PositionRange min="2" max="1"/></SubPositionList>
      <HolderList><Holder name="LoopA"/></HolderList>
    </Carrier>
  </Carriers>
  <Containers>
    <LiquidContainer name="Plate96" id="12">
      <SubPositionList><PositionRange min="1" max="96"/></SubPositionList>
    </LiquidContainer>
    <LiquidContainer name="Tubes" id="13">
      <SubPositionList>
        <Well name="C1" id="3"/><Well name="B1" id="2"/><Well name="A1" id="1"/>
        <LiquidPosition name="Big" id="9" maxVolume="20"/>
      </SubPositionList>
    </LiquidContainer>
  </Containers>
</Layout>
)";

// Each parameter covers a different case against Layout: "Target" offers two carriers that exist,
// "Loop" enters the pair of carriers that hold each other, "Lost" names a "Nowhere" that Layout
// lacks next to a container it has, and "Nameless" has a position without a name.
inline const char* const LampSpecification = R"(<?xml version="1.0"?>
<Specification>
  <Command name="LoadSegment" id="7">
    <CommandParameterList>
      <PositionParameter name="Target"><Position name="Rack"/><Position name="Single"/></PositionParameter>
      <PositionParameter name="Loop"><Position name="LoopA"/></PositionParameter>
      <PositionParameter name="Lost"><Position name="Nowhere"/><Position name="Tubes"/></PositionParameter>
      <PositionParameter name="Nameless"><Position/></PositionParameter>
    </CommandParameterList>
  </Command>
</Specification>
)";

// The message boxes of the headless host, one entry each.
class TBoxes : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // The callback keeps a pointer to this object, so the object must stay where it was built.
    // Lines is constructed only after the base class, which receives the callback before that.
    TBoxes() : THeadlessFormHost([this](const std::string& line) { Lines.push_back(line); }) {}
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message,
                                                      BaseRuntime::QblForms::TMsgDlgType, unsigned, int, int,
                                                      bool*) override {
        // Answers at once with mrOk, so the caller goes on without a user; a test finds the
        // dialog's restore warning in Shown.
        Shown.push_back(message);
        return BaseRuntime::QblForms::mrOk;
    }
    std::vector<std::string> Lines, Shown;
};

// The framework facade while it lives: keeps the alarms as "number|source|text" (main thread only).
class TAlarmFacade : public ServiceDefinitions::TApplicationFrameworkServiceInterface {
    TN_CLASS(TAlarmFacade, ServiceDefinitions::TApplicationFrameworkServiceInterface)
public:
    void AddApplicationTraceEntry(Rtl::TDateTime, const std::string&, const std::string&, int) override {}
    void AddInstrumentTraceEntry(Rtl::TDateTime, const std::string&, const std::string&, int) override {}
    void RaiseAlarm(int no, ServiceDefinitions::TAlarmAction actions, const std::string& source,
                    const std::vector<std::string>& params, const std::string& text) override {
        // True only when showing the additional text is the sole action; any further action makes
        // the entry say "other".
        const bool onlyText = actions == ServiceDefinitions::TAlarmAction{ServiceDefinitions::actShowAdditionalText};
        // Five fields, the fourth being the number of parameters: alarm 7 from "Src" with only the
        // text action, no parameters and the text "msg" becomes "7|text|Src|0|msg".
        Alarms().push_back(std::to_string(no) + "|" + (onlyText ? "text" : "other") + "|" + source + "|" +
                           std::to_string(params.size()) + "|" + text);
    }
    void RaiseError(int, ServiceDefinitions::TAlarmAction, const std::string&, const std::vector<std::string>&,
                    const std::string&) override {}
    void SetConfigurationSettings(const std::string&, Rtl::TStrings*) override {}
    Rtl::TStringList* GetConfigurationSettings(const std::string&) override { return nullptr; }
    std::string TranslateString(const std::string& s) override { return s; }
    void FindTab(const std::string&, Rtl::TObject*) override {}
    static std::vector<std::string>& Alarms() {
        // The list belongs to the class and not to an instance, so alarms can be read without
        // holding the facade object.
        static std::vector<std::string> a;
        return a;
    }
};
inline std::vector<std::string> TakeAlarms() {
    std::vector<std::string> alarms;
    // Swapping with an empty list returns the alarms and clears the store in one step, so a second
    // call gives only what came in since.
    alarms.swap(TAlarmFacade::Alarms());
    return alarms;
}
struct TAlarmRegistration {
    // Drops alarms left by an earlier test. The Alias member is initialised before this body runs,
    // so the list is emptied after the registration.
    TAlarmRegistration() { TakeAlarms(); }
    const Rtl::TClassAliasRegistrar Alias{TAlarmFacade::StaticClass(), "TApplicationFrameworkService"};
};

struct THolderFiles {
    // A null argument leaves that file out, which lets a test run without a layout or a lamp
    // specification. The members are built before this body, so the folder is there when the files
    // are written.
    THolderFiles(const char* layout = Layout, const char* lamp = LampSpecification) {
        if (layout) Write(LayoutName(), layout);
        if (lamp) Write("FoLampSpecification.xml", lamp);
        CommandWorkbench::SetSpecificationFolder(Dir.Path().string());
    }
    // Runs before the members are destroyed, so the setting no longer names Dir when the folder
    // goes. Host is declared after Boxes and is destroyed before it, so the registration does not
    // outlast the object it points to.
    ~THolderFiles() { CommandWorkbench::SetSpecificationFolder(""); }
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // call returns. Writing the same name again replaces the content.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(Dir.File(name)) << text; }
    static std::string LayoutName() { return "RackAndDispoSpecification.xml"; }

    TnTest::TempFolder Dir;
    TBoxes Boxes;
    BaseRuntime::QblForms::TFormHostRegistration Host{&Boxes};
};

} // namespace HolderTesting
