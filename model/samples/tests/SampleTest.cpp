// Samples and the sample list on the running model service: positions, the sorted state and position
// look-ups, empty positions, names, comparers, streaming (template mode, older class versions) and class ids.

#include "model/impDUDuvModelSvc.h"
#include "model/intPropertyTypes.h"
#include "model/samples/impATCExpModel.h"
#include "model/samples/impZDSample.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

namespace SampleTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// Neither property-aware nor a model root.
class TSampleSortPlain : public Rtl::TInterfacedObject {
    TN_CLASS(TSampleSortPlain, Rtl::TInterfacedObject)
};

class SampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    void TearDown() override { Service = nullptr; }

    Intf<IEMSample> NewSample(const std::string& name, std::int32_t position) {
        Intf<IEMSample> s = Rtl::Supports<IEMSample>(Service->CreateObject("EMSample", nullptr, name));
        if (position != -1) s->SetPosition(position);
        return s;
    }
    Intf<IEMList> NewList() { return Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, "")); }
    static TSampleList* ListObject(const Intf<IEMList>& l) { return dynamic_cast<TSampleList*>(l->GetObject()); }
    static IEMRoot* Root(const Intf<IEMSample>& s) { return Rtl::Supports<IEMRoot>(s).get(); }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

TEST_F(SampleTest, TheUnitsClassIdsAreRegistered) {
    for (const char* id : {"EMSample", "SamplePosList", "SampleList"}) EXPECT_TRUE(Schema()->FindObjectClass(id)) << id;
    EXPECT_EQ(Schema()->FindObjectClass("SampleList")->GetCategory(), "Sample List");
    EXPECT_EQ(Schema()->FindObjectClass("SampleList")->GetDescription(), "Samplelist");
    Intf<IEMSample> s = NewSample("A1", -1);
    EXPECT_EQ(s->GetPosition(), -1);
    EXPECT_TRUE(s->GetSampleTargets());
    EXPECT_TRUE(s->_Acquisitions());
    EXPECT_EQ(s->GetMatchingValue(), "");
}

