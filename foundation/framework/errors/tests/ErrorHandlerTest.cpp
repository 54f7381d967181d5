// The error handler on its own: entries, boxes by severity and controller state, ending the program, remapped
// access violations, transactions, saved exception information and the event log.

#include "foundation/testsupport/FrameworkTesting.h"
#include "foundation/framework/errors/impErrorHandler.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "foundation/util/memory/tcMemoryBlock.h"
#include "platform/core/MessageTarget.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Variant.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace BaseRuntime;
using namespace BaseRuntime::ErrorDialogs;
using FrameworkTesting::Controller;
using FrameworkTesting::TRecordingDialogs;
using FrameworkTesting::TTempFolder;
using Rtl::Intf;

namespace {

// A handler of its own with the controller of the process in a chosen state; everything that asks the program
// to end is taken back afterwards.
class ErrorHandler : public ::testing::Test {
protected:
    // Runs before each test, and the test that ends the program twice also calls it in its middle.
    // The interface reference and the plain pointer name the same handler; the pointer reaches
    // members that IErrorHandler lacks, such as SetEventLog and SavedInfo.
    void SetUp() override {
        Rtl::Application()->Title = "Thermion 7";
        Object = Rtl::New<TErrorHandler>();
        Handler = Intf<IErrorHandler>(static_cast<IErrorHandler*>(Object));
    }
    // The controller and the application belong to the whole process, so a shut-down message or
    // quit request left waiting would be seen by the next test. Object keeps its old value here
    // and must not be used again until SetUp has set it.
    void TearDown() override {
        Handler = nullptr;
        Core::RemoveMessage(static_cast<Core::TMessageHandle>(Controller().GetHandle()), WM_NELKO_SHUTDOWN);
        Rtl::Application()->RemoveQuit();
        Controller().SetState(ctrlsStopped);
        Rtl::Application()->SetMainForm(nullptr);
    }
    void State(TControllerState s) { Controller().SetState(s); }
    // True while a quit request waits in the application. The tests read it as the sign that an
    // error ended the program.
    bool ProgramAskedToEnd() { return Rtl::Application()->QuitPending(); }

    // Takes the place of real boxes: each box that would be shown is added to Boxes, and a Yes/No
    // question gets YesNoAnswer, which lets the program go on unless a test sets idNo. Boxes
    // accumulate until a test clears them.
    TRecordingDialogs Dialogs;
    TErrorHandler* Object = nullptr;
    Intf<IErrorHandler> Handler;
};

// Wraps a copy of the exception without leaving it active in the caller. The copy has the static
// type E, so pass the concrete class; through a reference to a base class the derived part would
// be cut off.
template <class E>
std::exception_ptr Raised(const E& e) {
    return std::make_exception_ptr(e);
}

// Describes the thread that calls it, so the expected texts are right only when it is called on
// the thread that reported the error, here the main thread. For other threads the tests call
// ThreadInfoOf with the id.
std::string ThreadHex() { return TErrorHandler::ThreadInfoOf(Core::GetCurrentThreadId()); }

} // namespace

