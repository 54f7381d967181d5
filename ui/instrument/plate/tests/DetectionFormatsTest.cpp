// The detection-format editors and their management over the plate family's format container (a Vantor4 in
// the test's process with the application, the instrument manager and the plate model): the wavelength grid
// and its difference, the boxes, Clear, the read-only default format, the factor and maximum-time columns,
// the manager's New, Copy, Delete and Rename, the editors rebuilt when the active instrument changes, the
// containers saved when the form goes; and the run's "Detection Formats" dialog with its modes,
// default-channel rules, OK and the integration times it stores.

#include "foundation/testsupport/ErrorNo.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/Forms.h"
#include "ui/instrument/fManageDetectionFormats.h"
#include "ui/instrument/plate/fDetectionFormats.h"
#include "ui/instrument/plate/fVKTDetectionFormatEditor.h"
#include "ui/instrument/testsupport/InstrumentPaneHarness.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace DetectionFormatsTests {

using namespace VKTPanes;
using namespace DeviceModel::intZDInstrument;
using BaseModel::IChannel;
using BaseModel::IChannelList;
using BaseModel::IDetectionFormat;
using BaseModel::IDetectionFormatList;
using Rtl::Intf;
namespace Dev = VKTModel::intVKTDevice;
namespace Plate = VKTModel::intVKTExpModel;

// Edits a grid cell as a person does: its editor opened, the text put in, the edit posted. False when the
// cell refuses to open.
bool EditGrid(UiKit::TTreeList* grid, int row, int column, const std::string& text) {
    // A refused cell ends here with false, before anything is typed. The tests of read-only cells
    // rely on this result, for example the line of the default format and the dialog's filter
    // combination.
    if (!grid->EditCell(row, column)) return false;
    QWidget* editor = grid->ActiveEditor();
    if (!editor) return false;
    const QString value = QString::fromStdString(text);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentText(value);
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
        spin->setValue(value.toDouble());
    // Until it is posted, the value lives only in the Qt editor. The true returned afterwards says
    // that the cell opened and the edit was posted, not that the value was accepted, so callers
    // check the model or the cell as well.
    grid->PostEditor();
    return true;
}

// The common ground of the three fixtures here. Formats are made directly in the model extension's
// container, past any editor, so a test can set the model up first and then look at what an editor
// or dialog makes of it.
class DetectionFormats : public InstrumentPaneHarness::TInstrumentPaneTest {
protected:
    void SetUp() override {
        InstrumentPaneHarness::TInstrumentPaneTest::SetUp();
        Manager->SetAutoConnectActiveInstrument(false);
        // The wavelength difference is remembered once it has been read. Forgetting it before and
        // after each test keeps a value set by one test, such as 10, from deciding which boxes
        // another test finds enabled.
        DevicePanes::ForgetWaveLengthDifference();
    }
    void TearDown() override {
        DevicePanes::ForgetWaveLengthDifference();
        InstrumentPaneHarness::TInstrumentPaneTest::TearDown();
    }
    Intf<BaseStore::IExpModelExtension> Extension() {
        return Rtl::Supports<BaseStore::IExpModelExtension>(
            Store.Framework.Manager->GetServiceByName("VKT_Experiment_Model"));
    }
    // The container is fetched anew on each call and seen as a list of formats here. Container()
    // gives the same object as a model root, which the tests need for its modified mark and for
    // saving.
    Intf<IDetectionFormatList> Formats() {
        return Rtl::Supports<BaseModel::ZDTFormatContainer>(Extension()->GetDTFormatContainer())
            ->GetDetectionFormats();
    }
    Intf<BaseStore::IEMRoot> Container() {
        return Rtl::Supports<BaseStore::IEMRoot>(Extension()->GetDTFormatContainer());
    }
    // Counts everything in the container, including formats the test did not add. The tests
    // therefore compare with an earlier count or with the form's own count, not with a fixed
    // number.
    int FormatCount() { return Rtl::As<BaseStore::IEMList>(Formats())->GetCount(); }
    // A writable family format in the container, with these available wavelengths.
    Intf<IDetectionFormat> AddFormat(const std::string& name, const BaseModel::TWavelengthArray& excitation,
                                     const BaseModel::TWavelengthArray& emission) {
        // The format gets its wavelengths but no channels. The wavelengths span the editor's grid,
        // 2 excitations by 2 emissions giving 4 boxes, while a box is checked for a pair that has
        // a channel.
        Intf<IDetectionFormat> format = Formats()->AddNewFormat(name);
        format->AssignAvailableWavelengths(excitation, emission);
        return format;
    }
    static Intf<IChannel> AddChannel(IDetectionFormat* format, std::uint32_t excitation,
                                     std::uint32_t emission) {
        // A format is also the list of its channels, so it is cast to that list. The raw pointer
        // is wrapped first because the cast starts from an interface reference. The channel starts
        // with an empty name, unlike one made by a box, which is named after its pair.
        Intf<IChannel> channel = Rtl::As<IChannelList>(Intf<IDetectionFormat>(format))->AddNewChannel("");
        channel->SetExcitationWL(excitation);
        channel->SetEmissionWL(emission);
        return channel;
    }
    static int ChannelCount(IDetectionFormat* format) {
        return Rtl::As<BaseStore::IEMList>(Intf<IDetectionFormat>(format))->GetCount();
    }
    TVKTDetectionFormatEditor* OpenEditor(IDetectionFormat* format) {
        // The editor is created with the fixture's Owner and placed in it. The tests keep a plain
        // pointer and do not free the editor themselves.
        auto* editor = Rtl::New<TVKTDetectionFormatEditor>(Owner);
        editor->SetParent(Owner);
        editor->SetDetectionFormat(format);
        return editor;
    }
    void SetDifference(const std::string& text) {
        // Both steps are needed in this order: the text is stored first, then the remembered
        // number is dropped so that the next question reads the new text. An editor already open
        // keeps its boxes until its format is set again.
        Store.Framework.ConfigFolder("KORAL_Experiment_Model")->SetValueByName("WaveLengthDifference", text);
        DevicePanes::ForgetWaveLengthDifference();
    }
    // A box that does not exist counts as disabled. An expected false therefore means something
    // only where the box is known to be there, as after the check for 4 boxes in the grid test.
    static bool Enabled(UiKit::TControl* control) { return control && control->Enabled(); }
};

// ---- The editor

