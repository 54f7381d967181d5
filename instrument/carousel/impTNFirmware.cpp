#include "instrument/carousel/impTNFirmware.h"

#include "platform/core/Format.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace TNModel {

namespace {

std::mutex& FolderLock() {
    static std::mutex lock;
    return lock;
}
std::string& FolderCell() {
    static std::string folder;
    return folder;
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string IniValue(const std::vector<TIniEntry>& aEntries, const std::string& aKey) {
    for (const auto& e : aEntries)
        if (SameText(e.Name, aKey)) return e.Value;
    return {};
}

[[noreturn]] void ImageFault(const std::string& aFile, std::size_t aLine, const std::string& aFault) {
    throw EFirmwareLoad(BaseRuntime::NelkoFmt, "The firmware image %s is damaged (line %d: %s); nothing was loaded!",
                        {aFile, std::int32_t(aLine), aFault}, 9199, BaseRuntime::NelkoES_Warning);
}

int HexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Walks the records of an image, checking each; aRecord(address, data) for every data record.
template <class F>
void WalkImage(const TFirmwareBytes& aImage, std::uint32_t aLastAddress, const std::string& aFile, F aRecord) {
    std::size_t pos = 0, line = 0;
    bool ended = false;
    std::int64_t next = 0;
    if (aImage.empty()) ImageFault(aFile, 0, "the image is empty");
    while (pos < aImage.size()) {
        ++line;
        if (ended) ImageFault(aFile, line, "a record follows the end record");
        std::size_t eol = pos;
        while (eol < aImage.size() && aImage[eol] != '\r' && aImage[eol] != '\n') ++eol;
        if (eol >= aImage.size() || aImage[eol] != '\r' || eol + 1 >= aImage.size() || aImage[eol + 1] != '\n')
            ImageFault(aFile, line, "the line is not ended by CR LF");
        if (aImage[pos] != ':') ImageFault(aFile, line, "the line does not start with \":\"");
        const std::size_t digits = eol - pos - 1;
        if (digits % 2 != 0 || digits < 10) ImageFault(aFile, line, "the record is too short or has an odd digit count");
        std::vector<std::uint8_t> bytes(digits / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const int hi = HexDigit(aImage[pos + 1 + 2 * i]), lo = HexDigit(aImage[pos + 2 + 2 * i]);
            if (hi < 0 || lo < 0) ImageFault(aFile, line, "a character is no hexadecimal digit");
            bytes[i] = std::uint8_t(hi * 16 + lo);
        }
        const std::size_t length = bytes[0];
        if (bytes.size() != length + 5) ImageFault(aFile, line, "the record's length does not match its data");
        std::uint8_t sum = 0;
        for (auto b : bytes) sum = std::uint8_t(sum + b);
        if (sum != 0) ImageFault(aFile, line, "the record's checksum byte is wrong");
        const std::uint32_t address = std::uint32_t(bytes[1] << 8 | bytes[2]);
        const std::uint8_t type = bytes[3];
        if (type == 0x00) {
            if (length == 0) ImageFault(aFile, line, "a data record carries no data");
            if (std::int64_t(address) < next) ImageFault(aFile, line, "the data record's address is not ascending");
            if (std::uint64_t(address) + length - 1 > aLastAddress)
                ImageFault(aFile, line, "the data record lies outside the processor's checksum range");
            aRecord(address, bytes.data() + 4, length);
            next = std::int64_t(address) + std::int64_t(length);
        } else if (type == 0x01) {
            if (length != 0) ImageFault(aFile, line, "the end record carries data");
            ended = true;
        } else {
            ImageFault(aFile, line, "the record type is not a data or end record");
        }
        pos = eol + 2;
    }
    if (!ended) ImageFault(aFile, line, "the end record is missing");
}

} // namespace

void SetTNS4IniFolder(const std::string& aFolder) {
    std::lock_guard<std::mutex> lock(FolderLock());
    FolderCell() = aFolder;
}

std::string GetTNS4IniFolder() {
    {
        std::lock_guard<std::mutex> lock(FolderLock());
        if (!FolderCell().empty()) return FolderCell();
    }
    return Rtl::ProgramFolder();
}

std::string TNS4IniPath() { return (std::filesystem::path(GetTNS4IniFolder()) / "TNS4.ini").string(); }

std::vector<TIniEntry> ReadIniSection(const std::string& aFile, const std::string& aSection, bool* aFound) {
    std::vector<TIniEntry> result;
    if (aFound) *aFound = false;
    std::ifstream in(aFile, std::ios::binary);
    if (!in) return result;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') {
            inSection = SameText(Trim(t.substr(1, t.size() - 2)), aSection);
            if (inSection && aFound) *aFound = true;
            continue;
        }
        if (!inSection) continue;
        const auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        result.push_back({Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))});
    }
    return result;
}

