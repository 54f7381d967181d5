/*
 * Shows the programming of an instrument in a progress window fed by the connection handler's
 * events. The handler hooks four of them: the first decides whether to program at all and opens
 * the window, progress and step texts then go to that window, and the last detaches and closes it.
 * The events come on a connection thread, so the window is created and given its step texts
 * through Synchronize, while show and position go to it as posted messages. The window for
 * programs without a display only keeps its state and writes each change to a journal shared by
 * the whole process.
 */
#include "instrument/plate/impAutoProgrammingProgress.h"

#include "instrument/plate/intVKTDevice.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"

#include <cstdio>

namespace VKTModel {

namespace {

// Guards gJournal alone. Log takes it after the setters have let go of FLock, so the two locks are
// never held together.
std::mutex gJournalLock;
std::vector<std::string> gJournal;

// Headless programs get the logging window unless a user interface registers its own.
const int kDefaultFormClass = (gProgressFormClass = &THeadlessProgressForm::StaticClass(), 0);

} // namespace

// ---- the logging window

void THeadlessProgressForm::Log(const std::string& line) {
    Core::OutputDebugString("Programming window: " + line);
    std::lock_guard<std::mutex> guard(gJournalLock);
    gJournal.push_back(line);
}

std::vector<std::string> THeadlessProgressForm::Journal() {
    std::lock_guard<std::mutex> guard(gJournalLock);
    return gJournal;
}

void THeadlessProgressForm::ClearJournal() {
    std::lock_guard<std::mutex> guard(gJournalLock);
    gJournal.clear();
}

bool THeadlessProgressForm::GetProgrammingInProgress() {
    std::lock_guard<std::mutex> guard(FLock);
    return FInProgress;
}

std::string THeadlessProgressForm::GetProgressMessage() {
    std::lock_guard<std::mutex> guard(FLock);
    return FMessage;
}

std::string THeadlessProgressForm::GetText() {
    std::lock_guard<std::mutex> guard(FLock);
    return FText;
}

// Logs once the inner block has released FLock. This line enters the journal at once, but a posted
// message does so only when HandleMessage gets it, so the journal's order can differ from that of
// the calls.
void THeadlessProgressForm::SetProgrammingInProgress(bool value) {
    {
        std::lock_guard<std::mutex> guard(FLock);
        FInProgress = value;
    }
    Log(std::string("in progress ") + (value ? "yes" : "no"));
}

void THeadlessProgressForm::SetProgressMessage(const std::string& value) {
    {
        std::lock_guard<std::mutex> guard(FLock);
        FMessage = value;
    }
    Log("step " + value);
}

void THeadlessProgressForm::SetText(const std::string& value) {
    {
        std::lock_guard<std::mutex> guard(FLock);
        FText = value;
    }
    Log("title " + value);
}

void THeadlessProgressForm::CloseProgressForm() {
    // Held until the main loop has delivered what was posted before the close.
    _AddRef();
    Core::post([this] {
        Log("closed");
        _Release();
    });
}

void THeadlessProgressForm::HandleMessage(const Core::TMessage& message) {
    if (message.Msg == kProgressPositionMessage) Log("progress " + std::to_string(message.LParam));
    else if (message.Msg == kProgressShowMessage) Log("shown");
}

// ---- the handler

TAutoProgrammingHandler::TAutoProgrammingHandler(TVktAnalyzer* analyzer) : FAnalyzer(analyzer) {
    // The lambdas hold this handler by plain pointer, which is why the destructor has to take them
    // out again.
    TIaConnectionHandler& h = analyzer->ConnectionHandler();
    h.OnBeforeProgramming = [this](void* s, TIaCHThread* t, TIaCHProgramWhat w, std::string& f, bool& d) {
        CHBeforeProgramming(s, t, w, f, d);
    };
    h.OnProgrammingProgress = [this](void* s, TIaCHThread* t, int p) { CHProgrammingProgress(s, t, p); };
    h.OnProgrammingMessage = [this](void* s, TIaCHThread* t, const std::string& m) { CHProgrammingMessage(s, t, m); };
    h.OnAfterProgramming = [this](void* s, TIaCHThread* t, TIaCHProgramWhat w) { CHAfterProgramming(s, t, w); };
}

// The analyzer must still exist here, since its connection handler is reached to clear the four
// events.
TAutoProgrammingHandler::~TAutoProgrammingHandler() {
    TIaConnectionHandler& h = FAnalyzer->ConnectionHandler();
    h.OnBeforeProgramming = nullptr;
    h.OnProgrammingProgress = nullptr;
    h.OnProgrammingMessage = nullptr;
    h.OnAfterProgramming = nullptr;
    FAnalyzer = nullptr;
}

bool TAutoProgrammingHandler::HasWindow() {
    std::lock_guard<std::mutex> guard(FLock);
    return bool(FForm);
}

void TAutoProgrammingHandler::CHBeforeProgramming(void*, TIaCHThread* thread, TIaCHProgramWhat, std::string& fileName,
                                                  bool& doProgram) {
    // Without a programming file doProgram turns false and nothing else happens: no window, and
    // fileName stays as it was.
    doProgram = !FAnalyzer->ProgrammingDatFile.empty();
    if (!doProgram) return;
    fileName = FAnalyzer->ProgrammingDatFile;
    thread->Synchronize([this] { CreateProgressForm(); });
    Core::TMessageHandle handle;
    {
        std::lock_guard<std::mutex> guard(FLock);
        handle = FForm->GetHandle();
        // Otherwise the ShowMessage below would open the new window with the last step text of an
        // earlier programming.
        FLastMessage.clear();
    }
    Core::PostMessage(handle, kProgressShowMessage, 0, 0);
    thread->Synchronize([this] { ShowMessage(); });
}

// A position that comes before the window exists or after it was detached is dropped.
void TAutoProgrammingHandler::CHProgrammingProgress(void*, TIaCHThread*, int progressPos) {
    std::lock_guard<std::mutex> guard(FLock);
    if (FForm) Core::PostMessage(FForm->GetHandle(), kProgressPositionMessage, 0, progressPos);
}

void TAutoProgrammingHandler::CHProgrammingMessage(void*, TIaCHThread* thread, const std::string& message) {
    {
        std::lock_guard<std::mutex> guard(FLock);
        FLastMessage = message;
    }
    thread->Synchronize([this] { ShowMessage(); });
}

// Takes the window out under the lock first, so that later progress finds none, then works on its
// own reference without the lock. With no window open it does nothing.
void TAutoProgrammingHandler::CHAfterProgramming(void*, TIaCHThread*, TIaCHProgramWhat) {
    Rtl::Intf<IAutoProgrammingProgressForm> form;
    {
        std::lock_guard<std::mutex> guard(FLock);
        form = FForm;
        FForm = nullptr;
    }
    if (!form) return;
    form->SetProgrammingInProgress(false);
    form->CloseProgressForm();
}

// Checks the class for the interface before creating anything, so the entry used for the cast
// exists and a failed check leaves no object behind.
void TAutoProgrammingHandler::CreateProgressForm() {
    if (!gProgressFormClass) throw Rtl::Exception("ProgressFormClass not assigned!");
    if (!gProgressFormClass->Supports(IAutoProgrammingProgressForm::IID))
        throw Rtl::Exception("ProgressFormClass doesn't support IAutoProgrammingProgressForm");
    Rtl::TObject* object = gProgressFormClass->Create();
    const Rtl::TInterfaceEntry* entry = gProgressFormClass->GetInterfaceEntry(IAutoProgrammingProgressForm::IID);
    Rtl::Intf<IAutoProgrammingProgressForm> form(static_cast<IAutoProgrammingProgressForm*>(entry->Cast(object)));
    char title[512];
    std::snprintf(title, sizeof title, "Programming instrument at %s",
                  FAnalyzer->ConnectionHandler().GetInstrIPAddress().c_str());
    form->SetText(title);
    form->SetProgrammingInProgress(true);
    // Stored last: progress from the connection thread sees either no window or one whose title
    // and state are set.
    std::lock_guard<std::mutex> guard(FLock);
    FForm = form;
}

void TAutoProgrammingHandler::ShowMessage() {
    Rtl::Intf<IAutoProgrammingProgressForm> form;
    std::string text;
    {
        std::lock_guard<std::mutex> guard(FLock);
        form = FForm;
        text = FLastMessage;
    }
    if (form) form->SetProgressMessage(text);
}

} // namespace VKTModel
