// The colour-compensation menu of an experiment of the plate family: its items, checks and clicks, and the
// look-up of compensations stored on a real Vantor4 in the test's process, found by the colour-compensation
// query for the experiment's instrument and matched against the experiment's list by object and channels.

#include "app/application/impZDApplication.h"
#include "app/application/uCCMenuManager.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/config/uVodConfig.h"
#include "foundation/framework/services/uService.h"
#include "foundation/testsupport/ErrorNo.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intExpModelQuery.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/impZDSample.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <thread>

namespace ColorCompMenuTests {

using namespace BaseAppViews;
using namespace BaseModel;
using Rtl::Intf;

// The application service as far as the menu needs it: it answers IEMApplication with the application object.
class TMenuAppService : public BaseRuntime::TService {
    TN_CLASS(TMenuAppService, BaseRuntime::TService)
public:
    // A plain pointer without a reference: the fixture's Intf keeps the application alive. SetUp
    // fills it before the service is loaded, and TearDown clears it before the application is
    // released.
    static inline TEMApplication* App = nullptr;
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        // Without an application, or for another interface, the request falls through to the base
        // service, so the service still answers for itself.
        if (App && iid == BaseViews::IEMApplication::IID)
            return static_cast<BaseViews::IEMApplication*>(App)->QueryInterface(iid, obj);
        return BaseRuntime::TService::QueryInterface(iid, obj);
    }
};
// Binds the class to the name that SetUp gives to Framework.Load. It is a namespace-scope
// constant, so the binding exists before a test runs.
const Rtl::TClassAliasRegistrar RegisterMenuAppService(TMenuAppService::StaticClass(), "CCMenuApplicationService");

// A record of what the manager's callbacks delivered, plus one input, InUse. Tests compare whole
// vectors, so an unexpected extra call fails as surely as a missing one.
struct TMenuEvents {
    std::vector<std::string> Selected; // display names, "" for none
    std::vector<std::string> New;
    std::vector<std::string> Messages;
    // The owner's answer to OnNeedSelectedCC. Null stands for "no answer", in which case the
    // manager goes by the item already checked.
    Intf<IColorCompensation> InUse;
    bool AskedForSelection = false;
};

