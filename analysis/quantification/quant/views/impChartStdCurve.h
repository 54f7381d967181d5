/*
 * Holds the user's styles for the standard-curve chart as one chart property made of two
 * sub-properties, one for the line and one for the points. The sub-properties are made when the
 * object is constructed and released before its destruction, and loading and assigning fill them
 * in place. Their changes pass through OnModifiedHandler to the property's subscribers, with a
 * flag holding them back while defaults are set. Chart designers reach the styles through the
 * interface, looked up by its IID.
 */
#pragma once
// The user's styles of the standard-curve chart (registry name "StdCurveChart"): the fitted line and the standards'
// points.

#include "ui/charts/impZDChartBaseProperties.h"

#include <cstdint>
#include <string>

namespace QuantViews {

inline constexpr const char* StdCurveChartName = "StdCurveChart";

struct IChartStdCurveProperty : BaseModel::IChartBaseProperty {
    TN_INTERFACE(IChartStdCurveProperty, "{4E9B2C71-58A3-4D0F-9C16-31B7E40A5D28}");
    virtual Rtl::Intf<BaseModel::IChartLineProperty> GetLineSettings() = 0;
    virtual Rtl::Intf<BaseModel::IChartPointProperty> GetSampleSettings() = 0;
    virtual void SetLineSettings(BaseModel::IChartLineProperty* value) = 0;
    virtual void SetSampleSettings(BaseModel::IChartPointProperty* value) = 0;
};

class TChartStdCurveProperty : public BaseViews::TChartBaseProperty, public IChartStdCurveProperty {
    TN_CLASS(TChartStdCurveProperty, BaseViews::TChartBaseProperty, IChartStdCurveProperty)
    TN_APPPROPERTY_FORWARDS(BaseViews::TChartBaseProperty)
public:
    static constexpr std::int32_t DefaultLineColor = 0xFF0000;
    static constexpr std::int32_t DefaultSampleColor = 0x00FF00;

    void Constructed() override;
    void BeforeDestruction() override;
    Rtl::Intf<BaseModel::IChartLineProperty> GetLineSettings() override { return FLineSettings; }
    Rtl::Intf<BaseModel::IChartPointProperty> GetSampleSettings() override { return FSampleSettings; }
    void SetLineSettings(BaseModel::IChartLineProperty* value) override;
    void SetSampleSettings(BaseModel::IChartPointProperty* value) override;
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // The sub-properties' own defaults, then the chart's two colours and round points.
    void DoApplyDefaults(bool notify) override;
    // The sub-properties' changes reach the property's subscribers, except while the defaults are set.
    void OnModifiedHandler(Rtl::TObject* sender, BaseModel::IEMRoot* target, const std::string& propertyName,
                           BaseModel::TModificationType type) override;

private:
    // Up only while DoApplyDefaults runs; OnModifiedHandler reads it to drop the sub-properties'
    // notices.
    bool FApplyingDefaults = false;
    // Both are null before Constructed and after BeforeDestruction. A setter can replace the
    // object, so a caller should ask the getter again instead of keeping an earlier answer.
    Rtl::Intf<BaseModel::IChartLineProperty> FLineSettings;
    Rtl::Intf<BaseModel::IChartPointProperty> FSampleSettings;
};

} // namespace QuantViews
