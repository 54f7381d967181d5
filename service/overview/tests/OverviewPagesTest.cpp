// The overview and details pages offscreen against the plate simulator with the real status service: the module
// buttons' colours and captions per status value (values a table lacks leave a button as it was), the service
// commands (Reboot and Master Init letting the access go, Load and Unload refused in R&D mode), the counters,
// the filter wheels, the Mx and B formats and the address turning red on activation after going offline.

#include "service/overview/DeviceOverview2DFra.h"
#include "service/overview/InstrumentDetailsViewFra.h"
#include "service/overview/InstrumentStatusBOService.h"
#include "service/overview/InstrumentStatusMapper.h"
#include "service/overview/StatusDetailsViewMediatingView.h"
#include "service/overview/StatusOverviewMediatingView.h"

#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <bit>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace OverviewPagesTests {

using namespace DeviceOverview;
using namespace CUIControls;
using ServiceDefinitions::TCounters;

// Checks the condition before each round of pumping and a 5 ms sleep, which makes 1000 rounds for
// the default. The time spent pumping comes on top, so ms is a lower bound for giving up. The last
// check after the loop still counts a condition that came true in the final round.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 5 && !done(); ++i) {
        ViewsTest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The all-states reply: instrument state, three unused lines, block, detection, unused, loading, lamp, scanner,
// serial number, block serial number, block type, cover type.
std::string StatesReply(int state, int block, int detection, int loading, int blockType, int coverType) {
    // Fourteen lines, the last without a line break. The lamp is fixed at 5, the scanner at 3 and
    // the block serial number at 731, while the loading state is a parameter here.
    return std::to_string(state) + "\n0\n0\n0\n" + std::to_string(block) + "\n" + std::to_string(detection) +
           "\n0\n" + std::to_string(loading) + "\n5\n3\nSN-42\n731\n" + std::to_string(blockType) + "\n" +
           std::to_string(coverType);
}

// Counter k is 100 + k up to the power breaks, then the calibration date and the two calibration values as the
// bit patterns of their single-precision numbers.
std::string CountersReply(float mx, float b) {
    std::string t;
    // Gives 21 counters, 100 to 120. As all of them differ, a field filled from the wrong line
    // shows at once.
    for (int k = 0; k <= 20; ++k) t += std::to_string(100 + k) + "\n";
    // 86400 * 400 is 34560000, four hundred days counted in seconds.
    t += std::to_string(86400 * 400) + "\n";
    // The bits are sent as a signed whole number, not the rounded value: -2.5f has the bits
    // C0200000 and goes out as -1071644672. The cast needs both types to be 32 bits wide.
    t += std::to_string(std::bit_cast<std::int32_t>(mx)) + "\n" + std::to_string(std::bit_cast<std::int32_t>(b));
    return t;
}

// Twelve filters (excitation 400 + 10 * position, emission 600 + 10 * position) and the newer software's
// reference lines: marker and lamp filters and the fluorescence scaling factor.
std::string FilterReply() {
    // This reply includes the reference lines, so it goes together with an application version of
    // the newer generation, as in ConnectStandby.
    std::string t = "6\n";
    for (int p = 0; p < 6; ++p) t += std::to_string(p) + "\n" + std::to_string(400 + 10 * p) + "\n1\n2\n3\n4\n5\n6\n";
    t += "6\n";
    for (int p = 0; p < 6; ++p) t += std::to_string(p) + "\n" + std::to_string(600 + 10 * p) + "\n1\n2\n3\n4\n5\n6\n";
    return t + "7\n7\n7\n7\n7\n7\n2\n1\n4\n9000\n";
}