std::uint16_t LoaderChecksum(const std::uint8_t* aMemory, std::size_t aCount) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < aCount; ++i) {
        crc ^= std::uint16_t(aMemory[i] << 8);
        for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

std::string ChecksumText(std::uint16_t aValue) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", aValue);
    return buf;
}

void CheckFirmwareImage(const TFirmwareBytes& aImage, std::uint32_t aLastAddress, const std::string& aFileName) {
    WalkImage(aImage, aLastAddress, aFileName, [](std::uint32_t, const std::uint8_t*, std::size_t) {});
}

std::vector<std::uint8_t> FirmwareMemory(const TFirmwareBytes& aImage, std::uint32_t aLastAddress) {
    std::vector<std::uint8_t> memory(std::size_t(aLastAddress) + 1, 0xFF);
    WalkImage(aImage, aLastAddress, "image", [&](std::uint32_t address, const std::uint8_t* data, std::size_t n) {
        std::copy(data, data + n, memory.begin() + address);
    });
    return memory;
}

TFirmwareBytes BuildFirmwareImage(std::uint32_t aSeed, std::uint32_t aLastAddress) {
    TFirmwareBytes image;
    image.reserve((aLastAddress + 1) / 16 * 45 + 13);
    std::uint32_t state = aSeed * 2654435761u + 1;
    char buf[8];
    auto put = [&](std::uint8_t b) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        image.push_back(std::uint8_t(buf[0]));
        image.push_back(std::uint8_t(buf[1]));
    };
    for (std::uint32_t address = 0; address + 15 <= aLastAddress; address += 16) {
        image.push_back(':');
        std::uint8_t sum = 0;
        const std::uint8_t head[4] = {16, std::uint8_t(address >> 8), std::uint8_t(address & 0xFF), 0};
        for (auto b : head) {
            put(b);
            sum = std::uint8_t(sum + b);
        }
        for (int i = 0; i < 16; ++i) {
            state = state * 1103515245u + 12345u;
            const std::uint8_t b = std::uint8_t(state >> 16);
            put(b);
            sum = std::uint8_t(sum + b);
        }
        put(std::uint8_t(0x100 - sum));
        image.push_back('\r');
        image.push_back('\n');
    }
    for (char c : std::string(":00000001FF\r\n")) image.push_back(std::uint8_t(c));
    return image;
}

// ---- TTNFirmware

TTNFirmware::TTNFirmware() = default;

std::string TTNFirmware::GetTNS4IniSection() const {
    if (InstrumentType == "TN 1.1") return "TN1.1 Firmware";
    if (InstrumentType == "TN 1.2") return "TN1.2 Firmware";
    if (InstrumentType == "TN 1.3") return "QRX-K Firmware";
    if (InstrumentType == "TN 1.3 0S") return "TN1.3 Firmware";
    return {};
}

std::string TTNFirmware::GetCRCFromTNS4Ini() {
    const std::string file = TNS4IniPath();
    if (!std::filesystem::exists(file)) return {};
    const std::string section = GetTNS4IniSection();
    if (section.empty()) return {};
    bool found = false;
    auto entries = ReadIniSection(file, section, &found);
    if (!found) return {};
    return IniValue(entries, ProcessorType == "TEMP" ? "tempcrc" : "stepcrc");
}

bool TTNFirmware::GetFirmwareFromTNS4Ini() {
    IniVersion.clear();
    const std::string file = TNS4IniPath();
    if (!std::filesystem::exists(file)) return false;
    const std::string section = GetTNS4IniSection();
    if (section.empty()) return false;
    bool found = false;
    auto entries = ReadIniSection(file, section, &found);
    if (!found) return false;
    const std::string name = IniValue(entries, ProcessorType == "TEMP" ? "tempfile" : "stepfile");
    if (name.empty()) return false;
    const std::string path = (std::filesystem::path(GetTNS4IniFolder()) / name).string();
    Rtl::TFileStream stream(path, Rtl::fmOpenRead | Rtl::fmShareDenyWrite);
    TFirmwareBytes bytes(std::size_t(stream.Size()));
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), std::int64_t(bytes.size()));
    FExternal = std::move(bytes);
    FImageName = path;
    IniVersion = IniValue(entries, "Version");
    return true;
}

const TFirmwareBytes& TTNFirmware::GetData() {
    if (UseTNS4Ini && GetFirmwareFromTNS4Ini()) return FExternal;
    FImageName = Name;
    return FData;
}

std::string TTNFirmware::GetCRC() {
    std::string result;
    if (UseTNS4Ini) result = GetCRCFromTNS4Ini();
    if (result.empty()) result = CRC;
    if (UseWildCardsForEmptyCRC && result.empty()) result = "????";
    return result;
}

