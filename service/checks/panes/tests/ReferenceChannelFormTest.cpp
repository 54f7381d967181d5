// The reference channel's form against the plate simulator, offscreen: its 131 fields and the 29 that Edit
// unlocks, the copy-back on Save and Write, the dialogs that guard Write, the dates with their sign and the
// buttons a failed check disables. Screenshots under screenshots/framework/.

#include "service/checks/panes/ExchangeReferenceChannelFrm.h"

#include "service/checks/objects/ExchangeReferenceChannel.h"
#include "service/checks/objects/XmlFiltersDoc.h"
#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/rtl/Exceptions.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/framework/testsupport/ViewsTestSupport.h"
#include "service/framework/views/CUIMessageDlg.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <deque>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace ReferenceChannelFormTests {

using namespace CheckPanes;
using namespace CUIControls;
using Form = TfrmExchangeReferenceChannel;

// Tests the reference channel's form from its date conversion up to the file and the commands it
// produces. The fixture writes a default file with predictable numbers, sends saved files to a
// temporary folder and answers message dialogs through a hook that also records them. Open must
// come first, since it writes the file before the form can load it. Press then clicks an action
// and waits for the answer, while clicks that should lead nowhere are followed by Settle. Tests
// queue the dialog answers before the click that needs them.
TEST(ReferenceChannelDates, ShownFromTheBaseTimeAndReadBackWithTheirSign) {
    // Second 0 is shown as 01:00:00, so 82800 seconds, or 23 hours, land on the next midnight,
    // where the time of day is left out. The last two rows are the ends of the signed 32-bit
    // range.
    const std::pair<std::int32_t, const char*> rows[] = {
        {-1, "1970-01-01 00:59:59"},        {0, "1970-01-01 01:00:00"},
        {82800, "1970-01-02"},              {-86400, "1969-12-31 01:00:00"},
        {std::numeric_limits<std::int32_t>::max(), "2038-01-19 04:14:07"},
        {std::numeric_limits<std::int32_t>::min(), "1901-12-13 21:45:52"}};
    for (const auto& [seconds, text] : rows) {
        // Both directions are tested with the same row, so a text shown in a field gives back the
        // number it came from, including a date without a time.
        EXPECT_EQ(text, Form::DateText(seconds)) << seconds;
        EXPECT_EQ(seconds, Form::ToDate(text)) << text;
    }
    // One second past the largest value, and below it one second before the smallest: both must be
    // refused instead of wrapping round to the other sign.
    EXPECT_THROW(Form::ToDate("2038-01-19 04:14:08"), Rtl::ERangeError);
    EXPECT_THROW(Form::ToDate("1901-12-13 21:45:51"), Rtl::ERangeError);
    // Text that is no date is refused as well. The dash matters most, as it is what the fields
    // hold before anything is loaded.
    for (const char* odd : {"-", "", "2024-13-01", "yesterday"}) EXPECT_THROW(Form::ToDate(odd), Rtl::Exception) << odd;
}

constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks><Check id="0000"/><Check id="2213"/></DiagnosticChecks>)";

// The default file: the globals, then six filters per kind, dates 0, -1, ..., -5 and the flat-field parameters
// of excitation filter 0 ("Basic") as given.
std::string DefaultFile(const std::string& basic) {
    // The numbers are built from kind, position and parameter, so a value found in a field or a
    // command tells where it came from.
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<referenceChannel>\n"
      << "  <item name=\"coverMarker\" exPosition=\"2\" emPosition=\"1\"/>\n"
      << "  <item name=\"lampIntensity\" exPosition=\"1\"/>\n"
      << "  <item name=\"fluorScalingFactor\" scalingFactor=\"9000\"/>\n"
      << "  <item name=\"eepromStructureType\" structureType=\"0\"/>\n"
      << "  <item name=\"lampMinIntensity\" minIntensity=\"2000\"/>\n";
    for (const char* kind : {"excitation", "emission"}) {
        // The second letter tells the kinds apart: x in excitation, m in emission.
        const bool ex = kind[1] == 'x';
        x << "  <filters name=\"" << kind << "\">\n";
        for (int p = 0; p < 6; ++p) {
            // Position 5 gets wavelength 405 for excitation and 505 for emission, bandwidth 15,
            // type 5 and date -5. The reference channel factor, here 105, is written for
            // excitation filters only.
            x << "    <filter position=\"" << p << "\" waveLength=\"" << (ex ? 400 : 500) + p << "\" bandWidth=\"" << 10 + p
              << "\" type=\"" << p << "\" date=\"" << -p << "\"" << (ex ? " refChannelFactor=\"" + std::to_string(100 + p) + "\"" : "");
            // Excitation filter 0 takes the caller's text. The others get base + 10 p + i:
            // excitation filter 5 has 1056 as parameter 6, and emission filter 3 has 2034 as
            // parameter 4.
            if (ex && p == 0) x << " " << basic;
            else
                for (int i = 1; i <= 6; ++i) x << " param" << i << "=\"" << (ex ? 1000 : 2000) + 10 * p + i << "\"";
            x << "/>\n";
        }
        x << "  </filters>\n";
    }
    x << "</referenceChannel>\n";
    return x.str();
}

