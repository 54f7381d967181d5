#pragma once
// The quantification sample properties: per sample and channel the quantification sample type, the known
// concentration (writable for standards only) and the Cp range (writable for calibrators and standards, its two
// ends pulling each other along), and the analysis-wide units text; their property types; and the sample-editor
// columns through which they are imported and exported. The columns are named by the analysis type's group, a
// colon and their caption.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "model/samples/impSampleEditorImpExp.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSampleProperty.h"

#include <cstdint>
#include <string>

namespace QuantModel {

class TQuantSampleTypeProperty : public BaseModel::TEnumSampleChannelProperty, public IQuantSampleTypeProperty {
    TN_CLASS(TQuantSampleTypeProperty, BaseModel::TEnumSampleChannelProperty, IQuantSampleTypeProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TEnumSampleChannelProperty)
public:
    TQuantSampleType GetSampleType() override { return static_cast<TQuantSampleType>(GetOrdinal()); }
    void SetSampleType(TQuantSampleType value) override { SetAsOrdinal(value); }
    std::string GetPropertyName() override { return "SampleType"; }
};

class TQuantSampleTypePropertyType : public BaseModel::TEnumSamplePropertyType {
    TN_CLASS(TQuantSampleTypePropertyType, BaseModel::TEnumSamplePropertyType)
public:
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<TQuantSampleType>(); }
};

// The channel property of the same sample and channel as the receiver, or nil.
Rtl::Intf<BaseModel::IProperty> SameSampleAndChannel(BaseModel::ISampleProperty* receiver,
                                                     BaseModel::IChannelProperty* receiverChannel,
                                                     BaseModel::IProperty* changed);

class TBaseQuantConcProperty : public BaseModel::TDoubleSampleROCapableChannelProperty, public IBaseQuantConcProperty {
    TN_CLASS(TBaseQuantConcProperty, BaseModel::TDoubleSampleROCapableChannelProperty, IBaseQuantConcProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TDoubleSampleROCapableChannelProperty)
public:
    double GetConcentration() override { return GetAsDouble(); }
    void SetConcentration(double value) override;
    bool GetWantPropertyChangedNotification() override { return true; }
    // Follows the sample type of its own sample and channel only.
    bool GetWantsOnlyOwnGroupChanges() override { return true; }
    // Writable exactly while the sample type of the same sample and channel is Standard.
    void PropertyChanged(BaseModel::ISampleInfo* info, BaseModel::IProperty* changed, bool isReplicate) override;
    BaseModel::TZdFormatType GetFormatType() override { return BaseModel::zdfConcentration; }
    std::string GetPropertyName() override { return "Concentration"; }
    // Concentrations of the first stream version become per-channel values.
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
};

class TQuantCpRangeProperty : public BaseModel::TIntegerROCapableSampleChannelProperty, public IQuantCpRangeProperty {
    TN_CLASS(TQuantCpRangeProperty, BaseModel::TIntegerROCapableSampleChannelProperty, IQuantCpRangeProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TIntegerROCapableSampleChannelProperty)
public:
    std::int32_t GetCp() override { return GetInteger(); }
    // Stored and announced when it changes; not clamped.
    void SetCp(std::int32_t value) override { SetInteger(value); }
    std::string GetPropertyName() override { return TIntegerROCapableSampleChannelProperty::GetPropertyName(); }
    void ApplyDefault() override;
    bool GetWantPropertyChangedNotification() override { return true; }
    // Follows the sample type of its own sample and channel only.
    bool GetWantsOnlyOwnGroupChanges() override { return true; }
    void updateDefault() override { FIsDefault = FValue == 0; }
    void PropertyChanged(BaseModel::ISampleInfo* info, BaseModel::IProperty* changed, bool isReplicate) override;
    void UpdateReadOnly() override;
    // A Cp range is writable for calibrators and standards only.
    static bool isReadOnly(TQuantSampleType type) { return type != qsPosCalibrator && type != qsStandard; }

protected:
    // The other end of the range of the same sample and channel, when that changed.
    Rtl::Intf<IQuantCpRangeProperty> OtherEnd(BaseModel::IProperty* changed);
};

class TQuantCpLowProperty : public TQuantCpRangeProperty {
    TN_CLASS(TQuantCpLowProperty, TQuantCpRangeProperty)
public:
    std::string GetPropertyName() override { return "CpRangeLow"; }
    // A high end lowered below the low end pulls it down (not below the type's minimum).
    void PropertyChanged(BaseModel::ISampleInfo* info, BaseModel::IProperty* changed, bool isReplicate) override;
};

class TQuantCpHighProperty : public TQuantCpRangeProperty {
    TN_CLASS(TQuantCpHighProperty, TQuantCpRangeProperty)
public:
    std::string GetPropertyName() override { return "CpRangeHigh"; }
    // A low end raised above the high end pulls it up (not above the type's maximum).
    void PropertyChanged(BaseModel::ISampleInfo* info, BaseModel::IProperty* changed, bool isReplicate) override;
};

