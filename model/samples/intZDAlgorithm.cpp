/*
 * Runs an algorithm behind a fixed shell: Calculate and CompareOutputData clear the error text,
 * call the overridable Do method and answer true when the text is still empty. A subclass
 * therefore reports failure by leaving text through SetErrorMessage, since a Do method returns
 * nothing. Persistence takes the object as its IEMAlgorithm, in XML files or as one more string
 * after the inherited stream data. One settings record, shared by the process and read once under
 * a mutex, decides whether GetDebugFile names a dump file. CreateAlgorithm makes algorithms from
 * registered class names.
 */
#include "model/samples/intZDAlgorithm.h"

#include "foundation/framework/config/intConfiguration.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Classes.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>

using namespace BaseRuntime;

namespace BaseModel {

namespace {

struct TDebugSettings {
    std::mutex Lock;
    bool Read = false;
    bool On = false;
    std::string Folder;
};

TDebugSettings& Debug() {
    static TDebugSettings settings;
    return settings;
}

} // namespace

bool TEMAlgorithm::Calculate() {
    FErrorMessage.clear();
    DoCalculate();
    return FErrorMessage.empty();
}

bool TEMAlgorithm::CompareOutputData(IEMAlgorithm* other) {
    FErrorMessage.clear();
    DoCompareOutputData(other);
    return FErrorMessage.empty();
}

void TEMAlgorithm::DoCalculate() {
    // The text itself is the failure signal: a subclass without an override makes Calculate answer
    // false.
    FErrorMessage = "The DoCalculate has not been implemented by " + std::string(ClassName());
}

void TEMAlgorithm::DoCompareOutputData(IEMAlgorithm*) {
    FErrorMessage = "The DoCompareOutputData has not been implemented by " + std::string(ClassName());
}

void TEMAlgorithm::SetErrorMessage(const std::string& text) {
    const auto pos = text.find("\r\n");
    if (pos == std::string::npos) {
        FErrorMessage = text;
        FUserMessage.clear();
    } else {
        FUserMessage = text.substr(0, pos);
        // Skips both characters of the separator: "Check lamp\r\nCode 5" gives the user "Check
        // lamp" and leaves "Code 5" as the error.
        FErrorMessage = text.substr(pos + 2);
    }
}

void TEMAlgorithm::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The inherited data come first here and in SaveToStream; the two orders must stay alike.
    TVodRoot::LoadFromStream(reader, owner, version);
    FErrorMessage = reader->ReadString("ErrorMessage", FErrorMessage);
}

void TEMAlgorithm::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TVodRoot::SaveToStream(writer, owner);
    writer->WriteString(FErrorMessage, "ErrorMessage");
}

void TEMAlgorithm::SaveToFile(const std::string& fileName) {
    uZDXML::ObjectToXMLFile(static_cast<IEMAlgorithm*>(this), fileName, false, true, false, 0);
}

void TEMAlgorithm::LoadFromFile(const std::string& fileName) {
    uZDXML::XMLFileToObject(fileName, static_cast<IEMAlgorithm*>(this), nullptr, true, false, true);
}

bool TEMAlgorithm::GetDebug() {
    TDebugSettings& d = Debug();
    std::lock_guard<std::mutex> guard(d.Lock);
    if (d.Read) return d.On;
    // Marked as read before the lookup, so the first call settles the answer for the process, even
    // when no model is loaded yet.
    d.Read = true;
    std::string path, flag = "false";
    if (intDUDuvModelSvc::ExpModelIsLoaded())
        if (Rtl::Intf<IVodConfigFolder> config = intDUDuvModelSvc::ExpModel()->GetConfiguration()) {
            path = config->DefaultValueByName("DebugPath", "");
            if (!path.empty()) flag = config->DefaultValueByName("DebugAlgorithm", "false");
        }
    // Any value other than "false", in whatever letter case, switches dumping on, but a folder
    // must be configured too.
    d.On = !path.empty() && !Rtl::SameText(flag, "false");
    if (d.On) d.Folder = path.back() == '/' || path.back() == '\\' ? path : path + "/";
    return d.On;
}

std::string TEMAlgorithm::GetDebugFile() {
    if (!GetDebug()) return {};
    const std::string folder = Debug().Folder + std::string(ClassName()) + "/";
    std::error_code ec;
    // With the error_code overload a failure does not throw; the name is returned regardless.
    std::filesystem::create_directories(folder, ec);
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d.%03d.mat", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    return folder + stamp;
}

void TEMAlgorithm::ResetDebugForTests() {
    TDebugSettings& d = Debug();
    std::lock_guard<std::mutex> guard(d.Lock);
    d.Read = false;
    d.On = false;
    d.Folder.clear();
}

Rtl::Intf<IEMAlgorithm> CreateAlgorithm(const std::string& name) {
    Rtl::TClass cls = Rtl::FindClass(name);
    Rtl::TObject* made = cls->Create();
    Rtl::Intf<IEMAlgorithm> algorithm = made->GetInterface<IEMAlgorithm>();
    if (!algorithm) {
        // No interface reference owns the object at this point, so it is freed by hand before
        // raising.
        made->Free();
        throw EEMException(NelkoFmt, "%s class doesn't implement IEMAlgorithm!", {name}, 1115, NelkoES_Warning);
    }
    return algorithm;
}

namespace {
const Rtl::TClassRegistrar RegisterAlgorithmClass(TEMAlgorithm::StaticClass());
} // namespace

} // namespace BaseModel
