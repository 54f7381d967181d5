#include "service/framework/objects/AlarmMgrBO.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/settings/SettingsStore.h"
#include "service/framework/mediators/Subject.h"

#include <algorithm>
#include <filesystem>

namespace AppFrameObjects {

using namespace ServiceDefinitions;

namespace {

const Rtl::TClassRegistrar AlarmMgrClass(TAlarmMgrBO::StaticClass());

// The manager kept by the framework goes before this unit's code does.
struct TUnitEnd {
    ~TUnitEnd() {
        if (dynamic_cast<TAlarmMgrBO*>(AppFrameBase::TAlarmMgr::Kept())) AppFrameBase::TAlarmMgr::FreeInstance();
    }
} UnitEnd;

TAlarmMgrBO::TMessageDialog& MessageDialog() {
    static TAlarmMgrBO::TMessageDialog dialog;
    return dialog;
}

// UTF-16 code units of UTF-8 text.
std::size_t WideLength(const std::string& utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string DefaultStoreFile() {
    return (std::filesystem::path(Settings::Folder(Settings::TRootKey::CurrentUser)) / AlarmStoreFileName).string();
}

} // namespace

TAlarmMgrBO::TMessageDialog TAlarmMgrBO::SetMessageDialog(TMessageDialog dialog) {
    return std::exchange(MessageDialog(), std::move(dialog));
}

TAlarmMgrBO::TAlarmMgrBO() : TAlarmMgrBO(DefaultStoreFile()) {}

TAlarmMgrBO::TAlarmMgrBO(std::string storeFile) : FStoreFile(std::move(storeFile)) {
    LoadMessagesFromFile(FStoreFile, FAlarms);
}

TAlarmMgrBO::~TAlarmMgrBO() {
    try {
        std::lock_guard lock(FLock);
        SaveMessagesToFile(FStoreFile, FAlarms);
    } catch (const std::exception& e) {
        Core::OutputDebugString("The alarms could not be saved: " + Rtl::ExceptionMessage(e));
    }
}

int TAlarmMgrBO::Count() const {
    std::lock_guard lock(FLock);
    return static_cast<int>(FAlarms.size());
}

void TAlarmMgrBO::RaiseAlarm(int alarmNo, TSeverity severity, TAlarmAction actions, const std::string& source,
                             const std::vector<std::string>& params, const std::string& additionalText) {
    NewAlarm(source, static_cast<std::uint32_t>(alarmNo), params, severity, actions, additionalText);
}

void TAlarmMgrBO::RaiseAlarm(Rtl::TObject* sender, std::uint32_t alarmNo, const std::vector<std::string>& params,
                             const std::string& additionalText) {
    std::string source;
    if (sender) {
        source = sender->ClassName();
        if (auto* component = dynamic_cast<Rtl::TComponent*>(sender)) source += " (" + component->Name() + ")";
    }
    NewAlarm(source, alarmNo, params, TSeverity::Error, TAlarmAction{actShowMsgBox}, additionalText);
}

void TAlarmMgrBO::RaiseAlarm(const std::string&, std::uint32_t, const std::vector<std::string>&, const std::string&) {}

void TAlarmMgrBO::NewAlarm(const std::string& source, std::uint32_t alarmNo, const std::vector<std::string>& params,
                           TSeverity severity, TAlarmAction actions, const std::string& additionalText) {
    TLocalizationServiceIF* localisation = TLocalizationServiceIF::GetInstance();
    std::string text = localisation ? localisation->TranslateMessage(alarmNo) : std::to_string(alarmNo);
    const std::vector<Core::TFormatArg> args(params.begin(), params.end());
    text = Core::Format(text, args);
    TMsgDlgType dialogType = mtCustom;
    switch (severity) {
    case TSeverity::Error: dialogType = mtError; break;
    case TSeverity::Warning: dialogType = mtWarning; break;
    case TSeverity::Info: dialogType = mtInformation; break;
    }
    PrepareAlarmActions(text, additionalText, dialogType, actions);
    InsertAlarm(text, additionalText, source, severity, alarmNo);
}

void TAlarmMgrBO::PrepareAlarmActions(std::string& text, const std::string& additionalText, TMsgDlgType dialogType,
                                      TAlarmAction actions) {
    if (text.empty() || actions.Contains(actShowAdditionalText)) text += additionalText;
    if (actions.Contains(actSoundBeep)) BaseRuntime::tcGUI::GuiHost().MessageBeep(0);
    if (actions.Contains(actShowMsgBox)) {
        const TMsgDlgButtons buttons{mbOK, mbAbort};
        if (OnShowAlarmDialog) {
            OnShowAlarmDialog(this, text, dialogType, buttons);
        } else if (MessageDialog()) {
            MessageDialog()(text, mtError, buttons);
        } else {
            Core::OutputDebugString("Alarm: " + text);
        }
    }
}

void TAlarmMgrBO::InsertAlarm(const std::string& text, const std::string& additionalText, const std::string& source,
                              TSeverity severity, std::uint32_t alarmNo) {
    auto alarm = std::make_unique<TAlarm>();
    alarm->Text = text;
    std::replace(alarm->Text.begin(), alarm->Text.end(), '\n', ' ');
    std::replace(alarm->Text.begin(), alarm->Text.end(), '\r', ' ');
    alarm->Number = alarmNo;
    alarm->AdditionalText = additionalText;
    alarm->Source = source;
    alarm->Severity = severity;
    alarm->TimeStamp = Rtl::Now();
    alarm->Confirmed = false;
    AddAlarm(alarm.release());
}

void TAlarmMgrBO::AddAlarm(TAlarm* alarm) {
    std::lock_guard lock(FLock);
    FAlarms.emplace_back(alarm);
    if (alarm->Confirmed)
        AppFrameBase::SubjectConfirmedAlarms()->Notify(alarm, 1);
    else
        AppFrameBase::SubjectNewAlarmInstance()->Notify(alarm, 1);
}

void TAlarmMgrBO::ConfirmAlarm(TAlarm* alarm) {
    std::lock_guard lock(FLock);
    const bool listed = std::any_of(FAlarms.begin(), FAlarms.end(), [&](const auto& a) { return a.get() == alarm; });
    if (!listed || alarm->Confirmed) return;
    alarm->Confirmed = true;
    AppFrameBase::SubjectNewAlarmInstance()->Notify(alarm, 2);
    AppFrameBase::SubjectConfirmedAlarms()->Notify(alarm, 1);
}

void TAlarmMgrBO::GetNewAlarmList(Rtl::TList* list) {
    list->Clear();
    std::lock_guard lock(FLock); // workers append while views read
    for (const auto& alarm : FAlarms)
        if (!alarm->Confirmed) list->Add(alarm.get());
}

void TAlarmMgrBO::GetConfirmedAlarmList(Rtl::TList* list) {
    list->Clear();
    std::lock_guard lock(FLock);
    for (const auto& alarm : FAlarms)
        if (alarm->Confirmed) list->Add(alarm.get());
}

void TAlarmMgrBO::SetNewAlarm(TAlarm* alarm) { AppFrameBase::SubjectNewAlarmInstance()->Notify(alarm); }
void TAlarmMgrBO::SetConfirmedAlarm(TAlarm* alarm) { AppFrameBase::SubjectConfirmedAlarms()->Notify(alarm); }

void TAlarmMgrBO::WriteText(Rtl::TWriter& writer, const std::string& utf8) {
    const std::size_t chars = WideLength(utf8);
    if (utf8.size() >= 2 * chars)
        writer.WriteWideString(utf8);
    else if (!IsAscii(utf8)) // differs from its 8-bit code-page form
        writer.WriteUTF8Str(utf8);
    else
        writer.WriteString(utf8);
}

void TAlarmMgrBO::LoadMessagesFromFile(const std::string& fileName, TAlarmList& list) {
    list.clear();
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return;
    Rtl::TFileStream stream(fileName, Rtl::fmOpenRead);
    Rtl::TReader reader(&stream);
    while (stream.Position() < stream.Size()) {
        auto alarm = std::make_unique<TAlarm>();
        reader.ReadListBegin();
        alarm->TimeStamp = reader.ReadDate();
        alarm->Severity = static_cast<TSeverity>(reader.ReadInteger());
        alarm->Number = static_cast<std::uint32_t>(reader.ReadInt64());
        alarm->Text = reader.ReadString();
        alarm->Confirmed = reader.ReadBoolean();
        alarm->AdditionalText = reader.ReadString();
        alarm->Source = reader.ReadString();
        reader.ReadListEnd();
        list.push_back(std::move(alarm));
    }
}

void TAlarmMgrBO::SaveMessagesToFile(const std::string& fileName, const TAlarmList& list) {
    // Written beside the old file and renamed over it, so that a failed write keeps the alarms of before.
    const std::string partFile = fileName + ".part";
    {
        Rtl::TFileStream stream(partFile, Rtl::fmCreate);
        Rtl::TWriter writer(&stream);
        WriteRecords(writer, list);
    }
    std::filesystem::rename(partFile, fileName);
}

void TAlarmMgrBO::WriteRecords(Rtl::TWriter& writer, const TAlarmList& list) {
    for (const auto& alarm : list) {
        writer.WriteListBegin();
        writer.WriteDate(alarm->TimeStamp);
        writer.WriteInteger(static_cast<int>(alarm->Severity));
        // Numbers from 2^31 on take the stream's 64-bit form.
        writer.WriteInteger(static_cast<std::int64_t>(alarm->Number));
        WriteText(writer, alarm->Text);
        writer.WriteBoolean(alarm->Confirmed);
        WriteText(writer, alarm->AdditionalText);
        WriteText(writer, alarm->Source);
        writer.WriteListEnd();
    }
}

} // namespace AppFrameObjects
