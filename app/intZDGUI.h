#pragma once
// How the main window and the panes of the operation software recognise each other's abilities, and routines
// that panes of several packages share: the channel menu of a channel ratio, the caption of a concentration
// column, handing a new experiment pane the parts of its experiment, large images, and the error of a failed
// action update.
//
// Interfaces whose operations belong to the main window and the panes that implement them (none of them is
// implemented here) carry their identity only; the packages that implement them add the operations they agree on.

#include "foundation/framework/services/intService.h"
#include "persistence/intZDDatabase.h"
#include "platform/rtl/Method.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/shell/intViApplication.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/intZDGUIService.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace BaseModel {
struct IBaseRun;
struct IChannelRatio;
struct IDetectionFormat;
struct IEMContainer;
struct IEMExperiment;
struct ISampleSubsetList;
} // namespace BaseModel

namespace BaseAppViews {

enum TNumberFormatType { nfGeneric, nfCP, nfTM, nfConc, nfScoreRes, nfEff };

// The newly selected object of a query pane.
using TQuerySelectedChangedEvent = Rtl::TMethod<void(BaseStore::IPersistentProxy* aSelected)>;

// The about dialog (ui/shell/intZDGUIService.h): the instrument-family packages derive from it and hand their class
// to the GUI service.
using BaseViews::TAboutDialog;

// ---- Pane abilities

struct IExpModelPane : BaseViews::IBaseExpModelPane {
    TN_INTERFACE(IExpModelPane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B601}");
};
struct IEMRunPane;
struct IEMExperimentPane : IExpModelPane {
    TN_INTERFACE(IEMExperimentPane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B602}");
    // The run pane of the pane's experiment (nil when the experiment has no run).
    virtual IEMRunPane* GetRunPane() = 0;
};
struct IQueryPane : IExpModelPane {
    TN_INTERFACE(IQueryPane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B603}");
};
struct IEMTemplatePane : BaseViews::IBaseExpModelPane {
    TN_INTERFACE(IEMTemplatePane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B604}");
};

// The run pane of an experiment (the instrument packages implement it).
struct IEMRunPane : BaseViews::IExpChildPane {
    TN_INTERFACE(IEMRunPane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B605}");
    virtual void AbortRun() = 0;
    virtual void DisplayContainerPreview() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetSelectedKnownInstrument() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetSelectedInstrument() = 0;
    virtual void SearchForRunInstrument() = 0;
    virtual void SetSelectedKnownInstrument(Rtl::IInterface* value) = 0;
    virtual void StartRun() = 0;
    virtual void StartRunForRecover() = 0;
    virtual void StartSelftest() = 0;
    virtual void UpdateCCDisplay() = 0;
};

struct ISetupInfoPane : BaseViews::IExpChildPane {
    TN_INTERFACE(ISetupInfoPane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B606}");
    virtual bool GetAllowEdit() = 0;
    virtual std::int32_t GetRequestedHeight() = 0;
    virtual std::int32_t GetRequestedWidth() = 0;
    virtual void SetAllowEdit(bool value) = 0;
};

// A marker: the pane edits a subset.
struct ISubsetEditorPane : BaseViews::IExpChildPane {
    TN_INTERFACE(ISubsetEditorPane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B607}");
};

struct IContainerAware : Rtl::IInterface {
    TN_INTERFACE(IContainerAware, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B608}");
    virtual Rtl::Intf<BaseModel::IEMContainer> GetInstrumentContainer() = 0;
    virtual void SetInstrumentContainer(BaseModel::IEMContainer* value) = 0;
};

struct ISubsetAwarePane : Rtl::IInterface {
    TN_INTERFACE(ISubsetAwarePane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B609}");
    virtual Rtl::Intf<BaseModel::ISampleSubsetList> GetSubsets() = 0;
    virtual void SetSubsets(BaseModel::ISampleSubsetList* value) = 0;
};

struct IDetectionFormatAwarePane : Rtl::IInterface {
    TN_INTERFACE(IDetectionFormatAwarePane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B60A}");
    virtual Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() = 0;
    virtual void SetDetectionFormat(BaseModel::IDetectionFormat* value) = 0;
};

struct IEMNamedObjectPane : Rtl::IInterface {
    TN_INTERFACE(IEMNamedObjectPane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B60B}");
};

// The main window as the panes see it.
struct IEMMainForm : BaseViews::IGUIServices {
    TN_INTERFACE(IEMMainForm, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B60C}");
};

// The main window's GUI service is BaseViews::IZD_GUIService (ui/shell/intZDGUIService.h).
using BaseViews::IZD_GUIService;

struct IAnalysisAndSampleInfoAwarePane : Rtl::IInterface {
    TN_INTERFACE(IAnalysisAndSampleInfoAwarePane, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B60E}");
};
struct IAnalysisPropertyTypeAware : Rtl::IInterface {
    TN_INTERFACE(IAnalysisPropertyTypeAware, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B60F}");
};
struct IEMContainerAware : Rtl::IInterface {
    TN_INTERFACE(IEMContainerAware, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B610}");
};

// The GUI resources' store of large images, as the store object answers it besides its category images: adds
// the images of the names to the image list (a control or component of the caller's).
struct IEMLargeImageStore : Rtl::IInterface {
    TN_INTERFACE(IEMLargeImageStore, "{0B9E1C4A-62D7-4E0F-8A35-4C19D7E2B611}");
    virtual void AddImages(Rtl::TObject* imageList, const std::vector<std::string>& names) = 0;
};

namespace intZDGUI {

// Tags of the channel menu's items: 100 times the index for the numerator, the index for the denominator;
// index 1 is "None", index i + 2 channel i, index count + 2 "Back 1".
constexpr std::int32_t NumeratorTagFactor = 100;

// Fills the menu with the ratio's channel items (see the .cpp); nothing but clearing without a ratio. Every
// selectable item gets onClick, whose sender is the menu (its ClickedIndex is the item).
void BuildChannelMenu(BaseModel::IChannelRatio* ratio, UiKit::TPopupMenu* menu, bool showRatio,
                      const UiKit::TNotifyEvent& onClick, bool showBackOne);
// Marks the chosen item and applies it to the ratio.
void HandleChannelMenuClick(UiKit::TPopupMenu* menu, std::int32_t itemIndex, BaseModel::IChannelRatio* ratio);

// "Conc (units)", or "Concentration" without units.
std::string MakeConcCaption(const std::string& units);

// Hands a new pane the parts of the experiment (nil: none) that it takes: the experiment, its subsets, its
// detection format, its data and its container, each through the interface the pane implements.
void InitMiscAwarePane(Rtl::IInterface* pane, BaseModel::IEMExperiment* experiment);

// Adds the named large images of the main window's GUI resources to the image list; nothing without them.
void RegisterLargeImages(Rtl::TObject* imageList, const std::vector<std::string>& names);

// Raises EEMException 8009 (Warning) for an action whose status update failed.
[[noreturn]] void HandleActionListError(const std::exception& e, const std::string& actionName);

} // namespace intZDGUI

} // namespace BaseAppViews
