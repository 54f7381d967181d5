#pragma once
// The viewer of one trace file: a page of the newest (or, scrolled, older) messages as a grid, following the
// writers live through the bus messages, holding a private copy on demand, with a display filter, search, copy,
// export, a choice of columns and clearing or resizing the file's ring for every viewer of it.

#include "service/framework/trace/TraceBuff.h"
#include "service/framework/trace/TraceFilter.h"
#include "service/framework/trace/WindowMessages.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace TraceScreens {

enum TTracerCols {
    tcDateTime, tcText, tcUserName, tcApplicationName, tcComputerName, tcTraceID, tcMsgClass, tcMsgType, tcTraceLevel
};
inline constexpr int TracerColCount = 9;
using TTracerColSet = unsigned; // bit per column
inline constexpr TTracerColSet AllTracerCols = (1u << TracerColCount) - 1;
inline constexpr TTracerColSet ColBit(TTracerCols c) { return 1u << c; }
inline constexpr int DEFAULT_COL_WIDTHS[TracerColCount] = {110, 300, 100, 60, 90, 70, 55, 45, 35};
inline constexpr const char* TracerColHeaders[TracerColCount] = {"Date/Time", "Text",  "User ID", "Appl.ID", "Computer",
                                                                  "Trace ID",  "Class", "Type",    "Level"};
inline constexpr const char* InvalidTraceText = "Invalid trace format or version!";

std::string MsgClassText(int msgClass);
std::string MsgTypeText(int msgType);
// TAB and CR become spaces, character 21 goes; line feeds stay (they wrap the row).
std::string CleanTraceText(const std::string& text);
// The buffer length dialog's rule: an integer of at least 100, else nothing.
bool ParseTraceBuffLen(const std::string& text, int& length);

// "Change trace buffer length": the file, its current ring length and the new one (OK only for an integer of at
// least 100; the result is the current length when the text is no integer).
class TDlgTraceBuffLen {
public:
    TDlgTraceBuffLen(QWidget* parent, const std::string& fileName, int currentLength);
    ~TDlgTraceBuffLen();
    QDialog* Dialog() const { return FDialog; }
    void SetNewLengthText(const std::string& text);
    bool OkEnabled() const;
    std::string WarningText() const;
    int Result() const;
    bool Execute(); // modal; true on OK

private:
    QDialog* FDialog;
    QLineEdit* FNew;
    QPushButton* FOk;
    QLabel* FWarning;
    int FCurrent;
};

class TTraceViewer : public TraceKit::TBusWindow {
public:
    explicit TTraceViewer(QWidget* parent = nullptr);
    ~TTraceViewer() override;
    QWidget* Widget() const;

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& name) { FFileName = name; }
    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool AutoColSize = true;
    TTracerColSet DisplayedCols() const { return FDisplayedCols; }
    void SetDisplayedCols(TTracerColSet cols);
    char ExportSeparator = '\t';

    int GetDefaultRowHeight() const;
    void SetDefaulRowHeight(int pixels);
    int GetColWidths(TTracerCols col) const;
    void SetColWiths(TTracerCols col, int pixels);
    bool GetHoldOnTrace() const;
    void SetHoldOnTrace(bool hold);
    // The online mark: new entries move the view to the newest (a search clears it).
    bool JumpToNewMsg() const { return FOnline; }
    void SetJumpToNewMsg(bool value);
    bool GetStatusPanel() const;
    void SetStatusPanel(bool value);
    // The display filter's settings in an INI file (empty: the program's; empty section: "CORVEXTrace").
    static void GetTraceFilterProperties(const std::string& iniFile, const std::string& section,
                                         TraceKit::TTraceFilterProperties& p);
    static void SetTraceFilterProperties(const std::string& iniFile, const std::string& section,
                                         const TraceKit::TTraceFilterProperties& p);
    void GetSelectedRows(std::vector<std::string>& rows) const;
    void Update();

    // Commands (the popup menu's and the shortcuts').
    void NewPosition(int position);
    void UpdateCount(bool toEnd);
    void SelectAll();
    void Copy();
    void ClickGrid(); // any click in the grid
    bool Find(const std::string& text, bool matchCase, bool firstSearch);
    void ApplyDisplayFilter(const TraceKit::TTraceFilterProperties& p);
    void ClearTrace(int newLength);
    // "Export All ...", "Export filtered ...", "Export selected ..." to the chosen target (0, 1, 2).
    bool ExportTo(int kind, const std::string& target);

    // State, as shown.
    bool FileOpen() const;
    bool Clearing() const { return FClearing; }
    int Position() const;
    int Maximum() const;
    int PageStep() const;
    std::string FileLabel() const;
    std::string CountLabel() const;
    std::string FilterLabel() const;
    bool FilterLabelRed() const;
    bool OnlineChecked() const;
    std::string Cell(TTracerCols col, int row) const;
    int RowHeight(int row) const;
    int RowCount() const;
    const std::string& HeldCopy() const { return FHeldCopy; }

    // How errors are shown ("Invalid trace format or version!", the export's); a message box by default.
    std::function<void(const std::string&)> OnError;
    static int ReopenDelayMs; // 2000

    void HandleMessage(const Core::TMessage& message) override;

private:
    struct TUi;
    void OpenFile();
    void CloseFile();
    void Refill();
    void WriteRow(int row, const TraceKit::TDisplayTraceItem* item, int height);
    int ComputeRowHeight(const std::string& text) const;
    void Layout();
    void Reopen();
    void Error(const std::string& text);
    std::string ViewedFile() const;
    void RemoveHeldCopy();

    std::unique_ptr<TUi> FUi;
    TraceKit::TTraceBuff FBuff;
    TraceKit::TFilterObj FFilter;
    TraceKit::TTraceFile FFile;
    TraceKit::TTraceHeader FHeader;
    std::uint16_t FFileID = 0;
    std::string FFileName, FHeldCopy;
    TTracerColSet FDisplayedCols = AllTracerCols;
    bool FActive = false, FActiveSet = false;
    bool FPending = false, FClearing = false, FWriting = false, FSelectAll = false, FDestroying = false;
    bool FOnline = true; // the online mark: new entries move the view to the top
};

} // namespace TraceScreens
