#pragma once
// The alarm strip of the main window and the message help, as the framework sees them.

#include "platform/rtl/Classes.h"

#include <string>

namespace AppFrameBase {

class TAlarmMgr;
class TFrameManagerInterface;

class TAlarmMgrUIIF : public Rtl::TPersistent {
    TN_CLASS(TAlarmMgrUIIF, Rtl::TPersistent)
public:
    // Attaches the alarm strip to the manager's subjects.
    virtual void SetAlarmMgr(TAlarmMgr* alarmMgr) = 0;
    // The window that holds the strip.
    virtual void SetParent(Rtl::TComponent* parent) = 0;
    virtual void SetFrameManager(TFrameManagerInterface* frameManager) = 0;

    // "TAlarmMgrUI".
    static TAlarmMgrUIIF* GetInstance();
    static void FreeInstance();
};

class THelpSystemIF : public Rtl::TPersistent {
    TN_CLASS(THelpSystemIF, Rtl::TPersistent)
public:
    // The help folder "..\Help\" against the current folder, the extension ".htm".
    THelpSystemIF();
    virtual void ShowMessageHelp(const std::string& messageId, const std::string& messageText, bool top) = 0;
    virtual void CloseHelp() = 0;
    std::string HelpFolder;
    std::string HelpFileExtension;

    // "THelpSystem".
    static THelpSystemIF* GetInstance();
    static void FreeInstance();
};

} // namespace AppFrameBase
