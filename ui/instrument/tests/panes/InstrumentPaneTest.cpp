// The instrument panes on a real Vantor4 in the test's process, the application object and the instrument
// manager loaded as the program loads them, and the simulated plate instrument on 127.0.0.1: the reservation,
// connecting and disconnecting by state, the errors of the pane, "Make Default" and the connect action, the
// name cell and editor, saving and closing.

#include "app/application/impZDApplication.h"
#include "app/application/impZDApplicationSvc.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/testsupport/ErrorNo.h"
#include "instrument/intZDInstrument.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/impDUDuvProvider.h"
#include "persistence/impZDSecurityMgr.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/instrument/fATInstrumentPane.h"
#include "ui/instrument/fEMDetectionFormatEditor.h"
#include "ui/instrument/fManageDetectionFormats.h"
#include "ui/instrument/fManageInstruments.h"
#include "ui/instrument/impInstrumentUIService.h"
#include "ui/instrument/testsupport/InstrumentPaneHarness.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace InstrumentPaneTests {

using namespace DevicePanes;
using namespace DeviceModel::intZDInstrument;
using BaseStore::IEMRoot;
using Rtl::Intf;
using InstrumentPaneHarness::SameInstrument;

// Adds nothing to the harness fixture. The derived class gives the suite its name for TEST_F, and
// ManageInstruments below builds on it, so a helper both suites need can go here.
class InstrumentPane : public InstrumentPaneHarness::TInstrumentPaneTest {};

// ---- Reservation

TEST_F(InstrumentPane, ReservesWhileItMayWriteAndReleasesOnRepointing) {
    Intf<IEMInstrument> first = NewInstrument("Plate one");
    Intf<IEMInstrument> second = NewInstrument("Plate two");
    // The false as the last argument makes the one instrument whose write lock this session does
    // not hold. The first two take the helper's defaults and can be reserved.
    Intf<IEMInstrument> unlocked = NewInstrument("Plate read", true, false);
    auto* pane = OpenPane(first.get());
    EXPECT_TRUE(pane->InstrumentReserved());
    EXPECT_TRUE(first->GetIsReserved());
    EXPECT_EQ(first->GetReservedBy(), "Instrument Editor");
    EXPECT_EQ(pane->GetTitle(), "Plate one");
    const std::uint32_t firstKey = pane->ReservationKey();
    EXPECT_NE(firstKey, 0u);
    // One call does both halves: the old instrument's reservation is given back and the new one's
    // taken. Both instruments are looked at afterwards, since a pane that only reserved the new
    // one would leave the first blocked.
    pane->SetEMRoot(Root(second));
    EXPECT_FALSE(first->GetIsReserved()) << "released on re-pointing";
    EXPECT_TRUE(second->GetIsReserved());
    EXPECT_EQ(pane->GetTitle(), "Plate two");
    // An instrument this session does not hold the write lock of is shown, not reserved.
    pane->SetEMRoot(Root(unlocked));
    EXPECT_FALSE(second->GetIsReserved());
    EXPECT_FALSE(unlocked->GetIsReserved());
    EXPECT_FALSE(pane->InstrumentReserved());
    // One reserved by somebody else stays theirs.
    const std::uint32_t theirs = second->Reserve("Self Test");
    // The second instrument was free when the test reserved it, because the pane had moved on to
    // the unlocked one. Its key is kept in "theirs", as Release takes the key back further down.
    pane->SetEMRoot(Root(second));
    EXPECT_FALSE(pane->InstrumentReserved());
    EXPECT_EQ(second->GetReservedBy(), "Self Test");
    // A null root is allowed and leaves the pane showing nothing. The pane holds no reservation at
    // this point, so there must be none for it to release.
    pane->SetEMRoot(nullptr);
    EXPECT_EQ(second->GetReservedBy(), "Self Test") << "only the pane's own reservation is given back";
    EXPECT_EQ(pane->GetTitle(), "");
    second->Release(theirs);
    // A pane that goes gives its reservation back, and leaves the instrument connected or not as it was.
    pane->SetEMRoot(Root(first));
    EXPECT_TRUE(first->GetIsReserved());
    // The pane is gone after this call and must not be used again. The instrument is still held by
    // the test's own reference and can be asked about its reservation.
    pane->Free();
    EXPECT_FALSE(first->GetIsReserved());
}

TEST_F(InstrumentPane, TheAppPropertyPathIsPerInstrumentAndUser) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate path", false);
    auto* pane = OpenPane(instrument.get());
    const std::string path = pane->GetAppPropertyPath();
    // The path is asked for before the UID is read, so an instrument without one must have been
    // given it by then. The assert that follows matters because with an empty UID the comparison
    // could pass on the bare prefix.
    const std::string uid = Rtl::As<BaseStore::IEMPersistent>(instrument)->GetUID();
    ASSERT_FALSE(uid.empty()) << "given one";
    EXPECT_EQ(path, "/System/ActiveUser/" + uid);
}

// ---- Connecting

