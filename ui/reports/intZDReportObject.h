#pragma once
// The base of every model class's report interface: holds the reported object (or class) and the report
// service, owns the object sources it makes, and finds a subsection's master source.

#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Owned.h"
#include "ui/reports/intZDReport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ViewKit {
class TQblObjectSource;
}

namespace BaseViews {

// Makes the object source of a master subsection (section, subsection, report object).
using TOnSetupMasterSection = std::function<void(IEMSection*, IEMSubSection*, Rtl::IInterface*)>;

class TEMReportObjectIntf : public BaseRuntime::TNelkoIntfRoot, public IEMReportObjectIntf {
    TN_CLASS(TEMReportObjectIntf, BaseRuntime::TNelkoIntfRoot, IEMReportObjectIntf)
    TN_FORWARD_IINTERFACE(BaseRuntime::TNelkoIntfRoot)
public:
    TEMReportObjectIntf();
    ~TEMReportObjectIntf() override;
    void BeforeDestruction() override;

    // IEMReportObjectIntf
    // A report rebuilds its sections through the same object: the sources of the previous build give up their
    // names to the new ones; they stay until this object goes, as the old subsections may still be referred to.
    void AddSections(IEMReport* report, IEMSectionListExt* sections) override;
    void Initialize(Rtl::IInterface* reportObject, IEMReportService* service) override;

    Rtl::Intf<Rtl::IInterface> GetReportObject() const { return FReportObject; }
    Rtl::Intf<IEMReportService> GetReportService() const { return FReportService; }
    // The controls own what they are given (object sources, freed with this object).
    void AddControl(Rtl::TComponent* control);
    void AddChildObject(IEMReportObjectIntf* child);
    const std::vector<Rtl::Intf<IEMReportObjectIntf>>& ChildObjects() const { return FChildObjects; }
    // The owner of the sources made here (their component owner).
    Rtl::TComponent* ControlOwner() { return FControlOwner.get(); }

    Rtl::Intf<ViewKit::IQblObjectSource> CreateRootObjectSource(BaseModel::IEMRoot* object, const std::string& name);
    Rtl::Intf<ViewKit::IQblObjectSource> CreateListObjectSource(BaseModel::IEMList* list, const std::string& name);
    Rtl::Intf<ViewKit::IQblObjectSource> CreateChildRootObjectSource(ViewKit::IQblMasterSource* master,
                                                                     const std::string& metaClassName,
                                                                     const std::string& masterPropertyName,
                                                                     const std::string& masterCursorName,
                                                                     const std::string& name);
    Rtl::Intf<ViewKit::IQblObjectSource> CreateChildListObjectSource(ViewKit::IQblMasterSource* master,
                                                                     const std::string& metaClassName,
                                                                     const std::string& masterPropertyName,
                                                                     const std::string& masterCursorName,
                                                                     const std::string& name);
    // The first master source among the subsections of that class, depth first; a missing source of a matching
    // subsection is made first (by the callback, else over the report object).
    Rtl::Intf<ViewKit::IQblMasterSource> FindMasterSource(IEMSection* section, Rtl::IInterface* reportObject,
                                                          const std::string& subSectionClassName,
                                                          const TOnSetupMasterSection& onSetup);

protected:
    Rtl::Intf<Rtl::IInterface> FReportObject;
    Rtl::Intf<IEMReportService> FReportService;

private:
    Rtl::Intf<ViewKit::IQblMasterSource> FindIn(IEMSection* section, IEMSubSectionList* list,
                                                Rtl::IInterface* reportObject, const std::string& className,
                                                const TOnSetupMasterSection& onSetup);
    Rtl::TOwned<Rtl::TComponent> FControlOwner;
    std::vector<Rtl::Intf<IEMReportObjectIntf>> FChildObjects;
};

// Looks the report service up and, when it is loaded, calls the procedure with it.
void RegisterReport(const std::function<void(IEMReportService*)>& proc);
void UnregisterReport(const std::function<void(IEMReportService*)>& proc);

} // namespace BaseViews
