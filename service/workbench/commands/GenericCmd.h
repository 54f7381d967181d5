#pragma once
// Unit GenericCmd: the command a technician sends by hand to any component (a four-character command code, a
// queue number and a free parameter text), and its response. Both are the last fallback of every component's
// creators.

#include "service/workbench/commands/Command.h"

#include <string>
#include <vector>

namespace CommandWorkbench::GenericCmd {

inline constexpr const char* kGenericCmdName = "ExecuteGenericCmd";
const std::vector<std::string>& GenericCmdNames();

class TExecuteGenericCmd : public TCommand {
    TN_CLASS(TExecuteGenericCmd, TCommand)
public:
    TExecuteGenericCmd() : TExecuteGenericCmd(nullptr, 0, kGenericCmdName) {}
    TExecuteGenericCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
    static const Rtl::TPropertyTable& PublishedProperties();

    // Save; command number 0 with "%.4s\n%.2x\n%s\n" through FormatFix (the decimal separator goes out as a full
    // stop everywhere in the text); the sequence id.
    std::int32_t Execute() override;
    // The argument lines Execute sends.
    std::string ArgumentText() const;

    std::string CmdId;        // only its first four characters are sent
    std::int32_t QueueNr = 0; // sent in hexadecimal (a negative one as its 32-bit pattern)
    std::string Parameters;   // sent unchanged, line feeds included
};

class TGenericResp : public TCmdResp {
    TN_CLASS(TGenericResp, TCmdResp)
public:
    // GenericResp: the first value line.
    TGenericResp(const TExeRunRespRec& rec, const std::string& data);
    static const Rtl::TPropertyTable& PublishedProperties();
    std::string GenericResp;
};

// The generic command for exactly "ExecuteGenericCmd", otherwise null.
TCommand* CreateGenericCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
// A TGenericResp for command number 0, otherwise null.
Rtl::TPersistent* CreateGenericCmdResp(const TExeRunRespRec& rec, const std::string& data);

} // namespace CommandWorkbench::GenericCmd
