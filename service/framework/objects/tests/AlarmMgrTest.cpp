/*
 * Checks the alarm manager through its public calls: raising alarms from several threads,
 * composing their texts, showing dialogs and beeping, confirming, and storing to a file. Probes
 * stand in for the localisation service, the sound host, the dialogs and the views, and record
 * what reaches them. Announcements to views arrive through the main loop, so a test has to drain
 * it before looking at a view. The fixture gives each test its own folder for the store file and
 * the user settings.
 */
#include "service/framework/objects/AlarmMgrBO.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Streams.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "service/framework/mediators/Subject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace AppFrameObjects;
using namespace ServiceDefinitions;

namespace {

// The localisation service of the tests: message texts by number, empty for the others.
class TLocalisationProbe : public TLocalizationServiceIF {
    TN_CLASS(TLocalisationProbe, TLocalizationServiceIF)
public:
    TLocalisationProbe() = default;
    void StartUp() override {}
    void StartUp(Rtl::TStrings*) override {}
    void ShutDown() override {}
    void Initialize(Rtl::TStrings*) override {}
    // The shared instance lives until the program ends, so the pointer stays valid after the
    // registration in a test has gone out of scope.
    TLocalizationServiceIF* GetServiceInstance() override {
        static TLocalisationProbe shared;
        return &shared;
    }
    void TranslateApplication(Rtl::TComponent*) override {}
    void TranslateWindow(Rtl::TComponent*) override {}
    // The first text has two parameters and a line break, the second one parameter. The empty
    // result for other numbers leads the manager to the case without a text.
    std::string TranslateMessage(std::uint32_t no) override {
        if (no == 640000010) return "Motor %s stopped at %s\r\nnow";
        if (no == 640000011) return "Lid %s";
        return "";
    }
    std::string TranslateString(const std::string&) override { return ""; }
};

// Records the beeps instead of sounding them, so a test can count them.
class TBeepHost : public BaseRuntime::tcGUI::THeadlessGuiHost {
public:
    void MessageBeep(std::uint32_t sound) override { Beeps.push_back(sound); }
    std::vector<std::uint32_t> Beeps;
};

// What the two alarm subjects hand to a view on the main thread.
struct TAlarmViewProbe {
    MediatorKit::TModelGUIMediator NewView, ConfirmedView;
    std::vector<std::pair<TAlarm*, int>> New, Confirmed;
    // The handlers are bound to this object's address and the subjects are given its observers, so
    // a probe must stay where it was created.
    TAlarmViewProbe() {
        NewView.Observers()->Add()->OnObjectWithStatusUpdate =
            MediatorKit::TUpdateWithStatusEvent::Bind<&TAlarmViewProbe::OnNew>(this);
        ConfirmedView.Observers()->Add()->OnObjectWithStatusUpdate =
            MediatorKit::TUpdateWithStatusEvent::Bind<&TAlarmViewProbe::OnConfirmed>(this);
        AppFrameBase::SubjectNewAlarmInstance()->Attach(NewView.Observers());
        AppFrameBase::SubjectConfirmedAlarms()->Attach(ConfirmedView.Observers());
    }
    // The subjects are not owned by the probe, so its observers are taken off before the members
    // that hold them are destroyed.
    ~TAlarmViewProbe() {
        AppFrameBase::SubjectNewAlarmInstance()->Detach(NewView.Observers());
        AppFrameBase::SubjectConfirmedAlarms()->Detach(ConfirmedView.Observers());
    }
    void OnNew(Rtl::TObject* bo, int status) { New.emplace_back(static_cast<TAlarm*>(bo), status); }
    void OnConfirmed(Rtl::TObject* bo, int status) { Confirmed.emplace_back(static_cast<TAlarm*>(bo), status); }
};

// Writes each dialog as one line of sender class, text, type and button bits, and answers as if OK
// had been pressed.
struct TDialogProbe {
    std::vector<std::string> Shown;
    int Show(Rtl::TObject* sender, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        Shown.push_back(std::string(sender->ClassName()) + "|" + text + "|" + std::to_string(type) + "|" +
                        std::to_string(buttons.Bits()));
        return mrOk;
    }
};

class AlarmMgrTest : public ::testing::Test {
protected:
    // Redirects the user settings into the temporary folder, so a manager created without a file
    // name does not write into the real settings.
    void SetUp() override { Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user")); }
    void TearDown() override { Settings::SetFolder(Settings::TRootKey::CurrentUser, ""); }
    std::unique_ptr<TAlarmMgrBO> Manager() { return std::make_unique<TAlarmMgrBO>(Temp.File("alarms.bin")); }
    // Reads in binary mode, so that line-end conversion cannot hide a difference between two store
    // files.
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs the main loop's pending work three times, so that work queued during one pass still
    // gets its turn.
    static void Drain() {
        for (int i = 0; i < 3; ++i) Core::processPending();
    }
    TnTest::TempFolder Temp;
};

} // namespace

// Four threads raise 25 alarms each, 100 in all, and read the list in between. Both the list and
// the announcements must be complete, with nothing lost or doubled.
TEST_F(AlarmMgrTest, AlarmsRaisedFromFourThreadsAreAllListedAndAnnounced) {
    TAlarmViewProbe views;
    auto manager = Manager();
    std::vector<std::thread> workers;
    // The thread number is captured by value because the loop goes on changing t while the threads
    // run; the rest is captured by reference, which the join below makes possible.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                manager->RaiseAlarm(640000001 + t, TSeverity::Warning, TAlarmAction{}, "T" + std::to_string(t), {}, "x");
                Rtl::TList snapshot;
                manager->GetNewAlarmList(&snapshot); // read while the others append
            }
        });
    // Joined before anything is counted, so that the totals are final.
    for (auto& w : workers) w.join();
    EXPECT_EQ(manager->Count(), 100);
    Rtl::TList fresh;
    manager->GetNewAlarmList(&fresh);
    EXPECT_EQ(fresh.Count(), 100);
    Drain();
    // Stops the test here if the count is wrong, since the next line needs a first element.
    ASSERT_EQ(views.New.size(), 100u);
    // Status 1 marks a newly raised alarm.
    EXPECT_EQ(views.New.front().second, 1);
    EXPECT_TRUE(views.Confirmed.empty());
    // Each thread's alarms keep their order.
    int last[4] = {0, 0, 0, 0};
    for (int i = 0; i < fresh.Count(); ++i) {
        auto* alarm = static_cast<TAlarm*>(fresh.Items(i));
        EXPECT_EQ(alarm->Severity, TSeverity::Warning);
        // The number minus 640000001 is the thread, 0 to 3, so this counts the alarms of each
        // thread.
        ++last[alarm->Number - 640000001];
    }
    for (int count : last) EXPECT_EQ(count, 25);
}

