// Sample selection and editing on Qt's offscreen platform over the real experiment model: a 96-sample,
// two-channel experiment of the test's own run class, its subsets, sample information and property types.
// The selection-aware sources, the property frames, the sample editor factory and its columns, the editor
// workflow, the sample selector with its filter panel, the selector editor and the table brokers, and one
// selection list shared among a chart's sample designer, a sample grid and a selector.

#include "ui/charts/uZDChartDesigners.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/ZDdxFloatEdit.h"
#include "ui/shell/samples/fPropertyEditor.h"
#include "ui/shell/samples/fSampleEditorWorkflow.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/samples/fSampleSelectorEditor.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/samples/uSampleEditorFactory.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impCompressable.h"
#include "model/impDUDuvModel.h"
#include "model/impAppProperty.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/impTemperatureLog.h"
#include "model/intRun.h"
#include "model/samples/impAnlsAndSampleInfo.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/impZDSampleProperty.h"
#include "model/uModelClassIds.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QImage>
#include <QTreeView>
#include <QWidget>

#include <set>

namespace SampleSelectionTests {

using namespace BaseViews;
using namespace BaseModel;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using Rtl::Intf;

// ---- The test's instrument family: a run with a two-channel detection format.

class TSelRun : public TEMNamedObject, public IBaseRun, public IBaseRunProtocol, public IBaseRunProgramList {
    // One object plays the run, its protocol and its program list at once. GetProtocol and
    // GetPrograms hand out this same instance, so the experiment reaches Format through the usual
    // chain of interfaces without further classes in the test.
    TN_CLASS(TSelRun, TEMNamedObject, IBaseRun, IBaseRunProtocol, IBaseRunProgramList)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    // Filled by Constructed and null before it. GetDetectionFormat returns this reference as it
    // stands, so its channels are the ones the experiment counts and names.
    Intf<IDetectionFormat> Format;
    Intf<IEMContainer> Container;
    // Read while a run is being constructed, so a new value affects later runs and leaves existing
    // ones as they are. Being static it outlives a test: whoever changes it must put 2 back, as
    // SampleSelectorEditor::SetUp does.
    inline static int Channels = 2;
    // Creates the format and the container first and calls the inherited step last, so that both
    // members are set when the base class finishes the construction.
    void Constructed() override {
        Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
        Format = Rtl::As<IDetectionFormat>(model->CreateObject("DetectionFormat", AsEMRoot(), "Format"));
        // Channels are named by their zero-based index. With Channels at 2 the format gets "Dye 0"
        // and "Dye 1", the texts that the row, group box and header tests compare with.
        for (int c = 0; c < Channels; ++c) Rtl::As<IChannelList>(Format)->AddNewChannel("Dye " + std::to_string(c));
        Container = Rtl::As<IEMContainer>(model->CreateObject("EMContainer", nullptr, ""));
        TEMNamedObject::Constructed();
    }
    // Wraps this in a new counted reference; the run is its own protocol, so both live and die
    // together.
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(this); }
    // From here on the setters drop their arguments and the matching getters answer null, zero or
    // empty text. A value given to this run cannot be read back, so a test must not rely on one.
    void SetExperiment(Rtl::IInterface*) override {}
    TEMRunState GetState() override { return rsNotStarted; }
    Intf<IEMTemperatureLog> GetTemperatureLog() override { return nullptr; }
    void LookupColorCompObj() override {}
    void SetInstrumentID(const std::string&) override {}
    void SetInstrumentVersion(const std::string&) override {}
    void SetInstrumentCalibrationDate(double) override {}
    void InitializeNew(Rtl::IInterface*) override {}
    double GetEndTime() override { return 0; }
    double GetInstrumentCalibrationDate() override { return 0; }
    std::string GetInstrumentId() override { return {}; }
    std::string GetInstrumentVersion() override { return {}; }
    std::string GetTechnician() override { return {}; }
    std::string GetUserColorCompID() override { return {}; }
    Intf<IBaseRunProgramList> GetPrograms() override { return Intf<IBaseRunProgramList>(this); }
    std::int32_t GetCount() override { return 1; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return Container; }
};

// Differs from TEMExperiment in the run it builds. Everything else the tests see, such as samples,
// subsets and sample information, is the behaviour of the real experiment class.
class TSelExperiment : public TEMExperiment {
    TN_CLASS(TSelExperiment, TEMExperiment)
protected:
    // Creates the run from its class info instead of a registered name and passes the experiment
    // itself as the second argument. Through this override the experiment takes its channels from
    // TSelRun::Format.
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(&TSelRun::StaticClass(), AsEMRoot(), "Run"));
    }
};

// Namespace-scope objects run their constructors before the tests start, and within one source
// file in the order of definition. The two classes are therefore registered before the id table
// below mentions them.
const Rtl::TClassRegistrar RegisterSelRun(TSelRun::StaticClass());
const Rtl::TClassRegistrar RegisterSelExperiment(TSelExperiment::StaticClass());
// Ties the names to the classes. "SelExperiment" is the id that SetUp passes to CreateObject;
// without this entry the service would have no such name to look up.
const TModelClassIdsRegistrar SelClassIds({
    {"SelExperiment", "Experiment of the selection tests", "Experiment", &TSelExperiment::StaticClass()},
    {"SelRun", "Run of the selection tests", "Other", &TSelRun::StaticClass()},
});

// Counts what an object source announces.
struct TSourceLog : ViewKit::IQblSourceNotifiee {
    // Kinds in order of arrival. The source, the two indexes and the variant of the notice are
    // dropped, so a test can tell how often something was announced but not for which row.
    std::vector<int> Kinds;
    void SourceChanged(ViewKit::TQblObjectSource*, int kind, int, int, const Rtl::Variant&) override {
        Kinds.push_back(kind);
    }
    // Gives 0 for an empty log, which lets a test first prove that nothing was announced yet and
    // then pump and count again.
    int Count(int kind) const { return static_cast<int>(std::count(Kinds.begin(), Kinds.end(), kind)); }
};

// Runs the main loop's pending work five times in a row, so that a message posted by a handler in
// one pass still has later passes to be delivered in. Tests call it wherever a result is deferred;
// checks placed before it see the state before the deferred work.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// Each test gets a fresh experiment "Run 7" with 96 samples, built by the real model service.
// Components are created with Owner as their owner, so a test normally leaves their deletion to
// TearDown. Derived fixtures add to SetUp and TearDown and must call these.
class SampleSelection : public ::testing::Test {
protected:
    // The order matters: the schema is loaded before the experiment model, and AfterLoad follows
    // when both are in. A failed ASSERT leaves this method early; the test body is then skipped
    // but TearDown still runs, with the later members still null.
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Root = Service->CreateObject("SelExperiment", nullptr, "Run 7");
        // A raw pointer to the object behind Root, needed for the calls that belong to the class
        // and not to IEMRoot. Root holds the reference that keeps it valid.
        Experiment = dynamic_cast<TSelExperiment*>(Root->GetObject());
        ASSERT_NE(Experiment, nullptr);
        Info = Experiment->GetAnalysisAndSampleInfo();
        // Gives the experiment its size. The tests use positions as low as 0 and as high as 50,
        // all below this count.
        Info->SetSampleInfoCount(96);
        Samples = Experiment->GetSamples();
        Subsets = Experiment->GetSubsets();
        // Has no owner of its own, so nothing but TearDown deletes it, and with it the components
        // a test created on it.
        Owner = Rtl::New<UiKit::TFrame>(nullptr);
    }
    // Takes things down from the outside in. The components go first, while the model objects they
    // listen to still exist; Pump then lets waiting messages run out; the model references follow,
    // and Root is finalised after the others let go. The check on Root covers a SetUp that stopped
    // early.
    void TearDown() override {
        delete Owner;
        Pump();
        Samples = nullptr;
        Subsets = nullptr;
        Info = nullptr;
        Experiment = nullptr;
        if (Root) Root->Finalize();
        Root = nullptr;
        Service = nullptr;
    }
    Intf<ISampleInfo> SampleInfo(int position) { return Info->FindSampleInfoAt(position); }
    // Finds one sample's property by type name. The default channel -1 is for types without
    // channels; a channel property such as "Target Name" needs its channel number here.
    Intf<IProperty> Prop(int position, const std::string& type, int channel = -1) {
        return SampleInfo(position)->PropertyByType(type, channel);
    }
    // Answers with the ISamplePropertyType interface because the tests switch ShowInTable,
    // TableOrder and ReadOnly through it. The type object belongs to this experiment's Info, so a
    // change lasts as long as the experiment and does not reach the next test.
    Intf<ISamplePropertyType> Type(const std::string& name) {
        return Rtl::Supports<ISamplePropertyType>(Info->GetAvailableSamplePropertyTypes()->FindByName(name));
    }
    // A non-owning model list of the samples at those positions.
    Intf<IEMList> SampleListOf(const std::vector<int>& positions) {
        // Ownership is switched off before the first Add: the samples belong to the experiment,
        // and a temporary list that goes away must not take them along.
        Intf<IEMList> list = Rtl::Supports<IEMList>(Service->CreateObject("EMList", nullptr, ""));
        list->SetOwnsItems(false);
        Intf<ISamplePosList> pos = Rtl::Supports<ISamplePosList>(Samples);
        // A position is translated into a list index first, since the two need not be equal. The
        // given order is kept, so {4, 3, 2, 1, 0} yields a reversed list, which the sort test
        // depends on.
        for (int p : positions) list->Add(Samples->GetItems(pos->IndexOfPosition(p)).get(), false);
        return list;
    }
    // Replaces the selected channels through the implementing class, since the set is emptied and
    // refilled here directly. An empty vector leaves no channel selected. The ASSERT returns from
    // this helper alone, so a caller would go on with the old channels.
    void SelectChannels(const std::vector<int>& channels) {
        Intf<IEMIntegerSet> set = Info->GetSelectedChannels();
        auto* own = dynamic_cast<TEMIntegerSet*>(Rtl::As<BaseRuntime::IVodRoot>(set)->GetObject());
        ASSERT_NE(own, nullptr);
        own->Clear(false, true);
        for (int c : channels) own->Include(c, true);
        // Announces the change under the name "SelectedChannels" after the last Include, so a
        // listener that reads the set on this notice finds it complete.
        own->Modified(own->AsEMRoot(), "SelectedChannels", BaseStore::mtUpdate);
    }

    // Declared first and therefore destroyed last: members are destroyed in reverse order, so the
    // framework outlasts the model references below.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IEMRoot> Root;
    // Does not own anything. It is valid while Root holds the experiment, and TearDown clears it
    // before Root is finalised.
    TSelExperiment* Experiment = nullptr;
    Intf<IAnlsAndSampleInfo> Info;
    Intf<IEMList> Samples;
    Intf<IEMList> Subsets;
    UiKit::TFrame* Owner = nullptr;
};

// Collects the type names with flags behind them: "*" for a channel property, T for shown in the
// table, S for shown in the selector. A channel type shown in both places reads "Name*TS,". The
// text is also the failure message, so a mismatch shows the whole list.
TEST_F(SampleSelection, TheModelHasTwoChannelsAndItsTypes) {
    EXPECT_EQ(Info->GetActiveChannelCount(), 2);
    EXPECT_EQ(Samples->GetCount(), 96);
    Intf<IPropertyTypeList> types = Info->GetAvailableSamplePropertyTypes();
    std::string names;
    for (int i = 0; i < types->GetCount(); ++i) {
        // Supports may give null for a type that is no sample property type; the flags below test
        // t first, so such a type is listed by its bare name.
        Intf<ISamplePropertyType> t = Rtl::Supports<ISamplePropertyType>(types->GetItems(i));
        names += types->GetItems(i)->GetName() + (t && t->GetIsChannelProperty() ? "*" : "") +
                 (t && t->GetShowInTable() ? "T" : "") + (t && t->GetShowInSelector() ? "S" : "") + ",";
    }
    EXPECT_NE(names.find("Replicate of"), std::string::npos) << names;
    EXPECT_NE(names.find("Target Name*"), std::string::npos) << names;
}


// ---- Selection-aware sources

TEST_F(SampleSelection, ThreeOfFiveSelectedItemsGiveThreeRowsAndASortKeepsThemOnTheirObjects) {
    // The list holds five samples and the selection decides which of them become rows. The source
    // needs the list, the selection and SetActive(true) before its row count means anything.
    auto* selection = Rtl::New<TSelectionList>(Owner);
    auto* source = Rtl::New<TSelectedEMListObjectSource>(Owner);
    Intf<IEMList> list = SampleListOf({0, 1, 2, 3, 4});
    source->SetEMList(list.get());
    source->SetSelection(selection);
    source->SetActive(true);
    // Sets the size before the flags: five X items for the five samples. Clearing them then gives
    // a known start, and with 0, 2 and 4 switched on the rows are those list indexes in list
    // order.
    selection->UpdateDimensions(5, 2);
    selection->UnselectAll(sdX);
    for (int i : {0, 2, 4}) selection->SetXItemSelected(i, true);
    ASSERT_EQ(source->GetRowCount(), 3);
    // Reads the rows back as sample positions, so a check speaks of samples rather than of indexes
    // that a sort changes.
    auto positions = [&] {
        std::vector<int> p;
        for (int r = 0; r < source->GetRowCount(); ++r)
            p.push_back(Rtl::As<IEMSamplePosition>(source->GetWorkObject(r))->GetPosition());
        return p;
    };
    // Row 0 is list index 0, row 1 is index 2 and row 2 is index 4. Hence index 2 maps to row 1,
    // the unselected index 1 maps to -1, and row 3 lies past the end and has no object.
    EXPECT_EQ(positions(), (std::vector<int>{0, 2, 4}));
    EXPECT_FALSE(source->GetWorkObject(3));
    EXPECT_EQ(source->RowIdxFromListIdx(2), 1);
    EXPECT_EQ(source->RowIdxFromListIdx(1), -1);

    // A sort reverses the rows; the same samples stay selected (not the same list indexes).
    Intf<IEMList> reversed = SampleListOf({4, 3, 2, 1, 0});
    // Moves the selection from index 2 to index 1 before the sort, leaving samples 0, 1 and 4
    // selected. That pattern is not symmetrical, so a sort that kept the indexes instead of the
    // samples would be noticed.
    selection->SetXItemSelected(2, false);
    selection->SetXItemSelected(1, true);
    source->SetSpecificOrder(reversed.get(), 1);
    EXPECT_EQ(positions(), (std::vector<int>{4, 1, 0}));
    // In the reversed list 4, 3, 2, 1, 0 the samples 4, 1 and 0 sit at indexes 0, 3 and 4, so the
    // flags must have moved there from 0, 1 and 4.
    EXPECT_EQ(selection->GetXItems(), (std::vector<bool>{true, false, false, true, true}));

    // Removing a selection moves the later ones down.
    source->removeSelection(0);
    EXPECT_EQ(selection->GetXItems(), (std::vector<bool>{false, false, true, true}));
}

