// Pairings of target, reference and calibrator samples over real gene data of a relative quantification
// analysis: the checks and their texts, sample choices (7175, a new pairing reaching the results, a
// calibrator change on either side), naming with " (2)", data-index and location moves, factors, the stream; and
// the relative-quantification lists (new pairing names, result groups, the data and calibrator lists).

#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "analysis/relquant/model/tests/RelQuantDataKit.h"

#include <algorithm>

namespace RelQuantTests {

namespace {
// Replaces from left to right and goes on behind the inserted text, so a replacement that contains
// the searched text is not replaced again. The searched text must not be empty: find would match
// at each step and the loop would not end.
std::string AllReplaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return text;
}
} // namespace

// One analysis under the one-to-one rule with two genes, built anew for each test. Data index 0 is
// adk as target: unknowns at 0 and 1, calibrator at 2, standard at 3. Data index 1 is gyrB as
// reference: unknowns at 4 and 5, calibrator at 6, and position 7 without a role set. The pairs in
// the tests, such as {6, 1}, combine a position with one of these indices, which follow from the
// order of the Add calls.
class RelQuantPairingTest : public RelQuantDataTest {
protected:
    void SetUp() override {
        RelQuantDataTest::SetUp();
        E = NewExperiment();
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "RQ");
        Keep.push_back(root);
        Analysis = dynamic_cast<TRelQuantAnalysis*>(root->GetObject());
        Analysis->SetExpData(E);
        Analysis->SetPairingRule(prOneToOne);
        Role(0, dtTarget, qsUnknown, "adk");
        Role(1, dtTarget, qsUnknown, "adk");
        Role(2, dtTarget, qsPosCalibrator, "adk");
        Role(3, dtTarget, qsStandard, "adk");
        Role(4, dtReference, qsUnknown, "gyrB");
        Role(5, dtReference, qsUnknown, "gyrB");
        Role(6, dtReference, qsPosCalibrator, "gyrB");
        Add(NewData(E, GeneOf(E, "adk", dtTarget, {0, 1, 2, 3}).get()));
        Add(NewData(E, GeneOf(E, "gyrB", dtReference, {4, 5, 6, 7}).get()));
    }
    void Add(IRelQuantData* data) {
        Rtl::As<IEMList>(Analysis->GetData())->Add(Rtl::As<IEMRoot>(Intf<IRelQuantData>(data)).get(), true);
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
        // The pairing gets its analysis here but is not entered in the analysis' list. It needs
        // the analysis to get from a data index to a gene's samples; tests that want it in the
        // list add it themselves.
        pairing->Initialize(Analysis);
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
    // The analysis' own results: the result of each pairing it was given, calibrators first.
    std::int32_t ResultCount() { return Analysis->GetResults()->GetCount(); }
    // Calibrators come first in the list, so with a calibrated pairing index 0 is the calibrator's
    // result; without one it would be an unknown.
    Intf<IEMRoot> FirstResult() { return Rtl::As<IEMRoot>(Analysis->GetResults()->GetResults(0)); }
    std::int32_t GroupCount() {
        return Rtl::As<IRelQuantResultContainerTestAccess>(Analysis->GetResultContainer())->GetGroups()->GetCount();
    }
    TKitExperiment* E = nullptr;
    TRelQuantAnalysis* Analysis = nullptr;
};

