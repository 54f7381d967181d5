#include "foundation/base/objects/QblExceptions.h"

namespace BaseRuntime {

void EQblException::Assign(const Rtl::Exception* source) {
    if (!source) return;
    SetMessage(source->Message());
    SetHelpContext(source->HelpContext());
}

namespace QblExceptions {

void AbstractError(const std::string& name) { throw EAbstractMethod("Call to abstract method " + name); }

} // namespace QblExceptions

} // namespace BaseRuntime