TEST_F(DetectionFormats, TheWavelengthGridEnablesPairsAtLeastTheDifferenceApart) {
    // The pairs lie around the default limit of 40: 523 - 483 = 40 is just enough, 522 - 483 = 39
    // is one short, and 440 is 82 and 83 away from the two emissions.
    Intf<IDetectionFormat> format = AddFormat("Grid", {483, 440}, {522, 523});
    // Added before the editor opens, so the editor finds the channel when it takes the format and
    // starts with this box checked.
    AddChannel(format.get(), 440, 523);
    TVKTDetectionFormatEditor* editor = OpenEditor(format.get());
    ASSERT_EQ(editor->Boxes().size(), 4u);
    EXPECT_TRUE(Enabled(editor->BoxOf(483, 523)));
    EXPECT_FALSE(Enabled(editor->BoxOf(483, 522)));
    EXPECT_TRUE(Enabled(editor->BoxOf(440, 522)));
    EXPECT_TRUE(editor->BoxOf(440, 523)->Checked());
    EXPECT_FALSE(editor->BoxOf(483, 523)->Checked());
    // The grid's places: columns by emission, rows by excitation.
    EXPECT_EQ(editor->BoxOf(483, 523)->Left(), 32 * 1 + 68);
    // 440 was given second and is the smaller excitation, yet it stands in row 1, at 32 + 60 = 92.
    // The rows are therefore not in ascending order.
    EXPECT_EQ(editor->BoxOf(440, 523)->Top(), 32 * 1 + 60);
    editor->Widget()->resize(520, 560);
    PaneShots::Shot(editor, "detection-format-editor.png");
    // A configured difference of 10 lets 483 and 522 pair.
    SetDifference("10");
    EXPECT_EQ(DevicePanes::WaveLengthDifference(), 10u);
    // The boxes are enabled when the format is set, so a new difference shows only after that.
    // Going through null makes the second call a real change of format and not a repeat of the one
    // already shown.
    editor->SetDetectionFormat(nullptr);
    editor->SetDetectionFormat(format.get());
    EXPECT_TRUE(Enabled(editor->BoxOf(483, 522)));
    // Texts that are no whole number above 0 give 40.
    for (const char* text : {"0", "-5", "abc"}) {
        // The first pass starts from a stored 10, so getting 40 for "0" shows a fallback to the
        // default and not the last valid number kept. The two box checks below then hold the limit
        // on both sides, 39 off and 40 on.
        SetDifference(text);
        EXPECT_EQ(DevicePanes::WaveLengthDifference(), 40u) << text;
        editor->SetDetectionFormat(nullptr);
        editor->SetDetectionFormat(format.get());
        EXPECT_FALSE(Enabled(editor->BoxOf(483, 522))) << text;
        EXPECT_TRUE(Enabled(editor->BoxOf(483, 523))) << text;
    }
}

TEST_F(DetectionFormats, ABoxAddsAndRemovesExactlyOneChannelAndClearEmptiesTheFormat) {
    Intf<IDetectionFormat> format = AddFormat("Boxes", {465, 483}, {523, 610});
    TVKTDetectionFormatEditor* editor = OpenEditor(format.get());
    DevicePanes::TDetFmtCheckBox* box = editor->BoxOf(483, 523);
    box->Click();
    ASSERT_EQ(ChannelCount(format.get()), 1);
    // The box makes the whole channel: both wavelengths and a name of the form
    // excitation-emission. Item 0 is the one just made, because the format started without
    // channels.
    Intf<IChannel> channel = Rtl::As<IChannelList>(format)->GetChannelItems(0);
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(channel)->GetName(), "483-523");
    EXPECT_EQ(channel->GetExcitationWL(), 483u);
    EXPECT_EQ(channel->GetEmissionWL(), 523u);
    // The editor's own addition leaves the box checked.
    EXPECT_TRUE(box->Checked());
    // The list of filter combinations follows the click without a refresh by the test, so the
    // boxes and the list show the same single channel.
    EXPECT_EQ(editor->tlFilterCombinations->NodeCount(), 1);
    editor->BoxOf(465, 610)->Click();
    EXPECT_EQ(ChannelCount(format.get()), 2);
    box->Click();
    // The second click on the same box takes away its own channel and leaves 465-610, so the count
    // goes from 2 to 1.
    ASSERT_EQ(ChannelCount(format.get()), 1);
    EXPECT_EQ(Rtl::As<IChannelList>(format)->IndexOfFilter(523, 483), -1);
    // A channel added elsewhere checks its box once the format reports it.
    AddChannel(format.get(), 483, 523);
    // Adding the channel does not by itself reach the box. The editor follows the format's
    // notifications, so anything that changes a format from outside has to report it, as the next
    // step does with mtRefresh.
    EXPECT_FALSE(box->Checked());
    Rtl::As<BaseStore::IEMRoot>(format)->Modified(Rtl::As<BaseStore::IEMRoot>(format).get(), "",
                                                  BaseStore::mtRefresh);
    EXPECT_TRUE(box->Checked());
    // Enabled is worked out in the action's update handler, so the test calls the handler before
    // each look at the flag. Two channels exist here, 465-610 and 483-523, so Clear has more than
    // one to remove.
    editor->actClearUpdate();
    EXPECT_TRUE(editor->actClear->Enabled);
    editor->actClear->Execute();
    EXPECT_EQ(ChannelCount(format.get()), 0);
    for (DevicePanes::TDetFmtCheckBox* b : editor->Boxes())
        EXPECT_FALSE(b->Checked());
    editor->actClearUpdate();
    EXPECT_FALSE(editor->actClear->Enabled);
}

