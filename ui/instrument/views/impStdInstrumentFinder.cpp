/*
 * Settles which instrument to use and leaves its id, port and subclass in the FFound fields, which
 * Execute's callers can rely on once it returns true. Without a default id it probes the ports
 * with the detector chain, notes the hits as known instruments of the computer and then judges by
 * that list. With a default id it either offers the different instrument that was detected or
 * warns that the default was not found, and can search further from there. The search and
 * selection dialogs are reached through two global hooks, which have to be assigned before those
 * paths run.
 */
#include "ui/instrument/views/impStdInstrumentFinder.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/services/intService.h"
#include "ui/shell/intZDApplication.h"
#include "model/uZDutils.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/instrument/views/uDeviceViewsMessages.h"
#include "ui/shell/intZDCoreUI.h"

#include <chrono>
#include <thread>

namespace DeviceViews {

using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;
namespace QF = BaseRuntime::QblForms;

// Runs the search dialog. SearchForInstrument throws while this is unassigned.
TDetectInstrumentDlgMethod OnDetectInstrumentDlg;
// Asks the user to choose between the selected and the detected instrument. A result of 1 takes
// the detected one, 2 starts a search, and anything else gives up.
TSelectDiffInstrumentDlgMethod OnSelectDiffInstrumentDlg;

namespace {

// An object that does not offer IEMNamedObject gives an empty string.
std::string NameOf(Rtl::IInterface* object) {
    Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(object));
    return named ? named->GetName() : std::string();
}

// The application object the service manager offers; none without one.
Intf<BaseViews::IEMApplication> FindApplication() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseRuntime::IService> service = manager ? manager->GetService(BaseViews::IEMApplication::IID) : nullptr;
    return service ? Rtl::Supports<BaseViews::IEMApplication>(service) : nullptr;
}

// The trailing space separates the text from the instrument name that SearchForInstrument appends.
const char* const SearchCaption = "Search For Instrument ";
const char* const SearchPrompt = " Type: %s     Id: %s ";
const char* const DiscoverCaption = "Discover Instruments";
const char* const DiscoverPrompt = " Instrument Discovery Method ";
const char* const NoInstrumentText =
    "Unable to detect instrument.\r\nPlease connect to an appropriate instrument before starting.";
const char* const DetectedText = "Instrument %s was detected. Do you want to use this instrument?";
const char* const SelectAndStartOverText = "Instrument(s) detected.\r\nPlease select an instrument and start over!";
// The placeholders are filled in order with name, id and port. The variant below has no name and
// takes id and port, so the argument lists in HandleSelectedNotFound must keep that order.
const char* const NamedNotFoundText =
    "Unable to find %s (%s) on port %s.\r\nMake sure the instrument is turned on and connected to the "
    "computer.\r\n\r\nDo you want to search for the instrument on other ports?";
const char* const NotFoundText =
    "Unable to find instrument %s on port %s.\r\nMake sure the instrument is turned on and connected to the "
    "computer.\r\n\r\nDo you want to search for the instrument on other ports?";
const char* const WrongTypeText = "The instrument detected on port %s is not of the right type. Do you want to "
                                  "search for instruments on other ports?";

} // namespace

// The owner and the dispatcher are required and throw when null. The application may be missing,
// in which case FApp stays null.
TStdInstrumentFinder::TStdInstrumentFinder(UiKit::TControl* aOwner, BaseRuntime::IQblDispatcherThread* aDispatcher,
                                           std::int32_t aNumChannels)
    : FNumChannels(aNumChannels), FOwner(aOwner), FDispatcher(aDispatcher) {
    if (!aOwner) throw Rtl::Exception("Internal Error: aOwner not assigned in TTabbedInstrumentFinder.Create!");
    if (!aDispatcher)
        throw Rtl::Exception("Internal Error: aDispatcher not assigned in TTabbedInstrumentFinder.Create!");
    FApp = FindApplication();
}

// The default id is tested first, so with an empty one the ports are probed even if a detected id
// is set.
bool TStdInstrumentFinder::Execute() {
    if (FDefaultId.empty()) return HandleNoInstrument();
    if (!FDetectedId.empty()) return HandleDetectedDifferentThanSelected();
    return HandleSelectedNotFound();
}

