/*
 * Connects a list of filter choices to an analysis and answers, for a sample index or a position,
 * which colour a sample gets, whether the filter takes it and which sample information belongs to
 * it. Setting an analysis moves one modified handler from the old analysis to the new one, and the
 * queries start from the analysis held at that moment, giving a neutral answer when it is absent
 * or lacks the needed interface. The captions live in an owned string list whose change event is
 * passed on as the controller's own. The info list turns a position into a socket info object,
 * made from the analysis sample there or, without one, from a plain well label.
 */
#include "analysis/framework/impZDAnalysis.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Exceptions.h"

#include <cstdio>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
Intf<IEMRoot> RootOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }

// The count is read through IEMList; a null list or one without that interface counts as empty, so
// the range checks built on it reject any index.
std::int32_t CountOf(IAnalysisSampleList* list) {
    Intf<IEMList> l = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return l ? l->GetCount() : 0;
}
} // namespace

// ---- TBaseFilterController

TBaseFilterController::TBaseFilterController() {
    // The controller owns this list, and the lambda holds a bare `this`; the destructor therefore
    // unhooks the event before it deletes the list.
    FCaptions = new Rtl::TStringList();
    FCaptions->OnChange = [this](Rtl::TObject*) { doFilterChange(); };
}

TBaseFilterController::~TBaseFilterController() {
    if (FAnalysis) {
        const std::string message =
            "Analysis needs to be cleared prior to the destruction of the filter controller.";
        // A destructor must not raise: the failed assertion is reported, and the analysis loses its handler
        // into this object.
        try {
            if (NelkoInstalled()) {
                if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler())
                    handler->ExceptionOccured(0, NelkoES_Error,
                                              std::make_exception_ptr(Rtl::EAssertionFailed(message)), 0);
            } else {
                Core::OutputDebugString(message);
            }
        } catch (...) {
            Core::OutputDebugString(message);
        }
        // A separate try block: whatever happened while reporting, the handler removal is still
        // attempted, and an exception from it stays inside the destructor.
        try {
            if (Intf<IEMRoot> root = RootOf(FAnalysis)) root->RemoveModifiedHandler(AnalysisHandler());
        } catch (...) {
        }
        FAnalysis = nullptr;
    }
    FCaptions->OnChange = nullptr;
    delete FCaptions;
}

// Adding and removing both take their handler from here, so that they name the same method on the
// same instance.
TModificationEvent TBaseFilterController::AnalysisHandler() {
    return TModificationEvent::Bind<&TBaseFilterController::OnAnalysisModified>(this);
}

void TBaseFilterController::doFilterChange() {
    if (FOnFilterChange) FOnFilterChange(this);
}

// Both sides of the comparison are IDataAwareAnalysis pointers, so setting the same analysis again
// returns without touching its handler. Otherwise AnalysisChanging must run while FAnalysis is
// still the old analysis, and AnalysisChanged once it is the new one. Passing null detaches the
// controller.
void TBaseFilterController::SetAnalysis(IDataAwareAnalysis* analysis) {
    IDataAwareAnalysis* now = analysis ? Rtl::Supports<IDataAwareAnalysis>(analysis).get() : nullptr;
    if (now == FAnalysis) return;
    AnalysisChanging();
    FAnalysis = now;
    AnalysisChanged();
}

void TBaseFilterController::AnalysisChanging() {
    if (Intf<IEMRoot> root = RootOf(FAnalysis)) root->RemoveModifiedHandler(AnalysisHandler());
}

void TBaseFilterController::AnalysisChanged() {
    if (Intf<IEMRoot> root = RootOf(FAnalysis)) root->AddModifiedHandler(AnalysisHandler());
}

// Decides by property name alone; sender, root and modification type play no part.
bool TBaseFilterController::RefreshWhenModified(Rtl::TObject*, IEMRoot*, const std::string& propertyName,
                                                TModificationType) {
    return propertyName == "CalcState";
}

std::int32_t TBaseFilterController::GetCount() { return FCaptions->Count(); }

Rtl::TStrings* TBaseFilterController::GetCaptions() { return FCaptions; }

std::vector<std::int32_t> TBaseFilterController::GetColors() {
    const auto count = static_cast<std::size_t>(GetCount());
    // A changed count refills the whole palette, including colours already present. The default
    // colours repeat after twelve entries: index 12 gets DefaultColors[0] again.
    if (FColors.size() != count) {
        FColors.resize(count);
        for (std::size_t i = 0; i < count; ++i) FColors[i] = DefaultColors[i % 12];
    }
    return FColors;
}

std::string TBaseFilterController::GetDescription() {
    throw Rtl::Exception("Class " + std::string(ClassName()) + " must implement GetDescription.");
}

Intf<IAnalysisSampleList> TBaseFilterController::SampleListOfAnalysis() {
    Intf<ISampleAnalysis> samples = FAnalysis ? Rtl::Supports<ISampleAnalysis>(FAnalysis) : nullptr;
    return samples ? samples->GetSampleList() : nullptr;
}

// An analysis that is not calculated greys whatever index is asked for, even -1. Once it is
// calculated, only a sample that exists and is not included is grey; an index out of range gives
// clNoColor.
std::int32_t TBaseFilterController::GetSampleColor(std::int32_t index) {
    if (FAnalysis && !FAnalysis->GetCalculated()) return clNotCalculatedGrey;
    Intf<IAnalysisSampleList> list = SampleListOfAnalysis();
    if (list && index >= 0 && index < CountOf(list.get()) && !list->GetSample(index)->GetIsIncluded())
        return clNotCalculatedGrey;
    return clNoColor;
}

