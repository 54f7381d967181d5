#include "ShowcaseObjects.h"

namespace Showcase {

const Rtl::TPropertyTable& TShowcaseSample::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TShowcaseSample>()
                                                 .Property("SampleName", &TShowcaseSample::SampleName)
                                                 .Property("Position", &TShowcaseSample::Position)
                                                 .Property("Concentration", &TShowcaseSample::Concentration)
                                                 .Property("Enabled", &TShowcaseSample::Enabled)
                                                 .Property("Channel", &TShowcaseSample::Channel)
                                                 .Build();
    return table;
}

static Rtl::TClassRegistrar registrar(TShowcaseSample::StaticClass());

} // namespace Showcase
