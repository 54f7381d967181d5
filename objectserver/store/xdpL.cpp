#include "objectserver/store/xdpL.h"

#include "objectserver/store/xdmError.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace Vantor4 {

using Rtl::Intf;

namespace {

class TxdpLData final : public Rtl::TInterfacedObject, public IxdmLData, public IxdpLCode {
    TN_CLASS(TxdpLData, Rtl::TInterfacedObject, IxdmLData, IxdpLCode)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TxdpLData(TxdmLDataType type) : FType(type) {}
    TxdmLDataType DataType() override { return FType; }
    bool IsBinary() override { return FType == dtBinary; }
    bool IsNone() override { return FType == dtNone; }
    bool IsXML() override { return FType == dtXML; }
    bool IsTextual() override { return FType == dtText || FType == dtXML; }
    std::string GetCode() override { return std::string(1, "NBTX"[FType]); }

private:
    TxdmLDataType FType;
};

class TxdpLEntity final : public Rtl::TInterfacedObject, public IxdmLEntity, public IxdpLCode {
    TN_CLASS(TxdpLEntity, Rtl::TInterfacedObject, IxdmLEntity, IxdpLCode)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TxdpLEntity(std::uint8_t type) : FType(type) {}
    bool IsIndependent() override { return FType == 1; }
    std::string GetCode() override { return FType == 1 ? "I" : "D"; }

private:
    std::uint8_t FType;
};

class TxdpLLink final : public Rtl::TInterfacedObject, public IxdmLLink, public IxdpLCode {
    TN_CLASS(TxdpLLink, Rtl::TInterfacedObject, IxdmLLink, IxdpLCode)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TxdpLLink(std::uint8_t type) : FType(type) {}
    bool IsDirectional() override { return FType == 1; }
    std::string GetCode() override { return FType == 1 ? "O" : "G"; }

private:
    std::uint8_t FType;
};

// Finds the first object of the list whose letter is exactly the code.
template <class I, std::size_t N>
void FindByCode(const Intf<I> (&items)[N], const std::string& code, unsigned failureCode, Intf<I>& found,
                Intf<BaseRuntime::ItcError>& error) {
    found = nullptr;
    for (const Intf<I>& item : items)
        if (xdpL::Code(item.get()) == code) {
            found = item;
            error = CoxdmError::CreateInstance(S_XDP_Decoded, code);
            return;
        }
    error = CoxdmError::CreateInstance(failureCode, code);
}

class TxdpLDataFactory final : public Rtl::TInterfacedObject, public IxdmLDataFactory, public IxdpLDataCodes {
    TN_CLASS(TxdpLDataFactory, Rtl::TInterfacedObject, IxdmLDataFactory, IxdpLDataCodes)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdpLDataFactory() {
        for (int i = 0; i < 4; ++i)
            FItems[i] = Intf<IxdmLData>(Rtl::New<TxdpLData>(static_cast<TxdmLDataType>(i)));
    }
    Intf<IxdmLData> LData(TxdmLDataType dataType) override {
        if (dataType > dtXML) throw ExdmError(E_XDP_BadLDataCode, Rtl::IntToStr(dataType));
        return FItems[dataType];
    }
    void LDataByCode(const std::string& code, Intf<IxdmLData>& lData, Intf<BaseRuntime::ItcError>& error) override {
        FindByCode(FItems, code, E_XDP_BadLDataCode, lData, error);
    }

private:
    Intf<IxdmLData> FItems[4];
};

class TxdpLEntityFactory final : public Rtl::TInterfacedObject, public IxdmLEntityFactory, public IxdpLEntityCodes {
    TN_CLASS(TxdpLEntityFactory, Rtl::TInterfacedObject, IxdmLEntityFactory, IxdpLEntityCodes)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdpLEntityFactory() {
        for (int i = 0; i < 2; ++i) FItems[i] = Intf<IxdmLEntity>(Rtl::New<TxdpLEntity>(static_cast<std::uint8_t>(i)));
    }
    Intf<IxdmLEntity> LEntity(std::uint8_t entityType) override {
        if (entityType > 1) throw ExdmError(E_XDP_BadLEntityCode, Rtl::IntToStr(entityType));
        return FItems[entityType];
    }
    void LEntityByCode(const std::string& code, Intf<IxdmLEntity>& lEntity,
                       Intf<BaseRuntime::ItcError>& error) override {
        FindByCode(FItems, code, E_XDP_BadLEntityCode, lEntity, error);
    }

private:
    Intf<IxdmLEntity> FItems[2];
};

class TxdpLLinkFactory final : public Rtl::TInterfacedObject, public IxdmLLinkFactory, public IxdpLLinkCodes {
    TN_CLASS(TxdpLLinkFactory, Rtl::TInterfacedObject, IxdmLLinkFactory, IxdpLLinkCodes)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdpLLinkFactory() {
        for (int i = 0; i < 2; ++i) FItems[i] = Intf<IxdmLLink>(Rtl::New<TxdpLLink>(static_cast<std::uint8_t>(i)));
    }
    Intf<IxdmLLink> LLink(std::uint8_t linkType) override {
        if (linkType > 1) throw ExdmError(E_XDP_BadLLinkCode, Rtl::IntToStr(linkType));
        return FItems[linkType];
    }
    void LLinkByCode(const std::string& code, Intf<IxdmLLink>& lLink, Intf<BaseRuntime::ItcError>& error) override {
        FindByCode(FItems, code, E_XDP_BadLLinkCode, lLink, error);
    }

private:
    Intf<IxdmLLink> FItems[2];
};

} // namespace

// Made on first use (thread-safe by the language) and kept until the program ends.
Intf<IxdmLDataFactory> CoxdmLDataFactory::CreateInstance() {
    static const Intf<IxdmLDataFactory> factory(Rtl::New<TxdpLDataFactory>());
    return factory;
}

Intf<IxdmLEntityFactory> CoxdmLEntityFactory::CreateInstance() {
    static const Intf<IxdmLEntityFactory> factory(Rtl::New<TxdpLEntityFactory>());
    return factory;
}

Intf<IxdmLLinkFactory> CoxdmLLinkFactory::CreateInstance() {
    static const Intf<IxdmLLinkFactory> factory(Rtl::New<TxdpLLinkFactory>());
    return factory;
}

namespace xdpL {

Intf<IxdmLData> LData(TxdmLDataType dataType) { return CoxdmLDataFactory::CreateInstance()->LData(dataType); }

std::string Code(Rtl::IInterface* typeObject) {
    Intf<IxdpLCode> code = Rtl::Supports<IxdpLCode>(typeObject);
    return code ? code->GetCode() : std::string();
}

Intf<IxdmLData> LDataByCode(const std::string& code, Intf<BaseRuntime::ItcError>& error) {
    Intf<IxdmLData> result;
    Rtl::Supports<IxdpLDataCodes>(CoxdmLDataFactory::CreateInstance())->LDataByCode(code, result, error);
    return result;
}

} // namespace xdpL
} // namespace Vantor4
