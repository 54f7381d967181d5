#include "instrument/boards/BootProtocol.h"

#include "instrument/boards/BoardImages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace Boards {

namespace {

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

bool InRanges(const Ranges& r, std::uint32_t a) {
    for (auto& [base, size] : r)
        if (a >= base && std::uint64_t(a) < std::uint64_t(base) + size) return true;
    return false;
}

// The status byte of a reply: 0 is success, listed values their code, others -4002.
int Judge(std::uint8_t status, std::initializer_list<std::pair<int, int>> codes) {
    if (status == 0) return 0;
    for (auto& [s, c] : codes)
        if (s == status) return c;
    return bcReply;
}

void CopyText(char* out, const std::uint8_t* in, std::size_t n, bool ffIsEmpty) {
    if (ffIsEmpty && std::all_of(in, in + n, [](std::uint8_t b) { return b == 0xFF; })) {
        out[0] = 0;
        return;
    }
    std::memcpy(out, in, n);
    out[n] = 0;
}

void PutText(Bytes& b, const char* text, std::size_t n) {
    std::size_t len = text ? strnlen(text, n) : 0;
    for (std::size_t i = 0; i < n; ++i) b.push_back(i < len ? static_cast<std::uint8_t>(text[i]) : 0);
}

} // namespace

void BootSession::SetProgress(int progress) {
    Progress = progress;
    if (ProgressProc) Abort = ProgressProc(progress) != 0;
}

int BootSession::Exchange(const Bytes& request, int extraMs) {
    int n = Transact(request, FReply, sizeof FReply, extraMs);
    if (n < 0) return n;
    if (n < 1 || FReply[0] != request[0]) return bcReply;
    return n;
}

int BootSession::ReadChunk(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
    Bytes req{101};
    PutU32(req, address);
    PutU16(req, length);
    int n = Exchange(req, 100);
    if (n < 0) return n;
    if (n < 2) return bcReply;
    if (FReply[1]) return bcFailed;
    if (n != int(length) + 8 || GetU16(FReply + 6) != length) return bcReply;
    std::memcpy(buffer, FReply + 8, length);
    return 0;
}

int BootSession::ReadBlock(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
    if (length && !buffer) return -3002;
    Abort = false;
    for (std::uint32_t done = 0; done < length;) {
        if (Abort) return bcAborted;
        std::uint32_t n = std::min<std::uint32_t>(1024, length - done);
        if (int r = ReadChunk(address + done, n, buffer + done)) return r;
        done += n;
        SetProgress(PerMille(done, length));
    }
    Progress = 1000;
    return 0;
}

int BootSession::ReadFile(std::uint32_t address, std::uint32_t length, const std::string& file) {
    // The dump goes to a file of its own beside the target and replaces the target when the read ends, so a
    // failed read leaves the records read before it and never a half-written line.
    const std::string temp = file + ".tmp" + std::to_string(::getpid());
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return bcFile;
    Abort = false;
    int result = 0;
    std::uint8_t data[32];
    for (std::uint32_t done = 0; done < length;) {
        if (Abort) {
            result = bcAborted;
            break;
        }
        std::uint32_t n = std::min<std::uint32_t>(32, length - done);
        if ((result = ReadChunk(address + done, n, data))) break;
        const std::uint32_t a = address + done;
        unsigned count = 4 + n + 1;
        unsigned sum = count + (a >> 24) + ((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF);
        std::fprintf(out, "S3%02X%08X", count, a);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::fprintf(out, "%02X", data[i]);
            sum += data[i];
        }
        std::fprintf(out, "%02X\n", ~sum & 0xFF);
        done += n;
        SetProgress(PerMille(done, length));
    }
    if (std::fclose(out) != 0 && !result) result = bcFile;
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        std::remove(temp.c_str());
        if (!result) result = bcFile;
    }
    if (!result) Progress = 1000;
    return result;
}

int BootSession::FlashRanges(Ranges& ranges) {
    ranges.clear();
    if (Cpu51) {
        Cpu51HardwareInfo hw;
        int r = GetCpu51HardwareInfo(hw);
        if (r) return r;
        for (int i = 0; i < 2; ++i) ranges.emplace_back(hw.Regions[i].Base, hw.Regions[i].Size);
        return 0;
    }
    TargetHardwareInfo hw;
    int r = GetHardwareInfo(&hw);
    if (r) return r;
    ranges.emplace_back(hw.FlashBase, hw.FlashSize);
    return 0;
}

