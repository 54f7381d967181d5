// The stored standard curves' search options.

#include "analysis/quantification/quant/panes/fStdCurveQueryOpt.h"

#include "platform/ui/uikit/Controls.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/ViewKitControls.h"

namespace QuantPanes {

using Rtl::Intf;

// The options consist of one group box with a label and the instrument list, which stays empty
// until QueryToolChanged fills it.
TStdCurveQueryOpt::TStdCurveQueryOpt(Rtl::TComponent* owner) : TQueryOptionsFrame(owner) {
    gbStdCurve = Rtl::New<ViewKit::TCUIGroupBox>(this);
    gbStdCurve->SetName("gbStdCurve");
    gbStdCurve->SetParent(pnlBody);
    gbStdCurve->SetAlign(UiKit::alTop);
    gbStdCurve->SetHeight(61);
    gbStdCurve->SetCaption("Std. Curve Search");
    lblInstrument = Rtl::New<UiKit::TLabel>(this);
    lblInstrument->SetName("lblInstrument");
    lblInstrument->SetParent(gbStdCurve);
    lblInstrument->SetBounds(12, 28, 96, 16);
    lblInstrument->SetCaption("Instrument Name");
    cbxSTDInstrument = Rtl::New<BasePanes::TComboBox>(this);
    cbxSTDInstrument->SetName("cbxSTDInstrument");
    cbxSTDInstrument->SetParent(gbStdCurve);
    cbxSTDInstrument->SetBounds(112, 24, 197, 24);
    // Keeps the list's right edge 11 pixels inside the box: a width of 320 gives 320 - 112 - 11 =
    // 197. At 180 or less the last width stays, so the list does not shrink to nothing or below.
    gbStdCurve->OnResize = [this](Rtl::TObject*) {
        if (gbStdCurve->Width() > 180) cbxSTDInstrument->SetWidth(gbStdCurve->Width() - 112 - 11);
    };
}

void TStdCurveQueryOpt::QueryToolChanged() {
    TQueryOptionsFrame::QueryToolChanged();
    Intf<BaseViews::IUserQueryTool> tool = GetQueryTool();
    FStdCurveTool = tool ? Rtl::Supports<QuantViews::IStdCurveUserQueryTool>(tool) : nullptr;
    // Cleared before the tool is checked, so names from the previous tool cannot remain when the
    // new one is of another kind or missing.
    cbxSTDInstrument->Clear();
    if (!FStdCurveTool) return;
    std::vector<std::string> instruments;
    FStdCurveTool->GetInstrumentList(instruments);
    for (const std::string& name : instruments) cbxSTDInstrument->AddItem(name);
    // Preselects the first instrument, so that GetQuery has a name to search for without the user
    // choosing one.
    if (cbxSTDInstrument->Count() > 0) cbxSTDInstrument->SetItemIndex(0);
}

// Without a standard-curve tool the base class decides on the query; otherwise the tool builds it
// from the text in the box.
Intf<BaseStore::IBaseQuery> TStdCurveQueryOpt::GetQuery() {
    if (!FStdCurveTool) return TQueryOptionsFrame::GetQuery();
    return FStdCurveTool->GetInstrumentNameQuery(cbxSTDInstrument->Text());
}

namespace {
const Rtl::TClassRegistrar RegisterStdCurveQueryOpt(TStdCurveQueryOpt::StaticClass());
const BaseViews::TPaneClassRegistrar StdCurveQueryOptKey(UiKit::ComponentClass<TStdCurveQueryOpt>(),
                                                         TStdCurveQueryOpt::Key, TStdCurveQueryOpt::Caption);
} // namespace

} // namespace QuantPanes
