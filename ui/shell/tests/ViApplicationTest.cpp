// The application object's base, the object-class list, and the shell's registries of dialogs and shared helpers.

#include "foundation/framework/logs/impNelkoLogService.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/sys/BuildInfo.h"
#include "platform/testsupport/Raises.h"
#include "ui/shell/intViApplication.h"
#include "ui/shell/intZDCoreUI.h"

#include <gtest/gtest.h>

namespace ViApplicationTests {

using namespace BaseViews;
using namespace BaseViews::intZDCoreUI;
using Rtl::Intf;

TEST(ViApplication, NameVersionStateAndTheVersionLogEntry) {
    TnTest::TServiceHarness framework;
    Intf<BaseRuntime::INelkoEventLog> log(
        static_cast<BaseRuntime::INelkoEventLog*>(Rtl::New<BaseRuntime::TNelkoEventLog>("Thermion")));
    log->SetUseInMemoryList(true);
    framework.N.EventLog = log;
    Intf<TBaseViApplication> app(Rtl::New<TBaseViApplication>());
    EXPECT_EQ(app->GetVersion(), Sys::BuildVersion());
    EXPECT_EQ(app->GetName(), Sys::ProductName());
    EXPECT_EQ(app->GetNameAndVersion(), Sys::ProductName() + " " + Sys::BuildVersion());
    EXPECT_EQ(app->GetApplicationState(), asShutdown);
    app->Initialize();
    EXPECT_EQ(app->GetApplicationState(), asRunning);
    const int before = log->GetCount();
    app->SetVersion(app->GetVersion());
    EXPECT_EQ(log->GetCount(), before) << "an equal version writes nothing";
    app->SetVersion("7.1.0.3");
    ASSERT_EQ(log->GetCount(), before + 1);
    auto entry = Rtl::Supports<BaseRuntime::INelkoAppEvent>(log->GetItems(log->GetCount() - 1));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetDescription(), "Version: 7.1.0.3");
    EXPECT_EQ(entry->GetSource(), "Application");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { app->GetViPublisher(); }),
              "The GetViPublisher method must be overridden by a descendant class!");
    app->Shutdown();
    EXPECT_EQ(app->GetApplicationState(), asShutdown);
    framework.N.EventLog = nullptr;
}

TEST(ViApplication, LegacyApplicationHasItsOwnPublisherUntilShutdown) {
    Intf<TLegacyViApplication> app(Rtl::New<TLegacyViApplication>());
    Intf<BaseRuntime::IPublisher> publisher = app->GetViPublisher();
    ASSERT_TRUE(publisher);
    Intf<TLegacyViApplication> other(Rtl::New<TLegacyViApplication>());
    EXPECT_NE(other->GetViPublisher().get(), publisher.get());
    app->Initialize();
    app->Shutdown();
    EXPECT_FALSE(app->GetViPublisher());
}

TEST(ViApplication, ObjectClassListIsSortedWithoutRegardToCase) {
    TObjectClassList list;
    EXPECT_EQ(list.AddObjectClass("Template", &TViTreeNode::StaticClass(), true), 0);
    EXPECT_EQ(list.AddObjectClass("experiment", &TViTree::StaticClass(), false), 0);
    EXPECT_EQ(list.AddObjectClass("Macro", nullptr, true), 1);
    EXPECT_EQ(list.IndexOfKey("TEMPLATE"), 2);
    EXPECT_EQ(list.IndexOfKey("Experiment"), 0);
    EXPECT_EQ(list.IndexOfKey("Run"), -1);
    EXPECT_EQ(list.GetObjectTypes(1), "Macro");
    EXPECT_EQ(list.GetObjectClasses(0), &TViTree::StaticClass());
    EXPECT_FALSE(list.GetUserCanCreate(0));
    EXPECT_TRUE(list.GetUserCanCreate(2));
}

// ---- Registries