// Parameters 1 and 6 hold the default values that Write warns of, 0 and 100000000; the four
// between them do not.
constexpr const char* kDefaultBasic =
    R"(param1="0" param2="5" param3="5" param4="5" param5="5" param6="100000000")";
// No parameter is at its default here, so Write goes straight to the confirmation.
constexpr const char* kOwnBasic = R"(param1="1" param2="2" param3="3" param4="4" param5="5" param6="6")";

// Keeps the form, the simulator and a private settings folder together for one test. Dialogs
// collects what was shown and Answers holds the replies still to be given, so a test can check
// both the wording and the order of the questions.
class ReferenceChannelForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    ReferenceChannelForm() {
        // Keeps number formatting and parsing independent of the locale of the machine running the
        // test.
        std::setlocale(LC_ALL, "C");
        // Saved files go into the temporary folder, where Saved looks for them, and not into the
        // user's real settings.
        Settings::SetFolder(Settings::TRootKey::CurrentUser, SettingsDir.Path().string());
        // The hook is static and captures this fixture, so the destructor has to clear it before
        // the fixture is gone.
        AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = [this](AppFrameBaseViews::TDlgCUIMessage& d) {
            std::string buttons;
            for (auto [b, name] : {std::pair{ServiceDefinitions::mbOK, "OK"}, std::pair{ServiceDefinitions::mbCancel, "Cancel"}})
                if (d.Buttons().Contains(b)) buttons += std::string(buttons.empty() ? "" : "+") + name;
            // An entry is the type number, the buttons and the message with bars between them, the
            // form that Dialog builds for comparison.
            Dialogs.push_back(std::to_string(int(d.MsgType())) + "|" + buttons + "|" + d.Msg);
            // A dialog without a queued answer is cancelled, so an unexpected question cannot lead
            // to a write.
            const ServiceDefinitions::TMsgDlgBtn answer = Answers.empty() ? ServiceDefinitions::mbCancel : Answers.front();
            if (!Answers.empty()) Answers.pop_front();
            // A fallback that closes the dialog after three seconds should the click not do so;
            // otherwise the test would hang in it. The widget is the timer's context, so the timer
            // dies with the dialog.
            QTimer::singleShot(3000, d.Widget(), [w = d.Widget()] { w->close(); });
            // The click is posted to the event loop instead of being made here, so this hook can
            // return first. The widget is the context again, which keeps the call from running on
            // a destroyed dialog.
            QTimer::singleShot(0, d.Widget(), [&d, answer] {
                // If the wanted button is missing, OK is clicked. That happens with an error that
                // offers OK alone while the queue is empty and the answer is therefore Cancel.
                if (auto* button = d.Button(answer)) button->Click();
                else d.Button(ServiceDefinitions::mbOK)->Click();
            });
        };
    }
    // The form is destroyed while the hook and the temporary folder are still in place; only then
    // are the shared settings undone for the next test.
    ~ReferenceChannelForm() override {
        FormPtr.reset();
        AppFrameBaseViews::TDlgCUIMessage::OnDialogReady = nullptr;
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    }
    // Prepares file, connection and form in that order and returns the form shown and activated.
    // Pass ready as false for a check expected to fail at its start, because waiting for readiness
    // would then use up the whole time limit.
    Form& Open(const std::string& basic = kDefaultBasic, std::vector<std::string> args = {}, bool ready = true) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the form exists.
        std::ofstream(CheckObjects::TXmlFiltersDoc::DefaultFileName()) << DefaultFile(basic);
        EXPECT_TRUE(Rig.Connect(std::move(args)));
        FormPtr.reset(CreateCheckForm("TfrmExchangeReferenceChannel", 2213));
        auto* form = dynamic_cast<Form*>(FormPtr.get());
        EXPECT_NE(nullptr, form);
        // The window is fitted into the offscreen screen once shown.
        Designed = {form->ClientWidth(), form->ClientHeight()};
        // The test makes these three calls itself, in the order of showing and then activating.
        form->Show();
        form->FormShow();
        form->FormActivate();
        if (ready) {
            EXPECT_TRUE(Ready(*form));
            // The form is ready from its start; a selection made before the check took its start would take
            // the start's place, so the check is running first.
            EXPECT_TRUE(Until([&] { return form->DiagnosticCheck()->CheckState() == CheckCore::idsRunning; }));
        }
        return *form;
    }
    // Pumps events until the condition holds or 30 seconds have passed. The form's updates need a
    // running event loop, so a wait without pumping would not see them.
    static bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30000);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ViewsTest::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Lets events run for a fixed time. It serves the cases where nothing is expected to happen,
    // so there is no condition to wait for, and those where the dialogs are the whole outcome.
    static void Settle(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) ViewsTest::Pump(), std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Both conditions are needed: the state text alone does not say that the form has finished its
    // work.
    static bool Ready(Form& form) { return Until([&] { return form.TestState() == "Ready" && !form.Busy(); }); }
    // Clicks the button and waits for the check's answer in the output panel.
    static ::testing::AssertionResult Press(Form& form, TTntCUIButton* button, const std::string& answer) {
        // The answer, the Ready state and an idle form are all awaited, so the next click does not
        // meet an action still in progress. On failure the message names what was shown instead.
        button->Click();
        if (Until([&] { return form.pnlOutputValue1->Caption() == answer && form.TestState() == "Ready"; }) &&
            Ready(form))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shown \"" << form.pnlOutputValue1->Caption() << "\", state "
                                             << form.TestState() << (form.Busy() ? ", busy" : "");
    }
    // Gathers the commands that count as writing to the instrument. They come grouped by prefix
    // and not in the order sent, so tests use the count or the emptiness of the list.
    std::vector<std::string> Writes() const {
        std::vector<std::string> r;
        for (const char* prefix : {"3 1817", "3 1789", "3 1790", "3 1810", "3 1811", "3 1808", "3 1809"})
            for (const std::string& c : Rig.Commands(prefix)) r.push_back(c);
        return r;
    }
    // A file that does not exist gives an empty string, which the tests use as proof that nothing
    // was saved.
    std::string Saved(const std::string& serial) const {
        std::ifstream in(SettingsDir.File("ReferenceChannelEEPROM_Instr_" + serial + ".xml"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Builds the expected entry in the same layout the dialog hook records.
    static std::string Dialog(ServiceDefinitions::TMsgDlgType type, const char* buttons, const char* text) {
        return std::to_string(int(type)) + "|" + buttons + "|" + text;
    }

    ServiceTestKit::TFacadeScope Facade;
    TnTest::TempFolder SettingsDir;
    // Comes before the form's pointer, so the rig is still there when the form is destroyed.
    CheckTestKit::TCheckRig Rig{kInstructions, &ReferenceChannelForm::Until};
    std::unique_ptr<TFraDiagnosticCheckBase> FormPtr;
    std::vector<std::string> Dialogs;
    // Taken from the front, one per dialog, in the order the dialogs appear.
    std::deque<ServiceDefinitions::TMsgDlgBtn> Answers;
    // The client size before the form is shown, since showing it may shrink it to the screen.
    std::pair<int, int> Designed;
};

TEST_F(ReferenceChannelForm, ItsLayoutAndTheFieldsThatEditUnlocks) {
    Form& form = Open();
    EXPECT_EQ("2.2.13 Exchange Reference Channel", form.Caption());
    EXPECT_EQ("2.2.13 Exchange Reference Channel", form.DiagnosticCheck()->Name());
    EXPECT_EQ((std::pair{1016, 759}), Designed);
    EXPECT_EQ(CheckCore::idsRunning, form.DiagnosticCheck()->CheckState()); // no Start needed
    const std::vector<TTntCUIEdit*> fields = form.Fields(), editable = form.EditableFields();
    ASSERT_EQ(131u, fields.size());
    ASSERT_EQ(29u, editable.size());
    for (TTntCUIEdit* edit : fields) {
        // Before a load the fields hold a dash and look like plain text: read-only, without a
        // border and out of the tab order.
        EXPECT_EQ("-", edit->Text()) << edit->Name();
        EXPECT_TRUE(edit->ReadOnly()) << edit->Name();
        EXPECT_EQ(UiKit::bsNone, edit->BorderStyle()) << edit->Name();
        EXPECT_FALSE(edit->TabStop()) << edit->Name();
    }
    // The names count from 1 and the arrays from 0, so [0][0] is 11 and [2][3] is 34.
    EXPECT_EQ("edtExFlatfieldParam11", form.edtExFlatfieldParam[0][0]->Name());
    EXPECT_EQ("edtExFlatfieldParam66", form.edtExFlatfieldParam[5][5]->Name());
    EXPECT_EQ("edtEmFlatfieldParam34", form.edtEmFlatfieldParam[2][3]->Name());
    EXPECT_EQ("Basic", form.gbxExFlatFieldParams[0]->Caption());
    EXPECT_EQ("Ex-Pos 5", form.gbxExFlatFieldParams[5]->Caption());
    EXPECT_EQ("Em-Pos 0", form.gbxEmFlatFieldParams[0]->Caption());
    // The boxes are 112 apart starting at 344, which puts the sixth at 904.
    EXPECT_EQ(344 + 112 * 5, form.gbxEmFlatFieldParams[5]->Left());
    EXPECT_EQ(157, form.gbxEmFlatFieldParams[5]->Top());
    EXPECT_EQ("Ref. Channel Data", form.lblOutput1->Caption());
    EXPECT_TRUE(form.pnlOutputValue1->Visible());
    for (UiKit::TControl* hidden : std::initializer_list<UiKit::TControl*>{form.btnNext, form.pnlInput, form.lblCheckOutput,
                                                                         form.pnlTestResult, form.pnlInstruction})
        EXPECT_FALSE(hidden->Visible()) << hidden->Name();
    // The form's own input panel shares its top and height with the output panel, so moving one
    // means moving the other.
    EXPECT_EQ(form.pnlRefChannelInput->Top(), form.pnlOutput->Top());
    EXPECT_EQ(form.pnlRefChannelInput->Height(), form.pnlOutput->Height());
    // The button's position is relative to the footer, so the footer's own offset is added to get
    // its place in the form.
    EXPECT_EQ(1016 - 140, form.btnCancel->Left() + form.pnlFooter->Left());
    form.SetClientSize(1016, 759); // for the screenshot, beyond the offscreen screen
    ViewsTest::Shot(form, "checks_reference_channel_empty");

    ASSERT_TRUE(Press(form, form.btnLoad, "Loaded"));
    EXPECT_EQ("400", form.edtExWaveLength[0]->Text());
    // The file gives filter p the date -p: excitation filter 1 lies one second before the base
    // time and emission filter 5 five seconds before it.
    EXPECT_EQ("1970-01-01 00:59:59", form.edtExDate[1]->Text());
    EXPECT_EQ("1970-01-01 00:59:55", form.edtEmDate[5]->Text());
    EXPECT_EQ("105", form.edtExRefChlFactor[5]->Text());
    EXPECT_EQ("1056", form.edtExFlatfieldParam[5][5]->Text());
    EXPECT_EQ("2034", form.edtEmFlatfieldParam[3][3]->Text());
    EXPECT_EQ("9000", form.edtFluorScalingFactor->Text());
    EXPECT_EQ("2000", form.edtLampMinIntensity->Text());
    EXPECT_EQ(csCondNormal, form.pnlOutputValue1->CUI()->ColorScheme());
    // Loading fills the fields but leaves them locked until Edit is pressed.
    for (TTntCUIEdit* edit : fields) EXPECT_TRUE(edit->ReadOnly()) << edit->Name();

    ASSERT_TRUE(Press(form, form.btnEdit, "Editable"));
    for (TTntCUIEdit* edit : fields) {
        // Tested in both directions: an editable field must be unlocked and the others must stay
        // locked.
        const bool unlocked = std::find(editable.begin(), editable.end(), edit) != editable.end();
        EXPECT_EQ(!unlocked, edit->ReadOnly()) << edit->Name();
    }
    // Named samples beside the loop above, which would also pass if the form's own list held the
    // wrong fields. The parameters of excitation filter 0 are unlocked, while those of filter 1
    // below are not.
    for (TTntCUIEdit* edit : {form.edtLampIntensityFilterPos, form.edtExFlatfieldParam[0][5], form.edtEmWaveLength[5],
                              form.edtExRefChlFactor[0]})
        EXPECT_FALSE(edit->ReadOnly()) << edit->Name();
    for (TTntCUIEdit* edit : {form.edtExBandWidth[0], form.edtExDate[0], form.edtExFlatfieldParam[1][0], form.edtEmType[0]})
        EXPECT_TRUE(edit->ReadOnly()) << edit->Name();
    ViewsTest::Shot(form, "checks_reference_channel");

    // Given to the handler directly, so no failed write has to be provoked. Despite the 2 in the
    // name, the text appears in the first output panel, in the alarm scheme.
    Rtl::Variant failed(std::string("Not written"));
    form.BODataChangedHandler("FailedValue2", failed);
    EXPECT_EQ("Not written", form.pnlOutputValue1->Caption());
    EXPECT_EQ(csCondAlarm, form.pnlOutputValue1->CUI()->ColorScheme());
}

TEST_F(ReferenceChannelForm, ADashStopsSaveAndWriteBeforeAnythingIsPosted) {
    Form& form = Open();
    // Nothing has been loaded, so the fields still hold dashes and the conversion to numbers
    // fails.
    form.btnSave->Click();
    Settle(300);
    ASSERT_EQ(1u, Dialogs.size());
    EXPECT_EQ(std::to_string(int(ServiceDefinitions::mtError)) + "|OK|'-' is not a valid integer value", Dialogs[0]);
    form.btnWrite->Click();
    Settle(300);
    ASSERT_EQ(2u, Dialogs.size());
    // This dialog offers Cancel alone, so the write cannot be forced through with invalid basic
    // values.
    EXPECT_EQ(Dialog(ServiceDefinitions::mtError, "Cancel", Form::kInvalidBasicText), Dialogs[1]);
    EXPECT_EQ("Ready", form.TestState());
    EXPECT_TRUE(Rig.Commands("202 48").empty()); // neither Save nor Write reached the check
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Saved("SN-100").empty());
    // No answer is shown, because neither click got as far as the check.
    EXPECT_EQ("", form.pnlOutputValue1->Caption());
}

TEST_F(ReferenceChannelForm, WriteWarnsOfDefaultBasicValuesAndAsksBeforeItWrites) {
    Form& form = Open();
    ASSERT_TRUE(Press(form, form.btnLoad, "Loaded"));
    // The default-value warning cancelled, then the confirmation cancelled: nothing written.
    Answers = {ServiceDefinitions::mbCancel};
    // The file's basic parameters 1 and 6 are at their defaults, so the warning comes before the
    // confirmation.
    form.btnWrite->Click();
    Settle(300);
    Answers = {ServiceDefinitions::mbOK, ServiceDefinitions::mbCancel};
    form.btnWrite->Click();
    Settle(300);
    const std::string warning = Dialog(ServiceDefinitions::mtWarning, "OK+Cancel", Form::kDefaultBasicText);
    const std::string confirm = Dialog(ServiceDefinitions::mtWarning, "OK+Cancel", Form::kConfirmWriteText);
    // The first click ends at the warning. The second passes it and ends at the confirmation,
    // which makes three dialogs.
    EXPECT_EQ((std::vector<std::string>{warning, warning, confirm}), Dialogs);
    EXPECT_TRUE(Writes().empty());
    // Both answered: the values go back as loaded, the dates before the base time with their sign.
    Answers = {ServiceDefinitions::mbOK, ServiceDefinitions::mbOK};
    ASSERT_TRUE(Press(form, form.btnWrite, "Written"));
    // Three from the cancelled attempts and two from this one.
    EXPECT_EQ(5u, Dialogs.size());
    // The order is position, wavelength, bandwidth, type, date and the six parameters; the
    // trailing space in the search text ends the position. Filter 0 carries the basic values just
    // as the file gave them.
    EXPECT_EQ((std::vector<std::string>{"3 1789 0 400 10 0 0 0 5 5 5 5 100000000"}), Rig.Commands("3 1789 0 "));
    EXPECT_EQ((std::vector<std::string>{"3 1789 1 401 11 1 -1 1011 1012 1013 1014 1015 1016"}), Rig.Commands("3 1789 1 "));
    // Emission filter 5 shows the same order with its sign kept: 505, 15, 5, -5 and then 2051 to
    // 2056.
    EXPECT_EQ((std::vector<std::string>{"3 1790 5 505 15 5 -5 2051 2052 2053 2054 2055 2056"}), Rig.Commands("3 1790 5 "));
    EXPECT_EQ(14u, Writes().size());
    // Read brings the signed dates back.
    ASSERT_TRUE(Press(form, form.btnRead, "Read"));
    EXPECT_EQ("1970-01-01 00:59:59", form.edtExDate[1]->Text());
}

TEST_F(ReferenceChannelForm, EachDefaultBasicValueIsWarnedAndOwnValuesOnlyAskForConfirmation) {
    Form& form = Open(kOwnBasic);
    ASSERT_TRUE(Press(form, form.btnLoad, "Loaded"));
    const std::string warning = Dialog(ServiceDefinitions::mtWarning, "OK+Cancel", Form::kDefaultBasicText);
    const std::string confirm = Dialog(ServiceDefinitions::mtWarning, "OK+Cancel", Form::kConfirmWriteText);
    // Parameter i at its default value (0 for 1 to 5, 100000000 for 6), the others not; then none at all.
    for (int i = 0; i <= 6; ++i) {
        // All six are set back to 1 to 6 first, so one default value at most is present in a
        // round.
        for (int k = 0; k < 6; ++k) form.edtExFlatfieldParam[0][k]->SetText(std::to_string(k + 1));
        if (i < 6) form.edtExFlatfieldParam[0][i]->SetText(i == 5 ? "100000000" : "0");
        // One below the default of parameter 6: a near miss must not bring up the warning.
        if (i == 6) form.edtExFlatfieldParam[0][5]->SetText("99999999");
        Dialogs.clear();
        Answers = {ServiceDefinitions::mbCancel};
        form.btnWrite->Click();
        Settle(200);
        // The single answer is Cancel, so the list stops at the first dialog, which shows which of
        // the two came first.
        EXPECT_EQ((std::vector<std::string>{i < 6 ? warning : confirm}), Dialogs) << i;
    }
    // Holds for all seven rounds together, as each was cancelled.
    EXPECT_TRUE(Writes().empty());
}

TEST_F(ReferenceChannelForm, EditsAndTypedDatesReachTheFileOnSave) {
    Form& form = Open(kOwnBasic, {"--serial", "SN-9"});
    ASSERT_TRUE(Press(form, form.btnLoad, "Loaded"));
    ASSERT_TRUE(Press(form, form.btnEdit, "Editable"));
    // The four changes cover a global value, a date before the base time, a date without a time
    // and a locked field.
    form.edtLampIntensityFilterPos->SetText("4");
    form.edtExDate[2]->SetText("1969-12-31 01:00:00"); // before the base time
    form.edtEmDate[0]->SetText("2024-01-01");
    form.edtEmBandWidth[4]->SetText("77"); // not editable, but read back all the same
    ASSERT_TRUE(Press(form, form.btnSave, "Saved"));
    const std::string saved = Saved("SN-9");
    EXPECT_NE(std::string::npos, saved.find(R"(name="lampIntensity" exPosition="4")"));
    EXPECT_NE(std::string::npos, saved.find(R"(position="2" waveLength="402" bandWidth="12" type="2" date="-86400")"));
    // Midnight is one hour before the time of day that second 0 has, so 2024-01-01 is stored as
    // 1704063600.
    EXPECT_NE(std::string::npos, saved.find(R"(date=")" + std::to_string(Form::ToDate("2024-01-01")) + "\""));
    EXPECT_NE(std::string::npos, saved.find(R"(position="4" waveLength="504" bandWidth="77")"));
    // The form has no copy of its own: its filter set is the very object the check works with, as
    // the comparison of addresses below shows.
    EXPECT_EQ(-86400, form.FilterParameter()->GetExFilter(2).Date());
    EXPECT_EQ(&dynamic_cast<CheckObjects::TExchangeReferenceChannel*>(form.DiagnosticCheck())->FilterSet(),
              form.FilterParameter());
    // A date beyond 32 bits stops Save; what was converted before it is in the set already.
    form.edtFluorScalingFactor->SetText("8888");
    // Lies after 2038-01-19 04:14:07, the last date a signed 32-bit number can hold.
    form.edtExDate[0]->SetText("2040-01-01");
    Dialogs.clear();
    form.btnSave->Click();
    Settle(300);
    ASSERT_EQ(1u, Dialogs.size());
    EXPECT_NE(std::string::npos, Dialogs[0].find("out of the dates' range"));
    // The scaling factor is converted before the dates, so the set in memory already differs from
    // the file. The file still holds the previous save, as the last line proves.
    EXPECT_EQ(8888, form.FilterParameter()->FluorScalingFactor);
    EXPECT_EQ(std::string::npos, Saved("SN-9").find("8888"));
}

