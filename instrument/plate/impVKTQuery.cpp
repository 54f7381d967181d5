/*
 * Moves the sample IDs of a stored sample editor into an experiment's sample information, and
 * registers the plate query tools and this converter. ConvertFromSream reads the stored object and
 * passes it to ConvertFromSamples, which pairs samples and information entries by index. The
 * registrars at the end are static objects, so their work is done during static initialization.
 */
#include "instrument/plate/impVKTQuery.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/intPropertyTypes.h"
#include "model/samples/impZDSample.h"
#include "model/uModelClassIds.h"
#include "persistence/intQuery.h"
#include "platform/rtl/Classes.h"

namespace VKTModel::impVKTQuery {

using Rtl::Intf;

TVKTSampleEditorConverter::TVKTSampleEditorConverter() { FVersionDescription = "VKT Sample Editor Conversion Service"; }

// The version argument is ignored. A missing object, or one that is no sample editor, leaves the
// information untouched.
void TVKTSampleEditorConverter::ConvertFromSream(BaseModel::IAnlsAndSampleInfo* info,
                                                 BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                                 std::uint16_t) {
    try {
        Intf<BaseRuntime::IQblStreamable> samples = reader->ReadObject(owner, "Samples", nullptr);
        if (Intf<BaseModel::ISampleEditor> editor = samples ? Rtl::Supports<BaseModel::ISampleEditor>(samples) : nullptr)
            ConvertFromSamples(info, editor.get());
    } catch (...) {
        if (BaseRuntime::NelkoInstalled())
            if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler()) {
                // The current exception can only be fetched inside the catch block. Without an
                // installed system or a handler the error is dropped silently.
                handler->SilentException(std::current_exception(), 0);
                return;
            }
    }
}

void TVKTSampleEditorConverter::ConvertFromSamples(BaseModel::IAnlsAndSampleInfo* info,
                                                   BaseModel::ISampleEditor* editor) {
    // Both interfaces are taken from the same editor: one gives the samples, the other their
    // count.
    Intf<BaseModel::ISampleList> samples = Rtl::Supports<BaseModel::ISampleList>(editor);
    Intf<BaseStore::IEMList> list = Rtl::Supports<BaseStore::IEMList>(editor);
    if (!samples || !list) return;
    const std::int32_t count = list->GetCount();
    // The count is set first so that the loop has an entry to fill for each index.
    info->SetSampleInfoCount(count);
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<intVKTExpModel::IVKTSample> sample = Rtl::Supports<intVKTExpModel::IVKTSample>(samples->GetSampleItems(i));
        // Skipping keeps the indexes aligned: if sample 3 is no plate sample, entry 3 stays as it
        // is and sample 4 still goes to entry 4.
        if (!sample) continue;
        Intf<BaseModel::ISampleInfo> sampleInfo = info->GetSampleInfo(i);
        if (!sampleInfo) continue;
        if (Intf<BaseModel::IProperty> property = sampleInfo->PropertyByType("Sample ID", -1))
            property->SetAsString(sample->GetSampleID());
    }
}

namespace {
const Rtl::TClassRegistrar RegisterInstrumentQuery(TVKTInstrumentQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterExperimentQuery(TVKTExperimentQuery::StaticClass());
const Rtl::TClassRegistrar RegisterConverter(TVKTSampleEditorConverter::StaticClass());
const Rtl::TClassAliasRegistrar RegisterConverterAlias(TVKTSampleEditorConverter::StaticClass(),
                                                       "VKTSampleEditorConverter");
// Ties the string IDs to their classes, both in the query tool category.
const BaseModel::TModelClassIdsRegistrar QueryClassIds({
    {"VKT_Instrument_Query", "VKT_Instrument_Query", BaseStore::intQuery::QueryToolCategory,
     &TVKTInstrumentQueryTool::StaticClass()},
    {"VKTExpQueryTool", "VKT Experiment Query Tool", BaseStore::intQuery::QueryToolCategory,
     &TVKTExperimentQuery::StaticClass()},
});
} // namespace

} // namespace VKTModel::impVKTQuery