TEST_F(SampleSelection, TwoChannelsWithAChannelPropertyGiveTwoRowsPerSampleFollowingTheChart) {
    // Two selections are in play. The chart's counts samples, here four, while the source keeps
    // one of its own that counts rows, here eight. The source carries changes from the chart's
    // list into its own.
    auto* chartSelection = Rtl::New<TSelectionList>(Owner);
    auto* source = Rtl::New<TAnlsInfoObjectSource>(Owner);
    // Both channels are selected before the source is connected, so its first layout already has
    // two rows for a sample.
    SelectChannels({0, 1});
    source->SetAnalysisAndSampleInfo(Info.get());
    source->SetSelectedSamples(SampleListOf({10, 11, 12, 13}).get());
    source->SetSelection(chartSelection);
    source->SetActive(true);
    EXPECT_TRUE(source->IsReady());
    chartSelection->UpdateDimensions(4, 2);
    // Sized and filled after the source is active, so the source has to follow a selection list
    // that changes under it.
    chartSelection->SelectAll(sdAll);
    // Two selected channels and a channel property among the table's types give two rows per
    // sample. Four samples then make eight rows, and a row's sample index is the row divided by
    // two: rows 4 and 5 are index 2, position 12, and row 7 is index 3, position 13.
    EXPECT_EQ(source->RowsPerSample(), 2);
    ASSERT_EQ(source->GetRowCount(), 8);
    for (int row : {4, 5})
        EXPECT_EQ(Rtl::As<IEMSamplePosition>(source->GetWorkObject(row))->GetPosition(), 12) << row;
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(source->GetWorkObject(7))->GetPosition(), 13);
    // The channel rows carry the channel's properties and its name.
    Intf<IProperty> target = source->PropertyFromCellCoords(5, source->IndexOfPropertyName("Target Name"));
    // Row 5 is 2 * 2 + 1: sample index 2, channel 1. The property found there must therefore carry
    // channel 1, and the calculated channel name must be "Dye 1".
    ASSERT_TRUE(target);
    EXPECT_EQ(Rtl::As<IChannelProperty>(target)->GetChannel(), 1);
    Rtl::Variant name;
    EXPECT_TRUE(source->GetCalcValue(5, "ChannelNameProperty", name));
    EXPECT_EQ(Rtl::VarToStr(name), "Dye 1");

    // Deselecting and selecting the third sample in the chart moves rows 4 and 5.
    ISelectionList* rows = source->GetSelectedSampleInfo();
    chartSelection->SetXItemSelected(2, false);
    // One cleared flag in the chart clears two row flags: index 2 covers rows 2 * 2 and 2 * 2 + 1.
    EXPECT_EQ(rows->GetXItems(), (std::vector<bool>{true, true, true, true, false, false, true, true}));
    chartSelection->SetXItemSelected(2, true);
    EXPECT_TRUE(rows->GetXItemSelected(4));
    EXPECT_TRUE(rows->GetXItemSelected(5));

    // Without a channel property among the columns each sample has one row.
    Type("Target Name")->SetShowInTable(false);
    // Lets the source digest the changed property type before the layout is read.
    Pump();
    EXPECT_EQ(source->RowsPerSample(), 1);
    // Selects everything again in the new layout, so the row count below does not depend on what
    // the change from eight rows to four left selected. With one row per sample, row 2 is position
    // 12.
    chartSelection->SelectAll(sdAll);
    EXPECT_EQ(source->GetRowCount(), 4);
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(source->GetWorkObject(2))->GetPosition(), 12);
}

// Changes to the model are gathered: the source posts a message to itself and refreshes when the
// main loop delivers it, however many properties changed in between.
TEST_F(SampleSelection, ABurstOfPropertyChangesGivesOneDeferredRefresh) {
    auto* selection = Rtl::New<TSelectionList>(Owner);
    auto* source = Rtl::New<TAnlsInfoObjectSource>(Owner);
    SelectChannels({0});
    source->SetAnalysisAndSampleInfo(Info.get());
    source->SetSelectedSamples(SampleListOf({0, 1, 2}).get());
    source->SetSelection(selection);
    source->SetActive(true);
    // Clears the messages that the setup itself caused. The log is attached afterwards, so it
    // counts nothing but the burst.
    Pump();
    TSourceLog log;
    source->AddNotifiee(&log);
    // Three changes in a row, and no content notice may reach the log yet. WM_SHELL_MSG1 waiting
    // is the visible sign that the refresh is pending.
    for (int p = 0; p < 3; ++p) Prop(p, "Notes")->SetAsString("burst " + std::to_string(p));
    EXPECT_TRUE(source->MessageTarget().Waiting(WM_SHELL_MSG1));
    EXPECT_EQ(log.Count(ViewKit::sckContent), 0) << "deferred";
    Pump();
    EXPECT_EQ(log.Count(ViewKit::sckContent), 1);
    // The log is a local variable while the source lives until TearDown, so it has to be detached
    // before this scope ends.
    source->RemoveNotifiee(&log);
}

struct TTypeHandlers {
    // Shared by the four handlers below and raised before a throw, so a handler that fails is
    // counted as well. A total of 2 after one notice thus means that both registered handlers were
    // reached.
    int Calls = 0;
    void Raise(ISamplePropertyType*, const std::string&, BaseStore::TModificationType) {
        ++Calls;
        throw EEMException("handler failed", 1000, BaseRuntime::NelkoES_Warning);
    }
    void Count(ISamplePropertyType*, const std::string&, BaseStore::TModificationType) { ++Calls; }
    void RaiseAll(IPropertyTypeList*, const std::string&, BaseStore::TModificationType) {
        ++Calls;
        throw EEMException("types handler failed", 1000, BaseRuntime::NelkoES_Warning);
    }
    void CountAll(IPropertyTypeList*, const std::string&, BaseStore::TModificationType) { ++Calls; }
};

// Covers two paths. A notice about a single type reaches the type handlers at once, while a notice
// about the whole sample information is queued as a record and reaches the types handlers through
// the main loop. On both paths an exception in one handler must not keep the next from running.
TEST_F(SampleSelection, ARaisingPropertyTypeHandlerIsReportedAndTheOthersStillRun) {
    auto* selection = Rtl::New<TSelectionList>(Owner);
    auto* source = Rtl::New<TAnlsInfoObjectSource>(Owner);
    source->SetAnalysisAndSampleInfo(Info.get());
    source->SetSelection(selection);
    TTypeHandlers h;
    // Removing a handler that was never added answers -1. The two additions answer with their
    // indexes 0 and 1, and the removal at the end of the test answers with the index the handler
    // had, 0.
    EXPECT_EQ(source->RemovePropertyTypeHandler(TPropertyTypeEvent::Bind<&TTypeHandlers::Count>(&h)), -1);
    EXPECT_EQ(source->AddPropertyTypeHandler(TPropertyTypeEvent::Bind<&TTypeHandlers::Raise>(&h)), 0);
    EXPECT_EQ(source->AddPropertyTypeHandler(TPropertyTypeEvent::Bind<&TTypeHandlers::Count>(&h)), 1);
    source->AddPropertyTypesHandler(TPropertyTypesEvent::Bind<&TTypeHandlers::RaiseAll>(&h));
    source->AddPropertyTypesHandler(TPropertyTypesEvent::Bind<&TTypeHandlers::CountAll>(&h));
    Intf<IEMRoot> info = Rtl::As<IEMRoot>(Info);
    // Clears earlier reports, so the error numbers looked up below come from the notices that
    // follow.
    Framework.Errors->Reports.clear();
    // The changed object is the type itself. Raise runs first and throws, Count runs after it, and
    // Calls is 2 without any pumping.
    info->Modified(Rtl::As<IEMRoot>(Type("Notes")).get(), "ShowInTable", BaseStore::mtUpdate);
    EXPECT_EQ(h.Calls, 2);
    // Here the object is the sample information itself and the kind is mtTemplateApplied. Calls
    // stays at 2 and one record waits; after Pump the two types handlers have added 2 more.
    info->Modified(info.get(), "", BaseStore::mtTemplateApplied);
    EXPECT_EQ(h.Calls, 2) << "the record waits for the main loop";
    EXPECT_EQ(source->PendingRecords(), 1u);
    Pump();
    EXPECT_EQ(h.Calls, 4);
    std::vector<std::uint32_t> numbers;
    for (auto& r : Framework.Errors->Reports) numbers.push_back(r.ErrorNo);
    // Searches for the two numbers instead of comparing the whole list, so further reports would
    // not disturb the test. Two handlers threw, one in each group, and both failures must have
    // left a trace.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 997u), numbers.end());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 998u), numbers.end());
    EXPECT_EQ(source->RemovePropertyTypeHandler(TPropertyTypeEvent::Bind<&TTypeHandlers::Raise>(&h)), 0);
}

// A queued record refers to a source that may be gone when the main loop gets to it. Deleting the
// source has to drop its records and its subscription to the selection list.
TEST_F(SampleSelection, ADestroyedSourceDropsTheRecordsThatWaitForIt) {
    auto* selection = Rtl::New<TSelectionList>(Owner);
    auto* source = Rtl::New<TAnlsInfoObjectSource>(Owner);
    source->SetAnalysisAndSampleInfo(Info.get());
    source->SetSelection(selection);
    TTypeHandlers h;
    source->AddPropertyTypesHandler(TPropertyTypesEvent::Bind<&TTypeHandlers::CountAll>(&h));
    // A notice without an object leaves no record. The count of 1 after the second call shows that
    // only the notice naming the information itself was queued.
    Rtl::As<IEMRoot>(Info)->Modified(nullptr, "", BaseStore::mtUpdate);
    Rtl::As<IEMRoot>(Info)->Modified(Rtl::As<IEMRoot>(Info).get(), "", BaseStore::mtTemplateApplied);
    EXPECT_EQ(source->PendingRecords(), 1u);
    // Deleted by hand while the record still waits. Pump then gives a leftover record the chance
    // to call the handler, and Calls at 0 proves that none was left.
    delete source;
    Pump();
    EXPECT_EQ(h.Calls, 0);
    EXPECT_EQ(selection->SubscriberCount(), 0);
}

// ---- Property frames

class TCountingEditor : public TPropertyEditor {
    TN_CLASS(TCountingEditor, TPropertyEditor)
public:
    using TPropertyEditor::TPropertyEditor;
    // Compared as differences or after a known start, since one call on the editor can lead to
    // several of these. RefreshControl still does the inherited work, whereas the other two
    // overrides only count.
    int Refreshes = 0, TypeChanges = 0, StatusUpdates = 0;
    void doUpdateEditorReadOnlyStatus(bool) override { ++StatusUpdates; }
    void RefreshControl() override {
        ++Refreshes;
        TPropertyEditor::RefreshControl();
    }

protected:
    void ChangedPropertyType(IPropertyType*) override { ++TypeChanges; }
};

// An editor laid out by its own constructor, as a designed frame is.
class TTallEditor : public TPropertyEditor {
    TN_CLASS(TTallEditor, TPropertyEditor)
public:
    // The height is set in the constructor's own body, after the base class is built. The desired
    // height is nevertheless 37, so the editor must take it after this constructor has run.
    explicit TTallEditor(Rtl::TComponent* owner = nullptr) : TPropertyEditor(owner) { SetHeight(37); }
};

// The desired height is a remembered value and not the current one: it is taken once from the
// client height when the editor is loaded and changes afterwards through SetDesiredHeight alone.
// Thus 80 leaves it at 37, and 50 replaces it.
TEST_F(SampleSelection, AnEditorsDesiredHeightIsItsClientHeightWhenLoaded) {
    auto* tall = Rtl::New<TTallEditor>(Owner);
    EXPECT_EQ(tall->ClientHeight(), 37);
    EXPECT_EQ(tall->GetDesiredHeight(), 37);
    // Resizing later leaves the desired height; setting it replaces it.
    tall->SetHeight(80);
    EXPECT_EQ(tall->GetDesiredHeight(), 37);
    tall->SetDesiredHeight(50);
    EXPECT_EQ(tall->GetDesiredHeight(), 50);
    // The plain editor's frame has no height.
    TPropertyEditor* plain = SampleEditorFactory()->CreatePropertyEditor(Owner, Type("Notes").get(), -1);
    EXPECT_EQ(plain->GetDesiredHeight(), 0);
}

// Properties can be added one by one, each with a refresh, or inside a Begin and End bracket with
// a single refresh at its end. The test also follows the read-only state and the type notice of
// the same editor, so the counters carry over from step to step.
TEST_F(SampleSelection, PropertyEditorsRefreshOncePerBracketAndShowReadOnlyFromAPropertyOrItsType) {
    auto* editor = Rtl::New<TCountingEditor>(Owner);
    // A null property is not stored but still causes one refresh, which is why the counter starts
    // at 1 below.
    editor->AddProperty(nullptr);
    EXPECT_EQ(editor->Refreshes, 1);
    EXPECT_TRUE(editor->Properties().empty());
    // The bracket holds back the refreshes of the three additions: the counter stays at 1 until
    // EndPropertyUpdate brings it to 2.
    editor->BeginPropertyUpdate();
    for (int p = 0; p < 3; ++p) editor->AddProperty(Prop(p, "Notes").get());
    EXPECT_EQ(editor->Refreshes, 1);
    editor->EndPropertyUpdate();
    EXPECT_EQ(editor->Refreshes, 2);
    EXPECT_EQ(editor->Properties().size(), 3u);
    // An End without a Begin refreshes once more, from 2 to 3, and leaves the bracket count at 0
    // instead of taking it below. The next bracket therefore works as usual.
    editor->EndPropertyUpdate();
    EXPECT_EQ(editor->Refreshes, 3);
    EXPECT_EQ(editor->PropertyUpdateCount(), 0);
    EXPECT_FALSE(editor->EffectiveReadOnly());
    // The type read-only makes the editor read-only.
    Type("Notes")->SetReadOnly(true);
    editor->RefreshControl();
    EXPECT_TRUE(editor->EffectiveReadOnly());
    Type("Notes")->SetReadOnly(false);
    editor->RefreshControl();
    EXPECT_FALSE(editor->EffectiveReadOnly());
    // A burst of "ReadOnly" notices of its properties gives one status update.
    const int updates = editor->StatusUpdates;
    for (int p = 0; p < 3; ++p)
        Rtl::As<IEMRoot>(Prop(p, "Notes"))->Modified(Rtl::As<IEMRoot>(Prop(p, "Notes")).get(), "ReadOnly", BaseStore::mtUpdate);
    // The notices have been sent but the status update is still waiting for the main loop; Pump
    // turns the three of them into one.
    EXPECT_EQ(editor->StatusUpdates, updates);
    Pump();
    EXPECT_EQ(editor->StatusUpdates, updates + 1);
    // Same type again: no change notice.
    editor->SetPropertyType(Type("Notes").get());
    editor->SetPropertyType(Type("Notes").get());
    // Two calls with the same type leave the counter at 1, so setting a type the editor already
    // has is not reported as a change.
    EXPECT_EQ(editor->TypeChanges, 1);
    // The base class cannot know a caption and raises instead. The text names the object's real
    // class, TCountingEditor, which tells whoever writes an editor where the override is needed.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { editor->GetCaption(); }),
              "Class TCountingEditor needs to override GetCaption and not call inherited.");
    auto* filter = Rtl::New<TPropertyFilter>(Owner);
    EXPECT_EQ(filter->GetSampleColor(3), clBtnFace);
}

// ---- Sample editor factory and columns

