// Chart property objects (defaults, broadcasts, streams held by golden files, copying, comparison, the root
// property's children) and chart settings (subscribers, selection-list sizes, channel ratio, program lists).

#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/charts/uZDDesignedChart.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TestData.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

namespace ChartPropertiesTests {

using namespace BaseViews;
using namespace BaseModel;
using Rtl::Intf;

// Keeps just the property names, in the order the broadcasts arrive. Comparing the whole vector
// therefore checks the order and the number of notices as well as their names.
struct TChangeLog {
    std::vector<std::string> Names;
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names.push_back(name); }
};

// The object's interface, asked of the object itself (its classes answer several copies of a base interface).
template <class I>
Intf<I> Ask(Rtl::TObject* o) {
    void* p = nullptr;
    if (o && o->GetInterface(I::IID, &p)) return Intf<I>::Adopt(static_cast<I*>(p));
    return nullptr;
}
// Overload for a held object. T has to be an object class, since the pointer is converted to
// Rtl::TObject before the lookup; an empty reference passes through as null and comes back empty.
template <class I, class T>
Intf<I> Ask(const Intf<T>& o) {
    return Ask<I>(static_cast<Rtl::TObject*>(o.get()));
}

// The event holds the bare address of the log. Handlers are taken off with a freshly built event,
// so removal matches by value and not by identity. Some logs below are declared after the object
// they listen to and die before it, which is why the handler has to be removed while the log still
// exists.
BaseStore::TModificationEvent LogOf(TChangeLog* log) { return BaseStore::TModificationEvent::Bind<&TChangeLog::Handle>(log); }

// Fixture that loads the schema and the experiment model for each test, with helpers to create,
// write and read back property objects.
class ChartModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A fatal failure here leaves SetUp before AfterLoad, and the test body is then not run.
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    void TearDown() override {
        // Kept is declared before Framework, so by itself it would be destroyed after the
        // framework. Clearing both references here releases the objects while the framework is
        // still up.
        Kept = nullptr;
        Service = nullptr;
    }
    template <class T>
    static Intf<T> Make(const std::string& name = "P") {
        // The name is set before the caller can attach a handler, so naming never shows up in a
        // change log.
        Intf<T> p(Rtl::New<T>());
        p->SetName(name);
        return p;
    }
    // Writes the object through its streaming interface. The temporary reference lasts until the
    // call returns. Writing can change the object: a samples property loses its children by it.
    static std::string Xml(Rtl::TObject* p) {
        return BaseStore::uZDXML::ObjectToXMLString(Ask<BaseRuntime::IQblStreamable>(p).get(), true, true, true, 1);
    }
    // Builds a new object from the XML and returns it as T, or null when it is of another class.
    // The pointer is borrowed from Kept, so the next Read or TearDown ends its life.
    template <class T>
    T* Read(const std::string& xml) {
        Kept = BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true);
        return dynamic_cast<T*>(Rtl::Supports<BaseRuntime::IQblStreamable>(Kept)->GetAsObject());
    }
    // Owns the object most recently read, for as long as a test uses the raw pointer that Read
    // returned.
    Intf<Rtl::IInterface> Kept;
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

// ---- Property objects

