// Older experiment copies: the current form through its compressed blocks, older class versions written key by
// key, the versions that cannot be read, and blocks that inflate beyond what a copy may hold; copies of plate
// experiments (the colour compensations, the run information, the samples' records refused), the owner's run
// values and compensations for older versions, and experiment data rebuilt from a copy.

#include "RelQuantTransferKit.h"

#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"
#include "foundation/testsupport/StreamFakes.h"
#include "instrument/impZDRun.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/samples/impExternalData.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/intMatLabService.h"
#include "platform/testsupport/FuzzSeeds.h"
#include "platform/testsupport/TestData.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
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
    // The registered name matters here: it comes out in the XML as the root's class attribute, and
    // Patch looks for exactly that text to turn the stream into one of a RelQuantExperiment.
    // Renaming the class means changing the search text in Patch as well.
    TN_CLASS(TOlderExp, TEMRoot)
public:
    // Patch overwrites this before writing. The value does two jobs: GetClassVersion puts it into
    // the stream, where the reader branches on it, and SaveToStream uses it to choose the keys.
    // Both have to come from the same number, or the stream would claim a version whose keys it
    // lacks.
    std::uint16_t Version = 5;
    // Nested objects in the older form, written as readable XML and not as packed blocks. Patch
    // fills them afresh on each call, so one writer can produce streams of several versions in
    // turn.
    Intf<IEMRoot> Samples, Programs, MasterList;
    // Read by SaveToStream only when Version is 11 or more, so the tests of versions 0 to 10 leave
    // them null. Whoever patches to version 11 sets both first, because the store is turned into
    // XML and packed without a check.
    Intf<IEMRoot> Store, Format; // version 11 on
    // Compared with the owner's identifier when an older copy is read inside an experiment: equal
    // identifiers let versions below 8 take the owner's compensations. The default matches no
    // owner, as the one test that needs a match sets the owner's own value here.
    std::string UID = "UID-1";
    // Chooses between the two stored forms of the run's end time, a plain number or ISO 8601 text.
    // Both stand for 45123.5, so a reader that understands both yields the same value whichever
    // was written.
    bool NumericEndTime = false;
    std::string SamplesBlock; // the raw block text of "RQExpSamples" (version 12 only)
    std::uint16_t GetClassVersion() override { return Version; }
    // Writes the parent's keys first and then the keys of the chosen version. What a version did
    // not know is left out altogether, not written empty, so the reader's handling of a missing
    // key is tested too: a version 6 stream has neither InstrumentID nor Chemistry.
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
            // Packing takes two streams: the store is written as XML into the first, and the first
            // is compressed into the second. Only the compressed stream goes into the copy, under
            // the key of the acquisitions.
            uZDXML::ObjectToXMLStream(Store.get(), &xml, true, false, false, 0);
            // Writing has left the position at the end of the stream, so it goes back to the start
            // before the compressor gets it. The packed stream is rewound below for the same
            // reason before the writer takes it.
            xml.SetPosition(0);
            impAcquisitionStore::CompressStream(&xml, &packed);
            packed.SetPosition(0);
            writer->WriteStream(&packed, "RQExpAcqStore");
            writer->WriteObject(Rtl::As<IQblStreamable>(Format).get(), owner, "RQExpDetFormat");
            // The value 1 differs from the 0 that a copy without this key reports, so the version
            // 11 test can tell a value that was read from a default.
            writer->WriteInteger(1, "RunDefaultNumerator");
        }
        if (NumericEndTime)
            writer->WriteDouble(45123.5, "RunEndTime");
        else
            uZDSystem::WriteISO8601DateTime(writer, "RunEndTime", 45123.5);
        // Below version 7 these keys do not exist. A copy read without an owner then has an empty
        // instrument, and one read inside an experiment takes the instrument of that experiment's
        // run.
        if (Version >= 7) {
            writer->WriteString("VKT-77", "InstrumentID");
            writer->WriteString("SYBR", "Chemistry");
        }
        writer->WriteString("L-9", "LotNo");
        writer->WriteString("Ada", "Technician");
        // The writer stores no list of compensations, so no default can be named. A copy that
        // takes over the owner's compensation must move away from this -1, and the owner test
        // expects index 0 in that case.
        writer->WriteInteger(-1, "DefaultCCIndex");
        writer->WriteInteger(96, "MaxPosSamples");
        writer->WriteObject(Rtl::As<IQblStreamable>(MasterList).get(), this, "MasterList");
    }
};

} // namespace

class RelQuantExpTest : public RelQuantTransferTest {
protected:
    // Patch creates a "SampleEditor" by its class name as the master list, which works only once
    // the sample editor classes are registered. The base set-up goes first.
    void SetUp() override {
        RelQuantTransferTest::SetUp();
        SampleEditConversion::impSampleEditor::EnsureSampleEditorClasses();
    }
    // Made through the class id that Patch writes into older streams, so a new copy and a loaded
    // one are objects of the same registered class.
    TRQExp* NewExp() { return ObjectOf<TRQExp>(Make("RelQuantExperiment")); }
    // Builds records named S0, S1 and so on at consecutive positions. With a count of 3 and a
    // first position of 0 they lie at 0, 1 and 2. Each record gets its two channels before it
    // joins the list.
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
    // A new writer object for each call, so nothing set for one version leaks into the next. Tests
    // that need the store, the format or another identifier make the writer themselves and call
    // Patch directly.
    std::string Older(std::uint16_t version, bool numericEndTime = false) {
        Intf<IEMRoot> root = Service->CreateObject(&TOlderExp::StaticClass(), nullptr, "");
        Keep.push_back(root);
        return Patch(ObjectOf<TOlderExp>(root), version, numericEndTime);
    }
    // Fills the writer with three records at positions 0 to 2, an empty program list and a sample
    // editor, writes it as XML and renames the root's class. The reader then meets a
    // RelQuantExperiment of the given version. Store, Format and UID are left as the caller set
    // them.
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
        // Swaps the class attribute only and leaves the version attribute alone. If the text were
        // missing, find would give npos and replace would throw std::out_of_range, so a stream
        // still carrying the writer's own class cannot slip through to a test.
        xml.replace(xml.find(cls), cls.size(), "class=\"RelQuantExperiment\"");
        return xml;
    }
};

// Writes a copy in the current form and reads it back into a new object. It checks the text in
// between as well, since a round trip alone would also succeed if the records were written openly
// instead of packed.
TEST_F(RelQuantExpTest, CurrentFormRoundTripThroughCompressedBlocks) {
    TRQExp* exp = NewExp();
    Intf<IEMList> data = exp->GetSampleDataList();
    for (std::int32_t i = 0; i < 2; ++i) {
        Intf<IEMRoot> d = Service->CreateObject("RelQuantSampleData", Rtl::As<IEMRoot>(data).get(), "W" + std::to_string(i));
        ObjectOf<TRQSampleData>(d)->SetChannelCount(2);
        // Stored from 1 on purpose: the records come back at 0 and 1, which could not be told from
        // a kept position if they had started at 0.
        Rtl::As<IRQSampleData>(d)->SetPosition(i + 1);
        // The setter counts channels from 1, so this is the second channel. The getter counts from
        // 0, which is why the same value is read back at index 1 further down.
        Rtl::As<IRQSampleData>(d)->SetSampleType(2, rtReferenceStandard);
        data->Add(d.get());
    }
    exp->GetPrograms()->Add(Service->CreateObject(&DeviceModel::impZDRun::TEMRunProgram::StaticClass(), nullptr, "Amp").get());
    const std::string xml = Xml(exp->AsEMRoot());
    EXPECT_NE(xml.find("version=\"12\""), std::string::npos);
    // A nested record would show this key in the plain text. Its absence means the records lie in
    // a packed block; the version 11 test looks for the same key and expects to find it.
    EXPECT_EQ(xml.find("RQSampleDataChannelCount"), std::string::npos) << "the records are inside a compressed block";
    Intf<IRQExp> back = Rtl::As<IRQExp>(Read(xml));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetSampleDataCount(), 2);
    EXPECT_EQ(back->GetSampleData(1)->GetName(), "W1");
    EXPECT_EQ(back->GetSampleData(1)->GetSampleType(1), rtReferenceStandard);
    // Positions are not stored: the records are numbered from 0 after loading.
    EXPECT_EQ(back->GetSampleData(0)->GetPosition(), 0);
    EXPECT_EQ(back->GetSampleData(1)->GetPosition(), 1);
    // Programs travel in the stream too. The single program named "Amp" is found again through the
    // helper that gives a program's display name.
    ASSERT_EQ(back->GetProgramCount(), 1);
    EXPECT_EQ(impZDRelQuantAnalysis::GetRQExpProgramName(back.get(), 0), "Amp");
    // As constructed: no quantification program was looked for, no compensation is the default.
    EXPECT_EQ(back->GetLastQuantificationProgram(), 0);
    EXPECT_EQ(back->GetDefaultCCIndex(), -1);
}

// Version 1 has a failure number and text of its own, and versions 0, 2 and 3 share another. The
// versions are set by Patch, so the refusal rests on the version attribute and not on a damaged
// stream.
TEST_F(RelQuantExpTest, VersionsThatCannotBeRead) {
    std::string message;
    // The text is compared after the try block and not inside the handler. If the load threw
    // nothing, the message would stay empty and the comparison would fail, so a silent success is
    // noticed.
    try {
        Read(Older(1));
    } catch (const AnalysisModel::EBaseAnalysis& e) {
        message = e.what();
        EXPECT_EQ(e.ErrorNo(), 7187);
    }
    EXPECT_EQ(message, "Cannot load version one TRQExp's");
    for (std::uint16_t version : {0, 2, 3}) {
        // Emptied for each version, so a load that throws nothing leaves an empty text behind and
        // not the one caught in the round before.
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

// Runs the readable versions 4 to 10 through one list of expectations. What differs between them
// is the instrument, present from version 7, and the stored form of the end time, which version 5
// writes as a number.
TEST_F(RelQuantExpTest, OlderVersionsByKey) {
    for (std::uint16_t version : {4, 5, 6, 7, 8, 9, 10}) {
        // Only version 5 asks for the numeric end time; the others write ISO 8601 text. The end
        // time expected below is the same for both, so the reader must accept either form.
        Intf<IRQExp> exp = Rtl::As<IRQExp>(Read(Older(version, version == 5)));
        ASSERT_TRUE(exp) << version;
        EXPECT_EQ(exp->GetName(), "Old run");
        EXPECT_EQ(exp->GetIndex(), 3);
        EXPECT_EQ(exp->GetLastQuantificationProgram(), 1);
        EXPECT_DOUBLE_EQ(exp->GetExperimentRunEndTime(), 45123.5) << version;
        // The stream is read without an owner here, so below version 7 nothing can supply an
        // instrument and the text stays empty. With an owner the run's instrument would be taken,
        // as the owner test shows.
        EXPECT_EQ(exp->GetInstrumentID(), version >= 7 ? "VKT-77" : "") << version;
        EXPECT_EQ(exp->GetTechnician(), "Ada");
        EXPECT_EQ(exp->GetMaxPossibleSamples(), 96);
        ASSERT_EQ(exp->GetSampleDataCount(), 3) << version;
        // Positions stored from 0 are renumbered from 0 on every load.
        EXPECT_EQ(exp->GetSampleData(2)->GetPosition(), 2) << version;
    }
}

// Takes a real stream, cuts out the text of the samples block and puts other contents in its
// place. Everything around the block stays valid, so the outcome depends on the block alone: an
// empty one clears the list, and one that inflates too far fails the load.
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
    // Works on a copy of the text each time. The two offsets were measured in the untouched XML
    // and stay right however many blocks of other lengths are tried.
    auto withBlock = [&](const std::string& block) {
        std::string text = xml;
        text.replace(valueAt, valueEnd - valueAt, block);
        return text;
    };
    // An empty samples block leaves an empty (cleared) list.
    TRQExp* filled = NewExp();
    filled->GetSampleDataList()->Add(Service->CreateObject("RelQuantSampleData", nullptr, "y").get());
    // The target already holds the record "y", so a count of 0 afterwards means that the empty
    // block really cleared the list. Reading into a new copy could not show that.
    uZDXML::XMLStringToObject(withBlock(""), filled->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(filled->GetSampleDataCount(), 0);
    TnTest::KeepFuzzSeed("relquant_transfer", std::string(1, char(4)) + xml);
    // The emptied object now reads the untouched stream, so an object whose list was cleared by
    // one load can be filled by the next.
    uZDXML::XMLStringToObject(xml, filled->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(filled->GetSampleDataCount(), 1);

    // A block of zeros that inflates beyond what a copy may hold fails the load.
    Rtl::TStringStream zeros(std::string(static_cast<std::size_t>(MaxInflatedBlockBytes + 1), '\0')), packed;
    // The source is one byte longer than the limit, the smallest size that must be refused. A run
    // of equal bytes packs extremely well, so the block itself stays below 1 << 20 (1048576)
    // bytes: the refusal has to look at the inflated size, not at the stored one.
    impAcquisitionStore::CompressStream(&zeros, &packed);
    EXPECT_LT(packed.Size(), 1 << 20);
    std::string message;
    try {
        // Blocks stand in the XML as Base64 text, so the packed bytes are encoded before they take
        // the place of the original block.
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
    // The plate model is put into the configuration folder named after the service, and only then
    // is the service loaded. Plate and the helpers built on it need both.
    void LoadMoreServices() override {
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Framework.ConfigFolder("VKT_Experiment_Model"));
        Framework.Load("VKT_Experiment_Model");
    }
    // A plate experiment of two channels whose programs have the given cycles, with the given sample count, its
    // run's instrument facts set.
    Intf<IEMRoot> Plate(std::initializer_list<int> cycles, std::int32_t samples) {
        // The first cycle count goes to the program the helper creates, and the loop below adds
        // one program for each further count. The list must therefore hold at least one number.
        // For {40, 1, 45} the result is three programs, numbered 0 to 2.
        Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("Copied", "SYBR", *cycles.begin(), 2);
        Keep.push_back(root);
        auto* programs = PlateRunKit::ProgramsOf(root.get());
        for (auto c = cycles.begin() + 1; c != cycles.end(); ++c) {
            Intf<IEMRunProgram> p = programs->CreateProgram();
            // Programs after the first are named after their cycles, such as P45.
            Rtl::As<IEMNamedObject>(p)->SetName("P" + std::to_string(*c));
            p->SetCycles(*c);
            programs->Add(Rtl::As<IEMRoot>(p).get(), false);
        }
        // The number of samples decides how far a copy gets: with 0 the whole experiment is
        // copied, and with any sample the copying stops at the first one. That is why most tests
        // ask for plates without samples.
        Rtl::As<IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(samples);
        auto* run = PlateRunKit::RunOf(root.get());
        run->SetInstrumentID("VKT-12");
        run->SetInstrumentCalibrationDate(45000.25);
        run->SetEndTime(45123.5);
        run->SetTechnician("Ada");
        return root;
    }
    using TReadings = std::vector<std::vector<std::vector<double>>>;
    // A missing format gives -1 and a format without channels gives 0. The two must stay apart,
    // because a copy read from version 10 does hold a format object, only an empty one.
    static std::int32_t Channels(const Intf<IDetectionFormat>& format) {
        return format ? Rtl::As<IEMList>(format)->GetCount() : -1;
    }
    static TEMExperiment* ExperimentOf(const Intf<IEMRoot>& root) { return dynamic_cast<TEMExperiment*>(root->GetObject()); }
    static Intf<IDetectionFormat> FormatOf(const Intf<IEMRoot>& root) {
        return PlateRunKit::ProgramsOf(root.get())->GetDetectionFormats()->GetDefaultFormat();
    }
    // A colour compensation of the experiment over its format; the run's own when active.
    Intf<IColorCompensation> AddCC(const Intf<IEMRoot>& root, const std::string& id, bool active) {
        // Each compensation joins the experiment's list, and only an active one is also made the
        // run's own. That difference decides the default of a later copy: with CC-1 inactive and
        // CC-2 active the copy's default index is 1.
        Intf<IEMRoot> cc = Service->CreateObject("ColorCompensation", nullptr, "");
        auto* object = ObjectOf<TColorCompensation>(cc);
        object->SetDetectionFormat(FormatOf(root).get());
        object->SetSource("Dyes " + id, id, "VKT-12", false);
        ExperimentOf(root)->GetColorCompensations()->Add(cc.get(), true);
        if (active) PlateRunKit::RunOf(root.get())->SetColorCompObj(Rtl::As<IColorCompensation>(cc).get());
        return Rtl::As<IColorCompensation>(cc);
    }
    // Gives the text of a failed assertion, or an empty text when nothing was thrown. Exceptions
    // of other types pass through and fail the test, so they are not mistaken for the assertion
    // expected.
    static std::string AssertionOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Rtl::EAssertionFailed& e) {
            return e.what();
        }
        return {};
    }
};

// The copying runs in steps, and the refusal by the sample record shows their order from outside:
// the compensations are there already, while samples, programs and name are not.
TEST_F(RelQuantExpCopyTest, APlateExperimentWithSamplesStopsAtItsFirstSampleAfterItsCompensations) {
    Intf<IEMRoot> root = Plate({40}, 96);
    Intf<IColorCompensation> cc = AddCC(root, "CC-1", true);
    TRQExp* copy = NewExp();
    const std::string message = AssertionOf([&] {
        // The arguments after the experiment are the identifier, the date of the last change and
        // the index of the copy. The same call on a plate without samples succeeds in the next
        // test.
        copy->Initialize(Rtl::As<IEMExperiment>(root).get(), "UID-9", 45100, 4, "S", "");
    });
    EXPECT_NE(message.find("Cannot call TRQSampleData.Initialize"), std::string::npos) << message;
    // The compensations were copied first; nothing of the run after the first sample.
    ASSERT_EQ(Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount(), 1);
    // The default index belongs to the step that copies the compensations, so it is set although
    // the copying stopped shortly afterwards.
    EXPECT_EQ(copy->GetDefaultCCIndex(), 0);
    EXPECT_EQ(copy->GetSampleDataCount(), 0);
    EXPECT_EQ(copy->GetProgramCount(), 0);
    EXPECT_EQ(copy->GetName(), "");
}

// Follows a full copy step by step. Contents must equal those of the experiment while the objects
// must be others, so that later changes to the experiment do not reach the copy. The same copy is
// then sent through a stream.
TEST_F(RelQuantExpCopyTest, AnExperimentWithoutSamplesIsCopiedWithItsRunInformation) {
    Intf<IEMRoot> root = Plate({40, 1, 45}, 0);
    PlateRunKit::WriteAmplificationReadings(root.get(), TReadings{{{1, 2, 3}}, {{4, 5, 6}}});
    // The first compensation stays inactive, so the default index expected below is 1. With a
    // single compensation the index would be 0 whether or not the run's own had been looked for.
    AddCC(root, "CC-1", false);
    AddCC(root, "CC-2", true);
    TRQExp* copy = NewExp();
    // A new copy says 0, which is also a valid program number. The 2 and the -1 expected after
    // Initialize therefore come from the search through the programs.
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
    // Copies of the run's programs and the experiment's compensations: the experiment keeps its own.
    EXPECT_NE(copy->GetProgram(0).get(), PlateRunKit::ProgramsOf(root.get())->GetPrograms(0).get());
    EXPECT_NE(copy->GetColorCompensations()->GetColorCompensation(0).get(),
              Rtl::As<IColorCompensation>(ExperimentOf(root)->GetColorCompensations()->GetItems(0)).get());
    EXPECT_EQ(ExperimentOf(root)->GetColorCompensations()->GetCount(), 2);
    EXPECT_EQ(copy->GetMaxPossibleSamples(), PlateRunKit::ProgramsOf(root.get())->GetMaxPossibleSamples());
    EXPECT_GT(copy->GetMaxPossibleSamples(), 0);
    EXPECT_EQ(Channels(copy->GetDetectionFormat()), 2);
    EXPECT_NE(copy->GetDetectionFormat().get(), FormatOf(root).get());
    // The run's default numerator is taken from the default channel of the original format, not
    // from the copy's.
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
    // Calling it a second time finds both compensations already in the copy's list and adds
    // neither, so the count stays at 2 and the indices stay valid.
    copy->CopyCCs(ExperimentOf(root));
    EXPECT_EQ(Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount(), 2);
    EXPECT_FALSE(copy->GetSelectorInfo());
    // Without a program of 11 cycles or more there is no quantification program.
    Intf<IEMRoot> short_ = Plate({10, 1}, 0);
    TRQExp* other = NewExp();
    // Programs of 10 and 1 cycles both fall short of 11, so the search ends with -1. No
    // compensation was added to this plate either, which leaves the default index at -1.
    other->Initialize(Rtl::As<IEMExperiment>(short_).get(), "UID-8", 0, 0, "", "");
    EXPECT_EQ(other->GetLastQuantificationProgram(), -1);
    EXPECT_EQ(other->GetDefaultCCIndex(), -1);

    // The copy through its compressed blocks: the acquisitions and the format come back.
    Intf<IRQExp> back = Rtl::As<IRQExp>(Read(Xml(copy->AsEMRoot())));
    ASSERT_TRUE(back->GetAcquisitionStore());
    EXPECT_EQ(Channels(back->GetDetectionFormat()), 2);
    EXPECT_EQ(back->GetProgramCount(), 3);
    // The instrument comes from the stream: no owner is passed to Read, so there is no run from
    // which it could have been taken.
    EXPECT_EQ(back->GetInstrumentID(), "VKT-12");
    EXPECT_EQ(Rtl::As<IEMList>(back->GetColorCompensations())->GetCount(), 2);
    EXPECT_EQ(back->GetDefaultCCIndex(), 1);
    EXPECT_EQ(ObjectOf<TRQExp>(Rtl::As<IEMRoot>(back))->GetRunDefaultNumerator(), copy->GetRunDefaultNumerator());
}

// Reads older copies with an experiment as their context. Two independent rules are crossed in the
// table: the run's instrument is taken below version 7 whatever the identifier, and the
// compensations are taken below version 8 only when the identifiers agree.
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
        // The writer stores either the owner's identifier or one that differs from it. Only the
        // first makes the copy one of this experiment, from which compensations may be taken.
        ObjectOf<TOlderExp>(older)->UID = c.SameUID ? uid : "UID-1";
        const std::string xml = Patch(ObjectOf<TOlderExp>(older), c.Version, false);
        // The experiment goes in as the context of the load, where the reader finds the run and
        // the compensations. Read, used by the other tests, gives no such context.
        Intf<IEMRoot> exp = Rtl::Supports<IEMRoot>(uZDXML::XMLStringToObject(xml, nullptr, ExperimentOf(root), true, false, true));
        Keep.push_back(exp);
        Intf<IRQExp> copy = Rtl::As<IRQExp>(exp);
        EXPECT_EQ(copy->GetInstrumentID(), c.Instrument) << c.Version;
        // The writer stores no calibration date in any version. Below 7 it comes from the owner's
        // run together with the instrument, and from 7 on the copy keeps 0.
        EXPECT_EQ(copy->GetInstrumentCalibrationDate(), c.Version < 7 ? 45000.25 : 0) << c.Version;
        // Version 6 with another identifier gives 0 although the instrument was taken, so the
        // identifier matters for the compensations only. Version 8 gives 0 despite the matching
        // identifier, because from there on the copy no longer asks its owner.
        EXPECT_EQ(Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount(), c.CCs) << c.Version;
        EXPECT_EQ(copy->GetDefaultCCIndex(), c.CCs ? 0 : -1) << c.Version;
    }
}

// Version 11 lies between the two forms: its records are still nested, and its acquisitions are
// packed already. One writer makes both a version 11 and a version 10 stream, so the reader's
// dependence on the version can be seen on the same data.
TEST_F(RelQuantExpCopyTest, VersionElevenReadsOnlyTheAcquisitionsAsACompressedBlock) {
    Intf<IEMRoot> root = Plate({40}, 0);
    PlateRunKit::WriteAmplificationReadings(root.get(), TReadings{{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}}});
    Intf<IEMRoot> older = Service->CreateObject(&TOlderExp::StaticClass(), nullptr, "");
    Keep.push_back(older);
    auto* o = ObjectOf<TOlderExp>(older);
    // The store and the format are those of a plate run with readings, not empty ones. An empty
    // store would make the comparison of acquisition counts below say nothing.
    o->Store = Rtl::As<IEMRoot>(PlateRunKit::RunOf(root.get())->GetAcquisitionStore());
    o->Format = Rtl::As<IEMRoot>(FormatOf(root));
    const std::string xml = Patch(o, 11, false);
    // The samples are nested, the acquisitions packed.
    EXPECT_NE(xml.find("RQSampleDataChannelCount"), std::string::npos);
    Intf<IRQExp> copy = Rtl::As<IRQExp>(Read(xml));
    ASSERT_TRUE(copy->GetAcquisitionStore());
    EXPECT_EQ(Rtl::As<IAcquisitionStore>(copy->GetAcquisitionStore())->CalcMaxAcquisitionCount(),
              Rtl::As<IAcquisitionStore>(o->Store)->CalcMaxAcquisitionCount());
    // The comparison above would also hold for two empty stores, so the count must be above 0 as
    // well.
    EXPECT_GT(Rtl::As<IAcquisitionStore>(copy->GetAcquisitionStore())->CalcMaxAcquisitionCount(), 0);
    EXPECT_EQ(Channels(copy->GetDetectionFormat()), 2);
    // The number the writer stored. Version 10, read next, leaves the key out and reports 0.
    EXPECT_EQ(ObjectOf<TRQExp>(Rtl::As<IEMRoot>(copy))->GetRunDefaultNumerator(), 1);
    EXPECT_EQ(copy->GetSampleDataCount(), 3);
    // Version 10 reads neither.
    Intf<IRQExp> ten = Rtl::As<IRQExp>(Read(Patch(o, 10, false)));
    EXPECT_FALSE(ten->GetAcquisitionStore());
    // An empty format and not a missing one: Channels would have given -1 for a null format.
    EXPECT_EQ(Channels(ten->GetDetectionFormat()), 0);
    EXPECT_EQ(ObjectOf<TRQExp>(Rtl::As<IEMRoot>(ten))->GetRunDefaultNumerator(), 0);
}

// Goes the opposite way to Initialize and builds experiment data out of a copy. The records are
// added by hand because a plate with samples cannot be copied. The export runs twice, before and
// after the sample properties are registered, to show what depends on them.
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
            // Channels count from 1 here, so c + 1 is the channel of column c in the table of
            // types.
            Rtl::As<IRQSampleData>(d)->SetSampleType(c + 1, types[i][c]);
            // A different number for each record and channel: record 0 gets 100 and 101, record 2
            // gets 300 and 301. Any mix-up of record or channel would show in the exported value.
            Rtl::As<IRQSampleData>(d)->SetConcentration(c + 1, 100.0 * (i + 1) + c);
        }
        copy->GetSampleDataList()->Add(d.get());
    }
    // Without the properties registered every channel is skipped.
    Intf<IExperimentDataSource> bare = copy->ExportExpData("VKTRun");
    Keep.push_back(Rtl::As<IEMRoot>(bare));
    // The number of samples follows the records even without registered properties; only the
    // values per channel are absent.
    EXPECT_EQ(bare->GetAnlsAndSampleInfo()->GetSampleInfoCount(), 3);
    EXPECT_FALSE(bare->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("Target Type", 0));

    // The properties are looked up by their type names, so they have to be registered before the
    // second export. They are taken down at the end of the test in the reverse order.
    QuantModel::RegisterCommonClasses();
    QuantModel::RegisterCommonProperties();
    RegisterRelQuantProperties();
    Intf<IExperimentDataSource> data = copy->ExportExpData("VKTRun");
    Keep.push_back(Rtl::As<IEMRoot>(data));
    ASSERT_TRUE(data->GetRun());
    // The type name handed to ExportExpData decides the class of the run made; "VKTRun" gives a
    // TVKTRun.
    EXPECT_NE(dynamic_cast<VKTModel::impVKTRun::TVKTRun*>(data->GetRun().get()), nullptr);
    EXPECT_EQ(data->GetRun()->GetProtocol()->GetPrograms()->GetCount(), 2);
    // The new run's program list holds the copy's detection format as its default, and the samples read it.
    Intf<IDetectionFormat> format = data->GetRun()->GetProtocol()->GetPrograms()->GetDetectionFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->GetName(), copy->GetDetectionFormat()->GetName());
    EXPECT_EQ(Channels(format), 2);
    EXPECT_EQ(format->GetDefaultChannelIndex(), copy->GetDetectionFormat()->GetDefaultChannelIndex());
    // The samples and the program list must share one format object. Two equal ones would drift
    // apart as soon as either is changed.
    EXPECT_EQ(data->GetAnlsAndSampleInfo()->GetDetectionFormat(), format);
    const Intf<IAcquisitionStore> source = Rtl::As<IAcquisitionStore>(PlateRunKit::RunOf(root.get())->GetAcquisitionStore());
    EXPECT_EQ(Rtl::As<IAcquisitionStore>(Rtl::As<IRunAcquisitions>(data->GetRun())->GetAcquisitionStore())->CalcMaxAcquisitionCount(),
              source->CalcMaxAcquisitionCount());
    ASSERT_TRUE(data->GetColorCompensations());
    EXPECT_EQ(data->GetColorCompensations()->GetCount(), 1);
    ASSERT_TRUE(data->GetSubsets());
    EXPECT_EQ(data->GetSubsets()->GetCount(), Rtl::As<IEMList>(copy->GetSubsetList())->GetCount());
    // The counts agree but the lists are two objects, so a change to the exported subsets leaves
    // the copy's own untouched.
    EXPECT_NE(data->GetSubsets().get(), Rtl::As<IEMList>(copy->GetSubsetList()).get());
    // The expected translation, in the layout of the table of types above: the side goes into the
    // target type and the role into the quantification type. A calibrator of either side becomes
    // qsPosCalibrator.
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
    // The record holds 101 for this channel, but its type there is a calibrator, so the exported
    // concentration stays at 0.
    EXPECT_EQ(Rtl::As<QuantModel::IBaseQuantConcProperty>(data->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("Concentration", 1))
                  ->GetConcentration(), 0);
    UnregisterRelQuantProperties();
    QuantModel::UnregisterCommonProperties();
    QuantModel::UnregisterCommonClasses();
}

// Walks through the small members that no copying test touches: the count of users, the setters of
// the run information and the calculators handed on to a manager.
TEST_F(RelQuantExpCopyTest, UsersCalculatorsAndRunInformationSetters) {
    TRQExp* copy = NewExp();
    // The setters belong to the implementation interface. The getters are then called on the
    // object itself, so a value must cross from one to the other.
    Intf<IRQExpImpl> impl = Rtl::As<IRQExpImpl>(Intf<IEMRoot>(copy->AsEMRoot()));
    copy->UseExperiment();
    copy->UseExperiment();
    copy->ReleaseExperiment();
    // Two uses and one release leave 1. A copy counted as used is kept when an analysis is saved,
    // while an unused one may be dropped.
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
        // The copy has no calculators of its own and passes the request on. The manager set above
        // fails for an unknown name, and its message comes out unchanged.
        copy->GetCalculator("None such");
    } catch (const std::exception& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "No None such calculator has been registered");
    // The manager was set after construction, and from then on it is written with the copy under
    // its own key.
    EXPECT_NE(Xml(copy->AsEMRoot()).find("RQExpCalcMgr"), std::string::npos);
}

} // namespace RelQuantTransferTests

// ---- Group data