TEST_F(SampleTest, AddingGivesUnplacedSamplesTheNextPosition) {
    Intf<IEMList> list = NewList();
    for (int i = 0; i < 3; ++i) list->Add(Root(NewSample("S" + std::to_string(i), -1)), true);
    Intf<IEMSample> unplaced = NewSample("New", -1);
    list->Add(Root(unplaced), true);
    EXPECT_EQ(unplaced->GetPosition(), 3);
    Intf<IEMSample> placed = NewSample("Placed", 7);
    list->Add(Root(placed), true);
    EXPECT_EQ(placed->GetPosition(), 7);
    EXPECT_EQ(Rtl::Supports<ISampleList>(list)->GetSamplePositions(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(Rtl::Supports<ISampleList>(NewList())->GetSamplePositions().empty());
    // The sample's owner is the list.
    EXPECT_EQ(Rtl::Supports<IEMRoot>(unplaced)->GetOwner(), Rtl::Supports<IEMRoot>(list));
}

TEST_F(SampleTest, SortedStateAndLookUps) {
    Intf<IEMList> list = NewList();
    Intf<ISampleList> samples = Rtl::Supports<ISampleList>(list);
    for (int p : {0, 1, 1, 2}) list->Add(Root(NewSample("P" + std::to_string(p), p)), true);
    EXPECT_TRUE(ListObject(list)->IsSorted()); // equal neighbours keep it sorted
    EXPECT_EQ(samples->IndexOfPosition(2), 3);
    EXPECT_EQ(samples->IndexOfPosition(9), -1);

    Intf<IEMList> unsorted = NewList();
    for (int p : {0, 1, 5, 3}) unsorted->Add(Root(NewSample("U" + std::to_string(p), p)), true);
    EXPECT_FALSE(ListObject(unsorted)->IsSorted());
    EXPECT_EQ(Rtl::Supports<ISampleList>(unsorted)->IndexOfPosition(3), 3);
    EXPECT_EQ(Rtl::Supports<ISampleList>(unsorted)->GetByPosition(5)->GetPosition(), 5);

    // Assigned from a list in position order, the list is sorted again.
    Intf<IEMList> ordered = NewList();
    for (int p : {0, 1, 3, 5}) ordered->Add(Root(NewSample("O" + std::to_string(p), p)), true);
    ListObject(unsorted)->Assign(ListObject(ordered));
    EXPECT_TRUE(ListObject(unsorted)->IsSorted());
    EXPECT_EQ(Rtl::Supports<ISampleList>(unsorted)->IndexOfPosition(5), 3);

    // A position changed out of order is noticed.
    samples->GetSampleItems(0)->SetPosition(8);
    EXPECT_FALSE(ListObject(list)->IsSorted());
    EXPECT_EQ(samples->IndexOfPosition(8), 0);

    samples->GetSampleItems(1)->SetPosAsStr("A2");
    EXPECT_EQ(samples->GetByPositionAsStr("A2"), samples->GetSampleItems(1));
    EXPECT_EQ(samples->GetByPositionAsStr("a2"), nullptr);
    EXPECT_EQ(samples->GetByPosition(42), nullptr);
}

TEST_F(SampleTest, EmptyPositionsRenameTheSample) {
    Intf<IEMSample> s = NewSample("A1", 0);
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(s);
    s->SetEmptyPosition(true);
    EXPECT_EQ(named->GetName(), "Empty Position A1");
    s->SetEmptyPosition(false);
    EXPECT_EQ(named->GetName(), "A1");
    named->SetName("Empty PositionX");
    s->SetEmptyPosition(true);
    s->SetEmptyPosition(false);
    EXPECT_EQ(named->GetName(), "Empty PositionX");
}

TEST_F(SampleTest, SettersReportOnlyRealChangesAndNamesMustNotBeBlank) {
    Intf<IEMSample> s = NewSample("A1", 4);
    EXPECT_EQ(s->Order(ssoRowCol), 4);
    EXPECT_EQ(s->Order(ssoColRow), -4);
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(s);
    root->ClearModified();
    s->SetNotes("");
    s->SetPosition(4);
    EXPECT_FALSE(root->GetIsModified());
    s->SetNotes("n");
    EXPECT_TRUE(root->GetIsModified());
    std::string message;
    EXPECT_FALSE(s->NameOK("", message));
    EXPECT_EQ(message, "Sample name cannot be blank.");
    try {
        Rtl::Supports<IEMNamedObject>(s)->SetName("");
        ADD_FAILURE();
    } catch (const EInvalidName& e) {
        EXPECT_EQ(e.ErrorNo(), 1056);
        EXPECT_EQ(std::string(e.Message()), "Sample name cannot be blank.");
    }
    try {
        impZDSample::ValidateSampleCounts(96, 384);
        ADD_FAILURE();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1055);
        EXPECT_EQ(std::string(e.Message()), "Cannot apply a template with 96 samples to an experiment with 384 samples.");
    }
    EXPECT_NO_THROW(impZDSample::ValidateSampleCounts(96, 96));
    auto* sample = dynamic_cast<TEMSample*>(root->GetObject());
    EXPECT_THROW(sample->GetHasAcquisitions(0), Rtl::ERangeError);
    sample->SetSummaryInfo(2, 7, {0, 3}, {0.5, 1.5});
    EXPECT_FALSE(sample->GetHasAcquisitions(0));
    EXPECT_TRUE(sample->GetHasAcquisitions(1));
    s->ClearSummaryInfo();
    EXPECT_EQ(s->GetRunErrorCount(), 0);
    EXPECT_TRUE(sample->AcquisitionCounts().empty());
}

TEST_F(SampleTest, Comparers) {
    Intf<IEMSample> a = NewSample("B", 2), b = NewSample("A", 5);
    auto cmp = [&](const std::string& property, std::int16_t order) {
        return static_cast<TSampleItemComparer*>(Rtl::Supports<IEMComparable>(a)->GetComparisonMethod(property, order));
    };
    EXPECT_EQ(Rtl::Supports<IEMComparable>(a)->GetComparableCounts("Notes"), 2);
    EXPECT_EQ(cmp("PosAsStr", 0)->Compare(a.get(), b.get()), -1);
    EXPECT_EQ(cmp("PosAsStr", 1)->Compare(a.get(), b.get()), 1);
    EXPECT_EQ(cmp("Name", 0)->Compare(a.get(), b.get()), 1);
    EXPECT_EQ(cmp("Name", 1)->Compare(a.get(), b.get()), -1);
    EXPECT_EQ(cmp("Name", 0), cmp("Name", 0)); // cached
    // Equal texts fall back to the positions.
    EXPECT_EQ(cmp("Notes", 0)->Compare(a.get(), b.get()), -1);
    EXPECT_EQ(cmp("Notes", 1)->Compare(a.get(), b.get()), 1);
}

TEST_F(SampleTest, StreamsAndTemplates) {
    Intf<IEMSample> s = NewSample("A1", 3);
    s->SetNotes("note 1");
    s->SetPosAsStr("A4");
    s->SetEmptyPosition(true);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(s.get(), false, true, false, 0);
    EXPECT_NE(xml.find("EmptyPosition"), std::string::npos) << xml;
    Intf<IEMSample> back = NewSample("X", -1);
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    EXPECT_EQ(Rtl::Supports<IEMNamedObject>(back)->GetName(), "Empty Position A1");
    EXPECT_EQ(back->GetNotes(), "note 1");
    EXPECT_EQ(back->GetPosition(), 3);
    EXPECT_EQ(back->GetPosAsStr(), "A4");
    EXPECT_TRUE(back->GetEmptyPosition());

    // A template (a stream without identity) holds no empty-position mark; loading one leaves the summary alone.
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(s.get(), false, true, true, 0);
    EXPECT_EQ(templ.find("EmptyPosition"), std::string::npos) << templ;
    auto* target = dynamic_cast<TEMSample*>(Rtl::Supports<IEMRoot>(back)->GetObject());
    target->SetSummaryInfo(1, 2, {4}, {0.25});
    BaseStore::uZDXML::XMLStringToObject(templ, back.get(), nullptr, true, true, true);
    EXPECT_EQ(target->AcquisitionCounts(), (std::vector<std::int32_t>{4}));
    EXPECT_EQ(back->GetRunErrorCount(), 1);

    // Acquisition counts and temperature changes of a stored sample: "." decimals whatever the locale.
    std::string withSummary = xml;
    withSummary.insert(withSummary.find("\t</obj>\r\n</objectstream>"),
                       "\t\t<prop name=\"ErrorCount\">3</prop>\n"
                       "\t\t<list name=\"AcqCount\" count=\"2\">\n\t\t\t<item name=\"\">0</item>\n"
                       "\t\t\t<item name=\"\">45</item>\n\t\t</list>\n"
                       "\t\t<list name=\"TempChange\" count=\"2\">\n\t\t\t<item name=\"\">0.5</item>\n"
                       "\t\t\t<item name=\"\">1.25</item>\n\t\t</list>\n");
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    BaseStore::uZDXML::XMLStringToObject(withSummary, back.get(), nullptr, true, false, true);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(target->AcquisitionCounts(), (std::vector<std::int32_t>{0, 45}));
    EXPECT_EQ(back->GetMaxTempChange(), (std::vector<double>{0.5, 1.25}));
    EXPECT_EQ(back->GetRunErrorCount(), 3);
    EXPECT_TRUE(target->GetHasAcquisitions(1));

    // Class version 1 outside template mode empties the summary arrays.
    std::string v1 = xml;
    ASSERT_NE(v1.find("version=\"2\""), std::string::npos) << v1;
    v1.replace(v1.find("version=\"2\""), 11, "version=\"1\"");
    BaseStore::uZDXML::XMLStringToObject(v1, back.get(), nullptr, true, false, true);
    EXPECT_TRUE(target->AcquisitionCounts().empty());
    EXPECT_TRUE(back->GetMaxTempChange().empty());
}

TEST_F(SampleTest, PositionListsDefaultsAndComparersOfOtherItems) {
    Intf<IEMList> pos = Rtl::Supports<IEMList>(Service->CreateObject("SamplePosList", nullptr, ""));
    pos->SetOwnsItems(false);
    Intf<IEMSample> a = NewSample("A", 4), b = NewSample("B", 2);
    Intf<IEMRoot> plain = Service->CreateObject(&TEMList::StaticClass(), nullptr, "");
    pos->Add(Root(a), true);
    pos->Add(plain.get(), true);
    pos->Add(Root(b), true);
    Intf<ISamplePosList> positions = Rtl::Supports<ISamplePosList>(pos);
    EXPECT_EQ(positions->IndexOfPosition(2), 2);
    EXPECT_EQ(positions->IndexOfPosition(3), -1);
    EXPECT_EQ(positions->GetPosItem(1), nullptr);
    EXPECT_EQ(positions->GetPosItem(0)->GetName(), "A");

    // Items without a position sort last.
    auto* rowCol = static_cast<TSampleItemComparer*>(Rtl::Supports<IEMComparable>(a)->GetComparisonMethod("PosAsStr", 0));
    EXPECT_EQ(rowCol->Compare(a.get(), plain.get()), -1);
    EXPECT_EQ(rowCol->Compare(plain.get(), plain.get()), 0);
    auto* byName = static_cast<TSampleItemComparer*>(Rtl::Supports<IEMComparable>(a)->GetComparisonMethod("Name", 0));
    Intf<TSampleSortPlain> neither(Rtl::New<TSampleSortPlain>());
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { byName->Compare(neither.get(), a.get()); }),
              "Tried to sort something that wasn't PropertyAware or SelfAware.");

    // Defaults of a list reach every sample.
    Intf<IEMList> list = NewList();
    Intf<IEMSample> c = NewSample("C", -1);
    c->SetNotes("to be reset");
    list->Add(Root(c), true);
    list->ApplyDefault();
    EXPECT_EQ(c->GetNotes(), "");
    // A deep clear resets the sample.
    Rtl::Supports<IEMRoot>(c)->Clear(false, true);
    EXPECT_EQ(c->GetPosition(), -1);
    EXPECT_FALSE(c->GetEmptyPosition());
}

} // namespace SampleTests

