#pragma once
// The user-interface service of relative quantification ("KORAL_RelQuant_CUI"): once every service is loaded it
// registers the report, answers the model's "RelQuant" articles with dialogs, registers the quantification units
// it reuses, the editors and columns of the three relative quantification sample properties and the sample-editor
// workflow; unloading takes all of it back. The panes register with the pane factory from their own units.

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/uService.h"

#include <string>

namespace RelQuantPanes {

inline constexpr const char* RelQuantCUIAlias = "KORAL_RelQuant_CUI";
inline constexpr const char* RelQuantTopic = "RelQuant";
inline constexpr const char* StdCurveNoticeText =
    "Standards with different target names in the same channel will be used in the same standard curve.";
inline constexpr const char* FailedStdCurvesText = "The following subordinate analyses have failed standard curves:";
inline constexpr const char* InvalidPairingsQuestion =
    "One or more pairings are invalid and must be deleted for calculation to continue.||OK to delete?";
inline constexpr const char* FailedNegativesText = "The following negative controls were called positive:";

class TRelQuantCUIService : public BaseRuntime::TService {
    TN_CLASS(TRelQuantCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL Relative Quantification CUI Service";
    void AfterConstruction() override;
    // Every article of the topic comes here; the article's name picks its handler.
    void HandleArticle(BaseRuntime::IPubArticle* article);

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;

private:
    void SelectRefExp(BaseRuntime::IPubArticle* article);
    void StdCurveWarnings(BaseRuntime::IPubArticle* article);
    void PairWarnings(BaseRuntime::IPubArticle* article);
    void InvalidPairings(BaseRuntime::IPubArticle* article);
    void InvalidNegatives(BaseRuntime::IPubArticle* article);
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
    bool FRegistered = false;
};

} // namespace RelQuantPanes
