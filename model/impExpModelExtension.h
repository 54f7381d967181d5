#pragma once
// The base of the instrument families' model extension services: the classes a family uses and its numeric
// limits, with the defaults a family overrides where it differs; and the listener set of a per-position
// information list.

#include "foundation/framework/services/uService.h"
#include "model/intDUDuvModel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace BaseModel {

class TExpModelExtension : public BaseRuntime::TService, public virtual IExpModelExtension {
    TN_CLASS(TExpModelExtension, BaseRuntime::TService, IExpModelExtension)
    TN_FORWARD_IINTERFACE(BaseRuntime::TService)
public:
    Rtl::TClass GetExperimentClass() override { return nullptr; }
    // The schema entries of "ExperimentKit", "Experiment" and "EMSample".
    Rtl::Intf<BaseRuntime::IObjectClass> GetExperimentKitObjectClass() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetExperimentObjectClass() override;
    Rtl::Intf<BaseRuntime::IObjectClass> GetInstrumentObjectClass() override { return nullptr; }
    Rtl::Intf<BaseRuntime::IObjectClass> GetSampleObjectClass() override;
    Rtl::TClass GetSampleContainerClass() override { return FSampleContainerClass; }
    Rtl::TClass GetSampleSelectorClass() override { return FSampleSelectorClass; }
    void SetSampleContainerClass(Rtl::TClass value) override { FSampleContainerClass = value; }
    void SetSampleSelectorClass(Rtl::TClass value) override { FSampleSelectorClass = value; }
    // "ShowSampleNames" of the configuration (default "yes"): true unless "no" (any case).
    bool GetShowSampleName() override;
    // "ShowSampleTargetInfo" (default "no"): true only for "yes" (any case).
    bool GetShowSampleTargetInfo() override;
    // The non-empty values of the configuration's sub-folder "TargetPropertyNames", in order.
    void GetTargetInfoProperties(Rtl::TStrings* list) override;
    bool AcquireImportInstrument(IPersistenceMgr*, const std::string&, Rtl::Intf<Rtl::IInterface>& instrument) override {
        instrument = nullptr;
        return false;
    }
    // An instrument that can hold that many samples and channels, for a file set imported as an experiment; the
    // base has none (a family that can make one overrides this).
    virtual Rtl::Intf<Rtl::IInterface> AcquireImportInstrument(IPersistenceMgr* mgr, std::int32_t sampleCount,
                                                               std::int32_t channelCount) {
        return nullptr;
    }
    bool GetAllowAnalysisOnError() override { return false; }
    bool GetAllowAnalysisOnAbort() override { return false; }
    Rtl::Intf<Rtl::IInterface> GetDTFormatContainer() override { return FDTFormatContainer; }
    void SetDTFormatContainer(Rtl::IInterface* value) override { FDTFormatContainer = value; }
    std::int32_t GetMinSampleCount() override { return 1; }
    std::int32_t GetMaxChannelCount() override { return 0; }
    std::int32_t GetMaxSampleCount() override { return 32; }
    std::int32_t GetMinTargetTemp(const std::string&) override { return 37; }
    std::int32_t GetMaxTargetTemp() override { return 99; }
    std::int32_t GetMinStepSize() override { return 0; }
    std::int32_t GetMaxStepSize() override { return 20; }
    std::int32_t GetMinStepDelay() override { return 0; }
    std::int32_t GetMaxStepDelay() override { return 99; }
    std::int32_t GetMinProgramCycles() override { return 1; }
    std::int32_t GetMaxProgramCycles() override { return 99; }
    std::int32_t GetMaxPrograms() override { return 99; }
    std::int32_t GetMaxSegments() override { return 99; }
    double GetMaxRealSlopeUp() override { return 7.0; }
    double GetMaxRealSlopeDown() override { return 7.0; }
    double GetMaxUserSlope() override { return 20.0; }
    double GetMinRealSlope() override { return 0.05; }
    double GetOvershootUpDelay() override { return 5000.0; }
    double GetOvershootDownDelay() override { return 5000.0; }

private:
    std::string ConfigValue(const std::string& name, const std::string& defaultValue);
    Rtl::Intf<Rtl::IInterface> FDTFormatContainer;
    Rtl::TClass FSampleSelectorClass = nullptr;
    Rtl::TClass FSampleContainerClass = nullptr;
};

struct ISocketInfoListListener : Rtl::IInterface {
    TN_INTERFACE(ISocketInfoListListener, "{59C5136B-3205-4548-B13D-746C2F02E23A}");
    virtual void SocketInfoListChanged(Rtl::IInterface* list) = 0;
};

struct ISocketInfoListListeners : Rtl::IInterface {
    TN_INTERFACE(ISocketInfoListListeners, "{98286F1A-569E-4D49-8316-F0F8A162C2AE}");
    // Every registered listener that is an ISocketInfoListListener, in registration order.
    virtual void BroadcastEvent(Rtl::IInterface* list) = 0;
    virtual void AddChgListener(Rtl::IInterface* listener) = 0;
    virtual void RemoveChgListener(Rtl::IInterface* listener) = 0;
};

class TSocketInfoListListeners : public Rtl::TInterfacedObject, public ISocketInfoListListeners {
    TN_CLASS(TSocketInfoListListeners, Rtl::TInterfacedObject, ISocketInfoListListeners)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void BroadcastEvent(Rtl::IInterface* list) override;
    void AddChgListener(Rtl::IInterface* listener) override;
    void RemoveChgListener(Rtl::IInterface* listener) override;
    // Whether the listener list exists (made with the first listener, dropped with the last).
    bool HasListenerList() const { return FListeners != nullptr; }

private:
    std::unique_ptr<std::vector<Rtl::Intf<Rtl::IInterface>>> FListeners;
};

// ---- Socket information of a plate view: per position (well) a short list of items (name, value, colour)

struct ISocketInfoItem : Rtl::IInterface {
    TN_INTERFACE(ISocketInfoItem, "{7A3C52E1-0B94-4D6F-A2E8-51C7D93F0B61}");
    virtual std::int32_t GetColor() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetValue() = 0;
    virtual void SetValue(const std::string& value) = 0;
};

struct ISocketInfo : Rtl::IInterface {
    TN_INTERFACE(ISocketInfo, "{7A3C52E1-0B94-4D6F-A2E8-51C7D93F0B62}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ISocketInfoItem> GetSocketItems(std::int32_t index) = 0;
};

struct ISocketInfoList : Rtl::IInterface {
    TN_INTERFACE(ISocketInfoList, "{7A3C52E1-0B94-4D6F-A2E8-51C7D93F0B63}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ISocketInfo> GetSocketInfoItems(std::int32_t position) = 0;
    virtual void AddChgListener(Rtl::IInterface* listener) = 0;
    virtual void RemoveChgListener(Rtl::IInterface* listener) = 0;
};

} // namespace BaseModel