TEST_F(DetectionFormats, AReadOnlyEditorDisablesItsBoxesAndNameCells) {
    Intf<IDetectionFormat> format = AddFormat("Locked", {483}, {523});
    AddChannel(format.get(), 483, 523);
    TVKTDetectionFormatEditor* editor = OpenEditor(format.get());
    const int name = editor->tlFilterCombinations->ColumnByName("tlcFilterCombName");
    const int excitation = editor->tlFilterCombinations->ColumnByName("tlcExcitationFilter");
    // The wavelength column refuses edits even in a writable editor, as the pair is chosen through
    // the boxes. The name cell is the one that follows the read-only flag, which makes it the
    // right cell for the checks below.
    EXPECT_TRUE(editor->IsReadOnlyCell(excitation));
    EXPECT_FALSE(editor->IsReadOnlyCell(name));
    EXPECT_TRUE(Enabled(editor->BoxOf(483, 523)));
    editor->SetReadOnly(true);
    EXPECT_TRUE(editor->GetReadOnly());
    EXPECT_FALSE(Enabled(editor->BoxOf(483, 523)));
    EXPECT_TRUE(editor->IsReadOnlyCell(name));
    EXPECT_EQ(editor->tlFilterCombinations->CellStyle(0, name).Color,
              editor->tlFilterCombinations->ReadOnlyColor);
    editor->actClearUpdate();
    EXPECT_FALSE(editor->actClear->Enabled);
    // The format's own flag counts as well.
    editor->SetReadOnly(false);
    // The editor's own flag is taken back first, and the enabled box proves it. The read-only
    // state found after the next step can then come only from the format's flag.
    EXPECT_TRUE(Enabled(editor->BoxOf(483, 523)));
    format->SetReadOnly(true);
    EXPECT_TRUE(editor->GetReadOnly());
}

TEST_F(DetectionFormats, TheFamilyColumnsShowTheMaximumTimeInSeconds) {
    Intf<IDetectionFormat> format = AddFormat("Times", {483}, {523});
    Intf<IChannel> channel = AddChannel(format.get(), 483, 523);
    Intf<Plate::IVKTChannel> plate = Rtl::As<Plate::IVKTChannel>(channel);
    // The model keeps the maximum time in milliseconds and the grid shows seconds: 1500 appears as
    // 1.5, and a typed 2 is stored as 2000. Code on either side of the grid has to keep to its own
    // unit.
    plate->SetMaxIntegrationTime(1500);
    plate->SetMeltFactor(2.5);
    TVKTDetectionFormatEditor* editor = OpenEditor(format.get());
    UiKit::TTreeList* grid = editor->tlFilterCombinations;
    const int maxTime = grid->ColumnByName("tlcMaxIntegrationTime");
    ASSERT_GE(maxTime, 0);
    EXPECT_EQ(grid->Column(maxTime).Caption, "Max Integration Time (Sec)");
    EXPECT_EQ(grid->Column(grid->ColumnByName("tlcMeltFactor")).Caption, "Melt Factor");
    EXPECT_EQ(grid->Column(grid->ColumnByName("tlcQuantFactor")).Caption, "Quant Factor");
    EXPECT_EQ(grid->CellText(0, maxTime), "1.5");
    EXPECT_EQ(grid->CellText(0, grid->ColumnByName("tlcMeltFactor")), "2.5");
    // The text goes in through the grid's broker and not through a cell editor, so this checks the
    // conversion and the writing into the channel without any Qt widget in between.
    EXPECT_TRUE(editor->tblbrkrChannels->SetCellText(0, maxTime, "2"));
    EXPECT_EQ(plate->GetMaxIntegrationTime(), 2000);
    EXPECT_TRUE(editor->tblbrkrChannels->SetCellText(0, grid->ColumnByName("tlcFilterCombName"), "FAM"));
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(channel)->GetName(), "FAM");
    // The factory makes this pane for the family's formats.
    BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(Owner, "VKTDetectionFormat", "");
    // The factory gives back the general pane interface, so the cast asks the object itself which
    // class it is. A pane of another class would give null and fail here.
    EXPECT_TRUE(dynamic_cast<TVKTDetectionFormatEditor*>(made));
}

// ---- The manager

// The GUI resources' choice of one item: noted, answered as the test says.
class TChoice : public Rtl::TInterfacedObject,
                public BaseViews::IEMGUIResources,
                public BaseViews::ISelectOneOfManyDlg {
    TN_CLASS(TChoice, Rtl::TInterfacedObject, BaseViews::IEMGUIResources, BaseViews::ISelectOneOfManyDlg)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The index of the item to choose, counted from 0 in Items. The starting -1 stands for a
    // dialog left without a choice, after which the manager must not make a format.
    int Answer = -1;
    std::vector<std::string> Asked;
    std::vector<std::string> Items;
    std::int32_t SelectOne(const std::string& caption, const std::string& prompt,
                           const std::vector<std::string>& items) override {
        // Each question replaces the one before, so Asked and Items describe the latest call and
        // not a history.
        Asked = {caption, prompt};
        Items = items;
        return Answer;
    }
    Intf<BaseViews::IEMCategoryImages> GetCategoryImages() override { return nullptr; }
    Intf<BaseViews::IOpenObjectDialog> GetOpenDialog() override { return nullptr; }
    Intf<BaseViews::ISelectOneOfManyDlg> GetSelectOneOfManyDlg() override {
        // The object hands itself out as the dialog, so the question ends up in SelectOne above
        // and the test can read it from the same object it registered. The other getters give null
        // because the tests here ask for no other dialog.
        return Intf<BaseViews::ISelectOneOfManyDlg>(this);
    }
    Intf<BaseViews::ISelectManyOfManyDlg> GetSelectManyOfManyDlg() override { return nullptr; }
    Intf<BaseViews::ISaveObjectDialog> GetSaveDialog() override { return nullptr; }
    Intf<BaseViews::IShortcutUpdateForm> GetShortcutUpdateForm() override { return nullptr; }
    Intf<BaseViews::IObjectDialogPlugin> GetObjectDialogPlugin() override { return nullptr; }
};

class ManageDetectionFormats : public DetectionFormats {
protected:
    using TForm = DevicePanes::TfrmManageDetectionFormats;
    Rtl::TOwned<TForm> Form;
    void TearDown() override {
        // The form goes first, while the container and the store still exist, because closing it
        // saves a container that is marked as modified. The base tear-down runs last for the same
        // reason.
        Form.reset();
        BaseViews::intZDCoreUI::UnregisterGUIResources();
        DetectionFormats::TearDown();
    }
    TForm* Open() {
        // The form has no owner and belongs to Form, so a test closes it with Form.reset(). If the
        // constructor throws, the assignment never happens and Form stays as it was.
        Form = Rtl::NewOwned<TForm>(nullptr);
        return Form.get();
    }
    // One index serves the editors, the formats and the lines of the list. It shifts when a format
    // is deleted, so the tests look it up by name again instead of keeping it across a deletion.
    int EditorOf(const std::string& name) {
        for (int i = 0; i < Form->GetCount(); ++i)
            if (Form->GetFormats(i)->GetName() == name) return i;
        return -1;
    }
    void Update() { Form->actlDetectionFormats->UpdateActions(); }
    // A stored plate instrument known to the computer.
    Intf<IEMInstrument> KnownInstrument(const std::string& name) {
        Intf<IEMInstrument> instrument = NewInstrument(name);
        // The computer's entry for the instrument is acquired first, and the instrument is put in
        // only when the entry holds none. An entry that already has its instrument is left alone.
        Intf<IEMKnownInstrument> known = Manager->GetComputer()->AcquireKnownInstrument(instrument.get());
        if (!known->GetInstrument()) known->SetInstrument(instrument.get());
        return instrument;
    }
};

