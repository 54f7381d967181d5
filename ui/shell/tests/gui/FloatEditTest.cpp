// The floating-point editor and its routines in a point locale and in a comma locale, on Qt's offscreen platform:
// the key filter, commit checks 8023 and 8024, paste undo, values and formats; the grid editing a model list
// through the table broker; and the error dialog's copy to the clipboard.

#include "ui/shell/ZDdxFloatEdit.h"
#include "ui/shell/fBaseStdErrorDlg.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/viewkit/ViewKitControls.h"

#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"
#include "foundation/testsupport/ServiceHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QColorDialog>
#include <QLocale>

namespace FloatEditTests {

using namespace BaseViews;
using namespace BaseViews::ZDdxFloatEdit;

class TLocaleScope {
public:
    explicit TLocaleScope(QLocale locale) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(QLocale::c()); }
};

QLocale PointLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }
QLocale CommaLocale() { return QLocale(QLocale::German, QLocale::Germany); }

void Type(QWidget* w, const std::string& keys) {
    for (char c : keys) {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(w, &e);
    }
}

struct TEditor {
    TEditor() { Edit = Rtl::New<TZDInPlaceFloatEdit>(nullptr); }
    ~TEditor() { Edit->Free(); }
    QLineEdit* Line() { return qobject_cast<QLineEdit*>(Edit->Widget()); }
    TZDInPlaceFloatEdit* Edit;
};

TEST(FloatEdit, TheKeyFilterInAPointAndACommaLocale) {
    struct {
        QLocale Locale;
        const char* Start;
        const char* Keys;
        bool AllowNegative;
        const char* Text;
        int Beeps;
    } cases[] = {
        {PointLocale(), "", "1,5E-3", false, "1.5E-3", 0},
        {CommaLocale(), "", "1.5E-3", false, "1,5E-3", 0},
        {PointLocale(), "", "E", false, "", 1},
        {PointLocale(), "1.", "E", false, "1.", 1},
        {PointLocale(), "", "-1", false, "1", 1},
        {PointLocale(), "", "-1", true, "-1", 0},
        {PointLocale(), "", "+1", true, "1", 1},
        {PointLocale(), "1.5", ".", false, "1.5", 1},
        {PointLocale(), "1E5", "", false, "1E5", 0},
        {PointLocale(), "2x", "a ", false, "2x", 2},
        {CommaLocale(), "1,5", ",", false, "1,5", 1},
    };
    for (auto& c : cases) {
        TLocaleScope locale(c.Locale);
        TEditor e;
        e.Edit->AllowNegativeValue = c.AllowNegative;
        e.Line()->setText(c.Start);
        e.Line()->setCursorPosition(e.Line()->text().size());
        Type(e.Line(), c.Keys);
        EXPECT_EQ(e.Edit->Text(), c.Text) << c.Start << " + " << c.Keys;
        EXPECT_EQ(e.Edit->BeepCount(), c.Beeps) << c.Start << " + " << c.Keys;
    }
    // A separator after the E is refused: the caret sits behind it.
    TLocaleScope locale(PointLocale());
    TEditor e;
    e.Line()->setText("1E5");
    e.Line()->setCursorPosition(3);
    Type(e.Line(), ".");
    EXPECT_EQ(e.Edit->Text(), "1E5");
}

