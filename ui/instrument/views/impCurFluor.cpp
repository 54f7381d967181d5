// The current-fluorescence settings and the user's default channels.

#include "ui/instrument/views/impCurFluor.h"

#include "instrument/intZDInstrument.h"
#include "ui/charts/uZDChartDesigners.h"
#include "ui/instrument/views/impChartTempHx.h"

#include <cstdlib>
#include <strings.h>

namespace DeviceViews {

using namespace BaseModel;
using namespace BaseViews;
using Rtl::Intf;

// ---- Settings

void TChartCurFluorSettings::Assign(Rtl::TPersistent* source) {
    // The fields are copied directly, so the setters' redraw and modification notices do not run
    // from here. The acquisition count is not copied: the designer sets it on its links from its
    // own store.
    TChartSettings::Assign(source);
    if (auto* src = dynamic_cast<TChartCurFluorSettings*>(source)) {
        FAcqNumber = src->FAcqNumber;
        FDefaultSelectedChannels = src->FDefaultSelectedChannels;
        FSelectedChannels = src->FSelectedChannels;
    }
}

void TChartCurFluorSettings::ApplyDefaults(IAppProperty* appProperty) {
    // Without an application property, or when it holds no current-fluorescence property, both
    // channel sets keep what they had.
    TChartSettings::ApplyDefaults(appProperty);
    if (!appProperty) return;
    Intf<IChartCurFluorProperty> property =
        Rtl::Supports<IChartCurFluorProperty>(FindChartProperty(appProperty, IChartCurFluorProperty::IID));
    if (!property) return;
    // Setting the default and then the selection leaves the two equal whatever the selection was
    // before. That equality is what lets the selection follow a later change of the default.
    SetDefaultSelectedChannels(property->GetChannels());
    SetSelectedChannels(property->GetChannels());
}

void TChartCurFluorSettings::SetAcqNumber(std::int32_t value) {
    if (value == FAcqNumber) return;
    const std::int32_t old = FAcqNumber;
    // The number must be stored before the redraw below, because the designer's DoDisplayDesign
    // reads it back through GetAcqNumber. The old one is kept only for the notice to the chart
    // bar.
    FAcqNumber = value;
    Intf<IDesignerLink> link = GetDesignerLink();
    Intf<IZDDesignedChart> chart = link ? link->GetChart() : nullptr;
    // Only the link the chart currently shows is redrawn. Settings without a link or chart, or
    // those of another link of the chart, just remember the number.
    if (!chart || chart->GetLinkIndex() != link->GetIndex()) return;
    if (Intf<IChartDesigner> designer = link->GetDesigner()) {
        // The redraw is limited to designers whose settings class is this one or a descendant,
        // since others have no use for an acquisition number.
        Rtl::TClass cls = designer->GetChartSettingsClass();
        if (cls && cls->InheritsFrom(TChartCurFluorSettings::StaticClass())) designer->DisplayDesign(link.get(), true);
    }
    if (Intf<IZDChartBar> bar = chart->GetActiveChartBar())
        if (Intf<ICurFluorChartBar> curBar = Rtl::Supports<ICurFluorChartBar>(bar)) curBar->AcqNumberChanged(old, value);
}

void TChartCurFluorSettings::SetSelectedChannels(const TChannelSet& value) {
    // An unchanged set raises no notice. This matters because the designer's ChartSettingsChanged
    // answers a notice from these settings with a redraw.
    if (value == FSelectedChannels) return;
    FSelectedChannels = value;
    Modified(AsEMRoot(), "", mtUpdate);
}

void TChartCurFluorSettings::SetDefaultSelectedChannels(const TChannelSet& value) {
    if (value == FDefaultSelectedChannels) return;
    // The comparison needs the old default, so it must come before the assignment below. With
    // default {1,2} and selection {1,2}, a new default {1,2,3} makes the selection {1,2,3}; a
    // selection of {1} stays {1}. When the selection follows, two notices are raised, one for each
    // set.
    if (FSelectedChannels == FDefaultSelectedChannels) SetSelectedChannels(value);
    FDefaultSelectedChannels = value;
    Modified(AsEMRoot(), "", mtUpdate);
}

void SetAcquisitionCount(IChartSettings* settings, std::int32_t count) {
    if (Intf<IChartCurFluorSettings> cur = settings ? Rtl::Supports<IChartCurFluorSettings>(Intf<Rtl::IInterface>(settings)) : nullptr)
        cur->SetAcquisitionCount(count);
}

// ---- Property

namespace {

// The names of the older channel elements, in the order of their numbers.
constexpr const char* LegacyChannelNames[] = {"creOne", "creF1",  "creF2",  "creF3",  "creF4",
                                              "creF5",  "creF6",  "creF7",  "creF8",  "creF9",
                                              "creF10", "creF11", "creF12", "creBackF1"};

// The number a stored item names: a decimal number, or an older element by its name; -1 for neither.
int StoredChannelNumber(const std::string& text) {
    // The prefix test is case-sensitive and decides how the text is read. Without the prefix the
    // whole text must be a decimal number: "7" gives 7, while empty text or "12x" counts as 0.
    // Numbers outside 0 .. 255, such as 300, give -1, so that a result can be used as a bit of
    // TChannelSet.
    if (text.compare(0, 3, "cre") != 0) {
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        const long value = end && *end == '\0' && !text.empty() ? n : 0;
        return value >= 0 && value <= 255 ? static_cast<int>(value) : -1;
    }
    // The position in the table is the channel number, so its order must not change: "creF3" gives
    // 3 and "creBackF1" gives 13. Case is ignored in this comparison.
    for (std::size_t i = 0; i < std::size(LegacyChannelNames); ++i)
        if (strcasecmp(text.c_str(), LegacyChannelNames[i]) == 0) return static_cast<int>(i);
    return -1;
}

} // namespace

void TChartCurFluorProperty::DoApplyDefaults(bool) {
    // The reset drops any earlier choice and leaves bit 0 clear, as active channels are numbered
    // from 1. No notice is raised here.
    FChannels.reset();
    for (std::size_t n = 1; n <= 13; ++n) FChannels.set(n);
}

void TChartCurFluorProperty::SetChannels(const TChannelSet& value) {
    if (value == FChannels) return;
    FChannels = value;
    Modified(AsEMRoot(), "Channel", mtUpdate);
}

void TChartCurFluorProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    if (auto* src = dynamic_cast<TChartCurFluorProperty*>(source)) {
        FChannels = src->FChannels;
        // The notice is raised even when the channels were already the same, and with an empty
        // property name where SetChannels gives "Channel".
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TChartCurFluorProperty::Equals(BaseRuntime::IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = other ? dynamic_cast<TChartCurFluorProperty*>(other->GetAsObject()) : nullptr;
    return !o || o->FChannels == FChannels;
}

void TChartCurFluorProperty::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    // The list's start takes the number of items, so they are counted before any is written. Both
    // loops must keep the same bound and test, because LoadFromStream reads exactly as many items
    // as the count says. The defaults, for example, are written as a count of 13 and the items "1"
    // to "13"; channels from 14 on are not stored.
    std::int32_t count = 0;
    for (std::size_t n = 0; n < StoredChannels; ++n)
        if (FChannels.test(n)) ++count;
    writer->WriteStartList(count, "Channel");
    for (std::size_t n = 0; n < StoredChannels; ++n)
        if (FChannels.test(n)) writer->WriteListItem(std::to_string(n), "");
    writer->WriteEndList();
}

void TChartCurFluorProperty::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                            std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    // The stored list replaces the present set rather than adding to it. The base's part is read
    // first, in the order SaveToStream wrote it.
    FChannels.reset();
    const std::int32_t count = reader->ReadStartList("Channel");
    for (std::int32_t i = 0; i < count; ++i) {
        // An older element name the list does not know is skipped.
        const int n = StoredChannelNumber(reader->ReadListItem());
        // The item has been read by now even when it is skipped, which keeps the reader in step
        // with the count. A -1 must not get through: cast to an unsigned index it would lie far
        // outside the set, and the bitset would throw.
        if (n >= 0) FChannels.set(static_cast<std::size_t>(n));
    }
    reader->ReadEndList();
}