TEST_F(ChartModelTest, DefaultsOfEveryClass) {
    auto line = Make<TChartLineProperty>();
    EXPECT_EQ(line->GetColor(), 0);
    EXPECT_TRUE(line->GetVisible());
    EXPECT_EQ(line->GetStyle(), psSolid);
    EXPECT_EQ(line->GetWidth(), 1);
    EXPECT_EQ(Make<TChartPointProperty>()->GetPointStyle(), psNothing);
    // One row per text class, reached through the shared interface so that the same checks run on
    // all four. P holds its own reference, which keeps the object alive after the temporary from
    // Make is gone.
    struct TTextCase {
        const char* Name;
        Intf<IChartTextProperty> P;
        bool Bold;
        std::int32_t Size;
        std::string Font;
    };
    // The classes differ only in size, font and boldness: axis titles alone are bold, and the
    // chart title alone has its own font.
    const TTextCase texts[] = {
        {"text", Ask<IChartTextProperty>(Make<TChartTextProperty>()), false, DefaultChartFontSize, DefaultChartFontName},
        {"axis label", Ask<IChartTextProperty>(Make<TChartAxisLabelProperty>()), false, 8, DefaultChartFontName},
        {"axis title", Ask<IChartTextProperty>(Make<TChartAxisTitleProperty>()), true, 8, DefaultChartFontName},
        {"title", Ask<IChartTextProperty>(Make<TChartTitleProperty>()), false, DefaultChartTitleFontSize, "Arial Black"},
    };
    for (const TTextCase& t : texts) {
        EXPECT_EQ(t.P->GetBold(), t.Bold) << t.Name;
        EXPECT_EQ(t.P->GetSize(), t.Size) << t.Name;
        EXPECT_EQ(t.P->GetFontName(), t.Font) << t.Name;
        EXPECT_FALSE(t.P->GetItalic()) << t.Name;
        EXPECT_TRUE(t.P->GetVisible()) << t.Name;
        EXPECT_EQ(t.P->GetColor(), 0) << t.Name;
    }
    EXPECT_EQ(Make<TChartTitleProperty>()->GetAlignment(), 2) << "centred";
    auto scales = Make<TChartAxisScaleProperty>();
    EXPECT_TRUE(scales->GetX()->GetAutoScale());
    EXPECT_TRUE(scales->GetY()->GetAutoScale());
    // A scale created by itself does not scale automatically, while the two owned by a scale
    // property do. The owner switches it on, so a loose scale needs SetAutoScale(true) before it
    // can equal an owned one.
    Intf<TChartAxisScale> bare(Rtl::New<TChartAxisScale>());
    EXPECT_FALSE(bare->GetAutoScale());
    EXPECT_EQ(bare->GetMaximum(), 0.0);
    auto sample = Make<TZDSampleProperty>();
    ASSERT_TRUE(sample->GetLineInfo());
    EXPECT_EQ(sample->GetPointStyle(), psNothing);
    EXPECT_EQ(sample->GetLineInfo()->GetWidth(), 1);
}

TEST_F(ChartModelTest, ASetterBroadcastsOnlyARealChange) {
    auto title = Make<TChartTitleProperty>();
    TChangeLog log;
    title->AddModifiedHandler(LogOf(&log));
    // These four calls pass the values a new title already has, so they stay silent. If a default
    // changes, this test fails along with the one on defaults.
    title->SetSize(DefaultChartTitleFontSize);
    title->SetFontName("Arial Black");
    title->SetAlignment(2);
    title->SetVisible(true);
    EXPECT_TRUE(log.Names.empty());
    title->SetSize(12);
    title->SetAlignment(0);
    title->SetBold(true);
    title->SetColor(255);
    // One entry per setter, in call order; a setter that broadcast twice would make the vectors
    // differ.
    EXPECT_EQ(log.Names, (std::vector<std::string>{"Size", "Alignment", "Bold", "Color"}));
    title->RemoveModifiedHandler(LogOf(&log));

    auto line = Make<TChartLineProperty>();
    line->AddModifiedHandler(LogOf(&log));
    // The log still holds the four names from the title, which would otherwise come first in the
    // comparison below.
    log.Names.clear();
    line->SetWidth(1);
    line->SetStyle(psSolid);
    line->SetWidth(3);
    line->SetStyle(psDot);
    line->SetVisible(false);
    EXPECT_EQ(log.Names, (std::vector<std::string>{"Width", "Style", "Visible"}));
    line->RemoveModifiedHandler(LogOf(&log));
}

