#pragma once
// The import side of columnar files: a column importer reads one column of text into the model, the registry
// keeps the column importers under type keys, a columnar importer reads a file, maps its columns to the
// importers of its type and imports them.

#include "model/samples/intColumnImpExp.h"

#include <functional>

namespace BaseModel {

struct IColumnImporter : Rtl::IInterface {
    TN_INTERFACE(IColumnImporter, "{EC3068A4-2007-4D20-9860-50871D4E42C6}");
    virtual std::string GetColumnName() = 0;
    // -1: not an identifier column; else the identifier slot it fills.
    virtual std::int32_t GetIDfield() = 0;
    virtual std::vector<std::string> GetImportErrors() = 0;
    virtual std::int32_t GetImportOrder() = 0;
    virtual TColumnImportScore DataValidityScore(const TColumnTexts& column) = 0;
    virtual bool Import(Rtl::IInterface* emObject, const TStringsDynArray& identifierColumns, const TColumnTexts& column) = 0;
};

struct IColumnImporters : Rtl::IInterface {
    TN_INTERFACE(IColumnImporters, "{B8E0EE9C-006E-4797-8E8C-63AA85698806}");
    virtual std::int32_t GetCount() = 0;
    // EIntfCastError when the registered object is no column importer.
    virtual Rtl::Intf<IColumnImporter> GetItems(std::int32_t index) = 0;
    virtual TColumnImportScores GetScores(const TColumnTexts& column, std::int32_t current) = 0;
    virtual Rtl::Intf<IColumnImporter> FindImporter(const std::string& columnName) = 0;
};

struct IColumnImporterRegistry : Rtl::IInterface {
    TN_INTERFACE(IColumnImporterRegistry, "{57BCC325-87FB-403C-8409-C12E0DEA2D03}");
    virtual Rtl::Intf<IColumnImporters> GetImporters(const std::string& importerType) = 0;
    virtual void RegisterImporter(const std::string& importerType, Rtl::IInterface* importer) = 0;
    virtual void UnregisterImporters(const std::string& importerType) = 0;
    virtual void UnregisterImporter(const std::string& importerType, const std::string& columnName) = 0;
};

struct IColumnarImporter;
// Raised after association changes with the data-column indices changed (they may repeat).
using TAssociationEvent = std::function<void(IColumnarImporter* importer, const std::vector<std::int32_t>& indices)>;
using TScanDoneEvent = std::function<void(IColumnarImporter* sender)>;

// Association values: a target index (0 or more), -1 not mapped (blocks an import), -2 ignored.
inline constexpr std::int32_t caNotMapped = -1;
inline constexpr std::int32_t caIgnored = -2;

struct IColumnarImporter : Rtl::IInterface {
    TN_INTERFACE(IColumnarImporter, "{503670E2-79BC-4A17-9244-81287B7A68E4}");
    virtual bool GetCanScan() = 0;
    virtual std::int32_t GetColumnAssociation(std::int32_t index) = 0;
    virtual std::int32_t GetDataColumnCount() = 0;
    virtual TColumnTexts GetDataColumns(std::int32_t index) = 0;
    virtual TDelimiterType GetDelimiter() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetEMObject() = 0;
    virtual std::string GetFilename() = 0;
    virtual bool GetHasHeader() = 0;
    virtual bool GetAssumeHeaderExists() = 0;
    virtual std::string GetHeaders(std::int32_t index) = 0;
    virtual std::vector<std::string> GetImportErrors() = 0;
    virtual TAssociationEvent GetOnAssociationChanged() = 0;
    virtual TScanDoneEvent GetOnScanDone() = 0;
    virtual bool GetScanned() = 0;
    virtual std::vector<std::string> GetTargetColumns() = 0;
    virtual bool GetValidateTargetColumns() = 0;
    // Empty outside the columns.
    virtual std::vector<std::string> GetValidTargetColumns(std::int32_t index) = 0;
    virtual void SetColumnAssociation(std::int32_t index, std::int32_t target) = 0;
    virtual void SetDelimiter(TDelimiterType value) = 0;
    virtual void SetEMObject(Rtl::IInterface* value) = 0;
    virtual void SetFilename(const std::string& value) = 0;
    virtual void SetAssumeHeaderExists(bool value) = 0;
    virtual void SetOnAssociationChanged(TAssociationEvent value) = 0;
    virtual void SetOnScanDone(TScanDoneEvent value) = 0;
    virtual void SetScanned(bool value) = 0;
    virtual void SetValidateTargetColumns(bool value) = 0;
    virtual bool CanImport(std::string& message) = 0;
    virtual void Import() = 0;
    virtual void Scan() = 0;
};

// The process-wide registry, made on first call.
Rtl::Intf<IColumnImporterRegistry> ColumnImporterRegistry();

} // namespace BaseModel
