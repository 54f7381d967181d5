// The filter frame and the trace dialogs on offscreen forms: texts of the check lists, properties both ways,
// change reports, Reset, the dialogs' captions and the setup dialog's INI sections and enabling.
#include "platform/rtl/DateTimeFormat.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/settings/IniFiles.h"
#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/framework/trace/views/TraceFilterFra.h"
#include "service/framework/trace/views/TraceSetupDlg.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TraceScreens;
using TraceKit::TTraceFilterProperties;

namespace {

// Drives the filter frame and the three dialogs around it through their controls and checks the
// texts, enabled states and property structs that come out. The fixture points the current user's
// settings folder into Temp and sets a program name, so the setup test's INI file lands in that
// folder. Temp is a member, so it exists before the constructor body uses it and still exists
// while the destructor body sets the folder again. The fourth test builds up one INI file step by
// step, so its blocks depend on their order.
struct TraceFilterFraTest : ::testing::Test {
    TraceFilterFraTest() {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetProgramName("TraceTest");
    }
    ~TraceFilterFraTest() override { Settings::SetFolder(Settings::TRootKey::CurrentUser, ""); }
    TnTest::TempFolder Temp;
};

} // namespace

TEST_F(TraceFilterFraTest, CheckListTextsBothWays) {
    TDlgTraceViewSetup dlg;
    TfraTraceFilter& f = *dlg.fraFilter;
    EXPECT_EQ(dlg.Caption(), "Trace viewer setup");
    EXPECT_EQ(f.GetEventType(), "0"); // nothing ticked: only type 0 passes
    f.cbType[2]->SetChecked(true);    // "System events"
    f.cbType[1]->SetChecked(true);    // "System messages"
    EXPECT_EQ(f.GetEventType(), "0..5, 7..20");
    f.cbType[0]->SetChecked(true);
    EXPECT_EQ(f.GetEventType(), "0..20");
    f.cbType[2]->SetChecked(false);
    f.cbType[1]->SetChecked(false);
    EXPECT_EQ(f.GetEventType(), "0, 6");
    // One type out of a box's group is enough to tick it: 3 and 8 tick boxes 1 and 2, while box 0
    // stays clear because 6 is absent.
    f.SetEventType("0, 3, 8");
    EXPECT_FALSE(f.cbType[0]->Checked());
    EXPECT_TRUE(f.cbType[1]->Checked());
    EXPECT_TRUE(f.cbType[2]->Checked());
    f.SetEventType("0");
    EXPECT_FALSE(f.cbType[0]->Checked() || f.cbType[1]->Checked() || f.cbType[2]->Checked());

    EXPECT_EQ(f.GetEventClass(), "0");
    // Class boxes are shifted by one against the class numbers, so classes 2 and 3 tick boxes 1
    // and 2. A range is accepted on input, but the text read back lists each class singly, unlike
    // the type text, which joins runs.
    f.SetEventClass("0, 2..3");
    EXPECT_FALSE(f.cbClass[0]->Checked());
    EXPECT_TRUE(f.cbClass[1]->Checked());
    EXPECT_TRUE(f.cbClass[2]->Checked());
    EXPECT_FALSE(f.cbClass[3]->Checked());
    EXPECT_EQ(f.GetEventClass(), "0, 2, 3");
    EXPECT_EQ(f.cbClass[3]->Caption(), "Erros");

    int low = 0, high = 0;
    EXPECT_TRUE(TfraTraceFilter::GetRangeValue("7..20", low, high));
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 20);
    EXPECT_FALSE(TfraTraceFilter::GetRangeValue("x", low, high));
    EXPECT_EQ(f.GetTracetext(), "");
}

