#include "service/workbench/pages/DiagnosticRnDCommandsFra.h"

#include "platform/rtl/Forms.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "platform/ui/uikit/TreeView.h"
#include "service/access/basic/AggObjOrNot.h"
#include "service/access/basic/BasicIAObserver.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/packs/cuicontrols/CUIMemo.h"
#include "service/packs/cxcontrols/CXButtons.h"
#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/Command.h"
#include "service/workbench/commands/CompIdXML.h"
#include "service/workbench/positions/PositionParameterFrm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPalette>
#include <QTreeWidget>

namespace CommandWorkbench {

namespace {

const Rtl::TClassRegistrar CommandsPageClass(TFraDiagnosticRnDCommands::StaticClass());
// Position parameters of the commands edited here open their dialog.
const bool PosParaEditorAtLoad = (RegisterPosParaEditor(), true);

UiKit::TTreeNode* CommandNodeOf(QTreeWidgetItem* item) {
    return item ? static_cast<UiKit::TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void RaiseUIAlarm(const std::string& text) {
    using namespace ServiceDefinitions;
    if (auto* framework = TApplicationFrameworkServiceInterface::GetInstance())
        framework->RaiseAlarm(0, TAlarmAction{actShowMsgBox}, "DiagnosticRnDCommandsUI", {}, text);
}

void Paint(UiKit::TPropertyGrid* grid, std::int32_t color) {
    QPalette palette = grid->Widget()->palette();
    palette.setColor(QPalette::Base, UiKit::ToQColor(color));
    grid->Widget()->setPalette(palette);
    grid->Widget()->setAutoFillBackground(true);
}

} // namespace

TFraDiagnosticRnDCommands::TFraDiagnosticRnDCommands(Rtl::TComponent* owner) : AppFrameBaseViews::TFraCUIBase(owner) {
    SetName("FraDiagnosticRnDCommands");
    SetBounds(0, 0, 800, 560);
    auto group = [this](const char* caption, int left, int top, int width, int height) {
        auto* g = Rtl::New<UiKit::TGroupBox>(this);
        g->SetParent(pnlBack);
        g->SetCaption(caption);
        g->SetBounds(left, top, width, height);
        return g;
    };
    CmdsTreeView = Rtl::New<UiKit::TTreeView>(this);
    CmdsTreeView->SetParent(pnlBack);
    CmdsTreeView->SetBounds(8, 8, 250, 544);
    CreateCmdsTreeView(*CmdsTreeView);
    auto* tree = static_cast<QTreeWidget*>(CmdsTreeView->Widget());
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (!FRefusing) SelectionChanged(CommandNodeOf(item));
    });
    UiKit::TGroupBox* params = group("Command Parameters", 266, 8, 526, 250);
    CommandParameterInspector = Rtl::New<UiKit::TPropertyGrid>(this);
    CommandParameterInspector->SetParent(params);
    CommandParameterInspector->SetBounds(8, 20, 510, 186);
    CommandParameterInspector->SetHiddenNames({"Name", "Tag"});
    CommandParameterInspector->OnActiveRowChanged = [this](Rtl::TObject*) { ActivePropertyChanged(); };
    btnPerform = Rtl::New<CXControls::TCXButton>(this);
    btnPerform->SetParent(params);
    btnPerform->SetCaption("Perform");
    btnPerform->SetBounds(8, 214, 100, 27);
    btnPerform->OnClick = [this](Rtl::TObject*) { PerformClick(); };
    btnCopyToClipboard = Rtl::New<CXControls::TCXButton>(this);
    btnCopyToClipboard->SetParent(params);
    btnCopyToClipboard->SetCaption("Copy to Clipboard");
    btnCopyToClipboard->SetBounds(116, 214, 140, 27);
    btnCopyToClipboard->OnClick = [this](Rtl::TObject*) { CopyToClipboardClick(); };
    auto memo = [this](UiKit::TGroupBox* parent) {
        auto* m = Rtl::New<CUIControls::TTntCUIMemo>(this);
        m->SetParent(parent);
        m->SetBounds(8, 20, parent->Width() - 16, parent->Height() - 28);
        m->SetReadOnly(true);
        return m;
    };
    memCommandDescription = memo(group("Command Description", 266, 262, 526, 70));
    memParameterDescription = memo(group("Command Parameter Description", 266, 336, 526, 70));
    UiKit::TGroupBox* reply = group("Response Parameters", 266, 410, 526, 142);
    ResponseParameterInspector = Rtl::New<UiKit::TPropertyGrid>(this);
    ResponseParameterInspector->SetParent(reply);
    ResponseParameterInspector->SetBounds(8, 20, 510, 114);
    ResponseParameterInspector->SetReadOnly(true);
    Paint(CommandParameterInspector, pnlBack->Color());
    SetResponseColor(pnlBack->Color());
    btnPerform->SetEnabled(false);
    btnCopyToClipboard->SetEnabled(false);

