/*
 * Moves standard data between live analyses, stored copies and streams. TStandard::Assign finds a
 * list of candidates, FillFrom picks the usable ones, and each pick is handed to the Assign of a
 * sample that the concrete standard creates. TExternalStdHelper fills one flat record from another
 * record, a channel analysis or another describing object, and compares far less than it stores.
 * Loading uses the same keys as saving, so both sides of a class have to change together.
 * Constructed must have run before a standard is used, because the sample list made there is used
 * without a check.
 */
#include "analysis/framework/impStandard.h"

#include "foundation/util/time/tcTime.h"
#include "model/intDUDuvModelSvc.h"
#include "model/impDUDuvModel.h"
#include "model/intRun.h"
#include "model/intRunFacts.h"
#include "platform/rtl/Exceptions.h"

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
// Null in gives null out, so an unset channel can be passed on to WriteObject without a test at
// the call.
Intf<IQblStreamable> StreamableOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IQblStreamable>(x) : nullptr; }

// The name of a sample source: a named object's name, else the name an analysis sample or position reports.
std::string NameOf(Rtl::IInterface* x) {
    // The first interface that answers decides, even when its name is empty. Null and objects with
    // none of the three interfaces give an empty name.
    if (!x) return {};
    if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(x)) return named->GetName();
    if (Intf<IAnalysisSample> sample = Rtl::Supports<IAnalysisSample>(x)) return sample->GetName();
    if (Intf<IEMSamplePosition> position = Rtl::Supports<IEMSamplePosition>(x)) return position->GetName();
    return {};
}

// A missing channel gives the same empty text as a channel with an empty description, so callers
// that care about the difference must test for presence first.
std::string WaveLengthsOf(const Intf<IChannel>& channel) {
    return channel ? channel->GetWaveLengthsDescription() : std::string();
}
} // namespace

// ---- TStandardSample

void TStandardSample::Assign(Rtl::TPersistent* source) {
    // A sample source is recognised by interface, not by class, and is tried first. Its name comes
    // through NameOf, while position number and text are copied as reported, neither being derived
    // from the other.
    if (Intf<IStdSampleSource> item = source ? source->GetInterface<IStdSampleSource>() : nullptr) {
        FName = NameOf(item.get());
        FPosAsStr = item->GetPosAsStr();
        FPosition = item->GetPosition();
        return;
    }
    if (auto* other = dynamic_cast<TStandardSample*>(source)) {
        FName = other->FName;
        FPosAsStr = other->FPosAsStr;
        FPosition = other->FPosition;
        return;
    }
    // Any other source, null included, is left to the inherited Assign, and the two position
    // fields are not touched here.
    TEMNamedObject::Assign(source);
}

// Name, position number and position text must all match exactly: two samples named alike at
// position 3 still differ if one text is "A3" and the other "3". Null, or an object lacking either
// interface, is not equivalent.
bool TStandardSample::EquivalentTo(IIntfPersistent* other) {
    Intf<IStandardSample> sample = other ? Rtl::Supports<IStandardSample>(other) : nullptr;
    Intf<IEMNamedObject> named = sample ? Rtl::Supports<IEMNamedObject>(sample) : nullptr;
    return sample && named && named->GetName() == FName && sample->GetPosition() == FPosition &&
           sample->GetPosAsStr() == FPosAsStr;
}

void TStandardSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    // The current values are passed as defaults for the two reads.
    FPosAsStr = reader->ReadString("PosAsStr", FPosAsStr);
    FPosition = reader->ReadInteger("Position", FPosition);
}

void TStandardSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    writer->WriteString(FPosAsStr, "PosAsStr");
    writer->WriteInteger(FPosition, "Position");
}

// ---- TStandard

void TStandard::Constructed() {
    TEMPersistent::Constructed();
    // The list is created through the experiment model with this standard as its owner, not with a
    // plain new.
    Intf<IEMRoot> list = intDUDuvModelSvc::ExpModel()->CreateObject(&TEMList::StaticClass(), AsEMRoot(), "");
    FSamples = Rtl::As<IEMList>(list);
    // Hooks the list up as a child, so that its modifications are tied to this standard. It has to
    // follow the creation of the list.
    SetupChildModification(list.get());
}

// The index goes to the list unchecked. An empty slot or an item that is not a standard sample
// gives null, so callers must test the result.
Intf<IStandardSample> TStandard::GetSample(std::int32_t index) {
    Intf<IEMRoot> item = FSamples->GetItems(index);
    return item ? Rtl::Supports<IStandardSample>(item) : nullptr;
}

