// Single linkage and its cut into at most N clusters, as the libraries that carry the melt-analysis routines answer
// them by name: the curve clustering relies on them, so they are the library's own over the run time's, in the
// calling forms the clustering uses; the forms not built are refused by name.

#include "algorithms/scancore1/scanning/ScanCoreHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <cctype>
#include <string>

namespace ScanCore::Toolbox {

namespace {

std::string LowerTextOf(mxArray* a) {
    char* t = a && mxIsChar(a) ? mxArrayToString(a) : nullptr;
    std::string s = t ? t : "";
    mxFree(t);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only the single method is built: the others would give other trees, not an approximation of them.
void LinkageBody(int, mxArray** out, mxArray* const* in) {
    mxArray* y = Input(Linkage, in, 0);
    if (in[1]) {
        const std::string method = LowerTextOf(in[1]);
        if (method != "single" && method != "si")
            mlfError(("Run-time Error: linkage: the method '" + method +
                      "' is not part of this build of the library; only 'single' is.")
                         .c_str());
    }
    Set(out[0], mlfSingleLinkage(y));
}

// The cut is asked for either as cluster(Z, N) or as cluster(Z, 'maxclust', N); both mean the same cut.
void ClusterBody(int, mxArray** out, mxArray* const* in) {
    mxArray* tree = Input(Cluster, in, 0);
    mxArray* n = Input(Cluster, in, 1);
    if (mxIsChar(n)) {
        const std::string criterion = LowerTextOf(n);
        if (criterion != "maxclust")
            mlfError(("Run-time Error: cluster: the criterion '" + criterion +
                      "' is not part of this build of the library; only 'maxclust' is.")
                         .c_str());
        if (in[3]) mlfError("Run-time Error: cluster: too many inputs for the 'maxclust' criterion.");
        n = Input(Cluster, in, 2);
    } else if (in[2] || in[3]) {
        mlfError("Run-time Error: cluster: a depth or criterion flag is not part of this build of the library; "
                 "only the cut into at most N clusters is.");
    }
    Set(out[0], mlfClusterMaxclust(tree, n));
}

const char* const LinkageIn[] = {"Y", "method"};
const char* const LinkageOut[] = {"Z"};
const char* const ClusterIn[] = {"Z", "cutoff", "depth", "flag"};
const char* const ClusterOut[] = {"T"};

} // namespace

const CalibFrame::TRoutine Linkage{LibraryName, "linkage", 1, 2, 1, LinkageOut, LinkageBody, LinkageIn};
const CalibFrame::TRoutine Cluster{LibraryName, "cluster", 1, 4, 1, ClusterOut, ClusterBody, ClusterIn};

} // namespace ScanCore::Toolbox

using namespace ScanCore::Toolbox;

TN_CALIB_EXPORT mxArray* mlfLinkage(mxArray* y, mxArray* method) {
    mxArray** outs[1] = {nullptr};
    mxArray* ins[2] = {y, method};
    return CalibFrame::ArrayEntry(Linkage, outs, ins);
}
TN_CALIB_EXPORT void mlxLinkage(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    CalibFrame::FevalEntry(Linkage, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfCluster(mxArray* tree, mxArray* a, mxArray* b, mxArray* c) {
    mxArray** outs[1] = {nullptr};
    mxArray* ins[4] = {tree, a, b, c};
    return CalibFrame::ArrayEntry(Cluster, outs, ins);
}
TN_CALIB_EXPORT void mlxCluster(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    CalibFrame::FevalEntry(Cluster, nlhs, plhs, nrhs, prhs);
}
