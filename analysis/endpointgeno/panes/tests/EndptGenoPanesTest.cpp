// The endpoint genotyping frames and dialogs offscreen over a Vantor4 store in the test's process: the external
// experiment chosen from the database's tree by the stored summaries' detection formats.

#include "analysis/endpointgeno/impEndptGenoAnalysis.h"
#include "analysis/endpointgeno/panes/fEndptGenoExtExpSetup.h"
#include "analysis/endpointgeno/panes/tests/EndptGenoPanesKit.h"

#include "persistence/intZDPersistence.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/uZDTreeView.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>

namespace EndptGenoPanesTests {

using namespace EndpointGenoPanes;
using namespace EndptGenoPanesKit;
using Rtl::Intf;

// ---- The summary check on summary texts

std::string Summary(const std::string& formats, const std::string& defaultProp) {
    // The default property goes beside the emlist inside the DetectionFormats object, so a case
    // can pass one property, two in a row or an empty text and the XML stays well formed. The
    // formats' order in the list is what an index counts, from 0.
    return "<Experiment><run><obj name=\"Protocol\"><obj name=\"Programs\"><obj name=\"DetectionFormats\">" +
           defaultProp + "<list name=\"emlist\">" + formats + "</list></obj></obj></obj></run></Experiment>";
}
std::string Format(const std::string& name, const std::vector<std::pair<std::string, std::string>>& channels) {
    std::string text = "<obj name=\"item\"><prop name=\"name\">" + name + "</prop><list name=\"emlist\">";
    for (const auto& [active, filter] : channels) {
        // The filter is cut at its first dash: "483-533" gives dash 3, so "483" becomes the
        // excitation and "533" the emission. The results come back in the same form, so a case's
        // expected texts can be compared with the filters written here.
        const std::size_t dash = filter.find('-');
        text += "<obj name=\"item\"><prop name=\"Active\">" + active + "</prop><prop name=\"ExcitationWL\">" +
                filter.substr(0, dash) + "</prop><prop name=\"EmissionWL\">" + filter.substr(dash + 1) + "</prop></obj>";
    }
    return text + "</list></obj>";
}

TEST(EndptGenoSummaryCheck, TheDefaultFormatsActiveChannelsAreFoundByIndexOrByName) {
    // Other has index 0 and Geno index 1, and they share no filter, so a result shows which format
    // was taken. Geno's inactive channel stands between its two active ones, which shows that it
    // is skipped without ending the reading.
    const std::string formats = Format("Other", {{"1", "450-500"}}) +
                                Format("Geno", {{"1", "483-533"}, {"0", "465-510"}, {"1", "523-568"}});
    struct TCase {
        const char* Name;
        std::string DefaultProp;
        std::vector<std::string> Expected;
    };
    // An index with blanks around it still counts, as " 0 " shows. A default that points to no
    // format, such as index 2 in this list of two or index -1, gives an empty result and no error.
    const TCase cases[] = {
        {"index", "<prop name=\"DefFormatNdx\">1</prop>", {"483-533", "523-568"}},
        {"index 0", "<prop name=\"DefFormatNdx\"> 0 </prop>", {"450-500"}},
        {"name only", "<prop name=\"DefFormatName\">Geno</prop>", {"483-533", "523-568"}},
        // The name must match exactly.
        {"name of another case", "<prop name=\"DefFormatName\">geno</prop>", {}},
        // The index wins over the name.
        {"index and name", "<prop name=\"DefFormatNdx\">0</prop><prop name=\"DefFormatName\">Geno</prop>", {"450-500"}},
        {"index past the list", "<prop name=\"DefFormatNdx\">2</prop>", {}},
        {"negative index", "<prop name=\"DefFormatNdx\">-1</prop>", {}},
        {"neither index nor name", "", {}},
    };
    // The case's name is put in the message, since a failure in the loop would otherwise report
    // the same line for every row. EXPECT lets the remaining rows run after one has failed.
    for (const TCase& c : cases)
        EXPECT_EQ(uSummaryCheck::StoredActiveChannels(Summary(formats, c.DefaultProp)), c.Expected) << c.Name;
    // A root element of another name proves nothing either.
    EXPECT_TRUE(uSummaryCheck::StoredActiveChannels("<Template><run/></Template>").empty());
}

TEST(EndptGenoSummaryCheck, AnIndexThatIsNoNumberAndASummaryThatIsNoXmlAreErrors) {
    const std::string formats = Format("Geno", {{"1", "483-533"}});
    // Text that cannot be converted raises an error, unlike a number outside the list, which gives
    // an empty result.
    EXPECT_THROW(uSummaryCheck::StoredActiveChannels(Summary(formats, "<prop name=\"DefFormatNdx\">one</prop>")),
                 Rtl::EConvertError);
    try {
        // The run element is still open when Experiment is closed, so the text is not well formed.
        // ADD_FAILURE on the next line is needed because a call that raised nothing would skip the
        // catch block and let the test pass unchecked.
        uSummaryCheck::StoredActiveChannels("<Experiment><run></Experiment>");
        ADD_FAILURE() << "no error";
    } catch (const ESummaryParser& e) {
        const std::string text = e.Message();
        // A search backwards from position 0 can match only at the very start, so the result is 0
        // exactly when the message begins with these words.
        EXPECT_EQ(text.rfind("Error code ", 0), 0u) << text;
        // Each label is looked for with the line break before it, so it must start a line of its
        // own. Only the line number is fixed as well, because the whole source text is one line.
        for (const char* part : {"\r\nURL: ", "\r\nReason: ", "\r\nsrcText: ", "\r\nLine: 1", "\r\nLinePos: ", "\r\nFilePos: "})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        // libxml2's own words, and the element it stopped in.
        EXPECT_NE(text.find("Reason: Premature end of data in tag Experiment"), std::string::npos) << text;
        EXPECT_NE(text.find("srcText: Experiment\r\n"), std::string::npos) << text;
    }
}

// ---- The frame and the dialog on the store's tree

// The model package is loaded with the tests (its service makes the setup objects).
const Rtl::TClassInfo& ModelClass = EndpointGenoModel::TEndptGenoAnalysis::StaticClass();

// Each test gets its own started store. Form and Frame are plain pointers that NewFrame fills and
// TearDown frees; a test that makes no frame, such as the dialog's, leaves them null.
class EndptGenoExtExp : public ::testing::Test {
protected:
    void SetUp() override {
        Kit.Start({"KORAL_EndptGenoService"});
    }
    // The frame goes before the form it sits on, and both before the store whose nodes they show.
    // Pump comes between, so that whatever is still queued runs while the store is up.
    void TearDown() override {
        if (Frame) Frame->Free();
        if (Form) Form->Free();
        Pump();
        Kit.Stop();
    }
    TEndptGenoExtExpSetup* NewFrame(BaseModel::IChannelList* channels) {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 420, 460);
        Frame = Rtl::New<TEndptGenoExtExpSetup>(Form);
        Frame->SetParent(Form);
        // The qualified name picks TControl's own SetAlign, whatever other SetAlign the frame has
        // or inherits.
        Frame->UiKit::TControl::SetAlign(UiKit::alClient);
        // The channels are set before Initialize, and the tests keep this order whenever they
        // change them, because the tree that Initialize leaves behind is expected to fit the new
        // channels.
        Frame->InitializeChannels(channels);
        Frame->Initialize();
        return Frame;
    }
    // The names of the shown items, in the tree's order.
    static std::vector<std::string> Shown(TEndptGenoExtExpSetup* frame) {
        // Names come without their paths, so two items of the same name could not be told apart.
        // The tests therefore give their folders and experiments different names.
        std::vector<std::string> names;
        for (UiKit::TTreeNode* item : frame->TreePane->Nodes()) names.push_back(item->Text());
        return names;
    }
    // Whole names are compared, so "Deep" is not found just because "Deep baseline" is shown.
    static bool Has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    TPanesStore Kit;
    UiKit::TForm* Form = nullptr;
    TEndptGenoExtExpSetup* Frame = nullptr;
};