namespace RelQuantTransferTests {

namespace {

// A group data of the tests over plain samples and the single-colour standard; its checks answer what the test
// sets, and it counts its own steps.
class TTestGroupData : public TRQGroupData {
    // Failure texts of the base class begin with the name of the actual class, so this name is
    // part of several messages the tests expect, such as "TTestGroupData.LoadFromStream needs a
    // IRQExpFinder interface".
    TN_CLASS(TTestGroupData, TRQGroupData)
public:
    // Sets of sample positions, not of list indices. A test marks a sample by its position, and
    // the overridden checks below look it up there.
    std::set<std::int32_t> BadNegatives, Standards;
    // Maps a position to the status the check shall report, so different calibrators can fail for
    // different reasons within one list.
    std::map<std::int32_t, TSampleStatus> BadCalibrators;
    // Counts of the steps the base class asked for. The tests compare them before and after a call
    // to see whether something ran at all, which the resulting state alone does not tell.
    int Calculations = 0, SampleListUpdates = 0, Imports = 0;
    // FailCalculation makes the next calculation throw after it was counted; WithSettings switches
    // the factory for settings objects on and off.
    bool FailCalculation = false, WithSettings = true;
    using TRQGroupData::SetupStandardCurve;
    // Touches the status only for a calibrator listed as bad. For any other one it answers true
    // and leaves the caller's value alone.
    bool IsValidCalibrator(IRQSample* sample, TSampleStatus& status) override {
        auto it = BadCalibrators.find(sample->GetPosition());
        if (it == BadCalibrators.end()) return true;
        status = it->second;
        return false;
    }

protected:
    // A plain sample list without anything of the single-colour kind, so these tests depend only
    // on what the group data needs of a list.
    Intf<IRQSampleList> CreateSampleList() override {
        return Rtl::As<IRQSampleList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRQSampleList::StaticClass(), nullptr, ""));
    }
    Intf<IRQStandard> CreateStandard() override {
        return Rtl::As<IRQStandard>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantStandard", nullptr, ""));
    }
    // Counts first and throws afterwards, so an attempt that fails is counted too. The number 7000
    // is what the test of the failing calculation reads back from the exception.
    void DoCalculate() override {
        ++Calculations;
        if (FailCalculation) throw ERQCalculation("no data", 7000, NelkoES_Warning);
    }
    void DoImportExperiment(IRQExp*) override { ++Imports; }
    bool IsSampleStandard(IRQSample* sample) override { return Standards.count(sample->GetPosition()) > 0; }
    bool IsValidNegative(IRQSample* sample) override { return BadNegatives.count(sample->GetPosition()) == 0; }
    // Position 2 is the one exception. The policy test changes that sample's inclusion and expects
    // no effect, then changes another one's and expects the policy to be broken.
    bool SampleAffectsPolicy(IRQSample* sample) override { return sample->GetPosition() != 2; }
    // An empty factory stands for a group data without settings, and GetSampleSettings then gives
    // no list at all. Otherwise each settings object takes its sample's name, by which the test
    // recognises the sample it was made for.
    TSampleSettingsFactory SampleSettingsClass() override {
        if (!WithSettings) return {};
        return [](IEMRoot* owner, IRQSample* sample) {
            Intf<IEMRoot> settings = intDUDuvModelSvc::ExpModel()->CreateObject(&TEMNamedObject::StaticClass(), owner, "");
            Rtl::As<IEMNamedObject>(settings)->SetName(sample->GetName());
            return settings;
        };
    }
    // Only counts and does not rebuild the list, so samples that a test added by hand survive a
    // change of subset or numerator.
    void UpdateSampleList() override { ++SampleListUpdates; }
};

// The base class itself: what it leaves to subclasses asserts.
class TBareGroupData : public TRQGroupData {
    // Overrides nothing, so each call of a step that a subclass must supply ends in the base
    // class's own assertion. The using lines only make those protected members callable.
    TN_CLASS(TBareGroupData, TRQGroupData)
public:
    using TRQGroupData::IsSampleStandard;
    using TRQGroupData::IsValidNegative;
    using TRQGroupData::SampleAffectsPolicy;
};

// The analysis' list of experiment copies, as the group data's loads ask it.
class TTestFinder : public Rtl::TInterfacedObject, public IRQExpFinder {
    // Passed as the context of a load in the place of an analysis. A group data's stream names its
    // copy by identifier and date or, in an older form, by index, and it turns to this object to
    // find the copy.
    TN_CLASS(TTestFinder, Rtl::TInterfacedObject, IRQExpFinder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::vector<Intf<IRQExp>> Copies;
    // Raised only by the search by identifier. A load that goes by a stored index leaves it
    // unchanged, and that is how the test tells the two ways apart.
    int ByUID = 0;
    Intf<IRQExp> GetRQExp(std::int32_t index) override {
        // An index outside the list gives null and does not throw, as does an identifier that is
        // not known below.
        return index >= 0 && static_cast<std::size_t>(index) < Copies.size() ? Copies[static_cast<std::size_t>(index)] : nullptr;
    }
    // Both the identifier and the date have to match exactly. Unlike the list of copies in an
    // analysis, a date of 0 is no wildcard here.
    Intf<IRQExp> GetRQExp(const std::string& uid, double lastModified) override {
        ++ByUID;
        for (const Intf<IRQExp>& c : Copies)
            if (c->GetOriginalUID() == uid && c->GetLastModified() == lastModified) return c;
        return nullptr;
    }
};

} // namespace

class RelQuantGroupDataTest : public RelQuantExpCopyTest {
protected:
    // The counted reference goes into Keep and the test receives the bare object, whose counters
    // and switches it can reach directly.
    TTestGroupData* NewGroup() {
        Intf<IEMRoot> root = Service->CreateObject(&TTestGroupData::StaticClass(), nullptr, "");
        Keep.push_back(root);
        return ObjectOf<TTestGroupData>(root);
    }
    // A copy of a plate experiment without samples whose programs have the given cycles, its acquisitions and one
    // active compensation, index and times as given.
    TRQExp* Copy(std::initializer_list<int> cycles, const std::string& uid = "UID-9", std::int32_t index = 0,
                 double lastModified = 45100) {
        // A plate without samples, because only such a plate can be copied as a whole. Tests that
        // need samples add them to the group data afterwards with Add.
        Intf<IEMRoot> root = Plate(cycles, 0);
        // Readings give the store some acquisitions. The group data takes its list of programs
        // from that store at import and expects to find at least one.
        PlateRunKit::WriteAmplificationReadings(root.get(), TReadings{{{1, 2, 3}}, {{4, 5, 6}}});
        AddCC(root, "CC-1", true);
        TRQExp* copy = NewExp();
        copy->Initialize(Rtl::As<IEMExperiment>(root).get(), uid, lastModified, index, "", "");
        return copy;
    }
    // Makes a sample of the plain class TRQSample with one channel. The single-colour tests use it
    // as well, as the example of a sample that is not of their kind.
    Intf<IRQSample> Sample(std::int32_t position, const TRQSampleTypeSet& types, bool included = true) {
        Intf<IEMRoot> d = Make("RelQuantSampleData");
        ObjectOf<TRQSampleData>(d)->SetChannelCount(1);
        Rtl::As<IRQSampleData>(d)->SetPosition(position);
        Rtl::As<IRQSampleData>(d)->SetName("S" + std::to_string(position));
        Intf<IEMRoot> root = Service->CreateObject(&TRQSample::StaticClass(), nullptr, "");
        Intf<IRQSample> sample = Rtl::As<IRQSample>(root);
        sample->Initialize(Rtl::As<IRQSampleData>(d).get(), types);
        // Set after Initialize, so the inclusion asked for is the final one.
        sample->SetIsIncluded(included);
        return sample;
    }
    static void Add(TRQGroupData* group, const Intf<IRQSample>& sample) { group->GetSampleList()->AddSample(sample.get(), false); }
    template <class E>
    static std::pair<std::int32_t, std::string> Raised(const std::function<void()>& f) {
        // Gives the number and the text of an exception of type E, or 0 and an empty text when
        // nothing was thrown. An exception of another type is not caught here and fails the test.
        try {
            f();
        } catch (const E& e) {
            return {static_cast<std::int32_t>(e.ErrorNo()), e.what()};
        }
        return {0, ""};
    }
    // Written and read under the template option by one filer.
    static Intf<IQblObjectFiler> TemplateFiler() {
        // The template option has to be set both for writing and for reading, since the two forms
        // hold different keys. Having a single place that makes the filer keeps the two sides in
        // step.
        return uZDXML::CreateXMLFiler(false, true, false, true, TRQGroupData::TemplateOption | qsoNamedProperties);
    }
    static std::string TemplateXml(TRQGroupData* g) {
        std::string text;
        EXPECT_TRUE(TemplateFiler()->SaveToString(text, Rtl::As<IQblStreamable>(Intf<IEMRoot>(g->AsEMRoot())).get()));
        return text;
    }
    // Reads into an object that exists already. That matters for templates, because the programs
    // and the state of the receiver are meant to survive the reading.
    static void ReadTemplate(const std::string& xml, TRQGroupData* g) {
        TnTest::KeepFuzzSeed("relquant_transfer", std::string(1, char(6)) + xml);
        TemplateFiler()->LoadFromString(xml, Rtl::As<IQblStreamable>(Intf<IEMRoot>(g->AsEMRoot())).get(), nullptr);
    }
    // A template like the given one whose compensation id is the given text.
    TTestGroupData* TemplateWithCCId(TRQGroupData* like, const std::string& id) {
        // The compensation id cannot be set freely through a setter, so a template is written, the
        // text of its id is replaced and the result is read into a new group data. That way ids
        // can be tried that belong to no compensation object at hand.
        std::string xml = TemplateXml(like);
        const std::string key = "<prop name=\"RQGrouDataColorCompID\">";
        const std::size_t at = xml.find(key);
        EXPECT_NE(at, std::string::npos) << xml;
        const std::size_t end = xml.find("</prop>", at);
        xml.replace(at + key.size(), end - at - key.size(), id);
        TTestGroupData* made = NewGroup();
        ReadTemplate(xml, made);
        // Makes sure that the replaced text really arrived, before a test draws conclusions from
        // the id.
        EXPECT_EQ(made->GetCCId(), id);
        return made;
    }
    // Collects the reports filed under number 50 in the order they came. The compensation test
    // reads from them what went wrong in steps that throw nothing.
    std::vector<std::string> Silent() {
        std::vector<std::string> texts;
        for (const auto& r : Framework.Errors->Reports)
            if (r.ErrorNo == 50) texts.push_back(r.Message);
        return texts;
    }
};

// Covers the values of a new group data, the two ways to move the internal-standard flag, the
// summary at two verbosities and the assertions a bare subclass runs into.
TEST_F(RelQuantGroupDataTest, ConstructionGettersAndTheBaseClassAssertions) {
    TTestGroupData* g = NewGroup();
    EXPECT_EQ(g->GetSelectedProgramNumber(), -1);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    // The value while no program is selected. Selecting a program of 45 cycles changes it to 45,
    // as a later test shows.
    EXPECT_EQ(g->GetCycleCount(), 46);
    EXPECT_FALSE(g->GetHasCC());
    EXPECT_FALSE(g->GetCCEnabled());
    EXPECT_FALSE(g->GetStandardSame());
    ASSERT_TRUE(g->GetSampleList());
    ASSERT_TRUE(g->GetReportSamples());
    EXPECT_TRUE(Rtl::As<IEMList>(g->GetSampleList())->GetOwnsItems());
    // The list of report samples only refers to samples and must not own them, whereas the sample
    // list above does own its items.
    EXPECT_FALSE(Rtl::As<IEMList>(g->GetReportSamples())->GetOwnsItems());
    ASSERT_TRUE(g->GetRQStandard());
    ASSERT_TRUE(g->GetAcquisitionProvider());
    EXPECT_EQ(g->GetAnalysisNotes(), "");
    EXPECT_FALSE(g->GetPersistenceMgr());
    // The notes are not stored in the group data but asked for through this event each time.
    // Without a handler the text is empty, as checked just before.
    g->SetOnNeedAnalysisNotes([] { return std::string("Notes"); });
    EXPECT_EQ(g->GetAnalysisNotes(), "Notes");
    std::string why;
    EXPECT_TRUE(g->CanApplyTemplateGroupData(g, why));
    // Setting up the curve from the group's own samples turns the standard into an internal one.
    // The announcement of an import, two lines below, takes that back before any curve has
    // arrived.
    g->SetupStandardCurve();
    EXPECT_TRUE(g->GetStandardSame());
    g->BeforeImportStdCurve();
    EXPECT_FALSE(g->GetStandardSame());
    EXPECT_EQ(Xml(g->AsEMRoot()).find("RQGroupDataProgramNumbers") != std::string::npos, true);
    // The summary: the sample list as a child group above the lowest verbosity.
    EXPECT_EQ(g->GetSummaryRoot(), "RelQuantGroupData");
    Add(g, Sample(1, SetOf({rtTargetUnknown})));
    // The lowest verbosity must leave the samples out and the next one must hold them as a group
    // of their own. The sample added above gives the summary something to list.
    for (TSummaryVerbosity verbosity : {svLow, svMedium}) {
        Intf<StreamFakes::TRecordingWriter> writer(Rtl::New<StreamFakes::TRecordingWriter>());
        g->SaveSummary(verbosity, writer.get());
        const bool grouped = std::any_of(writer->Entries.begin(), writer->Entries.end(),
                                         [](const auto& e) { return e.Kind == "group" && e.Name == "RelQuantSamples"; });
        EXPECT_EQ(grouped, verbosity > svLow) << verbosity;
    }

    Intf<IEMRoot> bareRoot = Service->CreateObject(&TBareGroupData::StaticClass(), nullptr, "");
    Keep.push_back(bareRoot);
    auto* bare = ObjectOf<TBareGroupData>(bareRoot);
    // The bare class supplies neither a sample list nor a standard. The getters answer with null
    // here and do not assert, unlike the checks that follow.
    EXPECT_FALSE(bare->GetSampleList());
    EXPECT_FALSE(bare->GetRQStandard());
    Intf<IRQSample> s = Sample(1, SetOf({rtTargetUnknown}));
    TSampleStatus status = ssValid;
    EXPECT_EQ(AssertionOf([&] { bare->IsSampleStandard(s.get()); }), "TBareGroupData must implement IsSampleStandard");
    EXPECT_EQ(AssertionOf([&] { bare->IsValidCalibrator(s.get(), status); }), "TBareGroupData must implement IsValidCalibrator");
    EXPECT_EQ(AssertionOf([&] { bare->IsValidNegative(s.get()); }), "TBareGroupData must implement IsValidNegative");
    EXPECT_EQ(AssertionOf([&] { bare->SampleAffectsPolicy(s.get()); }), "TBareGroupDatamust override SampleAffectsPolicy");
    EXPECT_EQ(AssertionOf([&] { bare->GetSampleSettings(); }), "TBareGroupData must implement SampleSettingsClass");
}

// Pins down which events make a finished calculation void. After each check the group is
// calculated again, so every invalidation is seen to come from the step just before it.
TEST_F(RelQuantGroupDataTest, TheCalculationStateMovesOnlyThroughCalculateAndInvalidate) {
    TTestGroupData* g = NewGroup();
    Add(g, Sample(1, SetOf({rtTargetUnknown})));
    TAnnounced told;
    g->AddModifiedHandler(told.Handler());
    g->Calculate();
    EXPECT_EQ(g->GetCalculationState(), csCalculated);
    EXPECT_EQ(g->Calculations, 1);
    g->Calculate();
    EXPECT_EQ(g->Calculations, 1) << "a calculated group data does nothing";
    // Both announcements belong to the first call of Calculate. The second call left at once and
    // added none, which the unchanged counter confirms.
    EXPECT_EQ(std::count(told.Names.begin(), told.Names.end(), "CalcState"), 2);
    g->InvalidateCalculation();
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    g->Calculate();
    EXPECT_EQ(g->Calculations, 2);
    // Inclusion and the standard's own announcement invalidate; other names do not.
    g->GetSampleList()->GetSample(0)->SetMatchingValue("m");
    EXPECT_EQ(g->GetCalculationState(), csCalculated);
    g->GetSampleList()->GetSample(0)->SetIsIncluded(false);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    g->Calculate();
    g->GetRQStandard()->SetStandardType(rstEfficiency); // the same type: no announcement
    EXPECT_EQ(g->GetCalculationState(), csCalculated);
    g->GetRQStandard()->SetStandardType(rstCurve);
    // The type ends up where it began, yet the calculation is void. What counts is that the
    // standard announced changes, not whether the final value differs.
    g->GetRQStandard()->SetStandardType(rstEfficiency);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    g->Calculate();
    g->UseInternalStandard();
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated) << "the standard announces RQGroupDataStandard";
    EXPECT_TRUE(g->GetStandardSame());
    // A failing calculation leaves csError and passes the failure on.
    g->FailCalculation = true;
    EXPECT_EQ((Raised<ERQCalculation>([&] { g->Calculate(); }).first), 7000);
    // The state is moved to csError before the exception reaches the caller, so an analysis can
    // see the failure afterwards without having caught it.
    EXPECT_EQ(g->GetCalculationState(), csError);
    g->FailCalculation = false;
    g->Calculate();
    EXPECT_EQ(g->GetCalculationState(), csCalculated) << "an error is calculated again";
    // The way back to csNotCalculated leads through InvalidateCalculation only. The setter refuses
    // the shortcut, and its message names the method to use.
    EXPECT_EQ(AssertionOf([&] { g->SetCalculationState(csNotCalculated); }),
              "Cannot set calculate state to csNotCalculated directly, must call TTestGroupData.InvalidateCalculation");
    // A numerator change rebuilds the sample list.
    const int updates = g->SampleListUpdates;
    // The change is reported by name and not made through a channel ratio, since the plain group
    // data has none. The name alone is enough to have the list rebuilt once.
    g->Modified(g->AsEMRoot(), "NumeratorIndex", mtUpdate);
    EXPECT_EQ(g->SampleListUpdates, updates + 1);
    // The recorder is a local of this test while the group data lives on in Keep, so the handler
    // comes off before the recorder goes away.
    g->RemoveModifiedHandler(told.Handler());
}

// One list with two calibrators, an included and an excluded negative and an unknown serves four
// questions in turn: the status, the standards, the policy and the settings. The sets in the test
// class decide which samples count as bad.
TEST_F(RelQuantGroupDataTest, SampleStatusStandardsPolicyAndSettings) {
    TTestGroupData* g = NewGroup();
    for (std::int32_t p : {1, 2}) Add(g, Sample(p, SetOf({rtTargetCalibrator, rtReferenceCalibrator})));
    Add(g, Sample(3, SetOf({rtTargetNegative, rtReferenceNegative})));
    Add(g, Sample(4, SetOf({rtTargetNegative, rtReferenceNegative}), false));
    Add(g, Sample(5, SetOf({rtTargetUnknown, rtReferenceUnknown})));
    EXPECT_EQ(g->GetSampleStatus(), ssValid);
    // The first invalid calibrator's status is kept.
    g->BadCalibrators = {{2, ssCalibratorOutOfRange}};
    EXPECT_EQ(g->GetSampleStatus(), ssCalibratorOutOfRange);
    // Both calibrators are bad for different reasons. The list is walked in order, so the reason
    // of position 1 is reported and that of position 2 is not.
    g->BadCalibrators = {{1, ssCalibratorInvalid}, {2, ssCalibratorOutOfRange}};
    EXPECT_EQ(g->GetSampleStatus(), ssCalibratorInvalid);
    // An invalid included negative wins over invalid calibrators; an excluded one does not count.
    g->BadNegatives = {4};
    EXPECT_EQ(g->GetSampleStatus(), ssCalibratorInvalid);
    // Position 3 is an included negative. Its status replaces that of the two bad calibrators,
    // which are still marked from the step before.
    g->BadNegatives = {3};
    EXPECT_EQ(g->GetSampleStatus(), ssNegativeInvalid);
    // Standards: only an erring standard sample counts, and only for an internal standard.
    g->Standards = {5};
    EXPECT_TRUE(g->StandardSamplesValid());
    g->SetupStandardCurve();
    EXPECT_TRUE(g->StandardSamplesValid());
    // Policy: the inclusion of every sample that affects it (all but position 2).
    TTestGroupData* other = NewGroup();
    // The other group holds the same positions with the same inclusion but with other types. The
    // policy still counts as valid, so it compares the inclusion and not the kinds of the samples.
    for (std::int32_t p : {1, 2, 3, 4, 5}) Add(other, Sample(p, SetOf({rtTargetUnknown}), p != 4));
    EXPECT_TRUE(g->IsValidPolicy(other));
    other->GetSampleList()->GetSample(1)->SetIsIncluded(false);
    EXPECT_TRUE(g->IsValidPolicy(other)) << "position 2 does not affect the policy";
    // Index 4 is position 5 in this list. Position 5 does affect the policy, so the differing
    // inclusion breaks it.
    other->GetSampleList()->GetSample(4)->SetIsIncluded(false);
    EXPECT_FALSE(g->IsValidPolicy(other));
    Add(other, Sample(6, SetOf({rtTargetUnknown})));
    EXPECT_FALSE(g->IsValidPolicy(other));
    // One settings object per calibrator, owned by the group data; none without a settings class.
    Intf<IEMList> settings = g->GetSampleSettings();
    ASSERT_TRUE(settings);
    // Two of the five samples are calibrators, so two objects are expected. The second is named S2
    // after the sample at position 2.
    ASSERT_EQ(settings->GetCount(), 2);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(settings->GetItems(1))->GetName(), "S2");
    g->WithSettings = false;
    // Without a factory there is no list, which is different from an empty list.
    EXPECT_FALSE(g->GetSampleSettings());
    EXPECT_EQ(g->GetSampleCount(), 5);
}

// Selects programs and subsets on an imported copy and passes edits of sample records on to the
// group. Each selection is watched through the counters of the test class, so that repeating a
// selection can be seen to do nothing.
TEST_F(RelQuantGroupDataTest, ProgramsSubsetsAndSampleInformation) {
    TTestGroupData* g = NewGroup();
    // No experiment is attached yet, so there is no program 0 either. The same failure number is
    // used for a program with too few cycles.
    EXPECT_EQ((Raised<ERQInvalidProgram>([&] { g->SelectProgramNumber(0); }).first), 7200);
    TRQExp* copy = Copy({40, 6, 45});
    // The cast names the overload that takes a subset object; another overload takes the subset's
    // name as text. Null means that no subset is chosen.
    g->ImportExperiment(copy, static_cast<ISampleSubset*>(nullptr));
    EXPECT_EQ((Raised<ERQInvalidProgram>([&] { g->SelectProgramNumber(1); })),
              (std::pair<std::int32_t, std::string>{7200, impZDRelQuantAnalysis::GetRQExpProgramName(copy, 1) +
                                                               " is not a Quantification Program."}));
    g->Calculate();
    // Program 2 has 45 cycles and is accepted. The selection sets the cycle count from the program
    // and makes the calculation of the line above void.
    g->SelectProgramNumber(2);
    EXPECT_EQ(g->GetSelectedProgramNumber(), 2);
    EXPECT_EQ(g->GetCycleCount(), 45);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    EXPECT_EQ(g->GetProgramDescriptions(0), impZDRelQuantAnalysis::GetRQExpProgramName(copy, 0));
    // The index is a place in the list of programs that have acquisitions, not the program number
    // itself. The fallbacks keep the check meaningful for an empty list: 99 is then looked up and
    // -1 expected.
    EXPECT_EQ(g->ProgramNumberToProgramIndex(g->GetProgramNumbers().empty() ? 99 : g->GetProgramNumbers()[0]),
              g->GetProgramNumbers().empty() ? -1 : 0);
    EXPECT_EQ(g->ProgramNumberToProgramIndex(99), -1);
    // Subsets by name; the report samples are those of the report subset.
    Intf<ISampleSubsetList> subsets = copy->GetSubsetList();
    Intf<ISampleSubset> kidney = subsets->AddNewItem("Kidney", true, true, false);
    const int updates = g->SampleListUpdates;
    g->SelectSubset("Kidney");
    EXPECT_EQ(g->GetSubset().get(), kidney.get());
    EXPECT_EQ(g->SampleListUpdates, updates + 1);
    // Selecting the subset that is selected already returns without rebuilding the list, so the
    // counter stays where the first selection left it.
    g->SelectSubset("Kidney");
    EXPECT_EQ(g->SampleListUpdates, updates + 1) << "the same subset again";
    for (std::int32_t p : {0, 1}) Add(g, Sample(p, SetOf({rtTargetUnknown})));
    g->SetReportSubset(subsets->GetDefaultSubset().get());
    EXPECT_EQ(g->GetReportSubset().get(), subsets->GetDefaultSubset().get());
    // The report follows its own subset and not the list of the group: two samples were just added
    // to the group, and the report still has none.
    EXPECT_EQ(g->GetReportSamples()->GetSampleCount(), 0) << "the copied experiment has no samples";
    // Sample-information edits of the attached experiment only.
    Intf<IEMRoot> d = Make("RelQuantSampleData");
    ObjectOf<TRQSampleData>(d)->SetChannelCount(1);
    Intf<IRQSampleData> data = Rtl::As<IRQSampleData>(d);
    data->SetPosition(1);
    data->SetReplicateOf(1);
    data->SetMatchingValue("Liver");
    g->Calculate();
    // A copy that is not the attached one is turned away before the record is looked at. That
    // protects a group from edits meant for another experiment whose samples share the same
    // positions.
    EXPECT_FALSE(g->UpdateSampleInformation(NewExp(), data.get(), 1, 0, spReplicateOf));
    // The third argument is the position and the fourth the channel index. A changed replicate
    // relation alters what is averaged, so this edit makes the calculation void.
    EXPECT_TRUE(g->UpdateSampleInformation(copy, data.get(), 1, 0, spReplicateOf));
    EXPECT_EQ(g->GetSampleList()->GetSample(1)->GetReplicateOf(), 1);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    g->Calculate();
    // A matching value only helps to find pairings, so it is taken over while the calculation
    // stays valid.
    EXPECT_TRUE(g->UpdateSampleInformation(copy, data.get(), 1, 0, spMatchingValue));
    EXPECT_EQ(g->GetSampleList()->GetSample(1)->GetMatchingValue(), "Liver");
    EXPECT_EQ(g->GetCalculationState(), csCalculated);
    data->SetPosition(7);
    // No sample of the list lies at position 7, so nothing was changed and the answer says so.
    EXPECT_FALSE(g->UpdateSampleInformation(copy, data.get(), 7, 0, spMatchingValue));
    // Another group data of the same experiment is not "different".
    TTestGroupData* other = NewGroup();
    other->ImportExperiment(copy, static_cast<ISampleSubset*>(nullptr));
    EXPECT_FALSE(g->SampleExperimentsDifferent(other));
    other->ImportExperiment(Copy({40}, "UID-2"), static_cast<ISampleSubset*>(nullptr));
    // Attaching a copy with another identifier makes the two groups differ. Before that both used
    // the very same copy and did not.
    EXPECT_TRUE(g->SampleExperimentsDifferent(other));
}

// Stores a group data in its full form and reads it back in several ways by editing the text: with
// no finder, by identifier, by index, without a selected program, with no copy known and with a
// state out of range.
TEST_F(RelQuantGroupDataTest, TheFullFormFindsItsExperimentThroughTheFinder7198) {
    TRQExp* first = Copy({40, 45}, "UID-1", 0);
    TRQExp* second = Copy({40}, "UID-2", 1);
    TTestGroupData* g = NewGroup();
    g->ImportExperiment(second, second->GetSubsetList()->GetDefaultSubset().get());
    Add(g, Sample(3, SetOf({rtTargetUnknown})));
    g->Calculate();
    const std::string xml = Xml(g->AsEMRoot());
    for (const char* key : {"\"SubsetName\"", "\"RQGroupDataProgramCount\"", "\"RQGroupDataProgramNumbers\"", "\"CalcState\"",
                            "\"RQGrouDataColorCompID\"", "\"RQGroupDataExperimentUID\">UID-2<"})
        EXPECT_NE(xml.find(key), std::string::npos) << key;
    // The current form names the copy by identifier and date. The index is only understood when
    // reading, which is why it has to be inserted by hand further down.
    EXPECT_EQ(xml.find("RQGroupDataExperimentIndex"), std::string::npos);
    // Without a finder the full form cannot be read.
    TTestGroupData* lost = NewGroup();
    // The failure comes before anything of the copy is used. A full form that could not find its
    // experiment would leave its subset and its compensation without a source.
    EXPECT_EQ((Raised<AnalysisModel::EBaseAnalysis>([&] { uZDXML::XMLStringToObject(xml, lost->AsEMRoot(), nullptr, true, false, true); })),
              (std::pair<std::int32_t, std::string>{7198, "TTestGroupData.LoadFromStream needs a IRQExpFinder interface"}));
    // By UID and time: the second copy, marked in use; the compensation found by its id; the state kept.
    Intf<TTestFinder> finder(Rtl::New<TTestFinder>());
    finder->Copies = {first, second};
    TTestGroupData* back = NewGroup();
    // Remembered before the load, since the group that wrote the stream uses the same copy
    // already. Only the difference of one belongs to the group that is read.
    const std::int32_t uses = second->GetUseCount();
    TnTest::KeepFuzzSeed("relquant_transfer", std::string(1, char(5)) + xml);
    uZDXML::XMLStringToObject(xml, back->AsEMRoot(), finder.get(), true, false, true);
    EXPECT_EQ(back->GetSampleExperiment().get(), static_cast<IRQExp*>(second));
    EXPECT_EQ(second->GetUseCount(), uses + 1);
    EXPECT_EQ(finder->ByUID, 1);
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    EXPECT_EQ(back->GetCCId(), g->GetCCId());
    ASSERT_TRUE(back->GetCC());
    // The provider that hands out the acquisitions must get the same compensation object as the
    // group, or the curves would be corrected with something other than what the group reports.
    EXPECT_EQ(back->GetAcquisitionProvider()->GetCC().get(), back->GetCC().get());
    EXPECT_EQ(back->GetSubset().get(), second->GetSubsetList()->GetDefaultSubset().get());
    EXPECT_EQ(back->GetNumPrograms(), g->GetNumPrograms());
    EXPECT_EQ(back->GetProgramNumbers(), g->GetProgramNumbers());
    EXPECT_EQ(back->GetSampleCount(), 1);
    EXPECT_EQ(back->GetExpUID(), "UID-2");
    EXPECT_EQ(back->GetExpModDate(), 45100);
    // Loading again releases the copy attached before; an index of 0 takes the first copy without the UID.
    std::string indexed = xml;
    const std::string uidKey = "<prop name=\"RQGroupDataExperimentUID\">";
    // The stream now holds both an index and an identifier. The index wins: the first copy is
    // attached although the identifier still names the second, and the count of searches by
    // identifier does not move.
    indexed.insert(indexed.find(uidKey), "<prop name=\"RQGroupDataExperimentIndex\">0</prop>");
    uZDXML::XMLStringToObject(indexed, back->AsEMRoot(), finder.get(), true, false, true);
    EXPECT_EQ(back->GetSampleExperiment().get(), static_cast<IRQExp*>(first));
    // Loading again gave the earlier copy back, so its count returns to where it was. Without that
    // release the copy would count as used for good and would never be dropped on saving.
    EXPECT_EQ(second->GetUseCount(), uses);
    EXPECT_EQ(finder->ByUID, 1);
    // The last quantification program becomes the selection when none was stored.
    std::string unselected = xml;
    const std::string selected = "<prop name=\"RQGroupDataSelectedProgram\">-1</prop>";
    // The case makes sense only if the stream stores -1 as its selection, so that is made sure of
    // first.
    ASSERT_NE(unselected.find(selected), std::string::npos) << xml;
    // Only the identifier is exchanged, and both texts are 7 characters long. The stored date
    // still fits because both copies were made with the default date 45100, so the finder answers
    // with the first copy.
    const std::string byFirst = [&] {
        std::string t = unselected;
        t.replace(t.find(">UID-2<"), 7, ">UID-1<");
        return t;
    }();
    TTestGroupData* picked = NewGroup();
    uZDXML::XMLStringToObject(byFirst, picked->AsEMRoot(), finder.get(), true, false, true);
    EXPECT_EQ(picked->GetSampleExperiment().get(), static_cast<IRQExp*>(first));
    EXPECT_EQ(picked->GetSelectedProgramNumber(), 1) << "program 1 of 45 cycles";
    // A finder that knows no such copy leaves the subset empty.
    finder->Copies.clear();
    TTestGroupData* orphan = NewGroup();
    uZDXML::XMLStringToObject(xml, orphan->AsEMRoot(), finder.get(), true, false, true);
    EXPECT_FALSE(orphan->GetSampleExperiment());
    EXPECT_FALSE(orphan->GetSubset());
    // The identifier stays as it was stored although no copy was found for it, so the group still
    // tells which experiment it belongs to.
    EXPECT_EQ(orphan->GetExpUID(), "UID-2");
    // A stored state outside its enumeration fails the load.
    std::string bad = xml;
    const std::string state = "<prop name=\"CalcState\">4</prop>";
    ASSERT_NE(bad.find(state), std::string::npos) << xml;
    // 4 is what a calculated group stores, as the check above makes sure, and 9 lies beyond the
    // highest state. The reader has to refuse the number before it becomes a value of the
    // enumeration.
    bad.replace(bad.find(state), state.size(), "<prop name=\"CalcState\">9</prop>");
    EXPECT_EQ((Raised<ERelQuantException>([&] { uZDXML::XMLStringToObject(bad, NewGroup()->AsEMRoot(), finder.get(), true, false, true); })
                   .second),
              "TTestGroupData: the stored calculation state 9 is outside 0 to 4.");
}

