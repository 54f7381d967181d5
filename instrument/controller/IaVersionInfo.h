#pragma once
// The instrument's version information as shown to users: the application and, per controller, its kind,
// software and state, condensed from the controller information.

#include "instrument/controller/IaBuildPolicy.h"
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TN_IA_NAMESPACE {

enum class TIaControllerKind { ctkNotDownloadable, ctkDownloadable };
enum class TIaOverallControllerStatus { ocsOK, ocsSWMissmatch, ocsAccessError };
enum class TIaControllerStatus {
    cstUnknown, cstOK, cstBootErr, cstSWVersErr, cstSWBuildTooOld, cstSWBuildTooNew, cstChecksumErr, cstAttachErr
};

class TIaControllerVersionInfo {
public:
    virtual ~TIaControllerVersionInfo() = default;
    static std::string StatusToStr(TIaControllerStatus status);

    TIaControllerKind Kind = TIaControllerKind::ctkNotDownloadable;
    std::string ControllerName, SWName, SWVersion;
    int FirstNumber = 0, SecondNumber = 0;
    std::string PrintText;
    TIaControllerStatus Status = TIaControllerStatus::cstOK;
};

class TIaInstrumentControllers {
public:
    TIaInstrumentControllers() = default;
    virtual ~TIaInstrumentControllers() = default;
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    virtual void Initialize();
    virtual void ReadFromStringList(const std::vector<std::string>& lines);
    int GetCount() const { return static_cast<int>(FItems.size()); }
    void SetCount(int count);
    TIaControllerVersionInfo& GetItem(int index) const;
    virtual TIaControllerVersionInfo& CreateItem();
    virtual TIaOverallControllerStatus GetOverallStatus(TIaControllerKind kind) const;
    virtual void SetOverallStatus(TIaControllerKind kind, TIaOverallControllerStatus status);

private:
    std::recursive_mutex FLock;
    std::vector<std::unique_ptr<TIaControllerVersionInfo>> FItems;
    TIaOverallControllerStatus FOverall[2] = {TIaOverallControllerStatus::ocsOK, TIaOverallControllerStatus::ocsOK};
};

class TIaInstrumentVersionInfo {
public:
    TIaInstrumentVersionInfo() : FControllers(CreateControllerInfo()) { Initialize(); }
    virtual ~TIaInstrumentVersionInfo() = default;
    virtual void Initialize();
    TIaInstrumentControllers& Controllers() { return *FControllers; }

    std::string ApplicationVersion, ApplicationName;
    int ProjectPhaseId = -1;

protected:
    static std::unique_ptr<TIaInstrumentControllers> CreateControllerInfo() {
        return std::make_unique<TIaInstrumentControllers>();
    }

private:
    std::unique_ptr<TIaInstrumentControllers> FControllers;
};

} // namespace TN_IA_NAMESPACE
