#pragma once
// The standard instrument finder: before a run it settles on which port the chosen instrument is, with the user's
// help where the configured port does not settle it (nothing configured, the configured instrument not found, a
// different instrument found on the configured port). The dialogs that pick ports and instruments belong to the
// instrument panes, which plug them in through the two hooks below.

#include "instrument/impZDInstrumentEntity.h"

#include <cstdint>
#include <functional>
#include <string>

namespace UiKit {
class TControl;
}
namespace BaseViews {
struct IEMApplication;
}

namespace DeviceViews {

using DeviceModel::intZDInstrument::IEMInstrumentSubClass;
using DeviceModel::intZDInstrument::IEMKnownInstrument;
using DeviceModel::intZDInstrument::TInstrumentSubClassArray;

// Searches for an instrument with the user (caption, prompt, mode 1 for a given instrument, 0 for discovery);
// true when one was found, aKnown then describes it.
using TDetectInstrumentDlgMethod = std::function<bool(
    const std::string& aCaption, const std::string& aPrompt, BaseRuntime::IQblDispatcherThread* aDispatcher,
    std::int32_t aMode, Rtl::Intf<IEMKnownInstrument>& aKnown, const TInstrumentSubClassArray& aFilter,
    const std::string& aDefaultPortName)>;
// The user's choice between the selected and the detected instrument: 1 use the detected one, 2 search for the
// selected one, anything else give up.
using TSelectDiffInstrumentDlgMethod =
    std::function<std::int32_t(IEMKnownInstrument* aSelected, IEMKnownInstrument* aDetected, std::int32_t aNumChannels)>;

// Unassigned until the instrument panes assign them.
extern TDetectInstrumentDlgMethod OnDetectInstrumentDlg;
extern TSelectDiffInstrumentDlgMethod OnSelectDiffInstrumentDlg;

class TStdInstrumentFinder : public DeviceModel::impZDInstrument::TInstrumentFinder {
    TN_CLASS(TStdInstrumentFinder, DeviceModel::impZDInstrument::TInstrumentFinder)
public:
    // Without an owner or a dispatcher: an internal error. App is the service that offers the application object
    // (none when no service does; its messages then go to the platform's dialogs).
    TStdInstrumentFinder(UiKit::TControl* aOwner, BaseRuntime::IQblDispatcherThread* aDispatcher,
                         std::int32_t aNumChannels);

    bool Execute() override;
    // "<name>: <type> on <port> (<id>)"; EInstrument 9130 without a known instrument.
    std::string FormatInstrStr(IEMKnownInstrument* aKnown) override;

    // Asks every detector on every port of the computer (ports open elsewhere only when included), with a
    // progress dialog; every instrument found becomes a known instrument of the computer.
    void AutoDetectInstruments(bool aIncludeOpenPorts);
    Rtl::Intf<IEMKnownInstrument> UpdateKnownInstrument(const std::string& aId, const std::string& aPortName,
                                                        IEMInstrumentSubClass* aSubClass);
    Rtl::Intf<IEMKnownInstrument> CreateSelectedKnown();
    Rtl::Intf<IEMKnownInstrument> CreateDetectedKnown();
    // True for an empty filter or one that holds this very sub-class.
    static bool PassFilter(const TInstrumentSubClassArray& aFilter, IEMInstrumentSubClass* aSubClass);
    bool SearchForInstrument(Rtl::Intf<IEMKnownInstrument>& aKnown, std::int32_t aMode,
                             const TInstrumentSubClassArray& aFilter, const std::string& aDefaultPortName);
    bool HandleNoInstrument();
    bool HandleSelectedNotFound();
    bool HandleDetectedDifferentThanSelected();

    std::int32_t GetNumChannels() const { return FNumChannels; }
    UiKit::TControl* GetOwner() const { return FOwner; }
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() { return FDispatcher; }
    Rtl::Intf<BaseViews::IEMApplication> GetApp() { return FApp; }

private:
    void SetFound(IEMKnownInstrument* aKnown);
    void RepaintOwner();

    std::int32_t FNumChannels;
    UiKit::TControl* FOwner;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> FDispatcher;
    Rtl::Intf<BaseViews::IEMApplication> FApp;
};

} // namespace DeviceViews
