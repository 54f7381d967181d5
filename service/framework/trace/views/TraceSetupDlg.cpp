/*
 * Edits the trace listener and send settings in a dialog and moves trace settings and filters
 * between structs and an INI file. The static methods do the INI work for any file and section,
 * with defaults for missing keys. The dialog uses them on its own section: DoShow loads the edits,
 * each edit's change handler runs Validate, and OK saves before it ends the modal run.
 * SaveSettings converts the port texts without a check of its own, so it relies on Validate having
 * enabled OK.
 */
#include "service/framework/trace/views/TraceSetupDlg.h"

#include "platform/settings/SettingsStore.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/settings/CustomINIFiles.h"
#include "service/framework/settings/IniFiles.h"
#include "service/framework/trace/views/TraceFilterFra.h"

#include <charconv>

namespace TraceScreens {

namespace {

// The dialog's own section, distinct from the "CORVEXTrace" section that callers get by passing an
// empty name.
constexpr const char* SetupSection = "TraceSetup";

std::string Section(const std::string& section) { return section.empty() ? "CORVEXTrace" : section; }
SettingsStore::TIniFile Ini(const std::string& file) {
    return SettingsStore::TIniFile(file.empty() ? TDlgTraceSetup::ProgramIniFile() : file);
}

// The whole text must be one int: "5010" and "-1" pass, while "", "50x", " 80", "+80" and a number
// too large for int fail. What passes here can go through std::stoi in SaveSettings without an
// exception.
bool IsInteger(const std::string& s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// The label spans x 10 to 130 and the edit starts at 130, so a caption has 120 pixels. The label
// sits 2 pixels lower than the edit.
UiKit::TEdit* Edit(Rtl::TComponent* owner, UiKit::TWinControl* parent, int top, const std::string& caption,
                   const std::string& text, int width = 200) {
    auto* label = new UiKit::TLabel(owner);
    label->SetParent(parent);
    label->SetBounds(10, top + 2, 120, 20);
    label->SetCaption(caption);
    auto* edit = new UiKit::TEdit(owner);
    edit->SetParent(parent);
    edit->SetBounds(130, top, width, 22);
    edit->SetText(text);
    return edit;
}

} // namespace

std::string TDlgTraceSetup::ProgramIniFile() {
    return SettingsStore::TCXIniFile::ResolveFileName(Settings::ProgramName() + ".ini");
}

// Missing keys take the defaults given in the calls; Unused and UnusedInt keep what the caller had
// in p.
void TDlgTraceSetup::GetTraceProperties(const std::string& iniFile, const std::string& section, TTraceProperties& p) {
    const auto ini = Ini(iniFile);
    const std::string s = Section(section);
    p.RecvFromHostPort = ini.ReadInteger(s, "RecvFromHostPort", 5010);
    // a name without a folder lies beside the program's INI file (the program's folder is not writable)
    p.FileName = SettingsStore::TCXIniFile::ResolveFileName(ini.ReadString(s, "FileName", "CXTrace.log"));
    p.SendToHostPort = ini.ReadInteger(s, "SendToHostPort", 0);
    p.SendToHostName = ini.ReadString(s, "SendToHostName", "ServerNotDefined");
    // Without a real host name the port counts as 0 whatever the file says: a stored
    // SendToHostPort of 5011 with no SendToHostName comes back as 0.
    if (p.SendToHostName == "ServerNotDefined") p.SendToHostPort = 0;
    p.CryptLevel = ini.ReadInteger(s, "CryptLevel", 0);
    p.MaxRecords = ini.ReadInteger(s, "MaxRecords", 10000);
}

// FileName is written as given. GetTraceProperties resolves it on reading, so a load followed by a
// save stores the resolved name.
void TDlgTraceSetup::SetTraceProperties(const std::string& iniFile, const std::string& section,
                                        const TTraceProperties& p) {
    auto ini = Ini(iniFile);
    const std::string s = Section(section);
    ini.WriteInteger(s, "RecvFromHostPort", p.RecvFromHostPort);
    ini.WriteString(s, "FileName", p.FileName);
    ini.WriteInteger(s, "SendToHostPort", p.SendToHostPort);
    ini.WriteString(s, "SendToHostName", p.SendToHostName);
    // Written as 0 whatever p holds, so a level read from the file does not outlast a save.
    ini.WriteInteger(s, "CryptLevel", 0);
    ini.WriteInteger(s, "MaxRecords", p.MaxRecords);
}

// Leaves the from and to dates and the number of previous days in p untouched. The viewer's method
// of the same name reads those too, and keeps the active flag under another key, "FilterActive",
// with default 1 instead of 0.
void TDlgTraceSetup::GetTraceFilterProperties(const std::string& iniFile, const std::string& section,
                                              TraceKit::TTraceFilterProperties& p) {
    const auto ini = Ini(iniFile);
    const std::string s = Section(section);
    p.TraceLevel = ini.ReadString(s, "TraceLevel", "0..255");
    p.TraceID = ini.ReadString(s, "TraceIDFilter", "");
    p.TraceUserID = ini.ReadString(s, "TraceUserID", "");
    p.TraceComputerID = ini.ReadString(s, "TraceComputerID", "");
    p.TraceType = ini.ReadString(s, "TraceType", "");
    p.TraceClass = ini.ReadString(s, "TraceClass", "");
    p.TraceDateFilterIndex = ini.ReadInteger(s, "TraceDateFilterIndex", 0);
    p.FilterActive = ini.ReadInteger(s, "TraceFilterActive", 0) != 0;
}

// Must use the same keys as GetTraceFilterProperties above; note that TraceID is stored as
// "TraceIDFilter" and the flag as 0 or 1.
void TDlgTraceSetup::SetTraceFilterProperties(const std::string& iniFile, const std::string& section,
                                              const TraceKit::TTraceFilterProperties& p) {
    auto ini = Ini(iniFile);
    const std::string s = Section(section);
    ini.WriteString(s, "TraceLevel", p.TraceLevel);
    ini.WriteString(s, "TraceIDFilter", p.TraceID);
    ini.WriteString(s, "TraceUserID", p.TraceUserID);
    ini.WriteString(s, "TraceComputerID", p.TraceComputerID);
    ini.WriteString(s, "TraceType", p.TraceType);
    ini.WriteString(s, "TraceClass", p.TraceClass);
    ini.WriteInteger(s, "TraceDateFilterIndex", p.TraceDateFilterIndex);
    ini.WriteInteger(s, "TraceFilterActive", p.FilterActive ? 1 : 0);
}

// The texts set here are placeholders until DoShow loads the real ones. The change handlers are
// attached after the controls exist, because Validate uses btnOK and three of the edits.
TDlgTraceSetup::TDlgTraceSetup(Rtl::TComponent* owner) : AppFrameBaseViews::TFrmCUIBase(owner) {
    SetCaption("Trace Viewer setup");
    SetClientSize(440, 240);
    gbListener = new UiKit::TGroupBox(this);
    gbListener->SetParent(pnlBack);
    gbListener->SetBounds(8, 4, 424, 84);
    gbListener->SetCaption("Listener properties");
    edFileName = Edit(this, gbListener, 22, "Trace file name:", "C:\\temp\\Globaltrace.trc", 230);
    btnBrowse = new UiKit::TButton(this);
    btnBrowse->SetParent(gbListener);
    btnBrowse->SetBounds(366, 22, 28, 22);
    btnBrowse->SetCaption("...");
    edListenPort = Edit(this, gbListener, 50, "Listen on port:", "0", 80);
    gbSend = new UiKit::TGroupBox(this);
    gbSend->SetParent(pnlBack);
    gbSend->SetBounds(8, 94, 424, 84);
    gbSend->SetCaption("Send to Global Trace properties");
    edServer = Edit(this, gbSend, 22, "Send to Server: ", "", 180);
    auto* note = new UiKit::TLabel(this);
    note->SetParent(gbSend);
    note->SetBounds(316, 24, 100, 20);
    note->SetCaption("(empty =  Off)");
    edSendPort = Edit(this, gbSend, 50, "Send to Port", "0", 80);
    btnOK = new UiKit::TButton(this);
    btnOK->SetParent(pnlBack);
    btnOK->SetBounds(272, 184, 75, 25);
    btnOK->SetCaption("OK");
    btnCancel = new UiKit::TButton(this);
    btnCancel->SetParent(pnlBack);
    btnCancel->SetBounds(356, 184, 75, 25);
    btnCancel->SetCaption("Cancel");
    dlgOpen = new UiKit::TOpenDialog(this);
    dlgOpen->Filter = "Trace Files (*.LOG)|*.LOG|Log Files (*.TRC)|*.TRC|All Files (*.*)|*.*";
    // Starts from the name in the edit; when the dialog is cancelled the edit keeps its text.
    btnBrowse->OnClick = [this](Rtl::TObject*) {
        dlgOpen->FileName = edFileName->Text();
        if (dlgOpen->Execute()) edFileName->SetText(dlgOpen->FileName);
    };
    // Saves first, so the settings are already in the INI file when the caller of the modal run
    // sees mrOk.
    btnOK->OnClick = [this](Rtl::TObject*) {
        SaveSettings();
        SetModalResult(ServiceDefinitions::mrOk);
    };
    btnCancel->OnClick = [this](Rtl::TObject*) { SetModalResult(ServiceDefinitions::mrCancel); };
    for (UiKit::TEdit* e : {edFileName, edListenPort, edServer, edSendPort})
        e->OnChange = [this](Rtl::TObject*) { Validate(); };
    Validate();
}

void TDlgTraceSetup::Validate() {
    // The server may stay empty, as the "(empty =  Off)" note offers, so it is not checked here.
    btnOK->SetEnabled(IsInteger(edListenPort->Text()) && IsInteger(edSendPort->Text()) && !edFileName->Text().empty());
}

// With no host stored, the server edit shows "ServerNotDefined" and the port 0. Saving that text
// back keeps the port reading as 0.
void TDlgTraceSetup::LoadSettings() {
    TTraceProperties p;
    GetTraceProperties("", SetupSection, p);
    edFileName->SetText(p.FileName);
    edListenPort->SetText(std::to_string(p.RecvFromHostPort));
    edServer->SetText(p.SendToHostName);
    edSendPort->SetText(std::to_string(p.SendToHostPort));
}

// Reads the stored settings first so that values without an edit survive: a MaxRecords of 20000 in
// the file is written back as 20000, not as the default 10000.
void TDlgTraceSetup::SaveSettings() {
    TTraceProperties p;
    GetTraceProperties("", SetupSection, p);
    p.FileName = edFileName->Text();
    p.RecvFromHostPort = std::stoi(edListenPort->Text());
    p.SendToHostName = edServer->Text();
    p.SendToHostPort = std::stoi(edSendPort->Text());
    SetTraceProperties("", SetupSection, p);
}

// Loads on each show, so edits left over from a cancelled run are dropped before the base shows
// the form.
void TDlgTraceSetup::DoShow() {
    LoadSettings();
    AppFrameBaseViews::TFrmCUIBase::DoShow();
}

} // namespace TraceScreens
