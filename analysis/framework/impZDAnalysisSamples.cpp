/*
 * Gives analysis results their status text and gives analysis samples their link to the sample
 * information they were measured from. A result keeps codes and descriptions as two parallel comma
 * lists, and a result list merges the status of its items into one text. A sample reads name,
 * position and replicate data through properties that it looks up once and caches, so the cache
 * has to be cleared when those properties must be fetched anew. The sample list sorts by position
 * and answers position lookups from a sorted index, which edits to the list mark stale and the
 * next lookup rebuilds.
 */
#include "analysis/framework/impZDAnalysis.h"

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/strings/QblStrings.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "model/samples/impZDSampleInfo.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
constexpr std::uint32_t SamplesTemplateOption = 16;
constexpr int MaxStatusLength = 65535;

// Removes blanks only, so tabs and line ends stay. Text made up of blanks alone returns early,
// because substr with a start of npos would throw.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// The elements between commas, each trimmed of blanks; at least one.
std::vector<std::string> SplitList(const std::string& s) {
    // Empty elements are kept so that an element's place still matches its partner in a parallel
    // list. For example, "a, b,,c" gives "a", "b", "" and "c", and an empty string gives one empty
    // element.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto comma = s.find(',', start);
        parts.push_back(Trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

// Builds the text up from an empty string, so elements blanked out by LoadFromStream drop out of
// the rejoined list.
std::string JoinNonEmpty(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out = QblStrings::Join(out, p, ", ", MaxStatusLength);
    return out;
}

// Raises no exception here: the message goes to the error handler if the service is installed and
// has one, and otherwise to the debug output.
void ReportSamplesSilently(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, severity, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}

// Compares two analysis samples by position in row-column or column-row order.
struct TPositionComparer : TSampleItemComparer {
    TSampleListSortOrder SortOrder;
    explicit TPositionComparer(TSampleListSortOrder order) : SortOrder(order) {}
    int Compare(Rtl::IInterface* a, Rtl::IInterface* b) override {
        Intf<IEMOrderedSamplePosition> pa = Rtl::Supports<IEMOrderedSamplePosition>(a);
        Intf<IEMOrderedSamplePosition> pb = Rtl::Supports<IEMOrderedSamplePosition>(b);
        // Items that do not offer the ordering interface count as equal to everything, so they
        // cause no error during a sort.
        if (!pa || !pb) return 0;
        const std::int32_t x = pa->Order(SortOrder), y = pb->Order(SortOrder);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
};
// Both comparers live as long as the program, because GetComparisonMethod hands out their bare
// addresses.
TPositionComparer RowColComparer(ssoRowCol);
TPositionComparer ColRowComparer(ssoColRow);
} // namespace

// ---- TResult

std::string TResult::GetStatus() {
    // The codes decide whether there is a status at all; a description without a code is not
    // shown. Codes "E1, E2" with descriptions "Low, High" give "E1, E2 - Low, High", the form that
    // TResultList::UpdateStatus takes apart again.
    if (FStatusCodes.empty()) return {};
    return FStatusCodes + " - " + FStatusDesc;
}

// An unchanged value returns before the notification, so listeners hear of real changes only. The
// name passed to Modified is the stream name, not the field name.
void TResult::SetStatusCodes(const std::string& value, bool notify) {
    if (FStatusCodes == value) return;
    FStatusCodes = value;
    if (notify) Modified(AsEMRoot(), "WarnCodes", mtUpdate);
}

void TResult::SetStatusDesc(const std::string& value, bool notify) {
    if (FStatusDesc == value) return;
    FStatusDesc = value;
    if (notify) Modified(AsEMRoot(), "WarnDesc", mtUpdate);
}

// Codes and descriptions must grow together, since the two lists are later paired by place. An
// empty code, or one whose text already occurs in the code list, therefore leaves both lists
// untouched.
void TResult::AddStatusPrim(const std::string& code, const std::string& desc, bool notify) {
    if (code.empty() || FStatusCodes.find(code) != std::string::npos) return;
    SetStatusCodes(QblStrings::Join(FStatusCodes, code, ", ", MaxStatusLength), notify);
    SetStatusDesc(QblStrings::Join(FStatusDesc, desc, ", ", MaxStatusLength), notify);
}

// Clears the fields directly and sends no notification; Invalidate adds a single one for the
// caller, whereas ClearStatus goes through the setters and notifies for each text that changes.
void TResult::ClearCalculations() {
    FStatusCodes.clear();
    FStatusDesc.clear();
}

// Removes repeated codes from the loaded text along with their descriptions. Codes "A, B, A" with
// descriptions "x, y, x" become "A, B" and "x, y".
void TResult::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FStatusCodes = reader->ReadString("WarnCodes", FStatusCodes);
    FStatusDesc = reader->ReadString("WarnDesc", FStatusDesc);
    // A text of fewer than two characters cannot hold a repeated code, so it is kept as read.
    if (FStatusCodes.size() < 2) return;
    std::string codes;
    for (char c : FStatusCodes)
        if (c != ' ') codes += c;
    FStatusCodes = codes;
    std::vector<std::string> c = SplitList(FStatusCodes), d = SplitList(FStatusDesc);
    // With unequal counts a description cannot be matched to its code, so nothing is removed. The
    // codes keep the form without blanks that was just assigned.
    if (c.size() != d.size()) return;
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t j = i + 1; j < c.size(); ++j)
            if (!c[i].empty() && c[j] == c[i]) {
                // Blanking instead of erasing keeps the places in both lists aligned while the
                // loops run. The test for an empty code skips entries blanked earlier.
                c[j].clear();
                d[j].clear();
            }
    FStatusCodes = JoinNonEmpty(c);
    FStatusDesc = JoinNonEmpty(d);
}

