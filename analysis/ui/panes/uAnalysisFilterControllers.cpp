/*
 * Supplies the values, colours and styles by which an analysis' samples are filtered and drawn,
 * read from the experiment's sample information. When the analysis changes, the base controller
 * drops the old sample information and attaches to the new one, and it passes on only the changes
 * that come from the one it holds. The preference controller looks up a sample's own property and
 * falls back to the inherited answer. The replicate controller marks its captions stale on a
 * change and rebuilds them when they are next asked for. Two numberings are in play, the index in
 * the sample list and the plate position, and lookups translate the first into the second.
 */
#include "analysis/ui/panes/uAnalysisFilterControllers.h"

#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/impZDSampleProperty.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseModel;
using namespace AnalysisModel;
using Rtl::Intf;

namespace AnalysisPanes {

namespace {
// Null, or an object that is not a list, counts as empty, so callers can loop or check a range
// without testing first.
std::int32_t CountOf(Rtl::IInterface* list) {
    Intf<IEMList> l = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return l ? l->GetCount() : 0;
}
} // namespace

// ---- TAnalysisFilterControllerList

Intf<IAnalysisFilterController> TAnalysisFilterControllerList::GetItems(std::int32_t index) {
    // An index out of range throws from at(). A negative one becomes a huge unsigned value and
    // throws as well.
    return FItems.at(static_cast<std::size_t>(index));
}

// The match is exact, including case, and the first one wins. Empty entries are skipped, and an
// unknown description gives null.
Intf<IAnalysisFilterController> TAnalysisFilterControllerList::FindByDescription(const std::string& description) {
    for (const auto& item : FItems)
        if (item && item->GetDescription() == description) return item;
    return nullptr;
}

// ---- TAnlsSampleInfoFilterController

TAnlsSampleInfoFilterController::~TAnlsSampleInfoFilterController() {
    // Detaches the handler, which is bound to this object and must not be called after it is gone.
    // Exceptions are swallowed because one leaving a destructor would end the program.
    try {
        SetAnlsSampleInfo(nullptr);
    } catch (...) {
    }
}

BaseModel::TModificationEvent TAnlsSampleInfoFilterController::SampleInfoHandler() {
    // Built anew for both adding and removing, so both must name the same method and object for
    // the removal to find its entry.
    return BaseModel::TModificationEvent::Bind<&TAnlsSampleInfoFilterController::HandleSampleInfoModified>(this);
}

// Moves the handler from the old sample information to the new one. The early return keeps the
// same object from being handled twice, and the old one is detached before the field is
// overwritten.
void TAnlsSampleInfoFilterController::SetAnlsSampleInfo(IAnlsAndSampleInfo* info) {
    if (info == FSampleInfo.get()) return;
    if (Intf<IEMRoot> old = FSampleInfo ? Rtl::Supports<IEMRoot>(FSampleInfo) : nullptr)
        old->RemoveModifiedHandler(SampleInfoHandler());
    FSampleInfo = info;
    if (Intf<IEMRoot> now = FSampleInfo ? Rtl::Supports<IEMRoot>(FSampleInfo) : nullptr)
        now->AddModifiedHandler(SampleInfoHandler());
}

void TAnlsSampleInfoFilterController::AnalysisChanging() {
    // Detached while the old analysis is still set, before the base class deals with the change.
    if (FSampleInfo) SetAnlsSampleInfo(nullptr);
    TBaseFilterController::AnalysisChanging();
}

void TAnlsSampleInfoFilterController::AnalysisChanged() {
    Intf<IExperimentDataSource> data = FAnalysis ? FAnalysis->GetExpData() : nullptr;
    // Attached before the base class reacts, so the new sample information is already there if it
    // is asked for. Without an analysis or data source the field becomes null.
    SetAnlsSampleInfo(data ? data->GetAnlsAndSampleInfo().get() : nullptr);
    TBaseFilterController::AnalysisChanged();
}

void TAnlsSampleInfoFilterController::HandleSampleInfoModified(Rtl::TObject* sender, IEMRoot* root,
                                                               const std::string& propertyName, TModificationType type) {
    // Only changes sent by the held root object itself are passed on. The sender is compared by
    // identity.
    Intf<IEMRoot> held = FSampleInfo ? Rtl::Supports<IEMRoot>(FSampleInfo) : nullptr;
    if (held && sender == held->GetObject()) SampleInfoModified(root, propertyName, type);
}

Intf<ISampleInfo> TAnlsSampleInfoFilterController::SampleInfoAtPosition(std::int32_t position) {
    // With 12 sample infos, positions 0 to 11 are valid, and 12 or -1 gives null.
    if (!FSampleInfo || position < 0 || position >= FSampleInfo->GetSampleInfoCount()) return nullptr;
    return FSampleInfo->GetSampleInfo(position);
}

// ---- TColorAwarePropertyFilterController

std::string TColorAwarePropertyFilterController::GetColorAwareProperty() {
    throw Rtl::Exception(std::string(ClassName()) + " needs to override GetColorAwareProperty");
}

void TColorAwarePropertyFilterController::AnalysisChanged() {
    // The cached interface belongs to the previous analysis, so it is dropped before the inherited
    // code can lead to a lookup.
    FSampleAnalysis = nullptr;
    FSampleAnalysisKnown = false;
    TAnlsSampleInfoFilterController::AnalysisChanged();
}

Intf<ISampleAnalysis> TColorAwarePropertyFilterController::SampleAnalysis() {
    // The flag separates "not looked up yet" from "looked up and not supported". Null alone could
    // not, and would repeat the query each time.
    if (!FSampleAnalysisKnown) {
        FSampleAnalysis = FAnalysis ? Rtl::Supports<ISampleAnalysis>(FAnalysis) : nullptr;
        FSampleAnalysisKnown = true;
    }
    return FSampleAnalysis;
}

// Goes from list index to plate position to sample information to property. Each step that finds
// nothing gives null, which callers take as "use the inherited value".
Intf<IProperty> TColorAwarePropertyFilterController::OwnProperty(std::int32_t index, const std::string& typeName) {
    Intf<ISampleAnalysis> analysis = SampleAnalysis();
    Intf<IAnalysisSampleList> list = analysis ? analysis->GetSampleList() : nullptr;
    if (!list || index < 0 || index >= CountOf(list.get())) return nullptr;
    Intf<ISampleInfo> info = SampleInfoAtPosition(list->GetSample(index)->GetPosition());
    return info ? info->PropertyByType(typeName, -1) : nullptr;
}

std::int32_t TColorAwarePropertyFilterController::GetSampleColor(std::int32_t index) {
    // The inherited colour is the fallback, replaced only if the sample has a property that
    // carries a colour.
    std::int32_t color = TAnlsSampleInfoFilterController::GetSampleColor(index);
    if (Intf<IColorAwareProperty> aware = Rtl::Supports<IColorAwareProperty>(OwnProperty(index, GetColorAwareProperty())))
        color = aware->GetColor();
    return color;
}

// ---- TSamplePrefFilterController

std::int32_t TSamplePrefFilterController::GetLineStyle(std::int32_t index) {
    // The sample's own setting wins. A missing property, or one of another kind, leaves the
    // inherited style.
    if (auto p = Rtl::Supports<ISampleLineStyleProperty>(OwnProperty(index, "Line Style"))) return p->GetStyle();
    return TColorAwarePropertyFilterController::GetLineStyle(index);
}

std::int32_t TSamplePrefFilterController::GetLineWidth(std::int32_t index) {
    if (auto p = Rtl::Supports<ISampleWidthProperty>(OwnProperty(index, "Width"))) return p->GetWidth();
    return TColorAwarePropertyFilterController::GetLineWidth(index);
}

std::int32_t TSamplePrefFilterController::GetPointStyle(std::int32_t index) {
    if (auto p = Rtl::Supports<ISamplePointStyleProperty>(OwnProperty(index, "Point Style"))) return p->GetStyle();
    return TColorAwarePropertyFilterController::GetPointStyle(index);
}

// ---- TReplicateFilterController

bool TReplicateFilterController::ReplicateText(std::int32_t position, std::string& text) {
    Intf<ISampleInfo> info = FAnalysis && FAnalysis->GetExpData() ? SampleInfoAtPosition(position) : nullptr;
    Intf<IProperty> property = info ? info->PropertyByType("Replicate of", -1) : nullptr;
    // False means there is no replicate property at all. A property that is present but empty
    // returns true. The text is ValueNotSet in both cases, so both land under the same caption.
    if (!property || !Rtl::Supports<IGeneralReplicateProperty>(property)) {
        text = ValueNotSet;
        return false;
    }
    text = property->GetAsString();
    if (text.empty()) text = ValueNotSet;
    return true;
}

void TReplicateFilterController::AnalysisChanged() {
    TAnlsSampleInfoFilterController::AnalysisChanged();
    FCaptionsStale = true;
}

void TReplicateFilterController::SampleInfoModified(IEMRoot*, const std::string& propertyName, TModificationType) {
    // This is the changed property's name, written differently from the type name "Replicate of"
    // used for lookups. Rebuilding waits for the next read, so a run of changes costs one rebuild.
    if (propertyName == "ReplicateOf") FCaptionsStale = true;
}

Rtl::TStrings* TReplicateFilterController::GetCaptions() {
    if (FCaptionsStale) RebuildCaptions();
    return TAnlsSampleInfoFilterController::GetCaptions();
}

std::int32_t TReplicateFilterController::GetCount() {
    if (FCaptionsStale) RebuildCaptions();
    return TAnlsSampleInfoFilterController::GetCount();
}

void TReplicateFilterController::RebuildCaptions() {
    // Stops recursion: the captions are still stale during the rebuild, so a call from within that
    // reads captions or the count would otherwise start it again.
    if (FRebuilding) return;
    FRebuilding = true;
    try {
        std::vector<std::string> texts;
        std::vector<std::string> folded;
        Intf<ISubsetAnalysis> subsetAnalysis = FAnalysis ? Rtl::Supports<ISubsetAnalysis>(FAnalysis) : nullptr;
        Intf<ISampleSubset> subset = subsetAnalysis ? subsetAnalysis->GetSubset() : nullptr;
        Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
        const std::int32_t count = CountOf(samples.get());
        for (std::int32_t i = 0; i < count; ++i) {
            std::string text;
            ReplicateText(samples->GetSampleItems(i)->GetPosition(), text);
            // Texts that differ only in case share a caption, and the first spelling is kept.
            // Samples with A1, A1 and no value give two captions, A1 and ValueNotSet, in that
            // order.
            const std::string key = Rtl::LowerCase(text);
            bool known = false;
            for (const auto& f : folded) known = known || f == key;
            if (known) continue;
            folded.push_back(key);
            texts.push_back(text);
        }
        // One checked entry for each caption, all on, so a rebuild discards earlier choices.
        SetCheckedValues(std::vector<bool>(texts.size(), true));
        // The qualified call gets the list itself without passing through the stale check of this
        // class.
        Rtl::TStrings* captions = TAnlsSampleInfoFilterController::GetCaptions();
        captions->BeginUpdate();
        try {
            captions->Clear();
            for (const auto& t : texts) captions->Add(t);
        } catch (...) {
            captions->EndUpdate();
            throw;
        }
        captions->EndUpdate();
        // Cleared only once everything has succeeded, so a failed rebuild is tried again on the
        // next read.
        FCaptionsStale = false;
    } catch (...) {
        FRebuilding = false;
        throw;
    }
    FRebuilding = false;
}

std::int32_t TReplicateFilterController::CaptionIndexOfPosition(std::int32_t position) {
    std::string text;
    // Without the property the sample belongs to no caption, even when a ValueNotSet caption
    // exists.
    if (!ReplicateText(position, text)) return -1;
    Rtl::TStrings* captions = GetCaptions();
    for (std::int32_t i = 0; i < captions->Count(); ++i)
        if (captions->Strings(i) == text) return i;
    return -1;
}

bool TReplicateFilterController::FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) {
    std::string text;
    if (!ReplicateText(position, text)) return false;
    Rtl::TStrings* captions = GetCaptions();
    return index >= 0 && index < captions->Count() && captions->Strings(index) == text;
}

