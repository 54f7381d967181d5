#pragma once
// The trace file: a ring of fixed-size records that several processes write and several viewers watch.
//
// The file is a sequence of 200-byte records: record 0 the header, record 1 the list of the windows that watch
// or write the file, records 2 to MaxRec + 1 the ring's slots (slot s is record s + 1). Integers are
// little-endian; a short string of at most n bytes takes n + 1 bytes, a length byte and UTF-8 text, cut at n
// bytes on a character boundary. A message longer than one chunk (100 bytes) takes consecutive slots: the head
// carries the date, every continuation the date 0. Nothing else in the system knows the byte layout.
//
// Writers of several processes take an flock on the file around each message (TTraceFileLock): the format
// itself has no exclusion. The traversal start and item count of the Get...TraceEntry routines are one per
// process (one traversal at a time), as callers expect.

#include "platform/rtl/RtlTypes.h"
#include "service/framework/trace/WindowMessages.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace TraceKit {

inline constexpr int RecordSize = 200;
inline constexpr int ChunkSize = 100;
inline constexpr int IdSize = 16;
inline constexpr int HandleSlots = 5;
inline constexpr int DefaultMaxRec = 10000;
inline constexpr int MinMaxRec = 100;
inline constexpr const char* TraceMagic = "Tr#07";

enum TEncryptKind : std::uint8_t { ekNone = 0, ekXOR = 1, ekBlowFish = 2 };

struct TTraceHeader {
    std::string MagicID = TraceMagic;
    std::int32_t FirstRec = 1;
    std::int32_t LastRec = 0;
    std::int32_t MaxRec = DefaultMaxRec;
};

struct THandleList {
    std::array<THwnd, HandleSlots> Handles{};
    std::array<std::uint8_t, HandleSlots> AppType{}; // 1: a writer's window, 0: a viewer's
    bool operator==(const THandleList&) const = default;
};
inline const THandleList EmptyHandleList{};

struct TTraceItem {
    Rtl::TDateTime DateTime = 0;
    std::int32_t MsgClass = 0;
    std::int32_t MsgType = 0;
    std::int16_t Level = 0;
    std::uint8_t CryptLevel = ekNone;
    std::string Text; // one chunk, as stored (scrambled when CryptLevel is ekXOR)
    std::string UserID, ApplID, ComputerID, TraceID;
};

struct TDisplayTraceItem : TTraceItem {
    std::string DisplayText; // the whole message, joined and unscrambled
};

// The file as records; every routine below takes one. Created 0600.
class TTraceFile {
public:
    TTraceFile() = default;
    ~TTraceFile();
    TTraceFile(const TTraceFile&) = delete;
    TTraceFile& operator=(const TTraceFile&) = delete;

    // Opens for reading and writing (readOnly: reading only); create makes a missing file. False on failure.
    bool Open(const std::string& fileName, bool create = false, bool readOnly = false);
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    const std::string& FileName() const { return FName; }
    int Handle() const { return FFd; }
    // Whole records only: raise ETraceFileError when the record cannot be read or written whole.
    void ReadRecord(std::int32_t number, std::uint8_t* record) const;
    void WriteRecord(std::int32_t number, const std::uint8_t* record);
    // The number of complete records.
    std::int64_t RecordCount() const;

private:
    int FFd = -1;
    std::string FName;
};

class ETraceFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An exclusive flock on the file while it lives.
class TTraceFileLock {
public:
    explicit TTraceFileLock(const TTraceFile& f);
    ~TTraceFileLock();
    TTraceFileLock(const TTraceFileLock&) = delete;
    TTraceFileLock& operator=(const TTraceFileLock&) = delete;

private:
    int FFd;
};

// The registered messages, the same numbers in every process.
extern const std::uint32_t WM_NEWTRACE;
extern const std::uint32_t WM_OPENTRACE;
extern const std::uint32_t WM_CLOSETRACE;
extern const std::uint32_t WM_DELETE_TRACE_FILE;
// The first parameter of the delete message a clearing viewer posts.
inline constexpr std::uintptr_t DeleteTraceParam = 111;

// A short string of at most n bytes, cut on a UTF-8 character boundary.
std::string CutShortString(const std::string& s, std::size_t n);
// The record bytes of an item and back (layout only: no scrambling).
void EncodeTraceItem(const TTraceItem& item, std::uint8_t* record);
TTraceItem DecodeTraceItem(const std::uint8_t* record);
// The chunks of a message text as stored: cut at 100 bytes on character boundaries, TAB, LF and CR made spaces,
// scrambled for ekXOR.
std::vector<std::string> SplitTraceText(const std::string& text, std::uint8_t cryptLevel);
// A stored chunk in clear.
std::string ClearChunk(const TTraceItem& item);
// A level as stored: the remainder by 256, keeping the level's sign.
std::int16_t StoredLevel(int level);

// A new file of the ring length (at least 100): the header of an empty ring and an empty handle list.
bool CreateTraceFile(TTraceFile& f, const std::string& fileName, int maxRec = DefaultMaxRec);
void ReadTraceHeader(TTraceFile& f, TTraceHeader& header);
void WriteTraceHeader(TTraceFile& f, const TTraceHeader& header);
void ReadHandleList(TTraceFile& f, THandleList& list);
void WriteHandleList(TTraceFile& f, const THandleList& list);
THandleList NormaliseHandleList(const THandleList& list);
void RegisterHandleInTraceFile(TTraceFile& f, THwnd handle, std::uint8_t appType);
void UnregisterHandleInTraceFile(TTraceFile& f, THwnd handle);
void UpdateOtherprocesses(TTraceFile& f, std::uint32_t message, std::uint16_t fileID, THandleList& list);
bool IsValidTrace(TTraceFile& f, TTraceHeader& header, std::string& errorText);

// Appends one message with the ring rules (re-reading the header first) and writes the header; returns the
// number of slots taken. The caller holds the file's lock and notifies the viewers.
int WriteTraceMessage(TTraceFile& f, const TTraceItem& head, const std::string& text);

std::int32_t GetFirstTraceEntry(TTraceFile& f, TTraceItem& item, std::int32_t start);
std::int32_t GetNextTraceEntry(TTraceFile& f, std::int32_t record, TTraceItem& item);
std::int32_t GetLastTraceEntry(TTraceFile& f, TTraceItem& item, std::int32_t first, std::int32_t last);
std::int32_t GetPrevTraceEntry(TTraceFile& f, std::int32_t record, std::int32_t first, std::int32_t last,
                               TTraceItem& item);
std::int32_t GetNextIndex(std::int32_t record, const TTraceHeader& header);
std::int32_t GetPrevIndex(std::int32_t record, const TTraceHeader& header);
int GetNumberOfRecords();
// The ring's item count by its header.
int RingCount(const TTraceHeader& header);
bool IsWrapped(const TTraceHeader& header);

void ClearTraceItem(TTraceItem& item);
void ClearDisplayTraceItem(TDisplayTraceItem& item);

std::uint16_t GetUniqueFileID(const std::string& fileName);
void RenameTraceFile(const std::string& fileName);
bool ClearTraceFile(const std::string& fileName, int newLength);

} // namespace TraceKit
