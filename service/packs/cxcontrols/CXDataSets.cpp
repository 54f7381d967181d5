// The rows are read once when the set opens, so record numbers, bookmarks and walking both ways are the set's
// own; the statement's cursor is only walked forward to the end.

#include "service/packs/cxcontrols/CXDataSets.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace CXControls {

// Keeps a query's result in memory and lets callers walk, read and delete its rows while attached
// links are told of the changes. Open fills the row list from the cursor that OpenCursor supplies,
// and the moving methods then only shift FCurrent, a zero-based index, and the two end flags. They
// report through Scrolled, while Delete reports through Changed; both hold back while FDisabled is
// above zero, and EnableControls makes up for it with one Changed.
TCXDataSet::TCXDataSet(Rtl::Intf<Vantor4::ItcDatabase> database) : FDatabase(std::move(database)) {}

TCXDataSet::~TCXDataSet() = default;

void TCXDataSet::Open() {
    if (FActive) return;
    Rtl::Intf<Vantor4::ItcQuery> q = OpenCursor();
    // Cleared only once the cursor exists, so a statement that fails to open leaves the field
    // names as they were.
    FFieldNames.clear();
    FRows.clear();
    Vantor4::TtcFields* fields = q->GetFields();
    for (int i = 0; i < fields->Count(); ++i)
        FFieldNames.push_back(fields->Fields(i)->FieldName());
    for (q->First(); !q->GetEof(); q->Next()) {
        // Close does not reset the counter, so a bookmark kept from an earlier opening matches no
        // row after reopening. The rising numbers are also what RecordOfBookmark's binary search
        // depends on.
        TRow row{FNextBookmark++, {}};
        fields = q->GetFields();
        for (int i = 0; i < fields->Count(); ++i)
            row.Values.push_back(fields->Fields(i)->Value());
        FRows.push_back(std::move(row));
    }
    FActive = true;
    FCurrent = 0;
    FBof = true;
    FEof = FRows.empty();
    for (TCXDataLink* l : FLinks)
        l->ActiveChanged();
}

void TCXDataSet::Close() {
    if (!FActive) return;
    FActive = false;
    // The field names stay known for statements made while the set is closed.
    FRows.clear();
    FCurrent = 0;
    FEof = FBof = true;
    for (TCXDataLink* l : FLinks)
        l->ActiveChanged();
}

int TCXDataSet::FieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < FFieldNames.size(); ++i)
        if (Rtl::SameText(FFieldNames[i], name)) return static_cast<int>(i);
    return -1;
}

Rtl::Variant TCXDataSet::FieldByName(std::string_view name) const {
    const int i = FieldIndex(name);
    if (i < 0) throw Vantor4::EDatabaseError("Field '" + std::string(name) + "' not found");
    return FieldValue(i);
}

Rtl::Variant TCXDataSet::FieldValue(int field, int recNo) const {
    // Record numbers start at 1 and zero or less means the current row: recNo 3 reads index 2. On
    // an empty set FCurrent is 0, which the next check turns into Null.
    const int r = recNo > 0 ? recNo - 1 : FCurrent;
    if (r < 0 || r >= RecordCount() || field < 0 || field >= FieldCount()) return Rtl::Variant::Null();
    return FRows[static_cast<std::size_t>(r)].Values[static_cast<std::size_t>(field)];
}

std::string TCXDataSet::FieldText(int field, int recNo) const {
    const Rtl::Variant v = FieldValue(field, recNo);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
}

void TCXDataSet::Scrolled(int old) {
    if (FCurrent == old || FDisabled > 0) {
        // The distance is not kept while notifications are held back; links later get a general
        // change instead of a scroll.
        if (FCurrent != old) FChangePending = true;
        return;
    }
    for (TCXDataLink* l : FLinks)
        l->DataSetScrolled(FCurrent - old);
}

void TCXDataSet::Changed() {
    if (FDisabled > 0) {
        FChangePending = true;
        return;
    }
    for (TCXDataLink* l : FLinks)
        l->DataSetChanged();
}

void TCXDataSet::SetRecNo(int value) {
    if (FRows.empty()) return;
    const int old = FCurrent;
    FCurrent = std::clamp(value, 1, RecordCount()) - 1;
    // A direct jump clears both flags, even when it lands on the first or last record.
    FEof = FBof = false;
    Scrolled(old);
}

void TCXDataSet::First() {
    const int old = FCurrent;
    FCurrent = 0;
    FBof = true;
    FEof = FRows.empty();
    Scrolled(old);
}

void TCXDataSet::Last() {
    const int old = FCurrent;
    FCurrent = std::max(0, RecordCount() - 1);
    FEof = true;
    FBof = FRows.empty();
    Scrolled(old);
}