TEST_F(ChartModelTest, GoldenStreamsOfEveryClass) {
    // Most objects get a few values other than their defaults, so that a field lost in writing or
    // reading shows up. The axis title stays at its defaults, apart from its name.
    auto line = Make<TChartLineProperty>("Line");
    line->SetColor(0x0000FF);
    line->SetStyle(psDashDot);
    line->SetWidth(2);
    auto point = Make<TChartPointProperty>("Point");
    point->SetPointStyle(psDiamond);
    point->SetColor(0x123456);
    auto label = Make<TChartAxisLabelProperty>("Label");
    label->SetItalic(true);
    auto axisTitle = Make<TChartAxisTitleProperty>("AxisTitle");
    auto title = Make<TChartTitleProperty>("Title");
    title->SetAlignment(1);
    auto scales = Make<TChartAxisScaleProperty>("Scales");
    scales->GetX()->SetMaximum(40.5);
    scales->GetY()->SetAutoScale(false);
    scales->GetY()->SetIncrement(0.25);
    scales->GetY()->SetMinimum(-1);
    auto sample = Make<TZDSampleProperty>("Sample");
    sample->SetPointStyle(psCircle);
    sample->GetLineInfo()->SetWidth(4);
    // Object is not owned by the row; the local references above keep the objects alive through
    // the loop.
    struct TGoldenCase {
        const char* File;
        Rtl::TObject* Object;
    };
    const TGoldenCase cases[] = {
        {"line.golden.xml", line.get()},
        {"point.golden.xml", point.get()},
        {"axislabel.golden.xml", label.get()},
        {"axistitle.golden.xml", axisTitle.get()},
        {"title.golden.xml", title.get()},
        {"axisscale.golden.xml", scales.get()},
        {"sample.golden.xml", sample.get()},
    };
    for (const TGoldenCase& c : cases) {
        const std::string xml = Xml(c.Object);
        EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, c.File))) << c.File;
        // Read back, the object equals the one written.
        auto* back = Read<TAppProperty>(xml);
        // Read replaces Kept on each pass, so back is valid only within its own iteration.
        // TAppProperty is a base of all the classes in the table, which lets one cast serve them
        // all.
        ASSERT_NE(back, nullptr) << c.File;
        EXPECT_TRUE(back->Equals(Ask<BaseRuntime::IIntfPersistent>(c.Object).get())) << c.File;
    }
    // The root property is compared with its golden file only and is not read back here.
    auto chart = Make<TChartProperty>("Charts");
    EXPECT_TRUE(TnTest::MatchesGolden(Xml(chart.get()),
                                      TnTest::DataPath(__FILE__, "chartproperty.golden.xml")));
}

TEST_F(ChartModelTest, MissingStyleReadsSolidAndMissingWidthKeepsTheWidth) {
    auto line = Make<TChartLineProperty>("Line");
    line->SetStyle(psDash);
    line->SetWidth(5);
    std::string xml = Xml(line.get());
    // Cuts one stored property out of the text: from the quoted key back to the '<' that opens its
    // element, then on to the first closing tag. The 7 is the length of "</prop>", so the closing
    // tag goes too. The element must not contain another prop, or the cut would end too early. A
    // failed ASSERT leaves only this lambda, not the test.
    auto drop = [&](const std::string& key) {
        const std::size_t at = xml.find("\"" + key + "\"");
        ASSERT_NE(at, std::string::npos) << key;
        const std::size_t start = xml.rfind('<', at), end = xml.find("</prop>", at);
        xml.erase(start, end + 7 - start);
    };
    drop("Style");
    drop("Width");
    // The target is read from the full XML, so Kept holds it and can be passed below as the object
    // to read into.
    auto* target = Read<TChartLineProperty>(Xml(line.get()));
    ASSERT_NE(target, nullptr);
    // Both values differ from the defaults and from those written. A width of 7 afterwards can
    // then only be the one held before, not the default 1 or the stored 5.
    target->SetStyle(psDot);
    target->SetWidth(7);
    // Passing Kept reads into the existing object instead of creating one, so target sees the
    // result.
    BaseStore::uZDXML::XMLStringToObject(xml, Kept.get(), nullptr, true, false, true);
    EXPECT_EQ(target->GetStyle(), psSolid) << "a missing style is solid, not the style held before";
    EXPECT_EQ(target->GetWidth(), 7) << "a missing width keeps the width held before";
}

