#pragma once
// The analysis pane of analyses that work on a sample subset: the colour-compensation button with its three
// choices (switch the compensation off, one in use in the experiment, one from the database), whose first item
// tells whether the analysis is compensated.

#include "analysis/ui/panes/fBaseAnalysisPane.h"

namespace ViewKit {
class TZtCUIMultiButton;
}

namespace AnalysisPanes {

using ViewKit::TZtCUIMultiButton;

class TSubsetAnalysisPane : public TEMBaseAnalysisPane {
    TN_CLASS(TSubsetAnalysisPane, TEMBaseAnalysisPane)
public:
    static constexpr const char* CCCaptionPrefix = "Color Comp|";

    explicit TSubsetAnalysisPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;

    Rtl::Intf<AnalysisModel::ISubsetAnalysis> SubsetAnalysis() const { return FSubsetAnalysis; }

    virtual bool CanEnableColorComp() { return true; }
    virtual void DoColourCompensationChanged();
    virtual void UpdateCCaption();

    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;
    std::string getAncestorAppPropertyPath() override;

    // Event handlers of the form.
    void BeforeSelectionOpen(Rtl::TObject* sender);
    void AfterSelectionClose(Rtl::TObject* sender);
    void btnMultiColorCompClick(Rtl::TObject* sender);
    void actColorCompOffExecute(Rtl::TObject* sender);
    void actColorCompOffUpdate(Rtl::TObject* sender);

    TZtCUIMultiButton* btnMultiColorComp = nullptr;
    UiKit::TAction* actColorCompOff = nullptr;

    // The compensation dialogs of the base panes: the choice among the experiment's compensations and the choice
    // of stored ones; true when the user confirmed. Descendants and tests may answer them otherwise.
    virtual bool ChooseCCInUse(BaseStore::IEMList* compensations, BaseModel::IDetectionFormat* format,
                               Rtl::Intf<BaseModel::IColorCompensation>& colorComp);
    virtual bool ChooseCCInDatabase(BaseStore::IEMList* compensations, BaseModel::IBaseRun* run,
                                    BaseModel::ISampleSubset* subset, Rtl::Intf<BaseModel::IColorCompensation>& colorComp);

    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void TemplateApplied() override;

private:
    Rtl::Intf<AnalysisModel::ISubsetAnalysis> FSubsetAnalysis;
};

} // namespace AnalysisPanes