std::string TTNFirmware::GetVersion() { return UseTNS4Ini && !IniVersion.empty() ? IniVersion : Version; }

void TTNFirmware::LoadFromFile(const std::string& aFileName) {
    Rtl::TFileStream stream(aFileName, Rtl::fmOpenRead | Rtl::fmShareDenyWrite);
    TFirmwareBytes bytes(std::size_t(stream.Size()));
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), std::int64_t(bytes.size()));
    FData = std::move(bytes);
}

void TTNFirmware::SetTest(bool aValue) {
    // The design aid loads a fixed development file; without that file the switch only records the value.
    if (aValue && !FTest) {
#ifdef TN_FIRMWARE_TEST_FILE
        LoadFromFile(TN_FIRMWARE_TEST_FILE);
#endif
    }
    FTest = aValue;
}

void TTNFirmware::ReadData(Rtl::TStream* aStream) {
    std::int32_t n = 0;
    aStream->ReadBuffer(&n, 4);
    FData.clear();
    if (n <= 0) return;
    if (n > aStream->Size() - aStream->Position()) throw Rtl::EReadError("Stream read error");
    FData.resize(std::size_t(n));
    aStream->ReadBuffer(FData.data(), n);
}

void TTNFirmware::WriteData(Rtl::TStream* aStream) const {
    const std::int32_t n = std::int32_t(FData.size());
    aStream->WriteBuffer(&n, 4);
    if (n > 0) aStream->WriteBuffer(FData.data(), n);
}

// ---- TTNFirmwareMgr

namespace {
struct TBuiltIn {
    const char* Name;
    const char* InstrumentType;
    const char* ProcessorType;
    const char* Version;
    std::uint32_t Last;
    std::uint32_t Seed;
};
constexpr TBuiltIn BuiltIns[] = {
    {"TN12_Step", "TN 1.2", "STEP", "TN-2 Step 2.22", 0x5FFF, 12},
    {"TN12_Temp", "TN 1.2", "TEMP", "TN-2 Temp 2.22", 0x5FFF, 13},
    {"TN11_Step", "TN 1.1", "STEP", "TN-1 Step 2.22", 0x5FFF, 11},
    {"TN11_Temp", "TN 1.1", "TEMP", "TN-1 Temp 2.22", 0x5FFF, 14},
    {"TN13_0Series_Step", "TN 1.3 0S", "STEP", "TN-3 Step 4.05.2", 0x6FFF, 30},
    {"TN13_0Series_Temp", "TN 1.3 0S", "TEMP", "TN-3 Temp 4.05.2", 0x67FF, 31},
};
} // namespace

TTNFirmwareMgr::TTNFirmwareMgr() {
    for (const auto& b : BuiltIns) {
        auto* f = Rtl::New<TTNFirmware>();
        f->Name = b.Name;
        f->InstrumentType = b.InstrumentType;
        f->ProcessorType = b.ProcessorType;
        f->Version = b.Version;
        f->Firmware = "[TFirmware]";
        f->LastAddress = b.Last;
        TFirmwareBytes image = BuildFirmwareImage(b.Seed, b.Last);
        const auto memory = FirmwareMemory(image, b.Last);
        f->CRC = ChecksumText(LoaderChecksum(memory.data(), memory.size()));
        f->SetStoredImage(std::move(image));
        FComponents.push_back(f);
    }
}

TTNFirmwareMgr::~TTNFirmwareMgr() {
    for (auto* f : FComponents) f->Free();
}

TTNFirmware* TTNFirmwareMgr::RequestFirmware(const std::string& aInstrumentType, const std::string& aProcessorType) {
    for (auto* f : FComponents)
        if (SameText(f->InstrumentType, aInstrumentType) && SameText(f->ProcessorType, aProcessorType)) return f;
    throw BaseRuntime::ENelkoException(
        Core::Format("The firmware manager does not have the firmware for instrument %s, processor %s!",
                     {aInstrumentType, aProcessorType}));
}

std::int32_t TTNFirmwareMgr::GetVersionCount() {
    std::int32_t n = 0;
    for (auto* f : FComponents)
        if (!f->GetVersion().empty()) ++n;
    return n;
}

BaseRuntime::TSubVersionInfo TTNFirmwareMgr::GetVersions(std::int32_t aIndex) {
    BaseRuntime::TSubVersionInfo info;
    std::int32_t n = 0;
    for (auto* f : FComponents) {
        if (f->GetVersion().empty()) continue;
        if (n++ == aIndex) {
            info.VersionDescription = f->InstrumentType;
            info.VersionNumber = f->GetVersion();
            break;
        }
    }
    return info;
}

TTNFirmwareMgr* TNFirmwareMgr() {
    static TTNFirmwareMgr manager;
    return &manager;
}

} // namespace TNModel