std::int32_t TBaseFilterController::GetSampleColorByPosition(std::int32_t position) {
    Intf<IAnalysisSampleList> list = SampleListOfAnalysis();
    // A missing list or an unknown position becomes -1, which GetSampleColor accepts.
    return GetSampleColor(list ? list->IndexOfPosition(position) : -1);
}

// An analysis that is not calculated includes no sample. With no analysis set, the question still
// goes to FilterIncludesSamplePrim.
bool TBaseFilterController::FilterIncludesSample(std::int32_t index, std::int32_t position) {
    if (FAnalysis && !FAnalysis->GetCalculated()) return false;
    return FilterIncludesSamplePrim(index, position);
}

Intf<IAnalysisSample> TBaseFilterController::AnalysisSampleAtPosition(std::int32_t position) {
    Intf<IAnalysisSampleList> list = SampleListOfAnalysis();
    const std::int32_t k = list ? list->IndexOfPosition(position) : -1;
    return k >= 0 ? list->GetSample(k) : nullptr;
}

// The index counts within the subset's sample list, not within the analysis samples. It is turned
// into a position first, because the sample information is looked up by position.
Intf<ISampleInfo> TBaseFilterController::GetSampleInfo(std::int32_t index) {
    Intf<IExperimentDataSource> data = FAnalysis ? FAnalysis->GetExpData() : nullptr;
    Intf<ISubsetAnalysis> subsetAnalysis = data ? Rtl::Supports<ISubsetAnalysis>(FAnalysis) : nullptr;
    Intf<ISampleSubset> subset = subsetAnalysis ? subsetAnalysis->GetSubset() : nullptr;
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    Intf<IEMList> list = samples ? Rtl::Supports<IEMList>(samples) : nullptr;
    if (!list || index < 0 || index >= list->GetCount()) return nullptr;
    Intf<IAnlsAndSampleInfo> info = data->GetAnlsAndSampleInfo();
    return info ? info->GetSampleInfo(samples->GetSampleItems(index)->GetPosition()) : nullptr;
}

// ---- Socket information

std::int32_t TAnalysisInfo::calcColor(std::int32_t itemIndex, std::int32_t position) {
    // Only the first item of a socket carries the sample colour.
    if (itemIndex == 0 && FController) return FController->GetSampleColorByPosition(position);
    return clNoColor;
}

// Positions count from 0 and the label from 1, so position 0 reads "Well 1". The item index is
// ignored.
Intf<ISocketInfoItem> TDefaultInfo::GetSocketItems(std::int32_t) {
    char value[32];
    std::snprintf(value, sizeof value, "Well %d", static_cast<int>(FPosition + 1));
    return Intf<ISocketInfoItem>(static_cast<ISocketInfoItem*>(Rtl::New<TAnalysisInfoItem>(std::string(), value, clNoColor)));
}

TAnalysisInfoList::TAnalysisInfoList(IAnalysisSampleList* sampleList)
    : FListeners(static_cast<ISocketInfoListListeners*>(Rtl::New<TSocketInfoListListeners>())), FSampleList(sampleList) {}

// A subclass has to override this: GetSocketInfoItems calls it before it looks at the position, so
// without an override each such request throws.
TAnalysisInfoClass TAnalysisInfoList::GetAnalysisInfoClass() {
    throw Rtl::Exception("Class " + std::string(ClassName()) +
                         " must override GetAnalysisInfoClass and not call inherited.");
}

// Counts the samples of the experiment's default subset, taking its master list first and its
// sample list if there is no master. The analysis' own samples are not consulted, so a counted
// position may have no analysis sample. A missing link in the chain gives 0.
std::int32_t TAnalysisInfoList::GetCount() {
    Intf<IDataAwareAnalysis> analysis = FController ? FController->GetAnalysis() : nullptr;
    Intf<IExperimentDataSource> data = analysis ? analysis->GetExpData() : nullptr;
    Intf<IEMList> subsets = data ? data->GetSubsets() : nullptr;
    Intf<ISampleSubsetList> list = subsets ? Rtl::Supports<ISampleSubsetList>(subsets) : nullptr;
    Intf<ISampleSubset> all = list ? list->GetDefaultSubset() : nullptr;
    Intf<ISampleList> master = all ? all->GetMasterList() : nullptr;
    if (!master && all) master = all->GetSampleList();
    Intf<IEMList> samples = master ? Rtl::Supports<IEMList>(master) : nullptr;
    return samples ? samples->GetCount() : 0;
}

Intf<ISocketInfo> TAnalysisInfoList::GetSocketInfoItems(std::int32_t position) {
    TAnalysisInfoClass infoClass = GetAnalysisInfoClass();
    const std::int32_t k = FSampleList ? FSampleList->IndexOfPosition(position) : -1;
    if (infoClass && k >= 0 && k < CountOf(FSampleList.get()))
        return infoClass(FSampleList->GetSample(k).get(), FController.get());
    return Intf<ISocketInfo>(static_cast<ISocketInfo*>(Rtl::New<TDefaultInfo>(position)));
}

} // namespace AnalysisModel