TEST_F(RelQuantPairingTest, TheChecksAndTheirTexts) {
    Intf<IRelQuantPairing> p = NewPairing("First");
    // The checks run in a fixed order and the first that fails gives the text: calibrators on one
    // side only, no reference unknowns, no target unknowns, then the samples one by one. An empty
    // pairing passes the first and stops at the second.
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
    // Calibrators need only be present on both sides, not in equal number. Position 5 is an
    // unknown by role and does not belong among calibrators, but sample roles are looked at later,
    // so the missing reference unknowns are reported first.
    EXPECT_EQ(Reason(q.get()), "Pairing has no reference unknown samples.");
    Intf<IRelQuantPairing> r = NewPairing("Third");
    r->GetReferences()->AddSampleInfo(4, 1, 0);
    EXPECT_EQ(Reason(r.get()), "Pairing has no target unknown samples.");
    r->GetTargets()->AddSampleInfo(0, 0, 0);
    EXPECT_EQ(Reason(r.get()), "");
    EXPECT_TRUE(r->IsValid());
    // A standard among the targets, then a target unknown whose sample carries the reference target type.
    r->GetTargets()->AddSampleInfo(3, 0, 0);
    // The text counts positions from one: position 3 of the fixture is reported as 4. The pairing
    // was valid until this sample came in, so the standard alone makes it fail.
    EXPECT_EQ(Reason(r.get()), "Sample in position 4 with a sample type of Standard is in the Target unknowns samples for pairing Third.");
    Intf<IRelQuantPairing> s = NewPairing("Fourth");
    s->GetReferences()->AddSampleInfo(4, 1, 0);
    // Position 5 is an unknown, which suits the list, but its target type is reference. The text
    // then names the target type, Reference, where the case before named the sample type.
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

// SamplesMakeValidPair gets one flat list and sorts the samples by their roles itself; the caller
// does not say which is a calibrator. {0, 0} and {4, 1} give a target and a reference unknown, the
// smallest valid choice.
TEST_F(RelQuantPairingTest, ASampleChoiceMustMakeAValidPair7175) {
    Intf<IRelQuantPairing> p = NewPairing();
    std::string message;
    EXPECT_TRUE(p->SamplesMakeValidPair(Samples({{0, 0}, {4, 1}}).get(), message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(p->SamplesMakeValidPair(Samples({{0, 0}, {2, 0}, {4, 1}, {6, 1}}).get(), message));
    EXPECT_FALSE(p->SamplesMakeValidPair(Samples({{0, 0}, {2, 0}, {4, 1}}).get(), message));
    EXPECT_EQ(message, "Target Calibrator(s) without Reference Calibrator(s)");
    EXPECT_FALSE(p->SamplesMakeValidPair(Samples({{6, 1}}).get(), message));
    // The missing parts are gathered and joined by line breaks, unlike in IsValid, which stops at
    // its first finding.
    EXPECT_EQ(message, "No Reference Unknowns\r\nNo Target Unknowns\r\nReference Calibrator(s) without Target Calibrator(s)");
    // Invalid only through a standard: no text.
    EXPECT_FALSE(p->SamplesMakeValidPair(Samples({{0, 0}, {3, 0}, {4, 1}}).get(), message));
    // The empty text comes with a false answer here, so a caller has to go by the return value and
    // cannot take an empty message for consent.
    EXPECT_EQ(message, "");
    try {
        p->UpdateSamples(Samples({{0, 0}, {2, 0}, {4, 1}}).get());
        FAIL() << "no exception";
    } catch (const ENelkoException& x) {
        EXPECT_EQ(x.ErrorNo(), 7175);
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(x.Message()), "Invalid Samples:  Target Calibrator(s) without Reference Calibrator(s).");
    }
    // UpdateSamples checks the choice before it touches the pairing: after the refusal the target
    // list is still empty and the analysis has not been given a result.
    EXPECT_EQ(Count(p->GetTargets()), 0);
    EXPECT_EQ(ResultCount(), 0);
}

TEST_F(RelQuantPairingTest, ANewChoiceReachesTheResultsAndACalibratorChangeOnEitherSideIsTold) {
    Intf<IRelQuantPairing> p = NewPairing();
    EXPECT_EQ(ResultCount(), 0);
    // An accepted choice is sorted into the four lists, names the pairing after its positions
    // counted from one and goes on to the analysis, though the pairing is not in the analysis'
    // list of pairings.
    p->UpdateSamples(Samples({{0, 0}, {2, 0}, {4, 1}, {6, 1}}).get());
    // The first choice reaches the results: its calibrator and its unknown, in one group.
    ASSERT_EQ(ResultCount(), 2);
    EXPECT_GE(Analysis->GetResults()->IndexOfPairing(p.get()), 0);
    EXPECT_EQ(GroupCount(), 1);
    // Holding a reference keeps this result alive, so a later one cannot get the same address and
    // the pointer comparisons below are reliable.
    const Intf<IEMRoot> calibrator = FirstResult();
    EXPECT_EQ(Count(p->GetTargets()), 1);
    EXPECT_EQ(Count(p->GetCalibratorTargets()), 1);
    EXPECT_EQ(Count(p->GetReferences()), 1);
    EXPECT_EQ(Count(p->GetCalibratorReferences()), 1);
    EXPECT_EQ(NameOfPairing(p), "1/5");
    // Only the unknowns change: no calibrator notice.
    p->UpdateSamples(Samples({{0, 0}, {1, 0}, {2, 0}, {4, 1}, {6, 1}}).get());
    EXPECT_EQ(Count(p->GetTargets()), 2);
    EXPECT_EQ(FirstResult().get(), calibrator.get());
    EXPECT_EQ(ResultCount(), 2);
    // Only the reference calibrator changes: the analysis is told, so the result moves to the group of its new
    // calibrator and the emptied one goes.
    Role(5, dtReference, qsPosCalibrator, "gyrB");
    p->UpdateSamples(Samples({{0, 0}, {2, 0}, {4, 1}, {5, 1}}).get());
    EXPECT_NE(FirstResult().get(), calibrator.get());
    // Still two results and one group: a new calibrator result and the moved unknown. Had the old
    // group stayed behind empty, the group count would be two.
    EXPECT_EQ(ResultCount(), 2);
    EXPECT_EQ(GroupCount(), 1);
    ASSERT_EQ(Count(p->GetCalibratorReferences()), 1);
    EXPECT_EQ(p->GetCalibratorReferences()->GetPairingSampleInfo(0)->GetBasePosition(), 5);
    EXPECT_EQ(Count(p->GetTargets()), 1);
}

TEST_F(RelQuantPairingTest, ANameInUseGetsTheNextNumber) {
    for (const char* expected : {"1/5", "1/5 (2)", "1/5 (3)"}) {
        Intf<IRelQuantPairing> p = NewPairing();
        p->UpdateSamples(Samples({{0, 0}, {4, 1}}).get());
        EXPECT_EQ(NameOfPairing(p), expected);
        // Adding comes after the naming. A name counts as used once its pairing is in the
        // analysis' list, so this line is what makes the next round move on to (2) and then to
        // (3).
        Analysis->GetPairings()->GetEMList()->Add(Rtl::As<IEMRoot>(p).get(), true);
    }
}

// A pairing stores indices into the data list, which go stale when a gene moves there.
// UpdateDataIndex replaces an old index with a new one, target side first, and turns to the
// reference side only if the target side had no match.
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
    // The target's data index was 3 before this call, so the 0 given as second argument is not the
    // old data index. The sample is found by its position and that second value, and its data
    // index becomes 5. The reference entry for position 0 is left at 2, because the targets come
    // first.
    EXPECT_EQ(p->GetTargets()->GetPairingSampleInfo(0)->GetDataIndex(), 5);
    EXPECT_EQ(p->GetReferences()->GetPairingSampleInfo(1)->GetDataIndex(), 2);
    p->UpdateLocation(0, 1, 9);
    EXPECT_EQ(p->GetTargets()->GetPairingSampleInfo(0)->GetDataIndex(), 5);
}

TEST_F(RelQuantPairingTest, FactorsStreamAndEquivalence) {
    Intf<IRelQuantPairing> p = NewPairing("Kidney");
    TChangeCounter changes(Rtl::As<IEMRoot>(p).get());
    // Both factors start at 1, so setting 1 again changes nothing and must send no notice. The
    // count of one after each real change shows that a setter reports once.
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
    // The analysis is the loading context, and the loaded pairing takes it as its own without a
    // call to Initialize. Assign, further down, does not pass the analysis on.
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), dynamic_cast<Rtl::TObject*>(Analysis), true, false, true);
    Intf<IRelQuantPairing> loaded = Rtl::As<IRelQuantPairing>(back);
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(back)->EquivalentTo(Rtl::As<IIntfPersistent>(p).get()));
    EXPECT_EQ(loaded->GetAnalysis().get(), static_cast<IRelQuantAnalysis*>(Analysis));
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
    Intf<TRelQuantPairingList> list(dynamic_cast<TRelQuantPairingList*>(Analysis->GetPairings()->GetEMList()->GetObject()));
    EXPECT_EQ(list->GetNewPairingName(), "Pairing 1");
    // The number given out is remembered, though the name itself is not reserved: nothing was
    // added to the list.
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
    // Starting at 1, a pass meets Pairing 2 before the number has risen to 2; only then does
    // Pairing 1 raise it. The search must repeat until a pass finds no clash, which ends at 3.
    EXPECT_EQ(reversed->GetNewPairingName(), "Pairing 3");
    EXPECT_EQ(reversed->GetNextNbr(), 3);
    EXPECT_EQ(reversed->IndexOfName("Pairing 1"), 1);
    EXPECT_EQ(reversed->GetPairing(0)->GetAnalysis().get(), static_cast<IRelQuantAnalysis*>(Analysis));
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
    // Group 1 of size 3 counts only the results in the chart, the entries 0, 2, 3, 4 and 5. The
    // first three fill group 0, so group 1 holds entries 4 and 5 and stays shorter than its size.
    Intf<IRelQuantResultList> group = list->GetGroup(1, 3);
    ASSERT_EQ(group->GetCount(), 2);
    EXPECT_EQ(Rtl::As<IEMRoot>(group->GetResults(0)).get(), results[4].get());
    EXPECT_EQ(Rtl::As<IEMRoot>(group->GetResults(1)).get(), results[5].get());
    // The group is a view on results that belong to the full list. If it owned them, letting go of
    // the group would take them away from that list as well.
    EXPECT_FALSE(group->GetEMList()->GetOwnsItems());
    EXPECT_EQ(Rtl::As<IEMRoot>(group)->GetObjectClass().get(), Rtl::As<IEMRoot>(list)->GetObjectClass().get());
    EXPECT_EQ(list->GetGroup(0, 2)->GetCount(), 2);
    EXPECT_EQ(Rtl::As<IEMRoot>(list->GetGroup(0, 2)->GetResults(1)).get(), results[2].get());
    EXPECT_EQ(list->IndexOfPairing(NewPairing().get()), -1);
}

