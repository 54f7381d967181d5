// The genes of a relative quantification over an experiment of the analysis tests with the real second-derivative
// quantification: the subset path and the subordinate analysis' name for the three data types, "Replicate of"
// joining, values by curve kind, replicate positions, the role table, invalid negatives, 7166, 7167, templates
// keeping the subset, and the stream (also read under the settings option).

#include "analysis/relquant/model/tests/RelQuantDataKit.h"

#include <cmath>

namespace RelQuantTests {

// The subset's path is put together from a folder, the text of the channel ratio, a backslash and
// the name of the experiment's default subset. A target name serves as the folder; without one the
// data type picks Targets or References, and dtNone adds no folder at all. The analysis takes the
// same path behind a fixed prefix.
TEST_F(RelQuantDataTest, SubsetPathsAndAnalysisNamesFollowTheTargetAndDataType) {
    TKitExperiment* e = NewExperiment();
    const std::string subset = NameOf(e->SampleSubsets()->GetDefaultSubset().get());
    struct Case { const char* target; TRelQuantDataType type; std::string folder; };
    for (const Case& c : {Case{"adk", dtTarget, "adk\\"}, Case{"", dtTarget, "Targets\\"},
                          Case{"", dtReference, "References\\"}, Case{"", dtNone, ""}}) {
        Intf<IGeneInfo> info = GeneOf(e, c.target, c.type, {0, 1});
        TRelQuantData* data = NewData(e, info.get());
        const std::string path = c.folder + info->GetChannelRatio()->AsString() + "\\" + subset;
        ASSERT_TRUE(data->GetQuant()) << path;
        EXPECT_EQ(NameOf(SubsetOf(data).get()), path);
        EXPECT_EQ(NameOf(data->GetQuant().get()), "Subordinate for " + path);
        EXPECT_EQ(data->GetSampleCount(), 2) << path;
        EXPECT_EQ(data->GetChannelRatio(), info->GetChannelRatio()->AsString());
    }
}


// The gene lists only positions 5 and 2, yet its subset must also take in the replicates of those
// bases. The links are set before NewData, so they are in place when the subset is formed.
TEST_F(RelQuantDataTest, AReplicateJoinsThroughItsBasePosition) {
    TKitExperiment* e = NewExperiment();
    // Position 6 is a replicate of 5, position 3 of 0; position 2 names itself.
    Rtl::As<IGeneralReplicateProperty>(Property(e, 6, "Replicate of", -1))->SetReplOf(5);
    // Position 3 hangs on base 0, which the gene does not list, so neither of the two may turn up.
    // The self link of position 2 must neither hide that sample nor count it twice: 5, 6 and 2
    // make the three samples expected below.
    Rtl::As<IGeneralReplicateProperty>(Property(e, 3, "Replicate of", -1))->SetReplOf(0);
    Rtl::As<IGeneralReplicateProperty>(Property(e, 2, "Replicate of", -1))->SetReplOf(2);
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {5, 2}).get());
    Intf<ISampleSubset> subset = SubsetOf(data);
    for (std::int32_t p = 0; p < 8; ++p) EXPECT_EQ(subset->HasPosition(p), p == 5 || p == 6 || p == 2) << p;
    ASSERT_EQ(data->GetSampleCount(), 3);
    // The replicates of base 5, in sample-list order; an excluded one only when asked for.
    Intf<IIntegerList> all = data->GetReplicatePositions(5, true);
    ASSERT_EQ(all->GetCount(), 2);
    EXPECT_EQ(all->GetItems(0), 5);
    EXPECT_EQ(all->GetItems(1), 6);
    const std::int32_t at6 = data->GetQuant()->GetSampleList()->IndexOfPosition(6);
    ASSERT_GE(at6, 0);
    data->GetQuant()->GetQuantSample(at6)->SetIsIncluded(false);
    Intf<IIntegerList> included = data->GetReplicatePositions(5, true);
    ASSERT_EQ(included->GetCount(), 1);
    EXPECT_EQ(included->GetItems(0), 5);
    EXPECT_EQ(data->GetReplicatePositions(5, false)->GetCount(), 2);
    EXPECT_EQ(data->GetReplicatePositions(0, false)->GetCount(), 0);
    // A pass reads the groups once and answers the same; an edit between two passes reaches the next one.
    {
        // The guard works by scope: while an object of it lives, the groups are held. Holders may
        // nest, and the end of the inner block must leave the outer one usable, which the query
        // for base 2 after that block checks.
        TReplicateGroupsHeld pass;
        EXPECT_EQ(data->GetReplicatePositions(5, true)->GetCount(), 1);
        {
            TReplicateGroupsHeld nested;
            EXPECT_EQ(data->GetReplicatePositions(5, false)->GetCount(), 2);
            EXPECT_EQ(data->GetReplicatePositions(0, false)->GetCount(), 0);
        }
        EXPECT_EQ(data->GetReplicatePositions(2, true)->GetCount(), 1);
    }
    EXPECT_EQ(TReplicateGroupsHeld::Current(), 0u);
    // Both holders are gone by now, so this edit falls outside a pass. The next holder has to find
    // two replicates again, not the single one that the earlier pass saw.
    data->GetQuant()->GetQuantSample(at6)->SetIsIncluded(true);
    {
        TReplicateGroupsHeld pass;
        Intf<IIntegerList> again = data->GetReplicatePositions(5, true);
        ASSERT_EQ(again->GetCount(), 2);
        EXPECT_EQ(again->GetItems(0), 5);
        EXPECT_EQ(again->GetItems(1), 6);
    }
}

