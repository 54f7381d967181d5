#pragma once
// The sample-editor workflow of Tm calling: the common workflow under the name "Tm".

#include "app/basepanes/fSampleEditorWorkflowCommon.h"

#include <cstdint>
#include <string>

namespace TmCallPanes {

class TSampleEditorWorkflowMeltPeak : public BasePanes::TSampleEditorWorkflowCommon {
    TN_CLASS(TSampleEditorWorkflowMeltPeak, BasePanes::TSampleEditorWorkflowCommon)
public:
    using BasePanes::TSampleEditorWorkflowCommon::TSampleEditorWorkflowCommon;
    static std::string WorkflowName() { return "Tm"; }
    static std::int32_t Priority() { return 150; }
};

} // namespace TmCallPanes
