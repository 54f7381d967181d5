#include "service/packs/cxcontrols/CXListView.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "service/packs/cxcontrols/CXComCtrls.h"
#include "service/packs/cxcontrols/CXRegistry.h"
#include "service/packs/cxcontrols/tests/gui/CxGuiTestAids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace CXListViewTests {

using namespace CXControls;
using namespace CxGuiTestAids;

QTreeWidget* TreeOf(TCustomCXListView* v) {
    return static_cast<QTreeWidget*>(v->Widget());
}

void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct ListViewFixture : ::testing::Test {
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, (Folder.Path() / "user").string());
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(50, 50, 460, 300);
        View = Rtl::New<TCXListView>(Form);
        View->SetParent(Form);
        View->SetBounds(0, 0, 440, 280);
    }
    void TearDown() override {
        delete Form;
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    }
    void Columns(std::initializer_list<int> widths) {
        int i = 0;
        for (int w : widths)
            View->AddColumn("Column " + std::to_string(i++), w);
    }
    TListItem* Add(const std::string& caption, std::initializer_list<std::string> subs = {}) {
        TListItem* item = View->AddItem(caption);
        for (const auto& s : subs)
            item->AddSubItem(s);
        return item;
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (int i = 0; i < View->ItemCount(); ++i)
            out.push_back(View->Item(i)->Caption());
        return out;
    }
    std::vector<std::string> Texts(int sub) {
        std::vector<std::string> out;
        for (int i = 0; i < View->ItemCount(); ++i)
            out.push_back(View->Item(i)->SubItems().at(sub));
        return out;
    }
    void Show() {
        Form->Show();
        Pump(50);
    }
    TnTest::TempFolder Folder;
    UiKit::TForm* Form = nullptr;
    TCXListView* View = nullptr;
};

// ---- Settings

TEST_F(ListViewFixture, ColumnSizesAreSavedJoinedAndReadIntoMoreColumns) {
    View->SaveSettings()->RegistryKey = "Software\\Test\\List";
    Columns({120, 80, 200});
    ASSERT_TRUE(View->WriteSettings());
    TRegIniFile reg("Software\\Test\\List");
    EXPECT_EQ(reg.ReadString("Columns", "Sizes", ""), "120,80,200");
    EXPECT_EQ(reg.ReadString("Sort", "Ascending", ""), "1");

    TCXListView other(nullptr);
    other.SaveSettings()->RegistryKey = "Software\\Test\\List";
    for (int w : {10, 20, 30, 40})
        other.AddColumn("c", w);
    ASSERT_TRUE(other.ReadSettings());
    EXPECT_EQ(other.GetCurrentColumnWidth(0), 120);
    EXPECT_EQ(other.GetCurrentColumnWidth(1), 80);
    EXPECT_EQ(other.GetCurrentColumnWidth(2), 200);
    EXPECT_EQ(other.GetCurrentColumnWidth(3), 40);

    // A piece that is no number is skipped; an empty text changes nothing.
    reg.WriteString("Columns", "Sizes", "5,x,7");
    std::vector<int> sizes{1, 2, 3, 4};
    View->SaveSettings()->ReadColumnSizes(4, sizes);
    EXPECT_EQ(sizes, (std::vector<int>{5, 2, 7, 4}));
    reg.WriteString("Columns", "Sizes", "");
    View->SaveSettings()->ReadColumnSizes(4, sizes);
    EXPECT_EQ(sizes[0], -1);
    EXPECT_EQ(sizes[1], 2);
}

TEST_F(ListViewFixture, AStoredSortColumnIsLimitedToTheColumns) {
    View->SaveSettings()->RegistryKey = "Software\\Test\\Sort";
    View->SaveSettings()->StoreCurrentSort(false, 7);
    View->SetAutoColumnSort(acsSort);
    Columns({50, 50, 50});
    Add("b", {"1", "x"});
    Add("a", {"2", "y"});
    View->ReadSettings();
    EXPECT_EQ(View->LastColumnClicked(), 2);
    EXPECT_FALSE(View->CurrentSortAscending());

    TCXListView empty(nullptr);
    empty.SaveSettings()->RegistryKey = "Software\\Test\\Sort";
    empty.ReadSettings();
    EXPECT_EQ(empty.LastColumnClicked(), 0);
}

