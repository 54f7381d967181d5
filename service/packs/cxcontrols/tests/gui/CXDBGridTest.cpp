/*
 * Drives a data grid over a real database table with direct calls and made-up mouse, key and help
 * events, and checks walks over selected rows, sorting by title, drags, range selection, column
 * widths and help mode. One database in a temporary folder serves the whole suite, while each test
 * refills the table and gets a new query, form and grid. Records flow from the query through the
 * data source to the grid, whose selection is kept as bookmarks into the query. The rows have the
 * IDs 1 to 6 and are read in that order, so record number and ID are the same until a test sorts,
 * filters or deletes.
 */
#include "service/packs/cxcontrols/CXDBGrids.h"

#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/testsupport/TempFolder.h"
#include "service/packs/cxcontrols/tests/gui/CxGuiTestAids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

namespace CXDBGridTests {

using namespace CXControls;
using namespace CxGuiTestAids;

// A data set that is no query.
class TTableSet : public TCXDataSet {
public:
    explicit TTableSet(Rtl::Intf<Vantor4::ItcDatabase> db) : TCXDataSet(std::move(db)) {}

protected:
    // Supplies rows without being a TCXQuery, so the grid can show this set but there is no SQL
    // text whose order could be switched.
    Rtl::Intf<Vantor4::ItcQuery> OpenCursor() override {
        return FDatabase->Query("SELECT ID, NAME FROM ITEMS");
    }
};

struct DBGridFixture : ::testing::Test {
    static void SetUpTestSuite() {
        Folder = new TnTest::TempFolder;
        Db = new Rtl::Intf<Vantor4::ItcDatabase>(StoreTest::NewConnection(Folder->File("grid.fdb")));
        Rtl::Supports<Vantor4::ItcDatabaseCreation>(*Db)->CreateDatabase(false);
        (*Db)->Execute("CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), QTY INTEGER)");
        (*Db)->Commit();
    }
    static void TearDownTestSuite() {
        // The connection is released before the folder, because its database file lies in that
        // folder.
        delete Db;
        delete Folder;
    }
    void SetUp() override {
        Rtl::Intf<Vantor4::ItcDatabase>& db = *Db;
        db->Execute("DELETE FROM ITEMS");
        // The names are out of alphabetical order on purpose of the sort tests: by name "alpha"
        // (ID 2) comes first and "foxtrot" (ID 5) last, which neither matches the order by ID.
        const std::vector<std::pair<std::string, int>> rows{{"delta", 4}, {"alpha", 9},   {"echo", 1},
                                                            {"bravo", 7}, {"foxtrot", 3}, {"charlie", 5}};
        Rtl::Intf<Vantor4::ItcQuerySetup> setup;
        for (std::size_t i = 0; i < rows.size(); ++i)
            db->Execute("INSERT INTO ITEMS (ID, NAME, QTY) VALUES (:ID, :NAME, :QTY)", {"ID", "NAME", "QTY"},
                        {static_cast<std::int32_t>(i + 1), rows[i].first, rows[i].second}, setup);
        db->Commit();
        Query = std::make_unique<TCXQuery>(db);
        Query->SQL = {"SELECT ID, NAME, QTY FROM ITEMS", "ORDER BY ID"};
        // Lets Delete on the set remove the row from the table too, which RowsInTable then
        // confirms.
        Query->DeleteSQL = {"DELETE FROM ITEMS WHERE ID = :ID"};
        // Counts the calls of the set's own handler. Tests use it to see that a walk of the grid
        // still passes deletes on and gives the handler its place back afterwards.
        Query->AfterDelete = [this](TCXDataSet*) { ++OwnAfterDeletes; };
        Source.DataSet = Query.get();
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(60, 60, 420, 260);
        Grid = Rtl::New<TCXDBGrid>(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, 400, 240);
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect, dgRowSelect});
        Grid->AddColumn("ID", 50);
        Grid->AddColumn("NAME", 120);
        Grid->AddColumn("QTY", 60);
        Grid->SetDataSource(&Source);
        Query->Open();
        Form->Show();
        Pump(30);
    }
    void TearDown() override {
        // The form goes first and takes the grid it owns with it, so the grid does not outlive the
        // query it shows.
        delete Form;
        Query.reset();
    }
    // The grid's point at the middle of a record's row (or the title row for 0) in a column.
    QPoint At(int recNo, int column = 1) {
        // CellRect counts columns one ahead of the grid's own, so NAME, column 1, is asked for as
        // 2. Row 0 is the title row, and record n stands in row n as long as the grid is not
        // scrolled.
        const UiKit::TEdges r = Grid->CellRect(column + 1, recNo);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* w = Grid->Widget();
        // Qt wants the button that caused the event apart from the buttons held after it: a move
        // has no causing button, and a release names the left button while the held set is empty.
        QMouseEvent e(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, p, Qt::NoButton, mods);
    }
    // Selecting a row means making it current first, so the last number given is also the current
    // record afterwards.
    void Select(std::initializer_list<int> recNos) {
        Grid->SelectedRows().Clear();
        for (int r : recNos) {
            Query->SetRecNo(r);
            Grid->SelectedRows().SetCurrentRowSelected(true);
        }
    }
    // Each bookmark is turned into a record number and the ID read from there, so the current
    // record does not have to move. The IDs come in the order of SelectedRows.
    std::vector<int> SelectedIds() {
        std::vector<int> ids;
        for (int i = 0; i < Grid->SelectedRows().Count(); ++i)
            ids.push_back(Query
                              ->FieldValue(Query->FieldIndex("ID"),
                                           Query->RecordOfBookmark(Grid->SelectedRows().Items(i)))
                              .AsInteger());
        return ids;
    }
    int CurrentId() { return Query->FieldByName("ID").AsInteger(); }
    int RowsInTable() {
        // Asks the database and not the data set, so a row that was dropped from the set alone
        // would still be counted.
        Rtl::Intf<Vantor4::ItcQuery> q = (*Db)->Query("SELECT COUNT(*) AS N FROM ITEMS");
        return q->GetFieldValue("N").AsInteger();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int r = 1; r <= Query->RecordCount(); ++r)
            names.push_back(Query->FieldText(1, r));
        return names;
    }

    static TnTest::TempFolder* Folder;
    static Rtl::Intf<Vantor4::ItcDatabase>* Db;
    std::unique_ptr<TCXQuery> Query;
    TCXDataSource Source;
    UiKit::TForm* Form = nullptr;
    TCXDBGrid* Grid = nullptr;
    int OwnAfterDeletes = 0;
};
TnTest::TempFolder* DBGridFixture::Folder = nullptr;
Rtl::Intf<Vantor4::ItcDatabase>* DBGridFixture::Db = nullptr;

