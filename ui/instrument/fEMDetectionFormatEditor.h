#pragma once
// The generic detection-format editor pane: a grid of check boxes, one per pair of an available excitation
// and emission wavelength of the format (a checked box is a channel of that pair), over the list of the
// format's channels, whose names can be edited. The families' editors derive from it; it is registered under
// no key.

#include "ui/instrument/views/fBaseDetectionFormatEditor.h"
#include "ui/viewkit/CUIControls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UiKit {
class TLabel;
class TPanel;
struct TTreeListColumn;
} // namespace UiKit
namespace ViewKit {
class TCUIGroupBox;
class TQblDxTableBroker;
class TZtCUIDxTreeList;
} // namespace ViewKit
namespace BaseViews {
class TEMListObjectSource;
}

namespace DevicePanes {

// The smallest distance (nm) between a channel's excitation and emission wavelength: "WaveLengthDifference"
// of the experiment-model service's configuration, read once per process; 40 when it is missing or no whole
// number above 0.
std::uint32_t WaveLengthDifference();
// The difference a configuration text gives.
std::uint32_t ParseWaveLengthDifference(const std::string& text);
// Forgets the value read, so that the next use reads the configuration again.
void ForgetWaveLengthDifference();

// Gives a grid column an in-place editor of decimal numbers (the kit's spin columns count whole numbers);
// with max above min the value stays in that range and steps by step.
void SetDecimalSpinEditor(UiKit::TTreeListColumn& column, double min, double max, double step, int decimals);

// One cell of the wavelength grid: it can be enabled only for a pair whose excitation plus the wavelength
// difference is at most its emission.
class TDetFmtCheckBox : public ViewKit::TCUICheckBox {
    TN_CLASS(TDetFmtCheckBox, ViewKit::TCUICheckBox)
public:
    using ViewKit::TCUICheckBox::TCUICheckBox;
    std::uint32_t EmissionWL() const { return FEmissionWL; }
    std::uint32_t ExcitationWL() const { return FExcitationWL; }
    // A changed wavelength applies the enabled state asked for last again.
    void SetEmissionWL(std::uint32_t value);
    void SetExcitationWL(std::uint32_t value);
    // Enabled only when the pair allows it; disabled always.
    void SetEnabled(bool value);
    bool PairAllowed() const;

private:
    std::uint32_t FEmissionWL = 0;
    std::uint32_t FExcitationWL = 0;
    bool FWantEnabled = true;
};

class TEMDetectionFormatEditor : public DeviceViews::TBaseDetectionFormatEditor {
    TN_CLASS(TEMDetectionFormatEditor, DeviceViews::TBaseDetectionFormatEditor)
public:
    explicit TEMDetectionFormatEditor(Rtl::TComponent* owner = nullptr);
    // Inherited, then the channel list's editing and cell drawing.
    void AfterConstruction() override;

    // In the base's slot order: the grid made anew for the format; the boxes re-checked on the format's
    // inserts, deletions, clears and refreshes (not while the editor adds a channel itself); the boxes'
    // enabled state.
    void DetectionFormatChanged() override;
    void handleDetectionFormatChanges(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                      const std::string& propertyName,
                                      BaseStore::TModificationType type) override;
    void ReadOnlyChanged() override;
    // The wavelength columns always, the other columns of a read-only editor.
    virtual bool IsReadOnlyCell(int column);

    // A box clicked: a channel of its pair added (named with the pair) or the channel of its pair removed.
    void handleCheckBoxClick(Rtl::TObject* sender);
    const std::vector<TDetFmtCheckBox*>& Boxes() const { return FBoxes; }
    // The box of a pair; null when the grid has none.
    TDetFmtCheckBox* BoxOf(std::uint32_t excitation, std::uint32_t emission) const;

    UiKit::TPanel* pnlFilterCombsSelection = nullptr;
    ViewKit::TCUIGroupBox* gbFilterCombsSelection = nullptr;
    ViewKit::TCUIBottomToolBar* tbClear = nullptr;
    ViewKit::TCUIActionButton* btnClear = nullptr;
    UiKit::TPanel* pnlCheckBoxHost = nullptr;
    ViewKit::TdfsSplitter* splitTopBottom = nullptr;
    UiKit::TPanel* pnlFilterCombsList = nullptr;
    ViewKit::TCUIGroupBox* gbFilterCombsList = nullptr;
    ViewKit::TZtCUIDxTreeList* tlFilterCombinations = nullptr;
    BaseViews::TEMListObjectSource* objsrcChannels = nullptr;
    ViewKit::TQblDxTableBroker* tblbrkrChannels = nullptr;

protected:
    // Adds a column to the channel list and its binding to the broker.
    void AddChannelColumn(const std::string& name, const std::string& caption, const std::string& property,
                          int width, bool readOnly);

private:
    void RecheckBoxes();
    void tlFilterCombinationsEditing(int column, bool& allow);
    std::vector<TDetFmtCheckBox*> FBoxes;
    bool FUpdating = false;
};

} // namespace DevicePanes