void TResult::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteString(FStatusCodes, "WarnCodes");
    writer->WriteString(FStatusDesc, "WarnDesc");
}

void TResult::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMRoot::SaveSummary(verbosity, writer);
    writer->WriteString(FStatusCodes, "WarnCodes");
    writer->WriteString(FStatusDesc, "WarnDesc");
}

// ---- TResultList

Intf<IResult> TResultList::GetResult(std::int32_t index) { return Rtl::Supports<IResult>(GetItems(index)); }

// Rebuilds the merged text from nothing, so the status of removed or recalculated results does not
// linger. An item with "E1, E2 - Low, High" adds "E1 - Low, E2 - High", and a pair whose text is
// already present is not added again.
void TResultList::UpdateStatus() {
    FStatus.clear();
    const std::int32_t count = GetCount();
    for (std::int32_t n = 0; n < count; ++n) {
        Intf<IResult> result = GetResult(n);
        const std::string status = result ? result->GetStatus() : std::string();
        if (status.empty()) continue;
        // The first dash parts codes from descriptions. Without one, the whole text is taken as
        // codes and the description list stays empty.
        const auto dash = status.find('-');
        const std::vector<std::string> codes = SplitList(status.substr(0, dash));
        const std::vector<std::string> descs =
            dash == std::string::npos ? std::vector<std::string>() : SplitList(status.substr(dash + 1));
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // A code without a description of its own is shown alone.
            const std::string pair = QblStrings::Join(codes[i], i < descs.size() ? descs[i] : std::string(), " - ",
                                                      MaxStatusLength);
            if (!pair.empty() && FStatus.find(pair) == std::string::npos)
                FStatus = QblStrings::Join(FStatus, pair, ", ", MaxStatusLength);
        }
    }
}

std::string TResultList::GetStatus() {
    // Computed afresh on each call, because nothing in this class tells the list when the status
    // of a single result changes.
    UpdateStatus();
    return FStatus;
}

void TResultList::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::AfterLoad(reader, owner, version);
    UpdateStatus();
}

void TResultList::DoClear(bool notify, bool deep) {
    TEMList::DoClear(notify, deep);
    FStatus.clear();
}

// ---- TAnalysisSample

TAnalysisSample::~TAnalysisSample() {
    // Detaches the modification handler, so the information object does not keep a callback into a
    // destroyed sample. The catch is needed because an exception that leaves a destructor ends the
    // program.
    try {
        SetSampleInfo(nullptr);
    } catch (...) {
        // The information object may already be on its way out.
    }
}

void TAnalysisSample::Constructed() {
    TResult::Constructed();
    // A newly constructed sample takes part in the analysis, whereas DoClear leaves it excluded.
    FIsIncluded = true;
}

// Moves the modification handler from the old information object to the new one. Returning early
// for the same object prevents a second registration, and the old handler must be removed before
// the field is overwritten, while the old object can still be reached.
void TAnalysisSample::SetSampleInfo(ISampleInfo* info) {
    if (SameInstanceOf(info)) return;
    const auto handler = TModificationEvent::Bind<&TAnalysisSample::HandleSampleInfoModified>(this);
    if (FSampleInfo)
        if (Intf<IEMRoot> old = Rtl::Supports<IEMRoot>(FSampleInfo)) old->RemoveModifiedHandler(handler);
    FSampleInfo = info;
    if (FSampleInfo)
        if (Intf<IEMRoot> now = Rtl::Supports<IEMRoot>(FSampleInfo)) now->AddModifiedHandler(handler);
    DoSampleInfoChanged();
}

