#include "instrument/controller/IaProgrammingDatFile.h"

#include "instrument/controller/IaStrings.h"
#include "platform/rtl/SysUtils.h"

#include <fstream>
#include <sys/stat.h>

namespace TN_IA_NAMESPACE {

namespace {

std::string DatFolder(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}
std::string DatNameOnly(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}
bool DatFileExists(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
[[noreturn]] void DatInvalidData(const TDatIniFile& ini, const std::string& section) {
    throw EDatFileError("Invalid Data in File '" + DatNameOnly(ini.FileName()) + "', Section '[" + section + "]'");
}
std::string DatText(const TDatIniFile& ini, const std::string& section, const std::string& key,
                    const std::string& otherwise) {
    return Rtl::Trim(ini.ReadString(section, key, otherwise));
}
std::int32_t DatNumber(const TDatIniFile& ini, const std::string& section, const std::string& key, const char* otherwise) {
    return static_cast<std::int32_t>(Rtl::StrToInt64(DatText(ini, section, key, otherwise)));
}

} // namespace

// ---- INI file

TDatIniFile::TDatIniFile(const std::string& fileName) : FFileName(fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Rtl::Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            const std::size_t close = t.find(']');
            section = Rtl::LowerCase(Rtl::Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            FSections[section];
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        auto& keys = FSections[section];
        const std::string key = Rtl::LowerCase(Rtl::Trim(line.substr(0, eq)));
        const std::string value = line.substr(eq + 1);
        if (!keys.count(key)) keys[key] = TIaBuildPolicy::IniValuesAsWritten ? value : Rtl::Trim(value);
    }
}

bool TDatIniFile::SectionExists(const std::string& section) const {
    return FSections.count(Rtl::LowerCase(section)) != 0;
}

std::string TDatIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& otherwise) const {
    auto s = FSections.find(Rtl::LowerCase(section));
    if (s == FSections.end()) return otherwise;
    auto k = s->second.find(Rtl::LowerCase(key));
    return k == s->second.end() ? otherwise : k->second;
}

std::string IaProgrammingDatFile::FileInFolder(const TDatIniFile& ini, const std::string& section,
                                               const std::string& value) {
    std::string name = Rtl::Trim(value);
    for (char& c : name)
        if (c == '\\') c = '/';
    // Software files lie in the description's own folder: a name may not leave it.
    if (!name.empty() && name[0] == '/') DatInvalidData(ini, section);
    if (name.size() >= 2 && name[1] == ':') DatInvalidData(ini, section);
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = name.find('/', from);
        if (name.substr(from, slash == std::string::npos ? std::string::npos : slash - from) == "..")
            DatInvalidData(ini, section);
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return DatFolder(ini.FileName()) + name;
}

// ---- controller sections

void TDatFileCtrlInfoList::LoadFromFile(const std::string& fileName) {
    if (!DatFileExists(fileName)) throw EDatFileError("File '" + fileName + "' doesn't exist");
    LoadFromFile(TDatIniFile(fileName));
}

void TDatFileCtrlInfoList::LoadFromFile(const TDatIniFile& ini) {
    Clear();
    for (int k = 1;; ++k) {
        const std::string section = "Controller Software " + std::to_string(k);
        if (DatText(ini, section, "Controller Program File", "NotFound") == "NotFound") break;
        ReadControllerInfo(ini, section);
    }
}

void TDatFileCtrlInfoList::ReadControllerInfo(const TDatIniFile& ini, const std::string& section) {
    const int slave = Rtl::StrToIntDef(DatText(ini, section, "Slave Address", "0"), 0);
    const int subSlave = Rtl::StrToIntDef(DatText(ini, section, "Sub Slave Address", "0"), 0);
    const std::string articles = DatText(ini, section, "ExArticleNr", "DEFAULT");
    const std::string protocols = DatText(ini, section, "Protocol Type", "");
    const std::string files = DatText(ini, section, "Controller Program File", "");
    const std::string slots = DatText(ini, section, "QubLinkSlotTime", "");
    const int n = IaStrings::GetNrOfStrConcated(articles, ",");
    const int nSlots = IaStrings::GetNrOfStrConcated(slots, ",");
    if (IaStrings::GetNrOfStrConcated(protocols, ",") < n || IaStrings::GetNrOfStrConcated(files, ",") < n ||
        (nSlots >= 1 && nSlots < n))
        DatInvalidData(ini, section);
    for (int i = 1; i <= n; ++i) {
        auto item = std::make_unique<TDatFileCtrlInfo>();
        item->SlaveAddress = slave;
        item->SubSlaveAddress = subSlave;
        item->ProtocolType = Rtl::StrToIntDef(Rtl::Trim(IaStrings::GetNthSubString(protocols, ",", i)), 0);
        item->ProgramFile =
            IaProgrammingDatFile::FileInFolder(ini, section, IaStrings::GetNthSubString(files, ",", i));
        item->ExArticleNr = Rtl::Trim(IaStrings::GetNthSubString(articles, ",", i));
        item->SlotTime = nSlots ? Rtl::StrToIntDef(Rtl::Trim(IaStrings::GetNthSubString(slots, ",", i)), 4) : 4;
        Add(std::move(item));
    }
}

int TDatFileCtrlInfoList::FindSpecific(int slaveAddress, int subSlaveAddress, const std::string& articleNr) const {
    const std::string wanted = Rtl::UpperCase(articleNr);
    for (int i = 0; i < GetCount(); ++i) {
        const TDatFileCtrlInfo& e = *FItems[std::size_t(i)];
        if (e.SlaveAddress == slaveAddress && e.SubSlaveAddress == subSlaveAddress &&
            Rtl::UpperCase(e.ExArticleNr) == wanted)
            return i;
    }
    return -1;
}

int TDatFileCtrlInfoList::FindDefault(int slaveAddress, int subSlaveAddress) const {
    return FindSpecific(slaveAddress, subSlaveAddress, "DEFAULT");
}

int TDatFileCtrlInfoList::Find(int slaveAddress, int subSlaveAddress, const std::string& articleNr) const {
    if (!articleNr.empty()) {
        const int i = FindSpecific(slaveAddress, subSlaveAddress, articleNr);
        if (i >= 0) return i;
    }
    return FindDefault(slaveAddress, subSlaveAddress);
}

int TDatFileCtrlInfoList::Add(std::unique_ptr<TDatFileCtrlInfo> item) {
    FItems.push_back(std::move(item));
    return GetCount() - 1;
}

TDatFileCtrlInfo& TDatFileCtrlInfoList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return *FItems[static_cast<std::size_t>(index)];
}

