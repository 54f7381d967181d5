// Pairings of target, reference and calibrator samples over real gene data of the tests' own relative
// quantification: the checks and their texts, sample choices (7175, a new pairing reaching the results, a
// calibrator change on either side), naming with " (2)", data-index and location moves, factors, the stream; and
// the relative-quantification lists (new pairing names, result groups, the data and calibrator lists).

#include "analysis/relquant/model/tests/RelQuantAnalysisStandIn.h"
#include "analysis/relquant/model/tests/RelQuantDataKit.h"

namespace RelQuantTests {

class RelQuantPairingTest : public RelQuantDataTest {
protected:
    void SetUp() override {
        RelQuantDataTest::SetUp();
        E = NewExperiment();
        Analysis = Intf<TStandInAnalysis>(Rtl::New<TStandInAnalysis>());
        Analysis->Use(E);
        Role(0, dtTarget, qsUnknown, "adk");
        Role(1, dtTarget, qsUnknown, "adk");
        Role(2, dtTarget, qsPosCalibrator, "adk");
        Role(3, dtTarget, qsStandard, "adk");
        Role(4, dtReference, qsUnknown, "gyrB");
        Role(5, dtReference, qsUnknown, "gyrB");
        Role(6, dtReference, qsPosCalibrator, "gyrB");
        Analysis->Add(NewData(E, GeneOf(E, "adk", dtTarget, {0, 1, 2, 3}).get()));
        Analysis->Add(NewData(E, GeneOf(E, "gyrB", dtReference, {4, 5, 6, 7}).get()));
    }
    void TearDown() override {
        Analysis = nullptr;
        RelQuantDataTest::TearDown();
    }
    void Role(std::int32_t p, TRelQuantDataType type, TQuantSampleType kind, const std::string& target) {
        Property(E, p, "Target Name", 0)->SetAsString(target);
        Rtl::As<IRelQuantTargetTypeProperty>(Property(E, p, "Target Type", 0))->SetTargetType(type);
        Rtl::As<IQuantSampleTypeProperty>(Property(E, p, "Quantification Sample Type", 0))->SetSampleType(kind);
    }
    Intf<IRelQuantPairing> NewPairing(const std::string& name = "P") {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Pairing", nullptr, name);
        Rtl::As<IEMNamedObject>(root)->SetName(name);
        Intf<IRelQuantPairing> pairing = Rtl::As<IRelQuantPairing>(root);
        pairing->Initialize(Analysis.get());
        return pairing;
    }
    // Samples of (base position, data index).
    static Intf<IPairingSampleInfoList> Samples(std::initializer_list<std::pair<std::int32_t, std::int32_t>> items) {
        Intf<IPairingSampleInfoList> list =
            Rtl::As<IPairingSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("PairSampleInfoList", nullptr, ""));
        for (auto [p, d] : items) list->AddSampleInfo(p, d, 0);
        return list;
    }
    static std::int32_t Count(const Intf<IPairingSampleInfoList>& list) { return Rtl::As<IEMList>(list)->GetCount(); }
    static std::string Reason(IRelQuantPairing* p) {
        std::string message;
        p->IsValid(message);
        return message;
    }
    static std::string NameOfPairing(const Intf<IRelQuantPairing>& p) { return Rtl::As<IEMNamedObject>(p)->GetName(); }
    TKitExperiment* E = nullptr;
    Intf<TStandInAnalysis> Analysis;
};

