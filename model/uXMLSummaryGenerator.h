#pragma once
// The summary generator service (alias "SummaryGenerator"): writes a model object's summary XML and turns it
// into display text with the XSLT 1.0 style sheet registered for the XML's root element name.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "persistence/intSummaries.h"

#include <string>
#include <utility>
#include <vector>

namespace BaseModel {

using BaseStore::ISummaryGenerator;
using BaseStore::ISummaryPane;
using BaseStore::ISummarySource;
using BaseStore::TSummaryVerbosity;

class TXMLSummaryGenerator : public BaseRuntime::TService, public ISummaryGenerator {
    TN_CLASS(TXMLSummaryGenerator, BaseRuntime::TService, ISummaryGenerator)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    Rtl::TObject* CreateSummaryControl(Rtl::TComponent* parent) override;
    void DisplaySummary(const std::string& xml, Rtl::TObject* control) override;
    std::string FormatSummary(const std::string& xml, std::string& styleSheet) override;
    void RegisterSummary(const std::string& name, const std::string& styleSheet) override;
    std::string GenerateSummaryMetadata(TSummaryVerbosity) override { return {}; }
    std::string GenerateSummary(TSummaryVerbosity verbosity, ISummarySource* source) override;
    Rtl::TStream* GenerateSummary(TSummaryVerbosity verbosity, ISummarySource* source, Rtl::TStream* stream) override;
    Rtl::TClass GetSummaryControlClass() override { return FControlClass; }
    void SetSummaryControlClass(Rtl::TClass value) override { FControlClass = value; }

    // The style sheet registered under the name (any case); empty when none.
    std::string FindSummary(const std::string& name) const;
    std::size_t SummaryCount() const { return FSummaries.size(); }
    // The display control's request to apply its edited style sheet.
    void HandleApplyNewTransform(Rtl::TObject* sender);

private:
    void ShowFormatted(ISummaryPane* pane, const std::string& xml, std::string styleSheet, bool handBackSheet);
    std::vector<std::pair<std::string, std::string>> FSummaries; // by name without regard to case
    Rtl::TClass FControlClass = nullptr;
};

namespace uXMLSummaryGenerator {
// The transform itself: the XML and the style sheet text (libxml2 and libxslt, no DTD or external entity
// loading, no network, no file reading or writing in the transform); the output as UTF-8. ESummaryGenerator
// 1236 with the parser's details for malformed XML or style sheet, or with the transform's messages.
std::string Transform(const std::string& xml, const std::string& styleSheet);
// The name of the XML's document element; ESummaryGenerator 1236 when it does not parse.
std::string RootName(const std::string& xml);
} // namespace uXMLSummaryGenerator

} // namespace BaseModel
