/*
 * Holds the stored look of a chart in small observable objects. A simple setter passes its field,
 * the new value and a key to Change, which stores a differing value and reports it through
 * Modified, so listeners learn of edits by key. Classes build up by inheritance: colour, then
 * visibility, then line or point details, while text styles and axis scales branch off separately.
 * A class that adds data also extends copying, comparison and streaming. Where a class joins a
 * further interface, forwarding macros tie that interface's functions to the inherited
 * implementation. The free functions at the end carry these values to a chart.
 */
#pragma once
// A user's chart preferences as application properties: colours, lines and points of series, text styles of
// titles and axes, axis scales, the root chart property that holds one child per registered chart property, and
// per-sample line and point settings. Each writes its own keys to the keyed object stream.

#include "model/intAppPropertyContracts.h"
#include "model/samples/impSampleProperties.h"

#include <cstdint>
#include <string>

namespace ChartKit {
class TCustomChart;
}

namespace BaseViews {

using namespace BaseModel;

// Every operation of IAppProperty reaches the base class's, whichever copy of the interface it was called on.
#define TN_APPPROPERTY_FORWARDS(Base)                                                                        \
    TN_FORWARD_IINTERFACE(Base)                                                                               \
public:                                                                                                      \
    Rtl::Intf<BaseStore::IAppProperties> GetProperties() override { return Base::GetProperties(); }         \
    void SetProperties(BaseStore::IAppProperties* v) override { Base::SetProperties(v); }                   \
    void AddRefreshNotification(const BaseStore::TAppRefreshObserver& o) override { Base::AddRefreshNotification(o); } \
    void ApplyDefaults(bool notify) override { Base::ApplyDefaults(notify); }                                \
    void AssignProperty(BaseStore::IAppProperty* s) override { Base::AssignProperty(s); }                   \
    Rtl::Intf<BaseStore::IAppProperty> FindProperty(const std::string& n, const Rtl::TGUID& iid) override { \
        return Base::FindProperty(n, iid);                                                                    \
    }                                                                                                        \
    void Refresh() override { Base::Refresh(); }                                                             \
    void RemoveRefreshNotification(const BaseStore::TAppRefreshObserver& o) override {                      \
        Base::RemoveRefreshNotification(o);                                                                   \
    }                                                                                                        \
    std::string GetPropertyName() override { return Base::GetPropertyName(); }                               \
                                                                                                             \
private:

// Common base of the chart properties that report edits through Change. A derived class that joins
// another property interface gets a further copy of IAppProperty with it, and has to repeat the
// forwarding macro with its direct base; without it the new copy's functions stay unimplemented.
class TChartBaseProperty : public TAppProperty, public IChartBaseProperty {
    TN_CLASS(TChartBaseProperty, TAppProperty, IChartBaseProperty)
    TN_APPPROPERTY_FORWARDS(TAppProperty)
protected:
    // Stores the value and tells the subscribers when it differs.
    template <class T>
    void Change(T& field, const T& value, const char* key) {
        // Writing back an equal value ends here, so a listener that sets the value it has just
        // been told about does not start another round. T is deduced from both field and value, so
        // the two must have the same type.
        if (field == value) return;
        // Stored before the report, so a listener that calls the getter from inside the
        // notification already reads the new value.
        field = value;
        // Listeners get the key as the property name: SetWidth(3) on a line of width 1 stores 3
        // and reports "Width", and a second SetWidth(3) reports nothing.
        Modified(AsEMRoot(), key, mtUpdate);
    }
};

class TChartColoredProperty : public TChartBaseProperty {
    TN_CLASS(TChartColoredProperty, TChartBaseProperty)
public:
    std::int32_t Color() const { return FColor; }
    // SetColor in the visible, line and point classes comes through here, so the three share one
    // comparison and one key. It is not virtual: a derived class that needs other behaviour must
    // change its own SetColor.
    void SetColorValue(std::int32_t value) { Change(FColor, value, "Color"); }
    // This group of overrides grows together. A field added to a class has to be handled in
    // copying, comparison, loading and saving, and given its default in DoApplyDefaults; if one is
    // missed, the field is lost on a copy or reload, or two differing objects compare equal.
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoApplyDefaults(bool notify) override;
    std::int32_t FColor = 0;
};

class TChartVisibleProperty : public TChartColoredProperty, public IChartColoredVisibleProperty {
    TN_CLASS(TChartVisibleProperty, TChartColoredProperty, IChartColoredVisibleProperty)
    TN_APPPROPERTY_FORWARDS(TChartColoredProperty)
public:
    std::int32_t GetColor() override { return FColor; }
    bool GetVisible() override { return FVisible; }
    void SetColor(std::int32_t value) override { SetColorValue(value); }
    void SetVisible(bool value) override { Change(FVisible, value, "Visible"); }
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoApplyDefaults(bool notify) override;
    bool FVisible = true;
};

class TChartLineProperty : public TChartVisibleProperty, public IChartLineProperty {
    TN_CLASS(TChartLineProperty, TChartVisibleProperty, IChartLineProperty)
    TN_APPPROPERTY_FORWARDS(TChartVisibleProperty)
public:
    // Colour and visibility access is defined again at this level so that one final override
    // serves both the interface inherited from TChartVisibleProperty and IChartLineProperty joined
    // here. The keys stay the same as in the base, so listeners need not know which class reported
    // the edit.
    std::int32_t GetColor() override { return FColor; }
    bool GetVisible() override { return FVisible; }
    void SetColor(std::int32_t value) override { SetColorValue(value); }
    void SetVisible(bool value) override { Change(FVisible, value, "Visible"); }
    std::int32_t GetStyle() override { return FStyle; }
    std::int32_t GetWidth() override { return FWidth; }
    void SetStyle(std::int32_t value) override { Change(FStyle, value, "Style"); }
    void SetWidth(std::int32_t value) override { Change(FWidth, value, "Width"); }
    void Assign(Rtl::TPersistent* source) override;
    // Copying into an object of another kind is refused with the conversion error.
    void AssignTo(Rtl::TPersistent* dest) override { Rtl::TPersistent::AssignTo(dest); }
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoApplyDefaults(bool notify) override;
    // Until defaults, a load, a copy or a setter changes it, a line is visible, solid, one unit
    // wide and has colour 0.
    std::int32_t FStyle = psSolid;
    std::int32_t FWidth = 1;
};

class TChartPointProperty : public TChartVisibleProperty, public IChartPointProperty {
    TN_CLASS(TChartPointProperty, TChartVisibleProperty, IChartPointProperty)
    TN_APPPROPERTY_FORWARDS(TChartVisibleProperty)
public:
    std::int32_t GetColor() override { return FColor; }
    bool GetVisible() override { return FVisible; }
    void SetColor(std::int32_t value) override { SetColorValue(value); }
    void SetVisible(bool value) override { Change(FVisible, value, "Visible"); }
    std::int32_t GetPointStyle() override { return FPointStyle; }
    void SetPointStyle(std::int32_t value) override { Change(FPointStyle, value, "PointStyle"); }
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoApplyDefaults(bool notify) override;
    std::int32_t FPointStyle = psNothing;
};

// The fonts of chart texts are ours: see docs/ARCHITECTURE.md (charts).
inline constexpr const char* DefaultChartFontName = "DejaVu Sans";
inline constexpr std::int32_t DefaultChartFontSize = 8;
inline constexpr const char* DefaultChartTitleFontName = "Arial Black";
inline constexpr std::int32_t DefaultChartTitleFontSize = 10;

// Derives from TChartBaseProperty directly and not from the coloured or visible classes, so it
// holds its own FColor and FVisible, and a cast to TChartColoredProperty does not find it. The
// keys "Color" and "Visible" are shared with those classes.
class TChartTextProperty : public TChartBaseProperty, public IChartTextProperty {
    TN_CLASS(TChartTextProperty, TChartBaseProperty, IChartTextProperty)
    TN_APPPROPERTY_FORWARDS(TChartBaseProperty)
public:
    bool GetBold() override { return FBold; }
    std::int32_t GetColor() override { return FColor; }
    std::string GetFontName() override { return FFontName; }
    bool GetItalic() override { return FItalic; }
    std::int32_t GetSize() override { return FSize; }
    bool GetVisible() override { return FVisible; }
    void SetBold(bool value) override { Change(FBold, value, "Bold"); }
    void SetColor(std::int32_t value) override { Change(FColor, value, "Color"); }
    void SetFontName(const std::string& value) override { Change(FFontName, value, "FontName"); }
    void SetItalic(bool value) override { Change(FItalic, value, "Italic"); }
    void SetSize(std::int32_t value) override { Change(FSize, value, "Size"); }
    void SetVisible(bool value) override { Change(FVisible, value, "Visible"); }
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoApplyDefaults(bool notify) override;
    bool FBold = false;
    std::int32_t FColor = 0;
    // A new object has no font name and size 0; defaults, a load, a copy or the setters have to
    // supply both before the style describes a real font.
    std::string FFontName;
    bool FItalic = false;
    std::int32_t FSize = 0;
    bool FVisible = true;
};

// For classes that join a text interface of their own on top of TChartTextProperty. The qualified
// Base:: calls bypass virtual dispatch; unqualified, a forwarder would call itself without end.
// Like the macro it includes, it ends with private:, so the using class must state an access level
// before its next public or protected member.
#define TN_TEXTPROPERTY_FORWARDS(Base)                                                                       \
    TN_APPPROPERTY_FORWARDS(Base)                                                                             \
public:                                                                                                      \
    bool GetBold() override { return Base::GetBold(); }                                                      \
    std::int32_t GetColor() override { return Base::GetColor(); }                                            \
    std::string GetFontName() override { return Base::GetFontName(); }                                       \
    bool GetItalic() override { return Base::GetItalic(); }                                                  \
    std::int32_t GetSize() override { return Base::GetSize(); }                                              \
    bool GetVisible() override { return Base::GetVisible(); }                                                \
    void SetBold(bool v) override { Base::SetBold(v); }                                                      \
    void SetColor(std::int32_t v) override { Base::SetColor(v); }                                            \
    void SetFontName(const std::string& v) override { Base::SetFontName(v); }                                \
    void SetItalic(bool v) override { Base::SetItalic(v); }                                                  \
    void SetSize(std::int32_t v) override { Base::SetSize(v); }                                              \
    void SetVisible(bool v) override { Base::SetVisible(v); }                                                \
                                                                                                             \
private:

// Adds no data, so copying, comparison and streaming stay those of TChartTextProperty, and just
// the defaults can differ. The separate class and interface let labels be looked up apart from
// axis titles and the chart title.
class TChartAxisLabelProperty : public TChartTextProperty, public IChartAxisLabelProperty {
    TN_CLASS(TChartAxisLabelProperty, TChartTextProperty, IChartAxisLabelProperty)
    TN_TEXTPROPERTY_FORWARDS(TChartTextProperty)
protected:
    void DoApplyDefaults(bool notify) override;
};

class TChartAxisTitleProperty : public TChartTextProperty, public IChartAxisTitleProperty {
    TN_CLASS(TChartAxisTitleProperty, TChartTextProperty, IChartAxisTitleProperty)
    TN_TEXTPROPERTY_FORWARDS(TChartTextProperty)
protected:
    void DoApplyDefaults(bool notify) override;
};

class TChartTitleProperty : public TChartTextProperty, public IChartTitleProperty {
    TN_CLASS(TChartTitleProperty, TChartTextProperty, IChartTitleProperty)
    TN_TEXTPROPERTY_FORWARDS(TChartTextProperty)
public:
    std::int32_t GetAlignment() override { return FAlignment; }
    void SetAlignment(std::int32_t value) override { Change(FAlignment, value, "Alignment"); }
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoApplyDefaults(bool notify) override;
    std::int32_t FAlignment = 2; // centred
};

// One axis's scale (a model object); compares by value with any other scale.
class TChartAxisScale : public TEMRoot, public IChartAxisScale {
    TN_CLASS(TChartAxisScale, TEMRoot, IChartAxisScale)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    bool GetAutoScale() override { return FAutoScale; }
    double GetIncrement() override { return FIncrement; }
    double GetMaximum() override { return FMaximum; }
    double GetMinimum() override { return FMinimum; }
    void SetAutoScale(bool value) override { Change(FAutoScale, value, "AutoScale"); }
    void SetIncrement(double value) override { Change(FIncrement, value, "Increment"); }
    // The two limits are set and reported one at a time, so the order matters to a listener.
    // Moving from 0..10 to 20..30, maximum first passes through 0..30, while minimum first passes
    // through 20..10.
    void SetMaximum(double value) override { Change(FMaximum, value, "Maximum"); }
    void SetMinimum(double value) override { Change(FMinimum, value, "Minimum"); }
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // The same compare, store and report sequence as in TChartBaseProperty, repeated because a
    // scale derives from TEMRoot and does not inherit that template.
    template <class T>
    void Change(T& field, const T& value, const char* key) {
        // For the doubles this is an exact comparison with no tolerance: the sum 0.1 + 0.2
        // replaces a stored 0.3 and is reported. A NaN is unequal even to itself, so storing it
        // again reports again.
        if (field == value) return;
        field = value;
        Modified(AsEMRoot(), key, mtUpdate);
    }
    bool FAutoScale = false;
    // With FAutoScale false, a fresh scale describes a fixed range from 0 to 0, so limits or
    // automatic scaling must be set before it is of use to a chart.
    double FIncrement = 0, FMaximum = 0, FMinimum = 0;
};

// Groups the X and Y scales. The scales are model objects with their own notifications, so an edit
// inside one does not go through this class's Change; ScaleModified has the signature of a
// modification handler to receive such edits.
class TChartAxisScaleProperty : public TChartBaseProperty, public IChartAxisScaleProperty {
    TN_CLASS(TChartAxisScaleProperty, TChartBaseProperty, IChartAxisScaleProperty)
    TN_APPPROPERTY_FORWARDS(TChartBaseProperty)
public:
    void Constructed() override;
    void BeforeDestruction() override;
    Rtl::Intf<IChartAxisScale> GetX() override { return FX; }
    Rtl::Intf<IChartAxisScale> GetY() override { return FY; }
    void SetX(IChartAxisScale* value) override { SetScale(FX, value, "Xaxis"); }
    void SetY(IChartAxisScale* value) override { SetScale(FY, value, "Yaxis"); }
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ScaleModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName, TModificationType type);

protected:
    void DoApplyDefaults(bool notify) override;

private:
    void SetScale(Rtl::Intf<IChartAxisScale>& own, IChartAxisScale* value, const char* key);
    Rtl::Intf<IChartAxisScale> FX, FY;
};