TEST_F(RelQuantPairingTest, TheChecksAndTheirTexts) {
    Intf<IRelQuantPairing> p = NewPairing("First");
    EXPECT_EQ(Reason(p.get()), "Pairing has no reference unknown samples.");
    p->GetCalibratorTargets()->AddSampleInfo(2, 0, 0);
    EXPECT_EQ(Reason(p.get()), "Cannot have Target Calibrators without Reference Calibrators\r\n");
    EXPECT_FALSE(p->IsValid());
    Intf<IRelQuantPairing> q = NewPairing("Second");
    q->GetCalibratorReferences()->AddSampleInfo(6, 1, 0);
    EXPECT_EQ(Reason(q.get()), "Cannot have Reference Calibrators without Target Calibrators\r\n");
    // One target calibrator and two reference calibrators pass the first step.
    q->GetCalibratorReferences()->AddSampleInfo(5, 1, 0);
    q->GetCalibratorTargets()->AddSampleInfo(2, 0, 0);
    EXPECT_EQ(Reason(q.get()), "Pairing has no reference unknown samples.");
    Intf<IRelQuantPairing> r = NewPairing("Third");
    r->GetReferences()->AddSampleInfo(4, 1, 0);
    EXPECT_EQ(Reason(r.get()), "Pairing has no target unknown samples.");
    r->GetTargets()->AddSampleInfo(0, 0, 0);
    EXPECT_EQ(Reason(r.get()), "");
    EXPECT_TRUE(r->IsValid());
    // A standard among the targets, then a target unknown whose sample carries the reference target type.
    r->GetTargets()->AddSampleInfo(3, 0, 0);
    EXPECT_EQ(Reason(r.get()), "Sample in position 4 with a sample type of Standard is in the Target unknowns samples for pairing Third.");
    Intf<IRelQuantPairing> s = NewPairing("Fourth");
    s->GetReferences()->AddSampleInfo(4, 1, 0);
    s->GetTargets()->AddSampleInfo(5, 1, 0);
    EXPECT_EQ(Reason(s.get()),
              "Sample in position 6 with a sample type of Reference is in the Target unknowns samples for pairing Fourth.");
    // A calibrator list holding an unknown.
    Intf<IRelQuantPairing> t = NewPairing("Fifth");
    t->GetReferences()->AddSampleInfo(4, 1, 0);
    t->GetTargets()->AddSampleInfo(0, 0, 0);
    t->GetCalibratorReferences()->AddSampleInfo(5, 1, 0);
    t->GetCalibratorTargets()->AddSampleInfo(2, 0, 0);
    EXPECT_EQ(Reason(t.get()),
              "Sample in position 6 with a sample type of Unknown is in the Reference calibrators samples for pairing Fifth.");
}