TEST_F(ManageDetectionFormats, EveryFormatHasAnEditorAndTheDefaultIsReadOnly) {
    AddFormat("Alpha", {483}, {523});
    Intf<IDetectionFormat> beta = AddFormat("Beta", {483}, {523});
    AddChannel(beta.get(), 483, 523);
    // The default is named before the form opens, so the editors are made with the rule already in
    // force: Alpha's is read-only and Beta's is not.
    Formats()->SetDefaultFormatName("Alpha");
    TForm* form = Open();
    EXPECT_EQ(form->Caption(), "Manage Detection Formats");
    // No instrument has been made active, so no filters narrow the list and every format of the
    // container gets its editor and its line.
    ASSERT_EQ(form->GetCount(), FormatCount());
    ASSERT_EQ(form->NodeCount(), form->GetCount());
    for (int i = 0; i < form->GetCount(); ++i)
        EXPECT_EQ(form->GetNodeData(i), form->GetEditors(i).get());
    EXPECT_EQ(form->GetActiveFormatIndex(), 0);
    const int alpha = EditorOf("Alpha"), b = EditorOf("Beta");
    ASSERT_GE(alpha, 0);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(form->GetEditors(alpha)->GetReadOnly());
    EXPECT_FALSE(form->GetEditors(b)->GetReadOnly());
    // Delete, Rename and Clear are off for the default format; its line refuses edits and is drawn read-only.
    form->SetActiveFormatIndex(alpha);
    Update();
    EXPECT_FALSE(form->actFormatDelete->Enabled);
    EXPECT_FALSE(form->actFormatRename->Enabled);
    EXPECT_TRUE(form->actFormatCopy->Enabled);
    auto* alphaEditor = dynamic_cast<TVKTDetectionFormatEditor*>(form->GetEditors(alpha).get());
    ASSERT_TRUE(alphaEditor);
    alphaEditor->actClearUpdate();
    EXPECT_FALSE(alphaEditor->actClear->Enabled);
    // The handler answers through this variable. It starts as true, so a false afterwards can come
    // only from the handler's refusal.
    bool allow = true;
    form->tlDetectionFormatsEditing(alpha, allow);
    EXPECT_FALSE(allow);
    EXPECT_FALSE(EditGrid(form->tlDetectionFormats, alpha, 1, "Renamed"));
    EXPECT_EQ(
        Formats()->GetFormatItems(Rtl::As<BaseStore::IEMList>(Formats())->IndexOfName("Alpha"))->GetName(),
        "Alpha");
    EXPECT_EQ(form->tlDetectionFormats->CellStyle(alpha, 1).Color, form->tlDetectionFormats->ReadOnlyColor);
    form->SetActiveFormatIndex(b);
    Update();
    EXPECT_TRUE(form->actFormatDelete->Enabled);
    EXPECT_TRUE(form->actFormatRename->Enabled);
    // The active format's pane is the one on top of the host.
    EXPECT_EQ(form->pnlEditorHost->Widget()->children().last(),
              dynamic_cast<UiKit::TControl*>(form->GetEditors(b).get())->Widget());
    form->Widget()->resize(900, 580);
    PaneShots::Shot(form, "manage-detection-formats.png");
}

TEST_F(ManageDetectionFormats, TheToolMakesItByNameAndAPaneThatIsNoEditorIsRefused) {
    EXPECT_TRUE(UiKit::FindComponentClass("TfrmManageDetectionFormats"));
    AddFormat("Any", {483}, {523});
    // This puts a plain pane under the key that the manager uses to make its editors. The factory
    // is shared by the whole process, so the real editor has to be registered again before the
    // test ends.
    BaseViews::PaneFactory().RegisterPaneClass(UiKit::ComponentClass<BaseViews::TViPane>(),
                                               "VKTDetectionFormat", "");
    std::string message;
    try {
        Open();
    } catch (const std::exception& e) {
        message = e.what();
    }
    // The registration is restored before the message is checked. Even when that check fails,
    // later tests and the second Open below get the real editor.
    BaseViews::PaneFactory().RegisterPaneClass(UiKit::ComponentClass<TVKTDetectionFormatEditor>(),
                                               "VKTDetectionFormat", "VKT Detection Format");
    EXPECT_EQ(message, "Class \"TViPane\" doesn't implement IDetectionFormatEditor!");
    EXPECT_TRUE(Open());
}

TEST_F(ManageDetectionFormats, NewAsksForTheInstrumentOnlyWhenSeveralAreKnown) {
    TForm* form = Open();
    Update();
    // New needs a known instrument. With none the action is off, with one that instrument is taken
    // without a question, and with two the user has to choose.
    EXPECT_FALSE(form->actFormatNew->Enabled);
    KnownInstrument("Plate A");
    Update();
    EXPECT_TRUE(form->actFormatNew->Enabled);
    const int before = FormatCount();
    // The name is asked for before the format is made. Afterwards "New Format" would be taken and
    // UniqueName would give a different answer, which is also why the second New further down must
    // not return this name.
    const std::string expected = Formats()->UniqueName("New Format");
    Intf<IDetectionFormat> made = form->doFormatNew();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetName(), expected);
    EXPECT_EQ(FormatCount(), before + 1);
    EXPECT_EQ(form->GetActiveFormat().get(), made.get());
    EXPECT_NE(form->doFormatNew()->GetName(), expected);
    // Two known instruments need the GUI resources' choice.
    KnownInstrument("Plate B");
    // Two instruments are known and no GUI resources are registered yet, so there is nobody to
    // ask. The method raises its error and does not pick an instrument by itself.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { form->doFormatNew(); }), 9134);
    Intf<TChoice> choice(Rtl::New<TChoice>());
    BaseViews::intZDCoreUI::RegisterGUIResources(choice.get());
    // Counted again here because the earlier calls have added formats. The comparison then covers
    // just the question left without a choice.
    const int count = FormatCount();
    EXPECT_FALSE(form->doFormatNew());
    EXPECT_EQ(FormatCount(), count);
    EXPECT_EQ(choice->Asked, (std::vector<std::string>{"Create Detection Format", "Select instrument:"}));
    EXPECT_EQ(choice->Items, (std::vector<std::string>{"Plate A", "Plate B"}));
    // Index 1 is "Plate B" in the list of names shown above, and this time the format is made.
    choice->Answer = 1;
    EXPECT_TRUE(form->doFormatNew());
    EXPECT_EQ(FormatCount(), count + 1);
}

