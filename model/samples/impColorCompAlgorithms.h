/*
 * Keeps the inputs and the outputs of the last run side by side as plain fields in each algorithm
 * object. Setters just store a value, DoCalculate reads the inputs and writes the outputs, and
 * getters return what is stored. A caller therefore sets the inputs, runs the calculation, looks
 * at the error state and then reads the outputs; a later setter does not change them until the
 * next run. The check and object classes of a pair share one input struct, and both check classes
 * share one findings struct.
 */
#pragma once
// The five colour-compensation algorithm classes. Each converts its inputs through the matrix bridge, calls its
// library's entry under the bridge's lock (one exchange, TMatLabCall) and converts the outputs back; a library
// wrapper per class is made on first use and kept until the package unloads.

#include "model/samples/intColorCompAlgorithms.h"

namespace BaseModel {

// The operations of the class's second IEMAlgorithm copy (its own interface extends IEMAlgorithm) are
// TEMAlgorithm's.
#define TN_EMALGORITHM_FORWARDS                                                                                    \
public:                                                                                                            \
    Rtl::TObject* GetObject() override { return TEMAlgorithm::GetObject(); }                                      \
    Rtl::TObject* GetAsObject() override { return TEMAlgorithm::GetAsObject(); }                                  \
    void Assign(Rtl::TPersistent* source) override { TEMAlgorithm::Assign(source); }                               \
    void AssignTo(Rtl::TPersistent* dest) override { TEMAlgorithm::AssignTo(dest); }                               \
    void AssignIntf(BaseRuntime::IIntfPersistent* source) override { TEMAlgorithm::AssignIntf(source); }           \
    void AssignIntfTo(Rtl::TPersistent* dest) override { TEMAlgorithm::AssignIntfTo(dest); }                       \
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool copy) override { return TEMAlgorithm::Clone(copy); }        \
    bool Equals(BaseRuntime::IIntfPersistent* other) override { return TEMAlgorithm::Equals(other); }              \
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override { return TEMAlgorithm::EquivalentTo(other); }  \
    bool SameInstance(Rtl::TObject* obj) override { return TEMAlgorithm::SameInstance(obj); }                      \
    bool SameInstance(BaseRuntime::IIntfPersistent* other) override { return TEMAlgorithm::SameInstance(other); }  \
    bool Calculate() override { return TEMAlgorithm::Calculate(); }                                                \
    void ClearErrorMessage() override { TEMAlgorithm::ClearErrorMessage(); }                                       \
    bool CompareOutputData(IEMAlgorithm* other) override { return TEMAlgorithm::CompareOutputData(other); }        \
    std::string GetErrorMessage() override { return TEMAlgorithm::GetErrorMessage(); }                             \
    bool GetHasErrors() override { return TEMAlgorithm::GetHasErrors(); }                                          \
    std::string GetVersion() override { return TEMAlgorithm::GetVersion(); }                                       \
    std::string GetUserMessage() override { return TEMAlgorithm::GetUserMessage(); }                               \
    void LoadFromFile(const std::string& fileName) override { TEMAlgorithm::LoadFromFile(fileName); }              \
    void SaveToFile(const std::string& fileName) override { TEMAlgorithm::SaveToFile(fileName); }

// Cubes cross the library boundary as [acquisition][sample][channel]; the stores give [sample][acquisition]
// [channel]. The swap keeps the third index: result[i][j][k] = source[j][i][k]; its outer length is that of
// source[0] (0 for an empty source), its middle length that of source, its inner length that of source[0][0].
BaseRuntime::TtcFloatCube SwapCube(const BaseRuntime::TtcFloatCube& source);
// Overload for cubes as the store holds them. It accepts rows of unequal length, filling short
// ones with zeros up to the size given by the first sample.
BaseRuntime::TtcFloatCube SwapCube(const TFloatCube& source);
// The opposite direction: takes a cube in library order and returns one in store order, with the
// same index rule and the same filling of short rows.
TFloatCube SwapToStoreCube(const BaseRuntime::TtcFloatCube& source);

// The validation findings every check library returns.
struct TCCValidation {
    // ErrIdx and WarnIdx count from 0 here: ReadValidation has already taken 1 off the library's
    // numbers, so a reader must not do it again. Codes are the library's own values.
    BaseRuntime::TtcIntegerArray ErrIdx, ErrCodes, WarnIdx, WarnCodes;
    BaseRuntime::TtcStringArray ErrMsgs, WarnMsgs;
};

