#pragma once
// The user-interface kit's windows, frames and split panels as the form properties see them.

#include "model/intAppPropertyContracts.h"

namespace UiKit {
class TControl;
class TForm;
class TFrame;
} // namespace UiKit

namespace BaseAppViews {

// A kit form; the main window's minimised state is the application's.
class TUiKitForm : public BaseModel::IZDForm {
public:
    explicit TUiKitForm(UiKit::TForm* form, bool mainWindow = false, Rtl::IInterface* aware = nullptr)
        : FForm(form), FMain(mainWindow), FAware(aware) {}
    std::string ComponentName() override;
    bool IsFrame() override { return false; }
    bool IsMainWindow() override { return FMain; }
    BaseModel::TZDFormRect Bounds() override;
    void SetBounds(const BaseModel::TZDFormRect& value) override;
    BaseModel::TZDFormRect NormalGeometry() override;
    void SetNormalGeometry(const BaseModel::TZDFormRect& value) override;
    BaseModel::TZDWindowState WindowState() override;
    void SetWindowState(BaseModel::TZDWindowState value) override;
    void SetDesignedPosition() override { FDesignedPosition = true; }
    Rtl::IInterface* AsInterface() override { return FAware; }
    bool DesignedPosition() const { return FDesignedPosition; }

private:
    UiKit::TForm* FForm;
    bool FMain;
    Rtl::IInterface* FAware;
    bool FDesignedPosition = false;
};

// A kit frame: its state is not kept (the copy operations refuse it).
class TUiKitFrame : public BaseModel::IZDForm {
public:
    explicit TUiKitFrame(UiKit::TFrame* frame) : FFrame(frame) {}
    std::string ComponentName() override;
    bool IsFrame() override { return true; }
    bool IsMainWindow() override { return false; }
    BaseModel::TZDFormRect Bounds() override { return {}; }
    void SetBounds(const BaseModel::TZDFormRect&) override {}
    BaseModel::TZDFormRect NormalGeometry() override { return {}; }
    void SetNormalGeometry(const BaseModel::TZDFormRect&) override {}
    BaseModel::TZDWindowState WindowState() override { return BaseModel::wsNormal; }
    void SetWindowState(BaseModel::TZDWindowState) override {}
    void SetDesignedPosition() override {}
    Rtl::IInterface* AsInterface() override { return nullptr; }

private:
    UiKit::TFrame* FFrame;
};

// A kit control aligned to an edge of its parent, as a split panel.
class TUiKitSplitPanel : public BaseModel::IZDSplitPanel {
public:
    explicit TUiKitSplitPanel(UiKit::TControl* control) : FControl(control) {}
    std::string PanelName() override;
    BaseModel::TZDPanelAlign PanelAlign() override;
    std::int32_t PanelWidth() override;
    std::int32_t PanelHeight() override;
    void SetPanelWidth(std::int32_t value) override;
    void SetPanelHeight(std::int32_t value) override;

private:
    UiKit::TControl* FControl;
};

} // namespace BaseAppViews
