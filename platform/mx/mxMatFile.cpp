// MAT files (Level 5, little-endian, uncompressed) written and read by the array run time, the folder of the
// libraries' exception dumps, and values printed under their names.

#include "platform/mx/mx.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace MxMatFile {

namespace {

// Stores arrays as nested elements, each a type, a byte count and padded data, and rebuilds them
// from the same layout. mlfSave turns every variable into bytes through Matrix and writes them
// behind a header; mlfLoadVariable walks the top-level elements with TReader and passes each body
// to ReadMatrix. Both sides recurse for cells and structure fields and must keep one order: flags,
// dimensions, name, contents. The dump folder setting, shared under a lock, and the printing of
// named values stand apart from this.
enum : std::uint32_t { miINT8 = 1, miUINT8 = 2, miINT16 = 3, miUINT16 = 4, miINT32 = 5, miUINT32 = 6, miDOUBLE = 9, miMATRIX = 14 };
enum : std::uint32_t { mxCellClass = 1, mxStructClass = 2, mxCharClass = 4, mxDoubleClass = 6, mxUint8Class = 9 };
constexpr std::size_t FieldNameLength = 64; // each field name in a slot of this many bytes, null-terminated
// Lies above the low byte of the flags word, so masking with 0xff still yields the class: a
// logical array is stored as 0x0209.
constexpr std::uint32_t LogicalFlag = 0x0200;
constexpr std::size_t HeaderSize = 128;

// Shifts the bytes out lowest first, so the order in the file does not depend on the host: 14
// becomes 0E 00 00 00.
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Counts from start, the first data byte, and not from the beginning of the buffer; five data
// bytes get three zeros.
void Pad8(std::string& out, std::size_t start) {
    while ((out.size() - start) % 8) out.push_back('\0');
}

// The size written is the length before padding. TReader::Next rounds it up again to find the next
// element.
void Element(std::string& out, std::uint32_t type, const std::string& bytes) {
    Put32(out, type);
    Put32(out, static_cast<std::uint32_t>(bytes.size()));
    const std::size_t start = out.size();
    out += bytes;
    Pad8(out, start);
}

// A null array is written as a 0 x 0 double, so unset cells and fields still take their place in
// the sequence. Nested arrays carry an empty name, because their position alone identifies them.
std::string Matrix(const mxArray* a, const std::string& name) {
    std::string body;
    std::uint32_t cls = mxDoubleClass;
    if (a && mxIsChar(a)) cls = mxCharClass;
    else if (a && mxIsCell(a)) cls = mxCellClass;
    else if (a && mxIsLogical(a)) cls = mxUint8Class | LogicalFlag;
    else if (a && mxIsStruct(a)) cls = mxStructClass;
    else if (a && !mxIsDouble(a)) mlfError("save: only double, logical, character, cell and structure arrays can be saved.");
    std::string flags;
    Put32(flags, cls);
    Put32(flags, 0);
    Element(body, miUINT32, flags);
    std::string dims;
    if (a) {
        for (mwSize i = 0; i < mxGetNumberOfDimensions(a); ++i)
            Put32(dims, static_cast<std::uint32_t>(mxGetDimensions(a)[i]));
    } else {
        Put32(dims, 0);
        Put32(dims, 0);
    }
    Element(body, miINT32, dims);
    Element(body, miINT8, name);
    const mwSize n = a ? mxGetNumberOfElements(a) : 0;
    if ((cls & 0xff) == mxCellClass) {
        // Each child is a complete matrix element, already padded to a multiple of eight bytes, so
        // the next one starts aligned.
        for (mwSize i = 0; i < n; ++i) body += Matrix(mxGetCell(a, i), "");
    } else if (cls == mxStructClass) {
        // The slot length, the names in their slots, then every element's fields in field order.
        const int nf = mxGetNumberOfFields(a);
        std::string length;
        Put32(length, static_cast<std::uint32_t>(FieldNameLength));
        // Small form of an element: the size 4 sits in the upper half of the first word and the
        // type in the lower, giving 0x00040005, and the four data bytes follow directly. The whole
        // takes 8 bytes instead of 16.
        Put32(body, miINT32 | (4u << 16));
        body += length.substr(0, 4);
        std::string names;
        for (int f = 0; f < nf; ++f) {
            std::string fname = mxGetFieldNameByNumber(a, f);
            // Equal slots let the reader cut the names apart by length alone: field f starts at 64
            // * f.
            fname.resize(FieldNameLength, '\0');
            names += fname;
        }
        Element(body, miINT8, names);
        // The reader runs the same two loops, elements outside and fields inside, so the order
        // here cannot change on its own.
        for (mwSize i = 0; i < n; ++i)
            for (int f = 0; f < nf; ++f) body += Matrix(mxGetField(a, i, mxGetFieldNameByNumber(a, f)), "");
    } else if (cls == mxCharClass) {
        std::string chars;
        const char* p = static_cast<const char*>(mxGetData(a));
        for (mwSize i = 0; i < n; ++i) {
            // Every character byte is widened to a 16-bit unit, low byte first: 'A' becomes 41 00.
            const auto c = static_cast<unsigned char>(p[i]);
            chars.push_back(static_cast<char>(c));
            chars.push_back('\0');
        }
        Element(body, miUINT16, chars);
    } else if ((cls & 0xff) == mxUint8Class) {
        Element(body, miUINT8, std::string(reinterpret_cast<const char*>(mxGetLogicals(a)), n));
    } else {
        // The doubles are copied as they lie in memory, so the file is little-endian only on a
        // little-endian host.
        Element(body, miDOUBLE, n ? std::string(reinterpret_cast<const char*>(mxGetPr(a)), n * sizeof(double)) : std::string());
    }
    std::string out;
    Element(out, miMATRIX, body);
    return out;
}

// Builds exactly HeaderSize bytes: 116 of text padded with spaces, 8 zeros, 2 of version and the
// 2-byte mark of the byte order. mlfSave checks the first ten characters and the mark at offset
// 126 before it appends to a file.
std::string Header() {
    std::string h = "MATLAB 5.0 MAT-file, Platform: GLNXA64, written by the Thermion 7 array run time";
    h.resize(116, ' ');
    h.append(8, '\0');
    h.push_back('\x00');
    h.push_back('\x01');
    h += "IM";
    return h;
}

// Keeps a reference to the bytes it walks, so the string must outlive the reader. Nested matrices
// are read by a new TReader over a copy of their body.
struct TReader {
    const std::string& Data;
    std::size_t Pos;
    // Does no range check of its own; the caller makes sure that four bytes are there.
    std::uint32_t Get32(std::size_t at) const {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(Data[at + static_cast<std::size_t>(i)]);
        return v;
    }
    // One element: its type and its bytes; false at the end or on a broken file.
    bool Next(std::uint32_t& type, std::string& bytes) {
        if (Pos + 8 > Data.size()) return false;
        std::uint32_t t = Get32(Pos);
        // Type numbers fit in the lower 16 bits, so anything in the upper half marks the small
        // form: 0x00040005 is type 5 with 4 bytes.
        if (t >> 16) { // small element: size in the upper half, data in the second word
            const std::uint32_t n = t >> 16;
            type = t & 0xffff;
            bytes = Data.substr(Pos + 4, n);
            Pos += 8;
            return true;
        }
        const std::uint32_t n = Get32(Pos + 4);
        if (Pos + 8 + n > Data.size()) return false;
        type = t;
        bytes = Data.substr(Pos + 8, n);
        // Steps over the padding too: n = 5 advances by 16. If the padding is missing at the end
        // of the file, Pos passes the end and the next call returns false.
        Pos += 8 + ((n + 7) / 8) * 8;
        return true;
    }
};

// Decodes by the stored type and not by the class of the array, so doubles saved in a smaller
// integer type still load. Leftover bytes that do not fill a number are dropped, and an unknown
// type gives an empty vector.
std::vector<double> Numbers(std::uint32_t type, const std::string& b) {
    std::vector<double> v;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    switch (type) {
    case miDOUBLE:
        v.resize(b.size() / 8);
        std::memcpy(v.data(), b.data(), v.size() * 8);
        break;
    case miUINT8:
        for (std::size_t i = 0; i < b.size(); ++i) v.push_back(at(i));
        break;
    case miINT8:
        for (std::size_t i = 0; i < b.size(); ++i) v.push_back(static_cast<signed char>(b[i]));
        break;
    case miUINT16:
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) v.push_back(at(i) | (at(i + 1) << 8));
        break;
    case miINT16:
        // The cast brings back the sign: the bytes FE FF make 65534, which becomes -2.
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) v.push_back(static_cast<std::int16_t>(at(i) | (at(i + 1) << 8)));
        break;
    case miINT32:
    case miUINT32:
        for (std::size_t i = 0; i + 3 < b.size(); i += 4) {
            const std::uint32_t u = at(i) | (at(i + 1) << 8) | (at(i + 2) << 16) | (static_cast<std::uint32_t>(at(i + 3)) << 24);
            v.push_back(type == miINT32 ? static_cast<double>(static_cast<std::int32_t>(u)) : u);
        }
        break;
    default: break;
    }
    return v;
}