class TFlowA : public TSampleEditorWorkflow {
    TN_CLASS(TFlowA, TSampleEditorWorkflow)
public:
    using TSampleEditorWorkflow::TSampleEditorWorkflow;
    // Static, because the factory needs it for ordering before any workflow object exists. Lower
    // numbers come first; TFlowA and TFlowC share 10 so that the rule for equal priorities shows.
    static std::int32_t Priority() { return 10; }
};
class TFlowB : public TSampleEditorWorkflow {
    TN_CLASS(TFlowB, TSampleEditorWorkflow)
public:
    using TSampleEditorWorkflow::TSampleEditorWorkflow;
    static std::int32_t Priority() { return 5; }
};
class TFlowC : public TSampleEditorWorkflow {
    TN_CLASS(TFlowC, TSampleEditorWorkflow)
public:
    using TSampleEditorWorkflow::TSampleEditorWorkflow;
    static std::int32_t Priority() { return 10; }
};

// The factory is asked for through SampleEditorFactory() and is shared by the tests, so whatever
// is registered here has to be taken back here too.
TEST_F(SampleSelection, TheFactoryListsWorkflowsByPriorityAndSharesEntriesByTypeName) {
    ISampleEditorFactory* factory = SampleEditorFactory();
    for (TWorkflowClass c : {WorkflowClass<TFlowA>(), WorkflowClass<TFlowB>(), WorkflowClass<TFlowC>(),
                             WorkflowClass<TFlowA>()})
        factory->RegisterWorkflow(c);
    // Registered in the order A, B, C, A. B leads with 5. A is listed once, and behind C:
    // registering it again moved it to the end of those with priority 10 instead of adding a
    // second entry.
    Intf<IWorkflowsList> flows = factory->GetWorkflows();
    std::vector<std::string> names;
    for (int i = 0; i < flows->GetCount(); ++i) names.push_back(flows->GetItems(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"TFlowB", "TFlowC", "TFlowA"}));
    // One call is enough for TFlowA although it was registered twice. The count of 0 also shows
    // that no other workflow is left in the shared factory.
    for (TWorkflowClass c : {WorkflowClass<TFlowA>(), WorkflowClass<TFlowB>(), WorkflowClass<TFlowC>()})
        factory->UnregisterWorkflow(c);
    EXPECT_EQ(factory->GetWorkflows()->GetCount(), 0);

    // Two type objects of one name share an entry; the second registration replaces the classes.
    Intf<IPropertyType> first = Info->GetAvailableSamplePropertyTypes()->FindByName("Notes");
    // The same name from the schema instead of from the experiment's information. The ASSERT_NE
    // makes sure these are two objects; otherwise sharing an entry by name would prove nothing.
    Intf<IPropertyType> second = intDUDuvModelSvc::ExpModelSchema()->GetSampleProperties()->FindByName("Notes");
    ASSERT_TRUE(second);
    ASSERT_NE(first.get(), second.get());
    // A null class means that the kind has no class of its own. The entry exists with a column
    // class only, so HasPropertyEditorClass answers false while HasTableColumnClass answers true.
    const int index = factory->RegisterPropertyType(first.get(), nullptr, nullptr, UiKit::ComponentClass<TdxColorColumn>());
    EXPECT_EQ(factory->RegisterPropertyType(second.get(), nullptr, nullptr,
                                            UiKit::ComponentClass<TZDTreeListFloatColumn>()),
              index);
    EXPECT_FALSE(factory->HasPropertyEditorClass(first.get()));
    EXPECT_TRUE(factory->HasTableColumnClass(first.get()));
    // Default classes, and names numbered by one counter for every kind.
    TPropertyEditor* editor = factory->CreatePropertyEditor(Owner, first.get(), 1);
    // No filter class is registered, so the factory falls back to TPropertyFilter, as it does with
    // TPropertyEditor for the editor above. The column, in contrast, comes from the registered
    // class.
    TPropertyFilter* filter = factory->CreatePropertyFilter(Owner, first.get());
    UiKit::TUiComponent* column = factory->CreateTableColumn(Owner, second.get());
    EXPECT_EQ(editor->ClassName(), "TPropertyEditor");
    EXPECT_EQ(filter->ClassName(), "TPropertyFilter");
    // The float column of the second registration, not the colour column of the first: the later
    // call replaced the classes of the shared entry.
    ASSERT_TRUE(dynamic_cast<TZDTreeListFloatColumn*>(column));
    EXPECT_EQ(editor->Channel(), 1);
    EXPECT_EQ(editor->GetPropertyType().get(), first.get());
    // Reads the running number from the editor's name, since the counter's value depends on what
    // was created before. If the editor is number n, the filter and the column created next must
    // be n + 1 and n + 2.
    const int n = std::stoi(editor->Name().substr(std::string("TPropertyEditor").size()));
    EXPECT_EQ(filter->Name(), "TPropertyFilter" + std::to_string(n + 1));
    EXPECT_EQ(column->Name(), "TZDTreeListFloatColumn" + std::to_string(n + 2));
    // Columns have no default class, unlike editors and filters. A type without a registered
    // column gives null, and the caller has to check for it.
    EXPECT_FALSE(factory->CreateTableColumn(Owner, Type("Sample Name").get()));
    // An editor class that is no editor fails the cast.
    factory->RegisterPropertyType(first.get(), UiKit::ComponentClass<TPropertyFilter>(), nullptr, nullptr);
    // Registration accepted the filter class as an editor class; the mistake shows when an editor
    // is to be created from it.
    EXPECT_THROW(factory->CreatePropertyEditor(Owner, first.get(), -1), Rtl::EInvalidCast);
    // Removed through the first type object and checked through the second, since both lead to the
    // same entry.
    factory->UnregisterPropertyType(first.get());
    EXPECT_FALSE(factory->HasPropertyEditorClass(second.get()));
}

TEST_F(SampleSelection, GridColumnsFollowTheirPropertyTypes) {
    // Float: a negative value refused when negatives are off; an emptied cell stores "0".
    auto* fl = Rtl::New<TZDTreeListFloatColumn>(Owner);
    // Set on the column and not on an editor, because the column hands the setting on to the
    // in-place editors it creates. The check further down finds it on the created editor.
    fl->FloatInfo.AllowNegativeValue = false;
    struct TCase {
        Rtl::Variant Value;
        bool Accepted;
    };
    for (const TCase& c : {TCase{Rtl::Variant(-0.5), false}, TCase{Rtl::Variant(0.0), true}, TCase{Rtl::Variant(2.5), true}}) {
        bool accept = true;
        // Zero is accepted with negatives switched off, so the limit includes it; -0.5 is refused.
        // The flag goes in as true, and ValidateValue has to clear it for a refusal.
        fl->ValidateValue(c.Value, accept);
        EXPECT_EQ(accept, c.Accepted) << Rtl::VarToStr(c.Value);
    }
    std::string cell;
    // An emptied cell has two results: the returned value 0 and the text "0" written to the second
    // argument. Storing the empty text instead would leave a number column without a number.
    EXPECT_EQ(fl->EditorValue("", cell).AsInteger(), 0);
    EXPECT_EQ(cell, "0");
    UiKit::TTreeListColumn kitColumn;
    // Fills the grid's own column description. ekCustom tells the grid to call EditorFactory, and
    // that is called here by hand with a parent widget, as the grid would do it.
    fl->Setup(kitColumn);
    EXPECT_EQ(kitColumn.Editor, UiKit::ekCustom);
    QWidget parent;
    QWidget* floatEditor = kitColumn.EditorFactory(&parent);
    ASSERT_TRUE(floatEditor);
    // The factory returns a plain QWidget. FromWidget leads back to the control behind it, and the
    // cast then proves which editor class it is.
    auto* edit = dynamic_cast<TZDInPlaceFloatEdit*>(UiKit::TControl::FromWidget(floatEditor));
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->AllowNegativeValue);

    // Pick: every description, and a pick closes the list.
    auto* pick = Rtl::New<TEnumColumn>(Owner);
    Intf<IPropertyType> lineStyle = Info->GetAvailableSamplePropertyTypes()->FindByName("Line Style");
    ASSERT_TRUE(Rtl::Supports<IEnumPropertyType>(lineStyle));
    pick->SetPropertyType(lineStyle.get());
    // One entry for every value of the type, and a drop-down tall enough to show them without
    // scrolling.
    EXPECT_EQ(static_cast<int>(pick->Items.size()), Rtl::As<IEnumPropertyType>(lineStyle)->GetCount());
    EXPECT_EQ(pick->DropDownRows, static_cast<int>(pick->Items.size()));
    // A type that offers no list of values raises, and the message starts with the type's name.
    // Only the beginning is compared, since the rest names an implementing class.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { pick->SetPropertyType(Type("Notes").get()); }).find(
                  "Property type \"Notes\" (implemented by "),
              0u);
    // The items of the type set before are gone as well, so after the failure the column does not
    // offer choices of another type.
    EXPECT_TRUE(pick->Items.empty());

    // Integer spin: the type's bounds.
    auto* spin = Rtl::New<TIntegerPropertySpinColumn>(Owner);
    Intf<IPropertyType> width = Info->GetAvailableSamplePropertyTypes()->FindByName("Width");
    Intf<IIntegerPropertyType> bounds = Rtl::Supports<IIntegerPropertyType>(width);
    ASSERT_TRUE(bounds);
    spin->SetPropertyType(width.get());
    UiKit::TTreeListColumn spinColumn;
    spin->Setup(spinColumn);
    // The bounds are compared with what the type reports rather than with fixed numbers, so the
    // test holds if the model's limits for "Width" change.
    EXPECT_EQ(spinColumn.SpinMin, bounds->GetMinValue());
    EXPECT_EQ(spinColumn.SpinMax, bounds->GetMaxValue());

    // Colour: the swatch, texts that are neither a name nor a number show the background only.
    struct TColorCase {
        Rtl::Variant Value;
        bool HasColor;
        std::uint32_t Color;
    };
    // Colours are 0x00BBGGRR with red in the lowest byte. The name "clRed" and the number 255
    // therefore give the same colour, 0x0000FF, and the hexadecimal text "$00FF0000" gives
    // 0xFF0000, which is blue.
    for (const TColorCase& c : {TColorCase{Rtl::Variant(""), false, 0}, TColorCase{Rtl::Variant("no colour"), false, 0},
                                TColorCase{Rtl::Variant("clRed"), true, 0x0000FF}, TColorCase{Rtl::Variant("$00FF0000"), true, 0xFF0000},
                                TColorCase{Rtl::Variant(255), true, 255}}) {
        std::uint32_t color = 0;
        EXPECT_EQ(TdxColorColumn::ValueToColor(c.Value, color), c.HasColor) << Rtl::VarToStr(c.Value);
        // The colour is compared only when the function reported one; for a refused text the
        // return value alone counts.
        if (c.HasColor) {
            EXPECT_EQ(color, c.Color);
        }
    }
    // The rectangle is left, top, width, height. The swatch is the middle third, 45 / 3 = 15 wide
    // and starting at 10 + 15 = 25, with 2 pixels kept free above and below: top 20 + 2 = 22,
    // height 18 - 4 = 14.
    const UiKit::TRect swatch = TdxColorColumn::SwatchRect(UiKit::TRect{10, 20, 45, 18});
    EXPECT_EQ(swatch.Top, 22);
    EXPECT_EQ(swatch.Height, 14);
    EXPECT_EQ(swatch.Width, 15);
    EXPECT_EQ(swatch.Left, 25);
    auto* colorColumn = Rtl::New<TdxColorColumn>(Owner);
    EXPECT_EQ(colorColumn->Caption, "Color");
    EXPECT_EQ(colorColumn->Width, 45);
    auto* colorEdit = Rtl::New<TdxInplaceTreeListColorEdit>(Owner);
    // A click opens the popup, so Popup() is valid from here on. Picking a grid colour changes the
    // editor but leaves the popup open; CloseUp ends it.
    colorEdit->MouseClick();
    ASSERT_TRUE(colorEdit->Popup());
    EXPECT_EQ(colorEdit->Popup()->Widget()->width(), 300);
    EXPECT_EQ(colorEdit->Popup()->Widget()->height(), 300);
    colorEdit->Popup()->ClickGrid(5);
    EXPECT_EQ(colorEdit->Color(), TdxColorPopup::GridColors()[5]);
    // The text is compared with the model's own ColorToString, so what the editor shows has the
    // form in which the model writes a colour.
    EXPECT_EQ(colorEdit->ColorText(), impSampleProperties::ColorToString(static_cast<std::int32_t>(colorEdit->Color())));
    EXPECT_TRUE(colorEdit->DroppedDown());
    colorEdit->CloseUp();
    EXPECT_FALSE(colorEdit->DroppedDown());
}

// ---- Editor workflow

TEST_F(SampleSelection, TheWorkflowFindsCommonValuesAndRunsReplicateActionsInOneBatch) {
    // The workflow reads the selected samples from the source and not from the selection list
    // itself, so the source must be active and the selection sized and filled before the workflow
    // is asked for anything.
    auto* selection = Rtl::New<TSelectionList>(Owner);
    auto* source = Rtl::New<TAnlsInfoObjectSource>(Owner);
    SelectChannels({0});
    source->SetAnalysisAndSampleInfo(Info.get());
    source->SetSelectedSamples(SampleListOf({0, 1}).get());
    source->SetSelection(selection);
    source->SetActive(true);
    selection->UpdateDimensions(2, 1);
    selection->SelectAll(sdAll);
    auto* flow = Rtl::New<TSampleEditorWorkflow>(Owner);
    flow->SetAnalysisAndSampleInfo(Info.get());
    flow->SetAnalysisInfoObjectSource(source);

    struct TCase {
        std::string First, Second, Expected;
    };
    // "A" and "a" count as the same value and the first sample's spelling is returned. Differing
    // values give an empty text, which is how the workflow says that there is no common value.
    for (const TCase& c : {TCase{"A", "a", "A"}, TCase{"A", "B", ""}, TCase{"x", "x", "x"}}) {
        Prop(0, "Sample Name")->SetAsString(c.First);
        Prop(1, "Sample Name")->SetAsString(c.Second);
        EXPECT_EQ(flow->FindSingleUniqueSelectedValue("Sample Name"), c.Expected) << c.First << c.Second;
    }

    // The replicate actions need "Replicate of" among the source's properties and EditAll.
    flow->actlReplicates->UpdateActions();
    // The actions are switched on in three steps, and each needs UpdateActions to be evaluated
    // again. At first EditAll is off.
    EXPECT_FALSE(flow->actMakeReplicates->Enabled);
    flow->SetEditAll(true);
    flow->actlReplicates->UpdateActions();
    EXPECT_FALSE(flow->actMakeReplicates->Enabled) << "not among the table's columns";
    // The source now offers the properties beyond the table's visible columns. "Replicate of" is
    // thereby among them, and the second condition is met without adding a column.
    source->SetShowVisibleTableSamples(false);
    flow->actlReplicates->UpdateActions();
    EXPECT_TRUE(flow->actMakeReplicates->Enabled);
    EXPECT_TRUE(flow->actAutoReplicate->Enabled);
    EXPECT_TRUE(flow->actClearReplicates->Enabled);

    // The number of the sample that a sample is a replicate of, or -1 for none.
    auto replOf = [&](int p) { return Rtl::As<IGeneralReplicateProperty>(Prop(p, "Replicate of"))->GetReplOf(); };
    EXPECT_TRUE(flow->actMakeReplicates->Execute());
    // The first selected sample becomes the head of the group and refers to itself: both samples
    // answer 0. Clearing takes the reference away again and gives -1.
    EXPECT_EQ(replOf(0), 0);
    EXPECT_EQ(replOf(1), 0);
    EXPECT_TRUE(flow->actClearReplicates->Execute());
    EXPECT_EQ(replOf(1), -1);
    Prop(0, "Sample Name")->SetAsString("Same");
    Prop(1, "Sample Name")->SetAsString("Same");
    // Grouping by itself needs equal names, which the two lines above provide. Before that the
    // samples had no replicate reference, so the 0 below comes from this action.
    EXPECT_TRUE(flow->actAutoReplicate->Execute());
    EXPECT_EQ(replOf(1), 0);
    // Separates the workflow from the source before TearDown deletes both of them with Owner.
    flow->SetAnalysisInfoObjectSource(nullptr);
}

