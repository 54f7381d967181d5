#pragma once
// The free-standing data value: a type number and a content block, tied to no data row.

#include "objectserver/store/xdmUtil.h"

#include "platform/rtl/Classes.h"

namespace Vantor4 {

class TxdmUnboundData : public Rtl::TInterfacedObject, public IxdmUnboundData {
    TN_CLASS(TxdmUnboundData, Rtl::TInterfacedObject, IxdmUnboundData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdmUnboundData();
    Rtl::Intf<BaseRuntime::ImemReadOnly> Data() override { return FData; }
    std::string Text() override { return FData->GetAsString(); }
    TxdmLDataType DataType() override { return FDataType; }
    void SetData(BaseRuntime::ImemReadOnly* data) override;
    void SetText(const std::string& text) override;
    void SetDataType(TxdmLDataType dataType) override;
    Rtl::Intf<IxdmLData> LData() override;
    void SetLData(IxdmLData* lData) override;

private:
    void Clear();
    TxdmLDataType FDataType = dtNone;
    Rtl::Intf<BaseRuntime::ImemReadOnly> FData;
};

struct CoxdmUnboundData {
    static Rtl::Intf<IxdmUnboundData> CreateInstance();
    // Sets the type and the text unless the type is dtNone.
    static Rtl::Intf<IxdmUnboundData> CreateInstance(TxdmLDataType dataType, const std::string& text);
    // Sets the type and the block unless the type is dtNone.
    static Rtl::Intf<IxdmUnboundData> CreateInstance(TxdmLDataType dataType, BaseRuntime::ImemReadOnly* data);
};

} // namespace Vantor4