int BootSession::WriteChunks(std::uint32_t address, std::uint32_t length, const std::uint8_t* data,
                             const Ranges& flash) {
    for (std::uint32_t done = 0; done < length;) {
        std::uint32_t n = std::min<std::uint32_t>(1024, length - done);
        const std::uint32_t a = address + done;
        const bool toFlash = InRanges(flash, a);
        Bytes req{static_cast<std::uint8_t>(toFlash ? 104 : 102)};
        PutU32(req, a);
        PutU16(req, n);
        req.insert(req.end(), data + done, data + done + n);
        int r = Exchange(req, toFlash ? 1000 : 100);
        if (r < 0) return r;
        if (r != (toFlash ? 6 : 2)) return bcReply;
        if ((r = toFlash ? Judge(FReply[1], {{1, bcFailed}, {3, bcParam}, {4, bcFlashWrite}})
                         : Judge(FReply[1], {{1, bcFailed}})))
            return r;
        done += n;
    }
    return 0;
}

int BootSession::WriteBlock(std::uint32_t address, std::uint32_t length, const std::uint8_t* data) {
    if (length && !data) return -3002;
    Ranges flash;
    FlashRanges(flash); // an erased board has no flash range: every chunk goes to memory
    Abort = false;
    for (std::uint32_t done = 0; done < length;) {
        if (Abort) return bcAborted;
        std::uint32_t n = std::min<std::uint32_t>(1024, length - done);
        if (int r = WriteChunks(address + done, n, data + done, flash)) return r;
        done += n;
        SetProgress(PerMille(done, length));
    }
    Progress = 1000;
    return 0;
}

int BootSession::WriteFile(const std::string& file) {
    const ImageKind kind = DetectImage(file);
    if (kind == ImageKind::Elf) return 3;
    if (kind == ImageKind::Unknown) return bcFile;
    // The whole image is checked before the first byte goes to the board.
    if (int r = CheckProgramFile(file, Cpu51 ? RecordSyntax::SRecordsStrict : RecordSyntax::SRecordsSkipBlank))
        return r;
    return kind == ImageKind::Aout ? WriteAout(file) : WriteRecordFile(file);
}

int BootSession::WriteRecordFile(const std::string& file) {
    Ranges flash;
    if (int r = FlashRanges(flash)) return r;
    RecordImage image;
    if (ReadRecordFile(file, Cpu51 ? RecordSyntax::SRecordsStrict : RecordSyntax::SRecordsSkipBlank, image) !=
        ImageCheck::Ok)
        return bcFile;
    Abort = false;
    Progress = 0;
    std::uint32_t start = 0;
    Bytes buffer;
    auto flush = [&]() -> int {
        int r = buffer.empty() ? 0 : WriteChunks(start, static_cast<std::uint32_t>(buffer.size()), buffer.data(), flash);
        buffer.clear();
        return r;
    };
    for (const ImageRecord& rec : image.Records) {
        if (Abort) return bcAborted;
        if (Cpu51) {
            // The CPU51 board takes every record by itself.
            if (int r = WriteChunks(rec.Address, static_cast<std::uint32_t>(rec.Data.size()), rec.Data.data(), flash))
                return r;
        } else {
            if (!buffer.empty() && rec.Address != start + buffer.size())
                if (int r = flush()) return r;
            if (buffer.empty()) start = rec.Address;
            buffer.insert(buffer.end(), rec.Data.begin(), rec.Data.end());
            if (buffer.size() >= 1024)
                if (int r = flush()) return r;
        }
        SetProgress(PerMille(static_cast<std::uint64_t>(rec.Line), static_cast<std::uint64_t>(image.Lines)));
    }
    if (int r = flush()) return r;
    Progress = 1000;
    return 0;
}

int BootSession::WriteAout(const std::string& file) {
    Ranges flash;
    if (int r = FlashRanges(flash)) return r;
    AoutHeader h;
    if (!ReadAoutHeader(file, h)) return bcFile;
    std::ifstream in(file, std::ios::binary);
    in.seekg(32);
    const std::uint64_t total = std::uint64_t(h.Text) + h.Data;
    Abort = false;
    Progress = 0;
    std::uint8_t chunk[1024];
    for (std::uint64_t done = 0; done < total;) {
        if (Abort) return bcAborted;
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(1024, total - done));
        in.read(reinterpret_cast<char*>(chunk), static_cast<std::streamsize>(want));
        std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0) return bcFile;
        std::size_t padded = got;
        while (padded % 4) chunk[padded++] = 0xFF;
        if (int r = WriteChunks(h.Entry + static_cast<std::uint32_t>(done), static_cast<std::uint32_t>(padded), chunk, flash))
            return r;
        done += got;
        SetProgress(PerMille(done, total));
    }
    Progress = 1000;
    return 0;
}