// The root of a user's chart preferences: one child for every chart property registered in the chart registry.
class TChartProperty : public TChartBaseProperty, public IChartProperty {
    TN_CLASS(TChartProperty, TChartBaseProperty, IChartProperty)
    TN_APPPROPERTY_FORWARDS(TChartBaseProperty)
public:
    void Constructed() override;
    // The set of registered classes can grow between saving and loading, so a stored tree may hold
    // fewer children than the registry; EnsureRegisteredProperties is there to add the difference.
    // Saving, copying and comparison are inherited, since the class has no fields of its own.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void Reload() override;
    // Makes sure a child exists for every registered chart property class.
    void EnsureRegisteredProperties();
};

// Line and marker settings of one sample. It derives from TAppProperty and so has no Change
// template; its two setters need their own comparison and report.
class TZDSampleProperty : public TAppProperty, public IZDSampleProperty {
    TN_CLASS(TZDSampleProperty, TAppProperty, IZDSampleProperty)
    TN_APPPROPERTY_FORWARDS(TAppProperty)
public:
    void Constructed() override;
    Rtl::Intf<IChartLineProperty> GetLineInfo() override { return FLineInfo; }
    std::int32_t GetPointStyle() override { return FPointStyle; }
    void SetLineInfo(IChartLineProperty* value) override;
    void SetPointStyle(std::int32_t value) override;
    void Assign(Rtl::TPersistent* source) override;
    void AssignTo(Rtl::TPersistent* dest) override { Rtl::TPersistent::AssignTo(dest); }
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<IChartLineProperty> FLineInfo;
    std::int32_t FPointStyle = psNothing;
};