namespace {

// Ties the chart property's registration to the lifetime of one static object: registered when the
// program initialises its statics, unregistered when they are destroyed.
struct TCurFluorRegistration {
    TCurFluorRegistration() {
        ChartRegistry()->RegisterChartProperty(CurFluorChartName, &TChartCurFluorProperty::StaticClass(),
                                               IChartCurFluorProperty::IID);
    }
    ~TCurFluorRegistration() { ChartRegistry()->UnregisterChartProperty(CurFluorChartName); }
};
// Objects in one source file are constructed in order and destroyed in reverse, so the class is
// registered before the chart property that refers to it, and the property is withdrawn first.
const Rtl::TClassRegistrar CurFluorClassRegistration(TChartCurFluorProperty::StaticClass());
const TCurFluorRegistration CurFluorRegistration;

} // namespace

} // namespace DeviceViews

// ---- Bar designer

namespace DeviceViews {

using namespace BaseModel;
using namespace BaseViews;
using Rtl::Intf;

namespace {
// Fills only the first "%s" and returns a format without one unchanged. Nested calls fill several
// places from left to right, as AssertStoreAssigned does with the designer's name and then its
// owner's.
std::string Replace1(std::string format, const std::string& value) {
    const std::size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, value);
    return format;
}
} // namespace

