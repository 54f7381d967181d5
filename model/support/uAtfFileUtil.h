#pragma once
// File-name rules of the older software's file sets, which come from case-insensitive file systems: a file of
// the set is looked for beside the chosen file in the exact spelling first, then in any spelling; names are
// made absolute; file dates are last-write times in local time.

#include "platform/rtl/RtlTypes.h"

#include <string>
#include <string_view>

namespace BaseModelSupport::uAtfFileUtil {

// The name with its extension (from the last "." of the name part) replaced by ext (which holds its ".").
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);
// The absolute form of the name (the current folder before a relative name; "." and ".." resolved as text).
std::string ExpandFileName(const std::string& fileName);
// The name with the extension ext when that file exists; else a file of the same folder whose name equals it
// without regard to case (the first in name order); else empty.
std::string FindBeside(const std::string& fileName, const std::string& ext);
// The last write time in local time, whole even seconds; the no-date value when the file cannot be asked.
Rtl::TDateTime FileDate(const std::string& fileName);
// The whole file as bytes; Rtl::EInOutError when it cannot be read.
std::string ReadWholeFile(const std::string& fileName);
// Creates or truncates the file with the bytes; Rtl::EInOutError when that fails.
void WriteWholeFile(const std::string& fileName, const std::string& bytes);
// The lines of a text one by one: a line ends at CR LF, LF or CR; a line break at the end makes no further
// line.
class TLineCursor {
public:
    explicit TLineCursor(std::string_view text) : FText(text) {}
    bool Next(std::string_view& line);
    static std::size_t Count(std::string_view text);

private:
    std::string_view FText;
    std::size_t FPos = 0;
};

// The image moves from the "-a.iff" side file to the "-b.iff" one unless that exists (failures ignored); then
// the bytes go to the "-a.iff" file (Rtl::EInOutError when they cannot).
void WriteSideFiles(const std::string& fileName, const std::string& imageBytes);

// The file's name without folder (either "/" or "\") and without extension.
std::string BaseNameOf(const std::string& fileName);

} // namespace BaseModelSupport::uAtfFileUtil
