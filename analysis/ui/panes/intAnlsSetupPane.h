#pragma once
// The setup pane that an analysis family shows on the second page of the create-analysis dialog: any pane class
// registered with the pane factory under the name of an analysis setup-info class implements it.

#include "ui/shell/intZDCoreUI.h"

#include <string>

namespace AnalysisPanes {

struct IAnlsSetupPane : BaseViews::IExpChildPane {
    TN_INTERFACE(IAnlsSetupPane, "{5C0E7A13-90B4-4F6A-8E2D-3B71C4D9A605}");
    // True when the pane's entries are complete; otherwise false with the reasons, one a line (CR LF).
    virtual bool CanClose(std::string& reason) = 0;
};

} // namespace AnalysisPanes