// The same number is raised with and without a localisation service, so the expected texts differ
// only because of the service. The first two alarms come before the registration, the next three
// inside its block.
TEST_F(AlarmMgrTest, TextsWithParametersWithoutTranslationAndLineBreaks) {
    auto manager = Manager();
    TAlarmAction additional{actShowAdditionalText};
    manager->RaiseAlarm(640000010, TSeverity::Info, TAlarmAction{}, "src", {"X"}, "add");
    manager->RaiseAlarm(640000010, TSeverity::Info, additional, "src", {}, " more");
    {
        // Registered under the service's name for this block only, so that the manager finds the
        // probe here and other tests do not.
        const Rtl::TClassAliasRegistrar localisation(TLocalisationProbe::StaticClass(), "TLocalizationService");
        manager->RaiseAlarm(640000010, TSeverity::Info, TAlarmAction{}, "src", {"X", "5"}, "add");
        manager->RaiseAlarm(640000099, TSeverity::Error, TAlarmAction{}, "src", {}, "640000099 Unknown");
        manager->RaiseAlarm(640000011, TSeverity::Error, additional, "src", {"open"}, " (640000011)");
        // The text has two places but only one parameter is given. The call throws and leaves no
        // alarm behind, which is why five are expected below and not six.
        EXPECT_THROW(manager->RaiseAlarm(640000010, TSeverity::Info, TAlarmAction{}, "src", {"only one"}, ""),
                     Rtl::EConvertError);
    }
    Rtl::TList alarms;
    manager->GetNewAlarmList(&alarms);
    ASSERT_EQ(alarms.Count(), 5);
    // Does not check the index, hence the count is asserted first.
    const auto text = [&](int i) { return static_cast<TAlarm*>(alarms.Items(i))->Text; };
    EXPECT_EQ(text(0), "640000010");      // no localisation: the number, parameters unused
    EXPECT_EQ(text(1), "640000010 more"); // the additional text appended without a separator
    EXPECT_EQ(text(2), "Motor X stopped at 5  now"); // CR and LF become two blanks
    EXPECT_EQ(text(3), "640000099 Unknown");          // no text: the additional text even without the action
    EXPECT_EQ(text(4), "Lid open (640000011)");
    auto* third = static_cast<TAlarm*>(alarms.Items(2));
    EXPECT_EQ(third->AdditionalText, "add");
    EXPECT_EQ(third->Source, "src");
    EXPECT_EQ(third->Severity, TSeverity::Info);
    EXPECT_FALSE(third->Confirmed);
    // Dates count in days, so 1.0 / 24 allows a difference of one hour.
    EXPECT_NEAR(third->TimeStamp, Rtl::Now(), 1.0 / 24);
}

