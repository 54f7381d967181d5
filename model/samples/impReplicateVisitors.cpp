/*
 * Changes which master the selected samples follow, in three ways that share one interface.
 * Clearing writes from Visitor at once, while the make and auto commands collect there and write
 * in ApplyChanges, so nothing changes until that call. The make command remembers selected samples
 * and group masters in two lists, and CanApply compares them with the whole sample table before a
 * write. The auto command turns each sample into a text key, sorts the keys and points each run of
 * equal keys at its first position.
 */
#include "model/samples/impReplicateVisitors.h"

#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <set>

using Rtl::Intf;

namespace BaseModel {

namespace {
const char* const PositionType = "Position";
const char* const ReplicateType = "Replicate of";

// -1 stands for a property without a sample position, the same value that marks FNewPosition as
// not yet chosen.
std::int32_t PositionOf(Rtl::IInterface* property) {
    Intf<ISampleProperty> p = Rtl::Supports<ISampleProperty>(property);
    return p ? p->GetPosition() : -1;
}

Intf<IEMList> MakeReferenceList() {
    Intf<IEMList> list = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", nullptr, ""));
    // The list only refers to properties that belong to the samples, so it must not free them when
    // it goes.
    list->SetOwnsItems(false);
    return list;
}

Intf<IEMRoot> AsRoot(IProperty* property) { return Rtl::As<IEMRoot>(Intf<IProperty>(property)); }

// The values of a property list as a comma text, leaving out the types named.
std::string CommaTextOf(IPropertyList* list, bool skipPositionAndColor) {
    Rtl::TStringList values;
    if (list)
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            Intf<IProperty> p = list->GetItems(i);
            if (!p) continue;
            const std::string type = p->GetPropertyTypeName();
            // Position and colour may differ between samples that are otherwise alike; left in the
            // text, they would keep such samples apart.
            if (skipPositionAndColor && (type == PositionType || type == "Color")) continue;
            values.Add(p->GetAsString());
        }
    return values.CommaText();
}

// Cuts the position off a key again: "Std, FAM, 007" gives "Std, FAM". A key without a comma gives
// an empty text.
std::string RestOfKey(const std::string& key) {
    const std::string trimmed = Rtl::Trim(key);
    const std::size_t comma = trimmed.rfind(',');
    return Rtl::Trim(comma == std::string::npos ? std::string() : trimmed.substr(0, comma));
}
} // namespace

bool TReplicateVisitor::CanApply(const std::string&, std::string& message) {
    message.clear();
    return true;
}

// ---- Clear

void TClearReplicatesVisitor::Visitor(IProperty* property) {
    Intf<IGeneralReplicateProperty> replicate = Rtl::Supports<IGeneralReplicateProperty>(property);
    // -1 means that the sample follows no master. Read-only entries keep their value without a
    // message.
    if (replicate && !property->GetReadOnly()) replicate->SetReplOf(-1);
}

// ---- Make

TMakeReplicatesVisitor::TMakeReplicatesVisitor() : FMasters(MakeReferenceList()), FSelected(MakeReferenceList()) {}

// To choose the master, call this before the first Visitor call. With fixed set, even position -1
// stays as given instead of being replaced by the first visited sample.
void TMakeReplicatesVisitor::InitNewPosition(std::int32_t position, const std::string& text, bool fixed) {
    FNewPosition = position;
    FNewPositionFixed = fixed;
    FNewPositionText = text;
}

std::string TMakeReplicatesVisitor::PositionText(std::int32_t position) {
    if (!AnlsAndSampleInfo || position < 0 || position >= AnlsAndSampleInfo->GetSampleInfoCount()) return {};
    Intf<IProperty> p = AnlsAndSampleInfo->GetSampleInfo(position)->PropertyByType(PositionType, -1);
    return p ? p->GetAsString() : std::string();
}

void TMakeReplicatesVisitor::Visitor(IProperty* property) {
    Intf<IGeneralReplicateProperty> replicate = Rtl::Supports<IGeneralReplicateProperty>(property);
    if (!replicate) return;
    const std::int32_t position = PositionOf(property);
    if (FNewPosition == -1 && !FNewPositionFixed) {
        FNewPosition = position;
        FNewPositionText = PositionText(position);
    }
    FSelected->Add(AsRoot(property).get(), false);
    // A sample whose entry names its own position leads a group: position 4 with entry 4 goes into
    // both lists, position 5 with entry 4 only into FSelected.
    if (replicate->GetReplOf() == position) FMasters->Add(AsRoot(property).get(), false);
}

