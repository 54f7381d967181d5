// The quantification sample properties on a sample table of the running model service: the efficiency check at its
// bounds, the sample type's texts, read-only rules by sample type and channel, the Cp-range coupling, units, the
// negative concentration (7079), the registration, and the editor columns (names, the concentration importer's
// skip rule, the Cp columns' scores).

#include "analysis/quantification/quant/tests/QuantTestKit.h"

#include "analysis/quantification/quant/impBaseQuantProperties.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/testsupport/SampleTable.h"
#include "platform/testsupport/Raises.h"

namespace QuantTests {

// Both bounds are exclusive: 1.0 and 3.0 fail, while 1.0001 and 2.9999 pass. Each row goes through
// both overloads, the one with a message and the one without, so the two have to agree.
TEST(QuantEfficiency, ValidStrictlyBetweenOneAndThree) {
    struct TCase {
        double Efficiency;
        bool Valid;
    };
    for (const TCase& c : {TCase{1.0, false}, TCase{3.0, false}, TCase{1.0001, true}, TCase{2.9999, true},
                           TCase{2.0, true}, TCase{0.5, false}, TCase{3.5, false}}) {
        // The text starts as "old" so that the valid rows prove the overload empties it; a check
        // that wrote only on failure would leave "old" behind for 2.0.
        std::string message = "old";
        EXPECT_EQ(ValidEfficiency(c.Efficiency), c.Valid) << c.Efficiency;
        EXPECT_EQ(ValidEfficiency(c.Efficiency, message), c.Valid) << c.Efficiency;
        EXPECT_EQ(message, c.Valid ? "" : "Efficiency must be greater than 1 and less than 3.") << c.Efficiency;
    }
}

// Puts a table of four samples on top of the model service, with the quantification classes and
// properties registered. The tests reach a property by sample index, name and channel and change
// it in place in that table.
class QuantPropertiesTest : public QuantModelTest {
protected:
    void SetUp() override {
        QuantModelTest::SetUp();
        RegisterCommonClasses();
        RegisterCommonProperties();
        Experiment = Intf<SampleTableSupport::TInfoExperiment>(Rtl::New<SampleTableSupport::TInfoExperiment>());
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 4);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp broke off early, so the experiment may still be
        // null here. The table and the experiment are let go before the classes and properties are
        // unregistered.
        if (Experiment) Experiment->Table = nullptr;
        Experiment = nullptr;
        UnregisterCommonProperties();
        UnregisterCommonClasses();
        QuantModelTest::TearDown();
    }
    // The property is looked up anew at each call; what a test sets through one call it reads back
    // through a later call with the same arguments.
    Intf<IProperty> Prop(std::int32_t sample, const std::string& name, std::int32_t channel) {
        return Experiment->Table->GetSampleInfo(sample)->PropertyByType(name, channel);
    }
    Intf<IQuantSampleTypeProperty> Type(std::int32_t sample, std::int32_t channel) {
        return Rtl::As<IQuantSampleTypeProperty>(Prop(sample, "Quantification Sample Type", channel));
    }
    // The end is given by its full registered name, "Cp Low" or "Cp High", because it goes to the
    // lookup unchanged.
    Intf<IQuantCpRangeProperty> Cp(std::int32_t sample, const char* end, std::int32_t channel) {
        return Rtl::As<IQuantCpRangeProperty>(Prop(sample, end, channel));
    }
    Intf<SampleTableSupport::TInfoExperiment> Experiment;
};

