#pragma once
// The alarm manager: raises numbered alarms (translated, filled in with their parameters, stamped with the
// time), shows or beeps them as asked, keeps them until the user confirms them, tells the alarm views through
// the two alarm subjects, and keeps the list across runs in the store file qs_messages.bin.

#include "service/framework/base/AlarmMgrInterface.h"

#include "platform/rtl/Filer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AppFrameObjects {

// The store file's name in the program's settings folder.
inline constexpr const char* AlarmStoreFileName = "qs_messages.bin";

class TAlarmMgrBO : public AppFrameBase::TAlarmMgr {
    TN_CLASS(TAlarmMgrBO, AppFrameBase::TAlarmMgr)
public:
    // Loads the store file of the program's settings folder.
    TAlarmMgrBO();
    // Loads the given store file.
    explicit TAlarmMgrBO(std::string storeFile);
    // Saves the whole list to the store file.
    ~TAlarmMgrBO() override;

    void RaiseAlarm(int alarmNo, ServiceDefinitions::TSeverity severity, ServiceDefinitions::TAlarmAction actions,
                    const std::string& source, const std::vector<std::string>& params,
                    const std::string& additionalText) override;
    void RaiseAlarm(Rtl::TObject* sender, std::uint32_t alarmNo, const std::vector<std::string>& params,
                    const std::string& additionalText) override;
    // Does nothing.
    void RaiseAlarm(const std::string& sourceName, std::uint32_t alarmNo, const std::vector<std::string>& params,
                    const std::string& additionalText) override;
    void ConfirmAlarm(ServiceDefinitions::TAlarm* alarm) override;
    void GetNewAlarmList(Rtl::TList* list) override;
    void GetConfirmedAlarmList(Rtl::TList* list) override;

    void NewAlarm(const std::string& source, std::uint32_t alarmNo, const std::vector<std::string>& params,
                  ServiceDefinitions::TSeverity severity, ServiceDefinitions::TAlarmAction actions,
                  const std::string& additionalText);
    void PrepareAlarmActions(std::string& text, const std::string& additionalText,
                             ServiceDefinitions::TMsgDlgType dialogType, ServiceDefinitions::TAlarmAction actions);
    void InsertAlarm(const std::string& text, const std::string& additionalText, const std::string& source,
                     ServiceDefinitions::TSeverity severity, std::uint32_t alarmNo);
    // Takes the alarm.
    void AddAlarm(ServiceDefinitions::TAlarm* alarm);
    void SetNewAlarm(ServiceDefinitions::TAlarm* alarm);
    void SetConfirmedAlarm(ServiceDefinitions::TAlarm* alarm);

    using TAlarmList = std::vector<std::unique_ptr<ServiceDefinitions::TAlarm>>;
    static void LoadMessagesFromFile(const std::string& fileName, TAlarmList& list);
    static void SaveMessagesToFile(const std::string& fileName, const TAlarmList& list);
    static void WriteRecords(Rtl::TWriter& writer, const TAlarmList& list);
    // One string value of the store file's encoding (tag and data).
    static void WriteText(Rtl::TWriter& writer, const std::string& utf8);

    const std::string& StoreFile() const { return FStoreFile; }
    int Count() const;

    // The platform's message dialog for alarms without the host's handler: (text, type, buttons) -> modal
    // result. A program with windows installs its dialog; without one the text goes to the debug output and the
    // answer is OK.
    using TMessageDialog = std::function<int(const std::string&, ServiceDefinitions::TMsgDlgType,
                                             ServiceDefinitions::TMsgDlgButtons)>;
    static TMessageDialog SetMessageDialog(TMessageDialog dialog);

private:
    std::string FStoreFile;
    TAlarmList FAlarms;
    mutable std::recursive_mutex FLock;
};

} // namespace AppFrameObjects
