/*
 * Separates what a standard tells from how it is stored: clients read samples and origin facts
 * through interfaces, while three classes hold the data and stream it. TStandard is meant to be
 * derived from, with the descendant choosing the sample class in CreateStandardSample.
 * TExternalStdHelper stands apart from the sample list, and neither class refers to the other.
 */
#pragma once
// Standards of quantifying analyses: a standard owns its list of standard samples (name and position), taken
// from another standard or from the included standard samples of a channel analysis; the external-standard
// record says where an external standard came from (experiment, run, colour compensation, channels).

#include "analysis/framework/impStandardSampleSource.h"
#include "analysis/framework/intZDAnalysis.h"
#include "model/intChannel.h"
#include "model/samples/impZDSample.h"

#include <cstdint>
#include <string>

namespace AnalysisModel {

// The read-only view of a sample's place. The name is not part of it, so code needing the name
// must ask for a named object as well, as TStandardSample::EquivalentTo does.
struct IStandardSample : Rtl::IInterface {
    TN_INTERFACE(IStandardSample, "{A43F0C2B-7D61-4E98-B5A2-1C6E9F8D3074}");
    virtual std::int32_t GetPosition() = 0;
    virtual std::string GetPosAsStr() = 0;
};

// Access to the samples singly or as a whole list; there are no setters, but the list it returns
// can itself be changed.
struct IStandard : Rtl::IInterface {
    TN_INTERFACE(IStandard, "{5C07E2D9-3B84-4A16-9F3E-B28D61C4A905}");
    virtual Rtl::Intf<IStandardSample> GetSample(std::int32_t index) = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual Rtl::Intf<BaseModel::IEMList> GetSampleList() = 0;
};

// The twelve facts of an external standard, offered by objects that can describe one.
struct IExternalStandardSource : Rtl::IInterface {
    TN_INTERFACE(IExternalStandardSource, "{E81B6D34-0F2A-4C57-8D69-3A5F4B7C12E8}");
    virtual std::string GetAnalysisNotes() = 0;
    virtual std::string GetCCID() = 0;
    virtual std::string GetCCName() = 0;
    virtual bool GetCCUsed() = 0;
    virtual std::string GetChemistryTag() = 0;
    virtual Rtl::Intf<BaseModel::IChannel> GetDenominator() = 0;
    virtual std::string GetInstrumentID() = 0;
    virtual std::string GetLotNo() = 0;
    virtual Rtl::Intf<BaseModel::IChannel> GetNumerator() = 0;
    virtual std::string GetSourceExpName() = 0;
    virtual double GetSourceExpRunTime() = 0;
    virtual std::string GetTechnician() = 0;
};

// Adds a setter for each of the twelve facts. Code that only copies facts should ask for the base
// interface, which more objects may be able to offer.
struct IExternalStandard : IExternalStandardSource {
    TN_INTERFACE(IExternalStandard, "{93D2C5A8-46E1-4B7F-A0C3-6E15F8B2D947}");
    virtual void SetAnalysisNotes(const std::string& value) = 0;
    virtual void SetCCID(const std::string& value) = 0;
    virtual void SetCCName(const std::string& value) = 0;
    virtual void SetCCUsed(bool value) = 0;
    virtual void SetChemistryTag(const std::string& value) = 0;
    virtual void SetDenominator(BaseModel::IChannel* value) = 0;
    virtual void SetInstrumentID(const std::string& value) = 0;
    virtual void SetLotNo(const std::string& value) = 0;
    virtual void SetNumerator(BaseModel::IChannel* value) = 0;
    virtual void SetSourceExpName(const std::string& value) = 0;
    virtual void SetSourceExpRunTime(double value) = 0;
    virtual void SetTechnician(const std::string& value) = 0;
};

// One standard sample, holding its own copy of name and position so that it does not depend on the
// analysis sample it was taken from.
class TStandardSample : public BaseModel::TEMNamedObject, public BaseModel::IEMSamplePosition, public IStandardSample {
    TN_CLASS(TStandardSample, BaseModel::TEMNamedObject, BaseModel::IEMSamplePosition, IStandardSample)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
public:
    // This one override answers for both the named object and the sample position interface.
    std::string GetName() override { return FName; }
    std::int32_t GetPosition() override { return FPosition; }
    std::string GetPosAsStr() override { return FPosAsStr; }
    // Number and text are independent: setting one does not update the other, so callers must keep
    // them in step. Neither setter is part of IStandardSample.
    void SetPosition(std::int32_t value) { FPosition = value; }
    void SetPosAsStr(const std::string& value) { FPosAsStr = value; }

    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FPosAsStr;
    std::int32_t FPosition = 0;
};

// A standard that owns its sample list. It can be emptied, compared and streamed as it is, but
// gaining samples through Assign needs a descendant that overrides CreateStandardSample.
class TStandard : public BaseModel::TEMPersistent, public IStandard {
    TN_CLASS(TStandard, BaseModel::TEMPersistent, IStandard)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    void Constructed() override;
    Rtl::Intf<IStandardSample> GetSample(std::int32_t index) override;
    std::int32_t GetSampleCount() override;
    // Hands out the live list, not a copy, so changes made through it change this standard.
    Rtl::Intf<BaseModel::IEMList> GetSampleList() override { return FSamples; }