TEST_F(EndptGenoExtExp, TheTreeShowsFoldersAndTheExperimentsThatMeasuredEveryActiveChannel) {
    // The three differ only in their active channels: exactly the two wanted, one of the two, and
    // the two with one more. An experiment that measured more than was asked for still qualifies.
    Kit.File("Data/Work", "Both alleles", {{483, 533}, {523, 568}});
    Kit.File("Data/Work", "Allele X only", {{483, 533}, {523, 568, false}});
    Kit.File("Data/Work", "Three dyes", {{465, 510}, {483, 533}, {523, 568}});
    // An inactive channel of the analysis is not asked for.
    TEndptGenoExtExpSetup* frame = NewFrame(TPanesStore::Channels({{483, 533}, {523, 568}, {465, 510, false}}).get());
    EXPECT_EQ(frame->lblExtTitle->Caption(), "Select external experiment for normalization:");
    EXPECT_EQ(frame->cbUseColorComp->Caption(), "Use Color Compensation");
    EXPECT_FALSE(frame->cbUseColorComp->Checked());
    EXPECT_TRUE(frame->TreePane->Visible());
    // The folders must be open before names are looked for. What lies in an unopened folder is not
    // in the tree, so a missing experiment would prove nothing.
    ASSERT_TRUE(OpenFolders(Kit, frame, "Data/Work"));
    std::vector<std::string> shown = Shown(frame);
    for (const char* name : {"Data", "Work", "Both alleles", "Three dyes"}) EXPECT_TRUE(Has(shown, name)) << name;
    // A channel stored as inactive was not measured.
    EXPECT_FALSE(Has(shown, "Allele X only"));
    Form->Show();
    Pump();
    Shot(Form->Widget(), "extexp-frame.png");

    // With a third active channel only the experiment that measured it stays.
    frame->InitializeChannels(TPanesStore::Channels({{483, 533}, {523, 568}, {465, 510}}).get());
    frame->Initialize();
    // OpenFolders passes over a folder that is already expanded, so the call is right whether or
    // not Initialize left the folders open. "Three dyes" stores 465-510 first while the analysis
    // lists it last, so the match goes by filter and not by position.
    ASSERT_TRUE(OpenFolders(Kit, frame, "Data/Work"));
    shown = Shown(frame);
    EXPECT_TRUE(Has(shown, "Three dyes"));
    EXPECT_FALSE(Has(shown, "Both alleles"));
    // No channels to match: every experiment with a summary.
    frame->InitializeChannels(nullptr);
    frame->Initialize();
    ASSERT_TRUE(OpenFolders(Kit, frame, "Data/Work"));
    shown = Shown(frame);
    for (const char* name : {"Both alleles", "Allele X only", "Three dyes"}) EXPECT_TRUE(Has(shown, name)) << name;
}