TEST_F(ListViewFixture, AutoSaveWritesWhenTheControlGoesAndReadsWhenLoaded) {
    View->SaveSettings()->RegistryKey = "Software\\Test\\Auto";
    View->SaveSettings()->AutoSave = true;
    Columns({70, 90});
    View->SetColumnWidth(1, 95);
    delete Form;
    Form = nullptr;
    TRegIniFile reg("Software\\Test\\Auto");
    EXPECT_EQ(reg.ReadString("Columns", "Sizes", ""), "70,95");
    EXPECT_EQ(reg.ReadString("Sort", "SortCol", ""), "-1");

    TCXListView loaded(nullptr);
    loaded.SetLoading();
    loaded.SaveSettings()->RegistryKey = "Software\\Test\\Auto";
    loaded.SaveSettings()->AutoSave = true;
    loaded.AddColumn("a", 10);
    loaded.AddColumn("b", 10);
    EXPECT_EQ(loaded.UpdateCount(), 1);
    loaded.Loaded();
    EXPECT_EQ(loaded.UpdateCount(), 0);
    EXPECT_EQ(loaded.GetCurrentColumnWidth(1), 95);
    EXPECT_EQ(loaded.LastColumnClicked(), 0);
}

// ---- Sorting

TEST(ListViewSmartTests, NumbersUnderADotThousandsLocale) {
    const TListSortLocale saved = ListSortLocale();
    TListSortLocale german = saved;
    german.ThousandSeparator = '.';
    german.DecimalSeparator = ',';
    SetListSortLocale(german);
    double v = 0;
    EXPECT_TRUE(ListTextAsNumber("1.234,5", v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
    EXPECT_TRUE(ListTextAsNumber("10 kg", v));
    EXPECT_DOUBLE_EQ(v, 10);
    EXPECT_FALSE(ListTextAsNumber("abc", v));

    TCXListView view(nullptr);
    view.AddColumn("n", 50);
    view.SetAutoColumnSort(acsSort);
    for (const char* t : {"999", "1.234,5", "10 kg", "abc", "12"})
        view.AddItem(t);
    view.WindowCreated();
    view.DoSort(0, true);
    std::vector<std::string> order;
    for (int i = 0; i < view.ItemCount(); ++i)
        order.push_back(view.Item(i)->Caption());
    // Numbers by value; "abc" against a number as texts (digits before letters).
    EXPECT_LT(std::find(order.begin(), order.end(), "999") - order.begin(),
              std::find(order.begin(), order.end(), "1.234,5") - order.begin());
    EXPECT_LT(std::find(order.begin(), order.end(), "10 kg") - order.begin(),
              std::find(order.begin(), order.end(), "12") - order.begin());
    EXPECT_EQ(order.back(), "abc");
    SetListSortLocale(saved);
}

TEST(ListViewSmartTests, DatesAndTimesNeedTheirSeparators) {
    double a = 0, b = 0;
    EXPECT_TRUE(ListTextAsDateTime("12/31/2006", a));
    EXPECT_TRUE(ListTextAsDateTime("1/2/2007 10:30", b));
    EXPECT_LT(a, b);
    EXPECT_TRUE(ListTextAsDateTime("10:30:15", a));
    EXPECT_FALSE(ListTextAsDateTime("12/", a));
    EXPECT_FALSE(ListTextAsDateTime("2/30/2007", a));
    EXPECT_FALSE(ListTextAsDateTime("25:00", a));
    EXPECT_FALSE(ListTextAsDateTime("plain", a));
}

TEST_F(ListViewFixture, ToggleClicksSortAndReportTheDirectionApplied) {
    Columns({100, 100});
    View->SetAutoColumnSort(acsSortToggle);
    View->WindowCreated();
    Add("b", {"3"});
    Add("c", {"1"});
    Add("a", {"2"});
    std::vector<std::pair<int, bool>> begun, finished;
    View->OnSortBegin = [&](Rtl::TObject*, int c, bool asc) { begun.emplace_back(c, asc); };
    View->OnSortFinished = [&](Rtl::TObject*, int c, bool asc) { finished.emplace_back(c, asc); };
    Show();
    QHeaderView* header = TreeOf(View)->header();
    auto click = [&](int section) {
        const QPoint p(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, 5);
        Mouse(header->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton);
        Mouse(header->viewport(), QEvent::MouseButtonRelease, p, Qt::NoButton);
    };
    click(1);
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"1", "2", "3"}));
    click(1);
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"3", "2", "1"}));
    click(1);
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_EQ(begun.size(), 3u);
    // Mended: the callbacks hear the direction applied.
    EXPECT_EQ(begun[0], std::make_pair(1, true));
    EXPECT_EQ(begun[1], std::make_pair(1, false));
    EXPECT_EQ(finished[1], std::make_pair(1, false));
    click(0);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(View->CurrentSortAscending());
    // The first click on the current sort column reverses it.
    click(0);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"c", "b", "a"}));
    // DefaultSort keeps the direction it sorts with.
    View->DefaultSort(0, true);
    EXPECT_TRUE(View->CurrentSortAscending());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ListViewFixture, AHandlerChoosesNumericOrderEvenWithTextComparison) {
    Columns({100, 100});
    View->SetAutoSortStyle(assDefault);
    View->WindowCreated();
    for (const char* t : {"10", "9", "100"})
        Add(t, {t});
    View->DoSort(1, true);
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"10", "100", "9"}));
    int calls = 0;
    View->OnSortItems = [&](Rtl::TObject*, TListItem*, TListItem*, int column, TSortAs& as, int&) {
        ++calls;
        EXPECT_EQ(column, 0);
        as = saNumeric;
    };
    View->DoSort(1, true);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"9", "10", "100"}));
    View->DoSort(1, false);
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"100", "10", "9"}));
    // A handler's own result is taken as it is.
    View->OnSortItems = [](Rtl::TObject*, TListItem* a, TListItem* b, int, TSortAs&, int& r) {
        r = a->Caption().size() < b->Caption().size()   ? 1
            : a->Caption().size() > b->Caption().size() ? -1
                                                        : 0;
    };
    View->DoSort(0, true);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"100", "10", "9"}));
}