TEST(FloatEdit, CommitChecks8023And8024AndPasteUndo) {
    for (QLocale l : {PointLocale(), CommaLocale()}) {
        TLocaleScope locale(l);
        const char sep = LocaleDecimalSeparator();
        TEditor e;
        e.Edit->SetText("12abc");
        try {
            e.Edit->ValidateEdit();
            FAIL();
        } catch (const BaseModel::EEMException& x) {
            EXPECT_EQ(x.ErrorNo(), 8023);
            EXPECT_EQ(x.Message(), "\"12abc\" is not a valid floating point value.");
        }
        EXPECT_EQ(e.Edit->Text(), "");
        // A negative value, in this locale's own notation, is refused with the text kept.
        const std::string negative = std::string("-0") + sep + "5";
        e.Edit->SetText(negative);
        try {
            e.Edit->ValidateEdit();
            FAIL() << negative;
        } catch (const BaseModel::EEMException& x) {
            EXPECT_EQ(x.ErrorNo(), 8024);
            EXPECT_EQ(x.Message(), "Negative values prohibited.");
        }
        EXPECT_EQ(e.Edit->Text(), negative);
        e.Edit->AllowNegativeValue = true;
        EXPECT_NO_THROW(e.Edit->ValidateEdit());
        EXPECT_DOUBLE_EQ(e.Edit->Value(), -0.5);
        // A paste that makes the text invalid is undone without an error.
        e.Edit->SetText("1");
        e.Line()->setCursorPosition(1);
        e.Edit->PasteText("2abc");
        EXPECT_EQ(e.Edit->Text(), "1");
        e.Edit->PasteText("5");
        EXPECT_EQ(e.Edit->Text(), "15");
        // Ctrl+V goes the same way.
        QGuiApplication::clipboard()->setText("zz");
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "v");
        QApplication::sendEvent(e.Line(), &paste);
        EXPECT_EQ(e.Edit->Text(), "15");
        e.Edit->SetValue(2.5);
        EXPECT_EQ(e.Edit->Text(), std::string("2") + sep + "5");
    }
}

// Numbers of a grid's one column.
struct TNumbers : UiKit::ITreeListData {
    std::vector<std::string> Values{"1.5", "2"};
    int RowCount() override { return static_cast<int>(Values.size()); }
    std::string CellText(int r, int) override { return Values[r]; }
    bool SetCellText(int r, int, const std::string& t) override {
        Values[r] = t;
        return true;
    }
};

TEST(FloatEdit, AsTheGridsInPlaceEditorItChecksTheTextBeforeTheGridTakesIt) {
    TLocaleScope locale(PointLocale());
    TNumbers numbers;
    auto* form = Rtl::New<UiKit::TForm>(nullptr);
    auto* grid = Rtl::New<UiKit::TTreeList>(form);
    grid->SetParent(form);
    grid->SetAlign(UiKit::alClient);
    UiKit::TTreeListColumn column;
    column.Caption = "Efficiency";
    column.Editor = UiKit::ekCustom;
    column.EditorFactory = [](QWidget* parent) { return TZDInPlaceFloatEdit::CreateCellEditor(parent, false); };
    grid->AddColumn(column);
    grid->SetData(&numbers);
    form->Show();
    struct {
        const char* Typed;
        const char* Stored;
        bool Refused;
    } cases[] = {{"12abc", "1.5", true}, {"-1", "1.5", true}, {"2.5E-3", "2.5E-3", false}};
    for (auto& c : cases) {
        ASSERT_TRUE(grid->EditCell(0, 0));
        auto* editor = dynamic_cast<TZDInPlaceFloatEdit*>(UiKit::TControl::OfWidget(grid->ActiveEditor()));
        ASSERT_NE(editor, nullptr);
        editor->AllowNegativeValue = false;
        editor->SetText(c.Typed);
        grid->PostEditor();
        EXPECT_EQ(numbers.Values[0], c.Stored) << c.Typed;
        EXPECT_EQ(!grid->LastEditError.empty(), c.Refused) << c.Typed;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor goes with its widget
    }
    form->Free();
}