// The experiment side and the data-set side the apply algorithms share.
struct TCCApplyInputs {
    // DoCalculate sends these cubes on without swapping them, so the setters must be given library
    // order, [acquisition][sample][channel]. A cube taken straight from a store has to go through
    // SwapCube first.
    BaseRuntime::TtcFloatCube ExpTemps, ExpFluors, CCTemps, CCFluors;
    BaseRuntime::TtcStringArray ExpDyeName, CCDyeName;
    // One flag per channel; it is sent as a column, while the dye names go as string arrays.
    BaseRuntime::TtcBooleanArray DoCompensate;
};

// The calibration side the make algorithms share.
struct TCCMakeInputs {
    // In library order as well, since the make algorithms do no swap either.
    BaseRuntime::TtcFloatCube Temps, Fluors;
    BaseRuntime::TtcIntegerArray DominantDye;
    BaseRuntime::TtcStringArray DyeName;
};

// Checks whether a data set can be applied to an experiment and keeps the errors and warnings
// found. The findings are ordinary outputs: finding errors in the data does not by itself set this
// object's error message, so callers must look at the arrays too.
class TApplyCCValidate : public TEMAlgorithm, public IApplyCCValidate {
    // The interface brings its own IEMAlgorithm base, and overrides in TEMAlgorithm do not reach
    // that sibling copy, so the forwards below are needed in every class of this shape. Their
    // qualified calls matter: a plain Calculate() inside the forward would call itself without
    // end.
    TN_CLASS(TApplyCCValidate, TEMAlgorithm, IApplyCCValidate)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    // Getters hand out the findings of the last run; before the first one they are empty.
    BaseRuntime::TtcIntegerArray GetErrIdx() override { return Out.ErrIdx; }
    BaseRuntime::TtcIntegerArray GetErrCodes() override { return Out.ErrCodes; }
    BaseRuntime::TtcStringArray GetErrMsgs() override { return Out.ErrMsgs; }
    BaseRuntime::TtcIntegerArray GetWarnIdx() override { return Out.WarnIdx; }
    BaseRuntime::TtcIntegerArray GetWarnCodes() override { return Out.WarnCodes; }
    BaseRuntime::TtcStringArray GetWarnMsgs() override { return Out.WarnMsgs; }
    // Setters neither check the value nor start a run, and they may be called in any order.
    // Matching sizes between the arrays are not tested here.
    void SetExpTemps(const BaseRuntime::TtcFloatCube& v) override { In.ExpTemps = v; }
    void SetExpFluors(const BaseRuntime::TtcFloatCube& v) override { In.ExpFluors = v; }
    void SetExpDyeName(const BaseRuntime::TtcStringArray& v) override { In.ExpDyeName = v; }
    void SetCCTemps(const BaseRuntime::TtcFloatCube& v) override { In.CCTemps = v; }
    void SetCCFluors(const BaseRuntime::TtcFloatCube& v) override { In.CCFluors = v; }
    void SetCCDyeName(const BaseRuntime::TtcStringArray& v) override { In.CCDyeName = v; }
    void SetDoCompensate(const BaseRuntime::TtcBooleanArray& v) override { In.DoCompensate = v; }

protected:
    void DoCalculate() override;
    // Answers with the file version of the library, loading it if need be.
    std::string DoGetVersion() override;

private:
    TCCApplyInputs In;
    // Overwritten as a whole by ReadValidation, so findings of two runs do not add up.
    TCCValidation Out;
};