// The simulator, the shared access and the real status service; the page is made before the instrument comes
// online so that it sees every notification.
class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        Made.reset(ServiceDefinitions::TFactory::CreateInstance("TInstrumentStatusBOService"));
        Service = dynamic_cast<ServiceDefinitions::TInstrumentStatusBOServiceInterface*>(Made.get());
        ASSERT_NE(nullptr, Service);
        // The mapper is started before the derived fixtures build their page, so the page finds a
        // working service and can subscribe to it.
        Service->StartUp();
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
    }
    void TearDown() override {
        // The pages are destroyed before the window they were placed in, and both before the
        // access and the service they use. The last pumping works off what shutting down has left
        // in the queue.
        if (Host) Host->Hide();
        Overview.reset();
        Details.reset();
        Host.reset();
        if (Access) Access->SetActive(false);
        Access = nullptr;
        Service->ShutDown();
        Made.reset();
        ViewsTest::Pump();
    }
    void Connect(std::vector<std::string> args) {
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(Ip, Dir.File("spool"), args);
        Access->SetInstrIPAddress(Ip);
        Access->SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck::svcDisabled);
        Access->SetActive(true);
        // Waits for the access alone. The page gets its values later through the main loop, so
        // tests wait for the caption or text they need.
        ASSERT_TRUE(PumpUntil([&] { return Access->IsOnline(); }));
    }
    void ConnectStandby() {
        Connect({"--reply", "48=" + StatesReply(6, 3, 3, 4, 3, 2), "--reply", "70=" + FilterReply(), "--reply",
                 "51=" + CountersReply(1.23456f, 12.3456789f), "--app-version", "1.5.0.0"});
    }
    // The page in a window of its own, shown and photographed.
    void Show(AppFrameBaseViews::TFraCUIBase& page, int width, int height, const char* shot) {
        // The window is kept in the fixture because it has to outlive this call: the page stays
        // its child until TearDown.
        Host = std::make_unique<UiKit::TForm>();
        Host->SetClientSize(width, height);
        page.SetParent(Host.get());
        page.SetAlign(UiKit::alClient);
        Host->Show();
        // The offscreen screen is narrower than the page: the window is widened past it.
        Host->Widget()->resize(width, height);
        ViewsTest::Pump();
        ViewsTest::Shot(*Host, shot);
    }
    void InRnD(bool on) {
        if (on) Access->EnterRnDMode();
        else Access->ExitRnDMode();
        // The mode changes some time after the order was sent, so the helper waits for the access
        // to report it. The order itself is in the journal too: entering adds an "EXERUN 111".
        ASSERT_TRUE(PumpUntil([&] { return Access->InRndMode() == on; })) << on;
    }

    ServiceTestKit::TFacadeScope Facade;
    TnTest::TempFolder Dir;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    std::unique_ptr<Rtl::TObject> Made;
    // Points into the object owned by Made and is valid as long as that object is.
    ServiceDefinitions::TInstrumentStatusBOServiceInterface* Service = nullptr;
    std::unique_ptr<UiKit::TForm> Host;
    std::unique_ptr<TFraDeviceOverview2D> Overview;
    std::unique_ptr<TFraInstrumentDetailsView> Details;
};

class OverviewPage : public Pages {
protected:
    void SetUp() override {
        Pages::SetUp();
        // The base part has to run first: the page looks for the status service when it is built.
        Overview = std::make_unique<TFraDeviceOverview2D>();
    }
    TColorScheme SchemeOf(TTntCUIButton* b) { return b->GetCUI()->ColorScheme(); }
    // Calls the page's handler directly, past the instrument and the service. This way tests can
    // send values that no reply contains and see the result without waiting. The handler is given
    // a named variant holding a 32-bit integer.
    void Notify(const std::string& name, int value) {
        Rtl::Variant v(std::int32_t{value});
        Overview->View()->BODataChangedHandler(name, v);
    }
};