TZDCurFluorDesigner::TZDCurFluorDesigner(Rtl::TComponent* owner) : TChartBaseBarDesigner(owner) {
    SetChartBarClass("TCurFluorChartBar");
}

void TZDCurFluorDesigner::BeforeDestruction() {
    // Going through the setter removes the modification handler from the list, which may outlive
    // this designer and would otherwise keep a handler bound to a destroyed object. It also clears
    // the detection format, so it runs before the base's own teardown.
    SetPrograms(nullptr);
    FStore = nullptr;
    FSamples = nullptr;
    TChartBaseBarDesigner::BeforeDestruction();
}

void TZDCurFluorDesigner::SetActive(bool value) {
    // Leaving early on an unchanged value keeps the handler from being subscribed or unsubscribed
    // twice.
    if (value == GetActive()) return;
    TChartBaseBarDesigner::SetActive(value);
    // The state is asked for again after the base's setter, so the subscription follows what the
    // base has made of the value.
    FollowRuns(GetActive(), BaseRuntime::TArticleHandler::Bind<&TZDCurFluorDesigner::ArticleHandler>(this));
}

void TZDCurFluorDesigner::ArticleHandler(BaseRuntime::IPubArticle* article) { HandleRunArticle(this, article); }

Rtl::TClass TZDCurFluorDesigner::GetChartEditorClass() { return ChartRegistry()->GetChartEditorClass(CurFluorChartName); }

std::int32_t TZDCurFluorDesigner::MaxAcquisitionCount() {
    Intf<IAcquisitionStore> store = FStore ? Rtl::Supports<IAcquisitionStore>(FStore) : nullptr;
    // -1 stands for an unknown count: no store, or a store that does not offer IAcquisitionStore.
    return store ? store->CalcMaxAcquisitionCount() : -1;
}

void TZDCurFluorDesigner::SetAcquisitionStore(IBaseAcquisitionStore* store) {
    if (store == FStore.get()) return;
    FStore = Intf<IBaseAcquisitionStore>(store);
    // The count is computed from FStore, so the new store has to be in place first. When the store
    // is taken away, the active links' settings receive -1.
    const std::int32_t count = MaxAcquisitionCount();
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i)
        DeviceViews::SetAcquisitionCount(links->GetLink(i)->GetSettings().get(), count);
    // Without a store there is nothing to draw (a display would fail its assertion): the bars of the last store
    // stay until the next one comes.
    if (FStore) DisplayAllDesigns();
}