TEST(FloatEdit, TheRoutines) {
    TLocaleScope locale(CommaLocale());
    struct {
        Rtl::Variant Value;
        bool Valid;
    } cases[] = {
        {Rtl::Variant(std::int32_t(3)), true},      {Rtl::Variant(2.5), true},
        {Rtl::Variant(std::string("1,5")), true},   {Rtl::Variant(std::string("1.5")), false},
        {Rtl::Variant(std::string("1e999")), false}, {Rtl::Variant(Rtl::Currency{10000}), false},
        {Rtl::Variant(), false},                      {Rtl::Variant(true), false},
        {Rtl::Variant(static_cast<long long>(5)), false},
    };
    for (auto& c : cases) EXPECT_EQ(ValidateFloat(c.Value), c.Valid) << Rtl::VarToStr(c.Value);
    EXPECT_EQ(FormatFloatValue(Rtl::Variant(std::string("1,5"))), "1,5E0");
    EXPECT_EQ(FormatFloatValue(Rtl::Variant(0.00125)), "1,25E-3");
    EXPECT_EQ(FormatFloatValue(Rtl::Variant(std::string("x"))), "0,0E0");
    EXPECT_EQ(Rtl::VarToStr(FormatVariantFloatValue(Rtl::Variant(std::int32_t(0)), true, BaseModel::zdfDefault, "")), "");
    EXPECT_EQ(Rtl::VarToStr(FormatVariantFloatValue(Rtl::Variant(), false, BaseModel::zdfDefault, "")), "");
    EXPECT_NE(Rtl::VarToStr(FormatVariantFloatValue(Rtl::Variant(std::int32_t(2)), true, BaseModel::zdfDefault, "")), "");
    // The stand-alone editor re-formats when its format changes.
    auto* edit = Rtl::New<TZDFloatEdit>(nullptr);
    EXPECT_FALSE(edit->IsInPlace());
    edit->SetText("0");
    edit->SetBlankIfZero(true);
    EXPECT_EQ(edit->Text(), "");
    edit->Free();
}

TEST(ErrorDialog, CtrlCCopiesTheReport) {
    struct TReport : Rtl::TInterfacedObject, IErrorReport {
        TN_CLASS(TReport, Rtl::TInterfacedObject, IErrorReport)
        TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    public:
        std::string AsText() override { return "Error 8023: bad value"; }
    };
    auto* dlg = Rtl::New<TBaseStdErrorDlg>(nullptr);
    EXPECT_EQ(dlg->ClientWidth(), 432);
    EXPECT_EQ(dlg->RememberedClientHeight(), 286);
    EXPECT_EQ(dlg->Widget()->minimumWidth(), 200);
    dlg->Show();
    QGuiApplication::clipboard()->setText("before");
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
    QApplication::sendEvent(dlg->Widget(), &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), ""); // no report: empty text
    dlg->SetReport(Rtl::Intf<IErrorReport>(Rtl::New<TReport>()).get());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
    QApplication::sendEvent(dlg->Widget(), &again);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Error 8023: bad value");
    EXPECT_EQ(dlg->BeepCount(), 2);
    dlg->Close();
    EXPECT_TRUE(dlg->ClosedFlag());
    EXPECT_EQ(dlg->RememberedWidth(), 432);
    dlg->Free();
}

