// Older experiment copies: the current form through its compressed blocks, older class versions written key by
// key, the versions that cannot be read, and blocks that inflate beyond what a copy may hold; copies of plate
// experiments (the colour compensations, the run information, the samples' records refused), the owner's run
// values and compensations for older versions, and experiment data rebuilt from a copy.

#include "RelQuantTransferKit.h"

#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "instrument/impZDRun.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/samples/impExternalData.h"
#include "model/samples/impZDColorComp.h"
#include "platform/testsupport/TestData.h"
#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/samples/impAcquisitionStore.h"
#include "persistence/uZDSystem.h"
#include "persistence/uZDXMLFiler.h"
#include "platform/rtl/Streams.h"

namespace RelQuantTransferTests {

namespace {

// Writes the keys of an older experiment copy as the given class version wrote them: nested objects below
// version 12, run information from version 7, the acquisitions and detection format from version 11.
class TOlderExp : public TEMRoot {
    TN_CLASS(TOlderExp, TEMRoot)
public:
    std::uint16_t Version = 5;
    Intf<IEMRoot> Samples, Programs, MasterList;
    Intf<IEMRoot> Store, Format; // version 11 on
    std::string UID = "UID-1";
    bool NumericEndTime = false;
    std::string SamplesBlock; // the raw block text of "RQExpSamples" (version 12 only)
    std::uint16_t GetClassVersion() override { return Version; }
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override {
        TEMRoot::SaveToStream(writer, owner);
        writer->WriteString("Old run", "Name");
        writer->WriteString(UID, "OriginalUID");
        writer->WriteInteger(3, "Index");
        writer->WriteInteger(1, "LastQuantificationProgram");
        writer->WriteObject(Rtl::As<IQblStreamable>(Samples).get(), owner, "RQExpSamples");
        writer->WriteObject(Rtl::As<IQblStreamable>(Programs).get(), owner, "Programs");
        if (Version >= 11) {
            // The acquisitions are a compressed block already; the rest is nested as before.
            Rtl::TMemoryStream xml, packed;
            uZDXML::ObjectToXMLStream(Store.get(), &xml, true, false, false, 0);
            xml.SetPosition(0);
            impAcquisitionStore::CompressStream(&xml, &packed);
            packed.SetPosition(0);
            writer->WriteStream(&packed, "RQExpAcqStore");
            writer->WriteObject(Rtl::As<IQblStreamable>(Format).get(), owner, "RQExpDetFormat");
            writer->WriteInteger(1, "RunDefaultNumerator");
        }
        if (NumericEndTime)
            writer->WriteDouble(45123.5, "RunEndTime");
        else
            uZDSystem::WriteISO8601DateTime(writer, "RunEndTime", 45123.5);
        if (Version >= 7) {
            writer->WriteString("VKT-77", "InstrumentID");
            writer->WriteString("SYBR", "Chemistry");
        }
        writer->WriteString("L-9", "LotNo");
        writer->WriteString("Ada", "Technician");
        writer->WriteInteger(-1, "DefaultCCIndex");
        writer->WriteInteger(96, "MaxPosSamples");
        writer->WriteObject(Rtl::As<IQblStreamable>(MasterList).get(), this, "MasterList");
    }
};

} // namespace

class RelQuantExpTest : public RelQuantTransferTest {
protected:
    void SetUp() override {
        RelQuantTransferTest::SetUp();
        SampleEditConversion::impSampleEditor::EnsureSampleEditorClasses();
    }
    TRQExp* NewExp() { return ObjectOf<TRQExp>(Make("RelQuantExperiment")); }
    Intf<IEMRoot> SampleDataList(std::int32_t count, std::int32_t firstPosition) {
        Intf<IEMRoot> list = Service->CreateObject(&TEMList::StaticClass(), nullptr, "");
        Keep.push_back(list);
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<IEMRoot> d = Service->CreateObject("RelQuantSampleData", list.get(), "S" + std::to_string(i));
            ObjectOf<TRQSampleData>(d)->SetChannelCount(2);
            Rtl::As<IRQSampleData>(d)->SetPosition(firstPosition + i);
            Rtl::As<IEMList>(list)->Add(d.get());
        }
        return list;
    }
    std::string Older(std::uint16_t version, bool numericEndTime = false) {
        Intf<IEMRoot> root = Service->CreateObject(&TOlderExp::StaticClass(), nullptr, "");
        Keep.push_back(root);
        return Patch(ObjectOf<TOlderExp>(root), version, numericEndTime);
    }
    std::string Patch(TOlderExp* older, std::uint16_t version, bool numericEndTime) {
        older->Version = version;
        older->NumericEndTime = numericEndTime;
        older->Samples = SampleDataList(3, 0);
        older->Programs = Service->CreateObject(&TEMList::StaticClass(), nullptr, "");
        older->MasterList = Service->CreateObject("SampleEditor", nullptr, "");
        Keep.push_back(older->Programs);
        Keep.push_back(older->MasterList);
        std::string xml = Xml(older->AsEMRoot());
        const std::string cls = "class=\"TOlderExp\"";
        xml.replace(xml.find(cls), cls.size(), "class=\"RelQuantExperiment\"");
        return xml;
    }
};