TEST_F(RelQuantDataTest, TheSamplesFollowTheAnalysisSampleList) {
    TKitExperiment* e = NewExperiment();
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1}).get());
    ASSERT_EQ(data->GetSampleCount(), 2);
    // The new position goes into the subset first and the analysis' list is refreshed from it
    // afterwards; the gene data is not told separately. It reads the same list, so index 2 gives
    // the sample at position 7 and wraps the very object the analysis holds there.
    SubsetOf(data)->AddSample(7, true);
    data->GetQuant()->UpdateSampleList(true);
    ASSERT_EQ(data->GetSampleCount(), 3);
    EXPECT_EQ(data->GetSample(2)->GetQuantSample()->GetPosition(), 7);
    EXPECT_EQ(data->GetSample(2)->GetQuantSample().get(), data->GetQuant()->GetQuantSample(2).get());
    EXPECT_EQ(data->GetSummaryRoot(), "SubordinateAnalysis");
}

TEST_F(RelQuantDataTest, TheRoleFollowsTheTargetTypeAndTheQuantificationSampleType) {
    TKitExperiment* e = NewExperiment();
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1, 2, 3, 4, 5, 6, 7}).get());
    ASSERT_EQ(data->GetSampleCount(), 8);
    // Columns of the table follow this array, rows the numeric value of the data type, which is
    // cast from 0, 1 and 2. So t = 1 with k = 2 is a reference negative. A reordering of the
    // enumeration would shift the rows without a compile error.
    const TQuantSampleType kinds[] = {qsUnknown, qsPosCalibrator, qsNegative, qsStandard};
    const TRQSampleType expected[3][4] = {
        {rtTargetUnknown, rtTargetCalibrator, rtTargetNegative, rtTargetStandard},
        {rtReferenceUnknown, rtReferenceCalibrator, rtReferenceNegative, rtReferenceStandard},
        {rtInvalid, rtInvalid, rtInvalid, rtInvalid}};
    // One sample object is held through all twelve combinations while only the experiment's
    // properties change. The role must therefore be worked out at each request; a value kept from
    // the first request would fail later in the loop.
    Intf<IRelQuantSample> sample = data->GetSample(0);
    const std::int32_t position = sample->GetQuantSample()->GetPosition();
    for (std::int32_t t = 0; t < 3; ++t)
        for (std::int32_t k = 0; k < 4; ++k) {
            Rtl::As<IRelQuantTargetTypeProperty>(Property(e, position, "Target Type", 0))
                ->SetTargetType(static_cast<TRelQuantDataType>(t));
            Rtl::As<IQuantSampleTypeProperty>(Property(e, position, "Quantification Sample Type", 0))->SetSampleType(kinds[k]);
            EXPECT_EQ(sample->GetSampleType(), expected[t][k]) << t << " " << k;
            EXPECT_EQ(sample->GetTargetType(), static_cast<TRelQuantDataType>(t));
            EXPECT_EQ(sample->GetIsCalibrator(), t < 2 && k == 1);
            EXPECT_EQ(sample->GetIsNegativeControl(), t < 2 && k == 2);
        }
    // The set holds the roles as they stand now. Position 0 passed through the target calibrator
    // role at t = 0 and k = 1 but ended without a data type, so its former role must be gone.
    EXPECT_TRUE(data->GetSampleTypes().Contains(rtInvalid));
    EXPECT_FALSE(data->GetSampleTypes().Contains(rtTargetCalibrator));
    // A sample without the property.
    Intf<TRelQuantSample> bare(Rtl::New<TRelQuantSample>());
    // A sample made on its own has no quantification sample behind it. The getters asked here have
    // to cope with that and give a neutral answer, such as -1 for the base position.
    EXPECT_EQ(bare->GetSampleType(), rtInvalid);
    EXPECT_EQ(bare->GetTargetType(), dtNone);
    EXPECT_EQ(bare->GetBasePosition(), -1);
    EXPECT_FALSE(bare->GetIsCalibrator());
    EXPECT_FALSE(bare->GetIsNegativeControl());
    EXPECT_FALSE(bare->IsInvalidNegative());
}

