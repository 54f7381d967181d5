/*
 * Implements a masked date entry field and the shared date locale behind it. The locale's short
 * pattern fixes the order of day, month and year; MakeMasks turns it into a picture mask and an
 * edit mask, and SetAsDate and AsDate convert between date and text by that picture mask. A date
 * is a whole day number, and a value with a fraction, usually MinDate + 0.1, stands for no date.
 * Leaving the field normalizes the text and checks the limits. Without focus the field paints the
 * formatted date itself, and a press on its button calls the OpenCalendar hook.
 */
#include "service/packs/cxfields/CXOvcPictureFields.h"

#include "service/packs/cxcontrols/CXMessages.h"
#include "service/packs/cxcontrols/StringManipulation.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"

#include <QWidget>

#include <cctype>
#include <cmath>
#include <langinfo.h>

namespace CXFields {

using namespace UiKit;

namespace {

// The short date pattern of the C library's locale in the d/M/y letters.
std::string CLocaleShortDate() {
    // D_FMT is a strftime pattern: "%d.%m.%Y" becomes "dd.MM.yyyy". Literal characters are copied,
    // and specifiers without a case below are dropped.
    const std::string_view fmt = nl_langinfo(D_FMT);
    std::string out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            out += fmt[i];
            continue;
        }
        switch (fmt[++i]) {
        case 'd':
        case 'e': out += "dd"; break;
        case 'm': out += "MM"; break;
        case 'y': out += "yy"; break;
        case 'Y': out += "yyyy"; break;
        case 'D': out += "MM/dd/yy"; break;
        case 'F': out += "yyyy-MM-dd"; break;
        default: break;
        }
    }
    // A result without a day letter cannot serve as a date pattern, so the fixed one replaces it.
    return out.find_first_of("dD") == std::string::npos ? std::string("MM/dd/yyyy") : out;
}

TDateLocale& Locale() {
    // Built at the first use, so a C locale set after that no longer changes it. SetDateLocale can
    // still replace it.
    static TDateLocale locale = MakeDateLocale(CLocaleShortDate());
    return locale;
}

// The first occurrences of D, M and Y in an upper-cased pattern, in order.
std::string PartOrder(const std::string& pattern) {
    // Both "dd.MM.yyyy" and "DD.MM.YYYY" give "DMY". Separators, other letters and repeats are
    // skipped.
    std::string order;
    for (char c : pattern) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
    }
    return order;
}

} // namespace

const TDateLocale& DateLocale() { return Locale(); }
// Existing fields keep the masks they were built with until DateFormatChanged is called on them.
void SetDateLocale(const TDateLocale& locale) { Locale() = locale; }

TDateLocale MakeDateLocale(const std::string& shortDateFormat) {
    TDateLocale l;
    l.ShortDateFormat = shortDateFormat;
    l.LongDateFormat = "dddd, mmmm d, yyyy";
    // The first character that is not a letter becomes the separator, such as '.' in "dd.MM.yyyy".
    // A pattern of letters alone leaves the member's initial value.
    for (char c : shortDateFormat)
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            l.DateSeparator = c;
            break;
        }
    for (int m = 0; m < 12; ++m) {
        // The year and day only serve to make a valid date for each month, from which the
        // formatter supplies the names.
        const Rtl::TDateTime d = Rtl::EncodeDate(2001, m + 1, 1);
        l.LongMonthNames[static_cast<std::size_t>(m)] = Rtl::FormatDateTime("mmmm", d);
        l.ShortMonthNames[static_cast<std::size_t>(m)] = Rtl::FormatDateTime("mmm", d);
    }
    return l;
}

// Stays empty until a calendar form hooks itself in, so it is tested before each call.
std::function<void(TCXDateEdit*)> TCXDateEdit::OpenCalendar;

TCXDateEdit::TCXDateEdit(Rtl::TComponent* owner) : TCustomMaskEdit(owner) {
    MinDate = Rtl::EncodeDate(1700, 1, 1);
    MaxDate = Rtl::EncodeDate(2199, 12, 31);
    SetTabStop(true);
    MakeMasks();
    // Without tracking, Qt reports moves only while a mouse button is down, and EditMouse could
    // not change the cursor over the calendar button.
    Widget()->setMouseTracking(true);
}

