#pragma once
// A calculated command of the tests' own: STX, an opcode, a text payload, a two-digit hexadecimal sum of opcode
// and payload bytes, ETX. Generated from its fields, or parsed from received bytes.

#include "instrument/impIOPort.h"

#include <cstdio>

namespace ChecksumCommandTesting {

class TChecksumCommand : public DeviceModel::TIOPortCommand {
    TN_CLASS(TChecksumCommand, DeviceModel::TIOPortCommand)
public:
    TChecksumCommand() = default;
    void SetOpcode(std::uint8_t v) {
        FOpcode = v;
        SetDirty();
    }
    void SetPayload(const std::string& v) {
        FPayload = v;
        SetDirty();
    }
    std::uint8_t Opcode() const { return FOpcode; }
    const std::string& Payload() const { return FPayload; }
    bool ChecksumOk() const { return FChecksumOk; }
    int Generated() const { return FGenerated; }

    static std::string SumText(std::uint8_t opcode, const std::string& payload) {
        unsigned sum = opcode;
        for (unsigned char c : payload) sum += c;
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", sum & 0xFF);
        return buf;
    }

protected:
    void DoCalcCommandData() override {
        ++FGenerated;
        // Reading the size here must not start a second calculation.
        SetDataSize(0);
        Add(std::uint8_t(0x02));
        Add(FOpcode);
        Add(FPayload);
        Add(SumText(FOpcode, FPayload));
        Add(std::uint8_t(0x03));
    }
    void DoParseCommandData() override {
        std::string s = GetAsString();
        FChecksumOk = false;
        if (s.size() < 5 || s.front() != '\x02' || s.back() != '\x03') return;
        FOpcode = std::uint8_t(s[1]);
        FPayload = s.substr(2, s.size() - 5);
        FChecksumOk = s.substr(s.size() - 3, 2) == SumText(FOpcode, FPayload);
    }

private:
    std::uint8_t FOpcode = 0;
    std::string FPayload;
    bool FChecksumOk = false;
    int FGenerated = 0;
};

} // namespace ChecksumCommandTesting
