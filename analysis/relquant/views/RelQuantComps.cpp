/*
 * Turns relative quantification results into table cells: a result and a column index go in, a
 * formatted Variant comes out. The column names are appended after those of the base class, and
 * the index counts from the first appended name, so the name vector and the enum have to change
 * together. A row that is no such result yields null cells, while a result without an analysis
 * still yields its own values. The standard curve source adds one constant column to its base, and
 * static registrars make both classes known when the program or package loads.
 */
#include "analysis/relquant/views/RelQuantComps.h"

#include "model/uZDutils.h"

namespace RelQuantViews {

using namespace RelQuantModel;
using BaseModel::uZDutils::ztFormatFloat;
using Rtl::Intf;
using Rtl::Variant;

// The position in this vector is the index DoGetPropertyValue receives: "Status" stands at 8 and
// is answered by rcStatus, also 8. The report registers the same vector as the field list of the
// results.
const std::vector<std::string> ResultColumns = {
    "ConcRatioDisplay",  "NormRatioDisp",   "ConcRatioErrDisplay",   "NormRatioErrDisp",  "TargetCPDisplay",
    "TargetCPErrDisplay", "ReferenceCPDisplay", "ReferenceCPErrDisplay", "Status",        "ShowTargRefRatio",
    "ShowNormRatio",     "ShowRatioErrors", "ShowCpMedianMean",      "ShowCpErrors",      "CorrMultiFactor",
    "StatMethod",        "StatusCodes",     "StatusStr"};

namespace {
// Numbered from 0 without gaps in the order of ResultColumns; a value inserted in only one of the
// two shifts the columns after it.
enum TResultColumn {
    rcConcRatio, rcNormRatio, rcConcRatioErr, rcNormRatioErr, rcTargetCp, rcTargetCpErr, rcReferenceCp,
    rcReferenceCpErr, rcStatus, rcShowTargRefRatio, rcShowNormRatio, rcShowRatioErrors, rcShowCpMedianMean,
    rcShowCpErrors, rcCorrMultiFactor, rcStatMethod, rcStatusCodes, rcStatusStr
};
} // namespace

// A value other than 1, even an unknown one, reads as "Mean". The settings table of the report
// therefore checks for 0 or 1 before it calls this.
std::string StatMethodText(std::int32_t method) { return method == 1 ? "Median" : "Mean"; }

void TRelQuantResultsObjectSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    BaseViews::TEMListObjectSourceExt::DoGetAdditionalProperties(names);
    names.insert(names.end(), ResultColumns.begin(), ResultColumns.end());
}

Variant TRelQuantResultsObjectSource::DoGetPropertyValue(BaseStore::IEMRoot* item, int index) {
    Intf<IRelQuantResult> r = item ? Rtl::Supports<IRelQuantResult>(Intf<BaseStore::IEMRoot>(item)) : nullptr;
    if (!r) return Variant::Null();
    Intf<IRelQuantAnalysis> analysis = r->GetAnalysis();
    // Without an analysis the Show columns are False rather than null, so a template that tests
    // them gets a Boolean.
    auto shows = [&](TRQDisplayOptions option) { return Variant(analysis && analysis->GetDisplayOptions().Contains(option)); };
    switch (index) {
    case rcConcRatio: return Variant(r->ConcentrationRatioAsString(true));
    case rcNormRatio: return Variant(r->NormalizedRatioAsString(true));
    case rcConcRatioErr: return Variant(r->ConcentrationRatioSTDAsString(true));
    case rcNormRatioErr: return Variant(r->NormalizedRatioSTDAsString(true));
    case rcTargetCp: return Variant(ztFormatFloat(r->GetTargetCp(), BaseModel::zdfDefault));
    case rcTargetCpErr: return Variant(ztFormatFloat(r->GetTargetCpSTD(), BaseModel::zdfDefault));
    case rcReferenceCp: return Variant(ztFormatFloat(r->GetReferenceCp(), BaseModel::zdfDefault));
    case rcReferenceCpErr: return Variant(ztFormatFloat(r->GetReferenceCpSTD(), BaseModel::zdfDefault));
    case rcStatus: return Variant(r->GetStatus());
    case rcShowTargRefRatio: return shows(doConcRatio);
    case rcShowNormRatio: return shows(doNormRatio);
    case rcShowRatioErrors: return shows(doRatioSTD);
    case rcShowCpMedianMean: return shows(doMedianCP);
    case rcShowCpErrors: return shows(doMedianCpSTD);
    // Both factors share one cell, correction first: factors of 1 and 2 appear as the two
    // formatted numbers with a slash between them.
    case rcCorrMultiFactor:
        return Variant(ztFormatFloat(r->GetCorrectionFactor(), BaseModel::zdfRelQuantFactor) + "/" +
                       ztFormatFloat(r->GetMultiplicationFactor(), BaseModel::zdfRelQuantFactor));
    case rcStatMethod: return Variant(StatMethodText(analysis ? static_cast<std::int32_t>(analysis->GetStatMethod()) : 0));
    case rcStatusCodes: return Variant(r->GetStatusCodes());
    // This is the status of the whole list, so it repeats in every row, unlike rcStatus, which
    // belongs to the single result.
    case rcStatusStr: {
        Intf<AnalysisModel::IResultList> list = Rtl::Supports<AnalysisModel::IResultList>(GetEMList());
        return Variant(list ? list->GetStatus() : std::string());
    }
    default: return Variant::Null();
    }
}

std::string TRelQuantResultsObjectSource::GetHintByPropertyName(int row, const std::string& propertyName) {
    // The comparison is exact, so a name in other letter case gets no hint.
    if (propertyName != ResultColumns[rcStatus]) return {};
    return GetValueByName(row, propertyName).AsString();
}

// ---- Standard-curve points

TRelQuantStdCurveObjectSource::TRelQuantStdCurveObjectSource(Rtl::TComponent* owner)
    : QuantViews::TQuantStdCurveObjectSource(owner) {
    // The base constructor has run by now, so the copy can hold its names; appending to it keeps
    // their positions and puts the new one last.
    std::vector<std::string> names(PropertyNames());
    names.push_back("Included");
    SetPropertyNames(names);
}

Variant TRelQuantStdCurveObjectSource::DoGetValue(int row, const std::string& property) {
    // Answered before the base class is asked and without looking at the row, because the base has
    // no value for this name.
    if (property == "Included") return Variant(true);
    return QuantViews::TQuantStdCurveObjectSource::DoGetValue(row, property);
}

namespace {
const Rtl::TClassRegistrar RegisterComps[] = {
    Rtl::TClassRegistrar(TRelQuantResultsObjectSource::StaticClass()),
    Rtl::TClassRegistrar(TRelQuantStdCurveObjectSource::StaticClass()),
};
} // namespace

} // namespace RelQuantViews