// The template form carries what may be applied to another experiment: the subset itself and the
// standard. The program list and the state belong to the receiver and are neither written nor
// touched on reading.
TEST_F(RelQuantGroupDataTest, TheTemplateFormKeepsProgramsAndStateAndAddsItsSubset7199) {
    TRQExp* copy = Copy({40, 45});
    TTestGroupData* source = NewGroup();
    Intf<IEMRoot> kidneyRoot = Service->CreateObject("SampleSubset", nullptr, "");
    Keep.push_back(kidneyRoot);
    Rtl::As<IEMNamedObject>(kidneyRoot)->SetName("Kidney");
    source->SetSubset(Rtl::As<ISampleSubset>(kidneyRoot).get());
    source->GetRQStandard()->SetStandardType(rstCOF);
    const std::string xml = TemplateXml(source);
    EXPECT_EQ(xml.find("RQGroupDataProgramCount"), std::string::npos);
    EXPECT_EQ(xml.find("\"CalcState\""), std::string::npos);
    EXPECT_NE(xml.find("\"Subset\""), std::string::npos);
    // Into a group data of the copy: programs and state stay, the subset joins the copy's list.
    TTestGroupData* g = NewGroup();
    g->ImportExperiment(copy, static_cast<ISampleSubset*>(nullptr));
    // Calculated beforehand, so it can be seen that reading the template leaves the state alone.
    g->Calculate();
    const std::vector<std::int32_t> programs = g->GetProgramNumbers();
    ReadTemplate(xml, g);
    EXPECT_EQ(g->GetProgramNumbers(), programs);
    EXPECT_EQ(g->GetCalculationState(), csCalculated);
    ASSERT_TRUE(g->GetSubset());
    EXPECT_EQ(Rtl::As<IEMNamedObject>(g->GetSubset())->GetName(), "Kidney");
    // The subset did not only become the group's; it was also added to the list of the attached
    // copy, where other groups can find it by name.
    EXPECT_GE(Rtl::As<IEMList>(copy->GetSubsetList())->IndexOfName("Kidney"), 0);
    EXPECT_EQ(g->GetRQStandard()->GetStandardType(), rstCOF) << "the standard is read whole";
    // A subset of that name the experiment holds for another use is refused.
    TTestGroupData* h = NewGroup();
    TRQExp* other = Copy({40});
    // The same name, but added with other flags than the "Kidney" of the template. The name is
    // taken by a subset of another use, so the template's one cannot be added and the reading
    // fails.
    other->GetSubsetList()->AddNewItem("Kidney", false, true, false);
    h->ImportExperiment(other, static_cast<ISampleSubset*>(nullptr));
    EXPECT_EQ((Raised<AnalysisModel::EBaseAnalysis>(
                  [&] { ReadTemplate(xml, h); })),
              (std::pair<std::int32_t, std::string>{
                  7199, "Subset contained in template cannot be added to experiment - \"A subset with this name that cannot be "
                        "used for reports already exists.\"."}));
    // Without an experiment the subset is taken as read.
    TTestGroupData* free = NewGroup();
    ReadTemplate(xml, free);
    ASSERT_TRUE(free->GetSubset());
    EXPECT_EQ(Rtl::As<IEMNamedObject>(free->GetSubset())->GetName(), "Kidney");
}

// Follows one group data through several imports. Watched are the count of users of the old and
// the new copy, what becomes of the standard, and that a refused import leaves the previous
// experiment in place.
TEST_F(RelQuantGroupDataTest, ImportingACopy7194To7197) {
    TTestGroupData* g = NewGroup();
    TRQExp* first = Copy({40, 45}, "UID-1");
    g->ImportExperiment(first, static_cast<ISampleSubset*>(nullptr));
    EXPECT_EQ(g->GetSampleExperiment().get(), static_cast<IRQExp*>(first));
    // Importing marks the copy as used. The count falls back to 0 when another copy takes its
    // place below.
    EXPECT_EQ(first->GetUseCount(), 1);
    EXPECT_EQ(g->Imports, 1);
    EXPECT_EQ(g->GetExpUID(), "UID-1");
    // The copy's default compensation, the store's programs, an internal efficiency standard.
    ASSERT_TRUE(g->GetCC());
    EXPECT_EQ(g->GetCCId(), first->GetColorCompensations()->GetColorCompensation(first->GetDefaultCCIndex())->GetId());
    // The numbers come from the programs that have acquisitions in the store, not from the copy's
    // list of programs.
    EXPECT_EQ(g->GetProgramNumbers(), first->GetAcquisitionStore()->CalcAcqPrograms());
    EXPECT_EQ(g->GetNumPrograms(), static_cast<std::int32_t>(g->GetProgramNumbers().size()));
    EXPECT_GT(g->GetNumPrograms(), 0);
    EXPECT_EQ(g->GetRQStandard()->GetStandardType(), rstEfficiency);
    EXPECT_TRUE(g->GetStandardSame());
    // A copy without a quantification program is refused before the one attached is released.
    TRQExp* shortRun = Copy({10});
    EXPECT_EQ((Raised<ERQInvalidExperiment>([&] { g->ImportExperiment(shortRun, static_cast<ISampleSubset*>(nullptr)); })),
              (std::pair<std::int32_t, std::string>{7195, "Copied has no program with at least 11 cycles"}));
    // The check for a usable program runs before the old copy is let go. A refused import
    // therefore leaves the first copy attached and its count at 1.
    EXPECT_EQ(g->GetSampleExperiment().get(), static_cast<IRQExp*>(first));
    EXPECT_EQ(first->GetUseCount(), 1);
    // A COF standard stays COF, gives up the internal standard and takes the cycle count.
    TRQExp* second = Copy({45}, "UID-2");
    g->GetRQStandard()->SetStandardType(rstCOF);
    // Program 1 exists in the first copy only. The second one has a single program, so the import
    // has to cope with a selection that no longer fits.
    g->SelectProgramNumber(1);
    // A standard of type COF needs no standard samples. The import keeps it and turns the flag for
    // an internal standard off, where a new group would have got an internal efficiency standard.
    g->ImportExperiment(second, second->GetSubsetList()->GetDefaultSubset().get());
    EXPECT_EQ(first->GetUseCount(), 0);
    EXPECT_EQ(g->GetRQStandard()->GetStandardType(), rstCOF);
    EXPECT_FALSE(g->GetStandardSame());
    EXPECT_EQ(g->GetSubset().get(), second->GetSubsetList()->GetDefaultSubset().get());
    // A curve without a valid curve and no standard samples becomes efficiency, external.
    g->GetRQStandard()->SetStandardType(rstCurve);
    // This overload takes the subset by its name and looks it up in the copy. A name the copy does
    // not know fails with 7194, as tried just below.
    g->ImportExperiment(first, "All Samples");
    EXPECT_EQ(g->GetRQStandard()->GetStandardType(), rstEfficiency);
    EXPECT_FALSE(g->GetStandardSame());
    EXPECT_EQ((Raised<ERelQuantException>([&] { g->ImportExperiment(first, "Nowhere"); })),
              (std::pair<std::int32_t, std::string>{7194, "No subset with the name Nowhere in the experiment Copied."}));
    // Model experiments need the copying event.
    Intf<IEMRoot> plate = Plate({40}, 0);
    // The two overloads for a model experiment fail with numbers of their own, 7196 with a subset
    // object and 7197 with a name, though with the same text. A group data cannot make the copy
    // itself; it has to ask its owner through the event set below.
    EXPECT_EQ((Raised<AnalysisModel::EBaseAnalysis>([&] { g->ImportExperiment(Rtl::As<IEMExperiment>(plate).get(), static_cast<ISampleSubset*>(nullptr)); })),
              (std::pair<std::int32_t, std::string>{7196, "TTestGroupData not setup to import an IEMExperiment."}));
    EXPECT_EQ((Raised<AnalysisModel::EBaseAnalysis>([&] { g->ImportExperiment(Rtl::As<IEMExperiment>(plate).get(), "All Samples"); })),
              (std::pair<std::int32_t, std::string>{7197, "TTestGroupData not setup to import an IEMExperiment."}));
    int copies = 0;
    // The handler takes the part of an analysis, which turns an experiment into a copy. The count
    // shows that a single import asks once.
    g->SetOnCopyExperiment([&](IEMExperiment* e) -> Intf<IRQExp> {
        ++copies;
        TRQExp* made = NewExp();
        made->Initialize(e, "UID-3", 1, 2, "", "");
        return Intf<IRQExp>(static_cast<IRQExp*>(made));
    });
    g->ImportExperiment(Rtl::As<IEMExperiment>(plate).get(), "All Samples");
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(g->GetExpUID(), "UID-3");
}

// Applies templates that were read already, in contrast to reading a template straight into a
// group. The four parts that can move are tried one after the other: standard, subset,
// compensation and the refusal of a subset.
TEST_F(RelQuantGroupDataTest, TemplatesStandardsSubsetsAndCompensations7193) {
    TRQExp* copy = Copy({40, 45});
    TTestGroupData* g = NewGroup();
    g->ImportExperiment(copy, static_cast<ISampleSubset*>(nullptr));
    ASSERT_TRUE(g->GetCC());
    TTestGroupData* t = NewGroup();
    Intf<IEMRoot> kidneyRoot = Service->CreateObject("SampleSubset", nullptr, "");
    Keep.push_back(kidneyRoot);
    Rtl::As<IEMNamedObject>(kidneyRoot)->SetName("Kidney");
    Rtl::As<ISampleSubset>(kidneyRoot)->SetForAnalysis(true);
    t->SetSubset(Rtl::As<ISampleSubset>(kidneyRoot).get());
    // The template's own standard of efficiency; an empty compensation id removes the group's.
    t->SetupStandardCurve();
    t->GetRQStandard()->SetStandardType(rstEfficiency);
    g->GetRQStandard()->SetStandardType(rstCOF);
    g->Calculate();
    // The template has no compensation, and that counts as a choice: the group loses the one it
    // got on import and its id becomes empty.
    g->AfterTemplate(t);
    EXPECT_EQ(g->GetRQStandard()->GetStandardType(), rstEfficiency);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(g->GetSubset())->GetName(), "Kidney");
    EXPECT_FALSE(g->GetCC());
    EXPECT_EQ(g->GetCCId(), "");
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    // A template standard not of its own samples is taken over; a known id selects that compensation, and the
    // same one again changes nothing but the state.
    t->BeforeImportStdCurve();
    t->GetRQStandard()->SetStandardType(rstCOF);
    Intf<IColorCompensation> known = copy->GetColorCompensations()->GetColorCompensation(0);
    // The compensation belongs to the copy of the group, so its id will be found there and the
    // very same object is selected.
    t->SetCC(known.get());
    g->AfterTemplate(t);
    EXPECT_EQ(g->GetRQStandard()->GetStandardType(), rstCOF);
    EXPECT_EQ(g->GetCC().get(), known.get());
    g->Calculate();
    // Calculated just before and applied again with nothing new in it. The state still falls back,
    // so applying a template makes a calculation void even when the values agree.
    g->AfterTemplate(t);
    EXPECT_EQ(g->GetCC().get(), known.get());
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    // The group may keep its own compensation.
    g->SetOnNeedIgnoreTemplateCC([] { return true; });
    // The id differs from the known one and carries channels in brackets. With the event answering
    // true it is not even looked at, and the group keeps its compensation.
    TTestGroupData* withChannels = TemplateWithCCId(t, "CC-9[450-500,580-610]");
    g->AfterTemplate(withChannels);
    EXPECT_EQ(g->GetCC().get(), known.get());
    // An empty function takes the handler away, so the same template is now applied under the
    // normal rules.
    g->SetOnNeedIgnoreTemplateCC({});
    // An unknown id with channels is fetched from the database: it cannot be here, so it is recorded silently
    // and the group has no compensation.
    g->AfterTemplate(withChannels);
    EXPECT_FALSE(g->GetCC());
    // The failed search in the database does not stop the template. It leaves one report behind,
    // and the group goes on without a compensation.
    ASSERT_EQ(Silent().size(), 1u);
    EXPECT_EQ(Silent()[0], "Color Compensation: No PersistenceMgr available, please make sure the experiment has been "
                           "associated with a database before attempting to load a color compensation object!");
    // An unknown id without channels keeps the compensation and is recorded.
    g->SelectCC(known.get());
    // No channels can be read from an id without brackets, so no search is tried. In contrast to
    // the case before, the group keeps the compensation selected in the line above.
    g->AfterTemplate(TemplateWithCCId(t, "NOCHANNELS"));
    EXPECT_EQ(g->GetCC().get(), known.get());
    ASSERT_EQ(Silent().size(), 2u);
    EXPECT_EQ(Silent()[1], "Color Compensation: unable to extract selected channels from the template's color compensation ID!");
    // A subset the experiment holds for another use is refused.
    TTestGroupData* refusing = NewGroup();
    TRQExp* other = Copy({40});
    other->GetSubsetList()->AddNewItem("Kidney", false, true, false);
    refusing->ImportExperiment(other, static_cast<ISampleSubset*>(nullptr));
    // The same conflict of names fails with 7199 when a template is read into a group and with
    // 7193 here, where it is applied afterwards. The text also names another use, that for
    // analyses.
    EXPECT_EQ((Raised<AnalysisModel::EBaseAnalysis>([&] { refusing->AfterTemplate(t); })),
              (std::pair<std::int32_t, std::string>{
                  7193, "Subset contained in template cannot be added to experiment - \"A subset with this name that can be used "
                        "for analyses already exists.\"."}));
}

// Two subjects share one imported copy: whether the filters of a template's ratio exist in the
// experiment, and how a new compensation is told from the current one and put to use.
TEST_F(RelQuantGroupDataTest, ChannelRatiosAndNewCompensations) {
    TTestGroupData* g = NewGroup();
    Rtl::TStringList lines;
    Intf<IChannelRatio> ratio = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    // Missing arguments are mistakes of the caller and assert. An unsuitable ratio is an ordinary
    // answer instead: false, with a line that says why.
    EXPECT_EQ(AssertionOf([&] { g->ChannelRatioCompatable(ratio.get(), nullptr); }),
              "Can't pass a nil aWhyNot to TRQGroupData.ChannelRatioCompatable");
    EXPECT_EQ(AssertionOf([&] { g->ChannelRatioCompatable(nullptr, &lines); }),
              "Can't pass a nil aChannelRatio to TRQGroupData.ChannelRatioCompatable");
    EXPECT_FALSE(g->ChannelRatioCompatable(ratio.get(), &lines));
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Strings(0), "Sample Experiment not assigned");
    TRQExp* copy = Copy({40});
    g->ImportExperiment(copy, static_cast<ISampleSubset*>(nullptr));
    ASSERT_EQ(Rtl::As<IChannelList>(copy->GetDetectionFormat())->GetActiveCount(), 2);
    ratio->Initialize(copy->GetDetectionFormat().get(), true, false);
    // The ratio is compared through the filters of its channels. It was made from the copy's own
    // format, so whichever channel is chosen here has to be found there.
    ratio->SetNumeratorIndex(1);
    // Reasons are added to the list and earlier ones are not removed, so the caller empties it
    // between two questions.
    lines.Clear();
    EXPECT_TRUE(g->ChannelRatioCompatable(ratio.get(), &lines));
    EXPECT_EQ(lines.Count(), 0);
    // A ratio of filters the experiment does not have.
    Intf<IDetectionFormat> foreign = Rtl::As<IDetectionFormat>(Make("DetectionFormat"));
    // A format with filter pairs that the two channels of the copy do not have. The complaint
    // names the ratio as text, so a user can see which combination is missing.
    Rtl::As<IChannelList>(foreign)->SetActiveChannelsAsString("[470-530,470-640]");
    Intf<IChannelRatio> other = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    other->Initialize(foreign.get(), true, false);
    other->SetNumeratorIndex(1);
    EXPECT_FALSE(g->ChannelRatioCompatable(other.get(), &lines));
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Strings(0), "Filter combination " + other->AsString() +
                                    " is used by the template but is not available in the experiment.");
    // New compensations: only another object is new; applying one calculates it and files it in the copy's list.
    Intf<IColorCompensation> current = g->GetCC();
    ASSERT_TRUE(current);
    EXPECT_FALSE(g->IsNewColorComp(current.get()));
    // A null compensation counts as new while another one is selected, since it too would change
    // the group.
    EXPECT_TRUE(g->IsNewColorComp(nullptr));
    Intf<IEMRoot> fresh = Service->CreateObject("ColorCompensation", nullptr, "");
    ObjectOf<TColorCompensation>(fresh)->SetDetectionFormat(copy->GetDetectionFormat().get());
    ObjectOf<TColorCompensation>(fresh)->SetSource("Fresh", "CC-F", "VKT-12", false);
    TAnnounced told;
    g->AddModifiedHandler(told.Handler());
    // Calculated first, so that the invalidation by the new compensation can be seen.
    g->Calculate();
    const std::int32_t before = Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount();
    g->ApplyNewCC(Rtl::As<IColorCompensation>(fresh).get());
    EXPECT_EQ(g->GetCC().get(), Rtl::As<IColorCompensation>(fresh).get());
    EXPECT_EQ(Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount(), before + 1);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    // One announcement under this name, although both the group and the copy's list were changed.
    EXPECT_EQ(std::count(told.Names.begin(), told.Names.end(), "RQGrouDataColorCompID"), 1);
    g->ApplyNewCC(Rtl::As<IColorCompensation>(fresh).get());
    EXPECT_EQ(Rtl::As<IEMList>(copy->GetColorCompensations())->GetCount(), before + 1) << "the same one again: nothing";
    g->SelectCC(nullptr);
    EXPECT_FALSE(g->GetHasCC());
    EXPECT_EQ(g->GetCCId(), "");
    EXPECT_FALSE(g->GetAcquisitionProvider()->GetCC());
    // The second one comes from removing the compensation. Applying the same object again in
    // between added none.
    EXPECT_EQ(std::count(told.Names.begin(), told.Names.end(), "RQGrouDataColorCompID"), 2);
    g->RemoveModifiedHandler(told.Handler());
}

} // namespace RelQuantTransferTests

