// Chart tool edit brokers and the chart preference page base on Qt's offscreen platform: edit controls,
// labels, colour lines, cursors and colour bands kept in step with one value of an object source.

#include "ui/charts/fChartBasePrefEditor.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/charts/uChartToolEditBroker.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"
#include "platform/ui/uikit/EditControls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <cmath>
#include <map>
#include <thread>

namespace ChartEditingTests {

using namespace BaseViews;
using ChartKit::TColorLineTool;
using ChartKit::TCursorTool;
using Rtl::Intf;

// One row of named values; counts the writes and remembers who wrote last.
class TValueSource : public ViewKit::TQblObjectSource {
    // Stands in for the application's data: the brokers read and write it through the protected
    // overrides below, while a test changes it from outside with Set.
    TN_CLASS(TValueSource, ViewKit::TQblObjectSource)
public:
    using ViewKit::TQblObjectSource::TQblObjectSource;
    int GetRowCount() override { return 1; }
    // Keyed by property name. Reading a name that is not there goes through operator[], which adds
    // an empty value instead of failing, so a misspelt data point shows up as an empty control.
    std::map<std::string, Rtl::Variant> Values;
    // Counts DoUpdateValue calls alone. Set and direct changes to Values leave it as it is, so the
    // number tells how often a control or tool wrote.
    int Writes = 0;
    // Kept just to be compared with a control or tool; it is not dereferenced, so it may outlive
    // the object it names.
    Rtl::TObject* LastWriter = nullptr;
    // Plays a change made elsewhere: the value goes straight into the map and the notice carries
    // no sender, so no control counts as its author and each bound one is refreshed.
    void Set(const std::string& name, const Rtl::Variant& v) {
        Values[name] = v;
        SourceChanged(nullptr, ViewKit::sckValue, 0, -1);
    }

protected:
    Rtl::Variant DoGetValue(int, const std::string& property) override { return Values[property]; }
    void DoUpdateValue(int, const std::string& property, const Rtl::Variant& value) override {
        Values[property] = value;
        ++Writes;
    }
    // The sender passed on here is the control or tool the value came from, not the broker between
    // them; the tests compare LastWriter with the edit or the line.
    void NotifyChange(Rtl::TObject* sender, int, const Rtl::Variant&, const std::string&) override {
        LastWriter = sender;
    }
};

// The form owns the source, the chart and whatever Make creates, so the raw pointers live as long
// as Form. Form has to stay the first member: the initialisers of Source and Chart already use it
// as their owner.
struct TRig {
    Rtl::TOwned<UiKit::TForm> Form{Rtl::NewOwned<UiKit::TForm>()};
    TValueSource* Source = Rtl::New<TValueSource>(Form.get());
    ChartKit::TCustomChart* Chart = Rtl::New<ChartKit::TCustomChart>(Form.get());
    TRig() {
        Source->SetPropertyNames({"Threshold", "Low", "High"});
        // 1000 is ten to the power of 3, which puts a line with log conversion at 3. Low and High,
        // 2 and 8, lie inside the 0 to 10 covered by the series, so lines and cursors at those
        // values can be reached with the mouse.
        Source->Values = {{"Threshold", 1000}, {"Low", 2}, {"High", 8}};
        Source->SetActive(true);
        Chart->SetBounds(0, 0, 400, 300);
        // The diagonal from 0,0 to 10,10 gives both axes a range. The Layout call after it
        // computes the axis positions, which Px and Py need before anything has been painted.
        auto* s = new ChartKit::TLineSeries;
        for (int i = 0; i <= 10; ++i)
            s->Add(i, i);
        Chart->AddSeries(s);
        Chart->Layout(400, 300);
    }
    template <class T> T* Make(const std::string& name) {
        T* c = Rtl::New<T>(Form.get());
        c->SetName(name);
        return c;
    }
    // Rounds to the nearest pixel, so a value sent through the mouse comes back slightly changed.
    // On a chart 300 pixels high that shows ten units, one pixel is worth at least 0.033, which is
    // why the drag tests compare with a tolerance or round afterwards.
    int Px(double x) { return int(std::lround(Chart->BottomAxis().CalcPos(x))); }
    int Py(double y) { return int(std::lround(Chart->LeftAxis().CalcPos(y))); }
};

// Sends the key-up event straight to the widget and handles it before returning. The event carries
// no text, so a test sets the text itself first and uses the key just as the trigger.
void Release(UiKit::TControl* c, int key) {
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(c->Widget(), &e);
}
// Delivers the focus-out event directly, so the control need not have had the focus, which an
// offscreen run could not rely on.
void Leave(UiKit::TControl* c) {
    QFocusEvent e(QEvent::FocusOut);
    QCoreApplication::sendEvent(c->Widget(), &e);
}

// Activation collects the missing parts instead of stopping at the first, and the broker stays
// inactive after the refusal. The three brokers start with nothing set, with all but the tool set,
// and with nothing set again.
TEST(ChartToolEditBroker, ActivationListsEveryMissingPartOnItsOwnLine) {
    TRig rig;
    auto* broker = rig.Make<TSingleValueToolEditBroker>("Broker");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { broker->SetActive(true); }),
              "Cannot set Broker active because: #13#10 Object source not set.\r\nData point not set.\r\n"
              "Edit control not set.");
    EXPECT_FALSE(broker->Active());
    auto* line = rig.Make<TColorLineEditBroker>("LineBroker");
    // Source, data point and edit control are given here, so the message shrinks to the one part
    // that is specific to this broker.
    line->SetObjectSource(rig.Source);
    line->SetDataPoint("Threshold");
    line->SetEditControl(rig.Make<UiKit::TEdit>("Edit"));
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { line->SetActive(true); }),
              "Cannot set LineBroker active because: #13#10 ColorLine not set.");
    auto* cursor = rig.Make<TCursorEditBroker>("CursorBroker");
    // Nothing is set on this broker, so its message also lists the general parts. The search looks
    // just for the cursor's entry, at the start of a line of its own.
    EXPECT_NE(TnTest::MessageOf<Rtl::Exception>([&] { cursor->SetActive(true); }).find("\r\nCursor not set."),
              std::string::npos);
    // The published properties, in their order, and set by name.
    std::vector<std::string> names;
    for (const Rtl::TPropInfo* p : Rtl::GetPropList(Rtl::ClassTypeInfo(TColorLineEditBroker::StaticClass())))
        names.push_back(p->Name);
    // The whole list is compared, so a property that is added, renamed or moved fails here. The
    // shared properties come first, then those of the single-value broker, and the tool's own
    // property is last.
    EXPECT_EQ(names, (std::vector<std::string>{"Active", "ConvertToolValueToLog", "Designer", "FormatType",
                                               "ObjectSource", "RejectBkThreadEvents", "TranslateToolType",
                                               "UpdateToolOnlyWhenDone", "OnChangeDone", "OnChangeStart",
                                               "OnTranslateToolValue", "DataPoint", "EditControl",
                                               "LabelControl", "ColorLine"}));
    // Setting the enum by its name through the type information must reach the same member that
    // code uses directly; the reads below go the other way, from member to name.
    Rtl::SetEnumProp(line, Rtl::GetPropInfo(line, "TranslateToolType"), "tcTrunc");
    EXPECT_EQ(line->TranslateToolType, tcTrunc);
    EXPECT_EQ(Rtl::GetEnumProp(line, Rtl::GetPropInfo(line, "FormatType")), "zdfDefault");
    EXPECT_EQ(Rtl::GetStrProp(line, Rtl::GetPropInfo(line, "DataPoint")), "Threshold");
    EXPECT_TRUE(Rtl::IsPublishedProp(rig.Make<TColorBandEditBroker>("Band"), "RightLabelControl"));
    std::string whyNot;
    // The separator goes between entries: adding to an empty text gives plain "a" with no line
    // break before it, and the second call makes "a\r\nb".
    TChartToolEditBroker::AddWhyNot(whyNot, "a");
    TChartToolEditBroker::AddWhyNot(whyNot, "b");
    EXPECT_EQ(whyNot, "a\r\nb");
}

