#pragma once
// The report pack: reports and their child reports, bands, printable components, data pipelines with fields,
// the calls that band events make, and the pages a report generates. Positions and sizes of components and
// bands are report units (millimetres); the layout routines of templates work in screen pixels (96 per inch).
// No Qt header here: pictures are held through a forward-declared image.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;

namespace ReportKit {

// Errors of the pack: templates that cannot be read, unknown functions, devices that cannot print.
TN_DECLARE_EXCEPTION(EReportKitError, Rtl::Exception);

constexpr double ScreenDpi = 96.0;
inline double MMToScreen(double mm) { return mm * ScreenDpi / 25.4; }
inline double ScreenToMM(double px) { return px * 25.4 / ScreenDpi; }

struct TRbFont {
    std::string Name = "DejaVu Sans";
    double Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    std::uint32_t Color = 0; // 0x00BBGGRR
};

enum TTextAlignment { taLeftJustified, taRightJustified, taCentered };

// Width of a text in a font on the screen, in screen pixels (needs a Qt GUI application).
double TextWidthPx(const std::string& text, const TRbFont& font);
// Average character width of a font on the screen, in screen pixels.
double AverageCharWidthPx(const TRbFont& font);
// Height of one line of a font on the screen, in screen pixels.
double LineHeightPx(const TRbFont& font);

// A picture; copies share the image.
class TPicture {
public:
    bool Empty() const;
    void Clear() { FImage.reset(); }
    bool LoadFromFile(const std::string& path);
    // A new white image of that size in pixels.
    void SetSize(int width, int height);
    int Width() const;
    int Height() const;
    QImage* Image() const { return FImage.get(); }
    std::shared_ptr<QImage> Shared() const { return FImage; }
    void Assign(std::shared_ptr<QImage> image) { FImage = std::move(image); }

private:
    std::shared_ptr<QImage> FImage;
};

// ---- Pages

enum class TDrawKind { Text, Image, Shape };
enum TShapeType { stRectangle, stRoundRect, stEllipse, stHorizontalLine, stVerticalLine };

// Values of system variables (the first prints "Page n of m").
enum TSystemVarType { svPageSet, svPageNo, svPageCount, svDate, svTime, svDateTime, svPrintDateTime };

struct TDrawCommand {
    TDrawKind Kind = TDrawKind::Text;
    double Left = 0, Top = 0, Width = 0, Height = 0; // millimetres on the page
    std::string Text;
    TRbFont Font;
    TTextAlignment Alignment = taLeftJustified;
    bool WordWrap = false;
    std::shared_ptr<QImage> Picture;
    bool Stretch = true;
    TShapeType Shape = stRectangle;
    double PenWidth = 1; // screen pixels
    std::uint32_t PenColor = 0;
    std::uint32_t BrushColor = 0xFFFFFF;
    bool BrushClear = true;
    int SystemVariable = -1; // a text filled in when the page count is known
    std::string ComponentName;
};

struct TPage {
    int PageNo = 0;
    double Width = 210, Height = 297;
    std::vector<TDrawCommand> Commands;
};

// ---- Data pipelines

// Field data types; dtVariant (ordinal 10) is text-valued and takes any value.
enum TFieldDataType {
    dtString, dtBoolean, dtInteger, dtSingle, dtDouble, dtExtended, dtCurrency, dtDate, dtTime, dtDateTime,
    dtVariant, dtBLOB, dtGraphic
};

class TDataPipeline;

class TField : public Rtl::TComponent {
    TN_CLASS(TField, Rtl::TComponent)
public:
    explicit TField(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}
    ~TField() override;
    std::string FieldName;
    std::string FieldAlias;
    int FieldLength = 0;
    int DisplayWidth = 0;
    TFieldDataType DataType = dtString;
    int Position = 0;
    TDataPipeline* DataPipeline() const { return FPipeline; }
    void SetDataPipeline(TDataPipeline* pipeline);

private:
    TDataPipeline* FPipeline = nullptr;
};

// Records of named fields that reports traverse.
class TDataPipeline : public Rtl::TComponent {
    TN_CLASS(TDataPipeline, Rtl::TComponent)
public:
    explicit TDataPipeline(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}
    ~TDataPipeline() override;
    std::string UserName;
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField* Fields(int index) const { return FFields.at(static_cast<std::size_t>(index)); }
    TField* FindField(const std::string& name) const; // by field name, case-insensitive
    virtual void Open() { FActive = true; }
    virtual void Close() { FActive = false; }
    bool Active() const { return FActive; }
    virtual int RecordCount() { return 0; }
    int CurrentRecord() const { return FRecord; }
    bool Eof() { return FRecord >= RecordCount(); }
    bool Bof() const { return FRecord <= 0; }
    virtual void First();
    virtual void Next();
    virtual void Last();
    virtual int GetBookmark() { return FRecord; }
    virtual void GotoBookmark(int bookmark);
    virtual Rtl::Variant GetFieldValue(const std::string& fieldName) { return {}; }
    std::function<void(TDataPipeline*)> OnRecordPositionChange;

protected:
    friend class TField;
    void SetRecord(int record);
    virtual void RecordPositionChanged();
    std::vector<TField*> FFields;
    int FRecord = 0;
    bool FActive = false;
};

// A pipeline whose records and values come from handlers at the moment they are needed.
class TJITPipeline : public TDataPipeline {
    TN_CLASS(TJITPipeline, TDataPipeline)
public:
    explicit TJITPipeline(Rtl::TComponent* owner = nullptr) : TDataPipeline(owner) {}
    int RecordCount() override { return FRecordCount; }
    void SetRecordCount(int value) { FRecordCount = value; }
    void First() override;
    void Next() override;
    void Last() override;
    void GotoBookmark(int bookmark) override;
    Rtl::Variant GetFieldValue(const std::string& fieldName) override;
    std::function<Rtl::Variant(const std::string& fieldName)> OnGetFieldValue;
    std::function<void(int bookmark)> OnGotoBookmark;
    std::function<void()> OnGotoFirstRecord;
    std::function<void()> OnGotoLastRecord;
    std::function<void(int increment)> OnTraverseBy;

private:
    int FRecordCount = 0;
};

// ---- Event calls: the calls a band makes before it prints, to registered functions

enum TEventArgKind { eaLiteral, eaBand, eaComponent, eaProperty };
struct TEventArg {
    TEventArgKind Kind = eaLiteral;
    Rtl::Variant Value; // literal
    std::string Name;   // component name, "component.property", or a band's kind ("Detail"; empty: the event's band)
};
struct TEventCall {
    std::string Function;
    std::vector<TEventArg> Args;
};

// ---- Components

class TRbBand;
class TRbCustomReport;
class TRbReport;

class TRbComponent : public Rtl::TComponent {
    TN_CLASS(TRbComponent, Rtl::TComponent)
public:
    explicit TRbComponent(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}
    ~TRbComponent() override;
    double Left = 0, Top = 0, Width = 25, Height = 5; // millimetres within the band
    bool Visible = true;
    std::string UserName;
    TRbFont Font;
    std::string DataField;
    TRbBand* Band() const { return FBand; }
    void SetBand(TRbBand* band);
    TRbCustomReport* Report() const;
    virtual bool IsDataAware() const { return false; }
    TDataPipeline* DataPipeline() const { return FPipeline; }
    virtual void SetDataPipeline(TDataPipeline* pipeline);
    // The entry name templates use for the class.
    virtual std::string EntryName() const = 0;

