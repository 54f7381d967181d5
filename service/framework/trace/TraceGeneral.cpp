/*
 * Keeps trace messages in a ring of fixed-size records that several processes append to and read.
 * TTraceFile moves whole records; the Encode and Decode routines fix their byte layout, and
 * records 0 and 1 hold the header and the handle list. WriteTraceMessage splits a message into
 * chunks, fills slots and stores the moved header last. Readers begin with GetFirstTraceEntry or
 * GetLastTraceEntry and step on from the record returned, sharing one remembered start. Routines
 * that read, change and write back a record take no lock themselves, so the caller holds
 * TTraceFileLock around them.
 */
#include "service/framework/trace/TraceGeneral.h"

#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"
#include "service/framework/trace/EncryptCompress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TraceKit {

namespace fs = std::filesystem;

// Set at program start by RegisterWindowMessage, which keeps no state, so the order against
// WindowMessages.cpp does not matter. Static initialisers in other files must not read these
// numbers: they may run first and find 0.
const std::uint32_t WM_NEWTRACE = RegisterWindowMessage("RegWinMsg_NewTrace");
const std::uint32_t WM_OPENTRACE = RegisterWindowMessage("RegWinMsg_OpenTrace");
const std::uint32_t WM_CLOSETRACE = RegisterWindowMessage("RegWinMsg_CloseTrace");
const std::uint32_t WM_DELETE_TRACE_FILE = RegisterWindowMessage("RegWinMsg_DeleteTraceFile");

namespace {

// One traversal per process.
std::atomic<std::int32_t> TraversalStart{0};
// Set only by GetLastTraceEntry, so GetNumberOfRecords gives the count at its last successful call
// and does not follow later appends.
std::atomic<int> NumberOfRecords{0};

using TRecord = std::array<std::uint8_t, RecordSize>;

// Shifts instead of copying memory, so the bytes are the same on every host: 0x01020304 is stored
// as 04 03 02 01.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}
// Cuts at n bytes without regard to characters, so UTF-8 text is shortened by CutShortString
// beforehand. p needs n + 1 bytes, and n must stay below 256 to fit the length byte.
void PutShort(std::uint8_t* p, const std::string& s, std::size_t n) {
    const std::size_t len = std::min(s.size(), n);
    p[0] = static_cast<std::uint8_t>(len);
    std::memcpy(p + 1, s.data(), len);
}
// The length byte comes from the file and is capped at n: a damaged 255 in a 16-byte field reads
// 16 bytes, not the neighbouring fields.
std::string GetShort(const std::uint8_t* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(p[0], n));
}

// Callers pass record numbers while the header counts slots, hence the minus one: first 7 and last
// 6 become FirstRec 6 and LastRec 5, a wrapped ring. Fixed ends let a backward traversal keep its
// bounds while writers move the header. With first below 1 both arguments are ignored; MaxRec
// comes from the file either way.
TTraceHeader EffectiveHeader(TTraceFile& f, std::int32_t first, std::int32_t last) {
    TTraceHeader h;
    ReadTraceHeader(f, h);
    if (first >= 1) {
        h.FirstRec = first - 1;
        h.LastRec = last - 1;
    }
    return h;
}

