#pragma once
// The acquisition provider: reads a run's acquisitions from one store and, with a colour compensation attached,
// hands out its compensated fluorescence in place of the store's own. It holds counted references to both and
// no lock of its own; StartReading/StopReading bracket a series of reads with the store's read lock.

#include "model/samples/impAcquisitionStore.h"

namespace BaseModel {

struct IAcquisitionProviderTestAccess : Rtl::IInterface {
    TN_INTERFACE(IAcquisitionProviderTestAccess, "{5E2A9C41-7B3D-4F60-8A19-C2D4E6F80A11}");
    virtual Rtl::Intf<IAcquisitionStore> GetStore() = 0;
};

class TAcquisitionProvider : public Rtl::TInterfacedObject,
                             public IAcquisitionProviderTestAccess,
                             public IAcquisitionProvider {
    TN_CLASS(TAcquisitionProvider, Rtl::TInterfacedObject, IAcquisitionProviderTestAccess, IAcquisitionProvider)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::Intf<IColorCompensation> GetCC() override { return FCC; }
    std::uint32_t GetLastAcqTime() override;
    std::vector<std::int32_t> CalcAcqPrograms() override;
    void CreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                TAcqTimeCube& time) override;
    void GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& cycles,
                        TSampleNoArray& sampleNos) override;
    void GetFluorCycles(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& cycles,
                        TSampleNoArray& sampleNos) override;
    void GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& temp,
                      TSampleNoArray& sampleNos) override;
    void GetFluorTemp(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& temp,
                      TSampleNoArray& sampleNos) override;
    void SetAcquisitionStore(IBaseAcquisitionStore* store) override { FStore = store; }
    void SetCC(IColorCompensation* cc) override { FCC = cc; }
    void StartReading() override;
    void StopReading() override;
    Rtl::Intf<IAcquisitionStore> GetStore() override;

    // The rows of the compensated cube for the store's output rows (sample positions): 1088 when the
    // compensation has none while the store has rows, 1089 for a position, acquisition or channel it lacks.
    static TFloatCube GetSampleNosFluor(const TFloatCube& compensated, const TSampleNoArray& sampleNos);

private:
    // 1087 naming the operation when no store is held.
    void CheckAcquisitionStore(const std::string& operationName);

    Rtl::Intf<IBaseAcquisitionStore> FStore;
    Rtl::Intf<IColorCompensation> FCC;
};

} // namespace BaseModel
