// The relative quantification model service loaded by a real service manager: the analysis type with its set-ups
// and alias, the four properties, the sample-editor columns and identifier words, an analysis made through the
// registered type and a set-up as the create-analysis dialog makes it, and everything taken back at unloading; the
// text export's header and rows; the query tool of stored single-colour analyses.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/relquant/model/impRelQuantQuery.h"
#include "analysis/relquant/model/impRelQuantService.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intColumnImporter.h"
#include "model/uXMLSummaryGenerator.h"
#include "persistence/intQuery.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RelQuantServiceTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using namespace RelQuantModel;
using Rtl::Intf;

// Services are loaded into a new harness for each test, and the results are read from shared
// registries: the schema, the experiment model's type and property lists, and the importer and
// exporter registries. The free helpers search by name on every call, so the same question can be
// put before and after unloading. Other tests use what was registered, making an analysis from an
// experiment with written curves or turning summary XML into text. The column classes and the
// query tool are also constructed directly to check their own answers. SetUp loads the relative
// quantification service last and then calls AfterLoad once for all of them.
const char* const Columns[] = {"Rel Quant:Target Type", "Rel Quant:Efficiency", "Rel Quant:Combined Sample/Target type"};

bool ExporterFiled(const std::string& column) {
    Intf<IColumnExporters> list = ColumnExporterRegistry()->GetExporters(TBaseAnalysisService::SampleEditorExporterType);
    // The list is tested before its count, so a registry without a list for this type gives false
    // instead of a null access.
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i)
        if (list->GetItems(i)->GetColumnName() == column) return true;
    return false;
}

// Returns the importer itself rather than a flag, because callers also read its import order. Null
// means that no importer has exactly this column name.
Intf<IColumnImporter> ImporterFiled(const std::string& column) {
    Intf<IColumnImporters> list = ColumnImporterRegistry()->GetImporters(TBaseAnalysisService::SampleEditorImporterType);
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i)
        if (list->GetItems(i)->GetColumnName() == column) return list->GetItems(i);
    return nullptr;
}

bool CategoryHolds(const std::string& group, const std::string& type) {
    Intf<IEMAnalysisGroupList> groups = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisGroups();
    const std::int32_t k = groups->IndexOfGroup(group);
    // A missing group has a negative index, and the && then stops before GetGroups is called with
    // it.
    return k >= 0 && groups->GetGroups(k)->GetAnalysisTypes()->FindAnalysisType(type);
}

class RelQuantServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Framework.Load("Publisher");
        Framework.Load("SummaryGenerator");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // model and the services without checking again that they loaded.
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_NE(&AbsQuantModel::TTN3AbsQuantService::StaticClass(), nullptr);
        // Needed by the test that makes an analysis: its set-up names the absolute quantification
        // type as the analysis type to use.
        ASSERT_TRUE(Framework.Load("KORAL_TN3AbsQuantService"));
        ASSERT_TRUE(Framework.Load("KORAL_RelQuantService"));
        Framework.Manager->AfterLoad();
    }
    // Runs before the fixture's members are destroyed, so the kept objects are released while the
    // harness still exists.
    void TearDown() override { Keep.clear(); }
    // Looks the property up afresh each time and gives null when it is not registered, which is
    // what the checks after unloading rely on.
    static Intf<IPropertyType> SampleChannelProperty(const std::string& name) {
        return intDUDuvModelSvc::ExpModelSchema()->GetSampleChannelProperties()->FindByName(name);
    }
    static Intf<IPropertyType> AnalysisProperty(const std::string& name) {
        return intDUDuvModelSvc::ExpModelSchema()->GetAnalysisProperties()->FindByName(name);
    }
    TnTest::TServiceHarness Framework;
    // Holds objects a test reaches through bare pointers. Declared after Framework, so it is also
    // destroyed before it.
    std::vector<Intf<IEMRoot>> Keep;
};