// Each test gets its own store, login, application and experiment. The experiment's list holds two
// compensations, and the manager is wired to the menu, that list and the experiment's channels.
// Tests drive it through Prepare, Click or FindCC and read the outcome from Events and the menu's
// checks.
class ColorCompMenu : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;
    Intf<TEMApplication> App;
    TMenuEvents Events;
    Intf<IEMRoot> Experiment;
    Intf<IChannelList> Channels;
    Intf<IColorCompensationList> List;
    // Filled in the order A, B, and the experiment's compensations are made in the same order.
    // Index 1 of the list is therefore Calibration B, on which the browsing test relies.
    std::vector<Intf<IExternalCC>> Stored;
    Rtl::TOwned<UiKit::TPopupMenu> Menu{Rtl::NewOwned<UiKit::TPopupMenu>()};
    Rtl::TOwned<TCCMenuManager> Manager{Rtl::NewOwned<TCCMenuManager>()};
    // What the user picks: the first query result, and the channels offered (all of them) or none (cancel).
    bool ConfirmChannels = true;
    // Tells TearDown whether the service still has to be unloaded. It stays false when loading
    // fails, and a test that unloads the service itself sets it back.
    bool ServiceLoaded = false;
    // Null means that the experiment's own channels are handed back as the user's choice.
    Intf<IChannelList> ChannelChoice;

    void SetUp() override {
        // The model goes into the configuration folder before Start, which is given the same name,
        // VKT_Experiment_Model, among those to start.
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"KORAL_XML_ImpExp", "KORAL_Instrument_Mgr", "VKT_Experiment_Model"});
        // The application follows the login (its navigator is bound to the folders then).
        App = Intf<TEMApplication>(Rtl::New<TEMApplication>());
        App->Initialize();
        App->Loaded();
        Store.LoginAs("admin");
        TMenuAppService::App = App.get();
        // A failed assertion here leaves SetUp early and skips the test body, but TearDown still
        // runs and has to cope with members that were never filled.
        ASSERT_TRUE(Store.Framework.Load("CCMenuApplicationService"));
        ServiceLoaded = true;
        App->ShowMessage = [this](const std::string& text, bool) { Events.Messages.push_back(text); };
        // Plays the user's pick by loading item 0 of the results, which must not be empty. The
        // order of the results is not fixed here, so tests that come this way accept either
        // calibration.
        App->OnOpenFromQueryDates = [this](BaseViews::IEMApplication*, BaseStore::IQueryResults* results) {
            return Rtl::Supports<BaseStore::IEMPersistent>(Store.Mgr->LoadObject(results->GetItems(0)->GetObjectId()));
        };
        uCCMenuManager::OnGetUserChannelSelection() = [this](IChannelList* all, const BaseRuntime::TtcBooleanArray& available,
                                                             Intf<IChannelList>& selected) {
            // True only when the manager passed a channel list and exactly one availability flag
            // per active channel, for example three flags for the three dyes.
            Events.AskedForSelection = all && all->GetActiveCount() == available.Length();
            selected = ChannelChoice ? ChannelChoice : Channels;
            return ConfirmChannels;
        };

        // Two calibrations of the instrument, stored; the experiment holds a compensation made from each.
        for (const char* name : {"Calibration A", "Calibration B"}) Stored.push_back(StoredCalibration(name));
        Experiment = NewExperiment("Menu experiment");
        Channels = FormatOf(Experiment.get());
        // The returned compensation is dropped on purpose: creating it on the experiment also
        // enters it in the experiment's list, which is read next.
        for (auto& ext : Stored) intZDColorComp::CreateCC(Experiment.get(), ext.get(), nullptr);
        List = Rtl::As<IColorCompensationList>(Rtl::As<IExperimentDataSource>(Experiment)->GetColorCompensations());

        // The name matters: the error texts for a missing handler and a missing list begin their
        // second half with "ccMenu".
        Manager->SetName("ccMenu");
        Manager->SetMenu(Menu.get());
        Manager->SetList(List.get());
        Manager->SetExperimentChannels(Channels.get());
        // Instrument and chemistry must equal those set in StoredCalibration and asked for in
        // WaitForTheQuery, or the look-up finds nothing.
        Manager->InstrumentId = "SN-CAL";
        Manager->ChemistryTag = "SYBR";
        // "None" arrives as a null compensation and is recorded as an empty string, so it can be
        // told apart from no call at all.
        Manager->OnSelectColorComp = [this](IColorCompensation* cc) {
            Events.Selected.push_back(cc ? cc->GetDisplayName() : std::string());
        };
        Manager->OnNewColorCompExp = [this](IColorCompensation* cc) { Events.New.push_back(cc->GetDisplayName()); };
        Manager->OnNeedSelectedCC = [this](Intf<IColorCompensation>& cc) { cc = Events.InUse; };
    }
    void TearDown() override {
        // This handler does not belong to the fixture, and its lambda captures the fixture. Left
        // in place it would point to a destroyed object in the next test.
        uCCMenuManager::OnGetUserChannelSelection() = nullptr;
        // Release runs from the users to what they use: the manager, the menu, the references into
        // the experiment, then the service, the application and finally the store.
        Manager.reset();
        Menu.reset();
        List = nullptr;
        Channels = nullptr;
        ChannelChoice = nullptr;
        Experiment = nullptr;
        Stored.clear();
        Events.InUse = nullptr;
        if (ServiceLoaded) Store.Framework.Unload("CCMenuApplicationService");
        TMenuAppService::App = nullptr;
        if (App) App->Shutdown();
        App = nullptr;
        Store.Stop();
    }

    // Walks from the experiment's run through its protocol and programs to the detection format,
    // which also serves as the channel list. Each link must exist, as nothing is checked on the
    // way.
    static Intf<IChannelList> FormatOf(IEMRoot* experiment) {
        Intf<IBaseRun> run = Rtl::As<IExperimentDataSource>(Intf<IEMRoot>(experiment))->GetRun();
        return Rtl::As<IChannelList>(run->GetProtocol()->GetPrograms()->GetDetectionFormat());
    }
    // A plate experiment of 96 wells with three channels of their own filters.
    Intf<IEMRoot> NewExperiment(const std::string& name) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("VKTExperiment", nullptr, name);
        auto* programs = PlateRunKit::ProgramsOf(root.get());
        PlateRunKit::Set96WellBlock(programs);
        Intf<IDetectionFormat> format = PlateRunKit::AddDefaultFormat(programs, "Three dyes");
        // Each row is excitation, then emission: "Dye 1" gets 530 and 560. Every experiment made
        // here has the same rows, so their channels match unless a test switches some off.
        const std::uint32_t filters[3][2] = {{450, 500}, {530, 560}, {580, 610}};
        for (int c = 0; c < 3; ++c) {
            Intf<IChannel> ch = Rtl::As<IChannelList>(format)->AddNewChannel("Dye " + std::to_string(c));
            ch->SetActive(true);
            ch->SetExcitationWL(filters[c][0]);
            ch->SetEmissionWL(filters[c][1]);
        }
        // The sample count equals the 96 wells of the block set above.
        Rtl::As<IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
        return root;
    }
    // A calibration object of the instrument "SN-CAL", made from a saved calibration experiment and stored.
    Intf<IExternalCC> StoredCalibration(const std::string& name) {
        Intf<IEMRoot> calibration = NewExperiment(name + " run");
        // The run is filed under its own name, such as "Calibration A run", which the browsing
        // test later picks as an entry that is no compensation. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(calibration.get(), ""));
        Intf<IExternalCC> ext = Rtl::As<IExternalCC>(intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, ""));
        Rtl::As<BaseStore::IEMPersistent>(ext)->SetName(name);
        Intf<BaseRuntime::IIntegerList> positions(static_cast<BaseRuntime::IIntegerList*>(Rtl::New<BaseRuntime::TIntegerList>()));
        // Four sample positions, in line with the 4 by 3 fluorescence matrices below, whose second
        // size equals the three channels.
        for (int p : {0, 1, 2, 3}) positions->AddInteger(p);
        Intf<ISampleSubset> all = Rtl::As<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(calibration)->GetSubsets())->GetDefaultSubset();
        Rtl::As<IExternalCCMutable>(ext)->InitFromExperiment(Rtl::As<IExperimentDataSource>(calibration).get(), all.get(),
                                                             positions.get());
        // Both values are set before the object is filed, since the query finds stored
        // compensations by instrument and chemistry.
        Rtl::As<IExternalCCMutable>(ext)->SetInstrumentId("SN-CAL");
        Rtl::As<IExternalCCMutable>(ext)->SetChemistryTag("SYBR");
        Intf<IChannelList> channels = FormatOf(calibration.get());
        TCCSmoothedDataRec data;
        data.Fluorescence.SetLength(2);
        data.Temperature.SetLength(2);
        // Two temperature nodes: 40.0 with a fluorescence of 1.0 throughout, and 41.0 with 2.0.
        for (int node = 0; node < 2; ++node) {
            data.Fluorescence[node] = BaseRuntime::tcUtil::CreateTtcFloatMatrix(4, 3, 1.0 + node);
            data.Temperature[node] = BaseRuntime::tcUtil::CreateTtcFloatMatrix(1, 1, 40.0 + node);
        }
        data.CanCompensate = BaseRuntime::TtcBooleanArray{true, true, true};
        data.DyeNames.SetLength(3);
        // The names come from the channels' wavelength descriptions, not from "Dye 0" and so on,
        // in the order of the active channels.
        for (int c = 0; c < 3; ++c) data.DyeNames[c] = channels->GetActiveItems(c)->GetWaveLengthsDescription();
        ext->GetSmoothedData()->SetData(data);
        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<IEMRoot>(ext).get(), ""));
        return ext;
    }
    // The menu as its owner sees it after a popup: caption and tag of each item, and the checked tags.
    std::vector<std::pair<std::string, std::int32_t>> Items() {
        std::vector<std::pair<std::string, std::int32_t>> items;
        for (int i = 0; i < Menu->Count(); ++i) items.emplace_back(Menu->Items(i).Caption, Menu->Items(i).Tag);
        return items;
    }
    // Gathers every checked item, so comparing with a one-element vector also proves that no
    // second item is checked.
    std::vector<std::int32_t> CheckedTags() {
        std::vector<std::int32_t> tags;
        for (int i = 0; i < Menu->Count(); ++i)
            if (Menu->Items(i).Checked) tags.push_back(Menu->Items(i).Tag);
        return tags;
    }
    // Turns a tag into the menu position that Click and SetChecked need: with both compensations
    // listed, tag 100 sits at position 2. The first match wins, and -1 means that no item has the
    // tag.
    int IndexOfTag(std::int32_t tag) {
        for (int i = 0; i < Menu->Count(); ++i)
            if (Menu->Items(i).Tag == tag) return i;
        return -1;
    }
    // Takes an index of the list, not a tag or a menu position; for a compensation's tag the index
    // is the tag less 100.
    std::string NameOf(int index) { return List->GetColorCompensation(index)->GetDisplayName(); }
    // The query of stored compensations answers once the store has indexed them.
    void WaitForTheQuery() {
        Intf<BaseModel::ICCQueryTool> tool =
            Rtl::Supports<BaseModel::ICCQueryTool>(Store.Mgr->GetQueryTool("CCQuery"));
        // A fatal failure in this helper ends the helper only; the calling test goes on.
        ASSERT_TRUE(tool);
        // Up to 400 tries with pauses of 25 ms, so about ten seconds before giving up. It waits
        // for both calibrations, because stopping at one would let a test start on a half-built
        // index.
        for (int i = 0; i < 400; ++i) {
            std::string error;
            Intf<BaseStore::IQueryResults> r = tool->ExecuteCCQuery("SN-CAL", "SYBR", 0, error);
            if (r && r->GetCount() >= 2) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        FAIL() << "the stored compensations were not found";
    }
};

