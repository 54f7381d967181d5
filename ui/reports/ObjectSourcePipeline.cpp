/*
 * Presents the rows of an object source as report records and keeps the report's position and the
 * source's cursor in step. SetObjectSource builds the fields and registers for notifications;
 * moves in the pipeline go out through MoveCursor, and cursor moves in the source come back
 * through HandleObjectSourceChange. The source is not owned, so both pointers are dropped when it
 * reports that it is being freed.
 */
#include "ui/reports/ObjectSourcePipeline.h"

#include "ui/reports/intZDReport.h"

namespace BaseViews {

namespace {
constexpr const char* RecordNumber = "RecordNumber";
}

TObjectSourcePipeline::TObjectSourcePipeline(Rtl::TComponent* owner) : TZTPipeline(owner) {}

TObjectSourcePipeline::TObjectSourcePipeline(Rtl::TComponent* owner, const std::string& cursorName,
                                             ViewKit::TQblObjectSource* source)
    : TZTPipeline(owner) {
    SetObjectSource(source);
    // The cursor is looked up after SetObjectSource because that call resets FCursor.
    if (source) FCursor = source->CursorByName(cursorName);
}

// Unregisters, so that the source does not notify a destroyed pipeline.
TObjectSourcePipeline::~TObjectSourcePipeline() { SetObjectSource(nullptr); }

void TObjectSourcePipeline::SetObjectSource(ViewKit::TQblObjectSource* source) {
    ClearFields();
    if (FSource) FSource->RemoveNotifiee(this);
    FSource = nullptr;
    FCursor = nullptr;
    if (source) {
        try {
            CreateField(RecordNumber, source->PropertyCount());
            const auto& names = source->PropertyNames();
            for (std::size_t i = 0; i < names.size(); ++i) CreateField(names[i], static_cast<int>(i));
        } catch (...) {
            // A half-built field set is removed. FSource is still null here, so the pipeline is
            // left without a source.
            ClearFields();
            throw;
        }
    }
    FSource = source;
    if (FSource) FSource->AddNotifiee(this);
    SetRecordCount(FSource ? FSource->GetRowCount() : 0);
}

Rtl::Variant TObjectSourcePipeline::HandleGetFieldValue(const std::string& fieldName) {
    Rtl::Variant value(std::string{});
    try {
        // Records count from 0, so the first row reports record number 1. "RecordNumber" needs
        // only a row in range, while a property also needs the source to be running; otherwise the
        // value stays an empty string.
        if (FSource && CurrentRecord() < FSource->GetRowCount()) {
            if (fieldName == RecordNumber)
                value = Rtl::Variant(static_cast<std::int32_t>(CurrentRecord() + 1));
            else if (!fieldName.empty() && FSource->ActiveState() == ViewKit::asRunning) {
                int index = FSource->IndexOfPropertyName(fieldName);
                if (index >= 0) value = FSource->GetValues(CurrentRecord(), index);
            }
        }
    } catch (...) {
        intZDReport::SilentException();
        ErrorFlag = true;
        value = Rtl::Variant(std::string{});
    }
    return value;
}

void TObjectSourcePipeline::MoveCursor() {
    if (FCursor) FCursor->SetCurrentRow(CurrentRecord());
}

void TObjectSourcePipeline::HandleGoToBookmark(int) { MoveCursor(); }
void TObjectSourcePipeline::HandleGoToFirstRecord() { MoveCursor(); }
void TObjectSourcePipeline::HandleGoToLastRecord() {
    // Five rows make record 4 the last; no rows give 0. FRecord is set first because MoveCursor
    // passes on the current record.
    FRecord = FSource ? std::max(0, FSource->GetRowCount() - 1) : 0;
    MoveCursor();
}
void TObjectSourcePipeline::HandleTraverseBy(int) { MoveCursor(); }

void TObjectSourcePipeline::SourceChanged(ViewKit::TQblObjectSource* sender, int kind, int, int, const Rtl::Variant&) {
    HandleObjectSourceChange(sender, kind);
}

void TObjectSourcePipeline::SourceFreed(ViewKit::TQblObjectSource* sender) {
    if (sender == FSource) {
        FSource = nullptr;
        FCursor = nullptr;
        SetRecordCount(0);
    }
}

void TObjectSourcePipeline::HandleObjectSourceChange(Rtl::TObject* sender, int kind) {
    if (!sender || sender == this || !FSource) return;
    if (kind == ViewKit::sckCursorMoved) {
        // FRecord is written directly, without going through MoveCursor, so the cursor's own move
        // is not sent back to it.
        if (FCursor && FCursor->CurrentRow() >= 0) FRecord = FCursor->CurrentRow();
    } else if (kind == ViewKit::sckRowCount) {
        SetRecordCount(FSource->GetRowCount());
    }
}

void TObjectSourcePipeline::RecordPositionChanged() {
    TZTPipeline::RecordPositionChanged();
    HandleRecordPositionChange();
}

// Child pipelines over an object source read their row count again and are reopened, since a new
// master row can change the rows they offer.
void TObjectSourcePipeline::HandleRecordPositionChange() {
    for (TZTPipeline* child : FChildPipelines) {
        auto* p = dynamic_cast<TObjectSourcePipeline*>(child);
        if (p && p->FSource) {
            p->SetRecordCount(p->FSource->GetRowCount());
            p->Close();
            p->Open();
        }
    }
}

} // namespace BaseViews