TEST_F(ReferenceChannelForm, ACheckDoneFalseDisablesTheFiveActionsButNotCancel) {
    Form& form = Open();
    for (TTntCUIButton* b : {form.btnEdit, form.btnLoad, form.btnSave, form.btnWrite, form.btnRead}) EXPECT_TRUE(b->Enabled());
    Rtl::Variant passed(true);
    // A check that ended well leaves the actions usable; the value decides, not the mere arrival
    // of CheckDone.
    form.BODataChangedHandler("CheckDone", passed);
    for (TTntCUIButton* b : {form.btnEdit, form.btnLoad, form.btnSave, form.btnWrite, form.btnRead}) EXPECT_TRUE(b->Enabled());
    Rtl::Variant failed(false);
    form.BODataChangedHandler("CheckDone", failed);
    for (TTntCUIButton* b : {form.btnEdit, form.btnLoad, form.btnSave, form.btnWrite, form.btnRead})
        EXPECT_FALSE(b->Enabled()) << b->Name();
    // Cancel stays usable so that the form can still be left.
    EXPECT_TRUE(form.btnCancel->Enabled());
    EXPECT_EQ(CheckCore::RESULT_FAILED, form.pnlTestResult->Caption());
}

TEST_F(ReferenceChannelForm, AHaltedInstrumentFailsTheCheckBeforeItsLoopAndTheActionsAreDisabled) {
    // Readiness is not awaited, since the halted instrument makes the check fail before it gets
    // that far.
    Form& form = Open(kDefaultBasic, {"--halted"}, false);
    ASSERT_TRUE(Until([&] { return form.pnlTestResult->Caption() == CheckCore::RESULT_FAILED; }));
    for (TTntCUIButton* b : {form.btnEdit, form.btnLoad, form.btnSave, form.btnWrite, form.btnRead})
        EXPECT_FALSE(b->Enabled()) << b->Name();
    EXPECT_TRUE(form.btnCancel->Enabled());
    // The check has ended and is not waiting for further actions, which is why the five buttons
    // must be disabled.
    EXPECT_EQ(CheckCore::idsFinished, form.DiagnosticCheck()->CheckState());
}

} // namespace ReferenceChannelFormTests