// Each row gives the parts of the text that depend on the severity; the middle part is the same
// for all three. Only an information entry comes without heading and question and with a single OK
// button.
TEST_F(ErrorHandler, TheBoxFollowsTheSeverityWhileTheControllerRuns) {
    State(ctrlsRunning);
    struct Case {
        TNelkoExceptionSeverity Severity;
        const char* Prefix;
        const char* Suffix;
        TErrorDialogIcon Icon;
        TErrorDialogButtons Buttons;
    } cases[] = {
        {NelkoES_Unknown, "Error:\r\n", "\r\n\r\nDo you want to try to continue running the program?",
         TErrorDialogIcon::Warning, TErrorDialogButtons::YesNo},
        {NelkoES_Info, "", "", TErrorDialogIcon::Information, TErrorDialogButtons::Ok},
        {NelkoES_Warning, "Warning:\r\n", "\r\n\r\nDo you want to try to continue running the program?",
         TErrorDialogIcon::Warning, TErrorDialogButtons::YesNo},
    };
    for (const Case& c : cases) {
        // Boxes from the previous row would break the count of one and leave the old box at index
        // 0.
        Dialogs.Boxes.clear();
        Handler->ErrorOccured(55, c.Severity, "Lid open", 0);
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        const auto& box = Dialogs.Boxes[0];
        EXPECT_EQ(box.Caption, "Thermion 7");
        // For the warning row this gives "Warning:", an empty line, "Lid open", an empty line, the
        // thread line, and then the question after further line breaks. Those line breaks stay
        // even when the suffix is empty, as in the information row.
        EXPECT_EQ(box.Text, std::string(c.Prefix) + "\r\nLid open\r\n\r\nError occurred in thread " + ThreadHex() +
                                "\r\n\r\n" + c.Suffix);
        EXPECT_EQ(box.Icon, c.Icon);
        EXPECT_EQ(box.Buttons, c.Buttons);
        // Yes (and OK) go on.
        EXPECT_FALSE(ProgramAskedToEnd());
    }
    // With the number.
    Handler->SetIncludeErrorNumber(true);
    // With the number switched on, its line stands where the empty line before the message was:
    // "Error number: 55" is directly followed by "Note".
    Dialogs.Boxes.clear();
    Handler->ErrorOccured(55, NelkoES_Info, "Note", 0);
    EXPECT_EQ(Dialogs.Boxes.at(0).Text, "Error number: 55\r\nNote\r\n\r\nError occurred in thread " + ThreadHex() + "\r\n\r\n");
}

// Two ways to the end: the user answers No to a warning, or an error is fatal because of its
// severity. The second half also shows that the end goes through the main form, which can refuse
// it.
TEST_F(ErrorHandler, NoToTheQuestionOrAFatalErrorEndsTheProgram) {
    State(ctrlsRunning);
    Dialogs.YesNoAnswer = idNo;
    Handler->ErrorOccured(1, NelkoES_Warning, "careful", 0);
    EXPECT_TRUE(ProgramAskedToEnd());
    // The controller heard of the end and asked for its shut-down.
    EXPECT_EQ(Controller().GetState(), ctrlsShutdownPending);
    // Starts the second half with a new handler and no waiting quit request; otherwise the check
    // that a refusing form keeps the program alive would see the request of the first half.
    // Dialogs is not renewed, so its boxes are cleared by hand.
    TearDown();
    SetUp();
    Dialogs.Boxes.clear();

    // A main form is closed; one that refuses to close keeps the program alive.
    struct TRefuse {
        // Setting the action to caNone is how a form's close handler refuses to close.
        void OnClose(Rtl::TObject*, Rtl::TCloseAction& action) { action = Rtl::caNone; }
    } refuse;
    auto* form = Rtl::New<Rtl::TCustomForm>();
    form->Show();
    Rtl::Application()->SetMainForm(form);
    form->OnClose = Rtl::TCloseEvent::Bind<&TRefuse::OnClose>(&refuse);
    State(ctrlsStarting);
    // The same error is reported twice, first with the refusing close handler and then without it,
    // so only the form's answer differs between the two results.
    Handler->ErrorOccured(2, NelkoES_Error, "broken", 0);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    // A search backwards from position 0 can match only at the very start, so a result of 0 means
    // "begins with". The other checks of this form work the same way.
    EXPECT_EQ(Dialogs.Boxes[0].Text.rfind("Fatal error:\r\n", 0), 0u);
    // 26 is the length of the expected ending: four characters of line breaks and 22 of the
    // sentence.
    EXPECT_EQ(Dialogs.Boxes[0].Text.substr(Dialogs.Boxes[0].Text.size() - 26), "\r\n\r\nThe program will stop.");
    EXPECT_EQ(Dialogs.Boxes[0].Buttons, TErrorDialogButtons::Ok);
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TErrorDialogIcon::Error);
    EXPECT_FALSE(ProgramAskedToEnd());
    // Unbinding lets the form close on the next report, and also ends the form's link to the local
    // refuse object.
    form->OnClose = nullptr;
    Handler->ErrorOccured(2, NelkoES_Error, "broken", 0);
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(ProgramAskedToEnd());
    // The application must drop its main form before the form is freed, or it would be left with a
    // pointer to a dead object.
    Rtl::Application()->SetMainForm(nullptr);
    form->Free();
}

