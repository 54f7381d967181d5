#pragma once
// The common ground of the model and persistence packages: kinds of model change, the numeric containers of
// acquisitions and results, the packages' base exception and debug roots, object ids, the checksum text of
// stored object data, ISO 8601 dates in object streams, UU coding and the parameter-count check.

#include "foundation/base/streams/intSerializer.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStream;
}
namespace BaseRuntime {
struct IObjectClassList;
}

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
using TFloatCube = std::vector<TFloatMatrix>;
using TAcqTimeArray = std::vector<std::uint32_t>;
using TAcqTimeMatrix = std::vector<TAcqTimeArray>;
using TAcqTimeCube = std::vector<TAcqTimeMatrix>;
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
    ~TDebugInterfacedObject() override;
};

class TDebugNelkoIntfRoot : public BaseRuntime::TNelkoIntfRoot {
    TN_CLASS(TDebugNelkoIntfRoot, BaseRuntime::TNelkoIntfRoot)
public:
    void AfterConstruction() override;
    ~TDebugNelkoIntfRoot() override;
};

namespace uZDSystem {

// A new object id: 32 upper-case hexadecimal digits in the order of the GUID's usual text form.
std::string CreateGUID();
// The checksum text of stored object data: the MD5 digest of the bytes as four little-endian 32-bit words in
// unsigned decimal, joined without separators.
std::string HashString(const std::string& text);
// The same over the stream's bytes from its position to its end.
std::string HashString(Rtl::TStream* stream);
// The value as ISO 8601 extended text with milliseconds, written as a string under the name.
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
