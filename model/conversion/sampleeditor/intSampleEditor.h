/*
 * Declares the interfaces and ordinals through which other code works on the stored editor without
 * naming its classes. One object answers several of these interfaces, so a caller moves between
 * them by query: a quantification sibling, for example, is reached as a target, a typed sibling, a
 * cycling sibling and a concentration holder. The way down goes from a target list to
 * IEMSampleTarget, through GetSiblings to a sibling, and from there to the interface of its
 * analysis kind. The way back up is GetSharedSibling, and the destruction notification tells
 * holders of that link when the target goes. Modules and siblings are paired by index alone, so
 * both orders must change together.
 */
#pragma once
// The older sample editor's structure as experiments of earlier versions stored it under "Samples": every sample
// has one sample target per detection channel, every target one sibling per analysis kind, and the editor one
// sample module per analysis kind, in the same order as the siblings of every target.

#include "model/intDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace SampleEditConversion {

using BaseModel::IEMRoot;
using BaseStore::IEMList;

// The old carousel sample classification, handed to ApplyOldSampleType.
enum TTNSampleEnum : std::uint8_t { lsUnknown = 0, lsStandard = 1, lsNegative = 2, lsPositive = 3 };

// Called with the dying target; the handler must not keep a reference to it.
using TDestructionEvent = Rtl::TMethod<void(IEMRoot* dying)>;

// Answered by targets and by siblings alike. A sibling gives the channel of its shared target, and
// -1 once that target is gone.
struct IEMBaseSampleTarget : Rtl::IInterface {
    TN_INTERFACE(IEMBaseSampleTarget, "{A95BB2A2-1A6D-4995-8BF5-23247E206B3A}");
    // Adding the same handler twice keeps it once, so one RemoveDestructionNotification is enough
    // to undo it.
    virtual void AddDestructionNotification(const TDestructionEvent& handler) = 0;
    virtual void ApplyConcentration(double value) = 0;
    // A translation and not a cast: lsPositive is 3 while qsPosCalibrator is 1, and lsStandard is
    // 1 while qsStandard is 3, so copying the ordinal would swap the two.
    virtual void ApplyOldSampleType(TTNSampleEnum value) = 0;
    virtual std::int32_t GetChannel() = 0;
    // The receiver is the source and the argument is overwritten, which is the reverse of an
    // Assign.
    virtual void MakeReplicate(IEMBaseSampleTarget* other) = 0;
    virtual void RemoveDestructionNotification(const TDestructionEvent& handler) = 0;
    virtual void SetChannel(std::int32_t value) = 0;
};

// Declared ahead because a target hands out its sibling list, while the list's own declaration
// needs IEMTargetSibling first.
struct IEMTargetSiblingList;

struct IEMSampleTarget : Rtl::IInterface {
    TN_INTERFACE(IEMSampleTarget, "{AD8BD293-2A47-4D59-9EEA-C758F438DB11}");
    virtual Rtl::Intf<IEMTargetSiblingList> GetSiblings() = 0;
};

struct IEMTargetSibling : Rtl::IInterface {
    TN_INTERFACE(IEMTargetSibling, "{39B8DFDE-8148-4FC2-89A6-09F1793B263B}");
    // The target that owns the sibling (a counted reference for the caller); nil when there is none.
    virtual Rtl::Intf<IEMBaseSampleTarget> GetSharedSibling() = 0;
    // Ties the sibling to the target whose name and channel it then reports.
    virtual void SetSharedSibling(IEMBaseSampleTarget* target) = 0;
};

struct IEMTypedTargetSibling : Rtl::IInterface {
    TN_INTERFACE(IEMTypedTargetSibling, "{94F500B7-C148-4BCD-8B20-92272F20A79E}");
    virtual std::string GetSampleTypeDesc() = 0;
    virtual std::string GetSampleTypeName() = 0;
    // The ordinal counts within the enumeration of the sibling's own kind, so 1 is a positive
    // calibrator for one kind and a reference for another.
    virtual std::uint8_t GetSampleTypeOrd() = 0;
    virtual void SetSampleTypeDesc(const std::string& value) = 0;
    // Takes enumeration member names such as "qsStandard", and for some kinds also names from
    // older streams. Display texts such as "Standard" belong to SetSampleTypeDesc.
    virtual void SetSampleTypeName(const std::string& value) = 0;
    virtual void SetSampleTypeOrd(std::uint8_t value) = 0;
    // The type information of the sample-type enumeration.
    virtual const Rtl::TTypeInfo* GetSampleTypeInfo() = 0;
};

enum TTmPeakSampleType : std::uint8_t { mtUnknown = 0, mtCalibrator = 1 };
// The names stand in ordinal order. Streams carry the name, so reordering or renaming a member
// changes what stored experiments are read as.
TN_ENUM_TYPEINFO(TTmPeakSampleType, "TTmPeakSampleType", {"mtUnknown", "mtCalibrator"})

