/*
 * Turns record files, a.out headers and fuse files into plain structures and reports whether they
 * are well formed. ReadRecordFile walks a file line by line and passes the lines to the S-record
 * or the HEX parser; both decode through HexBytes and append to one list in file order.
 * CheckProgramFile joins DetectImage to the reader that fits the kind found and folds the result
 * into 0 or -4007. No state is kept between calls, so the file is opened again at each step.
 */
#include "instrument/boards/BoardImages.h"

#include <fstream>

namespace Boards {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10; // lower case is not a digit of these files
    return -1;
}

// The bytes spelled by hex digits from position pos on; false on any other character or a short line.
bool HexBytes(const std::string& line, std::size_t pos, std::size_t count, Bytes& out) {
    // Checking the whole length first keeps the loop inside the line: pos 4 with count 3 needs 10
    // characters.
    if (line.size() < pos + 2 * count) return false;
    out.clear();
    for (std::size_t i = 0; i < count; ++i) {
        int hi = HexDigit(line[pos + 2 * i]), lo = HexDigit(line[pos + 2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

// The count byte covers address, data and check. "S1051000ABCD72" has count 5: address 0x1000,
// data AB CD, check 72; count and body add up to 0x1FF, whose low byte must be 0xFF.
bool ParseSRecord(const std::string& line, int lineNo, std::vector<ImageRecord>& records) {
    if (line.size() < 2) return false;
    const char type = line[1];
    int addrLen = type == '1' ? 2 : type == '2' ? 3 : type == '3' ? 4 : 0;
    if (!addrLen) return true; // other record types carry no data
    Bytes count;
    // Address and check byte are the least a record can hold; a smaller count would put the end of
    // the data before its start below.
    if (!HexBytes(line, 2, 1, count) || count[0] < addrLen + 1) return false;
    Bytes body;
    if (!HexBytes(line, 4, count[0], body)) return false;
    unsigned sum = count[0];
    for (std::uint8_t b : body) sum += b;
    if ((sum & 0xFF) != 0xFF) return false;
    ImageRecord r;
    r.Line = lineNo;
    for (int i = 0; i < addrLen; ++i) r.Address = (r.Address << 8) | body[static_cast<std::size_t>(i)];
    r.Data.assign(body.begin() + addrLen, body.end() - 1);
    records.push_back(std::move(r));
    return true;
}

// The caller keeps extended from line to line. ":0400100001020304E2" puts 01 02 03 04 at extended
// + 0x0010, and all its bytes add up to 0x100, whose low byte must be 0.
bool ParseHexRecord(const std::string& line, int lineNo, std::uint32_t& extended, std::vector<ImageRecord>& records) {
    if (line.empty() || line[0] != ':') return false;
    Bytes count;
    if (!HexBytes(line, 1, 1, count)) return false;
    Bytes body; // address 2, type 1, data, check 1
    if (!HexBytes(line, 3, count[0] + 4u, body)) return false;
    unsigned sum = count[0];
    for (std::uint8_t b : body) sum += b;
    if ((sum & 0xFF) != 0) return false;
    const std::uint32_t address = GetU16(body.data());
    const std::uint8_t type = body[2];
    const std::uint8_t* data = body.data() + 3;
    if (type == 0) {
        if (count[0]) records.push_back({lineNo, extended + address, Bytes(data, data + count[0])});
    } else if (type == 2 || type == 4) {
        if (count[0] < 2) return false;
        // The new base replaces the former one. Type 2 with 0x1000 and type 4 with 0x0001 both
        // give 0x10000.
        extended = GetU16(data) * (type == 2 ? 16u : 65536u);
    }
    return true;
}

} // namespace

// Records parsed before a bad line stay in the image, so callers must go by the result and not by
// the list.
ImageCheck ReadRecordFile(const std::string& file, RecordSyntax syntax, RecordImage& image) {
    image = {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return ImageCheck::CannotOpen;
    std::string line;
    std::uint32_t extended = 0;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Binary mode keeps the '\r' of CR LF line ends, which would otherwise count towards the
        // length and make a blank line look filled.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        image.Lines = lineNo; // on a failure: the line that failed
        if (line.size() > 199) return ImageCheck::Malformed;
        if (line.empty()) {
            if (syntax == RecordSyntax::SRecordsSkipBlank) continue;
            return ImageCheck::Malformed;
        }
        bool ok;
        if (line[0] == 'S')
            ok = ParseSRecord(line, lineNo, image.Records);
        else
            ok = syntax == RecordSyntax::SRecordsOrHex && ParseHexRecord(line, lineNo, extended, image.Records);
        if (!ok) return ImageCheck::Malformed;
    }
    // The loop ends alike at the end of the file and on a read error; bad() tells them apart. An
    // empty file is Ok with no records.
    if (in.bad()) return ImageCheck::CannotOpen;
    image.Lines = lineNo;
    return ImageCheck::Ok;
}

ImageKind DetectImage(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char head[10];
    if (!in.read(head, 10)) return ImageKind::Unknown;
    if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return ImageKind::Elf;
    if (head[2] == 0x01 && head[3] == 0x07) return ImageKind::Aout;
    if (head[0] == 'S') return ImageKind::SRecords;
    return ImageKind::Unknown;
}

// Opening at the end yields the size from tellg; the header is then read from the start.
bool ReadAoutHeader(const std::string& file, AoutHeader& h) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
    std::uint8_t b[32];
    in.seekg(0);
    if (size < 32 || !in.read(reinterpret_cast<char*>(b), 32)) return false;
    h.Machine = GetU16(b);
    h.Magic = GetU16(b + 2);
    std::uint32_t* words[] = {&h.Text, &h.Data, &h.Bss, &h.Syms, &h.Entry, &h.TextReloc, &h.DataReloc};
    for (int i = 0; i < 7; ++i) *words[i] = GetU32(b + 4 + 4 * i);
    if (h.TextReloc || h.DataReloc) return false;
    // The sum is taken in 64 bits, since two large 32-bit sizes could wrap to a small one. Size is
    // at least 32 here, so the subtraction cannot go below zero.
    return std::uint64_t(h.Text) + h.Data <= size - 32;
}

// A row joins four lines, taken in turn from file2, file1, file2 and file1, so both files must
// advance in step. On failure the rows built so far remain in the list.
bool BuildFuseRows(const std::string& file1, const std::string& file2, std::vector<std::string>& rows) {
    rows.clear();
    std::ifstream f1(file1, std::ios::binary), f2(file2, std::ios::binary);
    if (!f1 || !f2) return false;
    // Leaves the stream on the line after the marker, where the fuse lines start.
    auto seek = [](std::ifstream& f) {
        std::string line;
        while (std::getline(f, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("*L00000", 0) == 0) return true;
        }
        return false;
    };
    if (!seek(f1) || !seek(f2)) return false;
    // Appends to the row and drops characters other than 0 and 1, so separators do not count
    // towards the 320.
    auto bits = [](std::ifstream& f, std::string& row) {
        std::string line;
        if (!std::getline(f, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 99) return false;
        for (char c : line)
            if (c == '0' || c == '1') row += c;
        return true;
    };
    for (int r = 0; r < 118; ++r) {
        std::string row;
        row.reserve(400);
        for (int twice = 0; twice < 2; ++twice)
            if (!bits(f2, row) || !bits(f1, row)) return false;
        if (row.size() != 320) return false;
        rows.emplace_back(row);
    }
    return true;
}

// Writes the highest bit first: 'A' (0x41) becomes 01000001. Once the terminator is met the text
// is not read further and the rest is filled with zeros; a null text gives 160 zeros.
std::string UserCodeBits(const char* text) {
    std::string bits;
    bool ended = !text;
    for (int i = 0; i < 20; ++i) {
        unsigned char c = ended ? 0 : static_cast<unsigned char>(text[i]);
        if (!c) ended = true;
        for (int b = 7; b >= 0; --b) bits += (c >> b) & 1 ? '1' : '0';
    }
    return bits;
}

int CheckProgramFile(const std::string& file, RecordSyntax syntax) {
    switch (DetectImage(file)) {
    case ImageKind::Elf: return 0;
    case ImageKind::Aout: {
        AoutHeader h;
        return ReadAoutHeader(file, h) ? 0 : -4007;
    }
    case ImageKind::SRecords: {
        RecordImage image;
        return ReadRecordFile(file, syntax, image) == ImageCheck::Ok ? 0 : -4007;
    }
    default: return -4007;
    }
}

} // namespace Boards
