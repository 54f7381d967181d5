/*
 * Registers the sample-editor workflow class of Tm calling at program start.
 */
#include "analysis/melting/tmcall/panes/fSampleEditorWorkflowMeltPeak.h"

namespace TmCallPanes {

namespace {
const Rtl::TClassRegistrar RegisterWorkflow(TSampleEditorWorkflowMeltPeak::StaticClass());
} // namespace

} // namespace TmCallPanes
