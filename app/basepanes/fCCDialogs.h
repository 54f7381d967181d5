#pragma once
// The common dialogs of the analysis panes: the choice of a colour compensation in use in the experiment
// (CCSelected), of a stored one made into a compensation of the run (CCAvailable), and of a filter combination,
// numerator and denominator channel (SelectFilter). Each answers true when the user confirmed, with the choice in
// the variables; a cancelled dialog changes nothing.

#include "app/basepanes/fBaseModalDlg.h"
#include "model/intChannel.h"
#include "model/intDUDuvModel.h"
#include "model/intRun.h"

#include <functional>
#include <string>
#include <vector>

namespace UiKit {
class TListBox;
}

namespace BaseModel {
struct ISampleSubset;
}

namespace ViewKit {
class TComboBox;
}

namespace BasePanes {

using ViewKit::TComboBox;
class TRadioButton;

// The compensations of the experiment's list; OK with one chosen that fits the run's channels.
class TfrmCCSelected : public TBaseModalDlg {
    TN_CLASS(TfrmCCSelected, TBaseModalDlg)
public:
    explicit TfrmCCSelected(Rtl::TComponent* owner = nullptr);
    void Setup(BaseStore::IEMList* ccList, BaseModel::IDetectionFormat* format, BaseModel::IColorCompensation* current);
    bool CanClickOK(std::string& reason) override;
    Rtl::Intf<BaseModel::IColorCompensation> Chosen();
    int ChoiceCount() const { return static_cast<int>(FChoices.size()); }
    UiKit::TListBox* lbCompensations = nullptr;

private:
    std::vector<Rtl::Intf<BaseModel::IColorCompensation>> FChoices;
    Rtl::Intf<BaseModel::IDetectionFormat> FFormat;
};

// A stored calibration, found for the run's instrument or picked in the database, made into a compensation of the
// run (added to the experiment's list).
class TfrmCCAvailable : public TBaseModalDlg {
    TN_CLASS(TfrmCCAvailable, TBaseModalDlg)
public:
    explicit TfrmCCAvailable(Rtl::TComponent* owner = nullptr);
    void Setup(BaseStore::IEMList* ccList, BaseModel::IBaseRun* run, BaseModel::ISampleSubset* subset);
    bool CanClickOK(std::string& reason) override;
    bool DoApplyChanges() override;
    Rtl::Intf<BaseModel::IColorCompensation> Created() const { return FCreated; }
    // Finds the stored calibration (browse: the user picks one in the database); false with an error text, or
    // with none when the user gave up. The default asks the application object.
    std::function<bool(bool browse, Rtl::Intf<BaseModel::IExternalCC>& found, std::string& error)> Finder;
    TRadioButton* rbInstrument = nullptr;
    TRadioButton* rbBrowse = nullptr;
    UiKit::TLabel* lblError = nullptr;

private:
    Rtl::Intf<BaseStore::IEMList> FList;
    Rtl::Intf<BaseModel::IBaseRun> FRun;
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
    Rtl::Intf<BaseModel::IColorCompensation> FCreated;
};

// Numerator and denominator channel of the format's active channels; the denominator may be none.
class TfrmSelectFilter : public TBaseModalDlg {
    TN_CLASS(TfrmSelectFilter, TBaseModalDlg)
public:
    explicit TfrmSelectFilter(Rtl::TComponent* owner = nullptr);
    void Setup(BaseModel::IDetectionFormat* format, BaseModel::IChannel* numerator, BaseModel::IChannel* denominator);
    bool CanClickOK(std::string& reason) override;
    Rtl::Intf<BaseModel::IChannel> Numerator();
    Rtl::Intf<BaseModel::IChannel> Denominator();
    TComboBox* cbNumerator = nullptr;
    TComboBox* cbDenominator = nullptr;

private:
    std::vector<Rtl::Intf<BaseModel::IChannel>> FChannels;
};

bool CCSelected(BaseStore::IEMList* ccList, BaseModel::IDetectionFormat* format,
                Rtl::Intf<BaseModel::IColorCompensation>& cc);
bool CCAvailable(BaseStore::IEMList* ccList, BaseModel::IBaseRun* run, BaseModel::ISampleSubset* subset,
                 Rtl::Intf<BaseModel::IColorCompensation>& cc);
bool SelectFilter(BaseModel::IDetectionFormat* format, Rtl::Intf<BaseModel::IChannel>& numerator,
                  Rtl::Intf<BaseModel::IChannel>& denominator);

} // namespace BasePanes