namespace RelQuantTransferTests {

// The list answers by identifier and date. Two copies share an identifier and two share a date, so
// neither is enough alone, and a third copy with the shared identifier is left out of the list on
// purpose.
TEST_F(RelQuantGroupDataTest, ExperimentListLooksCopiesUpByIdentifierAndDate) {
    Intf<IEMRoot> root = Make("TRQExpList");
    ASSERT_TRUE(root) << "made by its class name";
    auto* list = ObjectOf<TRQExpList>(root);
    ASSERT_TRUE(list);
    // The copies are held by the fixture, and the list only refers to them.
    list->SetOwnsItems(false);
    TRQExp* early = Copy({40}, "UID-9", 0, 45100);
    TRQExp* late = Copy({40}, "UID-9", 1, 45200);
    TRQExp* other = Copy({40}, "UID-7", 2, 45100);
    TRQExp* missing = Copy({40}, "UID-9", 3, 45300);
    for (TRQExp* c : {early, late, other}) list->Add(c->AsEMRoot());
    // Two copies carry this identifier. Without a date the first one in the list is taken, not the
    // newest.
    EXPECT_EQ(list->IndexOfRQExp("UID-9", 0), 0) << "a date of 0 matches any";
    EXPECT_EQ(list->IndexOfRQExp("UID-9", 45200), 1);
    EXPECT_EQ(list->IndexOfRQExp("UID-7", 45100), 2);
    EXPECT_EQ(list->IndexOfRQExp("UID-7", 45200), -1);
    EXPECT_EQ(list->IndexOfRQExp("uid-7", 0), -1) << "identifiers compare exactly";
    EXPECT_EQ(list->IndexOfRQExp("", 0), -1);
    EXPECT_TRUE(list->HasExp(late));
    EXPECT_FALSE(list->HasExp(missing));
    EXPECT_FALSE(list->HasExp(nullptr));
    // Compared through the implementation interface, since interface pointers of one object need
    // not be equal as addresses unless they are of the same type.
    EXPECT_EQ(list->GetRQExp(1).get(), static_cast<IRQExpImpl*>(late));
}

// ---- Single-colour group data

namespace {

// The single-colour side with its checks reachable.
class TScSide : public TRQScGroupData {
    // Adds no behaviour of its own; the using lines lift protected checks into reach. Every rule
    // tested through this class is therefore that of the real single-colour side.
    TN_CLASS(TScSide, TRQScGroupData)
public:
    using TRQScGroupData::DoUpdateSampleInformation;
    using TRQScGroupData::IsSampleStandard;
    using TRQScGroupData::IsValidNegative;
    using TRQScGroupData::SampleAffectsPolicy;
    using TRQScGroupData::SetupStandardCurve;
};

} // namespace

using AnalysisModel::pdcNegative;
using AnalysisModel::pdcPositive;
using AnalysisModel::pdcUncertain;

// Ground for the tests of one side of a single-colour group. SideCopy supplies a copy with records
// and a subset, and NewSide supplies the side that is going to read them.
class RelQuantScGroupDataTest : public RelQuantGroupDataTest {
protected:
    using TRecord = TestSupport::TOlderRecord;
    // The type is set before anything is imported, because it decides which records the side
    // accepts when it builds its list.
    TScSide* NewSide(TGroupDataType type) {
        Intf<IEMRoot> root = Service->CreateObject(&TScSide::StaticClass(), nullptr, "");
        Keep.push_back(root);
        auto* side = ObjectOf<TScSide>(root);
        side->SetGroupType(type);
        return side;
    }
    // A copy of a two-channel plate run with sample records of the given types per channel (the first channel's
    // concentration 10 x (position + 1), the second's 1000 x), and its subset "Side" holding the plate's samples
    // in order.
    TRQExp* SideCopy(const std::vector<TRecord>& records) {
        // Two plates are involved. The copy comes from one without samples, as copying would stop
        // at the first sample, and gets its records by hand. The second plate has one sample for
        // each record and only lends them to the subset.
        TRQExp* copy = Copy({40});
        Intf<IEMRoot> plate = Plate({40}, static_cast<std::int32_t>(records.size()));
        Intf<IEMList> plateSamples = ExperimentOf(plate)->GetSamples();
        // Wells down the columns of an eight-row plate: A1, B1 ... H1, A2 ...
        TestSupport::AddOlderRecords(Service.get(), copy, records, 8);
        // Kept in the fixture and overwritten by the next call. A test that makes two copies has
        // to import the first one before it asks for the second.
        SideSubset = TestSupport::OlderSubsetOver(copy, plateSamples.get(), "Side");
        EXPECT_EQ(Rtl::As<IEMList>(SideSubset->GetSampleList())->GetCount(), plateSamples->GetCount());
        return copy;
    }
    // Positions in list order, so a comparison covers both which samples a side took and how they
    // are arranged.
    static std::vector<std::int32_t> PositionsOf(TRQGroupData* g) {
        std::vector<std::int32_t> positions;
        for (std::int32_t i = 0; i < g->GetSampleList()->GetSampleCount(); ++i)
            positions.push_back(g->GetSampleList()->GetSample(i)->GetPosition());
        return positions;
    }
    static std::vector<std::int32_t> ValuesOf(const Intf<IIntegerList>& list) {
        std::vector<std::int32_t> values;
        for (std::int32_t i = 0; i < Rtl::As<IQblDataList>(list)->GetCount(); ++i) values.push_back(list->GetItems(i));
        return values;
    }
    // The subset of the copy made last. It belongs to that copy's list and is held here so that
    // the tests can pass it to the imports.
    Intf<ISampleSubset> SideSubset;
};

// A table with a row for each side drives the same questions: which sample types are accepted,
// what a set of types amounts to, what counts as a standard and which samples matter for the
// policy.
TEST_F(RelQuantScGroupDataTest, TypeRulesOfEachSide) {
    struct Case {
        TGroupDataType Type;
        // Value t is accepted when bit t is set. 0x0F takes the values 0 to 3, 0xF0 takes 4 to 7
        // and 0x00 takes none.
        std::uint32_t Used;               // bit per sample type UseSampleType accepts
        TRQSampleType Standard;           // the standard's sample type after SetGroupType
        TRQSampleType OfTargetUnknown, OfMixed;
    };
    // A set of types gives a single type only when the side can decide. A target unknown on the
    // reference side and a set with both sides in it come out as rtInvalid.
    const Case cases[] = {
        {gtReference, 0xF0, rtReferenceStandard, rtInvalid, rtInvalid},
        {gtTarget, 0x0F, rtTargetStandard, rtTargetUnknown, rtInvalid},
        {gtNone, 0x00, rtTargetUnknown, rtInvalid, rtInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        TScSide* side = NewSide(c.Type);
        EXPECT_EQ(side->GetGroupType(), c.Type);
        for (int t = 0; t <= rtInvalid; ++t)
            EXPECT_EQ(side->UseSampleType(static_cast<TRQSampleType>(t)), ((c.Used >> t) & 1) != 0) << t;
        EXPECT_EQ(side->GetStandard()->GetSampleType(), c.Standard);
        EXPECT_EQ(side->GetSampleType(SetOf({rtTargetUnknown})), c.OfTargetUnknown);
        EXPECT_EQ(side->GetSampleType(SetOf({rtReferenceCalibrator})),
                  c.Type == gtReference ? rtReferenceCalibrator : rtInvalid);
        // Unknown on both sides at once is no type of either side, so the answer is rtInvalid in
        // all three rows.
        EXPECT_EQ(side->GetSampleType(SetOf({rtTargetUnknown, rtReferenceUnknown})), c.OfMixed);
        // Standards are samples of exactly the side's standard type, and single-colour samples only.
        auto* refStd = ObjectOf<TRQSCSample>(Make("RelQuantSample"));
        refStd->SetSampleType(SetOf({rtReferenceStandard}));
        auto* tgtStd = ObjectOf<TRQSCSample>(Make("RelQuantSample"));
        tgtStd->SetSampleType(SetOf({rtTargetStandard}));
        auto* both = ObjectOf<TRQSCSample>(Make("RelQuantSample"));
        both->SetSampleType(SetOf({rtTargetStandard, rtReferenceStandard}));
        EXPECT_EQ(side->IsSampleStandard(refStd), c.Type == gtReference);
        EXPECT_EQ(side->IsSampleStandard(tgtStd), c.Type == gtTarget);
        // Being a target standard and a reference standard together does not help: the set must
        // consist of exactly the side's own standard type.
        EXPECT_FALSE(side->IsSampleStandard(both));
        EXPECT_FALSE(side->IsSampleStandard(Sample(1, SetOf({rtTargetStandard})).get())) << "not single-colour";
        // The policy: unknowns, calibrators and standards of the side; everything on no side.
        auto* negative = ObjectOf<TRQSCSample>(Make("RelQuantSample"));
        negative->SetSampleType(SetOf({rtTargetNegative, rtReferenceNegative}));
        // A negative control does not matter for the policy of a target or a reference side. On a
        // side without a type nothing is filtered, so it does there.
        EXPECT_EQ(side->SampleAffectsPolicy(negative), c.Type == gtNone);
        EXPECT_EQ(side->SampleAffectsPolicy(tgtStd), c.Type != gtReference);
        EXPECT_EQ(side->SampleAffectsPolicy(refStd), c.Type != gtTarget);
        EXPECT_EQ(side->GetMode(), AnalysisModel::cmNotSet);
        side->SetMode(AnalysisModel::cmConfidence);
        EXPECT_EQ(side->GetMode(), AnalysisModel::cmConfidence);
    }
    // A negative control is valid while its call is negative and it has no error.
    TScSide* side = NewSide(gtTarget);
    auto* negative = ObjectOf<TRQSCSample>(Make("RelQuantSample"));
    // A sample that has no result yet counts as valid, so a missing quantification does not make a
    // negative control fail.
    EXPECT_TRUE(side->IsValidNegative(negative));
    Intf<TCycling> output(Rtl::New<TCycling>());
    // A crossing point of 25 turns the control into one where something was detected, and it is
    // then no longer a valid negative.
    output->Cp = 25;
    negative->Assign(output.get());
    EXPECT_FALSE(side->IsValidNegative(negative));
    EXPECT_FALSE(side->IsValidNegative(Sample(1, SetOf({rtTargetNegative})).get())) << "not single-colour";
}

// The two sides look at the same records through the channel of their numerator. Both start on the
// first channel, so the target side finds the positions 0, 1 and 3 and the reference side finds 2.
TEST_F(RelQuantScGroupDataTest, SampleListFromTheSubsetRebuiltOnANumeratorChange) {
    TRQExp* copy = SideCopy({{rtTargetUnknown, rtReferenceUnknown},
                             {rtTargetCalibrator, rtReferenceStandard},
                             {rtReferenceUnknown, rtTargetUnknown},
                             {rtTargetStandard, rtReferenceNegative}});
    TScSide* target = NewSide(gtTarget);
    TScSide* reference = NewSide(gtReference);
    target->ImportExperiment(copy, SideSubset.get());
    reference->ImportExperiment(copy, SideSubset.get());
    // The import's new format gives the ratio the format's default channel.
    ASSERT_TRUE(target->GetChannelRatio()->GetNumerator());
    // Makes sure that both sides read the first channel at this point, as the positions expected
    // below depend on it.
    ASSERT_EQ(target->GetChannelRatio()->GetNumeratorIndex(), 0);
    EXPECT_EQ(PositionsOf(target), (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_EQ(PositionsOf(reference), (std::vector<std::int32_t>{2}));
    EXPECT_TRUE(target->GetSamples());
    // Index 1 is position 1, whose concentration on the first channel is 10 x (1 + 1) = 20.
    EXPECT_DOUBLE_EQ(target->GetSamples()->GetSCSample(1)->GetConcentration(), 20.0);
    EXPECT_TRUE(target->GetSampleList()->GetSample(0)->GetSampleType() == SetOf({rtTargetUnknown}));
    // Another numerator: the list follows the channel and the calculation is void.
    target->Calculate();
    ASSERT_EQ(target->GetCalculationState(), csCalculated);
    // On the second channel only position 2 has a type of the target side. Its concentration there
    // is 1000 x (2 + 1) = 3000, so the value below shows that the channel was followed for the
    // values as well.
    target->GetChannelRatio()->SetNumeratorIndex(1);
    EXPECT_EQ(PositionsOf(target), (std::vector<std::int32_t>{2}));
    EXPECT_DOUBLE_EQ(target->GetSamples()->GetSCSample(0)->GetConcentration(), 3000.0);
    EXPECT_EQ(target->GetCalculationState(), csNotCalculated);
    target->Calculate();
    // The denominator does not decide which samples belong to the side, but it does change the
    // measured values, so the calculation is void all the same.
    target->GetChannelRatio()->SetDenominatorIndex(0);
    EXPECT_EQ(target->GetCalculationState(), csNotCalculated) << "a denominator change too";
    // Sample edits of the numerator channel only.
    Intf<IRQSampleData> record = copy->GetSampleData(2);
    record->SetConcentration(2, 7.5);
    // The record was changed on its second channel, index 1. An edit reported for index 0 is not
    // this side's business, because its numerator is index 1 by now.
    EXPECT_FALSE(target->DoUpdateSampleInformation(copy, record.get(), 2, 0, spConcentration));
    EXPECT_TRUE(target->DoUpdateSampleInformation(copy, record.get(), 2, 1, spConcentration));
    EXPECT_DOUBLE_EQ(target->GetSamples()->GetSCSample(0)->GetConcentration(), 7.5);
    // The channel fits, but spNone names nothing that has changed, so there is nothing to take
    // over.
    EXPECT_FALSE(target->DoUpdateSampleInformation(copy, record.get(), 2, 1, spNone));
    // A type edit of a sample not in the list counts when it is now one of the side's types.
    target->Calculate();
    // Position 0 is not in the list, as its second channel has a reference type. An edit of its
    // type is refused until the record holds a type of this side, which the lines below bring
    // about.
    Intf<IRQSampleData> other = copy->GetSampleData(0);
    EXPECT_FALSE(target->DoUpdateSampleInformation(copy, other.get(), 0, 1, spSampleType)) << "a reference type";
    EXPECT_EQ(target->GetCalculationState(), csCalculated);
    other->SetSampleType(2, rtTargetCalibrator);
    EXPECT_TRUE(target->DoUpdateSampleInformation(copy, other.get(), 0, 1, spSampleType));
    EXPECT_EQ(target->GetCalculationState(), csNotCalculated);
}

// The first two records carry a range of 20 to 30 and one of 20 to 0, and the third is a replicate
// of the first. The last number of a record is the base's position counted from 1, so a 1 there
// means position 0.
TEST_F(RelQuantScGroupDataTest, CalibratorsAgainstTheirCpRange) {
    TRQExp* copy = SideCopy({{rtTargetCalibrator, rtReferenceUnknown, 20, 30},
                             {rtTargetCalibrator, rtReferenceUnknown, 20, 0},
                             {rtTargetCalibrator, rtReferenceUnknown, 20, 30, 1},
                             {rtTargetUnknown, rtReferenceUnknown}});
    TScSide* side = NewSide(gtTarget);
    side->ImportExperiment(copy, SideSubset.get());
    ASSERT_EQ(side->GetSampleList()->GetSampleCount(), 4);
    struct Case {
        std::int32_t Position;
        AnalysisModel::TPCRDetectorCall Call;
        double Cp;
        TSampleStatus Status;
    };
    // Both bounds belong to the range: 30.0 and 20.0 pass, 30.01 and 19.99 do not. A high bound of
    // 0 switches the check off, so 45 is fine at position 1. A call other than positive fails
    // before the range matters, even at a Cp of 25.
    const Case cases[] = {
        {0, pdcPositive, 30.0, ssValid},           {0, pdcPositive, 30.01, ssCalibratorOutOfRange},
        {0, pdcPositive, 20.0, ssValid},           {0, pdcPositive, 19.99, ssCalibratorOutOfRange},
        {1, pdcPositive, 45.0, ssValid},           {0, pdcNegative, 25.0, ssCalibratorInvalid},
        {0, pdcUncertain, 25.0, ssCalibratorInvalid},
    };
    for (const Case& c : cases) {
        TRQSCSample* sample = OlderResult(side, c.Position, c.Call, c.Cp);
        // Starts with a status that no case expects, so a check that forgot to set it would be
        // noticed.
        TSampleStatus status = ssNegativeInvalid;
        EXPECT_EQ(side->IsValidCalibrator(sample, status), c.Status == ssValid) << c.Position << " " << c.Cp;
        EXPECT_EQ(status, c.Status) << c.Position << " " << c.Cp;
    }
    TSampleStatus status = ssNegativeInvalid;
    // A sample of another kind has no crossing point to check. It passes, and the status is set to
    // valid nonetheless.
    EXPECT_TRUE(side->IsValidCalibrator(Sample(0, SetOf({rtTargetCalibrator})).get(), status));
    EXPECT_EQ(status, ssValid) << "not single-colour";
    // The replicate group of a sample number inside the bounds; a high bound of 0 never out.
    OlderResult(side, 0, pdcPositive, 30.0);
    OlderResult(side, 2, pdcPositive, 20.0);
    EXPECT_TRUE(side->CalibratorInRange(0));
    // Position 2 is a replicate of position 0, so its value pushes the whole group of sample 0 out
    // of range although sample 0 itself is at the bound.
    OlderResult(side, 2, pdcPositive, 30.01);
    EXPECT_FALSE(side->CalibratorInRange(0));
    OlderResult(side, 1, pdcPositive, 99.0);
    EXPECT_TRUE(side->CalibratorInRange(1));
}

// Asks whether positions taken from a template fit this experiment. A position fits when it exists
// and its record has the wanted type on the right channel, which is this side's or that of another
// side passed in.
TEST_F(RelQuantScGroupDataTest, PositionsAgainstATemplateAndPairTypes) {
    TScSide* side = NewSide(gtTarget);
    EXPECT_EQ(AssertionOf([&] { side->PositionsValid(nullptr, rtTargetUnknown, nullptr); }),
              "aPositions cannot be nil when calling TRQScGroup.PositionsValid");
    // Without an experiment even an empty list is refused. Once one is attached, the same empty
    // list is accepted because no position contradicts it.
    EXPECT_FALSE(side->PositionsValid(Positions({}).get(), rtTargetUnknown, nullptr)) << "no experiment";
    Intf<IIntegerList> types;
    side->GetPairTypes(types);
    ASSERT_TRUE(types);
    EXPECT_TRUE(ValuesOf(types).empty()) << "no subset";
    TRQExp* copy = SideCopy({{rtTargetUnknown, rtReferenceUnknown},
                             {rtTargetUnknown, rtReferenceUnknown, 0, 0, 1},
                             {rtReferenceUnknown, rtTargetCalibrator},
                             {rtTargetCalibrator, rtTargetUnknown},
                             {rtTargetUnknown, rtReferenceUnknown}});
    side->ImportExperiment(copy, SideSubset.get());
    EXPECT_TRUE(side->PositionsValid(Positions({}).get(), rtTargetUnknown, nullptr));
    EXPECT_TRUE(side->PositionsValid(Positions({0, 1, 4}).get(), rtTargetUnknown, nullptr));
    // Position 3 is a calibrator on the first channel. A single position of another type is enough
    // to refuse the whole list.
    EXPECT_FALSE(side->PositionsValid(Positions({0, 3}).get(), rtTargetUnknown, nullptr));
    EXPECT_TRUE(side->PositionsValid(Positions({4}).get(), rtTargetUnknown, nullptr));
    EXPECT_FALSE(side->PositionsValid(Positions({5}).get(), rtTargetUnknown, nullptr)) << "the count itself";
    // Another side's numerator channel, found by its filters in this side's format.
    TScSide* other = NewSide(gtReference);
    other->ImportExperiment(copy, SideSubset.get());
    // Moves the other side to the second channel. There position 3 is a target unknown and
    // position 0 is not, the opposite of what the first channel says.
    other->GetChannelRatio()->SetNumeratorIndex(1);
    EXPECT_TRUE(side->PositionsValid(Positions({3}).get(), rtTargetUnknown, other));
    EXPECT_FALSE(side->PositionsValid(Positions({0}).get(), rtTargetUnknown, other));
    other->GetChannelRatio()->SetNumerator(nullptr);
    // Without a numerator the index is -1, for which no record has a type, so the list is refused.
    EXPECT_EQ(other->GetChannelRatio()->GetNumeratorIndex(), -1);
    EXPECT_FALSE(side->PositionsValid(Positions({0}).get(), rtTargetUnknown, other)) << "no channel -1";
    // Pair types per subset sample: unknown, replicate of one, not on this side, no unknown.
    side->GetPairTypes(types);
    // Read in order: position 0 is an unknown (1), position 1 a replicate of it (2), position 2
    // has no target type on this channel (0), position 3 is a calibrator (3) and position 4 is an
    // unknown again (1).
    EXPECT_EQ(ValuesOf(types), (std::vector<std::int32_t>{1, 2, 0, 3, 1}));
}

// Carries one side through a refused template, an applied one and a stored form. The ratio and the
// group type are what a single-colour side stores beyond the plain group data, from version 4 on.
TEST_F(RelQuantScGroupDataTest, TemplatesImportsAndStreams) {
    TRQExp* copy = SideCopy({{rtTargetUnknown, rtReferenceUnknown}, {rtReferenceUnknown, rtTargetUnknown}});
    Intf<IEMRoot> root = Make("TRQScGroupData");
    auto* side = ObjectOf<TRQScGroupData>(root);
    ASSERT_TRUE(side);
    side->SetGroupType(gtTarget);
    side->ImportExperiment(copy, SideSubset.get());
    EXPECT_EQ(side->GetChannelRatio()->GetDetectionFormat().get(), copy->GetDetectionFormat().get());
    // A template of another class is refused with its reason; a single-colour one by its filters.
    std::string whyNot;
    // The plain group data of the earlier tests is of another class. The refusal names the class
    // that is wanted and not the one that was found.
    EXPECT_FALSE(side->CanApplyTemplateGroupData(NewGroup(), whyNot));
    EXPECT_EQ(whyNot, "Template object does not contain a " + side->GetObjectClass()->GetDescription());
    auto* other = ObjectOf<TRQScGroupData>(Make("TRQScGroupData"));
    other->ImportExperiment(copy, SideSubset.get());
    other->GetChannelRatio()->SetNumeratorIndex(1);
    whyNot.clear();
    EXPECT_TRUE(side->CanApplyTemplateGroupData(other, whyNot)) << whyNot;
    // The numerator moves to the second channel, and the list is rebuilt with it: the target
    // unknown of that channel is at position 1.
    side->AfterTemplate(other);
    EXPECT_EQ(side->GetChannelRatio()->GetNumeratorIndex(), 1);
    EXPECT_FALSE(side->GetChannelRatio()->GetDenominator());
    EXPECT_EQ(PositionsOf(side), (std::vector<std::int32_t>{1}));
    // The current form keeps the channel ratio and the group type; a stored type beyond gtNone fails.
    const std::string xml = Xml(root.get());
    EXPECT_NE(xml.find("RGQgroupDataChannelRatio"), std::string::npos);
    Intf<TTestFinder> finder(Rtl::New<TTestFinder>());
    // The stream names its copy by identifier and date, so the reading needs a finder that knows
    // the copy.
    finder->Copies = {copy};
    std::string bad = xml;
    const std::string key = "<prop name=\"RQGroupDataGroupType\">1</prop>";
    ASSERT_NE(bad.find(key), std::string::npos) << xml;
    // The target side is stored as 1 and the highest known type is 2, so 3 is the first number
    // that has to be refused.
    bad.replace(bad.find(key), key.size(), "<prop name=\"RQGroupDataGroupType\">3</prop>");
    auto readInto = [&](const std::string& text, TRQScGroupData* into) {
        uZDXML::XMLStringToObject(text, into->AsEMRoot(), finder.get(), true, false, true);
    };
    auto* back = ObjectOf<TRQScGroupData>(Make("TRQScGroupData"));
    readInto(xml, back);
    EXPECT_EQ(back->GetGroupType(), gtTarget);
    EXPECT_EQ(back->GetChannelRatio()->GetNumeratorIndex(), 1);
    auto* broken = ObjectOf<TRQScGroupData>(Make("TRQScGroupData"));
    EXPECT_EQ((Raised<ERelQuantException>([&] { readInto(bad, broken); }).second),
              "TRQScGroupData: the stored group type 3 is outside 0 to 2.");
    // Version 3 has neither: the ratio as the experiment's format gives it and the type as constructed.
    std::string old = xml;
    const std::string version = "version=\"4\"";
    ASSERT_NE(old.find(version), std::string::npos) << xml;
    // Only the version is changed. The keys of the ratio and the type remain in the text, but a
    // reader of version 3 does not look at them, and so the numerator falls back to 0 and the type
    // to none.
    old.replace(old.find(version), version.size(), "version=\"3\"");
    auto* older = ObjectOf<TRQScGroupData>(Make("TRQScGroupData"));
    readInto(old, older);
    EXPECT_EQ(older->GetGroupType(), gtNone);
    EXPECT_EQ(older->GetChannelRatio()->GetNumeratorIndex(), 0);
}

// First the side speaks for itself as the source of a curve, then a curve is taken out in four
// situations. Whether there is one to take out depends on the type of the standard and on whether
// the curve is the side's own.
TEST_F(RelQuantScGroupDataTest, ExternalCurvesAndTheirSource) {
    TRQExp* copy = SideCopy({{rtTargetStandard, rtReferenceUnknown},
                             {rtTargetStandard, rtReferenceUnknown},
                             {rtTargetStandard, rtReferenceUnknown}});
    // Concentrations a decade apart: 1e6, 1e5 and 1e4 at positions 0 to 2. Together with the
    // crossing points given further down they lie on a straight line.
    for (std::int32_t p = 0; p < 3; ++p) copy->GetSampleData(p)->SetConcentration(1, 1e6 / std::pow(10.0, p));
    copy->SetTechnician("Grace");
    copy->SetLotNo("L-7");
    TScSide* side = NewSide(gtTarget);
    side->ImportExperiment(copy, SideSubset.get());
    // What an extracted curve records of its source.
    Intf<AnalysisModel::IExternalStandardSource> source = Rtl::Supports<AnalysisModel::IExternalStandardSource>(Intf<IEMRoot>(side->AsEMRoot()));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetSourceExpName(), copy->GetName());
    EXPECT_EQ(source->GetTechnician(), "Grace");
    EXPECT_EQ(source->GetLotNo(), "L-7");
    EXPECT_EQ(source->GetInstrumentID(), copy->GetInstrumentID());
    EXPECT_EQ(source->GetSourceExpRunTime(), copy->GetExperimentRunEndTime());
    EXPECT_TRUE(source->GetCCUsed());
    EXPECT_EQ(source->GetCCName(), side->GetCC()->GetSourceName());
    EXPECT_EQ(source->GetNumerator().get(), side->GetChannelRatio()->GetNumerator().get());
    EXPECT_FALSE(source->GetDenominator());
    // An efficiency standard gives no curve; an internal curve a new one; an imported curve none.
    Intf<QuantModel::IStdCurve> curve;
    side->GetRQStandard()->SetStandardType(rstEfficiency);
    // The parameter is set to null when there is nothing to take out. The last case of the test
    // depends on that, as the variable still holds an earlier curve there.
    side->ExtractExternalCurve(curve);
    EXPECT_FALSE(curve);
    side->SetupStandardCurve();
    EXPECT_EQ(side->GetRQStandard()->GetStandardType(), rstCurve);
    EXPECT_FALSE(side->GetRQStandard()->GetIsExternalCurve());
    side->ExtractExternalCurve(curve);
    ASSERT_TRUE(curve);
    // Another object than the one in use, so the receiver can keep or change it without touching
    // the side's own curve.
    EXPECT_NE(curve.get(), side->GetStandard()->GetStdCurve().get());
    EXPECT_EQ(curve->GetIsValid(), side->GetStandard()->GetStdCurve()->GetIsValid());
    // Standards of a real curve (a decade per 3.32 cycles) make the internal curve valid, and the
    // extracted copy records where it came from.
    for (std::int32_t p = 0; p < 3; ++p) OlderResult(side, p, pdcPositive, 15.0 + p * std::log2(10.0));
    side->SetupStandardCurve();
    ASSERT_TRUE(side->GetStandard()->GetStdCurve()->GetIsValid());
    EXPECT_EQ(side->GetStandard()->GetStdCurve()->GetSampleList()->GetCount(), 3);
    side->ExtractExternalCurve(curve);
    ASSERT_TRUE(curve);
    EXPECT_TRUE(curve->GetIsValid());
    EXPECT_EQ(curve->GetSampleList()->GetCount(), 3);
    EXPECT_NE(curve.get(), side->GetStandard()->GetStdCurve().get());
    // The taken-out curve answers for its origin itself: technician, lot and experiment were
    // copied into it and no longer depend on the side.
    Intf<AnalysisModel::IExternalStandard> recorded = Rtl::Supports<AnalysisModel::IExternalStandard>(curve);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->GetTechnician(), "Grace");
    EXPECT_EQ(recorded->GetLotNo(), "L-7");
    EXPECT_EQ(recorded->GetSourceExpName(), copy->GetName());
    EXPECT_EQ(recorded->GetCCName(), side->GetCC()->GetSourceName());
    Intf<QuantModel::IStdCurve> imported = Rtl::As<QuantModel::IStdCurve>(Make("StdCurve"));
    side->ImportStandard(imported.get());
    EXPECT_FALSE(side->GetStandardSame());
    // An imported curve belongs to another run. It cannot be passed on as this side's own, so the
    // attempt below gives null.
    EXPECT_TRUE(side->GetRQStandard()->GetIsExternalCurve());
    side->ExtractExternalCurve(curve);
    EXPECT_FALSE(curve);
}


// ---- Single-colour pairings

class RelQuantScPairingTest : public RelQuantScGroupDataTest {
protected:
    // Curve standards give concentrations through the numerical library's bridge.
    void SetUp() override {
        // Curve concentrations come from a numerical library behind a bridge, which is loaded once
        // and remembered. It is reset first, so that the bridge is sought through this test's
        // service manager.
        RelQuantScGroupDataTest::SetUp();
        ResetMathBridgeForTests();
        // Loading from a package is allowed only while the bridge is fetched and is switched off
        // again right after. Later requests of the test then behave as in the other fixtures.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
    }
    void TearDown() override {
        // The group refers to the sides, so it is let go before the base fixture clears up. The
        // bridge follows afterwards, and the reset makes sure that the next test does not meet a
        // bridge from this one.
        Group = nullptr;
        RelQuantScGroupDataTest::TearDown();
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // The target side on the first channel and the reference side on the second, over the copy, in a group.
    void Sides(TRQExp* copy) {
        // Both sides import the same copy and the same subset. The import puts each numerator on
        // the format's default channel, so the reference side is moved to the second channel only
        // after it.
        Target = NewSide(gtTarget);
        Reference = NewSide(gtReference);
        Target->ImportExperiment(copy, SideSubset.get());
        Reference->ImportExperiment(copy, SideSubset.get());
        Reference->GetChannelRatio()->SetNumeratorIndex(1);
        Group = Intf<TStandInGroup>(Rtl::New<TStandInGroup>());
        Group->Target = Rtl::As<IRQSCGroupData>(Intf<IEMRoot>(Target->AsEMRoot()));
        Group->Reference = Rtl::As<IRQSCGroupData>(Intf<IEMRoot>(Reference->AsEMRoot()));
        // An empty list of pairings in which a new pairing looks up the names already taken. Tests
        // about names fill it by hand.
        Group->Pairings = Rtl::As<IRQPairingList>(Make("TRQPairingList"));
    }
    // Target unknowns at 0 to 2, target calibrators at 3 to 5, reference unknowns at 6 to 8 and reference
    // calibrators at 9 to 11, each a base position and its two replicates; calibrators' Cp range as given.
    void Triplicates(std::int32_t low = 0, std::int32_t high = 0) {
        // Twelve records in four blocks of three, each block with a base and two replicates. The
        // base position is written counted from 1: block 1 starts at position 3, so its two
        // replicates carry 1 * 3 + 1 = 4, and the base itself carries 0.
        std::vector<TRecord> records;
        const TRQSampleType types[] = {rtTargetUnknown, rtTargetCalibrator, rtReferenceUnknown, rtReferenceCalibrator};
        for (int block = 0; block < 4; ++block)
            for (int i = 0; i < 3; ++i) {
                const bool target = block < 2, calibrator = block % 2 == 1;
                records.push_back({target ? types[block] : rtInvalid, target ? rtInvalid : types[block],
                                   calibrator ? low : 0, calibrator ? high : 0, i == 0 ? 0 : block * 3 + 1});
            }
        Sides(SideCopy(records));
    }
    TRQSCPairing* NewPairing(const std::string& name = "") {
        // A pairing needs its group before it gets samples, because its name is checked against
        // the other pairings of that group.
        auto* p = ObjectOf<TRQSCPairing>(Make("RelQuantResultSet", name));
        p->Initialize(static_cast<IRQSCGroup*>(Group.get()));
        return p;
    }
    // Offers each sample of a side to the pairing, which sorts them by type itself. Replicates add
    // nothing, since only their base position is entered.
    static void AddAll(TRQSCPairing* p, TRQGroupData* side) {
        for (std::int32_t i = 0; i < side->GetSampleList()->GetSampleCount(); ++i)
            p->AddSample(side->GetSampleList()->GetSample(i).get());
    }
    // A pairing of every sample of both sides, the Cps at positions 0 to 11 as given.
    TRQSCPairing* Calculated(const std::vector<double>& cps, AnalysisModel::TPCRDetectorCall call = pdcPositive) {
        // Takes exactly twelve values, one for each position as Triplicates lays them out, with 0
        // to 5 on the target side and 6 to 11 on the reference side. The results are in place
        // before the samples join the pairing.
        for (std::int32_t p = 0; p < 12; ++p) OlderResult(p < 6 ? Target : Reference, p, call, cps[static_cast<std::size_t>(p)]);
        TRQSCPairing* pairing = NewPairing();
        AddAll(pairing, Target);
        AddAll(pairing, Reference);
        return pairing;
    }
    // Plain pointers to objects that the fixture holds elsewhere. They are null until Sides has
    // run.
    TScSide* Target = nullptr;
    TScSide* Reference = nullptr;
    Intf<TStandInGroup> Group;
    Intf<IMatLabService> Bridge;
};

// Compares ratios and errors with rows of numbers from a fixture, and then follows small cases
// that can be worked out by hand.
TEST_F(RelQuantScPairingTest, RatiosAndTheThreeErrorsOfTriplicatesAgainstTheFixture) {
    Triplicates();
    const auto rows = CaseRows("scpairing");
    ASSERT_EQ(rows.size(), 5u);
    for (const std::vector<double>& row : rows) {
        ASSERT_EQ(row.size(), 20u);
        SCOPED_TRACE(row[0]);
        // The fixture's order: target, reference, target calibrator, reference calibrator triplicates.
        std::vector<double> cps(row.begin(), row.begin() + 3);
        // In a row the reference unknowns come before the target calibrators, while the positions
        // have it the other way round. The values 6 to 8 are therefore put in front of the values
        // 3 to 5.
        cps.insert(cps.end(), row.begin() + 6, row.begin() + 9);
        cps.insert(cps.end(), row.begin() + 3, row.begin() + 6);
        cps.insert(cps.end(), row.begin() + 9, row.begin() + 12);
        TRQSCPairing* p = Calculated(cps);
        // The layout of a row: twelve crossing points at 0 to 11, the two factors at 12 and 13,
        // and the six expected results from 14 on.
        p->SetMultiplicationFactor(row[12]);
        p->SetCorrectionFactor(row[13]);
        p->SetState(psPositive);
        p->CalculateRatios();
        const double expected[] = {row[14], row[15], row[16], row[17], row[18], row[19]};
        const double actual[] = {p->GetConcentrationRatio(), p->GetCalibratorConcentrationRatio(),
                                 p->GetNormalizedRatio(), p->GetConcentrationRatioError(),
                                 p->GetCalibratorConcentrationRatioError(), p->GetNormalizedRatioError()};
        // A quotient near 1 makes the tolerance relative, so that very small and very large ratios
        // are held to the same number of digits.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i] / expected[i], 1.0, 1e-12) << i;
    }
    // The examples: 2^18 / 2^20 with two efficiency standards; a Cp of 0 never reaches a standard.
    TRQSCPairing* p = NewPairing();
    EXPECT_EQ(p->CalculateConcentration(20, 18), 0.25);
    Target->GetRQStandard()->SetStandardType(rstCOF);
    // Both standards would have to be asked for a real value, and a COF standard cannot answer, as
    // 7148 shows below. A crossing point of 0 means that nothing was found and ends the
    // calculation before that.
    EXPECT_EQ(p->CalculateConcentration(0, 18), 0.0);
    EXPECT_EQ(p->CalculateConcentration(20, 0), 0.0);
    EXPECT_EQ(ErrorNoOf([&] { p->CalculateConcentration(20, 18); }), 7148);
    // An invalid group calculates nothing.
    Target->GetRQStandard()->SetStandardType(rstEfficiency);
    // Equal triplicates with easy powers of two: target 20 against reference 18 gives 2^18 / 2^20
    // = 0.25, and the calibrators 22 and 21 give 2^21 / 2^22 = 0.5. The normalised ratio is 0.25 /
    // 0.5 = 0.5.
    TRQSCPairing* q = Calculated({20, 20, 20, 22, 22, 22, 18, 18, 18, 21, 21, 21});
    Group->Valid = false;
    q->CalculateRatios();
    EXPECT_EQ(q->GetConcentrationRatioError(), 0.0);
    // The state is positive now, so the 0 below stems from the skipped calculation and not from
    // the state of the pairing.
    q->SetState(psPositive);
    EXPECT_EQ(q->GetConcentrationRatio(), 0.0);
    Group->Valid = true;
    q->CalculateRatios();
    EXPECT_EQ(q->GetConcentrationRatio(), 0.25);
    EXPECT_EQ(q->GetCalibratorConcentrationRatio(), 0.5);
    EXPECT_EQ(q->GetNormalizedRatio(), 0.5);
    EXPECT_EQ(q->GetConcentrationRatioError(), 0.0) << "equal Cps";
    // One Cp a side: no spread; no calibrators: no calibrator ratio and no normalised error.
    for (std::int32_t p : {1, 2}) Target->GetSampleList()->GetSample(Target->GetSampleList()->IndexOfPosition(p))->SetIsIncluded(false);
    for (std::int32_t p : {7, 8}) Reference->GetSampleList()->GetSample(Reference->GetSampleList()->IndexOfPosition(p))->SetIsIncluded(false);
    // Only position 0 is still included on the target side, and it moves to 21. Against the
    // reference value of 18 that makes 2^18 / 2^21 = 0.125.
    OlderResult(Target, 0, pdcPositive, 21);
    q->CalculateRatios();
    EXPECT_EQ(q->GetConcentrationRatio(), 0.125);
    EXPECT_EQ(q->GetConcentrationRatioError(), 0.0);
    EXPECT_EQ(q->GetNormalizedRatioError(), 0.0) << "equal calibrator ratios";
    // One of three calibrator values now differs from the others, and this spread alone makes the
    // normalised error greater than 0. The unknowns still have one value a side and contribute
    // none.
    OlderResult(Target, 4, pdcPositive, 22.5);
    q->CalculateRatios();
    EXPECT_GT(q->GetNormalizedRatioError(), 0.0) << "three calibrator Cps a side";
    // A pairing without calibrators has nothing to normalise against, so the calibrator ratio and
    // both errors that depend on it stay at 0.
    TRQSCPairing* single = NewPairing();
    single->AddSample(Target->GetSampleList()->GetSample(0).get());
    single->AddSample(Reference->GetSampleList()->GetSample(0).get());
    single->CalculateRatios();
    EXPECT_EQ(single->GetCalibratorConcentrationRatio(), 0.0);
    EXPECT_EQ(single->GetCalibratorConcentrationRatioError(), 0.0);
    EXPECT_EQ(single->GetNormalizedRatioError(), 0.0);
}

// With curves on both sides a ratio is the target's concentration over the reference's. The test
// builds two real curves, compares single and joint calculations, and ends with one side on an
// efficiency and with a divisor that becomes 0.
TEST_F(RelQuantScPairingTest, CurveStandardsGiveConcentrationsOverConcentrations) {
    // Three standards a side, a decade per 3.32 cycles, and one unknown a side.
    std::vector<TRecord> records;
    for (int i = 0; i < 3; ++i) records.push_back({rtTargetStandard, rtInvalid});
    for (int i = 0; i < 3; ++i) records.push_back({rtInvalid, rtReferenceStandard});
    // Unknown triplicates: the target's at 6 to 8, the reference's at 9 to 11.
    for (int i = 0; i < 3; ++i) records.push_back({rtTargetUnknown, rtInvalid, 0, 0, i == 0 ? 0 : 7});
    for (int i = 0; i < 3; ++i) records.push_back({rtInvalid, rtReferenceUnknown, 0, 0, i == 0 ? 0 : 10});
    TRQExp* copy = SideCopy(records);
    // Both sides get a series of three decades, the target's starting at 1e6 and the reference's
    // at 1e5. Different series keep the two curves from being mistaken for each other.
    for (std::int32_t p = 0; p < 3; ++p) {
        copy->GetSampleData(p)->SetConcentration(1, 1e6 / std::pow(10.0, p));
        copy->GetSampleData(p + 3)->SetConcentration(2, 1e5 / std::pow(10.0, p));
    }
    Sides(copy);
    for (std::int32_t p = 0; p < 3; ++p) {
        // The target needs log2(10), about 3.32 cycles for a decade, which means doubling per
        // cycle. The reference needs 3.5 cycles, a somewhat lower efficiency.
        OlderResult(Target, p, pdcPositive, 15.0 + p * std::log2(10.0));
        OlderResult(Reference, p + 3, pdcPositive, 16.0 + p * 3.5);
    }
    Target->SetupStandardCurve();
    Reference->SetupStandardCurve();
    // The concentrations below mean something only for valid curves, so the test stops here if the
    // fit did not succeed.
    ASSERT_TRUE(Target->GetStandard()->GetStdCurve() && Target->GetStandard()->GetStdCurve()->GetIsValid());
    ASSERT_TRUE(Reference->GetStandard()->GetStdCurve() && Reference->GetStandard()->GetStdCurve()->GetIsValid());
    TRQSCPairing* p = NewPairing();
    const double t = Target->GetStandard()->GetConcentration(19.5), r = Reference->GetStandard()->GetConcentration(21.25);
    EXPECT_GT(t, 0.0);
    EXPECT_GT(r, 0.0);
    EXPECT_DOUBLE_EQ(p->CalculateConcentration(19.5, 21.25), t / r);
    // The reference side's curve taken out and imported again, as another run's curve: valid without anchor
    // standards, and the same concentrations (a curve with anchors would have moved them).
    {
        Intf<QuantModel::IStdCurve> external;
        Reference->ExtractExternalCurve(external);
        ASSERT_TRUE(external && external->GetIsValid());
        Reference->ImportStandard(external.get());
        ASSERT_TRUE(Reference->GetRQStandard()->GetIsExternalCurve());
        EXPECT_TRUE(Reference->GetStandard()->GetStdCurve()->GetIsValid())
            << QuantModel::StdCurveStateToString(Reference->GetStandard()->GetStdCurve()->GetState());
        EXPECT_TRUE(Reference->GetRQStandard()->GetIsValid());
        // The value is the same as before the curve was taken out and imported, so the way through
        // another object has lost nothing.
        EXPECT_DOUBLE_EQ(Reference->GetStandard()->GetConcentration(21.25), r);
        EXPECT_DOUBLE_EQ(p->CalculateConcentration(19.5, 21.25), t / r);
    }
    // Several Cps of a curve in one calculation: the same concentrations in their order.
    auto* curve = dynamic_cast<TRQScStandard*>(Rtl::As<IEMRoot>(Target->GetStandard())->GetObject());
    // The crossing points are passed unsorted on purpose, to show that the results come back in
    // the order of the request.
    const std::vector<double> some = curve->GetConcentrations({21.25, 19.5, 30});
    ASSERT_EQ(some.size(), 3u);
    EXPECT_DOUBLE_EQ(some[0], Target->GetStandard()->GetConcentration(21.25));
    EXPECT_DOUBLE_EQ(some[1], t);
    EXPECT_DOUBLE_EQ(some[2], Target->GetStandard()->GetConcentration(30));
    // No crossing points, no results: an empty request does not reach the curve in a way that
    // would fail.
    EXPECT_TRUE(curve->GetConcentrations({}).empty());
    // A calculation works each side's Cps out first: the ratio and the spread are those of single calls.
    const double targetCps[] = {19.5, 19.75, 19.6}, referenceCps[] = {21.25, 21.0, 21.4};
    for (std::int32_t i = 0; i < 3; ++i) {
        OlderResult(Target, 6 + i, pdcPositive, targetCps[i]);
        OlderResult(Reference, 9 + i, pdcPositive, referenceCps[i]);
    }
    TRQSCPairing* triplicates = NewPairing();
    AddAll(triplicates, Target);
    AddAll(triplicates, Reference);
    triplicates->SetState(psPositive);
    triplicates->CalculateRatios();
    // The ratio is made from the medians. Sorted, the target values are 19.5, 19.6 and 19.75 and
    // the reference values 21.0, 21.25 and 21.4, so 19.6 and 21.25 are used.
    EXPECT_EQ(triplicates->GetConcentrationRatio(), p->CalculateConcentration(19.6, 21.25));
    long double mean = 0, squares = 0;
    std::vector<double> ratios;
    // For the error each target value is combined with each reference value, which gives nine
    // ratios. Summing in long double keeps rounding small enough for the exact comparison below.
    for (double tc : targetCps)
        for (double rc : referenceCps) ratios.push_back(p->CalculateConcentration(tc, rc));
    for (double ratio : ratios) mean += ratio;
    mean /= 9;
    for (double ratio : ratios) squares += (ratio - mean) * (ratio - mean);
    // A sample standard deviation over nine ratios: the sum of the squares is divided by 9 - 1 =
    // 8. The comparison is exact, so the order of the terms matters too.
    EXPECT_EQ(triplicates->GetConcentrationRatioError(), static_cast<double>(std::sqrt(squares / 8)));
    EXPECT_GT(triplicates->GetConcentrationRatioError(), 0.0);
    // One efficiency side: its E^Cp over the other's concentration.
    Target->GetRQStandard()->SetStandardType(rstEfficiency);
    EXPECT_DOUBLE_EQ(p->CalculateConcentration(19.5, 21.25), std::pow(2.0, 19.5) / r);
    // A divisor that underflows to 0: IEEE infinity, and the calculation goes on.
    const double tiny = Reference->GetStandard()->GetConcentration(5000);
    ASSERT_EQ(tiny, 0.0);
    // Nothing catches the division by 0. It gives infinity under the rules of IEEE arithmetic, and
    // no exception interrupts the calculation of the other pairings.
    EXPECT_TRUE(std::isinf(p->CalculateConcentration(19.5, 5000)));
}

// Builds up one pairing sample by sample and looks after each step at the lists, the validity and
// the name. Calls, calibrator states and the naming of further pairings follow on the same twelve
// records.
TEST_F(RelQuantScPairingTest, ListsByTypeValidityCallsAndNames7147) {
    Triplicates(20, 30);
    // Finds a sample by its position. On the reference side the list starts at position 6, so
    // index and position differ there.
    auto sampleAt = [](TRQGroupData* side, std::int32_t position) {
        return side->GetSampleList()->GetSample(side->GetSampleList()->IndexOfPosition(position));
    };
    TRQSCPairing* p = NewPairing("Pairing 1");
    EXPECT_EQ(p->GetClassVersion(), 2);
    // Unknowns and calibrators by their exact type, replicates by their base position.
    p->AddSample(sampleAt(Target, 0).get());
    // Position 1 is a replicate of position 0, whose base is in the list already. The list
    // therefore still has one entry.
    p->AddSample(sampleAt(Target, 1).get());
    EXPECT_EQ(ValuesOf(p->GetTargets()), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(p->GetName(), "Pairing 1") << "no reference yet";
    EXPECT_FALSE(p->GetIsValid());
    // A sample that is an unknown on both sides fits neither list, as the type must match exactly.
    // It is passed over in silence.
    Intf<IEMRoot> mixed = Make("RelQuantSample");
    Rtl::As<IRQSample>(mixed)->SetSampleType(SetOf({rtTargetUnknown, rtReferenceUnknown}));
    p->AddSample(Rtl::As<IRQSample>(mixed).get());
    EXPECT_EQ(ValuesOf(p->GetTargets()).size(), 1u);
    EXPECT_TRUE(ValuesOf(p->GetReferences()).empty());
    // Position 7 is a replicate as well, and it is entered under its base position 6. The order in
    // which replicates arrive does not matter for the list.
    p->AddSample(sampleAt(Reference, 7).get());
    EXPECT_EQ(ValuesOf(p->GetReferences()), (std::vector<std::int32_t>{6}));
    // The name is made only now that both sides have an unknown. Until then the pairing kept the
    // one it was created with. Position 6 is G1, as the wells run down the columns.
    EXPECT_EQ(p->GetName(), "A1/G1") << "the first wells of both sides";
    EXPECT_TRUE(p->GetIsValid());
    EXPECT_FALSE(p->GetHasCalibrator());
    p->AddSample(sampleAt(Target, 4).get());
    EXPECT_EQ(ValuesOf(p->GetCalibratorTargets()), (std::vector<std::int32_t>{3}));
    // Calibrators have to be there on both sides or on neither. The reference calibrator added
    // next makes the pairing valid again.
    EXPECT_FALSE(p->GetIsValid()) << "a target calibrator alone";
    EXPECT_FALSE(p->GetHasCalibrator());
    p->AddSample(sampleAt(Reference, 9).get());
    EXPECT_EQ(ValuesOf(p->GetCalibratorReferences()), (std::vector<std::int32_t>{9}));
    EXPECT_TRUE(p->GetIsValid());
    EXPECT_TRUE(p->GetHasCalibrator());
    // Membership by the type's side and role.
    EXPECT_TRUE(p->IncludesSample(sampleAt(Target, 2).get()));
    EXPECT_TRUE(p->IncludesSample(sampleAt(Target, 5).get()));
    EXPECT_TRUE(p->IncludesSample(sampleAt(Reference, 8).get()));
    EXPECT_TRUE(p->IncludesSample(sampleAt(Reference, 11).get()));
    Intf<IEMRoot> stray = Make("RelQuantSample");
    Rtl::As<IRQSample>(stray)->SetSampleType(SetOf({rtTargetUnknown}));
    EXPECT_TRUE(p->IncludesSample(Rtl::As<IRQSample>(stray).get())) << "by its base position alone";
    // A standard has no role in a pairing, so the sample is not included although its base
    // position is unchanged.
    Rtl::As<IRQSample>(stray)->SetSampleType(SetOf({rtTargetStandard}));
    EXPECT_FALSE(p->IncludesSample(Rtl::As<IRQSample>(stray).get()));

    // Calls of each role, and whether the replicates agree.
    for (std::int32_t q = 0; q < 12; ++q) OlderResult(q < 6 ? Target : Reference, q, pdcPositive, 25);
    EXPECT_EQ(p->GetTargetCall(), pdcPositive);
    EXPECT_TRUE(p->TargetCallsSame());
    EXPECT_TRUE(p->ReferenceCallsSame());
    // One uncertain replicate among two positive ones is enough to make the call of the whole
    // target uncertain. The question whether the calls agree is answered separately.
    OlderResult(Target, 2, pdcUncertain, 25);
    // In the same way a single negative calibrator makes the call of its side negative, while the
    // three other roles keep their own.
    OlderResult(Reference, 10, pdcNegative, 0);
    EXPECT_EQ(p->GetTargetCall(), pdcUncertain);
    EXPECT_FALSE(p->TargetCallsSame());
    EXPECT_EQ(p->GetCalibratorReferenceCall(), pdcNegative);
    EXPECT_EQ(p->GetCalibratorTargetCall(), pdcPositive);
    EXPECT_EQ(p->GetReferenceCall(), pdcPositive);
    // The calibrators' Cp range only matters while their calls are positive.
    EXPECT_EQ(p->GetCalibratorState(), psInvalid);
    OlderResult(Reference, 10, pdcPositive, 25);
    EXPECT_EQ(p->GetCalibratorState(), psPositive);
    // The other two values are 25 and the median would lie well within 20 to 30. The state changes
    // all the same, so each included replicate has to keep to the range.
    OlderResult(Reference, 11, pdcPositive, 30.01);
    EXPECT_EQ(p->GetCalibratorState(), psCalibratorIndeterminate);
    OlderResult(Reference, 11, pdcPositive, 30);
    OlderResult(Target, 3, pdcPositive, 19.99);
    EXPECT_EQ(p->GetCalibratorState(), psCalibratorIndeterminate);
    // Exactly the low bound, which still belongs to the range, as the high bound of 30 did above.
    OlderResult(Target, 3, pdcPositive, 20);
    EXPECT_EQ(p->GetCalibratorState(), psPositive);
    // A replicate group with a member that is not single-colour.
    Intf<IEMRoot> record = Make("RelQuantSampleData");
    ObjectOf<TRQSampleData>(record)->SetChannelCount(1);
    ObjectOf<TRQSampleData>(record)->SetPosAsStr("H12");
    Rtl::As<IRQSampleData>(record)->SetPosition(95);
    Intf<IEMRoot> plain = Service->CreateObject(&TRQSample::StaticClass(), nullptr, "");
    Keep.push_back(plain);
    Rtl::As<IRQSample>(plain)->Initialize(Rtl::As<IRQSampleData>(record).get(), SetOf({rtTargetUnknown}));
    Rtl::As<IRQSample>(plain)->SetIsIncluded(true);
    // A plain sample at well H12 is put into the target's list by hand. It has no call, and the
    // pairing is told about its position directly in the next line, as AddSample would have sorted
    // it in by type.
    Target->GetSampleList()->AddSample(Rtl::As<IRQSample>(plain).get(), false);
    p->GetTargets()->AddInteger(95);
    // A position without a call cannot be compared with the others. The failure names the well as
    // a user knows it, not the number 95.
    EXPECT_EQ((Raised<ERelQuantException>([&] { p->TargetCallsSame(); })),
              (std::pair<std::int32_t, std::string>{7147, "Unable to get calls for position H12."}));
    // Not for single-colour pairings.
    EXPECT_EQ(AssertionOf([&] { p->ReferenceExpValid(nullptr, 0); }), "Cannot call TRQSCPairing.ReferenceExpValid");

    // A second and third pairing of the same first wells take the next free names.
    Rtl::As<IEMList>(Group->Pairings)->Add(p->AsEMRoot(), false);
    // Makes a pairing from one target and one reference but does not add it to the group. Only
    // names in the group's list count as taken, so the caller decides whether the next one has to
    // avoid this name.
    auto pairOf = [&](std::int32_t target, std::int32_t reference) {
        TRQSCPairing* made = NewPairing();
        made->AddSample(sampleAt(Target, target).get());
        made->AddSample(sampleAt(Reference, reference).get());
        return made;
    };
    ASSERT_EQ(ValuesOf(p->GetReferences()).size(), 1u);
    p->AddSample(sampleAt(Reference, 6).get());
    EXPECT_EQ(p->GetName(), "A1/G1") << "a sample added again renames nothing";
    TRQSCPairing* second = pairOf(0, 6);
    EXPECT_EQ(second->GetName(), "A1/G1 (2)");
    // Without this step the third pairing would get the name "A1/G1 (2)" again.
    Rtl::As<IEMList>(Group->Pairings)->Add(second->AsEMRoot(), false);
    EXPECT_EQ(pairOf(0, 6)->GetName(), "A1/G1 (3)");
    EXPECT_EQ(pairOf(0, 9)->GetName(), "") << "a calibrator names nothing";
}

// Puts names into the group that leave a gap: the plain one and the number 3 are taken, so the
// first free number is 2. When that is taken as well, the search goes past 3 to 4.
TEST_F(RelQuantScPairingTest, ANameTakenInTheGroupGetsTheNextFreeNumber) {
    Sides(SideCopy({{rtTargetUnknown, rtInvalid}, {rtInvalid, rtReferenceUnknown}}));
    Rtl::As<IEMList>(Group->Pairings)->Add(Make("RelQuantResultSet", "A1/B1").get(), false);
    Rtl::As<IEMList>(Group->Pairings)->Add(Make("RelQuantResultSet", "A1/B1 (3)").get(), false);
    // The reference samples are added first here. The name still begins with the target's well, so
    // it does not depend on the order in which samples arrive.
    auto named = [&] {
        TRQSCPairing* p = NewPairing();
        AddAll(p, Reference);
        AddAll(p, Target);
        return p->GetName();
    };
    EXPECT_EQ(named(), "A1/B1 (2)");
    Rtl::As<IEMList>(Group->Pairings)->Add(Make("RelQuantResultSet", "A1/B1 (2)").get(), false);
    EXPECT_EQ(named(), "A1/B1 (4)") << "(3) is taken too";
}

// Looks at a pairing in the forms in which it leaves its group: the stream of both versions, the
// template, the summary and the list of views for its samples.
TEST_F(RelQuantScPairingTest, StreamsTemplatesSummariesAndPairingSamples) {
    Triplicates();
    TRQSCPairing* p = Calculated({20, 21, 22, 23, 24, 25, 17, 18, 19, 20, 21, 22});
    // Position 5 is a target calibrator and no reference sample. It is entered by hand after 6 was
    // there, and comes before it in the stream, which shows that the list sorts itself.
    p->GetReferences()->AddInteger(5);
    EXPECT_EQ(ValuesOf(p->GetTargets()), (std::vector<std::int32_t>{0}));
    // The four lists after the parent's keys; a version-1 pairing has none of them.
    const std::string xml = Xml(p->AsEMRoot());
    for (const char* key : {"\"CalRef\"", "\"CalTarget\"", "\"Ref\"", "\"Target\""})
        EXPECT_NE(xml.find(key), std::string::npos) << key << xml;
    auto* back = ObjectOf<TRQSCPairing>(Read(xml));
    ASSERT_TRUE(back);
    EXPECT_EQ(ValuesOf(back->GetCalibratorReferences()), (std::vector<std::int32_t>{9}));
    EXPECT_EQ(ValuesOf(back->GetCalibratorTargets()), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(ValuesOf(back->GetReferences()), (std::vector<std::int32_t>{5, 6})) << "kept sorted";
    EXPECT_EQ(ValuesOf(back->GetTargets()), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(back->GetName(), p->GetName());
    std::string old = xml;
    const std::string version = "version=\"2\"";
    ASSERT_NE(old.find(version), std::string::npos) << xml;
    // Version 1 ends with the parent's keys. The four lists are still in the text but are not
    // read, so they come out empty while the name is kept.
    old.replace(old.find(version), version.size(), "version=\"1\"");
    auto* older = ObjectOf<TRQSCPairing>(Read(old));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->GetName(), p->GetName());
    for (const Intf<IIntegerList>& list : {older->GetCalibratorReferences(), older->GetCalibratorTargets(),
                                           older->GetReferences(), older->GetTargets()})
        EXPECT_TRUE(ValuesOf(list).empty());
    // A template's lists are copied; calibrators compare as lists, single-colour pairings only.
    TRQSCPairing* copy = NewPairing();
    copy->AfterTemplate(back);
    EXPECT_EQ(ValuesOf(copy->GetReferences()), (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(copy->GetName(), p->GetName());
    // The template's list changes after it was applied, and the pairing that received it still has
    // two entries.
    back->GetReferences()->AddInteger(7);
    EXPECT_EQ(ValuesOf(copy->GetReferences()).size(), 2u) << "a copy, not the template's list";
    // The two pairings differ in their references by now, but only the calibrator lists are
    // compared.
    EXPECT_TRUE(copy->CalibratorsSame(p));
    copy->GetCalibratorTargets()->AddInteger(4);
    EXPECT_FALSE(copy->CalibratorsSame(p));
    // The older pairing has empty calibrator lists, which are not the same as filled ones. A null
    // pairing has none to compare and gives false too.
    EXPECT_FALSE(copy->CalibratorsSame(older));
    EXPECT_FALSE(p->CalibratorsSame(nullptr));
    // The summary: the lists as text and the medians of each side's unknowns.
    Intf<StreamFakes::TRecordingWriter> writer(Rtl::New<StreamFakes::TRecordingWriter>());
    p->SaveSummary(svLow, writer.get());
    std::map<std::string, std::string> values;
    std::vector<std::string> names;
    for (const auto& e : writer->Entries) {
        values[e.Name] = e.Value;
        names.push_back(e.Name);
    }
    ASSERT_GE(names.size(), 6u);
    // Only the last six entries belong to this class. What the parent writes comes before them and
    // may grow without affecting the test.
    EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()),
              (std::vector<std::string>{"CalRef", "CalTarget", "Ref", "Target", "Target Median Cp", "Reference Median Cp"}));
    EXPECT_EQ(values["CalRef"], "9");
    EXPECT_EQ(values["Ref"], "5, 6");
    EXPECT_EQ(values["CalTarget"], "3");
    // The median of 20, 21 and 22 at the positions 0 to 2. On the reference side the extra
    // position 5 has no sample, so 17, 18 and 19 give 18.
    EXPECT_DOUBLE_EQ(std::stod(values["Target Median Cp"]), 21.0);
    EXPECT_DOUBLE_EQ(std::stod(values["Reference Median Cp"]), 18.0);
    // One pairing-sample view per included member: calibrator targets, calibrator references, targets, references.
    Target->GetSampleList()->GetSample(Target->GetSampleList()->IndexOfPosition(4))->SetIsIncluded(false);
    Intf<IEMList> views = Rtl::As<IEMList>(Make("TEMList"));
    p->AddPairingSamples(views.get());
    std::vector<std::string> wells;
    for (std::int32_t i = 0; i < views->GetCount(); ++i) {
        Intf<IRQPairingSample> view = Rtl::As<IRQPairingSample>(views->GetItems(i));
        EXPECT_EQ(view->GetPairing().get(), static_cast<IRQPairing*>(p));
        wells.push_back(view->GetPosAsStr());
    }
    // Position 4 (E1) is missing because it was excluded. Position 5 in the reference list gives
    // no view, as the reference side has no sample there; as a calibrator target the same position
    // does appear as F1.
    EXPECT_EQ(wells, (std::vector<std::string>{"D1", "F1", "B2", "C2", "D2", "A1", "B1", "C1", "G1", "H1", "A2"}));
}

// ---- Single-colour result rows, settings views, set-up and class ids

TEST_F(RelQuantScPairingTest, DisplayRowsPerPositionOfEachRole) {
    Triplicates();
    // The four roles get different medians: 21 and 24 for the target's unknowns and calibrators,
    // 18 and 21 for the reference's. The rows can thus be checked by their numbers.
    TRQSCPairing* p = Calculated({20, 21, 22, 23, 24, 25, 17, 18, 19, 20, 21, 22});
    p->SetState(psPositive);
    p->CalculateRatios();
    // A target position without a sample on the target side: named from the experiment's record.
    p->GetTargets()->AddInteger(9);
    auto* list = ObjectOf<TRQScDisplayResultList>(Make("TRQScDisplayResultList"));
    ASSERT_TRUE(list);
    auto rowAt = [&](std::int32_t i) { return Rtl::As<IRQResultDisplay>(list->GetItems(i)); };
    auto cpAt = [&](std::int32_t i) { return Rtl::As<IRQScResultDisplay>(list->GetItems(i)); };
    TRQResultDisplayTypeSet all, cpOnly, none;
    for (TRQResultDisplayType t : {rdConcentration, rdNormalizedRatio, rdCrossingPoints}) all.Include(t);
    cpOnly.Include(rdCrossingPoints);
    // What a row is expected to show. Values marks the row that carries the ratios, which is the
    // first one of a pairing; the rows below it add only their own wells and crossing points.
    struct Row {
        const char *Position, *Description, *Name;
        double CpMedian;
        TRQResultDisplayTypeSet Types;
        bool Values, Calibrator;
    };
    // Checks the rows from a given index on and also the total, so that a pairing which adds a row
    // too many is noticed. The helper runs once for the unknowns and once for the calibrators
    // behind them.
    auto expectRows = [&](std::int32_t from, const std::vector<Row>& rows) {
        ASSERT_EQ(list->GetCount(), from + static_cast<std::int32_t>(rows.size()));
        for (std::size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE(k);
            const Row& r = rows[k];
            Intf<IRQResultDisplay> row = rowAt(from + static_cast<std::int32_t>(k));
            EXPECT_EQ(row->GetPosition(), r.Position);
            EXPECT_EQ(row->GetSampleDescription(), r.Description);
            EXPECT_EQ(row->GetSampleName(), r.Name);
            EXPECT_EQ(cpAt(from + static_cast<std::int32_t>(k))->GetCpMedian(), r.CpMedian);
            EXPECT_TRUE(row->GetDisplayType() == r.Types);
            EXPECT_EQ(row->GetCalibratorLine(), r.Calibrator);
            // A row with values shows the name of its pairing, except a calibrator row, whose name
            // stays empty. The chart calls that row "Calibrator" instead.
            EXPECT_EQ(row->GetPairingName(), r.Values && !r.Calibrator ? p->GetName() : "");
            EXPECT_EQ(row->GetConcentrationRatio(), r.Values ? row->GetChartConcentrationRatio() : 0.0);
            EXPECT_EQ(row->GetPairing().get(), static_cast<IRQPairing*>(p));
        }
    };
    list->AddPairing(p);
    expectRows(0, {{"A1, B1, C1", "Target Unknown", "S0", 21, all, true, false},
                   {"", "", "S9", 0, none, false, false},
                   {"G1, H1, A2", "Reference Unknown", "S6", 18, cpOnly, false, false}});
    EXPECT_EQ(rowAt(0)->GetChartConcentrationRatio(), p->GetConcentrationRatio());
    EXPECT_EQ(cpAt(0)->GetCall(), pdcPositive);
    // Calibrator rows come from a call of their own and are put after the rows that are there
    // already, so the caller decides their place.
    list->AddCalibratorPairing(p);
    expectRows(3, {{"D1, E1, F1", "Target Calibrator", "S3", 24, all, true, true},
                   {"B2, C2, D2", "Reference Calibrator", "S9", 21, cpOnly, false, true}});
    EXPECT_EQ(rowAt(3)->GetChartPairingName(), "Calibrator");
    EXPECT_EQ(rowAt(3)->GetChartConcentrationRatio(), p->GetCalibratorConcentrationRatio());
    // An uncertain calibrator shows no median; an uncertain unknown still does.
    OlderResult(Target, 4, pdcUncertain, 24);
    OlderResult(Target, 1, pdcUncertain, 21);
    // Empties the list between the two parts, so that the indices start from 0 again.
    list->Clear(false, true);
    list->AddCalibratorPairing(p);
    EXPECT_EQ(cpAt(0)->GetCall(), pdcUncertain);
    EXPECT_EQ(cpAt(0)->GetCpMedian(), 0.0);
    EXPECT_EQ(cpAt(1)->GetCpMedian(), 21.0);
    list->AddPairing(p);
    EXPECT_EQ(cpAt(2)->GetCall(), pdcUncertain);
    // Only one of the three replicates is uncertain, and the median of an unknown is shown in
    // spite of that. For a calibrator the same situation gave 0 above.
    EXPECT_EQ(cpAt(2)->GetCpMedian(), 21.0);
    // Without calibrators the targets show no normalised ratio; a pairing outside a group adds no rows.
    TRQSCPairing* plain = NewPairing();
    plain->AddSample(Target->GetSampleList()->GetSample(0).get());
    plain->AddSample(Reference->GetSampleList()->GetSample(0).get());
    list->Clear(false, true);
    list->AddPairing(plain);
    ASSERT_EQ(list->GetCount(), 2);
    TRQResultDisplayTypeSet unknownTypes;
    unknownTypes.Include(rdConcentration);
    unknownTypes.Include(rdCrossingPoints);
    // A single target without calibrators: the ratio and the crossing point remain, and the
    // normalised ratio is not offered.
    EXPECT_TRUE(rowAt(0)->GetDisplayType() == unknownTypes);
    auto* outside = ObjectOf<TRQSCPairing>(Make("RelQuantResultSet"));
    list->AddPairing(outside);
    list->AddCalibratorPairing(outside);
    EXPECT_EQ(list->GetCount(), 2);
    // A blank row: no pairing, nothing to show.
    list->AddBlankDisplay();
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_FALSE(rowAt(2)->GetPairing());
    EXPECT_EQ(cpAt(2)->GetCpMedian(), 0.0);
    // A row without a pairing has no state to ask for and reports psUnusable.
    EXPECT_EQ(rowAt(2)->GetState(), psUnusable);
    // The table's columns: the base's, then the median Cp.
    const Rtl::TPropertyTable* props = Rtl::GetPropertyTable(TRQScResultDisplay::StaticClass());
    ASSERT_TRUE(props);
    ASSERT_FALSE(props->Items().empty());
    // The columns follow the order of registration, the base class's first and this class's last.
    // A table that shows them depends on that order.
    EXPECT_EQ(props->Items().front()->Name, "Position");
    EXPECT_EQ(props->Items().back()->Name, "CpMedian");
}

// The views hold no values of their own. The sample view reads the record of the copy, and the
// group view asks the group at each call, so changes made after a view was created must show.
TEST_F(RelQuantScPairingTest, SettingsViewsOfSamplesAndGroups) {
    Triplicates(20, 30);
    Intf<IRQExp> copy = Target->GetSampleExperiment();
    // Different low bounds for the two channels of one record, 12 and 15. The reference side reads
    // the second channel and must show 15, which proves the choice of the channel.
    copy->GetSampleData(9)->SetCpRangeLow(1, 12);
    copy->GetSampleData(9)->SetCpRangeLow(2, 15);
    // One view per calibrator, with the Cp range of its record at the side's numerator channel.
    Intf<IEMList> targetSettings = Target->GetSampleSettings();
    ASSERT_TRUE(targetSettings);
    ASSERT_EQ(targetSettings->GetCount(), 3);
    Intf<IRQScSampleSettings> first = Rtl::As<IRQScSampleSettings>(targetSettings->GetItems(0));
    EXPECT_EQ(first->GetCpRangeLow(), 20.0);
    EXPECT_EQ(first->GetCpRangeHigh(), 30.0);
    EXPECT_EQ(Rtl::As<IRQSampleSettings>(first)->GetName(), "S3");
    EXPECT_EQ(Rtl::As<IRQSampleSettings>(first)->GetPosAsStr(), "D1");
    Intf<IEMList> referenceSettings = Reference->GetSampleSettings();
    ASSERT_EQ(referenceSettings->GetCount(), 3);
    EXPECT_EQ(Rtl::As<IRQScSampleSettings>(referenceSettings->GetItems(0))->GetCpRangeLow(), 15.0);
    auto* object = dynamic_cast<TRQScSampleSettings*>(Rtl::As<IEMRoot>(first)->GetObject());
    // The same value read by its published name, the way a generic table reads it, and not through
    // the interface.
    EXPECT_EQ(Rtl::GetFloatProp(object, Rtl::GetPropInfo(object, "CpRangeHigh")), 30.0);
    EXPECT_EQ(Rtl::GetStrProp(object, Rtl::GetPropInfo(object, "Name")), "S3");

    // The group's view answers from the live group and its sides.
    Group->Mode = AnalysisModel::cmConfidence;
    // Takes the compensation from one side only, so that the view can be seen to ask each side for
    // itself.
    Reference->SetCC(nullptr);
    Intf<IRQScGroupSettings> settings(static_cast<IRQScGroupSettings*>(
        Rtl::New<TRQScGroupSettings>(static_cast<IRQGroup*>(Group.get()))));
    // The object behind the interface, needed because published properties are looked up on the
    // object.
    auto* view = dynamic_cast<TRQScGroupSettings*>(Rtl::As<IEMRoot>(settings)->GetObject());
    EXPECT_EQ(view->GetMode(), AnalysisModel::cmConfidence);
    EXPECT_EQ(settings->GetTargetRatio().get(), Target->GetChannelRatio().get());
    EXPECT_EQ(settings->GetReferenceRatio().get(), Reference->GetChannelRatio().get());
    EXPECT_EQ(Rtl::As<IRQGroupSettings>(settings)->GetTargetRatio().get(), Target->GetChannelRatio().get());
    ASSERT_TRUE(Target->GetCC());
    EXPECT_EQ(settings->GetTargetCC().get(), Target->GetCC().get());
    EXPECT_FALSE(settings->GetReferenceCC()) << "compensation off";
    EXPECT_EQ(settings->GetTargetSubSetName(), "Side");
    EXPECT_EQ(settings->GetReferenceSubSetName(), "Side");
    EXPECT_EQ(settings->GetTargetProgramName(),
              impZDRelQuantAnalysis::GetRQExpProgramName(copy.get(), Target->GetSelectedProgramNumber()));
    EXPECT_FALSE(settings->GetTargetProgramName().empty());
    EXPECT_EQ(settings->GetReferenceExpName(), copy->GetName());
    EXPECT_FALSE(settings->GetShowReferenceExp());
    Group->Correction = 2.5;
    // The factor was changed after the view was made, and the view gives the new one.
    EXPECT_EQ(Rtl::As<IRQGroupSettings>(settings)->GetCorrectionFactor(), 2.5);
    EXPECT_EQ(AssertionOf([&] { Rtl::As<IRQGroupSettings>(settings)->GetChannelCount(); }),
              "TRQScGroupSettings must implement GetChannelCount");
    // The published properties give the same answers as the interface, here for a text and in the
    // next line for a truth value stored as a number.
    EXPECT_EQ(Rtl::GetStrProp(view, Rtl::GetPropInfo(view, "TargetSubSetName")), "Side");
    EXPECT_EQ(Rtl::GetOrdProp(view, Rtl::GetPropInfo(view, "ShowReferenceExp")), 0);
    // A reference side on another experiment is shown with its name.
    TRQExp* other = SideCopy({{rtInvalid, rtReferenceUnknown}});
    TScSide* far = NewSide(gtReference);
    far->ImportExperiment(other, SideSubset.get());
    // Exchanges the reference side of the living group. The view made earlier then answers for
    // another experiment, without being made anew.
    Group->Reference = Rtl::As<IRQSCGroupData>(Intf<IEMRoot>(far->AsEMRoot()));
    EXPECT_TRUE(settings->GetShowReferenceExp());
    EXPECT_EQ(settings->GetReferenceExpName(), other->GetName());
    EXPECT_TRUE(settings->GetReferenceCC()) << "the other copy's compensation";
}

// The set-up type decides which details object exists: one for an external reference, another for
// a compensation, and none for the remaining types. The second part makes each registered class id
// once and checks its description.
TEST_F(RelQuantScPairingTest, SetUpTypesTheirDetailsAndTheClassIds) {
    auto* setup = ObjectOf<TRqSCSetup>(Make("RelQuantSetupInfo"));
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->GetSetupType(), stNone);
    EXPECT_FALSE(setup->GetAutoPair());
    EXPECT_FALSE(setup->GetDetails());
    setup->SetAutoPair(true);
    EXPECT_TRUE(setup->GetAutoPair());
    // Setting a type creates its details at once. Changing the type replaces them, so a details
    // object fetched before belongs to the old type.
    setup->SetSetupType(stExtRef);
    Intf<IExtRefSetupDetails> ext = Rtl::Supports<IExtRefSetupDetails>(setup->GetDetails());
    ASSERT_TRUE(ext);
    setup->SetSetupType(stExtRef);
    // Setting the same type again must not make new details, or the values entered there would be
    // lost.
    EXPECT_EQ(setup->GetDetails().get(), static_cast<ISetupDetails*>(ext.get())) << "the same type keeps its details";
    ext->SetProgramNo(3);
    ext->SetSubset(SideSubset.get());
    EXPECT_EQ(ext->GetProgramNo(), 3);
    EXPECT_FALSE(ext->GetExperiment());
    setup->SetSetupType(stCCOn);
    Intf<ICCSetupDetails> cc = Rtl::Supports<ICCSetupDetails>(setup->GetDetails());
    ASSERT_TRUE(cc);
    EXPECT_FALSE(Rtl::Supports<IExtRefSetupDetails>(setup->GetDetails()));
    EXPECT_FALSE(cc->GetCC());
    EXPECT_FALSE(cc->GetCCIsExternal());
    cc->SetCCIsExternal(true);
    cc->SetCC(Make("RelQuantSample").get());
    EXPECT_TRUE(cc->GetCCIsExternal());
    EXPECT_TRUE(cc->GetCC());
    // stExtRef stands between the two other types, so details are seen to come and to go again.
    for (TCCRefSetupType type : {stRefInRun, stExtRef, stNone}) {
        setup->SetSetupType(type);
        EXPECT_EQ(static_cast<bool>(setup->GetDetails()), type == stExtRef) << static_cast<int>(type);
    }
    // Every class id of the unit makes its class and names its description.
    const std::pair<const char*, const char*> ids[] = {
        {"RelQuantSetupInfo", "Rel Quant Setup"},
        {"RelQuantResultSet", "Relative Quantification Result Set"},
        {"RelQuantSampleList", "Relative Quantification Sample List"},
        {"RelQuantSample", "RelQuantSample"},
        {"RelQuantStandard", "Relative Quantification Standard"},
        {"RelQuantResultDisplay", "Relative Quantification Result Set for Display"},
        {"TRQScGroupData", "Relative Quantification Single Color Group Data"},
        {"ScSampleSettings", "Relative Quantification Single Color Sample Settings"},
        {"ScGroupSettings", "Relative Quantification Single Color Group Settings"},
    };
    // An id that is missing from the registration gives no object, and the assertion stops there
    // with the id in its message.
    for (const auto& [id, description] : ids) {
        Intf<IEMRoot> made = Make(id);
        ASSERT_TRUE(made) << id;
        ASSERT_TRUE(made->GetObjectClass()) << id;
        EXPECT_EQ(made->GetObjectClass()->GetDescription(), description) << id;
        EXPECT_EQ(made->GetObjectClass()->GetCategory(), "Other") << id;
    }
}

} // namespace RelQuantTransferTests

namespace RelQuantTransferTests {

namespace {

// A group that ends its calculation in the state the test sets, counting its calculations.
class TAnalysisGroup : public TRQGroup {
    // Stands in for a real group within an analysis. It has no pairings to calculate, so its
    // result depends only on the state the test has chosen.
    TN_CLASS(TAnalysisGroup, TRQGroup)
public:
    // The state in which Calculate shall leave the group. The analysis has to derive its own state
    // from those of its groups.
    TEMCalculationState Ends = csCalculated;
    int Calculations = 0;
    bool CanChangeCorrectionFactor() override { return true; }
    bool IsValidPolicy(IRQGroup*) override { return true; }
    void Calculate() override {
        ++Calculations;
        // The state "not calculated" is reached by invalidating the group and not by setting it.
        // The base calculation is skipped in that case.
        if (Ends == csNotCalculated) return InvalidateCalculation();
        TRQGroup::Calculate();
        // The base calculation runs first and ends with csCalculated. Only then is the wanted
        // state put over it, so that the normal course of a calculation is kept.
        if (Ends != csCalculated) SetCalculationState(Ends);
    }

protected:
    TRQPairingState CpState(IRQPairing*) override { return psPositive; }
    Intf<IRQResultDisplayList> CreateDisplayResultList() override {
        return Rtl::As<IRQResultDisplayList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRQDisplayResultList::StaticClass(), nullptr, ""));
    }
    Intf<IRQPairing> CreatePairing(const std::string&) override { return nullptr; }
};
// Makes the class known by its name. An analysis that is read from a stream needs that to create
// the groups stored in it.
const Rtl::TClassRegistrar RegisterAnalysisGroup(TAnalysisGroup::StaticClass());

class TTestAnalysis : public TEMRelQuantAnalysis {
    // The real analysis with two protected steps made reachable. Only the creation of groups is
    // replaced, because the base class leaves it to its subclasses.
    TN_CLASS(TTestAnalysis, TEMRelQuantAnalysis)
public:
    using TEMRelQuantAnalysis::DoCalculate;
    using TEMRelQuantAnalysis::DoPrepare;
    Intf<IRQGroup> CreateGroup(const std::string& name) override {
        // The analysis becomes the owner of the new group, which ties the group to it from the
        // start.
        return Rtl::As<IRQGroup>(intDUDuvModelSvc::ExpModel()->CreateObject(&TAnalysisGroup::StaticClass(), AsEMRoot(), name));
    }
};
const Rtl::TClassRegistrar RegisterTestAnalysis(TTestAnalysis::StaticClass());

} // namespace

class RelQuantAnalysisTest : public RelQuantExpCopyTest {
protected:
    // An analysis read inside an experiment keeps it uncounted, as the experiment holding it would: the later
    // objects go first.
    void TearDown() override {
        while (!Keep.empty()) Keep.pop_back();
        RelQuantExpCopyTest::TearDown();
    }
    // Made by the registered class name, without copies or groups, which is the state of an
    // analysis that was never set up.
    TTestAnalysis* NewAnalysis() { return ObjectOf<TTestAnalysis>(Make(TTestAnalysis::StaticClass().ClassName().data())); }
    // An empty plate experiment of that identifier.
    Intf<IEMRoot> PlateOf(const std::string& uid) {
        Intf<IEMRoot> root = Plate({40}, 0);
        Rtl::As<IEMPersistent>(root)->SetUID(uid);
        return root;
    }
    // An analysis holding copies of empty plate experiments and the given number of groups.
    TTestAnalysis* Analysis(std::int32_t groups, std::int32_t copies = 1) {
        Intf<IEMRoot> root = Service->CreateObject(&TTestAnalysis::StaticClass(), nullptr, "");
        Keep.push_back(root);
        auto* a = ObjectOf<TTestAnalysis>(root);
        // The copies come first, since a group can be added only to an analysis that has an
        // experiment. The identifiers are EXP-0, EXP-1 and so on.
        for (std::int32_t i = 0; i < copies; ++i) a->CopyExperiment(Rtl::As<IEMExperiment>(PlateOf("EXP-" + std::to_string(i))).get());
        for (std::int32_t i = 0; i < groups; ++i) a->AddNewGroup(true);
        return a;
    }
    static TAnalysisGroup* GroupOf(TTestAnalysis* a, std::int32_t i) {
        return dynamic_cast<TAnalysisGroup*>(Rtl::As<IEMRoot>(a->GetGroup(i))->GetObject());
    }
    static std::string Versioned(std::string xml, int version) {
        // Includes the class name, so that the version of the analysis is changed and not that of
        // a group or a copy further inside the text. The search also pins the current version to
        // 7.
        const std::string from = "class=\"TTestAnalysis\" version=\"7\"";
        const std::size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            xml.replace(at, from.size(), "class=\"TTestAnalysis\" version=\"" + std::to_string(version) + "\"");
        return xml;
    }
    // Puts a value into the stream that no setter would give. The older versions can thus be read
    // from one and the same text, and it can be seen which keys a version takes notice of.
    static void Set(std::string& xml, const std::string& key, const std::string& value) {
        const std::string open = "<prop name=\"" + key + "\">";
        std::size_t at = xml.find(open);
        if (at == std::string::npos) { // an empty text is not written
            at = xml.find("<prop name=\"NextGroupNumber\">");
            ASSERT_NE(at, std::string::npos);
            // Inserts an empty property before the group number. The position still points to it
            // afterwards, so the code below fills it in the same way as one that was there from
            // the beginning.
            xml.insert(at, open + "</prop>");
        }
        const std::size_t end = xml.find("</prop>", at);
        xml.replace(at + open.size(), end - at - open.size(), value);
    }
    // Without a context the stream is read on its own; with an experiment it is read as that
    // experiment's analysis. Several checks depend on this difference.
    TTestAnalysis* ReadInto(const std::string& xml, Rtl::TObject* context = nullptr) {
        Intf<IEMRoot> root = Service->CreateObject(&TTestAnalysis::StaticClass(), nullptr, "");
        Keep.push_back(root);
        uZDXML::XMLStringToObject(xml, root.get(), context, true, false, true);
        return ObjectOf<TTestAnalysis>(root);
    }
};

// One text is read as version 1 to 7. The keys are the same each time, so what is missing in the
// result is what that version does not read.
TEST_F(RelQuantAnalysisTest, StoredVersionsOneToSevenAndNeverSetUp) {
    TTestAnalysis* a = Analysis(2);
    a->SetSelectedProgram(0);
    std::string xml = Xml(a->AsEMRoot());
    Set(xml, "SubsetName", "Plate");
    Set(xml, "DefaultProgNo", "2");
    Set(xml, "NextGroupNumber", "9");
    Set(xml, "ChangeCC", "1");
    // Read twice, once for the number of the failure and once for its text.
    EXPECT_EQ(ErrorNoOf([&] { ReadInto(Versioned(xml, 1)); }), 7190);
    try {
        ReadInto(Versioned(xml, 1));
    } catch (const AnalysisModel::EBaseAnalysis& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read a RelQuant analysis older than version 2.");
    }
    // The groups appear from version 5 on, and the default subset and program in version 7 only.
    // Before that the subset is empty and the program is -1, although the text holds "Plate" and
    // 2.
    struct Case {
        int Version;
        std::int32_t Groups;
        const char* Subset;
        std::int32_t Program;
    } cases[] = {{2, 0, "", -1}, {4, 0, "", -1}, {5, 2, "", -1}, {6, 2, "", -1}, {7, 2, "Plate", 2}};
    for (const Case& c : cases) {
        TTestAnalysis* back = ReadInto(Versioned(xml, c.Version));
        EXPECT_EQ(Rtl::As<IEMList>(back->GetExperimentList())->GetCount(), 1) << c.Version;
        EXPECT_EQ(back->GetGroupCount(), c.Groups) << c.Version;
        EXPECT_EQ(back->GetDefaultSubsetName(), c.Subset) << c.Version;
        EXPECT_EQ(back->GetSelectedProgram(), c.Program) << c.Version;
        EXPECT_EQ(back->GetNextGroupNumber(), 9) << c.Version;
        EXPECT_TRUE(back->GetAllowCCChange()) << c.Version;
        // Preparing succeeds only for version 7, the one version here that brings a default subset
        // and program with it.
        EXPECT_EQ(back->DoPrepare(), c.Version == 7) << c.Version;
    }
    // Never set up: Initialize fails, and so does an analysis without copies read inside an experiment; the same
    // stream read as a template's contents is accepted.
    EXPECT_EQ(ErrorNoOf([&] { NewAnalysis()->Initialize(nullptr); }), 7189);
    // An analysis without copies can be written without complaint. Whether reading it fails
    // depends on where it is read: inside an experiment it must have one, on its own it need not.
    std::string empty = Xml(NewAnalysis()->AsEMRoot());
    Intf<IEMRoot> plate = Plate({40}, 0);
    EXPECT_EQ(ErrorNoOf([&] { ReadInto(empty, plate->GetObject()); }), 7189);
    EXPECT_EQ(ErrorNoOf([&] { ReadInto(empty); }), 0);
    Intf<IQblObjectFiler> filer = uZDXML::CreateXMLFiler(false, true, false, true, TEMRelQuantAnalysis::TemplateOption | qsoNamedProperties);
    TTestAnalysis* asTemplate = NewAnalysis();
    // The same text and the same experiment as in the failing case. Only the template option of
    // the filer differs, and it lets the analysis pass without a copy.
    EXPECT_EQ(ErrorNoOf([&] {
                  filer->LoadFromString(empty, Rtl::As<IQblStreamable>(Intf<IEMRoot>(asTemplate->AsEMRoot())).get(), plate->GetObject());
              }),
              0);
    EXPECT_EQ(AssertionOf([&] { NewAnalysis()->AddNewGroup(false); }), "Cannot create a new group, Analysis is not setup correctly");
    // The base class itself, which can be made but not used: creating a group is left to the
    // subclass and asserts here.
    auto* bare = ObjectOf<TEMRelQuantAnalysis>(Make(TEMRelQuantAnalysis::StaticClass().ClassName().data()));
    EXPECT_EQ(AssertionOf([&] { bare->CreateGroup("g"); }), "TEMRelQuantAnalysis must override CreateGroup");
}

// An analysis keeps one copy for each state of an experiment. The test follows the list while
// copies are reused, renewed, used and finally cleared up by saving.
TEST_F(RelQuantAnalysisTest, ACopyPerExperimentAndUnusedCopiesDroppedOnSave) {
    TTestAnalysis* a = Analysis(0, 0);
    Intf<IEMRoot> first = PlateOf("EXP-1"), second = PlateOf("EXP-2"), third = PlateOf("EXP-3");
    Intf<IRQExp> copy0 = a->CopyExperiment(Rtl::As<IEMExperiment>(first).get());
    ASSERT_TRUE(copy0);
    EXPECT_EQ(a->CopyExperiment(Rtl::As<IEMExperiment>(first).get()).get(), copy0.get()) << "recent enough: reused";
    Intf<IRQExp> copy1 = a->CopyExperiment(Rtl::As<IEMExperiment>(second).get());
    Intf<IRQExp> copy2 = a->CopyExperiment(Rtl::As<IEMExperiment>(third).get());
    EXPECT_NE(copy1.get(), copy0.get());
    EXPECT_EQ(copy2->GetIndex(), 2);
    // A run modified after its copy was made gets a new copy at the end.
    Rtl::As<IEMPersistent>(Intf<IEMRoot>(PlateRunKit::RunOf(second.get())->AsEMRoot()))->SetLastModified(copy1->GetLastModified() + 1);
    Intf<IRQExp> renewed = a->CopyExperiment(Rtl::As<IEMExperiment>(second).get());
    // The run is now newer by 1 than the copy made of it, so the old copy does not hold its data
    // any more. It is not replaced, as groups may still use it; the list grows to four instead.
    EXPECT_NE(renewed.get(), copy1.get());
    EXPECT_EQ(Rtl::As<IEMList>(a->GetExperimentList())->GetCount(), 4);
    const std::string uid = renewed->GetOriginalUID();
    EXPECT_EQ(a->GetRQExp(uid, renewed->GetLastModified()).get(), renewed.get());
    // The earlier copy remains reachable by its own date, which is how a stored group finds the
    // data it was calculated from.
    EXPECT_EQ(a->GetRQExp(uid, copy1->GetLastModified()).get(), copy1.get());
    EXPECT_EQ(a->GetRQExp(uid, 0).get(), copy1.get()) << "at any date: the first copy";
    EXPECT_FALSE(a->GetRQExp("none", 0));
    // Saving keeps copy 0 and the used ones, renumbered.
    copy2->UseExperiment();
    // Saving changes the analysis itself and not only the text. The second copy and its renewed
    // version are used by nobody and leave the list, while copy 0 stays although it is unused too.
    const std::string xml = Xml(a->AsEMRoot());
    ASSERT_EQ(Rtl::As<IEMList>(a->GetExperimentList())->GetCount(), 2);
    EXPECT_EQ(a->GetRQExp(0).get(), copy0.get());
    EXPECT_EQ(a->GetRQExp(1).get(), copy2.get());
    // It was number 2 and moves up to 1 because the unused copy before it is gone. Index and place
    // in the list have to agree, as older streams name a copy by its index.
    EXPECT_EQ(copy2->GetIndex(), 1);
    // Read inside its experiment, the analysis reuses copy 0 for that experiment.
    TTestAnalysis* inside = ReadInto(xml, first->GetObject());
    EXPECT_EQ(inside->GetContainingExperiment().get(), Rtl::As<IEMExperiment>(first).get());
    EXPECT_EQ(inside->GetTarget().get(), static_cast<Rtl::IInterface*>(Rtl::As<IEMExperiment>(first).get()));
    EXPECT_EQ(inside->GetContainingExperimentUID(), Rtl::As<IEMPersistent>(first)->GetUID());
    const std::int32_t count = Rtl::As<IEMList>(inside->GetExperimentList())->GetCount();
    // Copy 0 stands for the experiment that contains the analysis. Asking for a copy of that
    // experiment gives it back and the list does not grow.
    EXPECT_EQ(inside->CopyExperiment(Rtl::As<IEMExperiment>(first).get()).get(), inside->GetRQExp(0).get());
    EXPECT_EQ(Rtl::As<IEMList>(inside->GetExperimentList())->GetCount(), count);
}

// Until version 6 the facts of the run did not count as reliable in the stream: read inside an
// experiment, copy 0 takes them from the run. From version 7 on the stored ones are kept. Both are
// tried with the same text.
TEST_F(RelQuantAnalysisTest, OlderVersionsTakeTheRunFactsIntoCopyZero) {
    TTestAnalysis* a = Analysis(0);
    Intf<IRQExpImpl> copy = Rtl::As<IRQExpImpl>(a->GetRQExp(0));
    // Values that differ from those of every plate run here, so it is plain to see which source
    // was used.
    copy->SetInstrumentID("OLD");
    copy->SetTechnician("Bob");
    copy->SetLotNo("L-1");
    const std::string xml = Xml(a->AsEMRoot());
    Intf<IEMRoot> plate = Plate({40}, 0);
    TTestAnalysis* six = ReadInto(Versioned(xml, 6), plate->GetObject());
    EXPECT_EQ(six->GetRQExp(0)->GetInstrumentID(), "VKT-12");
    EXPECT_EQ(six->GetRQExp(0)->GetTechnician(), "Ada");
    EXPECT_EQ(six->GetRQExp(0)->GetInstrumentCalibrationDate(), 45000.25);
    // Instrument and technician are the stored ones although the same plate is passed as the
    // context as before.
    TTestAnalysis* seven = ReadInto(xml, plate->GetObject());
    EXPECT_EQ(seven->GetRQExp(0)->GetInstrumentID(), "OLD");
    EXPECT_EQ(seven->GetRQExp(0)->GetTechnician(), "Bob");
    EXPECT_EQ(seven->GetRQExp(0)->GetLotNo(), "L-1");
}

// First the state of an analysis is derived from two groups, then come the numbers for new groups,
// the selected program with its announcements, and the policy.
TEST_F(RelQuantAnalysisTest, CalculationStatesOfTheGroupsAndGroupNumbers) {
    // An error or an abort in one group becomes the state of the whole, whichever place the group
    // has. A group that ends uncalculated leaves the analysis uncalculated too.
    struct Case {
        std::vector<TEMCalculationState> Groups;
        TEMCalculationState Expected;
    } cases[] = {{{csCalculated, csCalculated}, csCalculated},
                 {{csError, csCalculated}, csError},
                 {{csCalculated, csAborted}, csAborted},
                 {{csNotCalculated, csCalculated}, csNotCalculated}};
    for (const Case& c : cases) {
        TTestAnalysis* a = Analysis(static_cast<std::int32_t>(c.Groups.size()));
        // The framework invalidates only a calculated analysis.
        a->SetCalculatedForTest();
        // Set after the groups were added and before the analysis calculates, since each group
        // reads its wanted state in its own Calculate.
        for (std::size_t i = 0; i < c.Groups.size(); ++i) GroupOf(a, static_cast<std::int32_t>(i))->Ends = c.Groups[i];
        a->DoCalculate();
        EXPECT_EQ(a->GetCalculationState(), c.Expected) << int(c.Groups[0]) << int(c.Groups[1]);
        // Each group is calculated once, also the one that comes after a failed group. An error
        // does not stop the others.
        for (std::size_t i = 0; i < c.Groups.size(); ++i) EXPECT_EQ(GroupOf(a, static_cast<std::int32_t>(i))->Calculations, 1);
    }
    // Group numbers: "Group 1" and "Group 3" keep 3; "Group 1" and "Group 2" take it; three groups never change it.
    TTestAnalysis* a = Analysis(2);
    EXPECT_EQ(a->GetNextGroupNumber(), 3);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(a->GetGroup(1))->GetName(), "Group 2");
    a->SetNextGroupNumber(5);
    EXPECT_EQ(a->GetNextGroupNumber(), 5);
    Rtl::As<IEMNamedObject>(a->GetGroup(1))->SetName("Group 3");
    a->SetNextGroupNumber(3);
    // The number 3 belongs to "Group 3" at this point, so the request is ignored and 5 remains.
    EXPECT_EQ(a->GetNextGroupNumber(), 5);
    Rtl::As<IEMNamedObject>(a->GetGroup(1))->SetName("Group 2");
    a->SetNextGroupNumber(3);
    // With the second group named "Group 2" again, 3 is free and the same request is accepted.
    EXPECT_EQ(a->GetNextGroupNumber(), 3);
    a->AddNewGroup(true);
    a->SetNextGroupNumber(3);
    a->SetNextGroupNumber(2);
    // The third group took the number 3 and the counter went on to 4. Neither 3 nor 2 is accepted
    // with three groups present.
    EXPECT_EQ(a->GetNextGroupNumber(), 4);
    EXPECT_EQ(a->IndexOfGroup(a->GetGroup(2).get()), 2);
    a->DeleteGroup(2);
    EXPECT_EQ(a->GetGroupCount(), 2);
    // The program: the same value reports nothing; another reaches the handlers and the information event.
    TAnnounced seen;
    a->AddModifiedHandler(seen.Handler());
    int informed = 0;
    a->SetOnInformationChanged([&](Rtl::TObject* sender) { informed += sender == a; });
    // -1 is the value the analysis already has, so no handler is called. The next value is a real
    // change and reaches both the handler and the event once.
    a->SetSelectedProgram(-1);
    EXPECT_TRUE(seen.Names.empty());
    a->SetSelectedProgram(1);
    EXPECT_EQ(seen.Names, std::vector<std::string>{"ProgNo"});
    EXPECT_EQ(informed, 1);
    a->RemoveModifiedHandler(seen.Handler());
    // Policies: as many groups, each valid.
    EXPECT_TRUE(a->IsValidPolicy(static_cast<IEMRelQuantAnalysis*>(Analysis(2))));
    // One group against two cannot be compared, and a missing analysis cannot either. Both give
    // false.
    EXPECT_FALSE(a->IsValidPolicy(static_cast<IEMRelQuantAnalysis*>(Analysis(1))));
    EXPECT_FALSE(a->IsValidPolicy(nullptr));
}

} // namespace RelQuantTransferTests

