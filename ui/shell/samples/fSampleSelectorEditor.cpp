/*
 * Builds one property editor per visible sample property, and per channel where needed, then fills
 * the editors with the properties of the selected samples. Changes to the analysis info lead to a
 * reorder or a rebuild, and a new selection posts a refresh; the message target runs the posted
 * work. FEditors is the shared list: rebuildFields replaces its contents, and the setters,
 * refreshData and Resized walk it. A rebuild therefore ends by refreshing the data and the label
 * widths.
 */
#include "ui/shell/samples/fSampleSelectorEditor.h"

#include "model/intChannel.h"
#include "model/samples/impZDSample.h"
#include "platform/rtl/Exceptions.h"
#include "ui/shell/samples/uSampleEditorFactory.h"

#include <algorithm>
#include <cstdio>

namespace BaseViews {

using BaseModel::IPropertyType;
using BaseModel::IPropertyTypeList;
using BaseModel::ISamplePropertyType;
using BaseStore::IEMRoot;
using BaseStore::TModificationEvent;
using Rtl::Intf;

namespace {
Intf<IEMRoot> SelectorEditorRootOf(Rtl::IInterface* i) { return i ? Rtl::Supports<IEMRoot>(i) : nullptr; }
// Compares objects and not just pointers, since two interfaces of one object can have different
// addresses. Two nulls are the same; one null against an object is not, because the null side
// yields no root.
bool SelectorEditorSame(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (a == b) return true;
    Intf<IEMRoot> ra = SelectorEditorRootOf(a), rb = SelectorEditorRootOf(b);
    return ra && rb && ra->GetObject() == rb->GetObject();
}
// Splits the text at commas and spaces and compares whole words, so "Name,SelectorOrder" matches
// SelectorOrder but "SelectorOrder2" does not. Empty words between separators are skipped.
bool InList(const std::string& text, const std::vector<std::string>& names) {
    std::string word;
    auto hit = [&] { return std::find(names.begin(), names.end(), word) != names.end(); };
    for (char c : text) {
        if (c == ',' || c == ' ') {
            if (!word.empty() && hit()) return true;
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it, so it is tested here; empty text gives false.
    return !word.empty() && hit();
}
} // namespace

TChannelContainer::TChannelContainer(Rtl::TComponent* owner) : UiKit::TPanel(owner) {
    GroupBox = Rtl::New<ViewKit::TCUIGroupBox>(this);
    GroupBox->SetParent(this);
}

void TChannelContainer::Resized() {
    UiKit::TPanel::Resized();
    // Leaves 8 at the left and right and 4 at the top and bottom: a panel of 200 by 100 gets a box
    // of 184 by 92.
    if (GroupBox) GroupBox->SetBounds(8, 4, Width() - 16, Height() - 8);
}

TfrmSampleSelectorEditor::TfrmSampleSelectorEditor(Rtl::TComponent* owner)
    : UiKit::TFrame(owner), FTarget(std::make_unique<TShellMessageTarget>([this](const Core::TMessage& m) {
          // The lambda captures this, so the target must not deliver messages once the frame is
          // being torn down; BeforeDestruction resets it for that reason.
          if (m.Msg == WM_SHELL_MSG1) refreshData();
          else if (m.Msg == WM_SHELL_MSG2) reorderFields();
          else if (m.Msg == WM_SHELL_MSG3) rebuildFields();
      })) {}

TfrmSampleSelectorEditor::~TfrmSampleSelectorEditor() = default;

void TfrmSampleSelectorEditor::BeforeDestruction() {
    const auto h = TModificationEvent::Bind<&TfrmSampleSelectorEditor::handleAnlsAndSampleInfoChgs>(this);
    // The handlers are bound to this frame, so they have to come off before it goes, or a later
    // change would call into a dead object. The setter calls below detach the selection and clear
    // the editors' color map while the editors still exist.
    if (Intf<IEMRoot> old = SelectorEditorRootOf(FInfo.get())) old->RemoveModifiedHandler(h);
    FInfo = nullptr;
    SetSelectedSamples(nullptr);
    SetPropertyColorMap(nullptr);
    FTarget.reset();
    UiKit::TFrame::BeforeDestruction();
}

void TfrmSampleSelectorEditor::SetAnalysisAndSampleInfo(BaseModel::IAnlsAndSampleInfo* info) {
    if (SelectorEditorSame(info, FInfo.get()) && (info != nullptr) == bool(FInfo)) return;
    const auto h = TModificationEvent::Bind<&TfrmSampleSelectorEditor::handleAnlsAndSampleInfoChgs>(this);
    if (Intf<IEMRoot> old = SelectorEditorRootOf(FInfo.get())) old->RemoveModifiedHandler(h);
    FInfo = info;
    if (FInfo) {
        // Builds the fields before the handler is attached, so changes to the info during the
        // build do not come back through it. A null info only detaches the old one.
        rebuildFields();
        if (Intf<IEMRoot> now = SelectorEditorRootOf(FInfo.get())) now->AddModifiedHandler(h);
    }
}

void TfrmSampleSelectorEditor::SetSelectedSamples(BaseStore::IEMList* list) {
    if (SelectorEditorSame(list, FSelected.get()) && (list != nullptr) == bool(FSelected)) return;
    const auto h = TModificationEvent::Bind<&TfrmSampleSelectorEditor::handleSelectedSamplesChgs>(this);
    if (Intf<IEMRoot> old = SelectorEditorRootOf(FSelected.get())) old->RemoveModifiedHandler(h);
    FSelected = list;
    if (FSelected) {
        if (Intf<IEMRoot> now = SelectorEditorRootOf(FSelected.get())) now->AddModifiedHandler(h);
        // Posts the refresh instead of running it here, so the caller returns before the editors
        // are refilled.
        if (FTarget) FTarget->PostSingle(WM_SHELL_MSG1);
    }
}

void TfrmSampleSelectorEditor::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    // The flag is kept as well as passed on, because CreateEditor applies it to editors made by a
    // later rebuild.
    FReadOnly = value;
    for (auto* e : FEditors) e->SetReadOnly(value);
}

void TfrmSampleSelectorEditor::SetEditAll(bool value) {
    if (value == FEditAll) return;
    FEditAll = value;
    // The value itself is not handed over; the editors are only told to refresh their controls.
    for (auto* e : FEditors) e->RefreshControl();
}

void TfrmSampleSelectorEditor::SetPropertyColorMap(IPropertyColorMap* map) {
    if (map == FColorMap.get()) return;
    FColorMap = map;
    for (auto* e : FEditors) e->SetPropertyColorMap(map);
}

int TfrmSampleSelectorEditor::GetDesiredWidth() {
    int w = 0;
    // The widest editor decides, so wishes of 120 and 180 give 180; without editors the result is
    // 0.
    for (auto* e : FEditors) w = std::max(w, e->GetDesiredWidth());
    return w;
}

void TfrmSampleSelectorEditor::handleAnlsAndSampleInfoChgs(Rtl::TObject*, IEMRoot* object,
                                                           const std::string& propertyName,
                                                           BaseStore::TModificationType) {
    if (!FTarget) return;
    if (propertyName == "SelectorOrder") {
        reorderFields();
        return;
    }
    if (propertyName == "ShowInSelector" || propertyName == "SelectedChannels") {
        // A rebuild deletes the editors, so it is posted and does not run inside the notification.
        FTarget->PostSingle(WM_SHELL_MSG3);
        return;
    }
    if (FInfo && object)
        if (Intf<BaseModel::IDetectionFormat> format = FInfo->GetDetectionFormat())
            if (SelectorEditorSame(object, format.get())) {
                FTarget->PostSingle(WM_SHELL_MSG3);
                return;
            }
    // Catches names that arrive several at a time, which the exact comparisons above miss:
    // "Name,SelectorOrder" posts a reorder.
    if (InList(propertyName, {"SelectorOrder", "ShowInSelector", "VisibleSelectorFilter"}))
        FTarget->PostSingle(WM_SHELL_MSG2);
}

void TfrmSampleSelectorEditor::CreateEditor(IPropertyType* type, UiKit::TWinControl* parent, int channel,
                                            int* height) {
    TPropertyEditor* editor = SampleEditorFactory()->CreatePropertyEditor(this, type, channel);
    // The order of creation becomes the order of FEditors, which rebuildFields relies on when it
    // realigns a channel's editors.
    FEditors.push_back(editor);
    editor->SetParent(parent);
    editor->SetAlign(UiKit::alTop);
    editor->SetReadOnly(FReadOnly);
    editor->SetPropertyColorMap(FColorMap.get());
    editor->AnalysisAndSampleInfo = FInfo;
    // Adds up the space for a channel container; callers that place editors directly on the frame
    // pass null.
    if (height) *height += editor->Height();
}

void TfrmSampleSelectorEditor::rebuildFields() {
    DisableAlign();
    try {
        // Editors go before the containers because some of them sit inside a container's group
        // box, and FEditors must not be left with deleted pointers.
        for (auto* e : FEditors) delete e;
        FEditors.clear();
        // Counts down so that a deleted container does not shift the controls still to be visited.
        for (int i = ControlCount() - 1; i >= 0; --i)
            if (auto* c = dynamic_cast<TChannelContainer*>(Controls(i))) delete c;
        if (FInfo) {
            Intf<BaseModel::IEMIntegerSet> channels = FInfo->GetSelectedChannels();
            std::vector<Intf<ISamplePropertyType>> visible;
            if (Intf<IPropertyTypeList> types = FInfo->VisibleSelectorSamplePropertyTypes())
                for (int i = 0; i < types->GetCount(); ++i)
                    if (Intf<ISamplePropertyType> t = Rtl::Supports<ISamplePropertyType>(types->GetItems(i)))
                        visible.push_back(t);
            // The stable sort keeps the list's sequence for equal orders: A, B, C with orders 2,
            // 1, 2 become B, A, C.
            std::stable_sort(visible.begin(), visible.end(),
                             [](const auto& a, const auto& b) { return a->GetSelectorOrder() < b->GetSelectorOrder(); });
            Intf<IPropertyType> filterType;
            const std::string filterName = FInfo->GetVisibleSelectorFilter();
            if (!filterName.empty()) {
                Intf<IPropertyTypeList> available = FInfo->GetAvailableSamplePropertyTypes();
                // Looked up among the available types and not the visible ones, so the filter
                // property gets an editor even if it is not otherwise shown. An unknown name fails
                // the assertion.
                filterType = available ? available->FindByName(filterName) : nullptr;
                Rtl::Assert(bool(filterType), "No property type for " + filterName + " found!", "fSampleSelectorEditor");
            }
            // Puts the filter property first and then skips it by name in the visible list, so it
            // does not appear twice.
            auto createAll = [&](UiKit::TWinControl* parent, int channel, int* height) {
                if (filterType) CreateEditor(filterType.get(), parent, channel, height);
                for (auto& t : visible)
                    if (!filterType || t->GetName() != filterType->GetName()) CreateEditor(t.get(), parent, channel, height);
            };
            const int count = channels ? channels->GetCount() : 0;
            const bool anyChannel =
                std::any_of(visible.begin(), visible.end(), [](const auto& t) { return t->GetIsChannelProperty(); });
            // Separate containers need both several channels and at least one visible channel
            // property. Otherwise a single set of editors goes straight onto the frame.
            if (count > 1 && anyChannel) {
                Intf<BaseModel::IChannelList> format = Rtl::Supports<BaseModel::IChannelList>(FInfo->GetDetectionFormat());
                for (int i = 0; i < count; ++i) {
                    const int c = channels->GetItems(i);
                    auto* container = Rtl::New<TChannelContainer>(this);
                    container->SetName("gbChannelHeader" + std::to_string(c));
                    container->SetParent(this);
                    container->SetAlign(UiKit::alTop);
                    // The channel number serves as an index into the active channels; one beyond
                    // their count leaves the caption unset.
                    if (format && c < format->GetActiveCount())
                        if (Intf<BaseModel::IChannel> ch = format->GetActiveItems(c))
                            container->GroupBox->SetCaption(ch->GetDescription());
                    // Starts at 28 and grows by each editor's height, so two editors of 24 give a
                    // container of 76.
                    int height = 28;
                    const std::size_t first = FEditors.size();
                    createAll(container->GroupBox, c, &height);
                    container->SetHeight(height);
                    // Goes from the last editor to the first of this container, then forward
                    // again, to realign them in list order. The index is unsigned, so it is tested
                    // before the decrement: with first 3 and size 6 it visits 5, 4, 3.
                    for (std::size_t k = FEditors.size(); k-- > first;) FEditors[k]->SetAlign(UiKit::alBottom);
                    for (std::size_t k = first; k < FEditors.size(); ++k) FEditors[k]->SetAlign(UiKit::alTop);
                }
            } else {
                // Uses the first selected channel, or -1 when none is selected; a null set counts
                // as 0 and is not dereferenced.
                createAll(this, count > 0 ? channels->GetItems(0) : -1, nullptr);
            }
        }
    } catch (...) {
        // Aligning was disabled above and must be enabled again on the failure path too, or the
        // frame would stay without layout.
        EnableAlign();
        throw;
    }
    EnableAlign();
    refreshData();
    Resized();
}

void TfrmSampleSelectorEditor::refreshData() {
    if (!FSelected) return;
    for (auto* e : FEditors) {
        // Opens an update on all editors before clearing, and both exits below close it, so the
        // properties are collected as one batch.
        e->BeginPropertyUpdate();
        e->ClearProperties();
    }
    try {
        // Without an info the loop does not run and the editors stay cleared. Entries without a
        // position or sample info are skipped: of three selected samples, one lacking info, an
        // editor gets at most two properties.
        for (int i = 0; FInfo && i < FSelected->GetCount(); ++i) {
            Intf<BaseModel::IEMSamplePosition> pos = Rtl::Supports<BaseModel::IEMSamplePosition>(FSelected->GetItems(i));
            if (!pos) continue;
            Intf<BaseModel::ISampleInfo> info = FInfo->FindSampleInfoAt(pos->GetPosition());
            if (!info) continue;
            for (auto* e : FEditors) {
                Intf<IPropertyType> t = e->GetPropertyType();
                if (!t) continue;
                if (Intf<BaseModel::IProperty> p = info->PropertyByType(t->GetName(), e->Channel())) e->AddProperty(p.get());
            }
        }
    } catch (...) {
        for (auto* e : FEditors) e->EndPropertyUpdate();
        throw;
    }
    for (auto* e : FEditors) e->EndPropertyUpdate();
}

void TfrmSampleSelectorEditor::Resized() {
    int w = 0;
    // Gives all editors the widest label, so 60 and 85 both become 85 and the fields line up
    // across channel containers.
    for (auto* e : FEditors) w = std::max(w, e->GetDesiredLabelWidth());
    for (auto* e : FEditors) e->SetActualLabelWidth(w);
    UiKit::TFrame::Resized();
}

} // namespace BaseViews