TEST_F(RelQuantPairingTest, TheDataListFindsGenesByPositionAndAnalysis) {
    Intf<IRelQuantDataList> data = Analysis->GetData();
    // Position 5 lies in the second gene, hence index 1. The second argument must match too: 1
    // finds nothing for position 1, which the first gene holds, and a position that neither gene
    // contains gives -1 as well.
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
    // Index 3 follows from the duplicate entry added above, which took 2. A setup and a gene info
    // are enough here: the list makes the gene data itself and returns its place.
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
    // Position text, channel and external flag have to match together, and the text is compared
    // with its letter case: a3 is not A3.
    EXPECT_TRUE(calibrators->HasPositionChannel("A3", 1, false));
    EXPECT_FALSE(calibrators->HasPositionChannel("A3", 1, true));
    EXPECT_FALSE(calibrators->HasPositionChannel("a3", 1, false));
    EXPECT_FALSE(calibrators->HasPositionChannel("A3", 0, false));
}


// ---- Unknown and calibrator results, result groups and the container

class RelQuantGroupTest : public RelQuantPairingTest {
protected:
    // Efficiency curves without anchors make the values easy to work out: each is 2 raised to the
    // Cp. A ratio is the reference value divided by the target value, so one cycle is a factor of
    // 2, and a lower target Cp gives a higher ratio.
    void SetUp() override {
        RelQuantPairingTest::SetUp();
        for (std::int32_t d = 0; d < 2; ++d) {
            Intf<IRelQuantData> data = Analysis->GetData()->GetData(d);
            data->GetQuant()->GetStandardCurve()->SetCurveType(ctEfficiency);
            data->SetEfficiency(2.0);
        }
        // Target unknowns 20 and 20.5, target calibrator 22; reference unknowns 21, reference calibrator 21.
        Cp(0, 0, 20);
        Cp(0, 1, 20.5);
        Cp(0, 2, 22);
        Cp(1, 4, 21);
        Cp(1, 5, 21);
        Cp(1, 6, 21);
        // This container is separate from the analysis' own. AddPairing and Calculate reach it
        // only when a test calls them, and changes told to the analysis do not arrive here.
        Container = Rtl::As<IRelQuantResultContainer>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultContainer", nullptr, ""));
    }
    void Cp(std::int32_t d, std::int32_t position, double cp, TPCRDetectorCall call = pdcPositive) {
        Intf<IRelQuantData> data = Analysis->GetData()->GetData(d);
        auto sample = data->GetQuant()->GetQuantSample(data->GetQuant()->GetSampleList()->IndexOfPosition(position));
        Rtl::As<IQuantAnalysisSampleConvert>(sample)->SetCp(cp);
        Rtl::As<IQuantAnalysisSampleConvert>(sample)->SetCall(call);
    }
    // A pairing of the given samples, named, in the analysis' list.
    Intf<IRelQuantPairing> Pairing(const std::string& name, std::initializer_list<std::pair<std::int32_t, std::int32_t>> items) {
        Intf<IRelQuantPairing> p = NewPairing(name);
        for (auto [position, d] : items) {
            Intf<IRelQuantData> data = Analysis->GetData()->GetData(d);
            p->AddSample(data->GetSample(data->GetQuant()->GetSampleList()->IndexOfPosition(position)).get(), d);
        }
        // The name is given again once the samples are in, so that the tests can rely on it. The
        // pairing must also be in the analysis' list, where loaded results look it up by name.
        Rtl::As<IEMNamedObject>(p)->SetName(name);
        Analysis->GetPairings()->GetEMList()->Add(Rtl::As<IEMRoot>(p).get(), true);
        return p;
    }
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        Intf<IRelQuantResultList> list = Container->GetList();
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            Intf<IRelQuantResult> r = list->GetResults(i);
            // The prefix tells calibrator results from unknown ones. A calibrator shared by
            // several pairings carries the names of them all, joined by line breaks.
            names.push_back((Rtl::Supports<IRelQuantCalibratorResult>(r) ? "c:" : "u:") + r->GetPairingName());
        }
        return names;
    }
    Intf<IRelQuantResultContainer> Container;
};

