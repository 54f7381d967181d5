// The endpoint genotyping panes' service over a Vantor4 store in the test's process: what it registers once every
// service is loaded (report parts, the sample editor's editors and columns, the workflow, the external-experiment
// subscriber), the dialog it shows for the analysis's article, and everything gone after it unloads.

#include "analysis/endpointgeno/impEndptGenoAnalysis.h"
#include "analysis/endpointgeno/panes/fEndptGenoExtExpSetup.h"
#include "analysis/endpointgeno/panes/impEndptGenoCUIService.h"
#include "analysis/endpointgeno/panes/tests/EndptGenoPanesKit.h"
#include "analysis/endpointgeno/views/EndptGenoReport.h"

#include "app/basepanes/bpControls.h"
#include "app/basepanes/fPropEditors.h"
#include "ui/reports/intZDReport.h"
#include "ui/shell/samples/uSampleEditorFactory.h"
#include "ui/shell/uZDTreeView.h"

#include <gtest/gtest.h>

#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"

#include <QTimer>

#include <algorithm>

namespace EndptGenoCUIServiceTests {

using namespace EndpointGenoPanes;
using namespace EndptGenoPanesKit;
using Rtl::Intf;

// Every test starts the framework with the service under test already loaded, so its registrations
// are in place before a test body runs. The helpers never ask that service what it did; they look
// at the places it registers with: the sample editor factory, the publisher and the report
// service. Tests that expect a dialog queue their answer first and publish afterwards, because
// publishing returns only once the dialog has closed.
class EndptGenoCUIService : public ::testing::Test {
protected:
    void SetUp() override { Kit.Start({"KORAL_EndptGenoService", "KORAL_Report_Service", "KORAL_EndptGeno_CUI"}); }
    void TearDown() override {
        // Pending events are worked off while the services still run; after the stop they would
        // meet services that are gone.
        Pump();
        Kit.Stop();
    }
    static Intf<BaseModel::IPropertyType> Type(const char* name) {
        return BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetSampleProperties()->FindByName(name);
    }
    static bool HasWorkflow() {
        Intf<BaseViews::IWorkflowsList> list = BaseViews::SampleEditorFactory()->GetWorkflows();
        // The workflow is recognised by its class object, not by its name, so another workflow
        // with the same caption would not count.
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItems(i)->Class == UiKit::ComponentClass<TSampleEditorWorkflowEndPtGeno>()) return true;
        return false;
    }
    Intf<BaseViews::IEMReportService> Reports() {
        // The report service is looked up anew on each call. It stays loaded when only the panes'
        // service is unloaded, so it can still be asked for its designers afterwards.
        return Rtl::Supports<BaseViews::IEMReportService>(Kit.Store.Framework.Manager->GetServiceByName("KORAL_Report_Service"));
    }
    bool HasScatterDesigner() {
        std::vector<std::string> names;
        Reports()->GetChartDesignIntfList(names);
        return std::find(names.begin(), names.end(), EndpointGenoViews::ScatterDesignerName) != names.end();
    }
    // The analysis's request as it publishes it: the channels to match.
    Intf<EndpointGenoModel::TEndptGenoExtExpArticle> Publish(BaseModel::IChannelList* channels, bool handled) {
        // The caller keeps this reference, so it can read what the subscribers wrote into the
        // article once publishing has returned.
        Intf<EndpointGenoModel::TEndptGenoExtExpArticle> article(
            Rtl::New<EndpointGenoModel::TEndptGenoExtExpArticle>(ExtExpAuthor, ExtExpArticleName, 0));
        article->SetDetectionFormat(channels);
        article->SetHandled(handled);
        BaseRuntime::Nelko()->GetPublisher()->Publish(article.get());
        return article;
    }
    static TEndptGenoExtExpDlg* ShownDialog() {
        // Windows of other kinds drop out because the cast yields null for them, and the
        // visibility check passes over a dialog that exists but is not open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TEndptGenoExtExpDlg*>(UiKit::TControl::FromWidget(w)); d && w->isVisible()) return d;
        return nullptr;
    }
    TPanesStore Kit;
};