// Goes through the stopped, shut-down pending and stopping states. Here the waiting requests
// decide whether a box appears, and no box asks a question or announces the end of the program.
TEST_F(ErrorHandler, OutsideTheRunStatesTheBoxOnlyInforms) {
    // Stopped: no box at all.
    Handler->ErrorOccured(3, NelkoES_Error, "quiet", 0);
    EXPECT_TRUE(Dialogs.Boxes.empty());

    // Looks for the shut-down message addressed to the controller. It is separate from the quit
    // request that ProgramAskedToEnd looks at, and the cases below need the two in different
    // combinations.
    const auto shutdownWaits = [] {
        return Core::HasMessage(static_cast<Core::TMessageHandle>(Controller().GetHandle()), WM_NELKO_SHUTDOWN);
    };
    // Shut-down pending: a box only while both the shut-down request and the quit request wait; both wait again
    // afterwards.
    State(ctrlsRunning);
    Controller().RequestShutdown();
    ASSERT_TRUE(shutdownWaits());
    // Only the shut-down request waits at this point, so no box appears, and the request must
    // still be there afterwards.
    Handler->ErrorOccured(4, NelkoES_Error, "late", 0);
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_TRUE(shutdownWaits());
    // Adds the second request, so the same error now gets its box.
    Rtl::Application()->PostQuit();
    Handler->ErrorOccured(4, NelkoES_Error, "late", 0);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    // The heading is still that of a fatal error, but the sentence that the program will stop is
    // missing, as the end is already under way.
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Fatal error:\r\n\r\nlate\r\n\r\nError occurred in thread " + ThreadHex() + "\r\n\r\n");
    EXPECT_EQ(Dialogs.Boxes[0].Buttons, TErrorDialogButtons::Ok);
    EXPECT_TRUE(shutdownWaits());
    EXPECT_TRUE(ProgramAskedToEnd());

    // Stopping: a box only while the quit request waits.
    Dialogs.Boxes.clear();
    // The quit request posted above is still waiting, which is what lets the next box appear.
    State(ctrlsStopping);
    Handler->ErrorOccured(5, NelkoES_Warning, "going", 0);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    // A warning gets the error icon here, while in the running state it has the warning icon:
    // during the stop the severity does not choose the icon.
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TErrorDialogIcon::Error);
    EXPECT_TRUE(ProgramAskedToEnd());
    Rtl::Application()->RemoveQuit();
    Handler->ErrorOccured(5, NelkoES_Warning, "going", 0);
    // The count stays at the one box from before, since Boxes was not cleared and the second
    // report added nothing.
    EXPECT_EQ(Dialogs.Boxes.size(), 1u);
}

// Suppressing the box and suppressing the log are independent settings. The log's count shows it:
// reports 10, 11 and the first 12 bring it to 3, and the second 12 and report 13 leave it there.
TEST_F(ErrorHandler, SuppressedBoxesAndInfoEntriesFollowTheSettingsWhileTheLogGetsItsRecords) {
    TTempFolder temp;
    Intf<INelkoEventLog> log(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>(ApplicationEventLogName)));
    log->SetFilename(temp.File("app.xml"));
    // With automatic saving the file can be read at the end of the test without an explicit save.
    log->SetAutoSave(true);
    log->SetUseXMLWhenSaving(true);
    log->SetUseInMemoryList(true);
    // Set through the object, because IErrorHandler only offers a getter for the event log.
    Object->SetEventLog(log.get());
    State(ctrlsRunning);
    Handler->SetSuppressDialog(true);
    Handler->ErrorOccured(10, NelkoES_Unknown, "silent", 0);
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(log->GetCount(), 1);
    Handler->SetSuppressDialog(false);
    // The silent form suppresses the box for this one report only; the setting itself must read
    // false afterwards.
    Handler->SilentError(11, NelkoES_Unknown, "also silent", 0);
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_FALSE(Handler->GetSuppressDialog());
    EXPECT_EQ(log->GetCount(), 2);
    Handler->SetSuppressDialog(true);
    Handler->ErrorOccured(12, NelkoES_Info, "info", 0);
    EXPECT_EQ(log->GetCount(), 3);
    // Switches off logging for information entries alone; errors are still logged until
    // SetSuppressLogging is called.
    Handler->SetLogNelkoES_Info(false);
    Handler->ErrorOccured(12, NelkoES_Info, "info", 0);
    EXPECT_EQ(log->GetCount(), 3);
    Handler->SetSuppressLogging(true);
    Handler->ErrorOccured(13, NelkoES_Error, "unlogged", 0);
    EXPECT_EQ(log->GetCount(), 3);
    const std::string text = TnTest::ReadFile(temp.File("app.xml"));
    EXPECT_NE(text.find("<ErrorNo>11</ErrorNo>"), std::string::npos);
    EXPECT_NE(text.find("<Source>Nelko Errorhandler</Source>"), std::string::npos);
    EXPECT_NE(text.find("<Category>Error</Category>"), std::string::npos);
    // The report made while logging was suppressed must be missing from the file as well as from
    // the count.
    EXPECT_EQ(text.find("unlogged"), std::string::npos);
}

