#pragma once
// Data texts of the system's own for report templates: a number formatted by the system's number formats, a
// Boolean as a check box, a date that hides the empty date; with their descriptions for the report language.

#include "model/uZDutils.h"
#include "platform/ui/reportkit/Registry.h"
#include "platform/ui/reportkit/Report.h"

#include <string>

namespace BaseAppViews {

class TDBzdFormatNumber : public ReportKit::TRbDBText {
    TN_CLASS(TDBzdFormatNumber, ReportKit::TRbDBText)
public:
    explicit TDBzdFormatNumber(Rtl::TComponent* owner = nullptr);
    std::string EntryName() const override { return "DBzdFormatNumber"; }
    BaseModel::TZdFormatType Format() const { return FFormat; }
    const std::string& CustomFormat() const { return FCustomFormat; }
    // Ignored while the report prints.
    void SetFormat(BaseModel::TZdFormatType value);
    void SetCustomFormat(const std::string& value);
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;
    bool IsPropertyStored(const std::string& name) const override;

protected:
    std::string GetDefaultPropHint() override { return "Formatting styles"; }
    void GetTheText(std::string& text) override;

private:
    BaseModel::TZdFormatType FFormat = BaseModel::zdfDefault;
    std::string FCustomFormat;
};

// A Boolean as a ticked or empty box.
class TDBzdCheck : public ReportKit::TRbDBText {
    TN_CLASS(TDBzdCheck, ReportKit::TRbDBText)
public:
    using ReportKit::TRbDBText::TRbDBText;
    std::string EntryName() const override { return "DBzdCheck"; }
    static constexpr const char* Ticked = "\u2612";
    static constexpr const char* Empty = "\u2610";

protected:
    void GetTheText(std::string& text) override;
};

// A date whose empty value prints as nothing.
class TDBzdDisplayDate : public ReportKit::TRbDBText {
    TN_CLASS(TDBzdDisplayDate, ReportKit::TRbDBText)
public:
    explicit TDBzdDisplayDate(Rtl::TComponent* owner = nullptr);
    std::string EntryName() const override { return "DBzdDisplayDate"; }
    // The locale's text of the empty date-time.
    static std::string ZeroDateText();

protected:
    void GetTheText(std::string& text) override;
};

class TraDBzdFormatNumberRTTI : public ReportKit::TraTppComponentRTTI {
public:
    std::string RefClass() override { return "TDBzdFormatNumber"; }
    bool GetPropRec(const std::string& name, ReportKit::TraPropRec& rec) override;
    bool GetPropValue(ReportKit::TRbComponent* object, const std::string& name, Rtl::Variant& value) override;
    bool SetPropValue(ReportKit::TRbComponent* object, const std::string& name, const Rtl::Variant& value) override;
};

class TraDBzdCheckRTTI : public ReportKit::TraTppComponentRTTI {
public:
    std::string RefClass() override { return "TDBzdCheck"; }
};

namespace ZDFormattedReportFields {
// The names of the format types, in order.
const std::vector<std::string>& FormatTypeNames();
// What the module does when it loads and when it unloads (the static registrar calls them).
void RegisterFields();
void UnregisterFields();
} // namespace ZDFormattedReportFields

} // namespace BaseAppViews
