#pragma once
// Summaries as every package sees them: the generator service that writes a model object's summary XML and
// formats it through the style sheet registered for its root element, and the display control it fills.

#include "persistence/uZDSystem.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"

#include <functional>
#include <string>

namespace Rtl {
class TObject;
class TComponent;
class TStream;
} // namespace Rtl

namespace BaseStore {

// Told with the control as sender when the user asks to apply an edited style sheet.
using TSummaryPaneEvent = std::function<void(Rtl::TObject* sender)>;

// What the generator needs of a summary display control.
struct ISummaryPane : Rtl::IInterface {
    TN_INTERFACE(ISummaryPane, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000051}");
    virtual std::string GetSummaryXML() = 0;
    virtual void SetSummaryXML(const std::string& value) = 0;
    virtual std::string GetStyleSheet() = 0;
    virtual void SetStyleSheet(const std::string& value) = 0;
    virtual void SetSummaryText(const std::string& value) = 0;
    virtual void SetShowDebugInfo(bool value) = 0;
    virtual void SetOnApplyNewTransform(const TSummaryPaneEvent& handler) = 0;
};

struct ISummaryGenerator : Rtl::IInterface {
    TN_INTERFACE(ISummaryGenerator, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000052}");
    virtual Rtl::TObject* CreateSummaryControl(Rtl::TComponent* parent) = 0;
    virtual void DisplaySummary(const std::string& xml, Rtl::TObject* control) = 0;
    // An empty style sheet selects the one registered for the XML's root element (and hands it back).
    virtual std::string FormatSummary(const std::string& xml, std::string& styleSheet) = 0;
    virtual void RegisterSummary(const std::string& name, const std::string& styleSheet) = 0;
    virtual std::string GenerateSummaryMetadata(TSummaryVerbosity verbosity) = 0;
    virtual std::string GenerateSummary(TSummaryVerbosity verbosity, ISummarySource* source) = 0;
    virtual Rtl::TStream* GenerateSummary(TSummaryVerbosity verbosity, ISummarySource* source, Rtl::TStream* stream) = 0;
    virtual Rtl::TClass GetSummaryControlClass() = 0;
    virtual void SetSummaryControlClass(Rtl::TClass value) = 0;
};

} // namespace BaseStore
