/*
 * Holds a content block with a type number, independent of any data row. The block is replaced as
 * a whole and is never null after construction, which lets the text be read from it without a
 * test. Type and content are set separately, but setting the type to none also empties the
 * content.
 */
#include "objectserver/store/xdmUnboundData.h"

#include "objectserver/store/xdpL.h"

namespace Vantor4 {

using Rtl::Intf;

namespace {
Intf<BaseRuntime::ImemReadOnly> EmptyBlock() { return BaseRuntime::ComemReadOnly::CreateInstance(""); }
} // namespace

TxdmUnboundData::TxdmUnboundData() : FData(EmptyBlock()) {}

void TxdmUnboundData::Clear() {
    FDataType = dtNone;
    FData = EmptyBlock();
}

void TxdmUnboundData::SetData(BaseRuntime::ImemReadOnly* data) {
    // A copy that nobody else can change.
    FData = data ? data->CloneReadOnly() : EmptyBlock();
    // Covers a copy that comes back null.
    if (!FData) FData = EmptyBlock();
}

void TxdmUnboundData::SetText(const std::string& text) { FData = BaseRuntime::ComemReadOnly::CreateInstance(text); }

void TxdmUnboundData::SetDataType(TxdmLDataType dataType) {
    if (dataType == dtNone)
        Clear();
    else
        FDataType = dataType;
}

Intf<IxdmLData> TxdmUnboundData::LData() { return xdpL::LData(FDataType); }

void TxdmUnboundData::SetLData(IxdmLData* lData) {
    if (!lData || lData->IsNone())
        Clear();
    else
        FDataType = lData->DataType();
}

Intf<IxdmUnboundData> CoxdmUnboundData::CreateInstance() {
    return Intf<IxdmUnboundData>(Rtl::New<TxdmUnboundData>());
}

Intf<IxdmUnboundData> CoxdmUnboundData::CreateInstance(TxdmLDataType dataType, const std::string& text) {
    Intf<IxdmUnboundData> v = CreateInstance();
    // With dtNone the content passed in is ignored and the new value stays empty, so no content is
    // stored without a type here.
    if (dataType != dtNone) {
        v->SetDataType(dataType);
        v->SetText(text);
    }
    return v;
}

Intf<IxdmUnboundData> CoxdmUnboundData::CreateInstance(TxdmLDataType dataType, BaseRuntime::ImemReadOnly* data) {
    Intf<IxdmUnboundData> v = CreateInstance();
    if (dataType != dtNone) {
        v->SetDataType(dataType);
        v->SetData(data);
    }
    return v;
}

} // namespace Vantor4
