/*
 * Decides whether a trace message passes the level, class, type, ID and date conditions of a
 * filter. SetFilters splits the texts of the properties into one entry list per item, number items
 * as ranges and the others as upper-case text. CheckFilter then requires each condition it tests
 * to hold, while within a list one matching entry is enough.
 */
#include "service/framework/trace/TraceFilter.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Lists.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace TraceKit {

namespace {

// The whole text must be a number that fits an int: "12a", " 12" and an empty text give no value.
std::optional<int> ToInt(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

bool IsNumberItem(TFilterItem item) { return item == fiMsgType || item == fiMsgClass || item == fiTraceLevel; }

} // namespace

std::string AsciiUpper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return s;
}

// "7" becomes the range 7 to 7 and "3..5" the range 3 to 5. Both ends are required, so "3.." gives
// no range, nor does "1..2..3", whose upper part "2..3" is not a number.
std::optional<TRangeObj> ParseRange(const std::string& entry) {
    const std::size_t dots = entry.find("..");
    if (dots == std::string::npos) {
        const auto n = ToInt(entry);
        if (!n) return std::nullopt;
        return TRangeObj(*n, *n);
    }
    const auto low = ToInt(std::string_view(entry).substr(0, dots));
    const auto high = ToInt(std::string_view(entry).substr(dots + 2));
    if (!low || !high) return std::nullopt;
    return TRangeObj(*low, *high);
}

std::vector<std::string> SplitFilterText(const std::string& text) {
    Rtl::TStringList list;
    list.SetCommaText(text);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
    return out;
}

// Replaces the item's earlier list. An unreadable number is kept as text so that the list does not
// become empty: an empty list lets everything pass, while a level filter of just "abc" lets
// nothing pass.
void TFilterObj::SetFilter(const std::string& text, TFilterItem item) {
    if (item == fiDate) return;
    auto& list = FFilter[item].emplace();
    for (const std::string& entry : SplitFilterText(AsciiUpper(text))) {
        if (!IsNumberItem(item)) {
            list.push_back({entry, std::nullopt});
            continue;
        }
        if (auto range = ParseRange(entry))
            list.push_back({"Range", range});
        else
            list.push_back({entry, std::nullopt}); // never matches a number
    }
}

void TFilterObj::SetFilters(const TTraceFilterProperties& p) {
    FFilterProperties = p;
    SetDateFilter(p.TraceFromDate, p.TraceToDate, p.TraceDateFilterIndex, p.TracePrevDays);
    SetFilter(p.TraceLevel, fiTraceLevel);
    SetFilter(p.TraceID, fiTraceID);
    SetFilter(p.TraceUserID, fiUserID);
    SetFilter(p.TraceComputerID, fiComputerID);
    SetFilter(p.TraceType, fiMsgType);
    SetFilter(p.TraceClass, fiMsgClass);
}

void TFilterObj::SetDateFilter(Rtl::TDateTime from, Rtl::TDateTime to, int index, int days) {
    FDateFrom = from;
    FDateTo = to;
    FDateIndex = index;
    FPrevDays = days;
}

void TFilterObj::ClearFilter(TFilterItem item) {
    if (item == fiDate) {
        FDateFrom = FDateTo = 0;
        return;
    }
    if (FFilter[item]) FFilter[item]->clear();
}

void TFilterObj::ClearFilters() {
    FFilterProperties.FilterActive = false;
    for (auto& list : FFilter) list.reset();
}

// No list and an empty list both mean that the item is not filtered.
bool TFilterObj::CheckIntFilter(int value, TFilterItem item) const {
    if (item > fiTraceLevel || !FFilter[item] || FFilter[item]->empty()) return true;
    return std::any_of(FFilter[item]->begin(), FFilter[item]->end(),
                       [value](const TFilterEntry& e) { return e.Range && e.Range->IsInRange(value); });
}

bool TFilterObj::CheckStrFilter(const std::string& text, TFilterItem item) const {
    if (item > fiTraceLevel || !FFilter[item] || FFilter[item]->empty()) return true;
    const std::string value = AsciiUpper(text);
    return std::any_of(FFilter[item]->begin(), FFilter[item]->end(),
                       [&value](const TFilterEntry& e) { return !e.Range && e.Text == value; });
}

bool TFilterObj::CheckDateFilter(Rtl::TDateTime date) const {
    if (FDateIndex == 1) {
        if (date <= 1.0) return true; // a continuation record
        if (FDateFrom <= 1.0 && FDateTo <= 1.0) return true;
        // A bound of 1.0 or less counts as open: the lower one becomes 1.0 and the upper one 100
        // days from now. Bounds include the time of day, so an upper bound of 45000.0 rejects
        // 45000.5, noon of that day.
        const Rtl::TDateTime from = FDateFrom > 1.0 ? FDateFrom : 1.0;
        const Rtl::TDateTime to = FDateTo > 1.0 ? FDateTo : Rtl::Now() + 100;
        return date >= from && date <= to;
    }
    // Counts from midnight today: at 45000.6 with FPrevDays 2, messages from 44998.0 on pass, so
    // today and the two days before it.
    if (FDateIndex == 2) return date >= std::floor(Rtl::Now()) - FPrevDays;
    return true;
}

bool TFilterObj::CheckFilter(int level, int msgClass, int msgType, Rtl::TDateTime dateTime,
                             const std::string& userID, const std::string& applID, const std::string& computerID,
                             const std::string& traceID, const std::string&) const {
    if (!GetFilterActive()) return true;
    // Types above 13 and classes above 4 are not held against their lists, so a type of 14 passes
    // this test whatever the type filter says.
    if (msgType <= 13 && !CheckIntFilter(msgType, fiMsgType)) return false;
    if (msgClass <= 4 && !CheckIntFilter(msgClass, fiMsgClass)) return false;
    if (!CheckIntFilter(level, fiTraceLevel)) return false;
    if (!CheckStrFilter(traceID, fiTraceID) || !CheckStrFilter(userID, fiUserID) ||
        !CheckStrFilter(applID, fiAppId) || !CheckStrFilter(computerID, fiComputerID))
        return false;
    return CheckDateFilter(dateTime);
}

} // namespace TraceKit