TEST_F(ListViewFixture, UpdatesMergeResortsIntoOne) {
    Columns({100});
    View->SetAutoColumnSort(acsSort);
    EXPECT_EQ(View->UpdateCount(), 1); // until the window shows
    Show();
    EXPECT_EQ(View->UpdateCount(), 0);
    View->SetLastColumnClicked(0);
    int sorts = 0;
    View->OnSortBegin = [&](Rtl::TObject*, int, bool) { ++sorts; };
    View->BeginUpdate();
    for (const char* t : {"c", "a", "b"})
        Add(t);
    EXPECT_EQ(sorts, 0);
    EXPECT_TRUE(View->SortPending());
    View->EndUpdate();
    EXPECT_EQ(sorts, 1);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "c"}));
    Add("0"); // AutoResort after an insert
    EXPECT_EQ(Captions().front(), "0");
}

// ---- Search and moving

TEST_F(ListViewFixture, TypeAheadWithinASecondAndAfterAPause) {
    Columns({100, 100});
    View->ColumnSearch = true;
    for (const char* t : {"xa", "Bx", "ABC", "bcd", "Abd"})
        Add(t, {t});
    View->SetLastColumnClicked(0);
    Show();
    std::int64_t now = 10000;
    View->MilliClock = [&] { return now; };
    int beeps = 0;
    struct TCountingHost : BaseRuntime::tcGUI::THeadlessGuiHost {
        int* Beeps;
        void MessageBeep(std::uint32_t) override { ++*Beeps; }
    } host;
    host.Beeps = &beeps;
    BaseRuntime::tcGUI::TGuiHost* previous = BaseRuntime::tcGUI::SetGuiHost(&host);
    QWidget* w = TreeOf(View);
    Key(w, Qt::Key_A, "a");
    EXPECT_EQ(View->Selected()->Caption(), "ABC");
    now += 500;
    Key(w, Qt::Key_B, "b");
    EXPECT_EQ(View->Selected()->Caption(), "Abd"); // the next one starting with "ab"
    now += 1001;
    Key(w, Qt::Key_B, "b");
    EXPECT_EQ(View->Selected()->Caption(), "Bx"); // "b" alone, after the selected one
    now += 10;
    Key(w, Qt::Key_Q, "q");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(View->Selected()->Caption(), "Bx");
    now += 10;
    Key(w, Qt::Key_C, "c"); // "bc": the q was dropped again
    EXPECT_EQ(View->Selected()->Caption(), "bcd");
    BaseRuntime::tcGUI::SetGuiHost(previous);
    EXPECT_TRUE(View->SubStringSelect("bc", 1));
    EXPECT_EQ(View->Selected()->Caption(), "bcd");
    EXPECT_FALSE(View->SubStringSelect("BCD", 2));
}

