// The command vocabulary of the carousel line (a comment per command byte and processor) and the photometer's
// text commands with their expected replies.

#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "platform/core/Format.h"
#include "platform/rtl/SysUtils.h"

#include <map>

namespace TNModel {

namespace {

const std::map<std::int32_t, const char*>& StepComments() {
    static const std::map<std::int32_t, const char*> table = {
        {0x06, "Calibration."},
        {0x07, "Set blue LED."},
        {0x08, "Sample seek (stepper status)."},
        {0x09, "Cross seek (seek result)."},
        {0x0A, "Sample search result."},
        {0x0B, "All wavelength seek."},
        {0x0C, "First seek."},
        {0x11, "Photometer parameters."},
        {0x1A, "Activate home run."},
        {0x1C, "LED power."},
        {0x1D, "Read serial numbers."},
        {0x1E, "EEPROM byte."},
        {0x28, "Self test."},
        {0x29, "First error."},
        {0x2A, "Error list."},
        {0x2B, "Statistics."},
        {0x2C, "Lid status."},
        {0x2D, "Lid lock."},
        {0x2E, "Timestamp."},
        {0x2F, "Firmware version."},
        {0x31, "Move carousel."},
        {0x32, "Temperature measurement."},
        {0x33, "Sample measurement."},
        {0x34, "End of measuring cycle."},
        {0x35, "Calibration values."},
        {0x36, "Calibration readings."},
        {0x37, "Seek aborted."},
        {0x39, "Set transparent mode."},
        {0x3A, "Overheat status."},
        {0xEF, "Temp sensor values."},
        {0xF0, "Move to sample position."},
        {0xF1, "Step to control temp processor."},
        {0xF2, "Temperature readings."},
        {0xF5, "Temperature measurement parameters."},
        {0xF7, "Average measurements."},
        {0xF8, "Timebase."},
        {0xFB, "Photometer firmware version."},
        {0xFC, "Request prompt."},
        {0xFD, "Next program."},
        {0xFE, "Run end."},
        {0xFF, "Next segment."},
    };
    return table;
}

const std::map<std::int32_t, const char*>& TempComments() {
    static const std::map<std::int32_t, const char*> table = {
        {0x01, "Switch cycling & run LED."},
        {0x05, "Fan parameters."},
        {0x06, "Fan counts."},
        {0x08, "Load run data."},
        {0x0A, "Parameters for temperature control."},
        {0x0D, "Switch run mode."},
        {0x10, "Set temperature."},
        {0x11, "Reset circuit."},
        {0x16, "Firmware version."},
        {0x1B, "EEPROM page."},
        {0x1C, "Capillary size."},
        {0x1D, "Read serial numbers."},
        {0x1E, "EEPROM byte."},
        {0x28, "Self test."},
        {0x29, "First error."},
        {0x2A, "Error list."},
        {0x2B, "Clearance."},
        {0x2C, "Lid status."},
        {0x2D, "Lid lock."},
        {0x2E, "Timestamp."},
        {0x2F, "Firmware version."},
        {0xEF, "Value of temp sensor."},
        {0xF2, "Temperature."},
        {0xF5, "Temperature measurement parameters."},
        {0xF8, "Timebase."},
        {0xFC, "Request prompt."},
    };
    return table;
}

const std::map<std::int32_t, const char*>& PicComments() {
    static const std::map<std::int32_t, const char*> table = {
        {0x12, "Disable Pic."},        {0x13, "Power Temp and Step."}, {0x14, "Enable Temp."},
        {0x15, "Enable Step."},        {0x16, "Power Temp."},          {0x17, "Reset Temp."},
        {0x18, "Power Step."},         {0x19, "Reset Step."},          {0xD8, "Enable Pic."},
        {0xDB, "Enable Pic (TNIII)."}, {0xDC, "Enable Pic (PT2)."},
    };
    return table;
}

std::string Lookup(const std::map<std::int32_t, const char*>& table, std::int32_t command, const char* otherwise) {
    auto it = table.find(command);
    return it == table.end() ? otherwise : it->second;
}

} // namespace

std::string TTNCmdCommentGenerator::GenerateComment(std::int32_t aCommand, TProcType aProcType) {
    switch (aProcType) {
    case ptSTEP:
        return Lookup(StepComments(), aCommand, "Unknown command!");
    case ptTEMP:
        return Lookup(TempComments(), aCommand, "Unknown command!");
    case ptPIC:
        return Lookup(PicComments(), aCommand, "");
    case ptPHOTOMETER:
        return PhotometerCmdMgr().GetCommands(PhotometerCmdMgr().CommandCode(aCommand)).Comment;
    }
    RaiseTN<ETNCommandBuilder>(9168, "Invalid argument in GenerateComment method: unknown processor type: \"%s\"",
                               {std::to_string(int(aProcType))});
}

// ---- TPhotometerCmdMgr

TPhotometerCmdMgr::TPhotometerCmdMgr() {
    FCommands = {{
        {pmcUnknown, "", "", "", "Unknown photometer command."},
        {pmcDrawingOptic, "GDNO", "", "$????;X??;X??;X??;X??;X??;X??;X??;X??;X??;X??;X??;X??;X??\r\n",
         "Get drawing number of photometer optic."},
        {pmcFirmwareVersion, "GFWV", "", "$????;???;???;???;???\r\n", "Get photometer firmware version."},
        {pmcElectSerialNo, "GSNE", "", "$????;X??;X??;X??;X??;X??;X??;X??;X??\r\n",
         "Get serial number of photometer electronic."},
        {pmcOpticSerialNo, "GSNO", "", "$????;X??;X??;X??;X??;X??;X??;X??;X??\r\n",
         "Get serial number of photometer optic."},
        {pmcFinalCheckDate, "GFCD", "", "$????;???;???;???;???;???;???\r\n", "Get final check date of photometer."},
        {pmcServiceDate, "GLSD", "", "$????;???;???;???;???;???;???\r\n", "Get last service date of photometer."},
        {pmcEnterServiceMode, "ESMO", "", "$????\r\n", "Enter service mode."},
        {pmcLED, "SDLC", " %d %s", "$????\r\n", "Set photometer LED."},
        {pmcSetChannelGain, "SDADP", " %d %s", "$????\r\n", "Set photometer channel gain."},
        {pmcExitServiceMode, "SRES", "", "$????\r\n", "Exit service mode."},
        {pmcReadLED, "GDLC", " %d", "$????;?????\r\n", "Read photometer LED."},
        {pmcReadGain, "GDADP", " %d", "$????;?????\r\n", "Read photometer gain."},
    }};
}

TPhotometerCmdCode TPhotometerCmdMgr::CommandCode(const std::string& aText) const {
    for (const auto& rec : FCommands) {
        if (rec.Name.empty()) continue;
        // The name must first occur right after the leading "*".
        if (aText.find(rec.Name) == 1) return rec.Code;
    }
    return pmcUnknown;
}

TPhotometerCmdCode TPhotometerCmdMgr::CommandCode(std::int32_t aValue) const {
    return aValue >= 0 && aValue <= 12 ? TPhotometerCmdCode(aValue) : pmcUnknown;
}

bool TPhotometerCmdMgr::IsCommand(const std::string& aText) const { return !aText.empty() && aText[0] == '*'; }

bool TPhotometerCmdMgr::IsCommand(const std::vector<std::uint8_t>& aBytes) const {
    return !aBytes.empty() && aBytes[0] == '*';
}

void TPhotometerCmdMgr::ValidateReply(const std::string& aReply) const {
    if (aReply.size() < 5)
        RaiseTN<EPhotometerMsgRegister>(9170, "Invalid Photometer message register: %s", {aReply});
    const std::string reg = aReply.substr(0, 5);
    const std::int32_t value = Rtl::StrToInt(reg);
    if (value & ~0x0588) RaiseTN<EPhotometerMsgRegister>(9169, "Invalid Photometer message register: %s", {reg});
}

std::string TPhotometerCmdMgr::WriteCommand(ITNCommandEnvironment* aCmdEnv, TPhotometerCmdCode aCode,
                                            BaseRuntime::TNelkoFormatArgs aArgs) const {
    if (aCode == pmcUnknown)
        RaiseTN<ETNCommandBuilder>(9171, "Attempted to write unknown photometer command to the instrument!");
    const TPhotometerCmdRec rec = GetCommands(aCode);
    if (!rec.Params.empty() && aArgs.size() == 0)
        RaiseTN<ETNCommandBuilder>(9172, "The \"%s\" command can only be sent with the following parameters: \"%s\"!",
                                   {rec.Comment, rec.Params});
    auto strategy = Rtl::As<DeviceModel::IExpectedReturnStrategy>(
        aCmdEnv->GetIOPort()->CreateWriteStrategy("ExpectReturn", TNClock::AnswerMs(5000)));
    strategy->SetExpected(rec.Reply);
    std::string line = Core::Format("*%s%s\r\n", {rec.Name, rec.Params});
    if (aArgs.size() != 0) line = Core::Format(line, aArgs);
    aCmdEnv->Write(line, strategy.get());
    const std::string reply = strategy->GetReturnedValue();
    ValidateReply(reply);
    return reply;
}

Rtl::Intf<ITNCmdCommentGenerator> TNCmdCommentGenerator() {
    static const Rtl::Intf<ITNCmdCommentGenerator> instance(
        static_cast<ITNCmdCommentGenerator*>(Rtl::New<TTNCmdCommentGenerator>()));
    return instance;
}

const TPhotometerCmdMgr& PhotometerCmdMgr() {
    static const TPhotometerCmdMgr instance;
    return instance;
}

} // namespace TNModel
