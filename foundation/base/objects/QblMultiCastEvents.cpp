#include "foundation/base/objects/QblMultiCastEvents.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/rtl/TypInfo.h"

#include <algorithm>
#include <string>

namespace BaseRuntime {

using namespace Rtl;

namespace {

// Linear from the first handler, code first and then object.
std::int32_t FindHandler(const TMethodDynArray& handlers, const TMethodRecord& handler) {
    for (std::size_t i = 0; i < handlers.size(); ++i)
        if (handlers[i].Code == handler.Code && handlers[i].Data == handler.Data) return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace

// ---- TMulticastEvents

const TPropertyTable& TMulticastEvents::PublishedProperties() {
    static const TPropertyTable table = TPropertyTableBuilder<TMulticastEvents>()
                                            .ReadOnly("Count", &TMulticastEvents::GetCount)
                                            .Declared("OnBroadcast", NamedTypeInfo(tkMethod, "TBroadcastMethod"))
                                            .Build();
    return table;
}

std::int32_t TMulticastEvents::Add(const TMethodRecord& handler) {
    std::int32_t index = FindHandler(FHandlers, handler);
    if (index >= 0) return index;
    FHandlers.push_back(handler);
    return static_cast<std::int32_t>(FHandlers.size()) - 1;
}

std::int32_t TMulticastEvents::Remove(const TMethodRecord& handler) {
    std::int32_t index = FindHandler(FHandlers, handler);
    if (index >= 0) FHandlers.erase(FHandlers.begin() + index);
    return index;
}

std::int32_t TMulticastEvents::IndexOfHandler(const TMethodRecord& handler) const {
    return FindHandler(FHandlers, handler);
}

TMethodRecord TMulticastEvents::GetEventHandlers(std::int32_t index) const {
    if (index < 0 || index >= GetCount()) throw ERangeError(Messages::RangeError);
    return FHandlers[static_cast<std::size_t>(index)];
}

void TMulticastEvents::BroadcastAllEvents(const void* data) {
    // A private copy: handlers may add and remove handlers (themselves included) while the pass runs.
    const TMethodDynArray handlers = FHandlers;
    for (const TMethodRecord& h : handlers) BroadcastEvent(h, data);
}

void TMulticastEvents::BroadcastEvent(const TMethodRecord& handler, const void* data) {
    if (!FOnBroadcast) throw ENonFatalError("Can't broadcast an event when the OnBroadcast is unassigned!");
    FOnBroadcast(this, handler, data);
}

// ---- THandlerCollection

THandlerCollection::~THandlerCollection() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FHandlers.clear();
}

void THandlerCollection::Add(const TMethodRecord& handler) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FindHandler(FHandlers, handler) >= 0) throw EInvalidArgument("Method already exists in HandlerCollection.");
    FHandlers.push_back(handler);
}

void THandlerCollection::Remove(const TMethodRecord& handler) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    std::int32_t index = FindHandler(FHandlers, handler);
    if (index < 0) throw EInvalidArgument("Method doesn't exist in HandlerCollection.");
    FHandlers.erase(FHandlers.begin() + index);
}

bool THandlerCollection::Contains(const TMethodRecord& handler) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FindHandler(FHandlers, handler) >= 0;
}

std::int32_t THandlerCollection::Size() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return static_cast<std::int32_t>(FHandlers.size());
}

Intf<IHandlerIterator> THandlerCollection::Iterator() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return Intf<IHandlerIterator>(New<THandlerIterator>(FHandlers));
}

// ---- THandlerIterator

void THandlerIterator::GetItem(std::int32_t index, TMethodRecord& handler) {
    Assert(index >= 0 && index < GetCount(),
           "Index " + std::to_string(index) + " is out of range. Bounds 0 to " + std::to_string(GetCount() - 1) + ".",
           "QblMultiCastEvents");
    handler = FHandlers[static_cast<std::size_t>(index)];
}

bool THandlerIterator::HasHandler(const TMethodRecord& handler) { return FindHandler(FHandlers, handler) >= 0; }

} // namespace BaseRuntime