// The instrument families' experiment: positions to seek and sample information kept in step with the samples;
// the gain-carrying acquisition records.
namespace FamilyExperimentTests {

using namespace BaseModel;
using Rtl::Intf;

// A small run of the test's own: run, protocol and program list in one model object that seeks positions.
class TSeekRun : public TEMRoot,
                 public IBaseRun,
                 public IBaseRunProtocol,
                 public IBaseRunProgramList,
                 public IATRunSeekInfo {
    TN_CLASS(TSeekRun, TEMRoot, IBaseRun, IBaseRunProtocol, IBaseRunProgramList, IATRunSeekInfo)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::int32_t Positions = 0;
    std::int32_t Changes = 0;
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(static_cast<IBaseRunProtocol*>(this)); }
    Intf<IBaseRunProgramList> GetPrograms() override {
        return Intf<IBaseRunProgramList>(static_cast<IBaseRunProgramList*>(this));
    }
    std::int32_t GetCount() override { return 1; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return nullptr; }
    Intf<IEMContainer> GetContainer() override { return nullptr; }
    std::int32_t GetMaxPositionsToSeek() override { return Positions; }
    void SetMaxPositionsToSeek(std::int32_t value) override {
        if (value == Positions) return;
        Positions = value;
        ++Changes;
        Modified(AsEMRoot(), "MaxPositionsToSeek", mtUpdate);
    }
};