// An exception without a number of its own gets 100, and its severity comes from the controller:
// Unknown while running, Error while starting. A framework exception keeps the number and severity
// it carries, whatever the state.
TEST_F(ErrorHandler, UnhandledExceptionsGetTheirNumberAndASeverityByTheControllerState) {
    TTempFolder temp;
    Intf<INelkoEventLog> log(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>(ApplicationEventLogName)));
    log->SetUseInMemoryList(true);
    Object->SetEventLog(log.get());
    Handler->SetSuppressDialog(true);
    State(ctrlsRunning);
    Rtl::Application()->HandleException(nullptr, Raised(Rtl::EConvertError("bad number")));
    State(ctrlsStarting);
    Rtl::Application()->HandleException(nullptr, Raised(Rtl::EConvertError("bad number")));
    Rtl::Application()->HandleException(nullptr, Raised(ENelkoException("own", 321, NelkoES_Warning)));
    // The main loop's unhandled exceptions come here too.
    Core::post([] { throw Rtl::EConvertError("posted"); });
    // Runs the posted function, whose exception leaves it inside the main loop and reaches the
    // handler from there as the fourth entry.
    Core::processPending();
    ASSERT_EQ(log->GetCount(), 4);
    // Entries are numbered in the order of the reports, from 0.
    auto entry = [&](int i) { return Supports<IErrorLogItem>(log->GetItems(i)); };
    EXPECT_EQ(entry(0)->GetErrorNo(), 100);
    EXPECT_EQ(entry(0)->GetSeverity(), NelkoES_Unknown);
    EXPECT_EQ(entry(0)->GetCategory(), "Exception");
    EXPECT_EQ(entry(0)->GetErrorMessage(), "bad number");
    EXPECT_EQ(entry(0)->GetCallstack(), "Exception \"EConvertError\" raised in thread " + ThreadHex() + "\r\n\r\n");
    EXPECT_EQ(entry(1)->GetSeverity(), NelkoES_Error);
    EXPECT_EQ(entry(2)->GetErrorNo(), 321);
    EXPECT_EQ(entry(2)->GetSeverity(), NelkoES_Warning);
    EXPECT_EQ(entry(3)->GetErrorMessage(), "posted");
    // The silent form: the framework exception's own number, 1948 for any other.
    Handler->SilentException(Raised(Rtl::EConvertError("x")), 0);
    Handler->SilentException(Raised(ENelkoException("y", 77, NelkoES_Info)), 0);
    EXPECT_EQ(entry(4)->GetErrorNo(), 1948);
    // The controller is still starting, yet the severity is Unknown: the silent form does not take
    // it from the state as HandleException does.
    EXPECT_EQ(entry(4)->GetSeverity(), NelkoES_Unknown);
    EXPECT_EQ(entry(5)->GetErrorNo(), 77);
}