TEST_F(ChartModelTest, AssignCopiesOwnFieldsOnlyFromItsOwnKind) {
    auto a = Make<TChartAxisTitleProperty>("A");
    auto b = Make<TChartAxisTitleProperty>("B");
    b->SetSize(14);
    b->SetFontName("Serif");
    TChangeLog log;
    a->AddModifiedHandler(LogOf(&log));
    a->Assign(b.get());
    EXPECT_EQ(a->GetSize(), 14);
    EXPECT_EQ(a->GetFontName(), "Serif");
    EXPECT_EQ(a->GetName(), "A") << "the name is not copied";
    // The number of notices for a full copy, own fields included. It is the yardstick for the copy
    // from a line property below, which must cause fewer.
    const std::size_t ownKind = log.Names.size();
    log.Names.clear();
    auto other = Make<TChartLineProperty>("L");
    // Assigning from an unrelated class does not throw; it falls back to what the base class
    // copies. AssignTo on a line property is stricter and raises.
    a->Assign(other.get());
    EXPECT_EQ(a->GetSize(), 14) << "fields of another class are not copied";
    EXPECT_LT(log.Names.size(), ownKind) << "only the base class broadcasts";
    a->RemoveModifiedHandler(LogOf(&log));
    // A line property refuses to be copied into another kind of object.
    auto point = Make<TChartPointProperty>("Pt");
    EXPECT_THROW(other->AssignTo(point.get()), Rtl::EConvertError);
}

TEST_F(ChartModelTest, ScalesCompareByValueAndTellTheirProperty) {
    auto p = Make<TChartAxisScaleProperty>("S");
    auto q = Make<TChartAxisScaleProperty>("T");
    Intf<TChartAxisScale> loose(Rtl::New<TChartAxisScale>());
    // Brings the loose scale in line with an owned one; without this the comparison would fail on
    // the automatic scaling alone.
    loose->SetAutoScale(true);
    EXPECT_TRUE(Rtl::Supports<BaseRuntime::IIntfPersistent>(p->GetX())->Equals(Ask<BaseRuntime::IIntfPersistent>(loose).get()));
    loose->SetMaximum(3);
    EXPECT_FALSE(Rtl::Supports<BaseRuntime::IIntfPersistent>(p->GetX())->Equals(Ask<BaseRuntime::IIntfPersistent>(loose).get()));
    // The two properties are named S and T, so names take no part in equality.
    EXPECT_TRUE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q).get()));

    TChangeLog log;
    p->AddModifiedHandler(LogOf(&log));
    p->GetX()->SetMaximum(25);
    // The notice carries an empty name: a listener learns that the property changed, but not which
    // axis or field.
    EXPECT_EQ(log.Names, (std::vector<std::string>{""})) << "a scale's change is the property's";
    EXPECT_FALSE(p->Equals(Ask<BaseRuntime::IIntfPersistent>(q).get()));
    log.Names.clear();
    // Copies the values and leaves the owned scale object in place, so references to it stay valid
    // and later changes to loose do not reach p.
    p->SetY(Ask<IChartAxisScale>(loose).get());
    EXPECT_EQ(p->GetY()->GetMaximum(), 3.0) << "the values are copied into the owned scale";
    EXPECT_NE(p->GetY().get(), Ask<IChartAxisScale>(loose).get());
    // Only the last notice is checked, because copying the values may broadcast on its own before
    // the property announces the axis.
    EXPECT_EQ(log.Names.back(), "Yaxis");
    q->Assign(p.get());
    EXPECT_EQ(q->GetX()->GetMaximum(), 25.0);
    p->RemoveModifiedHandler(LogOf(&log));
}

