// An older experiment's sample editor converted into a sample table whose quantification properties are this
// package's: the conversion finds "Quantification Sample Type", "Concentration", "Cp Low", "Cp High" and "Units"
// by their type names and writes them, and the properties' own rules (the read-only state by sample type) follow.

#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impBaseQuantProperties.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/conversion/sampleeditor/uQuantSampleEditor.h"
#include "model/impDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/testsupport/SampleTable.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

namespace QuantConversionTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace QuantModel;
using namespace SampleEditConversion;
using Rtl::Intf;

// Builds an older sample editor in memory, runs it through the conversion service into a sample
// table and checks the quantification properties that result. The experiment class is the
// conversion's target: besides the table it holds an analysis property list, which
// GetAnalysisProperties hands out so that run-wide units have a place to land. The fixture fills
// the experiment in SetUp, Editor makes the source and Prop reads the result back. Channels count
// from 1 in the editor and from 0 in the table, so editor channel 1 is read as channel 0.
class TQuantExperiment : public SampleTableSupport::TInfoExperiment {
    TN_CLASS(TQuantExperiment, SampleTableSupport::TInfoExperiment)
public:
    Intf<IPropertyList> Analysis;
    Intf<IPropertyList> GetAnalysisProperties() override { return Analysis; }
};

class QuantConversion : public ::testing::Test {
protected:
    // A failed ASSERT here returns at once and the test body is skipped, but TearDown still runs,
    // so later members may still be null there.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Converter = Rtl::Supports<ISampleEditorConversionSvc>(Framework.Load("SampleEditorConverter"));
        ASSERT_TRUE(Converter);
        RegisterCommonClasses();
        RegisterCommonProperties();
        Experiment = Intf<TQuantExperiment>(Rtl::New<TQuantExperiment>());
        Experiment->Format = Rtl::As<IDetectionFormat>(New("DetectionFormat"));
        // The arrays are paired by index: channel 0 gets 470/510 and channel 1 gets 530/555.
        TWavelengthArray excitation{470, 530}, emission{510, 555};
        Experiment->Format->AssignAvailableWavelengths(excitation, emission);
        for (int c = 0; c < 2; ++c) {
            Intf<IChannel> channel =
                Rtl::As<IChannelList>(Experiment->Format)->AddNewChannel("Channel " + std::to_string(c));
            channel->SetExcitationWL(excitation[c]);
            channel->SetEmissionWL(emission[c]);
            channel->SetActive(true);
        }
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 0);
        // Matches the two channels added to the format above and the two targets that Editor gives
        // each sample.
        Experiment->Table->SetActiveChannelCount(2);
        Experiment->Container = Rtl::As<IEMContainer>(New("EMContainer"));
        Experiment->Subsets = Rtl::Supports<IEMList>(New("SampleSubsetList"));
        // The property is created from the schema's own type, so the list starts with a "Units"
        // entry that the test later finds by that type name.
        Intf<IPropertyType> units = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisProperties()->FindByName("Units");
        ASSERT_TRUE(units);
        Experiment->Analysis = Rtl::As<IPropertyList>(New("PropertyList"));
        Experiment->Analysis->AddProperty(units->CreateProperty(nullptr).get());
    }
    // Releases in reverse of SetUp: the experiment's parts, then the experiment, then the common
    // properties and classes it was built with, and the services last.
    void TearDown() override {
        // Experiment is null when SetUp stopped at one of its service checks.
        if (Experiment) {
            Experiment->Table = nullptr;
            Experiment->Format = nullptr;
            Experiment->Analysis = nullptr;
        }
        Experiment = nullptr;
        UnregisterCommonProperties();
        UnregisterCommonClasses();
        Converter = nullptr;
        Service = nullptr;
    }
    Intf<IEMRoot> New(const std::string& cls, IEMRoot* owner = nullptr, const std::string& name = "") {
        return Service->CreateObject(cls, owner, name);
    }
    // An older editor: two samples with a quantification sibling per channel, and a quantification module.
    Intf<IEMRoot> Editor() {
        Intf<IEMRoot> editor = New("TNSampleEditor");
        auto* e = dynamic_cast<TSampleEditor*>(editor->GetObject());
        // Indexed by sample, then by channel less one. Both the conversion and the quantification
        // namespaces are in use here and each has its own enumerators of these names, so they must
        // stay qualified.
        const TQuantSampleTypeOld types[2][2] = {{SampleEditConversion::qsStandard, SampleEditConversion::qsUnknown},
                                                {SampleEditConversion::qsPosCalibrator, SampleEditConversion::qsNegative}};
        for (int s = 0; s < 2; ++s) {
            Intf<IEMRoot> sample = e->CreateSample();
            Rtl::As<IEMNamedObject>(sample)->SetName("S" + std::to_string(s));
            e->Add(sample.get());
            for (int c = 1; c <= 2; ++c) {
                Intf<IEMRoot> target = New("SampleTarget", sample.get(), "T" + std::to_string(c));
                Rtl::As<IEMBaseSampleTarget>(target)->SetChannel(c);
                Intf<IEMRoot> sibling = New("AbsQuantTargetSibling", target.get());
                Rtl::As<IEMTargetSibling>(sibling)->SetSharedSibling(Rtl::As<IEMBaseSampleTarget>(target).get());
                Rtl::As<IEMList>(Rtl::As<IEMSampleTarget>(target)->GetSiblings())->Add(sibling.get());
                auto* q = dynamic_cast<TQuantTargetSibling*>(sibling->GetObject());
                q->SetSampleType(types[s][c - 1]);
                // Gives 100 and 200 for the first sample, 200 and 400 for the second. The low Cp
                // varies only with the channel (11, 12) and the high Cp only with the sample (35,
                // 36), so swapped indexes or swapped limits show up in the checks.
                q->SetConcentration(100.0 * (s + 1) * c);
                q->SetCPRangeLow(10 + c);
                q->SetCPRangeHigh(35 + s);
                Rtl::As<IEMSample>(sample)->GetSampleTargets()->Add(target.get());
            }
        }
        // The channels the stored samples have targets for (a sample made after this would get targets of them).
        for (int c = 1; c <= 2; ++c) e->SelectedChannelSet()->Include(c, false);
        // The editor makes its module list only when it reads an older stream.
        std::string xml = BaseStore::uZDXML::ObjectToXMLString(editor.get(), true, true, false, 0);
        // Lowers the first version mark in the text from 5 to 4 so that it reads as an older
        // stream. The 11 is the length of the replaced text; if the mark is not found, replace
        // throws std::out_of_range, so a change of the written version fails here at once.
        xml.replace(xml.find("version=\"5\""), 11, "version=\"4\"");
        // Reads back into the same editor object, so e remains valid for the module added below.
        BaseStore::uZDXML::XMLStringToObject(xml, editor.get(), nullptr, true, false, true);
        // The module has to follow the read, since the list it is added to exists only from then
        // on.
        Intf<IEMRoot> module = New("AbsQuantSampleModule", editor.get());
        Rtl::As<IQuantSampleModule>(module)->SetUnits("ng");
        e->GetSampleModules()->Add(module.get());
        return editor;
    }
    Intf<IProperty> Prop(std::int32_t sample, const std::string& name, std::int32_t channel) {
        return Experiment->Table->GetSampleInfo(sample)->PropertyByType(name, channel);
    }
    // Declared first, so it is destroyed after the interface members below it.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<ISampleEditorConversionSvc> Converter;
    Intf<TQuantExperiment> Experiment;
};