const Rtl::TPropertyTable& TCXDateEdit::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TCXDateEdit;
        // Color, DisabledColor and Enabled go through this class's own setters, so values set
        // through the table also update the colors that PaintFrame uses.
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("Color", ColorTypeInfo(), &E::Color, &E::SetColor)
            .Default(clWindow)
            .Property("DisabledColor", ColorTypeInfo(), &E::DisabledColor, &E::SetDisabledColor)
            .Default(clWindow)
            .Property("Enabled", &E::EditEnabled, &E::SetEditEnabled)
            .Property("Epoch", &E::Epoch, &E::SetEpoch)
            .Default(1980)
            .Property("ShowCalendar", &E::ShowCalendar, &E::SetShowCalendar)
            .Default(0)
            .Property("ParentShowHint", [](E& c) { return c.ParentShowHint; }, [](E& c, bool v) { c.ParentShowHint = v; })
            .Default(1)
            .Property("ShowHint", [](E& c) { return c.ShowHint; }, [](E& c, bool v) { c.ShowHint = v; })
            .Property("TabOrder", [](E& c) { return c.TabOrder(); }, [](E& c, int v) { c.SetTabOrder(v); })
            .Default(-1)
            .Property("TabStop", [](E& c) { return c.TabStop(); }, [](E& c, bool v) { c.SetTabStop(v); })
            .Default(1)
            .Property("Visible", [](E& c) { return c.Visible(); }, [](E& c, bool v) { c.SetVisible(v); })
            .Default(1);
        for (const char* event : {"OnChange", "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
                                  "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                                  "OnMouseMove", "OnMouseUp", "OnStartDrag", "OnError"})
            b.Declared(event, nullptr);
        return b.Build();
    }();
    return table;
}

// Tests only for a missing fraction. Whether the date lies within the limits is checked in DoExit.
bool TCXDateEdit::IsValidDate(Rtl::TDateTime value) { return value == std::floor(value); }

// Puts a year below 100 into the hundred years that start at the epoch. With epoch 1980 the
// century is 1900: 80 gives 1980, while 79 is below 80 and gives 1900 + 100 + 79 = 2079. Years
// from 100 up to 65535 come back unchanged.
int TCXDateEdit::ResolveEpoch(int year, int epoch) {
    const auto y16 = static_cast<std::uint16_t>(year);
    if (y16 >= 100) return year;
    const int century = (epoch / 100) * 100;
    return y16 < epoch % 100 ? y16 + century + 100 : y16 + century;
}

// For "dd.MM.yyyy" the picture mask becomes "DD.MM.YYYY" and the edit mask "!90.90.9900;1; ". In
// VCL edit masks 0 demands a digit and 9 allows one, so a one-digit day and a two-digit year can
// be typed. The year has four places even if the locale's pattern has two.
void TCXDateEdit::MakeMasks() {
    const TDateLocale& l = DateLocale();
    const std::string order = PartOrder(l.ShortDateFormat);
    FPictureMask.clear();
    std::string edit;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) {
            FPictureMask += l.DateSeparator;
            edit += l.DateSeparator;
        }
        FPictureMask += order[i] == 'D' ? "DD" : order[i] == 'M' ? "MM" : "YYYY";
        edit += order[i] == 'Y' ? "9900" : "90";
    }
    FEditMaskText = "!" + edit + ";1; ";
}

void TCXDateEdit::SetAsDate(Rtl::TDateTime value) {
    // Clearing comes first, so a value that stands for no date leaves the field empty.
    SetEditText("");
    if (!IsValidDate(value)) return;
    const Rtl::TDateTimeParts p = Rtl::DecodeDateTime(value);
    std::string text;
    // Walks the picture mask part by part: two characters for day or month, four for the year, one
    // for a separator. In "DD.MM.YYYY" i takes the values 0, 3 and 6, and 5 March 2024 becomes
    // "05.03.2024".
    for (std::size_t i = 0; i < FPictureMask.size(); i += 2) {
        const char part = FPictureMask[i];
        char buf[8];
        if (part == 'Y') {
            std::snprintf(buf, sizeof buf, "%.4d", p.Year);
            i += 2;
        } else {
            std::snprintf(buf, sizeof buf, "%.2d", part == 'D' ? p.Day : p.Month);
        }
        text += buf;
        if (i + 2 < FPictureMask.size()) {
            text += FPictureMask[i + 2];
            ++i;
        }
    }
    SetEditMask(FEditMaskText);
    SetEditText(text);
}