// One object can be reached through different interface pointers, so both sides are converted to
// the base interface before their addresses are compared. If either side is null, they match only
// when both are.
bool TAnalysisSample::SameInstanceOf(ISampleInfo* info) {
    if (!info || !FSampleInfo) return info == FSampleInfo.get();
    return Rtl::Supports<Rtl::IInterface>(info).get() == Rtl::Supports<Rtl::IInterface>(FSampleInfo).get();
}

void TAnalysisSample::Initialize(IEMSample* sample, ISampleInfo* info) {
    // Set before SetSampleInfo, so that DoSampleInfoChanged already runs with the new sample in
    // place.
    FSample = sample;
    SetSampleInfo(info);
}

Intf<IProperty> TAnalysisSample::GetSampleProperty(const std::string& name) {
    return FSampleInfo ? FSampleInfo->PropertyByType(name, -1) : nullptr;
}

void TAnalysisSample::LookupProperties() {
    if (FPropertiesLooked) return;
    FNameProperty = GetSampleProperty("Sample Name");
    FReplicateProperty = GetSampleProperty("Replicate of");
    FPositionProperty = GetSampleProperty("Position");
    // The lookup counts as done only if there was an information object, so a call made too early
    // is repeated later. Once done, a property that was not found stays null until
    // ClearSampleProperties.
    FPropertiesLooked = FSampleInfo.get() != nullptr;
}

void TAnalysisSample::ClearSampleProperties() {
    FNameProperty = nullptr;
    FReplicateProperty = nullptr;
    FPositionProperty = nullptr;
    FPropertiesLooked = false;
}

std::string TAnalysisSample::GetName() {
    LookupProperties();
    return FNameProperty ? FNameProperty->GetAsString() : std::string();
}

std::string TAnalysisSample::GetPosAsStr() {
    LookupProperties();
    return FPositionProperty ? FPositionProperty->GetAsString() : std::string();
}

// The live position property takes precedence; the value read from the stream serves only while no
// such property is available.
std::int32_t TAnalysisSample::GetPosition() {
    LookupProperties();
    if (FPositionProperty)
        if (Intf<ISampleProperty> p = Rtl::Supports<ISampleProperty>(FPositionProperty)) return p->GetPosition();
    return FStoredPosition;
}

// Returns the position this sample is a replicate of, or its own if it replicates none. At
// position 5, a GetReplOf of 2 gives 2 and a GetReplOf of -1 gives 5. Without a replicate property
// the result is -1.
std::int32_t TAnalysisSample::GetBasePosition() {
    LookupProperties();
    Intf<IGeneralReplicateProperty> replicate =
        FReplicateProperty ? Rtl::Supports<IGeneralReplicateProperty>(FReplicateProperty) : nullptr;
    if (!replicate) return -1;
    const std::int32_t of = replicate->GetReplOf();
    return of >= 0 ? of : GetPosition();
}

void TAnalysisSample::SetErrorMsg(const std::string& message) {
    if (FErrorMsg == message) return;
    FErrorMsg = message;
    Modified(AsEMRoot(), "ErrMsg", mtUpdate);
}

// A sample can be excluded at any time, but it is not included while it has an error or its
// position is empty. Such a request is dropped without an exception or notification, so callers
// should read the value back.
void TAnalysisSample::SetIsIncluded(bool value) {
    if (FIsIncluded == value) return;
    if (value && (GetHasError() || (FSample && FSample->GetEmptyPosition()))) return;
    FIsIncluded = value;
    Modified(AsEMRoot(), "IsIncluded", mtUpdate);
}

void TAnalysisSample::Invalidate(bool notify) {
    ClearCalculations();
    if (notify) Modified(AsEMRoot(), "CalcState", mtUpdate);
}

void TAnalysisSample::ClearStatus() {
    SetStatusCodes(std::string(), true);
    SetStatusDesc(std::string(), true);
}

void TAnalysisSample::DoSampleModified(const std::string& propertyName) {
    if (propertyName == "name") Modified(AsEMRoot(), "name", mtUpdate);
}

std::int32_t TAnalysisSample::Order(TSampleListSortOrder sortOrder) { return FSample ? FSample->Order(sortOrder) : -1; }

// Index 1 selects column-row order and any other index row-column order. The cast to the base type
// comes before the conversion to void*, so the receiver must cast back to TSampleItemComparer*.
void* TAnalysisSample::GetComparisonMethod(const std::string&, std::int16_t index) {
    return index == 1 ? static_cast<TSampleItemComparer*>(&ColRowComparer)
                      : static_cast<TSampleItemComparer*>(&RowColComparer);
}

