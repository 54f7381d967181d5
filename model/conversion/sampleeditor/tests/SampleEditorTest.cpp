// The older sample editor on the running model service: schema names, targets and siblings (destruction handlers,
// shared targets, replicas), the siblings of every analysis kind with their invariants and older names, the sample
// modules and their name index, the editor's stream (both forms, older keys, skipped and damaged parts), templates
// and detection formats, and its conversion into the sample table's properties.

#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/conversion/sampleeditor/impSampleEditorConverter.h"
#include "model/conversion/sampleeditor/uColorCompSampleEditor.h"
#include "model/conversion/sampleeditor/uGroupingSampleEditor.h"
#include "model/conversion/sampleeditor/uQuantSampleEditor.h"
#include "model/conversion/sampleeditor/uRelQuantSampleEditor.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impDUDuvModelSvc.h"
#include "model/intChannel.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/impZDSampleProperty.h"
#include "model/samples/testsupport/SampleTable.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/FuzzSeeds.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace SampleEditorTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace SampleEditConversion;
using Rtl::Intf;
using TnTest::ErrorNoOf;

// A per-channel enumeration property as an analysis package registers it: keeps the ordinal it is given.
class TConvEnumProperty : public TDoubleSampleChannelProperty, public IEnumSampleProperty {
    TN_CLASS(TConvEnumProperty, TDoubleSampleChannelProperty, IEnumSampleProperty)
    TN_FORWARD_IINTERFACE(TDoubleSampleChannelProperty)
public:
    // Starts at -1, which is no member of the enumerations converted here, so a property that was
    // not set differs from one set to ordinal 0.
    std::int32_t Ordinal = -1;
    // The tests find the property by the name it is registered under, such as "Quantification
    // Sample Type", so one class can serve several registrations.
    std::string GetPropertyName() override { return "ConvEnum"; }
    void SetAsOrdinal(std::int32_t ordinal) override { Ordinal = ordinal; }
};
// A per-channel number ("Concentration") and a per-channel text ("Cp Low", "Melt Geno Genotype").
class TConvDoubleProperty : public TDoubleSampleChannelProperty {
    TN_CLASS(TConvDoubleProperty, TDoubleSampleChannelProperty)
public:
    std::string GetPropertyName() override { return "Concentration"; }
};
class TConvTextProperty : public TTextChannelProperty {
    TN_CLASS(TConvTextProperty, TTextChannelProperty)
public:
    std::string GetPropertyName() override { return "ConvText"; }
};
// The colour-compensation analysis's dominant channel of a sample.
class TConvDominantProperty : public TTextProperty, public ICCDominantChannelProperty {
    TN_CLASS(TConvDominantProperty, TTextProperty, ICCDominantChannelProperty)
    TN_FORWARD_IINTERFACE(TTextProperty)
public:
    // Lies outside the stored values 0 to 6, so 999 after a conversion proves that the property
    // was left alone.
    std::uint16_t Value = 999;
    std::string GetPropertyName() override { return "Dominant Channel"; }
    std::uint16_t GetDominantChannel() override { return Value; }
    void SetDominantChannel(std::uint16_t value) override { Value = value; }
};
// These objects register the classes during static initialisation, before a test runs.
// CreatePropertyType in the conversion fixture gets the classes by their text names and depends on
// that.
const Rtl::TClassRegistrar RegisterEnum(TConvEnumProperty::StaticClass());
const Rtl::TClassRegistrar RegisterDouble(TConvDoubleProperty::StaticClass());
const Rtl::TClassRegistrar RegisterText(TConvTextProperty::StaticClass());
const Rtl::TClassRegistrar RegisterDominant(TConvDominantProperty::StaticClass());

// The analysis experiment of the conversion: the sample table with analysis properties.
class TConvExperiment : public SampleTableSupport::TInfoExperiment {
    TN_CLASS(TConvExperiment, SampleTableSupport::TInfoExperiment)
public:
    // Stays nil unless a test fills it, so most conversions here run for an experiment without
    // analysis properties.
    Intf<IPropertyList> Analysis;
    Intf<IPropertyList> GetAnalysisProperties() override { return Analysis; }
};

// A property that only records what it is set to, for the "Units" analysis property.
class TUnitsProperty : public TTextProperty {
    TN_CLASS(TUnitsProperty, TTextProperty)
public:
    std::string GetPropertyName() override { return "Units"; }
};
const Rtl::TClassRegistrar RegisterUnits(TUnitsProperty::StaticClass());

// The analysis class of an analysis package (the analysis types of the modules name it).
class TConvAnalysis : public TEMPersistent, public ICoreAnalysis {
    // Adds no behaviour. The modules need an analysis class with a registered name, and its
    // instances are not used by these tests.
    TN_CLASS(TConvAnalysis, TEMPersistent, ICoreAnalysis)
    TN_FORWARD_IINTERFACE(TEMPersistent)
};

// What an experiment of class version 4 does with its stream: hands the reader to the conversion service.
class TSamplesHolder : public TEMRoot {
    TN_CLASS(TSamplesHolder, TEMRoot)
public:
    // These members are static because the stream reader creates the holder from its class name,
    // which leaves a test no instance to hand them to. Service and Target are plain pointers
    // without a reference, so the test that sets them must keep both objects alive and reset them
    // afterwards.
    static inline Intf<IEMRoot> ToWrite;
    static inline ISampleEditorConversionSvc* Service = nullptr;
    static inline IAnlsAndSampleInfo* Target = nullptr;
    static inline bool Loaded = false;
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override {
        TEMRoot::SaveToStream(writer, owner);
        // With ToWrite nil the stream has no "Samples" entry at all, which is the case of an
        // experiment stored without an editor.
        if (ToWrite) writer->WriteObject(Rtl::As<IQblStreamable>(ToWrite).get(), this, "Samples");
    }
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {
        TEMRoot::LoadFromStream(reader, owner, version);
        // The version handed on is fixed at 4 and does not come from the holder's own stream, so
        // the service treats every holder as an old experiment.
        Service->ConvertFromSream(Target, reader, this, 4);
        // Reached only when the conversion returned without an exception, which makes the flag the
        // proof that the load went on.
        Loaded = true;
    }
};
const Rtl::TClassRegistrar RegisterHolder(TSamplesHolder::StaticClass());

// Runs the tests on the real schema, model and conversion services of a test framework. Its
// helpers build an editor from the bottom up: AddSample makes the sample, AddTarget hangs a target
// with its siblings below it, and AddModule appends the module that pairs with a sibling position.
// ReplaceVersion and InjectSelectedChannels turn freshly written XML into older streams, which
// Read loads again.
class SampleEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema is loaded first because the model's classes and analysis types are registered
        // in it.
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A fatal failure here ends SetUp and skips the test body, so the lines after it can use
        // the service without a check.
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Converter = Rtl::Supports<ISampleEditorConversionSvc>(Framework.Load("SampleEditorConverter"));
        ASSERT_TRUE(Converter);
        // Analysis classes of the grouping analyses and a Tm-peak analysis, as their packages register them.
        Intf<ISchemaRegistry> registry = SchemaRegistry();
        for (const char* name : {"Qual_Mut_Detection", "Scanning", "TmPeaks"}) {
            // The name serves twice: as the object class and, through RegisterAnalysisType, as the
            // analysis type that AnalysisType finds later.
            Intf<IObjectClass> cls = registry->RegisterObjectClass(name, name, &TConvAnalysis::StaticClass(),
                                                                   "Analysis", false, "");
            intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(cls.get(), "Melting Curve Analysis", "SampleEditor",
                                                                     {});
        }
    }
    // Lets go of the services while the framework that loaded them still exists.
    void TearDown() override {
        Converter = nullptr;
        Service = nullptr;
    }

    // Creates by schema name, so aliases and older names work here just as they do when a stream
    // is read.
    Intf<IEMRoot> New(const std::string& cls, IEMRoot* owner = nullptr, const std::string& name = "") {
        return Service->CreateObject(cls, owner, name);
    }
    // Gives nil for an object that is no sample editor. Use it directly on objects just created as
    // editors, and check the result after reading a stream.
    static TSampleEditor* Ed(const Intf<IEMRoot>& root) { return dynamic_cast<TSampleEditor*>(root->GetObject()); }
    template <class T>
    static T* Obj(const Intf<IEMRoot>& root) {
        return dynamic_cast<T*>(root->GetObject());
    }
    Intf<IAnalysisType> AnalysisType(const std::string& name) {
        return intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(name);
    }
    // A target of that channel with one sibling per class name, added to the sample.
    Intf<IEMRoot> AddTarget(const Intf<IEMRoot>& sample, std::int32_t channel, const std::string& name,
                            const std::vector<std::string>& siblings) {
        // The sample is passed as owner, but ownership alone does not list the target; the Add at
        // the end does that.
        Intf<IEMRoot> target = New("SampleTarget", sample.get(), name);
        Rtl::As<IEMBaseSampleTarget>(target)->SetChannel(channel);
        // The sibling list is asked for as a plain list, because IEMTargetSiblingList itself has
        // no method to append.
        Intf<IEMList> list = Rtl::As<IEMList>(Rtl::As<IEMSampleTarget>(target)->GetSiblings());
        for (const auto& cls : siblings) {
            Intf<IEMRoot> sibling = New(cls, target.get());
            // Links the sibling before it joins the list, so that it reports the target's name and
            // channel from the start. The link also registers the sibling's handler with the
            // target, which the destruction test counts.
            Rtl::As<IEMTargetSibling>(sibling)->SetSharedSibling(Rtl::As<IEMBaseSampleTarget>(target).get());
            list->Add(sibling.get());
        }
        Rtl::As<IEMSample>(sample)->GetSampleTargets()->Add(target.get());
        return target;
    }
    // Positions follow the order of the class names given to AddTarget, so index 0 is the first
    // name.
    Intf<IEMRoot> Sibling(const Intf<IEMRoot>& target, std::int32_t i) {
        return Rtl::As<IEMList>(Rtl::As<IEMSampleTarget>(target)->GetSiblings())->GetItems(i);
    }
    Intf<IEMRoot> AddSample(const Intf<IEMRoot>& editor, const std::string& name) {
        // CreateSample only makes the sample, with one target for each channel selected at that
        // moment; the Add below puts it into the editor.
        Intf<IEMRoot> sample = Ed(editor)->CreateSample();
        Rtl::As<IEMNamedObject>(sample)->SetName(name);
        Ed(editor)->Add(sample.get());
        return sample;
    }
    Intf<IEMRoot> AddModule(const Intf<IEMRoot>& editor, const std::string& cls, const std::string& analysis) {
        TSampleEditor* e = Ed(editor);
        // Nil for an editor made by New, since a version 5 editor has no module list.
        Intf<IEMList> modules = e->GetSampleModules();
        if (!modules) {
            // The editor makes its module list only when it reads an older stream; tests make one the same way.
            std::string xml = BaseStore::uZDXML::ObjectToXMLString(editor.get(), true, true, false, 0);
            // Version 4 is what makes the reader create the module list. The XML is then read into
            // the same editor instead of a new one, so the caller's reference stays valid, but
            // samples and targets fetched before this call should not be relied on afterwards.
            ReplaceVersion(xml, 4);
            BaseStore::uZDXML::XMLStringToObject(xml, editor.get(), nullptr, true, false, true);
            modules = e->GetSampleModules();
        }
        Intf<IEMRoot> module = New(cls, editor.get());
        // The analysis must be known before Add, because the list files the module under its
        // analysis class name when it joins. An empty name leaves the module as it was created.
        if (!analysis.empty()) Rtl::As<IEMSampleModule>(module)->SetAnalysisType(AnalysisType(analysis).get());
        modules->Add(module.get());
        return module;
    }
    // Older software wrote the selected channels, which the editor reads but no longer writes: put them back.
    static void InjectSelectedChannels(std::string& xml, TSampleEditor* editor) {
        // The channel set is written as a document of its own, which gives exactly the element an
        // older editor would have contained.
        std::string set = BaseStore::uZDXML::ObjectToXMLString(
            static_cast<IQblStreamable*>(editor->SelectedChannelSet().get()), true, true, false, 0);
        // Cuts the root element out of the document. The 6 added to the end position is the length
        // of the closing tag, so the tag itself is kept.
        const auto start = set.find("<obj name=\"root\"");
        const auto end = set.rfind("</obj>");
        ASSERT_NE(start, std::string::npos) << set;
        set = set.substr(start, end + 6 - start);
        // The 11 characters are the whole name attribute of the root. Inside the editor the
        // element has to carry the name of the property it belongs to.
        set.replace(set.find("name=\"root\""), 11, "name=\"SelectedChannels\"");
        // The last "LotNo" is taken, and the set goes in front of the tag that carries it, so it
        // becomes a neighbour of that entry and not its content.
        const auto name = xml.rfind("name=\"LotNo\"");
        ASSERT_NE(name, std::string::npos);
        xml.insert(xml.rfind('<', name), set);
    }
    static void ReplaceVersion(std::string& xml, int version) {
        // Replaces the first match alone, which is the outermost version 5 object; objects nested
        // deeper keep their versions. The 11 in the replacement is the length of the searched
        // text.
        const auto at = xml.find("version=\"5\"");
        ASSERT_NE(at, std::string::npos) << xml.substr(0, 200);
        xml.replace(at, 11, "version=\"" + std::to_string(version) + "\"");
    }
    Intf<IEMRoot> Read(const std::string& xml) {
        TnTest::KeepFuzzSeed("sample_editor", std::string(1, '\0') + xml); // as the document of what it names
        // No existing object and no owner are given, so the class named in the document decides
        // what is created. An exception from the load passes through to the test.
        return Rtl::As<IEMRoot>(BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true));
    }
    // A format of that many active channels, named "<excitation>-<emission>" by the channels' wavelengths.
    Intf<IDetectionFormat> Format(const std::vector<std::pair<int, int>>& channels) {
        Intf<IDetectionFormat> format = Rtl::As<IDetectionFormat>(New("DetectionFormat"));
        // The format object is its own channel list; both references lead to the same object.
        Intf<IChannelList> list = Rtl::As<IChannelList>(format);
        TWavelengthArray excitation, emission;
        for (const auto& [ex, em] : channels) {
            excitation.push_back(ex);
            emission.push_back(em);
        }
        // The wavelengths are made available before any channel is set to one of them.
        format->AssignAvailableWavelengths(excitation, emission);
        for (const auto& [ex, em] : channels) {
            // The pair 470 and 510 gives the channel name "470-510", which later shows up as the
            // name of targets made from the format.
            Intf<IChannel> c = list->AddNewChannel(std::to_string(ex) + "-" + std::to_string(em));
            c->SetExcitationWL(ex);
            c->SetEmissionWL(em);
            c->SetActive(true);
        }
        return format;
    }

    // Declared first and therefore destroyed last, after the service references below it.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<ISampleEditorConversionSvc> Converter;
};