    FAccess = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
    FObserver = BasicDeviceAccess::TAggObjOrNot::Create<BasicDeviceAccess::TBasicIAObserver>();
    const Core::TMessageHandle handle = Handle();
    FObserver->OnUpdateSet([handle](const Rtl::Intf<Rtl::IInterface>&, std::int32_t eventNr, const std::string&) {
        Core::PostMessage(handle, WM_CONNECTION_EVENT, std::uintptr_t(std::uint32_t(eventNr)), 0);
    });
}

TFraDiagnosticRnDCommands::~TFraDiagnosticRnDCommands() {
    // Clearing the tree moves its current item: nothing may be selected any more.
    FRefusing = true;
    FCurrent = nullptr;
    ClearResponse();
    CommandParameterInspector->SetObject(nullptr);
    if (FAccess) FAccess->SetOnExeRunChannelData(nullptr);
    if (FObserverAttached)
        if (auto subject = Rtl::Supports<BasicDeviceAccess::IBasicIASubject>(FAccess)) subject->Detach(FObserver);
    CmdsTreeView->Clear();
    for (auto& [node, command] : FCommands) command->Free();
    FCommands.clear();
}

void TFraDiagnosticRnDCommands::DoActivate() {
    AppFrameBaseViews::TFraCUIBase::DoActivate();
    if (FObserverAttached) return;
    if (auto subject = Rtl::Supports<BasicDeviceAccess::IBasicIASubject>(FAccess)) {
        subject->Attach(-1, FObserver);
        subject->Attach(-2, FObserver);
        FObserverAttached = true;
    }
}

void TFraDiagnosticRnDCommands::DoDeactivate() {
    if (FCurrent) FCurrent->Save();
    AppFrameBaseViews::TFraCUIBase::DoDeactivate();
}

UiKit::TTreeNode* TFraDiagnosticRnDCommands::FindNode(const std::vector<std::string>& path) const {
    UiKit::TTreeNode* found = nullptr;
    for (const std::string& text : path) {
        UiKit::TTreeNode* next = nullptr;
        if (found) {
            for (int i = 0; i < found->Count() && !next; ++i)
                if (found->Item(i)->Text() == text) next = found->Item(i);
        } else {
            for (UiKit::TTreeNode* n : CmdsTreeView->Nodes())
                if (!n->Parent() && n->Text() == text) next = n;
        }
        if (!next) return nullptr;
        found = next;
    }
    return found;
}

void TFraDiagnosticRnDCommands::Select(UiKit::TTreeNode* node) {
    CmdsTreeView->SetSelected(node);
    if (FSelected != node) SelectionChanged(node);
}

void TFraDiagnosticRnDCommands::SelectionChanged(UiKit::TTreeNode* node) {
    if (node && node->Count() == 0) {
        try {
            TCommand*& command = FCommands[node];
            if (!command) {
                const auto componentId = std::int32_t(reinterpret_cast<std::intptr_t>(node->Parent()->Data()));
                command = CreateCtrlCmd(nullptr, componentId, node->Text(), true);
            }
            CommandParameterInspector->SetObject(command);
            if (FCurrent && FCurrent != command) FCurrent->Save();
            FCurrent = command;
            btnPerform->SetEnabled(FAccess && FAccess->IsOnline());
            btnCopyToClipboard->SetEnabled(true);
            // The help of the command shown before goes; the first parameter becomes the active one and shows its own.
            memCommandDescription->Clear();
            memParameterDescription->Clear();
            if (CommandParameterInspector->RowCount() > 0) CommandParameterInspector->SetActiveRow(0);
        } catch (const std::exception& e) {
            if (!FCommands[node]) FCommands.erase(node);
            // The selection stays where it was.
            FRefusing = true;
            CmdsTreeView->SetSelected(FSelected);
            FRefusing = false;
            RaiseUIAlarm(e.what());
            return;
        }
    } else {
        btnPerform->SetEnabled(false);
        btnCopyToClipboard->SetEnabled(false);
        CommandParameterInspector->SetObject(nullptr);
        memCommandDescription->Clear();
        memParameterDescription->Clear();
    }
    FSelected = node;
    ClearResponse();
    SetResponseColor(pnlBack->Color());
}

