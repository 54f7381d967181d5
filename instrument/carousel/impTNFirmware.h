#pragma once
// The firmware images of the carousel processors: one component per processor of each series with its image, the
// checksum the processor's ROM loader must report for it and its version, each replaceable through "TNS4.ini";
// the manager that holds the built-in components; and the check of an image before it goes to a loader.

#include "instrument/carousel/intTNExpModel.h"
#include "foundation/framework/services/intService.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TNModel {

using TFirmwareBytes = std::vector<std::uint8_t>;

// The folder of "TNS4.ini" (and of the image files it names): a setting, by default the program's folder.
void SetTNS4IniFolder(const std::string& aFolder);
std::string GetTNS4IniFolder();
std::string TNS4IniPath();

// Key/value lines of one section of an INI file, in file order (empty when the file or section is missing).
struct TIniEntry {
    std::string Name;
    std::string Value;
};
std::vector<TIniEntry> ReadIniSection(const std::string& aFile, const std::string& aSection, bool* aFound = nullptr);

// The checksum a processor's ROM loader reports for memory: CRC-16 (polynomial 0x1021, start 0xFFFF) over the
// bytes from 0 to aLast; unwritten bytes read 0xFF.
std::uint16_t LoaderChecksum(const std::uint8_t* aMemory, std::size_t aCount);
// Four upper-case hexadecimal digits.
std::string ChecksumText(std::uint16_t aValue);

// Checks an Intel HEX image for the loader: ":" lines of hexadecimal digits ended by CR LF, each record's length
// and checksum byte, data records in ascending order inside 0..aLastAddress, and one end record, last. Raises
// EFirmwareLoad 9199 naming the file, the line and the fault.
void CheckFirmwareImage(const TFirmwareBytes& aImage, std::uint32_t aLastAddress, const std::string& aFileName);
// The memory (aLastAddress + 1 bytes, 0xFF where no record writes) that a checked image fills.
std::vector<std::uint8_t> FirmwareMemory(const TFirmwareBytes& aImage, std::uint32_t aLastAddress);

class TTNFirmware : public Rtl::TObject {
    TN_CLASS(TTNFirmware, Rtl::TObject)
public:
    TTNFirmware();

    // The image bytes to load: the INI's external image when it names one, else the stored image. Raises the
    // platform's file error for an INI image that cannot be opened.
    const TFirmwareBytes& GetData();
    std::string GetCRC();
    std::string GetVersion();
    void LoadFromFile(const std::string& aFileName);
    std::string GetCRCFromTNS4Ini();
    // True and the external image when the INI names one.
    bool GetFirmwareFromTNS4Ini();
    std::string GetTNS4IniSection() const;
    // The image's file when it came from the INI file, else the component's name.
    std::string GetImageName() const { return FImageName; }
    void SetTest(bool aValue);
    bool GetTest() const { return FTest; }

    // The stored image: 32-bit little-endian length, then the bytes (a length of 0 or less: no image).
    void ReadData(Rtl::TStream* aStream);
    void WriteData(Rtl::TStream* aStream) const;
    const TFirmwareBytes& StoredImage() const { return FData; }
    void SetStoredImage(TFirmwareBytes aImage) { FData = std::move(aImage); }

    std::string Name;
    bool UseTNS4Ini = true;
    std::string CRC;
    std::string Firmware = "(none)";
    std::string InstrumentType;
    std::string ProcessorType;
    bool UseWildCardsForEmptyCRC = true;
    std::string Version;
    std::string IniVersion;
    // The last address of the range the processor's loader checks.
    std::uint32_t LastAddress = 0x5FFF;

private:
    TFirmwareBytes FData;
    TFirmwareBytes FExternal;
    std::string FImageName;
    bool FTest = false;
};

class TTNFirmwareMgr {
public:
    TTNFirmwareMgr();
    ~TTNFirmwareMgr();
    // Exception "The firmware manager does not have the firmware for instrument %s, processor %s!" without one.
    TTNFirmware* RequestFirmware(const std::string& aInstrumentType, const std::string& aProcessorType);
    std::int32_t GetVersionCount();
    BaseRuntime::TSubVersionInfo GetVersions(std::int32_t aIndex);
    std::int32_t ComponentCount() const { return std::int32_t(FComponents.size()); }
    TTNFirmware* Component(std::int32_t aIndex) const { return FComponents[std::size_t(aIndex)]; }

private:
    std::vector<TTNFirmware*> FComponents;
};

// The one manager of the program.
TTNFirmwareMgr* TNFirmwareMgr();

// A built-in image of our own: 16-byte data records from 0 to aLastAddress, filled deterministically from aSeed,
// and the end record.
TFirmwareBytes BuildFirmwareImage(std::uint32_t aSeed, std::uint32_t aLastAddress);

} // namespace TNModel
