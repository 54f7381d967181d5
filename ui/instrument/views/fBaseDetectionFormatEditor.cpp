/*
 * Ties an editor pane to one detection format and to that format's change notifications.
 * SetDetectionFormat is the one place where the format changes: it moves the handler from the old
 * format to the new one, then lets the derived pane react in DetectionFormatChanged.
 * BeforeDestruction takes the same path with null, so no format keeps a handler into a destroyed
 * pane. The Clear action is enabled by CanClearSettings and carried out by doClearChannels.
 */
#include "ui/instrument/views/fBaseDetectionFormatEditor.h"

namespace DeviceViews {

namespace {
Rtl::Intf<BaseStore::IEMRoot> RootOf(BaseModel::IDetectionFormat* format) {
    return format ? Rtl::Supports<BaseStore::IEMRoot>(Rtl::Intf<BaseModel::IDetectionFormat>(format))
                  : nullptr;
}
} // namespace

TBaseDetectionFormatEditor::TBaseDetectionFormatEditor(Rtl::TComponent* owner) : BaseViews::TViPane(owner) {
    actlDFEditor = Rtl::New<UiKit::TActionList>(this);
    actlDFEditor->SetName("actlDFEditor");
    actClear = Rtl::New<UiKit::TAction>(this);
    actClear->SetName("actClear");
    actClear->Caption = "Clear";
    actClear->SetActionList(actlDFEditor);
    actClear->OnExecute = [this](Rtl::TObject*) { actClearExecute(); };
    actClear->OnUpdate = [this](Rtl::TObject*) { actClearUpdate(); };
}

void TBaseDetectionFormatEditor::BeforeDestruction() {
    BaseViews::TViPane::BeforeDestruction();
    // DetectionFormatChanged runs here too if a format was shown, so an override must cope with
    // having none.
    SetDetectionFormat(nullptr);
}

BaseStore::TModificationEvent TBaseDetectionFormatEditor::Handler() {
    return BaseStore::TModificationEvent::Bind<&TBaseDetectionFormatEditor::handleDetectionFormatChanges>(
        this);
}

bool TBaseDetectionFormatEditor::GetReadOnly() {
    if (FReadOnly) return true;
    return FDetectionFormat && FDetectionFormat->GetReadOnly();
}

void TBaseDetectionFormatEditor::SetDetectionFormat(BaseModel::IDetectionFormat* format) {
    if (FDetectionFormat.get() == format) return;
    // The handler has to come off before FDetectionFormat is overwritten, since that member is how
    // this class finds the old format.
    if (Rtl::Intf<BaseStore::IEMRoot> old = RootOf(FDetectionFormat.get()))
        old->RemoveModifiedHandler(Handler());
    FDetectionFormat = format;
    if (Rtl::Intf<BaseStore::IEMRoot> now = RootOf(format)) now->AddModifiedHandler(Handler());
    DetectionFormatChanged();
}

void TBaseDetectionFormatEditor::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    ReadOnlyChanged();
}

bool TBaseDetectionFormatEditor::CanClearSettings() {
    if (!FDetectionFormat) return false;
    Rtl::Intf<BaseStore::IEMList> channels = Rtl::Supports<BaseStore::IEMList>(FDetectionFormat);
    return channels && channels->GetCount() >= 1 && !GetReadOnly();
}

void TBaseDetectionFormatEditor::doClearChannels() {
    Rtl::Intf<BaseStore::IEMList> channels =
        FDetectionFormat ? Rtl::Supports<BaseStore::IEMList>(FDetectionFormat) : nullptr;
    // The count is read again on each pass, as deleting item 0 moves the next channel to the
    // front: three channels take three deletions.
    while (channels && channels->GetCount() > 0)
        channels->Delete(0, true);
}

void TBaseDetectionFormatEditor::actClearUpdate() {
    actClear->Enabled = CanClearSettings();
}

const Rtl::TClassRegistrar RegisterBaseDetectionFormatEditor(TBaseDetectionFormatEditor::StaticClass());

} // namespace DeviceViews