TEST_F(ColorCompMenu, AnEmptyListGivesTheLookUpAndTheSeparatorOnly) {
    Intf<IEMRoot> bare = NewExperiment("No compensations");
    Manager->SetList(Rtl::As<IColorCompensationList>(Rtl::As<IExperimentDataSource>(bare)->GetColorCompensations()).get());
    // Prepare stands for opening the menu: it raises the popup handler, in which the manager
    // rebuilds the items.
    Menu->Prepare();
    // With no compensations "None" is missing too, as there is nothing to choose it against.
    EXPECT_EQ(Menu->VisibleCaptions(), (std::vector<std::string>{"Select Color Compensation...", "-"}));
    EXPECT_TRUE(CheckedTags().empty());
}

TEST_F(ColorCompMenu, TheCompensationInUseIsCheckedAmongTheRadioItemsAndNone) {
    ASSERT_EQ(Rtl::As<IEMList>(List)->GetCount(), 2);
    Events.InUse = List->GetColorCompensation(1);
    Menu->Prepare();
    using Item = std::pair<std::string, std::int32_t>;
    // A compensation's tag is 100 plus its index in the list, and "None" has -100. The look-up and
    // the separator share 0, so they are addressed by position.
    EXPECT_EQ(Items(), (std::vector<Item>{{"Select Color Compensation...", 0}, {"-", 0}, {NameOf(0), 100},
                                          {NameOf(1), 101}, {"None", -100}}));
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{101});
    // Positions 2 to 4 are the two compensations and "None". One shared group makes them exclude
    // one another.
    for (int i = 2; i < 5; ++i) {
        EXPECT_TRUE(Menu->Items(i).RadioItem);
        EXPECT_EQ(Menu->Items(i).GroupIndex, 100);
    }
    EXPECT_FALSE(Menu->Items(0).RadioItem);

    // A compensation in use that the list does not hold: the tag 99 checks nothing.
    Intf<IEMRoot> other = NewExperiment("Other");
    Events.InUse = intZDColorComp::CreateCC(other.get(), StoredCalibration("Calibration C").get(), nullptr);
    // A negative index means that the list does not hold it. By the rule of 100 plus index, -1
    // gives 99, which no item carries.
    ASSERT_LT(List->IndexOfId(Events.InUse->GetId()), 0);
    Menu->Prepare();
    EXPECT_TRUE(CheckedTags().empty());

    // Without an answer of the owner the checked item survives the rebuild; with none checked, "None" is.
    Events.InUse = nullptr;
    // The check is set directly and not by a click, so the rebuild has only the menu's own state
    // to go by.
    Menu->SetChecked(IndexOfTag(100), true);
    Menu->Prepare();
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{100});
    Menu->SetChecked(IndexOfTag(100), false);
    Menu->Prepare();
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{-100});
}