Rtl::TDateTime TCXDateEdit::AsDate() {
    const std::string raw = EditText();
    const std::string trimmed = Rtl::Trim(raw);
    // An untouched mask holds only blanks and separators, so its first visible character is no
    // digit. The fraction marks the result as no date for IsValidDate.
    if (trimmed.empty() || !std::isdigit(static_cast<unsigned char>(trimmed[0]))) return MinDate + 0.1;
    char sep = 0;
    for (char c : trimmed)
        if (c != ' ' && !std::isdigit(static_cast<unsigned char>(c))) {
            sep = c;
            break;
        }
    // Blanks left over from the mask would stand between the numbers: "5 .3 .24  " becomes
    // "5.3.24" before the three numbers are taken out.
    std::string compact;
    for (char c : raw)
        if (c != ' ') compact += c;
    std::int32_t n[3] = {0, 0, 0};
    const std::string fmt = std::string("%d") + sep + "%d" + sep + "%d";
    CXControls::StringManipulation::Extract(compact, fmt, {n[0], n[1], n[2]});
    // The order comes from the field's own mask and not from the current locale, so text is still
    // read in the layout it was entered in after the locale has changed.
    const std::string order = PartOrder(FPictureMask);
    int day = 0, month = 0, year = 0;
    for (std::size_t i = 0; i < order.size() && i < 3; ++i)
        (order[i] == 'D' ? day : order[i] == 'M' ? month : year) = n[i];
    // A day or month that was left out counts as 1. A missing year stays 0 and goes through the
    // epoch rule, which makes it 2000 for epoch 1980.
    if (day == 0) day = 1;
    if (month == 0) month = 1;
    // An impossible date such as 31 April raises an exception here, which callers have to expect.
    return Rtl::EncodeDate(ResolveEpoch(year, FEpoch), month, day);
}

void TCXDateEdit::DoExit() {
    Rtl::TDateTime d = 0;
    try {
        // Writing the date back brings the text into full form: "5.3.24" becomes "05.03.2024" with
        // epoch 1980. If AsDate raises, SetAsDate has not run yet, so the faulty text stays in the
        // field to be corrected.
        SetAsDate(AsDate());
        d = AsDate();
    } catch (...) {
        DoOnError(this, deInvalidData);
        return;
    }
    if (IsValidDate(d)) {
        // A MaxDate of 0 means no upper limit, while the lower limit is tested in any case. After
        // an error the inherited exit handling is skipped.
        if (MaxDate != 0 && d > MaxDate) {
            DoOnError(this, deOverFlow);
            return;
        }
        if (d < MinDate) {
            DoOnError(this, deUnderFlow);
            return;
        }
    } else {
        SetEditText("");
        SetModified(false);
    }
    TCustomMaskEdit::DoExit();
    Invalidate();
}

void TCXDateEdit::DoOnError(Rtl::TObject* sender, TDateEditError error) {
    // With a handler attached the error counts as handled unless the handler sets the flag to
    // false. Without one, the message below appears.
    bool handled = static_cast<bool>(OnError);
    if (OnError) OnError(sender, error, handled);
    if (!handled) {
        BaseRuntime::tcGUI::GuiHost().MessageBeep(0);
        // The field has no focus while the message is up. The flag keeps PaintFrame from covering
        // the typed text with a formatted date.
        FShowingError = true;
        std::string text;
        if (error == deInvalidData) {
            text = "Value is not a valid date";
        } else {
            const std::string& pattern =
                error == deOverFlow ? DateLocale().LongDateFormat : DateLocale().ShortDateFormat;
            text = "Value is not within required Range:\r\n" + Rtl::FormatDateTime(pattern, MinDate) + ".." +
                   Rtl::FormatDateTime(pattern, MaxDate);
        }
        CXControls::CXMessageDlg(CXControls::RSCXMsgError, text, "", Rtl::Now(), 0, "ERROR",
                                 CXControls::TCXMsgDlgButtons{CXControls::abOK}, CXControls::abCustom, 0, "",
                                 nullptr, nullptr, nullptr);
        SetFocus();
        Invalidate();
    }
    FShowingError = false;
}

void TCXDateEdit::SetColor(TColor value) {
    FColor = value;
    // A disabled field keeps showing its disabled color. The new one is stored, and SetEditEnabled
    // applies it on enabling.
    if (Enabled()) TCustomMaskEdit::SetColor(value);
}

void TCXDateEdit::SetEditEnabled(bool value) {
    if (Enabled() == value) return;
    SetEnabled(value);
    TCustomMaskEdit::SetColor(value ? FColor : FDisabledColor);
    FCanvasFontColor = value ? Font()->Color() : clGrayText;
    Invalidate();
}