// No remapping is switched on here, so the test also shows that a new handler remaps by itself.
// The entry keeps the number and severity of the report, while the exception inside it is replaced
// by an internal error with its own.
TEST_F(ErrorHandler, AccessViolationsAreReportedAsInternalErrors) {
    Intf<INelkoEventLog> log(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>(ApplicationEventLogName)));
    log->SetUseInMemoryList(true);
    Object->SetEventLog(log.get());
    State(ctrlsRunning);
    EAccessViolation av("Access violation at address 0040 in module 'x'. Read of address 00000000");
    // A recognisable value, to check below that the help context is carried over to the
    // replacement.
    av.SetHelpContext(9);
    Rtl::Application()->HandleException(nullptr, Raised(av));
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text.find("Access violation"), std::string::npos);
    // Only the words for the access violation are replaced; the address after them stays in the
    // text.
    EXPECT_NE(Dialogs.Boxes[0].Text.find("Internal error at address 0040"), std::string::npos);
    Intf<IErrorLogItem> entry = Supports<IErrorLogItem>(log->GetItems(0));
    EXPECT_EQ(entry->GetErrorNo(), 100);
    EXPECT_EQ(entry->GetSeverity(), NelkoES_Unknown);
    EXPECT_EQ(entry->GetUserMessage(),
              "An internal software error has occurred. It is strongly recommended that you save all work, stop the "
              "application and restart it.");
    try {
        // An exception_ptr cannot be looked into directly, so the copy is thrown again to see its
        // class and values.
        std::rethrow_exception(entry->GetExceptionCopy());
    } catch (const EInternalSystemError& e) {
        // The copy has number 1164 and severity Error, while the entry around it says 100 and
        // Unknown.
        EXPECT_EQ(e.ErrorNo(), 1164);
        EXPECT_EQ(e.Severity(), NelkoES_Error);
        EXPECT_EQ(e.HelpContext(), 9);
    } catch (...) {
        ADD_FAILURE() << "the copy is no internal error";
    }
    // The log-file text remaps what the stack says of the original.
    Intf<IErrorLogItemImpl> impl = Supports<IErrorLogItemImpl>(entry);
    // Covers both things to be replaced, the quoted class name and the plain words; the mixed case
    // shows that letter case does not matter.
    impl->SetCallstack("Exception \"EAccessViolation\" raised\r\naccess VIOLATION here");
    const std::string text = impl->GetAsLogFileString();
    // Leaving out the first letter makes the search find both "Access" and "access".
    EXPECT_EQ(text.find("ccess violation"), std::string::npos);
    EXPECT_NE(text.find("\"EInternalError\""), std::string::npos);
    EXPECT_NE(text.find("Internal error here"), std::string::npos);
}

// Active transactions put their messages before the error in the order they were started. An error
// without exception also adds its own message to the prefix, so its prefix and error message are
// equal; for an exception the prefix holds the transactions alone.
TEST_F(ErrorHandler, TransactionsPrefixTheirMessagesUntilTheyEnd) {
    Intf<INelkoEventLog> log(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>(ApplicationEventLogName)));
    log->SetUseInMemoryList(true);
    Object->SetEventLog(log.get());
    Handler->SetSuppressDialog(true);
    Intf<IErrorTransaction> outer = Handler->StartNormalTransaction("Saving the run. ");
    Intf<IErrorTransaction> inner = Handler->StartNormalTransaction("Writing the plate. ");
    Handler->ErrorOccured(1, NelkoES_Error, "disk full", 0);
    Handler->ExceptionOccured(2, NelkoES_Error, Raised(Rtl::EConvertError("bad")), 0);
    auto entry = [&](int i) { return Supports<IErrorLogItem>(log->GetItems(i)); };
    EXPECT_EQ(entry(0)->GetErrorMessage(), "Saving the run. Writing the plate. disk full");
    EXPECT_EQ(entry(0)->GetPrefix(), "Saving the run. Writing the plate. disk full");
    EXPECT_EQ(entry(1)->GetPrefix(), "Saving the run. Writing the plate. ");
    EXPECT_EQ(entry(1)->GetErrorMessage(), "Saving the run. Writing the plate. bad");
    // Stopping the outer one ends the inner one too; a transaction not in the list changes nothing.
    Handler->StopTransaction(outer.get());
    Handler->StopTransaction(inner.get());
    Handler->ErrorOccured(3, NelkoES_Error, "later", 0);
    EXPECT_EQ(entry(2)->GetErrorMessage(), "later");
    // Starting a transaction twice keeps one entry; dropping the last outside reference ends it.
    Intf<IErrorTransaction> t = Handler->StartNormalTransaction("T. ");
    // A second list entry would make the message below "T. T. x".
    Handler->StartCustomTransaction(t.get());
    Handler->ErrorOccured(4, NelkoES_Error, "x", 0);
    EXPECT_EQ(entry(3)->GetErrorMessage(), "T. x");
    // The handler's list does not keep a transaction alive, so callers must hold the reference for
    // as long as the prefix should apply.
    t = nullptr;
    Handler->ErrorOccured(5, NelkoES_Error, "y", 0);
    EXPECT_EQ(entry(4)->GetErrorMessage(), "y");
    // A transaction moved to another handler leaves the first.
    Intf<IErrorHandler> other(static_cast<IErrorHandler*>(Rtl::New<TErrorHandler>()));
    Intf<IErrorTransaction> moving = Handler->StartNormalTransaction("M. ");
    moving->SetErrorHandler(other.get());
    Handler->ErrorOccured(6, NelkoES_Error, "z", 0);
    EXPECT_EQ(entry(5)->GetErrorMessage(), "z");
    // The transaction now belongs to the other handler, so it is released before that handler.
    moving = nullptr;
    other = nullptr;
}

