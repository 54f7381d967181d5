// The package's object sources and table brokers without widgets: update brackets, cursors, edits with their
// validation and cancellation, the source's own commands, and the broker's column map, readiness and display.

#include "ui/viewkit/QblObjectSource.h"

#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <map>

namespace ObjectSourceBaseTests {

using namespace ViewKit;

// Rows of names and counts in memory.
class TMemorySource : public TQblObjectSource {
    TN_CLASS(TMemorySource, TQblObjectSource)
public:
    explicit TMemorySource(Rtl::TComponent* owner = nullptr) : TQblObjectSource(owner) {
        // The order fixes the indexes that the test passes to GetValues and UpdateValue: Name is 0
        // and Count is 1. Twice stands only in the calculated list and is read by name.
        SetPropertyNames({"Name", "Count"});
        CalculatedProperties = {"Twice"};
    }
    struct TRow {
        std::string Name;
        std::int32_t Count;
    };
    std::vector<TRow> Rows{{"a", 1}, {"b", 2}};
    std::vector<std::string> Calls;
    // Filled inside DoUpdateValue, while the value command is still running. After UpdateValue has
    // returned it is too late to ask, as the test's second IsActiveCommand check shows.
    bool ActiveDuringStore = false;
    int GetRowCount() override { return static_cast<int>(Rows.size()); }
    // The value is compared as text, so the word "invalid" is refused for Count as well as for
    // Name.
    bool ValidateUpdate(int row, const std::string& property, const Rtl::Variant& value) override {
        return Rtl::VarToStr(value) != "invalid";
    }
    // The property name is not looked at, because Twice is the one calculated property here. Row 1
    // with a count of 2 gives 4.
    bool GetCalcValue(int row, const std::string& property, Rtl::Variant& value) override {
        value = Rtl::Variant(Rows[row].Count * 2);
        return true;
    }
    // This hook and the two below it write into Calls in the order the source runs them. A
    // finished edit reads Modifying, NotifyChange; one whose store fails reads Modifying, Cancel.
    void Modifying(Rtl::TObject*, int row, const std::string& p) override { Calls.push_back("Modifying " + p); }
    void NotifyChange(Rtl::TObject*, int row, const Rtl::Variant&, const std::string& p) override {
        Calls.push_back("NotifyChange " + p);
    }
    void CancelModifying(Rtl::TObject*, int row, const std::string& p) override { Calls.push_back("Cancel " + p); }

protected:
    // A name other than Name falls through to the count. The row is used as an index without a
    // check, so an out-of-range row has to be stopped before this point; the test reads row 5 and
    // expects an empty value.
    Rtl::Variant DoGetValue(int row, const std::string& p) override {
        return Rtl::SameText(p, "Name") ? Rtl::Variant(Rows[row].Name) : Rtl::Variant(Rows[row].Count);
    }
    void DoUpdateValue(int row, const std::string& p, const Rtl::Variant& v) override {
        // Asked before the throw below, so the flag is taken for a failing store too.
        ActiveDuringStore = IsActiveCommand(sckValue, row, IndexOfPropertyName(p));
        if (Rtl::VarToStr(v) == "raise") throw Rtl::EConvertError("cannot store");
        if (Rtl::SameText(p, "Name"))
            Rows[row].Name = Rtl::VarToStr(v);
        else
            Rows[row].Count = v.AsInteger();
    }
    // Gives back the index of the row just added: two rows become three and the result is 2.
    int DoAddRow() override {
        Rows.push_back({"new", 0});
        return GetRowCount() - 1;
    }
    void DoDeleteRow(int row) override { Rows.erase(Rows.begin() + row); }
};

// The source is handed this object's address, so it has to be removed from the source before it
// goes out of scope. The text of the data is kept for cursor moves alone, where it carries the
// cursor's name.
struct TLog : IQblSourceNotifiee {
    std::vector<std::pair<int, int>> Changes; // kind, row
    std::string LastCursor;
    void SourceChanged(TQblObjectSource*, int kind, int row, int, const Rtl::Variant& data) override {
        Changes.push_back({kind, row});
        if (kind == sckCursorMoved) LastCursor = Rtl::VarToStr(data);
    }
};

TEST(ObjectSourceBase, ValuesEditsAndTheirChanges) {
    // Created without an owner, so the test frees it itself in its last line.
    auto* s = Rtl::New<TMemorySource>(nullptr);
    s->SetActive(true);
    EXPECT_EQ(s->ActiveState(), asRunning);
    TLog log;
    s->AddNotifiee(&log);
    EXPECT_EQ(s->IndexOfPropertyName("count"), 1);
    EXPECT_EQ(s->IndexOfPropertyName("Other"), -1);
    EXPECT_EQ(Rtl::VarToStr(s->GetValues(1, 0)), "b");
    EXPECT_EQ(s->GetValueByName(1, "Twice").AsInteger(), 4);
    // Row 5 does not exist among two rows; the read gives an empty value instead of raising.
    EXPECT_TRUE(s->GetValues(5, 0).IsEmpty());
    s->UpdateValue(nullptr, 0, 0, Rtl::Variant(std::string("z")));
    EXPECT_EQ(s->Rows[0].Name, "z");
    EXPECT_TRUE(s->ActiveDuringStore);
    EXPECT_FALSE(s->IsActiveCommand(sckValue, 0, 0));
    EXPECT_EQ(s->Calls, (std::vector<std::string>{"Modifying Name", "NotifyChange Name"}));
    // One store tells the notifiee once. The log was added after SetActive, so nothing from the
    // activation can be in the list.
    ASSERT_EQ(log.Changes.size(), 1u);
    EXPECT_EQ(log.Changes[0], std::make_pair(int(sckValue), 0));
    // A refused value changes nothing; a failing store cancels the modification and reaches the caller.
    s->Calls.clear();
    s->UpdateValue(nullptr, 0, "Name", Rtl::Variant(std::string("invalid")));
    EXPECT_TRUE(s->Calls.empty());
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { s->UpdateValue(nullptr, 0, "Name", Rtl::Variant(std::string("raise"))); }),
              "cannot store");
    // The store threw after Modifying had run, so Cancel takes the place of NotifyChange as its
    // partner.
    EXPECT_EQ(s->Calls, (std::vector<std::string>{"Modifying Name", "Cancel Name"}));
    EXPECT_EQ(s->Rows[0].Name, "z");
    // Changes inside an update bracket come out as one content change.
    log.Changes.clear();
    s->BeginUpdate();
    // The rows go from z, b to z, b, new and then to b, new. The count is 2 again at the end,
    // although two changes were made.
    s->AddRow();
    s->DeleteRow(0);
    EXPECT_TRUE(log.Changes.empty());
    s->EndUpdate();
    ASSERT_EQ(log.Changes.size(), 1u);
    EXPECT_EQ(log.Changes[0].first, int(sckContent));
    EXPECT_EQ(s->GetRowCount(), 2);
    // Cursors: named, -1 until moved, and every move announced with the cursor's name.
    TQblCursor* c = s->CursorByName("Current");
    EXPECT_EQ(c->CurrentRow(), -1);
    // Looking a cursor up ignores case and gives the same object again, so its position is shared
    // by whoever asks for that name.
    EXPECT_EQ(s->CursorByName("current"), c);
    c->SetCurrentRow(1);
    EXPECT_EQ(log.LastCursor, "Current");
    s->RemoveNotifiee(&log);
    s->Free();
}

