/*
 * Extends the melt analysis with Tm peak results per sample, manual Tm editing, a filter by peak
 * count and socket texts. Most setters change a field and then announce its property name; the
 * filter controller in turn rebuilds its items when "MaxPeaks" is announced. A manual edit runs
 * from TmsChanged through a calculator, and its output is assigned to the samples found by
 * position. DoCalculate throws such edits away before the base computes anew. Samples store their
 * per-peak arrays unfiltered and leave out shoulders when the arrays are read, so a change of the
 * filter method needs no recalculation.
 */
#include "analysis/melting/tmcall/impZDMeltPeakAnalysis.h"

#include "analysis/melting/tmcall/intTMCalculator.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace TmCallModel {

namespace {
// Both the analysis and its samples test this option when loading and saving. With it set, the
// analysis method and the samples' peak results stay out of the stream, so the reading and writing
// sides must test the same value.
constexpr std::uint32_t MeltTemplateOption = 16;
// Indexed by the numeric value of TEMMeltFilterMethod, so the order here must follow the
// enumeration. The names are also written to streams, and LoadFromStream compares against
// "NoShoulders"; renaming that entry would make stored shoulder filters load as mfNone.
const char* const FilterMethodNames[] = {"AbsoluteArea",   "RelativeArea", "AbsoluteHeight",
                                         "RelativeHeight", "NoShoulders",  "NoFilter"};

// A write section of a data guard, left also when an exception passes.
struct TWriteSection {
    explicit TWriteSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TWriteSection() { Sync->StopWriting(); }
    TRTL_MREWSync* Sync;
};

// Goes from an interface to the object behind it, as Assign needs a TPersistent. Null input, an
// object without IVodRoot and one that is no TPersistent all give null. The raw pointer holds no
// reference, so the caller must keep the object alive while using it.
Rtl::TPersistent* PersistentOf(Rtl::IInterface* x) {
    Intf<IVodRoot> root = x ? Rtl::Supports<IVodRoot>(x) : nullptr;
    return root ? dynamic_cast<Rtl::TPersistent*>(root->GetObject()) : nullptr;
}

// A null list, or one without IEMList, counts as empty, which lets the loops below run without a
// null check of their own.
std::int32_t CountOf(AnalysisModel::IAnalysisSampleList* list) {
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return items ? items->GetCount() : 0;
}

// Null stands for a missing list, an index outside 0 to count - 1 and a sample of another kind
// alike, so callers need just one test.
Intf<IMeltPeakAnalysisSample> PeakSampleOf(AnalysisModel::IAnalysisSampleList* list, std::int32_t index) {
    if (!list || index < 0 || index >= CountOf(list)) return nullptr;
    return Rtl::Supports<IMeltPeakAnalysisSample>(list->GetSample(index));
}
} // namespace

// The bound check keeps a value above mfNone from reading past the name table; such a value gives
// an empty string.
std::string FilterMethodName(TEMMeltFilterMethod method) {
    return method <= mfNone ? FilterMethodNames[method] : std::string();
}

// ---- TEMMeltPeakAnalysis

Rtl::HRESULT TEMMeltPeakAnalysis::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    // The list is a separate object, so the reference handed out is the list's own. A later query
    // on the returned pointer is therefore answered by the list and not by this analysis.
    if (iid == AnalysisModel::IAnlsSocketInfoList::IID) {
        Intf<AnalysisModel::IAnlsSocketInfoList> list = GetSocketInfoList();
        return list->QueryInterface(iid, obj);
    }
    return TEMBaseMeltAnalysis::QueryInterface(iid, obj);
}

TEMMeltPeakAnalysis::~TEMMeltPeakAnalysis() {
    // The controller is reference counted and may outlive the analysis when others still hold it,
    // so its link back is cut here.
    if (FFilterController) FFilterController->SetAnalysis(nullptr);
}

void TEMMeltPeakAnalysis::Constructed() {
    TEMBaseMeltAnalysis::Constructed();
    FFilterMethod = mfNoShoulders;
    FDisplayPeakTemp = true;
    FAnalysisMethod = mamAutomatic;
}

// Reports the whole analysis as the modified item. Listeners tell changes apart by the name, so
// these strings are a contract and not mere labels.
void TEMMeltPeakAnalysis::Announce(const std::string& name) { Modified(AsEMRoot(), name, mtUpdate); }