TEST_F(TraceFilterFraTest, PropertiesRoundTripAndChangeReports) {
    TDlgTraceViewSetup dlg;
    TfraTraceFilter& f = *dlg.fraFilter;
    EXPECT_EQ(f.GetTraceLevel(), "0..39");
    int changes = 0;
    f.SetOnChange([&](Rtl::TObject*) { ++changes; });
    f.SetTraceId("A"); // reports are off until the first SetTraceProperties
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(f.GetModified());

    TTraceFilterProperties p;
    p.FilterActive = true;
    p.TraceDateFilterIndex = 1;
    p.TracePrevDays = 4;
    p.TraceLevel = "0..39, 42, 100";
    p.TraceID = "\"TraceId 1\", ORDERS";
    p.TraceUserID = "op";
    p.TraceComputerID = "pc";
    p.TraceClass = "0, 1, 4";
    p.TraceType = "0..6";
    p.TraceFromDate = 46000.25;
    p.TraceToDate = 46010.75;
    // Loading properties changes many controls, yet it must neither count as an edit nor call the
    // handler. Reports are on from here, so the next edit is the first one counted.
    f.SetTraceProperties(p);
    EXPECT_FALSE(f.GetModified());
    EXPECT_EQ(changes, 0);
    // Date index 1 selects the between button, which enables the date pickers and disables the
    // days field. The 4 days still survive the round trip although that field is disabled.
    EXPECT_TRUE(f.rbBetween->Checked());
    EXPECT_TRUE(f.dtFromDate->Enabled());
    EXPECT_FALSE(f.edDays->Enabled());

    TTraceFilterProperties back;
    f.GetTraceProperties(back);
    EXPECT_TRUE(back.FilterActive);
    EXPECT_EQ(back.TraceDateFilterIndex, 1);
    EXPECT_EQ(back.TracePrevDays, 4);
    EXPECT_EQ(back.TraceLevel, p.TraceLevel);
    EXPECT_EQ(back.TraceID, p.TraceID);
    EXPECT_EQ(back.TraceClass, "0, 1, 4");
    EXPECT_EQ(back.TraceType, "0..6");
    // The tolerance of 1e-6 day is about 0.09 seconds, so the time of day (.25 is 06:00) must
    // survive as well as the date.
    EXPECT_NEAR(back.TraceFromDate, 46000.25, 1e-6);
    EXPECT_NEAR(back.TraceToDate, 46010.75, 1e-6);

    f.edUserIDs->SetText("other");
    EXPECT_TRUE(f.GetModified());
    EXPECT_EQ(changes, 1);
    // This box is the inverse of FilterActive: ticking it makes the property read back false.
    f.cbFilterOff->SetChecked(true);
    EXPECT_EQ(changes, 2);
    f.rbPrevious->SetChecked(true);
    f.edDays->SetText("x"); // no integer: 7 days
    f.GetTraceProperties(back);
    EXPECT_FALSE(back.FilterActive);
    EXPECT_EQ(back.TraceDateFilterIndex, 2);
    EXPECT_EQ(back.TracePrevDays, 7);
    EXPECT_FALSE(f.dtToTime->Enabled());
    EXPECT_TRUE(f.edDays->Enabled());

    // a time picker's time goes into its date picker
    f.rbBetween->SetChecked(true);
    f.dtFromTime->SetValue(0.5);
    // The day 46000 is kept and its old fraction .25 is replaced by .5; adding the two would give
    // 46000.75.
    EXPECT_NEAR(f.dtFromDate->Value(), 46000.5, 1e-6);
    ViewsTest::Shot(dlg, "trace_view_setup");
}

TEST_F(TraceFilterFraTest, ResetTicksEverythingAndWidensTheRange) {
    TDlgSetTraceWriteFilter dlg;
    EXPECT_EQ(dlg.Caption(), "Set Trace Write Filter");
    EXPECT_EQ(dlg.pcFilters->PageCount(), 2);
    EXPECT_EQ(dlg.pcFilters->Pages(0)->Caption(), "Write Filter");
    EXPECT_EQ(dlg.pcFilters->Pages(1)->Caption(), "Send Filter");
    TfraTraceFilter& f = *dlg.fraSendFilter;
    // The frame is moved away from the reset state first, so the checks below show that Reset
    // clears the ID and goes back to the all-dates button.
    f.SetTraceId("x");
    f.rbBetween->SetChecked(true);
    f.btnReset->Click();
    EXPECT_EQ(f.GetTraceLevel(), "0..255");
    EXPECT_EQ(f.GetTraceId(), "");
    EXPECT_EQ(f.GetUserId(), "");
    EXPECT_EQ(f.GetComputerID(), "");
    EXPECT_EQ(f.GetEventClass(), "0, 1, 2, 3, 4");
    EXPECT_EQ(f.GetEventType(), "0..20");
    EXPECT_TRUE(f.rbAll->Checked());
    const double now = Rtl::Now();
    // 0.01 day is 14.4 minutes, which absorbs the time between the clock reading in Reset and the
    // one taken here.
    EXPECT_NEAR(f.dtFromDate->Value(), now - 31, 0.01);
    EXPECT_NEAR(f.dtToDate->Value(), now + 1, 0.01);
    ViewsTest::Shot(dlg, "trace_write_filter");
}