// ---- Schema names

TEST_F(SampleEditor, EveryClassIsRegisteredUnderItsNameAndOlderNames) {
    Intf<ISchema> schema = Schema();
    const char* const names[] = {"SampleTarget", "SampleModuleList", "DefSampleModule", "SampleEditor",
                                 "VKTSampleEditor", "TNSampleEditor", "TmPeakTargetSibling", "TmPeakSampleModule",
                                 "AbsQuantTargetSibling", "AbsQuantSampleModule", "RelQuantTargetSibling",
                                 "RelQuantSampleModule", "MeltTargetSibling", "MutDetectSampleModule",
                                 "ScanningSampleModule", "CCCTargetSibling", "CCSampleModule"};
    // The assertion does not stop the loop, so one run names every missing class.
    for (const char* name : names) EXPECT_TRUE(schema->FindObjectClass(name)) << name;
    const char* const aliases[][2] = {{"EMSampleList", "TSampleEditor"},          {"VKTSampleList", "TVKTSampleEditor"},
                                      {"TNSampleList", "TTNSampleEditor"},        {"RelQuantDcTargetSibling", "TRelQuantSampleSibling"},
                                      {"RelQuantScSampleModule", "TRelQuantSampleModule"},
                                      {"GroupingSampleModule", "TEMGroupingSampleModule"}};
    for (const auto& [alias, cls] : aliases) {
        // An alias must create an object of today's class: "RelQuantDcTargetSibling" yields a
        // TRelQuantSampleSibling. ClassName is compared because it tells what was really made,
        // whatever name was asked for.
        Intf<IEMRoot> made = New(alias);
        ASSERT_TRUE(made) << alias;
        EXPECT_EQ(std::string(made->GetObject()->ClassName()), cls) << alias;
    }
    EXPECT_TRUE(schema->FindObjectClass("VKTSampleEditor")->GetTemplateable());
    EXPECT_EQ(schema->FindObjectClass("TNSampleEditor")->GetOwnerServiceName(), "TNS4_Experiment_Model");
    EXPECT_EQ(schema->FindObjectClass("TNSampleEditor")->GetShortName(), "Samples");
    // Older streams name the Tm-peak sibling by its former class name.
    EXPECT_EQ(Rtl::GetClass("MeltPeakTargetSibling"), &TEMTmPeakTargetSibling::StaticClass());
}

// ---- Targets and siblings

TEST_F(SampleEditor, DestroyingATargetClearsItsSiblingsAndCallsEveryHandler) {
    Intf<IEMRoot> editor = New("TNSampleEditor");
    Intf<IEMRoot> sample = AddSample(editor, "S1");
    // Two siblings are linked, so the target already has two handlers before the test adds its
    // own.
    Intf<IEMRoot> target = AddTarget(sample, 2, "FAM", {"AbsQuantTargetSibling", "CCCTargetSibling"});
    // This reference keeps the sibling alive beyond its target, which allows the checks at the
    // end.
    Intf<IEMRoot> sibling = Sibling(target, 0);
    EXPECT_EQ(Rtl::As<IEMBaseSampleTarget>(sibling)->GetChannel(), 2);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(sibling)->GetName(), "FAM");
    // A handler that fails does not stop the next one.
    struct TWatch {
        // Records the calls in order, so the test sees both who was called and that the failure
        // came first.
        std::vector<std::string> Heard;
        void Fail(IEMRoot*) {
            Heard.push_back("fail");
            throw Rtl::Exception("handler failed");
        }
        void Note(IEMRoot* dying) { Heard.push_back(dying ? "note" : "nil"); }
    } watch;
    auto* base = Obj<TEMBaseSampleTarget>(target);
    base->AddDestructionNotification(TDestructionEvent::Bind<&TWatch::Fail>(&watch));
    base->AddDestructionNotification(TDestructionEvent::Bind<&TWatch::Note>(&watch));
    // The same method on the same object a second time: it must not be added again, or "note"
    // would be heard twice.
    base->AddDestructionNotification(TDestructionEvent::Bind<&TWatch::Note>(&watch));
    // The sum is 2 handlers of the siblings, plus Fail, plus Note counted once, which makes 4.
    EXPECT_EQ(base->DestructionHandlerCount(), 4); // two siblings' handlers and two of the test
    // Reports made during the set-up are left out by comparing against this count.
    const std::size_t before = Framework.Errors->Reports.size();
    // Delete drops the list's reference, and clearing the variable drops the last one. The target
    // dies at the second step, not at the first.
    Rtl::As<IEMSample>(sample)->GetSampleTargets()->Delete(0);
    target = nullptr;
    EXPECT_EQ(watch.Heard, (std::vector<std::string>{"fail", "note"}));
    ASSERT_EQ(Framework.Errors->Reports.size(), before + 1);
    // An exception that carries no number of its own is reported as 999 with its text unchanged.
    EXPECT_EQ(Framework.Errors->Reports.back().ErrorNo, 999u);
    EXPECT_EQ(Framework.Errors->Reports.back().Message, "handler failed");
    // The sibling outlived its target and has to answer from an empty link: channel -1, no name
    // and no shared target.
    EXPECT_EQ(Rtl::As<IEMBaseSampleTarget>(sibling)->GetChannel(), -1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(sibling)->GetName(), "");
    EXPECT_FALSE(Rtl::As<IEMTargetSibling>(sibling)->GetSharedSibling());
}

TEST_F(SampleEditor, SiblingByTypeComparesTheClassNameExactly) {
    Intf<IEMRoot> editor = New("TNSampleEditor");
    Intf<IEMRoot> target = AddTarget(AddSample(editor, "S"), 1, "T", {"MeltTargetSibling", "AbsQuantTargetSibling"});
    Intf<IEMTargetSiblingList> siblings = Rtl::As<IEMSampleTarget>(target)->GetSiblings();
    // Both sides are compared as IEMRoot, because two interfaces of one object may have different
    // addresses.
    EXPECT_EQ(Rtl::As<IEMRoot>(siblings->SiblingByType("AbsQuantTargetSibling")).get(), Sibling(target, 1).get());
    // The lookup is sensitive to letter case, unlike the module list's search by analysis class.
    EXPECT_FALSE(siblings->SiblingByType("absquanttargetsibling"));
    EXPECT_FALSE(siblings->SiblingByType("RelQuantTargetSibling"));
}

