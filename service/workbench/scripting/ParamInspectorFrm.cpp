/*
 * Shows a command's published properties in a grid and translates between them and a positional
 * list of argument texts. When the form is shown, DeserializeObject writes the arguments into the
 * command and blanks each one it could take over. When OK is clicked, SerializeObject reads the
 * edited values back, and the texts that were not blanked replace the values at their positions,
 * so a text that did not convert survives the round trip. The blank entries are the memory between
 * the two steps and must keep their places. The command object is not freed here.
 */
#include "service/workbench/scripting/ParamInspectorFrm.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "service/workbench/scripting/CodeParser.h"
#include "service/workbench/scripting/Scripts.h"

#include <QWidget>

namespace CommandWorkbench {

namespace {

const std::vector<std::string>& InspectorHidden() {
    static const std::vector<std::string> hidden{"Name", "Tag"};
    return hidden;
}

bool IsHidden(const std::vector<std::string>& hidden, const std::string& name) {
    for (const auto& h : hidden)
        if (Rtl::SameText(h, name)) return true;
    return false;
}

bool IsText(Rtl::TTypeKind kind) { return kind == Rtl::tkString || kind == Rtl::tkLString || kind == Rtl::tkWString; }

// Takes one argument over into the property; false when it does not convert (the property is then unchanged).
bool TakeArgument(Rtl::TObject* object, const Rtl::TPropInfo* prop, const std::string& arg,
                  const std::vector<std::string>& hidden) {
    // A property without type information counts as unknown and ends in the false at the bottom.
    const Rtl::TTypeKind kind = prop->PropType ? prop->PropType->Kind : Rtl::tkUnknown;
    try {
        if (kind == Rtl::tkInteger) {
            std::int32_t value = 0;
            // A text such as Count + 1 is no number, so it is left for the caller to keep.
            if (!Rtl::TryStrToInt(arg, value)) return false;
            Rtl::SetOrdProp(object, prop, value);
            return true;
        }
        if (kind == Rtl::tkEnumeration) {
            const std::int64_t value = Rtl::GetEnumValue(prop->PropType, arg);
            // GetEnumValue answers a negative number for a name the type does not have.
            if (value < 0) return false;
            Rtl::SetOrdProp(object, prop, value);
            return true;
        }
        if (kind == Rtl::tkClass) {
            auto* nested = dynamic_cast<Rtl::TPersistent*>(Rtl::GetObjectProp(object, prop));
            if (!nested) return false;
            // The nested object's arguments as SerializeObject joined them.
            auto parts = Rtl::NewOwned<Rtl::TStringList>();
            parts->SetCommaText(arg);
            TFrmParamInspector::DeserializeObject(nested, *parts, hidden);
            // Hands the same object back through the property's setter, when there is one, after
            // its parts have changed.
            if (!prop->IsReadOnly()) Rtl::SetObjectProp(object, prop, nested);
            // The argument counts as taken over only when each nested part was blanked: with the
            // parts 5 and X for two integers, 5 is applied, X stays, and the whole outer text is
            // kept.
            for (int i = 0; i < parts->Count(); ++i)
                if (!parts->Strings(i).empty()) return false;
            return true;
        }
        if (IsText(kind)) {
            Rtl::SetStrProp(object, prop, TCodeParser::TrimApostrophe(arg));
            return true;
        }
    } catch (const std::exception&) {
        // Refused by the property (a range, a setter's check): the argument stays as written.
    }
    return false;
}

} // namespace

TFrmParamInspector::TFrmParamInspector(Rtl::TComponent* owner)
    : CXControls::TCXModalForm(owner), FCommandArgs(Rtl::New<Rtl::TStringList>()) {
    SetCaption("Parameter Inspector");
    // CustomizeWindowHint drops the default title bar buttons, so with the title hint alone the
    // window has a caption but no close button.
    Widget()->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetClientSize(360, 420);
    FPnlButtons = Rtl::New<UiKit::TPanel>(this);
    FPnlButtons->SetParent(this);
    FPnlButtons->SetHeight(41);
    FPnlButtons->SetAlign(UiKit::alBottom);
    FGrpMode = Rtl::New<UiKit::TGroupBox>(this);
    FGrpMode->SetParent(this);
    FGrpMode->SetCaption("Execution Mode");
    FGrpMode->SetHeight(49);
    FGrpMode->SetAlign(UiKit::alBottom);
    FRbSynchron = Rtl::New<UiKit::TRadioButton>(this);
    FRbSynchron->SetParent(FGrpMode);
    FRbSynchron->SetCaption("Synchron");
    FRbSynchron->SetBounds(12, 20, 100, 21);
    FRbSynchron->SetVisible(false);
    FRbAsynchron = Rtl::New<UiKit::TRadioButton>(this);
    FRbAsynchron->SetParent(FGrpMode);
    FRbAsynchron->SetCaption("Asynchron");
    FRbAsynchron->SetBounds(124, 20, 100, 21);
    FRbAsynchron->SetVisible(false);
    FObjectInspector = Rtl::New<UiKit::TPropertyGrid>(this);
    FObjectInspector->SetParent(this);
    FObjectInspector->SetAlign(UiKit::alClient);
    FObjectInspector->SetNameColumnWidth(178);
    FObjectInspector->SetHiddenNames(InspectorHidden());
    FBtnOK = Rtl::New<CXControls::TCXButton>(this);
    FBtnOK->SetParent(FPnlButtons);
    FBtnOK->SetCaption("OK");
    FBtnOK->SetBounds(192, 8, 75, 25);
    FBtnOK->SetDefault(true);
    FBtnOK->SetModalResult(CXControls::mrOk);
    FBtnOK->OnClick = [this](Rtl::TObject*) { btnOKClick(); };
    FBtnCancel = Rtl::New<CXControls::TCXButton>(this);
    FBtnCancel->SetParent(FPnlButtons);
    FBtnCancel->SetCaption("Cancel");
    FBtnCancel->SetBounds(276, 8, 75, 25);
    FBtnCancel->SetCancel(true);
    FBtnCancel->SetModalResult(CXControls::mrCancel);
    OnShow = [this](Rtl::TObject*) { FormShow(); };
}

TFrmParamInspector::~TFrmParamInspector() {
    // Detaches the grid from the command, which this form does not own, before the form's parts go
    // away.
    FObjectInspector->SetObject(nullptr);
    FCommandArgs->Free();
}

const Rtl::TPropertyTable& TFrmParamInspector::PublishedProperties() {
    using F = TFrmParamInspector;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<F>()
            .Property("IsAsync", &F::IsAsync)
            .Property(
                "CommandObject", [](F& f) { return f.CommandObject(); },
                [](F& f, Rtl::TPersistent* v) { f.SetCommandObject(v); })
            .ReadOnly("CommandArgs", [](F& f) { return f.CommandArgs(); })
            .Build();
    return table;
}

void TFrmParamInspector::SetCommandObject(Rtl::TObject* value) {
    // Null is accepted and clears the grid; an unsuitable object raises before either the field or
    // the grid changes.
    auto* persistent = dynamic_cast<Rtl::TPersistent*>(value);
    if (value && !persistent) throw Rtl::EInvalidCast("Invalid class typecast");
    FCommandObject = persistent;
    FObjectInspector->SetObject(persistent);
}

void TFrmParamInspector::FormShow() {
    // With no arguments written yet the command keeps its own values.
    if (FCommandArgs->Count() == 0 || !FCommandObject) return;
    DeserializeObject(FCommandObject, *FCommandArgs, FObjectInspector->HiddenNames());
    FObjectInspector->SetObject(FCommandObject);
    FObjectInspector->RefreshValues();
}

void TFrmParamInspector::btnOKClick() {
    try {
        auto fresh = SerializeObject(FCommandObject, FObjectInspector->HiddenNames());
        const Rtl::TStringList& old = *FCommandArgs;
        // Texts that FormShow did not blank win over the command's values: old ("", "MyTemp") and
        // fresh ("5", "0") give ("5", "MyTemp").
        for (int i = 0; i < old.Count() && i < fresh->Count(); ++i)
            if (!old.Strings(i).empty()) fresh->SetStrings(i, old.Strings(i));
        if (!IsAsync) {
            // The response and the time-out are the last two texts of a synchronous call. With
            // three properties, five old texts supply both; four or fewer mean that the two
            // placeholders are added instead.
            if (old.Count() < fresh->Count() + 2) {
                fresh->Add("Response");
                fresh->Add("Timeout");
            } else {
                fresh->Add(old.Strings(old.Count() - 2));
                fresh->Add(old.Strings(old.Count() - 1));
            }
        }
        // Assigned last, so an exception above leaves the old arguments in place.
        FCommandArgs->Assign(fresh.get());
    } catch (const Rtl::Exception& e) {
        RaiseScriptsUIAlarm(std::string(e.Message()));
    } catch (const std::exception& e) {
        RaiseScriptsUIAlarm(e.what());
    }
}

Rtl::TOwned<Rtl::TStringList> TFrmParamInspector::SerializeObject(Rtl::TObject* object,
                                                                  const std::vector<std::string>& hidden) {
    if (!object) throw Rtl::Exception("No command object to inspect");
    auto list = Rtl::NewOwned<Rtl::TStringList>();
    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(object->ClassType());
    // A class without a property table gives an empty list.
    if (!table) return list;
    for (const Rtl::TPropInfo* prop : table->Items()) {
        if (IsHidden(hidden, prop->Name)) continue;
        const Rtl::TTypeKind kind = prop->PropType ? prop->PropType->Kind : Rtl::tkUnknown;
        if (kind == Rtl::tkInteger)
            list->Add(Rtl::IntToStr(Rtl::GetOrdProp(object, prop)));
        else if (kind == Rtl::tkEnumeration)
            list->Add(Rtl::GetEnumProp(object, prop));
        else if (kind == Rtl::tkClass) {
            // The recursion flattens a nested object into a single text, so it takes one position
            // in the outer list.
            if (auto* nested = dynamic_cast<Rtl::TPersistent*>(Rtl::GetObjectProp(object, prop)))
                list->Add(TCodeParser::TrimQuota(SerializeObject(nested, hidden)->CommaText()));
        } else if (IsText(kind))
            list->Add("'" + Rtl::GetStrProp(object, prop) + "'");
        else
            throw Rtl::Exception("TFraInspector: Unknown data type of \"" + prop->Name + "\"");
    }
    return list;
}

void TFrmParamInspector::DeserializeObject(Rtl::TObject* object, Rtl::TStrings& args,
                                           const std::vector<std::string>& hidden) {
    const Rtl::TPropertyTable* table = object ? Rtl::GetPropertyTable(object->ClassType()) : nullptr;
    if (!table) return;
    int index = 0;
    for (const Rtl::TPropInfo* prop : table->Items()) {
        if (IsHidden(hidden, prop->Name)) continue;
        // Fewer arguments than properties leave the remaining properties at their current values.
        if (index >= args.Count()) break;
        // Blanking instead of deleting keeps the later arguments at their positions.
        if (TakeArgument(object, prop, args.Strings(index), hidden)) args.SetStrings(index, "");
        // Moves on whether or not the argument converted, so one foreign text does not shift the
        // rest.
        ++index;
    }
}

} // namespace CommandWorkbench