struct IEMTmPeakTargetSibling : Rtl::IInterface {
    TN_INTERFACE(IEMTmPeakTargetSibling, "{1348CF52-5AEC-4F13-BD28-A2634ED60E63}");
    virtual TTmPeakSampleType GetSampleType() = 0;
    virtual void SetSampleType(TTmPeakSampleType value) = 0;
};

struct IEMSampleTargetList : Rtl::IInterface {
    TN_INTERFACE(IEMSampleTargetList, "{98652658-93BA-40A7-BA91-1A3FE651DF3B}");
    virtual Rtl::Intf<IEMSampleTarget> GetTargetItems(std::int32_t index) = 0;
    // Looks for the channel number a target carries, not for its position in the list.
    virtual Rtl::Intf<IEMSampleTarget> GetTargetsByChannel(std::int32_t channel) = 0;
    // Brings the argument's list to this list's length, cutting or filling it, before its targets
    // are overwritten.
    virtual void MakeReplicate(IEMSampleTargetList* other) = 0;
    virtual void SetTargetItems(std::int32_t index, IEMSampleTarget* target) = 0;
};

struct IEMTargetSiblingList : Rtl::IInterface {
    TN_INTERFACE(IEMTargetSiblingList, "{C7A13722-7482-48C7-9C1A-E690FA0E3586}");
    virtual Rtl::Intf<IEMTargetSibling> GetSiblings(std::int32_t index) = 0;
    // Unlike the target list, this one refuses a list of another length, because a sibling's
    // position says which module it belongs to.
    virtual void MakeReplicate(IEMTargetSiblingList* other) = 0;
    virtual void SetSiblings(std::int32_t index, IEMTargetSibling* sibling) = 0;
    // The first sibling whose object class name is exactly that name; nil when none.
    virtual Rtl::Intf<IEMTargetSibling> SiblingByType(const std::string& name) = 0;
};

struct IEMSampleModule : Rtl::IInterface {
    TN_INTERFACE(IEMSampleModule, "{96BCA1F2-0756-4EAA-A6DF-C2992467D3D2}");
    virtual Rtl::Intf<BaseModel::IAnalysisType> GetAnalysisType() = 0;
    virtual void SampleListChanged(Rtl::TObject* sender, const std::string& propertyName,
                                   BaseStore::TModificationType type) = 0;
    virtual void SetAnalysisType(BaseModel::IAnalysisType* value) = 0;
};

struct IEMSampleModuleList : Rtl::IInterface {
    TN_INTERFACE(IEMSampleModuleList, "{FEE85656-BBED-4B45-AB61-C50E1C529C35}");
    // The position of the module of that analysis class (letter case ignored); -1 when there is none.
    virtual std::int32_t IndexOfAnalysisClassName(const std::string& name) = 0;
    // Takes the position that IndexOfAnalysisClassName returns, so test that result for -1 first.
    virtual Rtl::Intf<IEMSampleModule> GetModules(std::int32_t index) = 0;
};

// ---- Siblings and modules by analysis kind

enum TQuantSampleTypeOld : std::uint8_t { qsUnknown = 0, qsPosCalibrator = 1, qsNegative = 2, qsStandard = 3 };
// There is no unknown member here: ordinal 0 means a target, and "none" is 2.
enum TRelQuantDataTypeOld : std::uint8_t { dtTarget = 0, dtReference = 1, dtNone = 2 };
enum TGroupingSampleTypeOld : std::uint8_t { mstUnknown = 0, mstPosControl = 1, mstNegControl = 2, mstMeltStd = 3 };
TN_ENUM_TYPEINFO(TQuantSampleTypeOld, "TQuantSampleTypeOld", {"qsUnknown", "qsPosCalibrator", "qsNegative", "qsStandard"})
TN_ENUM_TYPEINFO(TRelQuantDataTypeOld, "TRelQuantDataTypeOld", {"dtTarget", "dtReference", "dtNone"})
TN_ENUM_TYPEINFO(TGroupingSampleTypeOld, "TGroupingSampleTypeOld",
                 {"mstUnknown", "mstPosControl", "mstNegControl", "mstMeltStd"})

struct IEMCyclingTargetSibling : Rtl::IInterface {
    TN_INTERFACE(IEMCyclingTargetSibling, "{199CC13F-9FB9-4EB1-A1FC-95BDF2339B84}");
    // The two bounds stay ordered: setting one past the other moves the other along. Low 20
    // followed by high 10 leaves both at 10.
    virtual std::int32_t GetCPRangeHigh() = 0;
    virtual std::int32_t GetCPRangeLow() = 0;
    virtual double GetAssaySensitivity() = 0;
    virtual void SetCPRangeHigh(std::int32_t value) = 0;
    virtual void SetCPRangeLow(std::int32_t value) = 0;
    virtual void SetAssaySensitivity(double value) = 0;
};

