#pragma once
// A sample table for tests on the running model service: an experiment object that answers as the editor's
// sample table, with a one-program run on the plain container and a detection format, and the table made with
// the schema's default property types. Header only; for test executables that link BaseModel.

#include "model/impDUDuvModelSvc.h"
#include "model/samples/impZDSampleInfo.h"

#include <vector>

namespace SampleTableSupport {

using namespace BaseModel;
using Rtl::Intf;

// An experiment with a sample table and a one-program run on the plain container.
class TInfoExperiment : public Rtl::TInterfacedObject,
                        public IExperimentDataSource,
                        public IAnlsAndSampleInfo,
                        public IBaseRun,
                        public IBaseRunProtocol,
                        public IBaseRunProgramList {
    TN_CLASS(TInfoExperiment, Rtl::TInterfacedObject, IExperimentDataSource, IAnlsAndSampleInfo, IBaseRun,
             IBaseRunProtocol, IBaseRunProgramList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<ISampleInfoList> Table;
    Intf<IEMContainer> Container;
    Intf<IEMList> Subsets;
    // The run's detection format: six channels.
    Intf<IDetectionFormat> Format;
    Intf<IEMIntegerSet> Selected;

    Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override {
        return Intf<IAnlsAndSampleInfo>(static_cast<IAnlsAndSampleInfo*>(this));
    }
    Intf<IBaseRun> GetRun() override { return Intf<IBaseRun>(static_cast<IBaseRun*>(this)); }
    Intf<IEMList> GetSubsets() override { return Subsets; }
    std::int32_t GetSampleInfoCount() override { return Table->GetSampleCount(); }
    void SetSampleInfoCount(std::int32_t count) override { Table->SetSampleCount(count); }
    Intf<ISampleInfo> GetSampleInfo(std::int32_t i) override { return Table->GetSampleInfo(i); }
    Intf<IPropertyTypeList> GetAvailableAnalysisPropertyTypes() override { return nullptr; }
    Intf<IPropertyTypeList> GetAvailableSamplePropertyTypes() override {
        return Table->GetDefaultSamplePropertyTypes();
    }
    Intf<ISampleInfo> FindSampleInfo(const std::string& text) override { return Table->GetByPosAsStr(text); }
    Intf<IEMIntegerSet> GetSelectedChannels() override { return Selected; }
    void BeginUpdate() override { Rtl::As<IEMRoot>(Table)->BeginUpdate(); }
    void EndUpdate() override { Rtl::As<IEMRoot>(Table)->EndUpdate(); }
    Intf<IBaseRunProtocol> GetProtocol() override {
        return Intf<IBaseRunProtocol>(static_cast<IBaseRunProtocol*>(this));
    }
    Intf<IBaseRunProgramList> GetPrograms() override {
        return Intf<IBaseRunProgramList>(static_cast<IBaseRunProgramList*>(this));
    }
    std::int32_t GetCount() override { return 1; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return Container; }
};

// The channels the user has selected.
class TSelectedChannels : public Rtl::TInterfacedObject, public IEMIntegerSet {
    TN_CLASS(TSelectedChannels, Rtl::TInterfacedObject, IEMIntegerSet)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::vector<std::int32_t> Items;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
    std::int32_t GetItems(std::int32_t i) override { return Items.at(static_cast<std::size_t>(i)); }
};

// A table of that many samples for the experiment data (six active channels).
inline Intf<ISampleInfoList> MakeTable(IEMExpModelService* service, IExperimentDataSource* data,
                                       std::int32_t count) {
    Intf<ISampleInfoList> table =
        Rtl::As<ISampleInfoList>(service->CreateObject("SampleInfoList", nullptr, ""));
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    table->SetDefaultSamplePropertyTypes(schema->GetSampleProperties().get());
    table->SetDefaultChannelPropertyTypes(schema->GetSampleChannelProperties().get());
    table->SetActiveChannelCount(6);
    table->SetSampleCount(count);
    Rtl::As<IExpDataAware>(table)->SetExpData(data);
    return table;
}

} // namespace SampleTableSupport