void TZDCurFluorDesigner::SetPrograms(IBaseRunProgramList* list) {
    if (list == FPrograms.get()) return;
    // The same binding serves for removal and for adding, so the handler taken off the old list is
    // the one that was put on it.
    const auto handler = TModificationEvent::Bind<&TZDCurFluorDesigner::handleProgramChanges>(this);
    if (FPrograms)
        if (Intf<IEMRoot> old = Rtl::Supports<IEMRoot>(FPrograms)) old->RemoveModifiedHandler(handler);
    FPrograms = Intf<IBaseRunProgramList>(list);
    if (FPrograms) {
        Intf<DeviceModel::intZDInstrument::IEMRunProgramList> formats = Rtl::Supports<DeviceModel::intZDInstrument::IEMRunProgramList>(FPrograms);
        Intf<IDetectionFormatList> list2 = formats ? formats->GetDetectionFormats() : nullptr;
        // The detection format comes from the programs. A list that offers no formats clears it,
        // just as a null list does.
        SetDetectionFormat(list2 ? list2->GetDefaultFormat().get() : nullptr);
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FPrograms)) root->AddModifiedHandler(handler);
    } else {
        SetDetectionFormat(nullptr);
    }
}

void TZDCurFluorDesigner::handleProgramChanges(Rtl::TObject*, IEMRoot*, const std::string& propertyName,
                                               TModificationType) {
    // Other changes of the programs do not alter the number of channel rows, which is all this
    // handler keeps up to date.
    if (propertyName != "ChannelCount" || !FPrograms) return;
    Intf<DeviceModel::intZDInstrument::IEMRunProgramList> formats = Rtl::Supports<DeviceModel::intZDInstrument::IEMRunProgramList>(FPrograms);
    const std::int32_t channels = formats ? formats->GetChannelCount() : 0;
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i)
        if (Intf<IChartSettings> settings = links->GetLink(i)->GetSettings()) settings->SetZSelectionListSize(channels);
}

void TZDCurFluorDesigner::SetSamples(ISampleList* list) {
    if (list == FSamples.get()) return;
    FSamples = Intf<ISampleList>(list);
    // A null list is only stored. A new list sets all designs up again, because SetupDesign sizes
    // the sample selection and stops early while there are no samples.
    if (FSamples) SetupDesigns();
}

std::int32_t TZDCurFluorDesigner::GetSampleCount() {
    Intf<IEMList> list = FSamples ? Rtl::Supports<IEMList>(FSamples) : nullptr;
    return list ? list->GetCount() : 0;
}

std::string TZDCurFluorDesigner::GetSampleTitle(std::int32_t index) {
    Intf<IEMSample> sample = FSamples ? FSamples->GetSampleItems(index) : nullptr;
    Intf<IEMNamedObject> named = sample ? Rtl::Supports<IEMNamedObject>(sample) : nullptr;
    return named ? named->GetName() : std::string();
}

void TZDCurFluorDesigner::ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                                               const std::string& propertyName, TModificationType type) {
    TChartBaseBarDesigner::ChartSettingsChanged(chart, settings, changed, propertyName, type);
    // Only a change of the current-fluorescence settings object itself causes the redraw here.
    // Channel changes arrive this way, while SetAcqNumber sends no notice and redraws by itself.
    if (chart && changed && Rtl::Supports<IChartCurFluorSettings>(Intf<Rtl::IInterface>(changed)))
        if (Intf<IDesignerLink> link = chart->GetActiveLink()) DoDisplayDesign(link.get());
}

void TZDCurFluorDesigner::DoSelectedChanged(IDesignerLink* link, TZDSelDimension dimension, std::int32_t index,
                                            bool selected) {
    TChartBaseBarDesigner::DoSelectedChanged(link, dimension, index, selected);
    // The X dimension holds the samples. A deselected sample gets no bar at all, so a change of
    // that selection needs the series built again.
    if (link && link->GetChart() && (dimension == sdAll || dimension == sdX)) DisplayDesign(link, false);
}