// A source whose calculated column and checks are its form's events.
class TEventSource : public TQblObjectSource {
    TN_CLASS(TEventSource, TQblObjectSource)
public:
    explicit TEventSource(Rtl::TComponent* owner = nullptr) : TQblObjectSource(owner) {
        // Seconds gets index 0. Note is only calculated and has no index, so the events below
        // receive -1 for it.
        SetPropertyNames({"Seconds"});
        CalculatedProperties = {"Note"};
    }
    std::vector<std::int32_t> Seconds{90, 3600};
    int GetRowCount() override { return static_cast<int>(Seconds.size()); }

protected:
    Rtl::Variant DoGetValue(int row, const std::string&) override { return Rtl::Variant(Seconds[row]); }
    // The property name is ignored. Should a write to Note ever arrive here it would overwrite the
    // seconds, which the later check for 90 would show.
    void DoUpdateValue(int row, const std::string&, const Rtl::Variant& v) override { Seconds[row] = v.AsInteger(); }
};

TEST(ObjectSourceBase, TheFormsEventsTranslateValidateCalculateAndHearChanges) {
    auto* s = Rtl::New<TEventSource>(nullptr);
    // Without events: no calculated value, every update accepted, values as they are.
    Rtl::Variant none;
    EXPECT_FALSE(s->GetCalcValue(0, "Note", none));
    EXPECT_TRUE(s->GetValueByName(0, "Note").IsEmpty());
    EXPECT_TRUE(s->ValidateUpdate(0, "Seconds", Rtl::Variant(std::int32_t(-1))));
    EXPECT_EQ(s->GetValues(0, 0).AsInteger(), 90);
    // The display shows minutes, the row keeps seconds.
    std::vector<std::string> translations;
    // The handler changes the value in place. Integer division drops the rest on the way out: 3600
    // shows as 60 and 90 as 1. The test for index 0 keeps the text of Note, which comes with index
    // -1, from being treated as a number.
    s->OnTranslateValue = [&](TQblObjectSource* sender, int row, int index, Rtl::Variant& value,
                              TQblTranslateDirection direction) {
        EXPECT_EQ(sender, s);
        translations.push_back(std::to_string(row) + ":" + std::to_string(index) + (direction == tdToDisplay ? " out" : " in"));
        if (index == 0) value = Rtl::Variant(direction == tdToDisplay ? value.AsInteger() / 60 : value.AsInteger() * 60);
    };
    EXPECT_EQ(s->GetValues(1, 0).AsInteger(), 60);
    EXPECT_EQ(s->GetValueByName(0, "seconds").AsInteger(), 1);
    // Validation sees the value as the row gets it; a refused one changes nothing and announces nothing.
    std::vector<std::int32_t> validated;
    // Runs after the inward translation, so a typed 2 arrives as 120. Indexes other than 0 are let
    // through, or the text written to Note would be judged as a number.
    s->OnValidateUpdate = [&](TQblObjectSource*, int, int index, const Rtl::Variant& value) {
        if (index != 0) return true;
        validated.push_back(value.AsInteger());
        return value.AsInteger() > 0;
    };
    std::vector<std::pair<int, int>> changes;
    s->OnSourceChanged = [&](TQblObjectSource* sender, int kind, int row, int) {
        EXPECT_EQ(sender, s);
        changes.emplace_back(kind, row);
    };
    s->UpdateValue(nullptr, 1, 0, Rtl::Variant(std::int32_t(2)));
    EXPECT_EQ(s->Seconds[1], 120);
    // Zero minutes become zero seconds, which the handler refuses: the row stays at 120 and the
    // list of changes keeps its single entry.
    s->UpdateValue(nullptr, 1, 0, Rtl::Variant(std::int32_t(0)));
    EXPECT_EQ(s->Seconds[1], 120);
    EXPECT_EQ(validated, (std::vector<std::int32_t>{120, 0}));
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{sckValue, 1}}));
    // A calculated property is read and written through its events, never through the row's own store.
    std::map<int, std::string> notes;
    // False means that the property is not answered here. Reading notes with the map's index
    // operator creates an empty text for a row without a note.
    s->OnGetCalcValue = [&](TQblObjectSource*, int row, const std::string& property, Rtl::Variant& value) {
        if (!Rtl::SameText(property, "Note")) return false;
        value = Rtl::Variant(notes[row]);
        return true;
    };
    // Only its address matters: it stands for the control that sends the edit, and the handler
    // checks that it arrives unchanged.
    Rtl::TObject editor;
    s->OnUpdateCalcValue = [&](TQblObjectSource*, Rtl::TObject* sender, int row, const Rtl::Variant& value,
                               const std::string& property) {
        EXPECT_EQ(sender, &editor);
        EXPECT_EQ(property, "Note");
        notes[row] = Rtl::VarToStr(value);
        return true;
    };
    // Emptied so that just the write and the read of Note are left, one translation inward and one
    // outward.
    translations.clear();
    s->UpdateValue(&editor, 0, "Note", Rtl::Variant(std::string("slow")));
    EXPECT_EQ(notes[0], "slow");
    EXPECT_EQ(s->Seconds[0], 90);
    EXPECT_EQ(Rtl::VarToStr(s->GetValueByName(0, "Note")), "slow");
    EXPECT_EQ(translations, (std::vector<std::string>{"0:-1 in", "0:-1 out"}));
    EXPECT_EQ(changes.back(), std::make_pair(int(sckValue), 0));
    // Changes the source announces itself reach the event too.
    s->Refresh();
    EXPECT_EQ(changes.back().first, int(sckContent));
    s->Free();
}

