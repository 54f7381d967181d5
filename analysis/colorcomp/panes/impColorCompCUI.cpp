/*
 * Connects the "Dominant Channel" sample property to the sample editor. A service looks the
 * property type up in the schema once all services are loaded, registers an editor class, a column
 * class and a workflow, and removes them on unloading. The column holds the bound experiment,
 * fills its pick list from the detection format of that experiment's run programs, and listens to
 * the experiment's modifications to know when the list must be built again.
 */
#include "analysis/colorcomp/panes/impColorCompCUI.h"

#include "analysis/colorcomp/panes/fPropEditorColorCompDomChan.h"
#include "analysis/colorcomp/panes/fSampleEditorWorkflowColorComp.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "model/samples/impZDColorComp.h"
#include "platform/rtl/Classes.h"

namespace ColorCompPanes {

using Rtl::Intf;

namespace {
const Rtl::TClassAliasRegistrar RegisterService(TColorCompCUIService::StaticClass(), "KORAL_ColorComp_CUI");
const Rtl::TClassRegistrar RegisterColumn(TColorCompDomChanColumn::StaticClass());

// Null passes through each step, so without a schema, a property list or the property itself the
// result is null and both callers skip the property part.
Intf<BaseModel::IPropertyType> DominantChannelType() {
    Intf<BaseModel::IEMSchema> schema = BaseModel::intDUDuvModelSvc::ExpModelSchema();
    Intf<BaseModel::IPropertyTypeList> types = schema ? schema->GetSampleProperties() : nullptr;
    return types ? types->FindByName(DominantChannelProperty) : nullptr;
}

Intf<BaseModel::IBaseRunProgramList> RunPrograms(BaseModel::IExperimentDataSource* data) {
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}
} // namespace

std::vector<std::string> DominantChannelChoices(BaseModel::IDetectionFormat* format) {
    Rtl::TOwned<Rtl::TStringList> list(Rtl::NewOwned<Rtl::TStringList>());
    BaseModel::intZDColorComp::buildDominantChannelList(list.get(), format);
    std::vector<std::string> items;
    for (int i = 0; i < list->Count(); ++i) items.push_back(list->Strings(i));
    return items;
}

Intf<BaseModel::IDetectionFormat> RunProgramsFormat(BaseModel::IExperimentDataSource* data) {
    Intf<BaseModel::IBaseRunProgramList> programs = RunPrograms(data);
    return programs ? programs->GetDetectionFormat() : nullptr;
}

// ---- TColorCompDomChanColumn

TColorCompDomChanColumn::TColorCompDomChanColumn(Rtl::TComponent* owner) : BaseViews::TEnumColumn(owner) {
    // A drop-down list, empty until bound.
    ImmediateDropDown = true;
    Items.clear();
    DropDownRows = 0;
}

void TColorCompDomChanColumn::BeforeDestruction() {
    // Unbinding takes the modification handler off the experiment, which could otherwise call into
    // a destroyed column.
    SetExpData(nullptr);
    BaseViews::TEnumColumn::BeforeDestruction();
}

// Adds or removes the same method bound to this object. An experiment that does not support
// IEMRoot stays unwatched, and its list then changes only through SetExpData or RebuildList.
void TColorCompDomChanColumn::Watch(bool on) {
    Intf<BaseStore::IEMRoot> root = FData ? Rtl::Supports<BaseStore::IEMRoot>(FData) : nullptr;
    if (!root) return;
    const auto handler = BaseStore::TModificationEvent::Bind<&TColorCompDomChanColumn::HandleModified>(this);
    if (on) root->AddModifiedHandler(handler);
    else root->RemoveModifiedHandler(handler);
}

void TColorCompDomChanColumn::SetExpData(BaseModel::IExperimentDataSource* data) {
    if (data == FData.get()) return;
    // Watch works on the current FData, so the old experiment must be unhooked before FData is
    // replaced and the new one hooked after. The early return above keeps a repeated bind from
    // rebuilding.
    Watch(false);
    FData = Intf<BaseModel::IExperimentDataSource>(data);
    Watch(true);
    RebuildList();
}

void TColorCompDomChanColumn::RebuildList() {
    Intf<BaseModel::IDetectionFormat> format = RunProgramsFormat(FData.get());
    Items = DominantChannelChoices(format.get());
    DropDownRows = static_cast<int>(Items.size());
}

void TColorCompDomChanColumn::HandleModified(Rtl::TObject*, BaseStore::IEMRoot* target, const std::string&,
                                             BaseStore::TModificationType) {
    Intf<BaseModel::IBaseRunProgramList> programs = RunPrograms(FData.get());
    Intf<BaseModel::ZDTFormatContainer> container =
        programs ? Rtl::Supports<BaseModel::ZDTFormatContainer>(programs) : nullptr;
    Intf<BaseModel::IDetectionFormatList> formats = container ? container->GetDetectionFormats() : nullptr;
    Intf<BaseStore::IEMRoot> formatsRoot = formats ? Rtl::Supports<BaseStore::IEMRoot>(formats) : nullptr;
    // Compared by identity: changes elsewhere in the experiment are ignored, and only a change
    // whose target is the format list itself rebuilds the choices.
    if (target && formatsRoot && formatsRoot.get() == target) RebuildList();
}

// ---- TColorCompCUIService

void TColorCompCUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

void TColorCompCUIService::DoAllServicesLoaded() {
    BaseRuntime::TService::DoAllServicesLoaded();
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    // Only the editor and the column depend on the property type; the workflow is registered even
    // when the type is missing.
    if (Intf<BaseModel::IPropertyType> type = DominantChannelType())
        factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<TPropEditorColorCompDomChan>(), nullptr,
                                      UiKit::ComponentClass<TColorCompDomChanColumn>());
    factory->RegisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowColorComp>());
    FRegistered = true;
}

void TColorCompCUIService::DoUnloading() {
    BaseRuntime::TService::DoUnloading();
    // Unloading before registration, or a second time, leaves the factory alone.
    if (!FRegistered) return;
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    if (Intf<BaseModel::IPropertyType> type = DominantChannelType()) factory->UnregisterPropertyType(type.get());
    // The workflow's code goes with the package: a sample editor opened afterwards must not find it.
    factory->UnregisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowColorComp>());
    FRegistered = false;
}

} // namespace ColorCompPanes