// Gives null when there is no report list; the index goes to the list unchecked.
Intf<IMeltPeakAnalysisSample> TEMMeltPeakAnalysis::GetReportTMSample(std::int32_t index) {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetReportSampleList();
    return list ? Rtl::As<IMeltPeakAnalysisSample>(list->GetSample(index)) : nullptr;
}

Intf<IMeltPeakAnalysisSample> TEMMeltPeakAnalysis::GetTMSample(std::int32_t index) {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    return list ? Rtl::As<IMeltPeakAnalysisSample>(list->GetSample(index)) : nullptr;
}

void TEMMeltPeakAnalysis::SetAnalysisMethod(TMeltAnalysisMethod value) {
    // Setting the present value again ends here, so listeners see an announcement for real changes
    // alone. The other setters follow the same pattern.
    if (FAnalysisMethod == value) return;
    FAnalysisMethod = value;
    Announce("AnalysisMethod");
}

void TEMMeltPeakAnalysis::SetAreaFilter(std::int32_t value) {
    if (FAreaFilter == value) return;
    FAreaFilter = value;
    switch (FFilterMethod.load()) {
    case mfAbsoluteArea: FCalculatedFilter = FMaxAmountSum * value / 100.0; break;
    case mfAbsoluteHeight: FCalculatedFilter = FMaxHeight * value / 100.0; break;
    // The relative methods take the value unscaled: 25 gives a threshold of 25.0.
    case mfRelativeArea:
    case mfRelativeHeight: FCalculatedFilter = value; break;
    default: break; // no threshold of its own: the derived one stays
    }
    Announce("AreaFilter");
}

void TEMMeltPeakAnalysis::SetDisplayPeakArea(bool value) {
    if (FDisplayPeakArea == value) return;
    FDisplayPeakArea = value;
    Announce("DispPkArea");
}

void TEMMeltPeakAnalysis::SetDisplayPeakHeight(bool value) {
    if (FDisplayPeakHeight == value) return;
    FDisplayPeakHeight = value;
    Announce("DispPkHeight");
}

void TEMMeltPeakAnalysis::SetDisplayPeakTemp(bool value) {
    if (FDisplayPeakTemp == value) return;
    FDisplayPeakTemp = value;
    Announce("DispPkTemp");
}

void TEMMeltPeakAnalysis::SetDisplayPeakWidth(bool value) {
    if (FDisplayPeakWidth == value) return;
    FDisplayPeakWidth = value;
    Announce("DispPkWidth");
}

void TEMMeltPeakAnalysis::SetFilterMethod(TEMMeltFilterMethod value) {
    if (FFilterMethod == value) return;
    // The write section inside DoSetFilterMethod has ended when this call returns, so the
    // announcement goes out without that lock being held by this method.
    DoSetFilterMethod(value);
    Announce("FilterMethod");
}

void TEMMeltPeakAnalysis::DoSetFilterMethod(TEMMeltFilterMethod value) {
    // Must be stored before GetShowShoulders is asked, since that answer is derived from this
    // field. Setting mfNoShoulders makes show false; each other method makes it true.
    FFilterMethod = value;
    const bool show = GetShowShoulders();
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    // Each sample keeps its own copy of the flag and uses it when its arrays are read, so all
    // copies are switched within one write section.
    TWriteSection write(GetDataGuard());
    for (std::int32_t i = 0; i < CountOf(list.get()); ++i)
        if (Intf<MeltModel::IMeltAnalysisSample> s = Rtl::Supports<MeltModel::IMeltAnalysisSample>(list->GetSample(i)))
            s->SetShowShoulders(show);
}

