#pragma once
// "Trace Viewer setup": where the trace listener writes and listens and where traces are sent, kept in the
// program's INI file, and the INI form of the trace settings and filters.

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"
#include "service/framework/trace/TraceFilter.h"
#include "service/framework/views/CUIBaseFrm.h"

namespace TraceScreens {

struct TTraceProperties {
    std::string SendToHostName;
    std::string FileName;
    std::string Unused;
    int RecvFromHostPort = 5010;
    int SendToHostPort = 0;
    int CryptLevel = 0;
    int MaxRecords = 10000;
    int UnusedInt = 0;
};

class TDlgTraceSetup : public AppFrameBaseViews::TFrmCUIBase {
    TN_CLASS(TDlgTraceSetup, AppFrameBaseViews::TFrmCUIBase)
public:
    explicit TDlgTraceSetup(Rtl::TComponent* owner = nullptr);

    // An empty file name is the program's INI file, an empty section "CORVEXTrace".
    static void GetTraceProperties(const std::string& iniFile, const std::string& section, TTraceProperties& p);
    static void SetTraceProperties(const std::string& iniFile, const std::string& section, const TTraceProperties& p);
    static void GetTraceFilterProperties(const std::string& iniFile, const std::string& section,
                                         TraceKit::TTraceFilterProperties& p);
    static void SetTraceFilterProperties(const std::string& iniFile, const std::string& section,
                                         const TraceKit::TTraceFilterProperties& p);
    static std::string ProgramIniFile();
    // "OK" only while both ports are integers and the file name is not empty.
    void Validate();
    // Fills the edits from section "TraceSetup" of the program's INI file; "OK" writes them back.
    void LoadSettings();
    void SaveSettings();

    UiKit::TGroupBox *gbListener, *gbSend;
    UiKit::TEdit *edFileName, *edListenPort, *edServer, *edSendPort;
    UiKit::TButton *btnBrowse, *btnOK, *btnCancel;
    UiKit::TOpenDialog* dlgOpen;

protected:
    void DoShow() override;
};

} // namespace TraceScreens