TEST_F(InstrumentPane, ConnectsAndDisconnectsByStateAndStaysEnabled) {
    Intf<IEMInstrument> instrument = SimulatedInstrument("Plate sim", "SN-131");
    auto* pane = OpenPane(instrument.get());
    // A fatal check: what follows reads the state of a live connection and would only add failures
    // of its own without one.
    ASSERT_TRUE(ConnectThroughPane(pane, instrument, "SN-131"));
    EXPECT_TRUE(pane->Enabled());
    EXPECT_TRUE(pane->GetConnected());
    EXPECT_NO_THROW(pane->CheckConnected());
    // The connect sets the known instrument up: "Make Default" is offered, and the connect action follows it.
    pane->aclMainUpdate(nullptr);
    EXPECT_TRUE(pane->actMakeDefault->Enabled);
    EXPECT_TRUE(pane->actInstConnect->Enabled);
    EXPECT_TRUE(pane->actInstConnect->Checked);
    pane->actInstConnect->Update();
    EXPECT_EQ(pane->txtId->Text(), "SN-131");
    EXPECT_EQ(pane->dedInstrumentName->Text(), "Plate sim");
    Shot(pane, "instrument-pane-connected.png");
    // The handler is called directly with the action as its sender, so no click or menu is needed.
    pane->actMakeDefault->OnExecute(pane->actMakeDefault);
    EXPECT_TRUE(SameInstrument(Manager->GetActiveInstrument(), instrument));
    pane->aclMainUpdate(nullptr);
    EXPECT_FALSE(pane->actMakeDefault->Enabled) << "already the default";
    EXPECT_FALSE(pane->actInstConnect->Enabled) << "follows Make Default";
    EXPECT_TRUE(pane->actInstConnect->Checked) << "the check follows the enabled state of the round before";
    // Checked lags one round behind Enabled. In the round before, Enabled went from true to false
    // while Checked was still taken from the old true; this round starts from false, so Checked
    // turns false as well. Working out Enabled before Checked in the pane would break both
    // expectations.
    pane->aclMainUpdate(nullptr);
    EXPECT_FALSE(pane->actInstConnect->Checked);
    Shot(pane, "instrument-pane-default.png");
    // Connected: the action disconnects (and the manager is not to connect its default instrument again).
    Manager->SetAutoConnectActiveInstrument(false);
    // The updates above left the action disabled, so its handler is called directly. The
    // instrument is still connected, which is what makes the handler take the disconnecting way.
    pane->actInstConnect->OnExecute(pane->actInstConnect);
    // The disconnect is finished by the main loop and not by the handler, so the state is waited
    // for within a limit instead of being read at once.
    EXPECT_TRUE(Core::pumpUntil([&] { return instrument->GetState() == isDisconnected; }, 10000));
    EXPECT_TRUE(pane->Enabled());
    // The same call went through without an exception while the instrument was connected; now it
    // raises 8068.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { pane->CheckConnected(); }), 8068);
}

TEST_F(InstrumentPane, TheConnectActionShowsTheState) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate states");
    // The computer has to know an instrument under the same id that is set on the next line.
    // Without it "Make Default" would stay disabled, the connect action would follow it, and each
    // Enabled expectation in the loop would fail.
    Manager->GetComputer()->AcquireKnownInstrument("SN-STATES");
    instrument->SetId("SN-STATES");
    auto* pane = OpenPane(instrument.get());
    struct TCase {
        TEMInstrumentState State;
        bool Checked;
    };
    // The action is checked for isConnected and isDisconnecting, and unchecked for the other
    // three, isOnline among them. An unchecked state comes first because Checked follows the
    // Enabled of the round before, so a connected state in the first round could still read
    // unchecked. isDisconnecting has to stay last, as the step after the loop starts from it.
    for (const TCase& c : {TCase{isDisconnected, false}, TCase{isConnected, true}, TCase{isConnecting, false},
                           TCase{isOnline, false}, TCase{isDisconnecting, true}}) {
        // The state is set on the object with no simulator behind it, so that passing states such
        // as isConnecting hold still while the action is looked at.
        instrument->SetState(c.State);
        pane->aclMainUpdate(nullptr);
        EXPECT_TRUE(pane->actInstConnect->Enabled) << c.State;
        EXPECT_EQ(pane->actInstConnect->Checked, c.Checked) << c.State;
    }
    // Disconnecting: the action does nothing.
    pane->actInstConnect->OnExecute(pane->actInstConnect);
    // The state is the one the loop's last case left behind. It must be unchanged after the
    // handler ran: neither a second disconnect nor a new connect was begun.
    EXPECT_EQ(instrument->GetState(), isDisconnecting);
    // Active: 8069, and the pane is enabled again.
    instrument->SetState(isActive);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { pane->actInstConnect->OnExecute(pane->actInstConnect); }), 8069);
    EXPECT_TRUE(pane->Enabled());
    EXPECT_EQ(instrument->GetState(), isActive);
    // Closing while it runs is refused with a message; afterwards the base pane answers.
    bool canClose = true;
    // The answer comes back through the reference. It goes in as true, so a false afterwards can
    // only be the pane's refusal.
    pane->CloseQuery(pane, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_TRUE(Shown.Has("The instrument pane cannot be closed while the instrument is running!"));
    instrument->SetState(isDisconnected);
    // The refusal left the variable false. It is set to true again so that the second question
    // starts from the same answer as the first.
    canClose = true;
    pane->CloseQuery(pane, canClose);
    EXPECT_TRUE(canClose);
}

TEST_F(InstrumentPane, MakeDefaultNeedsAKnownInstrumentAndTheRight) {
    Intf<IEMInstrument> unknown = NewInstrument("Plate unknown", false);
    auto* pane = OpenPane(unknown.get());
    unknown->SetId("SN-NOT-KNOWN");
    // The update is called by hand after each change of the computer's list or of the user, since
    // the expectations read what its last round worked out.
    pane->aclMainUpdate(nullptr);
    EXPECT_FALSE(pane->actMakeDefault->Enabled) << "not among the computer's known instruments";
    EXPECT_FALSE(pane->actInstConnect->Enabled);
    // Nothing changes on the instrument itself here. The computer learning its id is enough to
    // turn "Make Default" on in the next round.
    Manager->GetComputer()->AcquireKnownInstrument("SN-NOT-KNOWN");
    pane->aclMainUpdate(nullptr);
    EXPECT_TRUE(pane->actMakeDefault->Enabled);
    // A user without the "Instrument" right: no "Make Default", and a read-only pane.
    LoginTechnician("Sam Poe", "sam", true);
    pane->aclMainUpdate(nullptr);
    EXPECT_FALSE(pane->actMakeDefault->Enabled);
    EXPECT_FALSE(pane->actInstConnect->Enabled);
    // The pane was opened under the administrator, so its rights are evaluated again after the
    // login changed. The name editor's state is set after that, so that it is worked out from the
    // new rights and not from the old ones.
    pane->EvaluateAccessRights();
    pane->SetNameState();
    EXPECT_TRUE(pane->ReadOnly());
    EXPECT_FALSE(pane->dedInstrumentName->Enabled());
    EXPECT_FALSE(pane->dpeIOPorts->Enabled());
}