TEST_F(RelQuantDataTest, AnIncludedNegativeNotCalledNegativeIsInvalid) {
    TKitExperiment* e = NewExperiment();
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtReference, {0}).get());
    Rtl::As<IRelQuantTargetTypeProperty>(Property(e, 0, "Target Type", 0))->SetTargetType(dtReference);
    Rtl::As<IQuantSampleTypeProperty>(Property(e, 0, "Quantification Sample Type", 0))->SetSampleType(qsNegative);
    Intf<IRelQuantSample> sample = data->GetSample(0);
    Intf<IQuantAnalysisSampleConvert> convert = Rtl::As<IQuantAnalysisSampleConvert>(sample->GetQuantSample());
    struct Case { TPCRDetectorCall call; bool included; bool invalid; };
    // For an included negative just one call is acceptable, pdcNegative; uncertain and not yet
    // calculated count against it like a positive. Exclusion overrides the call, which the last
    // case shows with an uncertain one.
    for (const Case& c : {Case{pdcUncertain, true, true}, Case{pdcPositive, true, true}, Case{pdcNotCalculated, true, true},
                          Case{pdcNegative, true, false}, Case{pdcUncertain, false, false}}) {
        convert->SetCall(c.call);
        sample->GetQuantSample()->SetIsIncluded(c.included);
        EXPECT_EQ(sample->IsInvalidNegative(), c.invalid) << c.call << " " << c.included;
    }
    // An unknown is never an invalid negative.
    sample->GetQuantSample()->SetIsIncluded(true);
    convert->SetCall(pdcPositive);
    Rtl::As<IQuantSampleTypeProperty>(Property(e, 0, "Quantification Sample Type", 0))->SetSampleType(qsUnknown);
    EXPECT_FALSE(sample->IsInvalidNegative());
}

TEST_F(RelQuantDataTest, ValuesForARatioByCurveKind) {
    TKitExperiment* e = NewExperiment();
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1}).get());
    Intf<IStdCurve> curve = data->GetQuant()->GetStandardCurve();
    ASSERT_TRUE(curve);
    curve->SetCurveType(ctInternal);
    // Of the three curve kinds only the efficiency curve hands out a stored efficiency; the other
    // two answer 0. For the same reason the type is switched to ctEfficiency before SetEfficiency,
    // which raises 7167 on the other kinds.
    EXPECT_EQ(data->GetEfficiency(), 0);
    EXPECT_EQ(data->GetStandardDesc(), "In-Run");
    curve->SetCurveType(ctExternal);
    EXPECT_EQ(data->GetEfficiency(), 0);
    EXPECT_EQ(data->GetStandardDesc(), NameOf(curve.get()));
    curve->SetCurveType(ctEfficiency);
    data->SetEfficiency(1.9);
    EXPECT_DOUBLE_EQ(data->GetEfficiency(), 1.9);
    EXPECT_EQ(data->GetStandardDesc(), "Efficiency");
    // Without anchor values there is nothing to turn a Cp into a concentration, so the flag makes
    // no difference and both rounds return the efficiency raised to the Cp: 1.9 to the power 21.5,
    // about 984,000.
    ASSERT_TRUE(curve->GetAnchorCps().empty());
    for (bool useEfficiency : {false, true}) {
        // The value type is passed by reference and overwritten. It starts with the other value,
        // so a call that left it alone would be noticed. The result is checked as a quotient near
        // 1, because an absolute tolerance of 1e-12 is out of reach for a double of this size.
        TRatioValueType type = rvConcentration;
        EXPECT_NEAR(data->GetValueForConcRatio(21.5, type, useEfficiency) / std::pow(1.9, 21.5), 1, 1e-12);
        EXPECT_EQ(type, rvEfficiency);
    }
}