TEST_F(DBGridFixture, AWalkWithoutQueryRunsFromTheLastSelectedAndKeepsThem) {
    Select({2, 4});
    std::vector<int> visited;
    Grid->IterateSelections(nullptr, [&](Rtl::TObject* sender, TCXDataSet* ds) {
        EXPECT_EQ(sender, Grid);
        visited.push_back(ds->FieldByName("ID").AsInteger());
    });
    // Without a query handler the walk goes backwards, from record 4 to record 2, and the
    // selection is whole again at the end.
    EXPECT_EQ(visited, (std::vector<int>{4, 2}));
    EXPECT_EQ(SelectedIds(), (std::vector<int>{2, 4}));
    EXPECT_FALSE(Query->ControlsDisabled());
    // Nothing selected: the current row alone, left unselected.
    Grid->SelectedRows().Clear();
    Query->SetRecNo(3);
    visited.clear();
    Grid->IterateSelections(nullptr, [&](Rtl::TObject*, TCXDataSet* ds) {
        visited.push_back(ds->FieldByName("ID").AsInteger());
    });
    EXPECT_EQ(visited, (std::vector<int>{3}));
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
}

TEST_F(DBGridFixture, EachCommandOfTheQueryHandler) {
    // One command given as the answer to every question, with the IDs it should visit, the IDs
    // still selected afterwards and the number of questions asked.
    struct TCase {
        TIterateState State;
        std::vector<int> Visited, Left;
        int Questions;
    };
    // Commands for a single row are asked for again at each of the three rows, which are then
    // taken in order 1, 3, 5. The All and Cancel commands settle everything with the first
    // question; the All commands then run from the last row back, 5, 3, 1.
    const std::vector<TCase> cases{
        {Process, {1, 3, 5}, {1, 3, 5}, 3},
        {ProcessAll, {5, 3, 1}, {1, 3, 5}, 1},
        {UnselectAndProcessAll, {5, 3, 1}, {}, 1},
        {UnselectAndProcess, {1, 3, 5}, {}, 3},
        {Skip, {}, {1, 3, 5}, 3},
        {UnselectAndSkip, {}, {}, 3},
        {Cancel, {}, {1, 3, 5}, 1},
        {UnselectAndCancel, {}, {}, 1},
    };
    for (const TCase& c : cases) {
        // Selected anew for each case, since the Unselect commands leave nothing selected.
        Select({1, 3, 5});
        std::vector<int> visited, presets;
        int questions = 0;
        Grid->IterateSelections(
            [&](Rtl::TObject*, TCXDataSet*, TIterateState& state) {
                ++questions;
                // The state arrives with a suggested command and leaves with the chosen one, so
                // the suggestion has to be noted before it is overwritten.
                presets.push_back(state);
                state = c.State;
            },
            [&](Rtl::TObject*, TCXDataSet* ds) { visited.push_back(ds->FieldByName("ID").AsInteger()); });
        EXPECT_EQ(visited, c.Visited) << c.State;
        EXPECT_EQ(SelectedIds(), c.Left) << c.State;
        EXPECT_EQ(questions, c.Questions) << c.State;
        // The last selected row is asked with Process, the others with ProcessAll.
        if (c.Questions == 3) {
            EXPECT_EQ(presets.back(), Process) << c.State;
        }
        EXPECT_EQ(presets.front(), ProcessAll) << c.State;
        EXPECT_FALSE(Query->ControlsDisabled()) << c.State;
    }
}