TEST_F(EndptGenoExtExp, AFolderIsReadWhenItIsOpenedAndOnlyOnce) {
    Kit.File("Data/Work", "Top baseline", {{483, 533}, {523, 568}});
    ASSERT_TRUE(Kit.Store.Folder("Data/Work")->AddSubFolder("Deep", false, ""));
    Kit.File("Data/Work/Deep", "Deep baseline", {{483, 533}, {523, 568}});
    // Looking up this node makes the kit load the navigator's children all the way down to Deep,
    // before the frame exists. The checks below thus show that the tree stays unread even though
    // the navigator already knows the folders.
    Intf<BaseViews::IEMTreeNode> deep = Kit.Node("Data/Work/Deep");
    ASSERT_TRUE(deep);
    TEndptGenoExtExpSetup* frame = NewFrame(TPanesStore::Channels({{483, 533}, {523, 568}}).get());
    // Opening shows the top folders; nothing below a folder the user has not opened is taken into the tree.
    std::vector<std::string> shown = Shown(frame);
    EXPECT_TRUE(Has(shown, "Data"));
    EXPECT_FALSE(Has(shown, "Work"));
    EXPECT_FALSE(Has(shown, "Deep"));
    EXPECT_FALSE(Has(shown, "Deep baseline"));
    // A folder not read yet can be opened: its arrow shows.
    auto* tree = static_cast<QTreeWidget*>(frame->TreePane->Widget());
    // The item is found by its text among the top items and stays null if it is missing; the
    // ASSERT then ends the test before the pointer is used.
    QTreeWidgetItem* data = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "Data") data = tree->topLevelItem(i);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->childCount(), 0);
    // Qt by default draws no arrow for an item without children, so the frame has to ask for it,
    // or the user could not tell that the folder can be opened.
    EXPECT_EQ(data->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    ASSERT_TRUE(OpenFolders(Kit, frame, "Data/Work"));
    shown = Shown(frame);
    EXPECT_TRUE(Has(shown, "Top baseline"));
    EXPECT_TRUE(Has(shown, "Deep"));
    EXPECT_FALSE(Has(shown, "Deep baseline"));
    ASSERT_TRUE(OpenFolders(Kit, frame, "Data/Work/Deep"));
    UiKit::TTreeNode* item = frame->ItemOf(Kit.Node("Data/Work/Deep/Deep baseline").get());
    ASSERT_TRUE(item);
    // The experiment must hang below Deep's own item and not merely appear somewhere in the tree.
    EXPECT_EQ(item->Parent(), frame->ItemOf(deep.get()));
    // Closed and opened again: read once, shown once.
    const int count = frame->TreePane->NodeCount();
    // The current item is Deep, the last folder that OpenFolders selected. On the next call Data
    // and Work are found expanded, so the arrow key goes to Deep alone, and a second reading would
    // raise the node count.
    tree->currentItem()->setExpanded(false);
    ASSERT_TRUE(OpenFolders(Kit, frame, "Data/Work/Deep"));
    EXPECT_EQ(frame->TreePane->NodeCount(), count);
}