// Reads one matrix element's body into an array (null for an unknown class).
mxArray* ReadMatrix(const std::string& body, std::string& name) {
    TReader r{body, 0};
    std::uint32_t type;
    std::string flags, dimsBytes, nameBytes;
    if (!r.Next(type, flags) || !r.Next(type, dimsBytes)) return nullptr;
    const std::vector<double> dd = Numbers(type, dimsBytes);
    if (!r.Next(type, nameBytes)) return nullptr;
    name = nameBytes;
    std::vector<mwSize> dims(dd.begin(), dd.end());
    const std::uint32_t cls = r.Get32(0) == miUINT32 ? TReader{flags, 0}.Get32(0) : 0;
    std::uint32_t f = 0;
    if (flags.size() >= 4) f = TReader{flags, 0}.Get32(0);
    (void)cls;
    mwSize n = 1;
    for (mwSize d : dims) n *= d;
    std::string data;
    switch (f & 0xff) {
    case mxCellClass: {
        mxArray* c = mxCreateCellArray(dims.size(), dims.data());
        for (mwSize i = 0; i < n; ++i) {
            std::string inner, innerName;
            // A missing or foreign child ends the loop, and the remaining cells stay as
            // mxCreateCellArray left them.
            if (!r.Next(type, inner) || type != miMATRIX) break;
            mxSetCell(c, i, ReadMatrix(inner, innerName));
        }
        return c;
    }
    case mxStructClass: {
        std::string lengthBytes, namesBytes;
        if (!r.Next(type, lengthBytes) || !r.Next(type, namesBytes)) return nullptr;
        // The type is given outright because the variable type already holds that of the names
        // element, read after the length.
        const std::vector<double> len = Numbers(miINT32, lengthBytes);
        const std::size_t slot = len.empty() ? 0 : static_cast<std::size_t>(len[0]);
        std::vector<std::string> fields;
        // Testing slot first keeps a zero length from looping forever. The c_str() call cuts each
        // name at its first null, dropping the fill of the slot.
        for (std::size_t at = 0; slot && at + slot <= namesBytes.size(); at += slot)
            fields.emplace_back(namesBytes.substr(at, slot).c_str());
        std::vector<const char*> fp;
        for (auto& f : fields) fp.push_back(f.c_str());
        const mwSize m = dims.size() > 0 ? dims[0] : 0;
        // Dimensions past the second are folded into the columns: 2 x 3 x 2 becomes 2 x 6.
        mxArray* st = mxCreateStructMatrix(m, m ? n / m : 0, static_cast<int>(fp.size()), fp.data());
        for (mwSize i = 0; i < n; ++i)
            for (const auto& f : fields) {
                std::string inner, innerName;
                if (!r.Next(type, inner) || type != miMATRIX) return st;
                mxSetField(st, i, f.c_str(), ReadMatrix(inner, innerName));
            }
        return st;
    }
    case mxCharClass: {
        r.Next(type, data);
        const std::vector<double> v = Numbers(type, data);
        std::string text(v.size(), ' ');
        for (std::size_t i = 0; i < v.size(); ++i) text[i] = static_cast<char>(static_cast<int>(v[i]));
        // Rebuild the character matrix from its storage order.
        const mwSize m = dims.empty() ? 0 : dims[0];
        std::vector<std::string> rows(m, std::string(m ? n / m : 0, ' '));
        // Storage runs down the columns while the strings are rows: with m = 2, the characters
        // abcdef give the rows "ace" and "bdf".
        for (mwSize e = 0; e < text.size() && m; ++e) rows[e % m][e / m] = text[e];
        std::vector<const char*> p;
        for (auto& s : rows) p.push_back(s.c_str());
        if (m == 0 || n == 0) return mxCreateCharMatrixFromStrings(0, nullptr);
        return mxCreateCharMatrixFromStrings(p.size(), p.data());
    }
    case mxDoubleClass:
    case mxUint8Class: {
        if (n) r.Next(type, data);
        const std::vector<double> v = Numbers(type, data);
        // Class and flag together decide: with the flag the values become logical, without it
        // 8-bit data is returned as double.
        if (f & LogicalFlag) {
            mxArray* a = mxCreateLogicalArray(dims.size(), dims.data());
            for (mwSize i = 0; i < n && i < v.size(); ++i) mxGetLogicals(a)[i] = v[i] != 0;
            return a;
        }
        mxArray* a = mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL);
        // Bounded by both counts, so short data leaves the rest of the array as it was created.
        for (mwSize i = 0; i < n && i < v.size(); ++i) mxGetPr(a)[i] = v[i];
        return a;
    }
    default: return nullptr;
    }
}