TEST_F(InstrumentPane, AStoppedSimulatorGivesNoHeartbeat) {
    Intf<IEMInstrument> instrument = SimulatedInstrument("Plate gone", "SN-GONE");
    auto* pane = OpenPane(instrument.get());
    ASSERT_TRUE(ConnectThroughPane(pane, instrument, "SN-GONE"));
    // Set by hand so that the false expected at the end is the doing of VerifyInstrumentConnected
    // and not a value left from before.
    pane->actInstConnect->Checked = true;
    Sim.reset();
    // The loss of the simulator is not noticed at once. The check below must not run while the
    // instrument still has a heartbeat, or it would raise nothing.
    ASSERT_TRUE(Core::pumpUntil([&] { return !instrument->HasHeartbeat(); }, 20000));
    std::string user, message;
    // The inner catch copies both texts and throws the same exception on, so ErrorNoOf still gets
    // to see it and can return its number. Without the rethrow the number would be lost.
    const int number = TnTest::ErrorNoOf([&] {
        try {
            pane->VerifyInstrumentConnected();
        } catch (const ENoHeartbeat& e) {
            user = e.UserMessage();
            message = e.Message();
            throw;
        }
    });
    // The disconnect goes through: 8072 with the instrument's own text (8071 is for a disconnect that
    // raises).
    EXPECT_EQ(number, 8072);
    EXPECT_EQ(
        message,
        "INST005:Unable to communicate with instrument. Please verify the instrument is properly connected.");
    EXPECT_EQ(user, "");
    EXPECT_FALSE(pane->actInstConnect->Checked);
    // VerifyInstrumentConnected has already begun the disconnect when it raises; the loop lets it
    // come to its end.
    EXPECT_TRUE(Core::pumpUntil([&] { return instrument->GetState() == isDisconnected; }, 10000));
}

TEST_F(InstrumentPane, ADisconnectThatFailsGivesNoHeartbeatWithItsMessage) {
    // Said connected without a controller behind it: no heartbeat; a listener of the state refuses the
    // disconnecting state, so the disconnect raises after it has gone through its steps.
    Intf<IEMInstrument> instrument = NewInstrument("Plate refusing");
    auto* pane = OpenPane(instrument.get());
    instrument->SetState(isConnected);
    // This is the condition the case rests on: the state says connected while there is no
    // heartbeat. With a heartbeat the verification would have no reason to disconnect.
    ASSERT_FALSE(instrument->HasHeartbeat());
    // Only the step into isDisconnecting is refused. Other states pass the listener, so the
    // instrument can still arrive at isDisconnected although the exception came up on the way.
    instrument->SetOnStateChange([](IEMInstrument*, TEMInstrumentState, TEMInstrumentState state) {
        if (state == isDisconnecting) throw Rtl::Exception("The port would not close.");
    });
    pane->actInstConnect->Checked = true;
    std::string user, message;
    const int number = TnTest::ErrorNoOf([&] {
        try {
            pane->VerifyInstrumentConnected();
        } catch (const ENoHeartbeat& e) {
            user = e.UserMessage();
            message = e.Message();
            throw;
        }
    });
    // The listener is taken off before the results are looked at, so that no later state change of
    // this instrument runs into its exception.
    instrument->SetOnStateChange(nullptr);
    EXPECT_EQ(number, 8071);
    EXPECT_EQ(message, "The port would not close.");
    // The two errors carry their texts in different places. With 8071 the message is that of the
    // exception raised by the disconnect and the user message is the general text; with 8072, in
    // the test before, the message holds the instrument's text and the user message is empty.
    EXPECT_EQ(user, "Unable to communicate with instrument. Please verify the instrument is properly connected.");
    EXPECT_FALSE(pane->actInstConnect->Checked);
    EXPECT_EQ(instrument->GetState(), isDisconnected) << "the disconnect's other steps still ran";
}

TEST_F(InstrumentPane, TheBasePaneRaisesForItsNameAndBusyIsTold) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate base", false);
    // The base class is opened itself instead of a family's pane, so nothing overrides
    // GetInstrumentName. Reading and setting the name have numbers of their own, 8070 and 8073.
    auto* pane = OpenPane<TInstrumentPane>(instrument.get());
    std::string message;
    EXPECT_EQ(TnTest::ErrorNoOf([&] {
                  try {
                      pane->GetInstrumentName();
                  } catch (const Rtl::Exception& e) {
                      message = e.Message();
                      throw;
                  }
              }),
              8070);
    EXPECT_EQ(message, "Class TInstrumentPane did not override GetInstrumentName");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { pane->SetInstrumentName("x"); }), 8073);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { pane->CheckConnected(); }), 8068);
    // No instrument is at work, so the answer is false and no message about a busy one may have
    // been shown.
    EXPECT_FALSE(pane->IsAnyInstrumentBusy());
    EXPECT_FALSE(Shown.Has("busy"));
}

// ---- Names