TEST_F(RelQuantGroupTest, AnUnknownIsNormalisedByItsCalibratorAndThePairingsFactors) {
    Intf<IRelQuantPairing> p = Pairing("Liver", {{0, 0}, {2, 0}, {4, 1}, {6, 1}});
    Container->AddPairing(p.get(), true);
    ASSERT_EQ(Order(), (std::vector<std::string>{"c:Liver", "u:Liver"}));
    Container->Calculate();
    Intf<IRelQuantResult> calibrator = Container->GetList()->GetResults(0), unknown = Container->GetList()->GetResults(1);
    // The calibrator's ratio is 2^21 / 2^22 = 0.5, and normalised by itself it is exactly 1. The
    // unknown's ratio is 2^21 / 2^20 = 2, which divided by 0.5 gives 4.
    EXPECT_NEAR(calibrator->GetConcentrationRatio(), 0.5, 1e-12);
    EXPECT_EQ(calibrator->GetNormalizedRatio(), 1.0);
    EXPECT_EQ(calibrator->GetControlStatus(rstNormalized), rsValid);
    EXPECT_NEAR(unknown->GetConcentrationRatio(), 2, 1e-12);
    EXPECT_NEAR(unknown->GetNormalizedRatio(), 4, 1e-12);
    EXPECT_EQ(unknown->GetControlStatus(rstConcentration), rsValid);
    EXPECT_EQ(unknown->GetControlStatus(rstNormalized), rsValid);
    EXPECT_EQ(unknown->GetCorrectionFactor(), 1.0);
    // Multiplication 2 and correction 4: half the ratio of ratios.
    p->SetMultiplicationFactor(2);
    p->SetCorrectionFactor(4);
    Container->Calculate();
    // The normalised ratio is multiplied by the one factor and divided by the other: 4 x 2 / 4 =
    // 2. The calibrator keeps a correction of 1, since the factors belong to a pairing and a
    // calibrator can serve several.
    EXPECT_NEAR(unknown->GetNormalizedRatio(), 2, 1e-12);
    EXPECT_EQ(calibrator->GetCorrectionFactor(), 1.0);
    EXPECT_EQ(unknown->GetTargetName(), "adk");
    EXPECT_EQ(unknown->GetReferenceName(), "gyrB");
}

TEST_F(RelQuantGroupTest, UnderTheMeanRulesTheMeanRatiosOfTheSameTargetAreNormalised) {
    for (TPairingRule rule : {prAllToMean, prMeanToAll}) {
        Analysis->SetPairingRule(rule);
        Intf<IRelQuantResultContainer> container =
            Rtl::As<IRelQuantResultContainer>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultContainer", nullptr, ""));
        Intf<IRelQuantPairing> p = Pairing("Liver", {{0, 0}, {2, 0}, {4, 1}, {6, 1}});
        p->SetMultiplicationFactor(3);
        container->AddPairing(p.get(), true);
        container->Calculate();
        Intf<IRelQuantResult> calibrator = container->GetList()->GetResults(0), unknown = container->GetList()->GetResults(1);
        EXPECT_NEAR(calibrator->GetConcentrationRatio(), 0.5, 1e-12) << rule;
        EXPECT_NEAR(unknown->GetConcentrationRatio(), 2, 1e-12) << rule;
        // One target on each side, found by name: (2 / 0.5) x 3.
        EXPECT_NEAR(unknown->GetNormalizedRatio(), 12, 1e-12) << rule;
        EXPECT_FALSE(unknown->GetHasError(rstNormalized)) << rule;
    }
    // A target the calibrator lacks contributes nothing.
    Analysis->SetPairingRule(prAllToMean);
    // Position 5 now carries a reference name the calibrator side does not have; there it is gyrB.
    // The plain ratio needs no partner and stays above 0, while the normalised one finds no mean
    // to divide by and remains 0.
    Role(5, dtReference, qsUnknown, "other");
    Intf<IRelQuantPairing> q = Pairing("Kidney", {{0, 0}, {2, 0}, {5, 1}, {6, 1}});
    Container->AddPairing(q.get(), true);
    Container->Calculate();
    Intf<IRelQuantResult> unknown = Container->GetList()->GetResults(1);
    EXPECT_GT(unknown->GetConcentrationRatio(), 0);
    EXPECT_EQ(unknown->GetNormalizedRatio(), 0);
}

