/*
 * Keeps what a design-time package registers and uses it to choose property editors and palette
 * pictures. Register appends everything to a TDesignerRegistry; FindEditor then picks a
 * registration, whose Create builds an editor around a host, and the editor reaches the property
 * through that host. The modal-result editor converts between numbers and names, while the
 * tab-stop editor opens a dialog that works on a preview and hands its stops over on OK.
 * PaletteImage consults the registry's Images, so with that list empty it gives the default
 * picture.
 */
#include "service/packs/cxdesign/CXControlsDesign.h"

#include "service/packs/cxdesign/CXTabStopsPE.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QPainter>

#include <algorithm>
#include <cctype>

namespace CXControlsDesign {

void TDesignerRegistry::RegisterComponents(const std::string& page, const std::vector<std::string>& classes) {
    Palette.push_back({page, classes});
}

void TDesignerRegistry::RegisterPropertyEditor(const std::string& type, const std::string& componentClass,
                                               const std::string& propertyName, TEditorFactory create) {
    Editors.push_back({type, componentClass, propertyName, std::move(create)});
}

void TDesignerRegistry::RegisterActions(const std::string& category, const std::vector<std::string>& classes) {
    Actions.emplace_back(category, classes);
}

void TDesignerRegistry::RegisterClass(const std::string& name) { Streamable.push_back(name); }

// Searches from the newest registration to the oldest, so a package loaded later can override an
// earlier editor. Type, class and name must all fit, ignoring case. The result points into
// Editors, so a later RegisterPropertyEditor may reallocate the vector and leave it dangling; use
// it before registering more.
const TEditorRegistration* TDesignerRegistry::FindEditor(const std::string& type,
                                                         const std::vector<std::string>& classChain,
                                                         const std::string& propertyName) const {
    for (auto it = Editors.rbegin(); it != Editors.rend(); ++it) {
        if (!Rtl::SameText(it->PropertyType, type)) continue;
        // The registered class may stand anywhere in the chain, which lets descendants inherit an
        // editor: {"TMyButton", "TCXButton"} matches a registration for TCXButton.
        if (!it->ComponentClass.empty() &&
            std::none_of(classChain.begin(), classChain.end(),
                         [&](const std::string& c) { return Rtl::SameText(c, it->ComponentClass); }))
            continue;
        if (!it->PropertyName.empty() && !Rtl::SameText(it->PropertyName, propertyName)) continue;
        return &*it;
    }
    return nullptr;
}

// The index of a name is its ordinal value, so the order must stay as it is. The length is
// repeated as 17 in GetValue and 18 in SetValue; change them together.
const char* const ModalResultNames[18] = {"mrNone",   "mrOk",       "mrCancel",     "mrAbort",  "mrRetry",
                                          "mrIgnore", "mrYes",      "mrNo",         "mrAll",    "mrNoToAll",
                                          "mrYesToAll", "mrDiagnostic", "mrShutDown", "mrReport", "mrPrint",
                                          "mrClose",  "mrStart",    "mrStop"};

// A value outside the table is shown as a decimal number, for example 42 as "42" and -1 as "-1",
// which SetValue can read back.
std::string TCXButtonModalResultProperty::GetValue() {
    const std::int64_t v = Host.GetOrdValue();
    return v >= 0 && v <= 17 ? ModalResultNames[v] : std::to_string(v);
}

void TCXButtonModalResultProperty::GetValues(const std::function<void(const std::string&)>& add) {
    for (const char* name : ModalResultNames) add(name);
}

void TCXButtonModalResultProperty::SetValue(const std::string& text) {
    if (text.empty()) return Host.SetOrdValue(0);
    for (int i = 0; i < 18; ++i)
        if (Rtl::SameText(text, ModalResultNames[i])) return Host.SetOrdValue(i);
    // The integer editor's reading.
    std::int64_t v = 0;
    // Spaces are trimmed for the number only; the names above were compared with the text as
    // typed. On failure the exception leaves the property unchanged, because SetOrdValue has not
    // been called yet.
    if (!Rtl::TryStrToInt64(Rtl::Trim(text), v)) throw Rtl::EConvertError("'" + text + "' is not a valid integer value");
    Host.SetOrdValue(v);
}

std::string TCXTabStopsProperty::GetValue() { return "(" + Host.PropertyTypeName() + ")"; }

// The dialog gets no owner, so it is deleted here on both the normal and the exception path. If
// the component is not a TCXTabListBox, the dialog still opens, but with nothing to load and
// nothing to store.
void TCXTabStopsProperty::Edit() {
    auto* list = dynamic_cast<CXControls::TCXTabListBox*>(Host.Component());
    auto* dlg = Rtl::New<TCXTabStopsEditDlg>(nullptr);
    try {
        const std::string owner = list && list->Owner() ? list->Owner()->Name() : std::string();
        dlg->SetCaption(owner + "." + (list ? list->Name() : std::string()) + "." + Host.PropertyName() + " - " +
                        dlg->Caption());
        std::vector<std::string> lines;
        if (list) {
            dlg->tabLbxPreview->SetItems(list->Items());
            dlg->tabLbxPreview->SetFont(list->Font());
            dlg->tabLbxPreview->SetTabStops(list->TabStops());
            // The text lines follow the order of the preview's stops, because the dialog uses one
            // index for both lists. They must be in place before ShowModal, when the dialog
            // selects its first line.
            for (int i = 0; i < list->TabStops()->Count(); ++i) lines.push_back(std::to_string((*list->TabStops())[i]));
        }
        dlg->lbxTabs->SetItems(lines);
        // 1 is the modal result of the dialog's OK button; any other result drops the edits.
        if (dlg->ShowModal() == 1 && list) list->SetTabStops(dlg->tabLbxPreview->TabStops());
    } catch (...) {
        delete dlg;
        throw;
    }
    delete dlg;
}

namespace {

// The cast to unsigned char is required: std::toupper is undefined for negative values, which a
// plain char may hold.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The classes the package has a picture for, and the letters drawn on it.
const char* const ImageClasses[] = {"TCXBitBtn",       "TCXBitmapTreeView", "TCXButtonGrid",     "TCXDBGrid",
                                    "TCXEdit",         "TCXIconListBox",    "TCXKeybScanner",    "TCxLED",
                                    "TCXListView",     "TCXOpenDialog",     "TCXPanel",          "TCXPopUpMenu",
                                    "TCXPopupWindow",  "TCXReagentCassetteInfo", "TCXReagentRackInfo",
                                    "TCXSaveDialog",   "TCXQM24RackInfo",   "TCXQMTubeInfo",     "TCXTabListBox",
                                    "TDirMon",         "TEditGrid",         "TLotDateEdit",      "TMMFile",
                                    "TMMFileViewer"};

} // namespace

QImage DefaultPaletteImage() {
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    p.setPen(QColor(128, 128, 128));
    // A one-pixel outline covers one pixel more than the given width and height, so 23 puts the
    // border on the outermost pixels of the 24-pixel tile.
    p.drawRect(0, 0, 23, 23);
    return img;
}

QImage PaletteImage(const TDesignerRegistry& registry, const std::string& className) {
    const std::string name = Upper(className);
    // Images holds names in capitals, so the name is raised to capitals before this exact
    // comparison.
    if (std::find(registry.Images.begin(), registry.Images.end(), name) == registry.Images.end())
        return DefaultPaletteImage();
    // The package's picture: a white tile with the class's capitals after its "T" prefix.
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QColor(0, 0, 128));
    p.drawRect(0, 0, 23, 23);
    std::string letters;
    // The prefix test ignores case, so "TCxLED" also skips three characters and gives "LED". Other
    // names skip only the first: "TMMFile" gives "MMF". Digits count too, and three characters are
    // the limit: "TCXQM24RackInfo" gives "QM2".
    const std::size_t from = Upper(className.substr(0, 3)) == "TCX" ? 3 : 1;
    for (std::size_t i = from; i < className.size() && letters.size() < 3; ++i)
        if (std::isupper(static_cast<unsigned char>(className[i])) || std::isdigit(static_cast<unsigned char>(className[i])))
            letters += className[i];
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    p.drawText(QRect(1, 1, 22, 22), Qt::AlignCenter, QString::fromStdString(letters));
    return img;
}

