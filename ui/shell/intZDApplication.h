#pragma once
// The application object as every package reaches it through the service manager, its articles and the event
// types of its dialogs. The application services implement it.

#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDPersistence.h"
#include "platform/rtl/Method.h"
#include "ui/shell/intZDNavigator.h"

#include <functional>
#include <string>
#include <vector>

namespace BaseModel {
struct IBaseRun;
}

namespace BaseViews {

struct IEMApplication : IZDNavApplication {
    TN_INTERFACE(IEMApplication, "{86427F97-9D7B-4D27-8C18-930C220E4FFF}");
    // The default folder node of the object class, or none.
    virtual Rtl::Intf<IEMTreeNode> FindDefaultFolderNode(const std::string& objectClassName) = 0;
    // The node the user picks, none when cancelled.
    virtual Rtl::Intf<IEMTreeNode> SelectNode(const std::vector<std::string>& objectClassNames,
                                              const std::string& title, const std::string& initialPath) = 0;
    // The result the user picks, none when nothing is picked.
    virtual Rtl::Intf<BaseStore::IEMPersistent> SelectFromQueryDates(BaseStore::IQueryResults* results) = 0;
    // The result the user picks from the list under that title and caption; none when nothing is picked (and
    // from an application object that offers no such list).
    virtual Rtl::Intf<BaseStore::IEMPersistent> SelectFromQueryPath(BaseStore::IQueryResults* results,
                                                                     const std::string& title,
                                                                     const std::string& description) {
        (void)results, (void)title, (void)description;
        return nullptr;
    }
    // Prepares a new persistent object before it is stored.
    virtual void InitNewPersistentObject(Rtl::IInterface* object) = 0;
    // Opens the object for the user (a node: the navigator application's own operation).
    using IZDNavApplication::OpenObject;
    // Does nothing without an object; application objects that open objects (publishing "ART_OPENOBJECT")
    // give their own.
    virtual void OpenObject(Rtl::IInterface* object) { (void)object; }
};

TN_DECLARE_NELKO_EXCEPTION(EEMApplication, BaseRuntime::ENelkoException, 100);

struct IEMTreeNodeArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IEMTreeNodeArticle, "{2BEE974B-1ED6-46B0-8A11-FC117FC0DB5E}");
};
struct IEMDeleteObjectArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IEMDeleteObjectArticle, "{D9C11DF0-AE5D-4217-B730-4C1B5E65430C}");
};
struct IOpenObjectArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IOpenObjectArticle, "{94817C6E-1A21-4B12-9DB1-A5B39C7E0D6E}");
};
struct IEMExpWindowArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IEMExpWindowArticle, "{1F022E78-A0E8-4D07-974B-0792C42EA65C}");
};
struct IEMStartRunArticle : IEMExpWindowArticle {
    TN_INTERFACE(IEMStartRunArticle, "{6FBD8C5D-9D4D-46A1-9DC5-BAE4CE725F65}");
};
struct IEMAddAnalysisArticle : IEMExpWindowArticle {
    TN_INTERFACE(IEMAddAnalysisArticle, "{62B64FEF-7F81-4B17-B9ED-17BC6DCB5CF5}");
};
struct IEMRemoveAnalysisArticle : IEMExpWindowArticle {
    TN_INTERFACE(IEMRemoveAnalysisArticle, "{89629682-0C26-4DFB-BE05-CC0328D3FAB5}");
};
// The "Run" step of a macro, as the run panes ask it which run it started.
struct IMacroFunction_Run : Rtl::IInterface {
    TN_INTERFACE(IMacroFunction_Run, "{80E2B505-6770-485C-9AB6-771BE85FD944}");
    // The run of the experiment the step names; nil when it names none.
    virtual Rtl::Intf<BaseModel::IBaseRun> GetRun() = 0;
};

enum TEMExecState { exIdle, exRunning, exCalculating };

using TSelectNodeEvent = std::function<Rtl::Intf<IEMTreeNode>(const std::vector<std::string>& objectTypes,
                                                              const std::string& title, const std::string& initialPath)>;
using TSelectNodeForSaveEvent = std::function<Rtl::Intf<IEMTreeNode>(
    std::string& objectName, BaseRuntime::IObjectClass* objectClass, const std::string& title)>;
using TOpenFromQueryPathEvent = std::function<Rtl::Intf<BaseStore::IEMPersistent>(
    IEMApplication* app, BaseStore::IQueryResults* results, const std::string& title, const std::string& description)>;
using TOpenFromQueryDatesEvent =
    std::function<Rtl::Intf<BaseStore::IEMPersistent>(IEMApplication* app, BaseStore::IQueryResults* results)>;
using TDisplayErrorProc = std::function<void(BaseRuntime::INelkoLogItem* logItem)>;

namespace intZDApplication {
// Filled by the application services.
extern std::function<void()> OnShowModalBatchExporter;
extern std::function<void()> OnShowModalBatchImporter;
} // namespace intZDApplication

} // namespace BaseViews
