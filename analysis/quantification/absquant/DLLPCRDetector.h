#pragma once
// The binding of the amplification-detector library "AmpDetector13": loaded by name, its start entry run and its
// entry mlfPCRDetector_Interface bound. One binding per process (AbsQuantLibraryBinding.h).

#include "analysis/quantification/absquant/AbsQuantLibraryBinding.h"
#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

namespace AbsQuantModel {

class TPCRDetectorDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TPCRDetectorDLL, BaseModel::TKoralDynamicDLL)
public:
    // Call = mlfPCRDetector_Interface(&CallScore, &Early, &Certainty, &SampleFlag, &ErrMsg, Cycle, Fluor,
    // MachineType, Bias, MaxPossibleSamples, HighConfidence, DebugFileName): inputs borrowed, outputs the caller's.
    mxArray* PCRDetector(mxArray** callScore, mxArray** early, mxArray** certainty, mxArray** sampleFlag,
                         mxArray** errMsg, mxArray* cycle, mxArray* fluor, mxArray* machineType, mxArray* bias,
                         mxArray* maxPossibleSamples, mxArray* highConfidence, mxArray* debugFileName);

    static TLibraryBinding<TPCRDetectorDLL>& Library();
    static TPCRDetectorDLL& Binding() { return Library().Get(); }

protected:
    std::string GetFileName() override { return Library().FileName(); }
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace AbsQuantModel
