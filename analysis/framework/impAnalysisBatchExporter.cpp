/*
 * Writes the analyses of one chosen type, found in stored experiments, as rows of a single text
 * file. BeforeExport gets the summary generator, opens the file and writes the header;
 * DoIncludeObject picks the entries by query; DoProcessObject turns each matching analysis into
 * lines; AfterExport closes the file. The open stream and the generator are shared state that
 * lives from BeforeExport to AfterExport, so rows can't be written outside that span. File name
 * and analysis type must be set first, which ReadyToExport checks.
 */
#include "analysis/framework/impAnalysisBatchExporter.h"

#include "analysis/framework/impAnalysisQuery.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModel.h"
#include "model/samples/impEMExperiment.h"
#include "platform/rtl/Exceptions.h"

#include <filesystem>

using namespace BaseModel;
using namespace BaseStore;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
// UTF-8 text as Latin-1 bytes; a character outside Latin-1 (or a broken sequence) becomes "?".
std::string ToLatin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length. A stray continuation byte (0x80 to 0xBF) gets
        // length 1, which the check below treats as broken.
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::uint32_t code = length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = length > 1 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9, one Latin-1 byte.
            code = (code << 6) | (next & 0x3F);
        }
        out += valid && code <= 0xFF ? static_cast<char>(code) : '?';
        // A well-formed character is skipped whole, so E2 82 AC (0x20AC) yields one "?". A broken
        // one advances a single byte, so C3 41 yields "?A" and the readable letter survives.
        i += valid ? length : 1;
    }
    return out;
}

// Lines at CR LF, LF or CR; a final line break gives no empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Swallows the LF of a CR LF pair, which would otherwise count as a second break and
            // add an empty line. Blank lines between two breaks are kept.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The summary gets wrapped in another element before formatting, and XML allows a declaration only
// at the very start of a document. Text without a leading or a complete declaration comes back
// unchanged.
std::string WithoutDeclaration(const std::string& xml) {
    if (xml.rfind("<?xml", 0) != 0) return xml;
    const auto end = xml.find("?>");
    if (end == std::string::npos) return xml;
    std::size_t start = end + 2;
    while (start < xml.size() && (xml[start] == '\r' || xml[start] == '\n')) ++start;
    return xml.substr(start);
}

std::string Description(IAnalysisType* type) {
    Intf<IObjectClass> cls = type ? type->GetAnalysisClass() : nullptr;
    return cls ? cls->GetDescription() : std::string();
}
} // namespace

TAnalysisBatchExporter::~TAnalysisBatchExporter() { CloseFile(); }

// The result names the root elements given to FormatSummary, both for the header and for the rows,
// so the two stay in step.
std::string TAnalysisBatchExporter::GetAnalysisClassName() {
    Intf<IObjectClass> cls = FAnalysisType ? FAnalysisType->GetAnalysisClass() : nullptr;
    Rtl::TClass native = cls ? cls->GetNativeClass() : nullptr;
    return native ? std::string(native->ClassName()) : std::string();
}

// Checks everything instead of stopping at the first problem, so the reason collects all missing
// choices after whatever the base class reported.
bool TAnalysisBatchExporter::ReadyToExport(std::string& reason) {
    bool ok = TBatchExporter::ReadyToExport(reason);
    if (FFileName.empty()) {
        reason += "\r\nNeed to select a file for results.\r\n";
        ok = false;
    }
    if (!FAnalysisType) {
        reason += "\r\nNeed to select an analysis type to export.\r\n";
        ok = false;
    }
    return ok;
}

// The base class's steps come first, then these in the listed order.
void TAnalysisBatchExporter::DoLoaded() {
    TBatchExporter::DoLoaded();
    for (const char* step : {"SelectFolders", "File", "Analysis Type", "Start", "ExportStatus", "Done"})
        FSteps.push_back(step);
}

void TAnalysisBatchExporter::DoReset() {
    TBatchExporter::DoReset();
    FAnalysisType = nullptr;
    FFileName.clear();
}

void TAnalysisBatchExporter::DoGetExportDescription(std::vector<std::string>& lines) {
    TBatchExporter::DoGetExportDescription(lines);
    lines.push_back("Export to:");
    lines.push_back("\t" + FFileName);
    lines.push_back("");
    lines.push_back("Export analysis of type");
    lines.push_back("\t" + Description(FAnalysisType.get()));
}

void TAnalysisBatchExporter::WriteLine(const std::string& utf8) {
    // The stream is opened in binary mode, so this CR LF reaches the file as written and isn't
    // translated again on Windows.
    const std::string bytes = ToLatin1(utf8) + "\r\n";
    FFile.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!FFile) throw Rtl::EInOutError("Cannot write to " + FFileName);
}

// The flag makes repeated calls harmless: AfterExport, a failed header and the destructor may each
// call this.
void TAnalysisBatchExporter::CloseFile() {
    if (FFileOpen) FFile.close();
    FFileOpen = false;
}