TEST_F(InstrumentPane, TheNameCellRefusesAnEmptyNameAndRenamesTheEntry) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate name");
    auto* pane = OpenPane(instrument.get());
    int told = 0;
    // Counts the calls and checks that the pane names itself as the sender. The count tells a
    // refused name, which must not be announced, from an accepted one.
    pane->OnNameChanged = [&](Rtl::TObject* sender) {
        EXPECT_EQ(sender, pane);
        ++told;
    };
    EXPECT_EQ(pane->InstrumentSource->GetValueByName(0, InstrumentNameProperty).AsString(), "Plate name");
    // An empty name is dropped without an exception: the object keeps its name and the callback is
    // not called. The next update, with a real name, takes the count from 0 to 1.
    pane->InstrumentSource->UpdateValue(nullptr, 0, InstrumentNameProperty, Rtl::Variant(std::string()));
    EXPECT_EQ(NameOf(instrument), "Plate name");
    EXPECT_EQ(told, 0);
    pane->InstrumentSource->UpdateValue(nullptr, 0, InstrumentNameProperty,
                                        Rtl::Variant(std::string("Plate named")));
    EXPECT_EQ(NameOf(instrument), "Plate named");
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(Instruments()->GetEntryByName("Plate named")) << "entry and object change name together";
    EXPECT_FALSE(Instruments()->GetEntryByName("Plate name"));
    // The editor's name goes to the object on transfer.
    pane->dedInstrumentName->SetText("Plate edited");
    pane->TransferToObject();
    EXPECT_EQ(NameOf(instrument), "Plate edited");
    EXPECT_TRUE(Instruments()->GetEntryByName("Plate edited"));
}

TEST_F(InstrumentPane, ARenameMadeElsewhereReachesTheNameEditor) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate far");
    Intf<IEMInstrument> other = NewInstrument("Plate other");
    auto* pane = OpenPane(instrument.get());
    pane->SetInstrumentName("Plate far");
    // Stands in for a save by publishing an after-save event for the given object. The object is
    // passed as a plain interface, so that an instrument and a folder entry can both go through
    // here.
    auto publish = [&](Rtl::IInterface* object) {
        Intf<BaseStore::IPersistenceEventArticle> article(Rtl::New<BaseStore::TPersistenceEventArticle>());
        article->SetEventType(BaseStore::oeAfterSave);
        article->SetExpObject(
            Rtl::Supports<BaseStore::IBasePersistenceCapable>(Intf<Rtl::IInterface>(object)).get());
        BaseRuntime::Nelko()->GetPublisher()->Publish(article.get());
    };
    // The entry is renamed in the folder, past the pane, so the name editor can learn of it only
    // from the event. That the object has followed its entry is asserted first, since the event
    // would otherwise bring the old name.
    Instruments()->RenameEntry(Rtl::As<BaseStore::IFSCapable>(instrument)->GetBaseFolderEntry().get(),
                               "Plate near");
    ASSERT_EQ(NameOf(instrument), "Plate near");
    publish(Root(instrument));
    EXPECT_EQ(pane->dedInstrumentName->Text(), "Plate near");
    // Another instrument's event, or the folder entry of this one, as the folders publish it.
    Instruments()->RenameEntry(Rtl::As<BaseStore::IFSCapable>(other)->GetBaseFolderEntry().get(),
                               "Plate other 2");
    // The pane has to tell whose event it is. Taking over the name of whichever object was saved
    // would put "Plate other 2" in the editor.
    publish(Root(other));
    EXPECT_EQ(pane->dedInstrumentName->Text(), "Plate near");
    Instruments()->RenameEntry(Rtl::As<BaseStore::IFSCapable>(instrument)->GetBaseFolderEntry().get(),
                               "Plate entry");
    // This time the event carries the folder entry and not the instrument. The pane must recognise
    // it as belonging to the instrument it shows.
    publish(Rtl::As<BaseStore::IFSCapable>(instrument)->GetBaseFolderEntry().get());
    EXPECT_EQ(pane->dedInstrumentName->Text(), "Plate entry");
}

// ---- Saving

TEST_F(InstrumentPane, SavingIsRefusedForANeverConnectedInstrumentAndForADuplicateId) {
    Intf<IEMInstrument> fresh = NewInstrument("Plate fresh", false);
    auto* pane = OpenPane(fresh.get());
    // Filled beforehand to show that a refusal writes its own reason over what the caller passed
    // in. At the end of the test a successful answer must likewise leave it empty.
    std::string why = "stale";
    EXPECT_FALSE(pane->OkToSave(why));
    EXPECT_EQ(why, "Can't save an instrument object which has never been connected.");
    Intf<IEMInstrument> first = NewInstrument("Plate first");
    first->SetId("SN-DUP");
    // The duplicate is looked for among the stored instruments, so the first one is saved with its
    // id before the second is checked.
    Store.Mgr->SaveObject(Rtl::As<BaseStore::IBasePersistenceCapable>(first).get(), "", false);
    Intf<IEMInstrument> second = NewInstrument("Plate second");
    second->SetId("SN-DUP");
    pane->SetEMRoot(Root(second));
    // The duplicate need not be found at the first question, so it is asked until the answer is
    // no. The reason is cleared in each round, which leaves the text of the last answer for the
    // comparison.
    EXPECT_TRUE(Core::pumpUntil(
        [&] {
            why.clear();
            return !pane->OkToSave(why);
        },
        10000));
    EXPECT_EQ(why, "Another instrument (Plate first) already exists in the database with the same id "
                   "(SN-DUP).\r\nDuplicate instruments are not allowed.");
    second->SetId("SN-UNIQUE");
    EXPECT_TRUE(pane->OkToSave(why));
    EXPECT_EQ(why, "");
}

// ---- The port pane's own fields

