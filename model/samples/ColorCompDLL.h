#pragma once
// The colour-compensation libraries this package binds: one wrapper class per library, each adding its mlf
// entry and one method that forwards to it (references to outputs 2..N first, then the inputs; the answer is
// output 1). The colour-correction coefficient conversion is a routine that binds its library on first call.

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

namespace BaseModel {

class TApplyCCValidateDLL : public TKoralDynamicDLL {
    TN_CLASS(TApplyCCValidateDLL, TKoralDynamicDLL)
public:
    mxArray* ApplyCCValidate(mxArray** o2, mxArray** o3, mxArray** o4, mxArray** o5, mxArray** o6, mxArray* i1,
                             mxArray* i2, mxArray* i3, mxArray* i4, mxArray* i5, mxArray* i6, mxArray* i7);

protected:
    std::string GetFileName() override { return "CCApplyCheck1"; }
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

class TApplyColorCompObjectDLL : public TKoralDynamicDLL {
    TN_CLASS(TApplyColorCompObjectDLL, TKoralDynamicDLL)
public:
    mxArray* ApplyColorCompObject(mxArray** o2, mxArray* i1, mxArray* i2, mxArray* i3, mxArray* i4, mxArray* i5,
                                  mxArray* i6, mxArray* i7, mxArray* i8, mxArray* i9);

protected:
    std::string GetFileName() override { return "CCApplyObject1"; }
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

class TMakeCCValidateDLL : public TMatLabDynamicDLL {
    TN_CLASS(TMakeCCValidateDLL, TMatLabDynamicDLL)
public:
    mxArray* MakeCCValidate(mxArray** o2, mxArray** o3, mxArray** o4, mxArray** o5, mxArray** o6, mxArray* i1,
                            mxArray* i2, mxArray* i3, mxArray* i4);

protected:
    std::string GetFileName() override { return "CCMakeCheck1"; }
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*,
                                mxArray*);
    TEntry FEntry = nullptr;
};

class TMakeColorCompObjectDLL : public TMatLabDynamicDLL {
    TN_CLASS(TMakeColorCompObjectDLL, TMatLabDynamicDLL)
public:
    mxArray* MakeColorCompObject(mxArray** o2, mxArray** o3, mxArray** o4, mxArray** o5, mxArray* i1, mxArray* i2,
                                 mxArray* i3, mxArray* i4, mxArray* i5, mxArray* i6);

protected:
    std::string GetFileName() override { return "CCMakeObject1"; }
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

namespace ColorCompDLL {
// Binds "ColorCorrect13" on the first call (kept for the life of the process) and forwards to its entry.
mxArray* mlfConvertCoefCCC(mxArray** output2, mxArray** output3, mxArray* input1, mxArray* input2);
} // namespace ColorCompDLL

} // namespace BaseModel
