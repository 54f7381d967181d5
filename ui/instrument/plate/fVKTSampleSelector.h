#pragma once
// The plate family's sample selector and sample container. The selector shows the active subset's plate: a
// subset drop-down, print and fit buttons, and a plate of wells in which every well of the active subset is
// switched in and out of the working samples, each well carrying the current analysis's information lines.
// The container is a plate whose rows and columns come from the plate's block type.

#include "app/basepanes/fPropEditors.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/impExpModelExtension.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/viewkit/SampleTray.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class QImage;
class QPainter;
class QFont;

namespace UiKit {
class TAction;
class TActionList;
class TButton;
class TLabel;
class TPanel;
} // namespace UiKit
namespace ViewKit {
class TCUIComboBox;
class TZtCUIPanel;
} // namespace ViewKit

namespace VKTPanes {

// The plate control of the selector: the tray with the fit states, a read-only state, the per-socket drawing,
// best-size and help-text hooks, and printing of its picture (which a hook may extend).
class TMicroTiterPlate : public ViewKit::TSampleTray {
    TN_CLASS(TMicroTiterPlate, ViewKit::TSampleTray)
public:
    using ViewKit::TSampleTray::TSampleTray;
    void AfterConstruction() override;
    // Every socket with a well, disabled and unchecked, in the layout it has.
    void Reset();
    void SetColumnCount(int value) { SetLayout(RowCount(), value); }
    void SetRowCount(int value) { SetLayout(value, ColumnCount()); }
    // The whole plate fitted to the room (true), or the sockets at their own size.
    bool MaxFit() const { return FMaxFit; }
    void SetMaxFit(bool value);
    // The sockets take the best size the hook asks for (every information line readable).
    void MaxWellSize();
    // The sockets of the enabled wells fill the room.
    void FitSelection();
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    int DefaultSocketSize = 24;
    bool WellSizing = true;
    bool FixedSocketSize = false;
    std::uint32_t HeaderColor = 0xFFE8E8E8;
    int DesiredMinWidth();
    int DesiredMinHeight();
    // The hint of a socket: empty unless the hook writes one.
    std::string HelpText(int position);
    // The picture printed: the plate, then whatever the hook adds to it.
    QImage PrintedImage();
    bool PrintTo(const std::string& printerName);