// Information saved where an exception was caught replaces that of the reporting thread, is used
// up by one report and expires after ten minutes.
TEST_F(ErrorHandler, SavedInformationServesTheLaterReportForTenMinutes) {
    Intf<INelkoEventLog> log(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>(ApplicationEventLogName)));
    log->SetUseInMemoryList(true);
    Object->SetEventLog(log.get());
    Handler->SetSuppressDialog(true);
    std::uint32_t now = 0xFFFFFF00u; // the tick counter wraps meanwhile
    // Replaces the clock by the local variable, so that ten minutes pass without waiting.
    Object->SavedInfo().Ticks = [&] { return now; };
    std::exception_ptr e = Raised(Rtl::EConvertError("kept"));
    std::string workerInfo;
    // Saving on another thread makes the saved information differ from that of the reporting main
    // thread. The join also makes workerInfo ready to be read.
    std::thread([&] {
        Object->SaveExceptionInfo(e);
        workerInfo = TErrorHandler::ThreadInfoOf(Core::GetCurrentThreadId());
    }).join();
    EXPECT_EQ(Object->SavedInfo().Count(), 1);
    Object->SaveExceptionInfo(e); // already kept
    EXPECT_EQ(Object->SavedInfo().Count(), 1);
    // Thread id 0 would normally mean the calling thread, but the information saved for this
    // exception goes first.
    Handler->ExceptionOccured(1, NelkoES_Error, e, 0);
    auto entry = [&](int i) { return Supports<IErrorLogItemImpl>(log->GetItems(i)); };
    EXPECT_EQ(entry(0)->GetThreadInfo(), workerInfo);
    EXPECT_EQ(entry(0)->GetCallstack(), "Exception \"EConvertError\" raised in thread " + workerInfo + "\r\n\r\n");
    // The report has taken the saved item out of the list.
    EXPECT_EQ(Object->SavedInfo().Count(), 0);

    // Several items saved, then more than ten minutes pass: one sweep removes them all.
    std::exception_ptr a = Raised(Rtl::EConvertError("a")), b = Raised(Rtl::EConvertError("b"));
    Object->SaveExceptionInfo(a);
    Object->SaveExceptionInfo(b);
    // From 0xFFFFFF00 the counter wraps to 599745. Unsigned subtraction still gives an age of
    // 600001 ms, just over the limit of 600000; a plain comparison of the two values would go
    // wrong.
    now += 600001;
    // Saving is also what triggers the sweep: a and b go, c stays, which leaves one item.
    Object->SaveExceptionInfo(Raised(Rtl::EConvertError("c")));
    EXPECT_EQ(Object->SavedInfo().Count(), 1);
    Handler->ExceptionOccured(2, NelkoES_Error, a, 0);
    EXPECT_EQ(entry(1)->GetThreadInfo(), ThreadHex());
}

// The first box takes the beep and resets the setting, so it has to be set again for each beep.
TEST_F(ErrorHandler, TheBeepGoesWithTheNextShownEntryOnly) {
    State(ctrlsRunning);
    Handler->SetBeepOnNextException(true);
    Handler->ErrorOccured(1, NelkoES_Info, "one", 0);
    Handler->ErrorOccured(2, NelkoES_Info, "two", 0);
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_TRUE(Dialogs.Boxes[0].Beep);
    EXPECT_FALSE(Dialogs.Boxes[1].Beep);
    EXPECT_FALSE(Handler->GetBeepOnNextException());
}

