/*
 * Reads a delimited text file into columns of text, maps the columns to registered column
 * importers and hands the texts over to them. Scan does the first half: ReadFile fills
 * FDataColumns, then Associate picks a target for the columns by header names and validity scores.
 * A target is a number, the position of an importer in the list the registry keeps under the key
 * from GetImporterType. Import does the second half: it asks CanImport, gathers the ID columns,
 * then calls the importers in their import order. FColumnAssociation and FTargetColumns carry the
 * mapping from one half to the other.
 */
#include "model/samples/impColumnImporter.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <filesystem>

namespace BaseModel {

using Rtl::Intf;

namespace {

// A NUL is not counted, so SplitLine keeps it as text. The tab is counted, although it can also be
// the delimiter.
bool IsControl(unsigned char c) { return c >= 1 && c <= 31; }
bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }

std::string TrimBlanks(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && IsBlank(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

// Messages are joined with CR LF between, at most 65,535 characters in all.
void JoinMessage(std::string& message, const std::string& text) {
    constexpr std::size_t maxLength = 65535;
    if (!message.empty()) message += "\r\n";
    message += text;
    if (message.size() > maxLength) message.resize(maxLength);
}

// Breaks the file at LF and drops one CR before it, so a, CR LF, b gives two lines. A break at the
// very end adds no empty line; a lone CR ends nothing.
std::vector<std::string> ReadLines(const std::string& fileName) {
    auto file = Rtl::NewOwned<Rtl::TFileStream>(fileName, Rtl::fmOpenRead);
    std::string data(static_cast<std::size_t>(file->Size()), '\0');
    if (!data.empty()) file->ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        std::size_t next = end == std::string::npos ? data.size() : end + 1;
        if (end == std::string::npos) end = data.size();
        if (end > start && data[end - 1] == '\r') --end;
        lines.push_back(data.substr(start, end - start));
        start = next;
    }
    return lines;
}

bool IsSkipped(const std::string& line) { return line.empty() || line[0] == '#'; }

// Picks the character whose count per data line is positive and constant, provided the other one
// is absent or varies. The lines "a,b" and "1,2" give commas 1 and tabs 0, hence cidComma. No data
// lines, a single column, or constant counts of both characters leave no answer and throw.
// Delimiters inside quotes are counted too.
TDelimiterType DetectDelimiter(const std::vector<std::string>& lines) {
    // A tracker is unset (-1), a count, or inconsistent.
    std::int64_t commas = -1, tabs = -1;
    bool commasBad = false, tabsBad = false;
    std::int32_t linesRead = 0, dataLines = 0;
    for (const std::string& line : lines) {
        ++linesRead;
        if (IsSkipped(line)) continue;
        ++dataLines;
        const auto c = std::count(line.begin(), line.end(), ',');
        const auto t = std::count(line.begin(), line.end(), '\t');
        if (commas < 0) commas = c;
        else if (commas != c) commasBad = true;
        if (tabs < 0) tabs = t;
        else if (tabs != t) tabsBad = true;
        // From the fourth data line on, one inconsistent character ends the loop, and the other is
        // judged by the lines read so far.
        if (dataLines >= 4 && (commasBad || tabsBad)) break;
    }
    if (tabs > 0 && !tabsBad && (commas == 0 || commasBad)) return cidTab;
    if (commas > 0 && !commasBad && (tabs == 0 || tabsBad)) return cidComma;
    throw EColumnImporterReadDelimiterDetect("Could not auto-detect the type of column delimiter.", 1249,
                                             linesRead);
}

} // namespace

namespace impColumnImporter {

// Each pass takes one field and the delimiter after it, so empty fields keep their place: with a
// comma, a,,"x,y" gives a, an empty field and x,y.
std::vector<std::string> SplitLine(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    const std::size_t n = line.size();
    std::size_t i = 0;
    // The delimiter test matters for tab files: a tab is itself a control character, and without
    // the test empty fields would be swallowed.
    auto skipControls = [&] {
        while (i < n && IsControl(static_cast<unsigned char>(line[i])) && line[i] != delimiter) ++i;
    };
    skipControls();
    while (i < n) {
        std::string text;
        if (line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        text += '"';
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    text += line[i++];
                }
            }
        } else {
            const std::size_t start = i;
            while (i < n && line[i] != delimiter) ++i;
            text.assign(line.substr(start, i - start));
        }
        fields.push_back(TrimBlanks(text));
        skipControls();
        if (i < n && line[i] == delimiter) {
            // The loop ends after a delimiter in last place, so the empty field behind it is added
            // here: "a," gives two fields.
            if (i == n - 1) fields.emplace_back();
            // Blanks are passed over before the next field starts, so a quote that follows a space
            // still opens a quoted field.
            ++i;
            while (i < n && IsBlank(static_cast<unsigned char>(line[i])) && line[i] != delimiter) ++i;
        }
    }
    return fields;
}

} // namespace impColumnImporter