std::int32_t TStandard::GetSampleCount() { return FSamples->GetCount(); }

Intf<IEMRoot> TStandard::CreateStandardSample(const std::string&) {
    // The base class has no sample class of its own. Copying or filling with at least one sample
    // therefore raises here unless a descendant overrides the method; copying an empty standard
    // never gets this far.
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override CreateStandardSample");
}

void TStandard::FillFrom(IEMList* candidates) {
    // The old samples go first and without notification, so the result replaces the list instead
    // of adding to it.
    FSamples->Clear(false, true);
    for (std::int32_t i = 0; i < candidates->GetCount(); ++i) {
        Intf<IEMRoot> item = candidates->GetItems(i);
        Intf<IStdSampleSource> source = item ? Rtl::Supports<IStdSampleSource>(item) : nullptr;
        // An item must be a sample source, be included and be marked as a standard. Of four
        // sources where the second is excluded and the third is no standard, the first and fourth
        // are taken, in that order.
        if (!source || !source->GetIsIncluded() || !source->GetIsStandard()) continue;
        Intf<IEMRoot> sample = CreateStandardSample(NameOf(item.get()));
        // Assign works on persistent objects, not interfaces, hence the step from both interfaces
        // back to their objects.
        dynamic_cast<Rtl::TPersistent*>(sample->GetObject())->Assign(dynamic_cast<Rtl::TPersistent*>(item->GetObject()));
        FSamples->Add(sample.get(), false);
    }
}

void TStandard::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    // Copying from another standard creates new samples through this object's own
    // CreateStandardSample, so the copies have the class that this standard uses, whatever the
    // source holds.
    if (auto* other = dynamic_cast<TStandard*>(source)) {
        FSamples->Clear(false, true);
        for (std::int32_t i = 0; i < other->FSamples->GetCount(); ++i) {
            Intf<IEMRoot> item = other->FSamples->GetItems(i);
            Intf<IEMNamedObject> named = item ? Rtl::Supports<IEMNamedObject>(item) : nullptr;
            Intf<IEMRoot> sample = CreateStandardSample(named ? named->GetName() : std::string());
            dynamic_cast<Rtl::TPersistent*>(sample->GetObject())->Assign(dynamic_cast<Rtl::TPersistent*>(item->GetObject()));
            FSamples->Add(sample.get(), false);
        }
        return;
    }
    // A source that is itself a list is used directly; otherwise a channel analysis supplies its
    // sample list.
    Intf<IEMList> candidates = source ? source->GetInterface<IEMList>() : nullptr;
    if (!candidates)
        if (Intf<IChannelAnalysis> analysis = source ? source->GetInterface<IChannelAnalysis>() : nullptr)
            if (Intf<IAnalysisSampleList> samples = analysis->GetSampleList())
                candidates = Rtl::Supports<IEMList>(samples);
    // With no candidates the method ends before FillFrom, so the existing samples stay.
    if (!candidates || candidates->GetCount() == 0) return;
    Intf<IEMRoot> first = candidates->GetItems(0);
    // Only the first item is checked to tell whether this is a list of sample sources. Once it
    // passes, FillFrom clears the list, so a list in which nothing qualifies leaves the standard
    // empty.
    if (!first || !Rtl::Supports<IStdSampleSource>(first)) return;
    FillFrom(candidates.get());
}

bool TStandard::EquivalentTo(IIntfPersistent* other) {
    Intf<IStandard> standard = other ? Rtl::Supports<IStandard>(other) : nullptr;
    // Anything that is not a standard is judged by the inherited comparison; two standards are
    // compared by their sample lists alone.
    if (!standard) return TEMPersistent::EquivalentTo(other);
    Intf<IEMList> theirs = standard->GetSampleList();
    Intf<IIntfPersistent> mine = Rtl::Supports<IIntfPersistent>(FSamples);
    Intf<IIntfPersistent> their = theirs ? Rtl::Supports<IIntfPersistent>(theirs) : nullptr;
    return mine && their && mine->EquivalentTo(their.get());
}

void TStandard::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    // A shallow clear keeps the samples; only a deep one empties the list. The list object itself
    // stays in both cases.
    if (deep) FSamples->Clear(notify, deep);
}

void TStandard::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // Reads into the existing list instead of replacing it, which keeps the hookup made in
    // Constructed.
    reader->ReadObject(StreamableOf(FSamples.get()).get(), this, "Standard Samples");
}