// Builds texts such as "Name: 6 Ch. on Port (Id)". A subclass with a channel count other than 3 or
// 6 leaves the type empty, a missing subclass gives "<unknown type>", and a null instrument
// throws.
std::string TStdInstrumentFinder::FormatInstrStr(IEMKnownInstrument* aKnown) {
    if (!aKnown) throw EInstrument("The known instrument does not exist!", 9130, BaseRuntime::NelkoES_Warning);
    std::string type;
    if (Intf<IEMInstrumentSubClass> subClass = aKnown->GetSubClass()) {
        const std::int32_t channels = subClass->GetChannels();
        type = channels == 3 ? "3 Ch." : channels == 6 ? "6 Ch." : "";
    } else {
        type = "<unknown type>";
    }
    return FormatText("%s: %s on %s (%s)", {NameOf(aKnown), type, aKnown->GetIOPortName(), aKnown->GetID()});
}

void TStdInstrumentFinder::RepaintOwner() {
    if (FOwner) FOwner->Repaint();
}

// Tries each port against the detector chain, in order, until one detector recognises an
// instrument, and records each hit through UpdateKnownInstrument. It returns nothing:
// HandleNoInstrument reads the outcome from the known instruments.
void TStdInstrumentFinder::AutoDetectInstruments(bool aIncludeOpenPorts) {
    // Held in a local for the whole search, so it is released on every way out, exceptions
    // included.
    Intf<BaseModel::ISaveCursor> cursor = BaseModel::uZDutils::ChangeCursor(BaseRuntime::tcGUI::crHourGlass);
    Intf<IInstrumentManager> manager = InstrumentManager();
    Intf<IEMComputer> computer = manager->GetComputer();
    std::vector<Intf<DeviceModel::IIOPort>> ports;
    // The ports are collected beforehand because the progress total needs their number. Without a
    // computer the list stays empty and nothing is probed.
    for (std::int32_t i = 0; computer && i < computer->GetIOPortCount(); ++i) ports.push_back(computer->GetIOPorts(i));
    std::vector<Intf<IEMInstrumentDetector>> chain;
    if (Intf<BaseStore::IEMList> list = manager->GetInstrumentDetectorChain())
        for (std::int32_t i = 0; i < list->GetCount(); ++i)
            chain.push_back(Rtl::Supports<IEMInstrumentDetector>(list->GetItems(i)));
    const auto detectors = static_cast<std::int32_t>(chain.size());

    Intf<BaseViews::IZTProgressDlg> progress = BaseViews::intZDCoreUI::CreateZTProgressDialog(FOwner);
    // The dialog goes whatever happens: closed, left on screen a moment for the eye, then freed.
    struct TFinish {
        Intf<BaseViews::IZTProgressDlg>& Dialog;
        // This can run while an exception is unwinding, so an error from Close is swallowed;
        // letting it out of the destructor would end the program.
        ~TFinish() {
            if (!Dialog) return;
            try {
                Dialog->Close();
            } catch (...) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // A second reference keeps the dialog alive while the caller's variable is cleared, so
            // that variable no longer points to it when FreeInterface runs.
            Intf<Rtl::IInterface> plain(Dialog.get());
            Dialog = nullptr;
            BaseViews::intZDCoreUI::FreeInterface(plain);
        }
    } finish{progress};

    progress->Start("Searching for instruments...", FApp ? FApp->GetTitle() : std::string(),
                    static_cast<std::int32_t>(ports.size()) * detectors);
    RepaintOwner();
    for (const Intf<DeviceModel::IIOPort>& port : ports) {
        if (!aIncludeOpenPorts && port->GetIsOpen()) {
            // A skipped port still counts for all its detectors, as the total is ports times
            // detectors: with 4 detectors the bar moves 4 steps.
            progress->StepBy(detectors);
            continue;
        }
        const std::string portName = port->GetName();
        for (std::int32_t d = 0; d < detectors; ++d) {
            // Declared outside the try so that it survives an exception. If a detector succeeds
            // but recording the instrument fails, the port still counts as found and the loop
            // ends.
            bool found = false;
            try {
                // Created anew for every attempt, so a failed detector cannot leave an id or
                // subclass behind for the next one.
                Intf<IEMInstrumentSubClass> subClass;
                std::string id;
                if (chain[d] && chain[d]->Detect(subClass, portName, FDispatcher.get(), id)) {
                    found = true;
                    RepaintOwner();
                    UpdateKnownInstrument(id, portName, subClass.get());
                    progress->StepBy(detectors - d - 1);
                    RepaintOwner();
                }
            } catch (const std::exception&) {
                // One detector failing on a port says nothing about the others.
            }
            // The first detector to recognise an instrument claims the port, so the order of the
            // chain matters.
            if (found) break;
            progress->StepIt();
        }
    }
}

