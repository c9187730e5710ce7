// Number fields, rings and table-cell editors that write nothing the user
// did not finish and see.
#include "platform/ui_widgets_qt.h"

#include "platform/number_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QWheelEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The refusal message's default wording; %1 takes the trimmed typed text, %2 the range's low end
// and %3 its high end.
QString sInvalidFormat = "%1 is outside the allowed range %2 - %3 and is not taken";

// A whole number as typed (decimal, 0x1F00 or 1F00h), if the text is one.
NumberText number_of(const QString &text, long long &value)
{
    // Number_Text_Parse sorts the text into three kinds: NUMBER_WHOLE with value set,
    // NUMBER_PARTIAL for text that may still become a number, and NUMBER_NONE.
    return Number_Text_Parse(text.toStdString(), value);
}

bool whole_number(const QString &text, long long &value)
{
    // Only a complete number counts; partial text or no number gives false.
    return number_of(text, value) == NUMBER_WHOLE;
}

// What a cell says of itself: a refused entry's words, then a rule's.
QString cell_tip(const QModelIndex &index, const QString &first = QString())
{
    // Order in the tip: the first part (a refused entry's words or a ring's label), then the
    // cell's own tooltip, then its rule's tip; empty parts are skipped so no blank lines appear,
    // and all empty gives "".
    QStringList parts;
    for (const QString &part : {first, index.data(Qt::ToolTipRole).toString(), index.data(kRuleTipRole).toString()})
        if (!part.isEmpty())
            parts << part;
    return parts.join('\n');
}

bool show_cell_tip(QHelpEvent *event, QAbstractItemView *view, const QString &tip)
{
    // An empty tip hides any tip still showing, so an old one does not linger over a cell that has
    // none.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view);
    // Always reports the event as handled, so the view does nothing more with it.
    return true;
}

// A cell both changed and flagged keeps its change in sight: a strip of
// the change's tint down its left edge.
void draw_change_strip(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The strip is needed only when a flag is set, because Ui_Cell_Fill then fills the cell with
    // the flag's tint instead of the change tint.
    if (!index.data(kMarkedRole).toBool() || index.data(kFlagRole).toInt() == VAL_FLAG_NONE)
        return;
    QRect strip = option.rect;
    // At most 5 pixels wide; a narrower cell is covered fully.
    strip.setWidth(std::min(5, strip.width()));
    painter.fillRect(strip, Ui_Dark() ? QColor(0xE0, 0xA0, 0x20) : Ui_Mark_Tint().darker(130));
}

