#include "tools/dbcompactor/DbServices.h"

#include <ibase.h>

#include <cstdint>

namespace DbCompactor {

namespace {

std::string StatusText(const ISC_STATUS* status) {
    std::string message;
    char buffer[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        if (!message.empty()) message += '\n';
        message += buffer;
    }
    return message.empty() ? std::string("unknown engine error") : message;
}

bool Failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

// Parameter blocks of the services manager: short texts with one length byte when attaching, texts with two
// length bytes and 4-byte numbers when starting a service.
class TSpb {
public:
    void Byte(std::uint8_t value) { FBytes.push_back(static_cast<char>(value)); }
    void ShortText(std::uint8_t tag, const std::string& value) {
        const std::size_t n = std::min<std::size_t>(value.size(), 255);
        Byte(tag);
        Byte(static_cast<std::uint8_t>(n));
        FBytes.append(value, 0, n);
    }
    void Text(std::uint8_t tag, const std::string& value) {
        const std::size_t n = std::min<std::size_t>(value.size(), 65535);
        Byte(tag);
        Byte(static_cast<std::uint8_t>(n & 0xFF));
        Byte(static_cast<std::uint8_t>(n >> 8));
        FBytes.append(value, 0, n);
    }
    void Int(std::uint8_t tag, std::uint32_t value) {
        Byte(tag);
        for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
    }
    const char* Data() const { return FBytes.data(); }
    unsigned short Size() const { return static_cast<unsigned short>(FBytes.size()); }
    // Credentials pass through here: the block is wiped when it goes.
    ~TSpb() {
        volatile char* p = FBytes.data();
        for (std::size_t i = 0; i < FBytes.size(); ++i) p[i] = 0;
    }

private:
    std::string FBytes;
};

TServiceRun RunService(const TSpb& request, const std::string& user, const std::string& password) {
    TServiceRun run;
    ISC_STATUS_ARRAY status{};
    TSpb attach;
    attach.Byte(isc_spb_version);
    attach.Byte(isc_spb_current_version);
    if (!user.empty()) attach.ShortText(isc_spb_user_name, user);
    if (!password.empty()) attach.ShortText(isc_spb_password, password);
    // The engine in this process, never a server reached behind the tool's back.
    attach.ShortText(isc_spb_config, "Providers=Engine12");
    isc_svc_handle service = 0;
    char serviceName[] = "service_mgr";
    isc_service_attach(status, 0, serviceName, &service, attach.Size(), attach.Data());
    if (Failed(status)) {
        run.Error = StatusText(status);
        return run;
    }
    run.Started = true;
    isc_service_start(status, &service, nullptr, request.Size(), request.Data());
    if (Failed(status)) {
        // The in-process engine runs the job at once and may hand its failure ("cannot open backup file") to the
        // start itself: that is the stage failing, not a service that could not start.
        run.Error = StatusText(status);
        ISC_STATUS_ARRAY ignored;
        isc_service_detach(ignored, &service);
        return run;
    }
    run.Succeeded = true;
    char items[] = {isc_info_svc_line};
    std::string buffer(65536, '\0');
    for (;;) {
        isc_service_query(status, &service, nullptr, 0, nullptr, sizeof items, items,
                          static_cast<unsigned short>(buffer.size() - 1), buffer.data());
        if (Failed(status)) {
            // The service's own failure arrives here once its output is read.
            run.Succeeded = false;
            run.Error = StatusText(status);
            break;
        }
        if (static_cast<std::uint8_t>(buffer[0]) != isc_info_svc_line) break;
        const auto length = static_cast<std::size_t>(isc_vax_integer(buffer.data() + 1, 2));
        if (length == 0) break;
        run.Lines.emplace_back(buffer.data() + 3, std::min(length, buffer.size() - 3));
    }
    ISC_STATUS_ARRAY ignored;
    isc_service_detach(ignored, &service);
    return run;
}

} // namespace

TServiceRun BackupDatabase(const std::string& databaseFile, const std::string& backupFile, const std::string& user,
                           const std::string& password) {
    TSpb request;
    request.Byte(isc_action_svc_backup);
    request.Text(isc_spb_dbname, databaseFile);
    request.Text(isc_spb_bkp_file, backupFile);
    request.Byte(isc_spb_verbose);
    request.Int(isc_spb_options, isc_spb_bkp_no_garbage_collect);
    return RunService(request, user, password);
}

TServiceRun RestoreDatabase(const std::string& backupFile, const std::string& newFile, const std::string& user,
                            const std::string& password) {
    TSpb request;
    request.Byte(isc_action_svc_restore);
    request.Text(isc_spb_bkp_file, backupFile);
    request.Text(isc_spb_dbname, newFile);
    request.Byte(isc_spb_verbose);
    request.Int(isc_spb_options, isc_spb_res_create);
    return RunService(request, user, password);
}

} // namespace DbCompactor
