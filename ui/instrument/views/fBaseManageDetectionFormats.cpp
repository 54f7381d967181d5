/*
 * Builds and runs the editor panes, one per detection format, that a derived form lays out.
 * InitializeEditors collects the model extensions, walks their format lists and has
 * CreateFormatPane make a pane for each fitting format; it runs after construction and again when
 * the active instrument changes. FEditors and FActiveFormatIndex are the shared state: the index
 * points into the vector, -1 means no active editor, and Copy and Delete work on the editor it
 * selects. New and Copy meet in CreateNewFormat, which adds the format to its container's list
 * before the pane is made. Modified containers are saved when the form is destroyed.
 */
#include "ui/instrument/views/fBaseManageDetectionFormats.h"

#include "foundation/framework/services/intService.h"
#include "persistence/intDUDuvProvider.h"
#include "platform/rtl/Forms.h"
#include "ui/shell/intZDCoreUI.h"

#include <exception>

namespace DeviceViews {

namespace Instr = DeviceModel::intZDInstrument;

namespace {

// Null while the instrument service is not loaded, so callers test the result and go on without an
// instrument.
Rtl::Intf<Instr::IInstrumentManager> Manager() {
    return Instr::InstrumentServiceIsLoaded() ? Instr::InstrumentManager() : nullptr;
}

Rtl::Intf<BaseRuntime::IServiceManager> Services() {
    return BaseRuntime::NelkoInstalled() ? BaseRuntime::Nelko()->GetServiceManager() : nullptr;
}

Rtl::Intf<BaseModel::ZDTFormatContainer> ContainerOf(BaseStore::IExpModelExtension* extension) {
    return extension ? Rtl::Supports<BaseModel::ZDTFormatContainer>(extension->GetDTFormatContainer())
                     : nullptr;
}

Rtl::Intf<BaseStore::IEMList> ListOf(const Rtl::Intf<BaseModel::IDetectionFormatList>& list) {
    return list ? Rtl::Supports<BaseStore::IEMList>(list) : nullptr;
}

// One object can hand out different pointers for its different interfaces, so identity is asked of
// SameInstance and not read from the pointers. A null on either side gives false, even when both
// are null.
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (!a || !b) return false;
    Rtl::Intf<BaseRuntime::IIntfPersistent> pa =
        Rtl::Supports<BaseRuntime::IIntfPersistent>(Rtl::Intf<Rtl::IInterface>(a));
    Rtl::Intf<BaseRuntime::IIntfPersistent> pb =
        Rtl::Supports<BaseRuntime::IIntfPersistent>(Rtl::Intf<Rtl::IInterface>(b));
    return pa && pb && pa->SameInstance(pb.get());
}

Rtl::Intf<Rtl::IInterface> GUIResourcesService() {
    if (Rtl::Intf<BaseRuntime::IServiceManager> services = Services())
        if (Rtl::Intf<BaseRuntime::IService> service = services->GetService(BaseViews::IEMGUIResources::IID))
            return Rtl::Intf<Rtl::IInterface>(service);
    return Rtl::Intf<Rtl::IInterface>(BaseViews::intZDCoreUI::GUIResources());
}

} // namespace