TEST_F(EndptGenoExtExp, OnlyAnExperimentLetsTheFrameCloseAndItBecomesTheSetupsExternalExperiment) {
    Intf<BaseStore::IEMRoot> stored = Kit.File("Data/Work", "Baseline", {{483, 533}, {523, 568}});
    TEndptGenoExtExpSetup* frame = NewFrame(TPanesStore::Channels({{483, 533}, {523, 568}}).get());
    std::string reason;
    frame->Navigator()->Clear();
    EXPECT_FALSE(frame->OkToCloseDetails(reason));
    EXPECT_EQ(reason, "You must select an experiment or cancel.");
    EXPECT_FALSE(frame->GetSelectedExp());
    // The text is emptied before each further check, so that a reason left from the last refusal
    // cannot satisfy the next comparison.
    reason.clear();
    frame->SelectNode(Kit.Node("Data/Work").get());
    EXPECT_FALSE(frame->OkToCloseDetails(reason));
    EXPECT_EQ(reason, TEndptGenoExtExpSetup::NoExperimentReason);
    EXPECT_FALSE(frame->GetSelectedExp());
    reason.clear();
    Intf<BaseViews::IEMTreeNode> node = Kit.Node("Data/Work/Baseline");
    ASSERT_TRUE(node);
    frame->SelectNode(node.get());
    EXPECT_TRUE(frame->OkToCloseDetails(reason));
    EXPECT_EQ(reason, "");
    EXPECT_TRUE(frame->OkToClose());
    Intf<BaseModel::IEMExperiment> chosen = frame->GetSelectedExp();
    ASSERT_TRUE(chosen);
    // The experiments are compared by UID, since the one reached through the tree need not be the
    // same pointer as the one that was filed.
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(chosen)->GetUID(), Rtl::As<BaseStore::IEMPersistent>(stored)->GetUID());

    // The setup object of an analysis takes the choice over.
    Intf<EndpointGenoModel::IEndptGenoSetup> setup = Rtl::As<EndpointGenoModel::IEndptGenoSetup>(
        BaseRuntime::Schema()->CreateObject("EndptGenoSetup", nullptr, ""));
    frame->SetEMRoot(Rtl::As<BaseStore::IEMRoot>(setup).get());
    EXPECT_EQ(frame->GetSetupInfo().get(), setup.get());
    // The choice reaches the setup with this call, which reads the node still selected in the
    // frame.
    frame->TransferToObject();
    ASSERT_TRUE(setup->GetExtExperiment());
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(setup->GetExtExperiment())->GetUID(),
              Rtl::As<BaseStore::IEMPersistent>(stored)->GetUID());
}

