/*
 * Turns arrays, matrices and cubes into text values of a keyed stream and back. On writing, the
 * values are copied into a library array, packed into an IFF chunk and given to the stream writer
 * as Base64; reading takes the same steps in reverse. Matrices and value pairs put several chunks
 * into a form whose header is checked on reading, while cubes and Boolean arrays use the stream's
 * own lists. The readers differ in what they do with an empty text: some give an empty value,
 * others raise.
 */
#include "model/tcStream.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "foundation/util/numerics/tcData.h"

namespace BaseModel::tcStream {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

std::string ChunkText(ItcIFF* chunk) { return chunk->GetChunk()->GetAsByte64(); }

// The chunk of a stored text; nil for an empty text.
Intf<ItcIFF> TextChunk(const std::string& text) {
    // The readers below ask for "" as the default, so an absent value and an empty one both arrive
    // here and give nil; each reader decides what that means.
    if (text.empty()) return nullptr;
    Intf<ItcMemoryBlock> block = CotcMemoryBlock::CreateInstance();
    block->SetAsByte64(text);
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    chunk->SetChunk(block.get());
    return chunk;
}

// The exponent sets the step in which the doubles are kept: with -2, 1.25 is 125 steps.
// RawExponent keeps them unchanged.
Intf<ItcIFF> DoubleChunk(const std::vector<double>& value, std::int32_t exponent) {
    TtcDoubleArray a;
    a.SetLength(static_cast<std::ptrdiff_t>(value.size()));
    for (std::size_t i = 0; i < value.size(); ++i) a[static_cast<std::int32_t>(i)] = value[i];
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    chunk->WriteAsDoubleArray(a, exponent);
    return chunk;
}

std::vector<double> ChunkDoubles(ItcIFF* chunk) {
    const TtcDoubleArray a = chunk->GetAsDoubleArray();
    return std::vector<double>(a.begin(), a.begin() + a.Length());
}

// Copied element by element because std::vector<bool> packs its bits and has no plain array of
// bool to hand over.
Intf<ItcIFF> BooleanChunk(const std::vector<bool>& value) {
    TtcBooleanArray a;
    a.SetLength(static_cast<std::ptrdiff_t>(value.size()));
    for (std::size_t i = 0; i < value.size(); ++i) a[static_cast<std::int32_t>(i)] = value[i];
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    chunk->SetAsBooleanArray(a);
    return chunk;
}

// Each row becomes a chunk of its own, so rows may differ in length: {1, 2} and {3} give two
// chunks of two and one values.
std::string MatrixText(const TDoubleMatrix& value, std::int32_t exponent) {
    Intf<ItcIFF> form = CotcIFF::CreateInstance("FORMEARR");
    for (const auto& row : value) form->SetNextChunk(DoubleChunk(row, exponent).get());
    return ChunkText(form.get());
}

// The number of rows is not stored; chunks are read until the form ends.
TDoubleMatrix TextMatrix(const std::string& text) {
    TDoubleMatrix result;
    Intf<ItcIFF> form = TextChunk(text);
    if (!form) return result;
    if (form->GetHeader() != "FORMEARR") throw EiffConvertError("Not a matrix of doubles: " + form->GetHeader());
    // Reading must begin at the first chunk of the form, or leading rows would be missed.
    form->Rewind();
    while (!form->GetEOT()) result.push_back(ChunkDoubles(form->GetNextChunk().get()));
    return result;
}

} // namespace

void WriteArray(const std::string& name, const TDoubleDynArray& value, IQblStreamWriter* writer) {
    writer->WriteString(ChunkText(DoubleChunk(value, RawExponent).get()), name);
}

// Nothing stored is no error here, unlike for the cardinals and integers below.
void ReadArray(const std::string& name, TDoubleDynArray& value, IQblStreamReader* reader) {
    Intf<ItcIFF> chunk = TextChunk(reader->ReadString(name, ""));
    value = chunk ? ChunkDoubles(chunk.get()) : TDoubleDynArray();
}