Intf<IColumnImporter> TColumnImporters::GetItems(std::int32_t index) { return Rtl::As<IColumnImporter>(Get(index)); }

TColumnImportScores TColumnImporters::GetScores(const TColumnTexts& column, std::int32_t current) {
    TColumnImportScores scores;
    for (int i = 0; i < Count(); ++i) scores.push_back(GetItems(i)->DataValidityScore(column));
    // Lifts the target already chosen above equally good ones: with two good scores and current 1,
    // entry 1 becomes cisPerfect and Associate prefers it. Any other score stays as it is.
    if (current >= 0 && current < static_cast<std::int32_t>(scores.size()) && scores[current] == cisGood)
        scores[current] = cisPerfect;
    return scores;
}

Intf<IColumnImporter> TColumnImporters::FindImporter(const std::string& columnName) {
    for (int i = 0; i < Count(); ++i) {
        Intf<IColumnImporter> importer = GetItems(i);
        if (importer->GetColumnName() == columnName) return importer;
    }
    return nullptr;
}

// Compares without regard to case, so type keys that differ only in case share one list.
// FindImporter, in contrast, compares column names exactly.
bool TColumnImporterRegistry::TKeyLess::operator()(const std::string& a, const std::string& b) const {
    return Rtl::CompareText(a, b) < 0;
}

TColumnImporterRegistry::~TColumnImporterRegistry() {
    while (!FKeys.empty()) FKeys.erase(std::prev(FKeys.end()));
}

Intf<IColumnImporters> TColumnImporterRegistry::GetImporters(const std::string& importerType) {
    auto it = FKeys.find(importerType);
    if (it == FKeys.end()) return nullptr;
    return Intf<IColumnImporters>(static_cast<IColumnImporters*>(it->second.get()));
}

// The order of registration gives an importer its index, which is the number column associations
// store. Duplicates are not checked; FindImporter answers with the first one.
void TColumnImporterRegistry::RegisterImporter(const std::string& importerType, Rtl::IInterface* importer) {
    auto& list = FKeys[importerType];
    if (!list) list = Intf<TColumnImporters>(Rtl::New<TColumnImporters>());
    list->Add(importer);
}

void TColumnImporterRegistry::UnregisterImporters(const std::string& importerType) { FKeys.erase(importerType); }

void TColumnImporterRegistry::UnregisterImporter(const std::string& importerType, const std::string& columnName) {
    auto it = FKeys.find(importerType);
    if (it == FKeys.end()) return;
    Intf<TColumnImporters> list = it->second;
    // Counting down keeps a deletion from shifting entries still to be visited. Importers behind a
    // deleted one move to a lower index.
    for (int i = list->Count() - 1; i >= 0; --i) {
        Intf<IColumnImporter> column = Rtl::Supports<IColumnImporter>(list->Get(i));
        if (column && column->GetColumnName() == columnName) list->Delete(i);
    }
    if (list->Count() == 0) FKeys.erase(it);
}

namespace {
// The static is set up on the first call, so registrations made during static initialisation find
// it whichever source file runs first.
Intf<IColumnImporterRegistry>& ImporterRegistryRef() {
    static Intf<IColumnImporterRegistry> registry;
    return registry;
}
} // namespace

Intf<IColumnImporterRegistry> ColumnImporterRegistry() {
    auto& registry = ImporterRegistryRef();
    if (!registry) registry = Intf<IColumnImporterRegistry>(Rtl::New<TColumnImporterRegistry>());
    return registry;
}

std::string TColumnarImporter::GetImporterType() {
    throw Rtl::EAssertionFailed("Descendants must implement this.");
}

Intf<IColumnImporters> TColumnarImporter::Importers() { return ColumnImporterRegistry()->GetImporters(GetImporterType()); }

bool TColumnarImporter::GetCanScan() {
    std::error_code ec;
    return FEMObject && std::filesystem::exists(FFilename, ec);
}

// An index past the end counts as not mapped, so FColumnAssociation may be shorter than the list
// of data columns.
std::int32_t TColumnarImporter::GetColumnAssociation(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(FColumnAssociation.size())) return caNotMapped;
    return FColumnAssociation[index];
}

TColumnTexts TColumnarImporter::GetDataColumns(std::int32_t index) {
    if (index < 0 || index >= GetDataColumnCount()) return {};
    return FDataColumns[index];
}