// Everything is appended, so calling this twice on one registry doubles its entries. The three
// component calls stay separate entries in Palette although they name the same page.
void Register(TDesignerRegistry& r) {
    for (const char* c : ImageClasses) r.Images.push_back(Upper(c));
    r.RegisterPropertyEditor("TModalResult", "TCXButton", "ModalResult", [](IPropertyEditorHost& h) {
        return std::make_unique<TCXButtonModalResultProperty>(h);
    });
    // With class and name left empty, this editor serves a TCXTabStopList property of whatever
    // class and name.
    r.RegisterPropertyEditor("TCXTabStopList", "", "", [](IPropertyEditorHost& h) {
        return std::make_unique<TCXTabStopsProperty>(h);
    });
    r.RegisterComponents("Veltra",
                         {"TCXBitBtn",          "TCXBitmapTreeView",  "TCXButton",          "TCXButtonGrid",
                          "TCXEdit",            "TCXHeaderControl",   "TCXIconListBox",     "TCXImageList",
                          "TCxLED",             "TCXListView",        "TCXOpenDialog",      "TCXPanel",
                          "TCXPopUpMenu",       "TCXPopupWindow",     "TCXQMTubeInfo",      "TCXQM24RackInfo",
                          "TCXReagentCassetteInfo", "TCXReagentRackInfo", "TCXProgressStatusBar", "TCXSaveDialog",
                          "TCXSplitter",        "TCXTabListBox",      "TCXToolBar",         "TEditGrid",
                          "TMMFile",            "TMMFileViewer",      "TLotDateEdit",       "TDirMon"});
    r.RegisterComponents("Veltra", {"TCXDBGrid"});
    r.RegisterComponents("Veltra", {"TCXKeybScanner"});
    r.RegisterActions("", {"TCXAction"});
    r.RegisterClass("TCXTabsheet");
}

} // namespace CXControlsDesign
