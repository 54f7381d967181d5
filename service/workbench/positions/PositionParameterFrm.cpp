/*
 * Lets the user edit a position text as four levels of holder and sub-position rows, and plugs
 * that dialog into the property grid. Edit creates the form, hands it the current text and shows
 * it. Showing runs FormActivate, which builds the holder graph, the chained subjects and their
 * rows, and then sets the rows from the text. OK reads the rows back into FPosText, which Edit
 * copies to the property. The text has to be set before the form shows, because it is read into
 * the rows only once.
 */
#include "service/workbench/positions/PositionParameterFrm.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/workbench/commands/Command.h"
#include "service/workbench/positions/HolderGraph.h"
#include "service/workbench/positions/ObserverClasses.h"

#include <sstream>

namespace CommandWorkbench {

namespace {

constexpr int HolderLeft = 12, HolderWidth = 260, SubPosLeft = 282, SubPosWidth = 120, VolumeLeft = 412,
              VolumeWidth = 96, RowsTop = 40, RowHeight = 30;

TPosParaEditor::TShowModal& ShowModalHook() {
    // A function-local static is built on first use, so the hook does not depend on the order in
    // which static objects of different units are initialised.
    static TPosParaEditor::TShowModal show;
    return show;
}

} // namespace

TFrmPositionParameter::TFrmPositionParameter(Rtl::TComponent* owner, std::int32_t componentId,
                                             std::string commandName, std::string paraName)
    : AppFrameBaseViews::TFrmCUIBase(owner), FComponentId(componentId), FCommandName(std::move(commandName)),
      FParaName(std::move(paraName)) {
    SetName("FrmPositionParameter");
    SetCaption("Position Parameter");
    // With four levels this gives 412 + 96 + 12 = 520 by 40 + 4 * 30 + 80 = 240; the rows end at
    // 160 and the buttons start at 170.
    SetClientSize(VolumeLeft + VolumeWidth + 12, RowsTop + Levels * RowHeight + 80);
    auto label = [this](const char* caption, int left, int width) {
        auto* l = Rtl::New<CUIControls::TTntCUILabel>(this);
        l->SetParent(pnlBack);
        l->SetCaption(caption);
        l->SetBounds(left, RowsTop - 24, width, 17);
        return l;
    };
    lblHolder = label("Liquid Container/Carrier/Module", HolderLeft, HolderWidth);
    lblSubPos = label("Subposition", SubPosLeft, SubPosWidth);
    lblVolume = label("Volume [µl]", VolumeLeft, VolumeWidth);
    for (int i = 0; i < Levels; ++i) {
        auto combo = [this, i](const char* name, int left, int width) {
            auto* c = Rtl::New<CUIControls::TTntCUIComboBox>(this);
            // Names count from 1 and the arrays from 0: cboHolder[0] is named "cboHolder1".
            c->SetName(name + std::to_string(i + 1));
            c->SetParent(pnlBack);
            c->SetStyle(CUIControls::csDropDownList);
            c->SetBounds(left, RowsTop + i * RowHeight, width, 23);
            return c;
        };
        cboHolder[i] = combo("cboHolder", HolderLeft, HolderWidth);
        cboSubPos[i] = combo("cboSubPos", SubPosLeft, SubPosWidth);
    }
    auto button = [this](const char* caption, int left) {
        auto* b = Rtl::New<CUIControls::TTntCUIButton>(this);
        b->SetParent(pnlBack);
        b->SetCaption(caption);
        b->SetBounds(left, RowsTop + Levels * RowHeight + 10, 80, 28);
        return b;
    };
    btnOK = button("OK", VolumeLeft + VolumeWidth - 168);
    btnOK->SetDefault(true);
    btnOK->OnClick = [this](Rtl::TObject*) { btnOKClick(); };
    btnCancel = button("Cancel", VolumeLeft + VolumeWidth - 80);
    btnCancel->SetCancel(true);
    btnCancel->OnClick = [this](Rtl::TObject*) { SetModalResult(BaseRuntime::QblForms::mrCancel); };
    OnShow = [this](Rtl::TObject*) { FormActivate(); };
}

TFrmPositionParameter::~TFrmPositionParameter() {
    // Rows go before subjects, and both before the base class. The combo boxes are owned by the
    // form and still exist here, so each row can clear its OnChange handler.
    for (TViewObserver* o : FObservers) o->Free();
    for (TConcreteSubject* s : FSubjects) s->Free();
}

TSubPosViewObserver* TFrmPositionParameter::SubPosRow(int level) const {
    // Each level adds a holder row and then a sub-position row, so level 0 has its sub-position
    // row at index 1 and level 3 at index 7. Before FormActivate the list is empty and the result
    // is null.
    const std::size_t index = std::size_t(2 * level + 1);
    return index < FObservers.size() ? static_cast<TSubPosViewObserver*>(FObservers[index]) : nullptr;
}

void TFrmPositionParameter::FormActivate() {
    if (FActivated) return;
    // Set before the work starts, so a later OnShow builds no second set of rows, even when making
    // the graph failed.
    FActivated = true;
    try {
        THolderGraphFactory factory;
        FGraph = factory.MakeHolderGraph(FComponentId, FCommandName, FParaName);
    } catch (...) {
        FGraph.reset();
        Rtl::Application()->HandleException(this, std::current_exception());
    }
    // Without a graph the levels stand on an empty root, so every row is empty and OK yields an empty text.
    if (!FGraph) FGraph = std::make_unique<TCompositeHolder>("Positions", -1, -1);
    TConcreteSubject* above = nullptr;
    for (int i = 0; i < Levels; ++i) {
        // Subjects have no owner and are freed by the destructor. Level 1 stands on the graph's
        // root, each further one on the selection of the level above.
        TConcreteSubject* subject = above ? Rtl::New<TObserverAndSubject>(nullptr, above)
                                          : Rtl::New<TConcreteSubject>(nullptr, FGraph.get());
        FSubjects.push_back(subject);
        // The braces are evaluated from left to right and each row adds itself to FObservers,
        // which gives the order SubPosRow relies on. The constructors do not fill the lists, so
        // SetDisplayItems is called for each row afterwards.
        for (TViewObserver* row : {Rtl::New<TViewObserver>(FObservers, subject, cboHolder[i]),
                                   static_cast<TViewObserver*>(Rtl::New<TSubPosViewObserver>(
                                       FObservers, subject, cboSubPos[i], VolumeLeft, VolumeWidth))})
            row->SetDisplayItems(subject);
        above = subject;
    }
    RestorePosText();
}

// A text that does not fit the graph (more groups than levels, an id it lacks, a group of the wrong length) is
// left out whole: the dialog keeps its first entries and says which text it could not show.
void TFrmPositionParameter::RestorePosText() {
    FRestoreWarning.clear();
    std::vector<std::string> numbers;
    std::istringstream in(FPosText);
    for (std::string n; in >> n;) numbers.push_back(n);
    if (numbers.empty()) return;
    struct TGroup {
        std::int32_t Holder = 0, SubPos = 0;
        std::string Volume;
    };
    std::vector<TGroup> groups;
    bool fits = true;
    std::vector<std::int32_t> values;
    for (const auto& n : numbers) {
        std::int32_t v = 0;
        // After the first failure the rest is no longer parsed, but a value is still pushed, so
        // values and numbers keep the same indexes.
        fits = fits && Rtl::TryStrToInt(n, v);
        values.push_back(v);
    }
    std::vector<std::string> indexes;
    if (fits) {
        THolderGraphFactory factory;
        try {
            indexes = factory.MakeNoneSubpositionList(numbers);
        } catch (const std::exception&) {
            fits = false;
        }
    }
    fits = fits && !indexes.empty() && indexes.size() <= std::size_t(Levels);
    // Level 1 is the last group: walk the graph from the root with the groups in reverse.
    const THolder* tree = FGraph.get();
    // The indexes say where each group starts. For "12 7 5 3" with starts 0 and 2, the first pass
    // takes 2 to 4, holder 5 with sub-position 3, from the root; the second takes 0 to 2 and looks
    // for holder 12 below holder 5. The condition lowers g before the body uses it, so the
    // unsigned counter stops at the first group.
    for (std::size_t g = indexes.size(); fits && g-- > 0;) {
        const std::size_t from = std::size_t(Rtl::StrToInt(indexes[g]));
        const std::size_t to = g + 1 < indexes.size() ? std::size_t(Rtl::StrToInt(indexes[g + 1])) : numbers.size();
        const THolder* holder = tree ? tree->GetHolderForId(values[from]) : nullptr;
        const THolder* subPos = holder && to - from >= 2 ? holder->GetSubPosForId(values[from + 1]) : nullptr;
        // A group has three numbers exactly when its sub-position requires a volume, otherwise
        // two.
        fits = subPos && to - from == (subPos->RequiresVolume() ? 3u : 2u);
        if (fits) groups.push_back({values[from], values[from + 1], to - from == 3 ? numbers[from + 2] : ""});
        tree = holder;
    }
    if (!fits) {
        FRestoreWarning = "The position text '" + FPosText +
                          "' does not fit the positions offered; the first entries are shown.";
        namespace QF = BaseRuntime::QblForms;
        QF::FormHost().MessageDialog(FRestoreWarning, QF::TMsgDlgType::Warning, QF::mbOK, -1, -1, nullptr);
        return;
    }
    // Works from the top level down, holder before sub-position: choosing a holder resets the
    // sub-position row beside it and the levels below, which would undo anything set there
    // earlier.
    for (std::size_t level = 0; level < groups.size(); ++level) {
        FObservers[2 * level]->SetHolderId(groups[level].Holder);
        TSubPosViewObserver* sub = SubPosRow(int(level));
        sub->SetHolderId(groups[level].SubPos);
        if (sub->HasVolumeDisplayObject()) sub->SetVolume(groups[level].Volume);
    }
}

void TFrmPositionParameter::btnOKClick() {
    SetModalResult(BaseRuntime::QblForms::mrOk);
    std::string text;
    // Without activation there are no rows to index, so the loop is skipped and the text comes out
    // empty.
    for (int level = 0; level < Levels && FActivated; ++level) {
        // Each group is put in front of the text, so the sub-position is read before its holder.
        // Holder 5 with sub-position 3, then holder 12 with sub-position 7, grows as "3", "5 3",
        // "7 5 3", "12 7 5 3".
        for (TViewObserver* row : {static_cast<TViewObserver*>(SubPosRow(level)), FObservers[std::size_t(2 * level)]}) {
            if (!row->Visible()) {
                FPosText = text;
                return;
            }
            std::string group = std::to_string(row->GetHolderId());
            if (row->RequiresVolume()) {
                if (row->HasVolumeDisplayObject() && !row->IsVolumeValid()) {
                    // Takes back the OK set above so that the dialog stays open; FPosText keeps
                    // its former value.
                    SetModalResult(BaseRuntime::QblForms::mrNone);
                    return;
                }
                // A required volume without a box is written as "0", so the group still has the
                // three numbers that RestorePosText expects.
                group += " " + (row->HasVolumeDisplayObject() ? row->GetVolume() : std::string("0"));
            }
            text = text.empty() ? group : group + " " + text;
        }
    }
    FPosText = text;
}

// ---- the property editor

TPosParaEditor::TShowModal TPosParaEditor::SetShowModal(TShowModal show) {
    TShowModal previous = std::move(ShowModalHook());
    ShowModalHook() = std::move(show);
    return previous;
}

std::string TPosParaEditor::CommandName(std::string_view className) {
    // Cuts one character in front and three at the end without checking which they are: 15
    // characters give substr(1, 11). Names of four characters or fewer give an empty string.
    return className.size() > 4 ? std::string(className.substr(1, className.size() - 4)) : std::string();
}

bool TPosParaEditor::Edit(Rtl::TObject* instance, const Rtl::TPropInfo& prop) {
    Rtl::Assert(instance != nullptr, "Exactly one component must be edited.", "PositionParameterFrm");
    auto* command = dynamic_cast<TCommand*>(instance);
    if (!command) return false;
    auto* posPara = dynamic_cast<TPosPara*>(Rtl::GetObjectProp(instance, &prop));
    if (!posPara) return false;
    TFrmPositionParameter* dialog = Rtl::New<TFrmPositionParameter>(
        nullptr, command->GetComponentId(), CommandName(command->ClassName()), prop.Name);
    bool changed = false;
    try {
        dialog->SetPosText(posPara->PosPara);
        // The hook, when set, replaces ShowModal entirely, so it has to call FormActivate itself
        // if it needs rows.
        const int result = ShowModalHook() ? ShowModalHook()(*dialog) : dialog->ShowModal();
        if (result == BaseRuntime::QblForms::mrOk) {
            posPara->PosPara = dialog->PosText();
            // Reports a change after every OK, even when the new text equals the old one.
            changed = true;
        }
    } catch (...) {
        // The dialog has no owner, so it is freed here as well before the exception goes on to the
        // caller.
        dialog->Free();
        throw;
    }
    dialog->Free();
    return changed;
}

void RegisterPosParaEditor() {
    UiKit::TPropertyGridEditor editor;
    editor.GetText = [](Rtl::TObject* instance, const Rtl::TPropInfo& prop) {
        // A property that holds no TPosPara object is shown as empty text.
        auto* p = dynamic_cast<TPosPara*>(Rtl::GetObjectProp(instance, &prop));
        return p ? p->PosPara : std::string();
    };
    editor.Edit = &TPosParaEditor::Edit;
    UiKit::RegisterPropertyGridEditor("TPosPara", std::move(editor));
}

} // namespace CommandWorkbench