// Turns a failed read into false, so traversals end with -1 instead of an exception; item then
// keeps its old contents.
bool ReadItem(TTraceFile& f, std::int32_t record, TTraceItem& item) {
    try {
        TRecord r;
        f.ReadRecord(record, r.data());
        item = DecodeTraceItem(r.data());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Takes off only the last extension, so a time stamp can go before it: "/logs/app.1.trc" gives
// "/logs/app.1" and ".trc".
std::string WithoutExtension(const std::string& fileName, std::string& extension) {
    const fs::path p(fileName);
    extension = p.extension().string();
    return (p.parent_path() / p.stem()).string();
}

} // namespace

// ---- the file

TTraceFile::~TTraceFile() { Close(); }

// Closes the current file first, so a failed call leaves the object closed. create has no effect
// together with readOnly, and mode 0600 applies only to a file made here, not to an existing one.
bool TTraceFile::Open(const std::string& fileName, bool create, bool readOnly) {
    Close();
    int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (create && !readOnly) flags |= O_CREAT;
    FFd = ::open(fileName.c_str(), flags, 0600);
    if (FFd < 0) return false;
    FName = fileName;
    return true;
}

void TTraceFile::Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

void TTraceFile::ReadRecord(std::int32_t number, std::uint8_t* record) const {
    if (FFd < 0 || number < 0) throw ETraceFileError("trace file: no such record");
    // The cast comes before the multiplication: as a 32-bit int the offset would overflow from
    // record 10737419 on. A short read at the end of the file counts as a failure.
    if (pread(FFd, record, RecordSize, static_cast<off_t>(number) * RecordSize) != RecordSize)
        throw ETraceFileError("trace file: cannot read record " + std::to_string(number));
}

void TTraceFile::WriteRecord(std::int32_t number, const std::uint8_t* record) {
    if (FFd < 0 || number < 0) throw ETraceFileError("trace file: no such record");
    if (pwrite(FFd, record, RecordSize, static_cast<off_t>(number) * RecordSize) != RecordSize)
        throw ETraceFileError("trace file: cannot write record " + std::to_string(number));
}

std::int64_t TTraceFile::RecordCount() const {
    struct stat st {};
    if (FFd < 0 || fstat(FFd, &st) != 0) return 0;
    // The division drops an incomplete last record: 450 bytes are 2 records.
    return st.st_size / RecordSize;
}

// An flock belongs to the open file, so two TTraceFile objects on one path exclude each other even
// within a process. Only the descriptor number is kept: the TTraceFile must stay open as long as
// the lock lives, or the unlock hits a closed or reused descriptor.
TTraceFileLock::TTraceFileLock(const TTraceFile& f) : FFd(f.Handle()) {
    if (FFd >= 0)
        while (flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
        }
}

TTraceFileLock::~TTraceFileLock() {
    if (FFd >= 0) flock(FFd, LOCK_UN);
}

// ---- records

std::string CutShortString(const std::string& s, std::size_t n) {
    if (s.size() <= n) return s;
    // s[cut] is the first byte left out; if it continues a character, the cut moves back. For "aé"
    // (3 bytes) and n = 2 it goes from 2 to 1, and "a" remains.
    std::size_t cut = n;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut);
}

// The remainder lies between -255 and 255 and so fits 16 bits: 300 becomes 44, -300 becomes -44.
std::int16_t StoredLevel(int level) { return static_cast<std::int16_t>(level % 256); }

// Byte 0 tells the record kinds apart: 0 header, 1 handle list, 2 message. Each short string takes
// its limit plus one byte, so the text at p + 20 ends just before 121 and the IDs follow 17 bytes
// apart, leaving 3 of the 200 bytes free. DecodeTraceItem repeats these offsets and must change
// with them.
void EncodeTraceItem(const TTraceItem& item, std::uint8_t* record) {
    std::memset(record, 0, RecordSize);
    record[0] = 2;
    std::uint8_t* p = record + 8;
    std::uint64_t bits;
    // The date travels as its 8 raw bytes, low half first, so it comes back bit for bit.
    std::memcpy(&bits, &item.DateTime, 8);
    PutU32(p, static_cast<std::uint32_t>(bits));
    PutU32(p + 4, static_cast<std::uint32_t>(bits >> 32));
    PutU32(p + 8, static_cast<std::uint32_t>(item.MsgClass));
    PutU32(p + 12, static_cast<std::uint32_t>(item.MsgType));
    p[16] = static_cast<std::uint8_t>(item.Level);
    p[17] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(item.Level) >> 8);
    p[18] = item.CryptLevel;
    PutShort(p + 20, item.Text, ChunkSize); // a stored chunk: cut by SplitTraceText, maybe scrambled
    PutShort(p + 121, CutShortString(item.UserID, IdSize), IdSize);
    PutShort(p + 138, CutShortString(item.ApplID, IdSize), IdSize);
    PutShort(p + 155, CutShortString(item.ComputerID, IdSize), IdSize);
    PutShort(p + 172, CutShortString(item.TraceID, IdSize), IdSize);
}