TEST_F(ColorCompMenu, ClicksSelectACompensationOrNoneAndACheckedItemDoesNothing) {
    Events.InUse = List->GetColorCompensation(0);
    Menu->Prepare();
    // Click returns true here although no selection is reported, so its result says nothing about
    // whether the compensation changed.
    EXPECT_TRUE(Menu->Click(IndexOfTag(100)));
    EXPECT_TRUE(Events.Selected.empty()) << "the checked item";
    EXPECT_TRUE(Menu->Click(IndexOfTag(101)));
    EXPECT_EQ(Events.Selected, std::vector<std::string>{NameOf(1)});
    // InUse still names the first compensation, so the moved check comes from the click and not
    // from the owner's answer.
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{101});
    EXPECT_TRUE(Menu->Click(IndexOfTag(-100)));
    EXPECT_EQ(Events.Selected, (std::vector<std::string>{NameOf(1), ""}));
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{-100});
}

TEST_F(ColorCompMenu, TheMenusOwnPopupHandlerRunsAfterTheRebuildAndComesBackWithAnotherMenu) {
    int calls = 0;
    std::size_t itemsSeen = 0;
    Rtl::TOwned<UiKit::TPopupMenu> own = Rtl::NewOwned<UiKit::TPopupMenu>();
    // Set before SetMenu, because the manager takes over the popup of a menu it is given and calls
    // the menu's earlier handler after its own rebuild.
    own->OnPopup = [&](Rtl::TObject*) {
        ++calls;
        itemsSeen = own->VisibleCaptions().size();
    };
    Manager->SetMenu(own.get());
    own->Prepare();
    EXPECT_EQ(calls, 1);
    // The look-up, the separator, two compensations and "None" make five, which shows that the
    // handler saw the finished menu.
    EXPECT_EQ(itemsSeen, 5u);
    Manager->SetMenu(Menu.get());
    // The items from the earlier rebuild must go first, or five would be seen again whether or not
    // the manager still filled the menu.
    own->Clear();
    own->Prepare();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(itemsSeen, 0u) << "the manager no longer fills it";
    // A menu that goes first leaves the manager without one.
    Manager->SetMenu(own.get());
    // The manager does not own the menu. It has to learn of the menu's end and drop its pointer,
    // which would otherwise dangle.
    own.reset();
    EXPECT_EQ(Manager->GetMenu(), nullptr);
}

