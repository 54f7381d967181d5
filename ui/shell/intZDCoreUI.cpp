/*
 * Holds the registrations through which UI packages supply dialogs to one another, and makes those
 * dialogs on demand. A package sets a class variable or registers a class. The matching create
 * function then checks that a class is present, lets Make build the instance and ask it for the
 * interface, and raises a numbered error if either step fails. The GUI resources are kept as a
 * ready object instead of a class. The FreeInterface overloads end the life of an object that is
 * known only through an interface.
 */
#include "ui/shell/intZDCoreUI.h"

#include "model/intDUDuvModel.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTimeFormat.h"

namespace BaseViews {

namespace intZDApplication {
std::function<void()> OnShowModalBatchExporter;
std::function<void()> OnShowModalBatchImporter;
} // namespace intZDApplication

namespace intZDCoreUI {

TComponentClass FirmwareLoaderClass = nullptr;
TComponentClass ZTProgressDlgClass = nullptr;

namespace {
TComponentClass SamplePrefEditor = nullptr;

struct TResourcesHolder {
    Rtl::Intf<IEMGUIResources> Resources;
    // Released when the library unloads.
    ~TResourcesHolder() { Resources = nullptr; }
};
// The holder is built on the first call, so a registration made during another unit's static
// initialisation still finds it constructed.
TResourcesHolder& Holder() {
    static TResourcesHolder holder;
    return holder;
}

// A text with neither argument nor placeholder, such as the one for 8002, is thrown as it stands;
// any other goes through the formatting constructor with its argument.
[[noreturn]] void Raise(const std::string& format, const std::string& arg, std::int32_t errorNo) {
    if (arg.empty() && format.find("%s") == std::string::npos)
        throw BaseModel::EEMException(format, errorNo, BaseRuntime::NelkoES_Warning);
    throw BaseModel::EEMException(BaseRuntime::NelkoFmt, format, {arg}, errorNo, BaseRuntime::NelkoES_Warning);
}

// A nil class gives "nil" rather than an empty string, so the message still names something.
std::string NameOf(TComponentClass cls) { return cls ? std::string(cls->ClassName()) : std::string("nil"); }

// The instance of the class, taken by the owner when it is a component; the interface asked for, or none.
template <class I>
Rtl::Intf<I> Make(TComponentClass cls, Rtl::TComponent* owner, Rtl::TObject*& made) {
    // The search starts at the instance's own class and climbs to the first ancestor with an
    // interface table. That table's first entry only turns the object into an interface pointer,
    // through which the instance is then asked for I.
    made = cls->Create();
    // The owner takes the component before the interface is asked for, so it keeps the component
    // even when the caller goes on to raise an error.
    if (auto* component = dynamic_cast<Rtl::TComponent*>(made); component && owner) owner->InsertComponent(component);
    // The instance is asked, not its class's table: an object may refuse what its class lists.
    for (Rtl::TClass c = &made->ClassType(); c; c = c->Parent)
        if (!c->Interfaces.empty()) return Rtl::Supports<I>(c->Interfaces.front().CastBase(made));
    // Reached when no class in the chain lists an interface.
    return {};
}
} // namespace

// A refused class throws before the assignment, so the earlier registration stays in force.
void RegisterSamplePrefEditorClass(TComponentClass cls) {
    if (cls && !cls->Supports(ISamplePrefEditor::IID))
        Raise("Internal error: The sample preferences editor class %s does not implement the ISamplePrefEditor "
              "interface!",
              NameOf(cls), 8001);
    SamplePrefEditor = cls;
}

void UnregisterSamplePrefEditorClass() { SamplePrefEditor = nullptr; }

TComponentClass SamplePrefEditorClass() { return SamplePrefEditor; }

Rtl::Intf<ISamplePrefEditor> CreateSamplePreferencesEditor(Rtl::TComponent* owner) {
    if (!SamplePrefEditor) Raise("Internal error: No sample preferences editor class has been registered!", "", 8002);
    Rtl::TObject* made = nullptr;
    Rtl::Intf<ISamplePrefEditor> editor = Make<ISamplePrefEditor>(SamplePrefEditor, owner, made);
    if (!editor)
        Raise("Internal error: The sample preferences editor class %s does not implement the ISamplePrefEditor "
              "interface!",
              NameOf(SamplePrefEditor), 8003);
    return editor;
}

Rtl::Intf<IFirmwareLoaderDlg> CreateAndDisplayFirmwareLoader(Rtl::TComponent* owner) {
    const std::string text = "Internal error: Firmware loader dialog class %s did not implement the "
                             "IFirmwareLoaderDlg interface!";
    // Without a class there is nothing to make: the same error, naming "nil".
    if (!FirmwareLoaderClass) Raise(text, NameOf(nullptr), 8004);
    Rtl::TObject* made = nullptr;
    Rtl::Intf<IFirmwareLoaderDlg> dialog = Make<IFirmwareLoaderDlg>(FirmwareLoaderClass, owner, made);
    if (!dialog) Raise(text, NameOf(FirmwareLoaderClass), 8004);
    dialog->Display();
    return dialog;
}

Rtl::Intf<IZTProgressDlg> CreateZTProgressDialog(Rtl::TComponent* owner) {
    if (!ZTProgressDlgClass) Raise("Internal error: No ZT progress dialog class has been registered!", "", 8005);
    Rtl::TObject* made = nullptr;
    Rtl::Intf<IZTProgressDlg> dialog = Make<IZTProgressDlg>(ZTProgressDlgClass, owner, made);
    if (!dialog)
        Raise("Internal error: The ZT progress dialog class %s does not implement the IZTProgressDlg interface!",
              NameOf(ZTProgressDlgClass), 8006);
    return dialog;
}

void RegisterGUIResources(IEMGUIResources* resources) { Holder().Resources = resources; }

void UnregisterGUIResources() { Holder().Resources = nullptr; }

Rtl::Intf<IEMGUIResources> GUIResources() { return Holder().Resources; }

std::string DateToEMstr(double value) {
    // Exactly 0 means no date; 0.5 is already formatted.
    if (value == 0) return "unknown";
    return Rtl::FormatDateTime("c", value);
}

// The caller's reference is cleared before the other overload runs, so it is empty even if that
// one fails its assertion.
void FreeInterface(Rtl::Intf<ISelfAwareUI>& ref) {
    Rtl::Intf<Rtl::IInterface> plain(ref.get());
    ref = nullptr;
    FreeInterface(plain);
}

void FreeInterface(Rtl::Intf<Rtl::IInterface>& ref) {
    Rtl::Intf<ISelfAwareUI> aware = Rtl::Supports<ISelfAwareUI>(ref);
    if (!aware) {
        Rtl::Assert(false, "Attempted to free object that didn't implement the ISelfAwareUI interface!", "intZDCoreUI");
        return;
    }
    Rtl::TObject* self = aware->GetSelf();
    // Both references are let go while the object still exists; releasing them after Free would
    // call into a destroyed object.
    aware = nullptr;
    ref = nullptr;
    if (self) self->Free();
}

} // namespace intZDCoreUI
} // namespace BaseViews