TTraceItem DecodeTraceItem(const std::uint8_t* record) {
    TTraceItem item;
    const std::uint8_t* p = record + 8;
    const std::uint64_t bits = GetU32(p) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
    std::memcpy(&item.DateTime, &bits, 8);
    item.MsgClass = static_cast<std::int32_t>(GetU32(p + 8));
    item.MsgType = static_cast<std::int32_t>(GetU32(p + 12));
    item.Level = static_cast<std::int16_t>(p[16] | (p[17] << 8));
    item.CryptLevel = p[18];
    item.Text = GetShort(p + 20, ChunkSize);
    item.UserID = GetShort(p + 121, IdSize);
    item.ApplID = GetShort(p + 138, IdSize);
    item.ComputerID = GetShort(p + 155, IdSize);
    item.TraceID = GetShort(p + 172, IdSize);
    return item;
}

std::vector<std::string> SplitTraceText(const std::string& text, std::uint8_t cryptLevel) {
    std::vector<std::string> chunks;
    std::size_t pos = 0;
    // The body runs at least once, so an empty text still gives one empty chunk and takes a slot.
    // 250 ASCII characters give chunks of 100, 100 and 50.
    do {
        std::size_t len = std::min<std::size_t>(ChunkSize, text.size() - pos);
        if (pos + len < text.size())
            while (len > 0 && (static_cast<unsigned char>(text[pos + len]) & 0xC0) == 0x80) --len;
        std::string chunk = text.substr(pos, len);
        // Cutting and replacing work on clear text and so come before the scrambling: changing a
        // scrambled byte would spoil what ClearChunk restores.
        std::replace_if(chunk.begin(), chunk.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
        if (cryptLevel == ekXOR) EncryptXor(chunk);
        chunks.push_back(std::move(chunk));
        pos += len;
    } while (pos < text.size());
    return chunks;
}

std::string ClearChunk(const TTraceItem& item) {
    std::string text = item.Text;
    if (item.CryptLevel == ekXOR) DecryptXor(text);
    return text;
}

// ---- header and handle list

bool CreateTraceFile(TTraceFile& f, const std::string& fileName, int maxRec) {
    if (!f.Open(fileName, true)) return false;
    try {
        // Empties a file that already existed, its messages and handle list included.
        if (ftruncate(f.Handle(), 0) != 0) return false;
        TTraceHeader h;
        h.MaxRec = std::max(maxRec, MinMaxRec);
        WriteTraceHeader(f, h);
        WriteHandleList(f, EmptyHandleList);
        return true;
    } catch (const ETraceFileError&) {
        return false;
    }
}

void ReadTraceHeader(TTraceFile& f, TTraceHeader& header) {
    TRecord r;
    try {
        f.ReadRecord(0, r.data());
    } catch (const ETraceFileError&) {
        // A file too short for a header yields a ring of length 0: traversals see LastRec 0 and
        // return -1, and WriteTraceMessage throws.
        header = TTraceHeader{TraceMagic, 0, 0, 0};
        return;
    }
    // For another record kind the caller's header stays as it was. A fresh TTraceHeader then still
    // shows the right magic, which is why IsValidTrace tests byte 0 itself.
    if (r[0] != 0) return;
    header.MagicID = GetShort(r.data() + 4, 5);
    header.FirstRec = static_cast<std::int32_t>(GetU32(r.data() + 12));
    header.LastRec = static_cast<std::int32_t>(GetU32(r.data() + 16));
    header.MaxRec = static_cast<std::int32_t>(GetU32(r.data() + 20));
}

void WriteTraceHeader(TTraceFile& f, const TTraceHeader& header) {
    TRecord r{};
    PutShort(r.data() + 4, header.MagicID, 5);
    PutU32(r.data() + 12, static_cast<std::uint32_t>(header.FirstRec));
    PutU32(r.data() + 16, static_cast<std::uint32_t>(header.LastRec));
    PutU32(r.data() + 20, static_cast<std::uint32_t>(header.MaxRec));
    f.WriteRecord(0, r.data());
}

// Closes gaps and drops duplicates, the first occurrence keeping its type: handles 7, 0, 7, 9, 0
// become 7, 9, 0, 0, 0. Reading and writing both pass through here, so callers may simply zero a
// slot.
THandleList NormaliseHandleList(const THandleList& list) {
    THandleList out;
    int kept = 0;
    for (int i = 0; i < HandleSlots; ++i) {
        const THwnd h = list.Handles[i];
        if (h == 0 || std::find(out.Handles.begin(), out.Handles.begin() + kept, h) != out.Handles.begin() + kept)
            continue;
        out.Handles[kept] = h;
        out.AppType[kept] = list.AppType[i] == 1 ? 1 : 0;
        ++kept;
    }
    return out;
}

void ReadHandleList(TTraceFile& f, THandleList& list) {
    TRecord r;
    try {
        f.ReadRecord(1, r.data());
    } catch (const ETraceFileError&) {
        list = EmptyHandleList;
        return;
    }
    THandleList raw;
    for (int i = 0; i < HandleSlots; ++i) {
        raw.Handles[i] = GetU32(r.data() + 4 + 4 * i);
        raw.AppType[i] = r[24 + i];
    }
    list = NormaliseHandleList(raw);
}

void WriteHandleList(TTraceFile& f, const THandleList& list) {
    const THandleList n = NormaliseHandleList(list);
    TRecord r{};
    r[0] = 1;
    for (int i = 0; i < HandleSlots; ++i) {
        PutU32(r.data() + 4 + 4 * i, n.Handles[i]);
        r[24 + i] = n.AppType[i];
    }
    f.WriteRecord(1, r.data());
}

// Takes the first slot that is empty or whose window is gone; with five live windows the handle is
// not stored. A handle that already has an earlier live slot keeps its old type, since
// WriteHandleList drops the later duplicate.
void RegisterHandleInTraceFile(TTraceFile& f, THwnd handle, std::uint8_t appType) {
    THandleList list;
    ReadHandleList(f, list);
    for (int i = 0; i < HandleSlots; ++i) {
        if (list.Handles[i] == 0 || !IsWindow(list.Handles[i])) {
            list.Handles[i] = handle;
            list.AppType[i] = appType;
            WriteHandleList(f, list);
            return;
        }
    }
}

// Removes dead windows along with the given handle, and writes only when a slot was cleared.
void UnregisterHandleInTraceFile(TTraceFile& f, THwnd handle) {
    THandleList list;
    ReadHandleList(f, list);
    bool changed = false;
    for (THwnd& h : list.Handles) {
        if (h != 0 && (h == handle || !IsWindow(h))) {
            h = 0;
            changed = true;
        }
    }
    if (changed) WriteHandleList(f, list);
}

// Posts only to viewers (type 0) and hands the list back to the caller. WM_NEWTRACE carries
// FirstRec and LastRec as slot numbers, read from the file here, so the new header must be written
// before the call. A failed post is ignored.
void UpdateOtherprocesses(TTraceFile& f, std::uint32_t message, std::uint16_t fileID, THandleList& list) {
    TTraceHeader h;
    ReadTraceHeader(f, h);
    ReadHandleList(f, list);
    for (int i = 0; i < HandleSlots; ++i) {
        if (list.Handles[i] == 0 || list.AppType[i] != 0) continue;
        if (message == WM_NEWTRACE)
            PostBusMessage(list.Handles[i], message, static_cast<std::uintptr_t>(h.FirstRec), h.LastRec);
        else
            PostBusMessage(list.Handles[i], message, 0, fileID);
    }
}

bool IsValidTrace(TTraceFile& f, TTraceHeader& header, std::string& errorText) {
    errorText.clear();
    try {
        // A file without a whole header gives false with an empty errorText, unlike one with a
        // wrong format.
        if (f.RecordCount() < 1) return false;
        TRecord r;
        f.ReadRecord(0, r.data());
        ReadTraceHeader(f, header);
        if (r[0] != 0 || header.MagicID != TraceMagic) {
            errorText = "Invalid trace format or version!";
            return false;
        }
        return true;
    } catch (const std::exception&) {
        errorText = "Corrupt trace file!";
        return false;
    }
}

// ---- the ring

bool IsWrapped(const TTraceHeader& h) { return h.FirstRec == h.LastRec + 1; }

int RingCount(const TTraceHeader& h) {
    // Tested first because an empty ring, FirstRec 1 and LastRec 0, also meets the condition of
    // IsWrapped.
    if (h.LastRec < 1) return 0;
    if (IsWrapped(h)) return h.MaxRec;
    return h.LastRec - h.FirstRec + 1;
}

int WriteTraceMessage(TTraceFile& f, const TTraceItem& head, const std::string& text) {
    TTraceHeader h;
    ReadTraceHeader(f, h);
    if (h.MaxRec < 1) throw ETraceFileError("trace file: no ring");
    const auto chunks = SplitTraceText(text, head.CryptLevel);
    TTraceItem item = head;
    TRecord r;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // FirstRec stays 1 until the first wrap; after that it is the slot behind the newest. With
        // MaxRec 100, LastRec 100 is followed by LastRec 1 and FirstRec 2, then by 2 and 3. When
        // LastRec is 100 again, FirstRec would be 101 and becomes 1: the ring is full though
        // IsWrapped is false, and RingCount still gives 100.
        if (++h.LastRec > h.MaxRec) {
            h.LastRec = 1;
            h.FirstRec = 2;
        } else if (h.FirstRec > 1) {
            h.FirstRec = h.LastRec + 1;
            if (h.FirstRec > h.MaxRec) h.FirstRec = 1;
        }
        item.Text = chunks[i];
        // Date 0 marks a continuation; class, level and IDs of the head are repeated in each
        // chunk.
        if (i > 0) item.DateTime = 0;
        EncodeTraceItem(item, r.data());
        f.WriteRecord(h.LastRec + 1, r.data());
    }
    // Stored after all chunks: if one cannot be written, the exception leaves the old header, and
    // the ring's ends do not move.
    WriteTraceHeader(f, h);
    return static_cast<int>(chunks.size());
}