TEST_F(InstrumentPane, ThePortPaneListsThePortsAndKeepsItsSelfTestFlag) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate ports");
    auto* pane = OpenPane(instrument.get());
    Rtl::TOwned<Rtl::TStringList> ports = Rtl::NewOwned<Rtl::TStringList>();
    Manager->GetComputer()->GetIOPortList(ports.get());
    // Fatal, because the loop below reads the pane's items by the indexes of this list. The order
    // has to agree as well as the number.
    ASSERT_EQ(pane->dpeIOPorts->ItemCount(), ports->Count());
    for (int i = 0; i < ports->Count(); ++i)
        EXPECT_EQ(pane->dpeIOPorts->Items(i), ports->Strings(i));
    EXPECT_FALSE(pane->ReadOnly());
    EXPECT_TRUE(pane->dedInstrumentName->Enabled()) << "the administrator may rename it";
    EXPECT_TRUE(pane->dpeIOPorts->Enabled());
    EXPECT_FALSE(pane->btnUnknown->Enabled());
    EXPECT_TRUE(pane->txtId->ReadOnly());
    EXPECT_FALSE(pane->GetIsRunningSelfTest());
    pane->SetIsRunningSelfTest(true);
    EXPECT_TRUE(pane->GetIsRunningSelfTest());
    Shot(pane, "instrument-pane.png");
}

// ---- Instrument management

// The plate family's pane key, as the family's own pane package registers it.
const BaseViews::TPaneClassRegistrar PlatePane(UiKit::ComponentClass<TATInstrumentPane>(), "VKTInstrument",
                                               "Instrument");

// Fixture for the management form. It puts its own procedure in place of the application's
// exception display, so that errors shown while a form closes are gathered in Reported instead.
// The helpers work the form as a user would: by picking lines and answering the name box.
class ManageInstruments : public InstrumentPane {
protected:
    std::vector<std::string> Reported;
    std::function<void(const std::string&)> OldShowException;
    void SetUp() override {
        InstrumentPane::SetUp();
        // The base SetUp has to run first. Without an application object nothing is replaced, and
        // Reported stays empty.
        if (Rtl::TApplication* program = Rtl::Application()) {
            OldShowException = program->ShowExceptionProc;
            program->ShowExceptionProc = [this](const std::string& message) { Reported.push_back(message); };
        }
    }
    void TearDown() override {
        // The procedure set in SetUp refers to this fixture, so the old one is put back before the
        // base tears down and the fixture goes.
        if (Rtl::TApplication* program = Rtl::Application()) program->ShowExceptionProc = OldShowException;
        InstrumentPane::TearDown();
    }
    // The form gets the fixture's Owner as its owner. A test frees it itself where the closing is
    // what it wants to see.
    TfrmManageInstruments* OpenForm() { return Rtl::New<TfrmManageInstruments>(Owner); }
    static std::vector<std::string> Lines(TManageInstrumentList* list) { return list->cbItems->ItemTexts(); }
    // Shows the instrument of that name through its line, as a click does.
    static void Pick(TManageInstrumentList* list, const std::string& name) {
        const int line = list->cbItems->IndexOf(name);
        // A failed assert in a helper leaves the helper alone: nothing is picked, and the calling
        // test goes on with the line shown before.
        ASSERT_GE(line, 0) << name;
        list->cbItems->SelectItem(line);
    }
    // Answers the next name box with the text (Cancel for none); true once it was answered.
    static bool AnswerNameBox(const std::optional<std::string>& text, std::string* caption = nullptr,
                              std::string* shown = nullptr) {
        // Adding an item returns before its name box is open, so the box comes up only while the
        // pumping below runs. The timer must therefore be going before the pumping starts; it
        // looks for a visible box by its object name every 20 milliseconds.
        bool answered = false;
        // The box runs its own modal loop: Qt's timer reaches it there.
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (answered) return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != ViewKit::InputQueryName || !w->isVisible()) continue;
                auto* edit = w->findChild<QLineEdit*>(ViewKit::InputQueryEditName);
                // Caption and suggested text are read before the answer is put in; afterwards the
                // edit would give back the answer and not the suggestion.
                if (caption) *caption = w->windowTitle().toStdString();
                if (shown) *shown = edit->text().toStdString();
                if (text) edit->setText(QString::fromStdString(*text));
                // Set before the click, because the click closes the box and may run more of the
                // program. A tick arriving then finds the flag set and answers nothing twice. The
                // return after the click keeps the loop off widgets that may be gone by then.
                answered = true;
                w->findChild<QPushButton*>(text ? ViewKit::InputQueryOkName : ViewKit::InputQueryCancelName)
                    ->click();
                return;
            }
        });
        timer.start(20);
        Core::pumpUntil([&] { return answered; }, 5000);
        // Lets what follows the answer run, the naming or the removal, before the caller looks at
        // the list.
        Core::processPending();
        return answered;
    }
    // Looks in the instruments' folder and not at the objects in memory, so an instrument that was
    // added but not saved yet counts as not stored.
    bool Stored(const std::string& name) { return bool(Instruments()->GetEntryByName(name)); }
};