void TStandard::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteObject(StreamableOf(FSamples.get()).get(), this, "Standard Samples");
}

// ---- TExternalStdHelper

void TExternalStdHelper::CopyFrom(IExternalStandardSource* source) {
    // All twelve facts are overwritten, empty ones too. The two channels are shared with the
    // source, not cloned.
    FAnalysisNotes = source->GetAnalysisNotes();
    FCCID = source->GetCCID();
    FCCName = source->GetCCName();
    FCCUsed = source->GetCCUsed();
    FChemistryTag = source->GetChemistryTag();
    FDenominator = source->GetDenominator();
    FInstrumentID = source->GetInstrumentID();
    FLotNo = source->GetLotNo();
    FNumerator = source->GetNumerator();
    FSourceExpName = source->GetSourceExpName();
    FSourceExpRunTime = source->GetSourceExpRunTime();
    FTechnician = source->GetTechnician();
}

void TExternalStdHelper::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    // The order of the tests matters: another helper first, then a channel analysis, and last any
    // object that offers the source interface. A source matching none of them changes nothing
    // beyond the inherited Assign.
    if (auto* other = dynamic_cast<TExternalStdHelper*>(source)) {
        CopyFrom(other);
        return;
    }
    if (Intf<IChannelAnalysis> analysis = source ? source->GetInterface<IChannelAnalysis>() : nullptr) {
        Intf<ICoreAnalysis> core = Rtl::Supports<ICoreAnalysis>(analysis);
        FAnalysisNotes = core ? core->GetNotes() : std::string();
        Intf<IColorCompensation> cc = analysis->GetCC();
        // The flag is simply whether the analysis has a colour compensation; without one, id and
        // name are emptied as well.
        FCCUsed = static_cast<bool>(cc);
        FCCID = cc ? cc->GetId() : std::string();
        FCCName = cc ? cc->GetSourceName() : std::string();
        Intf<IChannelRatio> ratio = analysis->GetChannelRatio();
        // An analysis without a channel ratio clears both channels.
        FDenominator = ratio ? ratio->GetDenominator() : nullptr;
        FNumerator = ratio ? ratio->GetNumerator() : nullptr;
        Intf<IExperimentDataSource> data = analysis->GetExpData();
        // The experiment data is mandatory for an analysis source, since the experiment name and
        // run facts below are read from it.
        if (!data)
            throw EBaseAnalysis(NelkoFmt, "Cannot pass an analysis with no EditInfo to %s.Assign",
                                {std::string(ClassName())}, 7016, NelkoES_Warning);
        Intf<IEMNamedObject> experiment = Rtl::Supports<IEMNamedObject>(data);
        FSourceExpName = experiment ? experiment->GetName() : std::string();
        // When the experiment has no run, the chemistry tag, lot number, instrument, run time and
        // technician keep the values they had.
        if (Intf<IBaseRun> run = data->GetRun()) {
            // The chemistry tag is the run's test; runs that tell nothing of it leave both empty.
            Intf<IRunFacts> facts = Rtl::Supports<IRunFacts>(run);
            FChemistryTag = facts ? facts->GetTestID() : std::string();
            FLotNo = facts ? facts->GetLotNo() : std::string();
            FInstrumentID = run->GetInstrumentId();
            FSourceExpRunTime = run->GetEndTime();
            FTechnician = run->GetTechnician();
        }
        return;
    }
    if (Intf<IExternalStandardSource> other = source ? source->GetInterface<IExternalStandardSource>() : nullptr)
        CopyFrom(other.get());
}

bool TExternalStdHelper::Equals(IIntfPersistent* other) {
    Intf<IExternalStandard> them = other ? Rtl::Supports<IExternalStandard>(other) : nullptr;
    // The other side must offer the full IExternalStandard; offering the source interface alone is
    // not enough.
    if (!them) return false;
    if (them->GetCCUsed() != FCCUsed) return false;
    Intf<IChannel> numerator = them->GetNumerator(), denominator = them->GetDenominator();
    // A channel set on one side only makes the records differ, so the wave-length tests below
    // compare two present channels.
    if (static_cast<bool>(numerator) != static_cast<bool>(FNumerator)) return false;
    if (static_cast<bool>(denominator) != static_cast<bool>(FDenominator)) return false;
    // Channels are matched by description, not identity, so records from two different experiments
    // are equal if the flags and wave lengths agree.
    if (FNumerator && WaveLengthsOf(FNumerator) != WaveLengthsOf(numerator)) return false;
    if (FDenominator && WaveLengthsOf(FDenominator) != WaveLengthsOf(denominator)) return false;
    return true;
}

