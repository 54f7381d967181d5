/*
 * Checks bitmap nodes, which place pictures and labels relative to a position, and the tree view
 * that shows them. The node tests work without a window: pictures take their size from the image
 * lists, and drawing goes to an image in memory whose pixels are then read. The view tests show a
 * real form with two rows, one holding a bitmap node and one holding other data, and send mouse
 * events to the tree's viewport. The view has to tell the two kinds of data apart for its hints
 * and reports double clicks by its selected node.
 */
#include "service/packs/cxcontrols/CXBitmapTreeView.h"

#include "platform/testsupport/Raises.h"
#include "service/packs/cxcontrols/tests/gui/CxGuiTestAids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

namespace CXBitmapTreeViewTests {

using namespace CXControls;
using namespace CxGuiTestAids;
using UiKit::TEdges;

// An image list of 8 x 8 images: a black square of 4 x 4 in the middle on the mask colour (magenta).
UiKit::TImageList* SquareList() {
    auto* list = Rtl::New<UiKit::TImageList>();
    list->SetSize(8, 8);
    UiKit::TBitmap bmp;
    bmp.SetSize(8, 8, UiKit::clFuchsia);
    // The square covers pixels 2 to 5 in both directions, which leaves a border two pixels wide in
    // the mask colour. The pixel checks below rely on this.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            bmp.SetPixel(x, y, UiKit::clBlack);
    list->Add(bmp);
    return list;
}

// A canvas over an image filled with red, so a pixel that is still red was not drawn on. The
// members are declared in the order they depend on each other: the canvas uses the painter, the
// painter the image.
struct TImageCanvas {
    explicit TImageCanvas(int w = 80, int h = 60) : Image(w, h, QImage::Format_ARGB32_Premultiplied) {
        Image.fill(Qt::red);
        Painter.begin(&Image);
        Canvas.Begin(&Painter);
    }
    // Must be called before pixels are read: it ends the canvas and then the painter, in the
    // reverse order of their start.
    QImage& Done() {
        Canvas.End();
        Painter.end();
        return Image;
    }
    QImage Image;
    QPainter Painter;
    UiKit::TCanvas Canvas;
};

TEST(BitmapNodeTests, BoundsCountTheFirstPictureAlwaysAndLabelsOnRequest) {
    TCXBitmapNode node;
    node.SetPos({10, 20});
    // Without pictures the bounds are empty but still lie at the node's position, and an empty
    // area cannot be hit, not even at its own corner.
    EXPECT_EQ(node.GetClientBoundingRect(true), (TEdges{10, 20, 10, 20}));
    EXPECT_FALSE(node.ClickTest(10, 20));
    EXPECT_FALSE(node.ClickTest(0, 0));
    TImageLists lists;
    lists.Add(SquareList());
    auto* first = new TNodeBitmap(0, 0, 0, 0);
    first->Visible = false;
    node.Bitmaps().Add(first);
    auto* second = new TNodeBitmap(0, 0, 30, 0);
    second->Visible = false;
    node.Bitmaps().Add(second);
    node.SetImageLists(&lists);
    // The size comes from the image list, so it is known only once the lists are set.
    EXPECT_EQ(first->Width(), 8);
    // This rectangle is relative to the node, the one from GetClientBoundingRect includes the
    // position. The first picture counts although it is hidden, the hidden second one does not.
    EXPECT_EQ(node.GetBoundingRect(false), (TEdges{0, 0, 8, 8}));
    second->Visible = true;
    // The second picture starts at 30 and is 8 wide, so the right edge moves to 38.
    EXPECT_EQ(node.GetBoundingRect(false), (TEdges{0, 0, 38, 8}));
    EXPECT_TRUE(node.ClickTest(10, 20));
    // Right and bottom edges are exclusive: the node spans 10 to 48 across and 20 to 28 down, so
    // 47, 27 is the last point inside and 48 is outside.
    EXPECT_TRUE(node.ClickTest(47, 27));
    EXPECT_FALSE(node.ClickTest(48, 27));
    auto* label = new TNodeLabel;
    label->SetCaption("Label text");
    label->SetTop(12);
    node.Labels().Add(label);
    const int h = QFontMetrics(UiKit::ToQFont(*label->Font())).height();
    EXPECT_EQ(label->GetHeight(), h);
    EXPECT_EQ(node.GetBoundingRect(true).Bottom, 12 + h);
    // Height includes the label, which starts at 12 below the 8 pixels of the picture, while
    // ImageHeight counts the pictures alone.
    EXPECT_EQ(node.Height(), 12 + h);
    EXPECT_EQ(node.ImageHeight(), 8);
    label->Visible = false;
    EXPECT_EQ(node.GetBoundingRect(true).Bottom, 8);
}

TEST(BitmapNodeTests, CollectionsAssertTheirEntriesAndClearEmpties) {
    TCXBitmapNode node;
    // A null entry is refused by an assertion when it is added, a wrong index by a list error when
    // it is read.
    EXPECT_THROW(node.Bitmaps().Add(nullptr), Rtl::EAssertionFailed);
    EXPECT_THROW(node.Labels().Add(nullptr), Rtl::EAssertionFailed);
    EXPECT_THROW(node.Bitmaps().GetItem(0), Rtl::EListError);
    node.Bitmaps().Add(new TNodeBitmap(0, 0, 0, 0));
    node.Labels().Add(new TNodeLabel);
    // Mended: clearing empties the node's collections.
    node.Bitmaps().Clear();
    node.Labels().Clear();
    EXPECT_EQ(node.Bitmaps().GetCount(), 0);
    EXPECT_EQ(node.Labels().GetCount(), 0);
    TImageLists lists;
    EXPECT_THROW(lists.Add(nullptr), Rtl::EAssertionFailed);
    UiKit::TImageList* list = SquareList();
    lists.Add(list);
    EXPECT_EQ(lists.IndexOf(list), 0);
    lists.Clear();
    EXPECT_EQ(lists.GetCount(), 0);
    EXPECT_THROW(lists.GetItem(0), Rtl::EListError);
}

TEST(BitmapNodeTests, PurpleAndNoneLeaveTheBackgroundOthersFillIt) {
    TImageLists lists;
    lists.Add(SquareList());
    TCXBitmapNode node;
    for (int i = 0; i < 3; ++i)
        node.Bitmaps().Add(new TNodeBitmap(0, 0, i * 20, 0));
    node.Bitmaps().GetItem(0)->BackgroundColor = UiKit::clPurple;
    node.Bitmaps().GetItem(1)->BackgroundColor = UiKit::clNone;
    node.Bitmaps().GetItem(2)->BackgroundColor = UiKit::clYellow;
    node.SetImageLists(&lists);
    node.SetPos({5, 5});
    TImageCanvas target;
    node.SetCanvas(&target.Canvas);
    node.Draw();
    const QImage& image = target.Done();
    for (int i = 0; i < 3; ++i) {
        // The point is pixel 3, 3 of each picture, inside the black square; the checks below take
        // pixel 0, 0, which has the mask colour and so shows the background.
        EXPECT_EQ(image.pixelColor(5 + i * 20 + 3, 8), QColor(Qt::black)) << i; // the picture itself
    }
    EXPECT_EQ(image.pixelColor(5 + 0 + 0, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5 + 20 + 0, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5 + 40 + 0, 5), QColor(Qt::yellow));
}

TEST(BitmapNodeTests, SelectedNodesAreFramedAndLabelsFillTheirOwnFontsSize) {
    TImageLists lists;
    lists.Add(SquareList());
    TCXBitmapNode node;
    node.Bitmaps().Add(new TNodeBitmap(0, 0, 0, 0));
    node.SetImageLists(&lists);
    node.SetPos({10, 10});
    auto* label = new TNodeLabel;
    label->SetCaption("WWWW");
    label->Font()->SetSize(20);
    label->SetLeft(12);
    node.Labels().Add(label);
    TImageCanvas target(200, 80);
    target.Canvas.Font().SetSize(6); // the canvas's font is much smaller
    target.Canvas.Brush().SetColor(UiKit::clWhite);
    node.SetCanvas(&target.Canvas);
    TCXBitmapTreeView view(nullptr);
    view.SetSelectedBitmapNode(&node);
    EXPECT_TRUE(node.Selected());
    node.Draw();
    const QImage& image = target.Done();
    // Both points lie in the picture's mask border, which is not drawn, so black can come only
    // from the frame. Two points on the diagonal show that it is two pixels thick.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::black)); // the frame's corner
    EXPECT_EQ(image.pixelColor(11, 11), QColor(Qt::black));
    const int width = label->GetWidth();
    // Makes sure the label really is measured with its large font; with a narrow text the two
    // samples at its end would prove little.
    ASSERT_GT(width, 40);
    // The label's background reaches the end of its large text.
    EXPECT_EQ(image.pixelColor(10 + 12 + width - 2, 11), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10 + 12 + width + 2, 11), QColor(Qt::red));
    view.SetSelectedBitmapNode(nullptr);
    EXPECT_FALSE(node.Selected());
}