// Four of the properties belong to a sample's channel and the fifth, the units, to the analysis.
// The test checks both lists, so a property registered in the wrong one is noticed.
TEST_F(QuantPropertiesTest, TheFivePropertiesAreRegisteredUnderTheirNamesAndClasses) {
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    Intf<IPropertyTypeList> channel = schema->GetSampleChannelProperties();
    for (const char* name : {"Quantification Sample Type", "Concentration", "Cp Low", "Cp High"})
        EXPECT_TRUE(channel->FindByName(name)) << name;
    EXPECT_FALSE(channel->FindByName("Units"));
    Intf<IPropertyType> units = schema->GetAnalysisProperties()->FindByName("Units");
    ASSERT_TRUE(units);
    // The class name is what ties a registered type to its implementation; the units test below
    // creates its property from this same name.
    EXPECT_EQ(units->GetPropertyClass(), "QuantUnitsProp");
    EXPECT_EQ(channel->FindByName("Cp Low")->GetPropertyClass(), "QuantCpLowProp");
    // The reported names are those the change notices carry.
    EXPECT_EQ(Cp(0, "Cp Low", 0)->GetPropertyName(), "CpRangeLow");
    // The name used for the lookup and the name the property reports differ for the Cp ends: "Cp
    // High" is found, "CpRangeHigh" is reported.
    EXPECT_EQ(Cp(0, "Cp High", 0)->GetPropertyName(), "CpRangeHigh");
    EXPECT_EQ(ObjectOf<TBaseQuantConcProperty>(Rtl::As<IEMRoot>(Prop(0, "Concentration", 0)))->GetPropertyName(),
              "Concentration");
    // The Cp type: 0 to 45, default 0.
    Intf<IIntegerPropertyType> cpType = Rtl::As<IIntegerPropertyType>(channel->FindByName("Cp High"));
    EXPECT_EQ(cpType->GetMinValue(), 0);
    EXPECT_EQ(cpType->GetMaxValue(), 45);
    EXPECT_EQ(cpType->GetDefaultValue(), 0);
    UnregisterCommonProperties();
    for (const char* name : {"Quantification Sample Type", "Concentration", "Cp Low", "Cp High"})
        EXPECT_FALSE(schema->GetSampleChannelProperties()->FindByName(name)) << name;
    EXPECT_FALSE(schema->GetAnalysisProperties()->FindByName("Units"));
    // TearDown unregisters once more, so the registration has to be back in place before the test
    // ends. The checks since the first unregistration are EXPECTs, which do not leave the test, so
    // this line is reached even when one fails.
    RegisterCommonProperties();
}

TEST_F(QuantPropertiesTest, TheSampleTypeShowsItsFourTexts) {
    Intf<IEnumPropertyType> type = Rtl::As<IEnumPropertyType>(Prop(0, "Quantification Sample Type", 0)->GetPropertyType());
    std::vector<std::string> texts;
    // Collected by index, so the comparison fixes the order of the texts as well as their wording.
    for (std::int32_t i = 0; i < type->GetCount(); ++i) texts.push_back(type->GetDescriptions(i));
    EXPECT_EQ(texts, (std::vector<std::string>{"Unknown", "Positive Control/Calibrator", "Negative Control", "Standard"}));
    // The conversion is tried in both directions: an enumeration value goes in and its text comes
    // out, then a text goes in and the value comes out.
    Type(0, 0)->SetSampleType(qsPosCalibrator);
    EXPECT_EQ(Prop(0, "Quantification Sample Type", 0)->GetAsString(), "Positive Control/Calibrator");
    Prop(0, "Quantification Sample Type", 0)->SetAsString("Standard");
    EXPECT_EQ(Type(0, 0)->GetSampleType(), qsStandard);
}