// Recomputes the peaks for Tms entered by the user. The calculator gets the analysis's usual
// inputs plus the Tms, the positions and the shoulder setting, and runs before the guard is taken,
// so the write lock is held just while results are stored. An empty position list changes nothing
// and announces nothing.
void TEMMeltPeakAnalysis::TmsChanged(const std::vector<std::int32_t>& positions, const std::vector<double>& tms) {
    if (positions.empty()) return;
    Intf<ICalculator> calculator = CalculatorNamed("TMEditCalc");
    Intf<ICalcInput> input = calculator->CreateInput();
    // The same object seen through its editing interface: SetCalcInputs fills the common part and
    // the calls on editing add the manual part.
    Intf<ITMEditingInput> editing = Rtl::As<ITMEditingInput>(input);
    SetCalcInputs(input.get());
    editing->SetManualTms(tms);
    editing->SetPositions(positions);
    editing->SetUseShoulders(GetShowShoulders());
    Intf<ICalcOutput> output = calculator->Calculate(input.get());
    Intf<ITMEditingOutput> edited = Rtl::As<ITMEditingOutput>(output);
    // A calculation on the analysis's own thread may be writing the samples: the refit goes in under the guard.
    {
        TWriteSection write(GetDataGuard());
        Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
        for (std::int32_t i = 0; i < edited->GetCount(); ++i) {
            Intf<ITMEditingData> data = edited->GetData(i);
            // The peak count can grow here but not shrink: with 3 stored, results of 4 and then 2
            // peaks give 4 and leave it at 4.
            SetCalcPeaksPrim(std::max(GetCalcPeaks(), data->GetTMCount()));
            // Results carry a sample position, not a list index, so it is translated first. A
            // position that is not in the list gives a null target and is skipped.
            const std::int32_t k = list ? list->IndexOfPosition(data->GetPosition()) : -1;
            Rtl::TPersistent* target = k >= 0 ? PersistentOf(list->GetSample(k).get()) : nullptr;
            // Lands in TMeltPeakAnalysisSample::Assign, whose editing branch marks the sample as
            // manually edited and adds the status.
            if (target) target->Assign(PersistentOf(data.get()));
        }
    }
    Announce("TmsUser");
}

Intf<AnalysisModel::IAnalysisFilterController> TEMMeltPeakAnalysis::GetItems(std::int32_t) {
    // Created on first request and then kept, so later calls return the same controller, with its
    // checked items, whatever index is asked for.
    if (!FFilterController) {
        FFilterController = Intf<AnalysisModel::IAnalysisFilterController>(
            static_cast<AnalysisModel::IAnalysisFilterController*>(Rtl::New<TMeltPeakFilterController>()));
        FFilterController->SetAnalysis(this);
    }
    return FFilterController;
}

bool TEMMeltPeakAnalysis::IsValidPolicy(Rtl::IInterface* policy) {
    return policy && Rtl::Supports<IEMMeltPeakAnalysis>(policy);
}

Intf<AnalysisModel::IAnlsSocketInfoList> TEMMeltPeakAnalysis::GetSocketInfoList() {
    // Built once from the sample list of that moment; later calls return this same object.
    if (!FSocketInfoList)
        FSocketInfoList = Intf<AnalysisModel::IAnlsSocketInfoList>(
            static_cast<AnalysisModel::IAnlsSocketInfoList*>(Rtl::New<TMeltPeakInfoList>(GetSampleList().get())));
    return FSocketInfoList;
}

void TEMMeltPeakAnalysis::DoClear(bool notify, bool deep) {
    TEMBaseMeltAnalysis::DoClear(notify, deep);
    FCalculatedFilter = 0;
    // Written straight to the field, so this step neither announces a change nor updates the
    // samples' flags.
    FFilterMethod = mfNone;
}

void TEMMeltPeakAnalysis::DoCalculate() {
    {
        // The recalculation discards every manual edit with its status.
        TWriteSection write(GetDataGuard());
        Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
        // Only edited samples are reset, because ClearManualTms empties the complete status and
        // would otherwise wipe unrelated codes on the other samples. The enclosing block ends the
        // write section before the base calculation starts.
        for (std::int32_t i = 0; i < CountOf(list.get()); ++i)
            if (Intf<IMeltPeakAnalysisSample> s = PeakSampleOf(list.get(), i))
                if (s->GetManualTms()) s->ClearManualTms();
    }
    TEMBaseMeltAnalysis::DoCalculate();
}

void TEMMeltPeakAnalysis::DoCCChanged() {
    TEMBaseMeltAnalysis::DoCCChanged();
    // The sort runs after the base has taken in the change, so it works on the updated data; the
    // two handlers below keep the same order.
    SortData();
}