void TAnalysisBatchExporter::BeforeExport(TExporterFolderVisitor* aVisitor) {
    TBatchExporter::BeforeExport(aVisitor);
    FFileOpen = false;
    // The generator is looked up before the file is touched, so a missing service leaves an
    // existing results file as it was.
    Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
    Intf<IService> service = manager ? manager->GetService(ISummaryGenerator::IID) : nullptr;
    FSummaryGenerator = service ? Rtl::Supports<ISummaryGenerator>(service) : nullptr;
    if (!FSummaryGenerator)
        throw EEMException("No Summary generator service, cannot export analysis results", 7074, NelkoES_Warning);
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code overload doesn't throw; if the check fails, the file counts as absent and the
    // open below decides.
    if (fs::exists(FFileName, error)) {
        if (!OKtoReplace(FFileName)) {
            FSummaryGenerator = nullptr;
            // Refusing the replacement keeps the old file and leaves FFileOpen false, so a later
            // CloseFile does nothing.
            SetExportState(esAborted);
            return;
        }
        fs::remove(FFileName, error);
    }
    FFile.open(FFileName, std::ios::binary | std::ios::trunc);
    if (!FFile) {
        FSummaryGenerator = nullptr;
        throw Rtl::EInOutError("Cannot create " + FFileName);
    }
    FFileOpen = true;
    // The file is closed on every path, also when the header fails.
    try {
        std::string sheet;
        // For a class named TFoo the input is "<TFooHeader/>". An empty result means no header
        // line; otherwise the extra first column matches the experiment name that DoProcessObject
        // puts before each row.
        const std::string header = FSummaryGenerator->FormatSummary("<" + GetAnalysisClassName() + "Header/>", sheet);
        if (!header.empty()) WriteLine("\"Experiment Name\"\t" + header);
    } catch (...) {
        CloseFile();
        FSummaryGenerator = nullptr;
        throw;
    }
}

void TAnalysisBatchExporter::AfterExport(TExporterFolderVisitor* aVisitor, bool aSucceeded) {
    TBatchExporter::AfterExport(aVisitor, aSucceeded);
    CloseFile();
    FSummaryGenerator = nullptr;
}

// Decides from the entry's class and a query, without fetching the target object. Entries outside
// the "Experiment" category are left out before any query runs, and without an analysis type
// nothing is included.
bool TAnalysisBatchExporter::DoIncludeObject(IObjectEntry* aEntry) {
    Intf<IBasePersistenceCapable> proxy = Rtl::Supports<IBasePersistenceCapable>(aEntry);
    Intf<IObjectClass> cls = proxy ? Schema()->FindObjectClass(proxy->GetObjClass()) : nullptr;
    if (!cls || cls->GetCategory() != "Experiment" || !FAnalysisType) return false;
    Intf<IAnalysisQueryTool> tool = Rtl::As<IAnalysisQueryTool>(NeedPersistenceMgr()->GetQueryTool("AnalysisQueryTool"));
    Intf<IObjectClass> analysisClass = FAnalysisType->GetAnalysisClass();
    // The query goes by name, which several experiments may share, so the UID check below confirms
    // that this very one matched.
    Intf<IQueryResults> results =
        tool->ExecuteExpNameAnalysisTypeQuery(aEntry->GetName(), analysisClass ? analysisClass->GetName() : std::string());
    // The results name the stored objects, not the folder entries.
    return results && results->Contains(aEntry->GetObjUID());
}

void TAnalysisBatchExporter::DoProcessObject(IObjectEntry* aEntry) {
    TBatchExporter::DoProcessObject(aEntry);
    std::string message;
    bool exported = false;
    Intf<IFSCapable> object = aEntry->GetTargetObject();
    Intf<IEMExperiment> experiment = object ? Rtl::Supports<IEMExperiment>(object) : nullptr;
    if (!experiment) {
        message = aEntry->GetName() + " is not an experiment";
    } else {
        Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(experiment);
        const std::string experimentName = named ? named->GetName() : aEntry->GetName();
        Intf<IObjectClass> wanted = FAnalysisType->GetAnalysisClass();
        Intf<ICoreAnalysisList> analyses = experiment->GetAnalyses();
        Intf<IEMList> list = analyses ? Rtl::Supports<IEMList>(analyses) : nullptr;
        const std::string className = GetAnalysisClassName();
        // A missing list skips the loop and ends in the "No analyses" message.
        for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
            Intf<IEMRoot> analysis = list->GetItems(i);
            Intf<IObjectClass> cls = analysis ? analysis->GetObjectClass() : nullptr;
            // Class objects match by identity or, failing that, by name.
            const bool same = cls && wanted && (cls.get() == wanted.get() || cls->GetName() == wanted->GetName());
            if (!same) continue;
            // Set once a matching analysis is found, so one whose text has no lines still counts
            // as exported.
            exported = true;
            Intf<ISummarySource> source = Rtl::Supports<ISummarySource>(analysis);
            const std::string summary = WithoutDeclaration(FSummaryGenerator->GenerateSummary(svHigh, source.get()));
            std::string sheet;
            const std::string text =
                FSummaryGenerator->FormatSummary("<" + className + ">" + summary + "</" + className + ">", sheet);
            for (std::string line : SplitLines(text)) {
                // Puts a space inside an empty quoted cell: "" becomes " ". The pair grows from
                // two characters to three, so the search resumes at + 3, just past the
                // replacement.
                for (std::size_t at = line.find("\"\""); at != std::string::npos; at = line.find("\"\"", at + 3))
                    line.replace(at, 2, "\" \"");
                // Repeats the experiment name on each line: two analyses of three lines each give
                // six rows.
                WriteLine("\"" + experimentName + "\"\t" + line);
            }
        }
        if (!exported) message = "No analyses of type " + Description(FAnalysisType.get());
    }
    // Counts the entry once, however many analyses it held, and as either exported or failed; an
    // entry that isn't an experiment counts as failed.
    ++FFilesTotal;
    if (exported)
        ++FFilesExported;
    else
        ++FFilesFailed;
    Intf<IFolder> parent = aEntry->GetParentFolder();
    doProgress((parent ? parent->GetPath("\\") + "\\" : std::string()) + aEntry->GetName(), exported, message);
}

namespace {
const Rtl::TClassRegistrar RegisterAnalysisBatchExporter(TAnalysisBatchExporter::StaticClass());
const Rtl::TClassAliasRegistrar AnalysisBatchExporterAlias(TAnalysisBatchExporter::StaticClass(), "ResultsExporter");
} // namespace

} // namespace AnalysisModel
