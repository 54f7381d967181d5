#pragma once
// Whole messages out of a trace file for the viewer: the newest, the oldest, the next older or newer one that
// passes the display filter, the message at a position counted from the newest, the count, and a text search.
// Nothing is cached: every request reads the file, which the writers keep changing.

#include "service/framework/trace/TraceFilter.h"
#include "service/framework/trace/TraceGeneral.h"

#include <functional>

namespace TraceKit {

class TTraceBuff {
public:
    // The viewer's display filter, shared with it (null: every message passes).
    void SetFilter(const TFilterObj* filter) { FFilter = filter; }

    bool GetLastItem(TTraceFile& f, TDisplayTraceItem& item, int unused = 0);
    bool GetFirstItem(TTraceFile& f, TDisplayTraceItem& item);
    bool GetPrevItem(TTraceFile& f, TDisplayTraceItem& item, int skip);
    bool GetNextItem(TTraceFile& f, TDisplayTraceItem& item, int skip);
    // Position 0 is the newest message that passes. Asked for the previous call's position again, it answers
    // the message at the remembered record (not the newest), so a grid and its scroll position stay in step.
    bool GetItem(TTraceFile& f, TDisplayTraceItem& item, int position);
    int CountItems(TTraceFile& f);
    int GetLastCount() const { return FCount; }
    // The position of the next message (from the newest, or on from the last hit towards older ones) whose
    // date, text or IDs hold the search text; -1 when there is none.
    int FindTraceEntry(TTraceFile& f, const std::string& search, bool matchCase, bool fromStart);
    static bool FindString(const std::string& search, const std::string& text, bool matchCase);
    static std::string GetTraceText(const TTraceItem& item) { return ClearChunk(item); }
    void CheckFileIntegrity(TTraceFile& f);

    bool Filtered() const { return FFiltered; }
    std::int32_t CurrentRecord() const { return FCurrentRecord; }

private:
    bool Passes(const TTraceItem& head) const;
    bool Fetch(TTraceFile& f, const std::function<bool()>& walk);
    // Walks backwards from r, collecting chunks; stops at the skip-th passing head (the first when skip <= 0).
    bool WalkBack(TTraceFile& f, std::int32_t r, int skip, TDisplayTraceItem& item);
    // Walks forwards from r over continuations to the skip-th passing head and collects its message.
    bool WalkForward(TTraceFile& f, std::int32_t r, int skip, bool markFiltered, TDisplayTraceItem& item);
    void Collect(TTraceFile& f, std::int32_t head, const TTraceItem& headItem, TDisplayTraceItem& item);
    TTraceItem Read(TTraceFile& f, std::int32_t record);

    const TFilterObj* FFilter = nullptr;
    TTraceHeader FHeader;
    std::int32_t FCurrentRecord = -1;
    std::int32_t FFoundRecord = -1;
    int FLastPosition = 0;
    bool FFiltered = false;
    int FCount = 0;
    std::int32_t FSearchRecord = 0;
    int FSearchPosition = -1;
};

} // namespace TraceKit