    // Screen-pixel geometry.
    int spLeft() const;
    int spTop() const;
    int spWidth() const;
    int spHeight() const;
    void SetSpLeft(int px);
    void SetSpTop(int px);
    void SetSpWidth(int px);
    void SetSpHeight(int px);

    // Properties by name, as templates and the report language read and write them (texts with "." decimals).
    virtual bool SetProperty(const std::string& name, const std::string& value);
    virtual bool GetProperty(const std::string& name, std::string& value) const;
    virtual std::vector<std::string> PropertyNames() const;
    // Stored only when it differs from the default.
    virtual bool IsPropertyStored(const std::string& name) const { return true; }

    // Whether the report it belongs to is generating pages right now.
    bool Printing() const;
    // Adds the component's draw commands at (x, y) (millimetres on the page); returns the height it used.
    virtual double Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight);
    // Design-time notifications (no designer here: kept so that property changes follow the pack's steps).
    virtual void PropertyChange() {}
    virtual void Reset() {}
    virtual void InvalidateDesignControl() {}
    std::string DefaultPropHint() { return GetDefaultPropHint(); }

protected:
    virtual std::string GetDefaultPropHint() { return {}; }
    TRbBand* FBand = nullptr;
    TDataPipeline* FPipeline = nullptr;
    void Notification(TDataPipeline* pipeline);
    friend class TDataPipeline;
};