int BootSession::EraseFlash(std::uint32_t sector) {
    Bytes req{103};
    PutU32(req, sector);
    int n = Exchange(req, 30000);
    if (n < 0) return n;
    if (n != 2) return bcReply;
    return Judge(FReply[1], {{1, bcFailed}, {2, bcSector}});
}

int BootSession::Epld(std::uint8_t command, const Bytes& args, int extraMs, int expected) {
    Bytes req;
    req.reserve(1 + args.size());
    req.push_back(command);
    for (std::uint8_t b : args) req.push_back(b);
    int n = Exchange(req, extraMs);
    if (n < 0) return n;
    return n == expected ? 0 : bcReply;
}

int BootSession::EnterEpld() {
    if (int r = Epld(105, {1}, 100, 1)) return r;
    if (int r = Epld(106, {}, 100, 3)) return r;
    return GetU16(FReply + 1) == 0x1212 ? 0 : bcEpldId;
}

int BootSession::EraseEpld() {
    int r = EnterEpld();
    if (!r) r = Epld(112, {}, 1000, 1);
    Epld(105, {0}, 100, 1); // leaving is sent whatever happened; its answer does not count
    return r;
}

int BootSession::VerifyRows(const std::string& userBits, int base, int span) {
    for (int row = 0; row < 118; ++row) {
        if (int r = Epld(107, {0, static_cast<std::uint8_t>(row)}, 100, 321)) return r;
        if (std::memcmp(FReply + 1, FFuse[static_cast<std::size_t>(row)].data(), 320) != 0) return bcEpldVerify;
        SetProgress(base + (row + 1) * span / 119);
    }
    if (int r = Epld(109, {}, 100, 161)) return r;
    if (std::memcmp(FReply + 1, userBits.data(), 160) != 0) return bcEpldVerify;
    SetProgress(base + span);
    return 0;
}

int BootSession::ProgramEpld(const char* userCode, const std::string& fuse1, const std::string& fuse2) {
    if (!BuildFuseRows(fuse1, fuse2, FFuse)) return bcFile;
    const std::string bits = UserCodeBits(userCode);
    int r = EnterEpld();
    if (!r) r = Epld(112, {}, 1000, 1);
    for (int row = 0; !r && row < 118; ++row) {
        Bytes args{static_cast<std::uint8_t>(row)};
        args.insert(args.end(), FFuse[static_cast<std::size_t>(row)].begin(), FFuse[static_cast<std::size_t>(row)].end());
        r = Epld(108, args, 500, 1);
        SetProgress((row + 1) * 500 / 119);
    }
    if (!r) r = Epld(110, Bytes(bits.begin(), bits.end()), 500, 1);
    if (!r) {
        SetProgress(500);
        r = VerifyRows(bits, 500, 500);
    }
    Epld(105, {0}, 100, 1);
    return r;
}

int BootSession::VerifyEpld(const char* userCode, const std::string& fuse1, const std::string& fuse2) {
    if (!BuildFuseRows(fuse1, fuse2, FFuse)) return bcFile;
    int r = EnterEpld();
    if (!r) r = VerifyRows(UserCodeBits(userCode), 0, 1000);
    Epld(105, {0}, 100, 1);
    return r;
}

int BootSession::ReadEpldVersion(char* version21) {
    int r = EnterEpld();
    if (!r) r = Epld(109, {}, 100, 161);
    if (!r && version21) {
        for (int i = 0; i < 20; ++i) {
            unsigned char c = 0;
            for (int b = 0; b < 8; ++b) c = static_cast<unsigned char>((c << 1) | (FReply[1 + 8 * i + b] == '1'));
            version21[i] = static_cast<char>(c);
        }
        version21[20] = 0;
    }
    Epld(105, {0}, 100, 1);
    return r;
}

int BootSession::Reboot(int mode) { return Epld(115, {static_cast<std::uint8_t>(mode ? 1 : 0)}, 100, 1); }

int BootSession::Start(std::uint32_t address) {
    Bytes req{114};
    PutU32(req, address);
    int n = Exchange(req, 100);
    if (n < 0) return n;
    return n != 2 ? bcReply : Judge(FReply[1], {{1, bcFailed}});
}

