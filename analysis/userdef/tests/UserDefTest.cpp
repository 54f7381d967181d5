// The user-defined analysis on the experiment of the analysis tests' family: the service and its registrations,
// the column-type registry, the column list and its names, the sample's values and their stored form, and the
// values of a column across a change of its name, its deletion and a stream round trip.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/userdef/impUsrDefAnalysis.h"
#include "analysis/userdef/impUsrDefColTypes.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace UserDefTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace UserDefModel;

struct TRecorder {
    std::vector<std::pair<std::string, TModificationType>> Seen;
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) { Seen.emplace_back(name, type); }
    TModificationEvent Handler() { return TModificationEvent::Bind<&TRecorder::Handle>(this); }
    int Count(const std::string& name, TModificationType type) const {
        int n = 0;
        for (const auto& s : Seen) n += s.first == name && s.second == type ? 1 : 0;
        return n;
    }
};

// The number, severity and text of the user-defined error the call raises ("" and 0 when none).
struct TRaised {
    std::int32_t Number = 0;
    std::string Message;
    bool Warning = false;
};
TRaised Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const EUserDefined& x) {
        return {x.ErrorNo(), x.what(), x.Severity() == BaseRuntime::NelkoES_Warning};
    }
    return {};
}

// A class that is no column.
class TNoColumn : public TEMRoot {
    TN_CLASS(TNoColumn, TEMRoot)
};
// A second column type of the tests.
class TNumberColumn : public TUserDefinedColumn {
    TN_CLASS(TNumberColumn, TUserDefinedColumn)
};
const Rtl::TClassRegistrar RegisterNoColumn(TNoColumn::StaticClass());
const Rtl::TClassRegistrar RegisterNumberColumn(TNumberColumn::StaticClass());

class UserDefTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        UserDef = Rtl::Supports<IUserDefinedAnalysisService>(Framework.Load("KORAL_UserDefinedAnalysisService"));
        ASSERT_TRUE(UserDef);
        Framework.Manager->AfterLoad();
        TKitRun::ProgramCount = 2;
    }
    void TearDown() override {
        Experiments.clear();
        UserDef = nullptr;
        Service = nullptr;
    }
    TKitExperiment* NewExperiment(std::int32_t samples) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        WriteKitAcquisitions(e, samples);
        Experiments.push_back(root);
        return e;
    }
    TUserDefinedAnalysis* AddAnalysis(TKitExperiment* e) {
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(TUserDefAnalysisService::AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a =
            e->AddAnalysis(Schema()->FindObjectClass(TUserDefAnalysisService::AnalysisName).get(), setup.get());
        return ObjectOf<TUserDefinedAnalysis>(a);
    }
    static Intf<IUserDefinedSample> SampleAt(TUserDefinedAnalysis* a, std::int32_t index) {
        return Rtl::As<IUserDefinedSample>(a->GetSampleList()->GetSample(index));
    }
    static std::int32_t SampleCount(TUserDefinedAnalysis* a) {
        return Rtl::As<IEMList>(a->GetSampleList())->GetCount();
    }
    static std::string ToXml(IInterface* obj) { return BaseStore::uZDXML::ObjectToXMLString(obj, false, true, false, 0); }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IUserDefinedAnalysisService> UserDef;
    std::vector<Intf<IEMRoot>> Experiments;
};

// ---- The service and the column types