class TPrefEditor : public Rtl::TComponent, public ISamplePrefEditor {
    TN_CLASS(TPrefEditor, Rtl::TComponent, ISamplePrefEditor)
public:
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return Rtl::TComponent::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return -1; }
    std::int32_t _Release() override { return -1; }
};
// Lists the interface but refuses it when asked (the instance check is the one that counts).
class TRefusingEditor : public TPrefEditor {
    TN_CLASS(TRefusingEditor, TPrefEditor)
public:
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        *obj = nullptr;
        return Rtl::E_NOINTERFACE;
    }
};
class TPlainComponent : public Rtl::TComponent {
    TN_CLASS(TPlainComponent, Rtl::TComponent)
};
class TLoader : public Rtl::TComponent, public IFirmwareLoaderDlg, public IZTProgressDlg, public ISelfAwareUI {
    TN_CLASS(TLoader, Rtl::TComponent, IFirmwareLoaderDlg, IZTProgressDlg, ISelfAwareUI)
public:
    static inline int Displays = 0;
    static inline int Alive = 0;
    TLoader() { ++Alive; }
    ~TLoader() override { --Alive; }
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return Rtl::TComponent::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return -1; }
    std::int32_t _Release() override { return -1; }
    void Display() override { ++Displays; }
    std::string GetCaption() override { return {}; }
    std::string GetFWName() override { return {}; }
    void SetFWName(const std::string&) override {}
    std::string GetMsg() override { return {}; }
    void SetMsg(const std::string&) override {}
    std::string GetSource() override { return {}; }
    void SetSource(const std::string&) override {}
    std::int32_t GetStep() override { return 0; }
    void SetStep(std::int32_t) override {}
    std::int32_t GetStepCount() override { return 0; }
    void SetStepCount(std::int32_t) override {}
    std::string GetVersion() override { return {}; }
    void SetCaption(const std::string&) override {}
    void SetVersion(const std::string&) override {}
    void Start(const std::string&, const std::string&, std::int32_t) override {}
    void StepIt() override {}
    void StepBy(std::int32_t) override {}
    void Close() override {}
    Rtl::TObject* GetSelf() override { return this; }
};

TEST(CoreUIRegistries, SamplePreferencesEditor) {
    const std::string wrong = "Internal error: The sample preferences editor class TPlainComponent does not implement "
                              "the ISamplePrefEditor interface!";
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([] { RegisterSamplePrefEditorClass(&TPlainComponent::StaticClass()); }),
              wrong);
    EXPECT_EQ(TnTest::ErrorNoOf([] { RegisterSamplePrefEditorClass(&TPlainComponent::StaticClass()); }), 8001);
    EXPECT_EQ(SamplePrefEditorClass(), nullptr) << "a refused class leaves the registry as it was";
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([] { CreateSamplePreferencesEditor(nullptr); }),
              "Internal error: No sample preferences editor class has been registered!");
    EXPECT_EQ(TnTest::ErrorNoOf([] { CreateSamplePreferencesEditor(nullptr); }), 8002);
    Rtl::TComponent owner;
    RegisterSamplePrefEditorClass(&TPrefEditor::StaticClass());
    Intf<ISamplePrefEditor> editor = CreateSamplePreferencesEditor(&owner);
    ASSERT_TRUE(editor);
    EXPECT_EQ(owner.ComponentCount(), 1) << "the owner takes the editor";
    RegisterSamplePrefEditorClass(&TRefusingEditor::StaticClass());
    EXPECT_EQ(TnTest::ErrorNoOf([&] { CreateSamplePreferencesEditor(&owner); }), 8003);
    RegisterSamplePrefEditorClass(nullptr);
    EXPECT_EQ(SamplePrefEditorClass(), nullptr);
    RegisterSamplePrefEditorClass(&TPrefEditor::StaticClass());
    UnregisterSamplePrefEditorClass();
    EXPECT_EQ(SamplePrefEditorClass(), nullptr);
}

