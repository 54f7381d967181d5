/*
 * Fills the properties of a sample table from the samples of an older sample editor. The editor is
 * read from a stream, given the experiment's data and the table's detection format, and then
 * walked sample by sample, with each target written to the channel of the same position. Lookups
 * that find nothing yield nil and the value is passed over, in many cases with a silent warning,
 * so one gap does not end the conversion. The data source must reach the editor first, because the
 * run settings are copied at the end to the run found through it.
 */
#include "model/conversion/sampleeditor/impSampleEditorConverter.h"

#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/conversion/sampleeditor/uQuantSampleEditor.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "instrument/impZDRun.h"
#include "model/intChannel.h"
#include "model/intPropertyTypes.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/impZDSampleProperty.h"
#include "platform/core/Format.h"

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace SampleEditConversion {

namespace {

// Reported at most once per conversion, however many samples have fewer targets than channels.
const char* const FewerChannels = "While converting experiment to new format, the old experiment had fewer channels "
                                  "than then new one. Not all channels will be initialized.";
const char* const MoreChannels = "While converting experiment to, new format, the old experiment had more channels "
                                 "than then new one. All channels will have their default values.";

// Joined rather than formatted: an experiment whose table lacks a type reports it for every sample and channel.
void Missing(const std::string& name) {
    impSampleEditor::ReportSilentError(0, NelkoES_Warning,
                                       "Expected property of type \"" + name + "\" but it was not found.");
}

// The property when it exists and offers the interface; otherwise the warning and nil.
template <class I>
Intf<I> Checked(const Intf<IProperty>& property, const std::string& name) {
    // A missing property and one without the wanted interface end the same way, so callers need a
    // single test before they write.
    Intf<I> result = property ? Rtl::Supports<I>(property) : nullptr;
    if (!result) Missing(name);
    return result;
}

// Nil stands for both a missing list and a missing type; Checked turns either into the warning.
Intf<IProperty> SampleProperty(ISampleInfo* info, const std::string& name) {
    Intf<IPropertyList> list = info->GetSampleProperties();
    return list ? list->PropertyByTypeName(name) : nullptr;
}

Intf<IProperty> ChannelProperty(ISampleInfo* info, std::int32_t channel, const std::string& name) {
    Intf<IPropertyList> list = info->GetChannelProperties(channel);
    return list ? list->PropertyByTypeName(name) : nullptr;
}

// Gives an empty string for nil or for an object without a name, so a nameless target still writes
// its channel's "Target Name", as empty text.
std::string NameOf(const Intf<IEMRoot>& object) {
    Intf<IEMNamedObject> named = object ? Rtl::Supports<IEMNamedObject>(object) : nullptr;
    return named ? named->GetName() : std::string();
}

// Nil when the object is no sample target, which lets callers chain the lookup and test once at
// the end.
Intf<IEMTargetSiblingList> SiblingsOf(const Intf<IEMRoot>& target) {
    Intf<IEMSampleTarget> t = target ? Rtl::Supports<IEMSampleTarget>(target) : nullptr;
    return t ? t->GetSiblings() : nullptr;
}

// Relies on ConvertSamples having ruled out more targets than channels, so each t below n is a
// valid channel. The target list may be nil when n is 0, since it is then not touched.
void ConvertGeneral(ISampleInfo* info, IEMSample* sample, IEMList* targets, std::int32_t n) {
    const std::string name = Rtl::As<IEMSamplePosition>(Intf<IEMSample>(sample))->GetName();
    // An empty old name is not written, so the name the new sample already has survives. Notes, by
    // contrast, are written even when empty.
    if (!name.empty())
        if (Intf<IProperty> p = Checked<IProperty>(SampleProperty(info, "Sample Name"), "Sample Name"))
            p->SetAsString(name);
    if (Intf<IProperty> p = Checked<IProperty>(SampleProperty(info, "Notes"), "Notes")) p->SetAsString(sample->GetNotes());
    // The replicate reference is stored one lower than in the old sample: 3 becomes 2, and 0
    // becomes -1.
    if (Intf<IGeneralReplicateProperty> p =
            Checked<IGeneralReplicateProperty>(SampleProperty(info, "Replicate of"), "Replicate of"))
        p->SetReplOf(sample->GetReplicateOf() - 1);
    // The position in the target list decides the channel; the target's own channel number is not
    // consulted.
    for (std::int32_t t = 0; t < n; ++t)
        if (Intf<IProperty> p = Checked<IProperty>(ChannelProperty(info, t, "Target Name"), "Target Name"))
            p->SetAsString(NameOf(targets->GetItems(t)));
    if (Intf<ISampleProperty> p = Checked<ISampleProperty>(SampleProperty(info, "Color"), "Color")) {
        // A negative position counts as 0, because a negative remainder would index before the
        // colour table. The remainder then repeats the colours every 12 samples: position 14 takes
        // entry 2.
        const std::int32_t position = std::max(p->GetPosition(), 0);
        Rtl::As<IProperty>(p)->SetAsString(impSampleProperties::ColorToString(std::int32_t(DefaultColors[position % 12])));
    }
}

// Whether the schema can make a sample or channel property of that type; one that it cannot make is only ever
// found among the properties a sample has already. Asked once per conversion instead of once per sample and channel.
bool SchemaCanMake(const std::string& typeName) {
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    if (!schema) return true; // the sample's own look-up decides
    Intf<IPropertyTypeList> channelTypes = schema->GetSampleChannelProperties();
    Intf<IPropertyTypeList> sampleTypes = schema->GetSampleProperties();
    // Being known to either list is enough, since the same answer serves channel and sample
    // lookups.
    return (channelTypes && channelTypes->FindByName(typeName)) || (sampleTypes && sampleTypes->FindByName(typeName));
}

// The sample's property of that type for the channel, made when the schema can make it; otherwise the first one of
// that type already in the channel's list or else in the sample's list, as the sample's own look-up finds it then.
Intf<IProperty> TypedProperty(ISampleInfo* info, const std::string& typeName, std::int32_t channel, bool canMake) {
    if (canMake) return info->PropertyByType(typeName, channel);
    // A negative channel skips the channel list and goes straight to the sample's own properties.
    if (Intf<IPropertyList> list = channel >= 0 ? info->GetChannelProperties(channel) : nullptr)
        if (Intf<IProperty> found = list->GetValues(typeName)) return found;
    Intf<IPropertyList> list = info->GetSampleProperties();
    return list ? list->GetValues(typeName) : nullptr;
}

// The member initialisers query the schema as the object is built, so it is created once before
// the sample loop and passed down by reference.
struct TMadeTypes {
    bool CpLow = SchemaCanMake("Cp Low");
    bool CpHigh = SchemaCanMake("Cp High");
};

// One sibling supplies everything here: it is asked through separate interfaces for its sample
// type, its concentration and its Cp range. A target without an absolute quantification sibling is
// skipped without a warning, and its channel keeps what it had.
void ConvertQuantification(ISampleInfo* info, IEMList* targets, std::int32_t n, const TMadeTypes& made) {
    for (std::int32_t t = 0; t < n; ++t) {
        Intf<IEMTargetSiblingList> siblings = SiblingsOf(targets->GetItems(t));
        Intf<IEMTargetSibling> sibling = siblings ? siblings->SiblingByType("AbsQuantTargetSibling") : nullptr;
        Intf<IQuantTargetSibling> quant = sibling ? Rtl::Supports<IQuantTargetSibling>(sibling) : nullptr;
        if (!quant) continue;
        // Only the low seven bits of the old type are kept as the ordinal, so 0x82 is stored as 2.
        if (Intf<IEnumSampleProperty> p = Checked<IEnumSampleProperty>(
                ChannelProperty(info, t, "Quantification Sample Type"), "Quantification Sample Type"))
            p->SetAsOrdinal(quant->GetSampleType() & 0x7F);
        if (Intf<IDoubleSampleProperty> p =
                Checked<IDoubleSampleProperty>(ChannelProperty(info, t, "Concentration"), "Concentration"))
            p->SetAsDouble(Rtl::As<IBaseQuantTargetSibling>(quant)->GetConcentration());
        Intf<IEMCyclingTargetSibling> cycling = Rtl::As<IEMCyclingTargetSibling>(quant);
        if (Intf<IProperty> p = Checked<IProperty>(TypedProperty(info, "Cp Low", t, made.CpLow), "Cp Low"))
            p->SetAsString(std::to_string(cycling->GetCPRangeLow()));
        if (Intf<IProperty> p = Checked<IProperty>(TypedProperty(info, "Cp High", t, made.CpHigh), "Cp High"))
            p->SetAsString(std::to_string(cycling->GetCPRangeHigh()));
    }
}

// Translates the old dominant channel, a 1-based position among the active channels, into a
// 1-based position in the channel list's filter order. In both numberings 0 means that no channel
// is named.
void ConvertDominantChannel(IAnlsAndSampleInfo* all, ISampleInfo* info, IEMList* targets, std::int32_t n,
                            std::int32_t sampleIndex) {
    Intf<IDetectionFormat> format = all->GetDetectionFormat();
    if (!format) return;
    Intf<IChannelList> channels = Rtl::Supports<IChannelList>(format);
    // Must come before the first target is fetched, because the list may be empty or nil here.
    if (n == 0) {
        impSampleEditor::ReportSilentError(
            0, NelkoES_Warning,
            Core::Format("Sample %d of the old experiment has no targets; its dominant channel keeps its default.",
                         {sampleIndex}));
        return;
    }
    // The dominant channel belongs to the sample as a whole, so only the first target is asked for
    // it.
    Intf<IEMTargetSiblingList> siblings = SiblingsOf(targets->GetItems(0));
    Intf<IEMTargetSibling> sibling = siblings ? siblings->SiblingByType("CCCTargetSibling") : nullptr;
    Intf<IEMCCCTargetSibling> cc = sibling ? Rtl::Supports<IEMCCCTargetSibling>(sibling) : nullptr;
    if (!cc) return;
    Intf<IProperty> property = info->PropertyByType("Dominant Channel", -1);
    if (!property) return;
    Intf<ICCDominantChannelProperty> dominant = Rtl::As<ICCDominantChannelProperty>(property);
    // This sibling's sample type holds the channel number, not a kind of sample.
    const std::uint16_t old = cc->GetSampleType();
    std::uint16_t value = 0;
    if (old != 0) {
        // Without a channel list the active count is 0, so any non-zero old value returns below
        // and the list is not dereferenced.
        const std::int32_t active = channels ? channels->GetActiveCount() : 0;
        if (old > active) {
            impSampleEditor::ReportSilentError(
                0, NelkoES_Warning,
                Core::Format("The old dominant channel %d of sample %d is not one of the %d active channels; the "
                             "sample keeps its default.",
                             {std::int32_t(old), sampleIndex, active}));
            return;
        }
        Intf<IChannel> channel = channels->GetActiveItems(old - 1);
        // The wavelength description links the two numberings. If old is 2, the second active
        // channel is looked up; when its filter index is 4, the stored value is 5. A filter that
        // is not found gives -1 and so 0.
        const std::int32_t index = channel ? channels->IndexOfFilter(channel->GetWaveLengthsDescription()) : -1;
        value = static_cast<std::uint16_t>(index + 1);
    }
    dominant->SetDominantChannel(value);
}

// Module j and sibling j of each target belong together, so the analysis class of the module
// decides which pair of properties the sibling's type and genotype go to. Modules of other
// analysis classes are passed over.
void ConvertGrouping(ISampleInfo* info, IEMList* modules, IEMList* targets, std::int32_t n) {
    for (std::int32_t j = 0; modules && j < modules->GetCount(); ++j) {
        Intf<IEMSampleModule> module = Rtl::Supports<IEMSampleModule>(modules->GetItems(j));
        Intf<IAnalysisType> type = module ? module->GetAnalysisType() : nullptr;
        Intf<IObjectClass> cls = type ? type->GetAnalysisClass() : nullptr;
        if (!cls) continue;
        const std::string analysis = cls->GetName();
        std::string typeName, genotypeName;
        if (analysis == "Qual_Mut_Detection") {
            typeName = "Melt Geno Sample Type";
            genotypeName = "Melt Geno Genotype";
        } else if (analysis == "Scanning") {
            typeName = "Scanning Sample Type";
            genotypeName = "Scanning Genotype";
        } else {
            continue;
        }
        for (std::int32_t t = 0; t < n; ++t) {
            Intf<IEMTargetSiblingList> siblings = SiblingsOf(targets->GetItems(t));
            Intf<IEMList> list = siblings ? Rtl::Supports<IEMList>(siblings) : nullptr;
            // A target may have fewer siblings than there are modules; the check keeps the shared
            // index within its list.
            if (!list || j >= list->GetCount()) continue;
            Intf<IGroupingTargetSibling> grouping = Rtl::Supports<IGroupingTargetSibling>(list->GetItems(j));
            if (!grouping) continue;
            // Looked up without Checked, so a channel that lacks the property is skipped silently.
            if (Intf<IProperty> p = ChannelProperty(info, t, typeName))
                Rtl::As<IEnumSampleProperty>(p)->SetAsOrdinal(grouping->GetSampleType());
            // An empty genotype is not written and leaves the present value alone.
            if (!grouping->GetGenotype().empty())
                if (Intf<IProperty> p = ChannelProperty(info, t, genotypeName)) p->SetAsString(grouping->GetGenotype());
        }
    }
}

// Units exist once per table, not per sample, so the first quantification module supplies them and
// later ones are ignored, even if the property was not found.
void ConvertUnits(IAnlsAndSampleInfo* info, IEMList* modules) {
    for (std::int32_t j = 0; modules && j < modules->GetCount(); ++j) {
        Intf<IQuantSampleModule> quant = Rtl::Supports<IQuantSampleModule>(modules->GetItems(j));
        if (!quant) continue;
        Intf<IPropertyList> properties = info->GetAnalysisProperties();
        if (Intf<IProperty> units = properties ? properties->PropertyByTypeName("Units") : nullptr)
            units->SetAsString(quant->GetUnits());
        return;
    }
}

// The setters are called on the concrete run class, so the object behind the interface is cast to
// it. Without experiment data, or with another kind of run, nothing is copied.
void CopyRunSettings(ISampleEditor* editor) {
    Intf<IExperimentDataSource> data = editor->GetExpData();
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IEMRoot> root = run ? Rtl::Supports<IEMRoot>(run) : nullptr;
    auto* r = root ? dynamic_cast<DeviceModel::impZDRun::TEMRun*>(root->GetObject()) : nullptr;
    if (!r) return;
    r->SetLotNo(editor->GetLotNo());
    r->SetUserColorCompID(editor->GetColorCompID());
    r->SetTestID(editor->GetChemistryTag());
}

} // namespace

TSampleEditorConverter::TSampleEditorConverter() { FVersionDescription = "Sample Editor Conversion Service"; }

void TSampleEditorConverter::DoStartup() {
    TService::DoStartup();
    // The editor's class names have to be in the schema before a stream that contains such an
    // editor is read.
    impSampleEditor::EnsureSampleEditorClasses();
}

// Entry point for stored experiments. An Rtl exception from reading or converting is reported and
// goes no further, and nothing here rolls back samples converted before it; exceptions of other
// kinds reach the caller.
void TSampleEditorConverter::ConvertFromSream(IAnlsAndSampleInfo* info, IQblStreamReader* reader, Rtl::TObject* owner,
                                              std::uint16_t) {
    try {
        Intf<IQblStreamable> samples = reader->ReadObject(owner, "Samples", nullptr);
        // A stream without samples leaves the table untouched.
        if (!samples) return;
        Intf<ISampleEditor> editor = Rtl::As<ISampleEditor>(samples);
        // Only the older editor takes the experiment's data; a plain sample list is no such editor.
        Intf<IExpDataAware> aware = Rtl::As<IExpDataAware>(samples);
        // The editor later leads CopyRunSettings to the run through this data source, so it is set
        // before the conversion starts.
        if (Intf<IExperimentDataSource> data = owner ? owner->GetInterface<IExperimentDataSource>() : nullptr)
            aware->SetExpData(data.get());
        editor->InitDetectionFormat(info->GetDetectionFormat().get());
        ConvertFromSamples(info, editor.get());
    } catch (const Rtl::Exception&) {
        ReportSilentException(0, NelkoES_Unknown, std::current_exception());
    }
}

// Can also be called with an editor that is already in memory; run settings are then copied only
// if that editor has its experiment data.
void TSampleEditorConverter::ConvertFromSamples(IAnlsAndSampleInfo* info, ISampleEditor* editor) {
    Intf<IEMList> samples = Rtl::As<IEMList>(Intf<ISampleEditor>(editor));
    // The table needs one entry per old sample before ConvertSamples asks for them by index.
    info->SetSampleInfoCount(samples->GetCount());
    Intf<IEMList> modules = editor->GetSampleModules();
    ConvertUnits(info, modules.get());
    info->SetSampleInfoCount(samples->GetCount());
    // The table's listeners hear one refresh when all samples are converted instead of a notice per property
    // (each of which would walk the table and its subsets again); the count is set above, outside the update,
    // because subsets rebuild their members on that notice by name.
    Intf<IEMRoot> table = Rtl::Supports<IEMRoot>(Intf<IAnlsAndSampleInfo>(info));
    if (table) table->BeginUpdate();
    try {
        ConvertSamples(info, samples.get(), modules.get());
    } catch (...) {
        // Each BeginUpdate needs its EndUpdate, so the update is closed here for any exception
        // before it is passed on. The run settings are not copied in that case.
        if (table) table->EndUpdate();
        throw;
    }
    if (table) table->EndUpdate();
    // Touches the run, not the table, and so can stay outside the update.
    CopyRunSettings(editor);
}

// Compares the targets of each old sample with the channels of its new entry and converts what
// fits. Samples are matched by index, and an index without a sample on either side is skipped.
void TSampleEditorConverter::ConvertSamples(IAnlsAndSampleInfo* info, IEMList* samples, IEMList* modules) {
    bool fewerReported = false;
    const TMadeTypes made;
    for (std::int32_t i = 0; i < samples->GetCount(); ++i) {
        Intf<IEMSample> sample = Rtl::Supports<IEMSample>(samples->GetItems(i));
        Intf<ISampleInfo> sampleInfo = info->GetSampleInfo(i);
        if (!sample || !sampleInfo) continue;
        Intf<IEMList> targets = sample->GetSampleTargets();
        const std::int32_t n = targets ? targets->GetCount() : 0;
        const std::int32_t c = sampleInfo->GetChannelPropertiesCount();
        // With 4 targets and 6 channels, the first 4 channels are filled and the last 2 keep their
        // values. A sample with no targets counts as well.
        if (n < c && !fewerReported) {
            impSampleEditor::ReportSilentError(7250, NelkoES_Info, FewerChannels);
            fewerReported = true;
        }
        // With 6 targets and 4 channels there is no place for the last two, so the loop ends: this
        // sample and those after it are not converted, while earlier ones keep what they received.
        if (n > c) {
            impSampleEditor::ReportSilentError(7251, NelkoES_Info, MoreChannels);
            break;
        }
        ConvertGeneral(sampleInfo.get(), sample.get(), targets.get(), n);
        if (n > 0) ConvertQuantification(sampleInfo.get(), targets.get(), n, made);
        // Called even without targets, since it reports that case itself.
        ConvertDominantChannel(info, sampleInfo.get(), targets.get(), n, i);
        if (n > 0) ConvertGrouping(sampleInfo.get(), modules, targets.get(), n);
    }
}

namespace {
// Constructed during static initialisation, so the class is registered before any converter object
// has to be created by name.
const Rtl::TClassRegistrar RegisterConverter(TSampleEditorConverter::StaticClass());
// Adds a second name under which the same class can be found.
const Rtl::TClassAliasRegistrar RegisterConverterAlias(TSampleEditorConverter::StaticClass(), "SampleEditorConverter");
} // namespace

} // namespace SampleEditConversion