TfrmBaseManageDetectionFormats::TfrmBaseManageDetectionFormats(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("frmBaseManageDetectionFormats");
    SetCaption("frmBaseManageDetectionFormats");
    SetClientSize(682, 580);
    actlDetectionFormats = Rtl::New<UiKit::TActionList>(this);
    actlDetectionFormats->SetName("actlDetectionFormats");
    const auto action = [this](UiKit::TAction*& a, const char* name, const char* caption) {
        a = Rtl::New<UiKit::TAction>(this);
        a->SetName(name);
        a->Caption = caption;
        a->SetActionList(actlDetectionFormats);
    };
    action(actFormatNew, "actFormatNew", "&New");
    action(actFormatCopy, "actFormatCopy", "&Copy");
    action(actFormatDelete, "actFormatDelete", "&Delete");
    action(actFormatRename, "actFormatRename", "&Rename");
    actFormatNew->OnExecute = [this](Rtl::TObject*) {
        // CreateFormatPane has made a new format's editor the active one by the time
        // doFormatRename is called, so a derived form can rename the active format.
        doFormatNew();
        doFormatRename();
    };
    actFormatNew->OnUpdate = [this](Rtl::TObject*) { actFormatNew->Enabled = CanCreateFormat(); };
    actFormatCopy->OnExecute = [this](Rtl::TObject*) { doFormatCopy(); };
    actFormatCopy->OnUpdate = [this](Rtl::TObject*) { actFormatCopy->Enabled = CanCopyFormat(); };
    actFormatDelete->OnExecute = [this](Rtl::TObject*) { doFormatDelete(); };
    actFormatDelete->OnUpdate = [this](Rtl::TObject*) {
        actFormatDelete->Enabled = CanDeleteFormat(GetActiveFormat().get());
    };
    actFormatRename->OnExecute = [this](Rtl::TObject*) { doFormatRename(); };
    actFormatRename->OnUpdate = [this](Rtl::TObject*) { actFormatRename->Enabled = CanRenameActive(); };
}

Instr::TInstStateChangeMethod TfrmBaseManageDetectionFormats::ActiveInstHandler() {
    // Registration and removal each build this binding anew; both come here so that they name the
    // same method and object.
    return Instr::TInstStateChangeMethod::Bind<&TfrmBaseManageDetectionFormats::HandleActiveInstChange>(this);
}

void TfrmBaseManageDetectionFormats::AfterConstruction() {
    UiKit::TForm::AfterConstruction();
    // The editors are made here and not in the constructor, because a base constructor would reach
    // this class's versions of CreateFormatPane and the other virtual hooks, not a derived form's.
    InitializeEditors();
    if (Rtl::Intf<Instr::IInstrumentManager> manager = Manager()) {
        manager->AddActiveInstChgHandler(ActiveInstHandler());
        FHandlerAdded = true;
    }
}

void TfrmBaseManageDetectionFormats::BeforeDestruction() {
    UiKit::TForm::BeforeDestruction();
    if (FHandlerAdded)
        if (Rtl::Intf<Instr::IInstrumentManager> manager = Manager())
            manager->RemoveActiveInstChgHandler(ActiveInstHandler());
    FHandlerAdded = false;
    // The form goes from its owner's teardown, where an exception would end the program: a failed save is
    // reported, and the other containers are still saved and every editor finalised.
    const auto report = [this] {
        // std::current_exception gives the exception being handled, so report has to be called
        // from inside a catch block.
        if (Rtl::TApplication* program = Rtl::Application())
            program->HandleException(this, std::current_exception());
    };
    try {
        Rtl::Intf<BaseRuntime::IServiceManager> services = Services();
        Rtl::Intf<BaseStore::IEMExpProvider> provider =
            services ? Rtl::Supports<BaseStore::IEMExpProvider>(
                           services->GetService(BaseStore::IEMExpProvider::IID))
                     : nullptr;
        // Thrown inside the outer try, so a missing provider is reported like a failed save and
        // the editors below are still finalised.
        if (!provider) throw Rtl::EAssertionFailed("The object persistence service is not loaded.");
        Rtl::Intf<BaseStore::IPersistenceMgr> persistence = provider->GetPersistenceMgr();
        for (const Rtl::Intf<BaseStore::IExpModelExtension>& extension : FModelExtensions) {
            // One try per container: if the save of the first of three throws, the loop still goes
            // on to the other two.
            try {
                Rtl::Intf<BaseStore::IEMRoot> container =
                    Rtl::Supports<BaseStore::IEMRoot>(extension->GetDTFormatContainer());
                if (container && container->GetIsModified())
                    persistence->SaveObject(
                        Rtl::Supports<BaseStore::IBasePersistenceCapable>(container).get(), "", false);
            } catch (...) {
                report();
            }
        }
    } catch (...) {
        report();
    }
    // The hook is called while the editor still holds its format. Unlike ReleaseEditor, this loop
    // neither frees the panes nor clears their formats; a TBaseDetectionFormatEditor does the
    // latter in its own BeforeDestruction.
    for (const Rtl::Intf<IDetectionFormatEditor>& editor : FEditors) {
        try {
            FinalizeDetectionFormat(editor->GetDetectionFormat().get(), editor.get());
        } catch (...) {
            report();
        }
    }
    FEditors.clear();
    FModelExtensions.clear();
}