TEST(ChartToolEditBroker, TextWrittenOnExitOrEnterSpinOnEachStepEditedControlSpared) {
    TRig rig;
    auto* edit = rig.Make<UiKit::TEdit>("Edit");
    auto* label = rig.Make<UiKit::TLabel>("Label");
    auto* broker = rig.Make<TSingleValueToolEditBroker>("Broker");
    broker->SetObjectSource(rig.Source);
    broker->SetDataPoint("Low");
    broker->SetEditControl(edit);
    broker->SetLabelControl(label);
    // Set before activation, because activation fills the edit and the label for the first time.
    // In this format the stored 2 is shown as 2.00.
    broker->FormatType = BaseModel::zdfScore;
    int done = 0;
    broker->OnChangeDone = [&](Rtl::TObject*) { ++done; };
    broker->SetActive(true);
    EXPECT_EQ(broker->EditPropertyKind(), epText);
    EXPECT_EQ(edit->Text(), "2.00");
    EXPECT_EQ(label->Caption(), "2.00");
    edit->SetText("12");
    // An ordinary key leaves the source alone although the text is already 12. Enter, sent next,
    // is what writes it.
    Release(edit, Qt::Key_1);
    EXPECT_EQ(rig.Source->Writes, 0) << "typing does not write";
    Release(edit, Qt::Key_Return);
    EXPECT_EQ(rig.Source->Writes, 1);
    // The text is stored as typed. The label formats the new value as 12.00, while the edit, being
    // the writer, keeps the user's 12.
    EXPECT_EQ(rig.Source->Values["Low"].AsString(), "12");
    EXPECT_EQ(rig.Source->LastWriter, edit);
    EXPECT_EQ(label->Caption(), "12.00") << "the label follows";
    EXPECT_EQ(edit->Text(), "12") << "the control being typed into is not overwritten";
    edit->SetText("13");
    Leave(edit);
    EXPECT_EQ(rig.Source->Writes, 2);
    // Enter and leaving the control made two writes, but OnChangeDone ran once over both of them.
    EXPECT_EQ(done, 1);
    rig.Source->Set("Low", 4);
    EXPECT_EQ(edit->Text(), "4.00") << "a change made elsewhere reaches the control";

    // A spin edit writes on every step.
    auto* spin = rig.Make<UiKit::TSpinEdit>("Spin");
    // A second broker on the same source, bound to another data point, so both brokers hear each
    // notice of that source.
    auto* spinBroker = rig.Make<TSingleValueToolEditBroker>("SpinBroker");
    spinBroker->SetObjectSource(rig.Source);
    spinBroker->SetDataPoint("High");
    spinBroker->SetEditControl(spin);
    spinBroker->SetActive(true);
    EXPECT_EQ(spinBroker->EditPropertyKind(), epValue);
    EXPECT_EQ(spin->Value(), 8);
    const int before = rig.Source->Writes;
    // Two steps from 8 give 9 and then 10, each written at once with no need to leave the control.
    // The count is taken relative to before, since the edit has already written twice.
    spin->Spin(1);
    spin->Spin(1);
    EXPECT_EQ(rig.Source->Writes, before + 2);
    EXPECT_EQ(rig.Source->Values["High"].AsDouble(), 10);
    // Unbinding gives the control its events back empty.
    spinBroker->SetEditControl(nullptr);
    // Without its edit control the broker lacks a part that activation demands, so unbinding also
    // switches it off.
    EXPECT_FALSE(spinBroker->Active());
    EXPECT_FALSE(spin->OnSpinned);
    EXPECT_FALSE(spin->OnExit);
}

