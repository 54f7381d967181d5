// The firmware loader window as the application object makes, feeds and frees it: the carousel simulator's step
// processor holds nothing, its checksum does not match the firmware's, and the processor takes the firmware again;
// the processor's firmware events go through the application object's dispatcher, whose "AUT_FIRMWARE"
// articles open the window of the loaded instrument panes package, move it on and close it.

#include "app/application/impZDApplication.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/testsupport/CarouselTestKit.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Packages.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/intZDCoreUI.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace FirmwareReloadTests {

using namespace CarouselTesting;
using BaseViews::ISelfAwareUI;
namespace CoreUI = BaseViews::intZDCoreUI;

// An Intel HEX image with data records of these lengths from address 0, and the end record.
std::string HexImage(const std::vector<int>& lengths) {
    std::string text;
    int address = 0;
    char buf[16];
    for (int length : lengths) {
        std::uint8_t sum = std::uint8_t(length + (address >> 8) + (address & 0xFF));
        std::snprintf(buf, sizeof buf, ":%02X%04X00", length, address);
        text += buf;
        for (int i = 0; i < length; ++i) {
            const std::uint8_t b = std::uint8_t(address + i * 7);
            std::snprintf(buf, sizeof buf, "%02X", b);
            text += buf;
            sum = std::uint8_t(sum + b);
        }
        std::snprintf(buf, sizeof buf, "%02X\r\n", std::uint8_t(0x100 - sum));
        text += buf;
        address += length;
    }
    return text + ":00000001FF\r\n";
}

std::string CrcOf(const std::string& image, std::uint32_t last) {
    const auto memory = FirmwareMemory(TFirmwareBytes(image.begin(), image.end()), last);
    return ChecksumText(LoaderChecksum(memory.data(), memory.size()));
}

// What the window showed after each article the main thread handled.
struct TShown {
    std::string Caption, Name, Version, Source, Msg, Percent;
    std::int32_t Step = 0, Count = 0;
    bool operator==(const TShown&) const = default;
};

class FirmwareReload : public ::testing::Test {
protected:
    void SetUp() override {
        Package = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libDevicePanes.so");
        ASSERT_NE(Package, nullptr);
        Store.Start();
        SetTNS4IniFolder(Folder.Path().string());
        App = Rtl::Intf<BaseAppViews::TEMApplication>(Rtl::New<BaseAppViews::TEMApplication>());
        App->Initialize();
        App->Loaded();
    }
    void TearDown() override {
        Step = nullptr;
        Pic = nullptr;
        if (InstrumentObject) {
            InstrumentObject->Disconnect();
            // The dispatcher is the application's: it ends with the application.
            InstrumentObject->Dispatcher = nullptr;
            InstrumentObject->ReleaseSeries();
        }
        Instrument = nullptr;
        if (App) App->Shutdown();
        App = nullptr;
        SetTNS4IniFolder("");
        Store.Stop();
        if (Package) Rtl::UnloadPackage(Package);
    }
    // The simulated 1.2 instrument behind its PIC, with nothing in its processors' memory, whose events go to the
    // application's dispatcher.
    void Connect() {
        Sim = std::make_unique<TCarouselSim>(
            std::vector<std::string>{"pic", "series=12", "log=" + Folder.File("sim.log")});
        Table.Map("COM7", Sim->SlavePath());
        InstrumentObject = Rtl::New<TTestInstrument>();
        Instrument = Rtl::Intf<ITNInstrument>(static_cast<ITNInstrument*>(InstrumentObject));
        InstrumentObject->SubClassObject->Handler = NewHandler11();
        InstrumentObject->UseSeries(ser12);
        InstrumentObject->DispatcherObject->Terminate();
        InstrumentObject->DispatcherObject->WaitFor();
        InstrumentObject->DispatcherObject = nullptr;
        InstrumentObject->Dispatcher = App->GetDispatcher();
        InstrumentObject->Connect("COM7");
        Pic = InstrumentObject->Pic;
        Step = InstrumentObject->Step();
    }
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(Folder.File(name), std::ios::binary) << text;
    }
    // Starts the step processor in a worker (the main thread handles the articles meanwhile) and records what
    // the window shows after each round of the main loop, until the worker is done.
    void StartStepRecording() {
        std::atomic<bool> done{false};
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                Pic->SetEnabled(true);
                Pic->EnableStep(0);
                Step->Startup(true);
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
        });
        // What the window shows is taken at every article of the load (the state of the window before or
        // after the application's own handling of it: every state is seen either way) and after every round of
        // the main loop, until the load has ended and its last articles have freed the window.
        const auto handler = BaseRuntime::TArticleHandler::Bind<&FirmwareReload::OnFirmwareArticle>(this);
        Store.Publisher->Subscribe("AUT_FIRMWARE", "ART_DISPATCHER_EVENT", handler);
        Core::pumpUntil(
            [&] {
                const bool ended = done;
                Record();
                return ended;
            },
            60000);
        Core::pumpUntil(
            [&] {
                Record();
                return !App->GetFirmwareLoader();
            },
            60000);
        Store.Publisher->Unsubscribe("AUT_FIRMWARE", "ART_DISPATCHER_EVENT", handler);
        worker.join();
        if (failure) std::rethrow_exception(failure);
    }
    void OnFirmwareArticle(BaseRuntime::IPubArticle*) { Record(); }
    void Record() {
        Rtl::Intf<BaseViews::IFirmwareLoaderDlg> dialog = App->GetFirmwareLoader();
        if (!dialog) return;
        auto* form = dynamic_cast<UiKit::TForm*>(Rtl::Supports<ISelfAwareUI>(dialog)->GetSelf());
        ASSERT_NE(form, nullptr);
        if (!Window) {
            Window = form->Widget();
            ClassName = form->ClassName();
            Visible = Window->isVisible();
        }
        TShown s{dialog->GetCaption(), dialog->GetFWName(), dialog->GetVersion(), dialog->GetSource(),
                 dialog->GetMsg(), dynamic_cast<UiKit::TLabel*>(form->FindComponent("lblPercent"))->Caption(),
                 dialog->GetStep(), dialog->GetStepCount()};
        if (Shown.empty() || !(Shown.back() == s)) Shown.push_back(s);
    }

    Rtl::HMODULE Package = nullptr;
    // The application object needs the experiment provider: a Vantor4 in the test's process over a store.
    ModelTest::TStoreHarness Store;
    TClockScale Fast{5};
    TnTest::TempFolder Folder;
    TPortTable Table;
    Rtl::Intf<BaseAppViews::TEMApplication> App;
    std::unique_ptr<TCarouselSim> Sim;
    TTestInstrument* InstrumentObject = nullptr;
    Rtl::Intf<ITNInstrument> Instrument;
    Rtl::Intf<ITNPicProcessor> Pic;
    Rtl::Intf<ITNStepProcessor> Step;
    std::vector<TShown> Shown;
    QPointer<QWidget> Window;
    std::string ClassName;
    bool Visible = false;
};

