#include "foundation/base/strings/zvHexFile.h"

#include "foundation/base/strings/StringListSupport.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <memory>

namespace BaseRuntime {

using namespace Rtl;

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr const char* EndOfFileRecord = ":00000001FF\r\n";
constexpr const char* EndOfStreamMsg = "End of stream encountered before end of file";

// A character as messages show it: itself when printable, else "#" and its code.
std::string ShowChar(unsigned char c) {
    if (c >= 32 && c < 127) return std::string(1, static_cast<char>(c));
    return "#" + std::to_string(c);
}

// Reads the records of a stream byte by byte, keeping the stream offset of every byte for the messages.
class TRecordReader {
public:
    explicit TRecordReader(TStream* stream) : FStream(stream) { FOffset = stream->Position(); }

    std::int64_t Offset() const { return FOffset; }
    bool AtEnd() {
        Fill();
        return FPos >= FCount;
    }

    unsigned char Next() {
        Fill();
        if (FPos >= FCount) throw EBadData(EndOfStreamMsg);
        ++FOffset;
        return FBuffer[FPos++];
    }

    void Expect(unsigned char expected) {
        const std::int64_t at = FOffset;
        const unsigned char c = Next();
        if (c != expected)
            throw EBadData("Wrong character at position " + std::to_string(at) + "; expected " + ShowChar(expected) +
                           ", got " + ShowChar(c));
    }

    // Two upper-case hexadecimal digits.
    std::uint8_t HexByte() {
        int v = 0;
        for (int i = 0; i < 2; ++i) {
            const std::int64_t at = FOffset;
            const unsigned char c = Next();
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) throw EBadData("Non-hex character found at " + std::to_string(at));
            v = v * 16 + d;
        }
        return static_cast<std::uint8_t>(v);
    }

    // Skips to just behind the next carriage return + line feed; false when there is none.
    bool Resynchronise() {
        bool afterCR = false;
        while (!AtEnd()) {
            const unsigned char c = Next();
            if (afterCR && c == '\n') return true;
            afterCR = c == '\r';
        }
        return false;
    }

    // Leaves the stream just behind the last byte taken.
    void Sync() { FStream->SetPosition(FOffset); }

private:
    void Fill() {
        if (FPos < FCount) return;
        FPos = 0;
        FCount = FStream->Read(FBuffer, sizeof FBuffer);
        if (FCount < 0) FCount = 0; // a failed read is the end
    }

    TStream* FStream;
    std::int64_t FOffset = 0;
    unsigned char FBuffer[4096];
    std::int32_t FPos = 0;
    std::int32_t FCount = 0;
};

struct THexRecord {
    std::uint8_t Count = 0;
    std::uint16_t Address = 0;
    std::uint8_t Type = 0;
    std::vector<std::uint8_t> Data;
};

THexRecord ReadRecord(TRecordReader& r) {
    THexRecord rec;
    const std::int64_t start = r.Offset();
    r.Expect(':');
    rec.Count = r.HexByte();
    const std::uint8_t hi = r.HexByte(), lo = r.HexByte();
    rec.Address = static_cast<std::uint16_t>(hi << 8 | lo);
    rec.Type = r.HexByte();
    if (rec.Type == 2 || rec.Type == 4)
        throw EBadData("Record type not supported around position " + std::to_string(start));
    if (rec.Type != 0 && rec.Type != 1) throw EBadData("Bad record type around position " + std::to_string(start));
    unsigned sum = rec.Count + hi + lo + rec.Type;
    rec.Data.reserve(rec.Count);
    for (int i = 0; i < rec.Count; ++i) {
        rec.Data.push_back(r.HexByte());
        sum += rec.Data.back();
    }
    const std::int64_t checksumAt = r.Offset();
    sum += r.HexByte();
    if ((sum & 0xFF) != 0) throw EBadData("Bad checksum at position " + std::to_string(checksumAt));
    r.Expect('\r');
    r.Expect('\n');
    return rec;
}