void TEMMeltPeakAnalysis::DoDenominatorChanged() {
    TEMBaseMeltAnalysis::DoDenominatorChanged();
    SortData();
}

void TEMMeltPeakAnalysis::DoNumeratorChanged() {
    TEMBaseMeltAnalysis::DoNumeratorChanged();
    SortData();
}

void TEMMeltPeakAnalysis::GetMacroReportCompatibility(bool& compatible, std::string& message) {
    compatible = FAnalysisMethod == mamManual;
    message = compatible ? "* Edit manual Tm values" : std::string();
}

void TEMMeltPeakAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TEMBaseMeltAnalysis::AfterApplyTemplate(aTemplate);
    // Results computed under the earlier settings no longer count once a template has been
    // applied.
    InvalidateCalculation();
    // A filter method stored directly in the field, as LoadFromStream does, does not reach the
    // samples, so their flags are brought in line here.
    const bool show = GetShowShoulders();
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    for (std::int32_t i = 0; i < CountOf(list.get()); ++i)
        if (Intf<MeltModel::IMeltAnalysisSample> s = Rtl::Supports<MeltModel::IMeltAnalysisSample>(list->GetSample(i)))
            s->SetShowShoulders(show);
}

void TEMMeltPeakAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMBaseMeltAnalysis::AfterLoad(reader, owner, version);
    // Needed just for a calculated analysis whose peak count is still 0. The count is then rebuilt
    // as the largest of the maximum setting and the samples' own counts: a setting of 4 with
    // samples of 2 and 6 peaks gives 6.
    if (!GetCalculated() || GetCalcPeaks() != 0) return;
    std::int32_t peaks = GetMaxPeaks();
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    for (std::int32_t i = 0; i < CountOf(list.get()); ++i)
        if (Intf<MeltModel::IMeltAnalysisSample> s = Rtl::Supports<MeltModel::IMeltAnalysisSample>(list->GetSample(i)))
            peaks = std::max(peaks, s->GetPeakCount());
    SetCalcPeaksPrim(peaks);
}

void TEMMeltPeakAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMBaseMeltAnalysis::LoadFromStream(reader, owner, version);
    const bool asTemplate = reader->OptionsAreSet(MeltTemplateOption);
    // Templates carry no analysis method, so the present one stays untouched when one is read.
    // Full streams below version 4 have just a yes/no flag, which maps to manual or automatic.
    if (!asTemplate) {
        if (version >= 4)
            FAnalysisMethod = static_cast<TMeltAnalysisMethod>(
                reader->ReadEnum(Rtl::TypeInfo<TMeltAnalysisMethod>(), "AnalysisMethod", FAnalysisMethod.load()));
        else
            FAnalysisMethod = reader->ReadBoolean("ManualTmActive", false) ? mamManual : mamAutomatic;
    }
    // A version 1 stream has neither value, so both fields keep what they held.
    if (version >= 2) {
        FAreaFilter = reader->ReadInteger("AreaFilter", FAreaFilter);
        // Only the shoulder filter survives storing; every other name shows all peaks.
        FFilterMethod = reader->ReadString("FilterMethod", "AbsoluteArea") == "NoShoulders" ? mfNoShoulders : mfNone;
    }
    // Older streams express the chemistry as one boolean, which is translated here; from version 8
    // on this step must not run, or it would overwrite the chemistry with a default.
    if (version < 8)
        SetChemistryTypePrim(reader->ReadBoolean("SYBRgreen", false) ? MeltModel::mcSyberGreen : MeltModel::mcNormal);
    FDisplayPeakArea = reader->ReadBoolean("DispPkArea", false);
    FDisplayPeakHeight = reader->ReadBoolean("DispPkHeight", false);
    FDisplayPeakTemp = reader->ReadBoolean("DispPkTemp", true);
    FDisplayPeakWidth = reader->ReadBoolean("DispPkWidth", false);
}

void TEMMeltPeakAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMBaseMeltAnalysis::SaveToStream(writer, owner);
    // Mirrors the test in LoadFromStream; both have to leave the method out under the same option.
    if (!writer->OptionsAreSet(MeltTemplateOption))
        writer->WriteEnum(Rtl::TypeInfo<TMeltAnalysisMethod>(), FAnalysisMethod.load(), "AnalysisMethod");
    writer->WriteInteger(FAreaFilter, "AreaFilter");
    writer->WriteString(FilterMethodName(FFilterMethod.load()), "FilterMethod");
    writer->WriteBoolean(FDisplayPeakArea, "DispPkArea");
    writer->WriteBoolean(FDisplayPeakHeight, "DispPkHeight");
    writer->WriteBoolean(FDisplayPeakTemp, "DispPkTemp");
    writer->WriteBoolean(FDisplayPeakWidth, "DispPkWidth");
}

// ---- TMeltPeakAnalysisSample

std::vector<double> TMeltPeakAnalysisSample::ReadyArrayForOutput(const std::vector<double>& values) {
    // A negative count is raised to 0 before it is converted to an unsigned size below, where it
    // would become huge.
    const std::int32_t peaks = std::max<std::int32_t>(GetPeakCount(), 0);
    // The smaller of peak count and array length bounds the copy, so a short array is not read
    // past its end.
    if (GetShowShoulders())
        return std::vector<double>(values.begin(),
                                   values.begin() + std::min<std::ptrdiff_t>(peaks, static_cast<std::ptrdiff_t>(values.size())));
    // Example with shoulders hidden: values 60, 65, 70, a count of 3 and the middle peak a
    // shoulder. n is 3 and the result 60, 70, 0. With just two values and the same count, n is
    // still 3 and the missing value reads as 0.
    const std::size_t n = std::max(values.size(), static_cast<std::size_t>(peaks));
    const std::vector<bool> shoulder = GetPeakIsShoulder();
    std::vector<double> r(n, 0.0);
    // p walks the stored peaks while i moves on only when a value is kept, which closes the gaps
    // left by shoulders. Peaks beyond the end of the flag array count as no shoulders.
    for (std::size_t p = 0, i = 0; p < n && i < n; ++p) {
        if (p < shoulder.size() && shoulder[p]) continue;
        r[i++] = p < values.size() ? values[p] : 0.0;
    }
    return r;
}

std::vector<double> TMeltPeakAnalysisSample::GetTms() {
    // The explicit base call is needed, since a plain GetTms would call this method again without
    // end.
    return ReadyArrayForOutput(FManualTms ? FTmsUser : TMeltAnalysisSample::GetTms());
}

void TMeltPeakAnalysisSample::SetManualEditStatus() { AddStatusPrim("*", "Manually edited", false); }

// Returns the sample to its automatic Tms. Both status texts are emptied completely, not just the
// "*" entry, so other codes are lost too.
void TMeltPeakAnalysisSample::ClearManualTms() {
    FManualTms = false;
    SetStatusCodes(std::string(), false);
    SetStatusDesc(std::string(), false);
    FTmsUser.clear();
}

void TMeltPeakAnalysisSample::ClearCalculations() {
    TMeltAnalysisSample::ClearCalculations();
    FAmounts.clear();
    FHeights.clear();
    FWidths.clear();
    FTmsUser.clear();
}

// Takes over the result of a calculation or of a manual edit, told apart by the interface the
// source offers; ITMData wins if it has both. A source with neither changes just what the base
// copies. Areas become FAmounts in either case.
void TMeltPeakAnalysisSample::Assign(Rtl::TPersistent* source) {
    TMeltAnalysisSample::Assign(source);
    if (!source) return;
    if (Intf<MeltModel::ITMData> tm = source->GetInterface<MeltModel::ITMData>()) {
        FAmounts = tm->GetAreas();
        FHeights = tm->GetHeights();
        FWidths = tm->GetWidths();
    } else if (Intf<ITMEditingData> edit = source->GetInterface<ITMEditingData>()) {
        // From here on GetTms answers with the user's values, so the flag and FTmsUser are set
        // together.
        FManualTms = true;
        FTmsUser = edit->GetUserTMs();
        FAmounts = edit->GetAreas();
        FHeights = edit->GetHeights();
        FWidths = edit->GetWidths();
        SetPeakIsShoulder(edit->GetShoulders());
        // A repeated edit of the same sample finds the "*" already there and does not add a second
        // one.
        if (GetStatus().find('*') == std::string::npos) SetManualEditStatus();
    }
}

void TMeltPeakAnalysisSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TMeltAnalysisSample::LoadFromStream(reader, owner, version);
    // A template holds no results, so nothing further may be read; SaveToStream stops at the same
    // point.
    if (reader->OptionsAreSet(MeltTemplateOption)) return;
    FAmounts = reader->ReadDoubleArray("Amounts", 0);
    FHeights = reader->ReadDoubleArray("Heights", 0);
    FWidths = reader->ReadDoubleArray("Widths", 0);
    FManualTms = reader->ReadBoolean("ManualTms", FManualTms);
    // "TmsUser" is written for edited samples alone, so the flag has to be read first.
    if (FManualTms) {
        FTmsUser = reader->ReadDoubleArray("TmsUser", 0);
        // A status that came with the stream is kept; the edit mark is added only when there is
        // none.
        if (GetStatus().empty()) SetManualEditStatus();
    }
}

void TMeltPeakAnalysisSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TMeltAnalysisSample::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(MeltTemplateOption)) return;
    writer->WriteDoubleArray(FAmounts, "Amounts");
    writer->WriteDoubleArray(FHeights, "Heights");
    writer->WriteDoubleArray(FWidths, "Widths");
    writer->WriteBoolean(FManualTms, "ManualTms");
    if (FManualTms) writer->WriteDoubleArray(FTmsUser, "TmsUser");
}

void TMeltPeakAnalysisSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TMeltAnalysisSample::SaveSummary(verbosity, writer);
    writer->WriteDoubleArray(FAmounts, "Amounts", true);
    writer->WriteDoubleArray(FHeights, "Heights", true);
    writer->WriteDoubleArray(FWidths, "Widths", true);
    writer->WriteBoolean(FManualTms, "ManualTms");
    if (!FManualTms) {
        // Calls the base on purpose: this class's GetTms may drop shoulders and shift the values,
        // which would no longer line up with the shoulder flags on the next line or the unfiltered
        // arrays above.
        writer->WriteDoubleArray(TMeltAnalysisSample::GetTms(), "Tms", true);
        writer->WriteBooleanArray(GetPeakIsShoulder(), "Shoulder");
    } else {
        writer->WriteDoubleArray(FTmsUser, "Tms", true);
        // One false per user Tm keeps both arrays the same length; edited Tms are reported as no
        // shoulders.
        writer->WriteBooleanArray(std::vector<bool>(FTmsUser.size(), false), "Shoulder");
    }
}

// ---- TMeltPeakFilterController

Intf<IMeltPeakAnalysisSample> TMeltPeakFilterController::SampleAt(std::int32_t index) {
    Intf<AnalysisModel::ISampleAnalysis> a = FAnalysis ? Rtl::Supports<AnalysisModel::ISampleAnalysis>(FAnalysis) : nullptr;
    return a ? PeakSampleOf(a->GetSampleList().get(), index) : nullptr;
}

void TMeltPeakFilterController::RebuildItems() {
    Intf<MeltModel::IEMBaseMeltAnalysis> a =
        FAnalysis ? Rtl::Supports<MeltModel::IEMBaseMeltAnalysis>(FAnalysis) : nullptr;
    // Item k stands for samples with k peaks, so zero needs an item as well. A maximum of 4 gives
    // five items: "None", "1", "2", "3", "4". Without an analysis n is 0 and the list is emptied.
    const std::int32_t n = a ? a->GetMaxPeaks() + 1 : 0;
    // Every rebuild checks all items again, so an earlier selection is lost.
    SetCheckedValues(std::vector<bool>(static_cast<std::size_t>(std::max(n, 0)), true));
    Rtl::TStrings* captions = GetCaptions();
    captions->BeginUpdate();
    try {
        captions->Clear();
        for (std::int32_t k = 0; k < n; ++k) captions->Add(k == 0 ? std::string("None") : std::to_string(k));
    } catch (...) {
        captions->EndUpdate();
        throw;
    }
    captions->EndUpdate();
}

void TMeltPeakFilterController::AnalysisChanged() {
    TBaseFilterController::AnalysisChanged();
    RebuildItems();
}