int BootSession::StartApplication(std::uint32_t infoAddress) {
    Bytes req{220};
    PutU32(req, infoAddress);
    int n = Exchange(req, 100);
    if (n < 0) return n;
    return n != 2 ? bcReply : Judge(FReply[1], {{1, bcFailed}});
}

int BootSession::CalcSum(std::uint32_t address, std::uint32_t length, std::uint32_t* sum) {
    Bytes req{113};
    PutU32(req, address);
    PutU32(req, length);
    int n = Exchange(req, 20000);
    if (n < 0) return n;
    if (n != 6) return bcReply;
    if (sum) *sum = GetU32(FReply + 2);
    return Judge(FReply[1], {{1, bcFailed}});
}

int BootSession::TestRam(std::uint32_t address, std::uint32_t length, std::uint32_t* value) {
    Abort = false;
    int status = 0;
    for (std::uint32_t done = 0; done < length && status == 0;) {
        if (Abort) return bcAborted;
        std::uint32_t n = std::min<std::uint32_t>(16384, length - done);
        Bytes req{116};
        PutU32(req, address + done);
        PutU32(req, n);
        int r = Exchange(req, 2000);
        if (r < 0) return r;
        if (r != 6) return bcReply;
        status = FReply[1];
        if (value) *value = GetU32(FReply + 2);
        done += n;
        SetProgress(PerMille(done, length));
    }
    return Judge(static_cast<std::uint8_t>(status), {{1, bcFailed}, {5, bcRamTest}});
}

int BootSession::GetHardwareInfo(TargetHardwareInfo* info) {
    TargetHardwareInfo hw{};
    auto fail = [&](int r) {
        if (info) {
            info->Id = info->Word4 = info->Word8 = 0;
            info->FlashBase = info->FlashSize = info->FlashSectorSize = 0;
            info->Mem2Base = info->Mem2Size = info->Mem3Base = info->Mem3Size = 0;
        }
        return r;
    };
    int n = Exchange({200}, 100);
    if (n < 0) return fail(n);
    if (n != 5) return fail(bcReply);
    std::uint8_t b[64];
    if (int r = ReadChunk(GetU32(FReply + 1), 64, b)) return fail(r);
    std::uint32_t* words[] = {&hw.Id, &hw.Word4, &hw.Word8};
    for (int i = 0; i < 3; ++i) *words[i] = GetU32(b + 4 * i);
    std::memcpy(hw.Bytes12, b + 12, 4);
    hw.FlashBase = GetU32(b + 16);
    hw.FlashSize = GetU32(b + 20);
    hw.FlashSectorSize = GetU32(b + 24);
    std::memcpy(hw.Bytes28, b + 28, 4);
    hw.Mem2Base = GetU32(b + 32);
    hw.Mem2Size = GetU32(b + 36);
    std::memcpy(hw.Bytes40, b + 40, 8);
    hw.Mem3Base = GetU32(b + 48);
    hw.Mem3Size = GetU32(b + 52);
    std::memcpy(hw.Bytes56, b + 56, 8);
    if (hw.Id == 0xFFFFFFFFu) return fail(bcErased);
    if (info) *info = hw;
    return 0;
}

namespace {
void DecodeInfo(const std::uint8_t* b, TargetInfoRecord* info) {
    for (int i = 0; i < 8; ++i) info->Words[i] = GetU32(b + 16 + 4 * i);
    CopyText(info->Name, b + 48, 20, false);
    CopyText(info->Version, b + 68, 16, false);
    CopyText(info->Text, b + 84, 256, true);
}
} // namespace

int BootSession::GetBootSystemInfo(TargetInfoRecord* info) {
    int n = Exchange({201}, 100);
    if (n < 0) return n;
    if (n != 5) return bcReply;
    std::uint8_t b[340];
    if (int r = ReadChunk(GetU32(FReply + 1), 340, b)) return r;
    if (std::memcmp(b, kBootInfoMagic, 16) != 0) return bcNoBootInfo;
    if (info) DecodeInfo(b, info);
    return 0;
}

int BootSession::GetApplicationInfo(std::uint32_t address, TargetInfoRecord* info) {
    std::uint8_t b[340];
    if (int r = ReadChunk(address, 340, b)) return r;
    int kind = std::memcmp(b, kAppInfoMagic, 16) == 0    ? 0
               : std::memcmp(b, kLoadInfoMagic, 16) == 0 ? 1
               : std::memcmp(b, kExecInfoMagic, 16) == 0 ? 2
                                                         : -1;
    if (kind < 0) return bcUnknownInfo;
    if (info) DecodeInfo(b, info);
    return kind;
}