struct IBaseQuantTargetSibling : Rtl::IInterface {
    TN_INTERFACE(IBaseQuantTargetSibling, "{F577AAE9-0DAE-4156-8B65-CC8C6A8AA191}");
    virtual double GetConcentration() = 0;
    virtual void SetConcentration(double value) = 0;
};

struct IEMConcentrationTarget : Rtl::IInterface {
    TN_INTERFACE(IEMConcentrationTarget, "{CDE2AB1D-8AB7-4EAB-B730-6BD18671FD1F}");
    virtual void ApplyConcentration(double value) = 0;
    virtual double GetConcentration() = 0;
    virtual void SetConcentration(double value) = 0;
};

struct IQuantTargetSibling : Rtl::IInterface {
    TN_INTERFACE(IQuantTargetSibling, "{DEC0360D-F678-418E-9208-7BD3868EA804}");
    virtual double GetConcRangeHigh() = 0;
    virtual double GetConcRangeLow() = 0;
    // Changing the type clears the values that the new type has no use for, so set the type before
    // concentration and ranges.
    virtual TQuantSampleTypeOld GetSampleType() = 0;
    virtual void SetConcRangeHigh(double value) = 0;
    virtual void SetConcRangeLow(double value) = 0;
    virtual void SetSampleType(TQuantSampleTypeOld value) = 0;
};

struct IQuantSampleModule : Rtl::IInterface {
    TN_INTERFACE(IQuantSampleModule, "{F4113918-30E4-4138-92A0-724768988722}");
    virtual std::string GetUnits() = 0;
    virtual void SetUnits(const std::string& value) = 0;
    // A longer unit text is not cut but ignored, and the former text stays.
    virtual std::int32_t GetMaxUnitsLength() = 0;
};

struct IRelQuantSampleSibling : Rtl::IInterface {
    TN_INTERFACE(IRelQuantSampleSibling, "{BCC5CEF6-ECA1-4807-8A1A-BDFB6F32B1AF}");
    virtual TRelQuantDataTypeOld GetSampleType() = 0;
    virtual void SetSampleType(TRelQuantDataTypeOld value) = 0;
};

struct IRelQuantSampleModule : Rtl::IInterface {
    TN_INTERFACE(IRelQuantSampleModule, "{4F5B625B-B71B-4605-9331-4870A9F21271}");
    virtual std::string GetRefExpPath() = 0;
    virtual void SetRefExpPath(const std::string& value) = 0;
};

struct IGroupingTargetSibling : Rtl::IInterface {
    TN_INTERFACE(IGroupingTargetSibling, "{B991F06D-728A-4B3F-9407-F6C37D660405}");
    virtual std::string GetGenotype() = 0;
    virtual TGroupingSampleTypeOld GetSampleType() = 0;
    virtual void SetGenotype(const std::string& value) = 0;
    virtual void SetSampleType(TGroupingSampleTypeOld value) = 0;
};

// Carries no methods; a query for it merely tells which kind of module an object is.
struct IGroupingSampleModule : Rtl::IInterface {
    TN_INTERFACE(IGroupingSampleModule, "{534C46AF-F5FE-4F4E-807C-2B116E9357BE}");
};

struct IEMCCCTargetSibling : Rtl::IInterface {
    TN_INTERFACE(IEMCCCTargetSibling, "{79C5BF52-FA04-4CAD-BCBC-47BC3EDA5C79}");
    // The calibration sample type: 0 (water) or 1 to 6 (the dye's channel).
    virtual std::uint16_t GetSampleType() = 0;
    virtual void SetSampleType(std::uint16_t value) = 0;
};

// ---- The editors of the families

struct IATSampleEditor : Rtl::IInterface {
    TN_INTERFACE(IATSampleEditor, "{C3FDAA2C-93A2-4FC9-B528-D3473B979C0A}");
};
struct IVKTSampleEditor : Rtl::IInterface {
    TN_INTERFACE(IVKTSampleEditor, "{96B27ADB-79DB-47B4-B3AC-226968A4C475}");
};
struct ITNSampleEditor : Rtl::IInterface {
    TN_INTERFACE(ITNSampleEditor, "{7BD7DCB4-E36F-4421-916B-6E27ECA5BEFB}");
    virtual std::string GetKestrelBatchId() = 0;
    // Has no setter, and is published as a read-only property.
    virtual bool GetValidCarouselId() = 0;
    virtual void SetKestrelBatchId(const std::string& value) = 0;
};

} // namespace SampleEditConversion