TEST_F(RelQuantExpTest, CurrentFormRoundTripThroughCompressedBlocks) {
    TRQExp* exp = NewExp();
    Intf<IEMList> data = exp->GetSampleDataList();
    for (std::int32_t i = 0; i < 2; ++i) {
        Intf<IEMRoot> d = Service->CreateObject("RelQuantSampleData", Rtl::As<IEMRoot>(data).get(), "W" + std::to_string(i));
        ObjectOf<TRQSampleData>(d)->SetChannelCount(2);
        Rtl::As<IRQSampleData>(d)->SetPosition(i + 1);
        Rtl::As<IRQSampleData>(d)->SetSampleType(2, rtReferenceStandard);
        data->Add(d.get());
    }
    exp->GetPrograms()->Add(Service->CreateObject(&DeviceModel::impZDRun::TEMRunProgram::StaticClass(), nullptr, "Amp").get());
    const std::string xml = Xml(exp->AsEMRoot());
    EXPECT_NE(xml.find("version=\"12\""), std::string::npos);
    EXPECT_EQ(xml.find("RQSampleDataChannelCount"), std::string::npos) << "the records are inside a compressed block";
    Intf<IRQExp> back = Rtl::As<IRQExp>(Read(xml));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetSampleDataCount(), 2);
    EXPECT_EQ(back->GetSampleData(1)->GetName(), "W1");
    EXPECT_EQ(back->GetSampleData(1)->GetSampleType(1), rtReferenceStandard);
    // Positions are not stored: the records are numbered from 0 after loading.
    EXPECT_EQ(back->GetSampleData(0)->GetPosition(), 0);
    EXPECT_EQ(back->GetSampleData(1)->GetPosition(), 1);
    ASSERT_EQ(back->GetProgramCount(), 1);
    EXPECT_EQ(impZDRelQuantAnalysis::GetRQExpProgramName(back.get(), 0), "Amp");
    // As constructed: no quantification program was looked for, no compensation is the default.
    EXPECT_EQ(back->GetLastQuantificationProgram(), 0);
    EXPECT_EQ(back->GetDefaultCCIndex(), -1);
}

TEST_F(RelQuantExpTest, VersionsThatCannotBeRead) {
    std::string message;
    try {
        Read(Older(1));
    } catch (const AnalysisModel::EBaseAnalysis& e) {
        message = e.what();
        EXPECT_EQ(e.ErrorNo(), 7187);
    }
    EXPECT_EQ(message, "Cannot load version one TRQExp's");
    for (std::uint16_t version : {0, 2, 3}) {
        message.clear();
        try {
            Read(Older(version));
        } catch (const AnalysisModel::EBaseAnalysis& e) {
            message = e.what();
            EXPECT_EQ(e.ErrorNo(), 7188);
        }
        EXPECT_EQ(message, "Cannot load version " + std::to_string(version) + " of \"TRQExp\".");
    }
}