TEST_F(ManageInstruments, TheFormListsTheStoredInstrumentsAndShowsTheActiveOne) {
    Intf<IEMInstrument> one = NewInstrument("Plate A", true, false);
    Intf<IEMInstrument> two = NewInstrument("Plate B", true, false);
    Manager->SetActiveInstrument(two.get());
    auto* form = OpenForm();
    EXPECT_EQ(form->Caption(), "Manage Instruments");
    TManageInstrumentList* list = form->ListPane();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->lblItems->Caption(), "Instruments");
    EXPECT_EQ(Rtl::As<BaseStore::IEMList>(form->GetInstrumentList())->GetCount(), 2);
    const std::vector<std::string> lines = Lines(list);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Plate A"), lines.end());
    // The active instrument was set before the form was made, and the form opens on its line
    // without a pick.
    EXPECT_EQ(list->cbItems->Text(), "Plate B") << "the active instrument's line";
    Pick(list, "Plate A");
    auto* pane = dynamic_cast<TATInstrumentPane*>(list->GetActivePane());
    // The cast depends on the registration above this fixture, which ties TATInstrumentPane to the
    // class name "VKTInstrument".
    ASSERT_NE(pane, nullptr) << "made by the pane factory for the instrument's class";
    EXPECT_TRUE(SameInstrument(list->GetInstrument(), one));
    // Two interface pointers to one object can differ in value. Casting both to void pointers
    // dynamically gives the start of the complete object, so equal addresses mean the same
    // instrument.
    EXPECT_EQ(dynamic_cast<void*>(pane->GetObjectRightsSubject().get()), dynamic_cast<void*>(Root(one)));
    form->Show();
    Shot(form, "manage-instruments.png");
}

TEST_F(ManageInstruments, WithoutAnApplicationTheFormIsNotMade) {
    ASSERT_TRUE(Store.Framework.Unload("KORAL_Application"));
    std::string message;
    // The service is asked for while the form is being made, so the exception comes out of its
    // construction and no form is left to free.
    EXPECT_EQ(TnTest::ErrorNoOf([&] {
                  try {
                      OpenForm();
                  } catch (const Rtl::Exception& e) {
                      message = e.Message();
                      throw;
                  }
              }),
              9138);
    EXPECT_EQ(message, "No experiment model application service available.");
}

TEST_F(ManageInstruments, AnAddedInstrumentIsNamedAndCancellingRemovesIt) {
    NewInstrument("Plate old", true, false);
    auto* form = OpenForm();
    TManageInstrumentList* list = form->ListPane();
    std::string reason;
    ASSERT_TRUE(list->CanAddItem(reason));
    EXPECT_EQ(reason, "");
    auto items = Rtl::As<BaseStore::IEMList>(form->GetInstrumentList());
    // Cancelled: the list is as it was.
    list->actAddItem->Execute();
    // One stored instrument and the new one. The object is in the list while the name box is still
    // to come, which is why cancelling has to take it out again.
    EXPECT_EQ(items->GetCount(), 2) << "made before it is named";
    std::string caption, shown;
    ASSERT_TRUE(AnswerNameBox(std::nullopt, &caption, &shown));
    EXPECT_EQ(shown, "New Instrument");
    EXPECT_FALSE(caption.empty());
    EXPECT_EQ(items->GetCount(), 1);
    // One line more than the one instrument left in the list, so the count of lines must not be
    // taken for the count of instruments.
    EXPECT_EQ(Lines(list).size(), 2u);
    // Named: the line and the object take the name.
    list->actAddItem->Execute();
    ASSERT_TRUE(AnswerNameBox(std::string("Plate new")));
    ASSERT_EQ(items->GetCount(), 2);
    EXPECT_EQ(NameOf(list->GetInstrument()), "Plate new");
    EXPECT_EQ(list->cbItems->Text(), "Plate new");
    EXPECT_FALSE(Stored("Plate new")) << "stored when the form closes";
    // A blank name is refused with the base's reason, and the new instrument goes again.
    list->actAddItem->Execute();
    // Two blanks, so the text is not empty but still counts as no name. The list held "Plate old"
    // and "Plate new", went up to 3 with the new instrument and is back at 2.
    ASSERT_TRUE(AnswerNameBox(std::string("  ")));
    EXPECT_EQ(items->GetCount(), 2);
    EXPECT_TRUE(Shown.Has("Cannot rename New Instrument.\r\n\r\nA name must be given."));
}

TEST_F(ManageInstruments, ARenameInThePaneReachesTheLineAndTheKnownInstrument) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate before", true, false);
    // Entered from the instrument itself, so that the known one can be found by the instrument's
    // id after the rename.
    Manager->GetComputer()->AcquireKnownInstrument(instrument.get());
    auto* form = OpenForm();
    TManageInstrumentList* list = form->ListPane();
    Pick(list, "Plate before");
    auto* pane = dynamic_cast<TATInstrumentPane*>(list->GetActivePane());
    ASSERT_NE(pane, nullptr);
    // One change in the pane's name cell has to reach the line in the list, the pane's title, the
    // computer's known instrument and the folder entry. Each is looked at separately below.
    pane->InstrumentSource->UpdateValue(nullptr, 0, InstrumentNameProperty,
                                        Rtl::Variant(std::string("Plate after")));
    EXPECT_EQ(list->cbItems->Text(), "Plate after");
    Intf<IEMKnownInstrument> known = Manager->GetComputer()->GetKnownInstruments()->ById(instrument->GetId());
    ASSERT_TRUE(known);
    EXPECT_EQ(DevicePanes::NameOf(known.get()), "Plate after");
    EXPECT_EQ(pane->GetTitle(), "Plate after");
    EXPECT_TRUE(Stored("Plate after"));
}

