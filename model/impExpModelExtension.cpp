/*
 * Answers questions about object classes from the schema and questions about display options from
 * the service's configuration, looking both up at each call instead of caching them. It also keeps
 * a set of listeners and tells them when a list has changed.
 */
#include "model/impExpModelExtension.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

namespace {
Intf<IObjectClass> SchemaEntry(const char* classId) { return Schema()->FindObjectClass(classId); }
} // namespace

Intf<IObjectClass> TExpModelExtension::GetExperimentKitObjectClass() { return SchemaEntry("ExperimentKit"); }
Intf<IObjectClass> TExpModelExtension::GetExperimentObjectClass() { return SchemaEntry("Experiment"); }
Intf<IObjectClass> TExpModelExtension::GetSampleObjectClass() { return SchemaEntry("EMSample"); }

// A missing configuration folder gives the default, so callers need no null test.
std::string TExpModelExtension::ConfigValue(const std::string& name, const std::string& defaultValue) {
    Intf<IVodConfigFolder> folder = GetConfiguration();
    return folder ? folder->DefaultValueByName(name, defaultValue) : defaultValue;
}

// The two switches treat unexpected text in opposite ways: here "0" still means true, because only
// "no" turns it off, whereas the next method takes "1" as false.
bool TExpModelExtension::GetShowSampleName() { return !Rtl::SameText(ConfigValue("ShowSampleNames", "yes"), "no"); }

bool TExpModelExtension::GetShowSampleTargetInfo() {
    return Rtl::SameText(ConfigValue("ShowSampleTargetInfo", "no"), "yes");
}

void TExpModelExtension::GetTargetInfoProperties(Rtl::TStrings* list) {
    if (!list) return;
    // Emptied before the lookup, so that a missing folder leaves an empty list and not old names.
    list->Clear();
    Intf<IVodConfigFolder> folder = GetConfiguration();
    Intf<IVodConfigFolder> names = folder ? folder->GetFolderByName("TargetPropertyNames") : nullptr;
    if (!names) return;
    for (int i = 0; i < names->GetValueCount(); ++i)
        if (std::string value = names->GetValues(i); !value.empty()) list->Add(value);
}

void TSocketInfoListListeners::BroadcastEvent(Rtl::IInterface* list) {
    if (!FListeners) return;
    // A listener may unregister while it is told: walk a copy.
    const std::vector<Intf<Rtl::IInterface>> listeners = *FListeners;
    // The copy holds counted references: a listener removed during the walk stays alive and is
    // still told.
    for (const auto& l : listeners)
        if (Intf<ISocketInfoListListener> listener = Rtl::Supports<ISocketInfoListListener>(l))
            listener->SocketInfoListChanged(list);
}

// Duplicates are kept, so a listener added twice is told twice and must be removed twice.
void TSocketInfoListListeners::AddChgListener(Rtl::IInterface* listener) {
    if (!FListeners) FListeners = std::make_unique<std::vector<Intf<Rtl::IInterface>>>();
    FListeners->emplace_back(listener);
}

void TSocketInfoListListeners::RemoveChgListener(Rtl::IInterface* listener) {
    if (!FListeners) return;
    for (auto it = FListeners->begin(); it != FListeners->end(); ++it)
        if (it->get() == listener) {
            // The loop has to stop here, since erasing invalidates the iterator.
            FListeners->erase(it);
            break;
        }
    if (FListeners->empty()) FListeners.reset();
}

} // namespace BaseModel