// Applies a data set to an experiment and yields the compensated fluorescence. It takes the inputs
// of TApplyCCValidate, so the same values can be given to the check first and then to this class.
class TApplyColorCompObject : public TEMAlgorithm, public IApplyColorCompObject {
    TN_CLASS(TApplyColorCompObject, TEMAlgorithm, IApplyColorCompObject)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    // Holds the result of the last run without an error text. After a failed run the earlier cube
    // is still here, so the error state has to be looked at before this value is used.
    BaseRuntime::TtcFloatCube GetCCExpFluors() override { return CCExpFluors; }
    void SetExpTemps(const BaseRuntime::TtcFloatCube& v) override { In.ExpTemps = v; }
    void SetExpFluors(const BaseRuntime::TtcFloatCube& v) override { In.ExpFluors = v; }
    void SetExpDyeName(const BaseRuntime::TtcStringArray& v) override { In.ExpDyeName = v; }
    void SetCCTemps(const BaseRuntime::TtcFloatCube& v) override { In.CCTemps = v; }
    void SetCCFluors(const BaseRuntime::TtcFloatCube& v) override { In.CCFluors = v; }
    void SetCCDyeName(const BaseRuntime::TtcStringArray& v) override { In.CCDyeName = v; }
    void SetDoCompensate(const BaseRuntime::TtcBooleanArray& v) override { In.DoCompensate = v; }
    void SetMaxPossibleSamples(std::int32_t v) override { MaxPossibleSamples = v; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    BaseRuntime::TtcFloatCube CCExpFluors;
    TCCApplyInputs In;
    // Sent to the library with every run; if the setter was not called, 0 is what it receives.
    std::int32_t MaxPossibleSamples = 0;
};

// Checks calibration input before a data set is made from it. Inputs match those of
// TMakeColorCompObject, and the findings have the same form as those of TApplyCCValidate.
class TMakeCCValidate : public TEMAlgorithm, public IMakeCCValidate {
    TN_CLASS(TMakeCCValidate, TEMAlgorithm, IMakeCCValidate)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    // Counts from 0, like the indices of the apply check.
    BaseRuntime::TtcIntegerArray GetErrIdx() override { return Out.ErrIdx; }
    BaseRuntime::TtcIntegerArray GetErrCodes() override { return Out.ErrCodes; }
    BaseRuntime::TtcStringArray GetErrMsgs() override { return Out.ErrMsgs; }
    BaseRuntime::TtcIntegerArray GetWarnIdx() override { return Out.WarnIdx; }
    BaseRuntime::TtcIntegerArray GetWarnCodes() override { return Out.WarnCodes; }
    BaseRuntime::TtcStringArray GetWarnMsgs() override { return Out.WarnMsgs; }
    void SetTemps(const BaseRuntime::TtcFloatCube& v) override { In.Temps = v; }
    void SetFluors(const BaseRuntime::TtcFloatCube& v) override { In.Fluors = v; }
    void SetDominantDye(const BaseRuntime::TtcIntegerArray& v) override { In.DominantDye = v; }
    void SetDyeName(const BaseRuntime::TtcStringArray& v) override { In.DyeName = v; }

protected:
    void DoCalculate() override;

private:
    TCCMakeInputs In;
    TCCValidation Out;
};

// Makes a data set from calibration input: temperatures, fluorescence, a flag array and dye names.
// These have the types that the CC setters and SetDoCompensate of the apply classes accept.
class TMakeColorCompObject : public TEMAlgorithm, public IMakeColorCompObject {
    TN_CLASS(TMakeColorCompObject, TEMAlgorithm, IMakeColorCompObject)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcFloatCube GetCCTemps() override { return CCTemps; }
    BaseRuntime::TtcFloatCube GetCCFluors() override { return CCFluors; }
    BaseRuntime::TtcBooleanArray GetCanCompensate() override { return CanCompensate; }
    BaseRuntime::TtcStringArray GetCCDyeName() override { return CCDyeName; }
    void SetTemps(const BaseRuntime::TtcFloatCube& v) override { In.Temps = v; }
    void SetFluors(const BaseRuntime::TtcFloatCube& v) override { In.Fluors = v; }
    void SetDominantDye(const BaseRuntime::TtcIntegerArray& v) override { In.DominantDye = v; }
    void SetDyeName(const BaseRuntime::TtcStringArray& v) override { In.DyeName = v; }
    void SetMaxPossibleSamples(std::int32_t v) override { MaxPossibleSamples = v; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    // The four outputs are replaced together after a run without an error text, so they belong to
    // the same run.
    BaseRuntime::TtcFloatCube CCTemps, CCFluors;
    BaseRuntime::TtcBooleanArray CanCompensate;
    BaseRuntime::TtcStringArray CCDyeName;
    TCCMakeInputs In;
    // Stays 0 until set, and is passed on as it stands.
    std::int32_t MaxPossibleSamples = 0;
};

// Turns a coefficient matrix and gains into a fluorescence cube and a temperature matrix. It needs
// no wrapper object, since its library entry is a free function.
class TCoefToCCData : public TEMAlgorithm, public ICoefToCCData {
    TN_CLASS(TCoefToCCData, TEMAlgorithm, ICoefToCCData)
    TN_FORWARD_IINTERFACE(TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    // Empty after a failed run as well as before the first one, in contrast to the object
    // algorithms above.
    BaseRuntime::TtcFloatCube GetCCFluor() override { return CCFluor; }
    BaseRuntime::TtcFloatMatrix GetCCTemp() override { return CCTemp; }
    void SetCoeffs(const BaseRuntime::TtcFloatMatrix& v) override { Coeffs = v; }
    void SetGains(const BaseRuntime::TtcDoubleArray& v) override { Gains = v; }

protected:
    void DoCalculate() override;

private:
    BaseRuntime::TtcFloatCube CCFluor;
    // CCTemp is an output and Coeffs an input, though they share a declaration; a failed run
    // clears CCTemp and leaves Coeffs alone.
    BaseRuntime::TtcFloatMatrix CCTemp, Coeffs;
    BaseRuntime::TtcDoubleArray Gains;
};

} // namespace BaseModel