// The concentration can be edited for a standard only; the Cp ends can be edited for a standard
// and for a positive calibrator. Unknown and negative samples have all three locked.
TEST_F(QuantPropertiesTest, ReadOnlyRulesFollowTheSampleTypeOfTheSameSampleAndChannel) {
    struct TCase {
        TQuantSampleType Type;
        bool ConcentrationReadOnly, CpReadOnly;
    };
    const TCase cases[] = {{qsStandard, false, false},
                           {qsPosCalibrator, true, false},
                           {qsUnknown, true, true},
                           {qsNegative, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        // From another type first, so that every row is a change.
        Type(1, 2)->SetSampleType(c.Type == qsStandard ? qsNegative : qsStandard);
        Type(1, 2)->SetSampleType(c.Type);
        // Nothing asks for an update between setting the type and these checks, so the change of
        // type alone must have refreshed the flags of the other properties.
        EXPECT_EQ(Prop(1, "Concentration", 2)->GetReadOnly(), c.ConcentrationReadOnly);
        EXPECT_EQ(Prop(1, "Cp Low", 2)->GetReadOnly(), c.CpReadOnly);
        EXPECT_EQ(Prop(1, "Cp High", 2)->GetReadOnly(), c.CpReadOnly);
        // The static rule and the flag of the live property have to give the same answer for each
        // type.
        EXPECT_EQ(TQuantCpRangeProperty::isReadOnly(c.Type), c.CpReadOnly);
    }
    // Recomputed from the sample type of its own sample and channel (as after loading).
    Type(1, 2)->SetSampleType(qsPosCalibrator);
    auto* low = ObjectOf<TQuantCpLowProperty>(Rtl::As<IEMRoot>(Prop(1, "Cp Low", 2)));
    // The flag is first forced to the wrong value. For a positive calibrator the Cp ends are
    // editable, so only a real recomputation brings it back to false.
    low->SetReadOnly(true);
    low->UpdateReadOnly();
    EXPECT_FALSE(low->GetReadOnly());
    // A change in another channel, or of another sample, changes nothing here.
    Type(1, 2)->SetSampleType(qsStandard);
    // Each of these two changes differs from sample 1, channel 2 in one coordinate, first the
    // channel and then the sample, so a notice matched on only one of them would lock the
    // standard's properties.
    Type(1, 3)->SetSampleType(qsUnknown);
    Type(2, 2)->SetSampleType(qsNegative);
    EXPECT_FALSE(Prop(1, "Concentration", 2)->GetReadOnly());
    EXPECT_FALSE(Prop(1, "Cp Low", 2)->GetReadOnly());
    EXPECT_TRUE(Prop(1, "Concentration", 3)->GetReadOnly());
}

// After each pair of steps the low end is not above the high end, whichever end was set: 30 gives
// 30 to 30, then a high end of 20 gives 20 to 20.
TEST_F(QuantPropertiesTest, TheCpRangeEndsPullEachOtherAlong) {
    Intf<IQuantCpRangeProperty> low = Cp(0, "Cp Low", 1), high = Cp(0, "Cp High", 1);
    EXPECT_EQ(low->GetCp(), 0);
    EXPECT_EQ(high->GetCp(), 0);
    EXPECT_TRUE(Rtl::As<ISampleProperty>(high)->GetIsDefault());
    low->SetCp(30);
    EXPECT_EQ(high->GetCp(), 30); // a high end of 0 is pulled up by any low end above it
    // A pulled value counts as a set one: the high end loses its default mark although only the
    // low end was entered.
    EXPECT_FALSE(Rtl::As<ISampleProperty>(high)->GetIsDefault());
    high->SetCp(20);
    EXPECT_EQ(low->GetCp(), 20);
    // A pulled value stays inside 0..45, and the pulled end pulls back: 50 gives a high end of 45, which brings
    // the low end down to it; -3 gives a low end of 0, which brings the high end up to it.
    low->SetCp(50);
    EXPECT_EQ(high->GetCp(), 45);
    EXPECT_EQ(low->GetCp(), 45);
    high->SetCp(-3);
    EXPECT_EQ(low->GetCp(), 0);
    EXPECT_EQ(high->GetCp(), 0);
    // The property itself does not clamp what is entered.
    Intf<IQuantCpRangeProperty> free = Rtl::As<IQuantCpRangeProperty>(Make("QuantCpLowProp"));
    // This low end is made on its own, outside a sample, so there is no high end to pull it back.
    // In the table the same 50 ended as 45 only by way of the other end.
    free->SetCp(50);
    EXPECT_EQ(free->GetCp(), 50);
    // The other channel's range is its own.
    EXPECT_EQ(Cp(0, "Cp High", 2)->GetCp(), 0);
    EXPECT_EQ(Cp(0, "Cp Low", 2)->GetCp(), 0);
}

TEST_F(QuantPropertiesTest, UnitsAreTrimmedAndSixCharactersAtMost) {
    Intf<IEMRoot> root = Make("QuantUnitsProp");
    Intf<IQuantUnitsProperty> units = Rtl::As<IQuantUnitsProperty>(root);
    std::vector<std::string> notices;
    // Keeps the names of update notices and drops those of other kinds, so the list shows how many
    // settings really changed the units.
    struct TListener {
        std::vector<std::string>* Names;
        void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) {
            if (type == mtUpdate) Names->push_back(name);
        }
    } listener{&notices};
    root->AddModifiedHandler(TModificationEvent::Bind<&TListener::Handle>(&listener));
    EXPECT_EQ(units->GetMaxUnitsLength(), 6);
    EXPECT_EQ(units->GetUnits(), "");
    // Eight characters as entered but five once trimmed, so nothing is cut: the limit applies to
    // the trimmed text.
    units->SetUnits("  ng/ul ");
    EXPECT_EQ(units->GetUnits(), "ng/ul");
    units->SetUnits("copies");
    EXPECT_EQ(units->GetUnits(), "copies");
    // Trimming comes before cutting: "copies/" has seven characters and loses the slash. Cutting
    // first would keep " copie" and end as "copie".
    units->SetUnits(" copies/ ");
    EXPECT_EQ(units->GetUnits(), "copies");
    // Five characters, or six bytes in UTF-8, so the text fits whichever way the length is
    // counted.
    units->SetUnits("µg/ml");
    EXPECT_EQ(units->GetUnits(), "µg/ml");
    Rtl::As<IProperty>(root)->SetAsString("nmol");
    EXPECT_EQ(Rtl::As<IProperty>(root)->GetAsString(), "nmol");
    // Five settings give four notices, because " copies/ " comes down to the "copies" already held
    // and changes nothing. Setting the units as a string notifies like SetUnits.
    EXPECT_EQ(notices, (std::vector<std::string>{"Units", "Units", "Units", "Units"}));
    // The listener lives on the stack of this test, so its handler has to be taken off before it
    // goes.
    root->RemoveModifiedHandler(TModificationEvent::Bind<&TListener::Handle>(&listener));
}

