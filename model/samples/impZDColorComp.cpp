#include "model/samples/impZDColorComp.h"

#include "model/uModelClassIds.h"

#include <cstdio>
#include <locale>
#include <sstream>

using namespace BaseRuntime;

namespace BaseModel {

namespace {

// A cube as one list item per outer entry: its rows separated by ";", values by blanks, each in the shortest
// form that reads back exactly (the model's cube writer is not in the build yet).
void WriteCube(IQblStreamWriter* writer, const TtcFloatCube& cube, const std::string& name) {
    writer->WriteStartList(cube.Length(), name);
    for (std::int32_t i = 0; i < cube.Length(); ++i) {
        std::string text;
        char buf[40];
        const TtcFloatMatrix& m = cube[i];
        for (std::int32_t r = 0; r < m.Length(); ++r) {
            if (r) text += ';';
            for (std::int32_t k = 0; k < m[r].Length(); ++k) {
                if (k) text += ' ';
                std::snprintf(buf, sizeof buf, "%.17g", m[r][k]);
                text += buf;
            }
        }
        writer->WriteListItem(text, "");
    }
    writer->WriteEndList();
}

TtcFloatCube ReadCube(IQblStreamReader* reader, const std::string& name) {
    TtcFloatCube cube;
    const std::int32_t n = reader->ReadStartList(name);
    cube.SetLength(n);
    for (std::int32_t i = 0; i < n; ++i) {
        std::vector<std::vector<double>> rows;
        std::stringstream text(reader->ReadListItem());
        std::string row;
        while (std::getline(text, row, ';')) {
            std::istringstream values(row);
            values.imbue(std::locale::classic());
            std::vector<double> r;
            double v;
            while (values >> v) r.push_back(v);
            rows.push_back(std::move(r));
        }
        TtcFloatMatrix m;
        m.SetLength(static_cast<std::ptrdiff_t>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            m[static_cast<std::int32_t>(r)] = TtcDoubleArray::FromSpan(rows[r]);
        cube[i] = m;
    }
    reader->ReadEndList();
    return cube;
}

// Deep: no storage shared with the source.
TtcFloatCube CopyCube(const TtcFloatCube& source) {
    TtcFloatCube c;
    c.SetLength(source.Length());
    for (std::int32_t i = 0; i < source.Length(); ++i) {
        TtcFloatMatrix m;
        m.SetLength(source[i].Length());
        for (std::int32_t r = 0; r < source[i].Length(); ++r)
            m[r] = TtcDoubleArray::FromSpan(std::span<const double>(source[i][r].Data(), source[i][r].Length()));
        c[i] = m;
    }
    return c;
}

} // namespace

void TCCSmoothedData::SetAvailableSamples(std::int32_t count, bool value) {
    if (FData.CanCompensate.Length() != 0) return;
    TtcBooleanArray a;
    a.SetLength(count);
    for (std::int32_t i = 0; i < count; ++i) a[i] = value;
    FData.CanCompensate = a;
}

std::int32_t TCCSmoothedData::IndexOfDye(const std::string& name) {
    for (std::int32_t i = 0; i < FData.DyeNames.Length(); ++i)
        if (FData.DyeNames[i] == name) return i;
    return -1;
}

void TCCSmoothedData::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    auto* other = dynamic_cast<TCCSmoothedData*>(source);
    if (!other) return;
    FData.Fluorescence = CopyCube(other->FData.Fluorescence);
    FData.Temperature = CopyCube(other->FData.Temperature);
    FData.CanCompensate = TtcBooleanArray::FromSpan(
        std::span<const bool>(other->FData.CanCompensate.Data(), other->FData.CanCompensate.Length()));
    FData.DyeNames = TtcStringArray::FromSpan(
        std::span<const std::string>(other->FData.DyeNames.Data(), other->FData.DyeNames.Length()));
}

void TCCSmoothedData::BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::BeforeLoad(reader, owner, version);
    if (version < 4)
        throw EColorCompensation(NelkoFmt,
                                 "%s is version %d.  Additional information was added in version 4 - this "
                                 "information is required for current cc calculations",
                                 {std::string(ClassName()), static_cast<std::int32_t>(version)}, 1310, NelkoES_Info);
}

void TCCSmoothedData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FData.Fluorescence = ReadCube(reader, "CalFluoresence");
    const TBooleanDynArray can = reader->ReadBooleanArray("CalCanCompensate", false);
    TtcBooleanArray flags;
    flags.SetLength(static_cast<std::ptrdiff_t>(can.size()));
    for (std::size_t i = 0; i < can.size(); ++i) flags[static_cast<std::int32_t>(i)] = can[i];
    FData.CanCompensate = flags;
    const std::int32_t n = reader->ReadStartList("CCDyeNames");
    TtcStringArray names;
    names.SetLength(n);
    for (std::int32_t i = 0; i < n; ++i) names[i] = reader->ReadListItem();
    reader->ReadEndList();
    FData.DyeNames = names;
    FData.Temperature = ReadCube(reader, "CalTemperature");
}

void TCCSmoothedData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    WriteCube(writer, FData.Fluorescence, "CalFluoresence");
    WriteCube(writer, FData.Temperature, "CalTemperature");
    writer->WriteBooleanArray(TBooleanDynArray(FData.CanCompensate.Data(),
                                               FData.CanCompensate.Data() + FData.CanCompensate.Length()),
                              "CalCanCompensate");
    writer->WriteStartList(FData.DyeNames.Length(), "CCDyeNames");
    for (std::int32_t i = 0; i < FData.DyeNames.Length(); ++i) writer->WriteListItem(FData.DyeNames[i], "");
    writer->WriteEndList();
}

void TCCSmoothedData::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    FData.Fluorescence = {};
    FData.Temperature = {};
    FData.CanCompensate = {};
}

namespace {
const Rtl::TClassRegistrar RegisterSmoothedData(TCCSmoothedData::StaticClass());
const TModelClassIdsRegistrar ColorCompClassIds({
    {"CCCalibration", "Color Compensation Data", "ColorCompensation", &TCCSmoothedData::StaticClass()},
});
} // namespace

} // namespace BaseModel
