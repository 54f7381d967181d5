#pragma once
// The common ground of the model and persistence packages: kinds of model change, the numeric containers of
// acquisitions and results, the packages' base exception and debug roots, object ids, the checksum text of
// stored object data, ISO 8601 dates in object streams, UU coding and the parameter-count check.

#include "foundation/base/objects/VodRoot30.h"
#include "foundation/base/streams/intSerializer.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "persistence/uZDCube.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStream;
class TStrings;
class Variant;
} // namespace Rtl
namespace BaseRuntime {
struct IObjectClass;
struct IObjectClassList;
} // namespace BaseRuntime

namespace BaseStore {

enum TModificationState : std::uint8_t { msClean, msModifying, msModified };
TN_ENUM_TYPEINFO(TModificationState, "TModificationState", {"msClean", "msModifying", "msModified"});

enum TModificationType : std::uint8_t {
    mtCreate,
    mtRetrieve,
    mtInsert,
    mtUpdate,
    mtDelete,
    mtDeleted,
    mtClear,
    mtTemplateApplied,
    mtModifying,
    mtClearModifying,
    mtNonPersistentUpdate,
    mtRefresh,
    mtBeforeTemplate
};
TN_ENUM_TYPEINFO(TModificationType, "TModificationType",
                 {"mtCreate", "mtRetrieve", "mtInsert", "mtUpdate", "mtDelete", "mtDeleted", "mtClear",
                  "mtTemplateApplied", "mtModifying", "mtClearModifying", "mtNonPersistentUpdate", "mtRefresh",
                  "mtBeforeTemplate"});
using TModificationTypes = Rtl::TSet<TModificationType>;

enum TDateType : std::uint8_t { dtModified, dtCreation };
enum TAcqCubeType : std::uint8_t { aqtFluor, aqtTemp, aqtTime };
using TAcqCubeSet = Rtl::TSet<TAcqCubeType>;
enum TSummaryVerbosity : std::uint8_t { svLow, svMedium, svHigh };
TN_ENUM_TYPEINFO(TSummaryVerbosity, "TSummaryVerbosity", {"svLow", "svMedium", "svHigh"});

using TFloatArray = std::vector<double>;
using TFloatMatrix = std::vector<TFloatArray>;
using TFloatCube = std::vector<TCubeMatrix<double>>;
using TAcqTimeArray = std::vector<std::uint32_t>;
using TAcqTimeMatrix = std::vector<TAcqTimeArray>;
using TAcqTimeCube = std::vector<TCubeMatrix<std::uint32_t>>;
using TSampleNoArray = std::vector<std::uint32_t>;
using TPointerDynArray = std::vector<void*>;
using TColor = std::int32_t; // 0x00BBGGRR
using TColorDynArray = std::vector<TColor>;

// Framework exceptions of the two packages with their own default number.
#define TN_DECLARE_NELKO_EXCEPTION(Name, Parent, DefaultNo)                                                  \
    class Name : public Parent {                                                                           \
    public:                                                                                                \
        using inherited = Parent;                                                                          \
        using inherited::inherited;                                                                        \
        const char* ClassName() const override { return #Name; }                                          \
        std::int32_t GetDefaultErrorNo() const override { return DefaultNo; }                             \
    }

TN_DECLARE_NELKO_EXCEPTION(EKORALException, BaseRuntime::ENelkoException, 999);
TN_DECLARE_NELKO_EXCEPTION(EZDParameterCheck, EKORALException, 999);
TN_DECLARE_NELKO_EXCEPTION(ESummaryGenerator, EKORALException, 999);

// Reference-counted objects that announce their construction and destruction on the debug output
// ("<class>.AfterConstruction", "<class>.Destroy").
class TDebugInterfacedObject : public Rtl::TInterfacedObject {
    TN_CLASS(TDebugInterfacedObject, Rtl::TInterfacedObject)
public:
    void AfterConstruction() override;
    // Announces the end while the object is whole, so that it names the actual class.
    void BeforeDestruction() override;
};

class TDebugNelkoIntfRoot : public BaseRuntime::TNelkoIntfRoot {
    TN_CLASS(TDebugNelkoIntfRoot, BaseRuntime::TNelkoIntfRoot)
public:
    void AfterConstruction() override;
    void BeforeDestruction() override;
};


// ---- The system interfaces of model objects (implemented by the model's base classes)

struct IEMRoot;
struct IEMTemplate;
struct IEMPersistent;
struct IPersistenceMgr;
// The model extension of an instrument family (a service: the same object answers IService): the classes the
// family uses and its numeric limits. The detection-format container is the model's (declared there).
struct IExpModelExtension : Rtl::IInterface {
    TN_INTERFACE(IExpModelExtension, "{143D1B6B-387C-4EF7-A6A5-B065716B35CE}");
    virtual Rtl::TClass GetExperimentClass() = 0;
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetExperimentKitObjectClass() = 0;
    // The schema entry of the family's experiment class.
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetExperimentObjectClass() = 0;
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetInstrumentObjectClass() = 0;
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetSampleObjectClass() = 0;
    virtual Rtl::TClass GetSampleContainerClass() = 0;
    virtual Rtl::TClass GetSampleSelectorClass() = 0;
    virtual void SetSampleContainerClass(Rtl::TClass value) = 0;
    virtual void SetSampleSelectorClass(Rtl::TClass value) = 0;
    virtual bool GetShowSampleName() = 0;
    virtual bool GetShowSampleTargetInfo() = 0;
    virtual void GetTargetInfoProperties(Rtl::TStrings* list) = 0;
    // False and no instrument unless the family can make one for an import.
    virtual bool AcquireImportInstrument(IPersistenceMgr* mgr, const std::string& instrumentId,
                                         Rtl::Intf<Rtl::IInterface>& instrument) = 0;
    virtual bool GetAllowAnalysisOnError() = 0;
    virtual bool GetAllowAnalysisOnAbort() = 0;
    // The family's detection-format container (a ZDTFormatContainer of the model); nil until set.
    virtual Rtl::Intf<Rtl::IInterface> GetDTFormatContainer() = 0;
    virtual std::int32_t GetMinSampleCount() = 0;
    virtual std::int32_t GetMaxChannelCount() = 0;
    virtual std::int32_t GetMaxSampleCount() = 0;
    virtual std::int32_t GetMinTargetTemp(const std::string& text) = 0;
    virtual std::int32_t GetMaxTargetTemp() = 0;
    virtual std::int32_t GetMinStepSize() = 0;
    virtual std::int32_t GetMaxStepSize() = 0;
    virtual std::int32_t GetMinStepDelay() = 0;
    virtual std::int32_t GetMaxStepDelay() = 0;
    virtual std::int32_t GetMinProgramCycles() = 0;
    virtual std::int32_t GetMaxProgramCycles() = 0;
    virtual std::int32_t GetMaxPrograms() = 0;
    virtual std::int32_t GetMaxSegments() = 0;
    virtual double GetMaxRealSlopeUp() = 0;
    virtual double GetMaxRealSlopeDown() = 0;
    virtual double GetMaxUserSlope() = 0;
    virtual double GetMinRealSlope() = 0;
    virtual double GetOvershootUpDelay() = 0;
    virtual double GetOvershootDownDelay() = 0;
    virtual void SetDTFormatContainer(Rtl::IInterface* value) = 0;
};
class TPersistentState;
struct IPersistenceCapable;
enum TAccessType : std::uint8_t;

// aSender broadcasts, aTarget changed (itself, a child, or the list of changed objects after a bracket).
using TModificationEvent = Rtl::TMethod<void(Rtl::TObject* aSender, IEMRoot* aTarget,
                                             const std::string& aPropertyName, TModificationType aType)>;
using TCheckAccessEvent =
    Rtl::TMethod<bool(IPersistenceCapable* aObject, const std::string& aTarget, TAccessType aAccessType)>;
using TPersistentStateChangeMethod = Rtl::TMethod<void(IEMPersistent* aSender, TPersistentState* aOldState)>;

struct ISummarySource : Rtl::IInterface {
    TN_INTERFACE(ISummarySource, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E01}");
    virtual std::string GetSummaryRoot() = 0;
    virtual void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) = 0;
};

struct IEMRoot : BaseRuntime::IVodRoot {
    TN_INTERFACE(IEMRoot, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E02}");
    virtual void AddModifiedHandler(const TModificationEvent& handler) = 0;
    virtual void AfterApplyTemplate(IEMTemplate* aTemplate) = 0;
    virtual void AfterCreateObject() = 0;
    virtual void ApplyDefault() = 0;
    virtual void ApplyTemplate(IEMTemplate* aTemplate) = 0;
    virtual void AssignObjectClass(BaseRuntime::IObjectClass* objectClass) = 0;
    virtual void BeforeApplyTemplate(IEMTemplate* aTemplate) = 0;
    virtual void BeginUpdate() = 0;
    virtual Rtl::Intf<Rtl::IInterface> CallFunction(const std::string& name, const std::vector<Rtl::Variant>& params) = 0;
    virtual bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) = 0;
    virtual void Clear(bool notify, bool deep) = 0;
    virtual void ClearModified() = 0;
    virtual void ClearModifying() = 0;
    virtual Rtl::Intf<IEMRoot> CreateClone(IEMRoot* owner) = 0;
    virtual void EndUpdate() = 0;
    virtual Rtl::Intf<IEMRoot> EvaluatePath(const std::string& path) = 0;
    virtual void Finalize() = 0;
    virtual void FinalizeParent(Rtl::TObject* parent) = 0;
    virtual bool GetIsModified() = 0;
    virtual bool GetIsModifying() = 0;
    virtual Rtl::Intf<IExpModelExtension> GetModelExtension() = 0;
    virtual Rtl::Intf<BaseRuntime::IObjectClass> GetObjectClass() = 0;
    virtual Rtl::Intf<IEMRoot> GetOwner() = 0;
    virtual std::int32_t GetRefCount() = 0;
    virtual void GetTemplateAlternatives(Rtl::TStrings* list) = 0;
    virtual Rtl::Intf<IEMRoot> GetTemplateObject(const std::string& name) = 0;
    virtual bool IsOwnerOf(IEMRoot* obj) = 0;
    virtual bool IsUpdating() = 0;
    // Callable from any thread.
    virtual void Modified(IEMRoot* target, const std::string& propertyName, TModificationType type) = 0;
    virtual void Modifying(const std::string& propertyName) = 0;
    virtual void RemoveModifiedHandler(const TModificationEvent& handler) = 0;
    virtual void SetOwner(IEMRoot* owner) = 0;
    virtual void SetupChildModification(IEMRoot* child) = 0;
    virtual void SetupParentNotification(const TModificationEvent& handler) = 0;
    virtual bool ValidateConsistency(Rtl::TStrings* messages) = 0;
};

