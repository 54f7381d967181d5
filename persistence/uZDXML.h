#pragma once
// Model objects as object data: XML object streams with signature "KXOS" and version "1", and the checksum text
// that follows the XML in the object store.

#include "foundation/base/streams/intSerializer.h"
#include "persistence/uZDSystem.h"

#include <functional>
#include <string>

namespace Rtl {
class TStream;
}

namespace BaseStore {

// Creates a stored object by its class (or class name) for the reader; nil when it cannot.
using TClassCreator =
    std::function<Rtl::Intf<Rtl::IInterface>(Rtl::TClass aClass, const std::string& aClassName, Rtl::TObject* aOwner)>;
using TSimpleClassCreator = std::function<Rtl::Intf<Rtl::IInterface>(const std::string& aClassName)>;

namespace uZDXML {

inline constexpr const char* ObjectDataSignature = "KXOS";
inline constexpr const char* ObjectDataVersion = "1";

// The model service sets it when it starts and clears it when it stops.
TClassCreator& ClassCreator();
// The creator the running call of this thread set, or an empty one.
const TSimpleClassCreator& ThreadSimpleCreator();

Rtl::Intf<BaseRuntime::IQblObjectFiler> CreateXMLFiler(bool compact, bool withDocElement, bool withoutIdentity,
                                                       bool useDefaults, BaseRuntime::TQblStreamOptions options);

std::string ObjectToXMLString(Rtl::IInterface* obj, bool compact, bool withDocElement, bool withoutIdentity,
                              BaseRuntime::TQblStreamOptions options);
void ObjectToXMLStream(Rtl::IInterface* obj, Rtl::TStream* stream, bool compact, bool withDocElement,
                       bool withoutIdentity, BaseRuntime::TQblStreamOptions options);
void ObjectToXMLFile(Rtl::IInterface* obj, const std::string& fileName, bool compact, bool withDocElement,
                     bool withoutIdentity, BaseRuntime::TQblStreamOptions options);

// Reads into the object, or creates the root object when it is nil, and answers it.
Rtl::Intf<Rtl::IInterface> XMLStringToObject(const std::string& text, Rtl::IInterface* obj, Rtl::TObject* owner,
                                             bool withDocElement, bool withoutIdentity, bool useDefaults,
                                             const TSimpleClassCreator& creator = {});
Rtl::Intf<Rtl::IInterface> XMLStringToObject(const std::string& text, Rtl::Intf<BaseRuntime::IQblStreamErrorLog>& log,
                                             Rtl::IInterface* obj, Rtl::TObject* owner, bool withDocElement,
                                             bool withoutIdentity, bool useDefaults,
                                             const TSimpleClassCreator& creator = {});
Rtl::Intf<Rtl::IInterface> XMLStreamToObject(Rtl::TStream* stream, Rtl::IInterface* obj, Rtl::TObject* owner,
                                             bool withDocElement, bool withoutIdentity, bool useDefaults,
                                             const TSimpleClassCreator& creator = {});
Rtl::Intf<Rtl::IInterface> XMLStreamToObject(Rtl::TStream* stream, Rtl::Intf<BaseRuntime::IQblStreamErrorLog>& log,
                                             Rtl::IInterface* obj, Rtl::TObject* owner, bool withDocElement,
                                             bool withoutIdentity, bool useDefaults,
                                             const TSimpleClassCreator& creator = {});
Rtl::Intf<Rtl::IInterface> XMLFileToObject(const std::string& fileName, Rtl::IInterface* obj, Rtl::TObject* owner,
                                           bool withDocElement, bool withoutIdentity, bool useDefaults);

// ---- Object data as the object store keeps it: the compact XML text and its checksum text right after it.

// The object's compact XML with its document element, followed by the checksum text.
std::string ObjectToObjectData(Rtl::IInterface* obj, BaseRuntime::TQblStreamOptions options = 1);
// Cuts stored object data after its last ">": false when there is no ">" at all.
bool SplitObjectData(const std::string& data, std::string& xml, std::string& checksum);
// True when the data has a checksum and it is that of its XML text.
bool CheckObjectData(const std::string& data);
// Reads checked object data with defaults for values left out (empty texts are not written) (into the object, or a new root object when it is nil); data whose checksum is
// missing or wrong raises EKORALException "The object data is damaged (checksum mismatch)." and nothing is read.
Rtl::Intf<Rtl::IInterface> ObjectDataToObject(const std::string& data, Rtl::IInterface* obj, Rtl::TObject* owner,
                                              const TSimpleClassCreator& creator = {});

} // namespace uZDXML
} // namespace BaseStore