// Writes the current port and subclass onto the computer's record for this id. If no record is
// given, null is returned and nothing is written.
Intf<IEMKnownInstrument> TStdInstrumentFinder::UpdateKnownInstrument(const std::string& aId,
                                                                     const std::string& aPortName,
                                                                     IEMInstrumentSubClass* aSubClass) {
    Intf<IEMKnownInstrument> known = InstrumentManager()->GetComputer()->AcquireKnownInstrument(aId);
    if (known) {
        known->SetIOPortName(aPortName);
        known->SetSubClass(aSubClass);
    }
    return known;
}

// Same as UpdateKnownInstrument, with the preselected id, port and subclass. It changes the
// computer's record, not a private copy of the settings.
Intf<IEMKnownInstrument> TStdInstrumentFinder::CreateSelectedKnown() {
    Intf<IEMKnownInstrument> known = InstrumentManager()->GetComputer()->AcquireKnownInstrument(FDefaultId);
    if (known) {
        known->SetIOPortName(FDefaultIOPortName);
        known->SetSubClass(FDefaultSubClass.get());
    }
    return known;
}

Intf<IEMKnownInstrument> TStdInstrumentFinder::CreateDetectedKnown() {
    Intf<IEMKnownInstrument> known = InstrumentManager()->GetComputer()->AcquireKnownInstrument(FDetectedId);
    if (known) {
        // The detected instrument gets the default port because that is where it answered in place
        // of the selected one.
        known->SetIOPortName(FDefaultIOPortName);
        known->SetSubClass(FDetectedSubClass.get());
    }
    return known;
}

// An empty filter accepts everything, even a missing subclass. With a filter, a missing subclass
// is refused, because null entries are skipped and no other entry equals null.
bool TStdInstrumentFinder::PassFilter(const TInstrumentSubClassArray& aFilter, IEMInstrumentSubClass* aSubClass) {
    if (aFilter.empty()) return true;
    // The same object, not one that looks alike: compare the objects themselves.
    const void* wanted = aSubClass ? dynamic_cast<const void*>(aSubClass) : nullptr;
    for (const Intf<IEMInstrumentSubClass>& entry : aFilter)
        if (entry && dynamic_cast<const void*>(entry.get()) == wanted) return true;
    return false;
}

// Mode 1 looks for the given instrument and puts its name, type and id into the texts; any other
// mode runs a general discovery as mode 0. aKnown is passed by reference, so callers read the
// result from it after true is returned.
bool TStdInstrumentFinder::SearchForInstrument(Intf<IEMKnownInstrument>& aKnown, std::int32_t aMode,
                                               const TInstrumentSubClassArray& aFilter,
                                               const std::string& aDefaultPortName) {
    if (!OnDetectInstrumentDlg) throw Rtl::Exception("Internal error: the OnDetectInstrumentDlg method is unassigned!");
    if (aMode == 1) {
        Intf<IEMInstrumentSubClass> subClass = aKnown ? aKnown->GetSubClass() : nullptr;
        const std::string caption = SearchCaption + NameOf(aKnown.get());
        const std::string prompt =
            FormatText(SearchPrompt, {NameOf(subClass.get()), aKnown ? aKnown->GetID() : std::string()});
        return OnDetectInstrumentDlg(caption, prompt, FDispatcher.get(), 1, aKnown, aFilter, aDefaultPortName);
    }
    return OnDetectInstrumentDlg(DiscoverCaption, DiscoverPrompt, FDispatcher.get(), 0, aKnown, aFilter,
                                 aDefaultPortName);
}

// Copies the outcome into the FFound fields. aKnown must not be null, and the callers come here
// after a search or a choice has succeeded.
void TStdInstrumentFinder::SetFound(IEMKnownInstrument* aKnown) {
    FFoundId = aKnown->GetID();
    FFoundIOPortName = aKnown->GetIOPortName();
    FFoundSubClass = aKnown->GetSubClass();
}

