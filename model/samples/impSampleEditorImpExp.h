/*
 * Moves sample properties between a sample table and a delimited text file, with one column object
 * per property. The importer and the exporter keep the table as an IAnlsAndSampleInfo beside the
 * general model object of their columnar base, and the column objects hold references of their own
 * to the table or to a subset. On the import side the work narrows from a whole column
 * (DataValidityScore, Import) to one row (ImportSample) and one property (UpdateProperty), and
 * subclasses replace the step that differs. On the export side GetColumnData supplies the text of
 * a cell. The two type keys tie the editor to its registered columns, so registration under them
 * has to come before the columns can be used.
 */
#pragma once
// The sample table as a delimited text file: the sample editor's exporter and importer over the columnar files,
// the bases of their column objects (one sample property per column) and the general columns that the model
// service registers under the editor's type keys.

#include "model/intPropertyTypes.h"
#include "model/samples/impColumnExporter.h"
#include "model/samples/impColumnImporter.h"
#include "model/samples/impZDSample.h"

namespace BaseModel {

// GetImporterType returns this key and the general column importers are registered under it. Both
// sides must use the same string, or the editor would no longer find its columns. The exporter key
// below differs, which keeps the two column lists apart.
inline constexpr const char* SampleEditorImporterType = "{B708BAA5-AA24-4030-8099-CF0EFF77383F}";
inline constexpr const char* SampleEditorExporterType = "{83AD422C-EB9E-4591-A07F-8E4DA28B59B7}";

TN_DECLARE_NELKO_EXCEPTION(ESampleEditorImporter, EEMException, 1000);
// Has ESampleEditorImporter as its base, so a handler for that type catches this one too; a
// handler meant for bad positions alone must stand before it.
TN_DECLARE_NELKO_EXCEPTION(ESEIInvalidPosition, ESampleEditorImporter, 1000);
TN_DECLARE_NELKO_EXCEPTION(ESampleEditorExporter, EEMException, 1000);

struct ISampleEditorImporter : IColumnarImporter {
    TN_INTERFACE(ISampleEditorImporter, "{B617F602-B0B9-45B1-8389-BE5C2315AF44}");
    virtual Rtl::Intf<IAnlsAndSampleInfo> GetInfo() = 0;
    virtual void SetInfo(IAnlsAndSampleInfo* info) = 0;
};

struct ISampleEditorExporter : IColumnarExporter {
    TN_INTERFACE(ISampleEditorExporter, "{BDB83CC9-3388-4BB7-8B7C-9F3A5DDDD5C3}");
    virtual Rtl::Intf<IAnlsAndSampleInfo> GetInfo() = 0;
    virtual Rtl::Intf<ISampleSubset> GetSubset() = 0;
    virtual void SetInfo(IAnlsAndSampleInfo* info) = 0;
    virtual void SetSubset(ISampleSubset* subset) = 0;
};

// The table is handed over through SetInfo, apart from the emObject argument of Import, so a
// column can reach samples without converting the model object itself.
struct ISampleEditorColumnImporter : IColumnImporter {
    TN_INTERFACE(ISampleEditorColumnImporter, "{80BEB5E6-1CD9-4DE5-843F-164E345742AB}");
    virtual Rtl::Intf<IAnlsAndSampleInfo> GetInfo() = 0;
    virtual void SetInfo(IAnlsAndSampleInfo* info) = 0;
};

struct IBaseProperyExporter : IColumnExporter {
    TN_INTERFACE(IBaseProperyExporter, "{5C4CBCD9-B99E-40E4-A54D-ACF555A00E51}");
    virtual bool GetAlwaysExport() = 0;
    virtual std::string GetPropertyName() = 0;
    virtual Rtl::Intf<ISampleSubset> GetSubset() = 0;
    virtual void SetSubset(ISampleSubset* subset) = 0;
};

// The model object seen as the editor's sample table (nil when it is none). The object may be the table itself
// or an experiment data source that hands it out.
Rtl::Intf<IAnlsAndSampleInfo> SampleTableOf(Rtl::IInterface* object);

// IColumnarImporter arrives twice, through the columnar base and through ISampleEditorImporter.
// One override here settles both, so code in the base and callers holding the interface reach the
// same body.
class TSampleEditorImporter : public TColumnarImporter, public ISampleEditorImporter {
    TN_CLASS(TSampleEditorImporter, TColumnarImporter, ISampleEditorImporter)
    TN_FORWARD_IINTERFACE(TColumnarImporter)
public:
    TSampleEditorImporter();
    Rtl::Intf<IAnlsAndSampleInfo> GetInfo() override { return FInfo; }
    void SetInfo(IAnlsAndSampleInfo* info) override;
    void Scan() override;
    // The columnar importer's operations, answered once for both interface copies.
    bool GetCanScan() override { return TColumnarImporter::GetCanScan(); }
    // The class name in front of the call matters in these forwards: the bare name would mean this
    // override again and recurse without end. A new operation in IColumnarImporter needs a forward
    // of this kind here too, or the class stays abstract.
    std::int32_t GetColumnAssociation(std::int32_t i) override { return TColumnarImporter::GetColumnAssociation(i); }
    std::int32_t GetDataColumnCount() override { return TColumnarImporter::GetDataColumnCount(); }
    TColumnTexts GetDataColumns(std::int32_t i) override { return TColumnarImporter::GetDataColumns(i); }
    TDelimiterType GetDelimiter() override { return TColumnarImporter::GetDelimiter(); }
    Rtl::Intf<Rtl::IInterface> GetEMObject() override { return TColumnarImporter::GetEMObject(); }
    std::string GetFilename() override { return TColumnarImporter::GetFilename(); }
    bool GetHasHeader() override { return TColumnarImporter::GetHasHeader(); }
    bool GetAssumeHeaderExists() override { return TColumnarImporter::GetAssumeHeaderExists(); }
    std::string GetHeaders(std::int32_t i) override { return TColumnarImporter::GetHeaders(i); }
    std::vector<std::string> GetImportErrors() override { return TColumnarImporter::GetImportErrors(); }
    TAssociationEvent GetOnAssociationChanged() override { return TColumnarImporter::GetOnAssociationChanged(); }
    TScanDoneEvent GetOnScanDone() override { return TColumnarImporter::GetOnScanDone(); }
    bool GetScanned() override { return TColumnarImporter::GetScanned(); }
    std::vector<std::string> GetTargetColumns() override { return TColumnarImporter::GetTargetColumns(); }
    bool GetValidateTargetColumns() override { return TColumnarImporter::GetValidateTargetColumns(); }
    std::vector<std::string> GetValidTargetColumns(std::int32_t i) override {
        return TColumnarImporter::GetValidTargetColumns(i);
    }
    void SetColumnAssociation(std::int32_t i, std::int32_t t) override { TColumnarImporter::SetColumnAssociation(i, t); }
    void SetDelimiter(TDelimiterType v) override { TColumnarImporter::SetDelimiter(v); }
    // The base keeps the general model object while FInfo keeps the table, so a change to this
    // setter or to SetInfo has to consider the other, or the two could describe different objects.
    void SetEMObject(Rtl::IInterface* v) override;
    void SetFilename(const std::string& v) override { TColumnarImporter::SetFilename(v); }
    void SetAssumeHeaderExists(bool v) override { TColumnarImporter::SetAssumeHeaderExists(v); }
    void SetOnAssociationChanged(TAssociationEvent v) override { TColumnarImporter::SetOnAssociationChanged(std::move(v)); }
    void SetOnScanDone(TScanDoneEvent v) override { TColumnarImporter::SetOnScanDone(std::move(v)); }
    void SetScanned(bool v) override { TColumnarImporter::SetScanned(v); }
    void SetValidateTargetColumns(bool v) override { TColumnarImporter::SetValidateTargetColumns(v); }
    bool CanImport(std::string& m) override { return TColumnarImporter::CanImport(m); }
    void Import() override { TColumnarImporter::Import(); }

protected:
    std::string GetImporterType() override { return SampleEditorImporterType; }

private:
    // Can be nil, since a model object need not contain a sample table; test it before use.
    Rtl::Intf<IAnlsAndSampleInfo> FInfo;
};

class TSampleEditorExporter : public TColumnarExporter, public ISampleEditorExporter {
    TN_CLASS(TSampleEditorExporter, TColumnarExporter, ISampleEditorExporter)
    TN_FORWARD_IINTERFACE(TColumnarExporter)
public:
    Rtl::Intf<IAnlsAndSampleInfo> GetInfo() override { return FInfo; }
    Rtl::Intf<ISampleSubset> GetSubset() override { return FSubset; }
    void SetInfo(IAnlsAndSampleInfo* info) override;
    // Just stores the reference. Column exporters keep a subset of their own, so one that already
    // holds a subset does not see a change made here until its own SetSubset is called.
    void SetSubset(ISampleSubset* subset) override { FSubset = subset; }
    // Together with GetRowCount this replaces the columnar base's answer instead of forwarding to
    // it, and calls made inside the base arrive here as well.
    bool GetCanExport() override;
    std::int32_t GetRowCount() override;
    bool GetAllowOverwrite() override { return TColumnarExporter::GetAllowOverwrite(); }
    TDelimiterType GetDelimiter() override { return TColumnarExporter::GetDelimiter(); }
    Rtl::Intf<Rtl::IInterface> GetEMObject() override { return TColumnarExporter::GetEMObject(); }
    std::string GetFilename() override { return TColumnarExporter::GetFilename(); }
    bool GetIncludeHeader() override { return TColumnarExporter::GetIncludeHeader(); }
    void SetAllowOverwrite(bool v) override { TColumnarExporter::SetAllowOverwrite(v); }
    void SetDelimiter(TDelimiterType v) override { TColumnarExporter::SetDelimiter(v); }
    void SetEMObject(Rtl::IInterface* v) override;
    void SetFilename(const std::string& v) override { TColumnarExporter::SetFilename(v); }
    void SetIncludeHeader(bool v) override { TColumnarExporter::SetIncludeHeader(v); }
    void Export() override { TColumnarExporter::Export(); }

protected:
    std::string GetExporterType() override { return SampleEditorExporterType; }
    bool ExportColumn(IColumnExporter* exporter) override;
    void SetupColumnExporters(IColumnExporters* exporters) override;

private:
    Rtl::Intf<IAnlsAndSampleInfo> FInfo;
    Rtl::Intf<ISampleSubset> FSubset;
};

// ---- Column importers

class TBasePropertyImporter : public Rtl::TInterfacedObject, public ISampleEditorColumnImporter {
    TN_CLASS(TBasePropertyImporter, Rtl::TInterfacedObject, ISampleEditorColumnImporter, IColumnImporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetColumnName() override;
    // -1 lies below any valid index, so a column claims no ID field unless it overrides this.
    std::int32_t GetIDfield() override { return -1; }
    // Returns a copy, so errors added later do not show up in a list fetched earlier.
    std::vector<std::string> GetImportErrors() override { return FImportErrors; }
    // The largest 32-bit signed value. In ascending order a column that returns 10 comes before
    // those that keep this default, and the defaults tie among themselves. A column that others
    // depend on must therefore return a smaller number.
    std::int32_t GetImportOrder() override { return 2147483647; }
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override;
    bool Import(Rtl::IInterface* emObject, const TStringsDynArray& ids, const TColumnTexts& column) override;
    Rtl::Intf<IAnlsAndSampleInfo> GetInfo() override { return FInfo; }
    void SetInfo(IAnlsAndSampleInfo* info) override { FInfo = info; }

    virtual std::string GetPropertyName();
    virtual void ImportSample(std::int32_t row, ISampleInfo* sample, const std::vector<std::string>& ids,
                              const std::string& value);
    virtual void UpdateProperty(std::int32_t row, IProperty* property, const std::string& value);

protected:
    // For base methods that a subclass has to replace. They are not pure virtual, so a forgotten
    // override compiles and shows up when the method is called. The body must leave by an
    // exception or end the program; returning from a noreturn function is undefined behaviour.
    [[noreturn]] void MustOverride(const char* method);
    // "Line %3d: " (one space without row), then "Position %s: " when the sample is known.
    void AddError(std::int32_t row, ISampleInfo* sample, const std::string& message);
    // Sample-level columns can leave out the channel, as -1 is no usable index; a channel column
    // has to pass its own.
    std::string TextOf(ISampleInfo* sample, const std::string& propertyName, std::int32_t channel = -1);
    // -1 unless the sample is a replicate of another sample; then the master's position.
    std::int32_t GetReplicateOf(ISampleInfo* sample);

    std::vector<std::string> FImportErrors;
    Rtl::Intf<IAnlsAndSampleInfo> FInfo;
};

class TSamplePropertyImporter : public TBasePropertyImporter {
    TN_CLASS(TSamplePropertyImporter, TBasePropertyImporter)
public:
    void ImportSample(std::int32_t row, ISampleInfo* sample, const std::vector<std::string>& ids,
                      const std::string& value) override;
    // Decides whether a cell on a replicate's row is worth an error. By default an empty cell
    // passes silently and a cell such as "5" is reported, even if it equals the current value,
    // because the property is not looked at. Override it to compare the two.
    virtual bool ShowReplicateError(const std::string& value, IProperty* property) { return !value.empty(); }
};

class TChannelPropertyImporter : public TSamplePropertyImporter {
    TN_CLASS(TChannelPropertyImporter, TSamplePropertyImporter)
public:
    void ImportSample(std::int32_t row, ISampleInfo* sample, const std::vector<std::string>& ids,
                      const std::string& value) override;
    // Takes a channel where ImportSample takes the ids, so the channel has to be worked out from
    // the row before this step, and overrides here no longer see the id cells.
    virtual void DoImportSample(std::int32_t row, ISampleInfo* sample, const std::string& value, std::int32_t channel);
};

// Columns of enumerated properties: a column fits when every non-empty cell names a value (any case).
class TEnumPropertyImporter : public TSamplePropertyImporter {
    TN_CLASS(TEnumPropertyImporter, TSamplePropertyImporter)
public:
    // Empty cells do not count against the column, so one that is entirely empty still fits, while
    // a single unknown name is enough to spoil the match.
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override;
    // Hands out a reference to FEnumStrings, valid no longer than this importer lives.
    const std::vector<std::string>& GetEnumStrings();
    // A subclass can name its values in two ways: by adding the strings here, or by giving the
    // enumeration's type through GetEnumTypeInfo.
    virtual void FillEnumStrings(std::vector<std::string>& strings);
    virtual Rtl::PTypeInfo GetEnumTypeInfo();

private:
    std::vector<std::string> FEnumStrings;
};

// Repeats the members of TEnumPropertyImporter because its base is the channel importer. The enum
// classes share no enum base, so a change to how names are matched has to be made in
// TEnumIgnoreFilterDups as well.
class TChannelEnumPropertyImporter : public TChannelPropertyImporter {
    TN_CLASS(TChannelEnumPropertyImporter, TChannelPropertyImporter)
public:
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override;
    const std::vector<std::string>& GetEnumStrings();
    virtual void FillEnumStrings(std::vector<std::string>& strings);
    virtual Rtl::PTypeInfo GetEnumTypeInfo();

private:
    std::vector<std::string> FEnumStrings;
};

// A channel column of numbers: it fits unless a non-empty cell is no floating-point number.
class TChannelDoublePropertyImporter : public TChannelPropertyImporter {
    TN_CLASS(TChannelDoublePropertyImporter, TChannelPropertyImporter)
public:
    // For example, the cells "1.5", "" and "2" fit, while adding "abc" makes the column unfit.
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override;
};

// A sample-level column of a file that holds one row per selected channel: only a sample's first row may change it.
class TGeneralIgnoreFilterDups : public TSamplePropertyImporter {
    TN_CLASS(TGeneralIgnoreFilterDups, TSamplePropertyImporter)
public:
    // Overridden for the whole column because FLastPosition outlives a single ImportSample call: a
    // position left from an earlier import must not make the first row of a new one look like a
    // repeat.
    bool Import(Rtl::IInterface* emObject, const TStringsDynArray& ids, const TColumnTexts& column) override;
    void ImportSample(std::int32_t row, ISampleInfo* sample, const std::vector<std::string>& ids,
                      const std::string& value) override;
    virtual bool CanImportReplicates() { return false; }
    // The reason is an output for the refusing case, so an override that returns false should fill
    // it.
    virtual bool CanImportSample(ISampleInfo* sample, const std::string& value, std::string& reason);
    virtual std::string GetFieldDescription() { return "unknown"; }
    // Converts the cell's text before it is used as the property's value; the default leaves it
    // unchanged.
    virtual std::string TransformFieldValue(const std::string& value) { return value; }

protected:
    Rtl::Intf<IProperty> OwnProperty(ISampleInfo* sample);
    // Holds one position, so repeats are recognised while a sample's rows stand together. With
    // rows A1, A1, A2 the second is a repeat; with A1, A2, A1 the third would count as a first row
    // again.
    std::string FLastPosition;
};

// Counterpart of TCRLFConverterExporter. The two conversions must undo each other, or text with
// line breaks would change on its way through a file.
class TCRLFConverterImporter : public TGeneralIgnoreFilterDups {
    TN_CLASS(TCRLFConverterImporter, TGeneralIgnoreFilterDups)
public:
    std::string TransformFieldValue(const std::string& value) override;
};

class TEnumIgnoreFilterDups : public TGeneralIgnoreFilterDups {
    TN_CLASS(TEnumIgnoreFilterDups, TGeneralIgnoreFilterDups)
public:
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override;
    const std::vector<std::string>& GetEnumStrings();
    virtual void FillEnumStrings(std::vector<std::string>& strings);
    virtual Rtl::PTypeInfo GetEnumTypeInfo();

private:
    std::vector<std::string> FEnumStrings;
};

// ---- Column exporters

class TPropertyBaseExporter : public Rtl::TInterfacedObject, public IBaseProperyExporter {
    TN_CLASS(TPropertyBaseExporter, Rtl::TInterfacedObject, IBaseProperyExporter, IColumnExporter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetColumnName() override;
    void Export(Rtl::TStream* stream, Rtl::IInterface* emObject, std::int32_t row) override;
    // A column that must be written regardless of its content overrides this with true.
    bool GetAlwaysExport() override { return false; }
    std::string GetPropertyName() override;
    Rtl::Intf<ISampleSubset> GetSubset() override { return FSubset; }
    void SetSubset(ISampleSubset* subset) override { FSubset = subset; }
    // The result goes into text, so an override can call the inherited version and then alter the
    // string in place. The sample index is not the file row given to Export: with one row per
    // selected channel, neighbouring rows can share a sampleIndex and differ in channel.
    virtual void GetColumnData(IAnlsAndSampleInfo* info, std::int32_t sampleIndex, std::string& text,
                               std::int32_t channel);

protected:
    Rtl::Intf<ISampleSubset> FSubset;
};

// Changes the cell text alone; column name, property name and writing to the stream stay with the
// base. A raw line break inside a value could be read back as the end of a row.
class TCRLFConverterExporter : public TPropertyBaseExporter {
    TN_CLASS(TCRLFConverterExporter, TPropertyBaseExporter)
public:
    void GetColumnData(IAnlsAndSampleInfo* info, std::int32_t sampleIndex, std::string& text,
                       std::int32_t channel) override;
};

// The general columns under the editor's type keys (the whole key's list goes when unregistering).
void RegisterGeneralColumnImporters();
void RegisterGeneralColumnExporters();
// Columns that other code registered under the same key disappear too, so any still needed must be
// registered again afterwards. The exporters have their own key and are not affected.
void UnregisterGeneralColumnImporters();
void UnregisterGeneralColumnExporters();

} // namespace BaseModel
