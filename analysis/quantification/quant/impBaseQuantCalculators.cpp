/*
 * Prepares the matrices a concrete cycling calculation works on and streams its outcomes.
 * BeforeCalculate asks the input's acquisition provider for fluorescence and cycle cubes, indexed
 * by sample, acquisition and channel, and keeps the numerator channel's slice of each in FFluors
 * and FCycles. Outcomes are held either as single records, which the list output creates and hands
 * out by index, or as parallel arrays in the results class. Each save and load pair shares its
 * names and its one-byte form of the enums, so both sides must change together.
 */
#include "analysis/quantification/quant/impBaseQuantCalculators.h"

#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

namespace {
constexpr const char* CalculatorsUnit = "impBaseQuantCalculators";

// An element of a cube, matrix or row by a checked index.
template <class V>
const auto& At(const V& values, std::size_t index) {
    // The result is a reference into the container, which lets calls nest over a cube without
    // copying its inner vectors. The container must therefore outlive the use of the element.
    if (index >= values.size()) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return values[index];
}

// Narrows each element to one byte, so an enum stored this way must keep its values within 0 to
// 255.
template <class E>
std::vector<std::uint8_t> Bytes(const std::vector<E>& values) {
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

// A count of raw bytes under name (the count under countName); a missing block reads as none.
template <class E>
std::vector<E> ReadBytes(IQblStreamReader* reader, const std::string& countName, const std::string& name) {
    const std::int32_t count = reader->ReadInteger(countName, 0);
    // A negative count is treated as zero, because converting it straight to size_t would ask for
    // a huge buffer.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)), 0);
    if (!bytes.empty()) reader->Read(bytes.data(), static_cast<std::int32_t>(bytes.size()), name, nullptr);
    std::vector<E> values;
    values.reserve(bytes.size());
    for (std::uint8_t b : bytes) values.push_back(static_cast<E>(b));
    return values;
}

// Counterpart of ReadBytes. An empty array writes a count of 0 and no block, and ReadBytes then
// asks for none.
template <class E>
void WriteBytes(IQblStreamWriter* writer, const std::vector<E>& values, const std::string& countName,
                const std::string& name) {
    const std::vector<std::uint8_t> bytes = Bytes(values);
    writer->WriteInteger(static_cast<std::int32_t>(bytes.size()), countName);
    if (!bytes.empty()) writer->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()), name);
}
} // namespace

// ---- TCyclingData

void TCyclingData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TBaseOutputData::LoadFromStream(reader, owner, version);
    std::uint8_t call = FCall, state = FCpState;
    // The current values are copied because the buffers passed to Read are overwritten, while the
    // defaults must still hold what the record had before.
    const std::uint8_t currentCall = call, currentState = state;
    reader->Read(&call, 1, "Call", &currentCall);
    FCall = static_cast<TPCRDetectorCall>(call);
    FCp = reader->ReadDouble("Cp", FCp);
    reader->Read(&state, 1, "CpState", &currentState);
    FCpState = static_cast<TCpState>(state);
    FCpUncertain = reader->ReadBoolean("CallUncertain", FCpUncertain);
}

void TCyclingData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TBaseOutputData::SaveToStream(writer, owner);
    const std::uint8_t call = FCall, state = FCpState;
    writer->Write(&call, 1, "Call");
    writer->WriteDouble(FCp, "Cp");
    writer->Write(&state, 1, "CpState");
    writer->WriteBoolean(FCpUncertain, "CallUncertain");
}

// ---- TCyclingOutput

void TCyclingOutput::AddData(TPCRDetectorCall call, double cp, TCpState cpState, bool cpUncertain,
                             std::int32_t position, bool hasData, const std::string& error) {
    // The record is built complete here, since TCyclingData has no setters for these values.
    auto* data = Rtl::New<TCyclingData>(call, cp, cpState, cpUncertain, position, hasData, error);
    Add(static_cast<TBaseOutputData*>(data));
}

Intf<ICyclingData> TCyclingOutput::GetData(std::int32_t index) { return Rtl::As<ICyclingData>(GetItems(index)); }

// ---- TCyclingResults

void TCyclingResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // Checked before the first read, so no field has been touched when an older stream is refused.
    Rtl::Assert(version >= 2, "Cannot read old version.", CalculatorsUnit);
    TSampleResults::LoadFromStream(reader, owner, version);
    tcStream::ReadArray("Cps", FCps, reader);
    FCalls = ReadBytes<TPCRDetectorCall>(reader, "CallLength", "Calls");
    FCpState = ReadBytes<TCpState>(reader, "StateLength", "CpState");
    // The Cps must already be loaded, as their count sizes the flags. A stream without the
    // "CallUncertain" list leaves every flag false.
    FCpUncertain.assign(FCps.size(), false);
    if (!reader->HasName("CallUncertain")) return;
    Rtl::TOwned<Rtl::TStringList> list = Rtl::NewOwned<Rtl::TStringList>();
    reader->ReadStrings(list.get(), "CallUncertain");
    for (int i = 0; i < list->Count(); ++i) {
        const std::int32_t index = Rtl::StrToInt(list->Get(i));
        // Valid indexes run from 0 to one below the number of Cps: with three Cps, 2 is accepted
        // and 3 is refused.
        if (index < 0 || static_cast<std::size_t>(index) >= FCpUncertain.size())
            throw Rtl::ERangeError(Rtl::Messages::RangeError);
        FCpUncertain[static_cast<std::size_t>(index)] = true;
    }
}

void TCyclingResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleResults::SaveToStream(writer, owner);
    tcStream::WriteArray("Cps", FCps, writer);
    WriteBytes(writer, FCalls, "CallLength", "Calls");
    WriteBytes(writer, FCpState, "StateLength", "CpState");
    Rtl::TOwned<Rtl::TStringList> list = Rtl::NewOwned<Rtl::TStringList>();
    // Only the positions of true flags are written, as decimal text: {false, true, false, true}
    // becomes "1" and "3". The setters don't tie the array lengths together, so a true flag beyond
    // the last Cp would be saved here and refused by LoadFromStream.
    for (std::size_t i = 0; i < FCpUncertain.size(); ++i)
        if (FCpUncertain[i]) list->Add(std::to_string(i));
    writer->WriteStringlist(list.get(), "CallUncertain");
}

// ---- TBaseCyclingCalculator

void TBaseCyclingCalculator::BeforeCalculate(ICalcInput* input) {
    TChannelCalculator::BeforeCalculate(input);
    Intf<IChannelCalcInput> channel = input ? Rtl::Supports<IChannelCalcInput>(input) : nullptr;
    // The channel is dereferenced right below, so this relies on InvalidInput not returning.
    if (!channel) InvalidInput("IChannelCalcInput");
    Intf<ISampleSubset> subset = channel->GetSampleSubset();
    Intf<ISampleList> samples = subset ? (UseSubset() ? subset->GetSampleList() : subset->GetMasterList()) : nullptr;
    Intf<IAcquisitionProvider> provider = channel->GetAcquisitionProvider();
    TFloatCube fluor, cycles;
    TSampleNoArray sampleNos;
    if (provider && samples) provider->GetFluorCycles(ProgramNo(), samples.get(), fluor, cycles, sampleNos);
    // Runs before the check for an empty cube, so the base class is given the sample numbers even
    // when there is nothing to copy.
    AddSamplesWithData(sampleNos);
    // Cleared before the early return, so a calculation without data can't expose the matrices of
    // the previous one.
    FCycles = TtcFloatMatrix();
    FFluors = TtcFloatMatrix();
    if (fluor.empty() || fluor[0].empty() || fluor[0][0].empty()) return;
    const std::size_t channelIndex = static_cast<std::size_t>(NumeratorIndex());
    // Every index is checked (the matrices' own indexing too): a sample with more acquisitions than the first,
    // or a cube without the channel, is a range error rather than a read past the data.
    const double offset = 1.0 - std::trunc(At(At(At(cycles, 0), 0), channelIndex));
    // The first sample sets the width of every row; a sample with fewer acquisitions fills only
    // the front of its row.
    const std::size_t acquisitions = fluor[0].size();
    FCycles.SetLength(static_cast<std::ptrdiff_t>(fluor.size()));
    FFluors.SetLength(static_cast<std::ptrdiff_t>(fluor.size()));
    for (std::size_t s = 0; s < fluor.size(); ++s) {
        const auto row = static_cast<std::ptrdiff_t>(s);
        FCycles[row].SetLength(static_cast<std::ptrdiff_t>(acquisitions));
        FFluors[row].SetLength(static_cast<std::ptrdiff_t>(acquisitions));
        for (std::size_t c = 0; c < fluor[s].size(); ++c) {
            FFluors[row][static_cast<std::ptrdiff_t>(c)] = At(fluor[s][c], channelIndex);
            FCycles[row][static_cast<std::ptrdiff_t>(c)] = offset + At(At(At(cycles, s), c), channelIndex);
        }
    }
}

namespace {
// These objects register the classes from their constructors during static initialisation, so no
// explicit call is needed.
const Rtl::TClassRegistrar RegisterData(TCyclingData::StaticClass());
const Rtl::TClassRegistrar RegisterOutput(TCyclingOutput::StaticClass());
const Rtl::TClassRegistrar RegisterResults(TCyclingResults::StaticClass());
const TModelClassIdsRegistrar CyclingClassIds({
    {"CyclingData", "Cycling Output Data", "Other", &TCyclingData::StaticClass()},
    {"CyclingOutput", "Cycling Output", "Other", &TCyclingOutput::StaticClass()},
    {"CyclingResults", "Cycling Results", "Other", &TCyclingResults::StaticClass()},
});
} // namespace

} // namespace QuantModel