TEST_F(RelQuantGroupTest, PairwiseNormalisedRatiosNeedMoreThanTwoValues) {
    Intf<IRelQuantPairing> p = Pairing("Liver", {{0, 0}, {1, 0}, {2, 0}, {4, 1}, {5, 1}, {6, 1}});
    Container->AddPairing(p.get(), true);
    Container->Calculate();
    Intf<IRelQuantResult> unknown = Container->GetList()->GetResults(1);
    // Own: 2 x 2 = 4 pairwise ratios; calibrator: 1 x 1 = 0 (fewer than 2 on a side): no combined values.
    EXPECT_FALSE(unknown->GetHasError(rstNormalized));
    // No spread can be given for the normalised value, but that is not an error: the flag stays
    // clear and the deviation is 0.
    EXPECT_EQ(unknown->GetNormalizedRatioSTD(), 0);
    // Without a calibrator: the normalised ratio stays cleared and its status is none.
    Intf<IRelQuantPairing> q = Pairing("Kidney", {{0, 0}, {4, 1}});
    Container->AddPairing(q.get(), true);
    Container->Calculate();
    // Kidney was added last but stands at index 0, because pairings without calibrators are listed
    // ahead of the calibrated groups. Its normalised status is none and not invalid: there is
    // simply nothing to normalise by.
    Intf<IRelQuantResult> plain = Container->GetList()->GetResults(0);
    EXPECT_EQ(plain->GetPairingName(), "Kidney");
    EXPECT_EQ(plain->GetNormalizedRatio(), 0);
    EXPECT_EQ(plain->GetControlStatus(rstNormalized), rsNone);
    EXPECT_EQ(plain->GetControlStatus(rstConcentration), rsValid);
}

TEST_F(RelQuantGroupTest, TheStatusTablesRowByRow) {
    Intf<IRelQuantPairing> p = Pairing("Liver", {{0, 0}, {2, 0}, {4, 1}, {6, 1}});
    // Both results are made by hand and linked, without container or group. The calls are then set
    // directly, so the tables can be walked through without Cps that would produce them.
    Intf<IEMRoot> calibratorRoot = intDUDuvModelSvc::ExpModel()->CreateObject("CalibResult", nullptr, "");
    auto* calibrator = dynamic_cast<TRelQuantCalibratorResult*>(calibratorRoot->GetObject());
    calibrator->AddPairing(p.get());
    Intf<IEMRoot> unknownRoot = intDUDuvModelSvc::ExpModel()->CreateObject("UnkResult", nullptr, "");
    auto* unknown = dynamic_cast<TRelQuantUnknownResult*>(unknownRoot->GetObject());
    unknown->SetPairing(p.get());
    unknown->SetCalibrator(calibrator);
    struct Row {
        // Mind the order of the columns: reference before target for the unknown, but target
        // before reference for the calibrator. All four have the same type, so a swap compiles.
        TGroupedSampleCall Reference, Target, CalibratorTarget, CalibratorReference;
        TRatioStatus Concentration, Normalised;
        std::int32_t Error;
    };
    // The reference is judged first: a negative or invalid one makes even a positive target's
    // ratio invalid. The target then decides between zero, uncertain and valid, and an uncertain
    // reference weakens zero and valid to their uncertain forms. The normalised status follows the
    // ratio's, but turns invalid if a calibrator call is not positive. A call of gcNone for the
    // unknown raises an error and leaves both at none.
    const Row rows[] = {
        {gcNegative, gcPositive, gcPositive, gcPositive, rsInvalid, rsInvalid, 0},
        {gcUncertain, gcNegative, gcPositive, gcPositive, rsUncertainZero, rsUncertainZero, 0},
        {gcUncertain, gcNegative, gcNegative, gcNegative, rsUncertainZero, rsInvalid, 0},
        {gcUncertain, gcPositive, gcPositive, gcPositive, rsUncertain, rsUncertain, 0},
        {gcUncertain, gcUncertain, gcPositive, gcUncertain, rsUncertain, rsInvalid, 0},
        {gcUncertain, gcNone, gcPositive, gcPositive, rsNone, rsNone, 7169},
        {gcPositive, gcNegative, gcPositive, gcPositive, rsZero, rsZero, 0},
        {gcPositive, gcNegative, gcNegative, gcPositive, rsZero, rsInvalid, 0},
        {gcPositive, gcUncertain, gcPositive, gcPositive, rsUncertain, rsUncertain, 0},
        {gcPositive, gcUncertain, gcUncertain, gcPositive, rsUncertain, rsInvalid, 0},
        {gcPositive, gcPositive, gcPositive, gcPositive, rsValid, rsValid, 0},
        {gcPositive, gcPositive, gcPositive, gcInvalid, rsValid, rsInvalid, 0},
        {gcPositive, gcNone, gcPositive, gcPositive, rsNone, rsNone, 7170},
        {gcNone, gcPositive, gcPositive, gcPositive, rsNone, rsNone, 7171},
        {gcInvalid, gcPositive, gcPositive, gcPositive, rsInvalid, rsInvalid, 0},
        {gcPositive, gcInvalid, gcPositive, gcPositive, rsInvalid, rsInvalid, 0},
    };
    int k = 0;
    for (const Row& row : rows) {
        ++k;
        // Clearing comes first, or the status of the row before could pass for this one's, above
        // all in the rows that raise and are expected to end at none.
        unknown->ClearCalculations();
        calibrator->SetTargetCall(row.CalibratorTarget);
        calibrator->SetReferenceCall(row.CalibratorReference);
        unknown->SetReferenceCall(row.Reference);
        unknown->SetTargetCall(row.Target);
        EXPECT_EQ(ErrorNoOf([&] { unknown->CalculateStatus(); }), row.Error) << k;
        EXPECT_EQ(unknown->GetControlStatus(rstConcentration), row.Concentration) << k;
        EXPECT_EQ(unknown->GetControlStatus(rstNormalized), row.Normalised) << k;
    }
    // Positive calls on an extrapolated curve are uncertain for the unknown, not for the calibrator.
    unknown->ClearCalculations();
    unknown->SetReferenceCall(gcPositive);
    unknown->SetTargetCall(gcPositive);
    calibrator->SetTargetCall(gcPositive);
    calibrator->SetReferenceCall(gcPositive);
    unknown->CheckCp(20, csUncertain, 0, 0, dtTarget);
    // All four calls are positive, which the table answers with valid. The curve state handed to
    // CheckCp lowers that to uncertain, so CheckCp has to come before CalculateStatus.
    unknown->CalculateStatus();
    EXPECT_EQ(unknown->GetControlStatus(rstConcentration), rsUncertain);
    // The calibrator's own table, with 7172 to 7174.
    struct CalibratorRow {
        TGroupedSampleCall Reference, Target;
        TRatioStatus Status;
        std::int32_t Error;
    };
    const CalibratorRow calibratorRows[] = {
        {gcNegative, gcPositive, rsInvalid, 0},      {gcUncertain, gcNegative, rsUncertainZero, 0},
        {gcUncertain, gcPositive, rsUncertain, 0},   {gcUncertain, gcNone, rsNone, 7172},
        {gcPositive, gcNegative, rsZero, 0},         {gcPositive, gcUncertain, rsUncertain, 0},
        {gcPositive, gcPositive, rsValid, 0},        {gcPositive, gcNone, rsNone, 7173},
        {gcNone, gcPositive, rsNone, 7174},          {gcInvalid, gcPositive, rsInvalid, 0},
    };
    k = 0;
    for (const CalibratorRow& row : calibratorRows) {
        ++k;
        calibrator->ClearCalculations();
        calibrator->SetReferenceCall(row.Reference);
        calibrator->SetTargetCall(row.Target);
        // The uncertain curve state is passed in each row, yet the row with two positive calls
        // still ends valid: for a calibrator it does not count.
        calibrator->CheckCp(20, csUncertain, 2, 0, dtTarget);
        EXPECT_EQ(ErrorNoOf([&] { calibrator->CalculateStatus(); }), row.Error) << k;
        EXPECT_EQ(calibrator->GetControlStatus(rstConcentration), row.Status) << k;
        EXPECT_EQ(calibrator->GetControlStatus(rstNormalized), row.Status) << k;
    }
    try {
        calibrator->ClearCalculations();
        calibrator->SetReferenceCall(gcNone);
        calibrator->CalculateStatus();
    } catch (const ENelkoException& x) {
        EXPECT_EQ(std::string(x.Message()), "A reference unknown has not been calculated.");
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
    }
}

