#pragma once
// The colour-compensation data set as a model object: one TCCSmoothedDataRec, streamed field by field. Stored
// data sets older than version 4 lack what compensation needs and are refused (1310).

#include "model/intDUDuvModel.h"

namespace BaseModel {

class TCCSmoothedData : public TEMRoot, public ICCSmoothedData {
    TN_CLASS(TCCSmoothedData, TEMRoot, ICCSmoothedData)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 4; }

    void SetAvailableSamples(std::int32_t count, bool value) override;
    BaseRuntime::TtcBooleanArray GetAvailableChannels() override { return FData.CanCompensate; }
    std::int32_t GetChannelCount() override { return FData.CanCompensate.Length(); }
    TCCSmoothedDataRec GetData() override { return FData; }
    void SetData(const TCCSmoothedDataRec& value) override { FData = value; }
    std::int32_t IndexOfDye(const std::string& name) override;

    void Assign(Rtl::TPersistent* source) override;
    void BeforeLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // The two cubes and the can-compensate array are emptied; the dye names stay.
    void DoClear(bool notify, bool deep) override;

private:
    TCCSmoothedDataRec FData;
};

} // namespace BaseModel
