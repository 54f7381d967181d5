/*
 * Turns a channel ratio into a popup menu and a clicked item back into settings of the ratio. The
 * item tag is the only link between the two directions, so building and decoding must follow the
 * same numbering. The remaining routines stand alone: one passes the parts of an experiment to a
 * pane by asking which interfaces it answers, one adds images through the GUI service, and one
 * rethrows a failed action update with advice for the user. Nothing is remembered here between
 * calls.
 */
#include "app/intZDGUI.h"

#include "foundation/framework/services/intService.h"
#include "model/intChannel.h"
#include "model/intDUDuvModel.h"
#include "model/intExperimentAware.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "platform/rtl/Exceptions.h"

namespace BaseAppViews::intZDGUI {

using Rtl::Intf;

namespace {

// Numerator and denominator items form separate radio groups, so one item of each can be marked at
// the same time.
constexpr std::int32_t NumeratorGroup = 1;
constexpr std::int32_t DenominatorGroup = 2;

// Gives 0 for a null ratio or a format that is no channel list. The click handler uses it to
// recognise the "Back 1" tag.
std::int32_t ActiveChannelCount(BaseModel::IChannelRatio* ratio) {
    Intf<BaseModel::IDetectionFormat> format = ratio ? ratio->GetDetectionFormat() : nullptr;
    Intf<BaseModel::IChannelList> channels = Rtl::Supports<BaseModel::IChannelList>(format);
    return channels ? channels->GetActiveCount() : 0;
}

// The ratio and the list must not be null; the callers' loops run only when a list gave a count
// above 0. A missing channel, or one without a name interface when names are wanted, gets an empty
// caption.
std::string ChannelCaption(BaseModel::IChannelRatio* ratio, BaseModel::IChannelList* channels, std::int32_t index) {
    Intf<BaseModel::IChannel> channel = channels->GetActiveItems(index);
    if (!channel) return {};
    if (!ratio->GetUseChannelNames()) return channel->GetWaveLengthsDescription();
    Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(channel);
    return named ? named->GetName() : std::string();
}

// The tag -1 lies outside the choice tags, which start at 1, and no click handler is attached. The
// caption "-" makes a separator line.
void AddHeader(UiKit::TPopupMenu* menu, const std::string& caption) {
    const int index = menu->Add(caption);
    menu->Items(index).Tag = -1;
}

// A selectable item: appended first, then marked, so that a later marked item of the group takes the mark.
void AddChoice(UiKit::TPopupMenu* menu, const std::string& caption, std::int32_t tag, std::int32_t group,
               const UiKit::TNotifyEvent& onClick, bool marked) {
    const int index = menu->Add(caption, onClick);
    UiKit::TMenuItem& item = menu->Items(index);
    item.Tag = tag;
    item.GroupIndex = group;
    item.RadioItem = true;
    // The mark is set after the group and radio style, because those decide which other items give
    // up their marks.
    menu->SetChecked(index, marked);
}

// The parts of the experiment's run programs: the program list of the run's protocol, nil when there is none.
Intf<BaseModel::IBaseRunProgramList> RunPrograms(BaseModel::IEMExperiment* experiment) {
    Intf<BaseModel::IExperimentDataSource> data =
        Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<BaseModel::IEMExperiment>(experiment));
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}

} // namespace

void BuildChannelMenu(BaseModel::IChannelRatio* ratio, UiKit::TPopupMenu* menu, bool showRatio,
                      const UiKit::TNotifyEvent& onClick, bool showBackOne) {
    if (!menu) return;
    menu->Clear();
    if (!ratio) return;
    Intf<BaseModel::IChannelList> channels = Rtl::Supports<BaseModel::IChannelList>(ratio->GetDetectionFormat());
    const std::int32_t count = channels ? channels->GetActiveCount() : 0;
    if (showRatio) {
        AddHeader(menu, "Select channel");
        // For the numerator, "None" means reciprocal mode. If a channel index is set as well, that
        // channel is added later and takes the mark.
        AddChoice(menu, "None", NumeratorTagFactor, NumeratorGroup, onClick, ratio->GetUseReciprocal());
    }
    // Channel 0 gets tag 200 and channel 3 gets 500. The denominator tags go up to count + 2, so
    // they stay below 100, and apart from these, for up to 97 active channels.
    for (std::int32_t i = 0; i < count; ++i)
        AddChoice(menu, ChannelCaption(ratio, channels.get(), i), (i + 2) * NumeratorTagFactor, NumeratorGroup, onClick,
                  ratio->GetNumeratorIndex() == i);
    // Without the ratio part the menu is a plain channel list, with no headings, no "None" and no
    // denominator.
    if (!showRatio) return;
    AddHeader(menu, "-");
    AddHeader(menu, "Select channel denominator");
    // Marked when there is no denominator channel. If back one is also set and shown, its item
    // comes last and takes the mark from this one.
    AddChoice(menu, "None", 1, DenominatorGroup, onClick, !ratio->GetDenominator());
    for (std::int32_t i = 0; i < count; ++i)
        AddChoice(menu, ChannelCaption(ratio, channels.get(), i), i + 2, DenominatorGroup, onClick,
                  ratio->GetDenominatorIndex() == i);
    if (showBackOne)
        AddChoice(menu, "Back 1", count + 2, DenominatorGroup, onClick, ratio->GetDenominatorIsBackOne());
}