TEST_F(QuantPropertiesTest, ANegativeConcentrationRaises7079AndKeepsTheValue) {
    Intf<IBaseQuantConcProperty> conc = Rtl::As<IBaseQuantConcProperty>(Prop(0, "Concentration", 0));
    conc->SetConcentration(12.5);
    // Caught by hand because the number, the severity and the text are all checked; FAIL ends the
    // test if nothing is raised.
    try {
        conc->SetConcentration(-1);
        FAIL() << "no exception";
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 7079);
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(e.Message()), "-1.00 is not a valid Concentration");
    }
    // The value is refused before it is stored, so the earlier 12.5 survives. Zero, set next, is
    // still accepted.
    EXPECT_EQ(conc->GetConcentration(), 12.5);
    conc->SetConcentration(0);
    EXPECT_EQ(conc->GetConcentration(), 0.0);
    EXPECT_EQ(ObjectOf<TBaseQuantConcProperty>(Rtl::As<IEMRoot>(conc))->GetFormatType(), zdfConcentration);
}

// A column's name is its prefix, a colon and its caption, while the property it works on keeps its
// registered name: the caption "Sample Type" stands for "Quantification Sample Type".
TEST_F(QuantPropertiesTest, EditorColumnsAreNamedByTheirGroupAndCaption) {
    struct TCase {
        Intf<IColumnPrefixAware> Column;
        std::string Name, Property;
    };
    // Takes a newly created column of whatever class and puts it into an interface reference at
    // once, so that it has an owner before its prefix is set.
    auto prefixed = [](auto* column) {
        Intf<IColumnPrefixAware> p(static_cast<IColumnPrefixAware*>(column));
        p->SetColumnPrefix("Abs Quant");
        return p;
    };
    const TCase cases[] = {
        {prefixed(Rtl::New<TQuantSESampleTypeImporter>()), "Abs Quant:Sample Type", "Quantification Sample Type"},
        {prefixed(Rtl::New<TQuantSEConcentrationImporter>()), "Abs Quant:Concentration", "Concentration"},
        {prefixed(Rtl::New<TCyclingSECPhighImporter>()), "Abs Quant:Cp High", "Cp High"},
        {prefixed(Rtl::New<TCyclingSECPlowImporter>()), "Abs Quant:Cp Low", "Cp Low"},
        {prefixed(Rtl::New<TQuantSESampleTypeExporter>()), "Abs Quant:Sample Type", "Quantification Sample Type"},
        {prefixed(Rtl::New<TQuantSEConcentrationExporter>()), "Abs Quant:Concentration", "Concentration"},
        {prefixed(Rtl::New<TCyclingSECPhighExporter>()), "Abs Quant:Cp High", "Cp High"},
        {prefixed(Rtl::New<TCyclingSECPlowExporter>()), "Abs Quant:Cp Low", "Cp Low"},
    };
    for (const TCase& c : cases) {
        // The table mixes importers and exporters behind one interface, and this query tells them
        // apart. An importer gives its property name through its base class, an exporter through
        // its interface.
        if (Intf<ISampleEditorColumnImporter> importer = Rtl::Supports<ISampleEditorColumnImporter>(c.Column)) {
            EXPECT_EQ(importer->GetColumnName(), c.Name);
            EXPECT_EQ(dynamic_cast<TBasePropertyImporter*>(Rtl::As<ISampleEditorColumnImporter>(c.Column).get())
                          ->GetPropertyName(),
                      c.Property);
        } else {
            Intf<IBaseProperyExporter> exporter = Rtl::As<IBaseProperyExporter>(c.Column);
            EXPECT_EQ(exporter->GetColumnName(), c.Name);
            EXPECT_EQ(exporter->GetPropertyName(), c.Property);
        }
    }
}