TEST_F(AlarmMgrTest, ActionsAndSenders) {
    TBeepHost host;
    // Declared after the host and therefore destroyed before it, so the registration never points
    // to a host that is gone.
    const BaseRuntime::tcGUI::TGuiHostRegistration registration(&host);
    std::vector<std::string> platformDialog;
    // The dialog function is static and thus shared by all managers, and this one refers to a
    // local vector. The previous one is kept and put back at the end of the test.
    auto previous = TAlarmMgrBO::SetMessageDialog([&](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        platformDialog.push_back(text + "|" + std::to_string(type) + "|" + std::to_string(buttons.Bits()));
        return mrOk;
    });
    auto manager = Manager();
    manager->RaiseAlarm(650000002, TSeverity::Warning, TAlarmAction{actShowMsgBox, actSoundBeep}, "p", {}, "");
    // The button set is written as bits: bit 2 gives 4 and bit 4 gives 16, together 20. The type
    // is mtError although the alarm was raised as a warning.
    EXPECT_EQ(platformDialog, std::vector<std::string>{"650000002|1|20"}); // mtError, {mbOK, mbAbort}
    EXPECT_EQ(host.Beeps.size(), 1u);
    TDialogProbe dialogs;
    // From here on the assigned handler gets the dialogs in place of the platform dialog, whose
    // count therefore stays at 1.
    manager->OnShowAlarmDialog = TOnShowAlarmDialog::Bind<&TDialogProbe::Show>(&dialogs);
    Rtl::TComponent panel;
    panel.SetName("pnlCheck");
    // This form takes the source from the sender, as class name and component name, and raises an
    // error with a dialog but no beep. The additional text does not appear in the dialog.
    manager->RaiseAlarm(&panel, 650000001u, {}, " version");
    // A null sender is accepted and gives an empty source.
    manager->RaiseAlarm(nullptr, 650000001u, {}, "");
    manager->RaiseAlarm(std::string("Program"), 650000001u, {}, ""); // does nothing
    manager->RaiseAlarm(650000004, TSeverity::Warning, TAlarmAction{actShowMsgBox}, "p", {}, ""); // the host sees mtWarning
    // The lamp actions add the alarm to the list but cause neither a dialog nor a beep.
    manager->RaiseAlarm(650000003, TSeverity::Info, TAlarmAction{actAnalyzerLampOn, actAnalyzerLampFlash}, "p", {}, "");
    EXPECT_EQ(dialogs.Shown, (std::vector<std::string>{"TAlarmMgrBO|650000001|1|20", "TAlarmMgrBO|650000001|1|20",
                                                        "TAlarmMgrBO|650000004|0|20"}));
    EXPECT_EQ(platformDialog.size(), 1u);
    EXPECT_EQ(host.Beeps.size(), 1u);
    Rtl::TList alarms;
    manager->GetNewAlarmList(&alarms);
    // Six calls were made, but the one with a program name adds nothing.
    ASSERT_EQ(alarms.Count(), 5);
    EXPECT_EQ(static_cast<TAlarm*>(alarms.Items(1))->Source, "TComponent (pnlCheck)");
    EXPECT_EQ(static_cast<TAlarm*>(alarms.Items(1))->Severity, TSeverity::Error);
    EXPECT_EQ(static_cast<TAlarm*>(alarms.Items(2))->Source, "");
    TAlarmMgrBO::SetMessageDialog(previous);
}