TEST_F(RelQuantGroupTest, ACalibratorCpOutsideItsRangeMakesItAndItsUnknownsInvalid) {
    Intf<IRelQuantPairing> p = Pairing("Liver", {{0, 0}, {2, 0}, {4, 1}, {6, 1}});
    Container->AddPairing(p.get(), true);
    Intf<IRelQuantResult> calibrator = Container->GetList()->GetResults(0), unknown = Container->GetList()->GetResults(1);
    // Position 2 is the target calibrator with Cp 22, and the steps move its bounds. 22 lies
    // within 20 to 25, is above 21, passes again without a high bound, and is below 23.
    auto range = [&](const char* name, std::int32_t value) {
        Rtl::As<IQuantCpRangeProperty>(Property(E, 2, name, 0))->SetCp(value);
    };
    // Within 20 .. 25, then above a high of 21, then only a low of 23 (a high of 0 is no bound).
    range("Cp Low", 20);
    range("Cp High", 25);
    Container->ClearCalculations();
    Container->Calculate();
    EXPECT_EQ(calibrator->GetTargetCall(), gcPositive);
    EXPECT_EQ(unknown->GetControlStatus(rstNormalized), rsValid);
    range("Cp High", 21);
    Container->ClearCalculations();
    Container->Calculate();
    EXPECT_EQ(calibrator->GetTargetCall(), gcInvalid);
    EXPECT_EQ(calibrator->GetControlStatus(rstConcentration), rsInvalid);
    // Only the ratio of ratios suffers: the unknown's own ratio does not use the calibrator and
    // remains valid.
    EXPECT_EQ(unknown->GetControlStatus(rstNormalized), rsInvalid);
    EXPECT_EQ(unknown->GetControlStatus(rstConcentration), rsValid);
    range("Cp High", 0);
    Container->ClearCalculations();
    Container->Calculate();
    EXPECT_EQ(calibrator->GetTargetCall(), gcPositive);
    range("Cp Low", 23);
    Container->ClearCalculations();
    Container->Calculate();
    EXPECT_EQ(calibrator->GetTargetCall(), gcInvalid);
    EXPECT_EQ(calibrator->GetReferenceCall(), gcPositive);
}