void TCXDataSet::Next() {
    const int old = FCurrent;
    FBof = false;
    // Reaching the last row does not set FEof; only a further Next does, and FCurrent stays put.
    // With 3 rows, two calls after First stand on record 3 with FEof false, so a loop until FEof
    // still handles that row.
    if (FCurrent + 1 < RecordCount())
        ++FCurrent;
    else
        FEof = true;
    Scrolled(old);
}

void TCXDataSet::Prior() {
    const int old = FCurrent;
    FEof = false;
    if (FCurrent > 0)
        --FCurrent;
    else
        FBof = true;
    Scrolled(old);
}

// Returns the distance really moved. From record 4 of 5, MoveBy(3) steps once, sets FEof on the
// second step and returns 1. Each step that changes the row notifies the links separately.
int TCXDataSet::MoveBy(int distance) {
    const int old = FCurrent;
    if (distance > 0)
        while (distance-- > 0 && !FEof)
            Next();
    else
        while (distance++ < 0 && !FBof)
            Prior();
    return FCurrent - old;
}

TBookmark TCXDataSet::GetBookmark() const {
    return BookmarkOfRecord(RecNo());
}

TBookmark TCXDataSet::BookmarkOfRecord(int recNo) const {
    return recNo >= 1 && recNo <= RecordCount() ? FRows[static_cast<std::size_t>(recNo - 1)].Bookmark
                                                : NoBookmark;
}

int TCXDataSet::RecordOfBookmark(TBookmark bookmark) const {
    // The rows keep their bookmarks in rising order.
    const auto it = std::lower_bound(FRows.begin(), FRows.end(), bookmark,
                                     [](const TRow& r, TBookmark b) { return r.Bookmark < b; });
    // The search stops at the first bookmark not below the wanted one, so equality must be
    // checked: among 4, 6, 7 a search for 5 stops at 6 and gives 0.
    return it != FRows.end() && it->Bookmark == bookmark ? static_cast<int>(it - FRows.begin()) + 1 : 0;
}

void TCXDataSet::GotoBookmark(TBookmark bookmark) {
    const int r = RecordOfBookmark(bookmark);
    if (r == 0) throw Vantor4::EDatabaseError("Record not found");
    SetRecNo(r);
}

void TCXDataSet::EnableControls() {
    if (FDisabled == 0) return;
    if (--FDisabled == 0 && FChangePending) {
        // Reset before the call, since Changed sets the flag again if controls are disabled.
        FChangePending = false;
        Changed();
    }
}

void TCXDataSet::Delete() {
    if (!FActive || FRows.empty())
        throw Vantor4::EDatabaseError("Cannot perform this operation on an empty dataset");
    std::string sql;
    for (const std::string& line : DeleteSQL)
        sql += (sql.empty() ? "" : "\n") + line;
    if (sql.empty()) throw Vantor4::EDatabaseError("Cannot modify a read-only dataset");
    Vantor4::TtcNames names;
    Vantor4::TtcValues values;
    const TRow& row = FRows[static_cast<std::size_t>(FCurrent)];
    for (int i = 0; i < FieldCount(); ++i)
        if (Rtl::UpperCase(sql).find(":" + Rtl::UpperCase(FFieldNames[static_cast<std::size_t>(i)])) !=
            std::string::npos) {
            names.push_back(FFieldNames[static_cast<std::size_t>(i)]);
            values.emplace_back(row.Values[static_cast<std::size_t>(i)]);
        }
    Rtl::Intf<Vantor4::ItcQuerySetup> setup;
    // The database goes first: if the statement or the commit throws, the row stays in memory.
    FDatabase->Execute(sql, names, values, setup);
    FDatabase->Commit();
    FRows.erase(FRows.begin() + FCurrent);
    // Deleting the last of 3 rows leaves FCurrent at 2 with 2 rows, so it drops to 1; otherwise
    // the index now names the following row.
    if (FCurrent >= RecordCount()) FCurrent = std::max(0, RecordCount() - 1);
    FEof = FRows.empty();
    Changed();
    // Runs last, so the handler sees the set without the row.
    if (AfterDelete) AfterDelete(this);
}

void TCXDataSet::AddLink(TCXDataLink* link) {
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end()) FLinks.push_back(link);
}

void TCXDataSet::RemoveLink(TCXDataLink* link) {
    std::erase(FLinks, link);
}

std::string TCXQuery::SQLText() const {
    std::string text;
    for (const std::string& line : SQL)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

Rtl::Intf<Vantor4::ItcQuery> TCXQuery::OpenCursor() {
    return FDatabase->Query(SQLText(), ParamNames, ParamValues);
}

} // namespace CXControls
