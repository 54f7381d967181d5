/*
 * Connects a just-in-time pipeline's events to virtual handlers and builds its fields by name. The
 * handlers are looked up when an event fires, so a derived pipeline only overrides them and sets
 * its record count, which starts at zero.
 */
#include "ui/reports/ZDPipeline.h"

#include <algorithm>

namespace BaseViews {

TZTPipeline::TZTPipeline(Rtl::TComponent* owner) : ReportKit::TJITPipeline(owner) {
    SetRecordCount(0);
    OnGetFieldValue = [this](const std::string& name) { return HandleGetFieldValue(name); };
    OnGotoBookmark = [this](int b) { HandleGoToBookmark(b); };
    OnGotoFirstRecord = [this] { HandleGoToFirstRecord(); };
    OnGotoLastRecord = [this] { HandleGoToLastRecord(); };
    OnTraverseBy = [this](int i) { HandleTraverseBy(i); };
}

void TZTPipeline::AddChildPipeline(TZTPipeline* pipeline) {
    if (std::find(FChildPipelines.begin(), FChildPipelines.end(), pipeline) == FChildPipelines.end())
        FChildPipelines.push_back(pipeline);
}

// Relies on a freed field leaving the pipeline's list; otherwise the loop would not end.
void TZTPipeline::ClearFields() {
    while (FieldCount() > 0) Fields(0)->Free();
}

ReportKit::TField* TZTPipeline::CreateField(const std::string& name, int index) {
    // The field belongs to the pipeline's owner, not to the pipeline, so names can clash with the
    // owner's other components.
    auto* field = Rtl::New<ReportKit::TField>(Owner());
    try {
        field->SetName(Name() + name);
    } catch (const Rtl::EComponentError&) {
        // A name the owner already has (or one that is not an identifier): the field goes unnamed.
    }
    field->FieldName = name;
    field->FieldAlias = name;
    field->FieldLength = 5;
    field->DisplayWidth = 5;
    field->DataType = ReportKit::dtVariant;
    // Positions count from 1, the index from 0.
    field->Position = index + 1;
    field->SetDataPipeline(this);
    return field;
}

} // namespace BaseViews