void TZDCurFluorDesigner::SetupDesign(IDesignerLink* link) {
    if (!link) throw EZDChart("aDesign not assigned in TZDCurFluorDesigner.SetupDesign", 8062, BaseRuntime::NelkoES_Warning);
    Intf<IChartSettings> settings = link->GetSettings();
    if (!settings) throw EZDChart("aDesign.Settings not assigned in TZDCurFluorDesigner.SetupDesign", 8063, BaseRuntime::NelkoES_Warning);
    // Without samples the sizes, titles and axes are left alone; SetSamples runs the set-up again
    // once a list is there.
    if (!FSamples) return;
    Intf<IChartCurFluorSettings> cur = Rtl::Supports<IChartCurFluorSettings>(settings);
    Intf<IChannelList> channels = Rtl::Supports<IChannelList>(GetDetectionFormat());
    const std::int32_t active = channels ? channels->GetActiveCount() : 0;
    if (cur) {
        TChannelSet selected = cur->GetSelectedChannels();
        // The Z size still holds the number of channels from the last set-up or program change, so
        // this must run before SetZSelectionListSize below. Channels that have been added become
        // selected and those that are gone are cleared: from 4 to 6, channels 5 and 6 are set;
        // from 6 to 4, they are reset. The user's choice among the remaining channels is kept.
        const std::int32_t z = settings->GetZSelectionListSize();
        for (std::int32_t n = z + 1; n <= active && n <= 255; ++n) selected.set(static_cast<std::size_t>(n));
        for (std::int32_t n = active + 1; n <= z && n <= 255; ++n) selected.reset(static_cast<std::size_t>(n));
        cur->SetSelectedChannels(selected);
    }
    settings->SetXSelectionListSize(GetSampleCount());
    settings->SetZSelectionListSize(active);
    TChartBaseBarDesigner::SetupDesign(link);
    DeviceViews::SetAcquisitionCount(settings.get(), MaxAcquisitionCount());
    ChartKit::TCustomChart* chart = ChartOf(link);
    if (!chart) return;
    chart->Title.Text = GetDisplayName().empty() ? "Current Fluorescence" : GetDisplayName();
    chart->View3D = true;
    chart->LeftAxis().Title.Text = "Fluorescence";
    chart->BottomAxis().GridPen.Visible = false;
    chart->BottomAxis().Title.Text = "Samples";
    ChartKit::TChartAxis& depth = chart->DepthAxis();
    depth.Visible = true;
    depth.GridPen.Visible = false;
    depth.LabelsAngle = 90;
    Intf<IZDDesignedChart> designed = link->GetChart();
    // The user's default channels are applied only outside design mode and only for the link the
    // chart shows. They go in as the default, so a selection the user has changed from the old
    // default is not overwritten.
    if (designed && !IsDesigning() && link->GetIndex() == designed->GetLinkIndex()) {
        Intf<IChartCurFluorProperty> property =
            Rtl::Supports<IChartCurFluorProperty>(FindChartProperty(designed->GetAppProperty().get(), IChartCurFluorProperty::IID));
        Intf<IDesignerLink> activeLink = designed->GetActiveLink();
        Intf<IChartCurFluorSettings> activeSettings =
            activeLink ? Rtl::Supports<IChartCurFluorSettings>(activeLink->GetSettings()) : nullptr;
        if (property && activeSettings) activeSettings->SetDefaultSelectedChannels(property->GetChannels());
    }
}

void AssertStoreAssigned(Rtl::TComponent* designer, bool assigned) {
    if (assigned) return;
    const std::string owner = designer->Owner() ? designer->Owner()->Name() : std::string();
    throw Rtl::EAssertionFailed(Replace1(Replace1("Designer %s's owner (%s) has not been updated to use the new "
                                                  "acquisition store. It must assign a store to this designer!",
                                                  designer->Name()),
                                         owner));
}