TEST(CoreUIRegistries, FirmwareLoaderAndProgressDialog) {
    Rtl::TComponent owner;
    FirmwareLoaderClass = nullptr;
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { CreateAndDisplayFirmwareLoader(&owner); }),
              "Internal error: Firmware loader dialog class nil did not implement the IFirmwareLoaderDlg interface!");
    FirmwareLoaderClass = &TPlainComponent::StaticClass();
    EXPECT_EQ(TnTest::ErrorNoOf([&] { CreateAndDisplayFirmwareLoader(&owner); }), 8004);
    FirmwareLoaderClass = &TLoader::StaticClass();
    TLoader::Displays = 0;
    EXPECT_TRUE(CreateAndDisplayFirmwareLoader(&owner));
    EXPECT_EQ(TLoader::Displays, 1);
    FirmwareLoaderClass = nullptr;

    ZTProgressDlgClass = nullptr;
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { CreateZTProgressDialog(&owner); }),
              "Internal error: No ZT progress dialog class has been registered!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { CreateZTProgressDialog(&owner); }), 8005);
    ZTProgressDlgClass = &TPlainComponent::StaticClass();
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { CreateZTProgressDialog(&owner); }),
              "Internal error: The ZT progress dialog class TPlainComponent does not implement the IZTProgressDlg "
              "interface!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { CreateZTProgressDialog(&owner); }), 8006);
    ZTProgressDlgClass = &TLoader::StaticClass();
    EXPECT_TRUE(CreateZTProgressDialog(&owner));
    ZTProgressDlgClass = nullptr;
}

TEST(CoreUIRegistries, DateTextAndFreeInterface) {
    EXPECT_EQ(DateToEMstr(0), "unknown");
    const double midnight = 46000; // 2025-12-09
    EXPECT_EQ(DateToEMstr(midnight), Rtl::FormatDateTime("ddddd", midnight));
    EXPECT_EQ(DateToEMstr(midnight + 0.5), Rtl::FormatDateTime("ddddd", midnight) + " 12:00:00");

    auto* loader = new TLoader();
    const int alive = TLoader::Alive;
    Intf<Rtl::IInterface> ref(static_cast<ISelfAwareUI*>(loader));
    FreeInterface(ref);
    EXPECT_FALSE(ref);
    EXPECT_EQ(TLoader::Alive, alive - 1);
    Intf<TViTree> tree(Rtl::New<TViTree>());
    Intf<Rtl::IInterface> plain(static_cast<IViTree*>(tree.get()));
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { FreeInterface(plain); }),
              "Attempted to free object that didn't implement the ISelfAwareUI interface! (intZDCoreUI)");
    EXPECT_TRUE(plain);
}

TEST(CoreUIRegistries, GUIResourcesAreOneReference) {
    EXPECT_FALSE(GUIResources());
    struct TRes : Rtl::TInterfacedObject, IEMGUIResources {
        TN_CLASS(TRes, Rtl::TInterfacedObject, IEMGUIResources)
        TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    public:
        Intf<IEMCategoryImages> GetCategoryImages() override { return nullptr; }
        Intf<IOpenObjectDialog> GetOpenDialog() override { return nullptr; }
        Intf<ISelectOneOfManyDlg> GetSelectOneOfManyDlg() override { return nullptr; }
        Intf<ISelectManyOfManyDlg> GetSelectManyOfManyDlg() override { return nullptr; }
        Intf<ISaveObjectDialog> GetSaveDialog() override { return nullptr; }
        Intf<IShortcutUpdateForm> GetShortcutUpdateForm() override { return nullptr; }
        Intf<IObjectDialogPlugin> GetObjectDialogPlugin() override { return nullptr; }
    };
    Intf<IEMGUIResources> res(Rtl::New<TRes>());
    RegisterGUIResources(res.get());
    EXPECT_EQ(GUIResources().get(), res.get());
    UnregisterGUIResources();
    EXPECT_FALSE(GUIResources());
    // Identities of the declared interfaces.
    EXPECT_EQ(IEMApplication::IID, Rtl::MakeGUID("{86427F97-9D7B-4D27-8C18-930C220E4FFF}"));
    EXPECT_EQ(IFirmwareLoaderDlg::IID, Rtl::MakeGUID("{C9A7B3E1-38C6-4191-ADBF-1000C591D66D}"));
}

} // namespace ViApplicationTests