void draw_refused_frame(QPainter &painter, const QRect &rect)
{
    painter.save();
    // A 2-pixel pen; the rectangle below is inset by 1 on each side so the line stays inside the
    // cell or field.
    painter.setPen(QPen(QColor(0xD0, 0x00, 0x00), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    // save and restore keep the pen and brush from leaking into painting that follows on the same
    // painter.
    painter.restore();
}

}  // namespace

void Ui_Set_Invalid_Entry_Format(const QString &format)
{
    // A format missing any of the three placeholders is ignored and the previous one stays.
    if (format.contains("%1") && format.contains("%2") && format.contains("%3"))
        sInvalidFormat = format;
}

QString Ui_Invalid_Entry_Text(const QString &typed, int lo, int hi)
{
    // Example with the default format: typed " 70000 " and range 0 to 65535 gives "70000 is
    // outside the allowed range 0 - 65535 and is not taken".
    return sInvalidFormat.arg(typed.trimmed()).arg(lo).arg(hi);
}

// ---- colours on any palette ----

bool Ui_Dark()
{
    // The palette counts as dark when its window colour's lightness is below half.
    return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

namespace {

double luminance(const QColor &c)
{
    // Turns a gamma-encoded channel from 0 to 1 into linear light; the weights below give relative
    // luminance from 0 (black) to 1 (white).
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double Ui_Contrast(const QColor &a, const QColor &b)
{
    double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 (same luminance) to 21; the 0.05 keeps black from dividing by zero, so
    // black on white is (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Ui_Readable(const QColor &want, const QColor &background, const QColor &plain)
{
    constexpr double kEnough = 5.0;   // 4.5:1, with room for the edges of small drawn text
    // A wanted colour that already reads well is kept unchanged.
    if (Ui_Contrast(want, background) >= kEnough)
        return want;
    // Black or grey means plain text: the palette's own.
    if (want.hslSaturationF() < 0.15 && plain.isValid() && Ui_Contrast(plain, background) >= kEnough)
        return plain;
    // Dark backgrounds push the text lighter, all others push it darker; hue, saturation and alpha
    // stay.
    const bool lighter = luminance(background) < 0.18;
    float h = 0, sat = 0, l = 0, a = 1;
    want.getHslF(&h, &sat, &l, &a);
    QColor c = want;
    // At most 100 steps of 0.01 lightness, enough to span the whole range; the loop stops at the
    // first colour reaching kEnough, and if lightness clamps at 0 or 1 first, the last colour
    // tried is returned.
    for (int i = 0; i < 100 && Ui_Contrast(c, background) < kEnough; ++i) {
        l = std::clamp(l + (lighter ? 0.01f : -0.01f), 0.0f, 1.0f);
        c = QColor::fromHslF(h, sat, l, a);
    }
    return c;
}

// ---- tints ----

QColor Ui_Mark_Tint()
{
    // Each tint is chosen at call time from the current palette, so it follows a switch between
    // light and dark.
    return Ui_Dark() ? QColor(0x5C, 0x48, 0x10) : QColor(0xFF, 0xE3, 0x9A);
}

QColor Ui_Note_Tint()
{
    return Ui_Dark() ? QColor(0x1F, 0x36, 0x52) : QColor(0xDC, 0xE8, 0xF5);
}

QColor Ui_Broken_Tint()
{
    return Ui_Dark() ? QColor(0x6E, 0x1E, 0x1E) : QColor(0xF6, 0xB8, 0xB8);
}

QBrush Ui_Cell_Fill(bool marked, int flag)
{
    // Precedence: broken over note over changed; with no flag and no change the brush is empty, so
    // the cell keeps its normal background.
    if (flag == VAL_FLAG_BROKEN)
        return QBrush(Ui_Broken_Tint());
    if (flag == VAL_FLAG_NOTE)
        return QBrush(Ui_Note_Tint());
    return marked ? QBrush(Ui_Mark_Tint()) : QBrush();
}

// ---- number fields ----

OrnSpinBox::OrnSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // Strong focus comes from Tab or a click only; wheelEvent below uses this to leave the wheel
    // to the parent.
    setFocusPolicy(Qt::StrongFocus);   // a wheel turn gives no focus
    // textEdited fires only for the user's own edits, never for setText, so only typing can flag a
    // refusal.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &) { check_text(); });
    // editingFinished comes on Enter or focus loss; finish reports a value only when it differs
    // from the last committed one.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { finish(); });
}

// For the program's own values: committed_ is updated too, so a later finish does not report this
// value as the user's, and any refusal shown is cleared with the saved tooltip put back.
void OrnSpinBox::set_committed(int value)
{
    setValue(value);
    committed_ = value;
    if (flagged_) {
        flagged_ = false;
        setToolTip(plain_tip_);
        update();
    }
}

void OrnSpinBox::check_text()
{
    long long v = 0;
    // Partial or non-number text leaves the flag as it is.
    if (!whole_number(cleanText(), v))
        return;
    bool refused = v < minimum() || v > maximum();
    // Nothing to do for an in-range number with no flag shown; a refused number while already
    // flagged still runs on so the tip names the new text.
    if (refused == flagged_ && !refused)
        return;
    // The field's own tooltip is saved only when the flag is first raised, so refusal text never
    // replaces it.
    if (!flagged_)
        plain_tip_ = toolTip();
    flagged_ = refused;
    setToolTip(refused ? Ui_Invalid_Entry_Text(cleanText(), minimum(), maximum()) : plain_tip_);
    update();
}

void OrnSpinBox::finish()
{
    // Example: committed 10, user finishes on 10 again: no on_commit.
    if (value() == committed_)
        return;
    committed_ = value();
    if (on_commit)
        on_commit();
}

void OrnSpinBox::commit_typed()
{
    // Order matters: the refusal is flagged before interpretText, which keeps the last valid value
    // for out-of-range text; finish then reports only a real change.
    check_text();
    interpretText();
    finish();
}

// The body of a field's text, without its prefix and suffix.
QString OrnSpinBox::body_of(const QString &text) const
{
    QString body = text;
    // Prefix and suffix are removed only where they actually stand at the start and end.
    if (!prefix().isEmpty() && body.startsWith(prefix()))
        body.remove(0, prefix().size());
    if (!suffix().isEmpty() && body.endsWith(suffix()))
        body.chop(suffix().size());
    return body;
}

QValidator::State OrnSpinBox::validate(QString &text, int &) const
{
    // Decimal or hex as the engineer writes it; a number outside the range
    // stays as typed, to be shown as refused, the value keeping its last
    // valid number.
    long long v = 0;
    switch (number_of(body_of(text), v)) {
    // Example with range 0 to 100: "250" is Intermediate, so the field keeps showing 250 while
    // value() stays the last valid number; Invalid would have refused the keystroke.
    case NUMBER_WHOLE: return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    case NUMBER_PARTIAL: return QValidator::Intermediate;
    case NUMBER_NONE: break;
    }
    return QValidator::Invalid;
}

int OrnSpinBox::valueFromText(const QString &text) const
{
    long long v = 0;
    // Non-numbers and numbers out of range give the current value, so the value never leaves the
    // range.
    if (!whole_number(body_of(text), v) || v < minimum() || v > maximum())
        return value();
    return (int)v;
}

QString OrnSpinBox::textFromValue(int v) const
{
    // Hex is zero-padded to at least four digits with the digits in capitals: 31 gives "0x001F".
    if (hex_)
        return "0x" + QString("%1").arg(v, 4, 16, QChar('0')).toUpper();
    return QString::number(v);
}

void OrnSpinBox::set_hex(bool hex)
{
    if (hex_ == hex)
        return;
    hex_ = hex;
    // Signals are blocked while the text is reformatted, so switching the display form is not
    // taken for an edit; setText puts the new form in the field directly.
    QSignalBlocker quiet(this);
    setValue(value());
    lineEdit()->setText(textFromValue(value()));
}

void OrnSpinBox::wheelEvent(QWheelEvent *event)
{
    // An unfocused field passes the wheel on instead of changing its value.
    if (!hasFocus()) {
        event->ignore();   // on to the parent, which may scroll
        return;
    }
    QSpinBox::wheelEvent(event);
}

void OrnSpinBox::keyPressEvent(QKeyEvent *event)
{
    // Enter is checked before the base class handles it, because that puts the last valid number
    // back and the out-of-range text would be lost.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        check_text();
    QSpinBox::keyPressEvent(event);
}

void OrnSpinBox::focusOutEvent(QFocusEvent *event)
{
    // Checked before the base handling, which finishes editing and replaces refused text.
    check_text();
    QSpinBox::focusOutEvent(event);
}

void OrnSpinBox::paintEvent(QPaintEvent *event)
{
    QSpinBox::paintEvent(event);
    // The red frame is drawn over the normal painting only while a refusal is shown.
    if (flagged_) {
        QPainter painter(this);
        draw_refused_frame(painter, rect());
    }
}

// ---- rings ----

OrnComboBox::OrnComboBox(QWidget *parent) : QComboBox(parent)
{
    // As for number fields: strong focus, and the wheel works only with focus.
    setFocusPolicy(Qt::StrongFocus);
}

// At least as wide as its longest item, whatever items it holds now: an
// item made for a code the ring lacks ("code 65535") is never cut.  (Qt's
// own hint is worked out once and kept.)
QSize OrnComboBox::fitted(QSize hint) const
{
    int widest = 0;
    // The widest item's text width, measured with the current items every time.
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style adds the frame, the arrow and the padding around the widest text.
    QSize need = style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, fontMetrics().height()), this);
    // Never narrower than Qt's own hint; the height is Qt's.
    return QSize(std::max(hint.width(), need.width()), hint.height());
}

QSize OrnComboBox::sizeHint() const
{
    return fitted(QComboBox::sizeHint());
}

QSize OrnComboBox::minimumSizeHint() const
{
    return fitted(QComboBox::minimumSizeHint());
}

void OrnComboBox::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

// ---- table cells ----

QWidget *IntDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *spin = new OrnSpinBox(parent);
    // No frame, so the editor sits flush in the cell.
    spin->setFrame(false);
    spin->setRange(lo_, hi_);
    // Hex only when the range has no negatives, matching displayText, which shows negatives in
    // decimal.
    spin->set_hex(hex_ && lo_ >= 0);
    // Keyboard tracking off means the value changes only when editing is finished.
    spin->setKeyboardTracking(false);   // the value is what was finished, never a prefix typed on the way
    return spin;
}

QString IntDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    bool ok = false;
    int v = value.toInt(&ok);
    // Same form as the editor's: 31 shows as "0x001F"; negatives fall through to decimal.
    if (hex_ && ok && v >= 0)
        return "0x" + QString("%1").arg(v, 4, 16, QChar('0')).toUpper();
    if (ok)
        return QString::number(v);   // as typed: no thousands separators in an address
    // Values that are not integers keep Qt's own text.
    return QStyledItemDelegate::displayText(value, locale);
}

void IntDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Flagged as typed (before Enter put the last valid number back).
    auto *spin = static_cast<OrnSpinBox *>(editor);
    // A refused entry stores only the refusal words as the cell's tooltip and marks it refused;
    // paint and helpEvent then show the frame and the words.
    if (spin->flagged()) {
        model->setData(index, spin->toolTip(), Qt::ToolTipRole);
        model->setData(index, true, kRefusedEntryRole);
        return;   // the cell keeps its last valid number
    }
    // Takes the typed text into the value before reading it; clearing the tooltip and refused mark
    // removes any earlier refusal.
    spin->interpretText();
    model->setData(index, spin->value(), Qt::EditRole);
    model->setData(index, QString(), Qt::ToolTipRole);
    model->setData(index, false, kRefusedEntryRole);
}

void IntDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The strip and the frame are drawn after the cell's normal painting so they stay on top.
    QStyledItemDelegate::paint(painter, option, index);
    draw_change_strip(*painter, option, index);
    if (index.data(kRefusedEntryRole).toBool())
        draw_refused_frame(*painter, option.rect);
}

bool IntDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    // Only tooltip requests on a real cell are answered here; other help events go to the base
    // class.
    if (event && event->type() == QEvent::ToolTip && index.isValid())
        return show_cell_tip(event, view, cell_tip(index));
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QString RingDelegate::label_of(const QString &item) const
{
    // items_ and labels_ pair up by position; an unknown item, a missing label or an empty one
    // shows the item itself.
    int at = (int)items_.indexOf(item);
    return at >= 0 && at < labels_.size() && !labels_[at].isEmpty() ? labels_[at] : item;
}

