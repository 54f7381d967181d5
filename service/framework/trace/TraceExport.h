#pragma once
// A trace file as text lines, one quoted field per column, with a header line and a closing summary line:
// comma-separated for a ".CSV" target, otherwise by the separator (TAB by default). Quotes inside a field are
// not doubled: the lines are for reading, as the viewer's copy and export commands have always written them.

#include "service/framework/trace/TraceFilter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TraceKit {

using TExportCallBack = std::function<void(int progress, const std::string& stepName, bool& cancel)>;

class TTraceFileExport {
public:
    char Separator = '\t';
    std::string DateFormat = "yyyy/mm/dd hh:nn:ss";
    std::string FileName;
    std::string Description;

    std::string ExportDateTimeStr(Rtl::TDateTime value) const;
    // Appends one line per message of the file, oldest first (through the filter when one is active). The file
    // is read from a copy in a private temporary folder, so writers may go on meanwhile.
    void TraceToList(const std::string& path, std::vector<std::string>& list);
    std::string GetExportTraceHeader() const;
    // -1 when the trace file does not exist; else ExportTraceFromList's result.
    int ExportTrace(const std::string& target, const TTraceFilterProperties& settings, const TExportCallBack& callBack);
    // The number of lines given; 0 when the target cannot be written.
    int ExportTraceFromList(const std::vector<std::string>& list, const std::string& target,
                            const TExportCallBack& callBack);
    const TFilterObj* Filter() const { return FFilter.get(); }

private:
    std::string Line(const std::vector<std::string>& fields) const;
    std::unique_ptr<TFilterObj> FFilter;
};

} // namespace TraceKit