TEST_F(TraceFilterFraTest, SetupDialogKeepsItsSectionAndEnablesOk) {
    const std::string ini = TDlgTraceSetup::ProgramIniFile();
    EXPECT_EQ(ini, Temp.File("user") + "/TraceTest.ini");
    TTraceProperties p;
    // Nothing has been written to the INI yet, so these are the defaults.
    TDlgTraceSetup::GetTraceProperties("", "", p);
    EXPECT_EQ(p.RecvFromHostPort, 5010);
    EXPECT_EQ(p.SendToHostPort, 0);
    EXPECT_EQ(p.MaxRecords, 10000);
    EXPECT_EQ(p.SendToHostName, "ServerNotDefined");
    EXPECT_EQ(p.FileName, Temp.File("user") + "/CXTrace.log");
    {
        SettingsStore::TIniFile file(ini);
        file.WriteInteger("CORVEXTrace", "SendToHostPort", 4000); // no server named: no port
    }
    TDlgTraceSetup::GetTraceProperties("", "", p);
    EXPECT_EQ(p.SendToHostPort, 0);
    p.SendToHostName = "collector";
    p.SendToHostPort = 4001;
    p.CryptLevel = 1;
    p.FileName = "/var/tmp/x.trc";
    TDlgTraceSetup::SetTraceProperties("", "TraceSetup", p);
    {
        SettingsStore::TIniFile file(ini);
        // Level 1 was passed in but 0 is stored. The fallback of -1 tells a stored 0 from a
        // missing key.
        EXPECT_EQ(file.ReadInteger("TraceSetup", "CryptLevel", -1), 0);
    }

    TDlgTraceSetup dlg;
    EXPECT_EQ(dlg.Caption(), "Trace Viewer setup");
    // Until LoadSettings runs, the dialog shows its built-in file name. The values after it match
    // those saved under "TraceSetup" above.
    EXPECT_EQ(dlg.edFileName->Text(), "C:\\temp\\Globaltrace.trc");
    dlg.LoadSettings();
    EXPECT_EQ(dlg.edFileName->Text(), "/var/tmp/x.trc");
    EXPECT_EQ(dlg.edServer->Text(), "collector");
    EXPECT_EQ(dlg.edSendPort->Text(), "4001");
    EXPECT_TRUE(dlg.btnOK->Enabled());
    dlg.edSendPort->SetText("40x");
    EXPECT_FALSE(dlg.btnOK->Enabled());
    // Each bad field is put right before the next is spoiled, so OK is disabled by one cause at a
    // time: a port that is no number, an empty file name, an empty listen port.
    dlg.edSendPort->SetText("4002");
    dlg.edFileName->SetText("");
    EXPECT_FALSE(dlg.btnOK->Enabled());
    dlg.edFileName->SetText("/var/tmp/y.trc");
    dlg.edListenPort->SetText("");
    EXPECT_FALSE(dlg.btnOK->Enabled());
    dlg.edListenPort->SetText("5020");
    ASSERT_TRUE(dlg.btnOK->Enabled());
    ViewsTest::Shot(dlg, "trace_setup");
    dlg.btnOK->Click();
    EXPECT_EQ(dlg.ModalResult(), ServiceDefinitions::mrOk);
    // Reading the section back shows that the OK click itself saved the edited fields.
    TDlgTraceSetup::GetTraceProperties("", "TraceSetup", p);
    EXPECT_EQ(p.FileName, "/var/tmp/y.trc");
    EXPECT_EQ(p.RecvFromHostPort, 5020);
    EXPECT_EQ(p.SendToHostPort, 4002);
    EXPECT_EQ(p.MaxRecords, 10000);

    TTraceFilterProperties fp;
    TDlgTraceSetup::GetTraceFilterProperties("", "", fp);
    EXPECT_EQ(fp.TraceLevel, "0..255");
    EXPECT_FALSE(fp.FilterActive);
    fp.FilterActive = true;
    fp.TraceID = "IOSystem";
    fp.TraceDateFilterIndex = 2;
    fp.TracePrevDays = 9;
    TDlgTraceSetup::SetTraceFilterProperties("", "Filters", fp);
    TTraceFilterProperties read;
    TDlgTraceSetup::GetTraceFilterProperties("", "Filters", read);
    EXPECT_TRUE(read.FilterActive);
    EXPECT_EQ(read.TraceID, "IOSystem");
    EXPECT_EQ(read.TraceDateFilterIndex, 2);
    EXPECT_EQ(read.TracePrevDays, 0); // days are not kept here
    SettingsStore::TIniFile file(ini);
    // Reads the raw key, because a round trip alone would still pass if reader and writer changed
    // the key name together. It also shows that an empty file name selects the program's INI.
    EXPECT_EQ(file.ReadString("Filters", "TraceIDFilter", ""), "IOSystem");
}