// The error is reported on a worker while the box has to come up on the main thread, so the main
// thread must keep handling messages meanwhile.
TEST_F(ErrorHandler, ReportsOfWorkersAreShownOnTheMainThread) {
    State(ctrlsRunning);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Handler->ErrorOccured(8, NelkoES_Info, "from a worker", 0);
        done = true;
    });
    // Pumps messages until the worker has returned from its report, for at most 5000 ms. Joining
    // first would block the thread that has to show the box.
    EXPECT_TRUE(Core::pumpUntil([&] { return done.load(); }, 5000));
    worker.join();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_NE(Dialogs.Boxes[0].Text.find("from a worker"), std::string::npos);
}

namespace {
// A thread that catches its own exception and passes it on, as a real worker's Execute would.
class TFailingWorker : public Core::TDebugThread {
    TN_CLASS(TFailingWorker, Core::TDebugThread)
public:
    // The name given here appears in quotes in the thread information checked below.
    TFailingWorker() : TDebugThread(false, "Sampler") {}

protected:
    void Execute() override {
        try {
            throw Rtl::EConvertError("worker broke");
        } catch (...) {
            // Called inside the catch block, while the exception is still the current one.
            HandleException();
        }
    }
};
} // namespace

// The first part checks an exception handed over by a worker; the second goes through the texts
// that GetStackAsStringEx gives with and without tracking and for different exceptions.
TEST_F(ErrorHandler, DebugThreadsHandTheirExceptionsOverWithTheirThreadAndStack) {
    Intf<INelkoEventLog> log(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>(ApplicationEventLogName)));
    log->SetUseInMemoryList(true);
    Object->SetEventLog(log.get());
    Handler->SetSuppressDialog(true);
    // The handler object also implements the debugger interface, so these settings act on the
    // handler under test.
    Intf<IJCLDebugger> debugger = Supports<IJCLDebugger>(Handler);
    debugger->SetExceptionTracking(true);
    debugger->SetShowStack(true);
    auto* worker = Rtl::New<TFailingWorker>();
    // The id is noted here to build the expected thread information after the thread has ended.
    const std::uint32_t id = worker->ThreadID();
    worker->WaitFor();
    ASSERT_EQ(log->GetCount(), 1);
    Intf<IErrorLogItemImpl> entry = Supports<IErrorLogItemImpl>(log->GetItems(0));
    EXPECT_EQ(entry->GetErrorNo(), 0);
    EXPECT_EQ(entry->GetThreadInfo(), TErrorHandler::ThreadInfoOf(id));
    // Skips the first eight characters, which differ from run to run, and compares the class name
    // and thread name that follow.
    EXPECT_EQ(entry->GetThreadInfo().substr(8), " [TFailingWorker] \"Sampler\"");
    const std::string info = entry->GetCallstack();
    EXPECT_EQ(info.rfind("Exception \"EConvertError\" raised in thread " + entry->GetThreadInfo() + "\r\n\r\n", 0), 0u);
    EXPECT_NE(info.find("\r\nActive threads:\r\n"), std::string::npos);
    EXPECT_NE(info.find(" [Application] \"Application main thread\"\r\n"), std::string::npos);
    EXPECT_FALSE(debugger->GetStackInfoList().empty());
    worker->Free();
    // Without tracking there is no stack text.
    debugger->SetExceptionTracking(false);
    EXPECT_EQ(Object->GetStackAsStringEx(false, nullptr), "");
    debugger->SetExceptionTracking(true);
    EXPECT_EQ(Object->GetStackAsStringEx(false, nullptr).rfind("Call stack:\r\n", 0), 0u);
    // Asked for an exception's stack while none is being handled, it answers with a warning
    // instead of frames.
    EXPECT_EQ(Object->GetStackAsStringEx(true, Raised(Rtl::EConvertError("old"))).rfind("Warning: there's no information", 0), 0u);
    try {
        // Inside the catch block the result depends on which exception is asked for: the current
        // one gets its own stack, any other gets a note that later exceptions were raised,
        // followed by the stack of the last one.
        throw Rtl::EConvertError("now");
    } catch (...) {
        std::exception_ptr now = std::current_exception();
        EXPECT_EQ(Object->GetStackAsStringEx(true, now).rfind("Exception stack:\r\n", 0), 0u);
        EXPECT_EQ(Object->GetStackAsStringEx(true, Raised(Rtl::EConvertError("older")))
                      .rfind("One or more exceptions were raised after the reported exception was raised.\r\n"
                             "Stack for the last raised exception \"EConvertError\":\r\n",
                             0),
                  0u);
    }
}

