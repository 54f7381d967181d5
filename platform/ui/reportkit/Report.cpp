/*
 * Turns a report template into drawing commands and its properties into text and back. Reports
 * hold bands, bands hold components, and each component's Print appends commands placed at the
 * band's offset and returns the vertical extent it used. Data reaches text components through
 * pipelines, whose current record is moved by the navigation calls. Links between fields and
 * pipelines, components and bands, and subreports and child reports are kept on both sides, so
 * they must be changed through the setters, and destructors undo them. Event calls resolve their
 * arguments against this same tree and then run registered report-language functions.
 */
#include "platform/ui/reportkit/Report.h"

#include "platform/ui/reportkit/Registry.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace ReportKit {

// ---- Text and pictures

QFont ToQFont(const TRbFont& f) {
    QFont font(QString::fromStdString(f.Name));
    // Qt rejects point sizes of zero or less, so such sizes become 1 point.
    font.setPointSizeF(f.Size > 0 ? f.Size : 1);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    return font;
}

double TextWidthPx(const std::string& text, const TRbFont& font) {
    QFontMetricsF m(ToQFont(font));
    return m.horizontalAdvance(QString::fromStdString(text));
}

double AverageCharWidthPx(const TRbFont& font) { return QFontMetricsF(ToQFont(font)).averageCharWidth(); }

double LineHeightPx(const TRbFont& font) { return QFontMetricsF(ToQFont(font)).height(); }