TEST_F(ColorCompMenu, TheLookUpFindsTheStoredObjectAndChecksItsCompensationOnce) {
    WaitForTheQuery();
    Events.InUse = List->GetColorCompensation(0);
    Menu->Prepare();
    // The query's first answer is one of the two stored objects: its entry of the list is chosen.
    EXPECT_TRUE(Menu->Click(0));
    EXPECT_TRUE(Events.AskedForSelection) << "the object's channels with their availability";
    // Exactly one check is required first, so that reading element 0 is valid.
    ASSERT_EQ(CheckedTags().size(), 1u);
    const std::int32_t tag = CheckedTags()[0];
    ASSERT_TRUE(tag == 100 || tag == 101);
    // The first compensation is in use. If the query answers with A, nothing changes and no event
    // comes; if it answers with B, the check moves to 101 and one selection is reported.
    if (tag == 100)
        EXPECT_TRUE(Events.Selected.empty()) << "already checked: not selected again";
    else
        EXPECT_EQ(Events.Selected, std::vector<std::string>{NameOf(1)});
    const std::size_t before = Events.Selected.size();
    // The same choice again changes nothing.
    Menu->Click(0);
    EXPECT_EQ(Events.Selected.size(), before);
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{tag});
    // With "None" checked the found compensation is selected.
    Events.InUse = nullptr;
    Menu->Click(IndexOfTag(-100));
    Menu->Click(0);
    // Only the last entry is compared, since the history depends on the first answer: with tag 101
    // it is B, "", B, and with tag 100 it is "", A.
    EXPECT_EQ(Events.Selected.back(), NameOf(tag - 100));
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{tag});
    EXPECT_TRUE(Events.Messages.empty());
    EXPECT_TRUE(Events.New.empty());
}