void HandleChannelMenuClick(UiKit::TPopupMenu* menu, std::int32_t itemIndex, BaseModel::IChannelRatio* ratio) {
    if (!menu || itemIndex < 0 || itemIndex >= menu->Count()) return;
    menu->SetChecked(itemIndex, true);
    if (!ratio) return;
    const std::int32_t tag = menu->Items(itemIndex).Tag;
    if (tag < 0) return; // a header or the separator chooses nothing
    // Integer division undoes the numerator tag: 300 / 100 is 3, and 3 - 2 is channel 1, while 100
    // gives 1, which is "None". The denominator is left as it was.
    if (tag >= NumeratorTagFactor) {
        const std::int32_t index = tag / NumeratorTagFactor;
        if (index == 1) {
            ratio->SetUseReciprocal(true);
            // Reciprocal mode goes with index -1, and choosing a channel switches the mode off, so
            // a click leaves just one of the two in force.
            ratio->SetNumeratorIndex(-1);
        } else {
            ratio->SetUseReciprocal(false);
            ratio->SetNumeratorIndex(index - 2);
        }
        return;
    }
    const std::int32_t index = tag;
    if (index == 1) {
        // "None" is no denominator at all: back one goes as well, or the next menu would mark "Back 1" again.
        ratio->SetDenominatorIsBackOne(false);
        ratio->SetDenominatorIndex(-1);
    } else if (index == ActiveChannelCount(ratio) + 2) {
        // With four active channels, tags 2 to 5 are channels 0 to 3 and tag 6 is "Back 1". The
        // count is read at the click, so the menu must have been built with the same number of
        // active channels.
        ratio->SetDenominatorIsBackOne(true);
        ratio->SetDenominatorIndex(-1);
    } else {
        // Back one and a fixed channel exclude each other, so choosing a channel clears the flag
        // first.
        ratio->SetDenominatorIsBackOne(false);
        ratio->SetDenominatorIndex(index - 2);
    }
}

std::string MakeConcCaption(const std::string& units) {
    return units.empty() ? std::string("Concentration") : "Conc (" + units + ")";
}

void InitMiscAwarePane(Rtl::IInterface* pane, BaseModel::IEMExperiment* experiment) {
    if (!pane) return;
    Intf<Rtl::IInterface> target(pane);
    Intf<BaseModel::IExperimentDataSource> data =
        Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<BaseModel::IEMExperiment>(experiment));
    Intf<BaseModel::IBaseRunProgramList> programs = experiment ? RunPrograms(experiment) : nullptr;
    // The experiment goes in before its parts, so a pane that takes several already has it when
    // they arrive. Without an experiment the setters are still called, with null, so a pane is
    // told to hold nothing.
    if (auto aware = Rtl::Supports<BaseModel::IExperimentAware>(target)) aware->SetExperiment(experiment);
    if (auto aware = Rtl::Supports<ISubsetAwarePane>(target)) {
        Intf<BaseModel::ISampleSubsetList> subsets =
            data ? Rtl::Supports<BaseModel::ISampleSubsetList>(data->GetSubsets()) : nullptr;
        aware->SetSubsets(subsets.get());
    }
    // The raw pointer comes from a temporary reference that lasts until the call ends; a pane that
    // keeps it must take its own reference.
    if (auto aware = Rtl::Supports<IDetectionFormatAwarePane>(target))
        aware->SetDetectionFormat(programs ? programs->GetDetectionFormat().get() : nullptr);
    if (auto aware = Rtl::Supports<BaseModel::IExpDataAware>(target)) aware->SetExpData(data.get());
    if (auto aware = Rtl::Supports<IContainerAware>(target))
        aware->SetInstrumentContainer(programs ? programs->GetContainer().get() : nullptr);
}

void RegisterLargeImages(Rtl::TObject* imageList, const std::vector<std::string>& names) {
    // Checked before Nelko() is called. This and the tests below return quietly, leaving the image
    // list unchanged.
    if (!BaseRuntime::NelkoInstalled()) return;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    if (!manager) return;
    Intf<BaseViews::IEMGUIResources> resources =
        Rtl::Supports<BaseViews::IEMGUIResources>(manager->GetService(IZD_GUIService::IID));
    if (!resources) return;
    if (auto store = Rtl::Supports<IEMLargeImageStore>(resources->GetCategoryImages()))
        store->AddImages(imageList, names);
}

void HandleActionListError(const std::exception& e, const std::string& actionName) {
    // The library's own exceptions give their text through Message(), the others through what().
    // Only that text goes into the new exception; the original type is not passed on.
    auto* x = dynamic_cast<const Rtl::Exception*>(&e);
    const std::string message = x ? x->Message() : std::string(e.what());
    throw BaseModel::EEMException(message, 8009, BaseRuntime::NelkoES_Warning,
                                  "An error occurred while updating the status of " + actionName + ".  " +
                                      "\r\n\r\n" + "It is recommended you restart the application.");
}

} // namespace BaseAppViews::intZDGUI