    std::function<void(TMicroTiterPlate*, QPainter*)> OnBeforeDrawSockets;
    std::function<void(TMicroTiterPlate*, QPainter*, int position, const UiKit::TRect& rect)> OnAfterDrawSocket;
    std::function<void(TMicroTiterPlate*, int& width, int& height)> OnGetBestSocketSize;
    std::function<void(TMicroTiterPlate*, int position, std::string& text)> OnGetHelpText;
    std::function<void(TMicroTiterPlate*, QImage& picture)> OnPrint;
    std::function<void(TMicroTiterPlate*)> OnBeginUpdate;
    std::function<void(TMicroTiterPlate*)> OnEndUpdate;

protected:
    QWidget* CreateWidget() override;

private:
    bool FMaxFit = true;
    bool FReadOnly = false;
};

class TfrmVKTSampleSelector : public BaseViews::TfrmSampleSelector {
    TN_CLASS(TfrmVKTSampleSelector, BaseViews::TfrmSampleSelector)
public:
    explicit TfrmVKTSampleSelector(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    // Colours, fixed socket size, font and the plate's events.
    void Loaded();

    void DoActiveSubsetChanged() override;
    void doAllowSubsetChangesModified() override;
    void doFilterChanges(BaseViews::TBaseFilterValue* value) override;
    void doReadOnlyModified() override;
    void doShowOptionsModified() override;
    void doShowSubsetTitleModified() override;
    int GetDesiredMinHeight() override;
    int GetDesiredMinWidth() override;
    bool GetFitToScreen() override;
    bool SampleSelected(int position) override;
    void SetFitToScreen(bool value) override;
    void SetSampleEnabled(int position, bool enabled) override;
    void SetSampleSelected(int position, bool selected) override;
    void SocketInfoChanged() override;
    void SubsetsChanged() override;
    void Initialize(BaseStore::IEMList* subsets, BaseStore::IEMList* samples, Rtl::IInterface* selectorInfo) override;
    void Repaint();

    static int PosToRow(int position, int columns) { return columns > 0 ? position / columns : -1; }
    static int PosToCol(int position, int columns) { return columns > 0 ? position % columns : -1; }

    void cbSubsetChange(Rtl::TObject* sender);
    void SyncActiveSubsetIndexToComboBox();
    void MTPSocketModified(int socket);
    void pnlTopHostResize(Rtl::TObject* sender);
    void updateTopHostSize();
    void btnPrintClick(Rtl::TObject* sender);
    void btnFitPlateToScreenClick(Rtl::TObject* sender);
    void btnMaxClick(Rtl::TObject* sender);
    void actFitSelectionToScreenExecute(Rtl::TObject* sender);
    void btnFitPlateToScreenMouseDown() { FFitButtonsReleased = false; }
    void btnFitPlateToScreenMouseUp() { FFitButtonsReleased = true; }
    void ActionListUpdate();
    void handleMTPPrint(QImage& picture);

    // The information in the wells.
    Rtl::Intf<BaseModel::ISocketInfo> InfoAt(int position);
    std::string CalcText(BaseModel::ISocketInfoItem* item, bool withName);
    void handleGetBestSocketSize(int& width, int& height);
    static UiKit::TRect CalcInfoRect(int index, int count, int defaultSize, const UiKit::TRect& well);
    static UiKit::TRect CalcInfoTextRect(const UiKit::TRect& line);
    // The point size the information is drawn at (8 to 14; 10 without information).
    int handleBeforeDrawSockets();
    void MTPAfterDrawSocket(QPainter* painter, int position, const UiKit::TRect& rect);
    void handleGetHelpText(int position, std::string& text);

    bool Updating() const { return FUpdating; }
    bool Initializing() const { return FInitializing; }
    bool FitButtonsReleased() const { return FFitButtonsReleased; }
    int InfoFontSize() const { return FInfoFontSize; }

    ViewKit::TZtCUIPanel* pnlMain = nullptr;
    UiKit::TPanel* pnlTopHost = nullptr;
    ViewKit::TZtCUIPanel* pnlSubsetSelector = nullptr;
    UiKit::TPanel* pnlOptionsHost = nullptr;
    UiKit::TPanel* pnlOptions1Host = nullptr;
    UiKit::TPanel* pnlSubsetHost = nullptr;
    UiKit::TLabel* lblSubset = nullptr;
    ViewKit::TCUIComboBox* cbSubset = nullptr;
    UiKit::TButton* btnPrint = nullptr;
    UiKit::TButton* btnFitPlateToScreen = nullptr;
    UiKit::TButton* btnFitSelectionToScreen = nullptr;
    UiKit::TButton* btnMax = nullptr;
    UiKit::TPanel* pnlMTPhost = nullptr;
    TMicroTiterPlate* MTP = nullptr;
    UiKit::TActionList* ActionList = nullptr;
    UiKit::TAction* actPrintMTP = nullptr;
    UiKit::TAction* actMaxWellSize = nullptr;
    UiKit::TAction* actFitPlateToScreen = nullptr;
    UiKit::TAction* actFitSelectionToScreen = nullptr;
    // The actions' hints, by action name (the kit's actions carry none).
    std::map<std::string, std::string> ActionHints;
    // The subset bar stands at the left of the top host when it is wider than this.
    static constexpr int DockWidth = 740;

private:
    void LayoutSubsetButtons();
    void SetupFont(QFont& font, int points);
    bool FUpdating = false;
    bool FInitializing = false;
    bool FFitButtonsReleased = true;
    bool FSubsetDockedLeft = false;
    int FSubsetTopHeight = 30;
    int FInfoFontSize = 10;
};

// A plate whose rows and columns are those of the plate's block type (the inherited layout without one).
class TVKTSampleContainer : public BasePanes::TMTPSampleContainer {
    TN_CLASS(TVKTSampleContainer, BasePanes::TMTPSampleContainer)
public:
    explicit TVKTSampleContainer(Rtl::TComponent* owner = nullptr);
    void SetContainer(BaseModel::IEMContainer* container) override;
    int GetColCount() const;
    int GetRowCount() const;
    Rtl::Intf<VKTModel::intVKTExpModel::IVKTBlockType> GetInstrumentBlockType() const { return FBlockType; }
    ViewKit::TSampleTray* MTP = nullptr;

private:
    Rtl::Intf<VKTModel::intVKTExpModel::IVKTBlockType> FBlockType;
};

} // namespace VKTPanes