TEST_F(ListViewFixture, MoveItemKeepsTheFocus) {
    Columns({100});
    for (const char* t : {"0", "1", "2", "3", "4"})
        Add(t);
    View->Item(0)->SetFocused(true);
    View->Item(0)->SetDropHighlighted(true);
    View->MoveItem(0, 3);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"1", "2", "3", "0", "4"}));
    EXPECT_TRUE(View->Item(3)->Focused());
    EXPECT_TRUE(View->Item(3)->DropHighlighted());
    View->MoveItem(3, 1);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"1", "0", "2", "3", "4"}));
    EXPECT_TRUE(View->Item(1)->Focused());
    View->MoveItem(2, 2);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"1", "0", "2", "3", "4"}));
}

TEST_F(ListViewFixture, HelpComesFromTheItemsImage) {
    Columns({100});
    TCXImageList images(nullptr);
    images.HelpContexts().Add(0);
    images.HelpContexts().Add(4711);
    View->SetSmallImages(&images);
    View->HelpContext = 5;
    TListItem* item = Add("helped");
    item->ImageIndex = 1;
    Add("plain");
    Show();
    EXPECT_EQ(View->ListItemToHelpContext(item), 4711);
    EXPECT_EQ(View->ListItemToHelpContext(View->Item(1)), 0);
    std::vector<int> asked;
    View->OnHelp = [&](int context) { asked.push_back(context); };
    QTreeWidget* w = TreeOf(View);
    const QRect r0 = w->visualItemRect(w->topLevelItem(0)), r1 = w->visualItemRect(w->topLevelItem(1));
    View->HelpRequest(w->viewport()->mapToGlobal(r0.center()).x(),
                      w->viewport()->mapToGlobal(r0.center()).y());
    View->HelpRequest(w->viewport()->mapToGlobal(r1.center()).x(),
                      w->viewport()->mapToGlobal(r1.center()).y());
    EXPECT_EQ(asked, (std::vector<int>{4711, 5}));
    EXPECT_EQ(View->HelpContext, 5);
    View->SetSmallImages(nullptr);
}

// ---- Drawing

TEST(ListViewDrawTests, ArrowSizesFollowTheTextHeight) {
    EXPECT_EQ(TCustomCXListView::SortArrowSize(13), 8);
    EXPECT_EQ(TCustomCXListView::SortArrowSize(14), 8);
    EXPECT_EQ(TCustomCXListView::SortArrowSize(7), 2);
    EXPECT_EQ(TCustomCXListView::SortArrowSize(6), 0);
    TCXListView view(nullptr);
    view.SetShowSortArrows(true);
    const int h = TCustomCXListView::SortArrowSize(view.TextHeightOfFont());
    ASSERT_GT(h, 0);
    ASSERT_NE(view.SortBitmap(0), nullptr);
    EXPECT_EQ(view.SortBitmap(0)->Width(), h);
    EXPECT_EQ(view.SortBitmap(1)->Height(), h);
    const UiKit::TColor shadow = UiKit::ColorToRGB(UiKit::clBtnShadow),
                        face = UiKit::ColorToRGB(UiKit::clBtnFace);
    // Ascending shows the downward triangle (its top edge in shadow), descending the upward one.
    EXPECT_EQ(view.SortBitmap(0)->Pixel(1, 0), shadow);
    EXPECT_EQ(view.SortBitmap(1)->Pixel(1, 0), face);
    view.SetReverseSortArrows(true);
    EXPECT_EQ(view.SortBitmap(0)->Pixel(1, 0), face);
    EXPECT_EQ(view.SortBitmap(1)->Pixel(1, 0), shadow);
    view.SetShowSortArrows(false);
    EXPECT_EQ(view.SortBitmap(0), nullptr);
    EXPECT_FALSE(view.HasDrawCanvas());
}