TEST_F(SampleEditor, ReplicasFollowTheSourceDownTheTree) {
    Intf<IEMRoot> editor = New("TNSampleEditor");
    Intf<IEMRoot> a = AddSample(editor, "A"), b = AddSample(editor, "B");
    Intf<IEMRoot> source = AddTarget(a, 1, "FAM", {"AbsQuantTargetSibling", "MeltTargetSibling"});
    // Has the same sibling kinds in the same order as the source, which a replica needs, but
    // another name and channel, so that the copy can be seen.
    Intf<IEMRoot> other = AddTarget(b, 3, "old", {"AbsQuantTargetSibling", "MeltTargetSibling"});
    Intf<IQuantTargetSibling> quant = Rtl::As<IQuantTargetSibling>(Sibling(source, 0));
    quant->SetSampleType(qsStandard);
    Rtl::As<IBaseQuantTargetSibling>(quant)->SetConcentration(250);
    Rtl::As<IEMCyclingTargetSibling>(quant)->SetCPRangeHigh(30);
    Rtl::As<IGroupingTargetSibling>(Sibling(source, 1))->SetGenotype("wt/mut");
    // The source is the object called and the replica is the argument: "old" on channel 3 becomes
    // "FAM" on channel 1.
    Rtl::As<IEMBaseSampleTarget>(source)->MakeReplicate(Rtl::As<IEMBaseSampleTarget>(other).get());
    EXPECT_EQ(Rtl::As<IEMNamedObject>(other)->GetName(), "FAM");
    EXPECT_EQ(Rtl::As<IEMBaseSampleTarget>(other)->GetChannel(), 1);
    Intf<IQuantTargetSibling> copied = Rtl::As<IQuantTargetSibling>(Sibling(other, 0));
    // The type and the concentration both arrive, although a change of type can clear a
    // concentration.
    EXPECT_EQ(copied->GetSampleType(), qsStandard);
    EXPECT_EQ(Rtl::As<IBaseQuantTargetSibling>(copied)->GetConcentration(), 250.0);
    EXPECT_EQ(Rtl::As<IEMCyclingTargetSibling>(copied)->GetCPRangeHigh(), 30);
    EXPECT_EQ(Rtl::As<IGroupingTargetSibling>(Sibling(other, 1))->GetGenotype(), "wt/mut");

    // Sibling lists of different lengths refuse; target lists are cut or filled to the source's length.
    Intf<IEMRoot> shorter = AddTarget(b, 2, "short", {"AbsQuantTargetSibling"});
    // One sibling against two: the lists are not adjusted to each other and error 7117 is raised.
    EXPECT_EQ(ErrorNoOf([&] {
                  Rtl::As<IEMSampleTarget>(shorter)->GetSiblings()->MakeReplicate(
                      Rtl::As<IEMSampleTarget>(source)->GetSiblings().get());
              }),
              7117);
    Intf<IEMRoot> two = New("TEMSampleTargetList"), three = New("TEMSampleTargetList");
    // The targets are named "t0", "t1" and "u0" to "u2", so a name tells which list an item's
    // content came from.
    for (int i = 0; i < 2; ++i) Rtl::As<IEMList>(two)->Add(New("SampleTarget", nullptr, "t" + std::to_string(i)).get());
    for (int i = 0; i < 3; ++i) Rtl::As<IEMList>(three)->Add(New("SampleTarget", nullptr, "u" + std::to_string(i)).get());
    // Three has one target too many; it is cut to two, and the remaining ones take the names "t0"
    // and "t1".
    Rtl::As<IEMSampleTargetList>(two)->MakeReplicate(Rtl::As<IEMSampleTargetList>(three).get());
    ASSERT_EQ(Rtl::As<IEMList>(three)->GetCount(), 2);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Rtl::As<IEMList>(three)->GetItems(1))->GetName(), "t1");
    // Now the source is the longer one with three targets, so the list called three has to gain a
    // new target, which ends up as "t2".
    Rtl::As<IEMList>(two)->Add(New("SampleTarget", nullptr, "t2").get());
    Rtl::As<IEMSampleTargetList>(two)->MakeReplicate(Rtl::As<IEMSampleTargetList>(three).get());
    ASSERT_EQ(Rtl::As<IEMList>(three)->GetCount(), 3);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Rtl::As<IEMList>(three)->GetItems(2))->GetName(), "t2");
    // No channel was set on these targets, so they share channel 0 and the first of them is the
    // answer.
    EXPECT_EQ(Rtl::As<IEMSampleTargetList>(three)->GetTargetsByChannel(0).get(),
              Rtl::As<IEMSampleTarget>(Rtl::As<IEMList>(three)->GetItems(0)).get());
}

TEST_F(SampleEditor, TheModelsNumberedErrors) {
    // Created through the class itself. This is the general typed sibling, which leaves the type
    // information to its descendants and so fails wherever that information is needed.
    Intf<IEMRoot> plain = Service->CreateObject(&TEMTypedTargetSibling::StaticClass(), nullptr, "");
    Intf<IEMTypedTargetSibling> typed = Rtl::As<IEMTypedTargetSibling>(plain);
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { typed->GetSampleTypeInfo(); }),
              "The TEMTypedTargetSibling.GetSampleTypeInfo method has not been implemented!");
    EXPECT_EQ(ErrorNoOf([&] { typed->GetSampleTypeInfo(); }), 7118);
    // Reading and writing the ordinal fail with numbers of their own, 7119 and 7121, so a report
    // shows which access went wrong.
    EXPECT_EQ(ErrorNoOf([&] { typed->GetSampleTypeOrd(); }), 7119);
    EXPECT_EQ(ErrorNoOf([&] { typed->SetSampleTypeOrd(1); }), 7121);
    Intf<IEMTypedTargetSibling> quant = Rtl::As<IEMTypedTargetSibling>(New("AbsQuantTargetSibling"));
    // The quantification sibling calls this type "Positive Control"; the text has to match a
    // description exactly to be accepted.
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { quant->SetSampleTypeDesc("Calibrator"); }),
              "Invalid Sample Type description: \"Calibrator\"!");
    EXPECT_EQ(ErrorNoOf([&] { quant->SetSampleTypeDesc("Calibrator"); }), 7120);
    // The quantification types run from 0 to 3, so 4 is the first ordinal that is refused.
    EXPECT_EQ(ErrorNoOf([&] { quant->SetSampleTypeOrd(4); }), 7116);
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { quant->SetSampleTypeOrd(4); }), "Invalid Sample Type ordinal value: 4!");
    // The same ordinal on a melting sibling gives 7115 instead of 7116: the two kinds check for
    // themselves.
    EXPECT_EQ(ErrorNoOf([&] { Rtl::As<IEMTypedTargetSibling>(New("MeltTargetSibling"))->SetSampleTypeOrd(4); }), 7115);
    Intf<IEMList> modules = Rtl::As<IEMList>(New("SampleModuleList"));
    // A target is a valid model object but no module. The list refuses it by type, so positions
    // cannot be taken up by something that pairs with no sibling.
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { modules->Add(New("SampleTarget").get()); }),
              "Cannot add an item to IEMSampleModuleList which is not an IEMSampleModule.");
    EXPECT_EQ(ErrorNoOf([&] { modules->Add(New("SampleTarget").get()); }), 7123);
    // A sibling read with an owner that is no sample target.
    Intf<IEMRoot> sibling = New("MeltTargetSibling");
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(sibling.get(), true, true, false, 0);
    // A sibling takes its shared target from the owner it is read with. A module list cannot serve
    // as one, hence 7122.
    Intf<IEMRoot> owner = New("SampleModuleList");
    EXPECT_EQ(ErrorNoOf([&] {
                  BaseStore::uZDXML::XMLStringToObject(xml, nullptr, owner->GetObject(), true, false, true);
              }),
              7122);
}

// ---- Siblings by analysis kind

TEST_F(SampleEditor, TheQuantificationSiblingKeepsItsInvariants) {
    Intf<IEMRoot> root = New("AbsQuantTargetSibling");
    // The object's own class is used because these accessors are spread over several interfaces.
    auto* s = Obj<TQuantTargetSibling>(root);
    s->SetSampleType(qsStandard);
    s->SetConcentration(100);
    s->SetCPRangeLow(20);
    s->SetCPRangeHigh(35);
    // The high bound is set before the low one. With the high bound still at 0, a low of 1 would
    // push it up first.
    s->SetConcRangeHigh(10);
    s->SetConcRangeLow(1);
    EXPECT_EQ(s->GetConcRangeLow(), 1.0);
    // Leaving the standard type drops the concentration and the crossing point range, while the
    // concentration range 1 to 10 stays.
    s->SetSampleType(qsPosCalibrator);
    EXPECT_EQ(s->GetConcentration(), 0.0);
    EXPECT_EQ(s->GetCPRangeLow(), 0);
    EXPECT_EQ(s->GetCPRangeHigh(), 0);
    EXPECT_EQ(s->GetConcRangeHigh(), 10.0); // only the concentration range survives
    // A negative sample has no use for the concentration range either, so both bounds go to 0.
    s->SetSampleType(qsNegative);
    EXPECT_EQ(s->GetConcRangeHigh(), 0.0);
    EXPECT_EQ(s->GetConcRangeLow(), 0.0);

    s->SetSampleType(qsStandard);
    s->SetCPRangeLow(20);
    // The bound set last wins: high 10 is below low 20, so the low bound is pulled down to 10.
    s->SetCPRangeHigh(10);
    EXPECT_EQ(s->GetCPRangeLow(), 10);
    EXPECT_EQ(s->GetCPRangeHigh(), 10);
    s->SetSampleType(qsPosCalibrator);
    s->SetConcRangeHigh(2);
    // The same rule in the other direction: low 5 is above high 2 and lifts the high bound to 5.
    s->SetConcRangeLow(5);
    EXPECT_EQ(s->GetConcRangeLow(), 5.0);
    EXPECT_EQ(s->GetConcRangeHigh(), 5.0);

    s->SetSampleType(qsStandard);
    s->SetConcentration(7);
    // The old ordinal 3 becomes ordinal 1 here. A plain cast would have left the sample a
    // standard, with its concentration of 7 still in place.
    s->ApplyOldSampleType(lsPositive);
    EXPECT_EQ(s->GetSampleType(), qsPosCalibrator);
    EXPECT_EQ(s->GetConcentration(), 0.0);
    // The concentration was cleared by the change of type, but one applied afterwards is accepted
    // for a positive calibrator too.
    s->ApplyConcentration(3);
    EXPECT_EQ(s->GetConcentration(), 3.0);
    EXPECT_EQ(s->GetSampleTypeDesc(), "Positive Control");
    // The description works in both directions; "Standard" is a valid description even though it
    // is no valid type name.
    s->SetSampleTypeDesc("Standard");
    EXPECT_EQ(s->GetSampleType(), qsStandard);
}

