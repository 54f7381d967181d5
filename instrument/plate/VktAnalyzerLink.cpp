#include "instrument/plate/VktAnalyzerLink.h"

namespace VKTModel::VktAnalyzerLink {

std::string GeneralStatusText(TVktGeneralStatus aStatus) {
    static const char* const texts[12] = {"Not defined", "Diagnostic", "Halted",  "Initializing",
                                          "Wait for maintenance", "Clean up", "Standby", "Run",
                                          "Stop",        "Service",    "Prepare run", "Lost connection"};
    const auto i = static_cast<std::size_t>(aStatus);
    return i < 12 ? texts[i] : "Unknown";
}

std::string MsgId2String(std::int32_t aChannelId, std::int32_t aMsgId) {
    struct TName {
        std::int32_t Channel, Id;
        const char* Name;
    };
    static const TName names[] = {
        {3, 201, "ExecuteRun"},      {3, 202, "AbortRun"},        {3, 203, "EndProgram"},
        {3, 204, "AddCycles"},       {3, 301, "LoadExperiment"},  {3, 302, "EndOfExperiment"},
        {3, 303, "LoadProgram"},     {3, 304, "EndOfProgram"},    {3, 305, "LoadChannel"},
        {3, 306, "LoadSegment"},     {3, 401, "CloseLoading"},    {3, 402, "OpenLoading"},
        {5, 1101, "GetAcquisition"}, {5, 1102, "DeleteAcquisition"}};
    for (const auto& n : names)
        if (n.Channel == aChannelId && n.Id == aMsgId) return n.Name;
    return std::to_string(aChannelId) + "/" + std::to_string(aMsgId);
}

} // namespace VKTModel::VktAnalyzerLink