struct IEMNamedObject : IEMRoot {
    TN_INTERFACE(IEMNamedObject, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E03}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
};

// A template: applies its content to a model object. The template classes come with their own unit.
struct IEMTemplate : IEMNamedObject {
    TN_INTERFACE(IEMTemplate, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E04}");
    // The target when the content was applied; nil when there was nothing to apply.
    virtual Rtl::Intf<IEMRoot> ApplyTo(IEMRoot* obj) = 0;
    // The later operations; their defaults raise EPersistenceMgr 1800 "... is not offered by this object", so
    // templates of older code need not answer them.
    virtual void ExtractFrom(IEMRoot* source, const std::string& sourceName);
    virtual std::string GetAsXML();
    virtual std::string GetNotes();
    virtual std::string GetOriginalSource();
    // The copied object; nil while there is none.
    virtual Rtl::Intf<IEMRoot> GetTplObject();
    virtual void SetNotes(const std::string& value);
    virtual void SetOriginalSource(const std::string& value);
};

struct IEMComparable : Rtl::IInterface {
    TN_INTERFACE(IEMComparable, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E05}");
    virtual std::int16_t GetComparableCounts(const std::string& name) = 0;
    virtual void* GetComparisonMethod(const std::string& name, std::int16_t index) = 0;
};