QWidget *RingDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new OrnComboBox(parent);
    // Each entry shows its label and carries the raw item as data, which is what setModelData
    // stores.
    for (const QString &item : items_)
        box->addItem(label_of(item), item);
    return box;
}

void RingDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    int at = box->findData(index.data().toString());
    // A value not among the items selects the first entry.
    box->setCurrentIndex(at < 0 ? 0 : at);
}

void RingDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Stores the raw item, never the label shown.
    model->setData(index, static_cast<QComboBox *>(editor)->currentData().toString());
}

QString RingDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return label_of(value.toString());
}

void RingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    draw_change_strip(*painter, option, index);
}

bool RingDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid())
        return show_cell_tip(event, view, cell_tip(index, label_of(index.data().toString())));
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- the edit in progress ----

void Ui_Commit_Pending_Edit(QWidget *window)
{
    // Walks up from the window's focus widget, which may be a child such as a spin box's line
    // edit; a null window or no focus does nothing, and the window itself is not examined.
    QWidget *focus = window ? window->focusWidget() : nullptr;
    for (QWidget *w = focus; w && w != window; w = w->parentWidget()) {
        QWidget *parent = w->parentWidget();
        // A cell editor's parent is the view's viewport, which is how an open cell editor is
        // recognised.
        auto *view = parent ? qobject_cast<QAbstractItemView *>(parent->parentWidget()) : nullptr;
        if (view && view->viewport() == parent) {
            // w is the editor open in a cell: store it and close it, as
            // leaving the cell does.
            if (QAbstractItemDelegate *delegate = view->itemDelegateForIndex(view->currentIndex())) {
                // The data is stored before the editor closes; closing first would drop the typed
                // value.
                emit delegate->commitData(w);
                emit delegate->closeEditor(w, QAbstractItemDelegate::NoHint);
            }
            // Stops here even when the current cell has no delegate.
            return;
        }
        // A standalone number field is committed as Enter would.
        if (auto *spin = dynamic_cast<OrnSpinBox *>(w)) {
            spin->commit_typed();
            return;
        }
    }
}

