/*
 * Scrambles text with a one-byte key, read from the machine's settings at the first call and then
 * kept until the process ends. Applying the key twice restores the text, so both directions share
 * one routine.
 */
#include "service/framework/trace/EncryptCompress.h"

#include "platform/settings/SettingsStore.h"

namespace TraceKit {

std::uint8_t XorKey() {
    static const std::uint8_t key = [] {
        Settings::TSettingsStore reg(Settings::TRootKey::LocalMachine);
        if (!reg.OpenKeyReadOnly("\\Software\\Veltra Diagnostics\\Trace") || !reg.ValueExists("XorKey"))
            return DefaultXorKey;
        const int v = reg.ReadInteger("XorKey");
        // 0 would leave the text unchanged and 256 does not fit a byte.
        return v > 0 && v < 256 ? static_cast<std::uint8_t>(v) : DefaultXorKey;
    }();
    return key;
}

void EncryptXor(std::string& text) {
    const char key = static_cast<char>(XorKey());
    for (char& c : text) c ^= key;
}

void DecryptXor(std::string& text) { EncryptXor(text); }

} // namespace TraceKit