bool TPicture::Empty() const { return !FImage || FImage->isNull(); }
// Loads into a new image and swaps it in only on success, so a failed load keeps the previous
// picture.
bool TPicture::LoadFromFile(const std::string& path) {
    auto image = std::make_shared<QImage>();
    if (!image->load(QString::fromStdString(path))) return false;
    FImage = std::move(image);
    return true;
}
// Replaces the picture with a white one. Sides are raised to at least 1 because a QImage with a
// zero side is null and would count as empty: SetSize(0, 20) gives 1 x 20. The fill is needed
// since a new QImage has uninitialised pixels.
void TPicture::SetSize(int width, int height) {
    FImage = std::make_shared<QImage>(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    FImage->fill(Qt::white);
}
int TPicture::Width() const { return Empty() ? 0 : FImage->width(); }
int TPicture::Height() const { return Empty() ? 0 : FImage->height(); }

namespace {

// Numbers in templates use "." whatever the locale (Qt sets the user's locale at start).
std::string Num(double v) {
    // Writes four decimals, then drops trailing zeros and a bare point: 12.5 goes from "12.5000"
    // to "12.5", and 10 from "10.0000" through "10." to "10".
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string s(buf, ec == std::errc() ? end : buf);
    while (s.find('.') != std::string::npos && !s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative such as -0.00001 is rounded to "-0.0000" and trimmed to "-0"; it is written
    // as plain zero.
    return s == "-0" ? "0" : s;
}
// The strict counterpart of Num. Leading spaces and a plus sign are skipped by hand because
// from_chars accepts neither. The rest must be consumed to the end, so "12mm", "12 " and an empty
// string all raise EReportKitError.
double ToNum(const std::string& s) {
    double v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    while (first < last && *first == ' ') ++first;
    if (first < last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last) throw EReportKitError("\"" + s + "\" is not a number");
    return v;
}
// Anything other than "true" (in any case) or "1" counts as false; unlike ToNum, this raises no
// error.
bool ToBool(const std::string& s) { return Rtl::SameText(s, "true") || s == "1"; }
std::string FromBool(bool b) { return b ? "true" : "false"; }
std::string ColorText(std::uint32_t c) {
    // The mask keeps the low 24 bits, so the text has exactly six digits and fits the buffer:
    // 0xFF00FF00 becomes "#00FF00".
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
    return buf;
}
// Reads hexadecimal with or without the leading "#", so "#FF8000" and "FF8000" give the same
// value. Text that does not start with a hexadecimal number makes stoul throw a standard
// exception, not EReportKitError.
std::uint32_t ToColor(const std::string& s) {
    return static_cast<std::uint32_t>(std::stoul(s.size() > 1 && s[0] == '#' ? s.substr(1) : s, nullptr, 16));
}
int Px(double mm) { return static_cast<int>(std::lround(MMToScreen(mm))); }

// These tables are indexed by enumeration value when a property is read, and a found index is cast
// back to the enumeration when it is set. Their order must therefore follow the enumerations
// exactly; a new value needs its name at the same position.
const char* const AlignNames[] = {"Left", "Right", "Center"};
const char* const ShapeNames[] = {"Rectangle", "RoundRect", "Ellipse", "HorizontalLine", "VerticalLine"};
const char* const VarNames[] = {"PageSet", "PageNo", "PageCount", "Date", "Time", "DateTime", "PrintDateTime"};

// Takes the array by reference so that its length comes from the type and cannot drift from the
// table. The comparison ignores case, and an unknown name raises an error instead of picking a
// default.
template <std::size_t N>
int IndexOfName(const char* const (&names)[N], const std::string& s) {
    for (std::size_t i = 0; i < N; ++i)
        if (Rtl::SameText(names[i], s)) return static_cast<int>(i);
    throw EReportKitError("Invalid value \"" + s + "\"");
}

} // namespace

// ---- Fields and pipelines

TField::~TField() { SetDataPipeline(nullptr); }

// Keeps the field's pointer and the pipeline's field list in step. The field leaves the old list
// before it enters the new one, and the early return prevents a second entry when the same
// pipeline is set again.
void TField::SetDataPipeline(TDataPipeline* pipeline) {
    if (FPipeline == pipeline) return;
    if (FPipeline) {
        auto& v = FPipeline->FFields;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    FPipeline = pipeline;
    if (FPipeline) FPipeline->FFields.push_back(this);
}

// Detaches the fields without deleting them. SetDataPipeline(nullptr) removes the field from
// FFields, which is what makes the loop end; taking the last one keeps each removal cheap.
TDataPipeline::~TDataPipeline() {
    while (!FFields.empty()) {
        TField* f = FFields.back();
        f->SetDataPipeline(nullptr);
    }
}

// Ignores case; with duplicate names, the field attached first wins.
TField* TDataPipeline::FindField(const std::string& name) const {
    for (TField* f : FFields)
        if (Rtl::SameText(f->FieldName, name)) return f;
    return nullptr;
}

// The position is stored before the notification, so a handler already sees the new record. The
// number is not checked against RecordCount, which lets Next step past the last record.
void TDataPipeline::SetRecord(int record) {
    FRecord = record;
    RecordPositionChanged();
}
void TDataPipeline::RecordPositionChanged() {
    if (OnRecordPositionChange) OnRecordPositionChange(this);
}
void TDataPipeline::First() { SetRecord(0); }
void TDataPipeline::Next() { SetRecord(FRecord + 1); }
// An empty pipeline gives 0 here, not -1.
void TDataPipeline::Last() { SetRecord(std::max(0, RecordCount() - 1)); }
void TDataPipeline::GotoBookmark(int bookmark) { SetRecord(bookmark); }

// The navigation methods here share one order: store FRecord, let the data source's handler move,
// then announce the change. Announcing earlier would let listeners read fields while the source
// still stands on the old record.
void TJITPipeline::First() {
    FRecord = 0;
    if (OnGotoFirstRecord) OnGotoFirstRecord();
    RecordPositionChanged();
}
void TJITPipeline::Next() {
    FRecord += 1;
    if (OnTraverseBy) OnTraverseBy(1);
    RecordPositionChanged();
}
void TJITPipeline::Last() {
    FRecord = std::max(0, RecordCount() - 1);
    if (OnGotoLastRecord) OnGotoLastRecord();
    RecordPositionChanged();
}
void TJITPipeline::GotoBookmark(int bookmark) {
    FRecord = bookmark;
    if (OnGotoBookmark) OnGotoBookmark(bookmark);
    RecordPositionChanged();
}
// Without a handler the value is Null rather than an error.
Rtl::Variant TJITPipeline::GetFieldValue(const std::string& fieldName) {
    return OnGetFieldValue ? OnGetFieldValue(fieldName) : Rtl::Variant::Null();
}

// ---- Components

TRbComponent::~TRbComponent() { SetBand(nullptr); }

// Moves the component between bands and keeps FBand and the bands' object lists consistent.
// Passing null only detaches it. A newly attached component goes to the end of the list, so the
// list order is the order of attachment.
void TRbComponent::SetBand(TRbBand* band) {
    if (FBand == band) return;
    if (FBand) {
        auto& v = FBand->FObjects;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    FBand = band;
    if (FBand) FBand->FObjects.push_back(this);
}

TRbCustomReport* TRbComponent::Report() const { return FBand ? FBand->Report() : nullptr; }

void TRbComponent::SetDataPipeline(TDataPipeline* pipeline) { FPipeline = pipeline; }

// Asks the main report, not the nearest one: for a component inside a subreport, MainReport climbs
// through the parents. A component without a band, or in a child report without a parent, is not
// printing.
bool TRbComponent::Printing() const {
    TRbCustomReport* r = Report();
    TRbReport* main = r ? r->MainReport() : nullptr;
    return main && main->Generating();
}

// Positions are stored in millimetres and the sp methods convert to screen pixels. Reading rounds
// to whole pixels, so writing back a value just read can shift the stored millimetres slightly.
int TRbComponent::spLeft() const { return Px(Left); }
int TRbComponent::spTop() const { return Px(Top); }
int TRbComponent::spWidth() const { return Px(Width); }
int TRbComponent::spHeight() const { return Px(Height); }
void TRbComponent::SetSpLeft(int px) { Left = ScreenToMM(px); }
void TRbComponent::SetSpTop(int px) { Top = ScreenToMM(px); }
void TRbComponent::SetSpWidth(int px) { Width = ScreenToMM(px); }
void TRbComponent::SetSpHeight(int px) { Height = ScreenToMM(px); }

// Sets a property from its text and returns false for an unknown name. Overrides test their own
// names first and pass the rest down to here, so false means that no class in the chain knew the
// name. Malformed numbers and colours throw and leave the property unchanged.
bool TRbComponent::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "Name")) SetName(value);
    else if (Rtl::SameText(name, "Left")) Left = ToNum(value);
    else if (Rtl::SameText(name, "Top")) Top = ToNum(value);
    else if (Rtl::SameText(name, "Width")) Width = ToNum(value);
    else if (Rtl::SameText(name, "Height")) Height = ToNum(value);
    else if (Rtl::SameText(name, "Visible")) Visible = ToBool(value);
    else if (Rtl::SameText(name, "UserName")) UserName = value;
    else if (Rtl::SameText(name, "DataField")) DataField = value;
    else if (Rtl::SameText(name, "FontName")) Font.Name = value;
    else if (Rtl::SameText(name, "FontSize")) Font.Size = ToNum(value);
    else if (Rtl::SameText(name, "FontBold")) Font.Bold = ToBool(value);
    else if (Rtl::SameText(name, "FontItalic")) Font.Italic = ToBool(value);
    else if (Rtl::SameText(name, "FontColor")) Font.Color = ToColor(value);
    else return false;
    return true;
}

// Mirrors SetProperty name for name; a property added to one needs the other, and PropertyNames
// too if it is to be listed.
bool TRbComponent::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "Name")) value = Name();
    else if (Rtl::SameText(name, "Left")) value = Num(Left);
    else if (Rtl::SameText(name, "Top")) value = Num(Top);
    else if (Rtl::SameText(name, "Width")) value = Num(Width);
    else if (Rtl::SameText(name, "Height")) value = Num(Height);
    else if (Rtl::SameText(name, "Visible")) value = FromBool(Visible);
    else if (Rtl::SameText(name, "UserName")) value = UserName;
    else if (Rtl::SameText(name, "DataField")) value = DataField;
    else if (Rtl::SameText(name, "FontName")) value = Font.Name;
    else if (Rtl::SameText(name, "FontSize")) value = Num(Font.Size);
    else if (Rtl::SameText(name, "FontBold")) value = FromBool(Font.Bold);
    else if (Rtl::SameText(name, "FontItalic")) value = FromBool(Font.Italic);
    else if (Rtl::SameText(name, "FontColor")) value = ColorText(Font.Color);
    else return false;
    return true;
}