void TCXDateEdit::SetShowCalendar(bool value) {
    FShowCalendar = value;
    Invalidate();
}

void TCXDateEdit::Loaded() {
    TCustomMaskEdit::Loaded();
    const QRect r = Widget()->rect();
    // The button is a square at the right end, as wide as the field is high. QRect's right and
    // bottom are the last pixels inside, hence the + 1: a field of 100 by 20 gives 80, 0, 100, 20.
    FButtonRect = {r.right() + 1 - r.height(), r.top(), r.right() + 1, r.bottom() + 1};
    FSavedCursor = Widget()->cursor().shape();
}

void TCXDateEdit::DateFormatChanged() {
    Rtl::TDateTime d = MinDate + 0.1;
    try {
        // The text must be read before MakeMasks replaces the mask that describes its layout. Text
        // that cannot be read keeps the fractional value, and SetAsDate then empties the field.
        d = AsDate();
    } catch (const Rtl::Exception&) {
    }
    MakeMasks();
    SetEditMask(FEditMaskText);
    SetMaxLength(static_cast<int>(FEditMaskText.size()));
    SetAsDate(d);
}

void TCXDateEdit::AdjustTextMargins(int&, int&, int& right, int&) {
    // Keeps the text clear of the button. Until Loaded has set the rectangle, the widget's height
    // stands in for the button's width.
    if (FShowCalendar) right += FButtonRect.Height() > 0 ? FButtonRect.Height() : Widget()->height();
}

void TCXDateEdit::PaintFrame(TCanvas& canvas) {
    if (!Focused() && !FShowingError) {
        Rtl::TDateTime d = MinDate + 0.1;
        try {
            d = AsDate();
        } catch (const Rtl::Exception&) {
        }
        const QRect r = Widget()->rect();
        canvas.Brush().SetColor(Enabled() ? FColor : FDisabledColor);
        canvas.FillRect({0, 0, r.width(), r.height()});
        canvas.Font().SetColor(FCanvasFontColor);
        // With no date, or one that cannot be read, the plain text is drawn instead.
        canvas.TextOut(1, 1, IsValidDate(d) ? Rtl::FormatDateTime(DateLocale().ShortDateFormat, d) : Text());
    }
    // Comes last, because the fill above covers the whole field including the button's area.
    PrintButton(canvas);
}

void TCXDateEdit::PrintButton(TCanvas& canvas) {
    if (!FShowCalendar || FButtonRect.Width() <= 0) return;
    // The scroll bar's down button: a raised face with the arrow, gray while the field is disabled.
    const TEdges& r = FButtonRect;
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(r);
    canvas.Pen().SetColor(clBtnHighlight);
    canvas.Polyline({{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right - 1, r.Top}});
    canvas.Pen().SetColor(clBtnShadow);
    canvas.Polyline({{r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left - 1, r.Bottom - 1}});
    // The arrow is centered in the button: for the rectangle 80, 0, 100, 20 its corners are (87,
    // 9), (93, 9) and (90, 12).
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    const TColor arrow = Enabled() ? clBtnText : clGrayText;
    canvas.Pen().SetColor(arrow);
    canvas.Brush().SetColor(arrow);
    canvas.Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
}

bool TCXDateEdit::EditMouse(TEditMouse kind, int x, int y) {
    const bool inButton = FShowCalendar && x >= FButtonRect.Left && x < FButtonRect.Right && y >= FButtonRect.Top &&
                          y < FButtonRect.Bottom;
    // The press is reported as handled even if no calendar is hooked in, so the edit does not act
    // on it.
    if (kind == emDown && inButton) {
        if (OpenCalendar) OpenCalendar(this);
        return true;
    }
    if (kind == emMove) {
        // The cursor is set only when the mouse crosses the button's edge. FArrowCursor remembers
        // the side, and FSavedCursor holds the shape noted in Loaded.
        if (inButton && !FArrowCursor) Widget()->setCursor(Qt::ArrowCursor);
        else if (!inButton && FArrowCursor) Widget()->setCursor(static_cast<Qt::CursorShape>(FSavedCursor));
        FArrowCursor = inButton;
    }
    return false;
}

void TCXDateEdit::DoEnter() {
    TCustomMaskEdit::DoEnter();
    // The repaint replaces the date drawn by PaintFrame with the editable text. DoExit asks for
    // the reverse.
    Invalidate();
}

} // namespace CXFields