// A refusal must come before anything is hooked or stored. The same broker goes through three
// refusals and then accepts a track bar, which shows that they left nothing behind.
TEST(ChartToolEditBroker, ControlsAreCheckedBeforeTheyAreBound) {
    TRig rig;
    auto* broker = rig.Make<TSingleValueToolEditBroker>("Broker");
    auto* panel = rig.Make<UiKit::TPanel>("Panel");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { broker->SetEditControl(panel); }),
              "Component \"Panel\" of type TPanel does not have a Text, Value or Position property.");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { broker->SetLabelControl(panel); }),
              "Component \"Panel\" of type TPanel does not have a Caption property.");
    auto* edit = rig.Make<UiKit::TEdit>("Edit");
    // One handler of the control's own is enough for a refusal: the broker needs OnExit for
    // writing and does not take over a handler that somebody else has set.
    edit->OnExit = [](Rtl::TObject*) {};
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { broker->SetEditControl(edit); }),
              "Broker can't use EditControls's with an OnExit event handler already assigned.");
    EXPECT_EQ(broker->EditControl(), nullptr) << "the refused binding is not made";
    EXPECT_FALSE(edit->OnKeyUp) << "nothing was hooked";
    auto* track = rig.Make<UiKit::TTrackBar>("Track");
    // A track bar is bound by its Position and heard through OnChange, where an edit is bound by
    // its Text and heard through OnExit and OnKeyUp.
    broker->SetEditControl(track);
    EXPECT_EQ(broker->EditPropertyKind(), epPosition);
    EXPECT_EQ(broker->EditPropertyName(), "Position");
    EXPECT_TRUE(track->OnChange);
    // The static check looks at the control alone, so it also answers for controls that this
    // broker has refused.
    EXPECT_EQ(TChartToolEditBroker::EditPropertyType(edit), epText);
    EXPECT_EQ(TChartToolEditBroker::EditPropertyType(panel), epNone);
    // A control freed first leaves the broker.
    track->Free();
    EXPECT_EQ(broker->EditControl(), nullptr);
    EXPECT_EQ(broker->EditPropertyKind(), epNone);
}