TEST_F(QuantPropertiesTest, AnEmptyConcentrationCellIsSkippedUnlessTheSampleIsAStandard) {
    auto* importer = Rtl::New<TQuantSEConcentrationImporter>();
    // This reference owns the importer; the plain pointer beside it serves for calling
    // DoImportSample on the class.
    Intf<ISampleEditorColumnImporter> held(static_cast<ISampleEditorColumnImporter*>(importer));
    held->SetInfo(static_cast<IAnlsAndSampleInfo*>(Experiment.get()));
    Intf<ISampleInfo> unknown = Experiment->Table->GetSampleInfo(0), standard = Experiment->Table->GetSampleInfo(1);
    Type(1, 0)->SetSampleType(qsStandard);
    // Sample 0 is an unknown, whose concentration is read-only, yet SetConcentration works. The
    // flag holds back the importer, not a direct call, which lets the test put a known 5 in both
    // samples.
    Rtl::As<IBaseQuantConcProperty>(Prop(0, "Concentration", 0))->SetConcentration(5);
    Rtl::As<IBaseQuantConcProperty>(Prop(1, "Concentration", 0))->SetConcentration(5);
    importer->DoImportSample(0, unknown.get(), "", 0);
    EXPECT_EQ(Rtl::As<IBaseQuantConcProperty>(Prop(0, "Concentration", 0))->GetConcentration(), 5.0);
    EXPECT_TRUE(held->GetImportErrors().empty());
    // The standard's empty cell goes on to the base importer, which refuses it as no number and says so.
    importer->DoImportSample(1, standard.get(), "", 0);
    EXPECT_EQ(Rtl::As<IBaseQuantConcProperty>(Prop(1, "Concentration", 0))->GetConcentration(), 5.0);
    EXPECT_EQ(held->GetImportErrors().size(), 1u);
    // A non-empty cell goes on whatever the type: the standard takes it, the unknown's is read-only.
    importer->DoImportSample(1, standard.get(), "7.5", 0);
    EXPECT_EQ(Rtl::As<IBaseQuantConcProperty>(Prop(1, "Concentration", 0))->GetConcentration(), 7.5);
    importer->DoImportSample(0, unknown.get(), "7.5", 0);
    EXPECT_EQ(Rtl::As<IBaseQuantConcProperty>(Prop(0, "Concentration", 0))->GetConcentration(), 5.0);
    // The errors add up over the calls: none for the skipped cell, one for the standard's empty
    // cell, still one after its 7.5, and a second for the read-only unknown.
    EXPECT_EQ(held->GetImportErrors().size(), 2u);
}

// One bad cell spoils the whole column, and empty cells count neither way, so a column without
// cells is good too. "12.5" is a number but not a whole one and is therefore bad.
TEST_F(QuantPropertiesTest, ACpColumnScoresGoodOnlyWhenEveryNonEmptyCellIsAWholeNumber) {
    auto* low = Rtl::New<TCyclingSECPlowImporter>();
    Intf<ISampleEditorColumnImporter> held(static_cast<ISampleEditorColumnImporter*>(low));
    struct TCase {
        TColumnTexts Cells;
        TColumnImportScore Score;
    };
    const TCase cases[] = {{{"12", "", "abc"}, cisBad}, {{"12", ""}, cisGood}, {{}, cisGood}, {{"", "45"}, cisGood},
                           {{"12.5"}, cisBad}};
    for (const TCase& c : cases) EXPECT_EQ(held->DataValidityScore(c.Cells), c.Score) << c.Cells.size();
    // Starts at 9 so that the empty text is seen to write a 0 rather than leave the value alone.
    std::int32_t value = 9;
    EXPECT_TRUE(TCyclingSECPrangeImporter::GoodIntValue("", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(TCyclingSECPrangeImporter::GoodIntValue("33", value));
    EXPECT_EQ(value, 33);
    EXPECT_FALSE(TCyclingSECPrangeImporter::GoodIntValue("x", value));
}

} // namespace QuantTests