// Checks the exact layout of the log text. The lines for the error code and the stack appear only
// once a number and a stack are set.
TEST(ErrorLogItem, TheLogFileTextLabelsEachLine) {
    auto* item = Rtl::New<TErrorLogItem>();
    Intf<IErrorLogItemImpl> entry(static_cast<IErrorLogItemImpl*>(item));
    // Date and time are added into one value; fixing it makes the expected texts exact.
    item->SetTimeAdded(Rtl::EncodeDate(2024, 3, 5) + Rtl::EncodeTime(14, 7, 9, 0));
    entry->SetPrefix("first\r\nsecond");
    entry->SetSeverity(NelkoES_Warning);
    EXPECT_EQ(entry->GetAlertType(), atWarning);
    // Further lines of a message get an empty label of the same width, so the colons stay in one
    // column.
    EXPECT_EQ(entry->GetAsLogFileString(), "Time......: 2024-03-05 14:07:09\r\nSeverity..: Warning\r\n"
                                           "Message...: first\r\n          : second");
    entry->SetErrorNo(42);
    // The line break at the end of the stack must not add an empty line to the log text, though
    // the verbose text below keeps it.
    entry->SetCallstack("frame 1\r\nframe 2\r\n");
    EXPECT_EQ(entry->GetAsLogFileString(), "Time......: 2024-03-05 14:07:09\r\nSeverity..: Warning\r\n"
                                           "Error code: 42\r\nMessage...: first\r\n          : second\r\n"
                                           "Stack Info: frame 1\r\n          : frame 2");
    EXPECT_EQ(entry->GetAsString(), "42, Warning, first\r\nsecond");
    EXPECT_EQ(entry->GetAsVerboseString(), "2024-03-05 14:07:09: 42, Warning, first\r\nsecond\r\n\r\nframe 1\r\nframe 2\r\n");
    // An empty message still has its line.
    entry->SetPrefix("");
    entry->SetCallstack("");
    entry->SetErrorNo(0);
    // With no message the label ends at the colon, without a space after it. Number 0 and an empty
    // stack take their lines away again.
    EXPECT_EQ(entry->GetAsLogFileString(), "Time......: 2024-03-05 14:07:09\r\nSeverity..: Warning\r\nMessage...:");
    // An unknown severity counts as an error for the alert type, not as information.
    entry->SetSeverity(NelkoES_Unknown);
    EXPECT_EQ(entry->GetAlertType(), atError);
    entry->SetSeverity(NelkoES_Info);
    EXPECT_EQ(entry->GetAlertType(), atInformation);
}

// This host shows nothing and never waits: it answers Yes to a question and OK otherwise, and
// passes one text for each box to the given function.
TEST(HeadlessErrorDialogs, AnswerWithTheDefaultButtonAndLogTheBox) {
    std::vector<std::string> lines;
    THeadlessErrorDialogHost host([&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(host.ShowErrorDialog("T", "Error:\r\ntext", TErrorDialogIcon::Warning, TErrorDialogButtons::YesNo, false), idYes);
    EXPECT_EQ(host.ShowErrorDialog("T", "x", TErrorDialogIcon::Error, TErrorDialogButtons::Ok, true), idOk);
    ASSERT_EQ(lines.size(), 2u);
    // Line breaks in the box text are kept, so one logged text can span several lines.
    EXPECT_EQ(lines[0], "[T, warning] Error:\r\ntext -> Yes");
    EXPECT_EQ(lines[1], "[T, error, beep] x -> OK");
    // Without a registered host the headless one answers.
    THeadlessErrorDialogHost other([](const std::string&) {});
    {
        // The registration holds only within this block; after it the default host answers again.
        // The registered host has to outlive it and is therefore declared outside.
        TErrorDialogHostRegistration registration(&other);
        EXPECT_EQ(&ErrorDialogHost(), &other);
    }
    EXPECT_NE(dynamic_cast<THeadlessErrorDialogHost*>(&ErrorDialogHost()), nullptr);
}