// Replaces the drawing of rows and cells with entries in Shown, so the test can read which part of
// the table a change of the source asked for.
class TBroker : public TQblTableBroker {
    TN_CLASS(TBroker, TQblTableBroker)
public:
    using TQblTableBroker::TQblTableBroker;
    std::vector<std::string> Shown;
    // Answers for a column that has no property behind it. Setting handled tells the broker that
    // value holds the result.
    void GetCalculatedValue(int row, int column, Rtl::Variant& value, bool& handled) override {
        value = Rtl::Variant(std::string("row ") + std::to_string(row));
        handled = true;
    }

protected:
    void DisplayRow(int row) override { Shown.push_back("row " + std::to_string(row)); }
    void DisplayCell(int row, int column) override {
        Shown.push_back("cell " + std::to_string(row) + "," + std::to_string(column));
    }
};

TEST(ObjectSourceBase, TheBrokerMapsColumnsAndFollowsItsSource) {
    auto* owner = Rtl::New<Rtl::TComponent>(nullptr);
    auto* s = Rtl::New<TMemorySource>(owner);
    auto* b = Rtl::New<TBroker>(owner);
    // The left side names the table's column and the right side the source's property. Position
    // has no property, so its source column is -1 and its cells come from GetCalculatedValue.
    b->Columns = {"Title=Name", "Counted=Count", "Position"};
    EXPECT_EQ(TnTest::MessageOf<EQblTableBroker>([&] { b->CheckIsReady("TBroker.Test"); }),
              "TBroker.Test: the table has no object source");
    b->SetObjectSource(s);
    s->SetActive(true);
    EXPECT_EQ(b->ColumnCount(), 3);
    EXPECT_EQ(b->ColumnName(0), "Title");
    EXPECT_EQ(b->PropNameFromColIndex(1), "Count");
    EXPECT_EQ(b->PropNameFromColIndex(2), "");
    EXPECT_EQ(b->SourceColumn(1), 1);
    EXPECT_EQ(b->SourceColumn(2), -1);
    EXPECT_EQ(Rtl::VarToStr(b->CellValue(1, 0)), "b");
    EXPECT_EQ(Rtl::VarToStr(b->CellValue(1, 2)), "row 1");
    EXPECT_NO_THROW(b->CheckIsReady("TBroker.Test"));
    s->SetIsReady(false);
    EXPECT_EQ(TnTest::MessageOf<EQblTableBroker>([&] { b->CheckIsReady("TBroker.Test"); }),
              "TBroker.Test: the object source is not ready");
    // A value change shows the cell of the table's column; a row change the row; others the whole table.
    s->UpdateValue(nullptr, 0, "Count", Rtl::Variant(std::int32_t(9)));
    // Announced directly, without a store, with a row and no column. The broker shows the whole
    // row for it, where the count's update before showed one cell.
    s->SourceChanged(nullptr, sckRow, 1, -1);
    EXPECT_EQ(b->Shown, (std::vector<std::string>{"cell 0,1", "row 1"}));
    // Earlier steps may have shown the table already, so only the difference made by Refresh is
    // compared.
    const int tables = b->DisplayTableCount();
    s->Refresh();
    EXPECT_EQ(b->DisplayTableCount(), tables + 1);
    // The source going leaves the broker without one.
    s->Free();
    EXPECT_EQ(b->ObjectSource(), nullptr);
    owner->Free();
}

} // namespace ObjectSourceBaseTests
