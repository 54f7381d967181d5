/*
 * Carries model objects to files and back. On export an object is streamed to XML text, a trailer
 * computed from that text is appended, and the bytes reach the target through a temporary file. On
 * import the trailer is checked before anything is parsed; the resulting object then loses its
 * policy rules, its seal and, unless the UID is to be kept, its stored identity. Summaries are
 * plain text from a generator service, and an experiment's instrument report goes back through the
 * registry as an ordinary object file. The service registers the formats by class name, and the
 * registrars at the end supply those classes.
 */
#include "model/support/impZDXMLImpExpService.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/base/strings/QblMisc.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/util/xml/tcXML.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/support/intExperimentKit.h"
#include "model/support/uObjectFileTrailer.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intSummaries.h"
#include "persistence/intZDDatabase.h"
#include "persistence/uZDXML.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

namespace BaseModelSupport {

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace {

// Shared by codes 1339 and 1340, so the user reads the same details for either kind of mismatch.
const char* const CorruptDetails =
    "The file does not match its checksum. It has been corrupted and will not be imported.";

// Takes the error number as an argument because later calls such as close or unlink may overwrite
// errno. It never returns, so callers need no path after it.
[[noreturn]] void ExportWriteFailed(const std::string& fileName, int err) {
    throw EExport(NelkoFmt, "A problem was encountered while exporting: %s", {std::string(std::strerror(err))},
                  1345, NelkoES_Warning,
                  "An error occurred while exporting file:\r\n\t" + fileName +
                      ".\r\n\r\nPlease verify that the media is available\r\nand has enough free space.");
}

// Reads in binary mode, since the trailer check needs the bytes exactly as stored. A file of
// 150000 bytes arrives as blocks of 65536, 65536 and 18928, and the next read returns 0 and ends
// the loop. An empty file gives an empty string, not an error.
std::string ReadWholeFile(const std::string& fileName) {
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) throw Rtl::EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    std::string data;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // A read of 0 bytes means either the end or a failure; only ferror tells which, and it must be
    // asked before fclose ends the stream.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw Rtl::EReadError("Cannot read file \"" + fileName + "\".");
    return data;
}

} // namespace