// Per-sample settings: never stored (saving drops the children).
class TZDSamplesProperty : public TAppProperty {
    TN_CLASS(TZDSamplesProperty, TAppProperty)
public:
    std::string MakeName(std::int32_t index);
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // Derived classes change the naming scheme here, while callers keep using the non-virtual
    // MakeName. Different indexes need different names, as FindProperty looks children up by name.
    virtual std::string MakeNamePrim(std::int32_t index);
};

// Applies the base chart properties found from the application property to the chart: title, axis titles and
// labels of the visible axes, and the X and Y scales on the bottom and left axes.
void ApplyTitleProperty(ChartKit::TCustomChart& chart, IChartTextProperty* title, std::int32_t alignment);
// This and its two neighbours take the general text interface, so title, axis title and axis label
// styles fit alike. Alignment is a separate argument of ApplyTitleProperty because the text
// interface does not carry it.
void ApplyAxisTitleProperty(ChartKit::TCustomChart& chart, IChartTextProperty* property);
void ApplyAxisLabelProperty(ChartKit::TCustomChart& chart, IChartTextProperty* property);
// Each property is looked for in the chart's own application property first, then in its container's.
void ApplyChartBaseProperties(ChartKit::TCustomChart& chart, IAppProperty* appProperty,
                              IAppProperty* containerProperty = nullptr);

} // namespace BaseViews
