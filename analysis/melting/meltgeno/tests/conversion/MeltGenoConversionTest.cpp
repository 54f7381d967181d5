// An older experiment's sample editor with a melt-genotyping module converted into a sample table whose
// melt-genotyping properties are this package's: the conversion finds "Melt Geno Sample Type" and "Melt Geno
// Genotype" by name for the analysis "Qual_Mut_Detection" and writes them, and the properties' own rule (a
// genotype only for the sample types that have one) follows.

#include "analysis/framework/impGrouping.h"
#include "analysis/melting/meltgeno/impMeltGenoService.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/conversion/sampleeditor/uGroupingSampleEditor.h"
#include "model/impDUDuvModelSvc.h"
#include "model/samples/testsupport/SampleTable.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

namespace MeltGenoConversionTests {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace SampleEditConversion;
using Rtl::Intf;

// Builds a sample editor, turns it into one read from an older stream, converts it into an empty
// sample table and reads the resulting properties back by name. SetUp loads the services and
// prepares the receiving experiment with two active channels, Editor makes the source, and the
// test hands both to the converter. The editor counts channels from 1 while the table's properties
// count them from 0, so editor channel 1 is checked as property channel 0.
class MeltGenoConversion : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        // The package is linked by its service's class.
        ASSERT_EQ(MeltGenoModel::TEMMutDetectService::StaticClass().ClassName(), "TEMMutDetectService");
        ASSERT_TRUE(Framework.Load("KORAL_QualMutDetectService"));
        // Runs after the model and the melt-genotyping service are loaded and before the converter
        // is fetched; keep a further package above this line.
        Framework.Manager->AfterLoad();
        Converter = Rtl::Supports<ISampleEditorConversionSvc>(Framework.Load("SampleEditorConverter"));
        ASSERT_TRUE(Converter);
        Experiment = Intf<SampleTableSupport::TInfoExperiment>(Rtl::New<SampleTableSupport::TInfoExperiment>());
        Experiment->Format = Rtl::As<IDetectionFormat>(New("DetectionFormat"));
        // The two arrays are paired by index: channel 0 gets 470/510 and channel 1 gets 530/555.
        TWavelengthArray excitation{470, 530}, emission{510, 555};
        Experiment->Format->AssignAvailableWavelengths(excitation, emission);
        for (int c = 0; c < 2; ++c) {
            Intf<IChannel> channel = Rtl::As<IChannelList>(Experiment->Format)->AddNewChannel("Channel " + std::to_string(c));
            channel->SetExcitationWL(excitation[c]);
            channel->SetEmissionWL(emission[c]);
            channel->SetActive(true);
        }
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 0);
        Experiment->Table->SetActiveChannelCount(2);
        Experiment->Container = Rtl::As<IEMContainer>(New("EMContainer"));
        Experiment->Subsets = Rtl::Supports<IEMList>(New("SampleSubsetList"));
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an ASSERT in SetUp stopped early, so Experiment may
        // still be null here. The table was made from a plain pointer to the experiment and is let
        // go before it.
        if (Experiment) {
            Experiment->Table = nullptr;
            Experiment->Format = nullptr;
        }
        Experiment = nullptr;
        Converter = nullptr;
        Service = nullptr;
    }
    Intf<IEMRoot> New(const std::string& cls, IEMRoot* owner = nullptr, const std::string& name = "") {
        return Service->CreateObject(cls, owner, name);
    }
    // An older editor: two samples with a melt-genotyping sibling per channel (a melt standard "wt" and an
    // unknown; a positive control "mut" and a negative control), and the melt-genotyping module.
    Intf<IEMRoot> Editor() {
        Intf<IEMRoot> editor = New("TNSampleEditor");
        auto* e = dynamic_cast<TSampleEditor*>(editor->GetObject());
        // Rows are samples and columns are channels. Both imported namespaces have enumerators of
        // these names, so they must stay qualified: these are the editor's, and the test compares
        // with those of AnalysisModel.
        const TGroupingSampleTypeOld types[2][2] = {{SampleEditConversion::mstMeltStd, SampleEditConversion::mstUnknown},
                                                   {SampleEditConversion::mstPosControl, SampleEditConversion::mstNegControl}};
        const char* const genotypes[2][2] = {{"wt", ""}, {"mut", ""}};
        for (int s = 0; s < 2; ++s) {
            Intf<IEMRoot> sample = e->CreateSample();
            Rtl::As<IEMNamedObject>(sample)->SetName("S" + std::to_string(s));
            e->Add(sample.get());
            // Channels count from 1 here, hence the c - 1 below: sample 0 on channel 2 takes
            // types[0][1], an unknown with an empty genotype.
            for (int c = 1; c <= 2; ++c) {
                Intf<IEMRoot> target = New("SampleTarget", sample.get(), "T" + std::to_string(c));
                Rtl::As<IEMBaseSampleTarget>(target)->SetChannel(c);
                Intf<IEMRoot> sibling = New("MeltTargetSibling", target.get());
                // Creating the sibling under the target does not finish the link: it is also
                // pointed at its target here and entered in the target's sibling list on the next
                // line.
                Rtl::As<IEMTargetSibling>(sibling)->SetSharedSibling(Rtl::As<IEMBaseSampleTarget>(target).get());
                Rtl::As<IEMList>(Rtl::As<IEMSampleTarget>(target)->GetSiblings())->Add(sibling.get());
                Rtl::As<IGroupingTargetSibling>(sibling)->SetSampleType(types[s][c - 1]);
                Rtl::As<IGroupingTargetSibling>(sibling)->SetGenotype(genotypes[s][c - 1]);
                Rtl::As<IEMSample>(sample)->GetSampleTargets()->Add(target.get());
            }
        }
        for (int c = 1; c <= 2; ++c) e->SelectedChannelSet()->Include(c, false);
        // The editor makes its module list only when it reads an older stream.
        std::string xml = BaseStore::uZDXML::ObjectToXMLString(editor.get(), true, true, false, 0);
        // The 11 is the length of the searched text, and only its first occurrence changes. If the
        // text is not found, replace throws std::out_of_range, so a new stream version stops the
        // test here instead of passing unnoticed.
        xml.replace(xml.find("version=\"5\""), 11, "version=\"4\"");
        BaseStore::uZDXML::XMLStringToObject(xml, editor.get(), nullptr, true, false, true);
        Intf<IEMRoot> module = New("MutDetectSampleModule", editor.get());
        Rtl::As<IEMSampleModule>(module)->SetAnalysisType(
            intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Qual_Mut_Detection").get());
        // This must follow the reading above, which is what gives the editor the list.
        e->GetSampleModules()->Add(module.get());
        return editor;
    }
    // Sample and channel both count from 0, unlike the channels in Editor.
    Intf<IProperty> Prop(std::int32_t sample, const std::string& name, std::int32_t channel) {
        return Experiment->Table->GetSampleInfo(sample)->PropertyByType(name, channel);
    }
    // Declared first and so destroyed last, after the interface references below it.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<ISampleEditorConversionSvc> Converter;
    Intf<SampleTableSupport::TInfoExperiment> Experiment;
};

