/*
 * Declares the typed faces of the algorithms that check and build a compensation data set and that
 * check and apply one. The temperatures, fluorescence and dye names read from IMakeColorCompObject
 * have the types that the CC setters of the two apply interfaces take. Each validator takes the
 * same inputs as its working partner except the maximum sample count, so one set of arrays can
 * feed both.
 */
#pragma once
// The colour-compensation algorithm objects: made by alias (CreateAlgorithm), given their inputs through typed
// setters, calculated, and read. Cubes are indexed [acquisition][sample][channel], the libraries' orientation.
// Validation findings are data (indices zero-based in the order of the samples passed in); a negative code
// forbids the result. The data-set makers' in-band error text becomes the algorithm's error message.

#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

namespace BaseModel {

struct IApplyCCValidate : IEMAlgorithm {
    TN_INTERFACE(IApplyCCValidate, "{0D9B7E21-4C3A-4E58-9F61-2A7B8C9D0E01}");
    // Index, code and message lists are read together, one entry per finding. The index counts the
    // samples passed in, not run positions: if positions 4, 7 and 9 were passed, index 1 means
    // position 7.
    virtual BaseRuntime::TtcIntegerArray GetErrIdx() = 0;
    virtual BaseRuntime::TtcIntegerArray GetErrCodes() = 0;
    virtual BaseRuntime::TtcStringArray GetErrMsgs() = 0;
    virtual BaseRuntime::TtcIntegerArray GetWarnIdx() = 0;
    virtual BaseRuntime::TtcIntegerArray GetWarnCodes() = 0;
    virtual BaseRuntime::TtcStringArray GetWarnMsgs() = 0;
    virtual void SetExpTemps(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetExpFluors(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetExpDyeName(const BaseRuntime::TtcStringArray& value) = 0;
    virtual void SetCCTemps(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetCCFluors(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetCCDyeName(const BaseRuntime::TtcStringArray& value) = 0;
    virtual void SetDoCompensate(const BaseRuntime::TtcBooleanArray& value) = 0;
};

struct IApplyColorCompObject : IEMAlgorithm {
    TN_INTERFACE(IApplyColorCompObject, "{0D9B7E21-4C3A-4E58-9F61-2A7B8C9D0E02}");
    // The sample is the second index here but the first in ICompensateOutput, so a caller must
    // swap the first two axes and map each passed sample to its row in the run.
    virtual BaseRuntime::TtcFloatCube GetCCExpFluors() = 0;
    virtual void SetExpTemps(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetExpFluors(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetExpDyeName(const BaseRuntime::TtcStringArray& value) = 0;
    virtual void SetCCTemps(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetCCFluors(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetCCDyeName(const BaseRuntime::TtcStringArray& value) = 0;
    virtual void SetDoCompensate(const BaseRuntime::TtcBooleanArray& value) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
};

struct IMakeCCValidate : IEMAlgorithm {
    TN_INTERFACE(IMakeCCValidate, "{0D9B7E21-4C3A-4E58-9F61-2A7B8C9D0E03}");
    virtual BaseRuntime::TtcIntegerArray GetErrIdx() = 0;
    virtual BaseRuntime::TtcIntegerArray GetErrCodes() = 0;
    virtual BaseRuntime::TtcStringArray GetErrMsgs() = 0;
    virtual BaseRuntime::TtcIntegerArray GetWarnIdx() = 0;
    virtual BaseRuntime::TtcIntegerArray GetWarnCodes() = 0;
    virtual BaseRuntime::TtcStringArray GetWarnMsgs() = 0;
    virtual void SetTemps(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetFluors(const BaseRuntime::TtcFloatCube& value) = 0;
    // ICCSmoothInput numbers dominant channels from 1 and keeps 0 for water, so 2 means the second
    // active channel; this differs from the zero-based finding indices.
    virtual void SetDominantDye(const BaseRuntime::TtcIntegerArray& value) = 0;
    virtual void SetDyeName(const BaseRuntime::TtcStringArray& value) = 0;
};

struct IMakeColorCompObject : IEMAlgorithm {
    TN_INTERFACE(IMakeColorCompObject, "{0D9B7E21-4C3A-4E58-9F61-2A7B8C9D0E04}");
    // Temperatures and fluorescence share one type, and ISmoothedDataResults::SetData takes
    // fluorescence first, so exchanging the two compiles without complaint.
    virtual BaseRuntime::TtcFloatCube GetCCTemps() = 0;
    virtual BaseRuntime::TtcFloatCube GetCCFluors() = 0;
    virtual BaseRuntime::TtcBooleanArray GetCanCompensate() = 0;
    virtual BaseRuntime::TtcStringArray GetCCDyeName() = 0;
    virtual void SetTemps(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetFluors(const BaseRuntime::TtcFloatCube& value) = 0;
    virtual void SetDominantDye(const BaseRuntime::TtcIntegerArray& value) = 0;
    virtual void SetDyeName(const BaseRuntime::TtcStringArray& value) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
};

struct ICoefToCCData : IEMAlgorithm {
    TN_INTERFACE(ICoefToCCData, "{0D9B7E21-4C3A-4E58-9F61-2A7B8C9D0E05}");
    virtual BaseRuntime::TtcFloatCube GetCCFluor() = 0;
    // A matrix, whereas SetCCTemps takes a cube: this result cannot be passed on to the apply
    // interfaces as it is.
    virtual BaseRuntime::TtcFloatMatrix GetCCTemp() = 0;
    virtual void SetCoeffs(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetGains(const BaseRuntime::TtcDoubleArray& value) = 0;
};

} // namespace BaseModel