bool TMeltPeakFilterController::FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) {
    if (!TBaseFilterController::FilterIncludesSamplePrim(index, position)) return false;
    Intf<IMeltPeakAnalysisSample> s = SampleAt(position);
    // The item index is itself the peak count to match: item 0 takes samples without peaks, item 2
    // those with two.
    return s && s->GetPeakCount() == index;
}

std::int32_t TMeltPeakFilterController::GetSampleColor(std::int32_t index) {
    const std::int32_t color = TBaseFilterController::GetSampleColor(index);
    // A colour chosen by the base wins. Otherwise the peak count indexes the palette, in the same
    // numbering as the filter items; a missing sample or a count beyond the palette keeps
    // clNoColor.
    if (color != AnalysisModel::clNoColor) return color;
    Intf<IMeltPeakAnalysisSample> s = SampleAt(index);
    const std::vector<std::int32_t> colors = GetColors();
    const std::int32_t peaks = s ? s->GetPeakCount() : -1;
    return peaks >= 0 && peaks < static_cast<std::int32_t>(colors.size()) ? colors[static_cast<std::size_t>(peaks)] : color;
}

void TMeltPeakFilterController::HandleAnalysisModifications(Rtl::TObject* sender, IEMRoot* item,
                                                            const std::string& propertyName, TModificationType type) {
    TBaseFilterController::HandleAnalysisModifications(sender, item, propertyName, type);
    // The number of items depends on this setting, so other properties leave items and selection
    // alone.
    if (propertyName == "MaxPeaks") RebuildItems();
}

bool TMeltPeakFilterController::RefreshWhenModified(Rtl::TObject* sender, IEMRoot* item,
                                                    const std::string& propertyName, TModificationType type) {
    return TBaseFilterController::RefreshWhenModified(sender, item, propertyName, type) || propertyName == "MaxPeaks";
}

// ---- TMeltPeakInfo

TMeltPeakInfo::TMeltPeakInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller)
    : TAnalysisInfo(sample, controller), FSample(sample ? Rtl::Supports<IMeltPeakAnalysisSample>(sample) : nullptr) {}

Intf<ISocketInfoItem> TMeltPeakInfo::GetSocketItems(std::int32_t index) {
    if (index < 0 || index > 1)
        throw Rtl::ERangeError("Range check error: socket item " + std::to_string(index) + " of a Tm peak sample");
    std::string text;
    if (FSample && index == 0) {
        text = FSample->GetName();
    } else if (FSample) {
        const std::int32_t peaks = FSample->GetPeakCount();
        const std::vector<double> tms = FSample->GetTms();
        if (peaks > 0) {
            // Bounded by both the peak count and the array: 3 peaks with two Tms give last = 1 and
            // two entries. With no Tms at all last is -1, the loop does not run and the text stays
            // empty rather than "None".
            const auto last = std::min<std::int32_t>(peaks - 1, static_cast<std::int32_t>(tms.size()) - 1);
            for (std::int32_t k = 0; k <= last; ++k)
                text += (k ? ", " : "") + uZDutils::ztFormatFloat(tms[static_cast<std::size_t>(k)], zdfMeltTemp);
        } else {
            text = "None";
        }
    }
    // Without a sample the item is still built, with empty text and position -1.
    const std::int32_t position = FSample ? FSample->GetPosition() : -1;
    return Intf<ISocketInfoItem>(static_cast<ISocketInfoItem*>(
        Rtl::New<AnalysisModel::TAnalysisInfoItem>(index == 0 ? "Sample name" : "Tms", text, calcColor(index, position))));
}

// ---- Registration while the package is loaded

namespace {
// These objects register the classes during static initialisation, so the constructors run when
// the package is loaded, without any call from here.
const Rtl::TClassRegistrar RegisterPeakAnalysis(TEMMeltPeakAnalysis::StaticClass());
const Rtl::TClassRegistrar RegisterPeakSample(TMeltPeakAnalysisSample::StaticClass());
const Rtl::TClassRegistrar RegisterPeakFilter(TMeltPeakFilterController::StaticClass());
// The melt classes (the smoothing requestor) come with the melt package, which this one loads.
const BaseModel::TModelClassIdsRegistrar PeakSampleClassIds({
    {"MeltPeakSample", "TM Peak Sample", "Other", &TMeltPeakAnalysisSample::StaticClass()},
});
} // namespace

} // namespace TmCallModel