TEST_F(UserDefTest, TheServiceRegistersTheAnalysisItsSampleAndTheStringTypeAndTakesThemBack) {
    {
        Intf<IService> service = Rtl::As<IService>(UserDef);
        EXPECT_EQ(service->GetVersionDescription(), "KORAL User-defined Analysis Module");
        auto* impl = dynamic_cast<TUserDefAnalysisService*>(service.get());
        ASSERT_NE(impl, nullptr);
        EXPECT_EQ(impl->GetAnalysisNames(), std::vector<std::string>{"User-defined analysis"});
    }
    Intf<IUserDefinedColumnTypes> types = UserDef->GetColumnTypes();
    ASSERT_TRUE(types);
    ASSERT_EQ(types->GetCount(), 1);
    EXPECT_EQ(types->GetNames(0), "String");
    EXPECT_EQ(types->GetDescriptions(0), "Free-form characters");
    EXPECT_EQ(types->GetTypes(0), &TUsrDefColString::StaticClass());
    EXPECT_EQ(types->IndexOfName("STRING"), 0);

    struct TClassRow {
        const char* Name;
        const char* Description;
        const char* Category;
        Rtl::TClass Class;
    };
    for (const TClassRow& row : {TClassRow{"User-defined analysis", "User-defined analysis", "Analysis",
                                           &TUserDefinedAnalysis::StaticClass()},
                                 TClassRow{"UsrDefSample", "UsrDefSample", "Other", &TUserDefinedSample::StaticClass()},
                                 TClassRow{"String", "Free-form characters", "Unknown", &TUsrDefColString::StaticClass()}}) {
        Intf<IObjectClass> cls = Schema()->FindObjectClass(row.Name);
        ASSERT_TRUE(cls) << row.Name;
        EXPECT_EQ(cls->GetDescription(), row.Description) << row.Name;
        EXPECT_EQ(cls->GetCategory(), row.Category) << row.Name;
        EXPECT_EQ(cls->GetNativeClass(), row.Class) << row.Name;
        EXPECT_FALSE(cls->GetTemplateable()) << row.Name;
    }
    EXPECT_EQ(Schema()->FindObjectClass("User-defined analysis")->GetShortName(), "User defined");
    Intf<IAnalysisType> type =
        intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("User-defined analysis");
    ASSERT_TRUE(type);

    // A new analysis answers its sample class and its column list, made once.
    TUserDefinedAnalysis* a = AddAnalysis(NewExperiment(4));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetSampleClass(), "UsrDefSample");
    EXPECT_EQ(a->GetColumns().get(), a->GetColumns().get());
    ASSERT_EQ(SampleCount(a), 4);
    EXPECT_TRUE(SampleAt(a, 0));
    Experiments.clear();

    ASSERT_TRUE(Framework.Unload("KORAL_UserDefinedAnalysisService"));
    UserDef = nullptr;
    for (const char* name : {"User-defined analysis", "UsrDefSample", "String"})
        EXPECT_FALSE(Schema()->FindObjectClass(name)) << name;
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("User-defined analysis"));
}

TEST_F(UserDefTest, RegisteringAColumnTypeChecksInItsOrder) {
    Intf<IUserDefinedColumnTypes> types = UserDef->GetColumnTypes();
    struct TCase {
        const char* Name;
        Rtl::TClass Class;
        std::int32_t Number;
        const char* Message;
    };
    const TCase cases[] = {
        {"", nullptr, 7105, "Cannot register a column type with no name."},
        {"", &TNumberColumn::StaticClass(), 7105, "Cannot register a column type with no name."},
        {"Number", nullptr, 7106, "Cannot register a nil column type."},
        {"String", nullptr, 7106, "Cannot register a nil column type."},
        {"String", &TNumberColumn::StaticClass(), 7107, "Duplicate column type defined."},
        // The lookup ignores case.
        {"string", &TNumberColumn::StaticClass(), 7107, "Duplicate column type defined."},
        {"string", &TNoColumn::StaticClass(), 7107, "Duplicate column type defined."},
        {"Number", &TNoColumn::StaticClass(), 7108, "Type does not support interface IUserDefinedColumn."},
    };
    for (const TCase& c : cases) {
        const TRaised r = Raised([&] { types->RegisterType(c.Name, "d", c.Class); });
        EXPECT_EQ(r.Number, c.Number) << c.Name;
        EXPECT_EQ(r.Message, c.Message) << c.Name;
        EXPECT_TRUE(r.Warning) << c.Name;
        EXPECT_EQ(types->GetCount(), 1) << c.Name;
    }
    EXPECT_FALSE(Schema()->FindObjectClass("Number"));
    types->RegisterType("Number", "Whole numbers", &TNumberColumn::StaticClass());
    ASSERT_EQ(types->GetCount(), 2);
    EXPECT_EQ(types->GetNames(1), "Number");
    EXPECT_EQ(types->GetDescriptions(1), "Whole numbers");
    EXPECT_EQ(types->GetTypes(1), &TNumberColumn::StaticClass());
    ASSERT_TRUE(Schema()->FindObjectClass("Number"));
    EXPECT_EQ(Schema()->FindObjectClass("Number")->GetDescription(), "Whole numbers");
    types->UnregisterType("No such type");
    EXPECT_EQ(types->GetCount(), 2);
    types->UnregisterType("number");
    EXPECT_EQ(types->GetCount(), 1);
    EXPECT_FALSE(Schema()->FindObjectClass("Number"));
    EXPECT_EQ(types->IndexOfName("Number"), -1);
}