std::string TColumnarImporter::GetHeaders(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(FHeaders.size())) return {};
    return FHeaders[index];
}

// Rebuilds FTargetColumns from the registry on each call. The getter thus changes state that
// Import later relies on to turn target numbers into names.
std::vector<std::string> TColumnarImporter::GetTargetColumns() {
    FTargetColumns.clear();
    if (Intf<IColumnImporters> importers = Importers())
        for (int i = 0; i < importers->GetCount(); ++i) FTargetColumns.push_back(importers->GetItems(i)->GetColumnName());
    return FTargetColumns;
}

std::vector<std::string> TColumnarImporter::GetValidTargetColumns(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(FValidTargetColumns.size())) return {};
    return FValidTargetColumns[index];
}

// Drops the data but starts no scan. With FScanned off, the setters below just store their values;
// headers and associations stay until the next Scan.
void TColumnarImporter::SetFilename(const std::string& value) {
    if (value == FFilename) return;
    FFilename = value;
    FDataColumns.clear();
    FScanned = false;
}

void TColumnarImporter::SetDelimiter(TDelimiterType value) {
    if (value == FDelimiter) return;
    FDelimiter = value;
    if (FScanned) Scan();
}

void TColumnarImporter::SetAssumeHeaderExists(bool value) {
    if (value == FAssumeHeaderExists) return;
    FAssumeHeaderExists = value;
    if (FScanned) Scan();
}

void TColumnarImporter::SetValidateTargetColumns(bool value) {
    if (value == FValidateTargetColumns) return;
    FValidateTargetColumns = value;
    if (FScanned) Scan();
}

void TColumnarImporter::EndBatch() {
    if (!FAssocChanges.empty() && FOnAssociationChanged) {
        // The handler gets a copy, because a SetColumnAssociation call from within it starts a new
        // batch and clears FAssocChanges.
        const std::vector<std::int32_t> changes = FAssocChanges;
        FOnAssociationChanged(this, changes);
    }
    FAssocChanges.clear();
}

// Finds the column holding a target, which lets callers keep a target on one column at most.
// Passing -1 as except leaves no column out.
std::int32_t TColumnarImporter::HolderOf(std::int32_t target, std::int32_t except) const {
    for (std::size_t i = 0; i < FColumnAssociation.size(); ++i)
        if (static_cast<std::int32_t>(i) != except && FColumnAssociation[i] == target) return static_cast<std::int32_t>(i);
    return -1;
}

// Moves a target to a column and takes it from its former holder. With associations {2, 0}, the
// call (1, 2) unmaps column 0, sets column 1 to 2 and reports columns 0 and 1 in one event.
// Negative targets other than the two markers are ignored.
void TColumnarImporter::SetColumnAssociation(std::int32_t index, std::int32_t target) {
    if (index < 0 || GetColumnAssociation(index) == target) return;
    if (target < 0 && target != caNotMapped && target != caIgnored) return;
    BeginBatch();
    if (target >= 0) {
        const std::int32_t holder = HolderOf(target, index);
        if (holder >= 0) {
            FColumnAssociation[holder] = caNotMapped;
            Record(holder);
        }
    }
    while (static_cast<std::int32_t>(FColumnAssociation.size()) <= index) {
        FColumnAssociation.push_back(caNotMapped);
        Record(static_cast<std::int32_t>(FColumnAssociation.size()) - 1);
    }
    FColumnAssociation[index] = target;
    Record(index);
    EndBatch();
}

// Keeps all columns at one length. Short lines are padded with empty texts, and a longer line adds
// columns filled up for the earlier rows: "a,b" followed by "1,2,3" gives a third column of "" and
// "3".
void TColumnarImporter::ReadFile() {
    FDataColumns.clear();
    FHeaders.clear();
    const std::vector<std::string> lines = ReadLines(FFilename);
    // The detected delimiter replaces cidAutoDetect, so later scans use it without detecting again
    // until SetDelimiter is called with cidAutoDetect.
    if (FDelimiter == cidAutoDetect) FDelimiter = DetectDelimiter(lines);
    const char delimiter = FDelimiter == cidTab ? '\t' : ',';
    for (const std::string& line : lines) {
        if (IsSkipped(line)) continue;
        std::vector<std::string> fields = impColumnImporter::SplitLine(line, delimiter);
        if (FDataColumns.empty()) {
            for (auto& field : fields) FDataColumns.push_back(TColumnTexts{std::move(field)});
            continue;
        }
        while (fields.size() < FDataColumns.size()) fields.emplace_back();
        while (FDataColumns.size() < fields.size()) FDataColumns.emplace_back(FDataColumns[0].size());
        for (std::size_t i = 0; i < fields.size(); ++i) FDataColumns[i].push_back(std::move(fields[i]));
    }
}