Rtl::Intf<IDetectionFormatEditor> TfrmBaseManageDetectionFormats::GetEditors(int index) {
    // An index outside the vector gives null, so with FActiveFormatIndex at -1 GetActiveEditor and
    // GetActiveFormat return null too.
    return index >= 0 && index < GetCount() ? FEditors[static_cast<std::size_t>(index)] : nullptr;
}

Rtl::Intf<BaseModel::IDetectionFormat> TfrmBaseManageDetectionFormats::GetFormats(int index) {
    Rtl::Intf<IDetectionFormatEditor> editor = GetEditors(index);
    return editor ? editor->GetDetectionFormat() : nullptr;
}

Rtl::Intf<BaseStore::IExpModelExtension> TfrmBaseManageDetectionFormats::GetExpModelExtension(int index) {
    return index >= 0 && index < GetExpModelExtensionCount()
               ? FModelExtensions[static_cast<std::size_t>(index)]
               : nullptr;
}

void TfrmBaseManageDetectionFormats::SetActiveFormatIndex(int index) {
    // An unchanged index is not announced, so code that puts another editor in the same slot has
    // to call ActiveFormatChanged itself, as doFormatDelete does. The index is not range-checked
    // here; GetEditors copes with one outside the vector.
    if (index == FActiveFormatIndex) return;
    FActiveFormatIndex = index;
    ActiveFormatChanged();
}

void TfrmBaseManageDetectionFormats::HandleActiveInstChange(Instr::IEMInstrument*) {
    InitializeEditors();
}

bool TfrmBaseManageDetectionFormats::CanCreateFormat() {
    Rtl::Intf<Instr::IInstrumentManager> manager = Manager();
    Rtl::Intf<Instr::IEMComputer> computer = manager ? manager->GetComputer() : nullptr;
    Rtl::Intf<BaseStore::IEMList> known =
        computer ? Rtl::Supports<BaseStore::IEMList>(computer->GetKnownInstruments()) : nullptr;
    return known && known->GetCount() > 0;
}

bool TfrmBaseManageDetectionFormats::CanDeleteFormat(BaseModel::IDetectionFormat*) {
    return CanRenameActive();
}

bool TfrmBaseManageDetectionFormats::CanRenameActive() {
    Rtl::Intf<IDetectionFormatEditor> editor = GetActiveEditor();
    return editor && !editor->GetReadOnly();
}

void TfrmBaseManageDetectionFormats::ReleaseEditor(const Rtl::Intf<IDetectionFormatEditor>& editor) {
    // The hook comes first, while the editor still has its format and list. Clearing the format
    // next takes the editor's modification handler off it, and Free comes last because the editor
    // is unusable afterwards.
    FinalizeDetectionFormat(editor->GetDetectionFormat().get(), editor.get());
    editor->SetDetectionFormat(nullptr);
    editor->SetFormatList(nullptr);
    if (auto* pane = dynamic_cast<Rtl::TComponent*>(editor.get())) pane->Free();
}

