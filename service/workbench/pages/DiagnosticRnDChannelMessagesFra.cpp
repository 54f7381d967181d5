#include "service/workbench/pages/DiagnosticRnDChannelMessagesFra.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/TreeView.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/packs/cuicontrols/CUIMemo.h"
#include "service/packs/cxcontrols/CXButtons.h"
#include "service/packs/cxcontrols/CXDialogs.h"

#include <QTreeWidget>

namespace CommandWorkbench {

namespace {

const Rtl::TClassRegistrar PageClass(TFraDiagnosticRnDChannelMessages::StaticClass());

constexpr std::array<const char*, 4> ChannelNames{"Control Channel", "Data Channel", "ExeRun Channel",
                                                  "Resource Channel"};

UiKit::TTreeNode* NodeOf(QTreeWidgetItem* item) {
    return item ? static_cast<UiKit::TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void Beep() { BaseRuntime::tcGUI::GuiHost().MessageBeep(0); }

// The screen cursor for a scope, put back however the scope ends.
struct THourGlass {
    BaseRuntime::QblForms::TCursor Previous = BaseRuntime::QblForms::FormHost().ScreenCursor();
    THourGlass() { BaseRuntime::QblForms::FormHost().SetScreenCursor(BaseRuntime::QblForms::crHourGlass); }
    ~THourGlass() { BaseRuntime::QblForms::FormHost().SetScreenCursor(Previous); }
};

} // namespace

TFraDiagnosticRnDChannelMessages::TFraDiagnosticRnDChannelMessages(Rtl::TComponent* owner)
    : AppFrameBaseViews::TFraCUIBase(owner) {
    SetName("FraDiagnosticRnDChannelMessages");
    SetBounds(0, 0, 760, 520);
    auto button = [this](const char* caption, int left, int top, int width) {
        auto* b = Rtl::New<CXControls::TCXButton>(this);
        b->SetParent(pnlBack);
        b->SetCaption(caption);
        b->SetBounds(left, top, width, 27);
        return b;
    };
    auto label = [this](const char* caption, int left, int top) {
        auto* l = Rtl::New<UiKit::TLabel>(this);
        l->SetParent(pnlBack);
        l->SetCaption(caption);
        l->SetBounds(left, top, 130, 17);
    };
    btnAddMessage = button("Add  Message", 8, 8, 120);
    btnOverwriteMessage = button("Overwrite Message", 132, 8, 130);
    btnDeleteMessage = button("Delete Message", 266, 8, 130);
    trvMessages = Rtl::New<UiKit::TTreeView>(this);
    trvMessages->SetParent(pnlBack);
    trvMessages->SetBounds(8, 42, 388, 470);
    trvMessages->SortType = UiKit::stText;
    // A plain character comparison, not the locale's.
    trvMessages->OnCompare = [](UiKit::TTreeNode* a, UiKit::TTreeNode* b) { return a->Text().compare(b->Text()); };
    auto* tree = static_cast<QTreeWidget*>(trvMessages->Widget());
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [this](QTreeWidgetItem* item, QTreeWidgetItem*) { SelectionChanged(NodeOf(item)); });

    label("Message Channel:", 408, 12);
    cboChannel = Rtl::New<CUIControls::TTntCUIComboBox>(this);
    cboChannel->SetParent(pnlBack);
    cboChannel->SetStyle(CUIControls::csDropDownList);
    cboChannel->SetBounds(540, 8, 210, 23);
    for (const char* name : ChannelNames) cboChannel->GetItems()->Add(name);
    cboChannel->SetItemIndex(int(TChannelId::cchExeRun));
    cboChannel->OnChange = [this](Rtl::TObject*) {
        if (!FShowing) ChannelChange();
    };
    label("Message Nr:", 408, 44);
    edtMessageNr = Rtl::New<UiKit::TEdit>(this);
    edtMessageNr->SetParent(pnlBack);
    edtMessageNr->SetBounds(540, 40, 100, 23);
    edtMessageNr->SetText("0");
    label("Resp. Timeout [s]:", 408, 76);
    edtTimeout = Rtl::New<UiKit::TEdit>(this);
    edtTimeout->SetParent(pnlBack);
    edtTimeout->SetBounds(540, 72, 100, 23);
    edtTimeout->SetText("20");
    // The button draws its caption as it stands, so the ampersand is written once.
    btnSendAndWait = button("Send & Wait for Response", 408, 104, 200);
    btnSendOnly = button("Send Only", 612, 104, 138);
    label("Message Parameters", 408, 140);
    memParameters = Rtl::New<CUIControls::TTntCUIMemo>(this);
    memParameters->SetParent(pnlBack);
    memParameters->SetBounds(408, 160, 342, 160);
    label("Message Response ", 408, 328);
    memResponse = Rtl::New<CUIControls::TTntCUIMemo>(this);
    memResponse->SetParent(pnlBack);
    memResponse->SetBounds(408, 348, 342, 164);
    memResponse->SetReadOnly(true);

