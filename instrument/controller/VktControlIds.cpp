/*
 * Turns the numeric ids of the controller link into words for messages. Message names come from a
 * table searched by channel and id together, the other names from a switch or an array position.
 * Unknown channel, message and module numbers give a text that still carries the number, while
 * origin and kind expect a valid enumerator.
 */
#include "instrument/controller/VktControlIds.h"

namespace VKTModel {

namespace {
struct TMsgName {
    std::uint16_t Channel, Id;
    const char* Name;
};
// An id is unique only within its channel: 201 is MeasDataAcquisition on channel 2 and ExecuteRun
// on channel 3. The names go into error texts letter for letter.
const TMsgName kMsgNames[] = {
    {1, 102, "Reboot"},
    {2, 1, "PowerUpStarted"}, {2, 2, "PowerUpMasterInit"}, {2, 3, "PowerUpDone"}, {2, 4, "PowerUpAfterFail"},
    {2, 11, "InstrumentStatus"}, {2, 90, "Progress"}, {2, 101, "EndExperiement"}, {2, 102, "EndProgram"},
    {2, 103, "EndSegment"}, {2, 104, "StartRun"}, {2, 105, "EndRun"}, {2, 201, "MeasDataAcquisition"},
    {2, 202, "MeasDataTemperature"}, {2, 301, "LoadingStatus"}, {2, 303, "BarcodeRead"},
    {3, 111, "EnterDiagnosticMode"}, {3, 112, "ExitDiagnosticMode"}, {3, 113, "EnterServiceMode"},
    {3, 114, "ExitServiceMode"}, {3, 150, "AppInit"}, {3, 151, "WarmUp"}, {3, 200, "CleanUp"},
    {3, 201, "ExecuteRun"}, {3, 202, "AbortRun"}, {3, 203, "AbortProgram"}, {3, 204, "Add Cycles"},
    {3, 301, "LoadExperimentBegin"}, {3, 302, "LoadExperimentEnd"}, {3, 303, "LoadProgramBegin"},
    {3, 304, "LoadProgramEnd"}, {3, 305, "LoadChannel"}, {3, 306, "LoadSegment"}, {3, 401, "Close Loading"},
    {3, 402, "Open Loading"}, {3, 1000, "StartRnDCommand"},
    {4, 47, "GetInstrumentState"}, {4, 48, "GetAllInstrumentStates"}, {4, 51, "GetCounters"},
    {4, 52, "SetCounters"}, {4, 60, "GetInstrumenDevelopmentFlag"}, {4, 61, "SetInstrumenDevelopmentFlag"},
    {4, 70, "GetFilters"},
    {5, 1101, "GetAcquisition"}, {5, 1102, "DelAcquisition"}, {5, 1103, "InquireAcquisitionBuffer"},
    {5, 1151, "GetLastReadBarcode"}, {5, 1200, "GetInstrumentSystemData"}, {5, 1201, "SetInstrumentSystemData"},
};
} // namespace

std::string VktControlIds::ChannelId2String(std::uint16_t id) {
    switch (id) {
    case 1: return "Control";
    case 2: return "Message";
    case 3: return "ExeRun";
    case 4: return "Resource";
    case 5: return "Data";
    default: return "unknown channel " + std::to_string(id);
    }
}

std::string VktControlIds::MsgId2String(std::uint16_t channel, std::uint16_t id) {
    // A linear search that takes the first match, so a second row with the same pair would never
    // be found.
    for (const TMsgName& n : kMsgNames)
        if (n.Channel == channel && n.Id == id) return n.Name;
    return "unknown message " + std::to_string(id) + " on " + ChannelId2String(channel) + " channel";
}

std::string VktControlIds::InstrumentModuleId2String(std::uint16_t id) {
    static const char* const names[] = {"General", "BlockThermoCycler", "Detection", "Loading", "Lamp", "Scanner",
                                        "Camera"};
    // Module ids start at 1 and the array at 0: id 7 reads names[6], "Camera", while 0 and 8 fall
    // through to the unknown text.
    if (id >= 1 && id <= 7) return names[id - 1];
    return "unknown module " + std::to_string(id);
}

std::string VktControlIds::OriginToString(TIaMessageOrigin origin) {
    switch (origin) {
    case TIaMessageOrigin::amoInstrument: return "Instrument";
    case TIaMessageOrigin::amoConnectionHandler: return "ConnectionHandler";
    case TIaMessageOrigin::amoAnalyzer: return "Analyzer";
    }
    // Reached only by a value that is none of the three enumerators.
    return "";
}

std::string VktControlIds::MsgTypeToString(TIaMCMsgType kind) {
    static const char* const names[] = {"Unknown",      "Exception",      "Software Error",      "Hardware Error",
                                        "Range Error",  "State Error",    "Handling Error",      "Communication Error",
                                        "Operator Advice", "Event",       "Trace"};
    // The enumerator's number is the index, without a range check, so kind must lie in 0 to 10 and
    // the order here must follow TIaMCMsgType.
    return names[static_cast<int>(kind)];
}

} // namespace VKTModel