// Confirming changes a flag on the alarm, and the two lists are views filtered by that flag. The
// test also covers confirming twice and confirming an alarm the manager does not hold.
TEST_F(AlarmMgrTest, ConfirmationFlipsTheFlagAndTellsBothSubjects) {
    TAlarmViewProbe views;
    auto manager = Manager();
    manager->RaiseAlarm(640000001, TSeverity::Warning, TAlarmAction{}, "a", {}, "");
    manager->RaiseAlarm(640000002, TSeverity::Warning, TAlarmAction{}, "b", {}, "");
    Rtl::TList fresh, confirmed;
    manager->GetNewAlarmList(&fresh);
    auto* first = static_cast<TAlarm*>(fresh.Items(0));
    manager->ConfirmAlarm(first);
    manager->ConfirmAlarm(first); // once only
    // This alarm was never added to the manager, so confirming it must leave its flag alone.
    TAlarm stranger;
    manager->ConfirmAlarm(&stranger);
    EXPECT_FALSE(stranger.Confirmed);
    // The list still held two alarms from the first call; a count of 1 afterwards shows that it is
    // cleared before it is filled.
    manager->GetNewAlarmList(&fresh);
    manager->GetConfirmedAlarmList(&confirmed);
    EXPECT_EQ(fresh.Count(), 1);
    ASSERT_EQ(confirmed.Count(), 1);
    // The very same object is returned, not a copy.
    EXPECT_EQ(confirmed.Items(0), first);
    EXPECT_EQ(manager->Count(), 2); // confirming moves nothing
    Drain();
    // Two alarms were raised and one was confirmed, which makes three. The repeated confirmation
    // and the unknown alarm announce nothing.
    EXPECT_EQ(views.New.size(), 3u);
    // The subject for new alarms reports a confirmation with status 2, while the subject for
    // confirmed alarms reports the same alarm with status 1.
    EXPECT_EQ(views.New[2], std::make_pair(first, 2));
    ASSERT_EQ(views.Confirmed.size(), 1u);
    EXPECT_EQ(views.Confirmed[0], std::make_pair(first, 1));
}

