/*
 * Keeps per-sample values as typed objects that share one text interface, so code can read, write,
 * validate and compare a value without knowing its kind. The type is bound by name once the
 * experiment is set, and the value classes then add the stored value, its text form and a default
 * to compare with. The default flag is stored, not computed on reading, so it is right only after
 * updateDefault has run on the current value. Per-channel variants forward their channel to an
 * owned object, which has to exist before the channel is used. Further variants add a read-only
 * flag held by the property itself rather than by its type.
 */
#pragma once
// Sample properties: small typed model objects, one per sample (or per sample and channel) and property type,
// holding what the sample table shows beyond the sample itself. The base property binds to its type; the
// sample property tracks its default and its position; text, double, enumeration and integer families, their
// per-channel variants (owning a channel index object) and the variants whose read-only state is switchable.

#include "model/intDUDuvModel.h"
#include "model/uZDutils.h"

#include <cstdint>
#include <string>

namespace BaseModel {

// Read side of a sample property plus the change notification. The setters for experiment and
// position are in ISamplePropertyEx, so a holder of this interface alone cannot move or rebind the
// property.
struct ISampleProperty : Rtl::IInterface {
    TN_INTERFACE(ISampleProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E64}");
    virtual IExperimentDataSource* GetExpData() = 0;
    virtual bool GetIsDefault() = 0;
    virtual std::int32_t GetPosition() = 0;
    virtual Rtl::Intf<ISamplePropertyType> GetSamplePropertyType() = 0;
    virtual bool GetWantPropertyChangedNotification() = 0;
    // Told that a property of this or another sample (info: the sample information being notified) changed;
    // isReplicate: the change was to a replicate assignment.
    virtual void PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) = 0;
};

// Write side of the same object. Position and experiment are set separately, and
// TIntegerROCapableSampleChannelProperty hooks both changes, so neither call can be taken as
// covering the other.
struct ISamplePropertyEx : Rtl::IInterface {
    TN_INTERFACE(ISamplePropertyEx, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E65}");
    virtual void SetExpData(IExperimentDataSource* data) = 0;
    virtual void SetPosition(std::int32_t position) = 0;
};

struct IChannelProperty : Rtl::IInterface {
    TN_INTERFACE(IChannelProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E66}");
    virtual std::int32_t GetChannel() = 0;
    virtual void SetChannel(std::int32_t channel) = 0;
};

// Sets the value by number instead of by description. There is no matching getter here: the
// ordinal is read through GetOrdinal of the class, or through ISortOrderAwareProperty, where
// TEnumSampleProperty returns that same ordinal.
struct IEnumSampleProperty : Rtl::IInterface {
    TN_INTERFACE(IEnumSampleProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E67}");
    virtual void SetAsOrdinal(std::int32_t ordinal) = 0;
};
struct IColorAwareProperty : Rtl::IInterface {
    TN_INTERFACE(IColorAwareProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E68}");
    virtual std::int32_t GetColor() = 0;
};
struct ISortOrderAwareProperty : Rtl::IInterface {
    TN_INTERFACE(ISortOrderAwareProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E69}");
    virtual std::int32_t GetSortOrder() = 0;
};
struct IDoubleSampleProperty : Rtl::IInterface {
    TN_INTERFACE(IDoubleSampleProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E6A}");
    virtual double GetAsDouble() = 0;
    virtual void SetAsDouble(double value) = 0;
};
// Has the same two methods as IDoubleSampleProperty but its own identity. TDoubleProperty
// implements only this one and TDoubleSampleProperty only the other, so code that handles both
// kinds has to ask for both interfaces.
struct IDoubleProperty : Rtl::IInterface {
    TN_INTERFACE(IDoubleProperty, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E6B}");
    virtual double GetAsDouble() = 0;
    virtual void SetAsDouble(double value) = 0;
};

class TProperty : public TEMRoot, public IProperty, public IPropertyEx {
    // In this family a class that adds interfaces lists them in TN_CLASS and also has
    // TN_FORWARD_IINTERFACE with its base class. A class that adds none, such as TTextProperty,
    // has TN_CLASS alone. Keep to this pattern when deriving a new class.
    TN_CLASS(TProperty, TEMRoot, IProperty, IPropertyEx)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // Static, so it is found by class name and not through the object. TExpDataProperty and
    // TDoubleProperty declare none of their own and get 3 from here, while TSampleProperty hides
    // it with 4 for itself and the value classes below it.
    static std::uint16_t StaticClassVersion() { return 3; }

