/*
 * Lets a report template register a band's controls and have them laid out to fit the page.
 * TRegDisplayCtrl, TRegSupportCtrl and TAdjustDisplay share the TDisplay base, and the adjuster
 * keeps its state in one TBandGroup per band, with a TDisplayData item for a displayed control and
 * its support controls. Registration has to come before DoAdjustDisplay, which works on what the
 * group holds. The free functions at the end measure text and handle long labels.
 */
#pragma once
// Report-language functions of the templates (RegDisplayCtrl, RegSupportCtrl, AdjustDisplay,
// DateTimeFormatStr) and the display adjuster behind the first three: columns of a band fitted into the page
// width once, rows grown for over-long values on every record. All widths, lefts and heights are screen pixels.

#include "platform/ui/reportkit/Registry.h"
#include "platform/ui/reportkit/Report.h"

#include <memory>
#include <string>
#include <vector>

namespace BaseViews {

class TZTPipeline;

struct TDisplayRec {
    ReportKit::TRbBand* Detail = nullptr;
    ReportKit::TRbComponent* Ctrl = nullptr;
    std::string DataFldName;
    int Priority = 0, Spacing = 0, MinWidth = 0;
    bool Wrap = false, CanChangeFontSize = false;
};

class TDisplayData {
public:
    explicit TDisplayData(const TDisplayRec& rec);
    // Raw pointers that the item does not delete, so they are valid just as long as the report's
    // own controls live.
    std::vector<ReportKit::TRbComponent*> SupportCtrls;
    ReportKit::TRbBand* Band;
    ReportKit::TRbComponent* Ctrl;
    std::string DataFldName;
    int Priority, Spacing, MinWidth;
    bool Wrap, CanChangeFontSize;
    int TextLength = 0;
    int Excess = -1000;
    int InitHeight, InitTop;
    bool InitWordWrap, InitStretch;
    int CurHeight;
    int SupportExtra = 0;
};

class TBandGroup {
public:
    ReportKit::TRbBand* Band = nullptr;
    std::uint64_t BandSerial = 0;
    ReportKit::TDataPipeline* Pipeline = nullptr;
    // The pairs carry no object pointer and so match band objects by position: adding, removing or
    // reordering objects between RecordDefaults and RestoreDefaults would give sizes to the wrong
    // object.
    std::vector<std::pair<double, double>> Defaults; // top and height of each band object, report units
    // Held by unique_ptr so that a pointer from FindItem stays valid while the vector grows.
    std::vector<std::unique_ptr<TDisplayData>> Items;
    bool Adjusted = false;
    void RecordDefaults();
    void RestoreDefaults();
    TDisplayData* FindItem(const std::string& name, ReportKit::TRbComponent* ctrl);
};

class TDisplayAdjuster {
public:
    void RegDisplayItem(const TDisplayRec& rec);
    void RegSupportCtrl(ReportKit::TRbBand* band, ReportKit::TRbComponent* ctrl, const std::string& dataFldName);
    void DoAdjustDisplay(ReportKit::TRbBand* band, int rightBoundary);
    // Destroys the groups without calling RestoreDefaults, so controls keep their current sizes
    // and the recorded ones are lost. Pointers obtained from GroupOf or FindItem dangle
    // afterwards.
    void Clear() { FGroups.clear(); }
    TBandGroup* GroupOf(ReportKit::TRbBand* band);
    int GroupCount() const { return static_cast<int>(FGroups.size()); }

private:
    bool CalcFieldMaxWidths(TBandGroup& group);
    void AdjustDisplayCtrls(TBandGroup& group);
    void CalcSetComponentsHeight(TBandGroup& group, bool wasAdjusted);
    void SetItemHeight(TBandGroup& group, TDisplayData& item, const std::string& text, bool wasAdjusted);
    void AdjustBandObjects(TBandGroup& group, TDisplayData& item, bool wasAdjusted);
    std::vector<std::unique_ptr<TBandGroup>> FGroups;
};

// The one adjuster of the process.
TDisplayAdjuster& DisplayAdjuster();

// Report functions
class TDisplay : public ReportKit::TraSystemFunction {
public:
    std::string Category() override { return "Display"; }
    bool IsFunction() override { return false; }
    void ExecuteFunction(ReportKit::TraParams& params, Rtl::Variant& result) override;

protected:
    // Derived functions put their work here. The hook gets the parameters but not the result
    // variant, so it acts by side effect and cannot return a value.
    virtual void DoExecuteFunction(ReportKit::TraParams& params) {}
};

class TRegDisplayCtrl : public TDisplay {
public:
    std::string GetSignature() override;

protected:
    void DoExecuteFunction(ReportKit::TraParams& params) override;
};

class TRegSupportCtrl : public TDisplay {
public:
    std::string GetSignature() override;

protected:
    void DoExecuteFunction(ReportKit::TraParams& params) override;
};

class TAdjustDisplay : public TDisplay {
public:
    std::string GetSignature() override;

protected:
    void DoExecuteFunction(ReportKit::TraParams& params) override;
};

// Derives from TraSystemFunction directly, not from TDisplay, because it has to write its
// formatted text to the result variant.
class TDateTimeFormatString : public ReportKit::TraSystemFunction {
public:
    std::string Category() override { return "Format"; }
    std::string GetSignature() override;
    bool HasParams() override { return true; }
    void ExecuteFunction(ReportKit::TraParams& params, Rtl::Variant& result) override;
};

namespace ZDReportFunctions {
std::string DateTimeFormatStr(const std::string& text);
void ResetRbCtrlDisplay();
void HandleLongText(ReportKit::TRbCustomText* label, ReportKit::TRbComponent* neighbour, int margin,
                    ReportKit::TRbBand* band);
int GetTextPxWidth(ReportKit::TRbComponent* control);
int GetChrPxWidth(ReportKit::TRbComponent* control);
int GetLines(int width, int textWidth);
} // namespace ZDReportFunctions

} // namespace BaseViews
