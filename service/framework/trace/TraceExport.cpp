/*
 * Turns a trace file into quoted text lines and writes them to a target file. ExportTrace chooses
 * the separator, sets up the filter and lets TraceToList join the records of a temporary copy into
 * one line per message; ExportTraceFromList then writes header, lines and summary. Exceptions from
 * TraceToList reach the caller, while those raised during writing end in a result of 0.
 */
#include "service/framework/trace/TraceExport.h"

#include "platform/rtl/DateTimeFormat.h"
#include "service/framework/trace/TraceGeneral.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace TraceKit {

namespace fs = std::filesystem;

namespace {

// A private folder under the temporary folder, removed with what it holds.
class TPrivateTemp {
public:
    TPrivateTemp() {
        // mkdtemp needs the six X characters at the end and overwrites them in place with the
        // unique part, so the pattern has to be a writable string that is read back afterwards.
        std::string pattern = (fs::temp_directory_path() / "tn-trace-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw ETraceFileError("cannot create a temporary folder");
        FPath = pattern;
    }
    ~TPrivateTemp() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

} // namespace

std::string TTraceFileExport::ExportDateTimeStr(Rtl::TDateTime value) const { return Rtl::FormatDateTime(DateFormat, value); }

std::string TTraceFileExport::Line(const std::vector<std::string>& fields) const {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += Separator;
        line += '"' + fields[i] + '"';
    }
    return line;
}

std::string TTraceFileExport::GetExportTraceHeader() const {
    return Line({"Count", "Date/Time", "Trace Msg", "User ID", "App Id", "Computer ID", "Trace Id", "Msg Class",
                 "Msg Type", "Trace Level"});
}

void TTraceFileExport::TraceToList(const std::string& path, std::vector<std::string>& list) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    // Declared before the file object, so it is destroyed after it and the folder goes last.
    TPrivateTemp temp;
    const fs::path copy = temp.Path() / fs::path(path).filename().replace_extension(".TMP");
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    TTraceFile f;
    if (!f.Open(copy.string(), false, true)) throw ETraceFileError("cannot read " + copy.string());
    int number = 0;
    bool inEntry = false;
    TTraceItem head;
    std::string text;
    // A message is complete only when the next head or the end of the file is reached, so its line
    // is added here. Messages with empty text are left out and use up no number.
    auto flush = [&] {
        if (inEntry && !text.empty())
            list.push_back(Line({std::to_string(++number), ExportDateTimeStr(head.DateTime), text, head.UserID,
                                 head.ApplID, head.ComputerID, head.TraceID, std::to_string(head.MsgClass),
                                 std::to_string(head.MsgType), std::to_string(head.Level)}));
        inEntry = false;
        text.clear();
    };
    TTraceItem item;
    for (std::int32_t r = GetFirstTraceEntry(f, item, 0); r != -1; r = GetNextTraceEntry(f, r, item)) {
        if (item.DateTime > 0) {
            flush();
            const std::string chunk = ClearChunk(item);
            // The filter sees the head and its first chunk. After a rejection inEntry stays false,
            // so the continuations that follow are dropped, as are those at the start of the file
            // whose head is gone.
            if (FFilter && FFilter->GetFilterActive() &&
                !FFilter->CheckFilter(item.Level, item.MsgClass, item.MsgType, item.DateTime, item.UserID, item.ApplID,
                                      item.ComputerID, item.TraceID, chunk))
                continue;
            inEntry = true;
            head = item;
            text = chunk;
        } else if (inEntry) {
            text += ClearChunk(item);
        }
    }
    // No further head follows the last message, so it has to be added here.
    flush();
}

int TTraceFileExport::ExportTrace(const std::string& target, const TTraceFilterProperties& settings,
                                  const TExportCallBack& callBack) {
    if (AsciiUpper(fs::path(target).extension().string()) == ".CSV") Separator = ',';
    if (callBack) {
        bool cancel = false;
        callBack(2, "Export Tracelog: " + FileName, cancel);
    }
    std::error_code ec;
    if (!fs::exists(FileName, ec)) return -1;
    if (settings.FilterActive) {
        FFilter = std::make_unique<TFilterObj>();
        FFilter->SetFilters(settings);
    }
    std::vector<std::string> lines;
    TraceToList(FileName, lines);
    return ExportTraceFromList(lines, target, callBack);
}

int TTraceFileExport::ExportTraceFromList(const std::vector<std::string>& list, const std::string& target,
                                          const TExportCallBack& callBack) {
    try {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) return 0;
        out << GetExportTraceHeader() << '\n';
        const std::size_t count = list.size();
        std::size_t written = 0;
        for (std::size_t i = 0; i < count; ++i) {
            out << list[i] << '\n';
            ++written;
            if (callBack && i % 100 == 0) {
                bool cancel = false;
                callBack(static_cast<int>(std::lround((i + 1) * 100.0 / count)),
                         "Export Tracelog: " + std::to_string(i + 1), cancel);
                if (cancel) break;
            }
        }
        // The summary is numbered after the last line written, so 250 lines give it 251. Padding
        // to ten fields gives it as many columns as the header.
        std::vector<std::string> summary{std::to_string(written + 1), ExportDateTimeStr(Rtl::Now()),
                                         "Exported from File:" + FileName + " " + Description};
        summary.resize(10);
        out << Line(summary) << '\n';
        if (callBack) {
            bool cancel = false;
            callBack(count ? static_cast<int>(std::lround(written * 100.0 / count)) : 100,
                     "Export Tracelog: " + fs::path(target).filename().string() + ", " + std::to_string(written) +
                         " of " + std::to_string(count) + " exported",
                     cancel);
        }
        // Buffered output may fail only when it is flushed, so the stream is tested after this.
        out.flush();
        if (!out) return 0;
        return static_cast<int>(count);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace TraceKit