TEST_F(ListViewFixture, OwnerDrawnRowsTakeTheTextOrImageHeight) {
    Columns({100});
    // A font whose "Wy" is 16 pixels high where there is one, else the tallest below 19.
    int best = -8, bestHeight = 0;
    for (int pixels = 6; pixels < 20; ++pixels) {
        View->Font()->SetHeight(-pixels);
        const int h = View->TextHeightOfFont();
        if (bestHeight != 16 && h < 19 && (h == 16 || h > bestHeight)) {
            best = -pixels;
            bestHeight = h;
        }
    }
    View->Font()->SetHeight(best);
    ASSERT_LT(View->TextHeightOfFont(), 19);
    const int text = View->TextHeightOfFont();
    View->SetStyle(lvOwnerDrawFixed);
    EXPECT_TRUE(View->HasDrawCanvas());
    Add("one");
    Add("two");
    Show();
    EXPECT_EQ(View->RowHeight(), text + 1);
    // "Wy" of 16 pixels gives rows of 17, 20-pixel small images rows of 20.
    EXPECT_EQ(TCustomCXListView::RowHeightFor(16, 0), 17);
    EXPECT_EQ(TCustomCXListView::RowHeightFor(16, 20), 20);
    EXPECT_EQ(TCustomCXListView::RowHeightFor(16, 16), 17);
    QTreeWidget* w = TreeOf(View);
    EXPECT_EQ(w->visualItemRect(w->topLevelItem(1)).height(), text + 1);
    UiKit::TImageList images(nullptr);
    images.SetSize(20, 20);
    View->SetSmallImages(&images);
    Pump(20);
    EXPECT_EQ(View->RowHeight(), std::max(20, text + 1));
    EXPECT_EQ(w->visualItemRect(w->topLevelItem(1)).height(), std::max(20, text + 1));
    unsigned asked = 0;
    View->OnMeasureItem = [&](TCustomCXListView*, unsigned& h) {
        asked = h;
        h = 31;
    };
    EXPECT_EQ(View->RowHeight(), 31);
    EXPECT_EQ(asked, static_cast<unsigned>(std::max(20, text + 1)));
    View->OnMeasureItem = nullptr;
    View->SetSmallImages(nullptr);
    View->SetStyle(lvStandard);
    EXPECT_FALSE(View->HasDrawCanvas());
}

