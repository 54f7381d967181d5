/*
 * Writes rows of an object as delimited text, one registered column exporter per column. Column
 * exporters are kept in a registry, shared by the process, under a type key.
 * TColumnarExporter::Export asks its subclass for that key, fetches the list, lets the subclass
 * drop columns, and builds header and rows in memory before writing them to the file. Exporters
 * must therefore be registered before Export runs.
 */
#include "model/samples/impColumnExporter.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Owned.h"

#include <filesystem>

namespace BaseModel {

using Rtl::Intf;

namespace intColumnImpExp {

// Empty text also gets quotes, so it shows up as "" and not as nothing. Inner quotes are doubled:
// a"b becomes "a""b". The trigger characters are the same whichever delimiter is in use.
std::string QuoteIfNeeded(const std::string& text) {
    if (!text.empty() && text.find_first_of(" ,\"\t") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace intColumnImpExp

Intf<IColumnExporter> TColumnExporters::GetItems(std::int32_t index) {
    return Rtl::As<IColumnExporter>(Get(index));
}

bool TColumnExporterRegistry::TKeyLess::operator()(const std::string& a, const std::string& b) const {
    // Keys that CompareText finds equal share one list, whatever their exact spelling.
    return Rtl::CompareText(a, b) < 0;
}

TColumnExporterRegistry::~TColumnExporterRegistry() {
    // Keys go last first, each list released with its key.
    while (!FKeys.empty()) FKeys.erase(std::prev(FKeys.end()));
}

// Returns null for an unknown type, and find keeps the lookup from adding an empty key. The list
// returned is the registry's own, not a copy.
Intf<IColumnExporters> TColumnExporterRegistry::GetExporters(const std::string& exporterType) {
    auto it = FKeys.find(exporterType);
    if (it == FKeys.end()) return nullptr;
    return Intf<IColumnExporters>(static_cast<IColumnExporters*>(it->second.get()));
}

void TColumnExporterRegistry::RegisterExporter(const std::string& exporterType, Rtl::IInterface* exporter) {
    // The index operator adds a null entry for a new key; the next line turns it into a list.
    auto& list = FKeys[exporterType];
    if (!list) list = Intf<TColumnExporters>(Rtl::New<TColumnExporters>());
    list->Add(exporter);
}

// Drops the whole list of a type; an unknown type is ignored.
void TColumnExporterRegistry::UnregisterExporters(const std::string& exporterType) { FKeys.erase(exporterType); }

void TColumnExporterRegistry::UnregisterExporter(const std::string& exporterType, const std::string& columnName) {
    auto it = FKeys.find(exporterType);
    if (it == FKeys.end()) return;
    Intf<TColumnExporters> list = it->second;
    // Walks backwards because Delete moves later entries down. With A, B, B and the name B,
    // entries 2 and 1 go and A stays; every match is removed, not just the first.
    for (int i = list->Count() - 1; i >= 0; --i) {
        Intf<IColumnExporter> column = Rtl::Supports<IColumnExporter>(list->Get(i));
        if (column && column->GetColumnName() == columnName) list->Delete(i);
    }
    // An emptied type loses its key, so GetExporters returns null for it again.
    if (list->Count() == 0) FKeys.erase(it);
}

namespace {
Intf<IColumnExporterRegistry>& ExporterRegistryRef() {
    // A static inside a function is made on the first call, so registrations during static
    // initialisation of other files find it ready.
    static Intf<IColumnExporterRegistry> registry;
    return registry;
}
} // namespace

Intf<IColumnExporterRegistry> ColumnExporterRegistry() {
    auto& registry = ExporterRegistryRef();
    if (!registry) registry = Intf<IColumnExporterRegistry>(Rtl::New<TColumnExporterRegistry>());
    return registry;
}

// Makes the same filename and overwrite tests as Export, but answers false where Export throws. It
// does not look at registered exporters, so Export can still fail after a true.
bool TColumnarExporter::GetCanExport() {
    if (FFilename.empty()) return false;
    std::error_code ec;
    return !std::filesystem::exists(FFilename, ec) || FAllowOverwrite;
}

std::int32_t TColumnarExporter::GetRowCount() {
    throw EColumnExporter("Descendants need to override GetRowCount and not call inherited", 1107,
                          BaseRuntime::NelkoES_Warning);
}

// Export asks for the type before it opens the file, so a subclass without this override fails
// with the target untouched.
std::string TColumnarExporter::GetExporterType() {
    throw EColumnExporter("Descendants need to override GetExporterType and not call inherited", 1106,
                          BaseRuntime::NelkoES_Warning);
}

std::string TColumnarExporter::SeparatorOf(TDelimiterType delimiter) {
    return delimiter == cidTab ? std::string("\t") : std::string(", ");
}

void TColumnarExporter::Export() {
    if (FFilename.empty())
        throw EColumnExporter("Cannot export with an empty Filename.", 1103, BaseRuntime::NelkoES_Warning);
    std::error_code ec;
    if (std::filesystem::exists(FFilename, ec) && !FAllowOverwrite)
        throw EColumnExporter("File \"" + FFilename + "\" exists but AllowOverwrite not set to true.", 1104,
                              BaseRuntime::NelkoES_Warning);
    const std::string type = GetExporterType();
    Intf<IColumnExporters> exporters = ColumnExporterRegistry()->GetExporters(type);
    if (!exporters || exporters->GetCount() < 1)
        throw EColumnExporter("No exporters registered for type \"" + type + "\".", 1105,
                              BaseRuntime::NelkoES_Warning);
    // The subclass sees the whole list here, before ExportColumn is asked about single columns.
    SetupColumnExporters(exporters.get());
    std::vector<Intf<IColumnExporter>> written;
    for (int i = 0; i < exporters->GetCount(); ++i) {
        Intf<IColumnExporter> column = exporters->GetItems(i);
        // Header and rows both walk this vector, so a refused column is missing from both and they
        // stay aligned.
        if (ExportColumn(column.get())) written.push_back(column);
    }
    const std::string separator = SeparatorOf(FDelimiter);
    // The file is made (replacing any) before any cell is asked for; the text goes to it in one write.
    auto file = Rtl::NewOwned<Rtl::TFileStream>(FFilename, Rtl::fmCreate);
    auto text = Rtl::NewOwned<Rtl::TStringStream>();
    if (FIncludeHeader) {
        for (std::size_t c = 0; c < written.size(); ++c) {
            if (c > 0) text->WriteString(separator);
            text->WriteString(intColumnImpExp::QuoteIfNeeded(written[c]->GetColumnName()));
        }
        text->WriteString("\r\n");
    }
    // Asked once per export; 0 rows leave just the header, if that is wanted.
    const std::int32_t rows = GetRowCount();
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::size_t c = 0; c < written.size(); ++c) {
            if (c > 0) text->WriteString(separator);
            // The column writes its own cell straight into the text; no quoting is added here, so
            // that is left to the column.
            written[c]->Export(text.get(), FEMObject.get(), row);
        }
        text->WriteString("\r\n");
    }
    const std::string& data = text->DataString();
    file->WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
}

} // namespace BaseModel