TEST_F(DBGridFixture, ARowDeletedDuringProcessIsNotMarkedAgain) {
    Select({1, 3, 5});
    std::vector<int> visited;
    Grid->IterateSelections([](Rtl::TObject*, TCXDataSet*, TIterateState& s) { s = Process; },
                            [&](Rtl::TObject*, TCXDataSet* ds) {
                                const int id = ds->FieldByName("ID").AsInteger();
                                visited.push_back(id);
                                // Deleting record 3 in the middle of the walk moves ID 5 up to
                                // record 4. The walk must still reach it, and must not select the
                                // bookmark of the deleted row again.
                                if (id == 3) ds->Delete();
                            });
    EXPECT_EQ(visited, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 5}));
    EXPECT_EQ(Query->RecordCount(), 5);
    EXPECT_EQ(RowsInTable(), 5);
    EXPECT_EQ(OwnAfterDeletes, 1); // the set's own handler still heard it
    Query->SetRecNo(1);
    Query->Delete();
    EXPECT_EQ(OwnAfterDeletes, 2); // and has its place back
}

TEST_F(DBGridFixture, UndefinedRaisesACommandErrorWithTheHookRemoved) {
    // The second value, 9, is cast into the enumeration to stand for a command outside the known
    // ones; both must end in the same error.
    for (int bad : {static_cast<int>(Undefined), 9}) {
        // With nothing selected the walk marks the current row itself, so the error has to undo
        // that mark as well.
        Grid->SelectedRows().Clear();
        Query->SetRecNo(2);
        std::string message;
        try {
            Grid->IterateSelections(
                [bad](Rtl::TObject*, TCXDataSet*, TIterateState& s) { s = static_cast<TIterateState>(bad); },
                [](Rtl::TObject*, TCXDataSet*) { FAIL() << "no action for a bad command"; });
        } catch (const ECommandError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "invalid command assigned") << bad;
        EXPECT_EQ(Grid->SelectedRows().Count(), 0) << bad; // the row marked for the walk
        EXPECT_FALSE(Query->ControlsDisabled()) << bad;
        Query->AfterDelete(Query.get());
        // The counter runs on through both rounds, one direct call in each: 1 after Undefined, 2
        // after 9.
        EXPECT_EQ(OwnAfterDeletes, bad == 9 ? 2 : 1) << bad; // the set's own handler is back
    }
}