TEST_F(EndptGenoCUIService, WhenAllServicesAreLoadedItRegistersAndUnloadingTakesEverythingBack) {
    Intf<BaseRuntime::IService> service = Kit.Store.Framework.Manager->GetServiceByName("KORAL_EndptGeno_CUI");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "End-point Genotyping CUI Service");
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    // The names are written out here instead of taken from the header's constants, so a changed
    // constant fails the test instead of changing both sides together.
    Intf<BaseModel::IPropertyType> sampleType = Type("EndPt Sample Type"), genotype = Type("EndPt Genotype");
    ASSERT_TRUE(sampleType && genotype);
    for (BaseModel::IPropertyType* type : {sampleType.get(), genotype.get()}) {
        EXPECT_TRUE(factory->HasPropertyEditorClass(type)) << type->GetName();
        EXPECT_TRUE(factory->HasTableColumnClass(type)) << type->GetName();
        // The service provides an editor and a column for the two properties but no filter, and a
        // filter that appears would be noticed here.
        EXPECT_FALSE(factory->HasPropertyFilterClass(type)) << type->GetName();
    }
    // The form is passed to each created control and is the only thing freed, so the editors and
    // the column must go with it.
    UiKit::TForm* form = Rtl::New<UiKit::TForm>();
    EXPECT_TRUE(dynamic_cast<BasePanes::TPropEditorEnum*>(factory->CreatePropertyEditor(form, sampleType.get(), -1)));
    EXPECT_TRUE(dynamic_cast<BasePanes::TPropEditorText*>(factory->CreatePropertyEditor(form, genotype.get(), -1)));
    EXPECT_TRUE(dynamic_cast<BaseViews::TEnumColumn*>(factory->CreateTableColumn(form, sampleType.get())));
    form->Free();
    EXPECT_TRUE(HasWorkflow());
    EXPECT_TRUE(BaseRuntime::Nelko()->GetPublisher()->HasSubscribers(ExtExpAuthor, ExtExpArticleName));
    EXPECT_TRUE(HasScatterDesigner());

    // The local reference to the service is still held here, so the checks below see what
    // unloading itself takes back, not what the end of the object would. They mean nothing if
    // unloading fails, hence the assertion.
    ASSERT_TRUE(Kit.Store.Framework.Unload("KORAL_EndptGeno_CUI"));
    for (BaseModel::IPropertyType* type : {sampleType.get(), genotype.get()}) {
        EXPECT_FALSE(factory->HasPropertyEditorClass(type)) << type->GetName();
        EXPECT_FALSE(factory->HasTableColumnClass(type)) << type->GetName();
    }
    // A sample editor opened now finds no endpoint workflow (its code may be gone with the package).
    EXPECT_FALSE(HasWorkflow());
    EXPECT_FALSE(BaseRuntime::Nelko()->GetPublisher()->HasSubscribers(ExtExpAuthor, ExtExpArticleName));
    EXPECT_FALSE(HasScatterDesigner());
}

TEST_F(EndptGenoCUIService, TheArticleGetsTheExperimentTheUserChoseAndCancellingLeavesItUnhandled) {
    // The stored experiment has the same two channels as the request, 483-533 and 523-568, so it
    // is a valid choice in the dialog.
    Intf<BaseStore::IEMRoot> stored = Kit.File("Data/Work", "Baseline", {{483, 533}, {523, 568}});
    Intf<BaseModel::IChannelList> channels = TPanesStore::Channels({{483, 533}, {523, 568}});
    bool matched = false;
    // The timer must be queued before publishing: it fires in the dialog's own event loop while
    // the publishing call waits. That also keeps the captured locals alive when it runs. If no
    // dialog opens, the flag stays false and the expectation below fails.
    QTimer::singleShot(0, [&] {
        if (TEndptGenoExtExpDlg* d = ShownDialog()) {
            // The comparison is by identity: the pane must hold the very list the article carried,
            // not an equal one.
            matched = d->pnlExtExpPane->GetChannels().get() == channels.get();
            d->ClickCancel();
        }
    });
    Intf<EndpointGenoModel::TEndptGenoExtExpArticle> cancelled = Publish(channels.get(), false);
    EXPECT_TRUE(matched) << "the dialog matches the article's channels";
    EXPECT_FALSE(cancelled->GetHandled());
    EXPECT_FALSE(cancelled->GetSelected());
    QTimer::singleShot(0, [&] {
        if (TEndptGenoExtExpDlg* d = ShownDialog()) {
            // The selection is made from code, so the OK state is brought up to date before the
            // click.
            d->pnlExtExpPane->SelectNode(Kit.Node("Data/Work/Baseline").get());
            d->UpdateOKState();
            d->ClickOK();
        }
    });
    // A fresh article is published, so nothing left over from the cancelled one can make these
    // checks pass.
    Intf<EndpointGenoModel::TEndptGenoExtExpArticle> chosen = Publish(channels.get(), false);
    EXPECT_TRUE(chosen->GetHandled());
    ASSERT_TRUE(chosen->GetSelected());
    // Comparing the identifiers holds even when the dialog returns a different object for the same
    // stored experiment.
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(chosen->GetSelected())->GetUID(),
              Rtl::As<BaseStore::IEMPersistent>(stored)->GetUID());
}