class TSeekInfo : public Rtl::TInterfacedObject, public IAnlsAndSampleInfo {
    TN_CLASS(TSeekInfo, Rtl::TInterfacedObject, IAnlsAndSampleInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t Count = 0;
    std::int32_t GetSampleInfoCount() override { return Count; }
    void SetSampleInfoCount(std::int32_t count) override { Count = count; }
    Intf<ISampleInfo> GetSampleInfo(std::int32_t) override { return nullptr; }
    Intf<IPropertyTypeList> GetAvailableAnalysisPropertyTypes() override { return nullptr; }
    Intf<IPropertyTypeList> GetAvailableSamplePropertyTypes() override { return nullptr; }
    Intf<ISampleInfo> FindSampleInfo(const std::string&) override { return nullptr; }
    Intf<IEMIntegerSet> GetSelectedChannels() override { return nullptr; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
};

class FamilyExperimentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    void TearDown() override { Service = nullptr; }

    struct TSetup {
        Intf<TATExperiment> Experiment;
        Intf<TSeekRun> Run;
        Intf<TSeekInfo> Info;
    };
    TSetup Make(std::int32_t positions) {
        TSetup s;
        s.Experiment = Intf<TATExperiment>(Rtl::New<TATExperiment>());
        s.Run = Intf<TSeekRun>(Rtl::New<TSeekRun>());
        s.Run->Positions = positions;
        s.Info = Intf<TSeekInfo>(Rtl::New<TSeekInfo>());
        s.Experiment->SetRun(static_cast<IBaseRun*>(s.Run.get()));
        s.Experiment->SetAnlsAndSampleInfo(static_cast<IAnlsAndSampleInfo*>(s.Info.get()));
        return s;
    }
    void AddSamples(TATExperiment* e, std::int32_t n) {
        for (std::int32_t p = 0; p < n; ++p) {
            Intf<IEMRoot> s = Service->CreateObject(&TATSample::StaticClass(), nullptr, "S" + std::to_string(p));
            Rtl::As<IEMSample>(s)->SetPosition(p);
            e->GetSamples()->Add(s.get(), true);
        }
    }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

TEST_F(FamilyExperimentTest, LoadingSetsThePositionsOrTheSampleInformation) {
    TSetup source = Make(0);
    AddSamples(source.Experiment.get(), 32);
    EXPECT_EQ(source.Run->Positions, 32);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IExperimentDataSource*>(source.Experiment.get()),
                                                                 false, true, false, 0);
    struct Case {
        std::int32_t Seek, Positions, Infos;
    };
    for (const Case c : {Case{16, 32, 0}, Case{96, 96, 96}, Case{32, 32, 32}}) {
        TSetup loaded = Make(c.Seek);
        BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IExperimentDataSource*>(loaded.Experiment.get()), nullptr,
                                             true, false, true);
        EXPECT_EQ(loaded.Experiment->GetSamples()->GetCount(), 32);
        EXPECT_EQ(loaded.Run->Positions, c.Positions) << c.Seek;
        EXPECT_EQ(loaded.Info->Count, c.Infos) << c.Seek;
        EXPECT_FALSE(loaded.Experiment->GetSynchronising());
    }
}