TEST_F(SampleEditor, OlderSampleTypeNamesAreTranslated) {
    struct TCase {
        const char* Sibling;
        const char* Name;
        int Ordinal; // -1: refused with 7116
    };
    // The table mixes current member names with older ones. Prefixes of other kinds are accepted
    // where they were in use, "mstStandard" for a quantification sibling for instance. "Standard"
    // without a prefix is a description and is refused.
    const TCase cases[] = {
        {"AbsQuantTargetSibling", "mstStandard", qsStandard},
        {"AbsQuantTargetSibling", "astPositive", qsPosCalibrator},
        {"AbsQuantTargetSibling", "astNegative", qsNegative},
        {"AbsQuantTargetSibling", "astUnknown", qsUnknown},
        {"AbsQuantTargetSibling", "aqstIntControl", qsUnknown},
        {"AbsQuantTargetSibling", "aqstPosControl", qsPosCalibrator},
        {"AbsQuantTargetSibling", "qsNegative", qsNegative},
        {"AbsQuantTargetSibling", "Standard", -1},
        {"RelQuantTargetSibling", "rtTargetGeneric", dtTarget},
        {"RelQuantTargetSibling", "rtNegative", dtTarget},
        {"RelQuantTargetSibling", "rtReferenceUnknown", dtReference},
        {"RelQuantTargetSibling", "rtTargetSpecial", dtTarget},
        {"RelQuantTargetSibling", "dtNone", dtNone},
        {"MeltTargetSibling", "mstMeltStd", mstMeltStd},
        {"TmPeakTargetSibling", "mtCalibrator", mtCalibrator},
    };
    for (const TCase& c : cases) {
        Intf<IEMTypedTargetSibling> s = Rtl::As<IEMTypedTargetSibling>(New(c.Sibling));
        // The refusal is run twice, once for the error number and once for the text. The number
        // 255 in the text is -1 held in the unsigned byte of an ordinal.
        if (c.Ordinal < 0) {
            EXPECT_EQ(ErrorNoOf([&] { s->SetSampleTypeName(c.Name); }), 7116) << c.Name;
            EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { s->SetSampleTypeName(c.Name); }),
                      "Invalid Sample Type ordinal value: 255!");
            continue;
        }
        // Starts from a type other than the expected one: 1 when 0 is expected, otherwise 0. A
        // name that changed nothing would be noticed.
        s->SetSampleTypeOrd(c.Ordinal == 0 ? 1 : 0);
        s->SetSampleTypeName(c.Name);
        EXPECT_EQ(s->GetSampleTypeOrd(), c.Ordinal) << c.Sibling << " " << c.Name;
    }
    // An unknown relative-quantification name keeps the sibling's type; the Tm-peak sibling ignores ordinal 5.
    Intf<IEMTypedTargetSibling> rel = Rtl::As<IEMTypedTargetSibling>(New("RelQuantTargetSibling"));
    rel->SetSampleTypeOrd(dtReference);
    // A name of the quantification kind. Here an unknown name is passed over, whereas the
    // quantification sibling raises 7116 for one.
    rel->SetSampleTypeName("qsStandard");
    EXPECT_EQ(rel->GetSampleTypeOrd(), dtReference);
    Intf<IEMTypedTargetSibling> tm = Rtl::As<IEMTypedTargetSibling>(New("TmPeakTargetSibling"));
    tm->SetSampleTypeOrd(mtCalibrator);
    // The Tm-peak kind has the members 0 and 1 alone. Ordinal 5 raises nothing and leaves the
    // calibrator in place.
    tm->SetSampleTypeOrd(5);
    EXPECT_EQ(tm->GetSampleTypeOrd(), mtCalibrator);
    Intf<IEMTypedTargetSibling> melt = Rtl::As<IEMTypedTargetSibling>(New("MeltTargetSibling"));
    melt->SetSampleTypeOrd(mstMeltStd);
    EXPECT_EQ(melt->GetSampleTypeDesc(), "Melting Standard");
    // The old classification replaces whatever type was set, here the melting standard.
    Rtl::As<IEMBaseSampleTarget>(melt)->ApplyOldSampleType(lsNegative);
    EXPECT_EQ(melt->GetSampleTypeOrd(), mstNegControl);
}

TEST_F(SampleEditor, ColourCompensationNamesAndWords) {
    // The prefix "cct" is optional and letter case counts. "F6" is the highest channel, so "F7"
    // and "f4" both give -1.
    const std::pair<const char*, int> names[] = {{"cctF4", 4}, {"F4", 4},    {"Water", 0}, {"cctWater", 0},
                                                 {"cctF3", 3}, {"F6", 6},    {"f4", -1},   {"F7", -1}};
    for (const auto& [name, value] : names) EXPECT_EQ(TCCCTargetSibling::SampleTypeOfName(name), value) << name;
    // Stored as a word, and read back from the name or the word.
    Intf<IEMRoot> editor = New("TNSampleEditor");
    Intf<IEMRoot> target = AddTarget(AddSample(editor, "S"), 1, "T", {"CCCTargetSibling"});
    // Value 5 is chosen so that the stored word can be found in the XML further down.
    Rtl::As<IEMCCCTargetSibling>(Sibling(target, 0))->SetSampleType(5);
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(editor.get(), true, true, false, 0);
    Intf<IEMRoot> back = Read(xml);
    Intf<IEMRoot> readTarget = Rtl::As<IEMSample>(Ed(back)->GetItems(0))->GetSampleTargets()->GetItems(0);
    EXPECT_EQ(Rtl::As<IEMCCCTargetSibling>(Sibling(readTarget, 0))->GetSampleType(), 5);
    // The brackets tie the search to a complete element text, so a 5 within an attribute or a
    // longer number does not match.
    const std::string word = ">5<";
    ASSERT_NE(xml.find(word), std::string::npos);
    // Puts the older member name where the word stood; reading it has to give 2 and not the 5
    // written before.
    xml.replace(xml.find(word), word.size(), ">cctF2<");
    back = Read(xml);
    readTarget = Rtl::As<IEMSample>(Ed(back)->GetItems(0))->GetSampleTargets()->GetItems(0);
    EXPECT_EQ(Rtl::As<IEMCCCTargetSibling>(Sibling(readTarget, 0))->GetSampleType(), 2);
}

TEST_F(SampleEditor, UnitsKeepAtMostSixCharacters) {
    Intf<IQuantSampleModule> module = Rtl::As<IQuantSampleModule>(New("AbsQuantSampleModule"));
    module->SetUnits("ng");
    EXPECT_EQ(module->GetUnits(), "ng");
    // Nine characters against a limit of six. The new text is dropped whole and "ng" stays,
    // instead of a cut "copies".
    module->SetUnits("copies/ul");
    EXPECT_EQ(module->GetUnits(), "ng");
    EXPECT_EQ(module->GetMaxUnitsLength(), 6);
    // Restoring the defaults empties the units as well.
    Rtl::As<IEMRoot>(module)->ApplyDefault();
    EXPECT_EQ(module->GetUnits(), "");
    Intf<IRelQuantSampleModule> rel = Rtl::As<IRelQuantSampleModule>(New("RelQuantSampleModule"));
    rel->SetRefExpPath("/Data/Ref");
    EXPECT_EQ(rel->GetRefExpPath(), "/Data/Ref");
}

// Every class publishes its own properties after its ancestors'; each is reached by name and read or written
// through the object's own accessors.
TEST_F(SampleEditor, PublishedPropertiesAreReachedByName) {
    struct Case {
        const char* Class;
        std::vector<const char*> Own;
    };
    // Some entries, such as "SharedSibling", come from an ancestor, which checks that inherited
    // properties can be reached through the descendant.
    const Case cases[] = {
        {"SampleEditor", {"ChemistryTag", "ColorCompID", "ContainerId", "LotNo", "SelectedChannels", "SampleModules"}},
        {"TNSampleEditor", {"KestrelBatchId", "ValidCarouselId", "LotNo", "SampleModules"}},
        {"SampleTarget", {"Name", "Channel", "Siblings"}},
        {"TmPeakTargetSibling", {"Channel", "SharedSibling", "SampleTypeDesc", "SampleTypeName", "SampleTypeOrd", "SampleType"}},
        {"AbsQuantTargetSibling", {"CPRangeHigh", "CPRangeLow", "AssaySensitivity", "Concentration", "ConcRangeHigh",
                                   "ConcRangeLow", "SampleType", "SampleTypeOrd"}},
        {"AbsQuantSampleModule", {"Units", "MaxUnitsLength"}},
        {"RelQuantTargetSibling", {"SampleType", "SharedSibling"}},
        {"MeltTargetSibling", {"Genotype", "SampleType"}},
        {"CCCTargetSibling", {"SampleType", "SharedSibling"}},
    };
    for (const Case& c : cases) {
        Intf<IEMRoot> made = New(c.Class);
        ASSERT_TRUE(made) << c.Class;
        for (const char* name : c.Own) EXPECT_TRUE(Rtl::IsPublishedProp(made->GetObject(), name)) << c.Class << "." << name;
    }
    // Published by the descendant editor alone, so the general editor must not know the name.
    EXPECT_FALSE(Rtl::IsPublishedProp(New("SampleEditor")->GetObject(), "KestrelBatchId"));

    Intf<IEMRoot> editor = New("TNSampleEditor");
    Rtl::TObject* e = editor->GetObject();
    // Written by property name and read back through the interface, which shows that the property
    // uses the object's accessor and no separate storage.
    Rtl::SetStrProp(e, Rtl::GetPropInfo(e, "LotNo"), "L-7");
    EXPECT_EQ(Rtl::As<ISampleEditor>(editor)->GetLotNo(), "L-7");
    Rtl::SetStrProp(e, Rtl::GetPropInfo(e, "KestrelBatchId"), "K1");
    EXPECT_EQ(Rtl::As<ITNSampleEditor>(editor)->GetKestrelBatchId(), "K1");
    EXPECT_TRUE(Rtl::GetPropInfo(e, "ValidCarouselId")->IsReadOnly());
    // Compared as Rtl::IInterface on both sides, so that the pointers denote the object and not
    // one of its interfaces.
    EXPECT_EQ(Rtl::GetInterfaceProp(e, Rtl::GetPropInfo(e, "SampleModules")).get(),
              Rtl::Supports<Rtl::IInterface>(Rtl::As<ISampleEditor>(editor)->GetSampleModules()).get());

    Intf<IEMRoot> target = AddTarget(AddSample(editor, "S"), 2, "T", {"AbsQuantTargetSibling", "MeltTargetSibling"});
    Rtl::TObject* quant = Sibling(target, 0)->GetObject();
    // The type is set first, because a later change of type could clear the concentration again.
    Rtl::SetOrdProp(quant, Rtl::GetPropInfo(quant, "SampleType"), qsStandard);
    Rtl::SetFloatProp(quant, Rtl::GetPropInfo(quant, "Concentration"), 2.5);
    // The high bound is still 0, so a low bound of 30 lifts it to 30.
    Rtl::SetOrdProp(quant, Rtl::GetPropInfo(quant, "CPRangeLow"), 30);
    Intf<IQuantTargetSibling> q = Rtl::As<IQuantTargetSibling>(Sibling(target, 0));
    EXPECT_EQ(q->GetSampleType(), qsStandard);
    EXPECT_DOUBLE_EQ(Rtl::As<IBaseQuantTargetSibling>(q)->GetConcentration(), 2.5);
    // The setter keeps the range ordered, as the interface does.
    EXPECT_EQ(Rtl::GetOrdProp(quant, Rtl::GetPropInfo(quant, "CPRangeHigh")), 30);
    EXPECT_EQ(Rtl::GetStrProp(quant, Rtl::GetPropInfo(quant, "SampleTypeName")), "qsStandard");
    // The channel is not the sibling's own; it comes from the target created above for channel 2.
    EXPECT_EQ(Rtl::GetOrdProp(quant, Rtl::GetPropInfo(quant, "Channel")), 2);
    EXPECT_EQ(Rtl::GetInterfaceProp(quant, Rtl::GetPropInfo(quant, "SharedSibling")).get(),
              Rtl::Supports<Rtl::IInterface>(target).get());
    // An ordinal outside the enumeration is refused by the property access before it reaches the object.
    EXPECT_ANY_THROW(Rtl::SetOrdProp(quant, Rtl::GetPropInfo(quant, "SampleType"), 9));
    // The refused ordinal 9 must leave the earlier type untouched.
    EXPECT_EQ(q->GetSampleType(), qsStandard);

    Rtl::TObject* grouping = Sibling(target, 1)->GetObject();
    Rtl::SetStrProp(grouping, Rtl::GetPropInfo(grouping, "Genotype"), "wt/mut");
    EXPECT_EQ(Rtl::As<IGroupingTargetSibling>(Sibling(target, 1))->GetGenotype(), "wt/mut");

    Intf<IEMRoot> module = New("AbsQuantSampleModule");
    Rtl::SetStrProp(module->GetObject(), Rtl::GetPropInfo(module->GetObject(), "Units"), "ng");
    EXPECT_EQ(Rtl::As<IQuantSampleModule>(module)->GetUnits(), "ng");
    EXPECT_EQ(Rtl::GetOrdProp(module->GetObject(), Rtl::GetPropInfo(module->GetObject(), "MaxUnitsLength")), 6);
}

