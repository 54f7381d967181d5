// The kept instances of the managers found by class name.

#include "service/framework/base/AlarmMgrInterface.h"
#include "service/framework/base/AlarmMgrUIIF.h"
#include "service/framework/base/BaseTracer.h"
#include "service/framework/base/FrameManagerInterface.h"
#include "service/framework/base/GlobalButtonMgrInterface.h"
#include "service/framework/base/ManagerInstance.h"
#include "service/framework/mediators/Subject.h"

#include <filesystem>

namespace AppFrameBase {

namespace {
TManagerInstance<TAlarmMgr> AlarmMgr("TAlarmMgrBO");
TManagerInstance<TAlarmMgrUIIF> AlarmMgrUI("TAlarmMgrUI");
TManagerInstance<TFormMgrInterface> FormMgr("TFormMgr");
TManagerInstance<TFrameManagerInterface> FrameManager("TFrameManager");
TManagerInstance<TGlobalButtonMgrInterface> GlobalButtonMgr("TGlobalButtonMgrUI");
TManagerInstance<TNavigationMgrInterface> NavigationMgr("TNavigationMgr");
TManagerInstance<TTracer> ApplicationTracer("TApplicationTracer");
TManagerInstance<TTracer> InstrumentTracer("TInstrumentTracer");
TManagerInstance<THelpSystemIF> HelpSystem("THelpSystem");

struct TAlarmSubjects {
    MediatorKit::TSubject NewAlarms;
    MediatorKit::TSubject ConfirmedAlarms;
};
TAlarmSubjects& AlarmSubjects() {
    static TAlarmSubjects subjects;
    return subjects;
}
} // namespace

MediatorKit::TSubject* SubjectNewAlarmInstance() { return &AlarmSubjects().NewAlarms; }
MediatorKit::TSubject* SubjectConfirmedAlarms() { return &AlarmSubjects().ConfirmedAlarms; }

TAlarmMgr* TAlarmMgr::GetInstance() { return AlarmMgr.Get(); }
void TAlarmMgr::FreeInstance() { AlarmMgr.Free(); }
TAlarmMgr* TAlarmMgr::Kept() { return AlarmMgr.Kept(); }
TAlarmMgrUIIF* TAlarmMgrUIIF::GetInstance() { return AlarmMgrUI.Get(); }
void TAlarmMgrUIIF::FreeInstance() { AlarmMgrUI.Free(); }
TFormMgrInterface* TFormMgrInterface::GetInstance() { return FormMgr.Get(); }
void TFormMgrInterface::FreeInstance() { FormMgr.Free(); }
TFrameManagerInterface* TFrameManagerInterface::GetInstance() { return FrameManager.Get(); }
void TFrameManagerInterface::FreeInstance() { FrameManager.Free(); }
TGlobalButtonMgrInterface* TGlobalButtonMgrInterface::GetInstance() { return GlobalButtonMgr.Get(); }
void TGlobalButtonMgrInterface::FreeInstance() { GlobalButtonMgr.Free(); }
TNavigationMgrInterface* TNavigationMgrInterface::GetInstance() { return NavigationMgr.Get(); }
void TNavigationMgrInterface::FreeInstance() { NavigationMgr.Free(); }
TTracer* TTracer::GetApplicationInstance() { return ApplicationTracer.Get(); }
TTracer* TTracer::GetInstrumentInstance() { return InstrumentTracer.Get(); }
void TTracer::FreeApplicationInstance() { ApplicationTracer.Free(); }
void TTracer::FreeInstrumentInstance() { InstrumentTracer.Free(); }
THelpSystemIF* THelpSystemIF::GetInstance() { return HelpSystem.Get(); }
void THelpSystemIF::FreeInstance() { HelpSystem.Free(); }

THelpSystemIF::THelpSystemIF()
    : HelpFolder((std::filesystem::current_path() / ".." / "Help").lexically_normal().string() + "/"),
      HelpFileExtension(".htm") {}

} // namespace AppFrameBase
