/*
 * Rebuilds whole messages from trace file records, where a dated head record is followed by
 * undated continuations that carry the rest of its text. The item getters read inside Fetch and
 * share FCurrentRecord, the head where the last walk stopped. FFoundRecord and FLastPosition tie a
 * display position to a record, so that GetItem can step from there. The stepping methods use the
 * header loaded by GetLastItem or GetFirstItem, and GetItem needs the count from CountItems to
 * recognise the oldest position.
 */
#include "service/framework/trace/TraceBuff.h"

#include "platform/rtl/DateTimeFormat.h"

#include <algorithm>

namespace TraceKit {

namespace {

bool IsHead(const TTraceItem& item) { return item.DateTime > 0; }

void TakeHead(const TTraceItem& head, std::string text, TDisplayTraceItem& item) {
    static_cast<TTraceItem&>(item) = head;
    item.DisplayText = std::move(text);
}

} // namespace

TTraceItem TTraceBuff::Read(TTraceFile& f, std::int32_t record) {
    std::array<std::uint8_t, RecordSize> r;
    f.ReadRecord(record, r.data());
    return DecodeTraceItem(r.data());
}

bool TTraceBuff::Passes(const TTraceItem& h) const {
    return !FFilter || FFilter->CheckFilter(h.Level, h.MsgClass, h.MsgType, h.DateTime, h.UserID, h.ApplID,
                                            h.ComputerID, h.TraceID, GetTraceText(h));
}

// A failed read becomes a false result. The integrity check then drops a position the file no
// longer reaches, and an exception from that check is swallowed too.
bool TTraceBuff::Fetch(TTraceFile& f, const std::function<bool()>& walk) {
    try {
        return walk();
    } catch (const std::exception&) {
        try {
            CheckFileIntegrity(f);
        } catch (const std::exception&) {
        }
        return false;
    }
}

// Going backwards, a message's last chunk comes first, so each chunk is put in front of the text
// until the head turns up. With head "ab" in record 7 and continuation "cd" in record 8, the text
// grows from "cd" to "abcd". Chunks whose head is never reached give no message.
bool TTraceBuff::WalkBack(TTraceFile& f, std::int32_t r, int skip, TDisplayTraceItem& item) {
    std::string text;
    int passed = 0;
    for (; r != -1; r = GetPrevIndex(r, FHeader)) {
        const TTraceItem rec = Read(f, r);
        text = GetTraceText(rec) + text;
        if (!IsHead(rec)) continue;
        // Only passing heads count towards skip: 3 returns the third one, while 1, 0 and negative
        // values return the first.
        if (!Passes(rec)) {
            FFiltered = true;
        } else if (++passed >= std::max(skip, 1)) {
            TakeHead(rec, std::move(text), item);
            FCurrentRecord = r;
            return true;
        }
        // Without this, the chunks of a rejected or skipped message would end up behind the text
        // of the next older one.
        text.clear();
    }
    return false;
}

// Leaves FCurrentRecord on the head and not on the last chunk read, so that a step back from here
// reaches the older message.
void TTraceBuff::Collect(TTraceFile& f, std::int32_t head, const TTraceItem& headItem, TDisplayTraceItem& item) {
    std::string text = GetTraceText(headItem);
    for (std::int32_t r = GetNextIndex(head, FHeader); r != -1; r = GetNextIndex(r, FHeader)) {
        const TTraceItem rec = Read(f, r);
        if (IsHead(rec)) break;
        text += GetTraceText(rec);
    }
    TakeHead(headItem, std::move(text), item);
    FCurrentRecord = head;
}

bool TTraceBuff::WalkForward(TTraceFile& f, std::int32_t r, int skip, bool markFiltered, TDisplayTraceItem& item) {
    int passed = 0;
    for (; r != -1; r = GetNextIndex(r, FHeader)) {
        const TTraceItem rec = Read(f, r);
        if (!IsHead(rec)) continue; // its head is gone, or it belongs to a message already passed
        if (!Passes(rec)) {
            if (markFiltered) FFiltered = true;
            continue;
        }
        if (++passed >= std::max(skip, 1)) {
            Collect(f, r, rec, item);
            return true;
        }
    }
    return false;
}

bool TTraceBuff::GetLastItem(TTraceFile& f, TDisplayTraceItem& item, int) {
    ClearDisplayTraceItem(item);
    return Fetch(f, [&] {
        ReadTraceHeader(f, FHeader);
        if (FHeader.LastRec < 1 || FHeader.MaxRec < 1) return false;
        // The header counts items from 1 and item n lies in record n + 1, so a LastRec of 5 starts
        // the walk at record 6.
        if (!WalkBack(f, FHeader.LastRec + 1, 0, item)) return false;
        FFoundRecord = FCurrentRecord;
        return true;
    });
}

bool TTraceBuff::GetFirstItem(TTraceFile& f, TDisplayTraceItem& item) {
    ClearDisplayTraceItem(item);
    return Fetch(f, [&] {
        ReadTraceHeader(f, FHeader);
        if (FHeader.LastRec < 1 || FHeader.FirstRec < 1 || FHeader.MaxRec < 1) return false;
        if (!WalkForward(f, FHeader.FirstRec + 1, 0, true, item)) return false;
        FFoundRecord = FCurrentRecord;
        return true;
    });
}

bool TTraceBuff::GetPrevItem(TTraceFile& f, TDisplayTraceItem& item, int skip) {
    ClearDisplayTraceItem(item);
    return Fetch(f, [&] {
        const std::int32_t r = GetPrevIndex(FCurrentRecord, FHeader);
        return r != -1 && WalkBack(f, r, skip, item);
    });
}

bool TTraceBuff::GetNextItem(TTraceFile& f, TDisplayTraceItem& item, int skip) {
    ClearDisplayTraceItem(item);
    return Fetch(f, [&] {
        const std::int32_t r = GetNextIndex(FCurrentRecord, FHeader);
        return r != -1 && WalkForward(f, r, skip, false, item);
    });
}

bool TTraceBuff::GetItem(TTraceFile& f, TDisplayTraceItem& item, int position) {
    FFiltered = false;
    // Positions grow towards older messages. From position 2 to 5 delta is -3 and GetPrevItem
    // takes three steps back; from 5 to 2 it is 3 and GetNextItem goes forward. Both start at
    // FFoundRecord, because searching and counting move FCurrentRecord.
    const int delta = FLastPosition - position;
    bool ok;
    if (position <= 0) {
        ok = GetLastItem(f, item);
        FCurrentRecord = FFoundRecord;
    } else {
        FCurrentRecord = FFoundRecord;
        if (position >= FCount - 1)
            ok = GetFirstItem(f, item);
        else if (delta < 0)
            ok = GetPrevItem(f, item, -delta);
        else if (delta > 0)
            ok = GetNextItem(f, item, delta);
        else {
            ClearDisplayTraceItem(item);
            // The record must still be a head when it is read again, since a writer may have put a
            // continuation there meanwhile.
            ok = FFoundRecord > 0 && Fetch(f, [&] {
                     const TTraceItem head = Read(f, FFoundRecord);
                     if (!IsHead(head)) return false;
                     Collect(f, FFoundRecord, head, item);
                     return true;
                 });
        }
        if (ok) FFoundRecord = FCurrentRecord;
    }
    FLastPosition = position;
    return ok;
}

int TTraceBuff::CountItems(TTraceFile& f) {
    TDisplayTraceItem item;
    int count = 0;
    if (GetLastItem(f, item)) {
        ++count;
        while (GetPrevItem(f, item, -1)) ++count;
    }
    // the found record is the newest again: positions start over from it
    FCurrentRecord = FFoundRecord;
    FLastPosition = 0;
    FCount = count;
    return count;
}

bool TTraceBuff::FindString(const std::string& search, const std::string& text, bool matchCase) {
    if (matchCase) return text.find(search) != std::string::npos;
    return AsciiUpper(text).find(AsciiUpper(search)) != std::string::npos;
}

// After a hit at position 4, a continued search starts with the next older message as position 5.
// A search without a hit sets FSearchPosition to -1, and continuing then returns -1 until one runs
// from the start.
int TTraceBuff::FindTraceEntry(TTraceFile& f, const std::string& search, bool matchCase, bool fromStart) {
    TDisplayTraceItem item;
    int position;
    bool ok;
    if (fromStart) {
        CountItems(f);
        FSearchPosition = -1;
        ok = GetLastItem(f, item);
        position = 0;
    } else {
        FCurrentRecord = FSearchRecord;
        position = FSearchPosition + 1;
        ok = FSearchPosition >= 0 && GetPrevItem(f, item, 0);
    }
    for (; ok; ok = GetPrevItem(f, item, 0), ++position) {
        FSearchRecord = FCurrentRecord;
        const std::string date = Rtl::FormatDateTime("ddddd tt", item.DateTime);
        for (const std::string* field : std::initializer_list<const std::string*>{&date, &item.DisplayText, &item.UserID, &item.ApplID, &item.ComputerID,
                                         &item.TraceID}) {
            if (FindString(search, *field, matchCase)) {
                FSearchPosition = position;
                return position;
            }
        }
    }
    FSearchPosition = -1;
    return -1;
}

void TTraceBuff::CheckFileIntegrity(TTraceFile& f) {
    const std::int64_t records = f.RecordCount();
    if (records > FCurrentRecord) return;
    FCurrentRecord = -1;
    ReadTraceHeader(f, FHeader);
    // Two records of the file hold no items, so a MaxRec of 1000 goes with 1002 records. At
    // another size the start of a wrapped file is set back to item 1, in the file as well.
    if (IsWrapped(FHeader) && records - 2 != FHeader.MaxRec) {
        FHeader.FirstRec = 1;
        WriteTraceHeader(f, FHeader);
    }
}

} // namespace TraceKit