namespace impZDXMLImpExpService {

// The trailer belongs to exactly this content: changing a byte of the text after this point would
// make it disagree with its trailer.
std::string ObjectFileText(Rtl::IInterface* object) {
    std::string content = BaseStore::uZDXML::ObjectToXMLString(object, false, true, false, 0);
    return content + uObjectFileTrailer::TrailerOf(content);
}

// The temporary name is the target's name plus a suffix, so both lie in one folder and the rename
// does not have to cross file systems. Errors are collected in err rather than thrown at once, so
// that closing and removing the temporary file happen on every failure after its creation.
void WriteFileReplacing(const std::string& fileName, const std::string& bytes) {
    std::string temp = fileName + ".XXXXXX";
    // mkstemp replaces the six X characters in place, so from here on temp holds the real name
    // that rename and unlink need.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) ExportWriteFailed(fileName, errno);
    std::size_t done = 0;
    int err = 0;
    // write may take fewer bytes than asked. With 10000 bytes and a first write of 4096, the next
    // call starts at offset 4096 and asks for 5904. Empty input skips the loop and gives an empty
    // file.
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            // A signal interrupted the call before anything was written; the same range is tried
            // again.
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += std::size_t(w);
    }
    // mkstemp creates the file readable by its owner alone; this gives the usual 0644, whatever
    // the umask. The mode of a replaced file is not carried over.
    if (!err && ::fchmod(fd, 0644) != 0) err = errno;
    // Closes even after an earlier error, so the descriptor is not leaked, but keeps the first
    // error because that one names the cause.
    if (::close(fd) != 0 && !err) err = errno;
    // Reached with err still 0 only when every byte was written and the close succeeded, so an
    // incomplete file never takes the target's name.
    if (!err && std::rename(temp.c_str(), fileName.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        ExportWriteFailed(fileName, err);
    }
}

// Works on bytes already in memory; fileName serves the error texts alone. The order matters:
// trailer check, parsing, clean-up of the object, then the removal of its identity.
Intf<Rtl::IInterface> ObjectFromFileText(const std::string& bytes, const std::string& fileName, bool keepUID) {
    using uObjectFileTrailer::TCheckResult;
    std::string content;
    // Every result other than Ok throws, so the parser below sees only content that passed the
    // check.
    switch (uObjectFileTrailer::Check(bytes, &content)) {
    case TCheckResult::Ok: break;
    case TCheckResult::TooShort:
        throw EImport("Format failure!", 1342, NelkoES_Warning, "The file does not have a valid format.");
    case TCheckResult::OldMismatch: throw EImport("Checksum failure!", 1339, NelkoES_Warning, CorruptDetails);
    case TCheckResult::Mismatch: throw EImport("Checksum failure!", 1340, NelkoES_Warning, CorruptDetails);
    case TCheckResult::NoChecksum:
        throw EImport("Checksum failure!", 1341, NelkoES_Warning,
                      "The file does not have a checksum and will not be imported.");
    // Leaves as a stream error and not as EImport, so a caller that handles EImport alone will not
    // catch it.
    case TCheckResult::OnlyWhitespace: throw Rtl::EReadError("Stream read error");
    }
    Intf<Rtl::IInterface> obj;
    try {
        obj = BaseStore::uZDXML::XMLStringToObject(content, nullptr, nullptr, true, false, true);
    } catch (const Rtl::Exception& e) {
        // The object stream's own failures and the syntax errors of the XML under it; the model's errors pass.
        if (!dynamic_cast<const EQblXMLFiler*>(&e) && !dynamic_cast<const BaseRuntime::EtcXML*>(&e)) throw;
        // The parser's own message stays the main text and the file name goes into the details.
        // Code 1343 also covers a stream that parses but yields no object.
        throw EImport(e.Message(), 1343, NelkoES_Info,
                      "There was a problem in " + fileName + ". It's probably an invalid format.");
    }
    if (!obj)
        throw EImport("The object stream holds no object.", 1343, NelkoES_Info,
                      "There was a problem in " + fileName + ". It's probably an invalid format.");
    // The rules are removed from the object's own policy. Objects without policy information, or
    // with a nil policy, pass through unchanged.
    if (auto info = Rtl::Supports<IPolicyInfo>(obj))
        if (Intf<IPolicy> policy = info->GetPolicy()) policy->ClearRules();
    // The exporter already writes kits unsealed; this also covers a file whose stream carries the
    // seal.
    if (auto kit = Rtl::Supports<IEMExperimentKitEx>(obj)) kit->SetSealedKit(false);
    if (auto history = Rtl::Supports<BaseStore::IHistoricalInfo>(obj)) history->SetRevisionsComplete(false);
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(obj);
    if (!root) throw EImport("The imported object is not supported by this application!", 1344, NelkoES_Warning);
    // The change is reported while the object still has the UID from the file; the identity is
    // dropped only afterwards.
    root->Modified(nullptr, std::string(), BaseStore::mtUpdate);
    // Without keepUID the object gets an empty UID and no owner, so it does not carry the identity
    // of the object it was exported from. With keepUID both stay as the file gave them.
    if (auto persistent = Rtl::Supports<BaseStore::IEMPersistent>(obj); persistent && !keepUID) {
        persistent->SetUID(std::string());
        persistent->ClearOwner();
    }
    return obj;
}

} // namespace impZDXMLImpExpService

Intf<Rtl::IInterface> TZD_XMLImporter::Execute(const std::string& fileName) {
    return impZDXMLImpExpService::ObjectFromFileText(ReadWholeFile(fileName), fileName, GetKeepUID());
}

