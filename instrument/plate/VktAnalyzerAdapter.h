#pragma once
// The plate device's link over the controller access's analyzer: commands, status, acquisition-buffer figures,
// reference factors and the filter wheels with their flat-field parameters are the analyzer's; its events are
// handed on as the link's.

#include "instrument/plate/VktAnalyzerLink.h"

#include <memory>

namespace VKTModel {
class TVktAnalyzer;
}

namespace VKTModel::VktAnalyzerAdapter {

namespace L = VktAnalyzerLink;

class TVktAnalyzerAdapter : public L::TVktAnalyzerLink {
public:
    // Over a new analyzer.
    TVktAnalyzerAdapter();
    explicit TVktAnalyzerAdapter(std::unique_ptr<TVktAnalyzer> aAnalyzer);
    ~TVktAnalyzerAdapter() override;

    TVktAnalyzer& Analyzer() { return *FAnalyzer; }
    // The process-wide count of analyzers whose connection is active (at most one).
    static int ConnectedAnalyzers();

    std::string TransmitMessage(std::int32_t aChannelId, std::int32_t aMsgId, const std::string& aParams,
                                std::int32_t aTimeoutSec) override;
    L::TVktGeneralStatus GetGeneralStatus() override;
    std::int32_t GetLoadingClosed() override;
    std::int32_t GetPlateLoaded() override;
    L::TIaCHConnectionStatus GetConnectionStatus() override;
    std::int32_t AcquisitionsAvailable() override;
    bool ReadAcquisitionPacketsAvailable(std::int32_t& aCount, std::int32_t& aFirst, std::int32_t& aValues) override;
    double GetRefChannelFactor(std::int32_t aExcitationFilter) override;
    std::int32_t GetScalingFactor() override;
    L::TVktFilterWheel GetExcitationWheel() override;
    L::TVktFilterWheel GetEmissionWheel() override;
    std::int32_t GetBlockTypeCode() override;
    std::string GetSerialNumber() override;
    std::string GetBlockSerialNumber() override;
    std::string GetApplicationName() override;
    std::string GetApplicationVersion() override;
    // Only one analyzer of the process is connected at a time: a second activation stays inactive.
    void Activate(const std::string& aIPAddress) override;
    void Deactivate() override;
    bool GetActive() override;

    bool AppInit() override;
    void LampExchange() override;
    void GetLampCounters(std::int32_t& aHours, std::int32_t& aCount) override;
    void GetLampCounters(std::int32_t& aHours, std::int32_t& aCount, std::int32_t& aHours2,
                         std::int32_t& aCount2) override;
    void ReadBarcode(std::string& aId, std::string& aValue) override;
    bool ReadCounters() override;
    std::int32_t GetCounter(std::int32_t aIndex) override;
    std::int32_t GetCounterCount() override;
    L::TVktPlateType GetPlateType() override;
    void SetPlateType(L::TVktPlateType aType) override;
    bool IsMWPDetectionEnabled() override;
    void SetMWPDetection(bool aOn) override;
    std::vector<std::string> GetFWVersions() override;
    L::TVktModuleStates ReadAllStates() override;
    L::TIaCHSWVersionCheck GetVersionCheck() override;
    void SetVersionCheck(L::TIaCHSWVersionCheck aMode) override;
    std::string GetRequiredVersion() override;
    void SetRequiredVersion(const std::string& aVersion) override;
    std::string GetProgrammingDatFile() override;
    void SetProgrammingDatFile(const std::string& aFile) override;

private:
    std::unique_ptr<TVktAnalyzer> FAnalyzer;
    std::mutex FLock; // activation, settings
    bool FActivated = false;
};

} // namespace VKTModel::VktAnalyzerAdapter