// Components that print a text.
class TRbCustomText : public TRbComponent {
    TN_CLASS(TRbCustomText, TRbComponent)
public:
    using TRbComponent::TRbComponent;
    TTextAlignment Alignment = taLeftJustified;
    bool WordWrap = false;
    bool AutoSize = false;
    bool Transparent = true;
    // The printed text.
    std::string Text() {
        std::string t = RawText();
        GetTheText(t);
        return t;
    }
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;
    double Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) override;

protected:
    virtual std::string RawText() { return {}; }
    virtual void GetTheText(std::string& text) {}
};

class TRbLabel : public TRbCustomText {
    TN_CLASS(TRbLabel, TRbCustomText)
public:
    using TRbCustomText::TRbCustomText;
    std::string Caption;
    std::string EntryName() const override { return "Label"; }
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;

protected:
    std::string RawText() override { return Caption; }
};

// The text of a pipeline field.
class TRbDBText : public TRbCustomText {
    TN_CLASS(TRbDBText, TRbCustomText)
public:
    using TRbCustomText::TRbCustomText;
    bool BlankWhenZero = false;
    bool IsDataAware() const override { return true; }
    std::string EntryName() const override { return "DBText"; }
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;

protected:
    std::string RawText() override;
};

// Lines of text that may stretch downwards.
class TRbMemo : public TRbCustomText {
    TN_CLASS(TRbMemo, TRbCustomText)
public:
    explicit TRbMemo(Rtl::TComponent* owner = nullptr) : TRbCustomText(owner) { WordWrap = true; }
    std::string Lines;
    bool Stretch = false;
    std::string EntryName() const override { return "Memo"; }
    // Lines the text takes at the memo's width.
    int LineCount();
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;
    double Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) override;

protected:
    std::string RawText() override { return Lines; }
};

class TRbImage : public TRbComponent {
    TN_CLASS(TRbImage, TRbComponent)
public:
    using TRbComponent::TRbComponent;
    TPicture Picture;
    bool Stretch = true;
    std::string EntryName() const override { return "Image"; }
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;
    double Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) override;

private:
    std::string FPictureData; // base64 PNG as stored in the template
};

class TRbShape : public TRbComponent {
    TN_CLASS(TRbShape, TRbComponent)
public:
    using TRbComponent::TRbComponent;
    TShapeType Shape = stRectangle;
    double PenWidth = 1; // screen pixels
    std::uint32_t PenColor = 0;
    std::uint32_t BrushColor = 0xFFFFFF;
    bool BrushClear = true;
    bool ParentHeight = false; // follows the printed height of its band
    bool ParentWidth = false;
    std::string EntryName() const override { return "Shape"; }
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;
    double Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) override;
};

// A framed area of a band; it stretches with the band when Stretch is on.
class TRbRegion : public TRbComponent {
    TN_CLASS(TRbRegion, TRbComponent)
public:
    using TRbComponent::TRbComponent;
    bool Stretch = false;
    double PenWidth = 1;
    std::string EntryName() const override { return "Region"; }
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;
    double Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) override;
};