TEST_F(ColorCompMenu, BrowsingPicksTheStoredObjectInTheNavigatorWithoutAnInstrument) {
    // The navigator's node of a stored entry of the work folder.
    ShellTest::TFolderTree folders(Store.Mgr->GetFolderSystem()->GetRootEntry().get());
    auto nodeOf = [&](const std::string& name) {
        Intf<BaseViews::IViTreeNode> node = folders.Root()->CreateNode(name);
        dynamic_cast<ShellTest::TFolderNode*>(node.get())->Entry = Store.Folder("Data/Work")->GetEntryByName(name);
        return Rtl::Supports<BaseViews::IEMTreeNode>(node);
    };
    std::vector<std::string> asked;
    App->OnSelectNode = [&](const std::vector<std::string>& classes, const std::string& title, const std::string&) {
        // Keeps the first class asked for and the title in one string, so a single comparison
        // checks the filter, the caption and the number of requests.
        asked.push_back((classes.empty() ? std::string() : classes[0]) + "|" + title);
        return nodeOf("Calibration B");
    };
    // Browsing must work without an instrument, whereas the query refuses an empty one.
    Manager->InstrumentId.clear();
    Events.InUse = List->GetColorCompensation(0);
    Menu->Prepare();
    Manager->FindCC(true);
    EXPECT_EQ(asked, std::vector<std::string>{"ColorCompensation|Select Color Compensation"});
    EXPECT_EQ(Events.Selected, std::vector<std::string>{NameOf(1)}) << "Calibration B's compensation of the list";
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{101});
    EXPECT_TRUE(Events.Messages.empty());
    // Something that is no compensation: its name and the refusal are shown.
    App->OnSelectNode = [&](const std::vector<std::string>&, const std::string&, const std::string&) {
        return nodeOf("Calibration A run");
    };
    Manager->FindCC(true);
    ASSERT_EQ(Events.Messages.size(), 1u);
    EXPECT_EQ(Events.Messages[0], "Calibration A run is not a color compensation");
    // The check is still the one from the successful pick before, so the refusal left it alone.
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{101});
    // The handlers capture locals of this test by reference, while the application lives on until
    // TearDown.
    App->OnSelectNode = nullptr;
}

TEST_F(ColorCompMenu, RefusalsOfTheLookUpAreShownAndChangeNothing) {
    WaitForTheQuery();
    Events.InUse = List->GetColorCompensation(1);
    Menu->Prepare();
    // An experiment that shares one channel with the stored objects.
    for (int c = 1; c < 3; ++c) Channels->GetChannelItems(c)->SetActive(false);
    Menu->Click(0);
    ASSERT_EQ(Events.Messages.size(), 1u);
    EXPECT_TRUE(Events.Messages[0] == "Calibration A has an incompatible list of channels/filters!" ||
                Events.Messages[0] == "Calibration B has an incompatible list of channels/filters!")
        << Events.Messages[0];
    // The channels are restored so that the next refusal can come only from the instrument.
    for (int c = 1; c < 3; ++c) Channels->GetChannelItems(c)->SetActive(true);
    // An instrument without stored compensations.
    Manager->InstrumentId = "SN-NONE";
    Menu->Click(0);
    ASSERT_EQ(Events.Messages.size(), 2u);
    EXPECT_EQ(Events.Messages[1], "No color compensations found for instrument \"SN-NONE\"");
    // No instrument and no browsing.
    Manager->InstrumentId.clear();
    Menu->Click(0);
    ASSERT_EQ(Events.Messages.size(), 3u);
    EXPECT_EQ(Events.Messages[2], "Experiment has no instrument ID, cannot select color compensation.");
    // The user cancels the channel choice.
    Manager->InstrumentId = "SN-CAL";
    ConfirmChannels = false;
    Menu->Click(0);
    // Cancelling is silent: the count stays at the three messages from the earlier refusals.
    EXPECT_EQ(Events.Messages.size(), 3u);
    EXPECT_TRUE(Events.Selected.empty());
    EXPECT_EQ(CheckedTags(), std::vector<std::int32_t>{101});
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        // False passes the event on, so the widget still paints itself while being counted.
        return false;
    }
};