void TExternalStdHelper::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    // Unlike in TStandard, these fields are reset on shallow and deep clears alike.
    FAnalysisNotes.clear();
    FCCID.clear();
    FCCName.clear();
    FCCUsed = false;
    FChemistryTag.clear();
    FDenominator = nullptr;
    FInstrumentID.clear();
    FLotNo.clear();
    FNumerator = nullptr;
    FSourceExpName.clear();
    FSourceExpRunTime = 0;
    FTechnician.clear();
}

void TExternalStdHelper::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    // A run time of 0 counts as not set. The date is written regardless, and this flag tells the
    // loader whether to use it.
    writer->WriteBoolean(FSourceExpRunTime > 0, "ValidExpDate");
    writer->WriteString(tcTime::DateTimeToISO8601(FSourceExpRunTime, true), "ExperimentDate");
    writer->WriteString(FSourceExpName, "ExperimentName");
    writer->WriteString(FAnalysisNotes, "Notes");
    writer->WriteString(FInstrumentID, "InstrumentId");
    writer->WriteString(FLotNo, "LotNo");
    writer->WriteString(FChemistryTag, "ChemistryTag");
    writer->WriteString(FTechnician, "Technician");
    writer->WriteObject(StreamableOf(FNumerator.get()).get(), this, "Numerator");
    writer->WriteObject(StreamableOf(FDenominator.get()).get(), this, "Denominator");
    writer->WriteBoolean(FCCUsed, "CCUsed");
    writer->WriteString(FCCName, "CCName");
    writer->WriteString(FCCID, "CCID");
}

void TExternalStdHelper::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // A stream without the flag is treated like one whose flag is false: the run time becomes 0
    // and the date is not read.
    if (!reader->ReadBoolean("ValidExpDate", false)) {
        FSourceExpRunTime = 0;
    } else {
        const std::string text = reader->ReadString("ExperimentDate", std::string());
        Intf<ItcDateTime> parsed = CotcDateTime::CreateInstance();
        parsed->SetAsISO8601(text);
        // A text with a time zone is converted to local time; one without is taken as it stands.
        if (!text.empty() && parsed->HasValue())
            FSourceExpRunTime = parsed->HasTimeZone() ? parsed->AsLocal() : parsed->AsDateTime();
        else
            // Older streams keep the run time as a plain date-time value.
            FSourceExpRunTime = reader->ReadDateTime("ExperimentDate", FSourceExpRunTime);
    }
    FSourceExpName = reader->ReadString("ExperimentName", FSourceExpName);
    FAnalysisNotes = reader->ReadString("Notes", FAnalysisNotes);
    FInstrumentID = reader->ReadString("InstrumentId", FInstrumentID);
    FLotNo = reader->ReadString("LotNo", FLotNo);
    FChemistryTag = reader->ReadString("ChemistryTag", FChemistryTag);
    FTechnician = reader->ReadString("Technician", FTechnician);
    // Pointers to the two members are paired with their keys, so an assignment in the loop body
    // reaches the member itself.
    for (auto [channel, key] : {std::pair{&FNumerator, "Numerator"}, std::pair{&FDenominator, "Denominator"}}) {
        if (*channel) {
            // An existing channel object is filled in place, so others holding the same channel
            // see the loaded values.
            reader->ReadObject(StreamableOf(channel->get()).get(), this, key);
        } else {
            // With no channel yet, the reader supplies the object; if it is missing or not a
            // channel, the member stays null.
            Intf<IQblStreamable> read = reader->ReadObject(this, key, nullptr);
            *channel = read ? Rtl::Supports<IChannel>(read) : nullptr;
        }
    }
    FCCUsed = reader->ReadBoolean("CCUsed", FCCUsed);
    FCCName = reader->ReadString("CCName", FCCName);
    FCCID = reader->ReadString("CCID", FCCID);
}

namespace {
// These registrar objects do their work while the program's static objects are initialised, so no
// explicit registration call is needed here.
const Rtl::TClassRegistrar RegisterStandardSample(TStandardSample::StaticClass());
const Rtl::TClassRegistrar RegisterStandard(TStandard::StaticClass());
const Rtl::TClassRegistrar RegisterExternalStdHelper(TExternalStdHelper::StaticClass());
const Rtl::TClassRegistrar RegisterStandardSampleSource(TStandardSampleSource::StaticClass());
} // namespace

} // namespace AnalysisModel