void TFraDiagnosticRnDCommands::ActivePropertyChanged() {
    const int row = CommandParameterInspector->ActiveRow();
    if (!FCurrent || row < 0) return;
    std::string description, unit, defaultValue, paramDescription;
    try {
        GetDescriptionsFor(FCurrent->GetComponentId(), FCurrent->GetCommandId(),
                           CommandParameterInspector->RowName(row), description, unit, defaultValue, paramDescription);
    } catch (const std::exception& e) {
        // A component without its specification file: the help says so (this runs from the grid's own signal,
        // where nothing may escape).
        memCommandDescription->SetText(e.what());
        memParameterDescription->Clear();
        return;
    }
    memCommandDescription->SetText(description);
    std::string text;
    if (!defaultValue.empty()) text += "Default= \"" + defaultValue + "\"   ";
    if (!unit.empty()) text += "Unit= " + unit;
    text += "\r\n" + paramDescription;
    memParameterDescription->SetText(text);
}

void TFraDiagnosticRnDCommands::PerformClick() {
    if (!FSelected || FSelected->Count() > 0 || !FCurrent || !FAccess) return;
    try {
        if (!FAccess->InRndMode()) FAccess->EnterRnDMode();
        FAccess->SetOnExeRunChannelData(
            [this](void*, ControllerAccess::TIaCHThread*, std::uint32_t, const std::string& msg) { OnExeRunResponse(msg); });
        FCurrent->Execute();
    } catch (...) {
        Rtl::Application()->HandleException(this, std::current_exception());
    }
}

// On the access object's thread: the text waits for the page, which the posted message wakes.
void TFraDiagnosticRnDCommands::OnExeRunResponse(const std::string& reply) {
    {
        std::lock_guard<std::mutex> g(FRepliesLock);
        FReplies.push_back(reply);
    }
    Core::PostMessage(Handle(), WM_RESPONSE_MESSAGE, 0, 0);
}

void TFraDiagnosticRnDCommands::HandleMessage(const Core::TMessage& message) {
    if (message.Msg == WM_CONNECTION_EVENT) {
        const auto eventNr = std::int32_t(std::uint32_t(message.WParam));
        if (eventNr == -2) {
            UiKit::TTreeNode* node = FSelected;
            FSelected = nullptr;
            SelectionChanged(node);
        } else if (eventNr == -1) {
            btnPerform->SetEnabled(false);
        }
        return;
    }
    if (message.Msg != WM_RESPONSE_MESSAGE) return;
    std::string text;
    {
        std::lock_guard<std::mutex> g(FRepliesLock);
        if (FReplies.empty()) return;
        text = std::move(FReplies.front());
        FReplies.pop_front();
    }
    ClearResponse();
    TExeRunRespRec rec;
    try {
        ExtractCommonResp(text, rec);
    } catch (...) {
        SetResponseColor(FailedReplyColor);
        FResponse = Rtl::New<TCommonResp>(rec);
        ResponseParameterInspector->SetObject(FResponse);
        static_cast<QTreeWidget*>(ResponseParameterInspector->Widget())->expandAll();
        Rtl::Application()->HandleException(this, std::current_exception());
        return;
    }
    try {
        FResponse = CreateCtrlRespCmd(rec, text);
        ResponseParameterInspector->SetObject(FResponse);
        static_cast<QTreeWidget*>(ResponseParameterInspector->Widget())->collapseAll();
    } catch (...) {
        Rtl::Application()->HandleException(this, std::current_exception());
    }
}

void TFraDiagnosticRnDCommands::ClearResponse() {
    ResponseParameterInspector->SetObject(nullptr);
    if (FResponse) FResponse->Free();
    FResponse = nullptr;
}

void TFraDiagnosticRnDCommands::SetResponseColor(std::int32_t color) {
    FResponseColor = color;
    Paint(ResponseParameterInspector, color);
}

std::string TFraDiagnosticRnDCommands::ClipboardStatement() const {
    if (!FSelected || FSelected->Count() > 0 || !FCurrent) return {};
    Rtl::TStringList exclude;
    exclude.Add("Name");
    exclude.Add("Tag");
    std::string statement = FSelected->Text() + "(" + CreateCmdParaString(FCurrent, &exclude) + "Response, Timeout);";
    for (UiKit::TTreeNode* n = FSelected->Parent(); n; n = n->Parent()) statement = n->Text() + "." + statement;
    ReplaceComponentsListNameWithInstanceName(statement);
    return statement;
}

void TFraDiagnosticRnDCommands::CopyToClipboardClick() {
    const std::string statement = ClipboardStatement();
    if (!statement.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(statement));
}

} // namespace CommandWorkbench