TEST_F(FamilyExperimentTest, SamplesAndPositionsStayInStep) {
    TSetup s = Make(96);
    AddSamples(s.Experiment.get(), 3);
    EXPECT_EQ(s.Run->Positions, 3);
    // Deleting a sample sets the positions to the new count, even below what was sought before.
    s.Experiment->GetSamples()->Delete(0, true);
    EXPECT_EQ(s.Run->Positions, 2);
    // The adjustment's own change of the positions does not start a second one.
    EXPECT_EQ(s.Info->Count, 0);
    // A change of the positions from the run resizes the sample information.
    s.Run->SetMaxPositionsToSeek(48);
    EXPECT_EQ(s.Info->Count, 48);
    // A template applied to the sample list grows the positions; to anything else, the information follows.
    s.Run->Positions = 10;
    Intf<IEMRoot> list = s.Experiment->GetSamples();
    s.Experiment->OnModifiedHandler(list->GetObject(), list.get(), "", mtTemplateApplied);
    EXPECT_EQ(s.Run->Positions, 2);
    s.Run->Positions = 10;
    s.Experiment->OnModifiedHandler(s.Run.get(), static_cast<IEMRoot*>(s.Run.get()), "", mtTemplateApplied);
    EXPECT_EQ(s.Info->Count, 10);
    EXPECT_EQ(s.Run->Positions, 10);
}

TEST_F(FamilyExperimentTest, GainCarryingRecords) {
    // Records live in acquisition tables: one of plain gain records, one of read/write rows.
    Intf<IRWAcquisitionTable> plainTable(Rtl::New<TRWAcquisitionTable>());
    plainTable->SetItemClass(&intATCExpModel::TATAcquisition::StaticClass());
    plainTable->SetChannelCount(3);
    plainTable->SetCount(2);
    auto& a = *static_cast<intATCExpModel::TATAcquisition*>(plainTable->GetItems(0));
    a.SetRawFluor(0, 10.0);
    a.SetRawFluor(1, 10.0);
    a.SetGain(0, 0.0);
    a.SetGain(1, 2.0);
    EXPECT_EQ(a.GetFluor(0), 10.0); // gain 0 keeps the raw value
    EXPECT_EQ(a.GetFluor(1), 5.0);
    EXPECT_EQ(a.GetFluor(7), 0.0);
    EXPECT_THROW(a.GetGain(3), Rtl::ERangeError);
    // Assigning from a plain record keeps the target's gains; from a read/write record they are copied.
    auto& plain = *static_cast<intATCExpModel::TATAcquisition*>(plainTable->GetItems(1));
    plain.SetGain(1, 8.0);
    a.Assign(&plain);
    EXPECT_EQ(a.GetGain(1), 2.0);
    EXPECT_EQ(a.GetRawFluor(0), 0.0);
    Intf<IRWAcquisitionTable> rwTable(Rtl::New<TRWAcquisitionTable>());
    rwTable->SetItemClass(&intATCExpModel::TATRWAcquisition::StaticClass());
    rwTable->SetChannelCount(3);
    rwTable->SetCount(1);
    auto& rw = *static_cast<intATCExpModel::TATRWAcquisition*>(rwTable->GetItems(0));
    rw.SetGain(1, 4.0);
    rw.SetRawFluor(1, 8.0);
    a.Assign(&rw);
    EXPECT_EQ(a.GetGain(1), 4.0);
    EXPECT_EQ(a.GetFluor(1), 2.0);
    // A calculated value is kept exactly.
    rw.OverrideCalculatedFluor(1, 3.3);
    EXPECT_EQ(rw.GetGain(1), 1.0);
    EXPECT_EQ(rw.GetFluor(1), 3.3);
    plainTable->SetChannelCount(5);
    EXPECT_EQ(a.Gains().size(), 5u);
}