TEST_F(RelQuantPairingTest, ASampleChoiceMustMakeAValidPair7175) {
    Intf<IRelQuantPairing> p = NewPairing();
    std::string message;
    EXPECT_TRUE(p->SamplesMakeValidPair(Samples({{0, 0}, {4, 1}}).get(), message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(p->SamplesMakeValidPair(Samples({{0, 0}, {2, 0}, {4, 1}, {6, 1}}).get(), message));
    EXPECT_FALSE(p->SamplesMakeValidPair(Samples({{0, 0}, {2, 0}, {4, 1}}).get(), message));
    EXPECT_EQ(message, "Target Calibrator(s) without Reference Calibrator(s)");
    EXPECT_FALSE(p->SamplesMakeValidPair(Samples({{6, 1}}).get(), message));
    EXPECT_EQ(message, "No Reference Unknowns\r\nNo Target Unknowns\r\nReference Calibrator(s) without Target Calibrator(s)");
    // Invalid only through a standard: no text.
    EXPECT_FALSE(p->SamplesMakeValidPair(Samples({{0, 0}, {3, 0}, {4, 1}}).get(), message));
    EXPECT_EQ(message, "");
    try {
        p->UpdateSamples(Samples({{0, 0}, {2, 0}, {4, 1}}).get());
        FAIL() << "no exception";
    } catch (const ENelkoException& x) {
        EXPECT_EQ(x.ErrorNo(), 7175);
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(x.Message()), "Invalid Samples:  Target Calibrator(s) without Reference Calibrator(s).");
    }
    EXPECT_EQ(Count(p->GetTargets()), 0);
    EXPECT_EQ(Analysis->PairsAdded, 0);
}

TEST_F(RelQuantPairingTest, ANewChoiceReachesTheResultsAndACalibratorChangeOnEitherSideIsTold) {
    Intf<IRelQuantPairing> p = NewPairing();
    p->UpdateSamples(Samples({{0, 0}, {2, 0}, {4, 1}, {6, 1}}).get());
    EXPECT_EQ(Analysis->PairsAdded, 1);
    EXPECT_EQ(Count(p->GetTargets()), 1);
    EXPECT_EQ(Count(p->GetCalibratorTargets()), 1);
    EXPECT_EQ(Count(p->GetReferences()), 1);
    EXPECT_EQ(Count(p->GetCalibratorReferences()), 1);
    EXPECT_EQ(NameOfPairing(p), "1/5");
    // Only the unknowns change: no calibrator notice.
    p->UpdateSamples(Samples({{0, 0}, {1, 0}, {2, 0}, {4, 1}, {6, 1}}).get());
    EXPECT_EQ(Count(p->GetTargets()), 2);
    EXPECT_EQ(Analysis->CalibratorChanges, 0);
    EXPECT_EQ(Analysis->PairsAdded, 1);
    // Only the reference calibrator changes: the analysis is told, so the result moves to its new group.
    Role(5, dtReference, qsPosCalibrator, "gyrB");
    p->UpdateSamples(Samples({{0, 0}, {2, 0}, {4, 1}, {5, 1}}).get());
    EXPECT_EQ(Analysis->CalibratorChanges, 1);
    ASSERT_EQ(Count(p->GetCalibratorReferences()), 1);
    EXPECT_EQ(p->GetCalibratorReferences()->GetPairingSampleInfo(0)->GetBasePosition(), 5);
    EXPECT_EQ(Count(p->GetTargets()), 1);
}

TEST_F(RelQuantPairingTest, ANameInUseGetsTheNextNumber) {
    for (const char* expected : {"1/5", "1/5 (2)", "1/5 (3)"}) {
        Intf<IRelQuantPairing> p = NewPairing();
        p->UpdateSamples(Samples({{0, 0}, {4, 1}}).get());
        EXPECT_EQ(NameOfPairing(p), expected);
        Analysis->Pairings->GetEMList()->Add(Rtl::As<IEMRoot>(p).get(), true);
    }
}

TEST_F(RelQuantPairingTest, DataIndexAndLocationMoves) {
    Intf<IRelQuantPairing> p = NewPairing();
    p->GetTargets()->AddSampleInfo(0, 0, 0);
    p->GetCalibratorTargets()->AddSampleInfo(2, 0, 0);
    p->GetReferences()->AddSampleInfo(4, 1, 0);
    p->GetCalibratorReferences()->AddSampleInfo(6, 1, 0);
    // A target changes: the calibrator targets follow, the references are not visited.
    p->UpdateDataIndex(0, 3);
    EXPECT_EQ(p->GetTargets()->GetPairingSampleInfo(0)->GetDataIndex(), 3);
    EXPECT_EQ(p->GetCalibratorTargets()->GetPairingSampleInfo(0)->GetDataIndex(), 3);
    p->UpdateDataIndex(1, 2);
    EXPECT_EQ(p->GetReferences()->GetPairingSampleInfo(0)->GetDataIndex(), 2);
    EXPECT_EQ(p->GetCalibratorReferences()->GetPairingSampleInfo(0)->GetDataIndex(), 2);
    // Only a calibrator reference has the index.
    p->GetCalibratorReferences()->AddSampleInfo(5, 7, 0);
    p->UpdateDataIndex(7, 8);
    EXPECT_EQ(p->GetCalibratorReferences()->GetPairingSampleInfo(1)->GetDataIndex(), 8);
    // Locations: the first list with a change ends the update.
    p->GetReferences()->AddSampleInfo(0, 2, 0);
    p->UpdateLocation(0, 0, 5);
    EXPECT_EQ(p->GetTargets()->GetPairingSampleInfo(0)->GetDataIndex(), 5);
    EXPECT_EQ(p->GetReferences()->GetPairingSampleInfo(1)->GetDataIndex(), 2);
    p->UpdateLocation(0, 1, 9);
    EXPECT_EQ(p->GetTargets()->GetPairingSampleInfo(0)->GetDataIndex(), 5);
}

TEST_F(RelQuantPairingTest, FactorsStreamAndEquivalence) {
    Intf<IRelQuantPairing> p = NewPairing("Kidney");
    TChangeCounter changes(Rtl::As<IEMRoot>(p).get());
    p->SetCorrectionFactor(1.0);
    p->SetMultiplicationFactor(1.0);
    EXPECT_EQ(changes.Count("CorrectionFactor") + changes.Count("MultiplicationFactor"), 0);
    p->SetCorrectionFactor(2.5);
    p->SetMultiplicationFactor(4);
    EXPECT_EQ(changes.Count("CorrectionFactor"), 1);
    EXPECT_EQ(changes.Count("MultiplicationFactor"), 1);
    p->GetTargets()->AddSampleInfo(0, 0, 0);
    p->GetReferences()->AddSampleInfo(4, 1, 0);
    p->GetCalibratorTargets()->AddSampleInfo(2, 0, 0);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(p).get(), false, true, false, 0);
    std::size_t last = 0;
    for (const char* key : {"\"CalibTarget\"", "\"CalibRef\"", "\"PairTarget\"", "\"PairRef\"", "\"MultiplicationFactor\">4<",
                            "\"CorrectionFactor\">2.5<"}) {
        const std::size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << xml;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    Intf<IEMRoot> back = intDUDuvModelSvc::ExpModel()->CreateObject("Pairing", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), dynamic_cast<Rtl::TObject*>(Analysis.get()), true, false, true);
    Intf<IRelQuantPairing> loaded = Rtl::As<IRelQuantPairing>(back);
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(back)->EquivalentTo(Rtl::As<IIntfPersistent>(p).get()));
    EXPECT_EQ(loaded->GetAnalysis().get(), static_cast<IRelQuantAnalysis*>(Analysis.get()));
    EXPECT_EQ(loaded->GetCorrectionFactor(), 2.5);
    loaded->GetCalibratorTargets()->AddSampleInfo(1, 0, 0);
    EXPECT_FALSE(Rtl::As<IIntfPersistent>(back)->EquivalentTo(Rtl::As<IIntfPersistent>(p).get()));
    // Assigned: lists and factors, not the analysis.
    Intf<IEMRoot> copy = intDUDuvModelSvc::ExpModel()->CreateObject("Pairing", nullptr, "");
    dynamic_cast<Rtl::TPersistent*>(copy->GetObject())->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(p)->GetObject()));
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(copy)->EquivalentTo(Rtl::As<IIntfPersistent>(p).get()));
    EXPECT_FALSE(Rtl::As<IRelQuantPairing>(copy)->GetAnalysis());
    // A deep clear: factors back to 1, lists empty.
    copy->Clear(false, true);
    EXPECT_EQ(Rtl::As<IRelQuantPairing>(copy)->GetCorrectionFactor(), 1.0);
    EXPECT_EQ(Count(Rtl::As<IRelQuantPairing>(copy)->GetTargets()), 0);
}