// Cycles 0 to 45, 0 (not set) by default.
class TCpRangePropertyType : public BaseModel::TIntegerSamplePropertyType {
    TN_CLASS(TCpRangePropertyType, BaseModel::TIntegerSamplePropertyType)
public:
    void AfterConstruction() override;
};

// The units of the concentrations, at most six characters, blanks around them dropped.
class TQuantUnitsProperty : public BaseModel::TExpDataProperty, public IQuantUnitsProperty {
    TN_CLASS(TQuantUnitsProperty, BaseModel::TExpDataProperty, IQuantUnitsProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TExpDataProperty)
public:
    std::int32_t GetMaxUnitsLength() override { return 6; }
    std::string GetUnits() override { return FUnits; }
    // A longer text (after trimming) is dropped silently and the old one stays.
    void SetUnits(const std::string& value) override;
    std::string GetAsString() override { return FUnits; }
    void SetAsString(const std::string& value) override { SetUnits(value); }
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FUnits;
};

// ---- Sample-editor columns

#define TN_QUANT_COLUMN(Caption, Property)                                                                  \
public:                                                                                                    \
    std::string GetColumnName() override { return FColumnPrefix + ":" + Caption; }                         \
    std::string GetPropertyName() override { return Property; }                                            \
    std::string GetColumnPrefix() override { return FColumnPrefix; }                                       \
    void SetColumnPrefix(const std::string& value) override { FColumnPrefix = value; }                     \
                                                                                                           \
private:                                                                                                   \
    std::string FColumnPrefix;

class TQuantSESampleTypeImporter : public BaseModel::TChannelEnumPropertyImporter, public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TQuantSESampleTypeImporter, BaseModel::TChannelEnumPropertyImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelEnumPropertyImporter)
    TN_QUANT_COLUMN("Sample Type", "Quantification Sample Type")
public:
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<TQuantSampleType>(); }
};

class TQuantSEConcentrationImporter : public BaseModel::TChannelDoublePropertyImporter,
                                      public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TQuantSEConcentrationImporter, BaseModel::TChannelDoublePropertyImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TChannelDoublePropertyImporter)
    TN_QUANT_COLUMN("Concentration", "Concentration")
public:
    // An empty cell of a sample that is no standard in the channel is skipped: its concentration stays.
    void DoImportSample(std::int32_t row, BaseModel::ISampleInfo* sample, const std::string& value,
                        std::int32_t channel) override;
};

class TCyclingSECPrangeImporter : public BaseModel::TChannelPropertyImporter {
    TN_CLASS(TCyclingSECPrangeImporter, BaseModel::TChannelPropertyImporter)
public:
    // Good when every non-empty cell is a whole number, bad otherwise.
    BaseModel::TColumnImportScore DataValidityScore(const BaseModel::TColumnTexts& column) override;
    // An empty text is 0; otherwise the text as an integer.
    static bool GoodIntValue(const std::string& text, std::int32_t& value);
};

class TCyclingSECPhighImporter : public TCyclingSECPrangeImporter, public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TCyclingSECPhighImporter, TCyclingSECPrangeImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(TCyclingSECPrangeImporter)
    TN_QUANT_COLUMN("Cp High", "Cp High")
};

class TCyclingSECPlowImporter : public TCyclingSECPrangeImporter, public AnalysisModel::IColumnPrefixAware {
    TN_CLASS(TCyclingSECPlowImporter, TCyclingSECPrangeImporter, AnalysisModel::IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(TCyclingSECPrangeImporter)
    TN_QUANT_COLUMN("Cp Low", "Cp Low")
};

#define TN_QUANT_EXPORTER(Name, Caption, Property)                                                          \
    class Name : public BaseModel::TPropertyBaseExporter, public AnalysisModel::IColumnPrefixAware {         \
        TN_CLASS(Name, BaseModel::TPropertyBaseExporter, AnalysisModel::IColumnPrefixAware)                  \
        TN_FORWARD_IINTERFACE(BaseModel::TPropertyBaseExporter)                                             \
        TN_QUANT_COLUMN(Caption, Property)                                                                  \
    };

TN_QUANT_EXPORTER(TQuantSESampleTypeExporter, "Sample Type", "Quantification Sample Type")
TN_QUANT_EXPORTER(TQuantSEConcentrationExporter, "Concentration", "Concentration")
TN_QUANT_EXPORTER(TCyclingSECPhighExporter, "Cp High", "Cp High")
TN_QUANT_EXPORTER(TCyclingSECPlowExporter, "Cp Low", "Cp Low")

} // namespace QuantModel