// Lists names that GetProperty and SetProperty accept. Name is accepted by both but left out here,
// and DataField is listed only for data-aware components.
std::vector<std::string> TRbComponent::PropertyNames() const {
    std::vector<std::string> names{"Left", "Top", "Width", "Height", "Visible", "UserName", "FontName",
                                   "FontSize", "FontBold", "FontItalic", "FontColor"};
    if (IsDataAware()) names.push_back("DataField");
    return names;
}

// Draws nothing but still returns the bottom edge relative to the band's top, the value that
// overrides return for content of fixed size.
double TRbComponent::Print(std::vector<TDrawCommand>&, double, double, double) { return Top + Height; }

bool TRbCustomText::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "Alignment")) Alignment = static_cast<TTextAlignment>(IndexOfName(AlignNames, value));
    else if (Rtl::SameText(name, "WordWrap")) WordWrap = ToBool(value);
    else if (Rtl::SameText(name, "AutoSize")) AutoSize = ToBool(value);
    else if (Rtl::SameText(name, "Transparent")) Transparent = ToBool(value);
    else return TRbComponent::SetProperty(name, value);
    return true;
}
bool TRbCustomText::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "Alignment")) value = AlignNames[Alignment];
    else if (Rtl::SameText(name, "WordWrap")) value = FromBool(WordWrap);
    else if (Rtl::SameText(name, "AutoSize")) value = FromBool(AutoSize);
    else if (Rtl::SameText(name, "Transparent")) value = FromBool(Transparent);
    else return TRbComponent::GetProperty(name, value);
    return true;
}
std::vector<std::string> TRbCustomText::PropertyNames() const {
    auto names = TRbComponent::PropertyNames();
    for (const char* n : {"Alignment", "WordWrap", "AutoSize", "Transparent"}) names.push_back(n);
    return names;
}
double TRbCustomText::Print(std::vector<TDrawCommand>& out, double x, double y, double) {
    TDrawCommand c;
    c.Kind = TDrawKind::Text;
    c.Text = Text();
    c.Font = Font;
    c.Alignment = Alignment;
    c.WordWrap = WordWrap;
    double width = Width;
    // AutoSize only widens the box, and only when lines do not wrap: a 20 mm text box whose
    // content measures 30 mm is drawn 30 mm wide, while shorter content keeps 20 mm. Left stays as
    // it is, so the growth goes to the right.
    if (AutoSize && !WordWrap) width = std::max(width, ScreenToMM(TextWidthPx(c.Text, Font)));
    c.Left = x + Left;
    c.Top = y + Top;
    c.Width = width;
    c.Height = Height;
    c.ComponentName = Name();
    out.push_back(std::move(c));
    return Top + Height;
}