TEST_F(DBGridFixture, TitleClicksSwitchTheOrderByLineAndTheGlyphs) {
    Grid->SetSortGlyph(1, sgCHOICE);
    Grid->SetSortGlyph(2, sgCHOICE);
    Grid->SetSortGlyph(0, sgBUBBLE);
    // Sorting is wired to the title click here, so the clicks below test the hit on the title and
    // the change of the SQL together.
    Grid->OnTitleClick = [&](Rtl::TObject*, int column) { SetSortModeAndIcon(Grid, Grid->Column(column)); };
    Click(At(0, 1));
    EXPECT_EQ(Query->SQL.back(), "ORDER BY \"NAME\" DESC");
    EXPECT_EQ(Query->SQL.size(), 2u); // the old ORDER BY line went
    // Glyph names run opposite to the SQL: a descending order shows sgASC, an ascending one
    // sgDESC. The first click on a choice glyph sorts descending, and further clicks alternate.
    EXPECT_EQ(Grid->GetSortGlyph(1), sgASC);
    EXPECT_EQ(Names().front(), "foxtrot");
    EXPECT_TRUE(Query->Active());
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
    Click(At(0, 1));
    EXPECT_EQ(Query->SQL.back(), "ORDER BY \"NAME\"");
    EXPECT_EQ(Grid->GetSortGlyph(1), sgDESC);
    EXPECT_EQ(Names().front(), "alpha");
    Click(At(0, 1));
    EXPECT_EQ(Query->SQL.back(), "ORDER BY \"NAME\" DESC");
    EXPECT_EQ(Grid->GetSortGlyph(1), sgASC);
    Shot(Grid->Widget(), "dbgrid_glyphs");
    // Another column: the one sorted before falls back to a choice; a bubble stays a bubble.
    Click(At(0, 2));
    EXPECT_EQ(Query->SQL.back(), "ORDER BY \"QTY\" DESC");
    EXPECT_EQ(Grid->GetSortGlyph(1), sgCHOICE);
    EXPECT_EQ(Grid->GetSortGlyph(0), sgBUBBLE);
    Click(At(0, 0)); // a bubble does not sort
    EXPECT_EQ(Query->SQL.back(), "ORDER BY \"QTY\" DESC");
    EXPECT_EQ(Query->SQL.size(), 2u);
}