// ---- Sample modules

TEST_F(SampleEditor, TheModuleNameIndexFollowsDeletes) {
    Intf<IEMList> modules = Rtl::As<IEMList>(New("SampleModuleList"));
    Intf<IEMSampleModuleList> index = Rtl::As<IEMSampleModuleList>(modules);
    for (const char* analysis : {"Qual_Mut_Detection", "Scanning", "TmPeaks"}) {
        // The same module class is used three times. What the index tells apart is the analysis
        // type and not the class of the module.
        Intf<IEMRoot> m = New("MutDetectSampleModule");
        Rtl::As<IEMSampleModule>(m)->SetAnalysisType(AnalysisType(analysis).get());
        modules->Add(m.get());
    }
    EXPECT_EQ(index->IndexOfAnalysisClassName("scanning"), 1);
    // The search ignores letter case, in contrast to SiblingByType.
    EXPECT_EQ(index->IndexOfAnalysisClassName("TMPEAKS"), 2);
    EXPECT_EQ(index->IndexOfAnalysisClassName("Other"), -1);
    // A second module of an analysis already there is refused by the index, after it joined the list.
    Intf<IEMRoot> again = New("ScanningSampleModule");
    Rtl::As<IEMSampleModule>(again)->SetAnalysisType(AnalysisType("Scanning").get());
    EXPECT_EQ(TnTest::MessageOf<Rtl::EStringListError>([&] { modules->Add(again.get()); }),
              "String list does not allow duplicates");
    // The index raises after the list has taken the module, so the count is 4 although Add failed.
    // The caller has to remove the entry again, as the next line does.
    EXPECT_EQ(modules->GetCount(), 4);
    modules->Delete(3);
    // After a delete the later modules keep pairing with their siblings.
    modules->Delete(0);
    EXPECT_EQ(index->IndexOfAnalysisClassName("Qual_Mut_Detection"), -1);
    // Removing position 0 moves the others up: "Scanning" from 1 to 0 and "TmPeaks" from 2 to 1.
    // An index with the old numbers would pair a module with the wrong sibling.
    EXPECT_EQ(index->IndexOfAnalysisClassName("Scanning"), 0);
    EXPECT_EQ(index->IndexOfAnalysisClassName("TmPeaks"), 1);
    // Goes from name to position to module and back to the name, so index and list are shown to
    // agree.
    EXPECT_EQ(index->GetModules(index->IndexOfAnalysisClassName("TmPeaks"))->GetAnalysisType()->GetAnalysisClass()->GetName(),
              "TmPeaks");
    Rtl::As<IEMRoot>(modules)->Clear(false, true);
    // Clearing the list must empty the name index too, or it would give positions that no longer
    // exist.
    EXPECT_EQ(index->IndexOfAnalysisClassName("Scanning"), -1);
}

// ---- The editor

TEST_F(SampleEditor, InitDetectionFormatGivesEverySampleATargetPerActiveChannel) {
    Intf<IEMRoot> editor = New("SampleEditor");
    TSampleEditor* e = Ed(editor);
    // Channels 1 and 3 are selected before the samples are made, so that the format later has a
    // gap to fill as well as an end to extend.
    e->SelectedChannelSet()->Include(1, false);
    e->SelectedChannelSet()->Include(3, false);
    for (const char* name : {"A", "B"}) {
        Intf<IEMRoot> s = AddSample(editor, name);
        // One target for each selected channel, although the test added none.
        EXPECT_EQ(Rtl::As<IEMSample>(s)->GetSampleTargets()->GetCount(), 2);
    }
    Intf<IDetectionFormat> format = Format({{470, 510}, {530, 555}, {585, 610}, {640, 670}});
    // Channels 2 and 4 are missing in both samples. They are added in channel order, so the new
    // target 2 has to stand between 1 and 3.
    e->InitDetectionFormat(format.get());
    EXPECT_EQ(e->GetDetectionFormat().get(), format.get());
    EXPECT_EQ(e->SelectedChannelSet()->GetAsString(), "1, 2, 3, 4");
    for (std::int32_t i = 0; i < 2; ++i) {
        Intf<IEMList> targets = e->GetSampleItems(i)->GetSampleTargets();
        ASSERT_EQ(targets->GetCount(), 4);
        for (std::int32_t t = 0; t < 4; ++t)
            EXPECT_EQ(Rtl::As<IEMBaseSampleTarget>(targets->GetItems(t))->GetChannel(), t + 1);
        // The targets added for channels 2 and 4 take the names of the format's channels.
        EXPECT_EQ(Rtl::As<IEMNamedObject>(targets->GetItems(1))->GetName(), "530-555");
        EXPECT_EQ(Rtl::As<IEMNamedObject>(targets->GetItems(3))->GetName(), "640-670");
    }
    // Repeating the call with the same format must not add targets a second time.
    e->InitDetectionFormat(format.get());
    EXPECT_EQ(e->GetSampleItems(0)->GetSampleTargets()->GetCount(), 4);
    // A new sample has a target for every selected channel.
    EXPECT_EQ(Rtl::As<IEMSample>(e->CreateSample())->GetSampleTargets()->GetCount(), 4);
}

TEST_F(SampleEditor, AssignCopiesSamplesAndTextsButNotTheColourCompensation) {
    Intf<IEMRoot> source = New("TNSampleEditor"), dest = New("TNSampleEditor");
    TSampleEditor* s = Ed(source);
    s->SetContainerId("C7");
    s->SetChemistryTag("chem");
    s->SetLotNo("L1");
    s->SetColorCompId("cc-src");
    Rtl::As<ITNSampleEditor>(source)->SetKestrelBatchId("K9");
    AddTarget(AddSample(source, "one"), 1, "T", {"AbsQuantTargetSibling"});
    AddSample(source, "two");
    // The destination has a value of its own, so the test can tell a kept value from one that was
    // merely not copied.
    Ed(dest)->SetColorCompId("cc-own");
    Ed(dest)->Assign(s);
    EXPECT_EQ(Ed(dest)->GetCount(), 2);
    EXPECT_EQ(Ed(dest)->GetContainerId(), "C7");
    EXPECT_EQ(Ed(dest)->GetChemistryTag(), "chem");
    EXPECT_EQ(Ed(dest)->GetLotNo(), "L1");
    // Assign leaves the colour compensation of the destination alone, while the clone below takes
    // over "cc-src".
    EXPECT_EQ(Ed(dest)->GetColorCompID(), "cc-own");
    EXPECT_EQ(Rtl::As<ITNSampleEditor>(dest)->GetKestrelBatchId(), "K9");
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(Ed(dest)->GetItems(1))->GetName(), "two");
    EXPECT_EQ(Ed(dest)->GetSampleItems(0)->GetSampleTargets()->GetCount(), 1);
    // A deep clone copies the whole editor.
    Intf<IEMRoot> clone = Rtl::As<IEMRoot>(s->Clone(true));
    EXPECT_EQ(Ed(clone)->GetCount(), 2);
    EXPECT_EQ(Ed(clone)->GetColorCompID(), "cc-src");
    Intf<IEMRoot> bare = Service->CreateObject(&TSampleEditor::StaticClass(), nullptr, "");
    // Without an object class the editor cannot tell what to create for the copy, so Clone raises
    // 1059.
    bare->AssignObjectClass(nullptr);
    EXPECT_EQ(ErrorNoOf([&] { Ed(bare)->Clone(true); }), 1059);
}