struct TBatchLog {
    // In the order of arrival, so that a check covers both that a batch was closed and that it was
    // closed after it was opened.
    std::vector<TBatchActionType> Actions;
    void OnArticle(BaseRuntime::IPubArticle* a) {
        // The handler receives general articles. One that is not a TBatchActionArticle is ignored,
        // and a failed Supports gives null and ends in the same way.
        Intf<BaseRuntime::IVodRoot> root = Rtl::Supports<BaseRuntime::IVodRoot>(a);
        if (auto* article = root ? dynamic_cast<TBatchActionArticle*>(root->GetObject()) : nullptr)
            Actions.push_back(article->GetActionType());
    }
};

// A visit runs between a batch begin and a batch end, with the source held in an update. If the
// visitor throws, these must still be closed, or listeners would wait for an end that never comes.
TEST_F(SampleSelection, AFailingVisitStillEndsTheBatchAndTheUpdates) {
    auto* selection = Rtl::New<TSelectionList>(Owner);
    auto* source = Rtl::New<TAnlsInfoObjectSource>(Owner);
    source->SetAnalysisAndSampleInfo(Info.get());
    source->SetSelectedSamples(SampleListOf({0, 1, 2}).get());
    source->SetSelection(selection);
    source->SetActive(true);
    selection->UpdateDimensions(3, 1);
    selection->SelectAll(sdAll);
    auto* flow = Rtl::New<TSampleEditorWorkflow>(Owner);
    flow->SetAnalysisInfoObjectSource(source);
    TBatchLog log;
    Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher();
    // Subscribed after the setup, so the log holds only what the visit publishes.
    publisher->Subscribe(AUT_EXPMODEL, ART_BATCH_ACTION, BaseRuntime::TArticleHandler::Bind<&TBatchLog::OnArticle>(&log));
    int visited = 0;
    EXPECT_THROW(flow->VisitSelectedSamples("Notes",
                                            [&](IProperty*) {
                                                ++visited;
                                                // Checked inside the visitor because Busy is true
                                                // during the visit and false again after it, even
                                                // when the visit fails.
                                                EXPECT_TRUE(flow->Busy());
                                                throw EEMException("visit failed", 1000, BaseRuntime::NelkoES_Warning);
                                            }),
                 EEMException);
    // Three samples are selected but the first failure ends the visit, so the remaining two are
    // not visited.
    EXPECT_EQ(visited, 1);
    // The exception reached the caller, and still the end was published, exactly once and after
    // the begin. The source's update and the Busy flag are closed in the same way.
    EXPECT_EQ(log.Actions, (std::vector<TBatchActionType>{baBegin, baEnd}));
    EXPECT_FALSE(source->IsUpdating());
    EXPECT_FALSE(flow->Busy());
    // The same method and object as in Subscribe identify the subscription. The log is a local
    // variable and must be off the list before it goes.
    publisher->Unsubscribe(AUT_EXPMODEL, ART_BATCH_ACTION, BaseRuntime::TArticleHandler::Bind<&TBatchLog::OnArticle>(&log));
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { flow->GetFilterPropertyType(); }),
              "Class TSampleEditorWorkflow needs to implement GetFilterPropertyType and not call inherited.");
}


// ---- Sample selector

// The plate drawing of the tests: a set of chosen positions.
class TTestSelector : public TfrmSampleSelector {
    // Takes the place of a drawn plate. The selector decides which positions are selected and
    // tells it through SetSampleSelected; the set records the outcome for the tests to compare.
    TN_CLASS(TTestSelector, TfrmSampleSelector)
public:
    using TfrmSampleSelector::TfrmSampleSelector;
    std::set<int> Chosen;
    // Counts calls of SubsetsChanged. The test asks for at least one after pumping and does not
    // fix how many notices a deletion causes.
    int SubsetNotices = 0;
    bool SampleSelected(int position) override { return Chosen.count(position) > 0; }
    void SetSampleSelected(int position, bool selected) override {
        if (selected)
            Chosen.insert(position);
        else
            Chosen.erase(position);
    }
    void SubsetsChanged() override { ++SubsetNotices; }
};

// Adds subset lists to the base fixture. The lists are made apart from the experiment's own
// Subsets, so a test can delete and exchange them freely.
class SampleSelector : public SampleSelection {
protected:
    // A subset list of the experiment's samples: the default subset and named ones of those positions.
    Intf<IEMList> NewSubsets(const std::vector<std::vector<int>>& subsets) {
        Intf<IEMList> list = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
        auto* subsetList = Rtl::As<ISampleSubsetList>(list).get();
        // The default subset comes first and takes index 0. The named subsets follow in order, so
        // "Set 1" has index 1 and the n-th vector is reached with SetActiveSubsetIndex(n).
        subsetList->CreateDefaultSubset(Rtl::As<ISampleList>(Samples).get(), "");
        int n = 0;
        for (const auto& positions : subsets) {
            Intf<ISampleSubset> s = subsetList->AddNewItem("Set " + std::to_string(++n), true, false, false);
            for (int p : positions) s->AddSample(p, false);
        }
        return list;
    }
    // The working samples as positions in their current order. They are the samples of the active
    // subset after the filter, and their indexes are those of the selection list.
    std::vector<int> WorkingPositions(TfrmSampleSelector* selector) {
        std::vector<int> p;
        for (int i = 0; i < selector->WorkingSamples()->GetCount(); ++i)
            p.push_back(Rtl::As<IEMSamplePosition>(selector->WorkingSamples()->GetItems(i))->GetPosition());
        return p;
    }
};

TEST_F(SampleSelector, TheActiveSubsetFollowsDeletionsAndShorterLists) {
    auto* selector = Rtl::New<TTestSelector>(Owner);
    Intf<IEMList> subsets = NewSubsets({{1, 2}, {3}});
    selector->Initialize(subsets.get(), Samples.get(), nullptr);
    // Initialize makes no subset active; -1 stands for none. Working samples appear when
    // SetActiveSubsetIndex is called.
    EXPECT_EQ(selector->ActiveSubsetIndex(), -1);
    selector->SetActiveSubsetIndex(2);
    EXPECT_EQ(WorkingPositions(selector), (std::vector<int>{3}));
    // Deleting the active subset that is not the first makes the first one active.
    subsets->Delete(2, true);
    // Index 2 was deleted, and the selector falls back to the default subset at index 0, which the
    // list still has.
    EXPECT_EQ(selector->ActiveSubsetIndex(), 0);
    Pump();
    EXPECT_GE(selector->SubsetNotices, 1);
    // Deleting the first while it is active leaves none (the model keeps its default subset: the notice alone).
    Rtl::As<IEMRoot>(subsets)->Modified(subsets->GetItems(0).get(), "Items", BaseStore::mtDelete);
    EXPECT_EQ(selector->ActiveSubsetIndex(), -1);

    struct TCase {
        int Active;
        std::vector<std::vector<int>> Next;
        int Expected;
    };
    // A shorter list pulls the active index down to its last entry. With 2 active, three named
    // subsets keep 2; one named subset leaves indexes 0 and 1 and gives 1; no named one leaves the
    // default alone and gives 0.
    for (const TCase& c : {TCase{2, {{1}, {2}, {4}}, 2}, TCase{2, {{1}}, 1}, TCase{1, {}, 0}}) {
        Intf<IEMList> first = NewSubsets({{1}, {2}});
        selector->SetSubsets(first.get());
        selector->SetActiveSubsetIndex(c.Active);
        Intf<IEMList> next = NewSubsets(c.Next);
        selector->SetSubsets(next.get());
        EXPECT_EQ(selector->ActiveSubsetIndex(), c.Expected) << c.Next.size();
    }
    // Made without CreateDefaultSubset, unlike NewSubsets, so it really has no entry. There is
    // nothing to fall back to, and the active index becomes -1.
    Intf<IEMList> empty = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
    selector->SetSubsets(empty.get());
    EXPECT_EQ(selector->ActiveSubsetIndex(), -1);

    selector->SetShowAnalysisSubsets(false);
    selector->SetShowReportSubsets(false);
    selector->SetSubsets(subsets.get());
    Rtl::TOwned<Rtl::TStringList> names(Rtl::NewOwned<Rtl::TStringList>());
    selector->AssignSubsetToStrings(names.get());
    // With both kinds hidden no name is left, the default subset included. Switching the analysis
    // subsets back on brings names again into the same string list.
    EXPECT_EQ(names->Count(), 0);
    selector->SetShowAnalysisSubsets(true);
    selector->AssignSubsetToStrings(names.get());
    EXPECT_GE(names->Count(), 1);
}

// The selection list is indexed like the working samples. Each insert or delete in the subset
// therefore has to shift the flags behind it, or a deselection would land on a neighbouring
// sample.
TEST_F(SampleSelector, WorkingSamplesMoveTheSelectionFlagsAndKeepDeselectionsThroughARefresh) {
    auto* selector = Rtl::New<TTestSelector>(Owner);
    auto* selection = Rtl::New<TSelectionList>(Owner);
    Intf<IEMList> subsets = NewSubsets({{0, 2, 4, 6, 8}});
    selector->Initialize(subsets.get(), Samples.get(), nullptr);
    selector->SetSelectionList(selection);
    selector->SetActiveSubsetIndex(1);
    ASSERT_EQ(WorkingPositions(selector), (std::vector<int>{0, 2, 4, 6, 8}));
    selection->UpdateDimensions(5, 2);
    selection->SelectAll(sdAll);
    // Index 1 is position 2 and index 3 is position 6. These two deselected samples are followed
    // through the steps below.
    selection->SetXItemSelected(1, false);
    selection->SetXItemSelected(3, false);

    // An insert at index 2 moves flags 2 to 4 up and selects X item 2.
    Intf<IEMList> members = Rtl::As<IEMList>(selector->WorkingSubset()->GetSampleList());
    // Position 3 comes in at index 2, though it would not need to be sorted there. The flags true,
    // false, true, false, true become true, false, true, true, false, true: the new one is
    // selected, and position 6 is now index 4.
    members->Insert(2, Samples->GetItems(Rtl::As<ISamplePosList>(Samples)->IndexOfPosition(3)).get());
    EXPECT_EQ(WorkingPositions(selector), (std::vector<int>{0, 2, 3, 4, 6, 8}));
    EXPECT_EQ(selection->GetXItems(), (std::vector<bool>{true, false, true, true, false, true}));
    // A delete moves them down again.
    selector->WorkingSubset()->RemoveSample(0);
    // Position 0 had index 0, so the other flags move down by one: position 2 is deselected at
    // index 0 and position 6 at index 3.
    EXPECT_EQ(selection->GetXItems(), (std::vector<bool>{false, true, true, false, true}));

    // A refresh keeps the chart's deselected samples deselected, by position (2 and 6).
    EXPECT_EQ(WorkingPositions(selector), (std::vector<int>{2, 3, 4, 6, 8}));
    Intf<IEMRoot> working = Rtl::As<IEMRoot>(selector->WorkingSubset()->GetSampleList());
    // A refresh reads the working samples anew, so indexes alone could not tell which ones were
    // deselected. The flags come back unchanged because the selector matches them by position.
    working->Modified(working.get(), "", BaseStore::mtRefresh);
    EXPECT_EQ(WorkingPositions(selector), (std::vector<int>{2, 3, 4, 6, 8}));
    EXPECT_EQ(selection->GetXItems(), (std::vector<bool>{false, true, true, false, true}));

    // A sample inserted beyond the working samples' end is appended.
    selector->WorkingSamples()->Clear(false, false);
    // The working list was emptied behind the subset's back while the subset still has its five
    // samples. The new sample's index there is beyond the empty list's end, so it is appended and
    // becomes the only working sample.
    selector->WorkingSubset()->AddSample(10, true);
    EXPECT_EQ(WorkingPositions(selector), (std::vector<int>{10}));

    // A notice about a sample outside the working subset is reported (1321) and changes nothing.
    Framework.Errors->Reports.clear();
    Intf<IEMRoot> outside = Samples->GetItems(Rtl::As<ISamplePosList>(Samples)->IndexOfPosition(50));
    // Calls the handler directly with a sample the subset does not hold. It must neither throw nor
    // insert the sample, but report the inconsistency and leave the working samples alone.
    selector->handleWorkingSamplesChanged(nullptr, outside.get(), "", BaseStore::mtInsert);
    ASSERT_EQ(Framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 1321u);
    EXPECT_NE(Framework.Errors->Reports[0].Message.find(" is not found in the working subset"), std::string::npos);
    EXPECT_EQ(WorkingPositions(selector), (std::vector<int>{10}));
}

TEST_F(SampleSelector, TheFilterSelectsSamplesAndTheRebuildKeepsTheSelection) {
    class TOddFilter : public TfrmSampleSelectorFilter {
    public:
        using TfrmSampleSelectorFilter::TfrmSampleSelectorFilter;
        // The two overrides apply the same rule to different inputs: this one gets the sample and
        // decides about the working samples, the other gets a position when the selection is set.
        // They have to agree, or the plate and the working samples would differ.
        bool IsSampleSelected(IEMRoot* sample) override {
            return Rtl::Supports<IEMSamplePosition>(sample)->GetPosition() % 2 == 1;
        }
        bool FilterIncludesSample(TBaseFilterValue*, int position) override { return position % 2 == 1; }
    };
    auto* selector = Rtl::New<TTestSelector>(Owner);
    auto* filter = new TOddFilter(Owner);
    Intf<IEMList> subsets = NewSubsets({{1, 2, 3, 4, 5}});
    selector->Initialize(subsets.get(), Samples.get(), nullptr);
    selector->SetSelectionFilter(filter);
    selector->SetActiveSubsetIndex(1);
    // Of the subset 1 to 5 the odd positions pass. The filter was set before the subset became
    // active, so the first working list is already filtered.
    EXPECT_EQ(WorkingPositions(selector), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(selector->GetSampleColor(1), clNone);
    // The notice is what makes the selector set the selected positions; until then Chosen is
    // empty. The working samples are rebuilt and must still be the same three.
    filter->NotifyFilterChange(nullptr);
    EXPECT_EQ(selector->Chosen, (std::set<int>{1, 3, 5}));
    EXPECT_EQ(WorkingPositions(selector), (std::vector<int>{1, 3, 5}));
    // The base value has no state of its own to report. A filter value without an override fails
    // with an assertion that names the class and the method.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([] {
                  TBaseFilterValue value(nullptr);
                  value.GetChecked();
              }).find("TBaseFilterValue must override GetChecked"),
              0u);
    // The filter goes before the selector here. The selector has to notice it and clear its
    // pointer, or it would later ask a deleted filter.
    delete filter;
    EXPECT_EQ(selector->SelectionFilter(), nullptr);
}