// ---- application sections

void TDatFileRQCPUInfo::LoadFromFile(const std::string& fileName) {
    if (!DatFileExists(fileName)) throw EDatFileError("File '" + fileName + "' doesn't exist");
    LoadFromFile(TDatIniFile(fileName));
}

void TDatFileRQCPUInfo::LoadFromFile(const TDatIniFile& ini) {
    const std::string s = GetSectionName();
    InfoAddress = DatNumber(ini, s, "InfoAddress", "0");
    StartAddress = DatNumber(ini, s, "StartAddress", "0");
    Priority = DatNumber(ini, s, "Priority", "100");
    std::string own = DatNameOnly(ini.FileName());
    const std::size_t dot = own.rfind('.');
    if (dot != std::string::npos) own.erase(dot);
    ProgramFile = IaProgrammingDatFile::FileInFolder(ini, s, ini.ReadString(s, "ProgramFile", own + ".hex"));
    Name = DatText(ini, s, "Name", "???");
    Version = DatText(ini, s, "Version", "???");
}

void TDatFileRQCPU51Info::LoadFromFile(const TDatIniFile& ini) {
    TDatFileRQCPUInfo::LoadFromFile(ini);
    const std::string s = GetSectionName();
    SumStart = DatNumber(ini, s, "SumStart", "0");
    SumSize = DatNumber(ini, s, "SumSize", "0");
    CheckSum = DatNumber(ini, s, "CheckSum", "0");
    EpldA = IaProgrammingDatFile::FileInFolder(ini, s, ini.ReadString(s, "EPLD_A", "???"));
    EpldB = IaProgrammingDatFile::FileInFolder(ini, s, ini.ReadString(s, "EPLD_B", "???"));
    UES = DatText(ini, s, "UES", "???");
    if (UES.size() < 20) UES.resize(20, ' ');
    BootSystemA = IaProgrammingDatFile::FileInFolder(ini, s, ini.ReadString(s, "RQ51_BootSystemA", "???"));
    BootSystemB = IaProgrammingDatFile::FileInFolder(ini, s, ini.ReadString(s, "RQ51_BootSystemB", "???"));
}

void TDatFileRQCPU38Info::LoadFromFile(const TDatIniFile& ini) {
    TDatFileRQCPUInfo::LoadFromFile(ini);
    const std::string s = GetSectionName();
    RomCRCStart = DatNumber(ini, s, "RomCRCStart", "0");
    RomCRCSize = DatNumber(ini, s, "RomCRCSize", "0");
    RomCRC32 = DatNumber(ini, s, "RomCRC32", "0");
    RamCRCStart = DatNumber(ini, s, "RamCRCStart", "0");
    RamCRCSize = DatNumber(ini, s, "RamCRCSize", "0");
    RamCRC32 = DatNumber(ini, s, "RamCRC32", "0");
#if defined(TN_IA_SERVICE_BUILD)
    RedBootScript = ini.ReadString(s, "RedBootScript", "");
#endif
    BootSystem = IaProgrammingDatFile::FileInFolder(ini, s, ini.ReadString(s, "RQ38_BootSystem", "???"));
    BootSystemLoader = IaProgrammingDatFile::FileInFolder(ini, s, ini.ReadString(s, "RQ38_BootSystemLoader", "???"));
}

} // namespace TN_IA_NAMESPACE