// ---- The column list

TEST_F(UserDefTest, ColumnsAreNamedByDefaultUniquelyAndExactly) {
    TUserDefinedAnalysis* a = AddAnalysis(NewExperiment(2));
    Intf<IUserDefinedColumns> columns = a->GetColumns();
    TRecorder r;
    a->AddModifiedHandler(r.Handler());
    Intf<IUserDefinedColumn> first = columns->Add("String");
    Intf<IUserDefinedColumn> second = columns->Add("string"); // the type lookup ignores case too
    EXPECT_EQ(first->GetName(), "Default column 1");
    EXPECT_EQ(second->GetName(), "Default column 2");
    EXPECT_EQ(first->GetTypeName(), "String");
    EXPECT_EQ(second->GetTypeName(), "String");
    EXPECT_EQ(first->GetContainer().get(), columns.get());
    EXPECT_EQ(r.Count("Columns", mtInsert), 2);
    first->SetName("Result");
    EXPECT_EQ(r.Count("name", mtUpdate), 1);
    Intf<IUserDefinedColumn> third = columns->Add("String");
    EXPECT_EQ(third->GetName(), "Default column 1");

    // Names are compared exactly: another case is another name.
    struct TNameCase {
        const char* Name;
        bool Valid;
        std::int32_t Index;
    };
    for (const TNameCase& c : {TNameCase{"Result", false, 0}, TNameCase{"result", true, -1},
                               TNameCase{"Default column 2", false, 1}, TNameCase{"", false, -1},
                               TNameCase{"Result ", true, -1}}) {
        EXPECT_EQ(columns->ValidName(c.Name), c.Valid) << c.Name;
        EXPECT_EQ(columns->IndexOfName(c.Name), c.Index) << c.Name;
    }
    EXPECT_EQ(columns->IndexOfColumn(third.get()), 2);
    Intf<IUserDefinedColumn> loose = Rtl::As<IUserDefinedColumn>(Service->CreateObject("String", nullptr, ""));
    EXPECT_EQ(columns->IndexOfColumn(loose.get()), -1);

    // A name another column has: 7110, and the column keeps its own; an empty name is no valid name either.
    for (const char* taken : {"Default column 2", ""}) {
        const TRaised x = Raised([&] { first->SetName(taken); });
        EXPECT_EQ(x.Number, 7110) << taken;
        EXPECT_EQ(x.Message, "Name \"" + std::string(taken) + "\" already used in list.");
        EXPECT_TRUE(x.Warning);
        EXPECT_EQ(first->GetName(), "Result");
    }
    second->SetName("result");
    EXPECT_EQ(second->GetName(), "result");
    // The same name again changes nothing.
    const std::size_t before = r.Seen.size();
    first->SetName("Result");
    EXPECT_EQ(r.Seen.size(), before);

    // Unknown type: 7104 and nothing added.
    const TRaised unknown = Raised([&] { columns->Add("Number"); });
    EXPECT_EQ(unknown.Number, 7104);
    EXPECT_EQ(unknown.Message, "Cannot add a column of unknown type: Number");
    EXPECT_EQ(columns->GetCount(), 3);

    columns->Delete(1);
    EXPECT_EQ(r.Count("Columns", mtDeleted), 1);
    ASSERT_EQ(columns->GetCount(), 2);
    EXPECT_EQ(columns->GetItems(1).get(), third.get());
    // A deleted column is no longer checked against the list.
    EXPECT_FALSE(second->GetContainer());
    second->SetName("Result");
    EXPECT_EQ(second->GetName(), "Result");
    a->RemoveModifiedHandler(r.Handler());
}