TEST_F(RelQuantDataTest, AnEfficiencyCurveWithAnchorsGivesAConcentrationUnlessTheEfficiencyIsAskedFor) {
    TKitExperiment* e = NewExperiment();
    // Positions 0 to 2 become standards of 1000 before the gene data is made; position 3 joins the
    // gene without that role. The three Cps set below, 24.9, 25.0 and 25.1, have the median 25.0.
    for (std::int32_t p : {0, 1, 2}) {
        Rtl::As<IQuantSampleTypeProperty>(Property(e, p, "Quantification Sample Type", 0))->SetSampleType(qsStandard);
        Rtl::As<IBaseQuantConcProperty>(Property(e, p, "Concentration", 0))->SetConcentration(1000);
    }
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1, 2, 3}).get());
    const double cps[] = {24.9, 25.0, 25.1};
    for (std::int32_t i = 0; i < 3; ++i)
        Rtl::As<IQuantAnalysisSampleConvert>(data->GetQuant()->GetQuantSample(i))->SetCp(cps[i]);
    Intf<IStdCurve> curve = data->GetQuant()->GetStandardCurve();
    curve->SetCurveType(ctEfficiency);
    data->SetEfficiency(2.0);
    // The whole sample list is handed over, including position 3, which was not made a standard.
    // The 10000 expected below holds only if that sample leaves the median of the anchors alone.
    curve->SetAnchorStandards(Rtl::As<IEMList>(data->GetQuant()->GetSampleList()).get());
    ASSERT_FALSE(curve->GetAnchorCps().empty());
    TRatioValueType type = rvEfficiency;
    // One cycle earlier than the anchors' median: ten times the anchors' concentration.
    const double cp = 25.0 - 1 / std::log10(2.0);
    // 1 / log10(2) is about 3.32, so the Cp is about 21.68, and 2 to the power 3.32 is 10: the
    // concentration is 1000 x 10 = 10000. The type variable went in as rvEfficiency and has to
    // come back changed.
    EXPECT_NEAR(data->GetValueForConcRatio(cp, type, false), 10000, 1e-8);
    EXPECT_EQ(type, rvConcentration);
    EXPECT_NEAR(data->CalcConcentration(cp), 10000, 1e-8);
    EXPECT_NEAR(data->GetValueForConcRatio(cp, type, true) / std::pow(data->CalcEfficiency(cp), cp), 1, 1e-12);
    EXPECT_EQ(type, rvEfficiency);
}

TEST_F(RelQuantDataTest, SettingTheEfficiencyOfAnotherCurveRaises7167AndChangesNothing) {
    TKitExperiment* e = NewExperiment();
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1}).get());
    Intf<IStdCurve> curve = data->GetQuant()->GetStandardCurve();
    for (TStdCurveType type : {ctInternal, ctExternal}) {
        curve->SetCurveType(type);
        // The old value is taken before the attempt, so the checks after the handler prove that
        // the refusal comes ahead of a write to the curve.
        const double before = curve->GetEfficiency();
        try {
            data->SetEfficiency(1.8);
            // FAIL returns from the test function and by default throws nothing, so the handler
            // below is not involved when the expected exception stays away.
            FAIL() << "no exception";
        } catch (const EBaseAnalysis& x) {
            EXPECT_EQ(x.ErrorNo(), 7167);
            EXPECT_EQ(x.Severity(), NelkoES_Warning);
            EXPECT_EQ(std::string(x.Message()),
                      NameOf(data->GetQuant().get()) + " is using a " + (type == ctInternal ? "Internal" : "External") +
                          " standard curve; cannot set efficiency. Please go to the analysis to change to an "
                          "efficiency standard curve.");
        }
        EXPECT_EQ(curve->GetEfficiency(), before);
        EXPECT_EQ(curve->GetCurveType(), type);
    }
}

