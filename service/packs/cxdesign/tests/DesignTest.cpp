// The design-time package: the modal-result editor, the Tab Stop Editor through the tab-stop editor, and the
// registration order.
#include "service/packs/cxdesign/CXControlsDesign.h"
#include "service/packs/cxdesign/CXTabStopsPE.h"

#include "service/packs/cxcontrols/CXButtons.h"
#include "service/packs/cxcontrols/CXStdCtrls.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/uikit/Controls.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace CXControlsDesign;

namespace DesignTests {

// A host held in memory: tests set Value and Edited directly and read back what an editor wrote.
// The default names suit the modal-result test; the tab-stop test replaces them.
struct TIntHost : IPropertyEditorHost {
    std::int64_t Value = 0;
    Rtl::TComponent* Edited = nullptr;
    std::string Name = "ModalResult", Type = "TModalResult";
    std::int64_t GetOrdValue() override { return Value; }
    void SetOrdValue(std::int64_t v) override { Value = v; }
    Rtl::TComponent* Component() override { return Edited; }
    std::string PropertyName() override { return Name; }
    std::string PropertyTypeName() override { return Type; }
};

// Runs the dialog modally: the hook works it and presses OK or Cancel.
void Answer(const std::function<void(TCXTabStopsEditDlg&)>& work, bool ok) {
    // Must be called before Edit, because ShowModal does not return until the hook has pressed a
    // button. The hook keeps its own copy of work, but whatever work captured by reference must
    // still be alive when the dialog opens.
    CXControls::SetModalShownHook([work, ok](CXControls::TCXModalForm* f) {
        auto* dlg = dynamic_cast<TCXTabStopsEditDlg*>(f);
        ASSERT_NE(dlg, nullptr);
        work(*dlg);
        (ok ? dlg->btnOK : dlg->btnCancel)->Click();
    });
}

// A click of the mouse on a line of a list box, as a person makes it.
void ClickLine(UiKit::TListBox* list, int row) {
    auto* widget = dynamic_cast<QListWidget*>(list->Widget());
    ASSERT_NE(widget, nullptr);
    ASSERT_LT(row, widget->count());
    // The point comes from the item's rectangle in viewport coordinates, and the events go to the
    // viewport because that is the widget where an item view receives its mouse input.
    const QPointF at = QRectF(widget->visualItemRect(widget->item(row))).center();
    QWidget* viewport = widget->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // On release the left button is the one that changed but is no longer held, hence NoButton for
    // the held buttons.
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

} // namespace DesignTests
using namespace DesignTests;

TEST(CXControlsDesign, ModalResultEditor) {
    TIntHost host;
    TCXButtonModalResultProperty e(host);
    host.Value = 17;
    EXPECT_EQ(e.GetValue(), "mrStop");
    // Reset first, so that the 17 below can only come from SetValue.
    host.Value = 0;
    e.SetValue("mrstop");
    EXPECT_EQ(host.Value, 17);
    // 42 lies beyond the 18 names, so it is taken as a number and shown as one again.
    e.SetValue("42");
    EXPECT_EQ(host.Value, 42);
    EXPECT_EQ(e.GetValue(), "42");
    // A negative value checks the lower bound of the table lookup, and it also makes the change to
    // 0 by the empty text visible.
    host.Value = -1;
    EXPECT_EQ(e.GetValue(), "-1");
    e.SetValue("");
    EXPECT_EQ(host.Value, 0);
    // Neither a name nor a number, so the text reaches the conversion error.
    EXPECT_THROW(e.SetValue("mrMaybe"), Rtl::EConvertError);
    std::vector<std::string> names;
    e.GetValues([&](const std::string& n) { names.push_back(n); });
    ASSERT_EQ(names.size(), 18u);
    EXPECT_EQ(names.front(), "mrNone");
    // Checking an entry in the middle catches names that were swapped or shifted while the first
    // and last stayed in place.
    EXPECT_EQ(names[11], "mrDiagnostic");
    EXPECT_EQ(names.back(), "mrStop");
    EXPECT_EQ(e.GetAttributes(), unsigned(paValueList | paMultiSelect | paRevertable));
}

// Opens the editor twice on the same list box: first with OK, to see the stops arrive, then with
// Cancel, to see that further edits do not. The names of the form and list box are set because the
// dialog's caption is built from them.
TEST(CXControlsDesign, TabStopEditorAddsMovesAndCancels) {
    UiKit::TForm form;
    form.SetName("Form1");
    auto* list = Rtl::New<CXControls::TCXTabListBox>(&form);
    list->SetName("List1");
    TIntHost host;
    host.Edited = list;
    host.Name = "TabStops";
    host.Type = "TCXTabStopList";
    TCXTabStopsProperty e(host);
    EXPECT_EQ(e.GetValue(), "(TCXTabStopList)");
    EXPECT_EQ(e.GetAttributes(), unsigned(paDialog));
    std::vector<int> mins, maxes;
    std::string caption;
    Answer(
        [&](TCXTabStopsEditDlg& d) {
            caption = d.Caption();
            // The list box has no stops yet, so there is nothing to delete.
            EXPECT_FALSE(d.btnDelete->Enabled());
            for (int i = 0; i < 3; ++i) d.btnAdd->Click();
            EXPECT_EQ(d.lbxTabs->Items(), (std::vector<std::string>{"8", "16", "24"}));
            // Each addition selects the new line, so the range belongs to the third stop, 24: from
            // its neighbour 16 up to 100.
            mins.push_back(d.TrackMin());
            maxes.push_back(d.TrackMax());
            EXPECT_EQ(d.lblTabNum->Caption(), "3");
            EXPECT_TRUE(d.btnDelete->Enabled());
            QDir().mkpath(QStringLiteral("screenshots/cxdesign"));
            // The picture is for viewing only; the test does not check whether it was saved.
            d.Widget()->grab().save(QStringLiteral("screenshots/cxdesign/tab-stop-editor.png"));
        },
        true);
    e.Edit();
    EXPECT_EQ(caption, "Form1.List1.TabStops - Tab Stop Editor");
    EXPECT_EQ(mins, (std::vector<int>{16}));
    EXPECT_EQ(maxes, (std::vector<int>{100}));
    // The dialog has been deleted by now, so these stops are the list box's own.
    ASSERT_EQ(list->TabStops()->Count(), 3);
    EXPECT_EQ((*list->TabStops())[2], 24);
    // The last stop moved to 180 and to 150: maxima 300 and 200; then Cancel leaves the list box as it was.
    Answer(
        [&](TCXTabStopsEditDlg& d) {
            EXPECT_EQ(d.lbxTabs->ItemIndex(), 0); // shown with the first selected
            EXPECT_EQ(d.lblTabNum->Caption(), "1");
            // A click on the third line shows that stop on the track bar, between its neighbours.
            ClickLine(d.lbxTabs, 2);
            EXPECT_EQ(d.lbxTabs->ItemIndex(), 2);
            EXPECT_EQ(d.lblTabNum->Caption(), "3");
            EXPECT_EQ(d.TrackMin(), 16);
            EXPECT_EQ(d.trkTabPos->Position(), 24);
            // The range set by the click is 16 to 100, which has no room for 180, so it is widened
            // directly on the track bar. TrackMax does not notice this and changes only with the
            // next click.
            d.trkTabPos->SetRange(0, 1000);
            d.trkTabPos->SetPosition(180);
            // The line is already selected, yet the click must still reach lbxTabsClick, since
            // that recomputes the maximum: 180 gives 300.
            ClickLine(d.lbxTabs, 2);
            maxes.push_back(d.TrackMax());
            // 150 fits the range of 16 to 300 left by the click before, so no widening is needed;
            // the following click brings the maximum down to 200.
            d.trkTabPos->SetPosition(150);
            ClickLine(d.lbxTabs, 2);
            maxes.push_back(d.TrackMax());
            EXPECT_EQ(d.lbxTabs->Items()[2], "150");
            // Removes the third stop from the dialog's lists, so Cancel has both a move and a
            // deletion to discard.
            d.btnDelete->Click();
            EXPECT_EQ(d.lbxTabs->Items().size(), 2u);
        },
        false);
    e.Edit();
    // The 100 was recorded in the first dialog, the other two in the second.
    EXPECT_EQ(maxes, (std::vector<int>{100, 300, 200}));
    ASSERT_EQ(list->TabStops()->Count(), 3);
    EXPECT_EQ((*list->TabStops())[2], 24);
    // The stored hook refers to local variables of this test, so it must be cleared before they go
    // out of scope.
    CXControls::SetModalShownHook(nullptr);
}

TEST(CXControlsDesign, RegistrationOrder) {
    TDesignerRegistry r;
    Register(r);
    // One entry per RegisterComponents call, though all three name the same page.
    ASSERT_EQ(r.Palette.size(), 3u);
    for (const auto& call : r.Palette) EXPECT_EQ(call.Page, "Veltra");
    ASSERT_EQ(r.Palette[0].Classes.size(), 28u);
    EXPECT_EQ(r.Palette[0].Classes.front(), "TCXBitBtn");
    EXPECT_EQ(r.Palette[0].Classes.back(), "TDirMon");
    EXPECT_EQ(r.Palette[1].Classes, (std::vector<std::string>{"TCXDBGrid"}));
    EXPECT_EQ(r.Palette[2].Classes, (std::vector<std::string>{"TCXKeybScanner"}));
    ASSERT_EQ(r.Actions.size(), 1u);
    EXPECT_EQ(r.Actions[0].first, "");
    EXPECT_EQ(r.Actions[0].second, (std::vector<std::string>{"TCXAction"}));
    EXPECT_EQ(r.Streamable, (std::vector<std::string>{"TCXTabsheet"}));
    ASSERT_EQ(r.Editors.size(), 2u);
    // The match comes through the ancestor, as TMyButton itself has no registration. The next two
    // lookups fail on one condition each: the class chain, then the property name.
    EXPECT_NE(r.FindEditor("TModalResult", {"TMyButton", "TCXButton"}, "ModalResult"), nullptr);
    EXPECT_EQ(r.FindEditor("TModalResult", {"TBitBtn"}, "ModalResult"), nullptr);
    EXPECT_EQ(r.FindEditor("TModalResult", {"TCXButton"}, "Tag"), nullptr);
    // Class and name are arbitrary here, because this registration leaves both empty.
    EXPECT_NE(r.FindEditor("TCXTabStopList", {"TAnything"}, "Stops"), nullptr);
}

TEST(CXControlsDesign, PaletteImages) {
    TDesignerRegistry r;
    Register(r);
    EXPECT_EQ(r.Images.size(), 24u);
    const QImage own = PaletteImage(r, "TMMFile");
    EXPECT_EQ(own.size(), QSize(24, 24));
    // TMMFile has a picture of its own, so its white tile must differ from the grey default.
    EXPECT_NE(own, DefaultPaletteImage());
    EXPECT_EQ(PaletteImage(r, "TCXButton"), DefaultPaletteImage()); // registered without a picture
}