void TfrmBaseManageDetectionFormats::InitializeEditors() {
    Rtl::Intf<Instr::IInstrumentManager> manager = Manager();
    Rtl::Intf<Instr::IEMInstrument> active = manager ? manager->GetActiveInstrument() : nullptr;
    // Reset directly, without ActiveFormatChanged, so that activating the first new editor at
    // index 0 counts as a change.
    FActiveFormatIndex = -1;
    // The editors of the last set go with their panes: left in the form, they would keep their formats'
    // handlers and lie under the new ones.
    std::vector<Rtl::Intf<IDetectionFormatEditor>> old;
    // After the swap FEditors is empty, so a FinalizeDetectionFormat override that asks for the
    // active editor or the count during the release finds none.
    old.swap(FEditors);
    for (const Rtl::Intf<IDetectionFormatEditor>& editor : old)
        ReleaseEditor(editor);
    FModelExtensions.clear();
    if (Rtl::Intf<BaseRuntime::IServiceManager> services = Services())
        if (Rtl::Intf<BaseRuntime::IQblInterfaceList> list =
                services->GetServicesList(BaseStore::IExpModelExtension::IID))
            for (std::int32_t i = 0; i < list->GetCount(); ++i)
                if (Rtl::Intf<BaseStore::IExpModelExtension> extension =
                        Rtl::Supports<BaseStore::IExpModelExtension>(list->GetInterfaces(i)))
                    FModelExtensions.push_back(extension);
    BaseModel::TWavelengthArray excitation, emission;
    if (active) {
        excitation = active->GetExcitationFilters()->GetWavelengths();
        emission = active->GetEmissionFilters()->GetWavelengths();
    }
    for (const Rtl::Intf<BaseStore::IExpModelExtension>& extension : FModelExtensions) {
        Rtl::Intf<BaseModel::ZDTFormatContainer> container = ContainerOf(extension.get());
        if (!container) continue;
        Rtl::Intf<BaseModel::IDetectionFormatList> formats = container->GetDetectionFormats();
        for (std::int32_t i = 0; formats && i < ListOf(formats)->GetCount(); ++i) {
            Rtl::Intf<BaseModel::IDetectionFormat> format = formats->GetFormatItems(i);
            // With an active instrument, a format that its filters do not suit gets no editor, so
            // positions in FEditors need not match positions in the format list. Without one, no
            // format is left out for its filters.
            if (!format || (active && !format->FiltersCompatible(excitation, emission))) continue;
            Rtl::Intf<IDetectionFormatEditor> editor = CreateFormatPane(format.get(), formats.get());
            // The list's default format is recognised by its name and its editor locked, which
            // also disables Delete and Rename for it through CanRenameActive.
            editor->SetReadOnly(format->GetName() == formats->GetDefaultFormatName());
            // CreateFormatPane activates each new editor, so this returns to the first. With three
            // formats the index goes 0, 1, 0, 2, 0 and ActiveFormatChanged runs five times.
            SetActiveFormatIndex(0);
        }
    }
}

Rtl::Intf<IDetectionFormatEditor>
TfrmBaseManageDetectionFormats::CreateFormatPane(BaseModel::IDetectionFormat* format,
                                                 BaseModel::IDetectionFormatList* list) {
    Rtl::Intf<BaseStore::IEMRoot> root =
        Rtl::Supports<BaseStore::IEMRoot>(Rtl::Intf<BaseModel::IDetectionFormat>(format));
    Rtl::Intf<BaseRuntime::IObjectClass> cls = root ? root->GetObjectClass() : nullptr;
    const std::string key = cls ? cls->GetName() : std::string();
    BaseViews::IViPane* pane = BaseViews::PaneFactory().CreatePane(this, key, "");
    auto* object = dynamic_cast<Rtl::TObject*>(pane);
    Rtl::Intf<IDetectionFormatEditor> editor =
        object ? Rtl::Supports<IDetectionFormatEditor>(Rtl::Intf<BaseViews::IViPane>(pane)) : nullptr;
    // A pane of another kind is freed before the throw, as it never gets into FEditors. The name
    // in the message stays empty when the factory gave no object.
    if (!editor) {
        const std::string name = object ? std::string(object->ClassType().ClassName()) : std::string();
        if (auto* component = dynamic_cast<Rtl::TComponent*>(pane)) component->Free();
        throw Rtl::Exception("Class \"" + name + "\" doesn't implement IDetectionFormatEditor!");
    }
    // The editor is in FEditors before it gets its format, so hooks that run from here on can find
    // it there. The list is set after the format, so DetectionFormatChanged cannot count on it yet
    // for a new editor.
    FEditors.push_back(editor);
    const int index = GetCount() - 1;
    editor->SetDetectionFormat(format);
    editor->SetFormatList(list);
    InitializeDetectionFormat(format, editor.get());
    SetActiveFormatIndex(index);
    return editor;
}