TEST_F(UserDefTest, TheTypeNameIsSetOnce) {
    Intf<IUserDefinedColumn> column = Rtl::As<IUserDefinedColumn>(Service->CreateObject("String", nullptr, ""));
    Intf<IUserDefinedColumnEx> ex = Rtl::As<IUserDefinedColumnEx>(column);
    struct TCase {
        const char* Value;
        std::int32_t Number;
        const char* Message;
        const char* After;
    };
    // An empty name on a column without one is the same name again.
    for (const TCase& c : {TCase{"", 0, "", ""}, TCase{"String", 0, "", "String"}, TCase{"String", 0, "", "String"},
                           TCase{"Number", 7112, "Cannot re-assign TypeName.", "String"},
                           TCase{"", 7111, "Cannot set TypeName to an empty string.", "String"}}) {
        const TRaised r = Raised([&] { ex->SetTypeName(c.Value); });
        EXPECT_EQ(r.Number, c.Number) << c.Value;
        EXPECT_EQ(r.Message, c.Message) << c.Value;
        EXPECT_EQ(column->GetTypeName(), c.After) << c.Value;
    }
}

TEST_F(UserDefTest, WithoutTheServiceAColumnCannotBeAdded) {
    Intf<IUserDefinedColumns> columns =
        Rtl::As<IUserDefinedColumns>(Service->CreateObject(&TUserDefinedColumns::StaticClass(), nullptr, ""));
    ASSERT_TRUE(Framework.Unload("KORAL_UserDefinedAnalysisService"));
    UserDef = nullptr;
    const TRaised r = Raised([&] { columns->Add("String"); });
    EXPECT_EQ(r.Number, 7109);
    EXPECT_EQ(r.Message, "Could not find the User-defined analysis service.");
    EXPECT_TRUE(r.Warning);
    EXPECT_EQ(columns->GetCount(), 0);
}

// ---- The sample's values

TEST_F(UserDefTest, SampleValuesByColumnAndChannel) {
    Intf<IUserDefinedSample> s = Rtl::As<IUserDefinedSample>(Service->CreateObject("UsrDefSample", nullptr, ""));
    ASSERT_TRUE(s);
    auto* impl = ObjectOf<TUserDefinedSample>(s);
    struct TErr {
        const char* Column;
        std::int32_t Channel;
        std::int32_t Number;
        const char* Message;
    };
    for (const TErr& c : {TErr{"", 0, 7113, "Column must be a non-empty string."},
                          TErr{"", -1, 7113, "Column must be a non-empty string."},
                          TErr{"A", -1, 7114, "ChannelNo cannot be negative."}}) {
        const TRaised r = Raised([&] { s->SetData(c.Column, c.Channel, "v"); });
        EXPECT_EQ(r.Number, c.Number);
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_TRUE(r.Warning);
    }
    EXPECT_EQ(impl->ChannelCount(), 0);
    // Channel 3 on a new sample: four channels, three of them empty.
    s->SetData("Result", 3, "pos");
    EXPECT_EQ(impl->ChannelCount(), 4);
    const std::string xml = ToXml(s.get());
    EXPECT_NE(xml.find("<prop name=\"ChannelCount\">4<"), std::string::npos) << xml;
    for (const char* list : {"DataList1", "DataList2", "DataList3"})
        EXPECT_NE(xml.find(std::string("\"") + list + "\""), std::string::npos) << list << xml;
    EXPECT_NE(xml.find("\"DataList4\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("\"DataList5\""), std::string::npos) << xml;

    // Keys respect case; an empty value removes the entry; absent entries read empty.
    s->SetData("result", 3, "neg");
    s->SetData("Other", 1, "x");
    s->SetData("Nothing", 0, "");
    struct TGet {
        const char* Column;
        std::int32_t Channel;
        const char* Value;
    };
    for (const TGet& g : {TGet{"Result", 3, "pos"}, TGet{"result", 3, "neg"}, TGet{"Other", 1, "x"},
                          TGet{"Other", 3, ""}, TGet{"Nothing", 0, ""}, TGet{"Result", 9, ""}, TGet{"Result", -1, ""}})
        EXPECT_EQ(s->GetData(g.Column, g.Channel), g.Value) << g.Column << " " << g.Channel;
    s->SetData("Other", 1, "");
    EXPECT_EQ(s->GetData("Other", 1), "");
    EXPECT_EQ(impl->ChannelCount(), 4);

    // Stored and read back: the same values; the removed entry is not stored.
    const std::string stored = ToXml(s.get());
    // Three empty lists, then the fourth channel's entries numbered in the sorted order of their names.
    for (const char* list : {"DataList1", "DataList2", "DataList3"})
        EXPECT_NE(stored.find(std::string("<list name=\"") + list + "\" count=\"0\">"), std::string::npos) << list;
    std::size_t from = stored.find("<list name=\"DataList4\" count=\"2\">");
    ASSERT_NE(from, std::string::npos) << stored;
    for (const char* part : {"\"DataName1\">Result<", "\"DataValue1\">pos<", "\"DataName2\">result<",
                             "\"DataValue2\">neg<"}) {
        from = stored.find(part, from);
        ASSERT_NE(from, std::string::npos) << part << stored;
    }
    EXPECT_EQ(stored.find("\"Other\""), std::string::npos) << stored;
    EXPECT_EQ(stored.find(">Other<"), std::string::npos) << stored;
    Intf<IUserDefinedSample> copy = Rtl::As<IUserDefinedSample>(Service->CreateObject("UsrDefSample", nullptr, ""));
    copy->SetData("Stale", 7, "old"); // loading forgets what was there
    BaseStore::uZDXML::XMLStringToObject(stored, copy.get(), nullptr, true, false, true);
    EXPECT_EQ(ObjectOf<TUserDefinedSample>(copy)->ChannelCount(), 4);
    EXPECT_EQ(copy->GetData("Result", 3), "pos");
    EXPECT_EQ(copy->GetData("result", 3), "neg");
    EXPECT_EQ(copy->GetData("Stale", 7), "");
    EXPECT_EQ(ToXml(copy.get()), stored);

    // A stream without the count reads one channel.
    std::string bare = stored;
    const auto at = bare.find("<prop name=\"ChannelCount\">4</prop>");
    ASSERT_NE(at, std::string::npos) << bare;
    bare.erase(at, std::string("<prop name=\"ChannelCount\">4</prop>").size());
    Intf<IUserDefinedSample> one = Rtl::As<IUserDefinedSample>(Service->CreateObject("UsrDefSample", nullptr, ""));
    BaseStore::uZDXML::XMLStringToObject(bare, one.get(), nullptr, true, false, true);
    EXPECT_EQ(ObjectOf<TUserDefinedSample>(one)->ChannelCount(), 1);
    EXPECT_EQ(one->GetData("Result", 3), "");
}