TEST_F(RelQuantServiceTest, OnceLoadedTheTypePropertiesColumnsAndWordsAreRegisteredAndUnloadingTakesThemBack) {
    Intf<IObjectClass> cls = Schema()->FindObjectClass(TRelQuantService::AnalysisName);
    ASSERT_TRUE(cls);
    // The alias leads to the same class object, not to a second class with equal settings.
    EXPECT_EQ(Schema()->FindObjectClass("EasyRelQuant").get(), cls.get());
    EXPECT_EQ(cls->GetShortName(), "Rel Quant");
    EXPECT_TRUE(cls->GetTemplateable());
    Intf<IAnalysisType> type = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Rel. Quant. Analysis");
    ASSERT_TRUE(type);
    Intf<IObjectClassList> setups = type->GetSetupInfoClasses();
    // Must hold before the items are read by index. The order matters too: the analysis test takes
    // its set-up from index 1.
    ASSERT_EQ(setups->GetCount(), 2);
    EXPECT_EQ(setups->GetObjectClassItems(0)->GetName(), "RelQuantSetup");
    EXPECT_EQ(setups->GetObjectClassItems(1)->GetName(), "EasyRelQuantSetup");
    EXPECT_TRUE(CategoryHolds("Quantification Analysis", "Rel. Quant. Analysis"));
    for (const char* name : {"Target Type", "Combined Sample and Target Type", "Efficiency"})
        EXPECT_TRUE(SampleChannelProperty(name)) << name;
    EXPECT_TRUE(AnalysisProperty("ExtRef"));
    for (const char* column : Columns) {
        EXPECT_TRUE(ExporterFiled(column)) << column;
        EXPECT_TRUE(ImporterFiled(column)) << column;
    }
    // The combined column has an order of its own, while the target type column reports the
    // largest signed 32-bit value.
    EXPECT_EQ(ImporterFiled(Columns[2])->GetImportOrder(), 10);
    EXPECT_EQ(ImporterFiled(Columns[0])->GetImportOrder(), 2147483647);
    std::int64_t value = -1;
    // The lookup returns a function for the enum type, which may be empty, so it is checked before
    // being called. The words it accepts are display texts such as "Unassigned", not the
    // enumerator names.
    ASSERT_TRUE(Rtl::FindIdentToInt(Rtl::TypeInfo<TRelQuantDataType>()));
    EXPECT_TRUE(Rtl::FindIdentToInt(Rtl::TypeInfo<TRelQuantDataType>())("Unassigned", value));
    EXPECT_EQ(value, dtNone);
    EXPECT_TRUE(Rtl::FindIdentToInt(Rtl::TypeInfo<TRQSampleType>())("Reference Calibrator", value));
    EXPECT_EQ(value, rtReferenceCalibrator);
    EXPECT_TRUE(Rtl::FindIdentToInt(Rtl::TypeInfo<TPCRDetectorCall>())("Not Calculated", value));
    EXPECT_EQ(value, pdcNotCalculated);
    Intf<IService> service = Framework.Manager->GetService(IRelQuantService::IID);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Relative Quantification Analysis Modules");
    // Dropped before Unload, so that this variable holds no reference to the service while it is
    // taken down.
    service = nullptr;
    // The entry already present shows that GetAnalysisNames appends to the caller's list and does
    // not replace it.
    std::vector<std::string> names{"before"};
    TRelQuantService::GetAnalysisNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"before", "Rel. Quant. Analysis", "EasyRelQuant"}));

    ASSERT_TRUE(Framework.Unload("KORAL_RelQuantService"));
    // From here on the lookups made after loading are repeated with the opposite result. The type
    // is searched under its name and its alias, so neither may remain.
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Rel. Quant. Analysis"));
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("EasyRelQuant"));
    EXPECT_FALSE(CategoryHolds("Quantification Analysis", "Rel. Quant. Analysis"));
    for (const char* name : {"Target Type", "Combined Sample and Target Type", "Efficiency"})
        EXPECT_FALSE(SampleChannelProperty(name)) << name;
    EXPECT_FALSE(AnalysisProperty("ExtRef"));
    for (const char* column : Columns) {
        EXPECT_FALSE(ExporterFiled(column)) << column;
        EXPECT_FALSE(ImporterFiled(column)) << column;
    }
}

