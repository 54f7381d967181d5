/*
 * Lets a libxslt style sheet call three C++ methods as XPath functions. RegisterWith stores the
 * object in the transform context's _private field and registers one instantiation of Call for
 * each method. When the sheet calls a function, Call pops the argument, finds the object through
 * that field, runs the method and pushes the result as text. The object must therefore live until
 * the transform has ended.
 */
#include "model/uXMLSummaryFunctions.h"

#include "persistence/uZDSystem.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <cmath>
#include <cstdio>

using Rtl::Variant;

namespace BaseModel {

namespace {

// The text taken as a whole number; anything that is not a number counts as 0.
long long WholeNumber(const std::string& text) {
    double value = 0;
    // Infinity and NaN are turned away because casting them to an integer is undefined. The
    // fraction is cut towards zero: "3.9" gives 3 and "-3.9" gives -3.
    if (!Rtl::TryStrToFloat(Rtl::Trim(text), value) || !std::isfinite(value)) return 0;
    return static_cast<long long>(std::trunc(value));
}

std::string TextOf(const Variant& v) {
    try {
        return v.AsString();
    } catch (const Rtl::Exception&) {
        return {};
    }
}

using TFunction = Variant (TExpModelFunctions::*)(const Variant&);

template <TFunction F>
void Call(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs != 1) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    xmlChar* arg = xmlXPathPopString(ctxt);
    std::string text = arg ? reinterpret_cast<const char*>(arg) : "";
    // The popped string belongs to this function, so it is copied first and then released with
    // libxml2's own xmlFree.
    if (arg) xmlFree(arg);
    xsltTransformContextPtr transform = xsltXPathGetTransformContext(ctxt);
    auto* self = transform ? static_cast<TExpModelFunctions*>(transform->_private) : nullptr;
    TExpModelFunctions fallback;
    std::string result;
    try {
        result = TextOf(((self ? self : &fallback)->*F)(Variant(text)));
    } catch (const Rtl::Exception& e) {
        // A failure inside is the function's error, not the transform's end.
        xsltTransformError(xsltXPathGetTransformContext(ctxt), nullptr, nullptr, "%s\n", e.Message().c_str());
        // The call still pushes a result, an empty string, so the expression around it can go on.
        result.clear();
    }
    xmlXPathReturnString(ctxt, xmlStrdup(BAD_CAST result.c_str()));
}

} // namespace

Variant TExpModelFunctions::ISOdateToLocalDate(const Variant& aISOdate) {
    const std::string text = TextOf(aISOdate);
    double value = 0;
    if (!BaseStore::uZDSystem::ISODateTimeToDateTime(text, value)) return Variant(text);
    return Variant(Rtl::FormatDateTime("c", value));
}

Variant TExpModelFunctions::FormatToTime(const Variant& aValue) {
    long long seconds = WholeNumber(TextOf(aValue));
    // Brings the seconds into 0 to 86399, adding a day because % keeps the sign: 90061 becomes
    // 3661, "01:01:01", and -1 becomes 86399, "23:59:59".
    seconds %= 24 * 3600;
    if (seconds < 0) seconds += 24 * 3600;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return Variant(std::string(buffer));
}

Variant TExpModelFunctions::ModeToStr(const Variant& aMode) {
    switch (WholeNumber(TextOf(aMode))) {
    case 0: return Variant("None");
    case 1: return Variant("Single");
    case 2: return Variant("Continuous");
    case 3: return Variant("Step");
    default: return Variant(std::string());
    }
}

void TExpModelFunctions::RegisterWith(void* transformContext) {
    auto ctxt = static_cast<xsltTransformContextPtr>(transformContext);
    ctxt->_private = this;
    const xmlChar* uri = BAD_CAST ExpModelFunctionsNamespace;
    xsltRegisterExtFunction(ctxt, BAD_CAST "ISOdateToLocalDate", uri, &Call<&TExpModelFunctions::ISOdateToLocalDate>);
    xsltRegisterExtFunction(ctxt, BAD_CAST "FormatToTime", uri, &Call<&TExpModelFunctions::FormatToTime>);
    xsltRegisterExtFunction(ctxt, BAD_CAST "ModeToStr", uri, &Call<&TExpModelFunctions::ModeToStr>);
}

} // namespace BaseModel