// The source keeps the plain number and the line shows its base-10 logarithm. The path runs from
// 1000 to a line at 3, through a mouse drag, back to a rounded power of ten, and from there to the
// line once more.
TEST(ChartToolEditBroker, ColorLineWithLogShowsThreeAndWritesOneHundredOnceAtTheEnd) {
    TRig rig;
    auto* line = rig.Make<TColorLineTool>("Line");
    line->AxisKind = ChartKit::akLeft;
    line->SetParentChart(rig.Chart);
    std::vector<std::string> own;
    double released = 0;
    line->OnBeginDragLine = [&](Rtl::TObject*) { own.push_back("start"); };
    // The line's own end handler reads the position before the broker's write moves the line to
    // the logarithm of the rounded number. Released at 2.02, the power is 104.71, 105 is stored,
    // and the line then stands at about 2.0212.
    line->OnEndDragLine = [&](Rtl::TObject*) {
        own.push_back("end");
        released = line->Value();
    };
    auto* broker = rig.Make<TColorLineEditBroker>("Broker");
    broker->SetObjectSource(rig.Source);
    broker->SetDataPoint("Threshold");
    broker->SetEditControl(rig.Make<UiKit::TEdit>("Edit"));
    // The line already has two handlers when it is bound. The broker must call them along with its
    // own work and put them back when the line is released.
    broker->SetColorLine(line);
    broker->ConvertToolValueToLog = true;
    broker->UpdateToolOnlyWhenDone = true;
    int starts = 0, dones = 0;
    broker->OnChangeStart = [&](Rtl::TObject*) { ++starts; };
    broker->OnChangeDone = [&](Rtl::TObject*) { ++dones; };
    broker->SetActive(true);
    EXPECT_DOUBLE_EQ(line->Value(), 3);
    // The press is at 3, where the line stands after activation, so it takes hold of the line;
    // elsewhere there would be nothing to drag.
    rig.Chart->MouseDown(ChartKit::mbLeft, rig.Px(5), rig.Py(3));
    rig.Chart->MouseMove(rig.Px(5), rig.Py(2.5));
    rig.Chart->MouseMove(rig.Px(5), rig.Py(2.2));
    EXPECT_EQ(rig.Source->Writes, 0) << "nothing written while dragging";
    rig.Chart->MouseUp(ChartKit::mbLeft, rig.Px(5), rig.Py(2.02));
    EXPECT_EQ(rig.Source->Writes, 1);
    // The rounded power is stored as an integer, not as a floating-point number.
    EXPECT_EQ(rig.Source->Values["Threshold"].VarType(), Rtl::varInt64);
    const double written = rig.Source->Values["Threshold"].AsDouble();
    EXPECT_NEAR(released, 2.02, 0.05);
    EXPECT_EQ(written, std::nearbyint(std::pow(10.0, released))) << "10 to the power of the line, rounded";
    EXPECT_EQ(rig.Source->LastWriter, line);
    EXPECT_DOUBLE_EQ(line->Value(), std::log10(written)) << "the line shows the written value";
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(own, (std::vector<std::string>{"start", "end"})) << "the line's own handlers still run";
    // Without the option every move writes.
    broker->UpdateToolOnlyWhenDone = false;
    // The line now stands near 2.02 and the press at 2 is close enough to take hold of it.
    rig.Chart->MouseDown(ChartKit::mbLeft, rig.Px(5), rig.Py(2));
    rig.Chart->MouseMove(rig.Px(5), rig.Py(2.5));
    rig.Chart->MouseMove(rig.Px(5), rig.Py(3));
    rig.Chart->MouseUp(ChartKit::mbLeft, rig.Px(5), rig.Py(3));
    // One write is left from the first drag and the two moves add one each, which makes three. The
    // release may add another, hence the lower bound.
    EXPECT_GE(rig.Source->Writes, 3);
    EXPECT_EQ(rig.Source->Values["Threshold"].AsDouble(), std::nearbyint(std::pow(10.0, released)));
    // A line dragged to exactly 2 writes 100.
    const int writes = rig.Source->Writes;
    // Sets the line and calls its drag handler by hand, which avoids the rounding to pixels, so
    // the power of ten is exactly 100.
    line->SetValue(2);
    line->OnDragLine(line);
    EXPECT_EQ(rig.Source->Writes, writes + 1);
    EXPECT_EQ(rig.Source->Values["Threshold"].AsDouble(), 100);
    // Unbinding gives the line its own handlers back; a freed broker leaves its controls without handlers.
    broker->SetColorLine(nullptr);
    EXPECT_FALSE(broker->Active());
    own.clear();
    line->OnEndDragLine(line);
    EXPECT_EQ(own, (std::vector<std::string>{"end"}));
    broker->SetColorLine(line);
    // Fetched while the broker still exists, as the edit is reached through it. The cast holds
    // because a TEdit was bound above.
    auto* edit = static_cast<UiKit::TEdit*>(broker->EditControl());
    broker->Free();
    EXPECT_FALSE(edit->OnExit);
    EXPECT_FALSE(edit->OnKeyUp);
    // The line had no OnDragLine of its own, so this one ends up empty, while OnBeginDragLine
    // returns to the test's handler.
    EXPECT_FALSE(line->OnDragLine);
    own.clear();
    line->OnBeginDragLine(line);
    EXPECT_EQ(own, (std::vector<std::string>{"start"}));
}