// ---- Values of a column across a rename, a delete and a stream round trip

TEST_F(UserDefTest, AColumnKeepsItsValuesWhenRenamedAndTakesThemAlongWhenDeleted) {
    TKitExperiment* e = NewExperiment(3);
    TUserDefinedAnalysis* a = AddAnalysis(e);
    ASSERT_EQ(SampleCount(a), 3);
    Intf<IUserDefinedColumns> columns = a->GetColumns();
    // A value left under a name no column has (as an older store may hold) is no value of a new column.
    SampleAt(a, 2)->SetData("Default column 1", 0, "stray");
    // As the add dialog does: the column gets its default name, values are typed, then the user's name is set.
    Intf<IUserDefinedColumn> ct = columns->Add("String");
    Intf<IUserDefinedColumn> call = columns->Add("String");
    struct TValue {
        std::int32_t Sample;
        std::int32_t Channel;
        const char* Ct;
        const char* Call;
    };
    const TValue values[] = {{0, 0, "21.5", "pos"}, {1, 0, "30.1", "neg"}, {2, 2, "18.0", ""}, {1, 1, "", "weak"}};
    for (const TValue& v : values) {
        SampleAt(a, v.Sample)->SetData(ct->GetName(), v.Channel, v.Ct);
        SampleAt(a, v.Sample)->SetData(call->GetName(), v.Channel, v.Call);
    }
    const auto expectValues = [&](const std::string& ctName, const std::string& callName, const char* when) {
        for (const TValue& v : values) {
            EXPECT_EQ(SampleAt(a, v.Sample)->GetData(ctName, v.Channel), v.Ct) << when << " " << v.Sample;
            EXPECT_EQ(SampleAt(a, v.Sample)->GetData(callName, v.Channel), v.Call) << when << " " << v.Sample;
        }
    };
    ct->SetName("Ct");
    call->SetName("Call");
    expectValues("Ct", "Call", "renamed");
    EXPECT_EQ(SampleAt(a, 2)->GetData("Ct", 0), "");
    for (const char* old : {"Default column 1", "Default column 2"})
        for (std::int32_t i = 0; i < 3; ++i)
            for (std::int32_t c = 0; c < 3; ++c) EXPECT_EQ(SampleAt(a, i)->GetData(old, c), "") << old;
    // Names that differ in case keep their values apart.
    call->SetName("ct");
    expectValues("Ct", "ct", "case");
    call->SetName("Call");

    // Deleting takes the values along: a later column of the name starts empty, also after a default name.
    columns->Delete(columns->IndexOfName("Ct"));
    for (const TValue& v : values) EXPECT_EQ(SampleAt(a, v.Sample)->GetData("Ct", v.Channel), "");
    Intf<IUserDefinedColumn> again = columns->Add("String");
    again->SetName("Ct");
    for (const TValue& v : values) {
        EXPECT_EQ(SampleAt(a, v.Sample)->GetData("Ct", v.Channel), "") << v.Sample;
        EXPECT_EQ(SampleAt(a, v.Sample)->GetData("Call", v.Channel), v.Call) << v.Sample;
    }
    SampleAt(a, 0)->SetData("Ct", 0, "25.0");
    // A renamed column does not take up values left under its new name by another column's rename (there are
    // none: the old name's entries moved), and the freed name gives a new column nothing.
    call->SetName("Genotype");
    Intf<IUserDefinedColumn> fresh = columns->Add("String");
    fresh->SetName("Call");
    for (const TValue& v : values) {
        EXPECT_EQ(SampleAt(a, v.Sample)->GetData("Call", v.Channel), "") << v.Sample;
        EXPECT_EQ(SampleAt(a, v.Sample)->GetData("Genotype", v.Channel), v.Call) << v.Sample;
    }

    // Streamed and read back into a new analysis: columns in order with their types, values under the names.
    const std::string xml = ToXml(a->AsEMRoot());
    Intf<IEMRoot> copyRoot = Service->CreateObject("User-defined analysis", nullptr, "");
    auto* copy = ObjectOf<TUserDefinedAnalysis>(copyRoot);
    copy->SetExpData(e);
    copy->GetColumns()->Add("String"); // loading clears the list first
    BaseStore::uZDXML::XMLStringToObject(xml, copyRoot.get(), e, true, false, true);
    Intf<IUserDefinedColumns> loaded = copy->GetColumns();
    ASSERT_EQ(loaded->GetCount(), 3);
    const char* names[] = {"Genotype", "Ct", "Call"};
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded->GetItems(i)->GetName(), names[i]);
        EXPECT_EQ(loaded->GetItems(i)->GetTypeName(), "String");
        EXPECT_EQ(loaded->GetItems(i)->GetContainer().get(), loaded.get());
        EXPECT_NE(ObjectOf<TUsrDefColString>(loaded->GetItems(i)), nullptr);
    }
    ASSERT_EQ(SampleCount(copy), 3);
    EXPECT_EQ(SampleAt(copy, 0)->GetData("Ct", 0), "25.0");
    for (const TValue& v : values) EXPECT_EQ(SampleAt(copy, v.Sample)->GetData("Genotype", v.Channel), v.Call);
    // A loaded column's new name is checked against its list, and its values follow it.
    Intf<IUserDefinedColumn> genotype = loaded->GetItems(0);
    const TRaised taken = Raised([&] { genotype->SetName("Ct"); });
    EXPECT_EQ(taken.Number, 7110);
    EXPECT_EQ(genotype->GetName(), "Genotype");
    TRecorder r;
    copy->AddModifiedHandler(r.Handler());
    genotype->SetName("Call2");
    // The loaded column's change reaches the analysis (the pane's grid follows it from there).
    EXPECT_EQ(r.Count("name", mtUpdate), 1);
    copy->RemoveModifiedHandler(r.Handler());
    for (const TValue& v : values) {
        EXPECT_EQ(SampleAt(copy, v.Sample)->GetData("Call2", v.Channel), v.Call);
        EXPECT_EQ(SampleAt(copy, v.Sample)->GetData("Genotype", v.Channel), "");
    }
    // A column added after loading is numbered against the loaded names.
    EXPECT_EQ(loaded->Add("String")->GetName(), "Default column 1");
}

} // namespace UserDefTests
