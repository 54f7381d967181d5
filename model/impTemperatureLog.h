#pragma once
// The temperature course of a run: pairs of time stamp and temperature, appended entry by entry from the run's
// thread and read from any other. Every operation that changes the log or reads its entries holds the log's own
// re-entrant lock. The log also reads and writes a small binary file of its own.

#include "model/intDUDuvModel.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace BaseModel {

using TCardinalDynArray = std::vector<std::uint32_t>;

struct IEMTemperatureLog : Rtl::IInterface {
    TN_INTERFACE(IEMTemperatureLog, "{D52A09A6-B2F0-4D50-8041-EB74FFFBB62A}");
    virtual std::int32_t Add(std::uint32_t time, double temperature) = 0;
    virtual void Compact() = 0;
    virtual void Grow(std::int32_t n) = 0;
    virtual std::int32_t GetCapacity() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual std::int32_t GetGrowthFactor() = 0;
    virtual double GetMaxTemperature() = 0;
    virtual std::uint32_t GetMaxTime() = 0;
    virtual double GetTemperatures(std::int32_t index) = 0;
    virtual std::uint32_t GetTimes(std::int32_t index) = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual void SetCapacity(std::int32_t value) = 0;
    virtual void SetCount(std::int32_t value) = 0;
    virtual void SetGrowthFactor(std::int32_t value) = 0;
};

// Filling a log in place: lock, set the count, write the arrays, unlock.
struct IRWTemperatureLog : Rtl::IInterface {
    TN_INTERFACE(IRWTemperatureLog, "{B51CA31A-825E-444B-AE59-61636E8FBBB8}");
    virtual void LockProperties() = 0;
    virtual void SetCount(std::int32_t value) = 0;
    virtual TCardinalDynArray& GetTimesArray() = 0;
    virtual std::vector<double>& GetTemperaturesArray() = 0;
    virtual void UnlockProperties() = 0;
};

class TEMTemperatureLog : public TEMRoot, public IEMTemperatureLog, public IRWTemperatureLog {
    TN_CLASS(TEMTemperatureLog, TEMRoot, IEMTemperatureLog, IRWTemperatureLog)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    static constexpr const char* Signature = "KORAL2 Raw Data Stream";
    static constexpr std::int32_t FileVersion = 1;
    static constexpr std::int32_t HeaderSize = 30;

    std::int32_t Add(std::uint32_t time, double temperature) override;
    void Compact() override;
    void Grow(std::int32_t n) override;
    std::int32_t GetCapacity() override { return static_cast<std::int32_t>(FTimes.size()); }
    std::int32_t GetCount() override { return FCount; }
    std::int32_t GetGrowthFactor() override { return FGrowthFactor; }
    double GetMaxTemperature() override;
    std::uint32_t GetMaxTime() override;
    double GetTemperatures(std::int32_t index) override;
    std::uint32_t GetTimes(std::int32_t index) override;
    // Raises EEMException 1044 or 1045 for a file that is not a temperature log of this version, and a clear
    // error for a count the file cannot hold, before any entry is made.
    void LoadFromFile(const std::string& fileName) override;
    void SaveToFile(const std::string& fileName) override;
    void SetCapacity(std::int32_t value) override;
    void SetCount(std::int32_t value) override;
    void SetGrowthFactor(std::int32_t value) override;

    void LockProperties() override { FLock.lock(); }
    void UnlockProperties() override { FLock.unlock(); }
    TCardinalDynArray& GetTimesArray() override { return FTimes; }
    std::vector<double>& GetTemperaturesArray() override { return FTemps; }

    void Assign(Rtl::TPersistent* source) override;
    std::string GetSummaryRoot() override { return "TempLog"; }
    // Holds the log's lock: a run appends from another thread while a summary is written.
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    void SetCapacityPrim(std::int32_t value);

    TCardinalDynArray FTimes;
    std::vector<double> FTemps;
    std::int32_t FCount = 0;
    std::int32_t FGrowthFactor = 4;
    std::recursive_mutex FLock;
};

} // namespace BaseModel
