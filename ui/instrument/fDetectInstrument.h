#pragma once
// The instrument finder's dialogs, filled into its hooks while the package is loaded: "Discover Instruments"
// (choose a port or the automatic search, detect, pick one of the instruments found; it looks for one known
// instrument or records every instrument it discovers as a known instrument) and "Different Instrument
// Detected" (the instrument on the expected port is another one: use it, search for the selected one, or
// cancel). The known-instruments dialog lists a computer's known instruments and deletes them; nothing of the
// system opens it.

#include "app/basepanes/fBaseModalDlg.h"
#include "instrument/intZDInstrument.h"
#include "platform/ui/uikit/Buttons.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UiKit {
class TButton;
class TCheckBox;
class TLabel;
class TListBox;
class TPanel;
} // namespace UiKit

namespace ViewKit {
class TCUIComboBox;
}

namespace DevicePanes {

using DeviceModel::intZDInstrument::IEMComputer;
using DeviceModel::intZDInstrument::IEMInstrumentSubClass;
using DeviceModel::intZDInstrument::IEMKnownInstrument;
using DeviceModel::intZDInstrument::TInstrumentSubClassArray;

using UiKit::TRadioButton;

class TdlgDetectInstrument : public BasePanes::TBaseModalDlg {
    TN_CLASS(TdlgDetectInstrument, BasePanes::TBaseModalDlg)
public:
    explicit TdlgDetectInstrument(Rtl::TComponent* owner = nullptr);
    // Shows the dialog modally; true with the chosen known instrument handed back through known. Mode 1 looks
    // for the given known instrument, any other mode discovers.
    static bool Execute(const std::string& caption, const std::string& groupCaption,
                        BaseRuntime::IQblDispatcherThread* dispatcher, std::int32_t mode,
                        Rtl::Intf<IEMKnownInstrument>& known, const TInstrumentSubClassArray& filter,
                        const std::string& portName);

    // The steps the form runs (public for the tests that drive the dialog as a person does).
    void FormCreate();
    void FormShow();
    void btnDetectClick();
    void btnFinishClick();
    void btnBackClick();
    // An instrument answering with that id on the port: its known instrument, updated and named, goes into
    // the list.
    void AddDiscoveredInstrument(const std::string& id, const std::string& portName,
                                 IEMInstrumentSubClass* subClass);
    void AddInstrumentToList(IEMKnownInstrument* known);
    bool PassesFilter(IEMKnownInstrument* known);
    // The selected line has a known instrument (one that passed the filter).
    bool GetItemIsEnabled();
    // Whether the line is drawn grey (its instrument did not pass the filter).
    bool LineIsGrey(int line);
    void UpdateFinish();

    UiKit::TPanel* tbsMethod = nullptr;
    UiKit::TPanel* tbsResults = nullptr;
    UiKit::TPanel* grpBox = nullptr;
    UiKit::TLabel* lblGroup = nullptr;
    TRadioButton* rdoPort = nullptr;
    UiKit::TLabel* lblPort = nullptr;
    ViewKit::TCUIComboBox* cmbPort = nullptr;
    TRadioButton* rdoAuto = nullptr;
    UiKit::TButton* btnCancelMethod = nullptr;
    UiKit::TButton* btnDetect = nullptr;
    UiKit::TLabel* lblResults = nullptr;
    UiKit::TListBox* lbxResults = nullptr;
    UiKit::TButton* btnCancelResults = nullptr;
    UiKit::TButton* btnBack = nullptr;
    UiKit::TButton* btnFinish = nullptr;

    Rtl::Intf<BaseRuntime::IQblDispatcherThread> FDispatcher;
    std::int32_t FMode = 0;
    Rtl::Intf<IEMKnownInstrument> FKnownInstrument;
    TInstrumentSubClassArray FSubClassFilter;
    std::string FPortName;
    std::vector<Rtl::Intf<IEMKnownInstrument>> FItems;
    bool FResult = false;

private:
    void ShowPage(bool results);
    void SelectPort(const std::string& name);
    bool DetectOn(const std::string& port, std::string& id, Rtl::Intf<IEMInstrumentSubClass>& subClass);
    void RefreshLines();
};

class TdlgDifferentInstrument : public BasePanes::TBaseModalDlg {
    TN_CLASS(TdlgDifferentInstrument, BasePanes::TBaseModalDlg)
public:
    explicit TdlgDifferentInstrument(Rtl::TComponent* owner = nullptr);
    // 0 cancelled, 1 use the detected instrument, 2 search for the selected one.
    static std::int32_t Execute(IEMKnownInstrument* selected, IEMKnownInstrument* detected,
                                std::int32_t channels);
    // Fills the message and the buttons (Execute does it before showing the dialog).
    void Prepare(IEMKnownInstrument* selected, IEMKnownInstrument* detected, std::int32_t channels);

    UiKit::TLabel* lblMsg = nullptr;
    UiKit::TButton* btnDetected = nullptr;
    UiKit::TButton* btnSelected = nullptr;
    UiKit::TButton* btnCancelChoice = nullptr;
    std::int32_t FChoice = 0;
};

class TdlgKnownIns : public BasePanes::TBaseModalDlg {
    TN_CLASS(TdlgKnownIns, BasePanes::TBaseModalDlg)
public:
    explicit TdlgKnownIns(Rtl::TComponent* owner = nullptr);
    Rtl::Intf<IEMComputer> GetComputer() const { return FComputer; }
    void SetComputer(IEMComputer* value);
    void actDeleteUpdate();
    // Asks, then deletes the selected known instrument.
    void actDeleteExecute();

    UiKit::TListBox* lbxIns = nullptr;
    UiKit::TButton* btnDelete = nullptr;
    UiKit::TAction* actDelete = nullptr;

private:
    Rtl::Intf<IEMComputer> FComputer;
};

} // namespace DevicePanes