TEST(ChartToolEditBroker, TranslationOfToolValues) {
    TRig rig;
    auto* broker = rig.Make<TColorLineEditBroker>("Broker");
    struct TCase {
        TTranslateToolType Kind;
        double In, Out;
    };
    // Trunc and floor differ below zero: -3.9 becomes -3 with one and -4 with the other. Round
    // takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const TCase cases[] = {{tcTrunc, 3.9, 3},   {tcTrunc, -3.9, -3},  {tcFloor, -3.9, -4},  {tcFloor, 3.9, 3},
                           {tcCeil, 3.1, 4},    {tcCeil, -3.9, -3},   {tcRound, 2.5, 2},    {tcRound, 3.5, 4},
                           {tcRound, -3.6, -4}, {tcNone, 3.25, 3.25}, {tcManual, 3.25, 6.5}};
    // Assigned for all the cases but used by tcManual alone: 3.25 becomes 6.5 there, while the
    // other kinds return undoubled results.
    broker->OnTranslateToolValue = [](Rtl::TObject*, double& v) { v *= 2; };
    for (const TCase& c : cases) {
        broker->TranslateToolType = c.Kind;
        EXPECT_DOUBLE_EQ(broker->TranslateToolValue(c.In), c.Out) << int(c.Kind) << " " << c.In;
    }
    // A kind that none of the branches knows raises an exception instead of letting the value
    // through unchanged.
    broker->TranslateToolType = static_cast<TTranslateToolType>(9);
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { broker->TranslateToolValue(1); }),
              "Unknown TranslateCursorType in Broker.UpdateObjectSourceFromCursor");
}