// Concrete sample classes have to override this. EquivalentTo calls it once the inclusion flag and
// position text agree, so a class without an override throws there.
std::string TAnalysisSample::GetSampleTypeDesc() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override GetSampleTypeDesc");
}

bool TAnalysisSample::EquivalentTo(IIntfPersistent* other) {
    Intf<IAnalysisSample> o = Rtl::Supports<IAnalysisSample>(other);
    return o && o->GetIsIncluded() == FIsIncluded && o->GetPosAsStr() == GetPosAsStr() &&
           o->GetSampleTypeDesc() == GetSampleTypeDesc();
}

// Drops the cached properties and the sample but leaves the information object attached, so the
// next lookup can fetch its properties again.
void TAnalysisSample::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TResult::BeforeApplyTemplate(aTemplate);
    ClearSampleProperties();
    FSample = nullptr;
}

void TAnalysisSample::DoClear(bool notify, bool deep) {
    TResult::DoClear(notify, deep);
    FIsIncluded = false;
    FErrorMsg.clear();
    FSample = nullptr;
    FStoredPosition = -1;
    ClearCalculations();
    ClearSampleProperties();
}

// Accepts two special kinds of source and passes anything else to the base class. Output data
// supplies an error and must be for the same position; another analysis sample supplies its
// inclusion flag and error, but not its position or sample information.
void TAnalysisSample::Assign(Rtl::TPersistent* source) {
    Intf<IBaseOutputData> output = source ? source->GetInterface<IBaseOutputData>() : nullptr;
    if (output) {
        if (output->GetPosition() != GetPosition())
            throw EBaseAnalysis(NelkoFmt, "%s.Assign with a position of \"%d\" was passed a IBaseOutputData with position of \"%d\"",
                                {std::string(ClassName()), GetPosition(), output->GetPosition()}, 7006, NelkoES_Warning);
        const std::string error = output->GetError();
        if (!error.empty()) {
            FErrorMsg = error;
            ReportSamplesSilently(7007, NelkoES_Info,
                           "Sample \"" + GetName() + " (" + GetPosAsStr() + ")\" has error \"" + error + "\"");
        }
        // Writes the field directly, so an error excludes the sample without an "IsIncluded"
        // notification. This must follow the assignment of the message above.
        if (GetHasError() && FIsIncluded) FIsIncluded = false;
        return;
    }
    if (auto* sample = dynamic_cast<TAnalysisSample*>(source)) {
        FIsIncluded = sample->FIsIncluded;
        FErrorMsg = sample->FErrorMsg;
        ClearSampleProperties();
        return;
    }
    TResult::Assign(source);
}

void TAnalysisSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TResult::LoadFromStream(reader, owner, version);
    // Inclusion and error belong to one particular run, so they are neither read nor written when
    // the stream is marked as a template.
    if (!reader->OptionsAreSet(SamplesTemplateOption)) {
        FIsIncluded = reader->ReadBoolean("IsIncluded", FIsIncluded);
        FErrorMsg = reader->ReadString("ErrMsg", FErrorMsg);
    }
    FStoredPosition = reader->HasName("Pos") ? reader->ReadInteger("Pos", FStoredPosition) : -1;
}

void TAnalysisSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TResult::SaveToStream(writer, owner);
    if (!writer->OptionsAreSet(SamplesTemplateOption)) {
        writer->WriteBoolean(FIsIncluded, "IsIncluded");
        writer->WriteString(FErrorMsg, "ErrMsg");
    }
    // Writes the effective position, which may come from the live property. After loading it
    // becomes the stored position, and GetPosition can answer before any sample information is
    // attached.
    writer->WriteInteger(GetPosition(), "Pos");
}

void TAnalysisSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TResult::SaveSummary(verbosity, writer);
    writer->WriteString(GetName(), "name");
    writer->WriteString(GetPosAsStr(), "Position");
    writer->WriteBoolean(FIsIncluded, "IsIncluded");
}

// ---- TAnalysisSampleList

void TAnalysisSampleList::AfterConstruction() {
    TResultList::AfterConstruction();
    if (Intf<ISortable> sortable = Rtl::Supports<ISortable>(AsEMRoot()))
        sortable->SetOnCompare(TCompareEvent::Bind<&TAnalysisSampleList::HandleCompareSamples>(this));
}