struct IEMList : IEMRoot {
    TN_INTERFACE(IEMList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E06}");
    virtual std::int32_t Add(IEMRoot* item, bool notify = true) = 0;
    virtual Rtl::Intf<IEMRoot> ByObjectName(const std::string& name) = 0;
    virtual void Delete(std::int32_t index, bool notify = true) = 0;
    virtual void Exchange(std::int32_t i, std::int32_t j) = 0;
    virtual std::int32_t GetCapacity() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::TDuplicates GetDuplicates() = 0;
    virtual Rtl::Intf<IEMRoot> GetItems(std::int32_t index) = 0;
    virtual bool GetOwnsItems() = 0;
    virtual bool GetSorted() = 0;
    virtual std::string GetTemplateDisabler() = 0;
    virtual std::int32_t IndexOf(IEMRoot* item) = 0;
    virtual std::int32_t IndexOfName(const std::string& name) = 0;
    virtual void InitNewObject(IEMRoot* item) = 0;
    virtual void Insert(std::int32_t index, IEMRoot* item) = 0;
    virtual void Move(std::int32_t from, std::int32_t to) = 0;
    virtual std::int32_t Remove(IEMRoot* item) = 0;
    virtual void SetCapacity(std::int32_t value) = 0;
    virtual void SetDuplicates(Rtl::TDuplicates value) = 0;
    virtual void SetItems(std::int32_t index, IEMRoot* item) = 0;
    virtual void SetOwnsItems(bool value) = 0;
    virtual void SetSorted(bool value) = 0;
    virtual void SetTemplateDisabler(const std::string& value) = 0;
};

namespace uZDSystem {

// A new object id: 32 upper-case hexadecimal digits in the order of the GUID's usual text form.
std::string CreateGUID();
// The checksum text of stored object data: the MD5 digest of the bytes as four little-endian 32-bit words in
// unsigned decimal, joined without separators.
std::string HashString(const std::string& text);
// The same over the stream's bytes from its position to its end.
std::string HashString(Rtl::TStream* stream);
// The value as ISO 8601 extended text with milliseconds (the date-time object's text), and that text written as
// a string under the name.
std::string ISO8601Text(double value);
void WriteISO8601DateTime(BaseRuntime::IQblStreamWriter* writer, const std::string& name, double value);
// Reads the string under the name (empty when missing) and converts it; false when it is not ISO 8601.
bool ReadISODateTime(BaseRuntime::IQblStreamReader* reader, double& value, const std::string& name);
// True and the value for a valid ISO 8601 text; false and the value unchanged otherwise.
bool ISODateTimeToDateTime(const std::string& text, double& value);
// The classic UU line format of the text's bytes (no begin or end line): lines of at most 45 bytes, each led by its length
// character and ended by a line feed, zero written as "`".
std::string UUencode(const std::string& text);
std::string UUdecode(const std::string& text);
// EZDParameterCheck 1808 when fewer parameters were given than required.
void CheckParameterCount(int requiredCount, int givenCount, const std::string& methodName);
// A new, empty list of object classes.
Rtl::Intf<BaseRuntime::IObjectClassList> CreateObjectClassList();

} // namespace uZDSystem
} // namespace BaseStore