// Probes the ports that are not open, then decides by the number of known instruments, not by the
// hits of this search. A single one that passes the filter is offered to the user. Several, or one
// of the wrong type, bring a request to select and start over, and the result is false.
bool TStdInstrumentFinder::HandleNoInstrument() {
    AutoDetectInstruments(false);
    Intf<IEMKnownInstrumentList> known = InstrumentManager()->GetComputer()->GetKnownInstruments();
    // The same list through a second interface: this one supplies the count, the typed one the
    // items.
    Intf<BaseStore::IEMList> list = Rtl::Supports<BaseStore::IEMList>(known);
    const std::int32_t count = list ? list->GetCount() : 0;
    bool result = false;
    Intf<IEMKnownInstrument> only;
    if (count == 0) {
        AppShowMessage(FApp.get(), NoInstrumentText);
    } else if (count == 1) {
        only = known->GetKnownItems(0);
        if (PassFilter(FSubClasses, only->GetSubClass().get()))
            result = AppYesNo(FApp.get(), FormatText(DetectedText, {FormatInstrStr(only.get())}));
        else
            AppShowMessage(FApp.get(), SelectAndStartOverText);
    } else {
        AppShowMessage(FApp.get(), SelectAndStartOverText);
    }
    // result can be true only in the branch that has set only, so the pointer is filled here.
    if (result) SetFound(only.get());
    return result;
}

// Warns that the default instrument is missing and, if the user agrees, searches for it starting
// with its usual port.
bool TStdInstrumentFinder::HandleSelectedNotFound() {
    const std::string text = !FDefaultName.empty()
                                 ? FormatText(NamedNotFoundText, {FDefaultName, FDefaultId, FDefaultIOPortName})
                                 : FormatText(NotFoundText, {FDefaultId, FDefaultIOPortName});
    // Any answer other than Yes counts as No, including a dialog that is simply closed.
    if (AppMessageDlg(FApp.get(), text, static_cast<std::int32_t>(QF::TMsgDlgType::Warning),
                      static_cast<std::int32_t>(QF::mbYes | QF::mbNo)) != QF::mrYes)
        return false;
    // Fetched after the user has agreed, so a refusal leaves the computer's record untouched.
    Intf<IEMKnownInstrument> selected = CreateSelectedKnown();
    const bool result = SearchForInstrument(selected, 1, FSubClasses, FDefaultIOPortName);
    if (result) SetFound(selected.get());
    return result;
}

// Handles another instrument answering in place of the selected one. If its subclass passes the
// filter, the user chooses between the two; otherwise the one question is whether to search other
// ports.
bool TStdInstrumentFinder::HandleDetectedDifferentThanSelected() {
    const bool passes = PassFilter(FSubClasses, FDetectedSubClass.get());
    // Both records are written before the user is asked, so their port and subclass stay updated
    // even if the user then gives up.
    Intf<IEMKnownInstrument> selected = CreateSelectedKnown();
    Intf<IEMKnownInstrument> detected = CreateDetectedKnown();
    bool result = false;
    for (;;) {
        std::int32_t choice;
        bool retry;
        if (passes) {
            if (!OnSelectDiffInstrumentDlg)
                throw Rtl::Exception("Internal error: the OnSelectDiffInstrumentDlg method is unassigned!");
            choice = OnSelectDiffInstrumentDlg(selected.get(), detected.get(), FNumChannels);
            // After a failed search the selection dialog comes back, so the user can still take
            // the detected instrument.
            retry = choice == 2;
        } else {
            retry = false;
            // Yes and No are mapped to the dialog's codes, 2 for searching and -1 for giving up,
            // so both cases share the branches below. With retry false, a failed search ends the
            // loop instead of repeating the question.
            choice = AppYesNo(FApp.get(), FormatText(WrongTypeText, {FDefaultIOPortName})) ? 2 : -1;
        }
        if (choice == 1) {
            result = true;
            SetFound(detected.get());
            break;
        }
        if (choice == 2) {
            if (SearchForInstrument(selected, 1, FSubClasses, std::string())) {
                result = true;
                // The search may have put another instrument into selected, so the result is taken
                // from it and not from the default fields.
                SetFound(selected.get());
                break;
            }
            if (retry) continue;
            break;
        }
        break;
    }
    return result;
}

} // namespace DeviceViews
