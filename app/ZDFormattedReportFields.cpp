/*
 * Supplies three report fields that rewrite their text just before it is shown: a number
 * formatter, a check box and a date that is blank when unset. Each works in GetTheText, which
 * receives the raw text and changes it in place. Description classes let report scripts reach the
 * number field's two settings, and a static object registers everything when the module loads and
 * takes it back on unload. The list of format names ties the parts together, as its order
 * translates between names and enum values.
 */
#include "app/ZDFormattedReportFields.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>

namespace BaseAppViews {

using namespace ReportKit;
using BaseModel::TZdFormatType;

namespace {

// A text read as a number by the user's locale (and by "." as well, the way stored numbers are written).
bool ReadFloat(const std::string& text, double& value) {
    const QString s = QString::fromStdString(text).trimmed();
    if (s.isEmpty()) return false;
    bool ok = false;
    // The user's locale has the first say: where the comma is the decimal sign, "1,5" reads as
    // 1.5. Only text it rejects is tried in the C locale.
    value = QLocale::system().toDouble(s, &ok);
    if (!ok) value = QLocale::c().toDouble(s, &ok);
    // Text such as "nan" or "inf" can parse as a number, but is turned down here. On a false
    // result value may already have been overwritten.
    return ok && std::isfinite(value);
}

// True for "true" in any case and for any non-zero number, so "-1" ticks the box. Empty text, "0"
// and other words give false.
bool ReadBoolean(const std::string& text) {
    const QString s = QString::fromStdString(text).trimmed();
    if (s.compare("true", Qt::CaseInsensitive) == 0) return true;
    double v = 0;
    return ReadFloat(text, v) && v != 0;
}

} // namespace

// ---- Formatted number

TDBzdFormatNumber::TDBzdFormatNumber(Rtl::TComponent* owner) : TRbDBText(owner) {}

void TDBzdFormatNumber::SetFormat(TZdFormatType value) {
    // Settings are frozen while the report prints; the call is dropped without an error.
    if (Printing()) return;
    FFormat = value;
    PropertyChange();
    Reset();
    InvalidateDesignControl();
}

void TDBzdFormatNumber::SetCustomFormat(const std::string& value) {
    if (Printing()) return;
    FCustomFormat = value;
    PropertyChange();
    Reset();
    InvalidateDesignControl();
}

// Text that is not a number passes through unformatted. An empty custom format is replaced by
// "%f".
void TDBzdFormatNumber::GetTheText(std::string& text) {
    double value = 0;
    if (ReadFloat(text, value))
        text = BaseModel::uZDutils::ztFormatFloat(value, FFormat, FCustomFormat.empty() ? "%f" : FCustomFormat);
    // The zero test looks at the formatted text, not the original value: 0.004 shown as "0.00" is
    // blanked as well.
    if (BlankWhenZero) {
        double back = -1;
        // A failed conversion leaves 0 in back, so without this reset a text like "n/a" would be
        // taken for zero and cleared.
        if (!ReadFloat(text, back)) back = -1;
        if (back == 0) text.clear();
    }
}

bool TDBzdFormatNumber::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "ZDFormat")) {
        const auto& names = ZDFormattedReportFields::FormatTypeNames();
        auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return Rtl::SameText(n, value); });
        if (it == names.end()) throw EReportKitError("Invalid value \"" + value + "\"");
        // The position in the name list is the enum value: "zdfSlope" is found at index 1. An
        // unknown name has already thrown, leaving the format unchanged.
        SetFormat(static_cast<TZdFormatType>(it - names.begin()));
    } else if (Rtl::SameText(name, "ZDCustomFormat")) {
        SetCustomFormat(value);
    } else {
        return TRbDBText::SetProperty(name, value);
    }
    return true;
}

bool TDBzdFormatNumber::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "ZDFormat")) value = ZDFormattedReportFields::FormatTypeNames().at(FFormat);
    else if (Rtl::SameText(name, "ZDCustomFormat")) value = FCustomFormat;
    else return TRbDBText::GetProperty(name, value);
    return true;
}

std::vector<std::string> TDBzdFormatNumber::PropertyNames() const {
    auto names = TRbDBText::PropertyNames();
    names.push_back("ZDFormat");
    names.push_back("ZDCustomFormat");
    return names;
}

// Settings still at their default need not be written with the report. Names other than these two
// count as stored.
bool TDBzdFormatNumber::IsPropertyStored(const std::string& name) const {
    if (Rtl::SameText(name, "ZDFormat")) return FFormat != BaseModel::zdfDefault;
    if (Rtl::SameText(name, "ZDCustomFormat")) return !FCustomFormat.empty();
    return true;
}

// ---- Check box and date

void TDBzdCheck::GetTheText(std::string& text) {
    // DejaVu Sans carries the ballot boxes on every system this runs on.
    Font.Name = "DejaVu Sans";
    text = ReadBoolean(text) ? Ticked : Empty;
}

TDBzdDisplayDate::TDBzdDisplayDate(Rtl::TComponent* owner) : TRbDBText(owner) {}

std::string TDBzdDisplayDate::ZeroDateText() {
    // 30 December 1899 is day zero of the TDateTime count, so a date of 0 turns into this text.
    return QLocale::system().toString(QDate(1899, 12, 30), QLocale::ShortFormat).toStdString();
}