// Guards the three folder variables below, which the setter and the getter share.
std::mutex FolderLock;
std::string DumpFolder;
bool DumpFolderSet = false;
// Backs the pointer that mclGetDumpFolder returns, so the text outlives the call; a later call may
// rewrite it, and callers who keep the path should copy it.
std::string DumpFolderText;

// Five significant digits: 3.14159265 prints as 3.1416 and 1234567 as 1.2346e+06.
std::string FormatNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5g", v);
    return buf;
}

} // namespace

} // namespace MxMatFile

using namespace MxMatFile;

extern "C" {

void mlfSave(const char* file, const char* mode, int n, const char* const* names, mxArray* const* values) {
    if (!file || !*file) mlfError("save: no file name.");
    // "u" adds to the file as "a" does: a later value of a name replaces the earlier one when it is read.
    const bool append = mode && (std::string(mode) == "a" || std::string(mode) == "u");
    // All variables are turned into bytes before the file is opened, so a rejected name or class
    // leaves an existing file as it was.
    std::string out;
    for (int i = 0; i < n; ++i) {
        const std::string name = names && names[i] ? names[i] : "";
        if (name.empty() || name.size() > 63) mlfError("save: a variable needs a name of 1 to 63 characters.");
        out += Matrix(values ? values[i] : nullptr, name);
    }
    // Appending needs a file that already starts with a matching header. A missing, short or
    // foreign file is started anew, which discards what it held.
    bool fresh = !append;
    if (append) {
        std::ifstream probe(file, std::ios::binary);
        std::string head(HeaderSize, '\0');
        if (!probe || !probe.read(head.data(), HeaderSize) || head.compare(0, 10, "MATLAB 5.0") != 0 || head.substr(126, 2) != "IM")
            fresh = true;
    }
    std::ofstream f(file, std::ios::binary | (fresh ? std::ios::trunc : std::ios::app));
    if (!f) {
        const std::string text = std::string("save: unable to write file '") + file + "'.";
        mlfError(text.c_str());
    }
    if (fresh) f << Header();
    f << out;
    // Flushing first brings a failed write of buffered data to light in the test that follows.
    f.flush();
    if (!f) {
        const std::string text = std::string("save: unable to write file '") + file + "'.";
        mlfError(text.c_str());
    }
}

// Returns null when the file cannot be opened, its header does not match or no readable variable
// has the name. The caller owns the array returned.
mxArray* mlfLoadVariable(const char* file, const char* name) {
    if (!file || !name) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < HeaderSize || data.compare(0, 10, "MATLAB 5.0") != 0) return nullptr;
    TReader r{data, HeaderSize};
    std::uint32_t type;
    std::string body;
    mxArray* found = nullptr;
    // The last variable of that name counts: a later save of the same name replaces the earlier one.
    while (r.Next(type, body)) {
        if (type != miMATRIX) continue;
        std::string varName;
        mxArray* a = ReadMatrix(body, varName);
        // A variable of an unknown class reads as null, so it does not displace an earlier value
        // of the same name.
        if (a && varName == name) {
            mxDestroyArray(found);
            found = a;
        } else {
            mxDestroyArray(a);
        }
    }
    return found;
}

void mclSetDumpFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(FolderLock);
    // A null or empty folder clears the setting and brings back the default path.
    DumpFolderSet = folder && *folder;
    DumpFolder = DumpFolderSet ? folder : "";
}

const char* mclGetDumpFolder(void) {
    std::lock_guard<std::mutex> lock(FolderLock);
    if (DumpFolderSet) DumpFolderText = DumpFolder;
    else {
        // The default is worked out on each call: the user data folder if set, else the usual
        // place under the home folder, else under the current one.
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (data && *data) DumpFolderText = std::string(data) + "/Thermion7";
        else DumpFolderText = std::string(home && *home ? home : ".") + "/.local/share/Thermion7";
    }
    return DumpFolderText.c_str();
}

void mlfPrintNamed(const char* name, mxArray* a) {
    std::string text = std::string(name ? name : "ans") + " =";
    // Every empty array prints as 0x0, whatever its real shape, and so does null.
    if (!a || mxIsEmpty(a)) text += " [](0x0)\n";
    else if (mxIsChar(a)) {
        char* s = mxArrayToString(a);
        text += std::string(" ") + (s ? s : "") + "\n";
        mxFree(s);
    } else if (mxIsDouble(a) || mxIsLogical(a)) {
        const mwSize m = mxGetM(a), ncol = mxGetN(a);
        auto at = [&](mwSize i) { return mxIsDouble(a) ? mxGetPr(a)[i] : static_cast<double>(mxGetLogicals(a)[i]); };
        if (m * ncol == 1) text += " " + FormatNumber(at(0)) + "\n";
        else {
            text += "\n\n";
            for (mwSize i = 0; i < m; ++i) {
                // Walks along a row, so neighbours lie m apart in the column-major data.
                for (mwSize j = 0; j < ncol; ++j) text += "   " + FormatNumber(at(i + m * j));
                text += "\n";
            }
            text += "\n";
        }
    } else {
        text += std::string(" <") + mxGetClassName(a) + ">\n";
    }
    // The text goes in as an argument, so a percent sign in a string is printed and not taken as a
    // format.
    mlfPrintf("%s", text.c_str());
}

} // extern "C"