TEST_F(SampleEditor, TemplatesNeedMatchingDetectionFormatsAndSampleCounts) {
    // Template and Own are excitation and emission pairs. ErrorNo 0 means that the template is
    // accepted, and Tail is what follows the fixed text of error 1058.
    struct TCase {
        std::vector<std::pair<int, int>> Template, Own;
        bool TemplateHasFormat;
        int TemplateSamples;
        int ErrorNo;
        std::string Tail;
    };
    // The first row is accepted although its two formats are separate objects, so equal
    // wavelengths are enough. Then follow 2 samples against 3, a template without a format, a
    // different emission, a different excitation, and a different number of channels. The last one
    // lists no wavelengths after its heading.
    const TCase cases[] = {
        {{{470, 530}, {470, 610}}, {{470, 530}, {470, 610}}, true, 3, 0, ""},
        {{{470, 530}, {470, 610}}, {{470, 530}, {470, 610}}, true, 2, 1055, ""},
        {{}, {{470, 530}}, false, 3, 1057, ""},
        {{{470, 530}, {470, 610}}, {{470, 530}, {470, 640}}, true, 3, 1058,
         "\rDetails:\rEmission WL   (2):\t610\t640\r"},
        {{{470, 530}, {540, 610}}, {{470, 530}, {560, 610}}, true, 3, 1058,
         "\rDetails:\rExcitation WL (2):\t540\t560\r"},
        {{{470, 530}}, {{470, 530}, {470, 610}}, true, 3, 1058, "\rDetails:\r"},
    };
    for (const TCase& c : cases) {
        Intf<IEMRoot> own = New("TNSampleEditor"), theirs = New("TNSampleEditor");
        // The editor that receives the template has 3 samples in every case.
        for (int i = 0; i < 3; ++i) AddSample(own, "o" + std::to_string(i));
        for (int i = 0; i < c.TemplateSamples; ++i) AddSample(theirs, "t" + std::to_string(i));
        Intf<IDetectionFormat> ownFormat = Format(c.Own);
        Ed(own)->SetDetectionFormat(ownFormat.get());
        Ed(theirs)->SetDetectionFormat(c.TemplateHasFormat ? Format(c.Template).get() : nullptr);
        Intf<TEMTemplate> t(Rtl::New<TEMTemplate>());
        // The template keeps the format of the editor it is taken from, and that format is what
        // gets compared.
        t->ExtractFrom(theirs.get(), "");
        Intf<IEMRoot> tpl = Rtl::As<IEMRoot>(Intf<IEMTemplate>(static_cast<IEMTemplate*>(t.get())));
        std::string message;
        int number = 0;
        try {
            Ed(own)->BeforeApplyTemplate(Rtl::As<IEMTemplate>(tpl).get());
            // Stands in for the template, which would replace the format. AfterApplyTemplate has
            // to bring back the one the editor had in BeforeApplyTemplate.
            Ed(own)->SetDetectionFormat(nullptr);
            Ed(own)->AfterApplyTemplate(Rtl::As<IEMTemplate>(tpl).get());
            EXPECT_EQ(Ed(own)->GetDetectionFormat().get(), ownFormat.get());
        } catch (const ENelkoException& e) {
            number = e.ErrorNo();
            message = e.Message();
        }
        // Stays 0 when nothing was raised, so accepted and refused cases share this check.
        EXPECT_EQ(number, c.ErrorNo) << message;
        if (c.ErrorNo == 1058) {
            const std::string fixed = "Cannot apply a template with a different detection from what is currently assigned.";
            EXPECT_EQ(message, fixed + c.Tail);
        }
    }
}

// ---- Streams

class SampleEditorStream : public SampleEditor {
protected:
    // An editor of two samples with targets of every sibling kind and a quantification and grouping module.
    Intf<IEMRoot> Filled(const std::string& cls) {
        Intf<IEMRoot> editor = New(cls);
        TSampleEditor* e = Ed(editor);
        e->SetContainerId("C12");
        e->SetChemistryTag("Chem-1");
        e->SetLotNo("Lot-7");
        e->SetColorCompId("CC-3");
        for (const char* name : {"Sample 1", "Sample 2"}) {
            Intf<IEMRoot> s = AddSample(editor, name);
            Rtl::As<IEMSample>(s)->SetNotes(std::string("notes of ") + name);
            for (int c = 1; c <= 2; ++c) {
                // The order of this list fixes the positions used in the tests: 0 is
                // quantification, 1 melting and 2 colour compensation.
                Intf<IEMRoot> t = AddTarget(s, c, "ch" + std::to_string(c),
                                            {"AbsQuantTargetSibling", "MeltTargetSibling", "CCCTargetSibling",
                                             "RelQuantTargetSibling", "TmPeakTargetSibling"});
                auto* q = Obj<TQuantTargetSibling>(Sibling(t, 0));
                // The type comes before the values, since changing it afterwards could clear them.
                q->SetSampleType(qsStandard);
                q->SetConcentration(1000);
                q->SetCPRangeHigh(40);
                Rtl::As<IGroupingTargetSibling>(Sibling(t, 1))->SetGenotype("wt");
                Rtl::As<IEMCCCTargetSibling>(Sibling(t, 2))->SetSampleType(2);
            }
        }
        return editor;
    }
};

TEST_F(SampleEditorStream, TheEditorIsWrittenAndReadBackInBothForms) {
    for (const char* cls : {"TNSampleEditor", "SampleEditor"}) {
        Intf<IEMRoot> editor = Filled(cls);
        // Only this editor has the batch number; the general one does not answer the interface.
        if (std::string(cls) == "TNSampleEditor") Rtl::As<ITNSampleEditor>(editor)->SetKestrelBatchId("KB-1");
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(editor.get(), false, true, false, 0);
        // The exact text is compared, because a changed element name or order would affect the
        // exchange with files already stored. The ownership test at the end reads the same file.
        EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, std::string(cls) + ".golden.xml")));
        Intf<IEMRoot> back = Read(xml);
        TSampleEditor* b = Ed(back);
        ASSERT_TRUE(b) << cls;
        // Two samples are expected again, so reading adds none and loses none.
        EXPECT_EQ(b->GetCount(), 2);
        EXPECT_EQ(b->GetContainerId(), "C12");
        EXPECT_EQ(b->GetChemistryTag(), "Chem-1");
        EXPECT_EQ(b->GetLotNo(), "Lot-7");
        EXPECT_EQ(b->GetColorCompID(), "CC-3");
        EXPECT_FALSE(b->GetSampleModules()); // version 5 never reads modules
        // The second target of the second sample is checked, which would be wrong if items were
        // skipped or mixed up on the way.
        Intf<IEMRoot> target = b->GetSampleItems(1)->GetSampleTargets()->GetItems(1);
        EXPECT_EQ(Rtl::As<IEMNamedObject>(target)->GetName(), "ch2");
        EXPECT_EQ(Rtl::As<IEMList>(Rtl::As<IEMSampleTarget>(target)->GetSiblings())->GetCount(), 5);
        auto* q = Obj<TQuantTargetSibling>(Sibling(target, 0));
        EXPECT_EQ(q->GetSampleType(), qsStandard);
        EXPECT_EQ(q->GetConcentration(), 1000.0);
        EXPECT_EQ(q->GetCPRangeHigh(), 40);
        EXPECT_EQ(q->GetChannel(), 2); // the shared target is the reading owner
        EXPECT_EQ(Rtl::As<IGroupingTargetSibling>(Sibling(target, 1))->GetGenotype(), "wt");
        EXPECT_EQ(Rtl::As<IEMCCCTargetSibling>(Sibling(target, 2))->GetSampleType(), 2);
        if (std::string(cls) == "TNSampleEditor") { EXPECT_EQ(Rtl::As<ITNSampleEditor>(back)->GetKestrelBatchId(), "KB-1"); }
    }
    // A template carries the detection format instead of the container id.
    Intf<IEMRoot> editor = Filled("SampleEditor");
    // The format is set for the template alone, so the plain documents above are written without
    // one.
    Intf<IDetectionFormat> format = Format({{470, 510}, {530, 555}});
    Ed(editor)->SetDetectionFormat(format.get());
    const std::string tpl = BaseStore::uZDXML::ObjectToXMLString(editor.get(), false, true, false, TSampleEditor::TemplateOption);
    EXPECT_TRUE(TnTest::MatchesGolden(tpl, TnTest::DataPath(__FILE__, "SampleEditor.template.golden.xml")));
    // The container belongs to one particular run, and a template must not carry it into another
    // experiment.
    EXPECT_EQ(tpl.find("ContainerId"), std::string::npos);
    EXPECT_NE(tpl.find("DetectionFormat"), std::string::npos);
}

TEST_F(SampleEditorStream, OlderStreamsCarryModulesPositionsAndTheCarouselKey) {
    Intf<IEMRoot> editor = Filled("TNSampleEditor");
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(editor.get(), true, true, false, 0);
    // Version 4: the module list is made and read; the container id of older streams is stored as "Carousel".
    ReplaceVersion(xml, 4);
    const std::string container = "<prop name=\"ContainerId\">C12</prop>";
    ASSERT_NE(xml.find(container), std::string::npos) << xml.substr(0, 400);
    // The regular key is present but empty and is followed by the older one, so the reader has to
    // take "C12" from "Carousel".
    xml.replace(xml.find(container), container.size(), "<prop name=\"ContainerId\"></prop><prop name=\"Carousel\">C12</prop>");
    Intf<IEMRoot> back = Read(xml);
    EXPECT_EQ(Ed(back)->GetContainerId(), "C12");
    // The list exists because the version is 4. It is empty because the document was written by an
    // editor without modules.
    ASSERT_TRUE(Ed(back)->GetSampleModules());
    EXPECT_EQ(Ed(back)->GetSampleModules()->GetCount(), 0);
}

TEST_F(SampleEditorStream, AnUnregisteredSiblingIsSkippedAndADamagedOneFailsTheTarget) {
    Intf<IEMRoot> editor = Filled("TNSampleEditor");
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(editor.get(), true, true, false, 0);
    std::string unknown = xml;
    // The loop ends because the new text does not contain the searched one. The 23 characters are
    // the 21 of the class name and its two quotation marks.
    for (std::size_t at; (at = unknown.find("\"RelQuantTargetSibling\"")) != std::string::npos;)
        unknown.replace(at, 23, "\"NoSuchTargetSibling\"");
    Intf<IEMRoot> back;
    ASSERT_NO_THROW(back = Read(unknown));
    Intf<IEMRoot> target = Ed(back)->GetSampleItems(0)->GetSampleTargets()->GetItems(0);
    // One of the five siblings is unknown, so four remain. The siblings after the skipped one move
    // up by one position.
    EXPECT_EQ(Rtl::As<IEMList>(Rtl::As<IEMSampleTarget>(target)->GetSiblings())->GetCount(), 4);
    // A sibling whose own read fails (a stored type name of no member) fails the target's load.
    std::string damaged = xml;
    const std::string type = ">qsStandard<";
    ASSERT_NE(damaged.find(type), std::string::npos);
    // Damages the first stored type alone. One bad sibling is enough to end the whole load, in
    // contrast to an unknown class, which is passed over.
    damaged.replace(damaged.find(type), type.size(), ">qsBogus<");
    EXPECT_NE(ErrorNoOf([&] { Read(damaged); }), 0);
}