namespace RelQuantTransferTests {

// ---- Single-colour groups

class RelQuantScGroupTest : public RelQuantScPairingTest {
protected:
    // A group whose target side reads the first channel and reference side the second of a copy with these records.
    TRQSCGroup* ScGroup(const std::vector<TRecord>& records) {
        // Fills a real group, whose two sides exist from the start, by importing the same copy
        // into both. The reference numerator is moved after the import, which would have set it to
        // the default channel again.
        TRQExp* copy = SideCopy(records);
        auto* g = ObjectOf<TRQSCGroup>(Make("RelativeQuantificationGroup"));
        OlderSide(g->GetTargetData())->ImportExperiment(copy, SideSubset.get());
        OlderSide(g->GetReferenceData())->ImportExperiment(copy, SideSubset.get());
        g->GetReferenceData()->GetChannelRatio()->SetNumeratorIndex(1);
        return g;
    }
    // The list is fetched anew at each call, so the count is the current one after
    // AutoCreatePairings.
    static std::int32_t PairingCount(TRQSCGroup* g) { return Rtl::As<IEMList>(g->GetPairings())->GetCount(); }
    static Intf<IRQSCPairing> ScPairing(TRQSCGroup* g, std::int32_t i) {
        return Rtl::Supports<IRQSCPairing>(Rtl::As<IEMList>(g->GetPairings())->GetItems(i));
    }
    static Intf<IRQSample> SampleAt(const Intf<IRQSCGroupData>& side, std::int32_t position) {
        Intf<IRQSampleList> list = OlderSide(side)->GetSampleList();
        return list->GetSample(list->IndexOfPosition(position));
    }
    // Pair-type codes in their order, repeats kept.
    static Intf<IIntegerList> Codes(std::initializer_list<std::int32_t> codes) {
        // An integer list sorts itself and drops repeats by default, which would destroy a layout.
        // Both are switched off before the codes go in.
        Intf<IIntegerList> list(static_cast<IIntegerList*>(Rtl::New<TIntegerList>()));
        list->SetSorted(false);
        Rtl::As<IQblDataList>(list)->SetDuplicates(Rtl::dupAccept);
        for (std::int32_t c : codes) list->AddInteger(c);
        return list;
    }
};

// Pairings are made either by the arrangement of the samples or by matching values when the
// samples have them. The first four lines test the comparison of arrangements alone, the rest
// tests whole groups.
TEST_F(RelQuantScGroupTest, AutomaticPairingByLayoutAndByMatchingValue) {
    // Codes 3 and 0 stand for samples that are no unknowns of the side and are skipped. {3, 1, 2,
    // 1, 3} becomes {1, 2, 1} and matches; {0, 0, 1, 1} and {1, 1, 0} both become {1, 1}.
    EXPECT_TRUE(TRQSCGroup::LayoutsMatch(Codes({3, 1, 2, 1, 3}).get(), Codes({1, 2, 1}).get()));
    EXPECT_TRUE(TRQSCGroup::LayoutsMatch(Codes({0, 0, 1, 1}).get(), Codes({1, 1, 0}).get()));
    // Here the lengths differ after skipping, and in the next line the second code does. A
    // replicate (2) does not match an unknown (1).
    EXPECT_FALSE(TRQSCGroup::LayoutsMatch(Codes({1, 2}).get(), Codes({1, 2, 1}).get()));
    EXPECT_FALSE(TRQSCGroup::LayoutsMatch(Codes({1, 2}).get(), Codes({1, 1}).get()));
    // One reference unknown against three target unknowns: three pairings with it; one target calibrator and two
    // reference calibrators give no calibrators.
    TRQSCGroup* g = ScGroup({{rtTargetUnknown, rtInvalid}, {rtTargetUnknown, rtInvalid}, {rtTargetUnknown, rtInvalid},
                             {rtInvalid, rtReferenceUnknown}, {rtTargetCalibrator, rtInvalid},
                             {rtInvalid, rtReferenceCalibrator}, {rtInvalid, rtReferenceCalibrator}});
    g->AutoCreatePairings();
    ASSERT_EQ(PairingCount(g), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ValuesOf(ScPairing(g, i)->GetTargets()), std::vector<std::int32_t>{i});
        EXPECT_EQ(ValuesOf(ScPairing(g, i)->GetReferences()), std::vector<std::int32_t>{3});
        // One target calibrator against two reference calibrators leaves open which belong
        // together, so no pairing gets any. The pairings themselves are made all the same.
        EXPECT_TRUE(ValuesOf(ScPairing(g, i)->GetCalibratorTargets()).empty());
        EXPECT_TRUE(ValuesOf(ScPairing(g, i)->GetCalibratorReferences()).empty());
    }
    // Equal layouts with equal counts pair by index, each with the one calibrator of each side.
    TRQSCGroup* equal = ScGroup({{rtTargetUnknown, rtInvalid}, {rtTargetUnknown, rtInvalid}, {rtTargetCalibrator, rtInvalid},
                                 {rtInvalid, rtReferenceUnknown}, {rtInvalid, rtReferenceUnknown},
                                 {rtInvalid, rtReferenceCalibrator}});
    equal->AutoCreatePairings();
    ASSERT_EQ(PairingCount(equal), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(ValuesOf(ScPairing(equal, i)->GetTargets()), std::vector<std::int32_t>{i});
        // The first target goes with position 3 and the second with position 4: it is the order on
        // each side that counts, not the position on the plate.
        EXPECT_EQ(ValuesOf(ScPairing(equal, i)->GetReferences()), std::vector<std::int32_t>{3 + i});
        EXPECT_EQ(ValuesOf(ScPairing(equal, i)->GetCalibratorTargets()), std::vector<std::int32_t>{2});
        EXPECT_EQ(ValuesOf(ScPairing(equal, i)->GetCalibratorReferences()), std::vector<std::int32_t>{5});
    }
    // Two unknowns of each side in different layouts: none.
    TRQSCGroup* none = ScGroup({{rtTargetUnknown, rtInvalid}, {rtInvalid, rtReferenceUnknown}, {rtTargetUnknown, rtInvalid},
                                {rtInvalid, rtReferenceUnknown}, {rtInvalid, rtReferenceUnknown}});
    // Two target unknowns stand against three reference unknowns. The arrangements differ and
    // neither side has a single sample that could serve for the other, so nothing is paired.
    none->AutoCreatePairings();
    EXPECT_EQ(PairingCount(none), 0);
    // By matching value: a value without a reference counterpart makes nothing, one seen twice in any case makes
    // one pairing, and a calibrator on one side only makes none.
    TRQSCGroup* m = ScGroup({{rtTargetUnknown, rtInvalid}, {rtTargetUnknown, rtInvalid}, {rtTargetUnknown, rtInvalid},
                             {rtInvalid, rtReferenceUnknown}, {rtTargetCalibrator, rtInvalid},
                             {rtInvalid, rtReferenceUnknown}});
    SampleAt(m->GetTargetData(), 0)->SetMatchingValue("Liver");
    // The same word in capitals. Values are compared without regard to case, so this makes no
    // second pairing.
    SampleAt(m->GetTargetData(), 1)->SetMatchingValue("LIVER");
    SampleAt(m->GetTargetData(), 2)->SetMatchingValue("Kidney");
    SampleAt(m->GetReferenceData(), 3)->SetMatchingValue("Liver");
    SampleAt(m->GetTargetData(), 4)->SetMatchingValue("Heart");
    // "Heart" is found on both sides, but as a calibrator on one and as an unknown on the other.
    // Only an unknown with an unknown makes a pairing.
    SampleAt(m->GetReferenceData(), 5)->SetMatchingValue("Heart");
    m->AutoCreatePairings();
    ASSERT_EQ(PairingCount(m), 1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Rtl::As<IEMList>(m->GetPairings())->GetItems(0))->GetName(), "Liver");
    EXPECT_EQ(ValuesOf(ScPairing(m, 0)->GetReferences()), std::vector<std::int32_t>{3});
    EXPECT_EQ(ValuesOf(ScPairing(m, 0)->GetTargets())[0], 0);
}