class TRbSystemVariable : public TRbCustomText {
    TN_CLASS(TRbSystemVariable, TRbCustomText)
public:
    using TRbCustomText::TRbCustomText;
    TSystemVarType VarType = svPageSet;
    std::string EntryName() const override { return "SystemVariable"; }
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;
    double Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) override;
    // The text for a page of a report of that many pages.
    std::string ValueText(int pageNo, int pageCount) const { return ValueText(VarType, pageNo, pageCount); }
    static std::string ValueText(TSystemVarType type, int pageNo, int pageCount);

protected:
    std::string RawText() override { return ValueText(1, 1); }
};

class TRbChildReport;

enum TPrintBehavior { pbChild, pbSection, pbFixed };

// A report printed inside a band of its parent report, from the parent's current record.
class TRbSubReport : public TRbComponent {
    TN_CLASS(TRbSubReport, TRbComponent)
public:
    explicit TRbSubReport(Rtl::TComponent* owner = nullptr) : TRbComponent(owner) {}
    ~TRbSubReport() override;
    std::string EntryName() const override { return "SubReport"; }
    TRbChildReport* Report() const { return FReport; }
    // Makes the child report (owned by the given owner, the main report in general).
    TRbChildReport* CreateReport(Rtl::TComponent* owner);
    TPrintBehavior PrintBehavior = pbChild;
    TRbSubReport* ShiftRelativeTo = nullptr;
    void SetDataPipeline(TDataPipeline* pipeline) override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;

private:
    friend class TRbChildReport;
    TRbChildReport* FReport = nullptr;
};

// ---- Bands and reports

enum TBandKind { bkTitle, bkHeader, bkDetail, bkFooter, bkSummary };
const char* BandKindName(TBandKind kind); // "Title", "Header", "Detail", "Footer", "Summary"

class TRbBand : public Rtl::TComponent {
    TN_CLASS(TRbBand, Rtl::TComponent)
public:
    explicit TRbBand(Rtl::TComponent* owner = nullptr);
    ~TRbBand() override;
    // Unique in the process: a band made later at the address of a freed one is told apart from it.
    std::uint64_t Serial() const { return FSerial; }
    TBandKind Kind = bkDetail;
    double Height = 10; // millimetres
    bool Visible = true;
    // The band prints for every record of its report's pipeline.
    bool PrintForEveryRecord = false;
    std::vector<TEventCall> BeforePrint;
    TRbCustomReport* Report() const { return FReport; }
    int ObjectCount() const { return static_cast<int>(FObjects.size()); }
    TRbComponent* Objects(int index) const { return FObjects.at(static_cast<std::size_t>(index)); }
    const std::vector<TRbComponent*>& ObjectList() const { return FObjects; }
    TRbComponent* ObjectByName(const std::string& name) const;
    // Screen-pixel width of the band (the report's printable width) and height.
    int spWidth() const;
    int spHeight() const;
    void SetSpHeight(int px);

private:
    friend class TRbComponent;
    friend class TRbCustomReport;
    TRbCustomReport* FReport = nullptr;
    std::vector<TRbComponent*> FObjects;
    std::uint64_t FSerial;
};

// What a report prints when its pipeline has no records (a set of bits).
enum TNoDataBehavior : unsigned {
    ndMessageOnPage = 1, // prints "No data" on the page
    ndBlankPage = 2,     // a blank page
    ndBlankReport = 4,   // nothing at all
    ndPrintBands = 8     // the bands once, with empty field values
};

