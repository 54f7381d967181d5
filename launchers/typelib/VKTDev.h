#pragma once
// The type library "VKTDev" of the launchers: the automation interface the XSL summaries call and its class. The
// launchers declare the class with their automation server; the experiment-model package registers its
// implementation there (Nelko()->GetComServer()).

#include "platform/rtl/ComServer.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Variant.h"

namespace VKTDev {

inline constexpr const char* TypeLibraryName = "VKTDev";

// Each method takes one value and returns one.
struct IExpModelFunctions : Rtl::IInterface {
    TN_INTERFACE(IExpModelFunctions, "{C88D5782-0B46-40CE-8D4B-F69F92C72175}");
    virtual Rtl::Variant ISOdateToLocalDate(const Rtl::Variant& aISOdate) = 0;
    virtual Rtl::Variant FormatToTime(const Rtl::Variant& aValue) = 0;
    virtual Rtl::Variant ModeToStr(const Rtl::Variant& aMode) = 0;
};

inline constexpr Rtl::TGUID CLASS_ExpModelFunctions = Rtl::MakeGUID("{C06168EB-5E3A-4DB1-B531-013C3DE26FBA}");
inline constexpr const char* ExpModelFunctionsClassName = "ExpModelFunctions";

// Declares the library's classes with a program's automation server.
inline void DeclareTypeLibrary(Rtl::TComServer& server) {
    server.DeclareCoClass(CLASS_ExpModelFunctions, ExpModelFunctionsClassName, IExpModelFunctions::IID);
}

} // namespace VKTDev