Rtl::Intf<BaseModel::IDetectionFormat>
TfrmBaseManageDetectionFormats::CreateNewFormat(BaseModel::ZDTFormatContainer* container,
                                                const BaseModel::TWavelengthArray& excitation,
                                                const BaseModel::TWavelengthArray& emission) {
    Rtl::Intf<BaseModel::IDetectionFormatList> list = container->GetDetectionFormats();
    Rtl::Intf<BaseModel::IDetectionFormat> format = list->AddNewFormat(list->UniqueName("New Format"));
    // The wavelengths are assigned before the pane exists, so the editor finds them in place when
    // it first shows the format.
    format->AssignAvailableWavelengths(excitation, emission);
    CreateFormatPane(format.get(), list.get());
    return format;
}

Rtl::Intf<BaseModel::IDetectionFormat> TfrmBaseManageDetectionFormats::doFormatNew() {
    Rtl::Intf<Instr::IInstrumentManager> manager = Manager();
    Rtl::Intf<Instr::IEMInstrument> instrument = manager ? manager->GetActiveInstrument() : nullptr;
    if (!instrument && manager) {
        Rtl::Intf<Instr::IEMKnownInstrumentList> known = manager->GetComputer()->GetKnownInstruments();
        Rtl::Intf<BaseStore::IEMList> items = Rtl::Supports<BaseStore::IEMList>(known);
        const int count = items ? items->GetCount() : 0;
        if (count < 1) throw Rtl::EAssertionFailed("There must be at least one known instrument.");
        // With one known instrument choice stays 0 and no dialog is needed. With three, 0 to 2 are
        // accepted; another result leaves instrument null, and the method returns null without
        // creating a format.
        int choice = 0;
        if (count > 1) {
            Rtl::Intf<BaseViews::IEMGUIResources> resources =
                Rtl::Supports<BaseViews::IEMGUIResources>(GUIResourcesService());
            Rtl::Intf<BaseViews::ISelectOneOfManyDlg> dialog =
                resources ? resources->GetSelectOneOfManyDlg() : nullptr;
            if (!dialog)
                throw Instr::EInstrument(
                    "Need a service which supports IEMGUIResources to create new formats when "
                    "multiple instruments exist.",
                    9134, BaseRuntime::NelkoES_Warning);
            std::vector<std::string> names;
            for (int i = 0; i < count; ++i) {
                Rtl::Intf<BaseStore::IEMNamedObject> named =
                    Rtl::Supports<BaseStore::IEMNamedObject>(items->GetItems(i));
                // An item without a name still takes an empty entry, so that positions in names
                // match positions in the instrument list.
                names.push_back(named ? named->GetName() : std::string());
            }
            choice = dialog->SelectOne("Create Detection Format", "Select instrument:", names);
        }
        if (choice >= 0 && choice < count) instrument = known->GetKnownItems(choice)->GetInstrument();
    }
    if (!instrument) return nullptr;
    Rtl::Intf<BaseStore::IEMRoot> root = Rtl::As<BaseStore::IEMRoot>(instrument);
    Rtl::Intf<BaseStore::IExpModelExtension> extension =
        Rtl::Supports<BaseStore::IExpModelExtension>(root->GetModelExtension());
    // Classes registered without an owning service name none: the family is then the extension whose
    // instrument class the instrument is.
    Rtl::Intf<BaseRuntime::IObjectClass> cls = root->GetObjectClass();
    // The first extension with an equal class name wins, as the loop ends once extension is set.
    for (std::size_t i = 0; !extension && cls && i < FModelExtensions.size(); ++i)
        if (Rtl::Intf<BaseRuntime::IObjectClass> own = FModelExtensions[i]->GetInstrumentObjectClass();
            own && own->GetName() == cls->GetName())
            extension = FModelExtensions[i];
    if (!extension)
        throw Rtl::Exception(
            "Experiment model for selected instrument doesn't support the needed interface.");
    Rtl::Intf<BaseModel::ZDTFormatContainer> container = ContainerOf(extension.get());
    if (!container)
        throw Rtl::Exception(
            "Experiment model for selected instrument doesn't support the needed interface.");
    return CreateNewFormat(container.get(), instrument->GetExcitationFilters()->GetWavelengths(),
                           instrument->GetEmissionFilters()->GetWavelengths());
}