namespace {

constexpr qreal kSmallestPoints = 7.0;   // a fitted text is never drawn smaller

// A fitted text laid out in width, broken between words and, where a word
// (a device path) is longer than the line, inside it; its height.
qreal lay_out_anywhere(QTextLayout &layout, const QLabel *label, qreal width)
{
    // Only the horizontal alignment applies here; the vertical placement is done by the caller.
    QTextOption option(label->alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    // Each line takes the full width and goes below the one before; the summed heights give the
    // text's height.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QString layout_text(const QString &text)
{
    QString out = text;
    // Line feeds become line separators so QTextLayout breaks lines at them.
    out.replace('\n', QChar::LineSeparator);
    return out;
}

bool fits_anywhere(const QLabel *label, const QFont &font, const QRect &area, const QString &text)
{
    QTextLayout layout(layout_text(text), font);
    // Width is always kept by breaking, so only height decides the fit.
    return lay_out_anywhere(layout, label, area.width()) <= area.height();
}

// QLabel breaks only between words: such a text is drawn here.
void paint_wrapped_anywhere(QLabel *label)
{
    // Filter returns true for this paint, so QLabel paints nothing, not even its frame; the frame
    // is drawn here as QFrame would.
    QPainter p(label);
    QStyleOptionFrame frame;
    frame.initFrom(label);
    frame.frameShape = QFrame::Shape(label->frameShape());
    frame.lineWidth = label->lineWidth();
    frame.midLineWidth = label->midLineWidth();
    if (label->frameShadow() == QFrame::Sunken)
        frame.state |= QStyle::State_Sunken;
    else if (label->frameShadow() == QFrame::Raised)
        frame.state |= QStyle::State_Raised;
    label->style()->drawControl(QStyle::CE_ShapedFrame, &frame, &p, label);
    // Same inset as Ui_Fit_Label_Text uses, so fitting and drawing agree.
    const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    QTextLayout layout(layout_text(label->text()), label->font());
    const qreal height = lay_out_anywhere(layout, label, area.width());
    qreal top = area.top();
    // Vertical alignment applied to the laid-out height.
    if (label->alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (label->alignment() & Qt::AlignBottom)
        top += area.height() - height;
    // The text colour comes from the label's palette, from the disabled group when the label is
    // disabled.
    p.setPen(label->palette().color(label->isEnabled() ? QPalette::Active : QPalette::Disabled, label->foregroundRole()));
    layout.draw(&p, QPointF(area.left(), top));
}

// Fits a label again whenever its size changes, and draws it when it
// needs breaks inside words.
class FitOnResize : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only installed on labels, by Ui_Bind_Calm_Properties.
        auto *label = static_cast<QLabel *>(watched);
        if (event->type() == QEvent::Resize)
            Ui_Fit_Label_Text(label);
        if (event->type() == QEvent::Paint && label->property("ornWrapAnywhere").toBool()) {
            paint_wrapped_anywhere(label);
            // Returning true swallows the paint so QLabel does not draw over it.
            return true;
        }
        return false;
    }
};

// Whether text fits rect in font with the label's alignment and wrapping.
bool fits(const QFont &font, const QRect &rect, int flags, const QString &text)
{
    // Bounding rectangle with the label's alignment and word wrap; both width and height must fit.
    QRect need = QFontMetrics(font).boundingRect(rect, flags, text);
    return need.height() <= rect.height() && need.width() <= rect.width();
}

}  // namespace

void Ui_Fit_Label_Text(QLabel *label)
{
    // Only labels marked with ornFitText are fitted.
    if (!label->property("ornFitText").toBool())
        return;
    QVariant base = label->property("ornBaseFont");
    // The first call records the font and tooltip set by the program; each later fit starts again
    // from that font, so a label grown larger gets its text back larger.
    if (!base.isValid()) {
        label->setProperty("ornBaseFont", label->font());
        label->setProperty("ornPlainTip", label->toolTip());
        base = label->font();
    }
    QFont font = base.value<QFont>();
    const QString text = label->text();
    const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // An empty text or unusable area counts as fitting with the base font.
    bool whole = true, anywhere = false;
    // Starts from the base font and steps down 0.5 point to kSmallestPoints: a 10-point font tries
    // 10, 9.5 and so on to 7, at most 7 sizes; returns whether the last size fits.
    auto shrink = [&](bool inside_words) {
        auto fit = [&] { return inside_words ? fits_anywhere(label, font, area, text) : fits(font, area, flags, text); };
        font = base.value<QFont>();
        qreal size = font.pointSizeF();
        while (!fit() && size > kSmallestPoints) {
            size = std::max(kSmallestPoints, size - 0.5);
            font.setPointSizeF(size);
        }
        return fit();
    };
    // A font sized in pixels has no point size and is left as it is.
    if (area.isValid() && !text.isEmpty() && font.pointSizeF() > 0) {
        whole = shrink(false);
        // A word longer than the line (a device path) may be broken inside.
        if (!whole && label->wordWrap())
            whole = anywhere = shrink(true);
        // Fitting neither way falls back to breaking between words at the smallest size, with the
        // tip showing the whole text.
        if (!whole)
            shrink(false);
    }
    // The repaint switches drawing between QLabel and paint_wrapped_anywhere.
    if (label->property("ornWrapAnywhere").toBool() != anywhere) {
        label->setProperty("ornWrapAnywhere", anywhere);
        label->update();
    }
    if (label->font() != font)
        label->setFont(font);
    // Cut: the whole text, then what the label says of itself.
    QString plain = label->property("ornPlainTip").toString();
    // Fitted: the program's tooltip. Cut: the whole text, then that tooltip after a blank line, or
    // the text alone when there is none; a text equal to the tooltip is not shown twice.
    QString tip = whole || text == plain ? plain : plain.isEmpty() ? text : text + "\n\n" + plain;
    if (label->toolTip() != tip)
        label->setToolTip(tip);
}

void Ui_Bind_Calm_Properties(QWidget *top)
{
    for (QWidget *w : top->findChildren<QWidget *>()) {
        // A hidden widget marked ornKeepPlace keeps its space, so the layout around it does not
        // move.
        if (w->property("ornKeepPlace").toBool()) {
            QSizePolicy policy = w->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            w->setSizePolicy(policy);
        }
        if (auto *label = qobject_cast<QLabel *>(w); label && label->property("ornFitText").toBool()) {
            // The filter is parented to the label, so it goes with it.
            label->installEventFilter(new FitOnResize(label));
            // Fitted at once, not only at the first resize.
            Ui_Fit_Label_Text(label);
        }
    }
}
