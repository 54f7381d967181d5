#pragma once
// The sample editor's replicate commands as visitors over the "Replicate of" properties of the selected
// samples: make the selection one group, find groups among samples with identical entries, clear groups. The
// caller gives the visitor the experiment's analysis-and-sample information, passes every selected property
// through Visitor and then calls ApplyChanges; masters and copied values follow from the replicate changes.

#include "model/samples/impZDSampleInfo.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BaseModel {

class TReplicateVisitor {
public:
    virtual ~TReplicateVisitor() = default;
    virtual void ApplyChanges() {}
    // True when the changes may be applied; otherwise message says why.
    virtual bool CanApply(const std::string& text, std::string& message);
    virtual void Visitor(IProperty* property) {}

    Rtl::Intf<IAnlsAndSampleInfo> AnlsAndSampleInfo;
};

// Joins samples whose entries (apart from position and colour) are identical; the lowest position leads.
class TAutoReplicatesVisitor : public TReplicateVisitor {
public:
    void ApplyChanges() override;
    void Visitor(IProperty* property) override;
    const std::vector<std::pair<std::string, Rtl::Intf<IProperty>>>& GetCandidates() const { return FCandidates; }

private:
    std::vector<std::pair<std::string, Rtl::Intf<IProperty>>> FCandidates;
};

// Clears the replicate entry of every selected replicate; masters follow once their last replicate goes.
class TClearReplicatesVisitor : public TReplicateVisitor {
public:
    void Visitor(IProperty* property) override;
};

// Makes the selection one group under the first visited sample (or a master the caller chose).
class TMakeReplicatesVisitor : public TReplicateVisitor {
public:
    TMakeReplicatesVisitor();
    void ApplyChanges() override;
    bool CanApply(const std::string& text, std::string& message) override;
    void Visitor(IProperty* property) override;
    void InitNewPosition(std::int32_t position, const std::string& text, bool fixed);
    std::int32_t GetNewPosition() const { return FNewPosition; }
    const std::string& GetNewPositionText() const { return FNewPositionText; }

private:
    std::string PositionText(std::int32_t position);
    Rtl::Intf<IEMList> FMasters;
    bool FNewPositionFixed = false;
    std::int32_t FNewPosition = -1;
    Rtl::Intf<IEMList> FSelected;
    std::string FNewPositionText;
};

} // namespace BaseModel