bool TRbLabel::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "Caption")) Caption = value;
    else return TRbCustomText::SetProperty(name, value);
    return true;
}
bool TRbLabel::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "Caption")) value = Caption;
    else return TRbCustomText::GetProperty(name, value);
    return true;
}
std::vector<std::string> TRbLabel::PropertyNames() const {
    auto names = TRbCustomText::PropertyNames();
    names.push_back("Caption");
    return names;
}

// Fetches the field's value at the pipeline's current record as text. A missing pipeline, an empty
// DataField or a value that cannot be converted gives an empty string, so one bad value does not
// stop the report.
std::string TRbDBText::RawText() {
    if (!FPipeline || DataField.empty()) return {};
    Rtl::Variant v = FPipeline->GetFieldValue(DataField);
    std::string text;
    try {
        text = Rtl::VarToStr(v);
    } catch (...) {
        text.clear();
    }
    // The test is on the numeric value, not on the text, so zero is blanked however VarToStr
    // writes it. If the number cannot be read, the text is kept.
    if (BlankWhenZero && v.IsNumeric()) {
        try {
            if (v.AsDouble() == 0) text.clear();
        } catch (...) {
        }
    }
    return text;
}
bool TRbDBText::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "BlankWhenZero")) BlankWhenZero = ToBool(value);
    else return TRbCustomText::SetProperty(name, value);
    return true;
}
bool TRbDBText::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "BlankWhenZero")) value = FromBool(BlankWhenZero);
    else return TRbCustomText::GetProperty(name, value);
    return true;
}
std::vector<std::string> TRbDBText::PropertyNames() const {
    auto names = TRbCustomText::PropertyNames();
    names.push_back("BlankWhenZero");
    return names;
}

// Estimates the printed lines from the text width. Each paragraph counts at least one line, even
// an empty one, so empty text gives 1 and "a\n" gives 2. A paragraph 250 px wide in a 100 px memo
// counts as ceil(2.5) = 3. Word boundaries are not considered, and with a width of zero each
// paragraph counts as one line.
int TRbMemo::LineCount() {
    const std::string text = Text();
    const double width = MMToScreen(Width);
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        double w = TextWidthPx(para, Font);
        lines += (width > 0 && w > width) ? static_cast<int>(std::ceil(w / width)) : 1;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}
bool TRbMemo::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "Lines")) Lines = value;
    else if (Rtl::SameText(name, "Stretch")) Stretch = ToBool(value);
    else return TRbCustomText::SetProperty(name, value);
    return true;
}
bool TRbMemo::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "Lines")) value = Lines;
    else if (Rtl::SameText(name, "Stretch")) value = FromBool(Stretch);
    else return TRbCustomText::GetProperty(name, value);
    return true;
}
std::vector<std::string> TRbMemo::PropertyNames() const {
    auto names = TRbCustomText::PropertyNames();
    names.push_back("Lines");
    names.push_back("Stretch");
    return names;
}
double TRbMemo::Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) {
    double used = TRbCustomText::Print(out, x, y, bandHeight);
    if (Stretch) {
        // Stretch can only enlarge the memo. With Top 2 and Height 10, text needing 25 mm gives a
        // command 25 mm high and an extent of 27; text needing 8 mm leaves both as they were.
        double need = ScreenToMM(LineCount() * LineHeightPx(Font));
        if (need > Height) {
            // The last command is the one the inherited Print has just appended, so nothing may be
            // added to the list between the two steps.
            out.back().Height = need;
            used = Top + need;
        }
    }
    return used;
}

