#pragma once
// Unit ApplicationMessageHook: one chain that owns the application's message event (Rtl::TApplication::OnMessage)
// and lets any number of handlers see each input message before it is delivered: the most recently registered
// first, down to the handler that held the event before the chain (if any); the first that sets handled stops the
// rest and the delivery. Registration and removal may come from any thread; handlers run on the main thread and
// must not register or remove handlers while they run.

#include "platform/rtl/Forms.h"

namespace CXControls {

using TMessageHandler = Rtl::TMessageEvent;

// Makes the chain on the first call (taking over the application's message event), then appends the handler.
// When another party has replaced the chain's dispatcher in the meantime, an assertion fails with
// "ApplicationMessageHook has been removed".
void AddApplicationMessageHook(const TMessageHandler& handler);
// Removes the first entry equal to the handler; nothing when there is none.
void RemoveApplicationMessageHook(const TMessageHandler& handler);
// Ends the chain, as unloading the library does: the application's message event is cleared when it is still the
// chain's dispatcher, and every entry goes. The next registration makes a new chain.
void DestroyApplicationMessageHook();

} // namespace CXControls