void WriteArray(const std::string& name, const TCardinalDynArray& value, IQblStreamWriter* writer) {
    TtcLongWordArray a;
    a.SetLength(static_cast<std::ptrdiff_t>(value.size()));
    for (std::size_t i = 0; i < value.size(); ++i) a[static_cast<std::int32_t>(i)] = value[i];
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    chunk->SetAsLongArray(a);
    writer->WriteString(ChunkText(chunk.get()), name);
}

// Raises when nothing is stored. The target is assigned only after decoding, so a failure up to
// there leaves its old content.
void ReadArray(const std::string& name, TCardinalDynArray& value, IQblStreamReader* reader) {
    Intf<ItcIFF> chunk = TextChunk(reader->ReadString(name, ""));
    if (!chunk) throw EiffConvertError("No array of cardinals stored as \"" + name + "\"");
    const TtcLongWordArray a = chunk->GetAsLongArray();
    value.assign(a.begin(), a.begin() + a.Length());
}

// The 32-bit integers are widened to 64 bits for storage, which keeps their sign.
void WriteArray(const std::string& name, const TIntegerDynArray& value, IQblStreamWriter* writer) {
    TtcQuadArray a;
    a.SetLength(static_cast<std::ptrdiff_t>(value.size()));
    for (std::size_t i = 0; i < value.size(); ++i) a[static_cast<std::int32_t>(i)] = value[i];
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    chunk->SetAsQuadArray(a);
    writer->WriteString(ChunkText(chunk.get()), name);
}

void ReadArray(const std::string& name, TIntegerDynArray& value, IQblStreamReader* reader) {
    Intf<ItcIFF> chunk = TextChunk(reader->ReadString(name, ""));
    if (!chunk) throw EiffConvertError("No array of integers stored as \"" + name + "\"");
    const TtcQuadArray a = chunk->GetAsQuadArray();
    value.clear();
    value.reserve(static_cast<std::size_t>(a.Length()));
    // WriteArray puts in only 32-bit values, so this narrowing gives the same number back: -5 is
    // stored as a 64-bit -5 and returns as -5.
    for (std::int32_t i = 0; i < a.Length(); ++i) value.push_back(static_cast<std::int32_t>(a[i]));
}

// Written as a list with its count up front rather than as a Base64 chunk, so ReadArray knows how
// many items to ask for.
void WriteArray(const std::string& name, const TBooleanDynArray& value, IQblStreamWriter* writer) {
    writer->WriteStartList(static_cast<std::int32_t>(value.size()), name);
    for (const bool b : value) writer->WriteBoolean(b, "item");
    writer->WriteEndList();
}

void ReadArray(const std::string& name, TBooleanDynArray& value, IQblStreamReader* reader) {
    value.clear();
    const std::int32_t count = reader->ReadStartList(name);
    // A negative count means there is no list to read; the target stays empty and ReadEndList is
    // not called.
    if (count < 0) return;
    try {
        for (std::int32_t i = 0; i < count; ++i) value.push_back(reader->ReadBoolean("item", false));
    } catch (...) {
        // Closes the list before passing the error on, so that the reader is not left inside it.
        reader->ReadEndList();
        throw;
    }
    reader->ReadEndList();
}

void WriteMatrix(const std::string& name, const TDoubleMatrix& value, std::int32_t exponent, IQblStreamWriter* writer) {
    writer->WriteString(MatrixText(value, exponent), name);
}

void ReadMatrix(const std::string& name, TDoubleMatrix& value, IQblStreamReader* reader) {
    value = TextMatrix(reader->ReadString(name, ""));
}

// Has a header of its own, so that a matrix of doubles stored under the same name is refused by
// ReadMatrix instead of being read as Booleans.
void WriteMatrix(const std::string& name, const TBooleanMatrix& value, IQblStreamWriter* writer) {
    Intf<ItcIFF> form = CotcIFF::CreateInstance("FORMZARZ");
    for (const auto& row : value) form->SetNextChunk(BooleanChunk(row).get());
    writer->WriteString(ChunkText(form.get()), name);
}

