/*
 * Provides a registry that groups column exporters by type and a base class that uses one such
 * group to write a text file. A subclass of TColumnarExporter supplies the type key and the row
 * count, and may prepare or refuse columns; the file handling stays in Export.
 */
#pragma once
// The columnar exporter and the registry of column exporters.

#include "model/samples/intColumnExporter.h"
#include "platform/rtl/InterfaceList.h"

#include <map>

namespace BaseModel {

// The column exporters of one type key, in registration order (the same object may come twice).
class TColumnExporters : public Rtl::TInterfaceList, public IColumnExporters {
    TN_CLASS(TColumnExporters, Rtl::TInterfaceList, IColumnExporters)
    TN_FORWARD_IINTERFACE(Rtl::TInterfaceList)
public:
    std::int32_t GetCount() override { return Count(); }
    Rtl::Intf<IColumnExporter> GetItems(std::int32_t index) override;
};

// Maps a type key to its list of exporters. RegisterExporter makes the list when the first
// exporter of a type arrives.
class TColumnExporterRegistry : public Rtl::TInterfacedObject, public IColumnExporterRegistry {
    TN_CLASS(TColumnExporterRegistry, Rtl::TInterfacedObject, IColumnExporterRegistry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    ~TColumnExporterRegistry() override;
    Rtl::Intf<IColumnExporters> GetExporters(const std::string& exporterType) override;
    void RegisterExporter(const std::string& exporterType, Rtl::IInterface* exporter) override;
    void UnregisterExporters(const std::string& exporterType) override;
    // The column name must match exactly, whereas the type key is matched through CompareText.
    void UnregisterExporter(const std::string& exporterType, const std::string& columnName) override;

private:
    struct TKeyLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    // Holds a reference to each list; one that a caller still has from GetExporters outlives its
    // key.
    std::map<std::string, Rtl::Intf<TColumnExporters>, TKeyLess> FKeys;
};

// Base for exporters of one kind of object. GetExporterType and GetRowCount throw until
// overridden; the other two hooks have usable defaults.
class TColumnarExporter : public Rtl::TInterfacedObject, public IColumnarExporter {
    TN_CLASS(TColumnarExporter, Rtl::TInterfacedObject, IColumnarExporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool GetAllowOverwrite() override { return FAllowOverwrite; }
    bool GetCanExport() override;
    TDelimiterType GetDelimiter() override { return FDelimiter; }
    // Passed unchanged to every column exporter for each row; this class does not look inside it.
    Rtl::Intf<Rtl::IInterface> GetEMObject() override { return FEMObject; }
    std::string GetFilename() override { return FFilename; }
    bool GetIncludeHeader() override { return FIncludeHeader; }
    std::int32_t GetRowCount() override;
    void SetAllowOverwrite(bool value) override { FAllowOverwrite = value; }
    void SetDelimiter(TDelimiterType value) override { FDelimiter = value; }
    void SetEMObject(Rtl::IInterface* value) override { FEMObject = value; }
    void SetFilename(const std::string& value) override {
        if (value != FFilename) FFilename = value;
    }
    void SetIncludeHeader(bool value) override { FIncludeHeader = value; }
    void Export() override;

    // ", " for comma (and auto-detect), a TAB for TAB.
    static std::string SeparatorOf(TDelimiterType delimiter);

protected:
    virtual std::string GetExporterType();
    // By default every registered column is written; return false to leave one out.
    virtual bool ExportColumn(IColumnExporter* exporter) { return true; }
    virtual void SetupColumnExporters(IColumnExporters* exporters) {}

private:
    // Off by default, so an existing file makes Export throw unless the caller allows replacing
    // it.
    bool FAllowOverwrite = false;
    TDelimiterType FDelimiter = cidComma;
    Rtl::Intf<Rtl::IInterface> FEMObject;
    std::string FFilename;
    bool FIncludeHeader = true;
};

} // namespace BaseModel