std::int32_t TAnalysisSampleList::HandleCompareSamples(const void* a, const void* b) {
    Rtl::IInterface* x = nullptr;
    Rtl::IInterface* y = nullptr;
    // The sort passes the addresses of list slots, not the items themselves. Each slot is copied
    // out as an interface pointer, and no reference is taken over.
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    Intf<IAnalysisSample> sx = x ? Rtl::Supports<IAnalysisSample>(x) : nullptr;
    Intf<IAnalysisSample> sy = y ? Rtl::Supports<IAnalysisSample>(y) : nullptr;
    if (!sx || !sy) return 0;
    const std::int32_t px = sx->GetPosition(), py = sy->GetPosition();
    return px < py ? -1 : (px > py ? 1 : 0);
}

Intf<IAnalysisSample> TAnalysisSampleList::GetSample(std::int32_t index) {
    return Rtl::Supports<IAnalysisSample>(GetItems(index));
}

Intf<IEMSamplePosition> TAnalysisSampleList::GetPosItem(std::int32_t index) {
    return Rtl::Supports<IEMSamplePosition>(GetItems(index));
}

// Finds the list index of the first sample at a position, or -1. For positions 7, 3, 7 the sorted
// pairs are (3,1), (7,0), (7,2); removing duplicates leaves (3,1), (7,0), so 7 gives 0 and 5 gives
// -1.
std::int32_t TAnalysisSampleList::IndexOfPosition(std::int32_t position) {
    if (FIndexStale) {
        FPositionIndex.clear();
        const std::int32_t count = GetCount();
        FPositionIndex.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            // Asked of the stored identity directly: the sample's own interface is found first in its table.
            Intf<Rtl::IInterface> item = IdentityAt(i);
            if (Intf<IAnalysisSample> sample = item ? Rtl::Supports<IAnalysisSample>(item) : nullptr)
                FPositionIndex.emplace_back(sample->GetPosition(), i);
        }
        // Equal positions keep their list order; the first of them stays.
        std::stable_sort(FPositionIndex.begin(), FPositionIndex.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        FPositionIndex.erase(std::unique(FPositionIndex.begin(), FPositionIndex.end(),
                                         [](const auto& a, const auto& b) { return a.first == b.first; }),
                             FPositionIndex.end());
        FIndexStale = false;
    }
    // The binary search relies on the index being sorted by position with each position present
    // once.
    const auto it = std::lower_bound(FPositionIndex.begin(), FPositionIndex.end(), position,
                                     [](const auto& entry, std::int32_t key) { return entry.first < key; });
    return it != FPositionIndex.end() && it->first == position ? it->second : -1;
}

std::int32_t TAnalysisSampleList::Add(IEMRoot* item, bool notify) {
    // Marked before the base call, so a lookup made while the item is being added does not rely on
    // the earlier index.
    FIndexStale = true;
    return TResultList::Add(item, notify);
}

void TAnalysisSampleList::Delete(std::int32_t index, bool notify) {
    FIndexStale = true;
    TResultList::Delete(index, notify);
}

void TAnalysisSampleList::Insert(std::int32_t index, IEMRoot* item) {
    FIndexStale = true;
    TResultList::Insert(index, item);
}

void TAnalysisSampleList::SetItems(std::int32_t index, IEMRoot* item) {
    FIndexStale = true;
    TResultList::SetItems(index, item);
}

void TAnalysisSampleList::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TResultList::DoModified(target, propertyName, type);
    // Marked after the base call, so an index rebuilt by a listener during the notification is
    // discarded too.
    if (type == mtInsert || type == mtDelete) FIndexStale = true;
}

void TAnalysisSampleList::DoClear(bool notify, bool deep) {
    TResultList::DoClear(notify, deep);
    FIndexStale = true;
}

} // namespace AnalysisModel

namespace AnalysisModel {

const Rtl::TPropertyTable& TAnalysisSample::PublishedProperties() {
    // Built on the first call and shared afterwards. Only "IsIncluded" can be written, and it goes
    // through SetIsIncluded, so the rule about errors and empty positions holds here as well.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TAnalysisSample>()
            .ReadOnly("Name", [](TAnalysisSample& s) { return s.GetName(); })
            .ReadOnly("PosAsStr", [](TAnalysisSample& s) { return s.GetPosAsStr(); })
            .ReadOnly("Position", [](TAnalysisSample& s) { return s.GetPosition(); })
            .Property("IsIncluded", [](TAnalysisSample& s) { return s.GetIsIncluded(); },
                      [](TAnalysisSample& s, bool value) { s.SetIsIncluded(value); })
            .Build();
    return table;
}

} // namespace AnalysisModel
