#pragma once
// The export side of columnar files: a column exporter writes one cell of a row, the registry keeps the column
// exporters under type keys, a columnar exporter writes a whole file from the columns of its type.

#include "model/samples/intColumnImpExp.h"
#include "platform/rtl/Streams.h"

namespace BaseModel {

struct IColumnExporter : Rtl::IInterface {
    TN_INTERFACE(IColumnExporter, "{31DD8AAD-0382-465C-9C7C-825A2369AEE4}");
    virtual std::string GetColumnName() = 0;
    // Writes one cell of the row, without separator.
    virtual void Export(Rtl::TStream* stream, Rtl::IInterface* emObject, std::int32_t row) = 0;
};

struct IColumnExporters : Rtl::IInterface {
    TN_INTERFACE(IColumnExporters, "{9996FE52-DAA1-4BB3-9106-653E55F8022D}");
    virtual std::int32_t GetCount() = 0;
    // EIntfCastError when the registered object is no column exporter.
    virtual Rtl::Intf<IColumnExporter> GetItems(std::int32_t index) = 0;
};

struct IColumnExporterRegistry : Rtl::IInterface {
    TN_INTERFACE(IColumnExporterRegistry, "{61712465-AF1D-43BD-93F4-1E9DFFA5B378}");
    virtual Rtl::Intf<IColumnExporters> GetExporters(const std::string& exporterType) = 0;
    virtual void RegisterExporter(const std::string& exporterType, Rtl::IInterface* exporter) = 0;
    virtual void UnregisterExporters(const std::string& exporterType) = 0;
    virtual void UnregisterExporter(const std::string& exporterType, const std::string& columnName) = 0;
};

struct IColumnarExporter : Rtl::IInterface {
    TN_INTERFACE(IColumnarExporter, "{143AC9D9-C478-46BA-BCD2-B6873C20A73A}");
    virtual bool GetAllowOverwrite() = 0;
    virtual bool GetCanExport() = 0;
    virtual TDelimiterType GetDelimiter() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetEMObject() = 0;
    virtual std::string GetFilename() = 0;
    virtual bool GetIncludeHeader() = 0;
    virtual std::int32_t GetRowCount() = 0;
    virtual void SetAllowOverwrite(bool value) = 0;
    virtual void SetDelimiter(TDelimiterType value) = 0;
    virtual void SetEMObject(Rtl::IInterface* value) = 0;
    virtual void SetFilename(const std::string& value) = 0;
    virtual void SetIncludeHeader(bool value) = 0;
    virtual void Export() = 0;
};

// The process-wide registry, made on first call.
Rtl::Intf<IColumnExporterRegistry> ColumnExporterRegistry();

} // namespace BaseModel