bool TRbImage::SetProperty(const std::string& name, const std::string& value) {
    // The picture travels as base64 text of a PNG. Empty text or data that does not decode clears
    // the picture, and the call still returns true because the name was recognised.
    if (Rtl::SameText(name, "Picture")) {
        FPictureData = value;
        auto image = std::make_shared<QImage>();
        if (!value.empty() &&
            image->loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(value)), "PNG"))
            Picture.Assign(std::move(image));
        else
            Picture.Clear();
    } else if (Rtl::SameText(name, "Stretch"))
        Stretch = ToBool(value);
    else
        return TRbComponent::SetProperty(name, value);
    return true;
}
bool TRbImage::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "Picture")) {
        value.clear();
        // Encodes the current picture afresh, so one loaded from a file or assigned in code is
        // returned as well. An empty picture gives an empty string.
        if (!Picture.Empty()) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            Picture.Image()->save(&buffer, "PNG");
            value = bytes.toBase64().toStdString();
        }
    } else if (Rtl::SameText(name, "Stretch"))
        value = FromBool(Stretch);
    else
        return TRbComponent::GetProperty(name, value);
    return true;
}
std::vector<std::string> TRbImage::PropertyNames() const {
    auto names = TRbComponent::PropertyNames();
    names.push_back("Stretch");
    names.push_back("Picture");
    return names;
}
// An empty picture adds no command but still takes up its space, so the returned extent does not
// depend on whether there is an image.
double TRbImage::Print(std::vector<TDrawCommand>& out, double x, double y, double) {
    if (!Picture.Empty()) {
        TDrawCommand c;
        c.Kind = TDrawKind::Image;
        c.Left = x + Left;
        c.Top = y + Top;
        c.Width = Width;
        c.Height = Height;
        c.Picture = Picture.Shared();
        c.Stretch = Stretch;
        c.ComponentName = Name();
        out.push_back(std::move(c));
    }
    return Top + Height;
}

bool TRbShape::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "Shape")) Shape = static_cast<TShapeType>(IndexOfName(ShapeNames, value));
    else if (Rtl::SameText(name, "PenWidth")) PenWidth = ToNum(value);
    else if (Rtl::SameText(name, "PenColor")) PenColor = ToColor(value);
    else if (Rtl::SameText(name, "BrushColor")) {
        // Giving a colour also turns the fill on; otherwise the shape would stay transparent
        // despite its new brush.
        BrushColor = ToColor(value);
        BrushClear = false;
    } else if (Rtl::SameText(name, "ParentHeight"))
        ParentHeight = ToBool(value);
    else if (Rtl::SameText(name, "ParentWidth"))
        ParentWidth = ToBool(value);
    else
        return TRbComponent::SetProperty(name, value);
    return true;
}
bool TRbShape::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "Shape")) value = ShapeNames[Shape];
    else if (Rtl::SameText(name, "PenWidth")) value = Num(PenWidth);
    else if (Rtl::SameText(name, "PenColor")) value = ColorText(PenColor);
    else if (Rtl::SameText(name, "BrushColor")) value = BrushClear ? std::string() : ColorText(BrushColor);
    else if (Rtl::SameText(name, "ParentHeight")) value = FromBool(ParentHeight);
    else if (Rtl::SameText(name, "ParentWidth")) value = FromBool(ParentWidth);
    else return TRbComponent::GetProperty(name, value);
    return true;
}
std::vector<std::string> TRbShape::PropertyNames() const {
    auto names = TRbComponent::PropertyNames();
    for (const char* n : {"Shape", "PenWidth", "PenColor", "ParentHeight", "ParentWidth"}) names.push_back(n);
    // A clear brush reads as an empty string, which ToColor cannot parse. Leaving the name out
    // keeps the listed properties fit to be written back through SetProperty.
    if (!BrushClear) names.push_back("BrushColor");
    return names;
}
double TRbShape::Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) {
    TDrawCommand c;
    c.Kind = TDrawKind::Shape;
    c.Shape = Shape;
    c.Left = x + Left;
    c.Top = y + Top;
    // The full printable width needs a report to ask; a shape without one falls back to its own
    // Width.
    c.Width = ParentWidth && Report() ? Report()->PrintableWidth() : Width;
    // Fills the rest of the band below Top: in a 30 mm band, Top 5 gives 25 mm. A shape that
    // starts below the band's end gets height 0, not a negative one.
    c.Height = ParentHeight ? std::max(0.0, bandHeight - Top) : Height;
    c.PenWidth = PenWidth;
    c.PenColor = PenColor;
    c.BrushColor = BrushColor;
    c.BrushClear = BrushClear;
    c.ComponentName = Name();
    out.push_back(std::move(c));
    // A shape that follows the band's height reports no extent of its own, since its height is
    // derived from the band and not the other way round.
    return ParentHeight ? 0 : Top + Height;
}