// ---- Selector editor

class SampleSelectorEditor : public SampleSelection {
protected:
    // The run reads the channel count while the base SetUp creates the experiment, so 3 must be
    // set before and can be taken back right after. An ASSERT that fails in the base returns from
    // the base alone, and the count is restored even then.
    void SetUp() override {
        TSelRun::Channels = 3;
        SampleSelection::SetUp();
        TSelRun::Channels = 2;
    }
};

// Channels 0 and 2 of three are selected, so channel numbers and box indexes differ and a mix-up
// of the two would show.
TEST_F(SampleSelectorEditor, ChannelBoxesHoldEveryVisibleTypeWithTheFilterEditorFirst) {
    ISampleEditorFactory* factory = SampleEditorFactory();
    Intf<IPropertyType> name = Type("Sample Name");
    // Replaces the editor class for "Sample Name" in the shared factory, so that refreshes of this
    // editor can be counted below. It is taken back at the end of the test.
    factory->RegisterPropertyType(name.get(), UiKit::ComponentClass<TCountingEditor>(), nullptr, nullptr);
    SelectChannels({0, 2});
    // Names the type whose editor goes first in each box, although the other types would otherwise
    // come before it.
    Info->SetVisibleSelectorFilter("Notes");
    auto* editor = Rtl::New<TfrmSampleSelectorEditor>(Owner);
    editor->SetAnalysisAndSampleInfo(Info.get());
    // The component's name carries the channel number, so the second box is gbChannelHeader2. Its
    // caption is the channel's name, "Dye 2".
    auto* box0 = dynamic_cast<TChannelContainer*>(editor->FindComponent("gbChannelHeader0"));
    auto* box2 = dynamic_cast<TChannelContainer*>(editor->FindComponent("gbChannelHeader2"));
    ASSERT_TRUE(box0);
    ASSERT_TRUE(box2);
    EXPECT_EQ(box2->GroupBox->Caption(), "Dye 2");
    // Two channels with three types each. The editors are listed box by box, so indexes 0 to 2
    // belong to channel 0 and 3 to 5 to channel 2.
    ASSERT_EQ(editor->Editors().size(), 6u);
    std::vector<std::string> types;
    for (auto* e : editor->Editors()) types.push_back(e->GetPropertyType()->GetName() + "@" + std::to_string(e->Channel()));
    EXPECT_EQ(types, (std::vector<std::string>{"Notes@0", "Sample Name@0", "Target Name@0", "Notes@2", "Sample Name@2",
                                               "Target Name@2"}));
    EXPECT_EQ(editor->Editors()[3]->Parent(), box2->GroupBox);

    editor->SetSelectedSamples(SampleListOf({4, 5}).get());
    // The editors are filled through the main loop; before this call they need not know the new
    // samples.
    Pump();
    // Each editor holds one property per selected sample, two here, and so shows and changes both
    // samples together.
    for (auto* e : editor->Editors()) EXPECT_EQ(e->Properties().size(), 2u);
    auto* counting = dynamic_cast<TCountingEditor*>(editor->Editors()[1]);
    ASSERT_TRUE(counting);
    // Taken as a base because building and filling the editors already refreshed this one. The
    // second call with the same value of EditAll must not add a refresh.
    const int before = counting->Refreshes;
    editor->SetEditAll(true);
    editor->SetEditAll(true);
    EXPECT_EQ(counting->Refreshes, before + 1);
    // Clearing the samples keeps what the editors hold.
    editor->SetSelectedSamples(nullptr);
    Pump();
    EXPECT_EQ(editor->Editors()[0]->Properties().size(), 2u);

    // One channel: no boxes, the editors on the frame.
    SelectChannels({1});
    // Builds the editors anew at once instead of waiting for a notice. With a single channel the
    // boxes disappear, three editors stand directly on the frame, and they still carry the channel
    // number 1.
    editor->rebuildFields();
    EXPECT_EQ(editor->FindComponent("gbChannelHeader0"), nullptr);
    ASSERT_EQ(editor->Editors().size(), 3u);
    EXPECT_EQ(editor->Editors()[0]->Parent(), editor);
    EXPECT_EQ(editor->Editors()[2]->Channel(), 1);
    // The factory outlives the test, so later tests would otherwise get the counting editor.
    factory->UnregisterPropertyType(name.get());
}

// ---- Table brokers

class TErrRow : public TEMNamedObject, public IEMSampleErrorView {
    TN_CLASS(TErrRow, TEMNamedObject, IEMSampleErrorView)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    // Set by the test before the row is added; the broker asks for it through GetHasError when it
    // styles a cell.
    bool Error = false;
    bool GetHasError() override { return Error; }
};

// A grid whose one calculated column shows each row's name.
class TNameBroker : public TDxSampleAwareTblBroker {
    TN_CLASS(TNameBroker, TDxSampleAwareTblBroker)
public:
    using TDxSampleAwareTblBroker::TDxSampleAwareTblBroker;
    // Setting handled tells the broker that the value is final. A row whose object has no name
    // interface gives an empty text rather than an error.
    void GetCalculatedValue(int row, int, Rtl::Variant& value, bool& handled) override {
        Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(GetObjectList()->GetWorkObject(row));
        value = Rtl::Variant(named ? named->GetName() : std::string());
        handled = true;
    }
};

// The title line is put together from the experiment's name and the names of the selected
// channels. The wording changes with their number: a list with plural, one name with singular, and
// a sentence of its own for none.
TEST_F(SampleSelection, HeaderLinesNameTheExperimentAndItsActiveFilters) {
    auto* tree = Rtl::New<UiKit::TTreeList>(Owner);
    auto* source = Rtl::New<TAnlsInfoObjectSource>(Owner);
    auto* broker = Rtl::New<TDxSampleTblBroker>(Owner);
    broker->SetObjectSource(source);
    broker->SetTreeList(tree);
    struct TCase {
        std::vector<int> Channels;
        std::string Line;
    };
    for (const TCase& c : {TCase{{0, 1}, "Experiment: Run 7  Active filters: Dye 0, Dye 1"},
                           TCase{{1}, "Experiment: Run 7  Active filter: Dye 1"},
                           TCase{{}, "Experiment: Run 7  No active filters."}}) {
        SelectChannels(c.Channels);
        // The experiment is given again for each case and the header is updated explicitly, after
        // the channels have changed.
        broker->SetExpData(static_cast<IExperimentDataSource*>(Experiment));
        broker->UpdateHeaderData();
        ASSERT_EQ(tree->TitleLines().size(), 1u);
        EXPECT_EQ(tree->TitleLines()[0], c.Line);
    }
    auto* plain = Rtl::New<TSelectedEMListObjectSource>(Owner);
    // This broker needs the channels and sample information behind its rows. A source without that
    // interface is refused at once with a message, instead of failing later while the grid is
    // filled.
    EXPECT_EQ(TnTest::MessageOf<ViewKit::EQblTableBroker>([&] { broker->SetObjectSource(plain); }),
              "The object source being assigned to TDxSampleTblBroker must support the IAnlsInfoObjectSource "
              "interface but does not.");
}

TEST_F(SampleSelection, ACalculatedColumnSortsBothWaysAndTheSelectionStaysOnItsObjects) {
    Intf<IEMList> list = Rtl::Supports<IEMList>(Service->CreateObject("EMList", nullptr, ""));
    std::vector<Intf<TErrRow>> rows;
    for (const char* name : {"b", "A", "c", "D", "e"}) {
        Intf<TErrRow> row(Rtl::New<TErrRow>());
        row->SetName(name);
        // Marks the row "c". It is in the middle before and after the sort into ascending order,
        // at index 2 both times, where its red text is looked for.
        row->Error = std::string(name) == "c";
        list->Add(row->AsEMRoot(), false);
        rows.push_back(row);
    }
    auto* source = Rtl::New<TEMListObjectSource>(Owner);
    source->SetEMList(list.get());
    source->SetActive(true);
    auto* tree = Rtl::New<UiKit::TTreeList>(Owner);
    auto* selection = Rtl::New<TSelectionList>(Owner);
    selection->UpdateDimensions(5, 1);
    selection->UnselectAll(sdX);
    auto* broker = Rtl::New<TNameBroker>(Owner);
    // An entry without "=" is a calculated column, so its text comes from GetCalculatedValue and
    // the sort has to work on calculated texts.
    broker->Columns = {"Name"};
    broker->SetObjectSource(source);
    broker->SetTreeList(tree);
    broker->SetSelection(selection);
    broker->SetAllowColumnSorting(true);
    broker->Refresh();
    auto texts = [&] {
        std::vector<std::string> t;
        for (int r = 0; r < tree->NodeCount(); ++r) t.push_back(tree->CellText(r, 0));
        return t;
    };
    ASSERT_EQ(texts(), (std::vector<std::string>{"b", "A", "c", "D", "e"}));
    // Red error rows.
    EXPECT_EQ(tree->CellStyle(2, 0).FontColor, 0xFFFF0000u);
    EXPECT_NE(tree->CellStyle(1, 0).FontColor, 0xFFFF0000u);

    selection->SetXItemSelected(1, true); // A
    selection->SetXItemSelected(4, true); // e
    EXPECT_TRUE(tree->RowSelected(1));
    // The first click's direction is not fixed here; the test demands that the second click gives
    // the exact reverse. The second order is A, b, c, D, e, so case is ignored: a plain comparison
    // of characters would put D before b.
    tree->ClickHeader(0);
    const std::vector<std::string> first = texts();
    tree->ClickHeader(0);
    const std::vector<std::string> second = texts();
    EXPECT_EQ(broker->SortColumn(), 0);
    std::vector<std::string> reversed(first.rbegin(), first.rend());
    EXPECT_EQ(second, reversed);
    EXPECT_EQ(second, (std::vector<std::string>{"A", "b", "c", "D", "e"}));
    // The selection stays on A and e.
    EXPECT_EQ(selection->GetXItems(), (std::vector<bool>{true, false, false, false, true}));
    // The sample named A moved from row 1 to row 0, and e is at row 4 as before. The grid's rows
    // follow the flags of the selection list, which were moved with the objects.
    EXPECT_TRUE(tree->RowSelected(0));
    EXPECT_TRUE(tree->RowSelected(4));
    // A later change keeps the order.
    source->Refresh();
    EXPECT_EQ(texts(), second);
    EXPECT_EQ(tree->CellStyle(2, 0).FontColor, 0xFFFF0000u) << "the error row moved with its object";
}

// Loaded looks for the first column whose caption contains "name" in any case and makes the side
// panel just wide enough for the columns up to it.
TEST_F(SampleSelection, TheSidePanelTakesTheWidthUpToTheNameColumn) {
    auto* frame = Rtl::New<UiKit::TPanel>(Owner);
    frame->SetBounds(0, 0, 600, 300);
    auto* panel = Rtl::New<UiKit::TPanel>(Owner);
    panel->SetParent(frame);
    panel->SetAlign(UiKit::alLeft);
    // The starting width. The tree fills the panel, so widening the panel is the way to widen the
    // tree.
    panel->SetWidth(100);
    auto* tree = Rtl::New<UiKit::TTreeList>(Owner);
    tree->SetParent(panel);
    tree->SetAlign(UiKit::alClient);
    auto* broker = Rtl::New<TDxSampleAwareTblBroker>(Owner);
    broker->SetTreeList(tree);
    // Each call starts from an empty grid with columns 60 wide, so the two cases differ in nothing
    // but a caption.
    auto addColumns = [&](const std::vector<std::string>& captions) {
        tree->ClearColumns();
        for (const auto& c : captions) {
            UiKit::TTreeListColumn column;
            column.Caption = c;
            column.Width = 60;
            tree->AddColumn(column);
        }
    };
    addColumns({"Pos", "Color", "Notes"});
    broker->Loaded();
    EXPECT_EQ(panel->Width(), 100) << "no column caption holds NAME";
    addColumns({"Pos", "Sample name", "Notes"});
    // Worked out before Loaded changes the widths. The tree needs its frame plus columns 0 and 1,
    // which are 60 + 60; the panel grows by what the tree's present width lacks.
    const int expected = 100 + (tree->Width() - tree->ClientWidth() + tree->ColumnWidth(0) + tree->ColumnWidth(1)) -
                         tree->Width();
    broker->Loaded();
    EXPECT_EQ(panel->Width(), expected);
}


class SampleEditorGrid : public SampleSelection {
protected:
    // Registers the colour column before the broker builds its columns, for the broker takes the
    // column classes from the factory. Both channels are in use, so the grid starts with two rows
    // for each of the four samples.
    void SetUp() override {
        SampleSelection::SetUp();
        SampleEditorFactory()->RegisterPropertyType(Type("Color").get(), nullptr, nullptr,
                                                    UiKit::ComponentClass<TdxColorColumn>());
        Chart = Rtl::New<TSelectionList>(Owner);
        Source = Rtl::New<TAnlsInfoObjectSource>(Owner);
        Source->SetAnalysisAndSampleInfo(Info.get());
        Source->SetSelectedSamples(SampleListOf({0, 1, 2, 3}).get());
        Source->SetSelection(Chart);
        Source->SetActive(true);
        Tree = Rtl::New<UiKit::TTreeList>(Owner);
        Broker = Rtl::New<TSampleEditorTableBroker>(Owner);
        Broker->SetTreeList(Tree);
        Broker->SetObjectSource(Source);
        // The broker gets the source's row selection and not Chart: Chart has four items for the
        // samples, while the grid has eight rows.
        Broker->SetSelection(Source->GetSelectedSampleInfo());
        // Sized and filled at the end, when source and grid are connected, so the selection
        // reaches the rows through both of them.
        Chart->UpdateDimensions(4, 2);
        Chart->SelectAll(sdAll);
    }
    // The type is looked up through Info, so the registration has to be removed before the base
    // class releases the model.
    void TearDown() override {
        SampleEditorFactory()->UnregisterPropertyType(Type("Color").get());
        SampleSelection::TearDown();
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> c;
        for (int i = 0; i < Tree->ColumnCount(); ++i) c.push_back(Tree->Column(i).Caption);
        return c;
    }
    // Looks the column up by caption each time, since indexes change whenever a type is shown,
    // hidden or reordered. The answer is -1 for a caption the grid does not have.
    int ColumnOf(const std::string& caption) {
        auto c = Captions();
        auto it = std::find(c.begin(), c.end(), caption);
        return it == c.end() ? -1 : static_cast<int>(it - c.begin());
    }
    TSelectionList* Chart = nullptr;
    TAnlsInfoObjectSource* Source = nullptr;
    UiKit::TTreeList* Tree = nullptr;
    TSampleEditorTableBroker* Broker = nullptr;
};