    btnAddMessage->OnClick = [this](Rtl::TObject*) { AddMessageClick(); };
    btnOverwriteMessage->OnClick = [this](Rtl::TObject*) { OverwriteMessageClick(); };
    btnDeleteMessage->OnClick = [this](Rtl::TObject*) { DeleteMessageClick(); };
    btnSendAndWait->OnClick = [this](Rtl::TObject*) { SendAndWaitClick(); };
    btnSendOnly->OnClick = [this](Rtl::TObject*) { SendOnlyClick(); };
    AskName = [](const std::string& caption, const std::string& prompt, std::string& value) {
        return CXControls::CXInputQuery(caption, prompt, value, 0, 0);
    };
    UpdateActions();
}

TFraDiagnosticRnDChannelMessages::~TFraDiagnosticRnDChannelMessages() {
    if (FMessages) DoDeactivate();
}

template <class F> void TFraDiagnosticRnDChannelMessages::Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        Rtl::Application()->HandleException(this, std::current_exception());
    }
}

void TFraDiagnosticRnDChannelMessages::DoActivate() {
    AppFrameBaseViews::TFraCUIBase::DoActivate();
    FAccess = DeviceAccessFactory::TInstrAccessFactory().GetVktDeviceAccess();
    FMessages = std::make_unique<TChannelMessages>();
    FMessages->LoadFromIni();
    BuildTree();
    SetChannel(TChannelId::cchExeRun);
}

void TFraDiagnosticRnDChannelMessages::DoDeactivate() {
    AppFrameBaseViews::TFraCUIBase::DoDeactivate();
    FAccess = nullptr;
    // Whatever goes wrong here, the page still lets the user leave.
    try {
        if (FMessages) {
            WriteTreeBack();
            FMessages->SaveToIni();
        }
    } catch (...) {
    }
    FMessages.reset();
    FSelected = nullptr;
    trvMessages->Clear();
    FData.clear();
    UpdateActions();
}

void TFraDiagnosticRnDChannelMessages::BuildTree() {
    trvMessages->Clear();
    FData.clear();
    FSelected = nullptr;
    for (int c = 0; c < 4; ++c) {
        const auto channel = TChannelId(c);
        FData.push_back(std::make_unique<TMessageData>(TMessageData{channel, 0, 10, ""}));
        UiKit::TTreeNode* top = trvMessages->AddChild(nullptr, ChannelNames[std::size_t(c)], FData.back().get());
        for (const std::string& text : FMessages->Messages(channel)) {
            std::string name;
            FData.push_back(std::make_unique<TMessageData>(ParseMessage(text, channel, name)));
            trvMessages->AddChild(top, name, FData.back().get());
        }
    }
    trvMessages->AlphaSort();
    static_cast<QTreeWidget*>(trvMessages->Widget())->expandAll();
    Select(ChannelNode(TChannelId::cchExeRun));
}

void TFraDiagnosticRnDChannelMessages::WriteTreeBack() {
    for (TChannelId c : {TChannelId::cchExeRun, TChannelId::cchResource, TChannelId::cchData, TChannelId::cchControl}) {
        auto& list = FMessages->Messages(c);
        list.clear();
        if (UiKit::TTreeNode* top = ChannelNode(c))
            for (int i = 0; i < top->Count(); ++i)
                if (TMessageData* d = Data(top->Item(i))) list.push_back(FormatMessage(top->Item(i)->Text(), *d));
    }
}

UiKit::TTreeNode* TFraDiagnosticRnDChannelMessages::ChannelNode(TChannelId channel) const {
    for (UiKit::TTreeNode* n : trvMessages->Nodes())
        if (!n->Parent() && n->Text() == ChannelNames[std::size_t(channel)]) return n;
    return nullptr;
}

TMessageData* TFraDiagnosticRnDChannelMessages::Data(UiKit::TTreeNode* node) const {
    return node ? static_cast<TMessageData*>(node->Data()) : nullptr;
}

void TFraDiagnosticRnDChannelMessages::Select(UiKit::TTreeNode* node) {
    trvMessages->SetSelected(node);
    if (FSelected != node) SelectionChanged(node);
}

void TFraDiagnosticRnDChannelMessages::SelectionChanged(UiKit::TTreeNode* node) {
    FSelected = node;
    if (TMessageData* d = Data(node)) {
        SetChannel(d->Channel);
        edtMessageNr->SetText(std::to_string(d->MessageNr));
        edtTimeout->SetText(std::to_string(d->Timeout));
        memParameters->SetText(d->Parameters);
        memResponse->Clear();
    }
    UpdateActions();
}

TChannelId TFraDiagnosticRnDChannelMessages::Channel() const {
    const int index = cboChannel->GetItemIndex();
    return index < 0 ? TChannelId::cchControl : TChannelId(index);
}

