#pragma once
// "Detection Formats": the modal dialog in which a plate run's detection format gets its measured channels,
// its default channel, its integration-time mode and, in manual mode, each channel's integration time. The
// format changes only when the user confirms with OK.

#include "app/basepanes/fBaseModalDlg.h"
#include "instrument/plate/intVKTDevice.h"
#include "instrument/plate/intVKTExpModel.h"
#include "platform/ui/uikit/TreeList.h"

#include <string>
#include <vector>

namespace UiKit {
class TLabel;
}
namespace ViewKit {
class TCUIRadioGroup;
class TZtCUIDxTreeList;
} // namespace ViewKit

namespace VKTPanes {

class TfrmDetectionFormats : public BasePanes::TBaseModalDlg {
    TN_CLASS(TfrmDetectionFormats, BasePanes::TBaseModalDlg)
public:
    // The grid's columns, in order.
    enum TColumn { colActive, colFilterCombo, colDefChannel, colIntegrationTime, colFactor };
    explicit TfrmDetectionFormats(Rtl::TComponent* owner = nullptr);
    ~TfrmDetectionFormats() override;

    // Makes the dialog without owner for the format, shows it modally and frees it.
    static void Execute(VKTModel::intVKTExpModel::IVKTDetectionFormat* format, bool readOnly);

    // Inherited, and at least one channel active ("A detection format needs to be selected." otherwise).
    bool CanClickOK(std::string& reason) override;
    // Inherited; then the mode, the active flags, the default channel and the integration times (seconds
    // times 1000, rounded to whole milliseconds) go to the format inside one update.
    bool DoApplyChanges() override;

    void SetFormat(VKTModel::intVKTExpModel::IVKTDetectionFormat* format) { FFormat = format; }
    void LoadFormat();
    void LoadMeasuringMode();
    VKTModel::intVKTDevice::TMeasuringMode GetMeasuringMode();
    void SetMeasuringMode(VKTModel::intVKTDevice::TMeasuringMode mode);
    int GetActiveCount() const;
    int GetDefaultIndex() const;
    bool IsReadOnly(int row, int column) const;
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    void FormShow();
    void rgModeClick();
    // The focused row's Active or Default Channel value was toggled.
    void dclActiveToggleClick();
    void dclDefChannelToggleClick();

    // One row per channel.
    struct TRow {
        bool Active = false;
        std::string FilterCombo;
        bool DefChannel = false;
        double IntegrationTime = 0;
        double Factor = 0;
    };
    const std::vector<TRow>& Rows() const { return FRows; }

    UiKit::TLabel* lblDetectionFormat = nullptr;
    UiKit::TLabel* lblFormatName = nullptr;
    ViewKit::TCUIRadioGroup* rgMode = nullptr;
    ViewKit::TZtCUIDxTreeList* dxtlFilterCombos = nullptr;

protected:
    void DoShow() override;

private:
    class TRowData;
    friend class TRowData;
    Rtl::Intf<VKTModel::intVKTExpModel::IVKTDetectionFormat> FFormat;
    bool FReadOnly = false;
    std::vector<TRow> FRows;
    TRowData* FData = nullptr;
};

} // namespace VKTPanes