TEST_F(SampleEditorGrid, ColumnsFollowTheTableTypesWithTheChannelNameColumnAtOne) {
    ASSERT_EQ(Source->RowsPerSample(), 2);
    EXPECT_EQ(Tree->NodeCount(), 8);
    ASSERT_GE(Tree->ColumnCount(), 3);
    EXPECT_EQ(Tree->Column(1).Caption, "Filter combination");
    EXPECT_TRUE(Tree->Column(1).ReadOnly);
    // Row 3 is sample index 1, channel 1, hence "Dye 1" in the channel-name column.
    EXPECT_EQ(Tree->CellText(3, 1), "Dye 1");
    // A column's component is named "tlc" followed by the type's name without blanks, as with
    // tlcLineStyle for "Line Style".
    EXPECT_TRUE(dynamic_cast<TdxColorColumn*>(Broker->ColumnComponent("tlcColor")));
    EXPECT_NE(ColumnOf("Sample Name"), -1);
    EXPECT_EQ(ColumnOf("Notes"), -1);

    // A type switched on gets its column at its table order; switched off it loses it.
    Type("Notes")->SetShowInTable(true);
    Pump();
    Intf<IPropertyTypeList> shown = Info->VisibleTableSamplePropertyTypes();
    // The place among the visible types. The channel-name column occupies index 1 and pushes the
    // later ones along: a type of order 0 stays at 0, one of order 3 is found at 4.
    const int order = shown->IndexOfName("Notes");
    ASSERT_GE(order, 0);
    EXPECT_EQ(ColumnOf("Notes"), order + (order >= 1 ? 1 : 0)) << ::testing::PrintToString(Captions());
    Type("Notes")->SetShowInTable(false);
    Pump();
    EXPECT_EQ(ColumnOf("Notes"), -1);

    // A new table order moves the column (before the colour, whose order is higher).
    ASSERT_GT(ColumnOf("Sample Name"), ColumnOf("Color"));
    Type("Sample Name")->SetTableOrder(0);
    Pump();
    EXPECT_LT(ColumnOf("Sample Name"), ColumnOf("Color")) << ::testing::PrintToString(Captions());
    // The move goes around the channel-name column, which belongs to no property type and keeps
    // index 1.
    EXPECT_EQ(ColumnOf("Filter combination"), 1);

    // A caption as wide as its column gives the header two rows.
    for (int i = 0; i < Tree->ColumnCount(); ++i) Tree->SetColumnWidth(i, 400);
    EXPECT_EQ(Broker->checkHeaderRowCount(), 1);
    // Twenty pixels are less than the caption "Filter combination" needs, and one such column is
    // enough to give the whole header a second row.
    Tree->SetColumnWidth(1, 20);
    EXPECT_EQ(Broker->checkHeaderRowCount(), 2);
    Tree->SetColumnWidth(1, 400);
    EXPECT_EQ(Broker->checkHeaderRowCount(), 1);

    // One channel: one row per sample and no channel-name column.
    SelectChannels({0});
    Pump();
    // Fewer rows per sample change the layout, so everything is selected again before the four
    // rows are counted.
    Chart->SelectAll(sdAll);
    EXPECT_EQ(Source->RowsPerSample(), 1);
    EXPECT_EQ(ColumnOf("Filter combination"), -1);
    EXPECT_EQ(Tree->NodeCount(), 4);
}

// A cell can be read-only for three reasons: the whole grid, the column's property type, or a
// column that has no property to write to. The test switches the first two on and off separately.
TEST_F(SampleEditorGrid, ReadOnlyCellsComeFromTheGridThePropertyOrItsType) {
    const int name = ColumnOf("Sample Name");
    ASSERT_GE(name, 0);
    EXPECT_FALSE(Broker->IsReadOnlyCell(0, name));
    EXPECT_TRUE(Broker->IsReadOnlyCell(0, 1)) << "the channel-name column";
    Type("Sample Name")->SetReadOnly(true);
    // Asked without pumping: the broker looks at the type when it is asked, so the change counts
    // at once, and the cell's colour follows.
    EXPECT_TRUE(Broker->IsReadOnlyCell(0, name));
    EXPECT_EQ(Tree->CellStyle(0, name).Color, Broker->ReadOnlyColor);
    Type("Sample Name")->SetReadOnly(false);
    EXPECT_FALSE(Broker->IsReadOnlyCell(0, name));
    Broker->SetReadOnly(true);
    EXPECT_TRUE(Broker->IsReadOnlyCell(0, name));
    // The grid refuses to open an editor, so read-only is enforced as well as shown.
    EXPECT_FALSE(Tree->EditCell(0, name));
}

TEST_F(SampleEditorGrid, TheColourDialogColoursEverySelectedRow) {
    // With one channel a row is a sample, so the row numbers below are also positions.
    SelectChannels({0});
    Pump();
    Chart->SelectAll(sdAll);
    ASSERT_EQ(Tree->NodeCount(), 4);
    const int color = ColumnOf("Color");
    ASSERT_GE(color, 0);
    // Leaves rows 0 and 2 selected. Row 1 lies between them and shows that the colour goes to the
    // selected rows and not to a range from first to last.
    Chart->SetXItemSelected(1, false);
    Chart->SetXItemSelected(3, false);
    EXPECT_TRUE(Tree->RowSelected(0));
    EXPECT_TRUE(Tree->RowSelected(2));
    EXPECT_FALSE(Tree->RowSelected(1));
    auto colourOf = [&](int position) { return Rtl::As<ISampleColorProperty>(Prop(position, "Color"))->GetColor(); };
    const std::int32_t before1 = colourOf(1);
    // Called with the dialog before it is shown, which allows the test to answer it: the inner
    // callback sets a colour and accepts as soon as the window is there. Without it the dialog
    // would wait for a user.
    Broker->OnColorDialog = [](ViewKit::TZTColorDialog* dialog) {
        EXPECT_EQ(dialog->CustomColors().size(), 12u);
        dialog->OnDialogShown = [](QWidget* d) {
            auto* cd = qobject_cast<QColorDialog*>(d);
            ASSERT_TRUE(cd);
            cd->setCurrentColor(QColor(0x10, 0x20, 0x30));
            cd->accept();
        };
    };
    // A click in the colour column colours the range's first row and every other selected row.
    Tree->StartRange(0);
    Tree->EndRange(0);
    Broker->doClick(Tree);
    EXPECT_EQ(Broker->ColorDialogCount(), 1);
    // Red 0x10, green 0x20 and blue 0x30 are stored as 0x00BBGGRR, which gives 0x302010.
    EXPECT_EQ(colourOf(0), 0x302010);
    EXPECT_EQ(colourOf(2), 0x302010);
    EXPECT_EQ(colourOf(1), before1);
    // Editing a colour cell opens the dialog instead of an editor.
    EXPECT_FALSE(Tree->EditCell(1, color));
    // EditCell answers false because no in-place editor opens, yet the dialog was shown a second
    // time. The cell's own row is coloured though it is not selected.
    EXPECT_EQ(Broker->ColorDialogCount(), 2);
    EXPECT_EQ(colourOf(1), 0x302010);

    // Without a sample-information source the grid opens no colour dialog.
    auto* bare = Rtl::New<TSampleEditorTableBroker>(Owner);
    // A broker with a grid but without an object source. The click has no sample to colour, and
    // the count stays 0.
    auto* tree = Rtl::New<UiKit::TTreeList>(Owner);
    bare->SetTreeList(tree);
    bare->doClick(tree);
    EXPECT_EQ(bare->ColorDialogCount(), 0);
}


// ---- One selection list shared among a chart, a sample grid and a selector

class TShareChart : public TBaseDesignedChart {
    TN_CLASS(TShareChart, TBaseDesignedChart)
public:
    using TBaseDesignedChart::TBaseDesignedChart;

protected:
    // Left empty on purpose for the test's chart, which needs series and selection but no buttons.
    void CreateSelectZoomButtons() override {}
};

// Chart, grid and selector never speak to each other; they share the list "Selections1" and the
// same working samples. The order below builds the selector first, since the chart and the grid
// take their samples from it.
TEST_F(SampleSelector, ChartGridAndSelectorShareOneSelectionList) {
    // Owns the components of this test, so that deleting the form at the end removes them
    // together, before the subset list goes out of scope.
    auto* form = Rtl::New<UiKit::TForm>(Owner);
    form->SetBounds(0, 0, 640, 400);
    auto* shared = Rtl::New<TSelectionList>(form);
    // The name matters: the chart's link finds the list by it, as it finds the designer by
    // "Designer1".
    shared->SetName("Selections1");
    // The selector's working samples: positions 0 to 7.
    auto* selector = Rtl::New<TTestSelector>(form);
    Intf<IEMList> subsets = NewSubsets({{0, 1, 2, 3, 4, 5, 6, 7}});
    selector->Initialize(subsets.get(), Samples.get(), nullptr);
    // Given to the selector before the subset is made active, so the selector keeps the list in
    // step with its working samples from the beginning.
    selector->SetSelectionList(shared);
    selector->SetActiveSubsetIndex(1);
    ASSERT_EQ(selector->WorkingSamples()->GetCount(), 8);
    // The chart draws the working samples through a sample designer.
    auto* samples = Rtl::New<TEMListObjectSource>(form);
    // The source shows the selector's working samples and must not take ownership of them.
    samples->SetIsOwnerOfItems(false);
    samples->SetEMList(selector->WorkingSamples());
    samples->SetActive(true);
    auto* designer = Rtl::New<TSampleObjListAwareDesigner>(form);
    designer->SetName("Designer1");
    auto* chart = Rtl::New<TShareChart>(form);
    chart->SetName("Chart1");
    chart->SetParent(form);
    chart->SetBounds(0, 0, 640, 400);
    // Imitates a chart being read from a form: the link is filled with names while Loading is set,
    // and Loaded then turns the names into the components.
    chart->Loading = true;
    TDesignerLink* link = chart->DesignerLinks().Add();
    link->Designer_ = "Designer1";
    link->Selections_ = "Selections1";
    chart->Loaded();
    designer->SetActive(true);
    chart->SetLinkIndex(0);
    designer->SetSampleObjectList(samples);
    Pump();
    // One series per working sample, and the shared list has taken the same size through the
    // chart.
    ASSERT_EQ(chart->SeriesCount(), 8);
    EXPECT_EQ(shared->GetXItemCount(), 8);
    // The grid shows the same samples, one row per sample.
    SelectChannels({0});
    auto* source = Rtl::New<TAnlsInfoObjectSource>(form);
    source->SetAnalysisAndSampleInfo(Info.get());
    source->SetSelectedSamples(selector->WorkingSamples());
    // The source listens to the shared list, and the grid below gets the source's own row
    // selection. Changes thus go from the shared list through the source to the rows.
    source->SetSelection(shared);
    source->SetActive(true);
    auto* tree = Rtl::New<UiKit::TTreeList>(form);
    auto* grid = Rtl::New<TDxSampleTblBroker>(form);
    // The part before "=" is the caption and the part after it the property; both are "Sample
    // Name" here.
    grid->Columns = {"Sample Name=Sample Name"};
    grid->SetTreeList(tree);
    grid->SetObjectSource(source);
    grid->SetSelection(source->GetSelectedSampleInfo());
    shared->SelectAll(sdAll);
    Pump();
    ASSERT_EQ(tree->NodeCount(), 8);

    // Deselecting the third sample in the chart hides its series and deselects its grid row.
    shared->SetXItemSelected(2, false);
    Pump();
    EXPECT_FALSE(chart->Series(2)->Visible);
    EXPECT_FALSE(tree->RowSelected(2));
    EXPECT_TRUE(tree->RowSelected(3));
    // A sample the selector adds at index 1 moves the flags along in chart and grid alike.
    Intf<IEMList> members = Rtl::As<IEMList>(selector->WorkingSubset()->GetSampleList());
    // Position 20 comes in at index 1. The flags from there on move up, so the deselected sample
    // goes from index 2 to 3, and the new one arrives selected.
    members->Insert(1, Samples->GetItems(Rtl::As<ISamplePosList>(Samples)->IndexOfPosition(20)).get());
    Pump();
    EXPECT_EQ(shared->GetXItemCount(), 9);
    EXPECT_FALSE(shared->GetXItemSelected(3)) << "the deselected sample moved to index 3";
    EXPECT_EQ(chart->SeriesCount(), 9);
    EXPECT_EQ(tree->NodeCount(), 9);
    EXPECT_FALSE(tree->RowSelected(3));
    EXPECT_TRUE(tree->RowSelected(1));
    // Compares the text of the new row with the sample's own property, so the row must show that
    // sample and not merely be one more row.
    EXPECT_EQ(tree->CellText(1, 0), Prop(20, "Sample Name")->GetAsString());
    delete form;
}


TEST_F(SampleEditorGrid, APickInTheGridEndsTheCellsEditing) {
    SampleEditorFactory()->RegisterPropertyType(Type("Line Style").get(), nullptr, nullptr,
                                                UiKit::ComponentClass<TEnumColumn>());
    // Shown after the class is registered, so the new column is created from TEnumColumn.
    Type("Line Style")->SetShowInTable(true);
    Pump();
    const int column = ColumnOf("Line Style");
    ASSERT_GE(column, 0) << ::testing::PrintToString(Captions());
    auto* pick = dynamic_cast<TEnumColumn*>(Broker->ColumnComponent("tlcLineStyle"));
    ASSERT_TRUE(pick);
    // The pick below uses index 1, so at least two descriptions are needed.
    ASSERT_GE(pick->Items.size(), 2u);
    Tree->Widget()->resize(800, 300);
    ASSERT_TRUE(Tree->EditCell(0, column));
    ASSERT_TRUE(Tree->ActiveEditor());
    // Acts like a choice in the drop-down list. It must store the value and end the editing in one
    // step, without a separate confirmation.
    TAutoClosePickEditor::Pick(Tree->ActiveEditor(), 1);
    EXPECT_FALSE(Tree->ActiveEditor()) << "the pick closed the editor";
    EXPECT_EQ(Prop(0, "Line Style")->GetAsString(), pick->Items[1]);
    SampleEditorFactory()->UnregisterPropertyType(Type("Line Style").get());
}

// Registers a type's column class for one test.
struct TColumnRegistration {
    // Keeps a counted reference, so the type is still there when the destructor needs it.
    Intf<IPropertyType> Type;
    TColumnRegistration(IPropertyType* type, UiKit::TComponentClass column) : Type(type) {
        SampleEditorFactory()->RegisterPropertyType(type, nullptr, nullptr, column);
    }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so the shared
    // factory does not keep the column for later tests.
    ~TColumnRegistration() { SampleEditorFactory()->UnregisterPropertyType(Type.get()); }
};

