// A stand-in for the native melt-peak minimiser, loaded by name from a folder of its own: it answers with an
// empty parameter vector, shorter than any start vector, so that the single fit fails after a call that itself
// succeeded. Built only for the Tm-editing tests.

#include "platform/mx/mx.h"

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
    if (nlhs != 7 || nrhs != 8) mexErrMsgTxt("ShortAnswerMinimiser: 7 outputs and 8 inputs expected.");
    const mwSize points = mxGetNumberOfElements(prhs[2]);
    plhs[0] = mxCreateDoubleMatrix(1, 0, mxREAL);
    for (int i = 1; i < 4; ++i) plhs[i] = mxCreateDoubleScalar(0);
    plhs[4] = mxCreateDoubleMatrix(1, points, mxREAL);
    plhs[5] = mxCreateDoubleMatrix(1, points, mxREAL);
    plhs[6] = mxCreateDoubleScalar(0);
}