TEST_F(OverviewPage, ControlsClassByNameAndTheConnectionFollowingTheInstrument) {
    EXPECT_NE(nullptr, Rtl::GetClass("TFraDeviceOverview2D"));
    EXPECT_TRUE(Overview->View()->HasService());
    EXPECT_EQ(kOverviewTitle, Overview->lblTitle->Caption());
    // The module, state and connection groups only show: they take neither the pointer nor the focus, and their
    // buttons paint in their schemes.
    for (UiKit::TWinControl* group : {static_cast<UiKit::TWinControl*>(Overview->grbInstrument),
                                      static_cast<UiKit::TWinControl*>(Overview->grbState),
                                      static_cast<UiKit::TWinControl*>(Overview->grbConnection)}) {
        EXPECT_TRUE(group->Widget()->testAttribute(Qt::WA_TransparentForMouseEvents)) << group->Name();
        EXPECT_TRUE(group->Enabled()) << group->Name();
    }
    EXPECT_FALSE(Overview->btnLamp->TabStop());
    EXPECT_FALSE(Overview->cbtnConnection->TabStop());
    // The service group keeps taking the pointer since its buttons are meant to be pressed, in
    // contrast to the three groups above.
    EXPECT_FALSE(Overview->grbService->Widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(Overview->grbService->Visible());
    EXPECT_FALSE(Overview->btnLoad->Visible());
    EXPECT_FALSE(Overview->btnEnterDiagnostic->Visible());
    EXPECT_FALSE(Overview->btnExitDiagnostic->Visible());
    EXPECT_TRUE(Overview->btnUnload->Visible());
    // Before any type has arrived the cover shows its bare name; "96" is added when cover type 2
    // comes in.
    EXPECT_EQ("Cover Heater", Overview->btnCoverHeater->Caption());
    EXPECT_EQ("", Overview->btnBlockSerialNumber->Caption());
    // Made while offline: the connection is switched off.
    EXPECT_EQ(csCondInactiv, SchemeOf(Overview->cbtnConnection));
    ConnectStandby();
    // The page existed before the connection, so this caption can only have come through a
    // notification.
    ASSERT_TRUE(PumpUntil([&] { return Overview->btnStatus->Caption() == "standby (no MWP)"; }));
    EXPECT_EQ(csCondNormal, SchemeOf(Overview->btnStatus));
    EXPECT_EQ(csCondWarn, SchemeOf(Overview->cbtnConnection));
    EXPECT_EQ("online", Overview->cbtnConnection->Caption());
    // The types arrive separately from the state, which is why there is a second wait before the
    // module buttons are checked.
    ASSERT_TRUE(PumpUntil([&] { return Overview->btnCoverHeater->Caption() == "Cover Heater 96"; }));
    EXPECT_EQ("Drawer loaded", Overview->btnLoading->Caption());
    EXPECT_EQ(csCondNormal, SchemeOf(Overview->btnLoading));
    // Lamp 5 is shown as attention, drawer 4 as normal. These are the values of StatesReply as
    // ConnectStandby sets them.
    EXPECT_EQ(csCondWarn, SchemeOf(Overview->btnLamp));
    EXPECT_EQ(csCondNormal, SchemeOf(Overview->btnThermoBlock));
    EXPECT_EQ("Thermo Block 96 Aluminium", Overview->btnThermoBlock->Caption());
    EXPECT_EQ("SerialNo: 731", Overview->btnBlockSerialNumber->Caption());
    EXPECT_EQ(csCondNormal, SchemeOf(Overview->btnBlockSerialNumber));
    EXPECT_EQ(csCondWarn, SchemeOf(Overview->btnCoverHeater)); // the cover's 3 is attention
    EXPECT_EQ(csCondNormal, SchemeOf(Overview->btnDetection));
    EXPECT_EQ(csCondNormal, SchemeOf(Overview->btnBarcodeScanner));
    Overview->grbService->SetVisible(true); // in the picture only
    Show(*Overview, 1000, 640, "DeviceOverview2D");
    // A progress event reaches the panel with its leading blank.
    Sim->Say("MSG 14 90\\n1\\n2\\n3\\nInit lamp");
    ASSERT_TRUE(PumpUntil([&] { return Overview->pnlStartupProgress->Caption() == " Init lamp"; }));
    Sim->Say("DOWN");
    ASSERT_TRUE(PumpUntil([&] { return Overview->cbtnConnection->Caption() == "offline"; }));
    EXPECT_EQ(csCondInactiv, SchemeOf(Overview->cbtnConnection));
    // The connection is notified apart from the module states, so the lamp needs its own wait
    // after the connection button has changed.
    ASSERT_TRUE(PumpUntil([&] { return SchemeOf(Overview->btnLamp) == csCondInactiv; }));
    EXPECT_EQ("offline", Overview->btnStatus->Caption());
    EXPECT_EQ(csCondInactiv, SchemeOf(Overview->btnStatus));
}

TEST_F(OverviewPage, InstrumentStateCaptionsAndSchemes) {
    ConnectStandby();
    // The instrument has to be online, since the service gives "offline" as the text of every
    // state otherwise. Waiting for standby also keeps the state read at the start from arriving
    // later and overwriting the values sent by hand.
    ASSERT_TRUE(PumpUntil([&] { return Service->GetInstrumentState() == ServiceDefinitions::istStandby; }));
    const std::pair<TColorScheme, const char*> rows[] = {
        {csCondInactiv, "not defined"}, {csCondWarn, "diagnostic"},  {csCondAlarm, "system halted"},
        {csCondWarn, "initialize"},     {csCondAlarm, "clean up"},   {csCondAlarm, "error"},
        {csCondNormal, "standby (no MWP)"}, {csCondNormal, "running"}, {csCondAlarm, "stopped"},
        {csCondWarn, "service"},        {csCondNormal, "standby (MWP loaded)"}};
    // The row index is the enumeration value, not the controller's number: 4 is "clean up" and 5
    // is "error".
    for (int state = 0; state <= 10; ++state) {
        Notify("InstrumentStatus", state);
        EXPECT_EQ(rows[state].first, SchemeOf(Overview->btnStatus)) << state;
        EXPECT_EQ(rows[state].second, Overview->btnStatus->Caption()) << state;
    }
    // A number beyond the enumeration: "not defined", the scheme stays.
    Notify("InstrumentStatus", 11);
    EXPECT_EQ("not defined", Overview->btnStatus->Caption());
    EXPECT_EQ(csCondNormal, SchemeOf(Overview->btnStatus));
}

// One module value after the other; a value the button's table lacks is expected to leave scheme and caption as
// the row before left them. A row without a caption expects the caption the button had before the first row.
struct TModuleRow {
    int Value;
    TColorScheme Scheme;
    const char* Caption;
};

// No instrument is connected here; the values go straight to the handler. The rows of a module
// build on each other and must keep their order. The drawer's 5 gives attention and "Drawer
// loading", the unknown 0 after it must leave both as they are, and 4 then shows that the button
// still reacts.
TEST_F(OverviewPage, ModuleSchemesAndCaptionsPerValueAndValuesOutsideTheTablesIgnored) {
    struct TModule {
        const char* Name;
        // A pointer to a member, so the table can name a button without a page at hand. It is
        // applied to the page in the loop below.
        TTntCUIButton* TFraDeviceOverview2D::*Button;
        std::vector<TModuleRow> Rows;
    };
    const TModule modules[] = {
        {"InstrumentLoadingStatus", &TFraDeviceOverview2D::btnLoading,
         {{1, csCondInactiv, "Drawer undefined"}, {2, csCondAlarm, "Drawer failure"}, {3, csCondNormal, "Drawer closed"},
          {5, csCondWarn, "Drawer loading"}, {0, csCondWarn, "Drawer loading"}, {4, csCondNormal, "Drawer loaded"},
          {7, csCondNormal, "Drawer loaded"}, {6, csCondWarn, "Drawer pressed"}}},
        {"InstrumentLampStatus", &TFraDeviceOverview2D::btnLamp,
         {{1, csCondInactiv, "Lamp"}, {2, csCondAlarm, "Lamp"}, {3, csCondNormal, "Lamp"}, {4, csCondWarn, "Lamp"},
          {0, csCondWarn, "Lamp"}, {3, csCondNormal, "Lamp"}, {5, csCondWarn, "Lamp"}, {6, csCondWarn, "Lamp"}}},
        {"InstrumentBlockStatus", &TFraDeviceOverview2D::btnThermoBlock,
         {{0, csCondEmpty, nullptr}, {1, csCondInactiv, nullptr}, {2, csCondAlarm, nullptr}, {3, csCondNormal, nullptr},
          {4, csCondWarn, nullptr}, {3, csCondNormal, nullptr}, {5, csCondWarn, nullptr}, {7, csCondWarn, nullptr},
          {3, csCondNormal, nullptr}, {6, csCondWarn, nullptr}}},
        {"InstrumentCoverStatus", &TFraDeviceOverview2D::btnCoverHeater,
         {{0, csCondEmpty, nullptr}, {1, csCondInactiv, nullptr}, {2, csCondAlarm, nullptr}, {3, csCondWarn, nullptr},
          {1, csCondInactiv, nullptr}, {4, csCondWarn, nullptr}, {7, csCondWarn, nullptr}, {5, csCondWarn, nullptr},
          {6, csCondWarn, nullptr}}},
        {"InstrumentScannerStatus", &TFraDeviceOverview2D::btnBarcodeScanner,
         {{1, csCondInactiv, "Scanner"}, {2, csCondInactiv, "Scanner"}, {3, csCondNormal, "Scanner"},
          {0, csCondNormal, "Scanner"}, {4, csCondWarn, "Scanner"}, {3, csCondNormal, "Scanner"},
          {99, csCondWarn, "Scanner"}}},
        {"InstrumentDetectionStatus", &TFraDeviceOverview2D::btnDetection,
         {{1, csCondInactiv, "Detection"}, {2, csCondAlarm, "Detection"}, {3, csCondNormal, "Detection"},
          {0, csCondNormal, "Detection"}, {4, csCondWarn, "Detection"}, {3, csCondNormal, "Detection"},
          {8, csCondWarn, "Detection"}, {3, csCondNormal, "Detection"}, {9, csCondNormal, "Detection"},
          {7, csCondWarn, "Detection"}}},
    };
    for (const TModule& m : modules) {
        TTntCUIButton* button = Overview.get()->*m.Button;
        // Taken once per button before its first row. Block and cover captions depend on the type
        // and not on the state, so they must come out of all rows unchanged.
        const std::string before = button->Caption();
        for (const TModuleRow& r : m.Rows) {
            Notify(m.Name, r.Value);
            EXPECT_EQ(r.Scheme, SchemeOf(button)) << m.Name << " " << r.Value;
            EXPECT_EQ(r.Caption ? std::string(r.Caption) : before, button->Caption()) << m.Name << " " << r.Value;
        }
    }
    // The block serial button takes the thermo block's scheme, also when the block's value was ignored.
    Notify("InstrumentBlockStatus", 2);
    EXPECT_EQ(csCondAlarm, SchemeOf(Overview->btnBlockSerialNumber));
    // 9 is not in the block's table, so the thermo block stays at alarm, and the serial button
    // takes over that same scheme.
    Notify("InstrumentBlockStatus", 9);
    EXPECT_EQ(csCondAlarm, SchemeOf(Overview->btnBlockSerialNumber));
    Notify("InstrumentBlockStatus", 3);
    // The serial button is given a wrong scheme by hand. That it ends as normal shows that a new
    // serial number also copies the scheme of the thermo block, which the value 3 has just set.
    Overview->btnBlockSerialNumber->GetCUI()->SetColorScheme(csCondInactiv);
    Notify("StatusBlockSerialNumber", 1234);
    EXPECT_EQ("SerialNo: 1234", Overview->btnBlockSerialNumber->Caption());
    EXPECT_EQ(csCondNormal, SchemeOf(Overview->btnBlockSerialNumber));
}

TEST_F(OverviewPage, BlockAndCoverTypeCaptionsAndTheFilterSetName) {
    // Different types may share a caption: 1 and 2 are both 384 aluminium, 5 and 6 both 96 silver.
    // -1 and 0 both read as undefined.
    const std::pair<int, const char*> blocks[] = {
        {-1, "Thermo Block Undefined"},    {0, "Thermo Block Undefined"},    {1, "Thermo Block 384 Aluminium"},
        {2, "Thermo Block 384 Aluminium"}, {3, "Thermo Block 96 Aluminium"}, {4, "Thermo Block 384 Silver"},
        {5, "Thermo Block 96 Silver"},     {6, "Thermo Block 96 Silver"}};
    for (const auto& [type, caption] : blocks) {
        Notify("StatusInstrumentBlockType", type);
        EXPECT_EQ(caption, Overview->btnThermoBlock->Caption()) << type;
    }
    const std::pair<int, const char*> covers[] = {
        {0, "Cover Heater Undefined"}, {1, "Cover Heater 384"}, {2, "Cover Heater 96"}, {3, "Cover Heater 96"}};
    for (const auto& [type, caption] : covers) {
        Notify("StatusInstrumentCoverType", type);
        EXPECT_EQ(caption, Overview->btnCoverHeater->Caption()) << type;
    }
    // The type captions leave the schemes alone.
    Notify("InstrumentCoverStatus", 2);
    Notify("StatusInstrumentCoverType", 1);
    EXPECT_EQ(csCondAlarm, SchemeOf(Overview->btnCoverHeater));
    Rtl::Variant name(std::string("Standard"));
    // This value is a text, not a number: the name of the matching filter set, which is put behind
    // "Detection".
    Overview->View()->BODataChangedHandler("StatusInstrumentVKTType", name);
    EXPECT_EQ("Detection Standard", Overview->btnDetection->Caption());
    EXPECT_EQ(csCondInactiv, InstrumentConnStateToColor(ServiceDefinitions::icsOffLine));
    EXPECT_EQ(csCondWarn, InstrumentConnStateToColor(ServiceDefinitions::icsOnLine));
}

TEST_F(OverviewPage, LoadAndUnloadAreRefusedInRnDModeAndTheDiagnosticButtonsSwitchIt) {
    ConnectStandby();
    // Called directly because the button itself is hidden on this page.
    Overview->btnEnterDiagnosticClick();
    ASSERT_TRUE(PumpUntil([&] { return Access->InRndMode(); }));
    // The journal shows what really reached the simulator: 111 enters the mode, 112 leaves it, 401
    // loads and 402 unloads.
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 111").size());
    // Already in R&D mode: not sent again.
    Overview->btnEnterDiagnosticClick();
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 111").size());
    // Both orders must be missing from the journal now. The same two clicks after leaving the mode
    // do send them, so the refusal comes from the mode and not from a button without effect.
    Overview->btnLoadClick();
    Overview->btnUnloadClick();
    EXPECT_TRUE(Sim->JournalLines("EXERUN 401").empty());
    EXPECT_TRUE(Sim->JournalLines("EXERUN 402").empty());
    Overview->btnExitDiagnosticClick();
    ASSERT_TRUE(PumpUntil([&] { return !Access->InRndMode(); }));
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 112").size());
    // Leaving is also sent just once: outside the mode the click does nothing, and the count stays
    // at 1.
    Overview->btnExitDiagnosticClick();
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 112").size());
    Overview->btnLoadClick();
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 401").size());
    Overview->btnUnloadClick();
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 402").size());
    // Offline: refused as well.
    Access->SetActive(false);
    ASSERT_TRUE(PumpUntil([&] { return !Access->IsOnline(); }));
    Overview->btnLoadClick();
    Overview->btnEnterDiagnosticClick();
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 401").size());
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 111").size());
}

TEST_F(OverviewPage, MasterInitLeavesRnDModeDeactivatesAndLetsTheAccessGo) {
    ConnectStandby();
    // Entering the mode first gives Master Init something to leave. Without it no order 112 would
    // be expected.
    InRnD(true);
    ASSERT_TRUE(Overview->HasAccess());
    Overview->btnMasterInitClick();
    EXPECT_TRUE(Sim->WaitFor("CONTROL 100"));
    // The instrument does not answer its initialisation order; R&D mode is left all the same.
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 112").size());
    // The page gives up its hold on the access, while the fixture keeps its own and can go on
    // using the object.
    EXPECT_FALSE(Overview->HasAccess());
    ASSERT_TRUE(PumpUntil([&] { return !Access->IsOnline(); }));
    // The page's commands are dead now, even with the instrument back.
    Access->SetActive(true);
    // With the instrument online again, being offline can no longer explain why the clicks have no
    // effect; what remains is that the page has no access.
    ASSERT_TRUE(PumpUntil([&] { return Access->IsOnline(); }));
    Overview->btnLoadClick();
    Overview->btnUnloadClick();
    Overview->btnEnterDiagnosticClick();
    Overview->btnRebootClick();
    Overview->btnMasterInitClick();
    EXPECT_TRUE(Sim->JournalLines("EXERUN 401").empty());
    EXPECT_TRUE(Sim->JournalLines("EXERUN 402").empty());
    EXPECT_EQ(1u, Sim->JournalLines("EXERUN 111").size()); // InRnD's own
    EXPECT_TRUE(Sim->JournalLines("CONTROL 102").empty());
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 100").size());
    // A second Reboot or Master Init that still worked would have deactivated the access, so
    // staying online shows that both did nothing.
    EXPECT_TRUE(Access->IsOnline());
}

TEST_F(OverviewPage, RebootRestartsTheInstrumentDeactivatesAndLetsTheAccessGo) {
    ConnectStandby();
    Overview->btnRebootClick();
    // Control order 102 restarts the instrument, 100 is the initialisation of the test above.
    EXPECT_TRUE(Sim->WaitFor("CONTROL 102"));
    EXPECT_FALSE(Overview->HasAccess());
    ASSERT_TRUE(PumpUntil([&] { return !Access->IsOnline(); }));
    EXPECT_TRUE(Sim->JournalLines("EXERUN 112").empty()); // not in R&D mode
    // The second click finds no access any more, so the restart is sent once and unloading not at
    // all.
    Overview->btnRebootClick();
    Overview->btnUnloadClick();
    EXPECT_EQ(1u, Sim->JournalLines("CONTROL 102").size());
    EXPECT_TRUE(Sim->JournalLines("EXERUN 402").empty());
}

class DetailsPage : public Pages {
protected:
    void SetUp() override {
        Pages::SetUp();
        Details = std::make_unique<TFraInstrumentDetailsView>();
    }
    std::vector<UiKit::TCustomEdit*> CounterFields() {
        // The order is that of the reply lines, so field k belongs to the counter 100 + k. The
        // calibration date and the Mx and B values are left out, as they have formats of their
        // own. A new counter field has to go in at the place of its line.
        TFraInstrumentDetailsView& d = *Details;
        return {d.edtTotalRuntime,     d.edtTotalStandbyTime, d.edtOperationTime,    d.edtInitsStarted,
                d.edtInitsCompleted,   d.edtRunsStarted,      d.edtRunsCompleted,    d.edtRunsAborted,
                d.edtHWErrors,         d.edtSWErrors,         d.edtPowerFails,       d.edtLoadingMovements,
                d.edtCoverHeaterMovements, d.edtSwitchings,   d.edtCoverHeatings,    d.edtPeltierCycles,
                d.edtMeltings,         d.edtOriginIntensity,  d.edtCurrentIntensity, d.edtMinimalIntensity,
                d.edtPowerBreaks};
    }
};

TEST(DetailsFormats, MxAndBValuesAsFixedPointNumbers) {
    // Mx: three significant digits shown with three decimals; B: six significant digits shown with three.
    EXPECT_EQ("1.230", FormatFixed(1.23456, 3, 3));
    EXPECT_EQ("12.346", FormatFixed(12.3456789, 6, 3));
    EXPECT_EQ("0.988", FormatFixed(0.98765, 3, 3));
    EXPECT_EQ("123.000", FormatFixed(123.456, 3, 3));
    EXPECT_EQ("-1.240", FormatFixed(-1.2351, 3, 3));
    EXPECT_EQ("0.000", FormatFixed(0, 3, 3));
    EXPECT_EQ("0.000", FormatFixed(0.0001234, 6, 3));
    // Six integer digits still fit six significant ones, so 123456.7 is rounded to 123457 and
    // stays in fixed form.
    EXPECT_EQ("123457.000", FormatFixed(123456.7, 6, 3));
    // More integer digits than significant ones: scientific.
    EXPECT_EQ("1.23E+03", FormatFixed(1234.5, 3, 3));
    // The choice of form follows the rounded value: 999.7 has three integer digits, but at three
    // significant digits it becomes 1000, which has four.
    EXPECT_EQ("1.00E+03", FormatFixed(999.7, 3, 3));
}

TEST_F(DetailsPage, CountersFiltersAndIdentityFromTheStatusService) {
    EXPECT_NE(nullptr, Rtl::GetClass("TFraInstrumentDetailsView"));
    EXPECT_TRUE(Details->View()->HasService());
    // Shown until an instrument has been online.
    EXPECT_EQ("0.0.0.0", Details->edtIpAddress->Text());
    EXPECT_TRUE(Details->edtTotalRuntime->ReadOnly());
    ConnectStandby();
    ASSERT_TRUE(PumpUntil([&] { return Details->edtTotalRuntime->Text() == "100"; }));
    const std::vector<UiKit::TCustomEdit*> fields = CounterFields();
    // The counters in the order of their reply lines, the power breaks last (line 20).
    for (std::size_t k = 0; k < fields.size(); ++k) EXPECT_EQ(std::to_string(100 + k), fields[k]->Text()) << k;
    // The date text is taken from the same reply read by TCounters instead of being written out
    // here. The check that it is not empty keeps two empty texts from passing as equal.
    const TCounters expected(CountersReply(1.23456f, 12.3456789f));
    EXPECT_FALSE(expected.BlockCalibrationDate.empty());
    EXPECT_EQ(expected.BlockCalibrationDate, Details->edtCalibrationDate->Text());
    EXPECT_EQ("1.230", Details->edtMxValue->Text());
    EXPECT_EQ("12.346", Details->edtBValue->Text());
    // The filters come in a notification apart from the counters, so they need their own wait. 450
    // is the excitation wavelength at position 5.
    ASSERT_TRUE(PumpUntil([&] { return Details->edtExcitationPos[5]->Text() == "450"; }));
    ServiceDefinitions::TDetection* detection = Service->GetInstrumentDetection();
    ASSERT_NE(nullptr, detection);
    // The boxes are compared with the detection object below, which would also hold if nothing
    // were ticked on either side. The two sums rule that out: one marker and one lamp filter on
    // the excitation wheel.
    int markers = 0, lamps = 0;
    for (int p = 0; p < kFilterPositions; ++p) {
        const std::size_t i = std::size_t(p);
        EXPECT_EQ(std::to_string(400 + 10 * p), Details->edtExcitationPos[i]->Text()) << p;
        EXPECT_EQ(std::to_string(600 + 10 * p), Details->edtEmissionPos[i]->Text()) << p;
        EXPECT_EQ(detection->ExcitationWheel().Items(p)->MarkerRef, Details->cbxMarkerDetectionEx[i]->Checked()) << p;
        EXPECT_EQ(detection->ExcitationWheel().Items(p)->LampIntensityRef, Details->cbxLampIntensityFilter[i]->Checked());
        EXPECT_EQ(detection->EmissionWheel().Items(p)->MarkerRef, Details->cbxMarkerDetectionEm[i]->Checked()) << p;
        markers += Details->cbxMarkerDetectionEx[i]->Checked();
        lamps += Details->cbxLampIntensityFilter[i]->Checked();
    }
    EXPECT_EQ(1, markers);
    EXPECT_EQ(1, lamps);
    EXPECT_EQ("9000", Details->edtFluorScalingFactor->Text());
    EXPECT_EQ("SN-42", Details->edtInstrumentId->Text());
    EXPECT_EQ("1.5.0.0", Details->edtAppVersion->Text());
    EXPECT_EQ(Ip, Details->edtIpAddress->Text());
    EXPECT_EQ(kAddressOnlineColor, Details->edtIpAddress->Color());
    Show(*Details, 1000, 690, "InstrumentDetailsView");
    // Every counters notification refreshes every field, also those whose counter did not change.
    Details->edtRunsStarted->SetText("x");
    Details->edtMxValue->SetText("x");
    // Sets the counters in the shared status directly. The Mx value is negative, and the B value
    // 0.0001 is too small for three decimals and shows as "0.000".
    TInstrumentStatusBOService::Mapper()->Status().SetCounters(
        std::make_unique<TCounters>(CountersReply(-2.5f, 0.0001f)));
    ASSERT_TRUE(PumpUntil([&] { return Details->edtRunsStarted->Text() == "105"; }));
    EXPECT_EQ("-2.500", Details->edtMxValue->Text());
    EXPECT_EQ("0.000", Details->edtBValue->Text());
    // A filter request that failed leaves no detection: the wheels keep what they showed.
    TInstrumentStatusBOService::Mapper()->Status().SetDetection(nullptr);
    ViewsTest::Pump();
    EXPECT_EQ("450", Details->edtExcitationPos[5]->Text());
}

TEST_F(DetailsPage, OfflineEmptiesTheStatisticsAndTheAddressTurnsRedOnActivation) {
    ConnectStandby();
    // Activating the page fills in the address and its colour from the access.
    Details->SetActive(true);
    EXPECT_EQ(kAddressOnlineColor, Details->edtIpAddress->Color());
    EXPECT_EQ(Ip, Details->edtIpAddress->Text());
    // Counters and wavelengths must be on the page before the connection goes down; otherwise the
    // zeros below would not prove that they were cleared.
    ASSERT_TRUE(PumpUntil([&] { return Details->edtTotalRuntime->Text() == "100"; }));
    ASSERT_TRUE(PumpUntil([&] { return Details->edtEmissionPos[0]->Text() == "600"; }));
    Sim->Say("DOWN");
    ASSERT_TRUE(PumpUntil([&] { return Details->edtTotalRuntime->Text() == "0"; }));
    for (UiKit::TCustomEdit* field : CounterFields()) EXPECT_EQ("0", field->Text()) << field->Name();
    EXPECT_EQ("0.000", Details->edtMxValue->Text());
    EXPECT_EQ("", Details->edtCalibrationDate->Text());
    // The wheels are emptied by a notification of their own after the counters, hence the separate
    // wait.
    ASSERT_TRUE(PumpUntil([&] { return Details->edtEmissionPos[0]->Text() == "0"; }));
    EXPECT_EQ("0", Details->edtExcitationPos[3]->Text());
    // Position 2 is the one that the filter reply marks, so this box was ticked while the
    // instrument was online.
    EXPECT_FALSE(Details->cbxMarkerDetectionEx[2]->Checked());
    EXPECT_EQ("", Details->edtInstrumentId->Text());
    // The address keeps its colour and text until the page is shown again.
    EXPECT_EQ(kAddressOnlineColor, Details->edtIpAddress->Color());
    EXPECT_EQ(Ip, Details->edtIpAddress->Text());
    // Being shown again is what refreshes the address. The page is already active, so it is
    // switched off first to get a real change.
    Details->SetActive(false);
    Details->SetActive(true);
    EXPECT_EQ(kAddressOfflineColor, Details->edtIpAddress->Color());
    // The text is still the address set in the access; only the colour tells that the instrument
    // is offline.
    EXPECT_EQ(Access->GetInstrIPAddress(), Details->edtIpAddress->Text());
    Show(*Details, 1000, 690, "InstrumentDetailsViewOffline");
}

} // namespace OverviewPagesTests
