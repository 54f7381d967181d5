// The property operations that came after the first ones: only the model's own property classes answer them.

#include "model/intDUDuvModel.h"

using namespace BaseRuntime;

namespace BaseModel {

namespace {
[[noreturn]] void NotOffered(const char* operation) {
    throw EEMException(NelkoFmt, "%s is not offered by this object.", {std::string(operation)}, 1049,
                       NelkoES_Warning);
}
} // namespace

void IPropertyType::SetReadOnly(bool) { NotOffered("IPropertyType.SetReadOnly"); }
void IPropertyType::ApplyDefaults(IProperty*) { NotOffered("IPropertyType.ApplyDefaults"); }
Rtl::Intf<IProperty> IPropertyType::CreateProperty(Rtl::IInterface*) { NotOffered("IPropertyType.CreateProperty"); }

bool ISamplePropertyType::GetCanConfigure() { NotOffered("ISamplePropertyType.GetCanConfigure"); }
std::uint8_t ISamplePropertyType::GetSelectorOrder() { NotOffered("ISamplePropertyType.GetSelectorOrder"); }
void ISamplePropertyType::SetSelectorOrder(std::uint8_t) { NotOffered("ISamplePropertyType.SetSelectorOrder"); }
std::uint8_t ISamplePropertyType::GetTableOrder() { NotOffered("ISamplePropertyType.GetTableOrder"); }
void ISamplePropertyType::SetTableOrder(std::uint8_t) { NotOffered("ISamplePropertyType.SetTableOrder"); }

void IPropertyTypeList::AddProperties(IPropertyTypeList*) { NotOffered("IPropertyTypeList.AddProperties"); }
Rtl::Intf<IPropertyList> IPropertyTypeList::CreateProperties(Rtl::IInterface*) {
    NotOffered("IPropertyTypeList.CreateProperties");
}
Rtl::Intf<IPropertyType> IPropertyTypeList::DeleteProperty(const std::string&) {
    NotOffered("IPropertyTypeList.DeleteProperty");
}
std::int32_t IPropertyTypeList::IndexOfName(const std::string&) { NotOffered("IPropertyTypeList.IndexOfName"); }
void IPropertyTypeList::InsertProperty(IPropertyType*, std::int32_t) { NotOffered("IPropertyTypeList.InsertProperty"); }
bool IPropertyTypeList::GetOwnsItems() { NotOffered("IPropertyTypeList.GetOwnsItems"); }
void IPropertyTypeList::SetOwnsItems(bool) { NotOffered("IPropertyTypeList.SetOwnsItems"); }

std::int32_t IEnumPropertyType::GetColors(std::int32_t) { NotOffered("IEnumPropertyType.GetColors"); }
std::int32_t IEnumPropertyType::GetCount() { NotOffered("IEnumPropertyType.GetCount"); }
std::string IEnumPropertyType::GetDescriptions(std::int32_t) { NotOffered("IEnumPropertyType.GetDescriptions"); }
void IEnumPropertyType::DescriptionsToStrings(Rtl::TStrings*) { NotOffered("IEnumPropertyType.DescriptionsToStrings"); }

Rtl::Intf<IProperty> IPropertyList::PropertyByTypeName(const std::string&) {
    NotOffered("IPropertyList.PropertyByTypeName");
}
void IPropertyList::RemoveProperty(IProperty*) { NotOffered("IPropertyList.RemoveProperty"); }
bool IPropertyList::GetSorted() { NotOffered("IPropertyList.GetSorted"); }
void IPropertyList::SetSorted(bool) { NotOffered("IPropertyList.SetSorted"); }
Rtl::TDuplicates IPropertyList::GetDuplicates() { NotOffered("IPropertyList.GetDuplicates"); }
void IPropertyList::SetDuplicates(Rtl::TDuplicates) { NotOffered("IPropertyList.SetDuplicates"); }
void IPropertyList::BeginUpdate() { NotOffered("IPropertyList.BeginUpdate"); }
void IPropertyList::EndUpdate() { NotOffered("IPropertyList.EndUpdate"); }

std::int32_t IAnlsAndSampleInfo::GetActiveChannelCount() { NotOffered("IAnlsAndSampleInfo.GetActiveChannelCount"); }
std::string IAnlsAndSampleInfo::GetActiveChannelName(std::int32_t) {
    NotOffered("IAnlsAndSampleInfo.GetActiveChannelName");
}
Rtl::Intf<IPropertyList> IAnlsAndSampleInfo::GetAnalysisProperties() {
    NotOffered("IAnlsAndSampleInfo.GetAnalysisProperties");
}
Rtl::Intf<IDetectionFormat> IAnlsAndSampleInfo::GetDetectionFormat() {
    NotOffered("IAnlsAndSampleInfo.GetDetectionFormat");
}
Rtl::Intf<Rtl::IInterface> IAnlsAndSampleInfo::GetSampleInfoList() { NotOffered("IAnlsAndSampleInfo.GetSampleInfoList"); }
std::string IAnlsAndSampleInfo::GetVisibleSelectorFilter() { NotOffered("IAnlsAndSampleInfo.GetVisibleSelectorFilter"); }
std::string IAnlsAndSampleInfo::GetVisibleWorkflow() { NotOffered("IAnlsAndSampleInfo.GetVisibleWorkflow"); }
void IAnlsAndSampleInfo::SetDetectionFormat(IDetectionFormat*) { NotOffered("IAnlsAndSampleInfo.SetDetectionFormat"); }
void IAnlsAndSampleInfo::SetVisibleSelectorFilter(const std::string&) {
    NotOffered("IAnlsAndSampleInfo.SetVisibleSelectorFilter");
}
void IAnlsAndSampleInfo::SetVisibleWorkflow(const std::string&) { NotOffered("IAnlsAndSampleInfo.SetVisibleWorkflow"); }
void IAnlsAndSampleInfo::EnableParentNotification() { NotOffered("IAnlsAndSampleInfo.EnableParentNotification"); }
void IAnlsAndSampleInfo::InhibitParentNotification() { NotOffered("IAnlsAndSampleInfo.InhibitParentNotification"); }
Rtl::Intf<ISampleInfo> IAnlsAndSampleInfo::FindSampleInfoByProperty(const std::string&, const std::string&,
                                                                     std::int32_t) {
    NotOffered("IAnlsAndSampleInfo.FindSampleInfo");
}
Rtl::Intf<ISampleInfo> IAnlsAndSampleInfo::FindSampleInfoAt(std::int32_t) { NotOffered("IAnlsAndSampleInfo.FindSampleInfo"); }
bool IAnlsAndSampleInfo::HasPosAsStr(const std::string&) { NotOffered("IAnlsAndSampleInfo.HasPosAsStr"); }
void IAnlsAndSampleInfo::UpdatePropertyTypeReadOnly(bool) {
    NotOffered("IAnlsAndSampleInfo.UpdatePropertyTypeReadOnly");
}
Rtl::Intf<IPropertyTypeList> IAnlsAndSampleInfo::VisibleSelectorSamplePropertyTypes() {
    NotOffered("IAnlsAndSampleInfo.VisibleSelectorSamplePropertyTypes");
}
Rtl::Intf<IPropertyTypeList> IAnlsAndSampleInfo::VisibleTableSamplePropertyTypes() {
    NotOffered("IAnlsAndSampleInfo.VisibleTableSamplePropertyTypes");
}

bool ICoreAnalysis::GetIgnoreTemplateCC() { NotOffered("ICoreAnalysis.GetIgnoreTemplateCC"); }
void ICoreAnalysis::SetIgnoreTemplateCC(bool) { NotOffered("ICoreAnalysis.SetIgnoreTemplateCC"); }
void ICoreAnalysis::AbortCalculation(bool) { NotOffered("ICoreAnalysis.AbortCalculation"); }
void ICoreAnalysis::Calculate(bool) { NotOffered("ICoreAnalysis.Calculate"); }
void ICoreAnalysis::DisableCalculation() { NotOffered("ICoreAnalysis.DisableCalculation"); }
void ICoreAnalysis::EnableCalculation() { NotOffered("ICoreAnalysis.EnableCalculation"); }
bool ICoreAnalysis::GetAutoCalc() { NotOffered("ICoreAnalysis.GetAutoCalc"); }
bool ICoreAnalysis::GetCalculated() { NotOffered("ICoreAnalysis.GetCalculated"); }
bool ICoreAnalysis::GetCalculating() { NotOffered("ICoreAnalysis.GetCalculating"); }
std::string ICoreAnalysis::GetDisplayName() { NotOffered("ICoreAnalysis.GetDisplayName"); }
Rtl::TStrings* ICoreAnalysis::GetErrorList() { NotOffered("ICoreAnalysis.GetErrorList"); }
void ICoreAnalysis::GetMacroReportCompatibility(bool&, std::string&) {
    NotOffered("ICoreAnalysis.GetMacroReportCompatibility");
}
std::string ICoreAnalysis::GetNotes() { NotOffered("ICoreAnalysis.GetNotes"); }
bool ICoreAnalysis::GetPrepared() { NotOffered("ICoreAnalysis.GetPrepared"); }
std::string ICoreAnalysis::GetShortName() { NotOffered("ICoreAnalysis.GetShortName"); }
void ICoreAnalysis::Initialize(Rtl::IInterface*) { NotOffered("ICoreAnalysis.Initialize"); }
void ICoreAnalysis::SetAutoCalc(bool) { NotOffered("ICoreAnalysis.SetAutoCalc"); }
void ICoreAnalysis::SetNotes(const std::string&) { NotOffered("ICoreAnalysis.SetNotes"); }
void ICoreAnalysis::SetShortName(const std::string&) { NotOffered("ICoreAnalysis.SetShortName"); }

std::string ICoreAnlsSetupInfo::GetAnalysisName() { NotOffered("ICoreAnlsSetupInfo.GetAnalysisName"); }
bool ICoreAnlsSetupInfo::GetAutoCreate() { NotOffered("ICoreAnlsSetupInfo.GetAutoCreate"); }
Rtl::Intf<IExperimentDataSource> ICoreAnlsSetupInfo::GetExpData() { NotOffered("ICoreAnlsSetupInfo.GetExpData"); }
bool ICoreAnlsSetupInfo::GetWhenUsed() { NotOffered("ICoreAnlsSetupInfo.GetWhenUsed"); }
void ICoreAnlsSetupInfo::SetAnalysisName(const std::string&) { NotOffered("ICoreAnlsSetupInfo.SetAnalysisName"); }
void ICoreAnlsSetupInfo::Initialize(IExperimentDataSource*, IAnalysisType*, ICoreAnalysisList*) {
    NotOffered("ICoreAnlsSetupInfo.Initialize");
}
bool ICoreAnlsSetupInfo::IsValid() { NotOffered("ICoreAnlsSetupInfo.IsValid"); }
bool ICoreAnlsSetupInfo::IsValid(std::string&) { NotOffered("ICoreAnlsSetupInfo.IsValid"); }

Rtl::Intf<IEMList> IExperimentDataSource::GetSamples() { NotOffered("IExperimentDataSource.GetSamples"); }
Rtl::Intf<IEMList> IExperimentDataSource::GetColorCompensations() {
    NotOffered("IExperimentDataSource.GetColorCompensations");
}
Rtl::Intf<Rtl::IInterface> IExperimentDataSource::GetSelectorInfo() { NotOffered("IExperimentDataSource.GetSelectorInfo"); }
void IExperimentDataSource::AddExtData(IExperimentDataSource*) { NotOffered("IExperimentDataSource.AddExtData"); }
Rtl::Intf<IExperimentDataSource> IExperimentDataSource::FindExtData(const std::string&, double) {
    NotOffered("IExperimentDataSource.FindExtData");
}

} // namespace BaseModel