std::string RecordText(std::uint16_t address, std::uint8_t type, const std::uint8_t* data, std::size_t count) {
    std::string line = ":";
    unsigned sum = 0;
    auto put = [&](std::uint8_t b) {
        line += HexDigits[b >> 4];
        line += HexDigits[b & 15];
        sum += b;
    };
    put(static_cast<std::uint8_t>(count));
    put(static_cast<std::uint8_t>(address >> 8));
    put(static_cast<std::uint8_t>(address & 0xFF));
    put(type);
    for (std::size_t i = 0; i < count; ++i) put(data[i]);
    put(static_cast<std::uint8_t>(-sum & 0xFF));
    line += "\r\n";
    return line;
}

} // namespace

// ---- zvTHexSegment

zvTHexSegment::zvTHexSegment() : FData(New<TMemoryStream>()) {}

zvTHexSegment::~zvTHexSegment() { FreeAndNil(FData); }

std::int64_t zvTHexSegment::DataSize() const { return FData->Size(); }

bool zvTHexSegment::DataOK(std::vector<std::string>& errors) {
    if (DataSize() <= MaxDataSize) return true;
    errors.push_back("Data exceeds maximum of " + std::to_string(MaxDataSize) + " bytes");
    return false;
}

bool zvTHexSegment::DataOK(TStrings* errors) {
    std::vector<std::string> found;
    bool ok = DataOK(found);
    detail::AppendLines(errors, found);
    return ok;
}

// ---- zvTHexFile

zvTHexFile::~zvTHexFile() {
    for (zvTHexSegment* s : FSegments) s->_Release();
}

void zvTHexFile::Clear() {
    std::vector<zvTHexSegment*> old;
    old.swap(FSegments);
    for (zvTHexSegment* s : old) s->_Release();
}

zvTHexSegment* zvTHexFile::CreateSegmentObj(std::uint32_t address) {
    zvTHexSegment* s = New<zvTHexSegment>();
    s->SetBaseAddress(address);
    s->_AddRef();
    FSegments.push_back(s);
    return s;
}

Intf<zvIHexSegment> zvTHexFile::CreateSegment(std::uint32_t address) {
    return Intf<zvIHexSegment>(CreateSegmentObj(address));
}

int zvTHexFile::IndexOf(std::uint32_t address) {
    for (std::size_t i = 0; i < FSegments.size(); ++i)
        if (FSegments[i]->GetBaseAddress() == address) return static_cast<int>(i);
    return -1;
}

void zvTHexFile::RemoveSegment(std::uint32_t address) {
    int i = IndexOf(address);
    if (i < 0) return;
    zvTHexSegment* s = FSegments[static_cast<std::size_t>(i)];
    FSegments.erase(FSegments.begin() + i);
    s->_Release();
}

zvTHexSegment* zvTHexFile::GetSegments(int index) const {
    if (index < 0 || index >= GetSegmentCount()) throw EListError(Format(Messages::ListIndexError, index));
    return FSegments[static_cast<std::size_t>(index)];
}

void zvTHexFile::SortSegments() {
    std::stable_sort(FSegments.begin(), FSegments.end(), [](zvTHexSegment* a, zvTHexSegment* b) {
        return a->GetBaseAddress() < b->GetBaseAddress();
    });
}

bool zvTHexFile::DataOK(std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    SortSegments();
    for (std::size_t i = 0; i + 1 < FSegments.size(); ++i) {
        const std::uint64_t base = FSegments[i]->GetBaseAddress();
        const std::uint64_t next = FSegments[i + 1]->GetBaseAddress();
        if (base == next)
            errors.push_back("Segments at " + std::to_string(i) + " and " + std::to_string(i + 1) +
                             " have the same address");
        else if (base + static_cast<std::uint64_t>(FSegments[i]->DataSize()) > next)
            errors.push_back("Data in segment " + std::to_string(i) + " overlaps data in segment " +
                             std::to_string(i + 1));
    }
    for (std::size_t i = 0; i < FSegments.size(); ++i) {
        std::vector<std::string> own;
        FSegments[i]->DataOK(own);
        for (const std::string& m : own) errors.push_back("Segment " + std::to_string(i) + " error: " + m);
    }
    return errors.size() == before;
}

bool zvTHexFile::DataOK(TStrings* errors) {
    std::vector<std::string> found;
    bool ok = DataOK(found);
    detail::AppendLines(errors, found);
    return ok;
}

