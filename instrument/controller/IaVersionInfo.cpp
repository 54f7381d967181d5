#include "instrument/controller/IaVersionInfo.h"

#include "instrument/controller/IaControllerInfoParser.h"
#include "platform/rtl/Exceptions.h"

namespace TN_IA_NAMESPACE {

std::string TIaControllerVersionInfo::StatusToStr(TIaControllerStatus status) {
    static const char* const kTexts[] = {"Unknown error", "ok", "Boot error", "Wrong SW", "SW too old", "SW too new",
                                         "Checksum error", "Attach error"};
    const int i = static_cast<int>(status);
    return i >= 0 && i < 8 ? kTexts[i] : "???";
}

void TIaInstrumentControllers::Initialize() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    FOverall[0] = FOverall[1] = TIaOverallControllerStatus::ocsOK;
    FItems.clear();
}

void TIaInstrumentControllers::SetCount(int count) {
    if (count < 0) count = 0;
    while (GetCount() < count) CreateItem();
    FItems.resize(static_cast<std::size_t>(count));
}

TIaControllerVersionInfo& TIaInstrumentControllers::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return *FItems[static_cast<std::size_t>(index)];
}

TIaControllerVersionInfo& TIaInstrumentControllers::CreateItem() {
    FItems.push_back(std::make_unique<TIaControllerVersionInfo>());
    return *FItems.back();
}

TIaOverallControllerStatus TIaInstrumentControllers::GetOverallStatus(TIaControllerKind kind) const {
    return FOverall[static_cast<int>(kind)];
}

void TIaInstrumentControllers::SetOverallStatus(TIaControllerKind kind, TIaOverallControllerStatus status) {
    FOverall[static_cast<int>(kind)] = status;
}

void TIaInstrumentControllers::ReadFromStringList(const std::vector<std::string>& lines) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    TRTControllerInfoList list;
    list.ReadFromStringList(lines);
    auto overall = [](int v) {
        return v == -1 ? TIaOverallControllerStatus::ocsAccessError
                       : v == 1 ? TIaOverallControllerStatus::ocsOK : TIaOverallControllerStatus::ocsSWMissmatch;
    };
    SetOverallStatus(TIaControllerKind::ctkDownloadable, overall(list.HeaderA));
    SetOverallStatus(TIaControllerKind::ctkNotDownloadable, overall(list.HeaderB));
    SetCount(list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
        const TRTControllerInfo& p = list.GetItem(i);
        TIaControllerVersionInfo& c = GetItem(i);
        c.ControllerName = p.Name;
        c.Kind = p.Category == 0 ? TIaControllerKind::ctkDownloadable : TIaControllerKind::ctkNotDownloadable;
        c.FirstNumber = p.FirstNumber;
        c.SecondNumber = p.SecondNumber;
        c.PrintText = p.PrintInfo.Text[3];
        switch (p.StatusCode) {
        case 0: c.Status = TIaControllerStatus::cstOK; break;
        case -1: c.Status = TIaControllerStatus::cstBootErr; break;
        case -2: c.Status = TIaControllerStatus::cstSWVersErr; break;
        case -3: c.Status = TIaControllerStatus::cstSWBuildTooOld; break;
        case -4: c.Status = TIaControllerStatus::cstSWBuildTooNew; break;
        case -5: c.Status = TIaControllerStatus::cstChecksumErr; break;
        case -9: c.Status = TIaControllerStatus::cstAttachErr; break;
        default: c.Status = TIaControllerStatus::cstUnknown; break;
        }
        c.SWName = p.Found.Name.empty() ? "???" : p.Found.Name;
        if (c.Status == TIaControllerStatus::cstSWVersErr || p.Found.Name.empty())
            c.SWName += " (" + p.Expected.Name + ")";
        if (p.Found.Build.empty()) c.SWVersion = "???";
        else if (p.Found.Build.size() == 4) c.SWVersion = p.Found.Version + "." + p.Found.Build;
        else c.SWVersion = p.Found.Build;
        if (c.Status == TIaControllerStatus::cstSWVersErr || c.Status == TIaControllerStatus::cstSWBuildTooOld ||
            c.Status == TIaControllerStatus::cstSWBuildTooNew || p.Found.Build.empty()) {
            if (p.Expected.Build.size() == 4) c.SWVersion += " (" + p.Expected.Version + "." + p.Expected.Build + ")";
            else c.SWVersion += " (" + p.Expected.Build + ")";
        }
    }
}

void TIaInstrumentVersionInfo::Initialize() {
    ApplicationVersion.clear();
    ApplicationName.clear();
    ProjectPhaseId = -1;
    FControllers->Initialize();
}

} // namespace TN_IA_NAMESPACE