TEST_F(ChartModelTest, TheChartPropertyHoldsOneChildPerRegisteredProperty) {
    auto chart = Make<TChartProperty>("Charts");
    // The count equals the number of registered chart properties, so registering another one for
    // good means changing the 4 and 5 in this test.
    EXPECT_EQ(chart->GetProperties()->GetCount(), 4);
    // With an empty name the child is looked up by its interface alone.
    for (const Rtl::TGUID& iid : {IChartTitleProperty::IID, IChartAxisLabelProperty::IID, IChartAxisTitleProperty::IID,
                                  IChartAxisScaleProperty::IID})
        EXPECT_TRUE(chart->FindProperty("", iid));
    Intf<IChartTitleProperty> title = Rtl::Supports<IChartTitleProperty>(chart->FindProperty("", IChartTitleProperty::IID));
    EXPECT_EQ(title->GetFontName(), "Arial Black") << "children have their defaults";

    // Preferences stored before a chart property was registered gain it, with its defaults, when loaded.
    const std::string stored = Xml(chart.get());
    // The text was stored with four children, before this entry existed. Loading it creates the
    // missing child, giving five.
    ChartRegistry()->RegisterChartProperty("ZzLateChart", &TChartPointProperty::StaticClass(), IChartPointProperty::IID);
    auto* loaded = Read<TChartProperty>(stored);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetProperties()->GetCount(), 5);
    Intf<IChartPointProperty> late = Rtl::Supports<IChartPointProperty>(loaded->FindProperty("", IChartPointProperty::IID));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->GetPointStyle(), psNothing);
    // The registry outlives the property objects, so the entry has to be undone here or chart
    // properties made later would gain a fifth child. Unregistering stops the creation of
    // children; DeleteChart at the end then removes the entry itself.
    ChartRegistry()->UnregisterChartProperty("ZzLateChart");
    auto again = Make<TChartProperty>("Again");
    EXPECT_EQ(again->GetProperties()->GetCount(), 4) << "an unregistered entry creates nothing";
    ChartRegistry()->DeleteChart("ZzLateChart");
}

TEST_F(ChartModelTest, SamplesAreNamedAndNeverStored) {
    auto samples = Make<TZDSamplesProperty>("Samples");
    for (const char* n : {"A1", "B1", "C1"}) samples->GetProperties()->Add(Ask<IAppProperty>(Make<TZDSampleProperty>(n)).get(), false);
    // The index counts from zero. With three children, 1 gives the second child's own name, while
    // 5 is past the end and gives a made-up name numbered from one, "Sample 6".
    EXPECT_EQ(samples->MakeName(1), "B1");
    EXPECT_EQ(samples->MakeName(5), "Sample 6");
    // Xml is called here for its side effect as well: it empties the live list, not just the
    // output. Index 0 therefore falls back to "Sample 1" afterwards, where it would have been
    // "A1".
    const std::string xml = Xml(samples.get());
    EXPECT_EQ(samples->GetProperties()->GetCount(), 0) << "saving drops the per-sample settings";
    EXPECT_EQ(xml.find("A1"), std::string::npos);
    EXPECT_EQ(samples->MakeName(0), "Sample 1");
}

// ---- Settings