TEST(ChartToolEditBroker, CursorRefusalsAndVerticalCursor) {
    TRig rig;
    auto* broker = rig.Make<TCursorEditBroker>("Broker");
    auto* busy = rig.Make<TCursorTool>("Busy");
    // Made vertical so that the handler set on the next line is the one reason left for the
    // refusal.
    busy->Style = ChartKit::cssVertical;
    busy->OnChangeEnd = [](Rtl::TObject*) {};
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { broker->SetCursor(busy); }),
              "Broker can't use Cursor's with an OnChange* event handler assigned.");
    // Its style is left at the default, which counts as both ways. One data point cannot hold two
    // coordinates, so such a cursor is refused and nothing is hooked.
    auto* both = rig.Make<TCursorTool>("Both");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { broker->SetCursor(both); }),
              "Broker can't use Cursor's with a style of ccsBoth.");
    EXPECT_EQ(broker->Cursor(), nullptr);
    EXPECT_FALSE(both->OnChange);
    auto* cursor = rig.Make<TCursorTool>("Cursor");
    cursor->Style = ChartKit::cssVertical;
    cursor->SetParentChart(rig.Chart);
    broker->SetObjectSource(rig.Source);
    broker->SetDataPoint("Low");
    broker->SetEditControl(rig.Make<UiKit::TEdit>("Edit"));
    broker->SetCursor(cursor);
    broker->TranslateToolType = tcFloor;
    broker->SetActive(true);
    EXPECT_DOUBLE_EQ(cursor->XValue(), 2);
    rig.Chart->MouseDown(ChartKit::mbLeft, rig.Px(2), rig.Py(5));
    // Released at about 6.6, floored to 6 and stored; the cursor then moves back from the release
    // point to the stored 6. The fraction is far enough from a whole number for pixel rounding not
    // to matter.
    rig.Chart->MouseUp(ChartKit::mbLeft, rig.Px(6.6), rig.Py(5));
    EXPECT_EQ(rig.Source->Values["Low"].AsDouble(), 6);
    EXPECT_DOUBLE_EQ(cursor->XValue(), 6);
    // A cursor switched to both ways afterwards is refused when it is refreshed.
    cursor->Style = ChartKit::cssBoth;
    // The style is checked again at each refresh, not just when binding. The exception travels out
    // through Set to whoever changed the source.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { rig.Source->Set("Low", 3); }),
              "Broker can't use Cursor's with a style of ccsBoth");
}

// The band broker works through two inner colour line brokers, left for the start line and right
// for the end line. Its setters pass the parts on to them, and both must have the same kind of
// edit control.
TEST(ChartToolEditBroker, ColorBandDrivesTwoLinesOfTheSameKindOfControl) {
    TRig rig;
    auto* band = rig.Make<ChartKit::TColorBandTool>("Band");
    band->SetParentChart(rig.Chart);
    auto* broker = rig.Make<TColorBandEditBroker>("BandBroker");
    auto* left = rig.Make<UiKit::TEdit>("LeftEdit");
    auto* right = rig.Make<UiKit::TTrackBar>("RightTrack");
    broker->SetLeftEditControl(left);
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { broker->SetRightEditControl(right); }),
              "All edit controls must be the same type.");
    EXPECT_EQ(broker->RightEditControl(), nullptr);
    broker->SetObjectSource(rig.Source);
    EXPECT_NE(TnTest::MessageOf<Rtl::Exception>([&] { broker->SetActive(true); }).find("Data point not set."),
              std::string::npos);
    auto* rightEdit = rig.Make<UiKit::TEdit>("RightEdit");
    broker->SetRightEditControl(rightEdit);
    broker->SetLeftDataPoint("Low");
    broker->SetRightDataPoint("High");
    // Controls, source and data points are complete by now. The missing band is reported as a
    // ColorLine because the inner brokers are the ones that lack their lines.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { broker->SetActive(true); }),
              "Cannot set BandBroker active because: #13#10 ColorLine not set.");
    broker->SetColorBand(band);
    broker->TranslateToolType = tcNone;
    broker->SetActive(true);
    EXPECT_TRUE(broker->LeftBroker()->Active());
    EXPECT_TRUE(broker->RightBroker()->Active());
    EXPECT_DOUBLE_EQ(band->StartLine()->Value(), 2);
    EXPECT_DOUBLE_EQ(band->EndLine()->Value(), 8);
    EXPECT_EQ(left->Text(), "2");
    EXPECT_EQ(rightEdit->Text(), "8");
    // Leaving the right edit writes High, and the notice moves the end line from 8 to 9.
    rightEdit->SetText("9");
    Leave(rightEdit);
    EXPECT_DOUBLE_EQ(band->EndLine()->Value(), 9);
    // Taking the band away also takes the lines from the inner brokers and switches the whole
    // broker off.
    broker->SetColorBand(nullptr);
    EXPECT_FALSE(broker->Active());
    EXPECT_EQ(broker->LeftBroker()->ColorLine(), nullptr);
}

