#pragma once
// A pipeline over an object source: the source's properties and "RecordNumber" as fields, its rows as
// records; a value that cannot be read is logged silently and raises the error flag.

#include "ui/reports/ZDPipeline.h"
#include "ui/viewkit/QblObjectSource.h"

namespace BaseViews {

class TObjectSourcePipeline : public TZTPipeline, public ViewKit::IQblSourceNotifiee {
    TN_CLASS(TObjectSourcePipeline, TZTPipeline)
public:
    explicit TObjectSourcePipeline(Rtl::TComponent* owner = nullptr);
    TObjectSourcePipeline(Rtl::TComponent* owner, const std::string& cursorName, ViewKit::TQblObjectSource* source);
    ~TObjectSourcePipeline() override;
    void SetObjectSource(ViewKit::TQblObjectSource* source);
    ViewKit::TQblObjectSource* GetObjectSource() const { return FSource; }
    ViewKit::TQblCursor* Cursor() const { return FCursor; }
    bool ErrorFlag = false;

    void SourceChanged(ViewKit::TQblObjectSource* sender, int kind, int row, int column,
                       const Rtl::Variant& data) override;
    void SourceFreed(ViewKit::TQblObjectSource* sender) override;
    void HandleObjectSourceChange(Rtl::TObject* sender, int kind);

protected:
    Rtl::Variant HandleGetFieldValue(const std::string& fieldName) override;
    void HandleGoToBookmark(int bookmark) override;
    void HandleGoToFirstRecord() override;
    void HandleGoToLastRecord() override;
    void HandleTraverseBy(int increment) override;
    void RecordPositionChanged() override;
    void HandleRecordPositionChange();

private:
    void MoveCursor();
    ViewKit::TQblObjectSource* FSource = nullptr;
    ViewKit::TQblCursor* FCursor = nullptr;
};

} // namespace BaseViews
