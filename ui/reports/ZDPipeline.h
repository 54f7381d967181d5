#pragma once
// The system's just-in-time pipeline: children that follow it (not owned), fields made by name, and the
// pack's just-in-time events bound to handlers of its own.

#include "platform/ui/reportkit/Report.h"

#include <string>
#include <vector>

namespace BaseViews {

class TZTPipeline : public ReportKit::TJITPipeline {
    TN_CLASS(TZTPipeline, ReportKit::TJITPipeline)
public:
    explicit TZTPipeline(Rtl::TComponent* owner = nullptr);
    // Fields made by the pipeline go with it.
    ~TZTPipeline() override { ClearFields(); }
    void AddChildPipeline(TZTPipeline* pipeline);
    const std::vector<TZTPipeline*>& ChildPipelines() const { return FChildPipelines; }
    // Removes every field, always the first until none is left.
    void ClearFields();
    ReportKit::TField* CreateField(const std::string& name, int index);

protected:
    virtual Rtl::Variant HandleGetFieldValue(const std::string& fieldName) { return Rtl::Variant::Null(); }
    virtual void HandleGoToBookmark(int bookmark) {}
    virtual void HandleGoToFirstRecord() {}
    virtual void HandleGoToLastRecord() {}
    virtual void HandleTraverseBy(int increment) {}
    std::vector<TZTPipeline*> FChildPipelines;
};

} // namespace BaseViews