    Rtl::Intf<IPropertyType> GetPropertyType() override { return FPropertyType; }
    // Replaces the type only. FPropertyTypeName keeps what it held, so the two can differ after
    // this call if the new type has another name.
    void SetPropertyType(IPropertyType* type) override { FPropertyType = type; }
    std::string GetPropertyTypeName() override;
    // Abstract: each value class has its own text form.
    std::string GetAsString() override;
    void SetAsString(const std::string&) override;
    bool IsValidString(const std::string& text, std::string& message) override;
    void ValidateString(const std::string& text) override;
    bool GetReadOnly() override { return false; }
    // Compares exact text, through the virtual GetAsString of the actual class. That suits text
    // and enumeration values, but a number can be written in several ways: "5" and "05" differ
    // here, which is why the double and integer classes override it.
    bool IsEquivalentString(const std::string& text) override { return GetAsString() == text; }

    // The stream is read in sequence, so each class has to read its fields in the order in which
    // its SaveToStream writes them. A field added to one side only would shift everything read
    // after it.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    Rtl::Intf<IPropertyType> FPropertyType;
    // The key by which the type is looked up in the experiment. It has to be in place before the
    // experiment is set, as the lookup belongs to that step.
    std::string FPropertyTypeName;
};

class TExpDataProperty : public TProperty, public IExpDataAware {
    TN_CLASS(TExpDataProperty, TProperty, IExpDataAware)
    TN_FORWARD_IINTERFACE(TProperty)
public:
    void SetExpData(IExperimentDataSource* data) override;
    // The same pointer that TSampleProperty returns from GetExpData, but available to properties
    // that are not samples. It is null until an experiment has been set, and the caller gets no
    // share in its lifetime.
    IExperimentDataSource* ExpData() const { return FExpData; }

protected:
    // Binds the property to the experiment's type of its name.
    virtual void ChangedExpData();
    // Not counted: the experiment outlives its properties.
    IExperimentDataSource* FExpData = nullptr;
};

class TSampleProperty : public TExpDataProperty, public ISampleProperty, public ISamplePropertyEx {
    TN_CLASS(TSampleProperty, TExpDataProperty, ISampleProperty, ISamplePropertyEx)
    TN_FORWARD_IINTERFACE(TExpDataProperty)
public:
    static std::uint16_t StaticClassVersion() { return 4; }

    IExperimentDataSource* GetExpData() override { return FExpData; }
    // Returns the stored flag without comparing anything. After a change of the value the answer
    // is stale until updateDefault has run.
    bool GetIsDefault() override { return FIsDefault; }
    std::int32_t GetPosition() override { return FPosition; }
    Rtl::Intf<ISamplePropertyType> GetSamplePropertyType() override;
    // Notification is opt-in: a class that relies on PropertyChanged has to return true here. The
    // two GetWantsOnly methods below merely narrow that wish and do not replace it.
    bool GetWantPropertyChangedNotification() override { return false; }
    // A replicated property follows its replicate group: the master's value when the own sample joins a
    // group, the changed value of a group member otherwise.
    void PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) override;
    // SetExpData is declared by ISamplePropertyEx as well as on the TExpDataProperty side. This
    // one override serves both, so the experiment is set in the same way whichever interface the
    // caller holds. Without it the method of ISamplePropertyEx would stay pure and the class
    // abstract.
    void SetExpData(IExperimentDataSource* data) override { TExpDataProperty::SetExpData(data); }
    void SetPosition(std::int32_t position) override;
    // Shared within a replicate group.
    virtual bool GetIsReplicated() { return true; }
    // A property that wants notifications but reacts to replicate changes only.
    virtual bool GetWantsOnlyReplicateChanges() { return false; }
    // A property that wants notifications but reacts to changes within its own replicate group only (its own
    // sample's properties, the members of its group): the table need not reach it for changes of other samples.
    virtual bool GetWantsOnlyOwnGroupChanges() { return false; }
    // Recomputes IsDefault; every value class overrides it.
    virtual void updateDefault();

    bool IsValidString(const std::string& text, std::string& message) override;
    void ApplyDefault() override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // Empty hook for classes whose state depends on the position.
    // TIntegerROCapableSampleChannelProperty overrides it.
    virtual void ChangedPosition() {}
    // Takes the value of another property of the same type, keeping its own position and channel.
    void TakeValueOf(IProperty* source);
    // Starts as true although no value has been compared yet. A derived class whose default
    // differs from its initial field value therefore reports a default until updateDefault runs.
    bool FIsDefault = true;
    // -1 marks a property that has not been given a position, so code using it as an index has to
    // rule that value out first.
    std::int32_t FPosition = -1;
};

