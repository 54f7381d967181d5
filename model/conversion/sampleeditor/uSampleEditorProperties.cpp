// The published properties of the older sample editor, its targets, siblings and modules: what the model's
// property access reaches by name (templates, summaries and scripts read and write them this way).
#include "model/conversion/sampleeditor/impSampleEditor.h"
#include "model/conversion/sampleeditor/uColorCompSampleEditor.h"
#include "model/conversion/sampleeditor/uGroupingSampleEditor.h"
#include "model/conversion/sampleeditor/uQuantSampleEditor.h"
#include "model/conversion/sampleeditor/uRelQuantSampleEditor.h"

#include <string>

using Rtl::Intf;

namespace SampleEditConversion {

// ---- Targets and siblings

const Rtl::TPropertyTable& TEMBaseSampleTarget::PublishedProperties() {
    using P = TEMBaseSampleTarget;
    // Built once, on the first call, and shared by all instances; the language guards this
    // initialization against concurrent first calls. Being local, the table is also ready for a
    // caller that runs during the static initialization of another file. The accessors hold no
    // state and take the object as an argument. Writes go through the normal setter, so its checks
    // also apply to access by name.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("Channel", [](P& o) { return o.GetChannel(); }, [](P& o, std::int32_t v) { o.SetChannel(v); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TEMSampleTarget::PublishedProperties() {
    using P = TEMSampleTarget;
    // Read-only covers the list reference itself: no other list can be put in its place, but the
    // object handed out can still be worked on through its own interface.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>().ReadOnly("Siblings", [](P& o) { return o.GetSiblings(); }).Build();
    return table;
}

const Rtl::TPropertyTable& TEMTargetSibling::PublishedProperties() {
    using P = TEMTargetSibling;
    // The value arrives as a counted interface and is passed on as a plain pointer; v keeps the
    // object alive for the length of the call, and an empty reference arrives as null.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("SharedSibling", [](P& o) { return o.GetSharedSibling(); },
                      [](P& o, const Intf<IEMBaseSampleTarget>& v) { o.SetSharedSibling(v.get()); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TEMTypedTargetSibling::PublishedProperties() {
    using P = TEMTypedTargetSibling;
    // The calls dispatch virtually, so a derived sibling applies its own rules: rtNegative written
    // to SampleTypeName of a relative-quantification sibling is translated to dtTarget before it
    // is looked up, and an ordinal beyond its enumeration leaves the type as it was.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("SampleTypeDesc", [](P& o) { return o.GetSampleTypeDesc(); },
                      [](P& o, const std::string& v) { o.SetSampleTypeDesc(v); })
            .Property("SampleTypeName", [](P& o) { return o.GetSampleTypeName(); },
                      [](P& o, const std::string& v) { o.SetSampleTypeName(v); })
            .Property("SampleTypeOrd", [](P& o) { return o.GetSampleTypeOrd(); },
                      [](P& o, std::uint8_t v) { o.SetSampleTypeOrd(v); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TEMTmPeakTargetSibling::PublishedProperties() {
    using P = TEMTmPeakTargetSibling;
    // Several siblings publish a SampleType, each with a value type of its own, so code that reads
    // it by name must know the object's class or use SampleTypeOrd of the typed base.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("SampleType", [](P& o) { return o.GetSampleType(); },
                      [](P& o, TTmPeakSampleType v) { o.SetSampleType(v); })
            .Build();
    return table;
}

// ---- The editors

const Rtl::TPropertyTable& TSampleEditor::PublishedProperties() {
    using P = TSampleEditor;
    // Callers depend on the exact texts here, which can differ from the accessor: ColorCompID is
    // written through SetColorCompId. Renaming an entry breaks access by name without a compile
    // error.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("ChemistryTag", [](P& o) { return o.GetChemistryTag(); },
                      [](P& o, const std::string& v) { o.SetChemistryTag(v); })
            .Property("ColorCompID", [](P& o) { return o.GetColorCompID(); },
                      [](P& o, const std::string& v) { o.SetColorCompId(v); })
            .Property("ContainerId", [](P& o) { return o.GetContainerId(); },
                      [](P& o, const std::string& v) { o.SetContainerId(v); })
            .Property("LotNo", [](P& o) { return o.GetLotNo(); }, [](P& o, const std::string& v) { o.SetLotNo(v); })
            .ReadOnly("SelectedChannels", [](P& o) { return o.GetSelectedChannels(); })
            .ReadOnly("SampleModules", [](P& o) { return o.GetSampleModules(); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TTNSampleEditor::PublishedProperties() {
    using P = TTNSampleEditor;
    // ValidCarouselId has no setter in the table, so a caller that copies properties by name has
    // to leave it out.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("KestrelBatchId", [](P& o) { return o.GetKestrelBatchId(); },
                      [](P& o, const std::string& v) { o.SetKestrelBatchId(v); })
            .ReadOnly("ValidCarouselId", [](P& o) { return o.GetValidCarouselId(); })
            .Build();
    return table;
}

// ---- Siblings and modules by analysis kind

const Rtl::TPropertyTable& TEMCyclingTargetSibling::PublishedProperties() {
    using P = TEMCyclingTargetSibling;
    // The two ends are separate entries, but a write to one can move the other to keep the range
    // ordered. A value read earlier for the other end may then be out of date.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("CPRangeHigh", [](P& o) { return o.GetCPRangeHigh(); },
                      [](P& o, std::int32_t v) { o.SetCPRangeHigh(v); })
            .Property("CPRangeLow", [](P& o) { return o.GetCPRangeLow(); },
                      [](P& o, std::int32_t v) { o.SetCPRangeLow(v); })
            .Property("AssaySensitivity", [](P& o) { return o.GetAssaySensitivity(); },
                      [](P& o, double v) { o.SetAssaySensitivity(v); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TBaseQuantTargetSibling::PublishedProperties() {
    using P = TBaseQuantTargetSibling;
    // Lists what this level adds; the CP range and the sensitivity are in the parent's table.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("Concentration", [](P& o) { return o.GetConcentration(); },
                      [](P& o, double v) { o.SetConcentration(v); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TQuantTargetSibling::PublishedProperties() {
    using P = TQuantTargetSibling;
    // The sample type decides which of the numeric values the sibling keeps, so the order in which
    // a caller writes these entries can matter.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("ConcRangeHigh", [](P& o) { return o.GetConcRangeHigh(); },
                      [](P& o, double v) { o.SetConcRangeHigh(v); })
            .Property("ConcRangeLow", [](P& o) { return o.GetConcRangeLow(); },
                      [](P& o, double v) { o.SetConcRangeLow(v); })
            .Property("SampleType", [](P& o) { return o.GetSampleType(); },
                      [](P& o, TQuantSampleTypeOld v) { o.SetSampleType(v); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TQuantSampleModule::PublishedProperties() {
    using P = TQuantSampleModule;
    // MaxUnitsLength stands next to Units so that a caller can measure a text first: one over 6
    // characters is ignored, and a write by name gives no sign of that.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("Units", [](P& o) { return o.GetUnits(); }, [](P& o, const std::string& v) { o.SetUnits(v); })
            .ReadOnly("MaxUnitsLength", [](P& o) { return o.GetMaxUnitsLength(); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TRelQuantSampleSibling::PublishedProperties() {
    using P = TRelQuantSampleSibling;
    // Reads the same field as SampleTypeOrd; writing the value it already has causes no change
    // report.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("SampleType", [](P& o) { return o.GetSampleType(); },
                      [](P& o, TRelQuantDataTypeOld v) { o.SetSampleType(v); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TGroupingTargetSibling::PublishedProperties() {
    using P = TGroupingTargetSibling;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("Genotype", [](P& o) { return o.GetGenotype(); },
                      [](P& o, const std::string& v) { o.SetGenotype(v); })
            .Property("SampleType", [](P& o) { return o.GetSampleType(); },
                      [](P& o, TGroupingSampleTypeOld v) { o.SetSampleType(v); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TCCCTargetSibling::PublishedProperties() {
    using P = TCCCTargetSibling;
    // Carried as a plain 16-bit number, not as an enumeration like the other SampleType entries,
    // so the caller must know what the number means.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("SampleType", [](P& o) { return o.GetSampleType(); },
                      [](P& o, std::uint16_t v) { o.SetSampleType(v); })
            .Build();
    return table;
}

} // namespace SampleEditConversion