// Moves one group with a single pairing through its states by changing one crossing point or one
// standard at a time, and puts back each change before the next check.
TEST_F(RelQuantScGroupTest, CpStateStatusCalibratorsAndReport) {
    // Target unknown 0, target calibrator 1 (Cp range 20 to 30), reference unknown 2, reference calibrator 3.
    TRQSCGroup* g = ScGroup({{rtTargetUnknown, rtInvalid}, {rtTargetCalibrator, rtInvalid, 20, 30},
                             {rtInvalid, rtReferenceUnknown}, {rtInvalid, rtReferenceCalibrator, 20, 30}});
    g->AutoCreatePairings();
    ASSERT_EQ(PairingCount(g), 1);
    Intf<IRQPairing> pairing = Rtl::Supports<IRQPairing>(ScPairing(g, 0));
    TRQScGroupData* target = OlderSide(g->GetTargetData());
    TRQScGroupData* reference = OlderSide(g->GetReferenceData());
    OlderResult(target, 0, pdcPositive, 22);
    OlderResult(target, 1, pdcPositive, 25);
    OlderResult(reference, 2, pdcPositive, 18);
    OlderResult(reference, 3, pdcPositive, 29);
    // Each side has exactly one calibrator, which the group reports as csOne.
    EXPECT_EQ(g->GetCalibratorState(), csOne);
    // Efficiency standards on both sides: positive; a pairing of another kind: invalid.
    EXPECT_EQ(g->CpState(pairing.get()), psPositive);
    EXPECT_EQ(g->CpState(nullptr), psInvalid);
    // A target curve without standards has an empty Cp range: the calibrator median (25) lies outside it.
    Rtl::As<IRQStandard>(g->GetTargetStandard())->SetStandardType(rstCurve);
    ASSERT_TRUE(g->GetTargetStandard()->GetStdCurve());
    // A curve without standards has its lowest value above its highest. No crossing point fits
    // between them, so the calibrator counts as outside.
    ASSERT_GT(g->GetTargetStandard()->GetStdCurve()->GetMinCp(), g->GetTargetStandard()->GetStdCurve()->GetMaxCp());
    EXPECT_EQ(g->CpState(pairing.get()), psCalibratorIndeterminate);
    Rtl::As<IRQStandard>(g->GetTargetStandard())->SetStandardType(rstEfficiency);
    // Calibrators inside their Cp range are valid; one outside is not.
    EXPECT_TRUE(g->PairingCalibratorValid(pairing.get()));
    // The range of this calibrator is 20 to 30, so 30.5 lies outside and the pairing's calibrator
    // is no longer valid.
    OlderResult(reference, 3, pdcPositive, 30.5);
    EXPECT_FALSE(g->PairingCalibratorValid(pairing.get()));
    OlderResult(reference, 3, pdcPositive, 29);
    try {
        g->PairingCalibratorValid(nullptr);
        // Reached only if the call does not throw. Without it the test would pass when the failure
        // fails to appear.
        ADD_FAILURE() << "no 7146";
    } catch (const ERelQuantException& e) {
        EXPECT_EQ(e.ErrorNo(), 7146u);
        EXPECT_EQ(std::string(e.what()),
                  "Passed an object to TRQSCGroup.IsCalibratorValid that does not support the IRQScPairing interface.");
    }
    // The status: none before the calculation, valid after, an invalid standard after that.
    EXPECT_EQ(g->DetermineGroupStatus(), gsNone);
    g->SetCalculatedForTest();
    EXPECT_EQ(g->DetermineGroupStatus(), gsValid);
    g->GetReferenceStandard();
    // A side without a standard spoils the status although the calculation itself is done. The
    // group then no longer counts as valid.
    Rtl::As<IRQStandard>(g->GetReferenceStandard())->SetStandardType(rstNone);
    EXPECT_EQ(g->DetermineGroupStatus(), gsInvalidStandard);
    EXPECT_FALSE(g->GetIsValid());
    Rtl::As<IRQStandard>(g->GetReferenceStandard())->SetStandardType(rstCOF);
    // With a COF standard on one side the correction factor is fixed. It can be changed again once
    // both sides use an efficiency.
    EXPECT_FALSE(g->CanChangeCorrectionFactor());
    Rtl::As<IRQStandard>(g->GetReferenceStandard())->SetStandardType(rstEfficiency);
    EXPECT_TRUE(g->CanChangeCorrectionFactor());
    // The report takes a pairing whose samples are in the report subset; a pairing without targets never.
    EXPECT_FALSE(g->UsePairingForReport(pairing.get()));
    // Until a report subset is chosen no pairing is reported. This subset holds the four samples
    // of the group, so the pairing is in.
    g->SetReportSubset(SideSubset.get());
    EXPECT_TRUE(g->UsePairingForReport(pairing.get()));
    auto* bare = ObjectOf<TRQSCPairing>(Make("RelQuantResultSet"));
    bare->Initialize(static_cast<IRQGroup*>(g));
    EXPECT_FALSE(g->UsePairingForReport(bare));
    // Template positions: of another kind, and the nil list.
    Rtl::TStringList why;
    EXPECT_TRUE(g->PairingPositionsValid(pairing.get(), &why, nullptr));
    EXPECT_FALSE(g->PairingPositionsValid(nullptr, &why, nullptr));
    // The reason is the last line, because reasons are added to those already in the list.
    EXPECT_EQ(why.Strings(why.Count() - 1), "Pairing is not valid");
    EXPECT_EQ(AssertionOf([&] { g->PairingPositionsValid(pairing.get(), nullptr, nullptr); }), "Can't pass a nil aWhyNot");
}