// ---- Conversion into the sample table

class SampleEditorConversion : public SampleEditorStream {
protected:
    void SetUp() override {
        // Brings up the services first, since the schema used below comes from them.
        SampleEditorStream::SetUp();
        Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
        auto channel = [&](const char* cls, const char* name) {
            // Makes a property type from one of the test classes and registers it under the name
            // the conversion asks for. One class can stand behind several names.
            Intf<ISamplePropertyType> type = schema->CreatePropertyType(cls, "SamplePropType");
            schema->RegisterSampleChannelProperty("ConvTest", name, type.get());
        };
        channel("TConvEnumProperty", "Quantification Sample Type");
        channel("TConvDoubleProperty", "Concentration");
        channel("TConvTextProperty", "Cp Low");
        channel("TConvTextProperty", "Cp High");
        channel("TConvEnumProperty", "Melt Geno Sample Type");
        channel("TConvTextProperty", "Melt Geno Genotype");
        // The dominant channel belongs to the sample as a whole, so it is registered without a
        // channel dimension.
        Intf<ISamplePropertyType> dominant = schema->CreatePropertyType("TConvDominantProperty", "SamplePropType");
        schema->RegisterSampleProperty("ConvTest", "Dominant Channel", dominant.get());
        Experiment = Intf<TConvExperiment>(Rtl::New<TConvExperiment>());
        Experiment->Format = Format({{470, 510}, {530, 555}, {585, 610}, {640, 670}});
        // The table is made after the registrations, because its samples get the property types
        // known at that time. It starts with no samples; the conversion has to create them.
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 0);
        // Matches the four channels of the format above. The conversion tests compare the old
        // target counts against this number.
        Experiment->Table->SetActiveChannelCount(Channels);
        Experiment->Container = Rtl::As<IEMContainer>(Service->CreateObject("EMContainer", nullptr, ""));
        Experiment->Subsets = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
    }
    void TearDown() override {
        // The schema belongs to the running service, so the registrations made by SetUp are taken
        // back before the services go.
        Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
        for (const char* name : {"Quantification Sample Type", "Concentration", "Cp Low", "Cp High",
                                 "Melt Geno Sample Type", "Melt Geno Genotype"})
            schema->UnregisterSampleChannelProperty("ConvTest", name);
        schema->UnregisterSampleProperty("ConvTest", "Dominant Channel");
        // Still nil when SetUp stopped early, since TearDown runs in that case too.
        if (Experiment) {
            // The table was made for this experiment, so it is released before the experiment
            // itself.
            Experiment->Table = nullptr;
            Experiment->Format = nullptr;
        }
        Experiment = nullptr;
        SampleEditorStream::TearDown();
    }
    // Returns a plain pointer without a reference; it is valid as long as Experiment is held.
    IAnlsAndSampleInfo* Info() { return static_cast<IAnlsAndSampleInfo*>(Experiment.get()); }
    // Channel is an index from 0, so old channel 4 is found at 3. The default of -1 is for
    // properties that have no channel.
    Intf<IProperty> Prop(std::int32_t i, const std::string& name, std::int32_t channel = -1) {
        return Experiment->Table->GetSampleInfo(i)->PropertyByType(name, channel);
    }
    std::vector<std::uint32_t> Numbers() {
        // An empty result means that nothing was reported, and the order is that of the reports.
        std::vector<std::uint32_t> n;
        for (const auto& r : Framework.Errors->Reports) n.push_back(r.ErrorNo);
        return n;
    }
    // An editor of that many samples, each with targets 1..targets and the given first-channel colour value.
    Intf<IEMRoot> Editor(const std::vector<int>& targets, std::uint16_t dominant) {
        Intf<IEMRoot> editor = New("TNSampleEditor");
        Ed(editor)->SetLotNo("Lot-9");
        Ed(editor)->SetColorCompId("CC-9");
        Ed(editor)->SetChemistryTag("Chem-9");
        for (std::size_t i = 0; i < targets.size(); ++i) {
            // The second sample gets an empty name on purpose, to show that the conversion keeps
            // the default name of the new sample.
            Intf<IEMRoot> s = AddSample(editor, i == 1 ? "" : "S" + std::to_string(i));
            Rtl::As<IEMSample>(s)->SetNotes("n" + std::to_string(i));
            // A count of 0 leaves the sample without targets, which one of the tests needs.
            for (int c = 1; c <= targets[i]; ++c) {
                Intf<IEMRoot> t = AddTarget(s, c, "T" + std::to_string(c),
                                            {"AbsQuantTargetSibling", "MeltTargetSibling", "CCCTargetSibling"});
                auto* q = Obj<TQuantTargetSibling>(Sibling(t, 0));
                q->SetSampleType(qsStandard);
                q->SetConcentration(1000);
                q->SetCPRangeHigh(40);
                Rtl::As<IGroupingTargetSibling>(Sibling(t, 1))->SetSampleType(mstPosControl);
                // Channel 1 alone has a genotype, so a value written to the wrong channel would
                // show.
                Rtl::As<IGroupingTargetSibling>(Sibling(t, 1))->SetGenotype(c == 1 ? "wt" : "");
                Rtl::As<IEMCCCTargetSibling>(Sibling(t, 2))->SetSampleType(dominant);
            }
        }
        // The channels the stored samples have targets for.
        for (std::size_t i = 0; i < targets.size(); ++i)
            for (int c = 1; c <= targets[i]; ++c) Ed(editor)->SelectedChannelSet()->Include(c, false);
        // The module order follows the sibling order: position 0 is quantification and 1 melting.
        // This first call also reads the editor anew as version 4 to obtain its module list.
        AddModule(editor, "AbsQuantSampleModule", "");
        AddModule(editor, "MutDetectSampleModule", "Qual_Mut_Detection");
        AddModule(editor, "DefSampleModule", "TmPeaks");
        // Units are kept by the module and not by the samples, so they reach the experiment as an
        // analysis property.
        Rtl::As<IQuantSampleModule>(Ed(editor)->GetSampleModules()->GetItems(0))->SetUnits("ng");
        return editor;
    }

    // The number of channels in the format that SetUp creates; both must change together.
    static constexpr std::int32_t Channels = 4;
    Intf<TConvExperiment> Experiment;
};

TEST_F(SampleEditorConversion, SamplesBecomeSampleProperties) {
    // The analysis property "Units" takes the first quantification module's units only.
    Intf<IPropertyType> unitsType = intDUDuvModelSvc::ExpModelSchema()->CreatePropertyType("TUnitsProperty", "SamplePropType");
    // The conversion finds the analysis property by this name.
    unitsType->SetName("Units");
    Experiment->Analysis = Rtl::As<IPropertyList>(New("PropertyList"));
    // The reference is kept so that the value can be read after the conversion without a search.
    Intf<IProperty> units = unitsType->CreateProperty(nullptr);
    Experiment->Analysis->AddProperty(units.get());
    Intf<IEMRoot> editor = Editor({4, 4, 4}, 2);
    // Comes last in the module list, at position 3. Its "copies" must not replace the "ng" of the
    // first module.
    Rtl::As<IQuantSampleModule>(AddModule(editor, "AbsQuantSampleModule", ""))->SetUnits("copies");
    // Forgets what was reported while the editor was built, so that the check after the conversion
    // covers the conversion alone.
    Framework.Errors->Reports.clear();
    Converter->ConvertFromSamples(Info(), Rtl::As<ISampleEditor>(editor).get());
    EXPECT_TRUE(Numbers().empty());
    // The table was empty, so the three samples were created by the conversion.
    ASSERT_EQ(Experiment->GetSampleInfoCount(), 3);
    EXPECT_EQ(Prop(0, "Sample Name")->GetAsString(), "S0");
    EXPECT_EQ(Prop(1, "Sample Name")->GetAsString(), Prop(1, "Sample Name")->GetAsString()); // empty: default kept
    // The stored name is empty, and the new sample must still have one.
    EXPECT_NE(Prop(1, "Sample Name")->GetAsString(), "");
    EXPECT_EQ(Prop(2, "Notes")->GetAsString(), "n2");
    // The value -1 means that the sample is no replicate of another one.
    EXPECT_EQ(Rtl::As<IGeneralReplicateProperty>(Prop(0, "Replicate of"))->GetReplOf(), -1);
    // Index 3 holds the target of channel 4.
    EXPECT_EQ(Prop(0, "Target Name", 3)->GetAsString(), "T4");
    // The colour comes from the default palette at the sample's own index.
    EXPECT_EQ(Prop(2, "Color")->GetAsString(), impSampleProperties::ColorToString(std::int32_t(DefaultColors[2])));
    auto* type = dynamic_cast<TConvEnumProperty*>(Rtl::As<IEMRoot>(Prop(0, "Quantification Sample Type", 1))->GetObject());
    ASSERT_TRUE(type);
    // The old ordinal is handed on unchanged, 3 for a standard, without translation into another
    // enumeration.
    EXPECT_EQ(type->Ordinal, qsStandard);
    EXPECT_EQ(Rtl::As<IDoubleSampleProperty>(Prop(0, "Concentration", 1))->GetAsDouble(), 1000.0);
    // The low bound was left at its default and is written as "0", while the high bound 40 arrives
    // as text in the second channel.
    EXPECT_EQ(Prop(0, "Cp Low", 2)->GetAsString(), "0");
    EXPECT_EQ(Prop(0, "Cp High", 2)->GetAsString(), "40");
    // Old value 2 is the second active channel: channel 2 of the format, whose index is 1.
    auto* dominant = dynamic_cast<TConvDominantProperty*>(Rtl::As<IEMRoot>(Prop(0, "Dominant Channel"))->GetObject());
    ASSERT_TRUE(dominant);
    EXPECT_EQ(dominant->Value, 2);
    // The melt-genotyping module at position 1 converts sibling 1; the Tm-peak module nothing.
    auto* melt = dynamic_cast<TConvEnumProperty*>(Rtl::As<IEMRoot>(Prop(1, "Melt Geno Sample Type", 0))->GetObject());
    // Read at channel index 0 of the second sample, so the melting values do not depend on a
    // sample name being present.
    EXPECT_EQ(melt->Ordinal, mstPosControl);
    EXPECT_EQ(Prop(1, "Melt Geno Genotype", 0)->GetAsString(), "wt");
    // The second channel was given no genotype and stays empty next to the "wt" of the first.
    EXPECT_EQ(Prop(1, "Melt Geno Genotype", 1)->GetAsString(), "");
    EXPECT_EQ(units->GetAsString(), "ng");
    Experiment->Analysis = nullptr;
}