bool TRbRegion::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "Stretch")) Stretch = ToBool(value);
    else if (Rtl::SameText(name, "PenWidth")) PenWidth = ToNum(value);
    else return TRbComponent::SetProperty(name, value);
    return true;
}
bool TRbRegion::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "Stretch")) value = FromBool(Stretch);
    else if (Rtl::SameText(name, "PenWidth")) value = Num(PenWidth);
    else return TRbComponent::GetProperty(name, value);
    return true;
}
std::vector<std::string> TRbRegion::PropertyNames() const {
    auto names = TRbComponent::PropertyNames();
    names.push_back("Stretch");
    names.push_back("PenWidth");
    return names;
}
double TRbRegion::Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) {
    TDrawCommand c;
    c.Kind = TDrawKind::Shape;
    c.Shape = stRectangle;
    c.Left = x + Left;
    c.Top = y + Top;
    c.Width = Width;
    // Reaches the band's bottom but never shrinks below Height: with Height 10 and Top 2, a 30 mm
    // band gives 28 and an 8 mm band gives 10. As with a shape that follows the band, the extent
    // returned for a stretched region is 0.
    c.Height = Stretch ? std::max(Height, bandHeight - Top) : Height;
    c.PenWidth = PenWidth;
    c.ComponentName = Name();
    out.push_back(std::move(c));
    return Stretch ? 0 : Top + Height;
}

bool TRbSystemVariable::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "VarType")) VarType = static_cast<TSystemVarType>(IndexOfName(VarNames, value));
    else return TRbCustomText::SetProperty(name, value);
    return true;
}
bool TRbSystemVariable::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "VarType")) value = VarNames[VarType];
    else return TRbCustomText::GetProperty(name, value);
    return true;
}
std::vector<std::string> TRbSystemVariable::PropertyNames() const {
    auto names = TRbCustomText::PropertyNames();
    names.push_back("VarType");
    return names;
}
// Uses the page numbers only for the page kinds; the date and time kinds read the clock at each
// call and format it with the C locale settings in force. DateTime and PrintDateTime give the same
// text here.
std::string TRbSystemVariable::ValueText(TSystemVarType type, int pageNo, int pageCount) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    switch (type) {
    case svPageSet:
        return "Page " + std::to_string(pageNo) + " of " + std::to_string(pageCount);
    case svPageNo:
        return std::to_string(pageNo);
    case svPageCount:
        return std::to_string(pageCount);
    case svDate:
        std::strftime(buf, sizeof buf, "%x", &tm);
        return buf;
    case svTime:
        std::strftime(buf, sizeof buf, "%X", &tm);
        return buf;
    case svDateTime:
    case svPrintDateTime:
        std::strftime(buf, sizeof buf, "%x %X", &tm);
        return buf;
    }
    return {};
}
double TRbSystemVariable::Print(std::vector<TDrawCommand>& out, double x, double y, double bandHeight) {
    double used = TRbCustomText::Print(out, x, y, bandHeight);
    // Print receives neither the page number nor the page count, so the command carries the
    // variable's kind along with its text. It marks the command just appended by the inherited
    // Print.
    out.back().SystemVariable = VarType;
    return used;
}

// Frees the child report together with the subreport. FParent is cleared first so that the child's
// destructor does not write back into this half-destroyed object.
TRbSubReport::~TRbSubReport() {
    if (FReport) {
        FReport->FParent = nullptr;
        FReport->Free();
        FReport = nullptr;
    }
}

// Replaces an existing child report, which is freed, so pointers to it must not be kept across
// this call. If the given owner frees the new child first, the child's destructor clears FReport,
// and it is not freed a second time.
TRbChildReport* TRbSubReport::CreateReport(Rtl::TComponent* owner) {
    if (FReport) {
        FReport->FParent = nullptr;
        FReport->Free();
    }
    FReport = Rtl::New<TRbChildReport>(owner);
    FReport->FParent = this;
    return FReport;
}

void TRbSubReport::SetDataPipeline(TDataPipeline* pipeline) {
    TRbComponent::SetDataPipeline(pipeline);
}

