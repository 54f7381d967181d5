#include "analysis/relquant/model/impRelQuantArticles.h"

#include "analysis/relquant/model/impRelQuantSampleInfo.h"

using namespace AnalysisModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace RelQuantModel {

void TRelQuantInvalidPairingsArticle::SetOkayToDelete(bool value) {
    // A subscriber that handled the article has given its answer; later subscribers may not change it.
    if (FHandled)
        throw EBaseAnalysis("Article is already handled. Cannot change OkayToDelete.", 7176, NelkoES_Warning);
    FOkayToDelete = value;
}

Intf<INegativeSampleInfoList> TRelQuantNegativeFailureArticle::GetSampleInfo() {
    if (!FSampleInfo)
        FSampleInfo = Intf<INegativeSampleInfoList>(static_cast<INegativeSampleInfoList*>(Rtl::New<TNegativeSampleInfoList>()));
    return FSampleInfo;
}

} // namespace RelQuantModel