int BootSession::FindApplication(std::uint16_t offset, std::uint16_t length, const std::uint8_t* pattern,
                                 std::uint16_t maximum, std::uint32_t* addresses) {
    Bytes req{117};
    PutU16(req, offset);
    PutU16(req, length);
    if (length && pattern) req.insert(req.end(), pattern, pattern + length);
    int n = Transact(req, FReply, sizeof FReply, 2000);
    if (n < 0) return n;
    if (!Cpu51 && n >= 1 && FReply[0] == 0) return bcNotFound;
    if (n < 3 || FReply[0] != 117) return bcReply;
    const int claimed = std::min<int>(static_cast<int>(GetU16(FReply + 1)), maximum);
    const int held = (n - 3) / 4;
    const int stored = std::min(claimed, held);
    for (int i = 0; i < stored && addresses; ++i) addresses[i] = GetU32(FReply + 3 + 4 * i);
    // A count that claims more addresses than the reply holds is a damaged reply.
    return claimed > held ? bcReply : stored;
}

int BootSession::SetBootSystemInfo(const TargetInfoRecord* info) {
    if (!info) return bcParam;
    int n = Exchange({201}, 100);
    const bool haveAddress = n == 5;
    const std::uint32_t bootAddress = haveAddress ? GetU32(FReply + 1) : 0;
    TargetHardwareInfo hw;
    if (int r = GetHardwareInfo(&hw)) return r;
    const std::uint32_t address = haveAddress ? bootAddress : hw.FlashBase + 0x40000;
    Bytes block(kBootInfoMagic, kBootInfoMagic + 16);
    for (std::uint32_t w : info->Words) PutU32(block, w);
    PutText(block, info->Name, 20);
    PutText(block, info->Version, 16);
    PutText(block, info->Text, 256);
    Bytes req{102};
    PutU32(req, address);
    PutU16(req, static_cast<std::uint32_t>(block.size()));
    req.insert(req.end(), block.begin(), block.end());
    n = Exchange(req, 100);
    if (n < 0) return n;
    return n != 2 ? bcReply : Judge(FReply[1], {{1, bcFailed}});
}

int BootSession::GetNetworkInfo(TTargetNetworkInfo* info) {
    int n = Exchange({210}, 2000);
    if (n < 0) return n;
    if (n < 2) return bcReply;
    if (int r = Judge(FReply[1], {{1, bcFailed}})) return r;
    if (n != 28) return bcReply;
    if (info) {
        *info = {};
        std::memcpy(info->Mac, FReply + 2, 6);
        for (int i = 0; i < 5; ++i) info->Words[i] = GetU32(FReply + 8 + 4 * i);
    }
    return 0;
}

int BootSession::SetNetworkInfo(const TTargetNetworkInfo* info) {
    if (!info) return bcParam;
    Bytes req;
    req.reserve(27);
    req.push_back(211);
    for (std::uint8_t b : info->Mac) req.push_back(b);
    for (std::uint32_t w : info->Words) PutU32(req, w);
    int n = Exchange(req, 2000);
    if (n < 0) return n;
    return n != 2 ? bcReply : Judge(FReply[1], {{1, bcFailed}, {3, bcParam}, {4, bcFlashWrite}});
}

int BootSession::ReadWord(std::uint8_t command, std::uint32_t* value) {
    int n = Exchange({command}, 2000);
    if (n < 0) return n;
    if (n != 5) return bcReply;
    if (value) *value = GetU32(FReply + 1);
    return 0;
}

int BootSession::ReadProduction(std::uint16_t* v1, std::uint16_t* v2, std::uint16_t* v3, std::uint8_t* f11,
                                std::uint8_t* f9, std::uint8_t* f42) {
    int n = Exchange({215}, 2000);
    if (n < 0) return n;
    if (n != 2 && n != 70) return bcReply;
    if (int r = Judge(FReply[1], {{1, bcFailed}})) return r;
    if (n != 70) return bcReply;
    if (v1) *v1 = static_cast<std::uint16_t>(GetU16(FReply + 2));
    if (v2) *v2 = static_cast<std::uint16_t>(GetU16(FReply + 4));
    if (v3) *v3 = static_cast<std::uint16_t>(GetU16(FReply + 6));
    if (f11) std::memcpy(f11, FReply + 8, 11);
    if (f9) std::memcpy(f9, FReply + 19, 9);
    if (f42) std::memcpy(f42, FReply + 28, 42);
    return 0;
}