// The two flags are lowered on the caller's own object, not on a copy, and only while the text is
// made. They are put back before the file is written, so a failed write cannot leave them changed.
void TZD_XMLExporter::Execute(const std::string& fileName, Rtl::IInterface* object) {
    Intf<BaseStore::IHistoricalInfo> history = Rtl::Supports<BaseStore::IHistoricalInfo>(object);
    // Remembers whether the flag was set, so the restoring code never turns on a flag that was off
    // before.
    const bool revisionsComplete = history && history->GetRevisionsComplete();
    if (revisionsComplete) history->SetRevisionsComplete(false);
    Intf<IEMExperimentKitEx> kit = Rtl::Supports<IEMExperimentKitEx>(object);
    const bool sealed = kit && kit->GetSealedKit();
    if (sealed) kit->SetSealedKit(false);
    std::string bytes;
    try {
        bytes = impZDXMLImpExpService::ObjectFileText(object);
    } catch (...) {
        // The same restoration as on the normal path; without it a streaming failure would leave
        // the caller's object unsealed or marked incomplete.
        if (revisionsComplete) history->SetRevisionsComplete(true);
        if (sealed) kit->SetSealedKit(true);
        throw;
    }
    if (revisionsComplete) history->SetRevisionsComplete(true);
    if (sealed) kit->SetSealedKit(true);
    impZDXMLImpExpService::WriteFileReplacing(fileName, bytes);
}

bool TZD_XMLExporter::SupportsObject(Rtl::IInterface* object) {
    return static_cast<bool>(Rtl::Supports<IQblStreamable>(object));
}

bool TZD_XMLExporter::SupportsObject(Rtl::TClass objectClass) {
    return objectClass && objectClass->Supports(IQblStreamable::IID);
}

void TSummaryXMLExporter::Execute(const std::string& fileName, Rtl::IInterface* object) {
    Intf<BaseStore::ISummarySource> source = Rtl::Supports<BaseStore::ISummarySource>(object);
    if (!source) throw Rtl::Exception("Object does not support writing to a summary file.");
    Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    // A missing service manager and a missing generator both end in the same exception below.
    Intf<BaseStore::ISummaryGenerator> generator =
        manager ? Rtl::Supports<BaseStore::ISummaryGenerator>(manager->GetService(BaseStore::ISummaryGenerator::IID))
                : nullptr;
    if (!generator) throw Rtl::Exception("Summary generator service not found.");
    const std::string text = generator->GenerateSummary(BaseStore::svHigh, source.get());
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) throw Rtl::EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    // The result is kept until the file is closed. fclose flushes buffered data, so its failure
    // counts as a write error too, and it runs even when fwrite fell short.
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) throw Rtl::EWriteError("Stream write error");
}

bool TSummaryXMLExporter::SupportsObject(Rtl::IInterface* object) {
    return static_cast<bool>(Rtl::Supports<BaseStore::ISummarySource>(object));
}

bool TSummaryXMLExporter::SupportsObject(Rtl::TClass objectClass) {
    return objectClass && objectClass->Supports(BaseStore::ISummarySource::IID);
}

Intf<Rtl::IInterface> TExpInstrRptExporter::MakeReport(Rtl::IInterface* experiment) {
    // Each step passes nil on, so an object without experiment data, one without a run and a run
    // that makes no report all end in error 1350.
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(experiment);
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<Rtl::IInterface> made = run ? run->CreateInstrumentReport() : nullptr;
    Intf<IEMInstrumentReport> report = Rtl::Supports<IEMInstrumentReport>(made);
    if (!report)
        throw EExport("Internal error: Unable to create a System Query object for the selected experiment!", 1350,
                      NelkoES_Warning);
    // The source experiment is set before UpdateReport, which is called last, once the persistence
    // manager is at hand.
    report->SetSourceExperiment(Rtl::Supports<IEMExperiment>(experiment).get());
    Intf<IServiceManager> services = Nelko()->GetServiceManager();
    Intf<IService> service = services ? services->FindService(BaseStore::IEMExpProvider::IID) : nullptr;
    Intf<BaseStore::IEMExpProvider> provider = Rtl::Supports<BaseStore::IEMExpProvider>(service);
    if (!provider) throw Rtl::Exception("Experiment provider service not found.");
    report->UpdateReport(provider->GetPersistenceMgr().get());
    return made;
}