TEST_F(DBGridFixture, AnOlderOrderByLineIsKeptAndOtherNamesRefused) {
    Query->Close();
    // The second line mentions ORDER BY but does not begin with it, so it must stay. The new order
    // is added at the end, after the WHERE line, where SQL needs it.
    Query->SQL = {"SELECT ID, NAME, QTY FROM ITEMS", "-- ORDER BY ID", "WHERE QTY > 2"};
    Query->Open();
    Grid->SetSortGlyph(1, sgCHOICE);
    SetSortModeAndIcon(Grid, Grid->Column(1));
    EXPECT_EQ(Query->SQL, (std::vector<std::string>{"SELECT ID, NAME, QTY FROM ITEMS", "-- ORDER BY ID",
                                                    "WHERE QTY > 2", "ORDER BY \"NAME\" DESC"}));
    // The filter still holds after reopening: of the six quantities only the 1 of "echo" is not
    // above 2.
    EXPECT_EQ(Query->RecordCount(), 5);
    // A column whose field the set does not have changes nothing.
    Grid->Column(2).FieldName = "QTY; DROP TABLE ITEMS";
    Grid->SetSortGlyph(2, sgCHOICE);
    // The field name becomes part of the SQL text, so it is matched against the fields of the set
    // first. The refusal leaves the earlier order, the table and the controls as they were.
    EXPECT_THROW(SetSortModeAndIcon(Grid, Grid->Column(2)), ESortFieldError);
    EXPECT_EQ(Query->SQL.back(), "ORDER BY \"NAME\" DESC");
    EXPECT_EQ(RowsInTable(), 6);
    EXPECT_FALSE(Query->ControlsDisabled());
    // Only queries switch their order.
    TTableSet table(*Db);
    table.Open();
    TCXDataSource other;
    other.DataSet = &table;
    Grid->SetDataSource(&other);
    std::string message;
    try {
        SetSortModeAndIcon(Grid, Grid->Column(1));
    } catch (const Rtl::Exception& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Use setSortOrder only for descendants of TQuery");
    // The table set and its source are locals, while the grid lives on until TearDown, so the grid
    // is moved back to the fixture's source before they go.
    Grid->SetDataSource(&Source);
}

TEST_F(DBGridFixture, GlyphsResetAfterAColumnChange) {
    Grid->SetSortGlyph(0, sgCHOICE);
    EXPECT_EQ(Grid->GetSortGlyph(0), sgCHOICE);
    // An index past the three columns gives no glyph instead of an error.
    EXPECT_EQ(Grid->GetSortGlyph(7), sgNone);
    Grid->AddColumn("ID", 30);
    EXPECT_EQ(Grid->GetSortGlyph(0), sgCHOICE); // until the next change of a glyph
    // Setting a glyph with four columns instead of three starts the glyphs afresh, so the choice
    // on column 0 is lost and just the new bubble remains.
    Grid->SetSortGlyph(3, sgBUBBLE);
    EXPECT_EQ(Grid->GetSortGlyph(0), sgNone);
    EXPECT_EQ(Grid->GetSortGlyph(3), sgBUBBLE);
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTitles});
    EXPECT_EQ(Grid->GetSortGlyph(3), sgNone);
}

TEST_F(DBGridFixture, ADragStartsBeyondFivePixels) {
    Grid->DragMode = dmAutomatic;
    int drags = 0;
    Grid->OnStartDrag = [&](Rtl::TObject*) { ++drags; };
    Click(At(2));
    EXPECT_EQ(SelectedIds(), (std::vector<int>{2}));
    const QPoint p = At(2);
    // Pressing on a row that is already selected may be the start of a drag, so the selection is
    // left alone at this point.
    Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{2})); // kept for the drag
    // The distance must be more than five pixels: 5 is still a click, 6 starts the drag and calls
    // OnStartDrag once.
    Mouse(QEvent::MouseMove, p + QPoint(5, 0), Qt::LeftButton);
    EXPECT_FALSE(Grid->Dragging());
    Mouse(QEvent::MouseMove, p + QPoint(6, 0), Qt::LeftButton);
    EXPECT_TRUE(Grid->Dragging());
    EXPECT_EQ(drags, 1);
    Mouse(QEvent::MouseButtonRelease, p + QPoint(6, 0), Qt::NoButton);
    EXPECT_FALSE(Grid->Dragging());
    // Over a row that is not selected no drag starts.
    Mouse(QEvent::MouseButtonPress, At(4), Qt::LeftButton, Qt::ControlModifier);
    Mouse(QEvent::MouseMove, At(5), Qt::LeftButton);
    EXPECT_EQ(drags, 1);
}

TEST_F(DBGridFixture, ShiftKeysAndClicksSelectRanges) {
    QWidget* w = Grid->Widget();
    // From the last record Shift+End has nowhere to go, so the range is that record alone.
    Query->Last();
    Key(w, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{6}));
    Query->SetRecNo(3);
    // The range runs from the current record 3 up to 1 and replaces the earlier selection of 6.
    Key(w, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CurrentId(), 1);
    // Space flips the current row, which is record 1 after Shift+Home, and leaves the others
    // selected.
    Key(w, Qt::Key_Space);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{2, 3}));
    Click(At(2));
    // The plain click before sets the start of the range at 2; the Shift click fills it up to 5.
    Click(At(5), Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(CurrentId(), 2); // the start is current again
    // Ctrl flips the one row under the pointer, so 4 leaves the range and 2, 3 and 5 stay.
    Click(At(4), Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{2, 3, 5}));
    Grid->SelectAll();
    EXPECT_EQ(Grid->SelectedRows().Count(), 6);
    EXPECT_FALSE(Query->ControlsDisabled());
    Shot(w, "dbgrid_selection");
    // A plain click on a selected row leaves it alone selected.
    Click(At(3));
    EXPECT_EQ(SelectedIds(), (std::vector<int>{3}));
}