std::int32_t TReplicateFilterController::GetSampleColor(std::int32_t index) {
    Intf<ISampleAnalysis> analysis = FAnalysis ? Rtl::Supports<ISampleAnalysis>(FAnalysis) : nullptr;
    Intf<IAnalysisSampleList> list = analysis ? analysis->GetSampleList() : nullptr;
    if (!list || index < 0 || index >= CountOf(list.get())) return clNotCalculatedGrey;
    // Looked up before the colours are fetched, because this may rebuild the captions. The caption
    // index then picks the colour, so index 1 takes colors[1], and a sample without a caption or
    // colour is grey.
    const std::int32_t k = CaptionIndexOfPosition(list->GetSample(index)->GetPosition());
    const std::vector<std::int32_t> colors = GetColors();
    if (k < 0 || k >= static_cast<std::int32_t>(colors.size())) return clNotCalculatedGrey;
    return colors[static_cast<std::size_t>(k)];
}

bool TReplicateFilterController::IsSampleSelected(IEMSample* sample) {
    bool selected = TAnlsSampleInfoFilterController::IsSampleSelected(sample);
    if (!sample) return selected;
    // Taken before the checked values are copied, since the lookup can rebuild the captions and
    // reset those values. If no caption matches, the inherited answer stands.
    const std::int32_t k = CaptionIndexOfPosition(sample->GetPosition());
    const std::vector<bool> checked = GetCheckedValues();
    if (k >= 0 && k < static_cast<std::int32_t>(checked.size())) selected = checked[static_cast<std::size_t>(k)];
    return selected;
}

} // namespace AnalysisPanes