TEST_F(ManageDetectionFormats, CopyDeleteAndRename) {
    Intf<IDetectionFormat> first = AddFormat("First", {483, 440}, {523});
    AddChannel(first.get(), 483, 523);
    AddChannel(first.get(), 440, 523);
    AddFormat("Second", {483}, {523});
    TForm* form = Open();
    form->SetActiveFormatIndex(EditorOf("First"));
    const int editors = form->GetCount();
    // Taken before the copy exists, for the same reason as with New: afterwards the name is in use
    // and the answer would differ.
    const std::string copyName = Formats()->UniqueName("Copy of First");
    form->actFormatCopy->Execute();
    ASSERT_EQ(form->GetCount(), editors + 1);
    Intf<IDetectionFormat> copy = form->GetActiveFormat();
    EXPECT_EQ(copy->GetName(), copyName);
    EXPECT_EQ(ChannelCount(copy.get()), 2);
    EXPECT_EQ(copy->GetExcitationWLAvail(), first->GetExcitationWLAvail());
    // The copy must stand in the container and not merely in the form, or it would be missing when
    // the container is saved.
    EXPECT_GE(Rtl::As<BaseStore::IEMList>(Formats())->IndexOf(Rtl::As<BaseStore::IEMRoot>(copy).get()), 0);
    // The copy has become the active format, so the next Copy starts from it and the words pile
    // up: "Copy of Copy of First" when no name is taken.
    const std::string again = Formats()->UniqueName("Copy of " + copyName);
    form->actFormatCopy->Execute();
    EXPECT_EQ(form->GetActiveFormat()->GetName(), again);
    // Without an active format Copy does nothing.
    form->SetActiveFormatIndex(-1);
    const int formats = FormatCount();
    // Called directly and not through the action, so the result rests on the method's own handling
    // of a missing active format and not on whether the action is enabled.
    form->doFormatCopy();
    EXPECT_EQ(FormatCount(), formats);
    // Deleting the last editor makes the one before it active; one in the middle keeps the index.
    form->SetActiveFormatIndex(form->GetCount() - 1);
    // The last index no longer exists after this, so the active one moves back by one. With four
    // editors, deleting index 3 leaves three and makes index 2 active.
    form->actFormatDelete->Execute();
    EXPECT_EQ(FormatCount(), formats - 1);
    EXPECT_EQ(form->GetActiveFormatIndex(), form->GetCount() - 1);
    EXPECT_EQ(form->NodeCount(), form->GetCount());
    const int middle = EditorOf("First");
    // The neighbour is remembered before the deletion. Afterwards it moves up into the freed
    // place, so the unchanged index must lead to this format, in the form as well as in the
    // focused line.
    Intf<IDetectionFormat> next = form->GetFormats(middle + 1);
    form->SetActiveFormatIndex(middle);
    form->actFormatDelete->Execute();
    EXPECT_EQ(form->GetActiveFormatIndex(), middle);
    EXPECT_EQ(form->GetActiveFormat().get(), next.get());
    EXPECT_EQ(form->tlDetectionFormats->FocusedRow(), middle);
    EXPECT_EQ(EditorOf("First"), -1);
    for (int i = 0; i < form->GetCount(); ++i)
        EXPECT_EQ(form->GetNodeData(i), form->GetEditors(i).get());
    // Renaming in the list renames the format; a name given elsewhere reaches the line.
    const int second = EditorOf("Second");
    form->SetActiveFormatIndex(second);
    form->actFormatRename->Execute();
    EXPECT_TRUE(form->tlDetectionFormats->ActiveEditor());
    // The Rename action merely opens the editor in the line. It is cancelled so that EditGrid
    // below starts from a closed cell with the old name.
    form->tlDetectionFormats->CancelEditor();
    EXPECT_TRUE(EditGrid(form->tlDetectionFormats, second, 1, "Renamed"));
    EXPECT_EQ(form->GetFormats(second)->GetName(), "Renamed");
    // This time the name changes in the model. The line must follow through the format's
    // notification, with no refresh by the test.
    form->GetFormats(second)->SetName("Elsewhere");
    EXPECT_EQ(form->tlDetectionFormats->CellText(second, 1), "Elsewhere");
}

TEST_F(ManageDetectionFormats, TheEditorsFollowTheActiveInstrumentsFilters) {
    AddFormat("Fits", {483}, {523});
    AddFormat("Other", {440}, {610});
    TForm* form = Open();
    const int all = form->GetCount();
    ASSERT_EQ(all, FormatCount());
    Intf<IEMInstrument> instrument = NewInstrument("Filters");
    instrument->GetExcitationFilters()->CreateFilter(1, 483);
    instrument->GetEmissionFilters()->CreateFilter(1, 523);
    // The form rebuilds its editors during this call, as the checks follow at once. "Fits" stays
    // because 483 and 523 are both among the filters, while 440 and 610 of "Other" are not.
    Manager->SetActiveInstrument(instrument.get());
    ASSERT_EQ(form->GetCount(), 1);
    EXPECT_EQ(form->GetFormats(0)->GetName(), "Fits");
    EXPECT_EQ(form->NodeCount(), 1);
    // The panes of the earlier editors must have left the host too. One left behind would still
    // lie there with a format that the list no longer shows.
    EXPECT_EQ(form->pnlEditorHost->ControlCount(), 1);
    Intf<IEMInstrument> second = NewInstrument("Other filters");
    second->GetExcitationFilters()->CreateFilter(1, 440);
    second->GetEmissionFilters()->CreateFilter(1, 610);
    // "Other" comes back although its editor was dropped before. The new list is therefore built
    // from the container and not by narrowing the editors shown last.
    Manager->SetActiveInstrument(second.get());
    ASSERT_EQ(form->GetCount(), 1);
    EXPECT_EQ(form->GetFormats(0)->GetName(), "Other");
    EXPECT_EQ(form->tlDetectionFormats->CellText(0, 1), "Other");
    EXPECT_EQ(form->pnlEditorHost->ControlCount(), 1);
}