// Steps by the header alone, without the file or TraversalStart. With MaxRec 100, FirstRec 6 and
// LastRec 5, record 101 leads to 2, and record 6, the newest, to -1 because 7 is the oldest.
std::int32_t GetNextIndex(std::int32_t record, const TTraceHeader& h) {
    if (record < 1) return -1;
    std::int32_t n = record + 1;
    if (IsWrapped(h)) {
        if (n > h.MaxRec + 1) n = 2;
    } else if (n > h.LastRec + 1) {
        return -1;
    }
    return n == h.FirstRec + 1 ? -1 : n;
}

// Mirrors GetNextIndex: in a ring with MaxRec 100, FirstRec 6 and LastRec 5, record 2 leads to
// 101, and record 7, the oldest, to -1.
std::int32_t GetPrevIndex(std::int32_t record, const TTraceHeader& h) {
    std::int32_t p = record - 1;
    if (IsWrapped(h)) {
        if (p <= 1) p = h.MaxRec + 1;
        if (p == h.LastRec + 1) return -1;
    } else if (p <= 1) {
        return -1;
    }
    return p;
}

std::int32_t GetFirstTraceEntry(TTraceFile& f, TTraceItem& item, std::int32_t start) {
    TTraceHeader h;
    ReadTraceHeader(f, h);
    if (h.LastRec < 1) return -1;
    // start is a record number; below 1 the traversal begins at the oldest slot, whose record is
    // one higher.
    const std::int32_t s = start >= 1 ? start : h.FirstRec + 1;
    if (!ReadItem(f, s, item)) return -1;
    TraversalStart = s;
    return s;
}