// Works in two passes: the first maps columns by the names in the first row, the second corrects
// or fills the mapping by scoring the data. Each pass is a batch of its own and can raise its own
// event.
void TColumnarImporter::Associate() {
    FColumnAssociation.clear();
    FValidTargetColumns.clear();
    const std::vector<std::string> targets = GetTargetColumns();
    if (targets.empty() || FDataColumns.empty()) return;
    const auto columns = static_cast<std::int32_t>(FDataColumns.size());

    // A first line that names targets is a header line.
    FHasHeader = false;
    BeginBatch();
    for (std::int32_t i = 0; i < columns; ++i) {
        std::int32_t found = caNotMapped;
        if (!FDataColumns[i].empty())
            for (std::size_t j = 0; j < targets.size(); ++j)
                if (Rtl::SameText(FDataColumns[i][0], targets[j])) {
                    found = static_cast<std::int32_t>(j);
                    break;
                }
        if (found >= 0) {
            FHasHeader = true;
            // When two columns carry the same name, the first keeps the target; the second still
            // counts as proof of a header.
            if (HolderOf(found, -1) >= 0) found = caNotMapped;
        }
        FColumnAssociation.push_back(found);
        Record(i);
    }
    if (!FHasHeader) {
        FColumnAssociation.clear();
        FAssocChanges.clear();
    } else {
        EndBatch();
    }
    bool assumed = false;
    if (!FHasHeader && FAssumeHeaderExists) {
        FHasHeader = true;
        assumed = true;
    }
    // The first row has to leave the data before scoring, or the importers would judge the heading
    // as a value.
    if (FHasHeader && FAssumeHeaderExists)
        for (auto& column : FDataColumns) {
            FHeaders.push_back(column.empty() ? std::string() : column.front());
            if (!column.empty()) column.erase(column.begin());
        }

    // Each column scored against the importers.
    BeginBatch();
    Intf<IColumnImporters> importers = Importers();
    for (std::int32_t i = 0; i < columns; ++i) {
        const std::int32_t current = GetColumnAssociation(i);
        std::vector<std::string> candidates;
        std::int32_t best = -1;
        TColumnImportScores scores;
        if (FValidateTargetColumns && importers) {
            scores = importers->GetScores(FDataColumns[i], current);
            // Good targets are appended and perfect ones go in front; best is the first good or
            // the last perfect one. Scores good, perfect, good give the candidates 1, 0, 2 and
            // best 1.
            for (std::size_t j = 0; j < scores.size() && j < targets.size(); ++j) {
                if (scores[j] == cisGood) {
                    candidates.push_back(targets[j]);
                    if (best == -1) best = static_cast<std::int32_t>(j);
                } else if (scores[j] == cisPerfect) {
                    candidates.insert(candidates.begin(), targets[j]);
                    best = static_cast<std::int32_t>(j);
                }
            }
        } else {
            candidates = targets;
        }
        FValidTargetColumns.push_back(std::move(candidates));
        if (!FValidateTargetColumns) continue;
        // Here FColumnAssociation was emptied above, so one push per column keeps position i in
        // step with column i.
        if (!FHasHeader || assumed) {
            FColumnAssociation.push_back(best >= 0 && HolderOf(best, -1) >= 0 ? caNotMapped : best);
            Record(i);
        } else {
            // A name match with valid data was raised to cisPerfect by GetScores and is kept.
            // Otherwise the data decides, unless another column already holds the better target.
            const bool currentPerfect =
                current >= 0 && current < static_cast<std::int32_t>(scores.size()) && scores[current] == cisPerfect;
            if (best != current && !currentPerfect) {
                while (static_cast<std::int32_t>(FColumnAssociation.size()) <= i) FColumnAssociation.push_back(caNotMapped);
                FColumnAssociation[i] = best >= 0 && HolderOf(best, i) >= 0 ? caNotMapped : best;
                Record(i);
            }
        }
    }
    EndBatch();
}

// FScanned is off during the work, so a failed read leaves it off and setters called by
// association handlers start no nested scan. OnScanDone runs with it on, so a setter changed there
// scans again at once.
void TColumnarImporter::Scan() {
    FScanned = false;
    ReadFile();
    Associate();
    FScanned = true;
    if (FOnScanDone) FOnScanDone(this);
}

