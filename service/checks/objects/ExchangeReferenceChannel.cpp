/*
 * Serves the technician's selections in a loop, all of them working on the set that FilterSet
 * returns: the one handed back by the form, or else the base's. Read fills the set from the
 * controller, Load and Save exchange it with an XML document kept per serial number, and Write
 * sends it to the detection controller command by command. Each action ends by publishing a status
 * word as output value 2.
 */
#include "service/checks/objects/ExchangeReferenceChannel.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "service/workbench/commands/CommandTable.h"
#include "service/workbench/commands/ControllerScripts.h"
#include "service/workbench/commands/GenericCmdScript.h"
#include "service/workbench/commands/ModuleScripts.h"

namespace CheckObjects {

using namespace CheckCore;

namespace {
// A reply without a common part counts as failed, just like one with another result.
bool Done(const CommandWorkbench::TTableResp& response) {
    return response.CommonResp() && response.CommonResp()->Result == CommandWorkbench::TCommonExeRunResp::cerDone;
}
} // namespace

TExchangeReferenceChannel::TExchangeReferenceChannel(int checkNumber) : TObjectCheck(checkNumber) {
    FXmlFiltersDoc.LoadDefaultXmlFile();
}

TExchangeReferenceChannel::~TExchangeReferenceChannel() { EndWorker(); }

void TExchangeReferenceChannel::InitCheck() {
    inherited::InitCheck();
    AutoExecute();
}

void TExchangeReferenceChannel::ExecuteCheck() {
    inherited::ExecuteCheck();
    if (CheckState() != idsRunning) return; // a halted instrument failed the check before the loop
    // An unknown selection is ignored and the next one awaited. An exception from an action is not
    // caught here, so it ends the loop.
    while (!Terminated()) {
        switch (WaitForSelection()) {
        case kSave: Save(); break;
        case kRead: Read(); break;
        case kEdit: Edit(); break;
        case kWrite: Write(); break;
        case kLoad: Load(); break;
        default: break;
        }
    }
}

void TExchangeReferenceChannel::SetResponseObject(TResponseObject* response) {
    // A missing response, or one that carries something other than a filter set, leaves the
    // present set in use. Only the pointer is kept, so the set must stay alive as long as the
    // check may use it.
    if (!response || !response->IsReferenceType()) return;
    if (auto* filters = dynamic_cast<TVktFilters*>(response->ValueAsReferenceType())) FFilterSet = filters;
}

void TExchangeReferenceChannel::Read() {
    // The instrument's set replaces whatever set was handed back before.
    FFilterSet = nullptr;
    Notify(&GetFiltersFromController());
    Notify(OutputValueName(2), Rtl::Variant(std::string("Read")));
}

void TExchangeReferenceChannel::Edit() {
    Notify(OutputValueName(1), Rtl::Variant(false));
    Notify(OutputValueName(2), Rtl::Variant(std::string("Editable")));
}

void TExchangeReferenceChannel::Save() {
    // The set has to be copied into the document first, or the file would be written without the
    // form's latest values.
    FXmlFiltersDoc.SetFiltersToXml(FilterSet());
    FXmlFiltersDoc.SaveXmlFile(GetInstrumentSerialNumber());
    Notify(OutputValueName(2), Rtl::Variant(std::string("Saved")));
}

void TExchangeReferenceChannel::Load() {
    FXmlFiltersDoc.LoadInstrumentXmlFile(GetInstrumentSerialNumber());
    // Fills the present set in place, so a set handed back by the form is overwritten with the
    // file's values.
    FXmlFiltersDoc.GetFiltersFromXml(FilterSet());
    Notify(&FilterSet());
    Notify(OutputValueName(2), Rtl::Variant(std::string("Loaded")));
}

void TExchangeReferenceChannel::WriteCommand(const char* command, const std::vector<std::int32_t>& args) {
    if (!Done(Command(Ctrl().CtrlDetectionControl(), command, args)))
        throw Rtl::Exception(std::string("CtrlDetectionControl.") + command + " failed");
}

void TExchangeReferenceChannel::Write() {
    TVktFilters& f = FilterSet();
    // The structure type is sent first and decides what follows: with type 0 the next three
    // commands are skipped, while the filters and reference factors are still sent. WriteCommand
    // raises on the first failure, and what was sent before it is not undone here.
    WriteCommand("SetEEPROMStructureType", {f.EepromStructureType});
    if (f.EepromStructureType > 0) {
        WriteCommand("SetFluorScalingFactor", {f.FluorScalingFactor});
        WriteCommand("SetMarkerDetectionFilter", {f.ExMarkerDetectionFilterPos, f.EmMarkerDetectionFilterPos});
        WriteCommand("SetLampIntFilter", {f.LampIntensityFilterPos, f.LampMinIntensity});
    }
    for (int i = 0; i < f.NumberOfExFilters(); ++i) SetEXFilterParameterCmd(f.GetExFilter(i));
    for (int i = 0; i < f.NumberOfEmFilters(); ++i) SetEMFilterParameterCmd(f.GetEmFilter(i));
    // One command carries the factors of all excitation filters in index order, so three filters
    // give three arguments.
    std::vector<std::int32_t> factors;
    for (int i = 0; i < f.NumberOfExFilters(); ++i) factors.push_back(f.GetExFilter(i).RefChannelFactor());
    WriteCommand("SetRefChnFactor", factors);
    Notify(OutputValueName(2), Rtl::Variant(std::string("Written")));
}

void TExchangeReferenceChannel::SendFilter(const char* command, const TVktFilter& filter) {
    // The argument order is fixed: five descriptive fields, then NumberOfFlatFieldParams
    // flat-field values. Both filter kinds share it and differ only in the command name.
    std::vector<std::int32_t> args{filter.Position(), filter.WaveLength(), filter.BandWidth(), filter.FilterType(),
                                   filter.Date()};
    for (int i = 0; i < NumberOfFlatFieldParams; ++i) args.push_back(filter.GetFlatFieldParam(i));
    // A response object of its own: the worker's holder keeps the last reply of the other commands.
    Rtl::TPersistent* holder = nullptr;
    CheckPoint();
    try {
        Ctrl().CtrlDetectionControl()->Call(command, args, holder, CommandTimeout(TimeoutForCmds));
    } catch (...) {
        if (holder) holder->Free();
        throw;
    }
    // From here the reply is freed on the normal way out and when the check below raises.
    const Rtl::TOwned<Rtl::TPersistent> owned(holder);
    const auto* response = dynamic_cast<const CommandWorkbench::TTableResp*>(owned.get());
    if (!response || !Done(*response)) throw Rtl::Exception(std::string("CtrlDetectionControl.") + command + " failed");
}

void TExchangeReferenceChannel::SetEXFilterParameterCmd(const TVktExFilter& filter) {
    SendFilter("SetEXFilterParameter", filter);
}

void TExchangeReferenceChannel::SetEMFilterParameterCmd(const TVktEmFilter& filter) {
    SendFilter("SetEMFilterParameter", filter);
}

std::string TExchangeReferenceChannel::GetInstrumentSerialNumber() {
    try {
        Command(Module().Detection(), "Init", {});
        // A failed Init or state query both end in the default serial, so Save and Load still have
        // a name to work with.
        return Command(Module().ResourceServer(), "GetAllInstrumentStates", {}).Text("InstrumentSerialNumber");
    } catch (const TCheckAborted&) {
        throw;
    } catch (const std::exception&) {
        return kDefaultSerial;
    }
}

} // namespace CheckObjects