TEST_F(RelQuantPairingTest, NewPairingNamesAreNeverInUse) {
    Intf<TRelQuantPairingList> list(dynamic_cast<TRelQuantPairingList*>(Analysis->Pairings->GetEMList()->GetObject()));
    EXPECT_EQ(list->GetNewPairingName(), "Pairing 1");
    EXPECT_EQ(list->GetNextNbr(), 1);
    Intf<TRelQuantPairingList> two(dynamic_cast<TRelQuantPairingList*>(
        intDUDuvModelSvc::ExpModel()->CreateObject("PairingList", nullptr, "")->GetObject()));
    for (const char* name : {"Pairing 1", "Pairing 2"}) two->Add(Rtl::As<IEMRoot>(NewPairing(name)).get(), true);
    EXPECT_EQ(two->GetNewPairingName(), "Pairing 3");
    EXPECT_EQ(two->GetNextNbr(), 3);
    // Out of order: one pass would answer "Pairing 2", which is in use.
    Intf<TRelQuantPairingList> reversed(dynamic_cast<TRelQuantPairingList*>(
        intDUDuvModelSvc::ExpModel()->CreateObject("PairingList", nullptr, "")->GetObject()));
    for (const char* name : {"Pairing 2", "Pairing 1"}) reversed->Add(Rtl::As<IEMRoot>(NewPairing(name)).get(), true);
    EXPECT_EQ(reversed->GetNewPairingName(), "Pairing 3");
    EXPECT_EQ(reversed->GetNextNbr(), 3);
    EXPECT_EQ(reversed->IndexOfName("Pairing 1"), 1);
    EXPECT_EQ(reversed->GetPairing(0)->GetAnalysis().get(), static_cast<IRelQuantAnalysis*>(Analysis.get()));
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(reversed->AsEMRoot(), false, true, false, 0);
    EXPECT_NE(xml.find("\"NextNbr\">3<"), std::string::npos);
    reversed->Clear(false, true);
    EXPECT_EQ(reversed->GetNextNbr(), 0);
}