TEST_F(DBGridFixture, ClosedLinksIgnorePressesAndWidthsFitTheGrid) {
    int presses = 0;
    Grid->OnMouseDown = [&](Rtl::TObject*, UiKit::TMouseButton, UiKit::TShiftState, int, int) { ++presses; };
    Click(At(2));
    EXPECT_EQ(presses, 1);
    Query->Close();
    Click(At(2));
    // With the query closed the press is dropped before it gets to OnMouseDown, so the count stays
    // at 1.
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(Grid->CheckForDrag(At(2).x(), At(2).y()));
    // The argument is the smallest width allowed. The last column gets the rest, 400 - 170 - 2 -
    // 32 = 196, well above 10.
    Grid->CalcLastColWidth(10);
    EXPECT_EQ(Grid->Column(2).Width, 400 - (50 + 120) - 2 - 32);
    // Works from the width just set: 400 - (50 + 196) - 3 - 32 = 119. A smallest width of 500 then
    // wins over that rest, even though the columns no longer fit the grid.
    Grid->CalcColWidth(Grid->Column(1).ID, 10);
    EXPECT_EQ(Grid->Column(1).Width, 400 - (50 + 196) - 3 - 32);
    Grid->CalcColWidth(Grid->Column(1).ID, 500);
    EXPECT_EQ(Grid->Column(1).Width, 500);
}

TEST_F(DBGridFixture, HelpModeLastsUntilTheNextRelease) {
    Grid->DragMode = dmAutomatic;
    // Selects the row first, so that without help mode the press and the 20-pixel move below would
    // start a drag.
    Click(At(2));
    QHelpEvent help(QEvent::WhatsThis, At(2), Grid->Widget()->mapToGlobal(At(2)));
    QApplication::sendEvent(Grid->Widget(), &help);
    EXPECT_TRUE(Grid->HelpMode());
    // Moves are ignored in help mode: no drag starts.
    Mouse(QEvent::MouseButtonPress, At(2), Qt::LeftButton);
    Mouse(QEvent::MouseMove, At(2) + QPoint(20, 0), Qt::LeftButton);
    EXPECT_FALSE(Grid->Dragging());
    // The press and the move leave help mode on; this release ends it.
    Mouse(QEvent::MouseButtonRelease, At(2) + QPoint(20, 0), Qt::NoButton);
    EXPECT_FALSE(Grid->HelpMode());
}

TEST_F(DBGridFixture, TitleClicksNeedTheReleaseOverTheTitles) {
    int titles = 0;
    std::vector<int> drawn;
    Grid->OnTitleClick = [&](Rtl::TObject*, int) { ++titles; };
    Grid->OnDrawTitle = [&](TCXDBGrid*, UiKit::TCanvas&, UiKit::TEdges, int colNr, TColumn&) {
        drawn.push_back(colNr);
    };
    Mouse(QEvent::MouseButtonPress, At(0, 1), Qt::LeftButton);
    // Pressed on the title but released over record 3, so it does not count as a title click.
    Mouse(QEvent::MouseButtonRelease, At(3, 1), Qt::NoButton);
    EXPECT_EQ(titles, 0);
    Click(At(0, 1));
    EXPECT_EQ(titles, 1);
    // Unlike update, repaint draws at once, so the title handler has run before the list is
    // searched.
    Grid->Widget()->repaint();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 2), drawn.end());
}

} // namespace CXDBGridTests
