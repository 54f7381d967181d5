#pragma once
// The selection of trace messages: what a trace component writes or sends, what a viewer shows and what an
// export takes with "Filtered items only". A filter is set from a record of texts that the filter frame edits
// and INI files store.

#include "platform/rtl/RtlTypes.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace TraceKit {

enum TFilterItem { fiTraceID, fiUserID, fiComputerID, fiAppId, fiMsgType, fiMsgClass, fiTraceLevel, fiDate };
inline constexpr const char* FilterText[] = {"TraceID", "UserID",   "ComputerID", "AppId",
                                             "MsgType", "MsgClass", "TraceLevel", "Date"};

struct TTraceFilterProperties {
    bool FilterActive = false;
    int TraceDateFilterIndex = 0; // 0 all dates, 1 between two dates, 2 previous days
    int TracePrevDays = 0;
    std::string TraceLevel, TraceID, TraceUserID, TraceComputerID, TraceClass, TraceType;
    Rtl::TDateTime TraceFromDate = 0, TraceToDate = 0; // 1.0 or less: no bound
};

class TRangeObj {
public:
    TRangeObj(int low = 0, int high = 0) { SetRange(low, high); }
    void SetRange(int low, int high) {
        FLow = low;
        FHigh = high;
    }
    bool IsInRange(int value) const { return value >= FLow && value <= FHigh; }
    int Low() const { return FLow; }
    int High() const { return FHigh; }

private:
    int FLow = 0, FHigh = 0;
};

// One entry of an item's list: the upper-cased text, or "Range" with its bounds for the number items.
struct TFilterEntry {
    std::string Text;
    std::optional<TRangeObj> Range;
};

// ASCII letters upper-cased, as filters and searches compare texts.
std::string AsciiUpper(std::string s);
// A number entry "n" or "n..m"; nothing when it is no valid number or range.
std::optional<TRangeObj> ParseRange(const std::string& entry);
// The entries of a comma-separated text (commas or blanks separate, double quotes enclose blanks).
std::vector<std::string> SplitFilterText(const std::string& text);

class TFilterObj {
public:
    void SetFilters(const TTraceFilterProperties& properties);
    const TTraceFilterProperties& GetFilters() const { return FFilterProperties; }
    void SetFilter(const std::string& text, TFilterItem item);
    void SetDateFilter(Rtl::TDateTime from, Rtl::TDateTime to, int index, int days);
    void ClearFilter(TFilterItem item);
    void ClearFilters();
    bool GetFilterActive() const { return FFilterProperties.FilterActive; }
    void SetFilterActive(bool value) { FFilterProperties.FilterActive = value; }

    bool CheckFilter(int level, int msgClass, int msgType, Rtl::TDateTime dateTime, const std::string& userID,
                     const std::string& applID, const std::string& computerID, const std::string& traceID,
                     const std::string& text) const;
    bool CheckIntFilter(int value, TFilterItem item) const;
    bool CheckStrFilter(const std::string& text, TFilterItem item) const;
    bool CheckDateFilter(Rtl::TDateTime date) const;
    // An item's list; nothing until it is first set.
    const std::optional<std::vector<TFilterEntry>>& Filter(TFilterItem item) const { return FFilter[item]; }

private:
    std::array<std::optional<std::vector<TFilterEntry>>, fiTraceLevel + 1> FFilter;
    TTraceFilterProperties FFilterProperties;
    Rtl::TDateTime FDateFrom = 0, FDateTo = 0;
    int FDateIndex = 0, FPrevDays = 0;
};

} // namespace TraceKit