TEST_F(ManageInstruments, TheActiveInstrumentCannotBeRemovedALockedOneLeavesOnlyTheList) {
    Intf<IEMInstrument> active = NewInstrument("Plate active", true, false);
    Intf<IEMInstrument> locked = NewInstrument("Plate locked", true, true);
    Intf<IEMInstrument> free = NewInstrument("Plate free", true, false);
    // All three are made known to the computer, so that a removal can be followed there as well as
    // in the folder.
    for (const auto& i : {active, locked, free})
        Manager->GetComputer()->AcquireKnownInstrument(i.get());
    Manager->SetActiveInstrument(active.get());
    auto* form = OpenForm();
    TManageInstrumentList* list = form->ListPane();
    auto known = Rtl::As<BaseStore::IEMList>(Manager->GetComputer()->GetKnownInstruments());
    // Nothing has been picked yet: the form opened on the active instrument's line, and the
    // question is about that one.
    EXPECT_FALSE(list->CanRemoveItem()) << "the administrator may delete, but not the active instrument";
    Pick(list, "Plate locked");
    ASSERT_TRUE(list->CanRemoveItem());
    list->RemoveItem(Root(locked));
    EXPECT_EQ(list->cbItems->IndexOf("Plate locked"), -1);
    // A removal has three parts: the line, the known instrument and the stored entry. For an
    // instrument this session has locked the first two go and the entry stays; for "Plate free"
    // below all three go.
    EXPECT_TRUE(Stored("Plate locked")) << "held by this session: its entry stays";
    EXPECT_FALSE(known->ByObjectName("Plate locked"));
    Pick(list, "Plate free");
    ASSERT_TRUE(list->CanRemoveItem());
    list->RemoveItem(Root(free));
    EXPECT_FALSE(Stored("Plate free"));
    EXPECT_FALSE(known->ByObjectName("Plate free"));
    EXPECT_TRUE(known->ByObjectName("Plate active"));
}

TEST_F(ManageInstruments, ClosingStoresNewAndChangedInstrumentsAndReportsAFailedOne) {
    Intf<IEMInstrument> third = NewInstrument("Plate third", true, false);
    Intf<IEMInstrument> taken = NewInstrument("Plate taken", true, false);
    auto* form = OpenForm();
    TManageInstrumentList* list = form->ListPane();
    auto items = Rtl::As<BaseStore::IEMList>(form->GetInstrumentList());
    for (const char* name : {"Plate new 1", "Plate new 2", "Plate twin"}) {
        list->actAddItem->Execute();
        ASSERT_TRUE(AnswerNameBox(std::string(name)));
        // Each added instrument is the current one after its naming, so the id goes to the right
        // object. The ids differ, for example "SN-Plate new 1", which leaves the twin as the one
        // duplicate. After the loop the twin is still current.
        list->GetInstrument()->SetId(std::string("SN-") + name);
    }
    // The twin bears an id the store has: its save fails, the others are stored all the same.
    list->GetInstrument()->SetId(taken->GetId());
    Pick(list, "Plate third");
    auto* pane = dynamic_cast<TATInstrumentPane*>(list->GetActivePane());
    ASSERT_NE(pane, nullptr);
    // Changed on the object directly, which marks it as modified. It was stored before, so it
    // stands for the changed instruments beside the new ones.
    Rtl::As<VKTModel::intVKTExpModel::IVKTInstrument>(third)->SetIPAddress("127.0.0.9");
    ASSERT_TRUE(Root(third)->GetIsModified());
    // Two stored instruments and three added ones. The twin is counted too: its id is not held
    // against it before the save.
    EXPECT_EQ(items->GetCount(), 5);
    // Closing is what stores the instruments. List and pane go with the form, so the checks below
    // ask the folder and the test's own references.
    form->Free();
    EXPECT_TRUE(Stored("Plate new 1"));
    EXPECT_TRUE(Stored("Plate new 2"));
    EXPECT_FALSE(Stored("Plate twin"));
    EXPECT_FALSE(Root(third)->GetIsModified()) << "saved";
    // Exactly one report: the twin's error was shown through the application and did not come out
    // of Free, so it could not stop the other saves.
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_NE(Reported[0].find("Duplicate instruments are not allowed."), std::string::npos) << Reported[0];
}

TEST_F(ManageInstruments, TheOverviewPageAndTheEditor) {
    auto* overview = Rtl::New<TManageDeviceOverview>(Owner);
    EXPECT_EQ(overview->GetTitle(), "Overview");
    EXPECT_EQ(overview->Description->Caption(), "This is the instrument overview page.\r\rSpecifications "
                                                "need to be drawn up as to what should be here. "
                                                "Probably at least a list of instruments.");
    Intf<IEMInstrument> stored = NewInstrument("Plate stored", true, false);
    Intf<IEMInstrument> copy = NewInstrument("Plate copy", false);
    // The copy is not stored and bears the id of one that is, which makes it the duplicate the
    // editor has to refuse.
    copy->SetId(stored->GetId());
    auto* editor = Rtl::New<TInstrumentEditor>(Owner);
    editor->SetEMRoot(Root(copy));
    editor->Initialize();
    EXPECT_FALSE(editor->GetCanReplaceDuplicate());
    // Changes the editor's title and not the instrument's name: the instrument is stored as "Plate
    // copy" at the end, not as "Plate copy 2".
    editor->NameChanged("Plate copy 2");
    EXPECT_EQ(editor->GetTitle(), "Plate copy 2");
    // A refused save is answered with false and a message, not with an exception, because the
    // editor may not replace the duplicate. With an id of its own the same instrument is saved.
    EXPECT_FALSE(editor->Save(""));
    EXPECT_TRUE(
        Shown.Has("Another instrument (Plate stored) already exists in the database with the same id (" +
                  stored->GetId() + ")."));
    copy->SetId("SN-Plate copy");
    EXPECT_TRUE(editor->Save(""));
    EXPECT_TRUE(Stored("Plate copy"));
}

// ---- The package's tool service