int BootSession::FormatProduction(std::uint16_t v1, std::uint16_t v2, std::uint16_t v3, const std::uint8_t* f11,
                                  const std::uint8_t* f9, const std::uint8_t* f42) {
    if (!f11 || !f9 || !f42) return bcParam;
    Bytes req{216};
    PutU16(req, v1);
    PutU16(req, v2);
    PutU16(req, v3);
    req.insert(req.end(), f11, f11 + 11);
    req.insert(req.end(), f9, f9 + 9);
    req.insert(req.end(), f42, f42 + 42);
    int n = Exchange(req, 2000);
    if (n < 0) return n;
    if (n != 2 && n != 70) return bcReply;
    return Judge(FReply[1], {{1, bcFailed}, {3, bcParam}});
}

int BootSession::ReadPrdEprom(std::uint16_t address, std::uint16_t length, std::uint8_t* buffer) {
    if (length > 1492) return -3002; // the reply would not fit a link frame
    Bytes req{217};
    PutU16(req, address);
    PutU16(req, length);
    int n = Exchange(req, 100);
    if (n < 0) return n;
    if (n < 2) return bcReply;
    if (int r = Judge(FReply[1], {{1, bcFailed}})) return r;
    if (n < 6 || GetU16(FReply + 2) != address || GetU16(FReply + 4) != length) return bcReply;
    const int held = n - 6;
    if (buffer) std::memcpy(buffer, FReply + 6, static_cast<std::size_t>(std::min<int>(held, length)));
    return held < length ? bcReply : 0;
}

int BootSession::WritePrdEprom(std::uint16_t address, std::uint16_t length, const std::uint8_t* data) {
    if (length > 1493) return -3002;
    if (length && !data) return bcParam;
    Bytes req{218};
    PutU16(req, address);
    PutU16(req, length);
    req.insert(req.end(), data, data + length);
    int n = Exchange(req, 100);
    if (n < 0) return n;
    return n != 6 ? bcReply : Judge(FReply[1], {{1, bcFailed}, {3, bcParam}});
}

int BootSession::WriteProtectPrdEprom(std::uint8_t flag) {
    int n = Exchange({219, flag}, 100);
    if (n < 0) return n;
    return n != 2 ? bcReply : Judge(FReply[1], {{1, bcFailed}, {3, bcParam}});
}

// ---- CPU51 board

int BootSession::BootInfoAddress(std::uint32_t& address) {
    int n = Exchange({100}, 100);
    if (n < 0) return n;
    if (n != 5) return bcReply;
    address = GetU32(FReply + 1);
    return 0;
}

int BootSession::GetCpu51HardwareInfo(Cpu51HardwareInfo& hw) {
    hw = {};
    std::uint8_t b[112];
    int r = ReadChunk(0x05000010, 112, b);
    if (!r && GetU32(b) == 0xFFFFFFFFu) r = bcErased;
    if (r) {
        hw.Regions[0].Base = 0x05000000;
        hw.Regions[1].Base = 0x02000000;
        hw.Regions[2].Base = 0x04000000;
        hw.Regions[4].Base = 0x01000000;
        return r;
    }
    for (int i = 0; i < 4; ++i) hw.Words[i] = GetU32(b + 4 * i);
    std::memcpy(hw.Mac, b + 16, 6);
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t* p = b + 32 + 16 * i;
        hw.Regions[i] = {GetU32(p), GetU32(p + 4), GetU32(p + 8), GetU32(p + 12)};
    }
    std::uint8_t inputs = 0;
    if ((r = ReadChunk(0x06001000, 1, &inputs))) return r;
    for (int i = 0; i < 4; ++i) hw.InputClear[i] = (inputs >> (4 + i)) & 1 ? 0 : 1;
    hw.InputValue = inputs & 0x0F;
    return 0;
}

int BootSession::GetCpu51ApplicationInfo(std::uint32_t address, TCPU51_TargetApplicationInfo* info) {
    std::uint8_t b[72];
    if (int r = ReadChunk(address, 72, b)) return r;
    if (std::memcmp(b, kAppInfoMagic, 16) != 0) return bcUnknownInfo;
    if (info) {
        *info = {};
        for (int i = 0; i < 5; ++i) info->Words[i] = GetU32(b + 16 + 4 * i);
        CopyText(info->Name, b + 36, 20, false);
        CopyText(info->Version, b + 56, 16, false);
    }
    return 0;
}

} // namespace Boards