class TSettingsWatcher : public Rtl::TInterfacedObject, public IZDChartSettingsAware {
    TN_CLASS(TSettingsWatcher, Rtl::TInterfacedObject, IZDChartSettingsAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Records the name only, so the notice for a new subscriber and later changes end up in one
    // ordered list.
    void ChartSettingsChanged(IChartSettings*, IEMRoot*, const std::string& name, TModificationType) override {
        Names.push_back(name);
    }
    std::vector<std::string> Names;
};

class TSelCounter : public Rtl::TInterfacedObject, public IZDSelectionAware {
    TN_CLASS(TSelCounter, Rtl::TInterfacedObject, IZDSelectionAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void SelectedChanging(Rtl::TObject*) override {}
    // Only completed changes count. The notices before and after a change are ignored, so Count is
    // the number of times the list reported a new state.
    void SelectedChanged(ISelectionList*, TZDSelDimension, std::int32_t, bool) override { ++Count; }
    void SelectedDoneChanging(Rtl::TObject*) override {}
    int Count = 0;
};

class TRatioCountingSettings : public TChartSettings {
    TN_CLASS(TRatioCountingSettings, TChartSettings)
public:
    // Replaces the inherited reaction and does not call it, so the test sees just whether a name
    // was recognised as a ratio change.
    void ChannelRatioChanged() override { ++RatioChanges; }
    int RatioChanges = 0;
};

// A designer link joined to a selection list, with a counter listening to the list. Tests declare
// it before their settings, so that the settings go first.
struct TLinkRig {
    Rtl::TOwned<TSelectionList> List{Rtl::NewOwned<TSelectionList>()};
    TDesignerLink* Link = Rtl::New<TDesignerLink>();
    Intf<TSelCounter> Counter{Rtl::New<TSelCounter>()};
    TLinkRig() {
        Link->SetSelections(List.get());
        List->AddSubscriber(Counter.get());
        // Drops whatever notice subscribing may have caused, so that tests count from zero.
        Counter->Count = 0;
    }
    ~TLinkRig() {
        // The counter leaves while the list still exists, and the link, which points at the list,
        // is freed before the list member is destroyed.
        List->RemoveSubscriber(Counter.get());
        Link->Free();
    }
};

TEST_F(ChartModelTest, SettingsTellANewSubscriberEverything) {
    Intf<TChartSettings> s(Rtl::New<TChartSettings>());
    Intf<TSettingsWatcher> w(Rtl::New<TSettingsWatcher>());
    // A null subscriber is refused and takes no place: the next one still gets index 0.
    EXPECT_EQ(s->AddSubscriber(nullptr), -1);
    EXPECT_EQ(s->AddSubscriber(w.get()), 0);
    EXPECT_EQ(w->Names, (std::vector<std::string>{"[All]"}));
    EXPECT_TRUE(s->GetChannelRatio()) << "made through the model service";
    EXPECT_FALSE(s->GetUseBaseLine());
    // A change of the ratio (a child of the settings) reaches the subscribers.
    Rtl::As<IEMRoot>(s->GetChannelRatio())->Modified(Rtl::As<IEMRoot>(s->GetChannelRatio()).get(), "UseReciprocal", mtUpdate);
    EXPECT_EQ(w->Names.back(), "UseReciprocal");
    // Removal returns the position the subscriber had, or -1 when it is not in the list.
    EXPECT_EQ(s->RemoveSubscriber(w.get()), 0);
    EXPECT_EQ(s->RemoveSubscriber(w.get()), -1);
}

TEST_F(ChartModelTest, SizesResizeTheLinksListOncePerBatch) {
    TLinkRig rig;
    Intf<TChartSettings> s(Rtl::New<TChartSettings>());
    s->SetDesignerLink(rig.Link);
    // A new settings object already has size 0, so this is no change and the list is left alone.
    s->SetXSelectionListSize(0);
    EXPECT_EQ(rig.Counter->Count, 0) << "the same value does nothing";
    s->BeginUpdate();
    s->SetXSelectionListSize(4);
    s->SetZSelectionListSize(2);
    EXPECT_EQ(rig.List->GetXItemCount(), 0) << "nothing inside a batch";
    s->EndUpdate();
    EXPECT_EQ(rig.List->GetXItemCount(), 4);
    EXPECT_EQ(rig.List->GetZItemCount(), 2);
    // Both sizes were set in the batch, yet they reach the list together in one call. Resizing per
    // dimension would count 2.
    EXPECT_EQ(rig.Counter->Count, 1) << "one resize, one notice";
    // Puts the list out of step with the settings (4 and 2), so that the resize by the next
    // EndUpdate can be seen.
    rig.List->UpdateDimensions(1, 1);
    rig.Counter->Count = 0;
    s->EndUpdate(); // unmatched
    EXPECT_EQ(rig.List->GetXItemCount(), 4) << "an unmatched end still resizes both dimensions";
    EXPECT_EQ(rig.List->GetZItemCount(), 2);
    EXPECT_EQ(rig.Counter->Count, 1);
    s->SetDesignerLink(nullptr);
}

TEST_F(ChartModelTest, WithoutALinkOrListTheDebugOutputSaysSo) {
    // Has to exist before the settings are used, to catch the output of the calls below.
    TnTest::TTraceCapture trace;
    Intf<TChartSettings> s(Rtl::New<TChartSettings>());
    s->SetXSelectionListSize(3);
    EXPECT_TRUE(trace.Has("DesignerLink = NIL"));
    TDesignerLink* bare = Rtl::New<TDesignerLink>();
    s->SetDesignerLink(bare);
    s->SetZSelectionListSize(3);
    EXPECT_TRUE(trace.Has("DesignerLink.Selections = NIL"));
    // The settings outlive the link here, so they must let go of it before it is freed.
    s->SetDesignerLink(nullptr);
    bare->Free();
}

TEST_F(ChartModelTest, ChannelCountOfPlainAndSampleAwareSettings) {
    TLinkRig rig;
    Intf<TChartSettings> plain(Rtl::New<TChartSettings>());
    plain->SetDesignerLink(rig.Link);
    plain->SetChannelCount(3);
    EXPECT_EQ(plain->GetChannelCount(), 3);
    // For plain settings the channel count also sets the Z size, and through the link it resizes
    // the list.
    EXPECT_EQ(plain->GetZSelectionListSize(), 3);
    EXPECT_EQ(rig.List->GetZItemCount(), 3);
    plain->SetDesignerLink(nullptr);
    Intf<TSampleAwareSettings> aware(Rtl::New<TSampleAwareSettings>());
    aware->SetDesignerLink(rig.Link);
    Ask<IChartSampleAwareSettings>(aware)->SetChannelCount(5);
    EXPECT_EQ(aware->GetChannelCount(), 5);
    EXPECT_EQ(aware->GetZSelectionListSize(), 0) << "the Z size is not touched";
    // The 3 is what the plain settings left behind on the shared list; the sample-aware settings
    // did not push their 5.
    EXPECT_EQ(rig.List->GetZItemCount(), 3);
    aware->SetDesignerLink(nullptr);
}

TEST_F(ChartModelTest, RatioNamesAreCaseSensitive) {
    Intf<TRatioCountingSettings> s(Rtl::New<TRatioCountingSettings>());
    // Measured from here, so that changes reported while the object was being created do not
    // count.
    const int base = s->RatioChanges;
    for (const char* name : {"NumeratorIndex", "DenominatorIndex", "UseReciprocal", "DenomIsBackOne"})
        s->Modified(s->AsEMRoot(), name, mtUpdate);
    EXPECT_EQ(s->RatioChanges, base + 4);
    // Two spellings in another case, a mere prefix of a ratio name, and a settings property
    // unrelated to the ratio: none of them may count, so the match must be exact and complete.
    for (const char* name : {"numeratorindex", "NUMERATORINDEX", "Numerator", "UseBaseLine"})
        s->Modified(s->AsEMRoot(), name, mtUpdate);
    EXPECT_EQ(s->RatioChanges, base + 4);
}

TEST_F(ChartModelTest, AssignCopiesSizesAndResetsUseBaseLine) {
    Intf<TChartSettings> a(Rtl::New<TChartSettings>()), b(Rtl::New<TChartSettings>());
    // Both sides are true, so the false after Assign can only come from a reset, not from copying.
    a->SetUseBaseLine(true);
    b->SetUseBaseLine(true);
    b->SetXSelectionListSize(6);
    b->SetZSelectionListSize(4);
    a->Assign(b.get());
    EXPECT_FALSE(a->GetUseBaseLine());
    EXPECT_EQ(a->GetXSelectionListSize(), 6);
    EXPECT_EQ(a->GetZSelectionListSize(), 4);
}

TEST_F(ChartModelTest, ProgramListsKeepSelectionsOfProgramsInPlace) {
    Intf<TSampleDataChartSettings> s(Rtl::New<TSampleDataChartSettings>());
    TRunProgramList run;
    run.ChannelCount = 2;
    // The first field says whether the program has data; those without are left out of the list.
    // The second decides the kind: 40 makes cycling valid, 1 makes temperature valid.
    run.Programs = {{true, 1, "Hold"}, {true, 40, "Cycle"}, {true, 40, "Cycle 2"}};
    s->UpdateProgramList(&run);
    EXPECT_TRUE(s->GetCyclingValid());
    EXPECT_TRUE(s->GetTemperatureValid());
    ASSERT_EQ(s->GetPrograms()->Count(), 3);
    EXPECT_EQ(s->GetZSelectionListSize(), 2);
    // The user's choice is remembered as the initial selection of the next list.
    s->GetPrograms()->Items(1).InitiallySelected = false;
    s->GetPrograms()->Items(2).InitiallySelected = false;
    // The program without data pushes "Cycle 2" from run position 2 to 3. The list still has three
    // items, now with ProgramIndex 0, 1 and 3. Position 1 keeps its deselection. Position 3 was
    // not in the old list, so it starts selected, although both its name and its place in the list
    // were deselected before.
    run.Programs = {{true, 1, "Hold"}, {true, 40, "Cycle"}, {false, 40, "No data"}, {true, 40, "Cycle 2"}};
    s->UpdateProgramList(&run);
    ASSERT_EQ(s->GetPrograms()->Count(), 3);
    EXPECT_TRUE(s->GetPrograms()->Items(0).Selected());
    EXPECT_FALSE(s->GetPrograms()->Items(1).Selected()) << "same position: kept";
    EXPECT_EQ(s->GetPrograms()->Items(2).ProgramIndex, 3);
    EXPECT_TRUE(s->GetPrograms()->Items(2).Selected()) << "moved: selected";
    // Exists takes the position in the run, not the place in the list: Items(2) is there, yet
    // position 2 is not.
    EXPECT_TRUE(s->GetPrograms()->Exists(3));
    EXPECT_FALSE(s->GetPrograms()->Exists(2));
    run.Programs = {{true, 40, "Cycle"}};
    s->UpdateProgramList(&run);
    EXPECT_TRUE(s->GetCyclingValid());
    EXPECT_FALSE(s->GetTemperatureValid());
    // A null run empties the list and clears the validity flags, as happens when there is nothing
    // to show.
    s->UpdateProgramList(nullptr);
    EXPECT_EQ(s->GetPrograms()->Count(), 0);
    EXPECT_FALSE(s->GetCyclingValid());
    Intf<TSampleDataChartSettings> copy(Rtl::New<TSampleDataChartSettings>());
    // The list was just emptied, so it is filled again to give Assign one program to copy.
    s->UpdateProgramList(&run);
    copy->Assign(s.get());
    EXPECT_EQ(copy->GetPrograms()->Count(), 1);
    EXPECT_EQ(copy->GetPrograms()->Items(0).ProgramName, "Cycle");
}

// Uses no fixture, so no model service is loaded and the settings have to work with an empty
// ratio.
TEST(ChartSettingsWithoutModel, NoRatioWhenTheModelServiceRefuses) {
    // Relies on earlier tests having unloaded the model. If it were still there, a ratio would be
    // created and the checks below would mean nothing, so the test stops here.
    ASSERT_FALSE(BaseModel::intDUDuvModelSvc::ExpModelIsLoaded());
    Intf<TChartSettings> s(Rtl::New<TChartSettings>());
    EXPECT_FALSE(s->GetChannelRatio());
    s->Modified(s->AsEMRoot(), "NumeratorIndex", mtUpdate); // ratio steps are skipped quietly
}

} // namespace ChartPropertiesTests
