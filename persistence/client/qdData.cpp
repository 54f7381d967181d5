/*
 * Implements the payload that stored objects carry: a type tag beside one byte string that holds
 * text, XML and binary content alike. Each content setter replaces tag and bytes together, and the
 * getters read them without changing either. The factories make an object that starts as dtInvalid
 * and then fill it through Reset, SetText or SetBinary.
 */
#include "persistence/client/qdData.h"

using namespace BaseRuntime;

namespace BaseStore {
namespace {

template <class I, class T, class... A>
Intf<I> MakeData(A&&... args)
{
    return Intf<I>(static_cast<I*>(Rtl::New<T>(std::forward<A>(args)...)));
}

class TqdData : public Rtl::TInterfacedObject, public IqdData {
    TN_CLASS(TqdData, Rtl::TInterfacedObject, IqdData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<ItcMemoryBlock> GetAsBinary() override { return CotcMemoryBlock::CreateInstance(FBytes); }
    // An invalid payload reads as empty text even if it still holds bytes, as after
    // SetDataType(dtInvalid), which changes the tag alone.
    std::string GetAsText() override { return GetIsValid() ? FBytes : std::string(); }
    std::string GetAsXML() override { return GetAsText(); }
    TqdDataType GetDataType() override { return FType; }
    // Only the tag counts: dtNone is valid but empty, while a dtText payload with no bytes is not
    // empty.
    bool GetIsEmpty() override { return !GetIsValid() || FType == dtNone; }
    bool GetIsValid() override { return FType != dtInvalid; }
    void SetAsBinary(ItcMemoryBlock* block) override { SetBinary(dtBinary, block); }
    void SetAsText(const std::string& text) override { SetText(dtText, text); }
    void SetAsXML(const std::string& text) override { SetText(dtXML, text); }
    void SetDataType(TqdDataType type) override { FType = type; }
    void Clear() override { Reset(dtInvalid); }
    void Reset(TqdDataType type) override
    {
        FBytes.clear();
        FType = type;
    }
    void SetText(TqdDataType type, const std::string& text) override
    {
        FType = type;
        FBytes = text;
    }
    void SetBinary(TqdDataType type, ItcMemoryBlock* block) override
    {
        FType = type;
        // A null or empty block leaves no bytes, yet the type is still set.
        FBytes = block && !block->GetIsEmpty() ? block->GetAsString() : std::string();
    }
    void Assign(IqdData* other) override
    {
        // A null source gives dtNone, not dtInvalid; an invalid source passes on its tag without
        // bytes.
        if (!other)
            Reset(dtNone);
        else
            SetText(other->GetDataType(), other->GetIsValid() ? other->GetAsText() : std::string());
    }

private:
    TqdDataType FType = dtInvalid;
    std::string FBytes;
};

} // namespace

Intf<IqdData> CoqdData::CreateInstance()
{
    auto data = MakeData<IqdData, TqdData>();
    data->Reset(dtNone);
    return data;
}

Intf<IqdData> CoqdData::CreateInstance(TqdDataType type, const std::string& text)
{
    auto data = MakeData<IqdData, TqdData>();
    data->SetText(type, text);
    return data;
}

Intf<IqdData> CoqdData::CreateInstance(TqdDataType type, ItcMemoryBlock* block)
{
    auto data = MakeData<IqdData, TqdData>();
    data->SetBinary(type, block);
    return data;
}

} // namespace BaseStore
