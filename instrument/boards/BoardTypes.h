#pragma once
// Records that the boot libraries hand to their callers, laid out as the exports pass them.

#include <cstdint>

// Nothing of the shared core is visible outside the library that holds it.
#pragma GCC visibility push(hidden)

namespace Boards {

struct TargetHardwareInfo {
    std::uint32_t Id;      // all ones: the board holds no hardware information
    std::uint32_t Word4;
    std::uint32_t Word8;
    std::uint8_t Bytes12[4];
    std::uint32_t FlashBase;
    std::uint32_t FlashSize;
    std::uint32_t FlashSectorSize;
    std::uint8_t Bytes28[4];
    std::uint32_t Mem2Base;
    std::uint32_t Mem2Size;
    std::uint8_t Bytes40[8];
    std::uint32_t Mem3Base;
    std::uint32_t Mem3Size;
    std::uint8_t Bytes56[8];
};
static_assert(sizeof(TargetHardwareInfo) == 64);

struct TargetInfoRecord {
    std::uint32_t Words[8];
    char Name[21];
    char Version[17];
    char Text[257];
};
static_assert(sizeof(TargetInfoRecord) == 328);
using TCPU38_TargetApplicationInfo = TargetInfoRecord;

struct TTargetNetworkInfo {
    std::uint8_t Mac[6];
    std::uint8_t Filler[2];
    std::uint32_t Words[5]; // work address, two further addresses, two numbers
};
static_assert(sizeof(TTargetNetworkInfo) == 28);

struct Target_Memory_InfoT {
    std::uint32_t Base;
    std::uint32_t Size;
    std::uint32_t Third; // sector size or flag
    std::uint32_t Fourth;
};
static_assert(sizeof(Target_Memory_InfoT) == 16);

struct TCPU51_TargetApplicationInfo {
    std::uint32_t Words[5];
    char Name[21];
    char Version[17];
    std::uint8_t Filler[2];
};
static_assert(sizeof(TCPU51_TargetApplicationInfo) == 60);

// The hardware record of the CPU51 board with the inputs read after it.
struct Cpu51HardwareInfo {
    std::uint32_t Words[4];
    std::uint8_t Mac[6];
    std::uint8_t Filler[2];
    Target_Memory_InfoT Regions[5]; // regions 1 and 2 are flash
    std::uint8_t InputClear[4];     // 1 when input bit 4 + i is clear
    std::uint8_t InputValue;        // low four bits of the inputs
};

// The progress procedure of the boot library: per mille and the caller's value; nonzero asks for an abort.
using TargetProgressProc = int (*)(int progress, void* user);

} // namespace Boards

#pragma GCC visibility pop