class TRbCustomReport : public Rtl::TComponent {
    TN_CLASS(TRbCustomReport, Rtl::TComponent)
public:
    explicit TRbCustomReport(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}
    ~TRbCustomReport() override;
    // Header, detail and footer bands.
    void CreateDefaultBands();
    TRbBand* AddBand(TBandKind kind);
    TRbBand* BandOf(TBandKind kind) const;
    TRbBand* HeaderBand() const { return BandOf(bkHeader); }
    TRbBand* DetailBand() const { return BandOf(bkDetail); }
    TRbBand* FooterBand() const { return BandOf(bkFooter); }
    TRbBand* TitleBand() const { return BandOf(bkTitle); }
    TRbBand* SummaryBand() const { return BandOf(bkSummary); }
    const std::vector<TRbBand*>& Bands() const { return FBands; }
    // Any component of any band of this report (not of child reports), by name.
    TRbComponent* FindObject(const std::string& name) const;
    TDataPipeline* DataPipeline() const { return FPipeline; }
    void SetDataPipeline(TDataPipeline* pipeline);
    unsigned NoDataBehaviors = ndBlankPage;
    // The template: a file of our XML form.
    std::string TemplateFileName;
    void LoadTemplate(); // from TemplateFileName
    void LoadTemplateFromText(const std::string& xml);
    std::string SaveTemplateToText() const;
    void SaveTemplate(const std::string& fileName) const;
    // The main report at the top of the chain of child reports.
    virtual TRbReport* MainReport();
    // Printable width in millimetres.
    virtual double PrintableWidth();
    // Components made while loading a template are owned by the report they are loaded into.
    Rtl::TComponent* ComponentOwner();
    // Removes every band and component.
    void ClearTemplate();

protected:
    friend class TRbBand;
    friend class TRbSubReport;
    std::vector<TRbBand*> FBands;
    TDataPipeline* FPipeline = nullptr;
};

class TRbChildReport : public TRbCustomReport {
    TN_CLASS(TRbChildReport, TRbCustomReport)
public:
    explicit TRbChildReport(Rtl::TComponent* owner = nullptr) : TRbCustomReport(owner) {}
    ~TRbChildReport() override;
    TRbSubReport* Parent() const { return FParent; }
    TRbReport* MainReport() override;
    double PrintableWidth() override;

private:
    friend class TRbSubReport;
    TRbSubReport* FParent = nullptr;
};

class TRbViewerLink {
public:
    virtual void ReportPagesReset() = 0;
    virtual void ReportFreed() = 0;

protected:
    ~TRbViewerLink() = default;
};

// Device names.
inline constexpr const char* dtScreen = "Screen";
inline constexpr const char* dtPrinter = "Printer";
inline constexpr const char* dtPDF = "PDF";

class TRbReport : public TRbCustomReport {
    TN_CLASS(TRbReport, TRbCustomReport)
public:
    explicit TRbReport(Rtl::TComponent* owner = nullptr);
    ~TRbReport() override;
    double PageWidth = 210, PageHeight = 297; // A4, millimetres
    double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
    bool ModalPreview = true;
    std::string DeviceType = dtScreen;
    bool ShowPrintDialog = true;
    std::string TextFileName; // the file of a file device ("PDF")
    std::string PrinterName;  // empty: the system's default printer
    std::string DocumentTitle = "Report";
    TRbReport* MainReport() override { return this; }
    double PrintableWidth() override { return PageWidth - MarginLeft - MarginRight; }

    // Pages: generated on first need.
    void Generate();
    bool Generated() const { return FGenerated; }
    bool Generating() const { return FGenerating; }
    const std::vector<TPage>& Pages() { return FPages; }
    int AbsolutePageCount() { return static_cast<int>(FPages.size()); }
    int CurrentPageNo = 0; // the page number kept for the viewer (1-based; 0 before any)
    void ResetGenerated();   // forget the pages
    void Reset() { ResetGenerated(); }
    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }

    // Prints on the device named by DeviceType ("Screen" generates only).
    void Print();
    // Called when the print dialog closes, with its result.
    std::function<void(TRbReport* report)> OnPrintDialogClose;
    bool PrintDialogOK = false; // the last print dialog's result
    std::string PrintDialogPrinter; // the printer the last dialog chose

    void SetViewerLink(TRbViewerLink* link) { FViewer = link; }
    TRbViewerLink* ViewerLink() const { return FViewer; }

private:
    std::vector<TPage> FPages;
    bool FGenerated = false;
    bool FGenerating = false;
    bool FCancelled = false;
    TRbViewerLink* FViewer = nullptr;
};

// Runs the calls of a band's event (through the function registry).
void RunEventCalls(TRbBand* band, const std::vector<TEventCall>& calls);

} // namespace ReportKit