TEST_F(RelQuantExpTest, OlderVersionsByKey) {
    for (std::uint16_t version : {4, 5, 6, 7, 8, 9, 10}) {
        Intf<IRQExp> exp = Rtl::As<IRQExp>(Read(Older(version, version == 5)));
        ASSERT_TRUE(exp) << version;
        EXPECT_EQ(exp->GetName(), "Old run");
        EXPECT_EQ(exp->GetIndex(), 3);
        EXPECT_EQ(exp->GetLastQuantificationProgram(), 1);
        EXPECT_DOUBLE_EQ(exp->GetExperimentRunEndTime(), 45123.5) << version;
        EXPECT_EQ(exp->GetInstrumentID(), version >= 7 ? "VKT-77" : "") << version;
        EXPECT_EQ(exp->GetTechnician(), "Ada");
        EXPECT_EQ(exp->GetMaxPossibleSamples(), 96);
        ASSERT_EQ(exp->GetSampleDataCount(), 3) << version;
        // Positions stored from 0 are renumbered from 0 on every load.
        EXPECT_EQ(exp->GetSampleData(2)->GetPosition(), 2) << version;
    }
}

TEST_F(RelQuantExpTest, EmptyAndOversizedBlocks) {
    TRQExp* source = NewExp();
    Intf<IEMRoot> d = Service->CreateObject("RelQuantSampleData", Rtl::As<IEMRoot>(source->GetSampleDataList()).get(), "x");
    source->GetSampleDataList()->Add(d.get());
    const std::string xml = Xml(source->AsEMRoot());
    const std::string key = "<prop name=\"RQExpSamples\">";
    const auto at = xml.find(key);
    ASSERT_NE(at, std::string::npos) << xml;
    const auto valueAt = at + key.size();
    const auto valueEnd = xml.find("</prop>", valueAt);
    auto withBlock = [&](const std::string& block) {
        std::string text = xml;
        text.replace(valueAt, valueEnd - valueAt, block);
        return text;
    };
    // An empty samples block leaves an empty (cleared) list.
    TRQExp* filled = NewExp();
    filled->GetSampleDataList()->Add(Service->CreateObject("RelQuantSampleData", nullptr, "y").get());
    uZDXML::XMLStringToObject(withBlock(""), filled->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(filled->GetSampleDataCount(), 0);
    uZDXML::XMLStringToObject(xml, filled->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(filled->GetSampleDataCount(), 1);

    // A block of zeros that inflates beyond what a copy may hold fails the load.
    Rtl::TStringStream zeros(std::string(static_cast<std::size_t>(MaxInflatedBlockBytes + 1), '\0')), packed;
    impAcquisitionStore::CompressStream(&zeros, &packed);
    EXPECT_LT(packed.Size(), 1 << 20);
    std::string message;
    try {
        uZDXML::XMLStringToObject(withBlock(uZDXMLFiler::Base64Encode(packed.DataString())), NewExp()->AsEMRoot(),
                                  nullptr, true, false, true);
    } catch (const EEMException& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "The compressed data inflate to more than " + std::to_string(MaxInflatedBlockBytes) + " bytes.");
}

} // namespace RelQuantTransferTests

namespace RelQuantTransferTests {

// Copies of plate experiments of the five-channel cycler.
class RelQuantExpCopyTest : public RelQuantExpTest {
protected:
    void LoadMoreServices() override {
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Framework.ConfigFolder("VKT_Experiment_Model"));
        Framework.Load("VKT_Experiment_Model");
    }
    // A plate experiment of two channels whose programs have the given cycles, with the given sample count, its
    // run's instrument facts set.
    Intf<IEMRoot> Plate(std::initializer_list<int> cycles, std::int32_t samples) {
        Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("Copied", "SYBR", *cycles.begin(), 2);
        Keep.push_back(root);
        auto* programs = PlateRunKit::ProgramsOf(root.get());
        for (auto c = cycles.begin() + 1; c != cycles.end(); ++c) {
            Intf<IEMRunProgram> p = programs->CreateProgram();
            Rtl::As<IEMNamedObject>(p)->SetName("P" + std::to_string(*c));
            p->SetCycles(*c);
            programs->Add(Rtl::As<IEMRoot>(p).get(), false);
        }
        Rtl::As<IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(samples);
        auto* run = PlateRunKit::RunOf(root.get());
        run->SetInstrumentID("VKT-12");
        run->SetInstrumentCalibrationDate(45000.25);
        run->SetEndTime(45123.5);
        run->SetTechnician("Ada");
        return root;
    }
    using TReadings = std::vector<std::vector<std::vector<double>>>;
    static std::int32_t Channels(const Intf<IDetectionFormat>& format) {
        return format ? Rtl::As<IEMList>(format)->GetCount() : -1;
    }
    static TEMExperiment* ExperimentOf(const Intf<IEMRoot>& root) { return dynamic_cast<TEMExperiment*>(root->GetObject()); }
    static Intf<IDetectionFormat> FormatOf(const Intf<IEMRoot>& root) {
        return PlateRunKit::ProgramsOf(root.get())->GetDetectionFormats()->GetDefaultFormat();
    }
    // A colour compensation of the experiment over its format; the run's own when active.
    Intf<IColorCompensation> AddCC(const Intf<IEMRoot>& root, const std::string& id, bool active) {
        Intf<IEMRoot> cc = Service->CreateObject("ColorCompensation", nullptr, "");
        auto* object = ObjectOf<TColorCompensation>(cc);
        object->SetDetectionFormat(FormatOf(root).get());
        object->SetSource("Dyes " + id, id, "VKT-12", false);
        ExperimentOf(root)->GetColorCompensations()->Add(cc.get(), true);
        if (active) PlateRunKit::RunOf(root.get())->SetColorCompObj(Rtl::As<IColorCompensation>(cc).get());
        return Rtl::As<IColorCompensation>(cc);
    }
    static std::string AssertionOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Rtl::EAssertionFailed& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(RelQuantExpCopyTest, APlateExperimentWithSamplesStopsAtItsFirstSampleAfterItsCompensations) {
    Intf<IEMRoot> root = Plate({40}, 96);
    Intf<IColorCompensation> cc = AddCC(root, "CC-1", true);
    TRQExp* copy = NewExp();
    const std::string message = AssertionOf([&] {
        copy->Initialize(Rtl::As<IEMExperiment>(root).get(), "UID-9", 45100, 4, "S", "");
    });
    EXPECT_NE(message.find("Cannot call TRQSampleData.Initialize"), std::string::npos) << message;
    // The compensations were copied first; nothing of the run after the first sample.
    ASSERT_EQ(Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount(), 1);
    EXPECT_EQ(copy->GetDefaultCCIndex(), 0);
    EXPECT_EQ(copy->GetSampleDataCount(), 0);
    EXPECT_EQ(copy->GetProgramCount(), 0);
    EXPECT_EQ(copy->GetName(), "");
}

TEST_F(RelQuantExpCopyTest, AnExperimentWithoutSamplesIsCopiedWithItsRunInformation) {
    Intf<IEMRoot> root = Plate({40, 1, 45}, 0);
    PlateRunKit::WriteAmplificationReadings(root.get(), TReadings{{{1, 2, 3}}, {{4, 5, 6}}});
    AddCC(root, "CC-1", false);
    AddCC(root, "CC-2", true);
    TRQExp* copy = NewExp();
    EXPECT_EQ(copy->GetLastQuantificationProgram(), 0);
    copy->Initialize(Rtl::As<IEMExperiment>(root).get(), "UID-9", 45100, 4, "S", "");
    EXPECT_EQ(copy->GetName(), "Copied");
    EXPECT_EQ(copy->GetOriginalUID(), "UID-9");
    EXPECT_EQ(copy->GetReferencedUID(), "UID-9");
    EXPECT_EQ(copy->GetLastModified(), 45100);
    EXPECT_EQ(copy->GetIndex(), 4);
    // Programs of 40, 1 and 45 cycles: the last of 11 or more is the third.
    ASSERT_EQ(copy->GetProgramCount(), 3);
    EXPECT_EQ(copy->GetLastQuantificationProgram(), 2);
    EXPECT_EQ(copy->GetProgram(2)->GetCycles(), 45);
    EXPECT_EQ(copy->GetMaxPossibleSamples(), PlateRunKit::ProgramsOf(root.get())->GetMaxPossibleSamples());
    EXPECT_GT(copy->GetMaxPossibleSamples(), 0);
    EXPECT_EQ(Channels(copy->GetDetectionFormat()), 2);
    EXPECT_NE(copy->GetDetectionFormat().get(), FormatOf(root).get());
    EXPECT_EQ(copy->GetRunDefaultNumerator(), FormatOf(root)->GetDefaultChannelIndex());
    EXPECT_EQ(copy->GetInstrumentID(), "VKT-12");
    EXPECT_EQ(copy->GetInstrumentCalibrationDate(), 45000.25);
    EXPECT_EQ(copy->GetExperimentRunEndTime(), 45123.5);
    EXPECT_EQ(copy->GetTechnician(), "Ada");
    // A clone of the run's acquisitions, not the store itself.
    ASSERT_TRUE(copy->GetAcquisitionStore());
    EXPECT_NE(copy->GetAcquisitionStore().get(), PlateRunKit::RunOf(root.get())->GetAcquisitionStore().get());
    // Both compensations, the run's the default; copying again adds none.
    EXPECT_EQ(Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount(), 2);
    EXPECT_EQ(copy->GetDefaultCCIndex(), 1);
    copy->CopyCCs(ExperimentOf(root));
    EXPECT_EQ(Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount(), 2);
    EXPECT_FALSE(copy->GetSelectorInfo());
    // Without a program of 11 cycles or more there is no quantification program.
    Intf<IEMRoot> short_ = Plate({10, 1}, 0);
    TRQExp* other = NewExp();
    other->Initialize(Rtl::As<IEMExperiment>(short_).get(), "UID-8", 0, 0, "", "");
    EXPECT_EQ(other->GetLastQuantificationProgram(), -1);
    EXPECT_EQ(other->GetDefaultCCIndex(), -1);

    // The copy through its compressed blocks: the acquisitions and the format come back.
    Intf<IRQExp> back = Rtl::As<IRQExp>(Read(Xml(copy->AsEMRoot())));
    ASSERT_TRUE(back->GetAcquisitionStore());
    EXPECT_EQ(Channels(back->GetDetectionFormat()), 2);
    EXPECT_EQ(back->GetProgramCount(), 3);
    EXPECT_EQ(back->GetInstrumentID(), "VKT-12");
    EXPECT_EQ(Rtl::As<IEMList>(back->GetColorCompensations())->GetCount(), 2);
    EXPECT_EQ(back->GetDefaultCCIndex(), 1);
    EXPECT_EQ(ObjectOf<TRQExp>(Rtl::As<IEMRoot>(back))->GetRunDefaultNumerator(), copy->GetRunDefaultNumerator());
}

TEST_F(RelQuantExpCopyTest, OlderCopiesTakeTheOwnersRunValuesAndCompensations) {
    Intf<IEMRoot> root = Plate({40}, 0);
    AddCC(root, "CC-1", true);
    Rtl::As<IEMPersistent>(root)->SetUID("UID-OWNER");
    const std::string uid = ExperimentOf(root)->GetUID();
    ASSERT_EQ(uid, "UID-OWNER");
    struct Case {
        std::uint16_t Version;
        bool SameUID;
        const char* Instrument;
        std::int32_t CCs;
    };
    // Below 7 the run's instrument, below 8 the compensations of the experiment the copy was made from.
    for (const Case& c : {Case{5, true, "VKT-12", 1}, Case{6, false, "VKT-12", 0}, Case{7, true, "VKT-77", 1},
                          Case{8, true, "VKT-77", 0}}) {
        Intf<IEMRoot> older = Service->CreateObject(&TOlderExp::StaticClass(), nullptr, "");
        Keep.push_back(older);
        ObjectOf<TOlderExp>(older)->UID = c.SameUID ? uid : "UID-1";
        const std::string xml = Patch(ObjectOf<TOlderExp>(older), c.Version, false);
        Intf<IEMRoot> exp = Rtl::Supports<IEMRoot>(uZDXML::XMLStringToObject(xml, nullptr, ExperimentOf(root), true, false, true));
        Keep.push_back(exp);
        Intf<IRQExp> copy = Rtl::As<IRQExp>(exp);
        EXPECT_EQ(copy->GetInstrumentID(), c.Instrument) << c.Version;
        EXPECT_EQ(copy->GetInstrumentCalibrationDate(), c.Version < 7 ? 45000.25 : 0) << c.Version;
        EXPECT_EQ(Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount(), c.CCs) << c.Version;
        EXPECT_EQ(copy->GetDefaultCCIndex(), c.CCs ? 0 : -1) << c.Version;
    }
}

TEST_F(RelQuantExpCopyTest, VersionElevenReadsOnlyTheAcquisitionsAsACompressedBlock) {
    Intf<IEMRoot> root = Plate({40}, 0);
    PlateRunKit::WriteAmplificationReadings(root.get(), TReadings{{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}}});
    Intf<IEMRoot> older = Service->CreateObject(&TOlderExp::StaticClass(), nullptr, "");
    Keep.push_back(older);
    auto* o = ObjectOf<TOlderExp>(older);
    o->Store = Rtl::As<IEMRoot>(PlateRunKit::RunOf(root.get())->GetAcquisitionStore());
    o->Format = Rtl::As<IEMRoot>(FormatOf(root));
    const std::string xml = Patch(o, 11, false);
    // The samples are nested, the acquisitions packed.
    EXPECT_NE(xml.find("RQSampleDataChannelCount"), std::string::npos);
    Intf<IRQExp> copy = Rtl::As<IRQExp>(Read(xml));
    ASSERT_TRUE(copy->GetAcquisitionStore());
    EXPECT_EQ(Rtl::As<IAcquisitionStore>(copy->GetAcquisitionStore())->CalcMaxAcquisitionCount(),
              Rtl::As<IAcquisitionStore>(o->Store)->CalcMaxAcquisitionCount());
    EXPECT_GT(Rtl::As<IAcquisitionStore>(copy->GetAcquisitionStore())->CalcMaxAcquisitionCount(), 0);
    EXPECT_EQ(Channels(copy->GetDetectionFormat()), 2);
    EXPECT_EQ(ObjectOf<TRQExp>(Rtl::As<IEMRoot>(copy))->GetRunDefaultNumerator(), 1);
    EXPECT_EQ(copy->GetSampleDataCount(), 3);
    // Version 10 reads neither.
    Intf<IRQExp> ten = Rtl::As<IRQExp>(Read(Patch(o, 10, false)));
    EXPECT_FALSE(ten->GetAcquisitionStore());
    EXPECT_EQ(Channels(ten->GetDetectionFormat()), 0);
    EXPECT_EQ(ObjectOf<TRQExp>(Rtl::As<IEMRoot>(ten))->GetRunDefaultNumerator(), 0);
}

TEST_F(RelQuantExpCopyTest, ExperimentDataRebuiltFromACopy) {
    Intf<IEMRoot> root = Plate({40, 45}, 0);
    PlateRunKit::WriteAmplificationReadings(root.get(), TReadings{{{1, 2, 3}}, {{4, 5, 6}}});
    AddCC(root, "CC-1", true);
    TRQExp* copy = NewExp();
    copy->Initialize(Rtl::As<IEMExperiment>(root).get(), "UID-9", 0, 0, "", "");
    // Three records of two channels: the target side in channel 0, the reference side in channel 1.
    const TRQSampleType types[3][2] = {{rtTargetStandard, rtReferenceCalibrator},
                                       {rtTargetNegative, rtReferenceUnknown},
                                       {rtTargetUnknown, rtReferenceNegative}};
    for (std::int32_t i = 0; i < 3; ++i) {
        Intf<IEMRoot> d = Service->CreateObject("RelQuantSampleData", Rtl::As<IEMRoot>(copy->GetSampleDataList()).get(), "");
        ObjectOf<TRQSampleData>(d)->SetChannelCount(2);
        for (std::int32_t c = 0; c < 2; ++c) {
            Rtl::As<IRQSampleData>(d)->SetSampleType(c + 1, types[i][c]);
            Rtl::As<IRQSampleData>(d)->SetConcentration(c + 1, 100.0 * (i + 1) + c);
        }
        copy->GetSampleDataList()->Add(d.get());
    }
    // Without the properties registered every channel is skipped.
    Intf<IExperimentDataSource> bare = copy->ExportExpData("VKTRun");
    Keep.push_back(Rtl::As<IEMRoot>(bare));
    EXPECT_EQ(bare->GetAnlsAndSampleInfo()->GetSampleInfoCount(), 3);
    EXPECT_FALSE(bare->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("Target Type", 0));

    QuantModel::RegisterCommonClasses();
    QuantModel::RegisterCommonProperties();
    RegisterRelQuantProperties();
    Intf<IExperimentDataSource> data = copy->ExportExpData("VKTRun");
    Keep.push_back(Rtl::As<IEMRoot>(data));
    ASSERT_TRUE(data->GetRun());
    EXPECT_NE(dynamic_cast<VKTModel::impVKTRun::TVKTRun*>(data->GetRun().get()), nullptr);
    EXPECT_EQ(data->GetRun()->GetProtocol()->GetPrograms()->GetCount(), 2);
    const Intf<IAcquisitionStore> source = Rtl::As<IAcquisitionStore>(PlateRunKit::RunOf(root.get())->GetAcquisitionStore());
    EXPECT_EQ(Rtl::As<IAcquisitionStore>(Rtl::As<IRunAcquisitions>(data->GetRun())->GetAcquisitionStore())->CalcMaxAcquisitionCount(),
              source->CalcMaxAcquisitionCount());
    ASSERT_TRUE(data->GetColorCompensations());
    EXPECT_EQ(data->GetColorCompensations()->GetCount(), 1);
    ASSERT_TRUE(data->GetSubsets());
    EXPECT_EQ(data->GetSubsets()->GetCount(), Rtl::As<IEMList>(copy->GetSubsetList())->GetCount());
    EXPECT_NE(data->GetSubsets().get(), Rtl::As<IEMList>(copy->GetSubsetList()).get());
    const QuantModel::TQuantSampleType kinds[3][2] = {{QuantModel::qsStandard, QuantModel::qsPosCalibrator},
                                                      {QuantModel::qsNegative, QuantModel::qsUnknown},
                                                      {QuantModel::qsUnknown, QuantModel::qsNegative}};
    for (std::int32_t i = 0; i < 3; ++i) {
        Intf<ISampleInfo> info = data->GetAnlsAndSampleInfo()->GetSampleInfo(i);
        for (std::int32_t c = 0; c < 2; ++c) {
            EXPECT_EQ(Rtl::As<IRelQuantTargetTypeProperty>(info->PropertyByType("Target Type", c))->GetTargetType(),
                      c == 0 ? dtTarget : dtReference) << i << c;
            EXPECT_EQ(Rtl::As<QuantModel::IQuantSampleTypeProperty>(info->PropertyByType("Quantification Sample Type", c))->GetSampleType(),
                      kinds[i][c]) << i << c;
        }
    }
    // Only a standard takes the record's concentration.
    EXPECT_EQ(Rtl::As<QuantModel::IBaseQuantConcProperty>(data->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("Concentration", 0))
                  ->GetConcentration(), 100);
    EXPECT_EQ(Rtl::As<QuantModel::IBaseQuantConcProperty>(data->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("Concentration", 1))
                  ->GetConcentration(), 0);
    UnregisterRelQuantProperties();
    QuantModel::UnregisterCommonProperties();
    QuantModel::UnregisterCommonClasses();
}

TEST_F(RelQuantExpCopyTest, UsersCalculatorsAndRunInformationSetters) {
    TRQExp* copy = NewExp();
    Intf<IRQExpImpl> impl = Rtl::As<IRQExpImpl>(Intf<IEMRoot>(copy->AsEMRoot()));
    copy->UseExperiment();
    copy->UseExperiment();
    copy->ReleaseExperiment();
    EXPECT_EQ(impl->GetUseCount(), 1);
    impl->SetExperimentIndex(7);
    impl->SetChemistryTag("Probe");
    impl->SetInstrumentID("VKT-3");
    impl->SetInstrumentCalibrationDate(44000.5);
    impl->SetLotNo("L-1");
    impl->SetMaxPossibleSamples(384);
    impl->SetTechnician("Bo");
    EXPECT_EQ(copy->GetIndex(), 7);
    EXPECT_EQ(copy->GetChemistryTag(), "Probe");
    EXPECT_EQ(copy->GetInstrumentID(), "VKT-3");
    EXPECT_EQ(copy->GetInstrumentCalibrationDate(), 44000.5);
    EXPECT_EQ(copy->GetLotNo(), "L-1");
    EXPECT_EQ(copy->GetMaxPossibleSamples(), 384);
    EXPECT_EQ(copy->GetTechnician(), "Bo");
    EXPECT_FALSE(impl->GetRefreshSamples());
    Intf<ICalculatorMgr> calculators = Rtl::As<ICalculatorMgr>(Service->CreateObject("Calculators", nullptr, ""));
    impl->SetCalculatorMgr(calculators.get());
    // The calculator is asked of the manager set: it knows none of that name.
    std::string message;
    try {
        copy->GetCalculator("None such");
    } catch (const std::exception& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "No None such calculator has been registered");
    EXPECT_NE(Xml(copy->AsEMRoot()).find("RQExpCalcMgr"), std::string::npos);
}

} // namespace RelQuantTransferTests