bool TMakeReplicatesVisitor::CanApply(const std::string& text, std::string& message) {
    message.clear();
    std::string incomplete;
    // A master may join another group only together with all its followers, who would otherwise
    // point at a sample that no longer leads.
    for (std::int32_t m = 0; m < FMasters->GetCount(); ++m) {
        Intf<IGeneralReplicateProperty> master = Rtl::Supports<IGeneralReplicateProperty>(FMasters->GetItems(m));
        const std::int32_t position = PositionOf(master.get());
        // This master already leads the target group and stays where it is, so its followers need
        // not all be selected.
        if (master->GetReplOf() == FNewPosition) continue;
        // Both sets hold positions and include the master itself. If samples 0, 1 and 2 follow 0
        // but only 0 and 1 are selected, {0,1,2} differs from {0,1} and position 0 is reported.
        std::set<std::int32_t> all, chosen;
        for (std::int32_t i = 0; AnlsAndSampleInfo && i < AnlsAndSampleInfo->GetSampleInfoCount(); ++i) {
            Intf<IGeneralReplicateProperty> r = Rtl::Supports<IGeneralReplicateProperty>(
                AnlsAndSampleInfo->GetSampleInfo(i)->PropertyByType(ReplicateType, -1));
            if (r && r->GetReplOf() == position) all.insert(i);
        }
        for (std::int32_t s = 0; s < FSelected->GetCount(); ++s) {
            Intf<IGeneralReplicateProperty> r = Rtl::Supports<IGeneralReplicateProperty>(FSelected->GetItems(s));
            if (r && r->GetReplOf() == position) chosen.insert(PositionOf(r.get()));
        }
        if (all != chosen) incomplete += (incomplete.empty() ? "" : ", ") + PositionText(position);
    }
    if (!incomplete.empty())
        message = "The following master samples did not have all their subordinate samples included in the "
                  "selection: " +
                  incomplete + ".";
    // For a single sample the property itself judges the text, and its reason is joined to the
    // message.
    if (FSelected->GetCount() == 1) {
        std::string reason;
        Intf<IProperty> only = Rtl::Supports<IProperty>(FSelected->GetItems(0));
        if (only && !only->IsValidString(text, reason)) message += (message.empty() ? "" : ", ") + reason;
    }
    return message.empty();
}

void TMakeReplicatesVisitor::ApplyChanges() {
    std::string message;
    // The check is repeated before BeginUpdate, so a refused change leaves the samples untouched
    // and no update open.
    if (!CanApply(FNewPositionText, message)) throw Rtl::Exception(message);
    if (AnlsAndSampleInfo) AnlsAndSampleInfo->BeginUpdate();
    try {
        // The new master is given its own position as well, which is what marks it as a leader.
        // EndUpdate must follow on both the normal and the failing path to close the update opened
        // above.
        for (std::int32_t s = 0; s < FSelected->GetCount(); ++s)
            if (Intf<IGeneralReplicateProperty> r = Rtl::Supports<IGeneralReplicateProperty>(FSelected->GetItems(s)))
                r->SetReplOf(FNewPosition);
    } catch (...) {
        if (AnlsAndSampleInfo) AnlsAndSampleInfo->EndUpdate();
        throw;
    }
    if (AnlsAndSampleInfo) AnlsAndSampleInfo->EndUpdate();
}

// ---- Auto

void TAutoReplicatesVisitor::Visitor(IProperty* property) {
    Intf<ISampleProperty> sample = Rtl::Supports<ISampleProperty>(property);
    if (!sample || !sample->GetExpData()) return;
    Intf<IAnlsAndSampleInfo> all = sample->GetExpData()->GetAnlsAndSampleInfo();
    if (!all) return;
    Intf<ISampleInfo> info = all->GetSampleInfo(sample->GetPosition());
    std::string key = CommaTextOf(info->GetSampleProperties().get(), true);
    for (std::int32_t c = 0; c < info->GetChannelPropertiesCount(); ++c)
        key += ", " + CommaTextOf(info->GetChannelProperties(c).get(), false);
    char position[16];
    // Leading zeros make text order agree with number order up to 999: "009" sorts before "010",
    // whereas "10" would sort before "9".
    std::snprintf(position, sizeof position, "%03d", static_cast<int>(sample->GetPosition()));
    key += ", " + std::string(position);
    FCandidates.emplace_back(key, Intf<IProperty>(property));
}

void TAutoReplicatesVisitor::ApplyChanges() {
    // Case-insensitive order as the editor lists them; entries that differ only in letter case are kept
    // apart (exact order among equals), so that each stays one contiguous run.
    std::stable_sort(FCandidates.begin(), FCandidates.end(), [](const auto& a, const auto& b) {
        const std::string ra = RestOfKey(a.first), rb = RestOfKey(b.first);
        if (const int c = Rtl::CompareText(ra, rb)) return c < 0;
        if (ra != rb) return ra < rb;
        // Only the position at the end still differs here, so the lowest position comes first in
        // its run and becomes the master.
        return Rtl::CompareText(a.first, b.first) < 0;
    });
    std::string previous;
    std::int32_t master = -1;
    // An empty rest is a valid key, so previous alone cannot tell that no run has started yet.
    bool first = true;
    for (auto& [key, property] : FCandidates) {
        const std::string rest = RestOfKey(key);
        const std::int32_t position = PositionOf(property.get());
        // A new rest starts a run and its sample is not written. Sorted keys "A, 002", "A, 005",
        // "B, 003" give master 2, then 5 follows 2, then master 3.
        if (first || rest != previous) {
            first = false;
            previous = rest;
            master = position;
            continue;
        }
        Intf<IGeneralReplicateProperty> replicate = Rtl::Supports<IGeneralReplicateProperty>(property);
        // A sample visited twice appears twice in its run; the test keeps the master from being
        // written as its own replicate.
        if (replicate && master != position) replicate->SetReplOf(master);
    }
}

} // namespace BaseModel