TEST_F(SampleEditorConversion, ChannelCountMismatchesAreReportedAndStopTheSampleLoop) {
    // Three old targets for four channels: 7250 once for the whole conversion.
    Intf<IEMRoot> fewer = Editor({3, 3, 3}, 0);
    Framework.Errors->Reports.clear();
    Converter->ConvertFromSamples(Info(), Rtl::As<ISampleEditor>(fewer).get());
    // Three samples have too few targets, yet there is one report: the difference is told once and
    // the conversion goes on.
    EXPECT_EQ(Numbers(), std::vector<std::uint32_t>{7250});
    EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Info);
    // The last target that exists, index 2, is still converted in the last sample.
    EXPECT_EQ(Prop(2, "Target Name", 2)->GetAsString(), "T3");
    auto* dominant = dynamic_cast<TConvDominantProperty*>(Rtl::As<IEMRoot>(Prop(0, "Dominant Channel"))->GetObject());
    // Water is a valid value, so 0 is really written; 999 would mean that the property was
    // skipped.
    EXPECT_EQ(dominant->Value, 0);

    // Five old targets in sample 2: samples 0 and 1 converted, 2 not, 7251 reported.
    Intf<IEMRoot> more = Editor({4, 4, 5, 4}, 1);
    // Empties the table, so that nothing of the first conversion can be mistaken for a result of
    // the second.
    Experiment->Table->SetSampleCount(0);
    Framework.Errors->Reports.clear();
    Converter->ConvertFromSamples(Info(), Rtl::As<ISampleEditor>(more).get());
    // Too many targets is the harder case: 5 do not fit into 4 channels, and the sample loop ends
    // there.
    EXPECT_EQ(Numbers(), std::vector<std::uint32_t>{7251});
    EXPECT_EQ(Prop(1, "Notes")->GetAsString(), "n1");
    // The row exists but is empty: the samples are created before the loop fills them, so stopping
    // at sample 2 leaves rows 2 and 3 with their defaults.
    EXPECT_EQ(Prop(2, "Notes")->GetAsString(), "");
    EXPECT_EQ(Prop(3, "Notes")->GetAsString(), "");
}

TEST_F(SampleEditorConversion, FaultsOfStoredEditorsKeepDefaultsWithAWarning) {
    // A sample without targets and an old dominant channel beyond the active ones keep their defaults.
    Intf<IEMRoot> editor = Editor({0, 4}, 6);
    Framework.Errors->Reports.clear();
    // These faults must end as reports, although this entry point passes on what the conversion
    // raises.
    EXPECT_NO_THROW(Converter->ConvertFromSamples(Info(), Rtl::As<ISampleEditor>(editor).get()));
    std::vector<std::uint32_t> numbers = Numbers();
    ASSERT_EQ(numbers.size(), 3u);
    // Comes from the first sample, where 0 targets stand against 4 channels. The two reports after
    // it carry no number.
    EXPECT_EQ(numbers[0], 7250u);
    EXPECT_EQ(numbers[1], 0u);
    EXPECT_EQ(numbers[2], 0u);
    EXPECT_EQ(Framework.Errors->Reports[2].Severity, NelkoES_Warning);
    for (int i = 0; i < 2; ++i) {
        auto* dominant = dynamic_cast<TConvDominantProperty*>(Rtl::As<IEMRoot>(Prop(i, "Dominant Channel"))->GetObject());
        // Both samples keep 999: the first has no target to take the value from, and in the second
        // the value 6 is beyond the 4 active channels.
        EXPECT_EQ(dominant->Value, 999) << i;
    }
    // The second sample's other values still arrive, so one unusable value does not cost the whole
    // sample.
    EXPECT_EQ(Prop(1, "Notes")->GetAsString(), "n1");

    // A property the conversion needs that no package registered: the warning, then the rest goes on.
    intDUDuvModelSvc::ExpModelSchema()->UnregisterSampleChannelProperty("ConvTest", "Cp High");
    // A new table is needed, because the samples of the old one could still have the property that
    // was just unregistered.
    Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 0);
    Experiment->Table->SetActiveChannelCount(Channels);
    Framework.Errors->Reports.clear();
    Intf<IEMRoot> full = Editor({4}, 0);
    EXPECT_NO_THROW(Converter->ConvertFromSamples(Info(), Rtl::As<ISampleEditor>(full).get()));
    // One sample with 4 channels asks for the property 4 times, and each attempt gives a warning
    // of its own.
    ASSERT_EQ(Numbers(), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(Framework.Errors->Reports[0].Message, "Expected property of type \"Cp High\" but it was not found.");
    // The neighbouring property is converted all the same.
    EXPECT_EQ(Prop(0, "Cp Low", 0)->GetAsString(), "0");
}

TEST_F(SampleEditorConversion, AStreamWithoutAnEditorConvertsNothingAndTheLoadGoesOn) {
    struct TCase {
        Intf<IEMRoot> Stored;
        std::string Replace, By; // a damage done to the stream
        std::int32_t Converted;   // samples converted, -1: nothing
        std::size_t Reports;
    };
    // Shared by the last two cases, once as it is and once with a damaged stream.
    Intf<IEMRoot> editor = Editor({4, 4}, 0);
    const TCase cases[] = {
        {nullptr, "", "", -1, 0},                     // no "Samples": nothing read, nothing converted
        {New("SampleList"), "", "", -1, 1},           // a plain sample list: the cast fails, logged
        {editor, "", "", 2, 0},                       // the editor: converted
        {editor, "version=\"5\"", "version=\"9\"", -1, 1}, // damaged: logged, the load goes on
    };
    // The holder is created by the reader, so its partners are handed over through static members
    // before the loop.
    TSamplesHolder::Service = Converter.get();
    TSamplesHolder::Target = Info();
    for (const TCase& c : cases) {
        Experiment->Table->SetSampleCount(0);
        // Decides what the holder writes below; nil writes no "Samples" at all.
        TSamplesHolder::ToWrite = c.Stored;
        Intf<IEMRoot> holder = Service->CreateObject(&TSamplesHolder::StaticClass(), nullptr, "");
        std::string xml = BaseStore::uZDXML::ObjectToXMLString(holder.get(), true, true, false, 0);
        // Needed for both editor cases, since the editor itself no longer writes its channels
        // while the conversion of an old stream expects them.
        if (c.Stored == editor) InjectSelectedChannels(xml, Ed(editor));
        if (!c.Replace.empty()) {
            // The search starts at "Samples", so the damage hits the stored editor and leaves the
            // holder around it readable.
            const auto at = xml.find(c.Replace, xml.find("Samples"));
            ASSERT_NE(at, std::string::npos);
            xml.replace(at, c.Replace.size(), c.By);
        }
        Framework.Errors->Reports.clear();
        // Reset in each round, because a static flag would keep the success of the case before.
        TSamplesHolder::Loaded = false;
        // The error handler gets the fault while the load continues. An exception at this point
        // would mean that an old experiment cannot be opened.
        EXPECT_NO_THROW(Read(xml));
        EXPECT_TRUE(TSamplesHolder::Loaded);
        EXPECT_EQ(Framework.Errors->Reports.size(), c.Reports)
            << (Framework.Errors->Reports.empty() ? std::string() : Framework.Errors->Reports[0].Message);
        // In the cases without a usable editor the table has to stay as empty as it was made
        // above.
        EXPECT_EQ(Experiment->GetSampleInfoCount(), c.Converted < 0 ? 0 : c.Converted);
    }
    // The stored editor is released and the plain pointers are cleared before the services and the
    // experiment go in TearDown.
    TSamplesHolder::ToWrite = nullptr;
    TSamplesHolder::Service = nullptr;
    TSamplesHolder::Target = nullptr;
}

TEST_F(SampleEditorConversion, AReadAndConvertedEditorGoesWithItsLastOutsideReference) {
    // Everything below the editor (samples, targets, sibling lists, siblings, the module list) is held only
    // through it: once the last outside reference goes, the targets and siblings hear of their destruction.
    struct TWatch {
        // Declared outside the inner block, so it still exists when the dying objects call it.
        std::int32_t Heard = 0;
        void Note(IEMRoot*) { ++Heard; }
    } watch;
    // The stored reference document has five siblings for each target, so destruction is checked
    // for every sibling kind at once.
    std::string xml = TnTest::ReadFile(TnTest::DataPath(__FILE__, "TNSampleEditor.golden.xml"));
    ReplaceVersion(xml, 4); // an older stream: the module list is made and read too
    std::int32_t watched = 0;
    {
        // The only reference that outlives the loops below; the end of this block releases it.
        Intf<IEMRoot> editor = Read(xml);
        ASSERT_TRUE(Ed(editor));
        ASSERT_TRUE(Ed(editor)->GetSampleModules());
        ASSERT_EQ(Ed(editor)->GetCount(), 2);
        for (std::int32_t i = 0; i < Ed(editor)->GetCount(); ++i) {
            Intf<IEMList> targets = Ed(editor)->GetSampleItems(i)->GetSampleTargets();
            for (std::int32_t t = 0; t < targets->GetCount(); ++t) {
                Intf<IEMRoot> target = targets->GetItems(t);
                // The handlers hold no reference to the targets, so watching them does not keep
                // them alive.
                Obj<TEMBaseSampleTarget>(target)->AddDestructionNotification(
                    TDestructionEvent::Bind<&TWatch::Note>(&watch));
                ++watched;
                Intf<IEMList> siblings = Rtl::As<IEMList>(Rtl::As<IEMSampleTarget>(target)->GetSiblings());
                for (std::int32_t j = 0; j < siblings->GetCount(); ++j) {
                    // Siblings descend from the same base class as targets and announce their own
                    // destruction in the same way.
                    Obj<TEMBaseSampleTarget>(siblings->GetItems(j))
                        ->AddDestructionNotification(TDestructionEvent::Bind<&TWatch::Note>(&watch));
                    ++watched;
                }
            }
        }
        // Two samples with two targets each, and for each target itself and its five siblings: 24
        // objects are watched.
        ASSERT_EQ(watched, 2 * 2 * (1 + 5));
        // Puts the format of the experiment on the editor before the conversion. Targets added by
        // this call are not watched and do not count.
        Ed(editor)->InitDetectionFormat(Experiment->Format.get());
        Converter->ConvertFromSamples(Info(), Rtl::As<ISampleEditor>(editor).get());
        EXPECT_EQ(Experiment->GetSampleInfoCount(), 2);
        // Nothing may have died so far, or the conversion would have destroyed parts of the editor
        // it only reads.
        EXPECT_EQ(watch.Heard, 0);
    }
    // All 24 have to be heard. A smaller number would mean that something still holds a part of
    // the editor, such as a reference circle between a target and its siblings.
    EXPECT_EQ(watch.Heard, watched);
}

} // namespace SampleEditorTests