void TFraDiagnosticRnDChannelMessages::SetChannel(TChannelId channel) {
    FShowing = true;
    cboChannel->SetItemIndex(int(channel));
    FShowing = false;
    UpdateActions();
}

void TFraDiagnosticRnDChannelMessages::ChannelChange() {
    memResponse->Clear();
    edtMessageNr->SetText("0");
    Select(ChannelNode(Channel()));
}

void TFraDiagnosticRnDChannelMessages::UpdateActions() {
    const bool message = FSelected && FSelected->Parent();
    btnOverwriteMessage->SetEnabled(message);
    btnDeleteMessage->SetEnabled(FSelected && (FSelected->Parent() || FSelected->Count() > 0));
    btnDeleteMessage->SetCaption(FSelected && !FSelected->Parent() ? "Delete Message(s)" : "Delete Message");
    const TChannelId c = Channel();
    btnSendOnly->SetEnabled(c == TChannelId::cchControl || c == TChannelId::cchExeRun);
}

TMessageData TFraDiagnosticRnDChannelMessages::Fields() const {
    std::string parameters;
    for (int i = 0; i < memParameters->Lines()->Count(); ++i)
        parameters += (i ? "\r\n" : "") + memParameters->Lines()->Strings(i);
    return {Channel(), Rtl::StrToIntDef(edtMessageNr->Text(), 0), Rtl::StrToIntDef(edtTimeout->Text(), 10),
            parameters};
}

void TFraDiagnosticRnDChannelMessages::AddMessageClick() {
    TMessageData data = Fields();
    std::string name = std::to_string(data.MessageNr);
    if (!AskName(Rtl::Application()->Title, "Message name :", name)) return;
    UiKit::TTreeNode* top = ChannelNode(data.Channel);
    if (!top) return;
    FData.push_back(std::make_unique<TMessageData>(std::move(data)));
    UiKit::TTreeNode* node = trvMessages->AddChild(top, name, FData.back().get());
    trvMessages->AlphaSort();
    static_cast<QTreeWidget*>(trvMessages->Widget())->expandAll();
    Select(node);
}

void TFraDiagnosticRnDChannelMessages::OverwriteMessageClick() {
    TMessageData* d = FSelected && FSelected->Parent() ? Data(FSelected) : nullptr;
    const TMessageData fields = Fields();
    if (!d || d->Channel != fields.Channel) return Beep();
    d->MessageNr = fields.MessageNr;
    d->Timeout = fields.Timeout;
    d->Parameters = fields.Parameters;
}

void TFraDiagnosticRnDChannelMessages::DeleteMessageClick() {
    if (!FSelected) return Beep();
    UiKit::TTreeNode* node = FSelected;
    std::vector<UiKit::TTreeNode*> gone;
    if (node->Parent()) {
        gone.push_back(node);
    } else {
        for (int i = 0; i < node->Count(); ++i) gone.push_back(node->Item(i));
    }
    for (UiKit::TTreeNode* n : gone) {
        TMessageData* d = Data(n);
        if (FSelected == n) FSelected = nullptr;
        trvMessages->Delete(n);
        std::erase_if(FData, [d](const auto& p) { return p.get() == d; });
    }
    FSelected = trvMessages->Selected();
    UpdateActions();
}

void TFraDiagnosticRnDChannelMessages::SendAndWaitClick() {
    Guarded([this] {
        THourGlass cursor;
        memResponse->Clear();
        if (!FAccess) throw Rtl::Exception("No instrument access.");
        const TMessageData m = Fields();
        std::string reply;
        const auto nr = std::uint32_t(m.MessageNr);
        switch (m.Channel) {
        case TChannelId::cchControl: FAccess->TransmitControlMessage(nr, m.Parameters, reply, m.Timeout); break;
        case TChannelId::cchData: FAccess->TransmitDataMessage(nr, m.Parameters, reply, m.Timeout); break;
        case TChannelId::cchExeRun: FAccess->TransmitExeRunMessage(nr, m.Parameters, reply, m.Timeout); break;
        case TChannelId::cchResource: FAccess->TransmitResourceMessage(nr, m.Parameters, reply, m.Timeout); break;
        }
        memResponse->SetText(reply);
    });
}

void TFraDiagnosticRnDChannelMessages::SendOnlyClick() {
    Guarded([this] {
        memResponse->Clear();
        if (!FAccess) throw Rtl::Exception("No instrument access.");
        const TMessageData m = Fields();
        if (m.Channel == TChannelId::cchControl)
            FAccess->SendControlMessage(std::uint32_t(m.MessageNr), m.Parameters);
        else if (m.Channel == TChannelId::cchExeRun)
            FAccess->SendExeRunMessage(std::uint32_t(m.MessageNr), m.Parameters);
    });
}

} // namespace CommandWorkbench