bool TRbSubReport::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "PrintBehavior")) {
        // Any text other than "Section" or "Fixed" selects Child, without an error.
        PrintBehavior = Rtl::SameText(value, "Section") ? pbSection : Rtl::SameText(value, "Fixed") ? pbFixed : pbChild;
    } else if (Rtl::SameText(name, "ShiftRelativeTo")) {
        // The name is looked up in this subreport's own band, so the subreport must already be on
        // the band and the target must have been added before. Otherwise, or if the named object
        // is not a subreport, the reference is null and the call still returns true.
        ShiftRelativeTo = nullptr;
        if (FBand && !value.empty())
            ShiftRelativeTo = dynamic_cast<TRbSubReport*>(FBand->ObjectByName(value));
    } else
        return TRbComponent::SetProperty(name, value);
    return true;
}
bool TRbSubReport::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "PrintBehavior"))
        value = PrintBehavior == pbSection ? "Section" : PrintBehavior == pbFixed ? "Fixed" : "Child";
    else if (Rtl::SameText(name, "ShiftRelativeTo"))
        value = ShiftRelativeTo ? ShiftRelativeTo->Name() : std::string();
    else
        return TRbComponent::GetProperty(name, value);
    return true;
}
// Builds its own list instead of extending the inherited one, leaving out the font properties,
// which a subreport does not draw with.
std::vector<std::string> TRbSubReport::PropertyNames() const {
    return {"Left", "Top", "Width", "Height", "Visible", "UserName", "PrintBehavior", "ShiftRelativeTo"};
}

// ---- Bands and reports

TRbBand::TRbBand(Rtl::TComponent* owner) : Rtl::TComponent(owner) {
    // The counter is shared by all bands and atomic, so serials stay distinct even when bands are
    // created on several threads. They start at 1.
    static std::atomic<std::uint64_t> next{1};
    FSerial = next++;
}