void TExpInstrRptExporter::Execute(const std::string& fileName, Rtl::IInterface* object) {
    if (!object)
        throw EExport("Invalid parameter: attempted to export an unassigned object as system query data!", 1349,
                      NelkoES_Warning);
    if (!Rtl::Supports<IEMExperiment>(object)) {
        // The class is looked up only to name the type in the message; both outcomes throw.
        Rtl::TObject* implementing = QblMisc::GetImplementingObject(object);
        Intf<IObjectClass> cls = implementing ? Schema()->FindObjectClass(&implementing->ClassType()) : nullptr;
        if (!cls)
            throw EExport("Attempted to export an object of unknown type as system query data!", 1348,
                          NelkoES_Warning);
        throw EExport(NelkoFmt, "Attempted to export an object of type \"%s\" as system query data!",
                      {cls->GetDescription()}, 1347, NelkoES_Warning);
    }
    // Tested ahead of MakeReport, which would report a missing run as the internal error 1350
    // instead of 1346.
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(object);
    if (!data || !data->GetRun())
        throw EExport("Cannot export a System Query object for an expirement that has not been completed!", 1346,
                      NelkoES_Warning);
    Intf<Rtl::IInterface> report = MakeReport(object);
    Intf<IServiceManager> services = Nelko()->GetServiceManager();
    Intf<IImpExpRegistry> registry =
        services ? Rtl::Supports<IImpExpRegistry>(services->FindService(IImpExpRegistry::IID)) : nullptr;
    if (!registry) throw Rtl::Exception("Import/export registry not found.");
    // Goes out under the object file format, so the exporter registered for that format in
    // DoLoaded writes it, trailer included.
    registry->ExportFile(fileName, report.get(), ObjectFilesFormat);
}

// Builds a complete report and discards it, so asking costs about as much as making the report for
// an export.
bool TExpInstrRptExporter::SupportsObject(Rtl::IInterface* object) {
    if (!Rtl::Supports<IEMExperiment>(object)) return false;
    try {
        return static_cast<bool>(MakeReport(object));
    } catch (...) {
        return false;
    }
}

// Judges by the class alone and can therefore accept what the object test refuses, such as an
// experiment that has no run yet.
bool TExpInstrRptExporter::SupportsObject(Rtl::TClass objectClass) {
    return objectClass && objectClass->Supports(IEMExperiment::IID);
}

void TZDXMLImportExportService::AfterConstruction() {
    TImpExpAwareService::AfterConstruction();
    FVersionDescription = "KORAL KXO import/export service";
}

// Without a registry nothing is registered and loading still succeeds. The format names used here
// are the keys by which DoUnloading withdraws the entries.
void TZDXMLImportExportService::DoLoaded() {
    TImpExpAwareService::DoLoaded();
    if (Intf<IImpExpRegistry> registry = GetRegistry()) {
        registry->RegisterFileImporter(ObjectFilesFormat, "TZD_XMLImporter", {"kxo"}, true);
        registry->RegisterFileExporter(ObjectFilesFormat, "TZD_XMLExporter", "kxo", true);
        registry->RegisterFileExporter(SummaryFormat, "TSummaryXMLExporter", "xml", false);
    }
}

// The formats are withdrawn before the base class unloads, the reverse of the order in DoLoaded.
void TZDXMLImportExportService::DoUnloading() {
    if (Intf<IImpExpRegistry> registry = GetRegistry()) {
        registry->UnregisterFileImporter(ObjectFilesFormat);
        registry->UnregisterFileExporter(ObjectFilesFormat);
        registry->UnregisterFileExporter(SummaryFormat);
        registry->UnregisterFileExporter(SystemQueryFormat);
    }
    TImpExpAwareService::DoUnloading();
}

namespace {
// These objects register their classes during static initialisation, before DoLoaded refers to the
// importer and exporters by name. TExpInstrRptExporter has no registrar, in keeping with callers
// making it directly.
const Rtl::TClassRegistrar RegisterImporter(TZD_XMLImporter::StaticClass());
const Rtl::TClassRegistrar RegisterExporter(TZD_XMLExporter::StaticClass());
const Rtl::TClassRegistrar RegisterSummaryExporter(TSummaryXMLExporter::StaticClass());
const Rtl::TClassRegistrar RegisterService(TZDXMLImportExportService::StaticClass());
// Makes the service class known under a second name as well.
const Rtl::TClassAliasRegistrar RegisterServiceAlias(TZDXMLImportExportService::StaticClass(), "KORAL_XML_ImpExp");
} // namespace

} // namespace BaseModelSupport