TEST(ChartToolEditBroker, WorkerThreadNoticesReachTheControlsOnTheMainThread) {
    TRig rig;
    auto* edit = rig.Make<UiKit::TEdit>("Edit");
    auto* broker = rig.Make<TSingleValueToolEditBroker>("Broker");
    broker->SetObjectSource(rig.Source);
    broker->SetDataPoint("Low");
    broker->SetEditControl(edit);
    broker->SetActive(true);
    // The rejecting round comes first: its value 5 stays in the source but is not shown, so the
    // edit still reads 2 when the second round begins.
    for (bool reject : {true, false}) {
        broker->RejectBkThreadEvents = reject;
        // Goes into the map directly instead of through Set, which would send a notice from the
        // main thread and refresh the edit at once.
        rig.Source->Values["Low"] = reject ? 5 : 6;
        std::thread worker([&] { rig.Source->SourceChanged(nullptr, ViewKit::sckValue, 0, -1); });
        // Joining first means the worker is finished when the edit is read: an unchanged text then
        // shows that the update is waiting in the main queue.
        worker.join();
        EXPECT_EQ(edit->Text(), "2") << "nothing written on the worker thread";
        Core::pumpUntil([] { return !Core::hasPending(); }, 2000);
        EXPECT_EQ(edit->Text(), reject ? "2" : "6") << "reject " << reject;
    }
}

// ---- Preference page base

class TCountingPage : public TChartBasePrefEditor {
    TN_CLASS(TCountingPage, TChartBasePrefEditor)
public:
    using TChartBasePrefEditor::TChartBasePrefEditor;
    // A hook that has not run has no entry. Comparing the whole map therefore also proves that the
    // store, program and subset hooks stayed silent.
    std::map<std::string, int> Calls;
    void AcquistionStoreChanged() override { ++Calls["store"]; }
    void ActiveChanged() override { ++Calls["active"]; }
    void AllowEditingChanged() override { ++Calls["editing"]; }
    void EditPropertyChanged() override { ++Calls["property"]; }
    void ProgramListChanged() override { ++Calls["programs"]; }
    void SubsetListChanged() override { ++Calls["subsets"]; }
};

TEST(ChartPrefEditor, HooksRunOnceAndTheTitleAsksForAnOverride) {
    auto page = Rtl::NewOwned<TCountingPage>();
    EXPECT_EQ(page->GetTitle(), "\"TCountingPage\" needs to override GetTitle");
    EXPECT_EQ(page->Width(), 320);
    EXPECT_EQ(page->Height(), 240);
    page->SetActive(true);
    page->SetActive(true);
    page->SetAllowEditing(true);
    page->SetAllowEditing(true);
    page->SetAllowEditing(false);
    // No property was set before, so null is no change and the hook does not run. Setting null
    // over a real property further down does count.
    page->SetEditProperty(nullptr);
    EXPECT_EQ(page->Calls, (std::map<std::string, int>{{"active", 1}, {"editing", 2}}));
    Intf<TChartProperty> made(Rtl::New<TChartProperty>());
    Intf<BaseStore::IAppProperty> property = Rtl::Supports<BaseStore::IAppProperty>(made);
    ASSERT_TRUE(property);
    page->SetEditProperty(property.get());
    page->SetEditProperty(property.get());
    EXPECT_EQ(page->Calls["property"], 1) << "the same property twice: one call";
    EXPECT_EQ(page->EditProperty().get(), property.get());
    page->SetEditProperty(nullptr);
    EXPECT_EQ(page->Calls["property"], 2);
}

} // namespace ChartEditingTests