TEST_F(QuantConversion, AnOlderEditorWritesTheQuantificationProperties) {
    Intf<IEMRoot> editor = Editor();
    // Drops whatever was reported during set-up and while the editor was built, so that the loop
    // below sees the conversion's reports alone.
    Framework.Errors->Reports.clear();
    Converter->ConvertFromSamples(static_cast<IAnlsAndSampleInfo*>(Experiment.get()),
                                  Rtl::As<ISampleEditor>(editor).get());
    // ADD_FAILURE does not stop the test, so each report is listed.
    for (const auto& r : Framework.Errors->Reports) ADD_FAILURE() << r.ErrorNo << ": " << r.Message;
    // Fatal, because the loops below index samples 0 and 1.
    ASSERT_EQ(Experiment->GetSampleInfoCount(), 2);
    const TQuantSampleType types[2][2] = {{QuantModel::qsStandard, QuantModel::qsUnknown},
                                         {QuantModel::qsPosCalibrator, QuantModel::qsNegative}};
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(c));
            Intf<IQuantSampleTypeProperty> type =
                Rtl::Supports<IQuantSampleTypeProperty>(Prop(s, "Quantification Sample Type", c));
            ASSERT_TRUE(type);
            EXPECT_EQ(type->GetSampleType(), types[s][c]);
            Intf<IBaseQuantConcProperty> conc = Rtl::Supports<IBaseQuantConcProperty>(Prop(s, "Concentration", c));
            ASSERT_TRUE(conc);
            // Exact comparison is fine: the values are small whole numbers, which a double holds
            // exactly.
            EXPECT_EQ(conc->GetConcentration(), 100.0 * (s + 1) * (c + 1));
            EXPECT_EQ(Rtl::As<IQuantCpRangeProperty>(Prop(s, "Cp Low", c))->GetCp(), 11 + c);
            EXPECT_EQ(Rtl::As<IQuantCpRangeProperty>(Prop(s, "Cp High", c))->GetCp(), 35 + s);
            // The concentration is editable for a standard only, here just sample 0 on channel 0.
            EXPECT_EQ(Prop(s, "Concentration", c)->GetReadOnly(), types[s][c] != QuantModel::qsStandard);
            // The expected value comes from the property class's own rule, so this checks that the
            // converted property follows the rule, not what the rule says.
            EXPECT_EQ(Prop(s, "Cp Low", c)->GetReadOnly(), TQuantCpRangeProperty::isReadOnly(types[s][c]));
        }
    // Units are held once for the analysis rather than per sample; Editor set them on its module.
    EXPECT_EQ(Experiment->Analysis->PropertyByTypeName("Units")->GetAsString(), "ng");
}

} // namespace QuantConversionTests