// A template with an external baseline applied to an analysis whose experiment names none: the analysis asks, the
// service shows the dialog over the analysis's channels, and the chosen experiment lets the template apply.
TEST_F(EndptGenoCUIService, ATemplateThatNeedsAnExternalExperimentGetsTheOneTheUserChose) {
    // The analysis family's dyes (470-520, 510-560, 550-600).
    Intf<BaseStore::IEMRoot> stored = Kit.File("Data/Work", "Kit baseline", {{470, 520}, {510, 560}, {550, 600}});
    // This experiment has only 483-533 and 523-568, neither of which is among the analysis's three
    // channels, so the dialog must leave it out.
    Kit.File("Data/Work", "Other dyes", {{483, 533}, {523, 568}});
    EndpointGenoModel::TEndptGenoAnalysis* source = Kit.NewAnalysis(4, [](std::int32_t s, std::int32_t ch) { return 100.0 + s + ch; });
    auto* sourceExperiment = AnalysisKit::ObjectOf<AnalysisKit::TKitExperiment>(Kit.Experiments.back());
    // The source analysis uses its own experiment as external baseline. This has to happen before
    // the template is extracted, since the template then carries the need for one.
    source->SetEPGenoExtExp(source->SetupEPGenoExperiment(sourceExperiment).get());
    Intf<BaseModel::IEMTemplate> tpl =
        Rtl::As<BaseModel::IEMTemplate>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, "Tpl"));
    tpl->ExtractFrom(source->AsEMRoot(), "Endpoint");
    EndpointGenoModel::TEndptGenoAnalysis* target = Kit.NewAnalysis(4, [](std::int32_t s, std::int32_t ch) { return 200.0 + s + ch; });
    // With an external experiment of its own the target would have no reason to ask, and the test
    // would prove nothing.
    ASSERT_FALSE(target->GetHasExtExp());
    std::vector<std::string> offered;
    auto answer = [&](bool choose) {
        // The choice is captured by value because the parameter is gone by the time the timer
        // fires; the other captures live as long as the test.
        QTimer::singleShot(0, [&, choose] {
            TEndptGenoExtExpDlg* d = ShownDialog();
            if (!d) return;
            offered.clear();
            // The folders are opened before the nodes are read, so that the experiments inside
            // them are among the texts collected.
            EXPECT_TRUE(OpenFolders(Kit, d->pnlExtExpPane, "Data/Work"));
            for (UiKit::TTreeNode* item : d->pnlExtExpPane->TreePane->Nodes()) offered.push_back(item->Text());
            if (!choose) {
                d->ClickCancel();
                return;
            }
            d->pnlExtExpPane->SelectNode(Kit.Node("Data/Work/Kit baseline").get());
            d->UpdateOKState();
            d->ClickOK();
        });
    };
    Rtl::TOwned<Rtl::TStringList> reasons(Rtl::NewOwned<Rtl::TStringList>());
    answer(false);
    EXPECT_FALSE(target->CanApplyTemplate(tpl.get(), reasons.get()));
    ASSERT_EQ(reasons->Count(), 1);
    // Searching backwards from position 0 is a test for the beginning of the text, so the message
    // may go on after this sentence.
    EXPECT_EQ(reasons->Get(0).rfind("No experiment selected as an external baseline.", 0), 0u) << reasons->Get(0);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Kit baseline"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "Other dyes"), offered.end()) << "measured other channels";
    // The same list serves both attempts; without clearing it, the reason from the cancelled one
    // would show up in the second one's failure message.
    reasons->Clear();
    answer(true);
    EXPECT_TRUE(target->CanApplyTemplate(tpl.get(), reasons.get())) << (reasons->Count() ? reasons->Get(0) : "");
}

TEST_F(EndptGenoCUIService, AnArticleAnotherSubscriberHandledShowsNoDialog) {
    bool shown = false;
    // Should a dialog open against expectation, this closes it again, so the test fails instead of
    // waiting for a user.
    QTimer::singleShot(0, [&] {
        if (TEndptGenoExtExpDlg* d = ShownDialog()) {
            shown = true;
            d->ClickCancel();
        }
    });
    Intf<EndpointGenoModel::TEndptGenoExtExpArticle> article =
        Publish(TPanesStore::Channels({{483, 533}, {523, 568}}).get(), true);
    // Without a dialog no event loop has run during publishing, so the timer is still waiting. It
    // must fire here, while the flag it captured exists.
    Pump();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(article->GetHandled());
    EXPECT_FALSE(article->GetSelected());
}

TEST_F(EndptGenoCUIService, TheWorkflowEditsTheEndpointProperties) {
    EXPECT_EQ(TSampleEditorWorkflowEndPtGeno::Name(), "Endpt Geno");
    EXPECT_EQ(TSampleEditorWorkflowEndPtGeno::Priority(), 500);
    // The workflow is created without an owner, so the test has to free it itself.
    auto* workflow = Rtl::New<TSampleEditorWorkflowEndPtGeno>();
    EXPECT_EQ(workflow->GetSampleTypeConstant(), "EndPt Sample Type");
    EXPECT_EQ(workflow->GetGenotypeConstant(), "EndPt Genotype");
    EXPECT_EQ(workflow->rbSTstandard->Caption(), "Standard");
    // The radio button must sit in the sample type group box right after construction, with no
    // sample editor around the workflow.
    EXPECT_EQ(workflow->rbSTstandard->Parent(), workflow->gbSampleType);
    workflow->Free();
}

} // namespace EndptGenoCUIServiceTests
