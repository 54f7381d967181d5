/*
 * Connects the quantification panes and editors to the shared registries for panes, charts and
 * sample editing, and removes part of them again. RegisterUnits looks up property types by name in
 * the experiment model's schema and pairs those it finds with an editor class and, for sample
 * properties, a column class. ShowUnits decides from the service's configuration whether the units
 * editor joins them. UnregisterUnits repeats the lookups, so the schema has to be available at
 * removal too. Both directions need the chart registry and the sample editor factory to exist.
 */
#include "analysis/quantification/quant/panes/impQuantPanes.h"

#include "analysis/quantification/quant/panes/fChartStdCurveEditor.h"
#include "analysis/quantification/quant/panes/fChartStdCurvePrefEditor.h"
#include "analysis/quantification/quant/panes/fPropEditorQuantUnits.h"
#include "analysis/quantification/quant/panes/fSampleEditorWorkflowQuant.h"
#include "analysis/quantification/quant/panes/fStdCurvePaneNew.h"
#include "analysis/quantification/quant/panes/fStdCurveQueryOpt.h"
#include "analysis/quantification/quant/panes/uQuantConcColumn.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "app/basepanes/fPropEditors.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModelSvc.h"
#include "ui/charts/intZDChart.h"
#include "ui/shell/samples/uSampleEditorFactory.h"
#include "ui/shell/uPaneFactory.h"

namespace QuantPanes {

using BaseModel::IPropertyType;
using BaseModel::IPropertyTypeList;
using Rtl::Intf;

namespace {

// Used for registering and for removing, so the two lookups cannot drift apart. The text has to
// match the schema's own name for the type.
constexpr const char* CpLowType = "Cp Low";
constexpr const char* CpHighType = "Cp High";

// The schema's getter is passed as a member pointer, so one lookup serves the analysis properties
// and the sample-channel properties. No schema, no list or an unknown name gives null, and the
// callers then skip that type.
Intf<IPropertyType> Find(Intf<IPropertyTypeList> (BaseModel::IEMSchema::*list)(), const std::string& name) {
    Intf<BaseModel::IEMSchema> schema = BaseModel::intDUDuvModelSvc::ExpModelSchema();
    Intf<IPropertyTypeList> types = schema ? (schema.get()->*list)() : nullptr;
    return types ? types->FindByName(name) : nullptr;
}

Intf<IPropertyType> SampleChannelType(const std::string& name) {
    return Find(&BaseModel::IEMSchema::GetSampleChannelProperties, name);
}

} // namespace

// Showing is the default: no Nelko, no service manager or no folder gives true. The installed
// check must come first, as Nelko() is used directly after it. The comparison is exact, so a value
// of "False" still shows the units.
bool ShowUnits(const std::string& configPath) {
    if (configPath.empty() || !BaseRuntime::NelkoInstalled()) return true;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseRuntime::IVodConfigFolder> folder = manager ? manager->LookupServiceConfiguration(configPath) : nullptr;
    return !folder || folder->DefaultValueByName(ShowUnitsKey, "true") != "false";
}

void RegisterUnits(const std::string&, const std::string&, const std::string& configPath) {
    BaseViews::TPaneFactory& panes = BaseViews::PaneFactory();
    // The key and caption repeat those of the registrars in the two panes' own files; keep them
    // the same.
    panes.RegisterPaneClass(UiKit::ComponentClass<TStdCurvePane>(), "StdCurve", "Standard Curve");
    panes.RegisterPaneClass(UiKit::ComponentClass<TStdCurveQueryOpt>(), TStdCurveQueryOpt::Key,
                            TStdCurveQueryOpt::Caption);
    Intf<BaseViews::IChartRegistry> charts = BaseViews::ChartRegistry();
    charts->RegisterChartEditor(QuantViews::StdCurveChartName, &TZDStdCurveChartEditor::StaticClass());
    charts->RegisterPrefEditor(QuantViews::StdCurveChartName, &TChartStdCurvePrefEditor::StaticClass());

    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    // Units belong to the analysis and not to a sample, hence the other property list and no
    // column class.
    if (ShowUnits(configPath))
        if (Intf<IPropertyType> units = Find(&BaseModel::IEMSchema::GetAnalysisProperties, "Units"))
            factory->RegisterPropertyType(units.get(), UiKit::ComponentClass<TPropEditorQuantUnits>(), nullptr, nullptr);
    if (Intf<IPropertyType> type = SampleChannelType(QuantSampleTypePropertyType))
        factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<BasePanes::TPropEditorEnum>(), nullptr,
                                      UiKit::ComponentClass<BaseViews::TEnumColumn>());
    if (Intf<IPropertyType> type = SampleChannelType(ConcentrationPropertyType))
        factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<BasePanes::TPropEditorFloat>(), nullptr,
                                      UiKit::ComponentClass<TQuantConcColumn>());
    factory->RegisterWorkflow(BaseViews::WorkflowClass<TSampleEditorWorkflowQuant>());
    // Both ends of the Cp range share the integer editor and the spin column; a schema that knows
    // just one of them still gets that one.
    for (const char* name : {CpLowType, CpHighType})
        if (Intf<IPropertyType> type = SampleChannelType(name))
            factory->RegisterPropertyType(type.get(), UiKit::ComponentClass<BasePanes::TPropEditorInteger>(), nullptr,
                                          UiKit::ComponentClass<BaseViews::TIntegerPropertySpinColumn>());
}

void UnregisterUnits(const std::string&) {
    Intf<BaseViews::IChartRegistry> charts = BaseViews::ChartRegistry();
    charts->UnregisterPrefEditor(QuantViews::StdCurveChartName);
    charts->UnregisterChartEditor(QuantViews::StdCurveChartName);
    // The types are looked up where they were registered from: the sample-channel property types.
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    // The units type is absent here because it is an analysis property, which this lookup would
    // not search.
    for (const char* name : {QuantSampleTypePropertyType, ConcentrationPropertyType, CpLowType, CpHighType})
        if (Intf<IPropertyType> type = SampleChannelType(name)) factory->UnregisterPropertyType(type.get());
}

} // namespace QuantPanes