void ReadMatrix(const std::string& name, TBooleanMatrix& value, IQblStreamReader* reader) {
    // Cleared before the header check, so after a wrong header the caller holds an empty matrix,
    // not the old one.
    value.clear();
    Intf<ItcIFF> form = TextChunk(reader->ReadString(name, ""));
    if (!form) return;
    if (form->GetHeader() != "FORMZARZ") throw EiffConvertError("Not a matrix of Booleans: " + form->GetHeader());
    form->Rewind();
    while (!form->GetEOT()) {
        const TtcBooleanArray a = form->GetNextChunk()->GetAsBooleanArray();
        std::vector<bool> row(static_cast<std::size_t>(a.Length()));
        for (std::int32_t i = 0; i < a.Length(); ++i) row[static_cast<std::size_t>(i)] = a[i];
        value.push_back(std::move(row));
    }
}

// Each matrix of the cube is one list item with its own form text, so matrices of different sizes
// can stand side by side.
void WriteFloatCube(const std::string& name, const BaseStore::TFloatCube& value, std::int32_t exponent, IQblStreamWriter* writer) {
    writer->WriteStartList(static_cast<std::int32_t>(value.size()), name);
    try {
        for (const auto& m : value) writer->WriteListItem(MatrixText(m, exponent), "");
    } catch (...) {
        writer->WriteEndList();
        throw;
    }
    writer->WriteEndList();
}

void ReadFloatCube(const std::string& name, BaseStore::TFloatCube& value, IQblStreamReader* reader) {
    value.clear();
    const std::int32_t count = reader->ReadStartList(name);
    if (count < 0) return;
    try {
        // An item with an empty text gives an empty matrix and keeps its place, so the later
        // matrices do not move up.
        for (std::int32_t i = 0; i < count; ++i) value.push_back(TextMatrix(reader->ReadListItem()));
    } catch (...) {
        reader->ReadEndList();
        throw;
    }
    reader->ReadEndList();
}

void WriteVecFloatPair(const std::string& name, ItcVecFloatPair* value, std::int32_t exponent, IQblStreamWriter* writer) {
    if (!value) {
        writer->WriteString("", name);
        return;
    }
    Intf<ItcVecFloat> x, y;
    value->GetX(x);
    value->GetY(y);
    // The blank at the end belongs to the header: an IFF form type has four characters, and
    // ReadVecFloatPair compares all eight.
    Intf<ItcIFF> form = CotcIFF::CreateInstance("FORMVXY ");
    // X goes first and Y second; the chunks bear no names, so the reader relies on this order.
    for (ItcVecFloat* v : {x.get(), y.get()}) {
        TtcDoubleArray a;
        v->GetData(a);
        Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
        chunk->WriteAsDoubleArray(a, exponent);
        form->SetNextChunk(chunk.get());
    }
    writer->WriteString(ChunkText(form.get()), name);
}

void ReadVecFloatPair(const std::string& name, Intf<ItcVecFloatPair>& value, IQblStreamReader* reader) {
    // The caller's reference is replaced by a new pair before anything is read, so a pair it held
    // before is not changed through this call, even when the header is wrong.
    value = CotcVecFloatPair::CreateInstance();
    Intf<ItcIFF> form = TextChunk(reader->ReadString(name, ""));
    if (!form) return;
    if (form->GetHeader() != "FORMVXY ") throw EiffConvertError("Not a value pair: " + form->GetHeader());
    form->Rewind();
    const TtcDoubleArray x = form->GetNextChunk()->GetAsDoubleArray();
    const TtcDoubleArray y = form->GetNextChunk()->GetAsDoubleArray();
    value->AssignArray(std::span<const double>(x.begin(), static_cast<std::size_t>(x.Length())),
                       std::span<const double>(y.begin(), static_cast<std::size_t>(y.Length())));
}

} // namespace BaseModel::tcStream
