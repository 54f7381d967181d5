#pragma once
// The instrument pane of the families whose instruments sit on a named I/O port: the name, the port, the
// connect button and the instrument's id, version and last computer. The plate family's pane derives from it.

#include "ui/instrument/fInstrumentPane.h"

namespace UiKit {
class TButton;
class TEdit;
} // namespace UiKit

namespace ViewKit {
class TCUIComboBox;
}

namespace DevicePanes {

// The pane of instruments reached over a named I/O port.
class TATInstrumentPane : public TInstrumentPane {
    TN_CLASS(TATInstrumentPane, TInstrumentPane)
public:
    explicit TATInstrumentPane(Rtl::TComponent* owner = nullptr);

    // The port list (the port manager's for a port-line instrument, else the computer's), the name editor's
    // state, then inherited.
    void Initialize() override;
    // The name editor and the instrument's id, version and last computer from the instrument.
    void DoTransferFromObject() override;
    std::string GetInstrumentName() override;
    void SetInstrumentName(const std::string& value) override;
    void EvaluateAccessRights() override;
    // The name can be edited when the security manager lets the instrument be renamed and the pane may write.
    void SetNameState();
    bool GetIsRunningSelfTest() const { return FIsRunningSelfTest; }
    void SetIsRunningSelfTest(bool value);
    // The read-only fields as the instrument has them now (after each idle update too: a connect changes
    // them).
    void ShowInstrumentFields();

    UiKit::TPanel* AdvPanel2 = nullptr;
    UiKit::TPanel* ToolBar = nullptr;
    UiKit::TPanel* ToolBar2 = nullptr;
    UiKit::TPanel* Panel7 = nullptr;
    UiKit::TEdit* dedInstrumentName = nullptr;
    UiKit::TEdit* dedIP = nullptr;
    ViewKit::TCUIComboBox* dpeIOPorts = nullptr;
    UiKit::TButton* tbnConnect = nullptr;
    UiKit::TEdit* txtId = nullptr;
    UiKit::TEdit* txtVersion = nullptr;
    UiKit::TEdit* txtLast = nullptr;
    UiKit::TButton* btnUnknown = nullptr;

private:
    bool FIsRunningSelfTest = false;
};

} // namespace DevicePanes