TEST_F(RelQuantPairingTest, ResultGroupsCountOnlyTheResultsInTheChart) {
    Intf<IRelQuantResultList> list = Rtl::As<IRelQuantResultList>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultList", nullptr, ""));
    const bool inChart[] = {true, false, true, true, true, true};
    std::vector<Intf<IEMRoot>> results;
    for (bool flag : inChart) {
        Intf<IEMRoot> r = intDUDuvModelSvc::ExpModel()->CreateObject("RQResult", nullptr, "");
        Rtl::As<IRelQuantResult>(r)->SetInChart(flag);
        list->GetEMList()->Add(r.get(), true);
        results.push_back(r);
    }
    EXPECT_EQ(list->InChartCount(), 5);
    EXPECT_EQ(list->GetCount(), 6);
    Intf<IRelQuantResultList> group = list->GetGroup(1, 3);
    ASSERT_EQ(group->GetCount(), 2);
    EXPECT_EQ(Rtl::As<IEMRoot>(group->GetResults(0)).get(), results[4].get());
    EXPECT_EQ(Rtl::As<IEMRoot>(group->GetResults(1)).get(), results[5].get());
    EXPECT_FALSE(group->GetEMList()->GetOwnsItems());
    EXPECT_EQ(Rtl::As<IEMRoot>(group)->GetObjectClass().get(), Rtl::As<IEMRoot>(list)->GetObjectClass().get());
    EXPECT_EQ(list->GetGroup(0, 2)->GetCount(), 2);
    EXPECT_EQ(Rtl::As<IEMRoot>(list->GetGroup(0, 2)->GetResults(1)).get(), results[2].get());
    EXPECT_EQ(list->IndexOfPairing(NewPairing().get()), -1);
}

TEST_F(RelQuantPairingTest, TheDataListFindsGenesByPositionAndAnalysis) {
    Intf<IRelQuantDataList> data = Analysis->GetData();
    EXPECT_EQ(data->IndexOfPosition(5, 0), 1);
    EXPECT_EQ(data->IndexOfPosition(1, 0), 0);
    EXPECT_EQ(data->IndexOfPosition(1, 1), -1);
    EXPECT_EQ(data->IndexOfPosition(15, 0), -1);
    Intf<IBaseQuantAnalysis> quant = data->GetData(0)->GetQuant();
    EXPECT_EQ(data->IndexOfQuant(quant.get()), 0);
    // The same analysis twice: the later entry answers.
    Rtl::As<IEMList>(data)->Add(Rtl::As<IEMRoot>(data->GetData(0)).get(), true);
    EXPECT_EQ(data->IndexOfQuant(quant.get()), 2);
    // A gene made by the list.
    const std::int32_t at = data->AddData(SetupOf(E).get(), GeneOf(E, "new", dtTarget, {7}).get());
    EXPECT_EQ(at, 3);
    EXPECT_EQ(data->GetData(at)->GetTargetID(), "new");
    EXPECT_EQ(data->GetData(at)->GetSampleCount(), 1);
    EXPECT_EQ(Rtl::As<ISummarySource>(data)->GetSummaryRoot(), "SubordinateAnalyses");
    // Calibrator infos: the position as text, the channel and the external flag.
    Intf<IRelQuantCalibratorList> calibrators(
        static_cast<IRelQuantCalibratorList*>(Rtl::New<TRelQuantCalibratorList>()));
    Intf<IEMRoot> info = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantCalibratorInfo", nullptr, "");
    Rtl::As<IRelQuantCalibratorInfo>(info)->Initialize("A3", "Liver", "adk", 30, 10, 1, false);
    Rtl::As<IEMList>(calibrators)->Add(info.get(), true);
    EXPECT_TRUE(calibrators->HasPositionChannel("A3", 1, false));
    EXPECT_FALSE(calibrators->HasPositionChannel("A3", 1, true));
    EXPECT_FALSE(calibrators->HasPositionChannel("a3", 1, false));
    EXPECT_FALSE(calibrators->HasPositionChannel("A3", 0, false));
}

} // namespace RelQuantTests
