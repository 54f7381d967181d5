#pragma once
// The type codes of data, entities and links: one type object per number, each with its letter, and the
// process-wide factories that hand them out by number and by letter.

#include "objectserver/store/xdmUtil.h"

#include <string>

namespace Vantor4 {

// The letter of a type object, as rows store it.
struct IxdpLCode : Rtl::IInterface {
    TN_INTERFACE(IxdpLCode, "{D07B82C6-D8C6-43A1-978F-C8C2A5416BF0}");
    virtual std::string GetCode() = 0;
};

// Finding type objects by letter: exact, case-sensitive matches in number order. A match hands the object out
// and reports code 65 with the letter as detail; no match hands out nothing and reports code 17 (data),
// 18 (entities) or 19 (links) with the letter as detail.
struct IxdpLDataCodes : Rtl::IInterface {
    TN_INTERFACE(IxdpLDataCodes, "{B5D67298-6C24-42D4-8BF9-6BC956C3CDC0}");
    virtual void LDataByCode(const std::string& code, Rtl::Intf<IxdmLData>& lData,
                             Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};
struct IxdpLEntityCodes : Rtl::IInterface {
    TN_INTERFACE(IxdpLEntityCodes, "{0A0DFC5C-7782-4135-91C0-2941E6B213C3}");
    virtual void LEntityByCode(const std::string& code, Rtl::Intf<IxdmLEntity>& lEntity,
                               Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};
struct IxdpLLinkCodes : Rtl::IInterface {
    TN_INTERFACE(IxdpLLinkCodes, "{6896E8DA-9FCE-4FE8-8947-42A0CAE30EB5}");
    virtual void LLinkByCode(const std::string& code, Rtl::Intf<IxdmLLink>& lLink,
                             Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};

// The process-wide factories, made on the first request and kept until the program ends.
struct CoxdmLDataFactory {
    static Rtl::Intf<IxdmLDataFactory> CreateInstance();
};
struct CoxdmLEntityFactory {
    static Rtl::Intf<IxdmLEntityFactory> CreateInstance();
};
struct CoxdmLLinkFactory {
    static Rtl::Intf<IxdmLLinkFactory> CreateInstance();
};

namespace xdpL {
// Shortcuts over the process-wide factories.
Rtl::Intf<IxdmLData> LData(TxdmLDataType dataType);
// The letter of a type object ("" for none).
std::string Code(Rtl::IInterface* typeObject);
// By letter; the record as described for the factories.
Rtl::Intf<IxdmLData> LDataByCode(const std::string& code, Rtl::Intf<BaseRuntime::ItcError>& error);
} // namespace xdpL

} // namespace Vantor4