TEST_F(EndptGenoExtExp, TheDialogAnswersTheChosenExperimentOnlyAfterOk) {
    Intf<BaseStore::IEMRoot> stored = Kit.File("Data/Work", "Baseline", {{483, 533}, {523, 568}});
    Intf<BaseModel::IChannelList> channels = TPanesStore::Channels({{483, 533}, {523, 568}});
    // Only a visible window counts, so a dialog that was closed but not yet destroyed is not taken
    // for the new one. The cast in the last return gives both returns the same type, which the
    // lambda needs to deduce its own.
    auto dialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TEndptGenoExtExpDlg*>(UiKit::TControl::FromWidget(w)); d && w->isVisible()) return d;
        return static_cast<TEndptGenoExtExpDlg*>(nullptr);
    };
    // Cancelled: false, and the experiment stays unset.
    std::string caption;
    // SelectExtExperiment does not return until the dialog is closed, so the timer is set first
    // and fires inside the dialog's event loop. The locals captured by reference are still alive
    // then.
    QTimer::singleShot(0, [&] {
        if (TEndptGenoExtExpDlg* d = dialog()) {
            caption = d->Caption();
            d->ClickCancel();
        }
    });
    Intf<BaseModel::IEMExperiment> experiment;
    EXPECT_FALSE(TEndptGenoExtExpDlg::SelectExtExperiment(experiment, channels.get()));
    EXPECT_FALSE(experiment);
    EXPECT_EQ(caption, "External Experiment");
    // OK waits for an experiment, then answers it.
    bool refused = false;
    std::string shownReason;
    QTimer::singleShot(0, [&] {
        TEndptGenoExtExpDlg* d = dialog();
        if (!d) return;
        d->pnlExtExpPane->Navigator()->Clear();
        d->UpdateOKState();
        // ClickOK is tried only if the button is disabled, and must then answer false. The reason
        // is read straight afterwards, before the selection and the next UpdateOKState change it.
        refused = !d->OKEnabled() && !d->ClickOK();
        shownReason = d->ReasonText();
        d->pnlExtExpPane->SelectNode(Kit.Node("Data/Work/Baseline").get());
        d->UpdateOKState();
        Pump();
        Shot(d->Widget(), "extexp-dialog.png");
        d->ClickOK();
    });
    EXPECT_TRUE(TEndptGenoExtExpDlg::SelectExtExperiment(experiment, channels.get()));
    EXPECT_TRUE(refused);
    EXPECT_EQ(shownReason, "You must select an experiment or cancel.");
    ASSERT_TRUE(experiment);
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(experiment)->GetUID(), Rtl::As<BaseStore::IEMPersistent>(stored)->GetUID());
}

TEST_F(EndptGenoExtExp, TheFrameIsRegisteredWithThePaneFactory) {
    // The factory's key is the class name without its leading T. The ASSERT keeps a missing entry
    // from being dereferenced.
    BaseViews::TPaneClassRec* rec = BaseViews::PaneFactory().PaneClasses().Find("EndptGenoExtExpSetup");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->Caption, "Endpt Geno");
}

} // namespace EndptGenoPanesTests