TEST_F(RelQuantDataTest, InternalStandardsOfTwoTargetsAreNoted) {
    TKitExperiment* e = NewExperiment();
    for (std::int32_t p : {1, 3, 5}) {
        Rtl::As<IQuantSampleTypeProperty>(Property(e, p, "Quantification Sample Type", 0))->SetSampleType(qsStandard);
        Property(e, p, "Target Name", 0)->SetAsString("adk");
    }
    // The gene holds the standards 1, 3 and 5 and the samples between them. Only the target names
    // of standards are compared, and they are read at each call: renaming position 5 afterwards
    // flips the answer without new gene data.
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1, 2, 3, 4, 5}).get());
    EXPECT_FALSE(data->HasMultiTargetInternalStandard());
    Property(e, 5, "Target Name", 0)->SetAsString("gyrB");
    EXPECT_TRUE(data->HasMultiTargetInternalStandard());
    // An unknown of another target does not count.
    Property(e, 5, "Target Name", 0)->SetAsString("adk");
    // Position 5 gets its old name back first; otherwise its foreign name alone would keep the
    // answer true and the unknown at position 4 would prove nothing.
    Property(e, 4, "Target Name", 0)->SetAsString("gyrB");
    EXPECT_FALSE(data->HasMultiTargetInternalStandard());
}

TEST_F(RelQuantDataTest, ASecondInitializeStopsWithAnAssertion) {
    TKitExperiment* e = NewExperiment();
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0}).get());
    try {
        // The gene info is the object's own and the setup is a usual one, so the analysis that
        // already exists is the ground for stopping.
        data->Initialize(data->GetGeneInfo().get(), SetupOf(e).get());
        FAIL() << "no assertion";
    } catch (const Rtl::EAssertionFailed& x) {
        EXPECT_NE(std::string(x.what()).find("Cannot call TRelQuantData.Initialize when the QuantAnalysis property is set"),
                  std::string::npos)
            << x.what();
    }
}

TEST_F(RelQuantDataTest, ATemplateNeverChangesTheSamplesAGeneAnalyses) {
    TKitExperiment* e = NewExperiment();
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1}).get());
    Intf<ISampleSubset> own = SubsetOf(data);
    // The two calls bracket the template, and together they must bring the gene's own subset back.
    // The default subset set between them stands for what a template may do. Identity is compared,
    // since an equal copy would cut the gene off from its subset.
    data->BeforeApplyTemplate(nullptr);
    Rtl::As<ISubsetAnalysis>(data->GetQuant())->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    data->AfterApplyTemplate(nullptr);
    EXPECT_EQ(SubsetOf(data).get(), own.get());
}

TEST_F(RelQuantDataTest, TheStreamCarriesTheGeneAndItsAnalysis) {
    TKitExperiment* e = NewExperiment();
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1, 2}).get());
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(data->AsEMRoot(), false, true, false, 0);
    std::size_t last = 0;
    // Each key must lie behind the one before, so the list fixes the writing order: the two flags
    // come ahead of the gene info, then the sample data, then the analysis that reads it.
    for (const char* key : {"\"HasGeneInfo\">1<", "\"IsExternal\">0<", "\"GeneInfo\"", "\"SampleData\"", "\"Quant\""}) {
        const std::size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << xml;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_EQ(xml.find("\"SourceID\""), std::string::npos);
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantData", nullptr, "");
    Keep.push_back(root);
    BaseStore::uZDXML::XMLStringToObject(xml, root.get(), dynamic_cast<Rtl::TObject*>(e), true, false, true);
    auto* back = dynamic_cast<TRelQuantData*>(root->GetObject());
    ASSERT_TRUE(back->GetQuant());
    ASSERT_TRUE(back->GetGeneInfo());
    EXPECT_EQ(back->GetTargetID(), "adk");
    EXPECT_EQ(back->GetSampleCount(), 3);
    EXPECT_TRUE(back->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(data->AsEMRoot())).get()));
    back->GetGeneInfo()->SetTargetName("gyrB");
    EXPECT_FALSE(back->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(data->AsEMRoot())).get()));
}