struct BitmapTreeFixture : ::testing::Test {
    void SetUp() override {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(80, 80, 300, 200);
        View = Rtl::New<TCXBitmapTreeView>(Form);
        View->SetParent(Form);
        View->SetBounds(0, 0, 280, 180);
        Node.Hint = "The first node";
        // The tree keeps only a pointer with each row. Node and Other are members of the fixture,
        // so they outlive the form that TearDown deletes.
        View->AddChild(nullptr, "bitmap node", &Node);
        View->AddChild(nullptr, "other data", &Other);
        Form->Show();
        // Lets Qt lay out the rows, since RowCentre asks for their places on screen.
        Pump(50);
    }
    void TearDown() override { delete Form; }
    QPoint RowCentre(int row) {
        auto* w = static_cast<QTreeWidget*>(View->Widget());
        return w->visualItemRect(w->topLevelItem(row)).center();
    }
    // Item views get their mouse events through the viewport, so the point is in viewport
    // coordinates. A move is sent with no button held.
    void Send(QEvent::Type type, QPoint p) {
        QWidget* vp = static_cast<QTreeWidget*>(View->Widget())->viewport();
        QMouseEvent e(type, p, vp->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
    UiKit::TForm* Form = nullptr;
    TCXBitmapTreeView* View = nullptr;
    TCXBitmapNode Node;
    int Other = 7;
};

TEST_F(BitmapTreeFixture, HintsFollowThePointer) {
    QWidget* vp = static_cast<QTreeWidget*>(View->Widget())->viewport();
    // RowCentre gives viewport coordinates but GetBitmapNodeAt takes those of the whole widget, so
    // the point is mapped first.
    const QPoint at = vp->mapTo(View->Widget(), RowCentre(0));
    EXPECT_EQ(View->GetBitmapNodeAt(at.x(), at.y()), &Node);
    const QPoint other = vp->mapTo(View->Widget(), RowCentre(1));
    EXPECT_EQ(View->GetBitmapNodeAt(other.x(), other.y()), nullptr); // other data is ignored
    Send(QEvent::MouseMove, RowCentre(0));
    EXPECT_EQ(View->Hint(), "The first node");
    EXPECT_EQ(View->Widget()->toolTip().toStdString(), "The first node");
    // Below the two rows but still inside the view, which is 180 high.
    Send(QEvent::MouseMove, QPoint(10, 170));
    EXPECT_EQ(View->Hint(), "");
    std::string hint;
    bool canShow = false;
    THintInfo info;
    const QPoint screen = vp->mapToGlobal(RowCentre(0));
    info.CursorPos = {screen.x(), screen.y()};
    View->DisplayHint(hint, canShow, info);
    EXPECT_TRUE(canShow);
    EXPECT_EQ(hint, "The first node");
    // A leftover text shows that an empty place clears the hint and does not just refuse to show
    // it.
    View->SetHint("old");
    const QPoint empty = vp->mapToGlobal(QPoint(10, 170));
    info.CursorPos = {empty.x(), empty.y()};
    View->DisplayHint(hint, canShow, info);
    EXPECT_FALSE(canShow);
    EXPECT_EQ(View->Hint(), "");
    Shot(View->Widget(), "bitmaptreeview");
}

TEST_F(BitmapTreeFixture, DoubleClicksReportTheSelectedBitmapNode) {
    std::vector<TCXBitmapNode*> reported;
    View->OnNodeDblClick = [&](TCXBitmapNode* n) { reported.push_back(n); };
    Send(QEvent::MouseButtonDblClick, RowCentre(0));
    View->SetSelectedBitmapNode(&Node);
    Send(QEvent::MouseButtonDblClick, RowCentre(1));
    // The selection is reported, not the row that was hit: the first click lands on the bitmap
    // node while nothing is selected and gives null, the second lands on the other row and gives
    // the selected node.
    EXPECT_EQ(reported, (std::vector<TCXBitmapNode*>{nullptr, &Node}));
    View->SetSelectedBitmapNode(nullptr);
}

} // namespace CXBitmapTreeViewTests