void TfrmBaseManageDetectionFormats::doFormatCopy() {
    // Held in a local because CreateNewFormat makes the copy's editor active, after which
    // GetActiveFormat no longer gives the source.
    Rtl::Intf<BaseModel::IDetectionFormat> source = GetActiveFormat();
    if (!source) return;
    Rtl::Intf<BaseModel::ZDTFormatContainer> container;
    for (const Rtl::Intf<BaseStore::IExpModelExtension>& extension : FModelExtensions) {
        Rtl::Intf<BaseModel::ZDTFormatContainer> candidate = ContainerOf(extension.get());
        Rtl::Intf<BaseStore::IEMList> formats =
            candidate ? ListOf(candidate->GetDetectionFormats()) : nullptr;
        // The lists are searched for the source object itself, since the copy has to go into the
        // container that holds it.
        for (std::int32_t i = 0; formats && !container && i < formats->GetCount(); ++i)
            if (SameObject(formats->GetItems(i).get(), source.get())) container = candidate;
        if (container) break;
    }
    if (!container) throw Rtl::Exception("Original detection format not found in any lists.");
    Rtl::Intf<BaseModel::IDetectionFormat> copy =
        CreateNewFormat(container.get(), source->GetExcitationWLAvail(), source->GetEmissionWLAvail());
    Rtl::As<BaseRuntime::IIntfPersistent>(copy)->AssignIntf(
        Rtl::As<BaseRuntime::IIntfPersistent>(source).get());
    // The pane was made before the contents were assigned, so the change is announced to the
    // handlers on the copy.
    Rtl::As<BaseStore::IEMRoot>(copy)->Modified(Rtl::As<BaseStore::IEMRoot>(copy).get(), "",
                                                BaseStore::mtRefresh);
    // The name is set last, so it replaces whatever AssignIntf left. A source called Green asks
    // for "Copy of Green", which UniqueName settles within the list that the copy's editor holds.
    for (const Rtl::Intf<IDetectionFormatEditor>& editor : FEditors)
        if (SameObject(editor->GetDetectionFormat().get(), copy.get())) {
            copy->SetName(editor->GetFormatList()->UniqueName("Copy of " + source->GetName()));
            break;
        }
}

void TfrmBaseManageDetectionFormats::doFormatDelete() {
    Rtl::Intf<IDetectionFormatEditor> editor = GetActiveEditor();
    if (!editor) return;
    Rtl::Intf<BaseModel::IDetectionFormat> format = editor->GetDetectionFormat();
    Rtl::Intf<BaseStore::IEMList> list = ListOf(editor->GetFormatList());
    const int index = list && format ? list->IndexOf(Rtl::As<BaseStore::IEMRoot>(format).get()) : -1;
    if (index < 0) return;
    FEditors.erase(FEditors.begin() + FActiveFormatIndex);
    // The editor lets go of the format before the list frees it.
    ReleaseEditor(editor);
    // The local reference is dropped as well before Delete frees the object.
    format = nullptr;
    list->Delete(index, true);
    // After the erase the same index means the next editor, so only the announcement is needed:
    // with three editors, deleting at 1 keeps 1 active. Deleting at 2 moves to 1, and deleting a
    // sole editor gives -1.
    if (FActiveFormatIndex < GetCount())
        ActiveFormatChanged();
    else
        SetActiveFormatIndex(GetCount() - 1);
}

const Rtl::TClassRegistrar RegisterBaseManageDetectionFormats(TfrmBaseManageDetectionFormats::StaticClass());

} // namespace DeviceViews
