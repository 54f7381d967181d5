#pragma once
// The programming description file (.dat, an INI text) of one release of the instrument software: the main
// application with its load parameters and check sums, the boot-system images, and the software files of the
// slave controllers. Every file it names lies in the .dat file's own folder.

#include "instrument/controller/IaBuildPolicy.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TN_IA_NAMESPACE {

TN_DECLARE_EXCEPTION(EDatFileError, Rtl::Exception);

// A read-only INI file read whole into memory: section and key names without regard to ASCII letter case; the
// first of repeated keys holds. Values are trimmed, except in the service build, which hands them out as
// written after "=".
class TDatIniFile {
public:
    explicit TDatIniFile(const std::string& fileName);
    const std::string& FileName() const { return FFileName; }
    bool SectionExists(const std::string& section) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& otherwise) const;

private:
    std::string FFileName;
    std::map<std::string, std::map<std::string, std::string>> FSections;
};

class TDatFileCtrlInfo {
public:
    virtual ~TDatFileCtrlInfo() = default;
    int SlaveAddress = 0;
    int SubSlaveAddress = 0;
    int ProtocolType = 0;
    int SlotTime = 4;
    std::string ProgramFile;
    std::string ExArticleNr;
};

class TDatFileCtrlInfoList {
public:
    void LoadFromFile(const std::string& fileName);
    void LoadFromFile(const TDatIniFile& ini);
    void ReadControllerInfo(const TDatIniFile& ini, const std::string& section);
    int FindSpecific(int slaveAddress, int subSlaveAddress, const std::string& articleNr) const;
    int FindDefault(int slaveAddress, int subSlaveAddress) const;
    int Find(int slaveAddress, int subSlaveAddress, const std::string& articleNr) const;
    int Add(std::unique_ptr<TDatFileCtrlInfo> item);
    void Clear() { FItems.clear(); }
    int GetCount() const { return static_cast<int>(FItems.size()); }
    TDatFileCtrlInfo& GetItem(int index) const;

private:
    std::vector<std::unique_ptr<TDatFileCtrlInfo>> FItems;
};

class TDatFileRQCPUInfo {
public:
    virtual ~TDatFileRQCPUInfo() = default;
    virtual std::string GetSectionName() const = 0;
    void LoadFromFile(const std::string& fileName);
    virtual void LoadFromFile(const TDatIniFile& ini);

    std::int32_t InfoAddress = 0, StartAddress = 0, Priority = 100;
    std::string ProgramFile, Name, Version;
};

class TDatFileRQCPU51Info : public TDatFileRQCPUInfo {
public:
    using TDatFileRQCPUInfo::LoadFromFile;
    std::string GetSectionName() const override { return "RQ51Application"; }
    void LoadFromFile(const TDatIniFile& ini) override;
    std::int32_t SumStart = 0, SumSize = 0, CheckSum = 0;
    std::string EpldA, EpldB, UES, BootSystemA, BootSystemB;
};

class TDatFileRQCPU38Info : public TDatFileRQCPUInfo {
public:
    using TDatFileRQCPUInfo::LoadFromFile;
    std::string GetSectionName() const override { return "RQ38Application"; }
    void LoadFromFile(const TDatIniFile& ini) override;
    std::int32_t RomCRCStart = 0, RomCRCSize = 0, RomCRC32 = 0, RamCRCStart = 0, RamCRCSize = 0, RamCRC32 = 0;
    std::string BootSystem, BootSystemLoader;
#if defined(TN_IA_SERVICE_BUILD)
    // The board's boot script, kept as the reader gives it (nothing in the package runs it).
    std::string RedBootScript;
#endif
};

namespace IaProgrammingDatFile {
// The folder of the .dat file followed by the value; a value that is absolute or climbs out of the folder with
// ".." raises EDatFileError naming the file and the section.
std::string FileInFolder(const TDatIniFile& ini, const std::string& section, const std::string& value);
} // namespace IaProgrammingDatFile

} // namespace TN_IA_NAMESPACE