// A grid editing a real model list through the table broker.
TEST(GridBroker, EditsReachTheModelAndModelChangesReachTheGrid) {
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    Rtl::Intf<BaseModel::IEMExpModelService> service =
        Rtl::Supports<BaseModel::IEMExpModelService>(framework.Load("KORAL_Experiment_Model"));
    ASSERT_TRUE(service);
    framework.Manager->AfterLoad();
    Rtl::Intf<BaseStore::IEMList> list = Rtl::Supports<BaseStore::IEMList>(service->CreateObject("SampleList", nullptr, ""));
    for (const char* n : {"S1", "S2"}) list->Add(service->CreateObject("EMSample", nullptr, n).get(), true);

    auto* form = Rtl::New<UiKit::TForm>(nullptr);
    form->SetClientSize(400, 300);
    auto* grid = Rtl::New<UiKit::TTreeList>(form);
    grid->SetParent(form);
    grid->SetAlign(UiKit::alClient);
    auto* source = Rtl::New<TEMListObjectSource>(form);
    source->SetPropertyNames({"Name", "Notes"});
    source->MetaClassName = "EMSample";
    source->SetActive(true);
    source->SetEMList(list.get());
    auto* broker = Rtl::New<ViewKit::TQblDxTableBroker>(form);
    broker->Columns = {"Sample=Name", "Notes=Notes", "Row"};
    broker->SetObjectSource(source);
    broker->SetTreeList(grid);
    form->Show();
    ASSERT_EQ(grid->ColumnCount(), 3);
    EXPECT_EQ(grid->Column(1).Caption, "Notes");
    EXPECT_TRUE(grid->Column(2).ReadOnly);
    EXPECT_EQ(grid->NodeCount(), 2);
    EXPECT_EQ(grid->CellText(1, 0), "S2");
    // An edit in the grid reaches the sample.
    ASSERT_TRUE(grid->EditCell(0, 1));
    qobject_cast<QLineEdit*>(grid->ActiveEditor())->setText("edited");
    grid->PostEditor();
    EXPECT_EQ(Rtl::Supports<BaseModel::IEMSample>(list->GetItems(0))->GetNotes(), "edited");
    EXPECT_EQ(grid->CellText(0, 1), "edited");
    EXPECT_FALSE(grid->EditCell(0, 2)); // a calculated column
    // A change in the model reaches the grid.
    Rtl::Supports<BaseModel::IEMSample>(list->GetItems(1))->SetNotes("from the model");
    EXPECT_EQ(grid->CellText(1, 1), "from the model");
    list->Add(service->CreateObject("EMSample", nullptr, "S3").get(), true);
    EXPECT_EQ(grid->NodeCount(), 3);
    // Sorting the source re-orders the grid.
    source->ChangeSortOrder("Notes");
    EXPECT_EQ(grid->CellText(0, 1), "");
    EXPECT_EQ(grid->CellText(2, 1), "from the model");
    // An edit on the same source shows the row its cursor points at and writes back what is typed.
    auto* edit = Rtl::New<UiKit::TEdit>(form);
    edit->SetParent(form);
    edit->SetAlign(UiKit::alBottom);
    auto* single = Rtl::New<ViewKit::TQblEditBroker>(form);
    single->CursorName = "Current";
    single->PropertyName = "Notes";
    single->SetObjectSource(source);
    single->SetEdit(edit);
    EXPECT_FALSE(edit->Enabled()); // no current row yet
    source->CursorByName("Current")->SetCurrentRow(2);
    EXPECT_EQ(edit->Text(), "from the model");
    edit->SetText("typed");
    edit->OnEditingDone(edit);
    EXPECT_EQ(Rtl::VarToStr(source->GetValueByName(2, "Notes")), "typed");
    EXPECT_EQ(grid->CellText(2, 1), "typed");
    broker->SetTreeList(nullptr);
    form->Free();
}

TEST(ViewKitControls, ColourDialogAndFormColours) {
    auto* dialog = Rtl::New<ViewKit::TZTColorDialog>(nullptr);
    dialog->SetupColors({0xFF112233, 0xFF445566});
    EXPECT_EQ(QColorDialog::customColor(1).rgba(), 0xFF445566u);
    dialog->OnDialogShown = [](QWidget* w) {
        auto* d = qobject_cast<QColorDialog*>(w);
        d->setCurrentColor(QColor::fromRgba(0xFFFF0000));
        d->accept();
    };
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->Color, 0xFFFF0000u);
    dialog->OnDialogShown = [](QWidget* w) { qobject_cast<QColorDialog*>(w)->reject(); };
    EXPECT_FALSE(dialog->Execute());
    dialog->Free();
    // The controller colours the control that owns it by the scheme's colours.
    auto* panel = Rtl::New<UiKit::TPanel>(nullptr);
    auto* colours = Rtl::New<ViewKit::TCUIFormColorController>(panel);
    colours->SetColorScheme("csHeader");
    const auto& scheme = ViewKit::TCUI::Scheme(ViewKit::TCUI::IndexOfScheme("csHeader"));
    EXPECT_EQ(panel->Widget()->palette().color(QPalette::Window).rgba(), scheme.Background);
    EXPECT_THROW(colours->SetColorScheme("csNoSuchScheme"), Rtl::EConvertError);
    panel->Free();
}

} // namespace FloatEditTests
