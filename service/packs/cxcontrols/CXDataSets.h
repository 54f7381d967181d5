#pragma once
// The small data-set layer the database grid stands on, over the store's database layer: a query of SQL lines
// whose rows are read once through the statement's cursor when it opens, with fields, record numbers,
// bookmarks, controls disabled and enabled, an after-delete handler and a delete statement; a data source
// that links it to controls. Values always go to the database as parameters.

#include "objectserver/store/tcDatabase.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CXControls {

// A row's identity for as long as the data set stays open.
using TBookmark = std::int64_t;
inline constexpr TBookmark NoBookmark = -1;

class TCXDataSet;

// What a control linked to a data set hears.
class TCXDataLink {
public:
    virtual ~TCXDataLink() = default;
    // Opened or closed.
    virtual void ActiveChanged() {}
    // The current record moved by that many records.
    virtual void DataSetScrolled(int distance) {}
    // Rows came or went (or controls were enabled again).
    virtual void DataSetChanged() {}
};

class TCXDataSet : public Rtl::TObject {
    TN_CLASS(TCXDataSet, Rtl::TObject)
public:
    ~TCXDataSet() override;
    bool Active() const { return FActive; }
    void Open();
    void Close();
    int FieldCount() const { return static_cast<int>(FFieldNames.size()); }
    const std::string& FieldName(int index) const { return FFieldNames.at(static_cast<std::size_t>(index)); }
    // -1 when there is no such field (names without regard to ASCII case).
    int FieldIndex(std::string_view name) const;
    // The value of the current record; EDatabaseError for a field that does not exist.
    Rtl::Variant FieldByName(std::string_view name) const;
    // The value of a record by its number (1-based), the current one without it.
    Rtl::Variant FieldValue(int field, int recNo = 0) const;
    std::string FieldText(int field, int recNo = 0) const;
    int RecordCount() const { return static_cast<int>(FRows.size()); }
    bool IsEmpty() const { return FRows.empty(); }
    // 1-based, 0 when there are no records.
    int RecNo() const { return FRows.empty() ? 0 : FCurrent + 1; }
    void SetRecNo(int value);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    TBookmark GetBookmark() const;
    TBookmark BookmarkOfRecord(int recNo) const;
    // 0 when the row is gone.
    int RecordOfBookmark(TBookmark bookmark) const;
    bool BookmarkValid(TBookmark bookmark) const { return RecordOfBookmark(bookmark) > 0; }
    // EDatabaseError "Record not found" for a row that is gone.
    void GotoBookmark(TBookmark bookmark);
    void DisableControls() { ++FDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisabled > 0; }
    // Runs the delete statement with the current record's fields as its parameters (names as the fields'),
    // takes the row out and calls AfterDelete.
    void Delete();
    std::vector<std::string> DeleteSQL;
    std::function<void(TCXDataSet* dataSet)> AfterDelete;
    void AddLink(TCXDataLink* link);
    void RemoveLink(TCXDataLink* link);

protected:
    explicit TCXDataSet(Rtl::Intf<Vantor4::ItcDatabase> database);
    // The statement whose rows the set holds.
    virtual Rtl::Intf<Vantor4::ItcQuery> OpenCursor() = 0;
    Rtl::Intf<Vantor4::ItcDatabase> FDatabase;

private:
    void Scrolled(int old);
    void Changed();
    struct TRow {
        TBookmark Bookmark;
        std::vector<Rtl::Variant> Values;
    };
    bool FActive = false;
    std::vector<std::string> FFieldNames;
    std::vector<TRow> FRows;
    int FCurrent = 0;
    bool FEof = true, FBof = true;
    int FDisabled = 0;
    bool FChangePending = false;
    TBookmark FNextBookmark = 1;
    std::vector<TCXDataLink*> FLinks;
};

// A query of SQL lines joined by line breaks, with parameters by name.
class TCXQuery : public TCXDataSet {
    TN_CLASS(TCXQuery, TCXDataSet)
public:
    explicit TCXQuery(Rtl::Intf<Vantor4::ItcDatabase> database) : TCXDataSet(std::move(database)) {}
    std::vector<std::string> SQL;
    Vantor4::TtcNames ParamNames;
    Vantor4::TtcValues ParamValues;
    std::string SQLText() const;

protected:
    Rtl::Intf<Vantor4::ItcQuery> OpenCursor() override;
};

class TCXDataSource : public Rtl::TObject {
    TN_CLASS(TCXDataSource, Rtl::TObject)
public:
    TCXDataSet* DataSet = nullptr;
};

} // namespace CXControls
