// The pairing editor of the relative quantification pane: the pairing list, the target and reference plates
// and pairable tables, and the working list of the selected pairing.

#include "analysis/relquant/panes/fRelQuantAnalysisPane.h"

#include "app/basepanes/fListButtonFrame.h"
#include "app/basepanes/fPropEditors.h"
#include "app/basepanes/fSingleChannelSelectionToolbar.h"
#include "model/samples/impZDSample.h"
#include "platform/rtl/SysUtils.h"
#include "model/uZDutils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/samples/fPropertyEditor.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <cmath>
#include <cstdlib>

namespace RelQuantPanes {

using namespace RelQuantModel;
using Rtl::Intf;

namespace {

// The band is an index into the table's Bands, so 0 puts the column under the samples and 1 under
// the second band.
UiKit::TTreeListColumn PairColumn(const char* name, const char* caption, int band) {
    UiKit::TTreeListColumn column;
    column.Name = name;
    column.Caption = caption;
    column.Width = 70;
    column.Band = band;
    column.ReadOnly = true;
    return column;
}

// Counting, clearing and deleting go through the general list interface, which the typed model
// lists are asked for here. Null, or an object without that interface, gives null.
Intf<BaseStore::IEMList> ListOf(Rtl::IInterface* object) {
    return object ? Rtl::Supports<BaseStore::IEMList>(object) : nullptr;
}

// Counts a missing list as empty, so a loop bounded by this needs no null test of its own.
int CountOf(Rtl::IInterface* object) {
    Intf<BaseStore::IEMList> list = ListOf(object);
    return list ? list->GetCount() : 0;
}

} // namespace

// Builds the tool buttons, the pairing list and the two sides, and then the brokers, which need
// the tables made just before them. The actions and PairingTabSheet must already exist. Only the
// host panels of the plates are made here; the plates themselves come from CreateContainer.
void TRelQuantAnalysisPane::BuildPairingTab() {
    pnlPairingTools = Rtl::New<UiKit::TPanel>(this);
    pnlPairingTools->SetName("pnlPairingTools");
    pnlPairingTools->SetParent(PairingTabSheet);
    pnlPairingTools->SetAlign(UiKit::alBottom);
    pnlPairingTools->SetHeight(44);
    const auto button = [this](const char* name, UiKit::TAction* action, int left) {
        auto* b = Rtl::New<ViewKit::TCUIActionButton>(this);
        b->SetName(name);
        b->SetParent(pnlPairingTools);
        b->SetBounds(left, 4, 110, 36);
        b->SetAction(action);
        return b;
    };
    btnAutoPair = button("btnAutoPair", actAutoPair, 4);
    btnClearPairs = button("btnClearPairs", actClearPairs, 118);
    btnMultFactor = button("btnMultFactor", actMultFactor, 232);
    btnCorrFactor = button("btnCorrFactor", actCorrFactor, 346);
    btnApplyPairing = button("btnApplyPairing", actApplyPairing, 600);
    btnCancelPairing = button("btnCancelPairing", actCancelPairing, 714);

    PairFrame = Rtl::New<BasePanes::TListButtonFrame>(this);
    PairFrame->SetName("PairFrame");
    PairFrame->SetParent(PairingTabSheet);
    PairFrame->SetAlign(UiKit::alLeft);
    PairFrame->SetWidth(260);
    PairFrame->SetCaption("Pairs");
    PairFrame->btnCopy->SetVisible(false);
    PairingObjectSource = Rtl::New<TRelQuantRowSource>(this);
    PairingObjectSource->SetName("PairingObjectSource");
    // The names fix the indexes that both callbacks use: 0 is the name, 1 the multiplication
    // factor and 2 the correction factor. Any index other than 0 and 1 is taken as the correction
    // factor, so a further column needs a branch of its own in both callbacks.
    PairingObjectSource->Setup(
        "Pairing", {"Name", "MultiplicationFactor", "CorrectionFactor"},
        [](BaseStore::IEMRoot* item, int index) {
            Intf<IRelQuantPairing> p = Rtl::Supports<IRelQuantPairing>(Intf<BaseStore::IEMRoot>(item));
            if (!p) return Rtl::Variant::Null();
            if (index == 0) return Rtl::Variant(Rtl::As<BaseStore::IEMNamedObject>(p)->GetName());
            return Rtl::Variant(index == 1 ? p->GetMultiplicationFactor() : p->GetCorrectionFactor());
        },
        [](BaseStore::IEMRoot* item, int index, const Rtl::Variant& value) {
            Intf<IRelQuantPairing> p = Rtl::Supports<IRelQuantPairing>(Intf<BaseStore::IEMRoot>(item));
            // The name cannot be changed through this table: a write to column 0 is dropped
            // without an error.
            if (!p || index == 0) return;
            const std::string text = Rtl::Trim(value.AsString());
            // strtod reports where it stopped, so 1.5x is refused because the end rests on the x,
            // while nan and inf are parsed but fail the finite test. Empty text needs its own
            // test, since strtod returns 0 for it with the end at the terminator, and it would
            // pass as a factor of 0. A typed 0 is accepted.
            char* end = nullptr;
            const double factor = std::strtod(text.c_str(), &end);
            // Factors are finite and never negative.
            if (text.empty() || *end != '\0' || !std::isfinite(factor) || factor < 0)
                throw Rtl::EConvertError("'" + value.AsString() + "' is not a valid factor");
            // Reached only when every test has passed, so refused text leaves the pairing's
            // factors as they were.
            if (index == 1) p->SetMultiplicationFactor(factor);
            else p->SetCorrectionFactor(factor);
        });
    PairFrame->SetObjectSource(PairingObjectSource);
    PairFrame->tlItems->Column(PairFrame->AddColumn("Name", "tlcName")).Caption = "Name";
    // The factors are shown in the ratio format, zero included.
    PairFrame->tlItems->OnCustomDrawCell = [this](int, int column, UiKit::TCellStyle& style) {
        // Both indexes start at -1, so until they are set no cell is reformatted.
        if (column != MultFactorColumn && column != CorrFactorColumn) return;
        char* end = nullptr;
        const double value = std::strtod(style.Text.c_str(), &end);
        // An end equal to the start means that no number was read, and such text is drawn
        // unchanged.
        if (!style.Text.empty() && end != style.Text.c_str())
            style.Text = BaseModel::uZDutils::ztFormatFloat(value, BaseModel::zdfRqRatio);
    };

    pnlSelectors = Rtl::New<UiKit::TPanel>(this);
    pnlSelectors->SetName("pnlSelectors");
    pnlSelectors->SetParent(PairingTabSheet);
    pnlSelectors->SetAlign(UiKit::alClient);
    pnlTargetSide = Rtl::New<UiKit::TPanel>(this);
    pnlTargetSide->SetName("pnlTargetSide");
    pnlTargetSide->SetParent(pnlSelectors);
    pnlTargetSide->SetAlign(UiKit::alTop);
    pnlTargetSide->SetHeight(240);
    splSelectors = Rtl::New<UiKit::TSplitter>(this);
    splSelectors->SetName("splSelectors");
    splSelectors->SetParent(pnlSelectors);
    splSelectors->SetAlign(UiKit::alTop);
    splSelectors->SetHeight(5);
    // Takes the height that the target side and the splitter leave, so moving the splitter trades
    // height between the two sides.
    auto* referenceSide = Rtl::New<UiKit::TPanel>(this);
    referenceSide->SetName("pnlReferenceSide");
    referenceSide->SetParent(pnlSelectors);
    referenceSide->SetAlign(UiKit::alClient);

    std::vector<UiKit::TPanel*> tables;
    // Builds one side, so that target and reference share a layout and differ in names and label.
    // The bar, the plate's host panel and the table come back through the reference parameters
    // into the pane's members. The prefix becomes part of the column names, and the brokers below
    // must be given the same one.
    const auto side = [this, &tables](UiKit::TPanel* host, const char* barName, const char* label, const char* containerHost,
                             const char* tableName, const char* secondBand,
                             BasePanes::TSingleChannelSelectionToolbar*& bar, UiKit::TPanel*& containerPanel,
                             UiKit::TTreeList*& table, const char* prefix) {
        // The side's label before its channel bar.
        auto* top = Rtl::New<UiKit::TPanel>(this);
        top->SetName(std::string("pnl") + prefix + "Channel");
        top->SetParent(host);
        top->SetAlign(UiKit::alTop);
        top->SetHeight(28);
        auto* caption = Rtl::New<UiKit::TLabel>(this);
        caption->SetName(std::string("lbl") + prefix + "s");
        caption->SetParent(top);
        caption->SetBounds(6, 6, 80, 18);
        caption->SetCaption(label);
        bar = Rtl::New<BasePanes::TSingleChannelSelectionToolbar>(this);
        bar->SetName(barName);
        bar->SetParent(top);
        bar->SetBounds(90, 0, 200, 28);
        bar->SetCaption(label);
        auto* tablePanel = Rtl::New<UiKit::TPanel>(this);
        tablePanel->SetName(std::string("pnl") + prefix + "Table");
        tablePanel->SetParent(host);
        tablePanel->SetAlign(UiKit::alRight);
        tablePanel->SetWidth(360);
        auto* split = Rtl::New<UiKit::TSplitter>(this);
        split->SetName(std::string("spl") + prefix + "Table");
        split->SetParent(host);
        split->SetAlign(UiKit::alRight);
        split->SetWidth(5);
        // Starts the splitter its own width of 5 to the left of the table panel, between the table
        // and the plate's host.
        split->SetLeft(tablePanel->Left() - 5);
        tables.push_back(tablePanel);
        // Both tables keep one width.
        split->OnMoved = [this, tablePanel](Rtl::TObject*) {
            // Reads the member and not the local list of panels, because this handler runs after
            // the function has returned and its locals are gone.
            for (UiKit::TPanel* other : SidesTables)
                if (other != tablePanel) other->SetWidth(tablePanel->Width());
        };
        containerPanel = Rtl::New<UiKit::TPanel>(this);
        containerPanel->SetName(containerHost);
        containerPanel->SetParent(host);
        containerPanel->SetAlign(UiKit::alClient);
        table = Rtl::New<ViewKit::TZtCUIDxTreeList>(this);
        table->SetName(tableName);
        table->SetParent(tablePanel);
        table->SetAlign(UiKit::alClient);
        table->ReadOnly = true;
        table->Bands = {"Samples", secondBand};
        const std::string p = prefix;
        // Two columns carry the caption Name, one for the sample and one for the target. The
        // suffix keeps their internal names apart, as in tlcTargetName and tlcTargetTargetName.
        for (auto [suffix, caption, band] : {std::tuple{"Pos", "Pos", 0}, std::tuple{"Name", "Name", 0},
                                             std::tuple{"SampleType", "Type", 0}, std::tuple{"TargetName", "Name", 1},
                                             std::tuple{"Channel", "Channel", 1}}) {
            const std::string name = "tlc" + p + suffix;
            table->AddColumn(PairColumn(name.c_str(), caption, band));
        }
    };
    side(pnlTargetSide, "cstTargets", "Targets", "pnlTargetContainerHost", "tlPairTargetSamples", "Target", cstTargets,
         pnlTargetContainerHost, tlPairTargetSamples, "Target");
    side(referenceSide, "cstReferences", "References", "pnlReferenceContainerHost", "tlPairReferenceSamples", "Target",
         cstReferences, pnlReferenceContainerHost, tlPairReferenceSamples, "Reference");
    // Set once both sides are built, so either splitter finds both panels when it moves.
    SidesTables = tables;

    // Connects a table to its rows. Each entry pairs a column name with a property of the source,
    // as in tlcTargetPos=PosAsStr, so the prefix has to match the one the table's columns were
    // built with. The new source is stored in the pane's member through the reference parameter.
    const auto broker = [this](const char* name, const char* sourceName, const char* prefix, UiKit::TTreeList* table,
                               TRelQuantRowSource*& source) {
        source = NewSampleInfoSource(this, sourceName);
        auto* b = Rtl::New<TRelQuantTableBroker>(this);
        b->SetName(name);
        const std::string p = std::string("tlc") + prefix;
        b->Columns = {p + "Pos=PosAsStr", p + "Name=Name", p + "SampleType=SampleType", p + "TargetName=TargetName",
                      p + "Channel=ChannelRatio"};
        b->SetObjectSource(source);
        b->RebuildColumnMap();
        b->SetTreeList(table);
        return b;
    };
    PairTargetSamplesTableBroker = broker("PairTargetSamplesTableBroker", "PairTargetSamplesObjectSource", "Target",
                                          tlPairTargetSamples, PairTargetSamplesObjectSource);
    PairReferenceSamplesTableBroker = broker("PairReferenceSamplesTableBroker", "PairReferenceSamplesObjectSource",
                                             "Reference", tlPairReferenceSamples, PairReferenceSamplesObjectSource);
    // Connected after the brokers have been attached, so selection changes during the setup do not
    // reach PairableRowSelected.
    tlPairTargetSamples->OnSelectionChanged = [this](int row, bool selected) { PairableRowSelected(dtTarget, row, selected); };
    tlPairReferenceSamples->OnSelectionChanged = [this](int row, bool selected) {
        PairableRowSelected(dtReference, row, selected);
    };
}

// Prefers the pane's own experiment data and falls back to that of the analysis. Any link from the
// data to the programs may be missing, and a gap gives null, not an error.
Intf<BaseModel::IDetectionFormat> TRelQuantAnalysisPane::ExpDetectionFormat() {
    Intf<BaseModel::IExperimentDataSource> data = GetExpData();
    if (!data && FAnalysis) data = FAnalysis->GetExpData();
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    return programs ? programs->GetDetectionFormat() : nullptr;
}

// The channel list is the detection format itself seen through another interface; without a
// format, or without that interface, the result is null.
Intf<BaseModel::IChannelList> TRelQuantAnalysisPane::ExpChannels() {
    Intf<BaseModel::IDetectionFormat> format = ExpDetectionFormat();
    return format ? Rtl::Supports<BaseModel::IChannelList>(format) : nullptr;
}

// Gives 0 without an analysis or a pairing list, so a row found to be below this count also proves
// that both exist.
int TRelQuantAnalysisPane::PairingCount() {
    Intf<IRelQuantPairingList> pairings = FAnalysis ? FAnalysis->GetPairings() : nullptr;
    return pairings ? pairings->GetCount() : 0;
}

// Checked before an index is used to fetch a data entry. With three entries, 0 to 2 pass, while -1
// and 3 fail.
bool TRelQuantAnalysisPane::IsDataIndex(int index) {
    // Every index of the data list is a data index (no bound at 256).
    return FAnalysis && index >= 0 && index < CountOf(FAnalysis->GetData().get());
}

// Null while the side's plate has not been created, so callers test the result.
BaseViews::TSampleContainer* TRelQuantAnalysisPane::Container(TRelQuantDataType side) {
    return side == dtTarget ? TargetContainer : ReferenceContainer;
}

UiKit::TTreeList* TRelQuantAnalysisPane::PairableTable(TRelQuantDataType side) {
    return side == dtTarget ? tlPairTargetSamples : tlPairReferenceSamples;
}

TRelQuantRowSource* TRelQuantAnalysisPane::PairableSource(TRelQuantDataType side) {
    return side == dtTarget ? PairTargetSamplesObjectSource : PairReferenceSamplesObjectSource;
}

// Creates the side's plate on the first call and returns the same one afterwards, so its handlers
// are connected once. The local container is a reference to the pane's member, so assigning it
// also stores the plate.
BaseViews::TSampleContainer* TRelQuantAnalysisPane::CreateContainer(TRelQuantDataType side) {
    BaseViews::TSampleContainer*& container = side == dtTarget ? TargetContainer : ReferenceContainer;
    if (container) return container;
    // The experiment's family names its plate; without one the plain plate of the base panes serves.
    Rtl::TClass cls = nullptr;
    Intf<BaseModel::IExperimentDataSource> data = GetExpData();
    if (!data && FAnalysis) data = FAnalysis->GetExpData();
    if (Intf<BaseStore::IEMRoot> root = data ? Rtl::Supports<BaseStore::IEMRoot>(data) : nullptr)
        if (Intf<BaseStore::IExpModelExtension> extension = root->GetModelExtension())
            cls = extension->GetSampleContainerClass();
    // The static_cast below is valid only for a descendant of TSampleContainer, so a class that is
    // not one is replaced just like a missing one.
    if (!cls || !cls->InheritsFrom(BaseViews::TSampleContainer::StaticClass()))
        cls = &BasePanes::TMTPSampleContainer::StaticClass();
    container = static_cast<BaseViews::TSampleContainer*>(cls->Create());
    // The plate was created through a class reference and without an owner, so it is added to the
    // pane's components here.
    InsertComponent(container);
    container->SetName(side == dtTarget ? "TargetSamples" : "ReferenceSamples");
    container->SetParent(side == dtTarget ? pnlTargetContainerHost : pnlReferenceContainerHost);
    container->SetAlign(UiKit::alClient);
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    if (programs) container->SetContainer(programs->GetContainer().get());
    container->SetActiveSamples((side == dtTarget ? TargetPairable : ReferencePairable).get());
    const TRelQuantDataType s = side;
    // The plate offers a color for each position, and that color stands when ContainerColor finds
    // no sample type that decides otherwise.
    container->OnNeedPositionColor = [this, s](Rtl::TObject*, int position, std::uint32_t& color) {
        color = ContainerColor(s, position, color);
    };
    container->OnSampleSelectedChanged = [this, s](Rtl::TObject*, int position, bool selected) {
        ContainerSampleSelected(s, position, selected);
    };
    // This passes on the edit state of this moment; a later change has to be given to the plate
    // separately.
    container->SetReadOnly(!GetEditAnalysis());
    return container;
}

// The channel is stored first because ChannelChanged reads it from the member. There is no test
// for an unchanged channel, so setting the same one again reloads the side.
void TRelQuantAnalysisPane::SetChannel(TRelQuantDataType side, int channel) {
    (side == dtTarget ? FTargetChannel : FReferenceChannel) = channel;
    ChannelChanged(side);
}

// Rebuilds a side for its channel: first the samples that may be paired, then the plate's samples
// from the pairing in the list's current row. Without a valid row the plate's list ends up empty.
// The working list is not touched, so entries made in other channels stay in it.
void TRelQuantAnalysisPane::ChannelChanged(TRelQuantDataType side) {
    if (!FAnalysis) return;
    Intf<BaseModel::ISampleList> pairable = side == dtTarget ? TargetPairable : ReferencePairable;
    Rtl::As<BaseStore::IEMList>(pairable)->Clear(true, false);
    FAnalysis->GetPairableSamples(side, side == dtTarget ? FTargetChannel : FReferenceChannel, pairable.get());
    Intf<IRelQuantPairing> pairing;
    // The current row is asked for only when the pairing list has a broker with a source;
    // otherwise the side is refreshed as if no pairing were selected.
    if (PairFrame->Broker && PairFrame->Broker->ObjectSource()) {
        const int row = PairFrame->CurrentRow();
        if (row >= 0 && row < PairingCount()) pairing = FAnalysis->GetPairings()->GetPairing(row);
    }
    RefreshContainerList(side, pairing.get());
}

// Expands the entries of a pairing's list into samples. An entry stores just a base position, and
// its data entry supplies the replicate positions: base 3 with replicates 3, 4 and 5 adds up to
// three samples. Samples are appended, so the caller clears the list first.
void TRelQuantAnalysisPane::CollectSamples(IPairingSampleInfoList* list, int channel, BaseModel::ISampleList* into) {
    if (!FAnalysis || !list || CountOf(FAnalysis->GetData().get()) == 0) return;
    Intf<BaseModel::ISampleSubset> subset = SubsetAnalysis() ? SubsetAnalysis()->GetSubset() : nullptr;
    Intf<BaseModel::ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    Intf<BaseStore::IEMList> target = ListOf(into);
    for (int i = 0; i < CountOf(list); ++i) {
        Intf<IPairingSampleInfo> info = list->GetPairingSampleInfo(i);
        // The plate shows one channel at a time, so entries of other channels are passed over. The
        // index is checked here because the next statement fetches the data entry with it.
        if (info->GetChannelIndex() != channel || !IsDataIndex(info->GetDataIndex())) continue;
        Intf<BaseRuntime::IIntegerList> positions =
            FAnalysis->GetData()->GetData(info->GetDataIndex())->GetReplicatePositions(info->GetBasePosition(), true);
        // A position for which the subset has no sample adds nothing, and neither does any
        // position when there is no subset.
        for (int k = 0; positions && k < positions->GetCount(); ++k)
            if (Intf<BaseModel::IEMSample> sample = samples ? samples->GetByPosition(positions->GetItems(k)) : nullptr)
                target->Add(Rtl::As<BaseStore::IEMRoot>(sample).get(), true);
    }
}

// Refills a side's plate list from the pairing's own lists, calibrators before the other samples,
// so edits still waiting in the working list do not show up through this. A null pairing leaves
// the list empty.
void TRelQuantAnalysisPane::RefreshContainerList(TRelQuantDataType side, IRelQuantPairing* pairing) {
    Intf<BaseModel::ISampleList> list = side == dtTarget ? TargetContainerSamples : ReferenceContainerSamples;
    Intf<BaseStore::IEMList> items = ListOf(list.get());
    const int channel = side == dtTarget ? FTargetChannel : FReferenceChannel;
    items->BeginUpdate();
    try {
        items->Clear(true, false);
        if (pairing) {
            CollectSamples((side == dtTarget ? pairing->GetCalibratorTargets() : pairing->GetCalibratorReferences()).get(),
                           channel, list.get());
            CollectSamples((side == dtTarget ? pairing->GetTargets() : pairing->GetReferences()).get(), channel, list.get());
        }
    } catch (...) {
        // The update is closed on this path too, as an exception would otherwise leave the list in
        // its update state.
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
    if (BaseViews::TSampleContainer* container = Container(side)) {
        container->SetSampleList(list.get());
        container->DisplaySampleContainer();
    }
}

// Loads a pairing into the editor: its four sample lists are copied into the working list, then
// both plates are refilled and the tables marked. Null empties all of these. Edits still in the
// working list are overwritten without a question, which is what lets cancel work as a plain
// reload.
void TRelQuantAnalysisPane::SelectedPairChanged(IRelQuantPairing* pairing) {
    SelectedPairing = pairing;
    Updating = true;
    Intf<BaseStore::IEMList> working = ListOf(WorkingPairList.get());
    working->BeginUpdate();
    try {
        working->Clear(true, false);
        if (pairing)
            for (Intf<IPairingSampleInfoList> list : {pairing->GetCalibratorReferences(), pairing->GetCalibratorTargets(),
                                                      pairing->GetReferences(), pairing->GetTargets()})
                for (int i = 0; i < CountOf(list.get()); ++i) {
                    Intf<IPairingSampleInfo> info = list->GetPairingSampleInfo(i);
                    // The four lists merge into one, and an entry keeps no note of which it came
                    // from. Whether a sample is target or reference, calibrator or unknown, is not
                    // recorded in this call.
                    WorkingPairList->AddSampleInfo(info->GetBasePosition(), info->GetDataIndex(), info->GetChannelIndex());
                }
    } catch (...) {
        working->EndUpdate();
        // The flags are reset on failure as well; an Updating left at true would make the editor
        // ignore every later selection.
        FWorkingModified = false;
        Updating = false;
        throw;
    }
    working->EndUpdate();
    // Filling the list from the pairing is no edit, so the mark is cleared once the copy is
    // complete.
    FWorkingModified = false;
    Updating = false;
    RefreshContainerList(dtTarget, pairing);
    RefreshContainerList(dtReference, pairing);
    MarkTablesFromPairing(pairing);
}

// Goes through both tables, whichever side was edited, and selects exactly the rows whose samples
// the working list holds. This is how the tables follow a click on a plate.
void TRelQuantAnalysisPane::MarkTablesFromWorkingList() {
    if (Updating) return;
    Updating = true;
    try {
        for (TRelQuantDataType side : {dtTarget, dtReference}) {
            UiKit::TTreeList* table = PairableTable(side);
            TRelQuantRowSource* source = PairableSource(side);
            table->BeginUpdate();
            for (int row = 0; row < table->NodeCount(); ++row) {
                Intf<IRelQuantSampleInfo> info = Rtl::Supports<IRelQuantSampleInfo>(source->GetWorkObject(row));
                // The data index is part of the match, so the same base position in two data
                // entries counts as two samples.
                const bool held = info && WorkingPairList->IndexOfSampleInfo(info->GetSample()->GetBasePosition(),
                                                                              info->GetDataIndex()) >= 0;
                table->SetRowSelected(row, held);
            }
            table->EndUpdate();
        }
    } catch (...) {
        Updating = false;
        throw;
    }
    Updating = false;
}

// Looks up each row in the one list of the pairing that fits its combined type, so a row for an
// unknown is not marked merely because the calibrator list holds the same position. A null pairing
// or any other type unselects the row.
void TRelQuantAnalysisPane::MarkTablesFromPairing(IRelQuantPairing* pairing) {
    // The former value is put back at the end, not simply false, so a caller that is itself in the
    // middle of an update keeps its guard.
    const bool updating = Updating;
    Updating = true;
    for (TRelQuantDataType side : {dtReference, dtTarget}) {
        UiKit::TTreeList* table = PairableTable(side);
        TRelQuantRowSource* source = PairableSource(side);
        table->BeginUpdate();
        for (int row = 0; row < table->NodeCount(); ++row) {
            Intf<IRelQuantSampleInfo> info = Rtl::Supports<IRelQuantSampleInfo>(source->GetWorkObject(row));
            Intf<IPairingSampleInfoList> list;
            if (pairing && info) switch (info->GetCombinedType()) {
                case rtTargetUnknown: list = pairing->GetTargets(); break;
                case rtTargetCalibrator: list = pairing->GetCalibratorTargets(); break;
                case rtReferenceUnknown: list = pairing->GetReferences(); break;
                case rtReferenceCalibrator: list = pairing->GetCalibratorReferences(); break;
                default: break;
                }
            table->SetRowSelected(
                row, list && list->IndexOfSampleInfo(info->GetSample()->GetBasePosition(), info->GetDataIndex()) >= 0);
        }
        table->EndUpdate();
    }
    Updating = updating;
}

// Tells the analysis that the pairing in the list's current row was updated, although pending
// edits have not yet been written to it. Without a valid row the notice goes out with a null
// object.
void TRelQuantAnalysisPane::NotifyFocusedPairingModified() {
    if (!FAnalysis) return;
    const int row = PairFrame->CurrentRow();
    Intf<IRelQuantPairing> pairing = row >= 0 && row < PairingCount() ? FAnalysis->GetPairings()->GetPairing(row) : nullptr;
    Intf<BaseStore::IEMRoot> root = pairing ? Rtl::As<BaseStore::IEMRoot>(pairing) : Intf<BaseStore::IEMRoot>();
    Rtl::As<BaseStore::IEMRoot>(FAnalysis)->Modified(root.get(), "", BaseStore::mtUpdate);
}

// Replicates are selected and unselected as a group. Each change may call back into
// ContainerSampleSelected, so callers set Updating around this.
void TRelQuantAnalysisPane::SelectContainerReplicates(BaseViews::TSampleContainer* container, int basePosition,
                                                      int dataIndex, bool selected) {
    if (!container || !IsDataIndex(dataIndex)) return;
    Intf<BaseRuntime::IIntegerList> positions =
        FAnalysis->GetData()->GetData(dataIndex)->GetReplicatePositions(basePosition, true);
    for (int k = 0; positions && k < positions->GetCount(); ++k)
        container->ChangeSampleSelected(positions->GetItems(k), selected);
}

// Turns a click on one well into an edit of its whole replicate group. If wells 3, 4 and 5 share
// base position 3, selecting well 5 adds an entry for base 3 to the working list, selects all
// three wells and then marks the matching table rows. Unselecting any of them removes the entry
// and clears all three.
void TRelQuantAnalysisPane::ContainerSampleSelected(TRelQuantDataType side, int position, bool selected) {
    if (!FAnalysis || Updating) return;
    const int channel = side == dtTarget ? FTargetChannel : FReferenceChannel;
    const int dataIndex = FAnalysis->GetData()->IndexOfPosition(position, channel);
    if (!IsDataIndex(dataIndex)) return;
    Intf<IRelQuantData> data = FAnalysis->GetData()->GetData(dataIndex);
    Intf<IRelQuantSample> sample;
    // The search stops at the first sample in that position; if there is none, the click has no
    // effect on the working list.
    for (int i = 0; i < data->GetSampleCount() && !sample; ++i)
        if (data->GetSample(i)->GetQuantSample()->GetPosition() == position) sample = data->GetSample(i);
    if (!sample) return;
    const int base = sample->GetBasePosition();
    const int index = WorkingPairList->IndexOfSampleInfo(base, dataIndex);
    // Selecting a group already held, or unselecting one that is not, changes neither the list nor
    // its mark, so a group cannot be entered twice.
    if (selected && index < 0) {
        WorkingPairList->AddSampleInfo(base, dataIndex, channel);
        FWorkingModified = true;
    } else if (!selected && index >= 0) {
        ListOf(WorkingPairList.get())->Delete(index, true);
        FWorkingModified = true;
    }
    NotifyFocusedPairingModified();
    Updating = true;
    try {
        SelectContainerReplicates(Container(side), base, dataIndex, selected);
    } catch (...) {
        Updating = false;
        throw;
    }
    Updating = false;
    // Has to come after Updating is cleared, because MarkTablesFromWorkingList returns at once
    // while it is set.
    MarkTablesFromWorkingList();
}

// The tables' counterpart of ContainerSampleSelected: it selects the replicates on the plate first
// and then edits the working list. The pane's edit state is checked as well, so a selection in a
// pane that is not editable changes nothing.
void TRelQuantAnalysisPane::PairableRowSelected(TRelQuantDataType side, int row, bool selected) {
    if (Updating || !GetEditAnalysis() || !FAnalysis) return;
    Intf<IRelQuantSampleInfo> info = Rtl::Supports<IRelQuantSampleInfo>(PairableSource(side)->GetWorkObject(row));
    if (!info || !info->GetData()) return;
    // The entry's channel is the numerator of the row's own channel ratio, not the side's current
    // channel; a quantification without a ratio counts as channel 0.
    Intf<BaseModel::IChannelRatio> ratio = info->GetData()->GetQuant()->GetChannelRatio();
    const int channel = ratio ? ratio->GetNumeratorIndex() : 0;
    const int base = info->GetSample()->GetBasePosition();
    // The plate shows a single channel, so it is updated only if the row belongs to that channel.
    // The working list below is updated in either case.
    if (channel == (side == dtTarget ? FTargetChannel : FReferenceChannel) && Container(side)) {
        Updating = true;
        try {
            SelectContainerReplicates(Container(side), base, info->GetDataIndex(), selected);
        } catch (...) {
            Updating = false;
            throw;
        }
        Updating = false;
    }
    const int index = WorkingPairList->IndexOfSampleInfo(base, info->GetDataIndex());
    if (selected && index < 0) {
        WorkingPairList->AddSampleInfo(base, info->GetDataIndex(), channel);
        FWorkingModified = true;
        NotifyFocusedPairingModified();
    } else if (!selected && index >= 0) {
        ListOf(WorkingPairList.get())->Delete(index, true);
        FWorkingModified = true;
        NotifyFocusedPairingModified();
    }
    // Posted even if the list did not change, and not handled in place, so the table finishes
    // reporting this selection before its rows are marked again.
    Post(WM_SELECT_FROM_WORKING_LIST);
}

// Colors a well by the type of the sample that the side's channel has there. The color passed in
// comes back when there is no analysis, no data entry for the position or no matching sample.
std::uint32_t TRelQuantAnalysisPane::ContainerColor(TRelQuantDataType side, int position, std::uint32_t color) {
    if (!FAnalysis) return color;
    const int channel = side == dtTarget ? FTargetChannel : FReferenceChannel;
    const int dataIndex = FAnalysis->GetData()->IndexOfPosition(position, channel);
    if (!IsDataIndex(dataIndex)) return color;
    Intf<QuantModel::IBaseQuantAnalysis> quant = FAnalysis->GetData()->GetData(dataIndex)->GetQuant();
    Intf<AnalysisModel::IAnalysisSampleList> samples = quant ? quant->GetSampleList() : nullptr;
    Intf<BaseStore::IEMList> list = ListOf(samples.get());
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Intf<QuantModel::IQuantAnalysisSample> sample = Rtl::Supports<QuantModel::IQuantAnalysisSample>(list->GetItems(i));
        // The first sample found in the position decides, since each case of the switch returns.
        if (!sample || sample->GetPosition() != position) continue;
        switch (sample->GetSampleType()) {
        case QuantModel::qsUnknown: return UnknownColor;
        case QuantModel::qsPosCalibrator: return CalibratorColor;
        default: return color;
        }
    }
    return color;
}

// The check runs before the write, so a refused list leaves the pairing unchanged and the edits
// pending. After a successful write the pairing is loaded again, which brings the working list,
// plates and tables in line with what it now holds.
void TRelQuantAnalysisPane::actApplyPairingExecute(Rtl::TObject*) {
    if (!SelectedPairing) return;
    std::string message;
    if (!SelectedPairing->SamplesMakeValidPair(WorkingPairList.get(), message)) {
        ViewKit::CUIShowMessage(std::string(InvalidSamples) + "\r\n" + message);
        return;
    }
    SelectedPairing->UpdateSamples(WorkingPairList.get());
    FWorkingModified = false;
    // The temporary reference keeps the pairing alive for the whole call, because
    // SelectedPairChanged assigns its raw argument to the very member the pointer was taken from.
    SelectedPairChanged(Intf<IRelQuantPairing>(SelectedPairing).get());
}

// Edits reach the pairing only through apply, so loading it again is all that undoing them takes.
// Without a selected pairing this empties the editor.
void TRelQuantAnalysisPane::actCancelPairingExecute(Rtl::TObject*) {
    SelectedPairChanged(Intf<IRelQuantPairing>(SelectedPairing).get());
}

// With no selected pairing there is nothing to save to, so the mark is dropped without a question.
// Declining clears just the mark; the working list keeps its entries until the next load replaces
// them.
void TRelQuantAnalysisPane::SettlePendingEdits() {
    if (!FWorkingModified) return;
    if (SelectedPairing && ViewKit::CUIYesNo(SaveQuestion)) {
        actApplyPairingExecute(this);
        return;
    }
    FWorkingModified = false;
}

// Chooses where factors can be edited. With one target and one reference calibrator the two
// buttons appear; with two targets and one reference the factor columns of the pairing list appear
// instead. Counts such as 1 and 0 show neither.
void TRelQuantAnalysisPane::ShowCalibrators() {
    if (!FAnalysis) return;
    std::int32_t targets = 0, references = 0;
    FAnalysis->GetCalibratorCount(targets, references);
    const bool single = targets == 1 && references == 1;
    actMultFactor->Visible = single;
    actCorrFactor->Visible = single;
    btnMultFactor->SetVisible(single);
    btnCorrFactor->SetVisible(single);
    const bool perPairing = targets > 1 || references > 1;
    PairFrame->tlItems->SetColumnVisible(MultFactorColumn, perPairing);
    PairFrame->tlItems->SetColumnVisible(CorrFactorColumn, perPairing);
    PairFrame->tlItems->SetBandVisible(0, perPairing);
}

void TRelQuantAnalysisPane::HandleAddPairing(BasePanes::TListButtonFrame*) {
    if (!FAnalysis) return;
    FAnalysis->NewBlankPairing();
    const int last = PairingCount() - 1;
    PairFrame->SetCurrentRow(last);
    // Called directly, so the new pairing is loaded without relying on the list to report the row
    // set above. An empty list gives a last row of -1, which loads no pairing.
    HandlePairingRowChanged(PairFrame, last);
}

// Copies the pairing as it is stored, so edits still waiting in the working list are not part of
// the copy.
void TRelQuantAnalysisPane::HandleCopyPairing(BasePanes::TListButtonFrame*, int row) {
    if (FAnalysis && row >= 0 && row < PairingCount()) FAnalysis->CopyPairing(FAnalysis->GetPairings()->GetPairing(row).get());
}

void TRelQuantAnalysisPane::HandleDeletePairing(BasePanes::TListButtonFrame*, int row) {
    // Cleared before the deletion, so a row change that follows does not ask whether to save edits
    // of a pairing that is gone.
    FWorkingModified = false;
    if (FAnalysis && row >= 0 && row < PairingCount()) FAnalysis->DeletePairing(FAnalysis->GetPairings()->GetPairing(row).get());
}

void TRelQuantAnalysisPane::HandlePairingRowChanged(BasePanes::TListButtonFrame*, int row) {
    // Comes first because SelectedPairing still names the pairing that the edits belong to;
    // loading the new row would replace both it and the working list.
    SettlePendingEdits();
    SelectedPairChanged(FAnalysis && row >= 0 && row < PairingCount() ? FAnalysis->GetPairings()->GetPairing(row).get()
                                                                         : nullptr);
}

} // namespace RelQuantPanes
