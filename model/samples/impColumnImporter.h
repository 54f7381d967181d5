/*
 * Declares the three classes that carry a columnar import. TColumnImporters is an ordered list of
 * importers whose positions serve as target numbers, TColumnImporterRegistry keeps one such list
 * per importer type, and TColumnarImporter reads a file and maps its columns to those positions. A
 * caller sets the object and the file name, calls Scan, may adjust associations, and then calls
 * Import. The setters that influence parsing or mapping repeat a finished scan.
 */
#pragma once
// The columnar importer, the registry of column importers and the line splitter of columnar files.

#include "model/samples/intColumnImporter.h"
#include "platform/rtl/InterfaceList.h"

#include <map>
#include <string_view>

namespace BaseModel {

namespace impColumnImporter {
// One line split into fields: quoted fields (a doubled quote is one quote; an unclosed quote runs to the end),
// fields trimmed of spaces and control characters, a delimiter at the end giving one empty field.
std::vector<std::string> SplitLine(std::string_view line, char delimiter);
} // namespace impColumnImporter

class TColumnImporters : public Rtl::TInterfaceList, public IColumnImporters {
    TN_CLASS(TColumnImporters, Rtl::TInterfaceList, IColumnImporters)
    TN_FORWARD_IINTERFACE(Rtl::TInterfaceList)
public:
    std::int32_t GetCount() override { return Count(); }
    Rtl::Intf<IColumnImporter> GetItems(std::int32_t index) override;
    TColumnImportScores GetScores(const TColumnTexts& column, std::int32_t current) override;
    Rtl::Intf<IColumnImporter> FindImporter(const std::string& columnName) override;
};

class TColumnImporterRegistry : public Rtl::TInterfacedObject, public IColumnImporterRegistry {
    TN_CLASS(TColumnImporterRegistry, Rtl::TInterfacedObject, IColumnImporterRegistry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    ~TColumnImporterRegistry() override;
    Rtl::Intf<IColumnImporters> GetImporters(const std::string& importerType) override;
    void RegisterImporter(const std::string& importerType, Rtl::IInterface* importer) override;
    void UnregisterImporters(const std::string& importerType) override;
    void UnregisterImporter(const std::string& importerType, const std::string& columnName) override;

private:
    struct TKeyLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    // An entry is created by the first registration for its key and removed when
    // UnregisterImporter takes out its last importer.
    std::map<std::string, Rtl::Intf<TColumnImporters>, TKeyLess> FKeys;
};

// A descendant supplies GetImporterType; the base version throws, and the target list, the scan
// and the import all go through it.
class TColumnarImporter : public Rtl::TInterfacedObject, public IColumnarImporter {
    TN_CLASS(TColumnarImporter, Rtl::TInterfacedObject, IColumnarImporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool GetCanScan() override;
    std::int32_t GetColumnAssociation(std::int32_t index) override;
    std::int32_t GetDataColumnCount() override { return static_cast<std::int32_t>(FDataColumns.size()); }
    TColumnTexts GetDataColumns(std::int32_t index) override;
    TDelimiterType GetDelimiter() override { return FDelimiter; }
    Rtl::Intf<Rtl::IInterface> GetEMObject() override { return FEMObject; }
    std::string GetFilename() override { return FFilename; }
    bool GetHasHeader() override { return FHasHeader; }
    bool GetAssumeHeaderExists() override { return FAssumeHeaderExists; }
    std::string GetHeaders(std::int32_t index) override;
    std::vector<std::string> GetImportErrors() override { return FImportErrors; }
    TAssociationEvent GetOnAssociationChanged() override { return FOnAssociationChanged; }
    TScanDoneEvent GetOnScanDone() override { return FOnScanDone; }
    bool GetScanned() override { return FScanned; }
    std::vector<std::string> GetTargetColumns() override;
    bool GetValidateTargetColumns() override { return FValidateTargetColumns; }
    std::vector<std::string> GetValidTargetColumns(std::int32_t index) override;
    void SetColumnAssociation(std::int32_t index, std::int32_t target) override;
    void SetDelimiter(TDelimiterType value) override;
    void SetEMObject(Rtl::IInterface* value) override { FEMObject = value; }
    void SetFilename(const std::string& value) override;
    void SetAssumeHeaderExists(bool value) override;
    void SetOnAssociationChanged(TAssociationEvent value) override { FOnAssociationChanged = std::move(value); }
    void SetOnScanDone(TScanDoneEvent value) override { FOnScanDone = std::move(value); }
    // Can only withdraw the scanned state. Setting true is ignored, because nothing but a
    // completed Scan may claim it.
    void SetScanned(bool value) override {
        if (!value) FScanned = false;
    }
    void SetValidateTargetColumns(bool value) override;
    bool CanImport(std::string& message) override;
    void Import() override;
    void Scan() override;

protected:
    // The type key of the column importers; descendants answer it.
    virtual std::string GetImporterType();
    // Asks the registry anew each time, so the result follows registrations and is null when the
    // type has none.
    Rtl::Intf<IColumnImporters> Importers();

private:
    void ReadFile();
    void Associate();
    // Batches do not nest: a second BeginBatch discards what has been recorded but not yet
    // reported.
    void BeginBatch() { FAssocChanges.clear(); }
    void Record(std::int32_t index) { FAssocChanges.push_back(index); }
    void EndBatch();
    std::int32_t HolderOf(std::int32_t target, std::int32_t except) const;

    bool FAssumeHeaderExists = false;
    // Target number or negative marker by data column. A target of zero or more appears at most
    // once, which SetColumnAssociation and Associate enforce through HolderOf.
    std::vector<std::int32_t> FColumnAssociation;
    // Stored by column, then by row; ReadFile keeps the columns equally long.
    std::vector<TColumnTexts> FDataColumns;
    TDelimiterType FDelimiter = cidAutoDetect;
    Rtl::Intf<Rtl::IInterface> FEMObject;
    std::string FFilename;
    bool FHasHeader = false;
    // Filled only when FAssumeHeaderExists moved the first row out of the data; otherwise
    // GetHeaders answers empty strings.
    std::vector<std::string> FHeaders;
    std::vector<std::string> FImportErrors;
    TAssociationEvent FOnAssociationChanged;
    TScanDoneEvent FOnScanDone;
    bool FScanned = false;
    // Names by target number as of the last GetTargetColumns call. Import resolves associations
    // through this copy.
    std::vector<std::string> FTargetColumns;
    bool FValidateTargetColumns = true;
    // Per data column the acceptable target names, perfect matches first; without validation each
    // column gets the full list.
    std::vector<std::vector<std::string>> FValidTargetColumns;
    // Column indexes recorded since BeginBatch. An index can occur twice, for instance when
    // SetColumnAssociation first extends the list and then sets the new entry.
    std::vector<std::int32_t> FAssocChanges;
};

} // namespace BaseModel