// Reads the header on each step, so a ring that has not wrapped also yields records appended
// meanwhile. A wrapped ring has no last record by number, so the traversal ends on coming back to
// TraversalStart.
std::int32_t GetNextTraceEntry(TTraceFile& f, std::int32_t record, TTraceItem& item) {
    TTraceHeader h;
    ReadTraceHeader(f, h);
    if (record < 1 || h.LastRec < 1) return -1;
    std::int32_t n = record + 1;
    if (IsWrapped(h)) {
        if (record > h.MaxRec) n = 2;
        if (n == TraversalStart) return -1;
    } else if (record > h.LastRec) {
        return -1;
    }
    return ReadItem(f, n, item) ? n : -1;
}

// Begins a backward traversal at the newest record. The same first and last must go to each
// GetPrevTraceEntry that follows, or the ends no longer match the remembered start and count.
std::int32_t GetLastTraceEntry(TTraceFile& f, TTraceItem& item, std::int32_t first, std::int32_t last) {
    const TTraceHeader h = EffectiveHeader(f, first, last);
    if (h.LastRec < 1) return -1;
    const std::int32_t s = h.LastRec + 1;
    if (!ReadItem(f, s, item)) return -1;
    TraversalStart = s;
    NumberOfRecords = RingCount(h);
    return s;
}