TEST_F(ListViewFixture, FixedColumnsRefuseDragsButTakeClicks) {
    Columns({100, 100});
    int clicks = 0;
    View->OnColumnClick = [&](Rtl::TObject*, int column) { clicks += column == 1; };
    Show();
    QHeaderView* header = TreeOf(View)->header();
    const QPoint divider(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, 5);
    auto drag = [&] {
        Mouse(header->viewport(), QEvent::MouseMove, divider, Qt::NoButton);
        const Qt::CursorShape over = header->cursor().shape();
        Mouse(header->viewport(), QEvent::MouseButtonPress, divider, Qt::LeftButton);
        Mouse(header->viewport(), QEvent::MouseMove, divider + QPoint(40, 0), Qt::LeftButton);
        Mouse(header->viewport(), QEvent::MouseButtonRelease, divider + QPoint(40, 0), Qt::NoButton);
        return over;
    };
    EXPECT_EQ(drag(), Qt::SplitHCursor);
    EXPECT_GT(View->GetCurrentColumnWidth(0), 100);
    View->SetColumnWidth(0, 100);
    View->SetNoColumnResize(true);
    Mouse(header->viewport(), QEvent::MouseMove, QPoint(50, 5), Qt::NoButton);
    EXPECT_EQ(drag(), Qt::ArrowCursor);
    EXPECT_EQ(View->GetCurrentColumnWidth(0), 100);
    EXPECT_EQ(View->Column(0).Width, 100);
    const QPoint section(header->sectionViewportPosition(1) + 50, 5);
    Mouse(header->viewport(), QEvent::MouseButtonPress, section, Qt::LeftButton);
    Mouse(header->viewport(), QEvent::MouseButtonRelease, section, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ListViewFixture, SelectionBarsAndShortRows) {
    View->AddColumn("Name", 150);
    View->AddColumn("Value", 100);
    View->AddColumn("Unit", 100);
    View->SetStyle(lvOwnerDrawFixed);
    View->HideSelection = false;
    Add("ab", {"12", "kg"});
    Add("short", {"7"}); // no unit
    Show();
    QTreeWidget* w = TreeOf(View);
    w->clearFocus();
    View->Item(0)->SetSelected(true);
    Pump(20);
    bool fullRow = false;
    View->OnDrawItem = [&](TCustomCXListView*, UiKit::TCanvas*&, int, const UiKit::TEdges&, TOwnerDrawState,
                           bool& defaultDrawing, bool& full) {
        defaultDrawing = true;
        full = fullRow;
    };
    auto shot = [&] {
        w->viewport()->repaint();
        return w->viewport()->grab().toImage();
    };
    const QRect r0 = w->visualItemRect(w->topLevelItem(0)), r1 = w->visualItemRect(w->topLevelItem(1));
    const QColor face = UiKit::ToQColor(UiKit::clBtnFace), window = UiKit::ToQColor(UiKit::clWindow);
    QImage image = shot();
    const int captionWidth = QFontMetrics(UiKit::ToQFont(*View->Font())).horizontalAdvance("ab");
    const int y = r0.top() + 1;
    // The bar: from 2 pixels in, as wide as the caption plus 8.
    EXPECT_EQ(image.pixelColor(3, y), face);
    EXPECT_EQ(image.pixelColor(2 + captionWidth + 6, y), face);
    EXPECT_EQ(image.pixelColor(2 + captionWidth + 12, y), window);
    EXPECT_EQ(image.pixelColor(300, y), window);
    // The short row's last cell is empty.
    bool unitEmpty = true, valueDrawn = false;
    for (int x = 251; x < 349; ++x)
        for (int yy = r1.top(); yy <= r1.bottom(); ++yy) {
            unitEmpty = unitEmpty && image.pixelColor(x, yy) == window;
        }
    for (int x = 151; x < 249; ++x)
        for (int yy = r1.top(); yy <= r1.bottom(); ++yy)
            valueDrawn = valueDrawn || image.pixelColor(x, yy) != window;
    EXPECT_TRUE(unitEmpty);
    EXPECT_TRUE(valueDrawn);
    Shot(w, "listview_bar");
    fullRow = true;
    image = shot();
    EXPECT_EQ(image.pixelColor(300, y), face);
    Shot(w, "listview_fullrow");
}

TEST_F(ListViewFixture, SortArrowsInTheHeader) {
    View->AddColumn("Left", 150);
    View->AddColumn("Right", 150, UiKit::taRightJustify);
    View->SetAutoColumnSort(acsSortToggle);
    View->SetShowSortArrows(true);
    EXPECT_TRUE(View->HeaderOwnerDrawn());
    Add("b", {"1"});
    Add("a", {"2"});
    Show();
    QHeaderView* header = TreeOf(View)->header();
    View->ColClick(0);
    header->viewport()->repaint();
    const UiKit::TEdges left = View->LastArrowRect();
    EXPECT_GT(left.Width(), 0);
    EXPECT_GT(left.Left, 75); // at the section's right
    EXPECT_LT(left.Right, 150);
    // Mended: a right-aligned column shows its arrow at the section's left.
    View->ColClick(1);
    header->viewport()->repaint();
    const UiKit::TEdges right = View->LastArrowRect();
    EXPECT_GT(right.Width(), 0);
    EXPECT_LT(right.Left, 150 + 75);
    EXPECT_GE(right.Left, 150);
    Shot(header, "listview_header");
    // The application paints the header instead.
    int painted = 0;
    View->SetShowSortArrows(false);
    View->SetOnDrawHeader([&](TCustomCXListView*, UiKit::TCanvas*&, int, UiKit::TEdges&, bool, bool& def) {
        ++painted;
        def = false;
    });
    EXPECT_TRUE(View->HeaderOwnerDrawn());
    header->viewport()->repaint();
    EXPECT_GE(painted, 2);
    View->SetOnDrawHeader(nullptr);
    EXPECT_FALSE(View->HeaderOwnerDrawn());
}

TEST_F(ListViewFixture, ResizeColumnsFitsTextsOrHeaders) {
    View->AddColumn("A rather long header text", 10);
    Add("x");
    Show();
    View->ResizeColumns(rmFitText);
    const int text = View->GetCurrentColumnWidth(0);
    View->ResizeColumns(rmFitHeader);
    EXPECT_GT(View->GetCurrentColumnWidth(0), text);
    EXPECT_EQ(View->Column(0).Width, View->GetCurrentColumnWidth(0));
}

} // namespace CXListViewTests
