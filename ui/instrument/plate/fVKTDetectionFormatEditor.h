#pragma once
// The plate family's detection-format editor pane: the generic editor with the channels' melt and
// quantification factors and their maximum integration time (kept in milliseconds, shown in seconds). The
// pane factory makes it for the family's detection formats ("VKTDetectionFormat").

#include "ui/instrument/fEMDetectionFormatEditor.h"
#include "ui/viewkit/QblObjectSource.h"

namespace VKTPanes {

class TVKTDetectionFormatEditor : public DevicePanes::TEMDetectionFormatEditor {
    TN_CLASS(TVKTDetectionFormatEditor, DevicePanes::TEMDetectionFormatEditor)
public:
    explicit TVKTDetectionFormatEditor(Rtl::TComponent* owner = nullptr);
    // The maximum integration time goes to the channel times 1000 and comes from it divided by 1000; the
    // other properties pass as they are.
    void objsrcChannelsTranslateValue(ViewKit::TQblObjectSource* sender, int row, int propertyIndex,
                                      Rtl::Variant& value, ViewKit::TQblTranslateDirection direction);
};

} // namespace VKTPanes