// Objects still on the band are detached, not deleted. The band then leaves its report's list,
// unless FReport was already cleared, as ClearTemplate does.
TRbBand::~TRbBand() {
    while (!FObjects.empty()) FObjects.back()->SetBand(nullptr);
    if (FReport) {
        auto& v = FReport->FBands;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

TRbComponent* TRbBand::ObjectByName(const std::string& name) const {
    for (TRbComponent* c : FObjects)
        if (Rtl::SameText(c->Name(), name)) return c;
    return nullptr;
}

int TRbBand::spWidth() const { return FReport ? Px(FReport->PrintableWidth()) : 0; }
int TRbBand::spHeight() const { return Px(Height); }
void TRbBand::SetSpHeight(int px) { Height = ScreenToMM(px); }

TRbCustomReport::~TRbCustomReport() { ClearTemplate(); }

// Deletes the bands from last to first. Components owned by this report or by nobody are freed
// with them, and freeing a subreport frees its child report in turn.
void TRbCustomReport::ClearTemplate() {
    while (!FBands.empty()) {
        TRbBand* b = FBands.back();
        // Components of the band go with it (those owned elsewhere only leave it).
        std::vector<TRbComponent*> objects = b->ObjectList();
        // Works on a copy of the list because SetBand(nullptr) removes the component from the
        // band's own list during the loop.
        for (TRbComponent* c : objects) {
            c->SetBand(nullptr);
            if (c->Owner() == this || c->Owner() == nullptr) c->Free();
        }
        // The band is taken off the list and its FReport cleared before Free, so its destructor
        // has nothing left to remove from FBands.
        FBands.pop_back();
        b->FReport = nullptr;
        b->Free();
    }
}

void TRbCustomReport::CreateDefaultBands() {
    if (!HeaderBand()) AddBand(bkHeader);
    if (!DetailBand()) AddBand(bkDetail);
    if (!FooterBand()) AddBand(bkFooter);
}

// Holds at most one band of each kind: a second request returns the existing band unchanged. The
// band has no owner, so it lives until ClearTemplate or an explicit Free.
TRbBand* TRbCustomReport::AddBand(TBandKind kind) {
    if (TRbBand* existing = BandOf(kind)) return existing;
    TRbBand* b = Rtl::New<TRbBand>(nullptr);
    b->Kind = kind;
    b->FReport = this;
    b->Height = kind == bkDetail ? 10 : 15;
    FBands.push_back(b);
    // Keeps the bands in kind order whatever order they were added in, so a title band added last
    // still comes before the header.
    std::stable_sort(FBands.begin(), FBands.end(), [](TRbBand* a, TRbBand* c) { return a->Kind < c->Kind; });
    return b;
}

TRbBand* TRbCustomReport::BandOf(TBandKind kind) const {
    for (TRbBand* b : FBands)
        if (b->Kind == kind) return b;
    return nullptr;
}

// Searches the bands in kind order and returns the first match. It does not descend into child
// reports.
TRbComponent* TRbCustomReport::FindObject(const std::string& name) const {
    for (TRbBand* b : FBands)
        if (TRbComponent* c = b->ObjectByName(name)) return c;
    return nullptr;
}

void TRbCustomReport::SetDataPipeline(TDataPipeline* pipeline) { FPipeline = pipeline; }

// The base answer ends the climb made by child reports: a report that is neither a main report nor
// attached to one has no main report.
TRbReport* TRbCustomReport::MainReport() { return nullptr; }
double TRbCustomReport::PrintableWidth() { return 190; }

Rtl::TComponent* TRbCustomReport::ComponentOwner() { return this; }

// Covers a child freed by its owner before the subreport: the subreport forgets it and will not
// free it again.
TRbChildReport::~TRbChildReport() {
    if (FParent) FParent->FReport = nullptr;
}
TRbReport* TRbChildReport::MainReport() {
    TRbCustomReport* parentReport = FParent ? FParent->Report() : nullptr;
    return parentReport ? parentReport->MainReport() : nullptr;
}
double TRbChildReport::PrintableWidth() {
    TRbCustomReport* parentReport = FParent ? FParent->Report() : nullptr;
    if (!parentReport) return 190;
    // A child report has what remains to the right of its subreport's left edge: 190 mm with Left
    // 30 leaves 160. Nested children subtract again at each level, and the result never falls
    // below 1 mm.
    return std::max(1.0, parentReport->PrintableWidth() - FParent->Left);
}

TRbReport::TRbReport(Rtl::TComponent* owner) : TRbCustomReport(owner) {}

// The viewer is told before anything is torn down. Clearing the template here, and not only in the
// base destructor, lets components go while this is still a TRbReport; the base's later call then
// finds no bands.
TRbReport::~TRbReport() {
    if (FViewer) FViewer->ReportFreed();
    ClearTemplate();
}

// Drops the generated pages but keeps the template. The viewer is notified last, so it finds the
// page list already empty.
void TRbReport::ResetGenerated() {
    FPages.clear();
    FGenerated = false;
    CurrentPageNo = 0;
    if (FViewer) FViewer->ReportPagesReset();
}

// ---- Event calls

const char* BandKindName(TBandKind kind) {
    // Indexed by band kind, so the order must match the enumeration. RunEventCalls compares event
    // arguments with these names.
    static const char* const names[] = {"Title", "Header", "Detail", "Footer", "Summary"};
    return names[kind];
}

// Runs an event's calls in order. Arguments are resolved just before each call, so a later call
// sees property changes made by an earlier one. Return values are dropped, and an error such as an
// unknown function name leaves the remaining calls unrun.
void RunEventCalls(TRbBand* band, const std::vector<TEventCall>& calls) {
    TRbCustomReport* report = band->Report();
    // Searches the band's own report first, then the reports around it through the parent
    // subreports. An inner component therefore hides an outer one of the same name, and components
    // of a nested child report are not found from outside.
    auto findComponent = [&](const std::string& name) -> TRbComponent* {
        for (TRbCustomReport* r = report; r;) {
            if (TRbComponent* c = r->FindObject(name)) return c;
            auto* child = dynamic_cast<TRbChildReport*>(r);
            r = child && child->Parent() ? child->Parent()->Report() : nullptr;
        }
        return nullptr;
    };
    for (const TEventCall& call : calls) {
        TraParams params;
        for (const TEventArg& a : call.Args) {
            TraParam p;
            switch (a.Kind) {
            case eaLiteral:
                p.Value = a.Value;
                break;
            case eaBand: {
                // The event's own band, or another band of the same report by its kind.
                p.Band = band;
                // With an empty or unmatched name the event's own band stays in place. Unlike
                // components, bands are not looked up in the surrounding reports.
                if (!a.Name.empty() && report)
                    for (TRbBand* b : report->Bands())
                        if (Rtl::SameText(a.Name, BandKindName(b->Kind))) p.Band = b;
                break;
            }
            case eaComponent:
                p.Component = findComponent(a.Name);
                break;
            case eaProperty: {
                // The name is split at the first point: "Label1.Caption" reads Caption of Label1.
                // If the component is not found or there is no point, the parameter keeps its
                // default value.
                std::size_t dot = a.Name.find('.');
                TRbComponent* c = findComponent(a.Name.substr(0, dot));
                if (c && dot != std::string::npos) p.Value = raGetProperty(c, a.Name.substr(dot + 1));
                break;
            }
            }
            // One parameter is added for every argument, even an unresolved one, so that positions
            // stay the ones the function expects.
            params.push_back(std::move(p));
        }
        raCallFunction(call.Function, params);
    }
}

} // namespace ReportKit