TEST_F(RelQuantDataTest, AnExternalGeneNeedsADataSourceToLoadFrom7166) {
    TKitExperiment* e = NewExperiment();
    TKitExperiment* reference = NewExperiment();
    Intf<IRelQuantSetup> setup = SetupOf(e);
    // An external reference is described in the setup by its type, experiment, subset and program
    // number. All of this, and the external flag of the gene info, is set before Initialize, which
    // picks the data source.
    setup->SetReferenceType(rtExternal);
    setup->SetReferenceData(reference);
    setup->SetReferenceSubset(reference->SampleSubsets()->GetDefaultSubset().get());
    setup->SetReferenceProgramNo(0);
    Intf<IGeneInfo> info = GeneOf(e, "gyrB", dtReference, {1, 2});
    info->SetExternalData(true);
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantData", nullptr, "");
    Keep.push_back(root);
    auto* data = dynamic_cast<TRelQuantData*>(root->GetObject());
    data->Initialize(info.get(), setup.get());
    // The gene's samples come from the reference experiment.
    EXPECT_EQ(Rtl::As<IRelQuantExpDataSource>(data->GetDataSource()) ? dynamic_cast<TRelQuantExpDataSource*>(
                  Rtl::As<IEMRoot>(data->GetDataSource())->GetObject())->GetSource().get() : nullptr,
              static_cast<IExperimentDataSource*>(reference));
    EXPECT_EQ(data->GetSampleCount(), 2);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(data->AsEMRoot(), false, true, false, 0);
    EXPECT_NE(xml.find("\"IsExternal\">1<"), std::string::npos);
    EXPECT_LT(xml.find("\"IsExternal\""), xml.find("\"LastModified\""));
    EXPECT_LT(xml.find("\"LastModified\""), xml.find("\"SampleData\""));
    Intf<IEMRoot> back = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantData", nullptr, "");
    Keep.push_back(back);
    // A plain persistent object is a valid context by type but implements no data source, so the
    // external gene has nothing to load from and the load must raise.
    Intf<TIntfPersistent> notData(Rtl::New<TIntfPersistent>());
    try {
        BaseStore::uZDXML::XMLStringToObject(xml, back.get(), notData.get(), true, false, true);
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7166);
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(x.Message()),
                  "aData parameter to TRelQuantData.LoadFromStream does not implement the IExperimentDataSource interface.");
    }
}

TEST_F(RelQuantDataTest, UnderTheSettingsOptionTheStoredValuesGoIntoTheExistingAnalysis) {
    TKitExperiment* e = NewExperiment();
    TRelQuantData* source = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1}).get());
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(source->AsEMRoot(), false, true, false, 0);
    TRelQuantData* target = NewData(e, GeneOf(e, "adk", dtTarget, {2, 3, 4}).get());
    // Both are held by reference over the load. A replaced object thus stays alive and its address
    // cannot be given to a new one, which would let the pointer comparisons pass by accident.
    Intf<IBaseQuantAnalysis> before = target->GetQuant();
    Intf<IExperimentDataSource> ownSource = target->GetDataSource();
    Intf<IQblObjectFiler> filer = BaseStore::uZDXML::CreateXMLFiler(false, true, false, true, 16);
    ASSERT_TRUE(filer->LoadFromString(xml, Rtl::As<IQblStreamable>(Intf<IEMRoot>(target->AsEMRoot())).get(),
                                      dynamic_cast<Rtl::TObject*>(e)));
    EXPECT_EQ(filer->GetErrorLog()->GetErrorCount(), 0);
    // The same analysis, and the data source it reads: the stored sample data is not taken.
    EXPECT_EQ(target->GetQuant().get(), before.get());
    EXPECT_EQ(target->GetDataSource().get(), before->GetExpData().get());
    EXPECT_EQ(target->GetDataSource().get(), ownSource.get());
    // Without the option the stored analysis and data source replace them.
    // (The analysis replaced goes with the gene's reference, before the data source it read.)
    TRelQuantData* other = NewData(e, GeneOf(e, "adk", dtTarget, {2, 3, 4}).get());
    BaseStore::uZDXML::XMLStringToObject(xml, other->AsEMRoot(), dynamic_cast<Rtl::TObject*>(e), true, false, true);
    // Two is the count of the stored gene; this one was made with three samples, so the number
    // tells that the load replaced them.
    EXPECT_EQ(other->GetSampleCount(), 2);
    EXPECT_NE(other->GetDataSource().get(), ownSource.get());
    // Analysis and gene data must end on the same source. An analysis still reading the replaced
    // one would work on data the gene no longer holds.
    EXPECT_EQ(other->GetQuant()->GetExpData().get(), other->GetDataSource().get());
}

} // namespace RelQuantTests