class InstrumentUIService : public ManageInstruments {
protected:
    // Order matters: the right is added to the administrators' policy entry, the policy is saved,
    // and then the session logs in again so that the tests run under the extended policy. A failed
    // assert in here keeps the test's body from running.
    void SetUp() override {
        ManageInstruments::SetUp();
        // The administrators may edit detection formats.
        BaseStore::TSecurityMgr* security = Security();
        ASSERT_TRUE(security);
        Intf<BaseStore::IEMPolicyEntry> admins =
            security->GetSecurityPolicy()->FindEntry("Local Administrator");
        ASSERT_TRUE(admins);
        admins->GetRights()->AddActionGroup({BaseStore::atExecute}, "EditDetectionFormats", "GuiRights");
        Store.Mgr->SaveObject(security->GetSecurityPolicy().get(), "", false);
        Store.Context->Logout();
        Store.LoginAs("admin");
    }
    // Loads the package and asks it for the tool service. The result is empty where the loaded
    // object does not offer that interface.
    Intf<BaseModelSupport::IToolService> Service() {
        return Rtl::Supports<BaseModelSupport::IToolService>(Store.Framework.Load("KORAL_Instrument_CUI"));
    }
    static std::vector<std::string> Names(BaseModelSupport::ICommandList* commands) {
        std::vector<std::string> names;
        for (int i = 0; i < commands->GetCount(); ++i)
            names.push_back(commands->GetCommand(i)->GetName());
        return names;
    }
    // The service's interface passes controls as a bare handle, which is the widget's pointer
    // under another type. This cast and the one in Made must stay each other's reverse; the handle
    // is never to be used as an object.
    static BaseModelSupport::TUiControl* ControlOf(UiKit::TControl* control) {
        return reinterpret_cast<BaseModelSupport::TUiControl*>(control->Widget());
    }
    // A factory that made nothing gives null, which is passed on as null without being looked up.
    static UiKit::TControl* Made(BaseModelSupport::TUiControl* control) {
        return control ? UiKit::TControl::FromWidget(reinterpret_cast<QWidget*>(control)) : nullptr;
    }
};

TEST_F(InstrumentUIService, TheCommandsFollowTheDetectionFormatRight) {
    Intf<BaseModelSupport::IToolService> service = Service();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL CUI Instrument Service");
    Intf<BaseModelSupport::ICommandList> first = service->GetCommands();
    EXPECT_EQ(Names(first.get()), (std::vector<std::string>{"Instruments", "Detection Formats"}));
    EXPECT_EQ(first->GetCommand(0)->GetDescription()->Strings(0), "Manage Instruments");
    EXPECT_EQ(first->GetCommand(1)->GetDescription()->Strings(0), "Manage Detection Formats");
    Intf<BaseModelSupport::ICommandList> second = service->GetCommands();
    // The first list is still held here, so a new one cannot happen to get the same address, and
    // different pointers do mean different lists.
    EXPECT_NE(first.get(), second.get()) << "a new list on every call";
    // A user without "EditDetectionFormats": the instruments alone, asked anew at the next call.
    LoginTechnician("Tom Poe", "tom", false);
    EXPECT_EQ(Names(service->GetCommands().get()), std::vector<std::string>{"Instruments"});
    // Without an application service there is nobody to ask: the instruments alone.
    Store.Context->Logout();
    Store.LoginAs("admin");
    // Shows that the administrator has both commands again. The drop to one after the unloading
    // then comes from the application service being gone and not from the technician's rights.
    EXPECT_EQ(service->GetCommands()->GetCount(), 2);
    ASSERT_TRUE(Store.Framework.Unload("KORAL_Application"));
    EXPECT_EQ(Names(service->GetCommands().get()), std::vector<std::string>{"Instruments"});
}

TEST_F(InstrumentUIService, TheFactoriesMakeTheFormsWithTheOwnerAndNoParent) {
    NewInstrument("Plate tool", true, false);
    Intf<BaseModelSupport::IToolService> service = Service();
    Intf<BaseModelSupport::ICommandList> commands = service->GetCommands();
    // A real panel is offered as the parent, so that the form's empty parent below shows that the
    // factory leaves it aside and takes over the owner alone.
    auto* host = Rtl::New<UiKit::TPanel>(Owner);
    host->SetParent(Owner);
    UiKit::TControl* made =
        Made(commands->GetCommand(0)->GetFormFactory()(ControlOf(Owner), ControlOf(host)));
    auto* form = dynamic_cast<TfrmManageInstruments*>(made);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Owner(), Owner);
    EXPECT_EQ(form->Parent(), nullptr);
    EXPECT_EQ(Rtl::As<BaseStore::IEMList>(form->GetInstrumentList())->GetCount(), 1);
    form->Free();
    // The detection formats' form is the package's own, made by its class name; the plate family's formats
    // get the generic editor here (the family's panes package is not loaded).
    ASSERT_EQ(std::string(ManageDetectionFormatsFormClass), "TfrmManageDetectionFormats");
    // Registers the generic editor for the plate formats while the test runs. The pane factory is
    // shared by the whole process; undoing it in the destructor takes the entry out even when an
    // assert leaves the test early, so that later tests do not find it.
    struct TRegistered {
        TRegistered() {
            BaseViews::PaneFactory().RegisterPaneClass(UiKit::ComponentClass<TEMDetectionFormatEditor>(),
                                                       "VKTDetectionFormat", "");
        }
        ~TRegistered() {
            BaseViews::PaneFactory().UnregisterPaneClass(UiKit::ComponentClass<TEMDetectionFormatEditor>(),
                                                         "VKTDetectionFormat");
        }
    } registered;
    const BaseModelSupport::TFormFactory formats = commands->GetCommand(1)->GetFormFactory();
    UiKit::TControl* other = Made(formats(ControlOf(Owner), ControlOf(host)));
    ASSERT_NE(dynamic_cast<TfrmManageDetectionFormats*>(other), nullptr);
    // A form that opened but listed no formats would pass the cast above, so the count is checked
    // as well.
    EXPECT_GT(dynamic_cast<TfrmManageDetectionFormats*>(other)->GetCount(), 0);
    EXPECT_EQ(other->Owner(), Owner);
    EXPECT_EQ(other->Parent(), nullptr);
}

} // namespace InstrumentPaneTests