TEST_F(RelQuantGroupTest, GroupsAndTheFlatListOrder) {
    // Two pairings of the same calibrators: one group, calibrator first.
    Intf<IRelQuantPairing> u1 = Pairing("u1", {{0, 0}, {2, 0}, {4, 1}, {6, 1}});
    Intf<IRelQuantPairing> u2 = Pairing("u2", {{1, 0}, {2, 0}, {5, 1}, {6, 1}});
    Container->AddPairing(u1.get(), true);
    Container->AddPairing(u2.get(), true);
    // The two pairings share calibrators 2 and 6 but no unknown. The calibrators are what makes a
    // group, so there is one calibrator result, named after both pairings, followed by their
    // unknowns in the order they were added.
    EXPECT_EQ(Order(), (std::vector<std::string>{"c:u1\r\nu2", "u:u1", "u:u2"}));
    Intf<IEMList> groups = Rtl::As<IRelQuantResultContainerTestAccess>(Container)->GetGroups();
    EXPECT_EQ(groups->GetCount(), 1);
    // Uncalibrated pairings form a group of their own, listed first.
    Intf<IRelQuantPairing> w1 = Pairing("w1", {{0, 0}, {4, 1}});
    Intf<IRelQuantPairing> w2 = Pairing("w2", {{1, 0}, {5, 1}});
    Container->AddPairing(w1.get(), true);
    Container->AddPairing(w2.get(), true);
    EXPECT_EQ(groups->GetCount(), 2);
    EXPECT_EQ(Order(), (std::vector<std::string>{"u:w1", "u:w2", "c:u1\r\nu2", "u:u1", "u:u2"}));
    // A pairing of calibrators opens a new group.
    Role(5, dtReference, qsPosCalibrator, "gyrB");
    // Pairing x uses calibrators 2 and 5, a set that neither group has; sharing position 2 with u1
    // and u2 is not enough. The new role of position 5 does not disturb u2, which still holds it
    // as an unknown.
    Intf<IRelQuantPairing> x = Pairing("x", {{0, 0}, {2, 0}, {4, 1}, {5, 1}});
    Container->AddPairing(x.get(), true);
    EXPECT_EQ(groups->GetCount(), 3);
    EXPECT_EQ(Order(), (std::vector<std::string>{"u:w1", "u:w2", "c:u1\r\nu2", "u:u1", "u:u2", "c:x", "u:x"}));
    // A calibrator change moves the result to the group of its new calibrator; the emptied group goes.
    // (the analysis is told: the pairing reaches its own results)
    ASSERT_EQ(Analysis->GetResults()->IndexOfPairing(x.get()), -1);
    x->UpdateSamples(Samples({{0, 0}, {2, 0}, {4, 1}, {6, 1}}).get());
    EXPECT_GE(Analysis->GetResults()->IndexOfPairing(x.get()), 0);
    Rtl::As<IEMNamedObject>(x)->SetName("x"); // (a new choice names the pairing after its samples)
    // UpdateSamples told the analysis, which passes the change to its own results. This container
    // has to be told directly, and finds the group to move to by the pairing's new calibrators 2
    // and 6.
    Container->PairingCalibratorChanged(x.get());
    EXPECT_EQ(groups->GetCount(), 2);
    EXPECT_EQ(Order(), (std::vector<std::string>{"u:w1", "u:w2", "c:u1\r\nu2\r\nx", "u:u1", "u:u2", "u:x"}));
    // Deleting the last pairing of a group removes it with its calibrator.
    Container->DeletePairing(w1.get());
    Container->DeletePairing(w2.get());
    EXPECT_EQ(groups->GetCount(), 1);
    Container->DeletePairing(u2.get());
    // The shared calibrator result outlives u2 and drops that name; it goes only with its last
    // pairing.
    EXPECT_EQ(Order(), (std::vector<std::string>{"c:u1\r\nx", "u:u1", "u:x"}));
    Container->DeletePairing(u1.get());
    Container->DeletePairing(x.get());
    EXPECT_EQ(groups->GetCount(), 0);
    EXPECT_EQ(Container->GetList()->GetCount(), 0);
}

TEST_F(RelQuantGroupTest, AGroupRefusesOtherCalibrators7182AndPairingsWithoutAnalysis7183) {
    Intf<IRelQuantResultGroup> group = Rtl::As<IRelQuantResultGroup>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultGroup", nullptr, ""));
    group->AddPairing(Pairing("u1", {{0, 0}, {2, 0}, {4, 1}, {6, 1}}).get());
    ASSERT_TRUE(group->GetCalibrator());
    // Having no calibrators counts as having different ones: a calibrated group refuses such a
    // pairing as well.
    Intf<IRelQuantPairing> other = Pairing("other", {{0, 0}, {4, 1}});
    try {
        group->AddPairing(other.get());
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7182);
        EXPECT_EQ(std::string(x.Message()), "Pairing does not have the same calibrator's as this group, cannot add pairing to group.");
    }
    Intf<IRelQuantResultGroup> empty = Rtl::As<IRelQuantResultGroup>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultGroup", nullptr, ""));
    // Created without Initialize, so the pairing has no analysis. The group refuses it before
    // adding, and its list of unknowns stays empty.
    Intf<IRelQuantPairing> alone = Rtl::As<IRelQuantPairing>(intDUDuvModelSvc::ExpModel()->CreateObject("Pairing", nullptr, ""));
    try {
        empty->AddPairing(alone.get());
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7183);
        EXPECT_EQ(std::string(x.Message()), "Pairing does not have an analysis, cannot add to a group.");
    }
    EXPECT_EQ(empty->GetUnknowns()->GetCount(), 0);
}

TEST_F(RelQuantGroupTest, ResultsFindTheirPairingsByNameWhenLoaded7240And7241) {
    Intf<IRelQuantPairing> p = Pairing("Liver", {{0, 0}, {2, 0}, {4, 1}, {6, 1}});
    Container->AddPairing(p.get(), true);
    Container->Calculate();
    Intf<IRelQuantResult> unknown = Container->GetList()->GetResults(1), calibrator = Container->GetList()->GetResults(0);
    auto* owner = dynamic_cast<Rtl::TObject*>(Analysis);
    for (const Intf<IRelQuantResult>& r : {unknown, calibrator}) {
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(r).get(), false, true, false, 0);
        Intf<IEMRoot> back = intDUDuvModelSvc::ExpModel()->CreateObject(Rtl::As<IQblStreamable>(r)->GetClassId(), nullptr, "");
        // The stream holds the pairing's name, and the pairing itself is looked up in the analysis
        // passed as owner. That works because the fixture's Pairing put Liver into the analysis'
        // list.
        BaseStore::uZDXML::XMLStringToObject(xml, back.get(), owner, true, false, true);
        // The group gives a loaded unknown its calibrator again.
        if (Intf<IRelQuantUnknownResult> u = Rtl::Supports<IRelQuantUnknownResult>(back)) u->SetCalibrator(calibrator.get());
        EXPECT_TRUE(Rtl::As<IIntfPersistent>(back)->EquivalentTo(Rtl::As<IIntfPersistent>(r).get())) << xml;
        EXPECT_EQ(Rtl::As<IRelQuantResult>(back)->GetPairingName(), "Liver");
        // Under another name the pairing is not found; loading goes on.
        const std::string renamed = AllReplaced(xml, ">Liver<", ">Kidney<");
        Intf<IEMRoot> lost = intDUDuvModelSvc::ExpModel()->CreateObject(Rtl::As<IQblStreamable>(r)->GetClassId(), nullptr, "");
        // The load must not raise; the result just remains without a pairing, which shows in its
        // empty pairing name.
        EXPECT_EQ(ErrorNoOf([&] { BaseStore::uZDXML::XMLStringToObject(renamed, lost.get(), owner, true, false, true); }), 0);
        EXPECT_EQ(Rtl::As<IRelQuantResult>(lost)->GetPairingName(), "");
    }
    EXPECT_NE(BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(unknown).get(), false, true, false, 0).find("\"PairName\">Liver<"),
              std::string::npos);
}