void TDBzdDisplayDate::GetTheText(std::string& text) {
    // Searches instead of comparing, so a zero date followed by a time is cleared too. The match
    // depends on the text using the system's short date format.
    if (text.find(ZeroDateText()) != std::string::npos) text.clear();
}

// ---- Report-language descriptions

bool TraDBzdFormatNumberRTTI::GetPropRec(const std::string& name, TraPropRec& rec) {
    if (name == "ZdFormat") {
        // The type name must equal the one given to raRegisterEnum in RegisterFields.
        rec = {"ZdFormat", radtEnum, "TZdFormatType", false};
        return true;
    }
    if (name == "ZdCustomFormat") {
        rec = {"ZdCustomFormat", radtVariant, {}, false};
        return true;
    }
    return TraTppComponentRTTI::GetPropRec(name, rec);
}

bool TraDBzdFormatNumberRTTI::GetPropValue(TRbComponent* object, const std::string& name, Rtl::Variant& value) {
    auto* f = dynamic_cast<TDBzdFormatNumber*>(object);
    if (f && Rtl::SameText(name, "ZdFormat")) {
        value = Rtl::Variant(static_cast<std::int32_t>(f->Format()));
        return true;
    }
    if (f && Rtl::SameText(name, "ZdCustomFormat")) {
        value = Rtl::Variant(f->CustomFormat());
        return true;
    }
    return TraTppComponentRTTI::GetPropValue(object, name, value);
}

bool TraDBzdFormatNumberRTTI::SetPropValue(TRbComponent* object, const std::string& name, const Rtl::Variant& value) {
    auto* f = dynamic_cast<TDBzdFormatNumber*>(object);
    if (f && Rtl::SameText(name, "ZDFormat")) {
        // Keeps the low byte only: 259 becomes 3, zdfScore, while -1 becomes 255 and throws, as
        // the 19 names allow 0 to 18.
        const int ordinal = value.AsInteger() & 0xFF;
        if (ordinal >= static_cast<int>(ZDFormattedReportFields::FormatTypeNames().size()))
            throw EReportKitError("Format type " + std::to_string(ordinal) + " out of range");
        f->SetFormat(static_cast<TZdFormatType>(ordinal));
        return true;
    }
    if (f && Rtl::SameText(name, "ZDCustomFormat")) {
        f->SetCustomFormat(Rtl::VarToStr(value));
        return true;
    }
    return TraTppComponentRTTI::SetPropValue(object, name, value);
}

// ---- Module load and unload

namespace ZDFormattedReportFields {

const std::vector<std::string>& FormatTypeNames() {
    // The order must match TZdFormatType value for value, since indexes are cast to the enum and
    // back. Being local, the list is built on first use and so is ready for the registrar during
    // static initialisation.
    static const std::vector<std::string> names{
        "zdfDefault",      "zdfSlope",        "zdfStepSize",          "zdfScore",     "zdfCrossingPoint",
        "zdfConcentration", "zdfEfficiency",  "zdfTemperature",       "zdfArea",      "zdfCustom",
        "zdfRqRatio",      "zdfMeltTemp",     "zdfTime",              "zdfLogConcentration", "zdfFluorescence",
        "zdfTmShift",      "zdfFitPointsSetting", "zdfRelQuantFactor", "zdfSensitivity"};
    return names;
}

namespace {
// Only its address is used here, as the same module mark in all three component registrations.
int ModuleAnchor = 0;
}

void RegisterFields() {
    ppRegisterComponent(RbComponentClass<TDBzdFormatNumber>(), "Data Components", 10, 0, "DBzdFormatNumber",
                        &ModuleAnchor);
    ppRegisterComponent(RbComponentClass<TDBzdCheck>(), "Data Components", 11, 0, "DBzdCheck", &ModuleAnchor);
    ppRegisterComponent(RbComponentClass<TDBzdDisplayDate>(), "Data Components", 12, 0, "DBzdDisplayDate",
                        &ModuleAnchor);
    TppPropertyCategoryManager::AddProperty("Format", "ZDFormat");
    TppPropertyCategoryManager::AddProperty("Format", "ZDCustomFormat");
    raRegisterRTTI(RaRTTIClass<TraDBzdFormatNumberRTTI>());
    raRegisterRTTI(RaRTTIClass<TraDBzdCheckRTTI>());
    raRegisterEnum("TZdFormatType", FormatTypeNames());
}

void UnregisterFields() {
    ppUnregisterComponent(RbComponentClass<TDBzdFormatNumber>());
    ppUnregisterComponent(RbComponentClass<TDBzdCheck>());
    ppUnregisterComponent(RbComponentClass<TDBzdDisplayDate>());
    raUnregisterRTTI(RaRTTIClass<TraDBzdFormatNumberRTTI>());
    raUnregisterRTTI(RaRTTIClass<TraDBzdCheckRTTI>());
    raUnregisterEnum("TZdFormatType");
}

} // namespace ZDFormattedReportFields

namespace {
// The name list is completed inside this constructor and therefore destroyed after this object, so
// it still exists while the destructor unregisters.
struct TFieldsRegistrar {
    TFieldsRegistrar() { ZDFormattedReportFields::RegisterFields(); }
    ~TFieldsRegistrar() { ZDFormattedReportFields::UnregisterFields(); }
} FieldsRegistrar;
} // namespace

} // namespace BaseAppViews