TEST_F(SampleSelection, TheFloatEditorHasItsOwnRepresentative) {
    struct TCase {
        const Rtl::TClassInfo* Class;
        ViewKit::TQblRepClass Rep;
        const Rtl::TClassInfo* Represented;
    };
    const TCase cases[] = {
        {&TZDInPlaceFloatEdit::StaticClass(), ViewKit::RepClass<TZDInPlaceFloatEditRep>(), &TZDInPlaceFloatEdit::StaticClass()},
        {&TZDFloatEdit::StaticClass(), ViewKit::RepClass<TZDInPlaceFloatEditRep>(), &TZDInPlaceFloatEdit::StaticClass()},
        // Other edits get the text-edit answer from the float representative, registered last.
        {&UiKit::TEdit::StaticClass(), ViewKit::RepClass<TZDInPlaceFloatEditRep>(), &UiKit::TEdit::StaticClass()},
        {&UiKit::TLabel::StaticClass(), nullptr, nullptr},
    };
    // The search goes from the class up to its base classes. TZDFloatEdit is served by the
    // representative of TZDInPlaceFloatEdit, a plain edit by the entry for TEdit, and a label by
    // none, which leaves represented at null.
    for (const TCase& c : cases) {
        const Rtl::TClassInfo* represented = nullptr;
        EXPECT_EQ(ViewKit::ComponentRepFactory().FindRepClass(*c.Class, &represented), c.Rep) << c.Class->ClassName();
        EXPECT_EQ(represented, c.Represented) << c.Class->ClassName();
    }
    // A number sets the editor's value, other data its text; the value comes back as a double.
    auto* edit = Rtl::New<TZDInPlaceFloatEdit>(Owner);
    std::unique_ptr<ViewKit::TQblComponentRep> rep = ViewKit::ComponentRepFactory().CreateRep(edit);
    ASSERT_TRUE(dynamic_cast<TZDInPlaceFloatEditRep*>(rep.get()));
    // A number goes into the editor's value and a text into its text. Whichever way it came in,
    // GetData reads a number: "12" comes back as the double 12.0.
    rep->SetData(Rtl::Variant(0.5));
    EXPECT_EQ(edit->Value(), 0.5);
    rep->SetData(Rtl::Variant(std::string("12")));
    EXPECT_EQ(edit->Text(), "12");
    const Rtl::Variant data = rep->GetData();
    EXPECT_EQ(data.VarType(), Rtl::varDouble);
    EXPECT_EQ(data.AsDouble(), 12.0);
    // A plain edit's data stays its text.
    auto* plain = Rtl::New<UiKit::TEdit>(Owner);
    std::unique_ptr<ViewKit::TQblComponentRep> text = ViewKit::ComponentRepFactory().CreateRep(plain);
    ASSERT_TRUE(text);
    // The same representative class behaves differently for a plain edit: the number becomes text
    // and GetData returns a string.
    text->SetData(Rtl::Variant(0.5));
    EXPECT_EQ(plain->Text(), Rtl::VarToStr(Rtl::Variant(0.5)));
    EXPECT_TRUE(text->GetData().IsString());
}

TEST_F(SampleEditorGrid, AFloatCellEditsInPlaceThroughTheEditorsRepresentative) {
    // Lives until the end of the test and so covers the whole time in which the column is shown.
    TColumnRegistration registration(Type("Notes").get(), UiKit::ComponentClass<TZDTreeListFloatColumn>());
    Type("Notes")->SetShowInTable(true);
    Pump();
    const int column = ColumnOf("Notes");
    ASSERT_GE(column, 0) << ::testing::PrintToString(Captions());
    ASSERT_TRUE(dynamic_cast<TZDTreeListFloatColumn*>(Broker->ColumnComponent("tlcNotes")));
    // Gives the cell a number to begin with, since each round converts the stored text with
    // std::stod.
    Prop(0, "Notes")->SetAsString("1.5");
    Tree->Widget()->resize(800, 300);
    struct TCase {
        std::string Typed;
        std::string Stored; // empty: refused, the old value stays
    };
    // The rounds build on each other: 1.5 becomes 2.75, then the emptied editor stores 0, "12abc"
    // is refused and 0 stays, and "-1e-3" is stored in its plain form, -0.001.
    const TCase cases[] = {{"2.75", "2.75"}, {"", "0"}, {"12abc", ""}, {"-1e-3", "-0.001"}};
    for (const TCase& c : cases) {
        // Remembered before editing, both to check what the editor was given and to prove that a
        // refused entry changes nothing.
        const std::string before = Prop(0, "Notes")->GetAsString();
        ASSERT_TRUE(Tree->EditCell(0, column)) << c.Typed;
        auto* edit = dynamic_cast<TZDInPlaceFloatEdit*>(UiKit::TControl::FromWidget(Tree->ActiveEditor()));
        ASSERT_TRUE(edit) << "the cell's in-place editor is the float editor";
        // The representative put the cell's value in.
        EXPECT_DOUBLE_EQ(edit->Value(), std::stod(before));
        edit->SetText(c.Typed);
        // Ends the editing as a user's confirmation would. A refusal does not throw; it shows in
        // LastEditError, which has to be empty again after the next accepted entry.
        Tree->PostEditor();
        if (c.Stored.empty()) {
            EXPECT_NE(Tree->LastEditError.find("is not a valid floating point value"), std::string::npos) << c.Typed;
            EXPECT_EQ(Prop(0, "Notes")->GetAsString(), before) << c.Typed;
        } else {
            EXPECT_EQ(Tree->LastEditError, "") << c.Typed;
            EXPECT_EQ(Prop(0, "Notes")->GetAsString(), c.Stored) << c.Typed;
            EXPECT_EQ(Tree->CellText(0, column), c.Stored) << c.Typed;
        }
    }
    // Takes the column away while its class is still registered; the registration ends after this
    // line, with the scope.
    Type("Notes")->SetShowInTable(false);
}

TEST_F(SampleEditorGrid, ReadOnlyColumnsSitInTheFirstBandAndEmptyBandsAreHidden) {
    auto bandsOf = [&] {
        std::vector<int> b;
        for (int i = 0; i < Tree->ColumnCount(); ++i) b.push_back(Tree->Column(i).Band);
        return b;
    };
    // One band: every column in it.
    const std::vector<int> single = bandsOf();
    EXPECT_TRUE(std::all_of(single.begin(), single.end(), [](int b) { return b == 0; }));
    // Three bands are set while the columns are already there, so the column map has to be rebuilt
    // for the bands to count.
    Tree->Bands = {"Filters", "Properties", "Spare"};
    Broker->RebuildColumnMap();
    ASSERT_EQ(Tree->Column(1).Caption, "Filter combination");
    // With several bands the read-only columns go to band 0 and the others to band 1. Nothing goes
    // to "Spare", so it is hidden.
    const std::vector<int> bands = bandsOf();
    for (int i = 0; i < Tree->ColumnCount(); ++i)
        EXPECT_EQ(bands[static_cast<std::size_t>(i)], Tree->Column(i).ReadOnly ? 0 : 1) << Tree->Column(i).Caption;
    EXPECT_TRUE(Tree->BandVisible(0));
    EXPECT_TRUE(Tree->BandVisible(1));
    EXPECT_FALSE(Tree->BandVisible(2));
    // One channel: the read-only channel-name column goes and its band with it.
    SelectChannels({0});
    Pump();
    Chart->SelectAll(sdAll);
    ASSERT_EQ(ColumnOf("Filter combination"), -1);
    // Without the channel-name column no read-only column is left: the remaining ones stay in band
    // 1 instead of moving up, and band 0 is hidden.
    const std::vector<int> after = bandsOf();
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int b) { return b == 1; })) << ::testing::PrintToString(after);
    EXPECT_FALSE(Tree->BandVisible(0));
    EXPECT_TRUE(Tree->BandVisible(1));
}

// Counts what the grid's view is told.
struct TViewLog {
    int Resets = 0, Headers = 0, WholeTable = 0;
    void Watch(UiKit::TTreeList* tree) {
        // The grid control wraps a Qt widget, and the signals come from the model of the view
        // inside it. If no view is found, Watch returns and the counters stay at 0.
        auto* view = tree->Widget()->findChild<QTreeView*>();
        ASSERT_TRUE(view);
        QAbstractItemModel* model = view->model();
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++Resets; });
        QObject::connect(model, &QAbstractItemModel::headerDataChanged, [this] { ++Headers; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, [this, model](const QModelIndex& a, const QModelIndex& b) {
            // Counts a change only if it reaches from the first cell to the last, so the update of
            // a single cell is not taken for a repaint of the table.
            if (a.row() == 0 && a.column() == 0 && b.row() == model->rowCount() - 1 && b.column() == model->columnCount() - 1)
                ++WholeTable;
        });
    }
};

TEST_F(SampleEditorGrid, ColumnsMoveInsideOneUpdateBracketKeepingWidthsAndSelection) {
    // The grid alone: three moves in a bracket are shown once, at its end, and the selected rows stay selected.
    {
        TViewLog log;
        log.Watch(Tree);
        const std::vector<std::string> before = Captions();
        ASSERT_GE(before.size(), 4u);
        Tree->SetRowSelected(2, true);
        // Moves inside the bracket are carried out on the columns at once but announced at its
        // end, so three moves cost the view one update.
        Tree->BeginUpdate();
        Tree->MoveColumn(0, 3);
        Tree->MoveColumn(0, 2);
        Tree->MoveColumn(3, 0);
        EXPECT_EQ(log.Headers, 0);
        Tree->EndUpdate();
        EXPECT_EQ(log.Headers, 1);
        EXPECT_EQ(log.WholeTable, 1);
        // A reset of the model would make the Qt view drop its selection. The moves must be
        // announced without one, which is why row 2 is still selected afterwards.
        EXPECT_EQ(log.Resets, 0);
        EXPECT_TRUE(Tree->RowSelected(2));
        // Repeats the three moves on the captions. From a, b, c, d the first gives b, c, d, a, the
        // second c, d, b, a and the third a, c, d, b; each rotation stands for one move.
        std::vector<std::string> expected = before;
        std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 4);
        std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 3);
        std::rotate(expected.begin(), expected.begin() + 3, expected.begin() + 4);
        EXPECT_EQ(Captions(), expected);
    }
    // The broker's own columns again.
    Broker->RebuildColumnMap();
    // The broker: a new table order moves the column in place, keeping every column's width.
    const int name = ColumnOf("Sample Name");
    ASSERT_GT(name, ColumnOf("Color"));
    // An unusual width that serves as a mark: if the column were built anew instead of being
    // moved, it would not come back.
    Tree->SetColumnWidth(name, 123);
    TViewLog log;
    log.Watch(Tree);
    Type("Sample Name")->SetTableOrder(0);
    Pump();
    const int moved = ColumnOf("Sample Name");
    EXPECT_LT(moved, ColumnOf("Color")) << ::testing::PrintToString(Captions());
    EXPECT_EQ(ColumnOf("Filter combination"), 1);
    EXPECT_EQ(Tree->ColumnWidth(moved), 123);
    // The broker's own map from column to property has to move as well, or cells would show and
    // edit the property of a neighbour.
    EXPECT_EQ(Broker->PropNameFromColIndex(moved), "Sample Name");
    EXPECT_EQ(Tree->CellText(0, moved), Prop(0, "Sample Name")->GetAsString());
    EXPECT_EQ(log.Headers, 1);
}

TEST_F(SampleEditorGrid, RowsSelectedInOneBracketAreHeldAsMergedRanges) {
    auto* view = Tree->Widget()->findChild<QTreeView*>();
    ASSERT_TRUE(view);
    ASSERT_EQ(Tree->NodeCount(), 8);
    // The whole selection was copied in one bracket: one range.
    EXPECT_EQ(view->selectionModel()->selection().size(), 1);
    EXPECT_EQ(Tree->GetSelectedRowCount(), 8);
    // Outside a bracket eight single calls could leave eight ranges in the view. Inside it the
    // rows are gathered and handed over as merged ranges.
    Tree->BeginUpdate();
    for (int r = 0; r < 8; ++r) Tree->SetRowSelected(r, r != 3);
    // Inside the bracket the grid answers with what it was told.
    EXPECT_FALSE(Tree->RowSelected(3));
    EXPECT_TRUE(Tree->RowSelected(4));
    EXPECT_EQ(Tree->GetSelectedRowCount(), 7);
    Tree->EndUpdate();
    // Rows 0 to 2 and 4 to 7: the gap at row 3 makes it two ranges.
    EXPECT_EQ(view->selectionModel()->selection().size(), 2);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(Tree->RowSelected(r), r != 3) << r;
    // The bracket's selection reaches the view quietly: the selection list keeps its own state.
    EXPECT_TRUE(Source->GetSelectedSampleInfo()->GetXItemSelected(3));
    // A range chosen by a person is one range too.
    Tree->StartRange(1);
    Tree->EndRange(5);
    EXPECT_EQ(view->selectionModel()->selection().size(), 1);
    // Both ends belong to the range: rows 1, 2, 3, 4 and 5.
    EXPECT_EQ(Tree->GetSelectedRowCount(), 5);
}