std::int32_t GetPrevTraceEntry(TTraceFile& f, std::int32_t record, std::int32_t first, std::int32_t last,
                               TTraceItem& item) {
    const TTraceHeader h = EffectiveHeader(f, first, last);
    if (record < 1 || h.LastRec < 1) return -1;
    std::int32_t p = record - 1;
    if (IsWrapped(h)) {
        if (p <= 1) p = h.MaxRec + 1;
        if (p == TraversalStart) return -1;
    } else if (p <= 1) {
        return -1;
    }
    return ReadItem(f, p, item) ? p : -1;
}

int GetNumberOfRecords() { return NumberOfRecords; }

void ClearTraceItem(TTraceItem& item) {
    item.DateTime = 0;
    item.Text.clear();
}

void ClearDisplayTraceItem(TDisplayTraceItem& item) {
    ClearTraceItem(item);
    item.DisplayText.clear();
}

// ---- files

std::uint16_t GetUniqueFileID(const std::string& fileName) {
    std::error_code ec;
    // 0 stands for no file; an ID made below is at least 0xC000.
    if (fileName.empty() || !fs::exists(fileName, ec)) return 0;
    // Relative parts and the case of ASCII letters are evened out, so such spellings of one path
    // share an ID in every process. Symbolic links are not resolved.
    std::string path = fs::absolute(fileName, ec).lexically_normal().string();
    std::transform(path.begin(), path.end(), path.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return static_cast<std::uint16_t>(RegisterWindowMessage(path));
}

void RenameTraceFile(const std::string& fileName) {
    std::error_code ec;
    if (!fs::exists(fileName, ec)) return;
    std::string ext;
    const std::string base = WithoutExtension(fileName, ext);
    // Errors end in ec and are not reported. A process that has the file open goes on using it
    // under its new name.
    fs::rename(fileName, base + Rtl::FormatDateTime("_yyyymmddhhnnss", Rtl::Now()) + ext, ec);
}

bool ClearTraceFile(const std::string& fileName, int newLength) {
    try {
        std::error_code ec;
        if (!fs::exists(fileName, ec)) return false;
        std::string ext;
        const std::string backup = WithoutExtension(fileName, ext) + Rtl::FormatDateTime("_yyyymmddhhnn", Rtl::Now()) + ".BAK";
        // The copy comes before any change, so a failure here leaves the trace file as it was.
        if (!fs::copy_file(fileName, backup, fs::copy_options::overwrite_existing, ec) || ec) return false;
        fs::permissions(backup, fs::perms::owner_read | fs::perms::owner_write, ec);
        THandleList list;
        TTraceHeader h;
        {
            TTraceFile f;
            if (!f.Open(fileName, false, true)) return false;
            // Both are saved before the file is removed: the new file takes over the handles, so
            // windows stay registered.
            ReadHandleList(f, list);
            ReadTraceHeader(f, h);
        }
        // A newLength of 0 or less keeps the old length; 50 becomes 100.
        h.MaxRec = std::max(newLength > 0 ? newLength : h.MaxRec, MinMaxRec); // a ring is never below 100 slots
        h.MagicID = TraceMagic;
        // Declares slots 1 and 2 as used; their records, 2 and 3, are written directly below
        // without WriteTraceMessage.
        h.FirstRec = 1;
        h.LastRec = 2;
        const auto began = std::chrono::steady_clock::now();
        // A file already gone counts as removed; other errors are retried for up to 6 seconds.
        while (::unlink(fileName.c_str()) != 0 && errno != ENOENT) {
            if (std::chrono::steady_clock::now() - began >= std::chrono::milliseconds(6000)) return false;
        }
        TTraceFile f;
        if (!f.Open(fileName, true)) return false;
        WriteTraceHeader(f, h);
        WriteHandleList(f, list);
        TTraceItem item;
        item.DateTime = Rtl::Now();
        item.MsgClass = 2;
        item.MsgType = 0;
        item.Level = 1;
        item.CryptLevel = ekNone;
        item.TraceID = "TRACER";
        item.Text = CutShortString(
            Core::Format("Tracefile cleared, ringbuffer size: %d records. Backup made to: ", {h.MaxRec}), ChunkSize);
        TRecord r;
        EncodeTraceItem(item, r.data());
        f.WriteRecord(2, r.data());
        // Date 0 makes the backup's name a continuation, so both slots form one message.
        item.DateTime = 0;
        item.Text = CutShortString(fs::path(backup).filename().string(), ChunkSize);
        EncodeTraceItem(item, r.data());
        f.WriteRecord(3, r.data());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace TraceKit
