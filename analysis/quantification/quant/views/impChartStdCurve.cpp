// The standard-curve chart's user property and its registration with the chart registry.

#include "analysis/quantification/quant/views/impChartStdCurve.h"

#include "model/intDUDuvModelSvc.h"
#include "ui/charts/intZDChart.h"

namespace QuantViews {

using namespace BaseModel;
using BaseRuntime::IIntfPersistent;
using BaseRuntime::IQblStreamable;
using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;
using Rtl::Intf;

namespace {

// With the experiment model loaded, its service makes the object and ties it to the owner;
// otherwise the class makes it directly and the owner is not passed on. The result is null when
// the made object does not offer the interface asked for.
template <class I>
Intf<I> MakeSubProperty(Rtl::TClass cls, IEMRoot* owner) {
    Intf<IEMRoot> made;
    if (intDUDuvModelSvc::ExpModelIsLoaded())
        made = intDUDuvModelSvc::ExpModel()->CreateObject(cls, owner, "");
    else if (auto* root = dynamic_cast<TEMRoot*>(cls->Create()))
        made = Intf<IEMRoot>(root->AsEMRoot());
    return Rtl::Supports<I>(made);
}

// Both sides are brought to the common base interface before the addresses are compared. Two nulls
// count as the same.
template <class I>
bool SameIntf(const Intf<I>& own, I* value) {
    return static_cast<Rtl::IInterface*>(own.get()) == static_cast<Rtl::IInterface*>(value);
}

// Compares contents, not addresses. Two missing settings are equal, one missing and one present
// are not; the test comes first so that neither is used while null.
template <class I>
bool EqualSettings(const Intf<I>& a, const Intf<I>& b) {
    if (!a || !b) return !a && !b;
    return Rtl::As<IIntfPersistent>(a)->Equals(Rtl::As<IIntfPersistent>(b).get());
}

} // namespace

// Both sub-properties are made before the base's own step, so whatever that step calls in this
// class finds them in place.
void TChartStdCurveProperty::Constructed() {
    FLineSettings = MakeSubProperty<IChartLineProperty>(&BaseViews::TChartLineProperty::StaticClass(), AsEMRoot());
    FSampleSettings = MakeSubProperty<IChartPointProperty>(&BaseViews::TChartPointProperty::StaticClass(), AsEMRoot());
    TChartBaseProperty::Constructed();
}

void TChartStdCurveProperty::BeforeDestruction() {
    FLineSettings = nullptr;
    FSampleSettings = nullptr;
    TChartBaseProperty::BeforeDestruction();
}

void TChartStdCurveProperty::OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                               TModificationType type) {
    // Setting the defaults changes the sub-properties several times over. While the flag is up
    // those notices stop here, so subscribers do not see the half-set state.
    if (!FApplyingDefaults) TChartBaseProperty::OnModifiedHandler(sender, target, propertyName, type);
}

void TChartStdCurveProperty::DoApplyDefaults(bool notify) {
    // The former value is kept, not just reset to false: a nested call puts back true, and only
    // the outermost one lets the notices through again.
    const bool outer = FApplyingDefaults;
    FApplyingDefaults = true;
    if (FLineSettings) {
        // The sub-property's own defaults come first; in the other order they could overwrite the
        // chart's colour. The points below follow the same order.
        FLineSettings->ApplyDefaults(notify);
        FLineSettings->SetColor(DefaultLineColor);
    }
    if (FSampleSettings) {
        FSampleSettings->ApplyDefaults(notify);
        FSampleSettings->SetColor(DefaultSampleColor);
        FSampleSettings->SetPointStyle(psCircle);
    }
    FApplyingDefaults = outer;
    // The notification, when asked for, is the application property's own once the defaults are set.
}

void TChartStdCurveProperty::SetLineSettings(IChartLineProperty* value) {
    // Setting the object already held is no change and sends no notice. Another object is taken as
    // it is, not copied, unlike in Assign.
    if (SameIntf(FLineSettings, value)) return;
    FLineSettings = Intf<IChartLineProperty>(value);
    Modified(AsEMRoot(), "LineSettings", mtUpdate);
}

void TChartStdCurveProperty::SetSampleSettings(IChartPointProperty* value) {
    if (SameIntf(FSampleSettings, value)) return;
    FSampleSettings = Intf<IChartPointProperty>(value);
    Modified(AsEMRoot(), "SampleSettings", mtUpdate);
}

// Copies the source's contents into the sub-properties this object already has, so the two never
// share one afterwards. A source of another class gives only what the base can take from it, and
// the notice at the end is not sent.
void TChartStdCurveProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    auto* src = dynamic_cast<TChartStdCurveProperty*>(source);
    if (!src) return;
    Rtl::As<IIntfPersistent>(FLineSettings)->AssignIntf(Rtl::As<IIntfPersistent>(src->FLineSettings).get());
    Rtl::As<IIntfPersistent>(FSampleSettings)->AssignIntf(Rtl::As<IIntfPersistent>(src->FSampleSettings).get());
    Modified(AsEMRoot(), "", mtUpdate);
}

// The base's comparison comes first; after it, an object that is not of this class is unequal,
// whatever its base part holds.
bool TChartStdCurveProperty::Equals(IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = other ? dynamic_cast<TChartStdCurveProperty*>(other->GetAsObject()) : nullptr;
    return o && EqualSettings(FLineSettings, o->FLineSettings) && EqualSettings(FSampleSettings, o->FSampleSettings);
}

void TChartStdCurveProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::As<IQblStreamable>(FLineSettings).get(), owner, "LineSettings");
    writer->WriteObject(Rtl::As<IQblStreamable>(FSampleSettings).get(), owner, "SampleSettings");
}

// Reads into the existing sub-properties, under the names and in the order that SaveToStream
// writes them. A change to either method must be matched in the other, or stored settings no
// longer load.
void TChartStdCurveProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    reader->ReadObject(Rtl::As<IQblStreamable>(FLineSettings).get(), owner, "LineSettings");
    reader->ReadObject(Rtl::As<IQblStreamable>(FSampleSettings).get(), owner, "SampleSettings");
    // Both parts of the chart show again, whatever visibility was stored.
    FLineSettings->SetVisible(true);
    FSampleSettings->SetVisible(true);
}

namespace {

// Ties the registry entry to the lifetime of a static object: entered when this code loads, taken
// out when it unloads, so the registry is not left pointing to a class that is gone.
struct TStdCurveChartRegistration {
    TStdCurveChartRegistration() {
        BaseViews::ChartRegistry()->RegisterChartProperty(StdCurveChartName, &TChartStdCurveProperty::StaticClass(),
                                                          IChartStdCurveProperty::IID);
    }
    ~TStdCurveChartRegistration() { BaseViews::ChartRegistry()->UnregisterChartProperty(StdCurveChartName); }
};
const Rtl::TClassRegistrar StdCurvePropertyClassRegistration(TChartStdCurveProperty::StaticClass());
// Stands after the class registrar, so the class is known before the chart registry is given it.
const TStdCurveChartRegistration StdCurveChartRegistration;

} // namespace

} // namespace QuantViews