    // From another standard (its samples copied) or from the included standard sample sources of a channel
    // analysis or a model list.
    void Assign(Rtl::TPersistent* source) override;
    // Equality and equivalence mean the same for a standard: both come down to comparing the
    // samples.
    bool Equals(BaseRuntime::IIntfPersistent* other) override { return EquivalentTo(other); }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // The samples are dropped only when deep is true.
    void DoClear(bool notify, bool deep) override;
    // A new sample of the concrete standard's sample class with the name, not yet in the list.
    virtual Rtl::Intf<BaseModel::IEMRoot> CreateStandardSample(const std::string& name);

private:
    // Replaces the current samples with new ones made from the qualifying items; candidates must
    // not be null.
    void FillFrom(BaseModel::IEMList* candidates);
    // Created once in Constructed and kept from then on; copying, clearing and loading change its
    // content, not the object.
    Rtl::Intf<BaseModel::IEMList> FSamples;
};

// The stored origin record of an external standard. The class list names both interfaces, although
// one derives from the other; Assign and Equals ask for them separately.
class TExternalStdHelper : public BaseModel::TEMPersistent, public IExternalStandard {
    TN_CLASS(TExternalStdHelper, BaseModel::TEMPersistent, IExternalStandard, IExternalStandardSource)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    std::string GetAnalysisNotes() override { return FAnalysisNotes; }
    std::string GetCCID() override { return FCCID; }
    std::string GetCCName() override { return FCCName; }
    bool GetCCUsed() override { return FCCUsed; }
    std::string GetChemistryTag() override { return FChemistryTag; }
    Rtl::Intf<BaseModel::IChannel> GetDenominator() override { return FDenominator; }
    std::string GetInstrumentID() override { return FInstrumentID; }
    std::string GetLotNo() override { return FLotNo; }
    Rtl::Intf<BaseModel::IChannel> GetNumerator() override { return FNumerator; }
    std::string GetSourceExpName() override { return FSourceExpName; }
    double GetSourceExpRunTime() override { return FSourceExpRunTime; }
    std::string GetTechnician() override { return FTechnician; }
    void SetAnalysisNotes(const std::string& value) override { FAnalysisNotes = value; }
    void SetCCID(const std::string& value) override { FCCID = value; }
    void SetCCName(const std::string& value) override { FCCName = value; }
    // Stored on its own: setting the flag does not touch the compensation's id or name, and
    // clearing it does not empty them.
    void SetCCUsed(bool value) override { FCCUsed = value; }
    void SetChemistryTag(const std::string& value) override { FChemistryTag = value; }
    // The channel is referenced, not copied, and null means that no denominator is set.
    // SetNumerator works the same way.
    void SetDenominator(BaseModel::IChannel* value) override { FDenominator = value; }
    void SetInstrumentID(const std::string& value) override { FInstrumentID = value; }
    void SetLotNo(const std::string& value) override { FLotNo = value; }
    void SetNumerator(BaseModel::IChannel* value) override { FNumerator = value; }
    void SetSourceExpName(const std::string& value) override { FSourceExpName = value; }
    // Expects a date-time value; 0 or less is saved as having no valid date and so comes back as
    // 0.
    void SetSourceExpRunTime(double value) override { FSourceExpRunTime = value; }
    void SetTechnician(const std::string& value) override { FTechnician = value; }

    void Assign(Rtl::TPersistent* source) override;
    // Only the colour-compensation flag and the wave lengths of the channels take part.
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // Resets every fact whatever deep says, and releases the two channels.
    void DoClear(bool notify, bool deep) override;

private:
    // Takes any describing object, another helper included, and overwrites all the facts; the
    // source must not be null.
    void CopyFrom(IExternalStandardSource* source);
    std::string FAnalysisNotes;
    std::string FCCID;
    std::string FCCName;
    // Takes part in Equals, while the id and name above do not: two records using differently
    // named compensations can still be equal.
    bool FCCUsed = false;
    std::string FChemistryTag;
    // May be null. Loading fills an existing channel in place, so a channel shared with another
    // holder is changed there too.
    Rtl::Intf<BaseModel::IChannel> FDenominator;
    std::string FInstrumentID;
    std::string FLotNo;
    Rtl::Intf<BaseModel::IChannel> FNumerator;
    std::string FSourceExpName;
    // A date-time value in which 0 stands for unknown; it is also the value after a clear.
    double FSourceExpRunTime = 0;
    std::string FTechnician;
};

} // namespace AnalysisModel