TEST_F(ColorCompMenu, ACompensationTheListDoesNotHoldIsRefusedAfterTheMainWindowIsPainted) {
    WaitForTheQuery();
    // Two of the three channels chosen: no compensation of the list has that format.
    Intf<IEMRoot> twoDyes = NewExperiment("Two dyes");
    // The choice comes from a separate experiment, so switching off its third channel leaves the
    // manager's own three channels active.
    ChannelChoice = FormatOf(twoDyes.get());
    ChannelChoice->GetChannelItems(2)->SetActive(false);
    ASSERT_EQ(ChannelChoice->GetActiveCount(), 2);
    Menu->Prepare();
    // The program's main window, painted and idle: the refusal paints it once more at once, without a main loop,
    // so that the closed dialogs leave no image on it.
    UiKit::TScreen& screen = UiKit::TScreen::Instance();
    Rtl::TOwned<UiKit::TForm> main = Rtl::NewOwned<UiKit::TForm>();
    main->Show();
    // The first painting is finished before the counter is installed, so only a repaint caused by
    // the look-up is counted.
    QApplication::processEvents();
    TPaintCounter paints;
    main->Widget()->installEventFilter(&paints);
    // The screen is shared by the whole process while the form is local to this test, so it must
    // be forgotten again before the form is destroyed.
    screen.SetMainForm(main.get());
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { Manager->FindCC(false); }),
              "TCCMenuManager.AddColorCompensation is not currently functional, see source for details");
    screen.ForgetMainForm(main.get());
    main->Widget()->removeEventFilter(&paints);
    // No events are processed between FindCC and this check, so the one paint must have happened
    // inside the call, before the exception came out.
    EXPECT_EQ(paints.Paints, 1);
    EXPECT_TRUE(Events.Selected.empty());
    EXPECT_TRUE(Events.New.empty());
}

TEST_F(ColorCompMenu, MissingHandlersListsAndServicesRaiseTheirNumbers) {
    Intf<IColorCompensation> cc;
    std::int32_t index = 0;
    // One row per failure: Arrange takes something away, Act must raise Number with Message, and
    // Restore puts it back for the next row.
    struct TCase {
        const char* What;
        std::function<void()> Arrange;
        std::function<void()> Act;
        std::function<void()> Restore;
        int Number;
        std::string Message;
    };
    // The order matters: the last row has an empty Restore and leaves the channel selection
    // handler unset, so a row added after it would start without one.
    const std::vector<TCase> cases = {
        {"no new-compensation handler", [&] { Manager->OnNewColorCompExp = nullptr; }, [&] { Manager->FindCC(false); },
         [&] { Manager->OnNewColorCompExp = [](IColorCompensation*) {}; }, 1162, "Cannot Select a New Color Compensation, ccMenu does not have a OnNewColorComp event handler"},
        {"no list", [&] { Manager->SetList(nullptr); }, [&] { Manager->FindCC(false); },
         [&] { Manager->SetList(List.get()); }, 1163,
         "Cannot Select a New Color Compensation Experiment, ccMenu has no Color Compensation List"},
        {"a nil list passed", [] {}, [&] { Manager->AddColorCompensation(nullptr, cc, index, false); }, [] {}, 1159,
         "passed a nil IColorCompensationList to TCCMenuManager.AddColorCompensation"},
        {"no channel selection", [&] { uCCMenuManager::OnGetUserChannelSelection() = nullptr; },
         [&] { Manager->FindCC(false); }, [] {}, 1160,
         "Internal error: the uCCMenuManager.OnGetUserChannelSelection event has not been assigned!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Arrange();
        std::string message;
        EXPECT_EQ(TnTest::ErrorNoOf([&] {
                      // The text is caught on the way and the exception is rethrown unchanged, so
                      // one call yields both the message and the number that ErrorNoOf reads.
                      try {
                          c.Act();
                      } catch (const Rtl::Exception& e) {
                          message = e.Message();
                          throw;
                      }
                  }),
                  c.Number);
        EXPECT_EQ(message, c.Message);
        // Only the nil-list row passes index to the manager, which sets it to -1 before raising.
        // There the comparison is true and gives -1; in the other rows it gives 0.
        EXPECT_EQ(index, -1 * (c.Number == 1159));
        index = 0;
        c.Restore();
    }
    // Without the application service: the assertion.
    Store.Framework.Unload("CCMenuApplicationService");
    // Keeps TearDown from unloading the service a second time.
    ServiceLoaded = false;
    // The channel selection handler is still unset from the last row, yet the service's text is
    // expected: the service is checked before that handler.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { Manager->FindCC(false); }),
              "Experiment Application Service was not available! (uCCMenuManager)");
}

} // namespace ColorCompMenuTests
