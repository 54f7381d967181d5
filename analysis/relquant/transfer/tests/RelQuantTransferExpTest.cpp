// Older experiment copies: the current form through its compressed blocks, older class versions written key by
// key, the versions that cannot be read, and blocks that inflate beyond what a copy may hold.

#include "RelQuantTransferKit.h"

#include "instrument/impZDRun.h"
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
    bool NumericEndTime = false;
    std::string SamplesBlock; // the raw block text of "RQExpSamples" (version 12 only)
    std::uint16_t GetClassVersion() override { return Version; }
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override {
        TEMRoot::SaveToStream(writer, owner);
        writer->WriteString("Old run", "Name");
        writer->WriteString("UID-1", "OriginalUID");
        writer->WriteInteger(3, "Index");
        writer->WriteInteger(1, "LastQuantificationProgram");
        writer->WriteObject(Rtl::As<IQblStreamable>(Samples).get(), owner, "RQExpSamples");
        writer->WriteObject(Rtl::As<IQblStreamable>(Programs).get(), owner, "Programs");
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
    EXPECT_EQ(back->GetLastQuantificationProgram(), -1);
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