TEST_F(FirmwareReload, TheApplicationMakesFeedsAndFreesTheWindowAsTheProcessorReloads) {
    struct Case {
        const char* What;
        std::vector<int> Records;
    };
    // A small image is loaded in one go: its announcement carries no step count, the window shows "0%".
    for (const Case& c : {Case{"steps", std::vector<int>(12, 125)}, Case{"no step count", {90, 90}}}) {
        SCOPED_TRACE(c.What);
        const std::string image = HexImage(c.Records);
        WriteFile("img.hex", image);
        WriteFile("TNS4.ini", "[TN1.2 Firmware]\r\nstepfile=img.hex\r\nstepcrc=" + CrcOf(image, 0x5FFF) +
                                  "\r\nVersion=Img 1\r\n");
        Connect();
        Shown.clear();
        Window = nullptr;
        ASSERT_NO_THROW(StartStepRecording());
        EXPECT_EQ(Step->GetCRC(), CrcOf(image, 0x5FFF)) << "the firmware was taken again";
        EXPECT_FALSE(App->GetFirmwareLoader()) << "the end of the load frees the window";
        EXPECT_TRUE(Window.isNull()) << "the window went with it";
        ASSERT_FALSE(Shown.empty()) << "no window was made";
        EXPECT_EQ(ClassName, "TfrmFirmwareLoader");
        EXPECT_TRUE(Visible);
        for (const TShown& s : Shown) {
            EXPECT_EQ(s.Caption, "Thermion Firmware Loader");
            EXPECT_EQ(s.Name, "Step processor");
            EXPECT_EQ(s.Source, "Application");
            EXPECT_EQ(s.Version, "");
            const std::int64_t percent = s.Count < 1 ? 0 : std::int64_t(s.Step) * 100 / s.Count;
            EXPECT_EQ(s.Percent, std::to_string(percent) + "%") << s.Step << " of " << s.Count;
            EXPECT_LE(s.Step, std::max(s.Count, 0));
        }
        EXPECT_EQ(Shown.front().Msg, "Initializing...");
        EXPECT_EQ(Shown.front().Step, 0);
        for (std::size_t i = 1; i < Shown.size(); ++i) EXPECT_GE(Shown[i].Step, Shown[i - 1].Step) << i;
        if (c.Records.size() > 2) {
            EXPECT_GT(Shown.back().Count, 1);
            EXPECT_EQ(Shown.back().Step, Shown.back().Count) << "the last step shown is the whole load";
            EXPECT_EQ(Shown.back().Percent, "100%");
            EXPECT_GT(Shown.size(), 2u) << "the window moved on with the load";
            EXPECT_EQ(Shown.back().Msg, "Loading...");
        } else {
            EXPECT_EQ(Shown.front().Count, 0);
            EXPECT_EQ(Shown.front().Percent, "0%");
        }
        InstrumentObject->Disconnect();
        InstrumentObject->Dispatcher = nullptr;
        InstrumentObject->ReleaseSeries();
        Step = nullptr;
        Pic = nullptr;
        Instrument = nullptr;
        InstrumentObject = nullptr;
        Sim.reset();
    }
}

} // namespace FirmwareReloadTests