void TZDCurFluorDesigner::DoDisplayDesign(IDesignerLink* link) {
    // Checked before the base does anything, so a missing store leaves the chart as it was.
    AssertStoreAssigned(this, FStore != nullptr);
    TChartBaseBarDesigner::DoDisplayDesign(link);
    Intf<IChartCurFluorSettings> cur = link ? Rtl::Supports<IChartCurFluorSettings>(link->GetSettings()) : nullptr;
    // A negative acquisition number means that none is chosen: no series is made here, and neither
    // samples nor a detection format are required.
    if (!cur || cur->GetAcqNumber() < 0) return;
    if (!FSamples) throw EZDChart("Samples property = nil in TZDCurFluorDesigner.DoDisplayDesign!", 8060, BaseRuntime::NelkoES_Warning);
    Intf<IChannelList> channels = Rtl::Supports<IChannelList>(GetDetectionFormat());
    if (!channels) throw EZDChart("DetectionFormat has not been initialized for TZDCurFluorDesigner!", 8061, BaseRuntime::NelkoES_Warning);
    TFloatCube fluor, temp;
    TAcqTimeCube time;
    // Only fluorescence is requested; the temperature and time cubes are there because the call
    // takes them. The fluorescence cube is indexed by sample, then acquisition, then channel.
    FStore->CreateAcquisitionCubes(-1, TAcqCubeSet{aqtFluor}, fluor, temp, time);
    ChartKit::TCustomChart* chart = ChartOf(link);
    Intf<ISelectionList> selections = link->GetSelections();
    const TChannelSet selected = cur->GetSelectedChannels();
    const std::int32_t samples = GetSampleCount();
    // The series are created from the last active channel down to the first, so their order in the
    // chart is the reverse of the channel numbers.
    for (std::int32_t c = channels->GetActiveCount() - 1; c >= 0; --c) {
        Intf<IChannel> channel = channels->GetActiveItems(c);
        ChartKit::TChartSeries* series = CreateSeries(link, ChartKit::skBar, true, channel ? channel->GetWaveLengthsDescription() : "");
        try {
            series->Pen.Width = 1;
            series->Pen.Style = ChartKit::psSolid;
            series->MultiBar = ChartKit::TChartSeries::mbNone;
            series->Marks.ShowValues = true;
            series->Marks.Visible = false;
            series->Dark3D = false;
            for (std::int32_t r = 0; r < samples; ++r) {
                // Without a selection list every sample is drawn.
                if (selections && !selections->GetXItemSelected(r)) continue;
                DisplayFluorescence(chart, series, r, c, cur->GetAcqNumber(), fluor);
            }
            // c counts from 0 but the channel set from 1, so c = 0 tests bit 1. The bound keeps
            // the test within the set's 256 bits. A channel that is not selected still gets its
            // filled series, only hidden.
            series->Visible = c + 1 <= 255 && selected.test(static_cast<std::size_t>(c + 1));
        } catch (...) {
            // EndUpdate is called on this path too, so that an exception while filling does not
            // leave the series in its update state.
            series->EndUpdate();
            throw;
        }
        series->EndUpdate();
    }
}

void TZDCurFluorDesigner::DisplayFluorescence(ChartKit::TCustomChart*, ChartKit::TChartSeries* series, std::int32_t r,
                                              std::int32_t c, std::int32_t a, const TFloatCube& cube) {
    // A sample the cube does not reach gets no bar, whereas a missing acquisition or channel
    // within a known sample is drawn with the value 0.
    if (r < 0 || static_cast<std::size_t>(r) >= cube.size()) return;
    if (a < 0) throw EZDChart("Invalid acquisition number: " + std::to_string(a), 8059, BaseRuntime::NelkoES_Warning);
    const auto& matrix = cube[static_cast<std::size_t>(r)];
    double value = 0;
    if (static_cast<std::size_t>(a) < matrix.size() && c >= 0 &&
        static_cast<std::size_t>(c) < matrix[static_cast<std::size_t>(a)].size())
        value = matrix[static_cast<std::size_t>(a)][static_cast<std::size_t>(c)];
    Intf<ISampleDecorationAware> decorators = GetSampleDecorators();
    const ChartKit::TColor colour = decorators ? decorators->GetSampleColor(r) : ChartKit::TChartSeries::clDefaultColor;
    // A series filled from empty in rising r never has more than r bars when sample r comes, so
    // bars are then added. Replacing applies to a series that is already filled, and it changes
    // the value only, not the label or colour.
    if (series->Count() > r) {
        series->SetYValue(r, value);
        return;
    }
    // The X position is the next free place, while the label carries the sample's own number. With
    // only samples 0 and 2 selected, the bars stand at 1 and 2 and their labels begin with "1: "
    // and "3: ".
    series->Add(series->Count() + 1, value, std::to_string(r + 1) + ": " + GetSampleTitle(r) + " (" + series->Title + ")",
                colour);
}

} // namespace DeviceViews
