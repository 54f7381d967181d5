#pragma once
// The alarm manager as every package sees it, and the two subjects through which alarm views learn of new and
// confirmed alarms.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MediatorKit {
class TSubject;
}

namespace AppFrameBase {

// Notified with (alarm, 1) for a new alarm and (alarm, 2) when it is confirmed.
MediatorKit::TSubject* SubjectNewAlarmInstance();
// Notified with (alarm, 1) for a confirmed alarm.
MediatorKit::TSubject* SubjectConfirmedAlarms();

class TAlarmMgr : public Rtl::TPersistent {
    TN_CLASS(TAlarmMgr, Rtl::TPersistent)
public:
    ServiceDefinitions::TOnShowAlarmDialog OnShowAlarmDialog;

    virtual void RaiseAlarm(int alarmNo, ServiceDefinitions::TSeverity severity, ServiceDefinitions::TAlarmAction actions,
                            const std::string& source, const std::vector<std::string>& params,
                            const std::string& additionalText) = 0;
    // Severity Error, the message box; the source names the sender.
    virtual void RaiseAlarm(Rtl::TObject* sender, std::uint32_t alarmNo, const std::vector<std::string>& params,
                            const std::string& additionalText) = 0;
    virtual void RaiseAlarm(const std::string& sourceName, std::uint32_t alarmNo, const std::vector<std::string>& params,
                            const std::string& additionalText) = 0;
    virtual void ConfirmAlarm(ServiceDefinitions::TAlarm* alarm) = 0;
    // The list is cleared and receives the unconfirmed (confirmed) alarms, which stay the manager's.
    virtual void GetNewAlarmList(Rtl::TList* list) = 0;
    virtual void GetConfirmedAlarmList(Rtl::TList* list) = 0;

    // "TAlarmMgrBO", made on the first request; null while its package is not loaded.
    static TAlarmMgr* GetInstance();
    static void FreeInstance();
    // The kept manager, without making one.
    static TAlarmMgr* Kept();
};

} // namespace AppFrameBase