// The text shown for a group is put together from its program, its compensation and the origin of
// the reference. The second half deals with the stored form, in which the keys of the two sides
// are exchanged.
TEST_F(RelQuantScGroupTest, InformationTextAndTheReversedKeys) {
    TRQSCGroup* g = ScGroup({{rtTargetUnknown, rtInvalid}, {rtInvalid, rtReferenceUnknown}});
    EXPECT_FALSE(g->SampleExperimentsDifferent());
    TRQScGroupData* target = OlderSide(g->GetTargetData());
    const std::string program = "Program: " + target->GetProgramDescriptions(target->GetSelectedProgramNumber());
    ASSERT_TRUE(target->GetCCEnabled());
    EXPECT_EQ(g->GetInformation(), program + ", Color compensation: " + target->GetCC()->GetDisplayName() +
                                       ", Reference Experiment: In run");
    g->SelectCC(nullptr);
    // The compensation was removed for the group as a whole, and the text says "Off" where the
    // name was. The rest of it does not change.
    EXPECT_EQ(g->GetInformation(), program + ", Color compensation: Off, Reference Experiment: In run");
    EXPECT_EQ(g->GetReferenceExperimentDescription(), "Reference Experiment: In run");
    EXPECT_TRUE(Rtl::Supports<IRQScGroupSettings>(g->GetSettings()));
    // Each side is stored under the other's key and read back into its own side.
    const std::string xml = Xml(g->AsEMRoot());
    // The names of the two variables say what is stored there, not what the key is called: the
    // target side lies under the key of the reference and the other way round. Existing streams
    // depend on this, so the keys must not be put right.
    const std::size_t targetKey = xml.find("name=\"RQReferenceGroupData\""), referenceKey = xml.find("name=\"RQTargetGroupData\"");
    ASSERT_NE(targetKey, std::string::npos);
    ASSERT_NE(referenceKey, std::string::npos);
    EXPECT_LT(referenceKey, targetKey) << "the reference side is written first";
    const std::string typeKey = "<prop name=\"RQGroupDataGroupType\">";
    // The first group type after a key belongs to the side stored under that key. Comparing it
    // with the enumeration shows which side it is, whatever the key says.
    const std::size_t firstType = xml.find(typeKey, referenceKey);
    ASSERT_NE(firstType, std::string::npos) << xml.substr(referenceKey, 2000);
    EXPECT_EQ(xml.substr(firstType + typeKey.size(), 1), std::to_string(gtReference));
    const std::size_t secondType = xml.find(typeKey, targetKey);
    ASSERT_NE(secondType, std::string::npos);
    EXPECT_EQ(xml.substr(secondType + typeKey.size(), 1), std::to_string(gtTarget));
    // Stream the group's template and read it into a fresh group: each side gets its own samples back.
    Intf<IQblObjectFiler> filer = uZDXML::CreateXMLFiler(false, true, false, true, TRQGroup::TemplateOption | qsoNamedProperties);
    std::string plate;
    ASSERT_TRUE(filer->SaveToString(plate, Rtl::As<IQblStreamable>(Intf<IEMRoot>(g->AsEMRoot())).get()));
    auto* back = ObjectOf<TRQSCGroup>(Make("RelativeQuantificationGroup"));
    filer->LoadFromString(plate, Rtl::As<IQblStreamable>(Intf<IEMRoot>(back->AsEMRoot())).get(), nullptr);
    // Writer and reader exchange the keys in the same way, so each side comes back in its own
    // place. If only one of them did, the types would be swapped here.
    EXPECT_EQ(back->GetTargetData()->GetGroupType(), gtTarget);
    EXPECT_EQ(back->GetReferenceData()->GetGroupType(), gtReference);
    EXPECT_EQ(PositionsOf(OlderSide(back->GetTargetData())), std::vector<std::int32_t>{0});
    EXPECT_EQ(PositionsOf(OlderSide(back->GetReferenceData())), std::vector<std::int32_t>{1});
}

} // namespace RelQuantTransferTests

namespace RelQuantTransferTests {

// ---- The single-colour analysis

namespace {
// Answers the reference-experiment question with the experiment set, or leaves it unanswered.
struct TRefExpAnswer {
    // Null means that nobody answers. The article then stays unhandled, and the analysis has to
    // fail with its own message.
    Intf<IEMExperiment> Selected;
    int Asked = 0;
    void OnArticle(IPubArticle* article) {
        // Counted before anything else, so a question that remains unanswered is counted as well.
        ++Asked;
        Intf<RelQuantModel::IRQExternalRefArticle> a = Rtl::Supports<RelQuantModel::IRQExternalRefArticle>(Intf<IPubArticle>(article));
        if (!a || !Selected) return;
        a->SetSelected(Selected.get());
        // Tells the sender that the selection was made. Both steps are needed: the experiment and
        // the mark that the article is dealt with.
        a->SetHandled(true);
    }
};
} // namespace

// Tests of the analysis as a whole, whose templates may need an experiment that the user has to
// choose.
class RelQuantScAnalysisTest : public RelQuantScGroupTest {
protected:
    void TearDown() override {
        while (!Keep.empty()) Keep.pop_back();
        // The objects made last have been released before this, because an analysis refers to its
        // experiment without counting it. The experiment must therefore outlive it.
        RelQuantScGroupTest::TearDown();
    }
    TEMRelQuantSCAnalysis* ScAnalysis() { return ObjectOf<TEMRelQuantSCAnalysis>(Make("TEMRelQuantSCAnalysis")); }
    // A template of an analysis whose one group reads its target from one experiment and its reference from
    // another (or the same one).
    Intf<IEMTemplate> TemplateOf(bool externalReference, int pairings = 0) {
        // Builds a complete analysis, only to extract a template from it. With an external
        // reference the two sides read two experiments, and the reference's own subset "Ref" will
        // later be needed in the experiment chosen.
        TEMRelQuantSCAnalysis* source = ScAnalysis();
        Intf<IEMRoot> first = Plate({40}, 0), second = Plate({40}, 0);
        Rtl::As<IEMPersistent>(first)->SetUID("EXP-T");
        Rtl::As<IEMPersistent>(second)->SetUID("EXP-R");
        Intf<IRQExp> target = source->CopyExperiment(Rtl::As<IEMExperiment>(first).get());
        // Without an external reference both sides share one copy, and the template has nothing to
        // ask for.
        Intf<IRQExp> reference = externalReference ? source->CopyExperiment(Rtl::As<IEMExperiment>(second).get()) : target;
        Intf<IRQSCGroup> group = Rtl::As<IRQSCGroup>(source->AddNewGroup(true));
        OlderSide(group->GetTargetData())->ImportExperiment(target.get(), std::string("All Samples"));
        if (externalReference) reference->GetSubsetList()->AddNewItem("Ref", true, true, false);
        OlderSide(group->GetReferenceData())->ImportExperiment(reference.get(), std::string(externalReference ? "Ref" : "All Samples"));
        // The reference reads the second channel.
        group->GetReferenceData()->GetChannelRatio()->SetNumeratorIndex(1);
        // Empty pairings are enough, since the test that uses them only needs a template with
        // pairings in it.
        for (int i = 0; i < pairings; ++i) Rtl::As<IRQGroup>(group)->NewPairing();
        Intf<IEMTemplate> plate = Rtl::As<IEMTemplate>(Make("Template"));
        plate->ExtractFrom(source->AsEMRoot(), "Source");
        return plate;
    }
};

// An analysis of this kind is only read from older experiments and never set up anew, so
// Initialize always refuses. What it answers for its names and its subset still has to work for
// those that were read.
TEST_F(RelQuantScAnalysisTest, NeverSetUpAndItsNamesGroupsAndSubset) {
    TEMRelQuantSCAnalysis* a = ScAnalysis();
    EXPECT_EQ(ErrorNoOf([&] { a->Initialize(nullptr); }), 7145);
    try {
        a->Initialize(nullptr);
    } catch (const AnalysisModel::EBaseAnalysis& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create an old rel quant analysis.");
    }
    EXPECT_EQ(a->GetSampleModuleName(), "Rel. Quant. Analysis");
    EXPECT_EQ(a->GetSampleSiblingName(), "RelQuantTargetSibling");
    EXPECT_EQ(a->GetRefExpPath(), "");
    EXPECT_FALSE(a->GetTemplateRefExp());
    EXPECT_FALSE(a->GetSubset());
    Intf<IEMRoot> plate = Plate({40}, 0);
    a->CopyExperiment(Rtl::As<IEMExperiment>(plate).get());
    Intf<IRQGroup> group = a->AddNewGroup(true);
    // The group made by this analysis is of the single-colour kind, which the base analysis leaves
    // to the subclass.
    ASSERT_TRUE(Rtl::Supports<IRQSCGroup>(group));
    EXPECT_EQ(Rtl::As<IEMNamedObject>(group)->GetName(), "Group 1");
    // Without a subset of its own the analysis answers its first group's target subset.
    TRQScGroupData* target = OlderSide(Rtl::As<IRQSCGroup>(group)->GetTargetData());
    target->ImportExperiment(a->GetRQExp(0).get(), std::string("All Samples"));
    ASSERT_TRUE(target->GetSubset());
    // The analysis has no subset of its own, as the check at the beginning showed, and passes on
    // that of the target side.
    EXPECT_EQ(a->GetSubset().get(), target->GetSubset().get());
}

// Applying a template asks a question over the publisher when its reference comes from another
// run. The same template is tried with no answer, with an unsuitable experiment and with a fitting
// one.
TEST_F(RelQuantScAnalysisTest, AnExternalReferenceTemplateAsksForItsExperiment) {
    Intf<IPublisher> publisher = Framework.N.GetPublisher();
    TRefExpAnswer answer;
    // The handler refers to a local object, so the subscription is taken back at the end of the
    // test.
    const TArticleHandler handler = TArticleHandler::Bind<&TRefExpAnswer::OnArticle>(&answer);
    publisher->Subscribe("RelQuant", "SelectRefExp", handler);
    // One run for both sides: nothing asked.
    TEMRelQuantSCAnalysis* a = ScAnalysis();
    Intf<IEMTemplate> sameRun = TemplateOf(false);
    ASSERT_TRUE(Rtl::Supports<IEMRelQuantSCAnalysis>(sameRun->GetTplObject()));
    a->BeforeApplyTemplate(sameRun.get());
    // Both sides read one run, so the question is not even asked.
    EXPECT_EQ(answer.Asked, 0);
    a->AfterApplyTemplate(sameRun.get());
    // Asked and not answered: 7139.
    Intf<IEMTemplate> external = TemplateOf(true);
    try {
        ScAnalysis()->BeforeApplyTemplate(external.get());
        ADD_FAILURE() << "no 7139";
    } catch (const ERelQuantException& e) {
        EXPECT_EQ(e.ErrorNo(), 7139u);
        EXPECT_EQ(std::string(e.what()), "No Selected Experiment.");
    }
    EXPECT_EQ(answer.Asked, 1);
    // A one-channel experiment cannot hold the reference's second channel: 7143.
    Intf<IEMRoot> narrow = PlateRunKit::NewAmplificationExperiment("Narrow", "SYBR", 40, 1);
    Keep.push_back(narrow);
    answer.Selected = Rtl::As<IEMExperiment>(narrow);
    TEMRelQuantSCAnalysis* b = ScAnalysis();
    // The template's ratio uses the second channel and the chosen experiment has a single one. The
    // check comes after the choice was stored, as the next line shows.
    EXPECT_EQ(ErrorNoOf([&] { b->BeforeApplyTemplate(external.get()); }), 7143);
    EXPECT_EQ(b->GetTemplateRefExp().get(), Rtl::As<IEMExperiment>(narrow).get()) << "the answer was taken";
    // A fitting experiment takes the template's reference subset and is forgotten after the template.
    Intf<IEMRoot> fitting = Plate({40}, 0);
    answer.Selected = Rtl::As<IEMExperiment>(fitting);
    TEMRelQuantSCAnalysis* c = ScAnalysis();
    const std::int32_t subsets = ExperimentOf(fitting)->GetSubsets()->GetCount();
    c->BeforeApplyTemplate(external.get());
    EXPECT_EQ(c->GetTemplateRefExp().get(), Rtl::As<IEMExperiment>(fitting).get());
    // The subset "Ref" is known only to the template. It is added to the chosen experiment,
    // because the reference side will look for it there by name.
    EXPECT_EQ(ExperimentOf(fitting)->GetSubsets()->GetCount(), subsets + 1);
    EXPECT_GE(ExperimentOf(fitting)->GetSubsets()->IndexOfName("Ref"), 0);
    // A template pairing reaches the single-colour pairing's own refusal.
    Intf<IEMTemplate> withPairings = TemplateOf(true, 2);
    // With pairings in the template each pairing is asked whether it fits the chosen experiment.
    // The single-colour pairing does not support that question and asserts.
    EXPECT_EQ(AssertionOf([&] { ScAnalysis()->BeforeApplyTemplate(withPairings.get()); }),
              "Cannot call TRQSCPairing.ReferenceExpValid");
    publisher->Unsubscribe("RelQuant", "SelectRefExp", handler);
}

} // namespace RelQuantTransferTests

#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "analysis/relquant/transfer/impRelQuantConverter.h"

namespace RelQuantTransferTests {

// ---- Conversion of an older single-colour analysis into the current analysis

TEST(RelQuantConversionMappingTest, SampleTypesSidesAndCalls) {
    using namespace RelQuantTransfer::impRelQuantConverter;
    // One row for each of the eight older types. The single older value is split in two: the role
    // for the quantification and the side for the target type.
    struct Case {
        TRQSampleType Type;
        QuantModel::TQuantSampleType Quant;
        TRelQuantDataType Side;
    };
    const Case cases[] = {
        {rtTargetUnknown, QuantModel::qsUnknown, dtTarget},
        {rtTargetCalibrator, QuantModel::qsPosCalibrator, dtTarget},
        {rtTargetStandard, QuantModel::qsStandard, dtTarget},
        {rtTargetNegative, QuantModel::qsNegative, dtTarget},
        {rtReferenceUnknown, QuantModel::qsUnknown, dtReference},
        {rtReferenceCalibrator, QuantModel::qsPosCalibrator, dtReference},
        {rtReferenceStandard, QuantModel::qsStandard, dtReference},
        {rtReferenceNegative, QuantModel::qsNegative, dtReference},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuantTypeOf(c.Type), c.Quant) << static_cast<int>(c.Type);
        EXPECT_EQ(DataTypeOf(c.Type), c.Side) << static_cast<int>(c.Type);
    }
    // The older calls 0, 1 and 2 have a counterpart. Any number outside, above or below, becomes
    // "none" and is not passed on as it is.
    EXPECT_EQ(CallOf(0), QuantModel::gcNegative);
    EXPECT_EQ(CallOf(1), QuantModel::gcUncertain);
    EXPECT_EQ(CallOf(2), QuantModel::gcPositive);
    EXPECT_EQ(CallOf(3), QuantModel::gcNone);
    EXPECT_EQ(CallOf(-1), QuantModel::gcNone);
}

// Takes an older analysis through a stream into the current one. Older makes the source, AsCurrent
// the text, Containing the experiment around it, and Read the result.
class RelQuantConversionTest : public RelQuantScGroupTest {
protected:
    // The current analysis, its sample properties and the genes' quantification, as a configured program has them.
    void LoadMoreServices() override {
        // The current analysis needs the quantification service for its genes, so that one is
        // loaded before the service of the analysis itself. The conversion service is not loaded
        // here, because one test needs it to be missing.
        RelQuantScGroupTest::LoadMoreServices();
        ASSERT_NE(&AbsQuantModel::TTN3AbsQuantService::StaticClass(), nullptr);
        ASSERT_TRUE(Framework.Load("KORAL_TN3AbsQuantService"));
        ASSERT_TRUE(Framework.Load("KORAL_RelQuantService"));
    }
    // An older single-colour analysis over a copy with these records: one group, target on the first channel and
    // reference on the second, and the pairings given as target and reference positions.
    // `records` are changed by `change` (when given) before the sides read them.
    TEMRelQuantSCAnalysis* Older(const std::vector<TRecord>& records, const std::vector<TestSupport::TOlderPairing>& pairings,
                                 const std::function<void(TRQExp*)>& change = {}) {
        TRQExp* copy = SideCopy(records);
        // The records are changed before the sides read them. A later change to the copy would not
        // reach the samples that the sides have already made.
        if (change) change(copy);
        Intf<IEMRoot> root = TestSupport::OlderAnalysis(Service.get(), copy, SideSubset.get(), pairings);
        Keep.push_back(root);
        return ObjectOf<TEMRelQuantSCAnalysis>(root);
    }
    // The older analysis' own stream under the current analysis' class id at its own version.
    static std::string AsCurrent(TEMRelQuantSCAnalysis* older, bool asTemplate = false) {
        std::string xml = TestSupport::OlderStream(older->AsEMRoot(), asTemplate);
        // The conversion begins only if the stream carries the current class name with an older
        // version. If the helper produced something else, the tests would fail later in places
        // that are harder to understand.
        EXPECT_NE(xml.find("class=\"TRelQuantAnalysis\" version=\"7\""), std::string::npos) << xml.substr(0, 400);
        return xml;
    }
    // The experiment the older analysis was stored in: its samples and the subset "Side" the sides read.
    Intf<IEMRoot> Containing(std::int32_t samples) {
        // A fresh experiment for each reading, since the conversion rewrites the sample
        // properties. The subset must be called "Side", as the stored sides refer to it by name.
        Intf<IEMRoot> plate = Plate({40}, samples);
        Intf<ISampleSubset> side = ExperimentOf(plate)->SampleSubsets()->AddNewItem("Side", true, true, false);
        Intf<IEMList> all = ExperimentOf(plate)->GetSamples();
        for (std::int32_t i = 0; i < all->GetCount(); ++i) side->AddSample(Rtl::As<IEMSample>(all->GetItems(i))->GetPosition(), false);
        return plate;
    }
    TRelQuantAnalysis* Read(const std::string& xml, Rtl::TObject* context) {
        // Hides the Read of the base fixture within this class. The target is an object of the
        // current analysis, and the context is the experiment that contains it.
        Intf<IEMRoot> root = Service->CreateObject(&TRelQuantAnalysis::StaticClass(), nullptr, "");
        Keep.push_back(root);
        uZDXML::XMLStringToObject(xml, root.get(), context, true, false, true);
        return ObjectOf<TRelQuantAnalysis>(root);
    }
    // Counts the reports filed under a number. Several tests care that something is reported
    // exactly once and not only that it is reported.
    std::int32_t Occurrences(std::uint32_t number) {
        std::int32_t n = 0;
        for (const auto& r : Framework.Errors->Reports) n += r.ErrorNo == number;
        return n;
    }
    std::string TextOf(std::uint32_t number) {
        for (const auto& r : Framework.Errors->Reports)
            if (r.ErrorNo == number) return r.Message;
        return {};
    }
    // The older stream with every side's calculation state stored as calculated; gives how many it changed.
    static std::int32_t StoredCalculated(std::string& xml) {
        // Walks through the text from one state to the next and overwrites each value. Starting
        // the next search at the position after the last hit keeps it from finding the same key
        // again.
        std::int32_t states = 0;
        for (std::size_t at = xml.find("<prop name=\"CalcState\">"); at != std::string::npos;
             at = xml.find("<prop name=\"CalcState\">", at + 1), ++states) {
            const std::size_t from = xml.find('>', at) + 1, to = xml.find("</prop>", from);
            xml.replace(from, to - from, std::to_string(static_cast<int>(csCalculated)));
        }
        return states;
    }
    Intf<IProperty> PropertyOf(const Intf<IEMRoot>& plate, std::int32_t position, const char* type, std::int32_t channel) {
        return ExperimentOf(plate)->GetAnlsAndSampleInfo()->GetSampleInfo(position)->PropertyByType(type, channel);
    }
    TRelQuantDataType SideAt(const Intf<IEMRoot>& plate, std::int32_t position, std::int32_t channel) {
        // Gives -1 when there is no such property, so that a missing property is not confused with
        // dtNone, which is a real answer.
        Intf<IRelQuantTargetTypeProperty> p = Rtl::Supports<IRelQuantTargetTypeProperty>(PropertyOf(plate, position, "Target Type", channel));
        return p ? p->GetTargetType() : static_cast<TRelQuantDataType>(-1);
    }
    // The analysis of the type named, added to the plate.
    void AddAnalysisOf(const Intf<IEMRoot>& plate, const std::string& name) {
        Intf<IAnalysisType> type = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(name);
        ASSERT_TRUE(type) << name;
        // The class comes from the registered type, so the type has to be loaded before it can be
        // added to a plate.
        Intf<IEMRoot> analysis = Service->CreateObject(type->GetAnalysisClass().get(), nullptr, "");
        Rtl::As<IEMList>(ExperimentOf(plate)->GetAnalyses())->Add(analysis.get(), true);
    }
    // Calibrators at 0 and 1 on both channels, unknowns at 2 and 3, one pairing of them all.
    TEMRelQuantSCAnalysis* Calibrated() {
        // The smallest older analysis with calibrators on both channels, shared by tests that are
        // concerned with the way of the conversion and not with its numbers.
        return Older({{rtTargetCalibrator, rtReferenceCalibrator},
                      {rtTargetCalibrator, rtReferenceCalibrator},
                      {rtTargetUnknown, rtReferenceUnknown},
                      {rtTargetUnknown, rtReferenceUnknown}},
                     {{{0, 2}, {0, 2}}});
    }
};

// Which streams reach the conversion at all: the version is too old for a direct reading, and only
// an analysis inside an experiment can be converted. Without a context and as a template the
// reading ends with 7164.
TEST_F(RelQuantConversionTest, OlderStreamsRefusedOrReadThroughTheService) {
    TEMRelQuantSCAnalysis* older =
        Older({{rtTargetUnknown, rtReferenceUnknown}, {rtTargetCalibrator, rtReferenceCalibrator}}, {{{0}, {0}}});
    const std::string v7 = AsCurrent(older);
    // The conversion service is there from this point on, so the two refusals that follow cannot
    // be put down to a missing service.
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    // Without an owner, and as a template with one: too old, the service never asked.
    EXPECT_EQ(ErrorNoOf([&] { Read(v7, nullptr); }), 7164);
    Intf<IEMRoot> plate = Containing(2);
    const std::string t7 = AsCurrent(older, true);
    EXPECT_EQ(ErrorNoOf([&] {
                  Intf<IEMRoot> root = Service->CreateObject(&TRelQuantAnalysis::StaticClass(), nullptr, "");
                  Keep.push_back(root);
                  uZDXML::XMLStringToObject(t7, root.get(), ExperimentOf(plate), true, true, true);
              }),
              7164);
    // Inside an experiment: the service converts it.
    Framework.Errors->Reports.clear();
    try {
        Read(v7, ExperimentOf(plate));
    } catch (const ENelkoException& e) {
        ADD_FAILURE() << e.what() << " / " << e.UserMessage();
    }
    // Problems of the conversion are reported and not thrown, so a reading without an exception is
    // not enough. Each report becomes a failure of its own with its text.
    for (const auto& r : Framework.Errors->Reports) ADD_FAILURE() << r.ErrorNo << " " << r.Message;
}


// Follows each part of an analysis that has no results: the name, the genes, the pairings with
// their factors and the properties of the samples. The fifth well belongs to neither side and
// shows what is left alone.
TEST_F(RelQuantConversionTest, PropertiesGenesAndPairingsOfAnUncalculatedAnalysis) {
    // Unknowns at 0 and 1, calibrators at 2 and 3 on both channels, nothing at 4.
    TEMRelQuantSCAnalysis* older = Older({{rtTargetUnknown, rtReferenceUnknown},
                                          {rtTargetUnknown, rtReferenceUnknown},
                                          {rtTargetCalibrator, rtReferenceCalibrator},
                                          {rtTargetCalibrator, rtReferenceCalibrator},
                                          {rtInvalid, rtInvalid}},
                                         {{{0, 2}, {0, 2}}, {{1, 3}, {1, 3}}});
    Intf<IRQGroup> group = older->GetGroup(0);
    // Both factors differ from each other and from 1, so a swap or a default value would be seen
    // in the group as well as in the pairings.
    group->SetCorrectionFactor(1.25);
    group->SetMultiplicationFactor(0.5);
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    Intf<IEMRoot> plate = Containing(5);
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* a = Read(AsCurrent(older), ExperimentOf(plate));
    for (const auto& r : Framework.Errors->Reports) ADD_FAILURE() << r.ErrorNo << " " << r.Message;
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Intf<IEMRoot>(a->AsEMRoot()))->GetName(), "Older RQ");
    // Genes named after the sides.
    // The genes named after the sides, on their sides' channels over the sides' samples; the fifth well's blank
    // names make genes of their own, which the conversion leaves as they are.
    std::map<std::string, std::pair<std::int32_t, std::vector<std::int32_t>>> genes;
    // Collects the genes by name, because their order in the list is not what is tested here.
    for (std::int32_t i = 0; i < RelQuantModel::ItemCountOf(a->GetData().get()); ++i) {
        Intf<IGeneInfo> g = a->GetData()->GetData(i)->GetGeneInfo();
        auto& [channel, positions] = genes[g->GetTargetName()];
        channel = g->GetChannelRatio()->GetNumeratorIndex();
        // Genes without a name gather under the empty key. Their positions are left out, as they
        // are not the conversion's work.
        if (!g->GetTargetName().empty())
            for (std::int32_t k = 0; k < Rtl::As<IQblDataList>(g->GetSamplePositions())->GetCount(); ++k)
                positions.push_back(g->GetSamplePositions()->GetItems(k));
    }
    const std::vector<std::int32_t> sides{0, 1, 2, 3};
    EXPECT_EQ(genes["Target"], std::make_pair(0, sides));
    EXPECT_EQ(genes["Reference"], std::make_pair(1, sides));
    // The older pairings were made by hand or by rules of their own. The converted analysis is set
    // to manual pairing, so that it does not replace them with pairings it finds itself.
    EXPECT_TRUE(a->GetManualPairing());
    EXPECT_EQ(a->GetCorrectionFactor(), 1.25);
    EXPECT_EQ(a->GetMultiplicationFactor(), 0.5);
    // The pairings, with the older pairings' names and factors.
    Intf<IRelQuantPairingList> pairings = a->GetPairings();
    ASSERT_EQ(RelQuantModel::ItemCountOf(pairings.get()), 2);
    Intf<IEMList> olderPairings = Rtl::As<IEMList>(group->GetPairings());
    for (std::int32_t i = 0; i < 2; ++i) {
        Intf<IRelQuantPairing> p = pairings->GetPairing(i);
        EXPECT_EQ(Rtl::As<IEMNamedObject>(p)->GetName(), Rtl::As<IEMNamedObject>(olderPairings->GetItems(i))->GetName());
        EXPECT_EQ(p->GetCorrectionFactor(), 1.25);
        EXPECT_EQ(p->GetMultiplicationFactor(), 0.5);
        // Each older pairing joins one unknown and one calibrator of either side, so each of the
        // four lists has one entry.
        EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetTargets().get()), 1) << i;
        EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetReferences().get()), 1) << i;
        EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetCalibratorTargets().get()), 1) << i;
        EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetCalibratorReferences().get()), 1) << i;
    }
    // Uncalculated: nothing calculated, no results taken over.
    EXPECT_FALSE(a->GetCalculated());
    // The sample properties: names and sides of the genes, the quantification types, channels of no gene.
    Intf<IAnlsAndSampleInfo> infos = ExperimentOf(plate)->GetAnlsAndSampleInfo();
    // Gives "(none)" for a missing property. An empty name and no property at all can then be told
    // apart.
    auto text = [&](std::int32_t position, const char* type, std::int32_t channel) {
        Intf<IProperty> p = infos->GetSampleInfo(position)->PropertyByType(type, channel);
        return p ? p->GetAsString() : std::string("(none)");
    };
    auto side = [&](std::int32_t position, std::int32_t channel) {
        Intf<IRelQuantTargetTypeProperty> p =
            Rtl::Supports<IRelQuantTargetTypeProperty>(infos->GetSampleInfo(position)->PropertyByType("Target Type", channel));
        return p ? p->GetTargetType() : static_cast<TRelQuantDataType>(-1);
    };
    auto quantType = [&](std::int32_t position, std::int32_t channel) {
        Intf<QuantModel::IQuantSampleTypeProperty> p = Rtl::Supports<QuantModel::IQuantSampleTypeProperty>(
            infos->GetSampleInfo(position)->PropertyByType("Quantification Sample Type", channel));
        return p ? p->GetSampleType() : static_cast<QuantModel::TQuantSampleType>(-1);
    };
    for (std::int32_t position : {0, 1, 2, 3}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(text(position, "Target Name", 0), "Target");
        EXPECT_EQ(text(position, "Target Name", 1), "Reference");
        EXPECT_EQ(side(position, 0), dtTarget);
        EXPECT_EQ(side(position, 1), dtReference);
        // Positions 0 and 1 are unknowns, 2 and 3 are calibrators, the same on both channels.
        const QuantModel::TQuantSampleType expected = position < 2 ? QuantModel::qsUnknown : QuantModel::qsPosCalibrator;
        EXPECT_EQ(quantType(position, 0), expected);
        EXPECT_EQ(quantType(position, 1), expected);
    }
    // The well of neither side keeps an empty name and gets the side dtNone on both channels.
    EXPECT_EQ(text(4, "Target Name", 0), "");
    EXPECT_EQ(side(4, 0), dtNone);
    EXPECT_EQ(side(4, 1), dtNone);
}