TEST_F(FamilyExperimentTest, AcquisitionModelObjectKeepsItsRotorPosition) {
    Intf<TATAcquisition> acq(Rtl::New<TATAcquisition>());
    acq->UpdateChannelCount(2);
    acq->SetRawFluorescence(1, 900);
    acq->SetGains(1, 3);
    acq->SetRotorPos(17);
    Intf<IATAcquisition> intf = Rtl::Supports<IATAcquisition>(static_cast<IEMRoot*>(acq->AsEMRoot()));
    ASSERT_TRUE(intf);
    EXPECT_EQ(intf->GetFluorescence(1), 300);
    EXPECT_EQ(intf->GetRotorPos(), 17);
    const std::string xml =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<BaseRuntime::IQblStreamable*>(acq.get()), true, true, false, 1);
    EXPECT_NE(xml.find("RotorPos"), std::string::npos);
    Intf<TATAcquisition> back(Rtl::New<TATAcquisition>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<BaseRuntime::IQblStreamable*>(back.get()), nullptr, true, false, true);
    EXPECT_EQ(back->GetRotorPos(), 17);
    EXPECT_EQ(back->GetGains(1), 3);
    Intf<TATAcquisitionLogItem> item(Rtl::New<TATAcquisitionLogItem>());
    Intf<IATAcquisitionLogItem> itemIntf =
        Rtl::Supports<IATAcquisitionLogItem>(static_cast<IEMRoot*>(item->AsEMRoot()));
    ASSERT_TRUE(itemIntf);
    itemIntf->SetTemperature(72.5);
    EXPECT_EQ(item->GetTemperature(), 72.5);
}

TEST_F(FamilyExperimentTest, GainRecordColumnsAndRecordStream) {
    Intf<IRWAcquisitionTable> t(Rtl::New<TRWAcquisitionTable>());
    t->SetItemClass(&intATCExpModel::TATRWAcquisition::StaticClass());
    t->SetChannelCount(2);
    t->SetCount(3);
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* r = static_cast<intATCExpModel::TATAcquisition*>(t->GetItems(i));
        r->SampleNo = i;
        r->Temperature = 50 + i;
        for (std::int32_t c = 0; c < 2; ++c) {
            r->SetRawFluor(c, 100.0 * i + c);
            r->SetGain(c, 1.5 + c + i);
        }
    }
    const TAcqColInfoDynArray info = t->GetItems(0)->GetColumnInfoArray();
    ASSERT_EQ(info.size(), 11u);
    EXPECT_EQ(info[9].Name, "Gain1");
    EXPECT_EQ(info[10].Name, "Gain2");
    EXPECT_EQ(info[10].Width, 8);
    EXPECT_EQ(t->GetItems(0)->RecordSize(), 32 + 2 * 8 + 2 * 8);

    // Through the compressed columns and through the binary table file, gains included.
    TStringDynArray names, texts;
    t->CreateCompressedTable(names, texts);
    Intf<IRWAcquisitionTable> back(Rtl::New<TRWAcquisitionTable>());
    back->SetItemClass(&intATCExpModel::TATRWAcquisition::StaticClass());
    back->ApplyCompressedTable(names, texts, 3, 2, 1);
    EXPECT_EQ(static_cast<intATCExpModel::TATAcquisition*>(back->GetItems(2))->GetGain(1), 4.5);
    EXPECT_EQ(back->GetItems(2)->GetRawFluor(1), 201);

    TnTest::TempFolder folder;
    t->SaveToFile(folder.File("gains.raw"));
    EXPECT_EQ(std::filesystem::file_size(folder.File("gains.raw")), 64u + 3u * 64u);
    Intf<IRWAcquisitionTable> file(Rtl::New<TRWAcquisitionTable>());
    file->SetItemClass(&intATCExpModel::TATRWAcquisition::StaticClass());
    file->LoadFromFile(folder.File("gains.raw"));
    ASSERT_EQ(file->GetCount(), 3);
    EXPECT_EQ(static_cast<intATCExpModel::TATAcquisition*>(file->GetItems(1))->GetGain(0), 2.5);
    EXPECT_EQ(file->GetItems(1)->GetFluor(0), 100 / 2.5);
}

} // namespace FamilyExperimentTests