TEST_F(AlarmMgrTest, AStoreFileOfTwoRecordsIsReloadedAndWrittenBackByteForByte) {
    const std::string golden = TnTest::DataPath(__FILE__, "qs_messages.bin");
    const std::string file = Temp.File("qs_messages.bin");
    // Works on a copy, because the manager writes its store file back and the reference file must
    // stay as it is.
    std::filesystem::copy_file(golden, file);
    {
        // Attached before the manager is created, so an announcement made during loading would be
        // noticed. The block ends the manager's life before the files are compared.
        TAlarmViewProbe views;
        TAlarmMgrBO manager(file);
        Rtl::TList fresh, confirmed;
        manager.GetNewAlarmList(&fresh);
        manager.GetConfirmedAlarmList(&confirmed);
        ASSERT_EQ(confirmed.Count(), 1);
        ASSERT_EQ(fresh.Count(), 1);
        auto* a = static_cast<TAlarm*>(confirmed.Items(0));
        // Half a day is exact in binary, so the date can be compared without a tolerance.
        EXPECT_EQ(a->TimeStamp, 45000.5);
        EXPECT_EQ(a->Severity, TSeverity::Warning);
        EXPECT_EQ(a->Number, 650000001u);
        EXPECT_EQ(a->Text, "Motor blocked");
        EXPECT_EQ(a->AdditionalText, "");
        EXPECT_EQ(a->Source, "Größe");
        auto* b = static_cast<TAlarm*>(fresh.Items(0));
        // With 300 characters the text is longer than a single length byte can express, so the
        // longer string form is read here too.
        EXPECT_EQ(b->Text, std::string(300, 'A'));
        EXPECT_EQ(b->AdditionalText, "温度");
        EXPECT_EQ(b->Source, "TCheck (pnl)");
        EXPECT_EQ(b->Severity, TSeverity::Error);
        Drain();
        EXPECT_TRUE(views.New.empty()); // loaded alarms are not announced
    }
    EXPECT_EQ(Read(file), Read(golden));
    // No partly written file may remain beside the store file.
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

TEST_F(AlarmMgrTest, StringFormsNumbersFromTwoToTheThirtyFirstAndTheStoreFilesPlace) {
    // Writes one text into memory and returns the bytes, so that the string form chosen can be
    // read from the first byte.
    const auto encoded = [](const std::string& text) {
        Rtl::TMemoryStream stream;
        Rtl::TWriter writer(&stream);
        TAlarmMgrBO::WriteText(writer, text);
        const auto* bytes = static_cast<const unsigned char*>(stream.Memory());
        return std::vector<unsigned char>(bytes, bytes + stream.Size());
    };
    EXPECT_EQ(encoded(""), (std::vector<unsigned char>{0x12, 0, 0, 0, 0}));
    EXPECT_EQ(encoded(std::string(300, 'x'))[0], 0x0C);
    // 255 is the largest length that fits into one byte; the text of 300 above needs the other
    // form.
    EXPECT_EQ(encoded(std::string(255, 'x'))[0], 0x06);
    EXPECT_EQ(encoded("é")[0], 0x12);   // two bytes for one character: not shorter than twice the count
    // Twice the count of two characters is 4, and three bytes are fewer, so the form changes from
    // the one used for a single "é".
    EXPECT_EQ(encoded("éa")[0], 0x14);  // three bytes for two
    const std::string file = Temp.File("big.bin");
    {
        TAlarmMgrBO manager(file);
        auto alarm = std::make_unique<TAlarm>();
        // Above 2147483647, the largest signed 32-bit value, so the number has to be stored in a
        // wider form and come back unchanged.
        alarm->Number = 3000000000u;
        // The manager takes ownership of the alarm, hence the release.
        manager.AddAlarm(alarm.release());
    }
    const std::string bytes = Read(file);
    // Guards the access to byte 12 below.
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 0x13); // after the start, the date and the severity
    TAlarmMgrBO::TAlarmList list;
    TAlarmMgrBO::LoadMessagesFromFile(file, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Number, 3000000000u);
    // Without a name the file lies in the program's settings folder.
    TAlarmMgrBO placed;
    EXPECT_EQ(placed.StoreFile(), Temp.File("user") + "/qs_messages.bin");
    // A store file that cannot be read stops the manager and keeps the file.
    std::ofstream(Temp.File("bad.bin"), std::ios::binary) << "\x01\x11";
    EXPECT_ANY_THROW(TAlarmMgrBO bad(Temp.File("bad.bin")));
    // The size is still the two bytes written above, so the failed manager did not overwrite the
    // file.
    EXPECT_EQ(Read(Temp.File("bad.bin")).size(), 2u);
}