TEST_F(RelQuantServiceTest, AnAnalysisIsMadeThroughTheRegisteredTypeAndASetup) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run");
    // The code below works with the bare pointer e, which is valid only as long as a reference to
    // the experiment is held.
    Keep.push_back(root);
    auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
    // The value depends on both arguments: 2 and 5 give 205. Different pairs give different values
    // while the second stays below 100.
    WriteKitAmplification(e, 8, 40, 0, [](std::int32_t s, std::int32_t a) { return 100.0 * s + a; });
    // The same program is chosen by SetProgramNo(0) further down.
    e->Run()->Programs[0]->Mode = "Quantification";
    Intf<IAnlsAndSampleInfo> infos = e->GetAnlsAndSampleInfo();
    // Gives one position its target name and its role. The role goes through the typed interface
    // of the "Target Type" property, which the relative quantification service registers.
    auto role = [&](std::int32_t p, const char* target, TRelQuantDataType type) {
        infos->GetSampleInfo(p)->PropertyByType("Target Name", 0)->SetAsString(target);
        Rtl::As<IRelQuantTargetTypeProperty>(infos->GetSampleInfo(p)->PropertyByType("Target Type", 0))->SetTargetType(type);
    };
    // Positions 0 to 2 become targets and 4 to 6 references; position 3 is given no role.
    for (std::int32_t p : {0, 1, 2}) role(p, "adk", dtTarget);
    for (std::int32_t p : {4, 5, 6}) role(p, "gyrB", dtReference);
    Intf<IAnalysisType> type = e->GetAnalysisTypes()->FindAnalysisType("Rel. Quant. Analysis");
    ASSERT_TRUE(type);
    // The class name is taken from the type's own list, where index 1 is "EasyRelQuantSetup", so
    // the set-up is one the type really offers.
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject(
        type->GetSetupInfoClasses()->GetObjectClassItems(1)->GetName(), nullptr, ""));
    // An object with several interfaces can contain more than one IInterface part; casting through
    // IEMExperiment first settles which one is passed.
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)), type.get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    // Two types are involved: Initialize received the relative type being made, while this call
    // names the absolute quantification type.
    setup->SetAnalysisType(e->GetAnalysisTypes()->FindAnalysisType(AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
    setup->SetPairingRule(prOneToOne);
    std::string reasons;
    // Checked before the analysis is added, so an incomplete set-up stops here and prints its
    // reasons.
    ASSERT_TRUE(setup->IsValid(reasons)) << reasons;
    // The class is found through the alias, which the registration test shows to be the same class
    // as the full name.
    Intf<ICoreAnalysis> made = e->AddAnalysis(Schema()->FindObjectClass("EasyRelQuant").get(), setup.get());
    ASSERT_TRUE(made);
    auto* a = ObjectOf<TRelQuantAnalysis>(made);
    ASSERT_NE(a, nullptr);
    // Six positions were given roles under two target names, and the data list holds two entries,
    // not six.
    EXPECT_EQ(Rtl::As<IEMList>(a->GetData())->GetCount(), 2);
    EXPECT_FALSE(a->GetManualPairing());
}

TEST_F(RelQuantServiceTest, TheTextExportWritesFifteenTitlesAndOneLinePerResultWithNamesAsTheyAre) {
    Intf<ISummaryGenerator> generator = Rtl::Supports<ISummaryGenerator>(Framework.Manager->GetService(ISummaryGenerator::IID));
    ASSERT_TRUE(generator);
    std::string sheet;
    // Titles of text columns are quoted and those of number columns are not. The space after
    // "Reference Cp" belongs to the expected text, and no line break follows the last title.
    EXPECT_EQ(generator->FormatSummary("<TRelQuantAnalysisHeader/>", sheet),
              "\"Analysis Name\"\t\"Pairing Name\"\t\"Sample Name\"\t\"Target TargetName\"\t\"Reference TargetName\"\t"
              "Target Cp\tTarget Cp Error\tReference Cp \tReference Cp Error\tTarget/Reference Ratio\t"
              "Target/Reference Error\tNormalized Ratio\tNormalized Ratio Error\t\"Status Codes\"\t\"Status Desc\"");
    // Builds one result of fourteen properties in which only the sample name and the ratio vary.
    // The fifteenth column, the analysis name, comes from the enclosing analysis.
    auto result = [](const std::string& sample, const std::string& ratio) {
        const std::vector<std::pair<std::string, std::string>> props = {
            {"PairingName", "Pairing 1"}, {"SampleName", sample},  {"TargetTargetName", "adk"},
            {"ReferenceReferenceName", "gyrB"}, {"TargetCpMedian", "21.5"}, {"TargetCpMedianSTD", "0.1"},
            {"RefCpMedian", "18.25"}, {"RefCpMedianSTD", "0.2"}, {"ConcRatio", ratio},
            {"ConcRatioSTD", "0.05"}, {"NormRatio", "1"}, {"NormRatioSTD", "0.3"},
            {"WarnCodes", "*"}, {"WarnDesc", "Manually edited"}};
        std::string xml = "<RelQuantResult>";
        // Values go in unescaped, so a caller must pass text that is already valid XML, as the
        // sample names below do with &quot; and &#9;.
        for (const auto& [name, value] : props) xml += "<prop name=\"" + name + "\">" + value + "</prop>";
        return xml + "</RelQuantResult>";
    };
    const std::string summary = "<TRelQuantAnalysis><analysis><prop name=\"name\">RQ &quot;1&quot;</prop><RelQuantResults>" +
                                result("a&#9;b", "0.5") + result("say &quot;x&quot;", "2") +
                                "</RelQuantResults></analysis></TRelQuantAnalysis>";
    // Emptied so that the second call does not start with what the first one left in it.
    sheet.clear();
    // Entities are decoded and then written as they are: the tab stays inside its field and inner
    // quotes are not doubled, so RQ "1" only gains an outer pair. The analysis name is repeated on
    // each row, and each row ends with a line break, unlike the header.
    EXPECT_EQ(generator->FormatSummary(summary, sheet),
              "\"RQ \"1\"\"\t\"Pairing 1\"\t\"a\tb\"\t\"adk\"\t\"gyrB\"\t21.5\t0.1\t18.25\t0.2\t0.5\t0.05\t1\t0.3\t\"*\"\t"
              "\"Manually edited\"\n"
              "\"RQ \"1\"\"\t\"Pairing 1\"\t\"say \"x\"\"\t\"adk\"\t\"gyrB\"\t21.5\t0.1\t18.25\t0.2\t2\t0.05\t1\t0.3\t\"*\"\t"
              "\"Manually edited\"\n");
    for (const std::string& s : {TRelQuantService::HeaderSheet(), TRelQuantService::RowSheet()})
        EXPECT_EQ(s.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
}

TEST_F(RelQuantServiceTest, TheColumnsCarryThePrefixTheirPropertiesAndTheTargetWords) {
    Intf<TRelQuantTargetTypeImporter> target(Rtl::New<TRelQuantTargetTypeImporter>());
    // A prefix no service uses shows that the column name is put together from prefix, colon and
    // title, while the property name stays without it.
    target->SetColumnPrefix("X");
    EXPECT_EQ(target->GetColumnName(), "X:Target Type");
    EXPECT_EQ(target->GetPropertyName(), "Target Type");
    EXPECT_EQ(target->GetEnumStrings(), (std::vector<std::string>{"Target", "Reference", "Unassigned"}));
    // Lower-case "reference" and an empty cell do not lower the score. Scores are compared only
    // with each other, so the test does not depend on their actual values, and the second importer
    // shows that the prefix plays no part.
    EXPECT_EQ(target->DataValidityScore({"Target", "reference", "", "Unassigned"}),
              Intf<TRelQuantTargetTypeImporter>(Rtl::New<TRelQuantTargetTypeImporter>())
                  ->DataValidityScore({"Target"}));
    // "Calibrator" is not one of the three words, and a single such cell is enough to change the
    // score.
    EXPECT_NE(target->DataValidityScore({"Target", "Calibrator"}), target->DataValidityScore({"Target"}));
    // Returns the pointer it was given with its type kept, so one lambda can serve all five column
    // classes inside the constructor calls.
    auto prefixed = [](auto* column) { column->SetColumnPrefix("Rel Quant"); return column; };
    Intf<TRelQuantEfficiencyImporter> effIn(prefixed(Rtl::New<TRelQuantEfficiencyImporter>()));
    Intf<TRelQuantEfficiencyExporter> effOut(prefixed(Rtl::New<TRelQuantEfficiencyExporter>()));
    Intf<TRelQuantCombinedTypeImporter> combIn(prefixed(Rtl::New<TRelQuantCombinedTypeImporter>()));
    Intf<TRelQuantCombinedTypeExporter> combOut(prefixed(Rtl::New<TRelQuantCombinedTypeExporter>()));
    Intf<TRelQuantTargetTypeExporter> targetOut(prefixed(Rtl::New<TRelQuantTargetTypeExporter>()));
    // Importer and exporter must agree on the column name, or an exported column would not be
    // recognised when read back.
    EXPECT_EQ(effIn->GetColumnName(), "Rel Quant:Efficiency");
    EXPECT_EQ(effOut->GetColumnName(), "Rel Quant:Efficiency");
    EXPECT_EQ(effIn->GetPropertyName(), "Efficiency");
    EXPECT_EQ(effOut->GetPropertyName(), "Efficiency");
    // The column title says "Sample/Target type" while the property is called "Sample and Target
    // Type", so neither text can stand in for the other.
    EXPECT_EQ(combIn->GetColumnName(), "Rel Quant:Combined Sample/Target type");
    EXPECT_EQ(combOut->GetColumnName(), "Rel Quant:Combined Sample/Target type");
    EXPECT_EQ(combIn->GetPropertyName(), "Combined Sample and Target Type");
    EXPECT_EQ(combOut->GetPropertyName(), "Combined Sample and Target Type");
    EXPECT_EQ(combIn->GetImportOrder(), 10);
    EXPECT_EQ(targetOut->GetColumnName(), "Rel Quant:Target Type");
    EXPECT_EQ(targetOut->GetPropertyName(), "Target Type");
    // Only the second cell differs: text that is not a number changes the score compared with an
    // empty cell.
    EXPECT_NE(effIn->DataValidityScore({"1.9", "x"}), effIn->DataValidityScore({"1.9", ""}));
}

// ---- The query tool

TEST_F(RelQuantServiceTest, TheQueryToolDescribesTheSingleColourExternalCurveUpToVersionTwo) {
    Intf<IObjectClass> cls = Schema()->FindObjectClass("RQQueryTool");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetDescription(), "RelQuantQueryTool");
    EXPECT_EQ(cls->GetCategory(), intQuery::QueryToolCategory);
    EXPECT_FALSE(cls->GetTemplateable());
    // Class objects are compared by address, so the registered entry must stand for the very class
    // constructed on the next line.
    EXPECT_EQ(cls->GetNativeClass(), &TRelQuantQueryTool::StaticClass());
    auto* tool = Rtl::New<TRelQuantQueryTool>();
    // Owns the tool; the bare pointer beside it is used for calls on the class and is valid only
    // while this reference lives.
    Intf<IQueryTool> held(static_cast<IQueryTool*>(tool));
    EXPECT_EQ(tool->GetVersion(), 2);
    // The way from the analysis list down to the curve's name, outermost step first. Each text is
    // tag, attribute and value as the loop below joins them, for example "obj" with "name" and
    // "item" gives "obj name=item".
    const std::vector<std::string> expected = {
        "obj class=AnalysisList", "list name=emlist", "obj name=item",           "obj name=RQGroups",
        "list name=emlist",       "obj name=item",    "obj class=TRQScGroupData", "obj name=RQGroupDataStandard",
        "obj name=RQStandardStdCurve", "prop name=name"};
    // Both versions up to the tool's own must give the same single descriptor.
    for (std::int32_t version : {1, 2}) {
        TInterfaceDynArray list;
        std::vector<std::string> names{"kept"};
        tool->GetDescriptors(version, list, names);
        // The names passed in come back unchanged: the tool adds descriptors only to the list.
        EXPECT_EQ(names, std::vector<std::string>{"kept"});
        // Stops the test before element 0 of an empty list could be read.
        ASSERT_EQ(list.size(), 1u) << version;
        Intf<IQueryObjectDescriptor> d = Rtl::As<IQueryObjectDescriptor>(list[0]);
        EXPECT_EQ(d->GetName(), "RelQuantSingleColorExtStdCurve");
        EXPECT_EQ(d->GetValueType(), qtString);
        std::vector<std::string> path;
        for (std::int32_t i = 0; i < d->GetItemCount(); ++i) {
            Intf<IQueryDescriptorItem> item = d->GetItems(i);
            path.push_back(item->GetTag() + " " + item->GetAttribute() + "=" + item->GetValue());
        }
        EXPECT_EQ(path, expected) << version;
    }
    TInterfaceDynArray none;
    std::vector<std::string> names;
    // Version 3 is above the tool's version 2; the answer is an empty list, not an exception.
    tool->GetDescriptors(3, none, names);
    EXPECT_TRUE(none.empty());
}

} // namespace RelQuantServiceTests