TEST_F(MeltGenoConversion, AnOlderEditorWritesTheMeltGenotypingSampleTypesAndGenotypes) {
    Intf<IEMRoot> editor = Editor();
    // Drops whatever building the editor reported, so that the loop after the conversion sees the
    // conversion's reports alone.
    Framework.Errors->Reports.clear();
    Converter->ConvertFromSamples(static_cast<IAnlsAndSampleInfo*>(Experiment.get()), Rtl::As<ISampleEditor>(editor).get());
    // ADD_FAILURE does not stop the test, so the property checks still run and show what was
    // written in spite of the report.
    for (const auto& r : Framework.Errors->Reports) ADD_FAILURE() << r.ErrorNo << ": " << r.Message;
    ASSERT_EQ(Experiment->GetSampleInfoCount(), 2);
    // Same layout as in Editor. For example, "mut" of the second sample on editor channel 1 is
    // expected from Prop(1, "Melt Geno Genotype", 0).
    const TGroupingSampleType types[2][2] = {{AnalysisModel::mstMeltStd, AnalysisModel::mstUnknown},
                                             {AnalysisModel::mstPosControl, AnalysisModel::mstNegControl}};
    const char* const genotypes[2][2] = {{"wt", ""}, {"mut", ""}};
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(c));
            Intf<IGroupingSampleTypeProperty> type = Rtl::Supports<IGroupingSampleTypeProperty>(Prop(s, "Melt Geno Sample Type", c));
            ASSERT_TRUE(type);
            EXPECT_EQ(type->GetSampleType(), types[s][c]);
            // The property has to exist for the unknown and the negative control too; there it
            // holds an empty text and is read only, rather than being absent.
            Intf<IGenotypeSampleProperty> genotype = Rtl::Supports<IGenotypeSampleProperty>(Prop(s, "Melt Geno Genotype", c));
            ASSERT_TRUE(genotype);
            EXPECT_EQ(genotype->GetText(), genotypes[s][c]);
            // A genotype belongs to the standards and positive controls only.
            EXPECT_EQ(Prop(s, "Melt Geno Genotype", c)->GetReadOnly(), types[s][c] != AnalysisModel::mstMeltStd &&
                                                                    types[s][c] != AnalysisModel::mstPosControl);
        }
}

} // namespace MeltGenoConversionTests
