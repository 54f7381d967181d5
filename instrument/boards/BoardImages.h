#pragma once
// Program images that the board libraries load: S-record files, Intel HEX files, big-endian a.out images and
// EPLD fuse files. Each image is read and checked whole before anything of it goes to a board, so that a
// damaged file never leaves a board half programmed.

#include "instrument/boards/BoardCommon.h"

#include <cstdint>
#include <string>
#include <vector>

// Nothing of the shared core is visible outside the library that holds it.
#pragma GCC visibility push(hidden)

namespace Boards {

enum class RecordSyntax {
    SRecordsSkipBlank, // S-records; blank lines are skipped
    SRecordsStrict,    // S-records; every line must be one
    SRecordsOrHex,     // S-records and Intel HEX records mixed; every line must be one
};

struct ImageRecord {
    int Line = 0;              // 1-based line the data came from
    std::uint32_t Address = 0; // where the data go (extended address included)
    Bytes Data;
};

struct RecordImage {
    int Lines = 0;
    std::vector<ImageRecord> Records;
};

enum class ImageCheck { Ok, CannotOpen, Malformed };

// Reads and checks every line; lines are at most 199 characters long. A malformed file leaves the number of its
// first bad line in image.Lines.
ImageCheck ReadRecordFile(const std::string& file, RecordSyntax syntax, RecordImage& image);

// The 32-byte big-endian header of an a.out image.
struct AoutHeader {
    std::uint32_t Machine = 0, Magic = 0, Text = 0, Data = 0, Bss = 0, Syms = 0, Entry = 0, TextReloc = 0,
                  DataReloc = 0;
};

enum class ImageKind { Unknown, Elf, Aout, SRecords };
// The kind of a program file from its first 10 bytes; Unknown also when it cannot be read or is shorter.
ImageKind DetectImage(const std::string& file);
// An a.out image is sound when it has no relocations and holds its text and data whole.
bool ReadAoutHeader(const std::string& file, AoutHeader& header);

// The 118 EPLD fuse rows of 320 "0"/"1" characters built from the two fuse files; false when either file
// cannot be read, lacks the line "*L00000" or a row does not come to 320 characters.
bool BuildFuseRows(const std::string& file1, const std::string& file2, std::vector<std::string>& rows);
// The 160 "0"/"1" characters of the EPLD user code for the first 20 characters of a text.
std::string UserCodeBits(const char* text);

// Checks a program file of the boot protocol whole: 0 when it would load (ELF included), else -4007.
int CheckProgramFile(const std::string& file, RecordSyntax syntax);

} // namespace Boards

#pragma GCC visibility pop