// Counts the saves the persistence manager is asked for.
class TSaveCounter : public Rtl::TInterfacedObject, public BaseStore::IPersistenceMgrObserver {
    TN_CLASS(TSaveCounter, Rtl::TInterfacedObject, BaseStore::IPersistenceMgrObserver)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    int Saves = 0;
    void DB_AfterDelete(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_AfterLoad(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_AfterSave(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_BeforeDelete(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    // Counted before the save, so an attempt counts even if it fails later. The saved object is
    // not looked at, which is why the test compares counts before and after closing and does not
    // expect an exact number of saves.
    void DB_BeforeSave(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override { ++Saves; }
    void DB_ServerNotification(BaseStore::IPersistenceMgr*, BaseStore::TServerNotificationType,
                               const std::string&, BaseStore::IBasePersistenceCapable*) override {}
};

TEST_F(ManageDetectionFormats, ClosingSavesOnlyTheModifiedContainer) {
    Intf<IDetectionFormat> format = AddFormat("Saved", {483}, {523});
    Intf<TSaveCounter> counter(Rtl::New<TSaveCounter>());
    Intf<BaseStore::IPersistenceMgrImpl> impl = Rtl::As<BaseStore::IPersistenceMgrImpl>(Store.Mgr);
    impl->RegisterObserver(counter.get());
    // The container is stored once at the start, which gives it the folder entry whose name the
    // other client needs to find it.
    Store.Mgr->SaveObject(Rtl::As<BaseStore::IBasePersistenceCapable>(Container()).get(), "", false);
    const std::string entry = Rtl::As<BaseStore::IFSCapable>(Container())->GetBaseFolderEntry()->GetName();
    // The names another client reads from the store.
    const auto stored = [&] {
        // A second persistence manager is opened on each call, so the names come from what is
        // stored at that moment and not from the objects this client holds in memory.
        Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
        Intf<BaseModel::ZDTFormatContainer> theirs = Rtl::Supports<BaseModel::ZDTFormatContainer>(
            other->GetFolderSystem()->GetInstrumentsFolder()->GetEntryByName(entry)->GetTargetObject());
        std::vector<std::string> names;
        Intf<IDetectionFormatList> list = theirs ? theirs->GetDetectionFormats() : nullptr;
        for (int i = 0; list && i < Rtl::As<BaseStore::IEMList>(list)->GetCount(); ++i)
            names.push_back(list->GetFormatItems(i)->GetName());
        return names;
    };
    const auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // A change the container does not count as a modification is not written.
    Open();
    // The rename marks the container as modified and the next step takes the mark away. Memory and
    // store now differ while the mark says nothing has changed, which shows that closing goes by
    // the mark alone.
    format->SetName("Unmarked");
    Container()->ClearModified();
    const int saves = counter->Saves;
    Form.reset();
    EXPECT_EQ(counter->Saves, saves);
    EXPECT_FALSE(has(stored(), "Unmarked"));
    Open();
    format->SetName("Changed");
    ASSERT_TRUE(Container()->GetIsModified());
    Form.reset();
    EXPECT_GT(counter->Saves, saves);
    EXPECT_FALSE(Container()->GetIsModified());
    EXPECT_TRUE(has(stored(), "Changed"));
    // The counter belongs to this test, so it is taken off the manager before it goes out of
    // scope.
    impl->UnregisterObserver(counter.get());
}

TEST_F(ManageDetectionFormats, AFailedSaveGoesToTheErrorHandlerAndEveryEditorIsFinalised) {
    // A technician without object rights: the store refuses to save the container.
    LoginTechnician("Tess", "tess", false);
    ASSERT_TRUE(Container());
    AddFormat("Lost", {483}, {523});
    // Without the mark, closing would not try to save at all, and the test would find no error to
    // report.
    ASSERT_TRUE(Container()->GetIsModified());
    std::vector<std::string> reported;
    struct TCatcher {
        std::vector<std::string>* Out;
        void Handle(Rtl::TObject*, const std::exception_ptr& e) {
            Out->push_back(Rtl::TApplication::ExceptionMessage(e));
        }
    } catcher{&reported};
    Rtl::Application()->OnException = Rtl::TExceptionEvent::Bind<&TCatcher::Handle>(&catcher);
    TForm* form = Open();
    ASSERT_GT(form->GetCount(), 0);
    std::vector<Intf<IDetectionFormat>> shown;
    // The references keep the formats alive after the form has gone, so they can be renamed at the
    // end. A handler still registered by a freed editor or form would then be called.
    for (int i = 0; i < form->GetCount(); ++i)
        shown.push_back(form->GetFormats(i));
    // The save fails while the form is being destroyed. The error has to end in the application's
    // handler, since an exception leaving the destruction would skip the remaining editors.
    EXPECT_NO_THROW(Form.reset());
    // The handler points to the local catcher, so it is removed before the catcher goes out of
    // scope.
    Rtl::Application()->OnException = Rtl::TExceptionEvent();
    // One container means one save attempt and one report, however many editors were open. The
    // modified mark stays, so the change still counts as unsaved.
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_TRUE(Container()->GetIsModified());
    // Every editor was finalised: the form's handler left the formats (a rename reaches no freed form).
    for (const Intf<IDetectionFormat>& format : shown)
        EXPECT_NO_THROW(format->SetName(format->GetName() + "!"));
}

// ---- The run's "Detection Formats" dialog

class DetectionFormatsDialog : public DetectionFormats {
protected:
    using TDialog = VKTPanes::TfrmDetectionFormats;
    Rtl::TOwned<TDialog> Dialog;
    // A family format of three channels: 465-510 (active, default, 100 ms), 483-533 (active, 1500 ms),
    // 483-610 (inactive).
    Intf<IDetectionFormat> Format;
    // Three channels cover the cases the dialog treats differently: the active default, another
    // active channel that can take over the default, and an inactive one. All three pairs are at
    // least 40 apart, the closest being 510 - 465 = 45.
    void SetUp() override {
        DetectionFormats::SetUp();
        Format = AddFormat("Run format", {465, 483}, {510, 533, 610});
        const struct {
            std::uint32_t Ex, Em;
            bool Active;
            std::int32_t Ms;
        } channels[] = {{465, 510, true, 100}, {483, 533, true, 1500}, {483, 610, false, 300}};
        for (const auto& c : channels) {
            Intf<IChannel> channel = AddChannel(Format.get(), c.Ex, c.Em);
            channel->SetActive(c.Active);
            Rtl::As<Plate::IVKTChannel>(channel)->SetIntegrationTime(c.Ms);
        }
        // Set after the loop, when channel 0 exists. The default is an index into the channels, so
        // it depends on the order in which they were added.
        Format->SetDefaultChannelIndex(0);
        Mode(Dev::hmmDynamic);
    }
    void TearDown() override {
        // The dialog works on the format, so it goes before the reference to the format and before
        // the base fixture's tear-down.
        Dialog.reset();
        Format = nullptr;
        DetectionFormats::TearDown();
    }
    // The method and the namespace alias share the name Plate. This works because a name in front
    // of :: is looked up among namespaces and types, so the function does not hide the alias
    // there.
    Intf<Plate::IVKTDetectionFormat> Plate() { return Rtl::As<Plate::IVKTDetectionFormat>(Format); }
    void Mode(Dev::TMeasuringMode mode) { Plate()->SetMeasuringMode(mode); }
    // The dialog as Execute makes it, prepared as showing it prepares it.
    TDialog* Open(bool readOnly = false) {
        // A second Open replaces the dialog and frees the one before. Pointers from the earlier
        // call are no longer valid, so the tests assign the result again.
        Dialog = Rtl::NewOwned<TDialog>(nullptr);
        Dialog->SetFormat(Plate().get());
        Dialog->SetReadOnly(readOnly);
        Dialog->FormShow();
        return Dialog.get();
    }
    // Reads the format and not the dialog's rows, so a check through it shows what OK has written
    // or what Cancel has left alone.
    Intf<Plate::IVKTChannel> Channel(int i) { return Plate()->GetVKTChannelItems(i); }
    bool ColumnShown(int column) { return Dialog->dxtlFilterCombos->Column(column).Visible; }
    bool Edit(int row, int column, const std::string& text) {
        return EditGrid(Dialog->dxtlFilterCombos, row, column, text);
    }
};

TEST_F(DetectionFormatsDialog, TheModesOfferedFollowTheFormatAndTheExtension) {
    TDialog* dialog = Open();
    EXPECT_EQ(dialog->Caption(), "Detection Formats");
    EXPECT_EQ(dialog->lblFormatName->Caption(), "Run format");
    EXPECT_EQ(dialog->rgMode->Items(), (std::vector<std::string>{"Dynamic", "Manual"}));
    EXPECT_EQ(dialog->rgMode->Columns(), 2);
    EXPECT_EQ(dialog->rgMode->ItemIndex(), 0);
    EXPECT_EQ(dialog->GetMeasuringMode(), Dev::hmmDynamic);
    EXPECT_FALSE(ColumnShown(TDialog::colIntegrationTime));
    EXPECT_FALSE(ColumnShown(TDialog::colFactor));
    EXPECT_FALSE(ColumnShown(TDialog::colDefChannel));
    // Item 1 is Manual while two modes are offered. The time column appears with the click,
    // because times are entered by hand in that mode.
    dialog->rgMode->ClickItem(1);
    EXPECT_EQ(dialog->GetMeasuringMode(), Dev::hmmManual);
    EXPECT_TRUE(ColumnShown(TDialog::colIntegrationTime));
    EXPECT_FALSE(ColumnShown(TDialog::colFactor));
    dialog->rgMode->ClickItem(0);
    EXPECT_FALSE(ColumnShown(TDialog::colIntegrationTime));
    // A format in automatic mode always offers it.
    Mode(Dev::hmmAutomatic);
    dialog = Open();
    // The third mode comes first and moves the others: Dynamic goes from index 0 to 1 and Manual
    // from 1 to 2. The mode must therefore be found through the offered items, not by a fixed
    // index.
    EXPECT_EQ(dialog->rgMode->Items(), (std::vector<std::string>{"Automatic", "Dynamic", "Manual"}));
    EXPECT_EQ(dialog->rgMode->Columns(), 3);
    EXPECT_EQ(dialog->GetMeasuringMode(), Dev::hmmAutomatic);
    // Rows: the channels' descriptions and flags; a stored 1500 ms shows as 1.5 s.
    ASSERT_EQ(dialog->Rows().size(), 3u);
    EXPECT_EQ(dialog->dxtlFilterCombos->CellText(1, TDialog::colFilterCombo),
              Rtl::As<IChannel>(Channel(1))->GetDescription());
    EXPECT_EQ(dialog->dxtlFilterCombos->CellText(1, TDialog::colIntegrationTime), "1.5");
    EXPECT_EQ(dialog->GetDefaultIndex(), 0);
    EXPECT_EQ(dialog->GetActiveCount(), 2);
}

TEST_F(DetectionFormatsDialog, TheDefaultChannelFollowsTheActiveChannels) {
    TDialog* dialog = Open();
    // The filter combination never takes edits; an inactive row's default flag neither.
    EXPECT_TRUE(dialog->IsReadOnly(0, TDialog::colFilterCombo));
    EXPECT_TRUE(dialog->IsReadOnly(2, TDialog::colDefChannel));
    EXPECT_FALSE(dialog->IsReadOnly(1, TDialog::colDefChannel));
    EXPECT_FALSE(Edit(0, TDialog::colFilterCombo, "x"));
    // Deactivating the default channel moves the default to the first other active row.
    EXPECT_TRUE(Edit(0, TDialog::colActive, "False"));
    EXPECT_EQ(dialog->GetDefaultIndex(), 1);
    EXPECT_FALSE(dialog->Rows()[0].DefChannel);
    // Without another active row there is no default; activating a row then makes it the default.
    EXPECT_TRUE(Edit(1, TDialog::colActive, "False"));
    // Rows 0 and 1 are now off and row 2 started inactive, so nothing can take over the default
    // and the index becomes -1.
    EXPECT_EQ(dialog->GetDefaultIndex(), -1);
    EXPECT_TRUE(Edit(2, TDialog::colActive, "True"));
    EXPECT_EQ(dialog->GetDefaultIndex(), 2);
    // Activating a row while a default exists keeps it.
    EXPECT_TRUE(Edit(0, TDialog::colActive, "True"));
    EXPECT_EQ(dialog->GetDefaultIndex(), 2);
    // A new default channel takes the flag from the other rows.
    dialog->dxtlFilterCombos->SetColumnVisible(TDialog::colDefChannel, true);
    // The default column starts hidden, so it was made visible before a cell in it is edited. Row
    // 0 can take the flag because it was activated again above.
    EXPECT_TRUE(Edit(0, TDialog::colDefChannel, "True"));
    EXPECT_EQ(dialog->GetDefaultIndex(), 0);
    EXPECT_FALSE(dialog->Rows()[2].DefChannel);
    // Until OK the edits live in the dialog's rows. This call writes the active flags and the
    // default together: channels 0 and 2 active, channel 1 not, default 0.
    EXPECT_TRUE(dialog->ClickOK());
    EXPECT_EQ(Format->GetDefaultChannelIndex(), 0);
    EXPECT_FALSE(Channel(1).get() && Rtl::As<IChannel>(Channel(1))->GetActive());
    EXPECT_TRUE(Rtl::As<IChannel>(Channel(2))->GetActive());
}

TEST_F(DetectionFormatsDialog, OKIsRefusedWhileNoChannelIsActive) {
    TDialog* dialog = Open();
    std::string reason;
    EXPECT_TRUE(dialog->CanClickOK(reason));
    EXPECT_TRUE(Edit(0, TDialog::colActive, "False"));
    // One active channel, 483-533, is still enough. The refusal begins only when that one is
    // switched off as well.
    EXPECT_TRUE(dialog->CanClickOK(reason));
    EXPECT_TRUE(Edit(1, TDialog::colActive, "False"));
    // Emptied so that the text checked below comes from this call alone.
    reason.clear();
    EXPECT_FALSE(dialog->CanClickOK(reason));
    EXPECT_EQ(reason, "A detection format needs to be selected.");
    // The button's state is brought up to date by hand, since the dialog is not shown here and the
    // test has to ask for it. ClickOK then refuses on its own and writes nothing, so channel 0 is
    // still active in the format.
    dialog->UpdateOKState();
    EXPECT_FALSE(dialog->OKEnabled());
    EXPECT_FALSE(dialog->ClickOK());
    EXPECT_TRUE(Rtl::As<IChannel>(Channel(0))->GetActive());
}

TEST_F(DetectionFormatsDialog, ManualIntegrationTimesAreStoredInWholeMilliseconds) {
    TDialog* dialog = Open();
    dialog->rgMode->ClickItem(1);
    // Manual mode comes first because the time column is hidden in dynamic mode.
    EXPECT_TRUE(Edit(0, TDialog::colIntegrationTime, "0.29"));
    EXPECT_TRUE(Edit(1, TDialog::colIntegrationTime, "0.25"));
    // Cancel leaves the format as it was.
    dialog->ClickCancel();
    // Neither the time nor the mode chosen by the click has reached the format, so both are held
    // back until OK.
    EXPECT_EQ(Channel(0)->GetIntegrationTime(), 100);
    EXPECT_EQ(Plate()->GetMeasuringMode(), Dev::hmmDynamic);
    dialog = Open();
    dialog->rgMode->ClickItem(1);
    EXPECT_TRUE(Edit(0, TDialog::colIntegrationTime, "0.29"));
    EXPECT_TRUE(Edit(1, TDialog::colIntegrationTime, "0.25"));
    // In double arithmetic 2.01 * 1000 comes out just below 2010, so cutting off the fraction
    // would store 2009. The expected 2010 requires rounding. The row belongs to the inactive
    // channel, whose time is stored all the same.
    EXPECT_TRUE(Edit(2, TDialog::colIntegrationTime, "2.01"));
    EXPECT_TRUE(dialog->ClickOK());
    EXPECT_EQ(Plate()->GetMeasuringMode(), Dev::hmmManual);
    EXPECT_EQ(Channel(0)->GetIntegrationTime(), 290);
    EXPECT_EQ(Channel(1)->GetIntegrationTime(), 250);
    EXPECT_EQ(Channel(2)->GetIntegrationTime(), 2010);
}

TEST_F(DetectionFormatsDialog, AReadOnlyDialogEditsNothingAndOKKeepsTheValues) {
    TDialog* dialog = Open(true);
    EXPECT_FALSE(dialog->rgMode->Enabled());
    for (int row = 0; row < 3; ++row)
        for (int column : {TDialog::colActive, TDialog::colDefChannel, TDialog::colIntegrationTime})
            EXPECT_TRUE(dialog->IsReadOnly(row, column));
    EXPECT_FALSE(Edit(0, TDialog::colActive, "False"));
    EXPECT_EQ(dialog->dxtlFilterCombos->CellStyle(0, TDialog::colActive).Color,
              dialog->dxtlFilterCombos->ReadOnlyColor);
    // OK stays available in a read-only dialog and must change nothing: the 1500 ms shown in
    // seconds is still 1500 afterwards, and the mode and the default are as before.
    EXPECT_TRUE(dialog->ClickOK());
    EXPECT_EQ(Plate()->GetMeasuringMode(), Dev::hmmDynamic);
    EXPECT_EQ(Channel(1)->GetIntegrationTime(), 1500);
    EXPECT_EQ(Format->GetDefaultChannelIndex(), 0);
}

TEST_F(DetectionFormatsDialog, ExecuteShowsItModallyAndAppliesOK) {
    // Manual mode makes the time column visible, so the timer's handler can edit a cell in it.
    Mode(Dev::hmmManual);
    std::string shot;
    // Execute does not return until the dialog closes, so the answer has to come from inside its
    // event loop. The timer fires there every 20 ms.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = modal ? dynamic_cast<TDialog*>(UiKit::TControl::FromWidget(modal)) : nullptr;
        // The dialog may not be up at the first tick. Returning without stopping the timer simply
        // tries again at the next one.
        if (!dialog || !dialog->Widget()->isVisible()) return;
        // Stopped before the edit and the picture, either of which may let events run. A further
        // tick would otherwise enter this handler a second time.
        answer.stop();
        EXPECT_TRUE(EditGrid(dialog->dxtlFilterCombos, 1, TDialog::colIntegrationTime, "0.29"));
        PaneShots::Shot(dialog, "detection-formats-dialog.png");
        dialog->ClickOK();
    });
    // Started before Execute, because the next statement does not give control back until the
    // dialog has been answered.
    answer.start();
    TDialog::Execute(Plate().get(), false);
    EXPECT_EQ(Channel(1)->GetIntegrationTime(), 290);
}

} // namespace DetectionFormatsTests