class TTextProperty : public TSampleProperty {
    TN_CLASS(TTextProperty, TSampleProperty)
public:
    std::string GetText() { return FText; }
    void SetText(const std::string& text);
    std::string GetAsString() override { return FText; }
    void SetAsString(const std::string& text) override { SetText(text); }
    // An exact comparison in which case and spaces count: with a default text of "Type" the text
    // "type" is not a default. GetDefaultText is virtual, so a derived class changes the outcome
    // by overriding that method alone.
    void updateDefault() override { FIsDefault = FText == GetDefaultText(); }
    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // Returns the adjusted text and leaves its argument as it was, so a caller has to go on with
    // the result. Derived classes override it to apply their own limits.
    virtual std::string ForceConstraints(const std::string& text);
    virtual std::string GetDefaultText() { return {}; }
    virtual std::string GetPropertyName();

protected:
    std::string FText;
};

// The channel index of a per-channel property (class id "ChannelProperty").
class TChannelProperty : public TEMRoot, public IChannelProperty {
    TN_CLASS(TChannelProperty, TEMRoot, IChannelProperty)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::int32_t GetChannel() override { return FChannel; }
    void SetChannel(std::int32_t channel) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    virtual void ChangedChannel() {}
    std::int32_t FChannel = 0;
};

// The owned channel object of the per-channel variants.
class TOwnedChannel {
public:
    void Create(IEMRoot* owner);
    // Lends the pointer without handing over ownership. It is valid only while this wrapper still
    // holds the object, and there is none to lend before Create or Load has supplied it.
    IChannelProperty* Get() const { return FChannel.get(); }
    void Save(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* context);
    void Load(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* context);

private:
    Rtl::Intf<IChannelProperty> FChannel;
};

// Implements IChannelProperty by forwarding to the owned channel object, for classes that already
// have a value base. Both methods dereference the object unchecked, so it has to exist by the end
// of Constructed. The macro finishes with a private section, which is why each class using it
// opens a public section again right after it; members added without that would become private.
#define TN_CHANNEL_PROPERTY_MEMBERS                                                                         \
public:                                                                                                    \
    std::int32_t GetChannel() override { return FChannelObject.Get()->GetChannel(); }                     \
    void SetChannel(std::int32_t channel) override { FChannelObject.Get()->SetChannel(channel); }         \
    IChannelProperty* GetChannelProperty() { return FChannelObject.Get(); }                               \
                                                                                                           \
protected:                                                                                                 \
    TOwnedChannel FChannelObject;                                                                          \
                                                                                                           \
private:

class TTextChannelProperty : public TTextProperty, public IChannelProperty {
    TN_CLASS(TTextChannelProperty, TTextProperty, IChannelProperty)
    TN_FORWARD_IINTERFACE(TTextProperty)
    TN_CHANNEL_PROPERTY_MEMBERS
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

class TDoubleSampleProperty : public TSampleProperty, public IDoubleSampleProperty {
    TN_CLASS(TDoubleSampleProperty, TSampleProperty, IDoubleSampleProperty)
    TN_FORWARD_IINTERFACE(TSampleProperty)
public:
    double GetAsDouble() override { return FValue; }
    void SetAsDouble(double value) override;
    std::string GetAsString() override;
    void SetAsString(const std::string& text) override;
    bool IsValidString(const std::string& text, std::string& message) override;
    bool IsEquivalentString(const std::string& text) override;
    // Compares doubles exactly, with no tolerance. A value computed as 0.1 + 0.2 is not a default
    // when the default is 0.3, and a NaN value never is, as NaN is unequal even to itself.
    void updateDefault() override { FIsDefault = FValue == GetDefaultDouble(); }
    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    virtual std::string GetCustomFormat() { return {}; }
    virtual double GetDefaultDouble() { return 0; }
    virtual TZdFormatType GetFormatType() { return static_cast<TZdFormatType>(0); }
    virtual std::string GetPropertyName();
    // Checks the number itself and explains a refusal through message. IsValidString takes text
    // instead, so a derived class with its own range overrides this one and leaves the parsing
    // alone.
    virtual bool IsValidDouble(double value, std::string& message);

protected:
    double FValue = 0;
};

class TDoubleSampleChannelProperty : public TDoubleSampleProperty, public IChannelProperty {
    TN_CLASS(TDoubleSampleChannelProperty, TDoubleSampleProperty, IChannelProperty)
    TN_FORWARD_IINTERFACE(TDoubleSampleProperty)
    TN_CHANNEL_PROPERTY_MEMBERS
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

// A double whose read-only state belongs to the single property, so one channel of a sample can be
// locked while another stays editable. FValue is kept apart from the flag, and GetAsDouble still
// returns it when the text reads as empty.
class TDoubleSampleROCapableChannelProperty : public TDoubleSampleChannelProperty {
    TN_CLASS(TDoubleSampleROCapableChannelProperty, TDoubleSampleChannelProperty)
public:
    bool GetReadOnly() override { return FReadOnly; }
    void SetReadOnly(bool value);
    std::string GetAsString() override;
    // A read-only value reads as an empty text, and an empty text matches it: two read-only replicates are
    // alike, so keeping a replicate group equal ends.
    bool IsEquivalentString(const std::string& text) override {
        // The shortcut needs both conditions. Read-only with an empty text gives true at once;
        // read-only with "5", or an editable property with an empty text, goes on to the numeric
        // comparison of the base.
        return FReadOnly && text.empty() ? true : TDoubleSampleChannelProperty::IsEquivalentString(text);
    }
    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    bool FReadOnly = false;
};

// Stores the ordinal only and asks the type for description and colour each time, so a change in
// the type shows at once. Reading either one raises while no enumeration type is bound, whereas
// GetOrdinal and GetSortOrder work without a type.
class TEnumSampleProperty : public TSampleProperty,
                            public IEnumSampleProperty,
                            public IColorAwareProperty,
                            public ISortOrderAwareProperty {
    TN_CLASS(TEnumSampleProperty, TSampleProperty, IEnumSampleProperty, IColorAwareProperty, ISortOrderAwareProperty)
    TN_FORWARD_IINTERFACE(TSampleProperty)
public:
    std::int32_t GetOrdinal() const { return FOrdinal; }
    void SetAsOrdinal(std::int32_t ordinal) override;
    std::int32_t GetColor() override { return EnumType()->OrdToColor(FOrdinal); }
    std::int32_t GetSortOrder() override { return FOrdinal; }
    std::string GetAsString() override { return EnumType()->OrdToDescription(FOrdinal); }
    void SetAsString(const std::string& text) override;
    bool IsValidString(const std::string& text, std::string& message) override;
    // Never reports a default value.
    bool GetIsDefault() override { return false; }
    // FIsDefault starts as true in the base, so the flag is cleared here as well, to agree with
    // GetIsDefault for code that reads the field directly.
    void updateDefault() override { FIsDefault = false; }
    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    virtual std::int32_t GetDefaultOrdinal() { return 0; }
    virtual std::string GetPropertyName() { return "EnumProperty"; }

protected:
    // The type as an enumeration type; raises without one.
    Rtl::Intf<IEnumPropertyType> EnumType();
    // Starts at 0 whatever GetDefaultOrdinal returns in a derived class, because a member
    // initializer does not consult the virtual method. Another default has to be applied
    // explicitly.
    std::int32_t FOrdinal = 0;
};

class TEnumSampleChannelProperty : public TEnumSampleProperty, public IChannelProperty {
    TN_CLASS(TEnumSampleChannelProperty, TEnumSampleProperty, IChannelProperty)
    TN_FORWARD_IINTERFACE(TEnumSampleProperty)
    TN_CHANNEL_PROPERTY_MEMBERS
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

// Unlike the double variant, this one leaves GetAsString alone: a read-only property still shows
// the description of its ordinal, and an empty text gets no special treatment in comparisons.
class TEnumROCapableSampleChannelProperty : public TEnumSampleChannelProperty {
    TN_CLASS(TEnumROCapableSampleChannelProperty, TEnumSampleChannelProperty)
public:
    // The own flag is combined with the inherited answer, so a lock imposed by a base class cannot
    // be lifted by SetReadOnly(false). The inherited answer is false at present, coming from
    // TProperty.
    bool GetReadOnly() override { return FReadOnly || TEnumSampleChannelProperty::GetReadOnly(); }
    void SetReadOnly(bool value);
    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    bool FReadOnly = false;
};

class TIntegerSampleProperty : public TSampleProperty {
    TN_CLASS(TIntegerSampleProperty, TSampleProperty)
public:
    std::int32_t GetInteger() const { return FValue; }
    void SetInteger(std::int32_t value);
    // Plain decimal digits without padding or grouping, so 1200 gives "1200" and -3 gives "-3". It
    // does not depend on a bound type.
    std::string GetAsString() override { return std::to_string(FValue); }
    void SetAsString(const std::string& text) override;
    bool IsEquivalentString(const std::string& text) override;
    void updateDefault() override { FIsDefault = FValue == GetDefaultInteger(); }
    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    virtual std::int32_t GetDefaultInteger();
    // Neither limit is virtual, so a derived class that declares its own version does not change
    // what code working through this class sees. The default, in contrast, is meant to be
    // overridden.
    std::int32_t GetMaxValue();
    std::int32_t GetMinValue();
    virtual std::string GetPropertyName();

protected:
    std::int32_t FValue = 0;
};

class TIntegerSampleChannelProperty : public TIntegerSampleProperty, public IChannelProperty {
    TN_CLASS(TIntegerSampleChannelProperty, TIntegerSampleProperty, IChannelProperty)
    TN_FORWARD_IINTERFACE(TIntegerSampleProperty)
    TN_CHANNEL_PROPERTY_MEMBERS
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

// Adds a read-only state that can be computed as well as set. FAutoReadOnly tells whether the
// computation is still active, and changes of experiment and position are hooked because the
// computed state can depend on either.
class TIntegerROCapableSampleChannelProperty : public TIntegerSampleChannelProperty {
    TN_CLASS(TIntegerROCapableSampleChannelProperty, TIntegerSampleChannelProperty)
public:
    bool GetReadOnly() override { return FReadOnly || TIntegerSampleChannelProperty::GetReadOnly(); }
    void SetReadOnly(bool value);
    bool GetAutoReadOnly() const { return FAutoReadOnly; }
    void ApplyDefault() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // Computes the read-only state; the base only ends the automatic computation.
    virtual void UpdateReadOnly() { FAutoReadOnly = false; }

protected:
    // The inherited step binds the property to its type, so it has to remain part of this
    // override. Dropping it would leave the property without a type.
    void ChangedExpData() override;
    void ChangedPosition() override;
    bool FReadOnly = false;
    // Starts as true, so a new property counts as automatic until UpdateReadOnly of this class
    // ends that. The base version leaves FReadOnly unchanged; a derived class that wants to go on
    // computing overrides it and keeps this flag set.
    bool FAutoReadOnly = true;
};

// A double property of objects that are not samples.
class TDoubleProperty : public TExpDataProperty, public IDoubleProperty {
    TN_CLASS(TDoubleProperty, TExpDataProperty, IDoubleProperty)
    TN_FORWARD_IINTERFACE(TExpDataProperty)
public:
    double GetAsDouble() override { return FValue; }
    void SetAsDouble(double value) override;
    std::string GetAsString() override;
    void SetAsString(const std::string& text) override;
    bool IsValidString(const std::string& text, std::string& message) override;
    bool IsEquivalentString(const std::string& text) override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    virtual std::string GetCustomFormat() { return {}; }
    virtual TZdFormatType GetFormatType() { return static_cast<TZdFormatType>(0); }
    virtual std::string GetPropertyName();
    // Virtual like its namesake in TDoubleSampleProperty but unrelated to it: a range rule meant
    // for both kinds of double property has to be given in both hierarchies.
    virtual bool IsValidDouble(double value, std::string& message);

protected:
    double FValue = 0;
};

} // namespace BaseModel