// A calculated analysis is not calculated again but keeps what was stored. Each pairing becomes
// two results, and the numbers are chosen so that each can be traced to its pairing and its role.
TEST_F(RelQuantConversionTest, ACalculatedAnalysisKeepsItsStoredRatiosCallsAndCps) {
    TEMRelQuantSCAnalysis* older = Older({{rtTargetUnknown, rtReferenceUnknown},
                                          {rtTargetUnknown, rtReferenceUnknown},
                                          {rtTargetCalibrator, rtReferenceCalibrator},
                                          {rtTargetCalibrator, rtReferenceCalibrator}},
                                         {{{0, 2}, {0, 2}}, {{1, 3}, {1, 3}}});
    Intf<IRQGroup> group = older->GetGroup(0);
    Intf<IRQSCGroup> sc = Rtl::As<IRQSCGroup>(group);
    // Cps the older quantification found: target 20 + position, reference 25 + position.
    for (std::int32_t p = 0; p < 4; ++p) {
        OlderResult(OlderSide(sc->GetTargetData()), p, pdcPositive, 20.0 + p);
        OlderResult(OlderSide(sc->GetReferenceData()), p, pdcPositive, 25.0 + p);
    }
    // Ratios as the older calculation stored them.
    Intf<IEMList> olderPairings = Rtl::As<IEMList>(group->GetPairings());
    // The second pairing is given a calibrator ratio of 0. It serves below as the case in which
    // nothing can be normalised.
    for (std::int32_t i = 0; i < 2; ++i) TestSupport::OlderStoredRatios(group.get(), i, i == 0 ? 2.0 : 0.0);
    Rtl::As<IRelQuantTestAccess>(Intf<IEMRoot>(older->AsEMRoot()))->SetCalculatedForTest();
    std::string xml = AsCurrent(older);
    // At least three stored states were changed: those of the analysis and of the parts within it.
    // Fewer would mean that the conversion might see an analysis that is only partly calculated.
    EXPECT_GE(StoredCalculated(xml), 3);
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    Intf<IEMRoot> plate = Containing(4);
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* a = Read(xml, ExperimentOf(plate));
    // Each pairing with calibrators has its calibrator result first and its unknown result last.
    Intf<IRelQuantResultList> results = a->GetResults();
    // Two pairings, each with a calibrator result and an unknown result.
    ASSERT_EQ(RelQuantModel::ItemCountOf(results.get()), 4);
    for (std::int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string name = Rtl::As<IEMNamedObject>(a->GetPairings()->GetPairing(i))->GetName();
        // Picks the results of one pairing by its name and keeps their order, since the calibrator
        // is expected first and the unknown last.
        std::vector<Intf<IRelQuantResult>> own;
        for (std::int32_t k = 0; k < RelQuantModel::ItemCountOf(results.get()); ++k)
            if (results->GetResults(k)->GetPairingName() == name) own.push_back(results->GetResults(k));
        ASSERT_EQ(own.size(), 2u);
        const Intf<IRelQuantResult>& calibrator = own.front();
        const Intf<IRelQuantResult>& unknown = own.back();
        EXPECT_EQ(unknown->GetConcentrationRatio(), 1.5 + i);
        EXPECT_EQ(unknown->GetConcentrationRatioSTD(), 0.125);
        EXPECT_EQ(unknown->GetNormalizedRatio(), 0.75 + i);
        EXPECT_EQ(unknown->GetNormalizedRatioSTD(), 0.0625);
        // The unknowns lie at positions 0 and 1, so the target's crossing point is 20 + i and the
        // reference's 25 + i.
        EXPECT_EQ(unknown->GetTargetCp(), 20.0 + i);
        EXPECT_EQ(unknown->GetReferenceCp(), 25.0 + i);
        Intf<IRQPairing> source = Rtl::As<IRQPairing>(olderPairings->GetItems(i));
        EXPECT_EQ(unknown->GetTargetCall(), RelQuantTransfer::impRelQuantConverter::CallOf(source->GetTargetCall()));
        EXPECT_EQ(unknown->GetReferenceCall(), RelQuantTransfer::impRelQuantConverter::CallOf(source->GetReferenceCall()));
        // The calibrator: its ratio, normalised to 1 only when that ratio is above 0.
        EXPECT_EQ(calibrator->GetConcentrationRatio(), i == 0 ? 2.0 : 0.0);
        EXPECT_EQ(calibrator->GetConcentrationRatioSTD(), 0.25);
        // A ratio of 2.0 divided by itself gives 1. With a ratio of 0 there is nothing to divide
        // by, and the result stays at 0.
        EXPECT_EQ(calibrator->GetNormalizedRatio(), i == 0 ? 1.0 : 0.0);
        // The calibrators lie two positions further on, at 2 + i, which gives 22 + i and 27 + i.
        EXPECT_EQ(calibrator->GetTargetCp(), 22.0 + i);
        EXPECT_EQ(calibrator->GetReferenceCp(), 27.0 + i);
    }
}


// The sample types are shared with other analyses of the experiment. If a quantification stands
// beside the converted analysis, its types change under it and the user is told, but once and not
// for each channel.
TEST_F(RelQuantConversionTest, SampleTypesChangedUnderAQuantificationReportedOnce7126) {
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    const std::string xml = AsCurrent(Calibrated());
    // Beside a quantification analysis: four calibrator channels change their type, reported once.
    Intf<IEMRoot> plate = Containing(4);
    // Only an analysis of this kind makes the report necessary. The last part of the test repeats
    // the conversion without one.
    AddAnalysisOf(plate, AbsQuantModel::TTN3AbsQuantService::AnalysisName);
    Framework.Errors->Reports.clear();
    Read(xml, ExperimentOf(plate));
    EXPECT_EQ(Occurrences(7126), 1);
    EXPECT_EQ(TextOf(7126), "Abs Quant sample types were changed to support conversion of RelQuant Analysis.");
    // The same types a second time change nothing.
    Framework.Errors->Reports.clear();
    // The types are the ones of the older analysis after the first conversion, so the second one
    // writes nothing new and has nothing to report.
    Read(xml, ExperimentOf(plate));
    EXPECT_EQ(Occurrences(7126), 0);
    // Without a quantification analysis the change is not reported.
    Intf<IEMRoot> alone = Containing(4);
    Framework.Errors->Reports.clear();
    Read(xml, ExperimentOf(alone));
    EXPECT_EQ(Occurrences(7126), 0);
}

// The older target side has no samples at all. The pairing is converted nevertheless, but stays
// without targets and is reported as invalid with its reason.
TEST_F(RelQuantConversionTest, NoGeneOfASideLeavesItsPairingsInvalid7228) {
    // The target side holds no sample, so no gene is named "Target": the pairing gets references only.
    TEMRelQuantSCAnalysis* older = Older({{rtInvalid, rtReferenceUnknown}, {rtInvalid, rtReferenceCalibrator}}, {{{}, {0, 1}}});
    const std::string name = Rtl::As<IEMNamedObject>(Rtl::As<IEMList>(older->GetGroup(0)->GetPairings())->GetItems(0))->GetName();
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    Intf<IEMRoot> plate = Containing(2);
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* a = Read(AsCurrent(older), ExperimentOf(plate));
    ASSERT_EQ(RelQuantModel::ItemCountOf(a->GetPairings().get()), 1);
    Intf<IRelQuantPairing> p = a->GetPairings()->GetPairing(0);
    EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetTargets().get()), 0);
    EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetCalibratorTargets().get()), 0);
    // The reference side is complete, with one unknown and one calibrator. It is the missing
    // target alone that makes the pairing invalid.
    EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetReferences().get()), 1);
    EXPECT_EQ(RelQuantModel::ItemCountOf(p->GetCalibratorReferences().get()), 1);
    std::string reason;
    EXPECT_FALSE(p->IsValid(reason));
    // The report repeats the reason which the pairing itself gives, so the text is put together
    // from the answer of IsValid.
    EXPECT_EQ(Occurrences(7228), 1);
    EXPECT_EQ(TextOf(7228), "Pairing " + name + " is invalid - \"" + reason + "\".");
}

// Three ways in which a conversion cannot take place, with three reactions: an exception for
// missing experiment data, a report for a missing service and another exception for a missing
// type.
TEST_F(RelQuantConversionTest, WithoutExperimentDataOrWithoutTheService7127And7165) {
    TEMRelQuantSCAnalysis* older = Calibrated();
    // A current analysis that was never given experiment data.
    Intf<IEMRoot> fresh = Service->CreateObject(&TRelQuantAnalysis::StaticClass(), nullptr, "");
    Keep.push_back(fresh);
    try {
        // Called directly and not through a stream, as a stream inside an experiment would have
        // supplied the data that is to be missing here.
        ConvertRelQuant(older, Rtl::As<IRelQuantAnalysis>(fresh).get(), nullptr);
        ADD_FAILURE() << "converted without experiment data";
    } catch (const ENelkoException& e) {
        EXPECT_EQ(e.ErrorNo(), 7127);
        EXPECT_STREQ(e.what(), " Relative Quantification Analysis has no Edit Info, cannot convert.");
    }
    // The package not configured: the analysis opens unconverted and says so once.
    Intf<IEMRoot> plate = Containing(4);
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* a = Read(AsCurrent(older), ExperimentOf(plate));
    // The reading itself succeeds. The analysis opens without genes and pairings, and the
    // experiment stays as it was, which the empty target name confirms.
    EXPECT_EQ(Occurrences(7165), 1);
    EXPECT_EQ(RelQuantModel::ItemCountOf(a->GetData().get()), 0);
    EXPECT_EQ(RelQuantModel::ItemCountOf(a->GetPairings().get()), 0);
    Intf<IProperty> name = ExperimentOf(plate)->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("Target Name", 0);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->GetAsString(), "") << "no property rewritten";
    // The current analysis' type not registered: a clear failure, not a crash.
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    // Makes sure that the type is there before it is removed, since removing a type that was never
    // registered would prove nothing.
    ASSERT_TRUE(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Rel. Quant. Analysis"));
    const std::string category = "Quantification Analysis";
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("Rel. Quant. Analysis", category);
    Intf<IEMRoot> unregistered = Containing(4);
    try {
        Read(AsCurrent(older), ExperimentOf(unregistered));
        ADD_FAILURE() << "converted without the analysis type";
    } catch (const ENelkoException& e) {
        EXPECT_STREQ(e.what(), "The current relative quantification analysis type is not registered, cannot convert.");
    }
    // Puts the type back with its class, category and set-up names, as it was taken out of the
    // common schema and not out of a copy.
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("Rel. Quant. Analysis").get(), category,
                                                             "Experiment", {"RelQuantSetup", "EasyRelQuantSetup"});
}


// Separates writing a value from changing it. The concentration of a standard is written in both
// rounds, but only a value that differs counts as a change that has to be reported.
TEST_F(RelQuantConversionTest, AStandardsEqualConcentrationIsWrittenButNoChange7126) {
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    // A standard at 0 (older concentrations 10 and 1000) and an unknown at 1 on both channels.
    TEMRelQuantSCAnalysis* older =
        Older({{rtTargetStandard, rtReferenceStandard}, {rtTargetUnknown, rtReferenceUnknown}}, {{{1}, {1}}});
    const std::string xml = AsCurrent(older);
    // Beside a quantification analysis whose types already are the older ones; the first channel's
    // concentration equals the older one or not.
    for (const double first : {10.0, 11.0}) {
        SCOPED_TRACE(first);
        Intf<IEMRoot> plate = Containing(2);
        AddAnalysisOf(plate, AbsQuantModel::TTN3AbsQuantService::AnalysisName);
        // Gives both channels the types that the conversion is going to write. Types are thereby
        // ruled out as a cause, and only the concentration of the first channel can bring about
        // the report.
        for (std::int32_t channel : {0, 1}) {
            Rtl::As<QuantModel::IQuantSampleTypeProperty>(PropertyOf(plate, 0, "Quantification Sample Type", channel))
                ->SetSampleType(QuantModel::qsStandard);
            Rtl::As<QuantModel::IQuantSampleTypeProperty>(PropertyOf(plate, 1, "Quantification Sample Type", channel))
                ->SetSampleType(QuantModel::qsUnknown);
        }
        auto concentration = [&](std::int32_t channel) {
            return Rtl::As<QuantModel::IBaseQuantConcProperty>(PropertyOf(plate, 0, "Concentration", channel));
        };
        // 10 is the older concentration of the standard at position 0 on the first channel, 11 is
        // not. The second channel is set to the older value of 1000 in both rounds.
        concentration(0)->SetConcentration(first);
        concentration(1)->SetConcentration(1000.0);
        Framework.Errors->Reports.clear();
        Read(xml, ExperimentOf(plate));
        EXPECT_EQ(Occurrences(7126), first == 10.0 ? 0 : 1);
        // In both rounds the older value stands there at the end, whether it was reported or not.
        EXPECT_EQ(concentration(0)->GetConcentration(), 10.0);
        EXPECT_EQ(concentration(1)->GetConcentration(), 1000.0);
    }
}

// The conversion names its genes "Target" and "Reference". Names of the experiment that differ
// from these only in case would get in the way, so they are cleared first and the wells of the
// sides are named anew.
TEST_F(RelQuantConversionTest, TargetNamesOfAnotherCaseAreClearedAndOutsideTheSidesLoseTheirSide) {
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    // An unknown and a calibrator on both sides, and a well of neither side.
    TEMRelQuantSCAnalysis* older = Older(
        {{rtTargetUnknown, rtReferenceUnknown}, {rtTargetCalibrator, rtReferenceCalibrator}, {rtInvalid, rtInvalid}},
        {{{0, 1}, {0, 1}}});
    Intf<IEMRoot> plate = Containing(3);
    // Position 0 belongs to the target side and gets the right name back. Position 2 belongs to no
    // side, so its two names are cleared and nothing takes their place.
    PropertyOf(plate, 0, "Target Name", 0)->SetAsString("target");
    PropertyOf(plate, 2, "Target Name", 0)->SetAsString("target");
    PropertyOf(plate, 2, "Target Name", 1)->SetAsString("REFERENCE");
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* a = Read(AsCurrent(older), ExperimentOf(plate));
    // A well of the target side is named after it; the other names are cleared, and their channels have no side.
    EXPECT_EQ(PropertyOf(plate, 0, "Target Name", 0)->GetAsString(), "Target");
    EXPECT_EQ(SideAt(plate, 0, 0), dtTarget);
    EXPECT_EQ(PropertyOf(plate, 2, "Target Name", 0)->GetAsString(), "");
    EXPECT_EQ(PropertyOf(plate, 2, "Target Name", 1)->GetAsString(), "");
    EXPECT_EQ(SideAt(plate, 2, 0), dtNone);
    EXPECT_EQ(SideAt(plate, 2, 1), dtNone);
    // No gene of the cleared names.
    std::set<std::string> names;
    for (std::int32_t i = 0; i < RelQuantModel::ItemCountOf(a->GetData().get()); ++i)
        names.insert(a->GetData()->GetData(i)->GetGeneInfo()->GetTargetName());
    // Only the exact spellings remain. A gene left over under the other spelling would show up as
    // a third name with nearly the same text.
    EXPECT_EQ(names.count("target") + names.count("REFERENCE"), 0u);
    EXPECT_EQ(names.count("Target") + names.count("Reference"), 2u);
}

// Without calibrators the pairing has only one result. The filling must not take it for a
// calibrator result merely because it is the first one in the list.
TEST_F(RelQuantConversionTest, APairingWithoutCalibratorsHasOnlyItsUnknownResultFilled) {
    TEMRelQuantSCAnalysis* older = Older({{rtTargetUnknown, rtReferenceUnknown}}, {{{0}, {0}}});
    Intf<IRQGroup> group = older->GetGroup(0);
    Intf<IRQSCGroup> sc = Rtl::As<IRQSCGroup>(group);
    OlderResult(OlderSide(sc->GetTargetData()), 0, pdcPositive, 21.0);
    OlderResult(OlderSide(sc->GetReferenceData()), 0, pdcPositive, 26.0);
    // A calibrator ratio the older pairing still holds: it must not reach the unknown's result.
    TestSupport::OlderStoredRatios(group.get(), 0, 4.0);
    Rtl::As<IRelQuantTestAccess>(Intf<IEMRoot>(older->AsEMRoot()))->SetCalculatedForTest();
    std::string xml = AsCurrent(older);
    // The sides would otherwise be stored as not calculated, and the conversion would take over no
    // results.
    StoredCalculated(xml);
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    Intf<IEMRoot> plate = Containing(1);
    TRelQuantAnalysis* a = Read(xml, ExperimentOf(plate));
    Intf<IRelQuantResultList> results = a->GetResults();
    // A single result, where a pairing with calibrators has two. First and last are the same
    // object here, and it has to hold the values of the unknown.
    ASSERT_EQ(RelQuantModel::ItemCountOf(results.get()), 1);
    Intf<IRelQuantResult> unknown = results->GetResults(0);
    EXPECT_EQ(unknown->GetConcentrationRatio(), 1.5);
    EXPECT_EQ(unknown->GetConcentrationRatioSTD(), 0.125);
    // The normalised ratio is the stored one. If the calibrator ratio of 4.0 had been used, 1
    // would stand here.
    EXPECT_EQ(unknown->GetNormalizedRatio(), 0.75);
    EXPECT_EQ(unknown->GetTargetCp(), 21.0);
    EXPECT_EQ(unknown->GetReferenceCp(), 26.0);
}

// The older analysis is a complete one, so that the empty result can only come from the
// experiment, which has no samples. No report and no exception is expected either.
TEST_F(RelQuantConversionTest, AnExperimentWithoutSampleInformationConvertsNothing) {
    TEMRelQuantSCAnalysis* older = Calibrated();
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    Intf<IEMRoot> plate = Containing(0);
    ASSERT_EQ(ExperimentOf(plate)->GetAnlsAndSampleInfo()->GetSampleInfoCount(), 0);
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* a = Read(AsCurrent(older), ExperimentOf(plate));
    for (const auto& r : Framework.Errors->Reports) ADD_FAILURE() << r.ErrorNo << " " << r.Message;
    EXPECT_EQ(RelQuantModel::ItemCountOf(a->GetData().get()), 0);
    EXPECT_EQ(RelQuantModel::ItemCountOf(a->GetPairings().get()), 0);
    // The flag for manual pairing is set only in the course of a conversion, so false shows that
    // it ended before that.
    EXPECT_FALSE(a->GetManualPairing());
}

// Target and reference come from different runs. Positions of the reference then mean wells of the
// other run, and the conversion must not write names or types for them into this experiment.
TEST_F(RelQuantConversionTest, AReferenceOfAnotherRunIsExternalAndNamesNoWellOfThisExperiment) {
    // The target side reads this run's copy; the reference side another run's copy, whose master list holds that
    // run's three samples, and its subset "Ref" over the first two of them.
    TEMRelQuantSCAnalysis* older = Older({{rtTargetUnknown, rtInvalid}, {rtTargetCalibrator, rtInvalid}}, {});
    TRQExp* other = Copy({40}, "UID-R");
    TestSupport::AddOlderRecords(Service.get(), other,
                                 {{rtInvalid, rtReferenceUnknown}, {rtInvalid, rtReferenceCalibrator}, {rtInvalid, rtReferenceUnknown}}, 8);
    // The master list takes the place of an experiment's samples for a copy. The subset of the
    // other run has to be built from it, since the samples of this plate do not belong there.
    auto* master = ObjectOf<SampleEditConversion::TSampleEditor>(other->GetMasterList());
    ASSERT_NE(master, nullptr);
    for (std::int32_t p = 0; p < 3; ++p) {
        Intf<IEMRoot> sample = master->CreateSample();
        Rtl::As<IEMSample>(sample)->SetPosition(p);
        master->Add(sample.get());
    }
    Intf<ISampleSubset> refSubset = TestSupport::OlderSubsetOver(other, Rtl::As<IEMList>(other->GetMasterList()).get(), "Ref");
    // Leaves two of the three wells in the subset. The test can then see that the gene follows the
    // subset and not the whole run.
    refSubset->RemoveSample(2);
    // The copy has to be in the list of the analysis, because the stored reference side names it
    // by its identifier and the reader looks it up there.
    Rtl::As<IEMList>(older->GetExperimentList())->Add(other->AsEMRoot(), true);
    Intf<IRQSCGroup> group = Rtl::As<IRQSCGroup>(older->GetGroup(0));
    TRQScGroupData* reference = OlderSide(group->GetReferenceData());
    reference->ImportExperiment(other, refSubset.get());
    reference->GetChannelRatio()->SetNumeratorIndex(1);
    reference->SelectProgramNumber(0);
    // Confirms that the two sides really have different experiments before the stream is written;
    // everything after that depends on it.
    ASSERT_TRUE(group->SampleExperimentsDifferent());
    Intf<IRQPairing> pairing = Rtl::As<IRQPairing>(Rtl::As<IRQGroup>(group)->NewPairing());
    for (TRQScGroupData* side : {OlderSide(group->GetTargetData()), reference})
        for (std::int32_t position : {0, 1})
            pairing->AddSample(side->GetSampleList()->GetSample(side->GetSampleList()->IndexOfPosition(position)).get());
    const std::string xml = AsCurrent(older);
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    Intf<IEMRoot> plate = Containing(2);
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* a = Read(xml, ExperimentOf(plate));
    for (const auto& r : Framework.Errors->Reports) ADD_FAILURE() << r.ErrorNo << " " << r.Message;
    EXPECT_TRUE(a->GetExtRef());
    // The reference wells are the other run's: this experiment's wells at their positions keep no reference name.
    for (std::int32_t position : {0, 1}) {
        EXPECT_EQ(PropertyOf(plate, position, "Target Name", 0)->GetAsString(), "Target") << position;
        // The second channel is the reference channel, but of the other run. Here it keeps no name
        // and no side, although the positions 0 and 1 exist in both runs.
        EXPECT_EQ(PropertyOf(plate, position, "Target Name", 1)->GetAsString(), "") << position;
        EXPECT_EQ(SideAt(plate, position, 1), dtNone) << position;
    }
    // The reference gene is made from the other run's data on the reference channel; it reads that run's subset,
    // which keeps its two of the three wells.
    std::int32_t targetIndex = -1, referenceIndex = -1;
    Intf<IRelQuantDataList> genes = a->GetData();
    for (std::int32_t i = 0; i < RelQuantModel::ItemCountOf(genes.get()); ++i) {
        const std::string name = genes->GetData(i)->GetGeneInfo()->GetTargetName();
        if (name == "Target") targetIndex = i;
        if (name == "Reference") {
            // Each name is expected once. A second reference gene could have been made from this
            // experiment's own channel, which is what must not happen.
            EXPECT_EQ(referenceIndex, -1) << "a second reference gene";
            referenceIndex = i;
        }
    }
    ASSERT_GE(targetIndex, 0);
    ASSERT_GE(referenceIndex, 0);
    Intf<IRelQuantData> gene = genes->GetData(referenceIndex);
    // Only the reference gene is marked as external; the target gene is made from this
    // experiment's data.
    EXPECT_TRUE(gene->GetGeneInfo()->GetExternalData());
    EXPECT_FALSE(genes->GetData(targetIndex)->GetGeneInfo()->GetExternalData());
    EXPECT_EQ(gene->GetGeneInfo()->GetDataType(), dtReference);
    EXPECT_EQ(gene->GetChannelIndex(), 1);
    Intf<AnalysisModel::ISubsetAnalysis> quant = Rtl::Supports<AnalysisModel::ISubsetAnalysis>(gene->GetQuant());
    ASSERT_TRUE(quant && quant->GetSubset());
    // The gene's own subset is named after the gene and the subset it was drawn from.
    const std::string subsetName = Rtl::As<IEMNamedObject>(quant->GetSubset())->GetName();
    // Takes the part of the name behind the last backslash. If there is none, rfind gives npos,
    // and adding 1 wraps round to 0, so that the whole name is compared.
    EXPECT_EQ(subsetName.substr(subsetName.rfind('\\') + 1), "Ref") << subsetName;
    EXPECT_EQ(RelQuantModel::ItemCountOf(Rtl::As<IEMList>(quant->GetSubset()->GetSampleList()).get()), 2);
    EXPECT_FALSE(quant->GetSubset()->HasPosition(2));
    ASSERT_EQ(gene->GetSampleCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(gene->GetSample(i)->GetBasePosition(), i);
        // Position 0 is the unknown and position 1 the calibrator, as in the records of the other
        // run.
        EXPECT_EQ(gene->GetSample(i)->GetIsCalibrator(), i == 1) << i;
    }
    // The pairing holds each side's unknown and calibrator, the reference's from the external gene.
    ASSERT_EQ(RelQuantModel::ItemCountOf(a->GetPairings().get()), 1);
    Intf<IRelQuantPairing> p = a->GetPairings()->GetPairing(0);
    auto only = [](const Intf<IPairingSampleInfoList>& list, std::int32_t position, std::int32_t dataIndex) {
        ASSERT_EQ(RelQuantModel::ItemCountOf(list.get()), 1);
        EXPECT_EQ(list->GetPairingSampleInfo(0)->GetBasePosition(), position);
        // The index leads to the gene from which the sample comes. The positions are the same on
        // both sides, so only this index keeps a target sample and a reference sample apart.
        EXPECT_EQ(list->GetPairingSampleInfo(0)->GetDataIndex(), dataIndex);
    };
    only(p->GetTargets(), 0, targetIndex);
    only(p->GetCalibratorTargets(), 1, targetIndex);
    only(p->GetReferences(), 0, referenceIndex);
    only(p->GetCalibratorReferences(), 1, referenceIndex);
    EXPECT_TRUE(p->IsValid());
    EXPECT_EQ(Occurrences(7228), 0);
}

// A real side's curve set up as its calculation does.
struct TCurveSetup : TRQScGroupData {
    // Naming the protected member through a derived class is what makes it accessible. The pointer
    // it gives belongs to the base class that declares the member, so it can be called on real
    // sides that are not of this type. No object of the struct is ever made.
    static auto Member() { return &TCurveSetup::SetupStandardCurve; }
};

// The stored statistics of a curve are spoilt on purpose. Right numbers after the conversion can
// then only come from a new fit through the standards, and the concentrations of the unknowns are
// compared with it in two ways.
TEST_F(RelQuantConversionTest, CurveStatisticsAndSampleConcentrationsRecomputedFromTheStandards) {
    // Three standards a decade apart (1e6, 1e5, 1e4) and one unknown on each channel; the target gains a decade
    // per log2(10) cycles (efficiency 2), the reference per 3.5 cycles.
    TEMRelQuantSCAnalysis* older = Older({{rtTargetStandard, rtReferenceStandard},
                                          {rtTargetStandard, rtReferenceStandard},
                                          {rtTargetStandard, rtReferenceStandard},
                                          {rtTargetUnknown, rtReferenceUnknown}},
                                         {{{3}, {3}}}, [](TRQExp* copy) {
                                             for (std::int32_t p = 0; p < 3; ++p)
                                                 for (std::int32_t channel : {1, 2})
                                                     copy->GetSampleData(p)->SetConcentration(channel, 1e6 / std::pow(10.0, p));
                                         });
    Intf<IRQSCGroup> sc = Rtl::As<IRQSCGroup>(older->GetGroup(0));
    TRQScGroupData* target = OlderSide(sc->GetTargetData());
    TRQScGroupData* reference = OlderSide(sc->GetReferenceData());
    for (std::int32_t p = 0; p < 3; ++p) {
        // The crossing points lie exactly on a line, so the fit error has to be 0 and the slope is
        // known in advance for both sides.
        OlderResult(target, p, pdcPositive, 15.0 + p * std::log2(10.0));
        OlderResult(reference, p, pdcPositive, 16.0 + p * 3.5);
    }
    OlderResult(target, 3, pdcPositive, 19.5);
    OlderResult(reference, 3, pdcPositive, 21.25);
    double expected[2] = {};
    // The same steps for both sides, with index 0 for the target and 1 for the reference
    // throughout, also in the arrays of expected values.
    TRQScGroupData* sides[] = {target, reference};
    for (int k = 0; k < 2; ++k) {
        sides[k]->GetRQStandard()->SetStandardType(rstCurve);
        (sides[k]->*TCurveSetup::Member())();
        ASSERT_TRUE(sides[k]->GetStandard()->GetStdCurve() && sides[k]->GetStandard()->GetStdCurve()->GetIsValid()) << k;
        // Taken while the curve still has its real statistics, right before they are overwritten.
        expected[k] = sides[k]->GetStandard()->GetConcentration(k == 0 ? 19.5 : 21.25);
        // Statistics no fit gives: the conversion must work them out again.
        sides[k]->GetStandard()->GetStdCurve()->SetStats(9, 9, 9, 9, 9);
    }
    Rtl::As<IRelQuantTestAccess>(Intf<IEMRoot>(older->AsEMRoot()))->SetCalculatedForTest();
    std::string xml = AsCurrent(older);
    StoredCalculated(xml);
    ASSERT_TRUE(Framework.Load("KORAL_RelQuantConversion"));
    Intf<IEMRoot> plate = Containing(4);
    Framework.Errors->Reports.clear();
    TRelQuantAnalysis* a = Read(xml, ExperimentOf(plate));
    // The lines through the standards: log10 c = 6 - (Cp - 15) / log2(10) and 6 - (Cp - 16) / 3.5.
    const double efficiencies[] = {2.0, std::pow(10.0, 1 / 3.5)}, slopes[] = {-std::log2(10.0), -3.5};
    // The crossing point at which log10 c is 0. From 1e6 it is six decades further on, so six
    // times the cycles of a decade are added to the first crossing point.
    const double intercepts[] = {15.0 + 6 * std::log2(10.0), 16.0 + 6 * 3.5};
    // By hand: 19.5 is 4.5 cycles after 15, which gives 1e6 / 2^4.5, about 44194. For the
    // reference (21.25 - 16) / 3.5 = 1.5 decades are lost, which leaves 10^4.5, about 31623.
    const double byLine[] = {1e6 / std::pow(2.0, 4.5), std::pow(10.0, 4.5)};
    std::int32_t seen = 0;
    for (std::int32_t i = 0; i < RelQuantModel::ItemCountOf(a->GetData().get()); ++i) {
        Intf<IRelQuantData> gene = a->GetData()->GetData(i);
        const std::string name = gene->GetGeneInfo()->GetTargetName();
        // Channels without a side may have genes of their own, which have no curve to check.
        if (name != "Target" && name != "Reference") continue;
        SCOPED_TRACE(name);
        const int k = name == "Target" ? 0 : 1;
        ++seen;
        Intf<QuantModel::IStdCurve> curve = gene->GetQuant()->GetStandardCurve();
        ASSERT_TRUE(curve->GetIsValid());
        auto* fitted = ObjectOf<QuantModel::TStdCurve>(Rtl::As<IEMRoot>(curve));
        EXPECT_NEAR(fitted->GetFittedEfficiency(), efficiencies[k], 1e-9);
        EXPECT_NEAR(fitted->GetSlope(), slopes[k], 1e-9);
        EXPECT_NEAR(fitted->GetYIntercept(), intercepts[k], 1e-9);
        EXPECT_NEAR(fitted->GetFitError(), 0.0, 1e-9);
        Intf<AnalysisModel::IAnalysisSampleList> samples =
            Rtl::As<AnalysisModel::ISampleAnalysis>(gene->GetQuant())->GetSampleList();
        const std::int32_t unknown = samples->IndexOfPosition(3);
        // The unknown has to be in the gene's sample list. A -1 from the search would otherwise be
        // used as an index in the next line.
        ASSERT_GE(unknown, 0);
        Intf<QuantModel::IQuantAnalysisSample> sample = Rtl::As<QuantModel::IQuantAnalysisSample>(samples->GetSample(unknown));
        // Against the value of the older curve first, then against the one worked out by hand. The
        // first shows that the conversion changed nothing, the second that both are right.
        EXPECT_NEAR(sample->GetCalculatedConcentration() / expected[k], 1.0, 1e-9);
        EXPECT_NEAR(sample->GetCalculatedConcentration() / byLine[k], 1.0, 1e-9);
    }
    // The loop passes over genes of other names, so without this count it could end without having
    // checked anything.
    EXPECT_EQ(seen, 2);
}

} // namespace RelQuantTransferTests