void zvTHexFile::Consolidate() {
    std::vector<std::string> errors;
    if (!DataOK(errors)) throw EBadData(detail::JoinLines(errors));
    for (std::size_t i = FSegments.size(); i-- > 1;) {
        zvTHexSegment* prev = FSegments[i - 1];
        zvTHexSegment* seg = FSegments[i];
        if (static_cast<std::uint64_t>(seg->GetBaseAddress()) !=
            static_cast<std::uint64_t>(prev->GetBaseAddress()) + static_cast<std::uint64_t>(prev->DataSize()))
            continue;
        TMemoryStream* dst = prev->GetData();
        TMemoryStream* src = seg->GetData();
        dst->Seek(0, soFromEnd);
        dst->WriteBuffer(src->Memory(), src->Size());
        dst->SetPosition(0);
        FSegments.erase(FSegments.begin() + static_cast<std::ptrdiff_t>(i));
        seg->_Release();
    }
}

bool zvTHexFile::SourceOK(TStream* stream, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    const std::int64_t start = stream->Position();
    try {
        TRecordReader r(stream);
        bool endRecord = false;
        while (!endRecord) {
            if (r.AtEnd()) {
                // A text that stops without its end-of-file record is incomplete.
                errors.push_back(EndOfStreamMsg);
                break;
            }
            try {
                endRecord = ReadRecord(r).Type == 1;
            } catch (const EBadData& e) {
                errors.push_back(e.Message());
                if (!r.Resynchronise()) break;
            }
        }
    } catch (...) {
        stream->SetPosition(start);
        throw;
    }
    stream->SetPosition(start);
    return errors.size() == before;
}

bool zvTHexFile::SourceOK(TStream* stream, TStrings* errors) {
    std::vector<std::string> found;
    bool ok = SourceOK(stream, found);
    detail::AppendLines(errors, found);
    return ok;
}

bool zvTHexFile::SourceOK(const std::string& fileName, TStrings* errors) {
    TOwned<TFileStream> f(New<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite));
    return SourceOK(f.get(), errors);
}

void zvTHexFile::LoadFromStream(TStream* stream) {
    std::vector<std::string> errors;
    if (!SourceOK(stream, errors)) throw EBadData(detail::JoinLines(errors));
    TRecordReader r(stream);
    for (;;) {
        THexRecord rec = ReadRecord(r);
        if (rec.Type == 1) break;
        zvTHexSegment* s = CreateSegmentObj(rec.Address);
        if (!rec.Data.empty()) s->GetData()->WriteBuffer(rec.Data.data(), static_cast<std::int64_t>(rec.Data.size()));
        s->GetData()->SetPosition(0);
    }
    r.Sync();
}

void zvTHexFile::LoadFromFile(const std::string& fileName) {
    TOwned<TFileStream> f(New<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite));
    LoadFromStream(f.get());
}

void zvTHexFile::SaveToStream(TStream* stream) {
    std::vector<std::string> errors;
    if (!DataOK(errors)) throw EBadData(detail::JoinLines(errors));
    // Records carry 16-bit addresses only: a segment beyond them would be written at the wrong address.
    for (std::size_t i = 0; i < FSegments.size(); ++i)
        if (static_cast<std::uint64_t>(FSegments[i]->GetBaseAddress()) +
                static_cast<std::uint64_t>(FSegments[i]->DataSize()) >
            0x10000)
            errors.push_back("Segment " + std::to_string(i) + " error: Data lies beyond the 16-bit address range");
    if (!errors.empty()) throw EBadData(detail::JoinLines(errors));
    std::string text;
    for (zvTHexSegment* s : FSegments) {
        TMemoryStream* data = s->GetData();
        text += RecordText(static_cast<std::uint16_t>(s->GetBaseAddress() & 0xFFFF), 0,
                           static_cast<const std::uint8_t*>(data->Memory()), static_cast<std::size_t>(data->Size()));
    }
    text += EndOfFileRecord;
    stream->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void zvTHexFile::SaveToFile(const std::string& fileName) {
    TOwned<TFileStream> f(New<TFileStream>(fileName, fmCreate));
    SaveToStream(f.get());
}

} // namespace BaseRuntime