// Reasons are added to the message already there. An ignored column passes, while the first
// unmapped one ends the check.
bool TColumnarImporter::CanImport(std::string& message) {
    bool ok = true;
    if (FDataColumns.empty()) {
        JoinMessage(message, "There are no data columns.");
        ok = false;
    }
    if (!FEMObject) {
        JoinMessage(message, "There is no object to import to.");
        ok = false;
    }
    if (!ok) return false;
    std::vector<std::int32_t> mapped;
    for (std::int32_t i = 0; i < GetDataColumnCount(); ++i) {
        const std::int32_t a = GetColumnAssociation(i);
        if (a >= 0) {
            mapped.push_back(a);
        } else if (a == caNotMapped) {
            JoinMessage(message, "Column " + std::to_string(i + 1) + " is not mapped.");
            return false;
        }
    }
    Intf<IColumnImporters> importers = Importers();
    if (!importers) return true;
    std::int32_t primary = -1, primaryField = 0;
    for (int j = 0; j < importers->GetCount(); ++j) {
        const std::int32_t field = importers->GetItems(j)->GetIDfield();
        // Looks for the importer with the lowest ID field that is not negative; on a tie the later
        // one wins. ID fields -1, 1, 0 make importer 2 the required target.
        if (field >= 0 && (primary < 0 || field <= primaryField)) {
            primary = j;
            primaryField = field;
        }
    }
    if (primary >= 0 && std::find(mapped.begin(), mapped.end(), primary) == mapped.end()) {
        JoinMessage(message, "There must be a column mapped to \"" + importers->GetItems(primary)->GetColumnName() + "\".");
        return false;
    }
    return true;
}

void TColumnarImporter::Import() {
    std::string message;
    if (!CanImport(message))
        throw EColumnImporterImport("Cannot Import: " + message, 1248, BaseRuntime::NelkoES_Warning);
    Intf<IColumnImporters> importers = Importers();
    // The targets the columns were mapped to.
    const std::vector<std::string> targets = FTargetColumns;
    const auto columns = GetDataColumnCount();
    auto importerOf = [&](std::int32_t column, std::int32_t errorNo) {
        const std::int32_t a = GetColumnAssociation(column);
        const std::string name = a < static_cast<std::int32_t>(targets.size()) ? targets[a] : std::string();
        Intf<IColumnImporter> importer = importers ? importers->FindImporter(name) : nullptr;
        if (!importer)
            throw EColumnImporterImport("No importer found for column \"" + name + "\".", errorNo,
                                        BaseRuntime::NelkoES_Warning);
        return importer;
    };
    TStringsDynArray ids(static_cast<std::size_t>(columns));
    std::vector<bool> filled(static_cast<std::size_t>(columns), false);
    std::vector<std::pair<std::int32_t, std::int32_t>> order; // (import order, column)
    for (std::int32_t i = 0; i < columns; ++i) {
        if (GetColumnAssociation(i) < 0) continue;
        Intf<IColumnImporter> importer = importerOf(i, 1250);
        const std::int32_t k = importer->GetIDfield();
        if (k >= 0 && k < columns) {
            ids[k] = FDataColumns[i];
            filled[k] = true;
        }
        order.emplace_back(importer->GetImportOrder(), i);
    }
    // Unused slots at the end are cut off, and a gap before a filled slot is an error. With three
    // columns, ID fields 0 and 1 leave two slots, while 0 and 2 leave slot 1 empty and throw.
    while (!filled.empty() && !filled.back()) {
        filled.pop_back();
        ids.pop_back();
    }
    if (std::find(filled.begin(), filled.end(), false) != filled.end())
        throw EColumnImporterImport("Not enough ID fields for importing.", 1251, BaseRuntime::NelkoES_Warning);
    // Pairs compare by import order first and column second, so importers of equal order run from
    // left to right.
    std::stable_sort(order.begin(), order.end());
    FImportErrors.clear();
    for (const auto& [importOrder, column] : order) {
        Intf<IColumnImporter> importer = importerOf(column, 1252);
        // An exception from one importer becomes an error line and the remaining columns are still
        // imported. A missing importer is looked up outside the try and ends the import.
        try {
            importer->Import(FEMObject.get(), ids, FDataColumns[column]);
            for (const std::string& line : importer->GetImportErrors()) FImportErrors.push_back(line);
        } catch (const std::exception& e) {
            FImportErrors.push_back("Column " + std::to_string(column + 1) + ": Programming error: " + e.what());
        }
    }
    std::stable_sort(FImportErrors.begin(), FImportErrors.end(),
                     [](const std::string& a, const std::string& b) { return Rtl::CompareText(a, b) < 0; });
}

} // namespace BaseModel