TEST_F(SampleEditorGrid, TheColourColumnPaintsItsSwatchInTheGrid) {
    SelectChannels({0});
    Pump();
    Chart->SelectAll(sdAll);
    // Deselects the row to be looked at, so the view's selection colour does not cover the cell's
    // own background.
    Chart->SetXItemSelected(1, false);
    const int column = ColumnOf("Color");
    ASSERT_GE(column, 0);
    ASSERT_TRUE(Tree->Column(column).CustomPaint);
    Rtl::As<ISampleColorProperty>(Prop(1, "Color"))->SetColor(0x0080FF); // 0x00BBGGRR: orange
    QWidget* box = Tree->Widget();
    box->resize(900, 300);
    // The cell's rectangle and picture are taken from the laid-out view, so the widget is shown
    // and the main loop pumped before either is read.
    box->show();
    Pump();
    auto* view = box->findChild<QTreeView*>();
    ASSERT_TRUE(view);
    const QRect cell = view->visualRect(view->model()->index(1, column));
    ASSERT_TRUE(cell.isValid());
    const QImage image = view->viewport()->grab().toImage();
    // The picture may have more pixels than the widget has units. Positions from visualRect are
    // multiplied by this ratio before a pixel is read.
    const qreal scale = image.devicePixelRatio();
    auto pixel = [&](int x, int y) { return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
    // The swatch is the middle third of the cell, so the centre lies in it and a point one pixel
    // from the left edge does not. The stored 0x0080FF has red in its lowest byte and is FF, 80,
    // 00 as a QColor.
    EXPECT_EQ(pixel(cell.center().x(), cell.center().y()), QColor(0xFF, 0x80, 0x00)) << "the swatch";
    EXPECT_EQ(pixel(cell.left() + 1, cell.center().y()), QColor::fromRgba(Tree->CellStyle(1, column).Color))
        << "the cell's background beside the swatch";
    box->hide();
}

TEST_F(SampleSelection, AHighlightedColumnColoursItsCellsWithText) {
    Intf<IEMList> list = Rtl::Supports<IEMList>(Service->CreateObject("EMList", nullptr, ""));
    std::vector<Intf<TErrRow>> rows;
    // One row with text and one without, so the rule that an empty cell is not highlighted has a
    // counterpart.
    for (const char* name : {"x", ""}) {
        Intf<TErrRow> row(Rtl::New<TErrRow>());
        row->SetName(name);
        list->Add(row->AsEMRoot(), false);
        rows.push_back(row);
    }
    auto* source = Rtl::New<TEMListObjectSource>(Owner);
    source->SetEMList(list.get());
    source->SetActive(true);
    auto* tree = Rtl::New<UiKit::TTreeList>(Owner);
    class THighlight : public TColumnHighlightTableBroker {
    public:
        using TColumnHighlightTableBroker::TColumnHighlightTableBroker;
        // Ignores the column, so both columns show the same text. Any difference in colour between
        // them must then come from HighlightColumn.
        void GetCalculatedValue(int row, int, Rtl::Variant& value, bool& handled) override {
            value = Rtl::Variant(Rtl::As<IEMNamedObject>(GetObjectList()->GetWorkObject(row))->GetName());
            handled = true;
        }
    };
    auto* broker = new THighlight(Owner);
    broker->Columns = {"Name", "Other"};
    broker->HighlightColumn = 0;
    broker->HighlightColor = 0xFF00FF00;
    broker->HighlightFontColor = 0xFF0000FF;
    broker->SetObjectSource(source);
    broker->SetTreeList(tree);
    broker->Refresh();
    EXPECT_EQ(tree->CellStyle(0, 0).Color, 0xFF00FF00u);
    EXPECT_EQ(tree->CellStyle(0, 0).FontColor, 0xFF0000FFu);
    EXPECT_NE(tree->CellStyle(1, 0).Color, 0xFF00FF00u) << "no text, no highlight";
    EXPECT_NE(tree->CellStyle(0, 1).Color, 0xFF00FF00u);
}


class TTenTimesColor : public Rtl::TInterfacedObject, public ISampleColorAware {
    TN_CLASS(TTenTimesColor, Rtl::TInterfacedObject, ISampleColorAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Ten times the position: the sample at position 8 gives 80, while its row 1 would give 10, so
    // a mix-up of row and position shows in the value.
    std::int32_t GetSampleColor(std::int32_t position) override { return position * 10; }
};

TEST_F(SampleSelection, SampleColoursFollowPositionsAndAnApplicationRefreshRefreshesTheSource) {
    auto* selection = Rtl::New<TSelectionList>(Owner);
    auto* source = Rtl::New<TSelectedEMListObjectSource>(Owner);
    source->SetEMList(SampleListOf({7, 8, 9}).get());
    source->SetSelection(selection);
    source->SetActive(true);
    // Three rows for the positions 7, 8 and 9, so row numbers and positions differ throughout the
    // test.
    selection->UpdateDimensions(3, 1);
    selection->SelectAll(sdAll);
    auto* tree = Rtl::New<UiKit::TTreeList>(Owner);
    auto* broker = Rtl::New<TDxSampleAwareTblBroker>(Owner);
    broker->Columns = {"Swatch"};
    broker->ColorColumns = {0};
    broker->SetObjectSource(source);
    broker->SetTreeList(tree);
    Rtl::Variant value;
    bool handled = false;
    broker->GetCalculatedValue(1, 0, value, handled);
    // A colour column is answered by the broker even when there is nothing to show: handled is
    // true and the value stays empty.
    EXPECT_TRUE(handled);
    EXPECT_TRUE(value.IsEmpty() || value.IsNull()) << "no sample colours";
    // The temporary reference ends with this statement, and the colours are asked for afterwards,
    // so the broker keeps a reference of its own.
    broker->SetSampleColors(Intf<ISampleColorAware>(Rtl::New<TTenTimesColor>()).get());
    EXPECT_EQ(broker->findSamplePosition(1), 8);
    // Position 9 is in row 2. A position that no row shows comes back unchanged, so 50 here is not
    // a row number.
    EXPECT_EQ(broker->findSampleRow(9), 2);
    EXPECT_EQ(broker->findSampleRow(50), 50);
    broker->GetCalculatedValue(1, 0, value, handled);
    EXPECT_EQ(value.AsInteger(), 80);
    EXPECT_FALSE(broker->HandleIncludeSelectedColumnFor(0)) << "colour columns stay out of cell ranges";

    Intf<TAppProperty> property(Rtl::New<TAppProperty>());
    broker->SetAppProperty(property.get());
    // The log is attached after the property is set, so what it counts follows from the Refresh
    // call.
    TSourceLog log;
    source->AddNotifiee(&log);
    property->Refresh();
    EXPECT_GE(log.Count(ViewKit::sckContent), 1);
    source->RemoveNotifiee(&log);
    // Detaches the broker from the property, whose reference in this test ends with the scope.
    broker->SetAppProperty(nullptr);
}

// Orange for the sample at position 8, blue elsewhere (0x00BBGGRR).
class TOrangeAtEight : public Rtl::TInterfacedObject, public ISampleColorAware {
    TN_CLASS(TOrangeAtEight, Rtl::TInterfacedObject, ISampleColorAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Two colours with different bytes, so that a swapped byte order would turn orange or blue
    // into something else. 0xFF0000 is blue here because the highest of the three bytes is blue.
    std::int32_t GetSampleColor(std::int32_t position) override { return position == 8 ? 0x0080FF : 0xFF0000; }
};

// Draws the same column first without and then with sample colours. The first picture supplies the
// background that the second is compared with.
TEST_F(SampleSelection, CalculatedColourColumnsPaintTheSampleColourAsASwatch) {
    auto* selection = Rtl::New<TSelectionList>(Owner);
    auto* source = Rtl::New<TSelectedEMListObjectSource>(Owner);
    source->SetEMList(SampleListOf({7, 8, 9}).get());
    source->SetSelection(selection);
    source->SetActive(true);
    selection->UpdateDimensions(3, 1);
    selection->SelectAll(sdAll);
    auto* tree = Rtl::New<UiKit::TTreeList>(Owner);
    auto* broker = Rtl::New<TDxSampleAwareTblBroker>(Owner);
    broker->Columns = {"Swatch", "Other"};
    broker->ColorColumns = {0};
    broker->SetObjectSource(source);
    broker->SetTreeList(tree);
    // Builds the grid's columns from Columns and ColorColumns; the checks below look at the
    // result.
    broker->Refresh();
    ASSERT_EQ(tree->ColumnCount(), 2);
    EXPECT_TRUE(tree->Column(0).CustomPaint);
    EXPECT_EQ(tree->Column(0).Caption, "Swatch") << "the calculated column keeps its caption";
    // The width of a colour column, the same 45 that TdxColorColumn has.
    EXPECT_EQ(tree->Column(0).Width, 45);
    EXPECT_FALSE(tree->Column(1).CustomPaint);
    EXPECT_TRUE(broker->HandleIncludeSelectedColumnFor(1));
    EXPECT_FALSE(broker->HandleIncludeSelectedColumnFor(0)) << "colour columns stay out of cell ranges";
    Rtl::Variant value;
    bool handled = false;
    broker->GetCalculatedValue(1, 0, value, handled);
    EXPECT_TRUE(value.IsNull()) << "no sample colours";

    QWidget* box = tree->Widget();
    box->resize(400, 200);
    box->show();
    Pump();
    auto* view = box->findChild<QTreeView*>();
    ASSERT_TRUE(view);
    // Returns its two pixels through the second parameter because ASSERT_TRUE needs a function
    // returning void. If the ASSERT fails the vector stays empty, which is why each caller checks
    // its size before reading it.
    auto grab = [&](int row, std::vector<QColor>& centreAndBeside) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        ASSERT_TRUE(cell.isValid());
        const QImage image = view->viewport()->grab().toImage();
        const qreal scale = image.devicePixelRatio();
        auto pixel = [&](int x, int y) {
            return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        centreAndBeside = {pixel(cell.center().x(), cell.center().y()), pixel(cell.left() + 1, cell.center().y())};
    };
    std::vector<QColor> plain;
    grab(1, plain);
    ASSERT_EQ(plain.size(), 2u);
    // Centre and edge are equal when no swatch is drawn. The null value must therefore lead to an
    // untouched cell and not to a black one.
    EXPECT_EQ(plain[0], plain[1]) << "without sample colours the cell shows only its background";

    broker->SetSampleColors(Intf<ISampleColorAware>(Rtl::New<TOrangeAtEight>()).get());
    // Setting the colours asks for a repaint; the picture is taken after the main loop had the
    // chance to do it.
    Pump();
    std::vector<QColor> orange, blue;
    grab(1, orange);
    grab(0, blue);
    ASSERT_EQ(orange.size(), 2u);
    ASSERT_EQ(blue.size(), 2u);
    EXPECT_EQ(orange[0], QColor(0xFF, 0x80, 0x00)) << "the swatch of the sample at position 8";
    // The background beside the swatch is compared with the first picture, so the colour must stay
    // within the swatch.
    EXPECT_EQ(orange[1], plain[1]) << "the background beside the swatch";
    EXPECT_EQ(blue[0], QColor(0x00, 0x00, 0xFF)) << "the swatch of the sample at position 7";
    box->hide();
}

TEST_F(SampleSelection, ContainersAndFiltersTellTheirOwners) {
    class TDrawCount : public TSampleContainer {
    public:
        using TSampleContainer::TSampleContainer;
        int Displays = 0;
        void DisplaySampleContainer() override { ++Displays; }
    };
    auto* container = new TDrawCount(Owner);
    Intf<ISampleList> list = Rtl::As<ISampleList>(Samples);
    // The list is set twice and drawn once: a container ignores the list it already has.
    container->SetSampleList(list.get());
    container->SetSampleList(list.get());
    EXPECT_EQ(container->Displays, 1);
    int said = -1;
    std::uint32_t colour = 0;
    // The container passes its events on to whoever set these callbacks. The colour travels back
    // through the reference parameter, 6 + 1 = 7.
    container->OnSampleSelectedChanged = [&](Rtl::TObject*, int position, bool) { said = position; };
    container->OnNeedPositionColor = [&](Rtl::TObject*, int position, std::uint32_t& c) { c = position + 1u; };
    container->DoSampleSelectedChanged(4, true);
    container->DoNeedPositionColor(6, colour);
    EXPECT_EQ(said, 4);
    EXPECT_EQ(colour, 7u);

    // The filter hears of its subset's changes once per burst.
    class TSubsetWatch : public TfrmSampleSelectorFilter {
    public:
        using TfrmSampleSelectorFilter::TfrmSampleSelectorFilter;
        int Modified = 0;
        void SubsetModified() override { ++Modified; }
    };
    auto* filter = new TSubsetWatch(Owner);
    Intf<ISampleSubset> subset = Rtl::As<ISampleSubsetList>(Subsets)->AddNewItem("Watched", true, false, false);
    filter->SetSubset(subset.get());
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(subset);
    // Three notices in a row are gathered into one call of SubsetModified, which comes with Pump.
    for (int i = 0; i < 3; ++i) root->Modified(root.get(), "Name", BaseStore::mtUpdate);
    Pump();
    EXPECT_EQ(filter->Modified, 1);
    int heard = 0;
    // A handler is filed under an address, here that of the counter, and removed by the same
    // address. Adding answers with the index, a null handler is refused with -1, and a second
    // removal finds nothing and also gives -1.
    EXPECT_EQ(filter->AddFilterChangeHandler(&heard, [&](TBaseFilterValue*) { ++heard; }), 0);
    EXPECT_EQ(filter->AddFilterChangeHandler(&said, nullptr), -1);
    filter->NotifyFilterChange(nullptr);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(filter->RemoveFilterChangeHandler(&heard), 0);
    EXPECT_EQ(filter->RemoveFilterChangeHandler(&heard), -1);
    filter->SetSubset(nullptr);
}


// A workflow of the tests: its own type is "Notes"; it shows "Notes" in the table and "Sample Name" in the selector.
class TNotesFlow : public TSampleEditorWorkflow {
    TN_CLASS(TNotesFlow, TSampleEditorWorkflow)
public:
    using TSampleEditorWorkflow::TSampleEditorWorkflow;
    int Refreshes = 0;
    // Replaces the inherited refresh with a count, so the tests see how often the workflow wanted
    // to read its data.
    void refreshDataValues() override { ++Refreshes; }
    // Decides which property changes concern the workflow. A change to a type not named here
    // causes no refresh, though the type may be shown.
    void InitWorkflowPropertyTypes(std::vector<std::string>& names) override { names = {"Notes"}; }
    // Starts from the inherited list and adds to it. The types are looked up in
    // AnalysisAndSampleInfo(), so this must be set before the lists are asked for.
    Intf<IPropertyTypeList> GetDesiredTablePropertyTypes() override {
        Intf<IPropertyTypeList> list = TSampleEditorWorkflow::GetDesiredTablePropertyTypes();
        list->AddPropertyType(AnalysisAndSampleInfo()->GetAvailableSamplePropertyTypes()->FindByName("Notes").get());
        return list;
    }
    Intf<IPropertyTypeList> GetDesiredSelectorPropertyTypes() override {
        Intf<IPropertyTypeList> list = TSampleEditorWorkflow::GetDesiredSelectorPropertyTypes();
        list->AddPropertyType(AnalysisAndSampleInfo()->GetAvailableSamplePropertyTypes()->FindByName("Sample Name").get());
        return list;
    }
};

TEST_F(SampleSelector, TheWorkflowRefreshesOnceForItsOwnTypesAndTheWorkingSubset) {
    auto* flow = Rtl::New<TNotesFlow>(Owner);
    EXPECT_EQ(flow->WorkflowPropertyTypeNames(), (std::vector<std::string>{"Notes"}));
    flow->SetAnalysisAndSampleInfo(Info.get());
    Prop(3, "Sample Name")->SetAsString("not ours");
    Pump();
    // "Sample Name" is shown in the selector by this workflow but is not one of its own types, so
    // the change is ignored even after pumping.
    EXPECT_EQ(flow->Refreshes, 0);
    for (int p = 0; p < 3; ++p) Prop(p, "Notes")->SetAsString("ours " + std::to_string(p));
    // The three changes wait as one message, and one refresh follows.
    EXPECT_TRUE(flow->MessageTarget().Waiting(WM_SHELL_MSG1));
    Pump();
    EXPECT_EQ(flow->Refreshes, 1);

    auto* selector = Rtl::New<TTestSelector>(Owner);
    Intf<IEMList> subsets = NewSubsets({{0, 1}});
    selector->Initialize(subsets.get(), Samples.get(), nullptr);
    selector->SetActiveSubsetIndex(1);
    flow->SetSelector(selector);
    Pump();
    // Connecting a selector may itself cause a refresh. The count is therefore taken after
    // pumping, and the two added samples must raise it by exactly one.
    const int before = flow->Refreshes;
    selector->WorkingSubset()->AddSample(5, true);
    selector->WorkingSubset()->AddSample(6, true);
    Pump();
    EXPECT_EQ(flow->Refreshes, before + 1);
    // Disconnects the workflow from the selector, so the steps below depend on the workflow's
    // types alone.
    flow->SetSelector(nullptr);

    // The workflow's types go to the table and the selector; clearing first hides the others.
    Type("Color")->SetShowInTable(true);
    // Passing true hides the other types first: "Color" was switched on a moment ago and "Target
    // Name" is shown in the selector by default, and both are off afterwards.
    flow->SyncUItoWorkflow(true);
    EXPECT_TRUE(Type("Notes")->GetShowInTable());
    EXPECT_FALSE(Type("Color")->GetShowInTable());
    EXPECT_TRUE(Type("Sample Name")->GetShowInSelector());
    EXPECT_FALSE(Type("Target Name")->GetShowInSelector());
    // Lets go of the sample information while it still exists; TearDown releases the model after
    // the components.
    flow->SetAnalysisAndSampleInfo(nullptr);
}

} // namespace SampleSelectionTests