TEST_F(RelQuantPairingTest, TheSubordinateUpdateIsPostedAndDroppedOnceTheAnalysisIsGone) {
    // An analysis initialised over the experiment queues its sample-editor changes; its own message window is
    // silenced, so that only the handler under test runs the update.
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "Queued");
    Keep.push_back(root);
    auto* a = dynamic_cast<TRelQuantAnalysis*>(root->GetObject());
    a->SetExpData(E);
    Intf<IRelQuantSetup> setup = SetupOf(E);
    setup->SetMultiTarget(true);
    setup->SetPairingRule(prOneToOne);
    setup->SetReferenceType(rtInternal);
    a->Initialize(setup.get());
    a->MessageWindow()->SetAnalysis(nullptr);
    auto geneCount = [&] { return Rtl::As<IEMList>(a->GetGeneInfo())->GetCount(); };
    // The genes come from the target names found in the experiment: adk and gyrB, hence two.
    ASSERT_EQ(geneCount(), 2);
    auto rename = [&](std::int32_t position, const std::string& target) {
        // Renaming a sample only queues an update, and the genes stay as they are until it is run.
        // The assertion makes sure something waits; when it fails it leaves just the lambda, not
        // the test.
        Property(E, position, "Target Name", 0)->SetAsString(target);
        ASSERT_GT(a->PendingUpdateCount(), 0);
    };
    rename(0, "recA");
    Intf<TRelQuantMessageHandler> handler(Rtl::New<TRelQuantMessageHandler>());
    handler->SetAnalysis(a);
    ASSERT_TRUE(handler->PostDelayedUpdate());
    // Posted, not sent: nothing before the main loop runs.
    EXPECT_GT(a->PendingUpdateCount(), 0);
    EXPECT_EQ(geneCount(), 2);
    Core::processPending();
    EXPECT_EQ(a->PendingUpdateCount(), 0);
    // Position 0 left adk for recA, while 1 to 3 still carry adk, so the update adds a gene and
    // removes none: three.
    EXPECT_EQ(geneCount(), 3);
    // The analysis clears the reference before it goes: a late update does nothing.
    rename(1, "recB");
    ASSERT_TRUE(handler->PostDelayedUpdate());
    // The order matters: the message is already waiting when the handler loses its analysis. The
    // main loop then runs without effect, so the update stays queued and recB gets no gene.
    handler->SetAnalysis(nullptr);
    Core::processPending();
    EXPECT_GT(a->PendingUpdateCount(), 0);
    EXPECT_EQ(geneCount(), 3);
    // Other messages are not this handler's.
    handler->SetAnalysis(a);
    // The analysis is set again and its update still waits, so acting on this foreign message
    // would show at once in both numbers.
    Core::PostMessage(handler->Handle(), TRelQuantMessageHandler::WM_DELAYED_SUBORDINATE_UPDATE + 1, 0, 0);
    Core::processPending();
    EXPECT_GT(a->PendingUpdateCount(), 0);
    EXPECT_EQ(geneCount(), 3);
    // A handler that is gone takes the waiting update with it.
    ASSERT_TRUE(handler->PostDelayedUpdate());
    // The handle is copied while the handler exists, because after its release there is no object
    // to ask. Posting to it later must fail, which shows that the handle ends with its handler.
    const Core::TMessageHandle handle = handler->Handle();
    handler = nullptr;
    Core::processPending();
    EXPECT_GT(a->PendingUpdateCount(), 0);
    EXPECT_EQ(geneCount(), 3);
    EXPECT_FALSE(Core::PostMessage(handle, TRelQuantMessageHandler::WM_DELAYED_SUBORDINATE_UPDATE, 0, 0));
}


TEST_F(RelQuantGroupTest, SampleInfosOverRealGeneDataComeFromTheResults) {
    // Position 1 becomes a replicate of 0, so the pairing, which names only 0, stands for both
    // samples. That makes five infos out of four chosen samples.
    Rtl::As<IGeneralReplicateProperty>(Property(E, 1, "Replicate of", -1))->SetReplOf(0);
    Intf<IRelQuantPairing> p = Pairing("Liver", {{0, 0}, {2, 0}, {4, 1}, {6, 1}});
    Container->AddPairing(p.get(), true);
    Intf<IRelQuantSampleInfoList> infos =
        Rtl::As<IRelQuantSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("RQSampleInfoList", nullptr, ""));
    // The unknown: calibrator references, calibrator targets, targets (with the replicate of 0), references.
    infos->AddResult(Container->GetList()->GetResults(1).get());
    ASSERT_EQ(Rtl::As<IEMList>(infos)->GetCount(), 5);
    std::vector<std::int32_t> positions;
    for (std::int32_t i = 0; i < 5; ++i) positions.push_back(infos->GetSampleInfo(i)->GetSample()->GetQuantSample()->GetPosition());
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0, 1, 2, 4, 6}));
    for (std::int32_t i = 0; i < 5; ++i) {
        Intf<IRelQuantSampleInfo> info = infos->GetSampleInfo(i);
        // An info keeps the data index with its sample, and the index must lead to the same gene
        // data: 0 is the target adk, 1 the reference gyrB.
        EXPECT_EQ(info->GetData().get(), Analysis->GetData()->GetData(info->GetDataIndex()).get());
        EXPECT_EQ(info->GetTargetType(), info->GetDataIndex() == 0 ? dtTarget : dtReference);
    }
    // The calibrator adds nothing new: its samples are there already.
    infos->AddResult(Container->GetList()->GetResults(0).get());
    EXPECT_EQ(Rtl::As<IEMList>(infos)->GetCount(), 5);
}

} // namespace RelQuantTests
