// A package of the loader tests, built twice (LoaderProbeA, LoaderProbeB): registers a component class named
// after the package while it is loaded.

#include "platform/rtl/Classes.h"

#define TN_PROBE_JOIN2(a, b) a##b
#define TN_PROBE_JOIN(a, b) TN_PROBE_JOIN2(a, b)
#define TN_PROBE_CLASS TN_PROBE_JOIN(TLoaderProbe, TN_PROBE_LETTER)
// Expands the class name before TN_CLASS turns it into text.
#define TN_PROBE_DECLARE(Cls) TN_CLASS(Cls, Rtl::TComponent)

namespace {

class TN_PROBE_CLASS : public Rtl::TComponent {
    TN_PROBE_DECLARE(TN_PROBE_CLASS)
public:
    TN_PROBE_CLASS() = default;
};

const Rtl::TClassRegistrar ProbeClass(TN_PROBE_CLASS::StaticClass());

} // namespace
