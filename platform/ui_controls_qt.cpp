// Controls, tables, list boxes, pictures and menus addressed by id.
#include "platform/ui_toolkit_qt.h"
#include "platform/ui_widgets_qt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstring>

QString Ui_Native_Path(const char *path);

namespace {

// Copies text into a caller's buffer of size bytes, always terminated.
int copy_out(const QString &text, char *out, size_t size)
{
    // A null or zero-size buffer cannot hold even the terminator, so nothing is written and the
    // call fails instead.
    if (!out || size == 0)
        return UI_ERR_BAD_VALUE;
    QByteArray utf8 = text.toUtf8();
    // At most size - 1 bytes are copied, leaving room for the terminator; for example "hello" into
    // a 4-byte buffer gives "hel". The cut is silent and still returns 0.
    size_t n = std::min((size_t)utf8.size(), size - 1);
    std::memcpy(out, utf8.constData(), n);
    out[n] = '\0';
    return 0;
}

// Text messages and progress indicators are drawn at once, so a long
// callback that reports its progress is seen to advance.
void draw_now(QWidget *w)
{
    // Hidden widgets are skipped. repaint draws at once, while update would wait for the event
    // loop, which a long callback does not give back.
    if (w->isVisible())
        w->repaint();
}

// Checks a toggle button and, when either caption has been set, shows the caption for the new
// state; with neither set, the button keeps the text it has.
void set_toggle(UiControl &c, bool on)
{
    // Both callers reach this only for KIND_TOGGLE, so the widget is a QPushButton.
    auto *b = static_cast<QPushButton *>(c.widget.data());
    b->setChecked(on);
    // If only one caption is set, the other state shows empty text: with on_text "Run" and
    // off_text empty, switching off shows a blank button.
    if (!c.on_text.isEmpty() || !c.off_text.isEmpty())
        Ui_Set_Button_Text(b, on ? c.on_text : c.off_text);
}

// Marks ring items made for a code the ring does not list.
constexpr int kAddedItemRole = Qt::UserRole + 41;

// Tints or untints the Base and Button roles. With again set, the tint is applied even when the
// state has not changed, which Ui_Refresh_Colours needs after it has reset the palette.
void set_marked(UiControl &c, bool on, bool again = false)
{
    QWidget *w = c.widget;
    // Without again, asking for the state the control already has does nothing.
    if (c.marked == on && !again)
        return;
    c.marked = on;
    QPalette pal = w->palette();
    // The application's palette for this kind of widget, not the widget's own, so unmarking brings
    // back the plain colours whatever tint was there before.
    QPalette plain = QApplication::palette(w);
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
        pal.setColor(role, on ? Ui_Mark_Tint() : plain.color(role));
    w->setPalette(pal);
    // The tint is carried only by the Base and Button roles; the widget fills no background of its
    // own.
    w->setAutoFillBackground(false);
    w->update();
}

// Splits 0xRRGGBB into its three parts; bits above the lowest 24 are ignored, so 0x12FF8000 gives
// (255, 128, 0).
QColor color_of(int rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The colour the program set, made readable on the control's own ground.
void apply_text_colour(UiControl &c)
{
    // Nothing happens until ATTR_TEXT_COLOR has been set once; from then on the stored colour is
    // applied again by Ui_Refresh_Colours whenever the palette changes.
    QWidget *w = c.widget;
    if (!w || !c.text_color_set)
        return;
    QPalette pal = w->palette();
    // The ground as the palette in use paints it (the widget's own may not
    // have taken a new one yet).
    const QPalette in_use = QApplication::palette(w);
    // Ui_Readable is given the wanted colour, the control's ground and the ordinary text colour,
    // all taken from the palette in use.
    QColor shown = Ui_Readable(color_of(c.text_color), in_use.color(w->backgroundRole()), in_use.color(w->foregroundRole()));
    // All three text roles are set because labels draw with WindowText, buttons with ButtonText
    // and editable fields such as spin boxes with Text.
    pal.setColor(QPalette::WindowText, shown);
    pal.setColor(QPalette::ButtonText, shown);
    pal.setColor(QPalette::Text, shown);
    w->setPalette(pal);
}

// A table cell's text in the colour the program set, readable on the table.
void apply_cell_colour(QTableWidget *t, QTableWidgetItem *item)
{
    // A cell the program never coloured carries no kTextColourRole value and keeps the foreground
    // it has.
    QVariant want = item->data(kTextColourRole);
    if (!want.isValid())
        return;
    // Cells are drawn on Base, so the colour is judged against the table's Base and Text in the
    // palette in use.
    const QPalette in_use = QApplication::palette(t);
    item->setForeground(
        QBrush(Ui_Readable(color_of(want.toInt()), in_use.color(QPalette::Base), in_use.color(QPalette::Text))));
}

// Cells are addressed as column x and row y, both counted from 1, so (1, 1) is item(0, 0). Null
// comes back for no control, a non-table, a cell outside the table or an empty slot.
QTableWidgetItem *cell_item(UiControl *c, Point cell)
{
    if (!c || c->kind != KIND_TABLE)
        return nullptr;
    auto *table = static_cast<QTableWidget *>(c->widget.data());
    if (cell.x < 1 || cell.y < 1 || cell.x > table->columnCount() || cell.y > table->rowCount())
        return nullptr;
    return table->item(cell.y - 1, cell.x - 1);
}

bool ring_cell(UiControl *c, Point cell)
{
    // The unsigned cast turns column 0 or a negative column into a huge index, so one comparison
    // rejects it together with columns past ring_column; columns ring_column does not reach count
    // as not ring columns.
    return (size_t)(cell.x - 1) < c->ring_column.size() && c->ring_column[(size_t)(cell.x - 1)];
}

QListWidgetItem *selected_item(QListWidget *list)
{
    // With no current item the first one stands in, so a list with items reports a selection; only
    // an empty list gives null.
    QListWidgetItem *item = list->currentItem();
    if (!item && list->count() > 0)
        item = list->item(0);
    return item;
}

}  // namespace

// Setting a button's text replaces its shortcut with one taken from any & in the new text, so the
// shortcut is saved first and put back afterwards.
void Ui_Set_Button_Text(QAbstractButton *button, const QString &text)
{
    QKeySequence shortcut = button->shortcut();
    button->setText(text);
    button->setShortcut(shortcut);
}

// Sets a control's value by its kind and returns 0 or an error code.
int SetCtrlVal(int panel, int control, int value)
{
    UiControl *c = Ui_Control(panel, control);
    // An unknown panel gives UI_ERR_BAD_HANDLE; a known panel without this control gives
    // UI_ERR_BAD_ID. Every function below that looks up a control this way reports the same pair.
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    QWidget *w = c->widget;
    QSignalBlocker quiet(w);   // a value set by the program is no commit
    switch (c->kind) {
    case KIND_NUMERIC: {
        auto *spin = static_cast<QSpinBox *>(w);
        // Out-of-range values are refused rather than clamped, as setValue would clamp them
        // without telling.
        if (value < spin->minimum() || value > spin->maximum())
            return UI_ERR_BAD_VALUE;
        if (auto *field = dynamic_cast<OrnSpinBox *>(spin))
            field->set_committed(value);
        else
            spin->setValue(value);
        return 0;
    }
    case KIND_ON_OFF:
        static_cast<QCheckBox *>(w)->setChecked(value != 0);
        return 0;
    case KIND_RING: {
        // A code the ring does not list is shown as such, never lost; the
        // item made for it lasts until the ring is set again.
        auto *ring = static_cast<QComboBox *>(w);
        // Walking backwards keeps removeItem from shifting the indices still to be visited.
        for (int i = ring->count() - 1; i >= 0; --i)
            if (ring->itemData(i, kAddedItemRole).toBool())
                ring->removeItem(i);
        // findData compares value with each item's data in Qt::UserRole.
        int at = ring->findData(value);
        if (at < 0) {
            // For value 7 that the ring does not list, an item "code 7" with data 7 is made and
            // marked as added; the next call removes it first, so this path leaves at most one
            // such item in the ring.
            ring->addItem(QString("code %1").arg(value), value);
            at = ring->count() - 1;
            ring->setItemData(at, true, kAddedItemRole);
        }
        ring->setCurrentIndex(at);
        ring->updateGeometry();   // its width follows its items
        return 0;
    }
    case KIND_TOGGLE:
        set_toggle(*c, value != 0);
        return 0;
    // Nothing is refused here: QProgressBar leaves its value as it was when asked for one outside
    // its range, and the call still returns 0.
    case KIND_PROGRESS:
        static_cast<QProgressBar *>(w)->setValue(value);
        draw_now(w);
        return 0;
    case KIND_TEXT:
        // The number is shown in decimal, which the int GetCtrlVal reads back with toInt.
        static_cast<QLabel *>(w)->setText(QString::number(value));
        // The label is fitted again after each change of text, as in the text overload below.
        Ui_Fit_Label_Text(static_cast<QLabel *>(w));
        draw_now(w);
        return 0;
    case KIND_LIST: {
        auto *list = static_cast<QListWidget *>(w);
        // The first item whose Qt::UserRole value equals value is chosen; later items with the
        // same value cannot be reached this way.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == value) {
                list->setCurrentRow(i);
                return 0;
            }
        // With no item of that value, the current row stays as it was and the call fails.
        return UI_ERR_BAD_VALUE;
    }
    // Any other kind, such as buttons, pictures, tables and timers, takes no int value.
    default:
        return UI_ERR_BAD_VALUE;
    }
}

int SetCtrlVal(int panel, int control, const char *text)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    // Only text messages take text, and a null pointer is refused rather than shown as empty text.
    if (c->kind != KIND_TEXT || !text)
        return UI_ERR_BAD_VALUE;
    static_cast<QLabel *>(c->widget.data())->setText(QString::fromUtf8(text));
    Ui_Fit_Label_Text(static_cast<QLabel *>(c->widget.data()));
    draw_now(c->widget);
    return 0;
}

// Reads a control's value as an int by its kind; a null out pointer is refused before any kind is
// looked at.
int GetCtrlVal(int panel, int control, int *value)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    if (!value)
        return UI_ERR_BAD_VALUE;
    QWidget *w = c->widget;
    switch (c->kind) {
    case KIND_NUMERIC:
        *value = static_cast<QSpinBox *>(w)->value();
        return 0;
    case KIND_ON_OFF:
    case KIND_TOGGLE:
        *value = static_cast<QAbstractButton *>(w)->isChecked() ? 1 : 0;
        return 0;
    case KIND_PROGRESS:
        *value = static_cast<QProgressBar *>(w)->value();
        return 0;
    case KIND_RING: {
        // currentData is invalid when the ring is empty and no item is current.
        QVariant v = static_cast<QComboBox *>(w)->currentData();
        if (!v.isValid())
            return UI_ERR_BAD_VALUE;
        *value = v.toInt();
        return 0;
    }
    case KIND_LIST: {
        // With no current item the first item is reported, as in selected_item.
        QListWidgetItem *item = selected_item(static_cast<QListWidget *>(w));
        if (!item)
            return UI_ERR_BAD_VALUE;
        *value = item->data(Qt::UserRole).toInt();
        return 0;
    }
    case KIND_TEXT: {
        bool ok = false;
        // Succeeds only when the label's text reads as an int, so "42" gives 42 while "42 V" fails
        // and leaves *value untouched.
        int v = static_cast<QLabel *>(w)->text().toInt(&ok);
        if (!ok)
            return UI_ERR_BAD_VALUE;
        *value = v;
        return 0;
    }
    default:
        return UI_ERR_BAD_VALUE;
    }
}

// Text messages give their text and lists the label of the selected item, or of the first;
// copy_out cuts the text to fit the buffer.
int GetCtrlVal(int panel, int control, char *text, size_t size)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    switch (c->kind) {
    case KIND_TEXT:
        return copy_out(static_cast<QLabel *>(c->widget.data())->text(), text, size);
    case KIND_LIST: {
        QListWidgetItem *item = selected_item(static_cast<QListWidget *>(c->widget.data()));
        return item ? copy_out(item->text(), text, size) : UI_ERR_BAD_VALUE;
    }
    default:
        return UI_ERR_BAD_VALUE;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, int value)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    QWidget *w = c->widget;
    switch (attribute) {
    case ATTR_VISIBLE:
        // Timers are refused the visible and dimmed attributes.
        if (c->kind == KIND_TIMER)
            return UI_ERR_BAD_ATTRIBUTE;
        w->setVisible(value != 0);
        // The caption beside a control is shown and hidden with it.
        if (c->label)
            c->label->setVisible(value != 0);
        return 0;
    case ATTR_TEXT_COLOR: {
        // Only 24-bit RGB from 0x000000 to 0xFFFFFF is taken; negative values are refused.
        if (value < 0 || value > 0xFFFFFF)
            return UI_ERR_BAD_VALUE;
        // The colour is stored as well as applied, so GetCtrlAttribute can read it back and
        // Ui_Refresh_Colours can apply it again.
        c->text_color = value;
        c->text_color_set = true;
        apply_text_colour(*c);
        draw_now(w);
        return 0;
    }
    case ATTR_MAX_VALUE:
        if (c->kind == KIND_PROGRESS)
            static_cast<QProgressBar *>(w)->setMaximum(value);
        else if (c->kind == KIND_NUMERIC)
            static_cast<QSpinBox *>(w)->setMaximum(value);
        else
            return UI_ERR_BAD_ATTRIBUTE;
        return 0;
    case ATTR_MARKED:
        // Only numerics, rings and toggles take a mark; every other kind is refused.
        if (c->kind != KIND_NUMERIC && c->kind != KIND_RING && c->kind != KIND_TOGGLE)
            return UI_ERR_BAD_ATTRIBUTE;
        set_marked(*c, value != 0);
        return 0;
    case ATTR_DIMMED:
        if (c->kind == KIND_TIMER)
            return UI_ERR_BAD_ATTRIBUTE;
        // Dimmed is the inverse of enabled: any non-zero value disables the control.
        w->setEnabled(value == 0);
        return 0;
    case ATTR_ENABLED:
        // ATTR_ENABLED belongs to timers alone and needs their QTimer to exist.
        if (c->kind != KIND_TIMER || !c->timer)
            return UI_ERR_BAD_ATTRIBUTE;
        // An active timer is not started again, because start() on a running QTimer restarts its
        // interval count.
        if (value && !c->timer->isActive())
            c->timer->start();
        else if (!value)
            c->timer->stop();
        return 0;
    default:
        return UI_ERR_BAD_ATTRIBUTE;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, const char *text)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    if (!text)
        return UI_ERR_BAD_VALUE;
    QString t = QString::fromUtf8(text);
    switch (attribute) {
    case ATTR_LABEL_TEXT:
        // A control with its own caption label gets the text there; buttons and on-off boxes
        // without one show it on the button, through Ui_Set_Button_Text so the shortcut stays.
        if (c->label)
            c->label->setText(t);
        else if (c->kind == KIND_BUTTON || c->kind == KIND_ON_OFF)
            Ui_Set_Button_Text(static_cast<QAbstractButton *>(c->widget.data()), t);
        else
            return UI_ERR_BAD_ATTRIBUTE;
        return 0;
    case ATTR_TOOLTIP_TEXT:
        if (c->kind == KIND_TIMER)
            return UI_ERR_BAD_ATTRIBUTE;
        // The tip goes on both the control and its caption, so hovering either one shows it.
        c->widget->setToolTip(t);
        if (c->label)
            c->label->setToolTip(t);
        if (auto *label = qobject_cast<QLabel *>(c->widget.data()); label && label->property("ornFitText").toBool()) {
            label->setProperty("ornPlainTip", t);   // what it says of itself while its text fits
            if (label->property("ornBaseFont").isValid())
                Ui_Fit_Label_Text(label);
        }
        return 0;
    case ATTR_ON_TEXT:
    case ATTR_OFF_TEXT: {
        if (c->kind != KIND_TOGGLE)
            return UI_ERR_BAD_ATTRIBUTE;
        (attribute == ATTR_ON_TEXT ? c->on_text : c->off_text) = t;
        set_toggle(*c, static_cast<QPushButton *>(c->widget.data())->isChecked());
        return 0;
    }
    default:
        return UI_ERR_BAD_ATTRIBUTE;
    }
}

// Reads an attribute as an int; a null out pointer is refused before the attribute is looked at.
int GetCtrlAttribute(int panel, int control, int attribute, int *value)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    if (!value)
        return UI_ERR_BAD_VALUE;
    switch (attribute) {
    case ATTR_VISIBLE:
        if (c->kind == KIND_TIMER)
            return UI_ERR_BAD_ATTRIBUTE;
        *value = c->widget->isHidden() ? 0 : 1;
        return 0;
    case ATTR_TEXT_COLOR:
        *value = c->text_color;
        return 0;
    case ATTR_MAX_VALUE:
        if (c->kind == KIND_PROGRESS)
            *value = static_cast<QProgressBar *>(c->widget.data())->maximum();
        else if (c->kind == KIND_NUMERIC)
            *value = static_cast<QSpinBox *>(c->widget.data())->maximum();
        else
            return UI_ERR_BAD_ATTRIBUTE;
        return 0;
    case ATTR_ENABLED:
        if (c->kind != KIND_TIMER || !c->timer)
            return UI_ERR_BAD_ATTRIBUTE;
        *value = c->timer->isActive() ? 1 : 0;
        return 0;
    case ATTR_INTERVAL:
        if (c->kind != KIND_TIMER || !c->timer)
            return UI_ERR_BAD_ATTRIBUTE;
        *value = c->timer->interval();
        return 0;
    case ATTR_DIMMED:
        if (c->kind == KIND_TIMER)
            return UI_ERR_BAD_ATTRIBUTE;
        *value = c->widget->isEnabled() ? 0 : 1;
        return 0;
    case ATTR_MARKED:
        *value = c->marked ? 1 : 0;
        return 0;
    default:
        return UI_ERR_BAD_ATTRIBUTE;
    }
}

// Reads an attribute as text into the caller's buffer, cut to fit by copy_out.
int GetCtrlAttribute(int panel, int control, int attribute, char *text, size_t size)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    switch (attribute) {
    case ATTR_LABEL_TEXT:
        if (c->label)
            return copy_out(c->label->text(), text, size);
        if (c->kind == KIND_BUTTON || c->kind == KIND_ON_OFF)
            return copy_out(static_cast<QAbstractButton *>(c->widget.data())->text(), text, size);
        return UI_ERR_BAD_ATTRIBUTE;
    case ATTR_ON_TEXT:
    case ATTR_OFF_TEXT:
        if (c->kind != KIND_TOGGLE)
            return UI_ERR_BAD_ATTRIBUTE;
        return copy_out(attribute == ATTR_ON_TEXT ? c->on_text : c->off_text, text, size);
    case ATTR_IMAGE_FILE:
        if (c->kind != KIND_PICTURE)
            return UI_ERR_BAD_ATTRIBUTE;
        // The name given to the last DisplayImageFile call that loaded a picture.
        return copy_out(c->image_file, text, size);
    case ATTR_TOOLTIP_TEXT:
        if (c->kind == KIND_TIMER)
            return UI_ERR_BAD_ATTRIBUTE;
        return copy_out(c->widget->toolTip(), text, size);
    default:
        return UI_ERR_BAD_ATTRIBUTE;
    }
}

int SetActiveCtrl(int panel, int control)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    // No kind is checked; whether the widget takes the focus is left to Qt.
    c->widget->setFocus(Qt::OtherFocusReason);
    return 0;
}

// Column first, then row, both counted from 1 by the table functions.
Point MakePoint(int column, int row)
{
    return Point{column, row};
}

int SetTableCellVal(int panel, int table, Point cell, int value)
{
    UiControl *c = Ui_Control(panel, table);
    QTableWidgetItem *item = cell_item(c, cell);
    if (!item)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    // Ring cells hold labels, set through the text or index overloads instead.
    if (ring_cell(c, cell))
        return UI_ERR_BAD_VALUE;
    // Each column has inclusive bounds; with {0, 255}, 255 is taken and 256 refused.
    auto [lo, hi] = c->column_range[(size_t)(cell.x - 1)];
    if (value < lo || value > hi)
        return UI_ERR_BAD_VALUE;
    QSignalBlocker quiet(c->widget);   // a value set by the program is no change of the user's
    // The number goes into EditRole as an int, which the int GetTableCellVal reads back.
    item->setData(Qt::EditRole, value);
    // A value set by the program clears the refused-entry mark and the tip the cell carried.
    item->setData(kRefusedEntryRole, false);
    item->setData(Qt::ToolTipRole, QString());
    return 0;
}

int SetTableCellVal(int panel, int table, Point cell, const char *text)
{
    UiControl *c = Ui_Control(panel, table);
    QTableWidgetItem *item = cell_item(c, cell);
    if (!item)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    QString t = QString::fromUtf8(text ? text : "");
    // The same unsigned check as in ring_cell: a column past text_column, or below 1, is not a
    // text column.
    bool text_cell = (size_t)(cell.x - 1) < c->text_column.size() && c->text_column[(size_t)(cell.x - 1)];
    // Text columns take any text, ring columns only a label ring_items lists (with {"On", "Off"},
    // "Off" is taken and "off" refused), and number columns take no text.
    if (!text_cell && (!ring_cell(c, cell) || !c->ring_items.contains(t)))
        return UI_ERR_BAD_VALUE;
    QSignalBlocker quiet(c->widget);
    item->setText(t);
    return 0;
}

int GetTableCellVal(int panel, int table, Point cell, int *value)
{
    UiControl *c = Ui_Control(panel, table);
    QTableWidgetItem *item = cell_item(c, cell);
    if (!item)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    // Ring cells hold text, so they have no int value to read.
    if (ring_cell(c, cell) || !value)
        return UI_ERR_BAD_VALUE;
    *value = item->data(Qt::EditRole).toInt();
    return 0;
}

int GetTableCellVal(int panel, int table, Point cell, char *text, size_t size)
{
    UiControl *c = Ui_Control(panel, table);
    QTableWidgetItem *item = cell_item(c, cell);
    if (!item)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    // DisplayRole serves every kind of column; in a number column the int comes out as its decimal
    // text.
    return copy_out(item->data(Qt::DisplayRole).toString(), text, size);
}

int SetTableCellValFromIndex(int panel, int table, Point cell, int index)
{
    UiControl *c = Ui_Control(panel, table);
    QTableWidgetItem *item = cell_item(c, cell);
    if (!item)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    // The index counts from 0 into ring_items; e.g. with {"On", "Off"}, index 1 sets "Off" and
    // index 2 is refused.
    if (!ring_cell(c, cell) || index < 0 || index >= c->ring_items.size())
        return UI_ERR_BAD_VALUE;
    QSignalBlocker quiet(c->widget);
    item->setText(c->ring_items[index]);
    return 0;
}

int SetTableCellAttribute(int panel, int table, Point cell, int attribute, int value)
{
    UiControl *c = Ui_Control(panel, table);
    QTableWidgetItem *item = cell_item(c, cell);
    if (!item)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    // Signals of the table are held back while the cell changes, so the program's change reaches
    // no handler as the user's.
    QSignalBlocker quiet(c->widget);
    switch (attribute) {
    case ATTR_MARKED:
        // Mark and flag are stored apart and combined by Ui_Cell_Fill whenever either changes, so
        // setting one keeps the other.
        item->setData(kMarkedRole, value != 0);
        item->setBackground(Ui_Cell_Fill(value != 0, item->data(kFlagRole).toInt()));
        return 0;
    case ATTR_FLAGGED:
        // Flags run from VAL_FLAG_NONE to VAL_FLAG_BROKEN inclusive.
        if (value < VAL_FLAG_NONE || value > VAL_FLAG_BROKEN)
            return UI_ERR_BAD_VALUE;
        item->setData(kFlagRole, value);
        item->setBackground(Ui_Cell_Fill(item->data(kMarkedRole).toBool(), value));
        return 0;
    case ATTR_FILL_COLOR:
        // A negative value clears the fill to no brush, which GetTableCellAttribute reports as -1.
        // The next change of mark or flag replaces this fill with Ui_Cell_Fill's.
        item->setBackground(value < 0 ? QBrush() : QBrush(color_of(value)));
        return 0;
    case ATTR_TEXT_COLOR:
        if (value < 0 || value > 0xFFFFFF)
            return UI_ERR_BAD_VALUE;
        // The colour is stored in the cell so apply_cell_colour can work it out again against a
        // new palette.
        item->setData(kTextColourRole, value);
        apply_cell_colour(static_cast<QTableWidget *>(c->widget.data()), item);
        return 0;
    default:
        return UI_ERR_BAD_ATTRIBUTE;
    }
}

namespace {

// Returns the table widget or null; the control found, a table or not, is handed back through
// control when asked for.
QTableWidget *table_of(int panel, int table, UiControl **control = nullptr)
{
    UiControl *c = Ui_Control(panel, table);
    if (control)
        *control = c;
    return c && c->kind == KIND_TABLE ? static_cast<QTableWidget *>(c->widget.data()) : nullptr;
}

int no_table(int panel, int table)
{
    UiControl *c = Ui_Control(panel, table);
    // Errors in order: an unknown panel, then an unknown control, then a control that is no table
    // or an out pointer that is null.
    return !Ui_Panel(panel) ? UI_ERR_BAD_HANDLE : !c ? UI_ERR_BAD_ID : UI_ERR_BAD_VALUE;
}

}  // namespace

int GetNumTableRows(int panel, int table, int *rows)
{
    QTableWidget *t = table_of(panel, table);
    if (!t || !rows)
        return no_table(panel, table);
    *rows = t->rowCount();
    return 0;
}

int InsertTableRows(int panel, int table, int index, int count)
{
    UiControl *c = nullptr;
    QTableWidget *t = table_of(panel, table, &c);
    if (!t)
        return no_table(panel, table);
    // index is the 1-based row the first new row takes, and a negative index appends; index 1
    // inserts at the top, rowCount + 1 appends, and 0 gives -1 and is refused.
    int at = index < 0 ? t->rowCount() : index - 1;
    if (at < 0 || at > t->rowCount() || count < 0)
        return UI_ERR_BAD_VALUE;
    QSignalBlocker quiet(t);
    for (int i = 0; i < count; ++i) {
        t->insertRow(at + i);
        // Each new cell is made by Ui_New_Table_Cell for its column, so cell_item finds an item in
        // the new rows.
        for (int col = 0; col < t->columnCount(); ++col)
            t->setItem(at + i, col, Ui_New_Table_Cell(*c, col));
    }
    return 0;
}

int DeleteTableRows(int panel, int table, int index, int count)
{
    QTableWidget *t = table_of(panel, table);
    if (!t)
        return no_table(panel, table);
    // Rows index through index + count - 1 must all exist; with 5 rows, index 4 and count 2 is
    // taken and count 3 refused. A count of 0 does nothing.
    if (index < 1 || count < 0 || index - 1 + count > t->rowCount())
        return UI_ERR_BAD_VALUE;
    QSignalBlocker quiet(t);
    // Deleting every row is done in one step with setRowCount(0).
    if (index == 1 && count == t->rowCount()) {
        t->setRowCount(0);
        return 0;
    }
    // Each removal moves the rows below up by one, so removing at the same index count times
    // deletes the whole range.
    for (int i = 0; i < count; ++i)
        t->removeRow(index - 1);
    return 0;
}

int ShowTableRow(int panel, int table, int row)
{
    QTableWidget *t = table_of(panel, table);
    if (!t)
        return no_table(panel, table);
    if (row < 1 || row > t->rowCount())
        return UI_ERR_BAD_VALUE;
    // The row's first cell is scrolled into view; the selection is left as it was.
    t->scrollTo(t->model()->index(row - 1, 0));
    return 0;
}

int SetTableRowLabel(int panel, int table, int row, const char *text)
{
    QTableWidget *t = table_of(panel, table);
    if (!t)
        return no_table(panel, table);
    if (row < 1 || row > t->rowCount() || !text)
        return UI_ERR_BAD_VALUE;
    // The table takes the new header item and drops the one it had.
    t->setVerticalHeaderItem(row - 1, new QTableWidgetItem(QString::fromUtf8(text)));
    return 0;
}

int SetTableColumnLabel(int panel, int table, int column, const char *text)
{
    QTableWidget *t = table_of(panel, table);
    if (!t)
        return no_table(panel, table);
    if (column < 1 || column > t->columnCount() || !text)
        return UI_ERR_BAD_VALUE;
    t->setHorizontalHeaderItem(column - 1, new QTableWidgetItem(QString::fromUtf8(text)));
    return 0;
}

int SetTableColumnWidth(int panel, int table, int column, int pixels)
{
    QTableWidget *t = table_of(panel, table);
    if (!t)
        return no_table(panel, table);
    // Widths below one pixel are refused.
    if (column < 1 || column > t->columnCount() || pixels < 1)
        return UI_ERR_BAD_VALUE;
    t->setColumnWidth(column - 1, pixels);
    return 0;
}

int SetTableColumnVisible(int panel, int table, int column, int visible)
{
    QTableWidget *t = table_of(panel, table);
    if (!t)
        return no_table(panel, table);
    if (column < 1 || column > t->columnCount())
        return UI_ERR_BAD_VALUE;
    // Any non-zero value shows the column.
    t->setColumnHidden(column - 1, !visible);
    return 0;
}

int SetTableColumnHex(int panel, int table, int column, int hex)
{
    QTableWidget *t = table_of(panel, table);
    if (!t)
        return no_table(panel, table);
    // Only columns drawn by an IntDelegate can show hex; other columns and columns out of range
    // are refused.
    auto *ints = column >= 1 && column <= t->columnCount() ? dynamic_cast<IntDelegate *>(t->itemDelegateForColumn(column - 1))
                                                           : nullptr;
    if (!ints)
        return UI_ERR_BAD_VALUE;
    ints->set_hex(hex != 0);
    // Visible cells are drawn again, so the values show in the new base at once.
    t->viewport()->update();
    return 0;
}

int SetTableRingLabels(int panel, int table, const char *const *labels, int count)
{
    UiControl *c = nullptr;
    QTableWidget *t = table_of(panel, table, &c);
    if (!t)
        return no_table(panel, table);
    // A count of 0 with null labels is taken and gives the ring columns an empty list.
    if (count < 0 || (count > 0 && !labels))
        return UI_ERR_BAD_VALUE;
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString::fromUtf8(labels[i] ? labels[i] : "");
    // Every column drawn by a RingDelegate gets the same list.
    for (int col = 0; col < t->columnCount(); ++col)
        if (auto *ring = dynamic_cast<RingDelegate *>(t->itemDelegateForColumn(col)))
            ring->set_labels(list);
    t->viewport()->update();
    return 0;
}

int GetTableSelection(int panel, int table, Point *cells, int max)
{
    QTableWidget *t = table_of(panel, table);
    if (!t)
        return no_table(panel, table);
    // selectedIndexes comes in no set order, so it is sorted by row, then by column.
    QModelIndexList chosen = t->selectionModel()->selectedIndexes();
    std::sort(chosen.begin(), chosen.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    int n = 0;
    // Cells are written row by row: with (row 2, column 1) and (row 1, column 3) selected, the
    // first Point is {3, 1}.
    for (const QModelIndex &i : chosen)
        if (n < max && cells)
            cells[n++] = Point{i.column() + 1, i.row() + 1};
    // The count written, at most max, not the number selected; null cells gives 0.
    return n;
}

int GetTableCellAttribute(int panel, int table, Point cell, int attribute, int *value)
{
    UiControl *c = Ui_Control(panel, table);
    QTableWidgetItem *item = cell_item(c, cell);
    if (!item)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    // The cell is checked before the out pointer, so a bad cell reports its own error even with a
    // null pointer.
    if (!value)
        return UI_ERR_BAD_VALUE;
    switch (attribute) {
    case ATTR_MARKED:
        *value = item->data(kMarkedRole).toBool() ? 1 : 0;
        return 0;
    case ATTR_FLAGGED:
        *value = item->data(kFlagRole).toInt();
        return 0;
    case ATTR_FILL_COLOR:
        *value = item->background().style() == Qt::NoBrush ? -1 : (int)(item->background().color().rgb() & 0xFFFFFF);
        return 0;
    case ATTR_TEXT_COLOR:
        *value = item->data(kTextColourRole).isValid() ? item->data(kTextColourRole).toInt() : 0;
        return 0;
    default:
        return UI_ERR_BAD_ATTRIBUTE;
    }
}

int SetTableCellAttribute(int panel, int table, Point cell, int attribute, const char *text)
{
    UiControl *c = Ui_Control(panel, table);
    QTableWidgetItem *item = cell_item(c, cell);
    if (!item)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    if (attribute != ATTR_TOOLTIP_TEXT)
        return UI_ERR_BAD_ATTRIBUTE;
    QSignalBlocker quiet(c->widget);
    // The tip is stored under kRuleTipRole; null text stores an empty tip.
    item->setData(kRuleTipRole, QString::fromUtf8(text ? text : ""));
    return 0;
}

int GetTableCellAttribute(int panel, int table, Point cell, int attribute, char *text, size_t size)
{
    UiControl *c = Ui_Control(panel, table);
    QTableWidgetItem *item = cell_item(c, cell);
    if (!item)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    if (attribute != ATTR_TOOLTIP_TEXT)
        return UI_ERR_BAD_ATTRIBUTE;
    return copy_out(item->data(kRuleTipRole).toString(), text, size);
}

int ClearListCtrl(int panel, int control)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    // Rings and lists are emptied with their signals held back; other kinds are refused.
    if (c->kind == KIND_RING) {
        QSignalBlocker quiet(c->widget);
        static_cast<QComboBox *>(c->widget.data())->clear();
        return 0;
    }
    if (c->kind != KIND_LIST)
        return UI_ERR_BAD_VALUE;
    QSignalBlocker quiet(c->widget);   // the program's doing, not the user's
    static_cast<QListWidget *>(c->widget.data())->clear();
    return 0;
}

int InsertListItem(int panel, int control, int index, const char *label, int value)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    // A ring needs a label; index -1 or count appends, any other index inserts before that
    // position.
    if (c->kind == KIND_RING && label) {
        auto *ring = static_cast<QComboBox *>(c->widget.data());
        if (index < -1 || index > ring->count())
            return UI_ERR_BAD_VALUE;
        QSignalBlocker quiet(ring);
        ring->insertItem(index < 0 ? ring->count() : index, QString::fromUtf8(label), value);
        return 0;
    }
    if (c->kind != KIND_LIST || !label)
        return UI_ERR_BAD_VALUE;
    auto *list = static_cast<QListWidget *>(c->widget.data());
    if (index < -1 || index > list->count())
        return UI_ERR_BAD_VALUE;
    // The item is made only after the index check, so a refused call leaves nothing behind.
    auto *item = new QListWidgetItem(QString::fromUtf8(label));
    item->setData(Qt::UserRole, value);
    QSignalBlocker quiet(list);   // the program's doing, not the user's
    list->insertItem(index < 0 ? list->count() : index, item);
    // The first item put into an empty list becomes current.
    if (list->count() == 1)
        list->setCurrentRow(0);
    return 0;
}

int GetNumListItems(int panel, int control, int *count)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    if (!count)
        return UI_ERR_BAD_VALUE;
    if (c->kind == KIND_RING) {
        *count = static_cast<QComboBox *>(c->widget.data())->count();
        return 0;
    }
    if (c->kind != KIND_LIST)
        return UI_ERR_BAD_VALUE;
    *count = static_cast<QListWidget *>(c->widget.data())->count();
    return 0;
}

int DeleteListItemOfValue(int panel, int control, int value)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    if (c->kind != KIND_LIST)
        return UI_ERR_BAD_VALUE;
    auto *list = static_cast<QListWidget *>(c->widget.data());
    QSignalBlocker quiet(list);   // the program's doing, not the user's
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == value) {
            // takeItem hands the item back to the caller, so it is deleted here.
            delete list->takeItem(i);
            if (list->count() > 0)
                list->setCurrentRow(std::min(i, list->count() - 1));
            return 0;
        }
    return UI_ERR_BAD_VALUE;
}

int GetLabelFromIndex(int panel, int control, int index, char *label, size_t size)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    // Unlike copy_out, a label too long for the buffer is refused, not cut.
    if (!label || size == 0)
        return UI_ERR_BAD_VALUE;
    QString text;
    if (c->kind == KIND_LIST) {
        auto *list = static_cast<QListWidget *>(c->widget.data());
        if (index < 0 || index >= list->count())
            return UI_ERR_BAD_VALUE;
        text = list->item(index)->text();
    } else if (c->kind == KIND_RING) {
        auto *ring = static_cast<QComboBox *>(c->widget.data());
        if (index < 0 || index >= ring->count())
            return UI_ERR_BAD_VALUE;
        text = ring->itemText(index);
    } else {
        return UI_ERR_BAD_VALUE;
    }
    QByteArray bytes = text.toUtf8();
    // Room is needed for the bytes and the terminator, so a 5-byte label needs size 6 or more.
    if ((size_t)bytes.size() >= size)
        return UI_ERR_BAD_VALUE;
    std::memcpy(label, bytes.constData(), (size_t)bytes.size() + 1);
    return 0;
}

int DisplayImageFile(int panel, int control, const char *file)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    if (c->kind != KIND_PICTURE)
        return UI_ERR_BAD_VALUE;
    // The name passes through Ui_Native_Path before loading; a picture that fails to load leaves
    // the old picture and name in place.
    QPixmap picture(Ui_Native_Path(file ? file : ""));
    if (picture.isNull())
        return UI_ERR_BAD_VALUE;
    static_cast<QLabel *>(c->widget.data())->setPixmap(picture);
    c->image_file = QString::fromUtf8(file);
    return 0;
}

namespace {

// A menu or item of a menu bar by id, or nullptr.
template <class T>
T *by_id(const std::map<int, QPointer<T>> &objects, int id)
{
    // A QPointer reads null once its object is deleted, so a menu or item that is gone is reported
    // like an unknown id.
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second.data();
}

QAction *menu_item(int menubar, int id)
{
    UiMenuBar *m = Ui_MenuBar(menubar);
    return m ? by_id(m->items, id) : nullptr;
}

QMenu *menu_of(int menubar, int id)
{
    UiMenuBar *m = Ui_MenuBar(menubar);
    return m ? by_id(m->menus, id) : nullptr;
}

}  // namespace

int SetMenuBarAttribute(int menubar, int id, int attribute, int value)
{
    // An unknown menu bar gives UI_ERR_BAD_HANDLE, an unknown item UI_ERR_BAD_ID.
    if (!Ui_MenuBar(menubar))
        return UI_ERR_BAD_HANDLE;
    QAction *item = menu_item(menubar, id);
    if (!item)
        return UI_ERR_BAD_ID;
    if (attribute == ATTR_DIMMED) {
        item->setEnabled(value == 0);
        return 0;
    }
    if (attribute != ATTR_CHECKED)
        return UI_ERR_BAD_ATTRIBUTE;
    // The item is made checkable the first time ATTR_CHECKED is set.
    item->setCheckable(true);
    item->setChecked(value != 0);
    return 0;
}

int SetMenuBarAttribute(int menubar, int id, int attribute, const char *text)
{
    if (!Ui_MenuBar(menubar))
        return UI_ERR_BAD_HANDLE;
    if (!text)
        return UI_ERR_BAD_VALUE;
    // Menus and items are looked up in separate maps, so the attribute decides which one an id
    // names.
    if (attribute == ATTR_MENU_NAME) {
        QMenu *menu = menu_of(menubar, id);
        if (!menu)
            return UI_ERR_BAD_ID;
        menu->setTitle(QString::fromUtf8(text));
        return 0;
    }
    if (attribute == ATTR_ITEM_NAME) {
        QAction *item = menu_item(menubar, id);
        if (!item)
            return UI_ERR_BAD_ID;
        item->setText(QString::fromUtf8(text));
        return 0;
    }
    return UI_ERR_BAD_ATTRIBUTE;
}

int GetMenuBarAttribute(int menubar, int id, int attribute, int *value)
{
    if (!Ui_MenuBar(menubar))
        return UI_ERR_BAD_HANDLE;
    QAction *item = menu_item(menubar, id);
    if (!item)
        return UI_ERR_BAD_ID;
    if (!value)
        return UI_ERR_BAD_VALUE;
    if (attribute == ATTR_DIMMED) {
        *value = item->isEnabled() ? 0 : 1;
        return 0;
    }
    if (attribute != ATTR_CHECKED)
        return UI_ERR_BAD_ATTRIBUTE;
    *value = item->isChecked() ? 1 : 0;
    return 0;
}

int GetMenuBarAttribute(int menubar, int id, int attribute, char *text, size_t size)
{
    if (!Ui_MenuBar(menubar))
        return UI_ERR_BAD_HANDLE;
    if (attribute == ATTR_MENU_NAME) {
        QMenu *menu = menu_of(menubar, id);
        return menu ? copy_out(menu->title(), text, size) : UI_ERR_BAD_ID;
    }
    if (attribute == ATTR_ITEM_NAME) {
        QAction *item = menu_item(menubar, id);
        return item ? copy_out(item->text(), text, size) : UI_ERR_BAD_ID;
    }
    return UI_ERR_BAD_ATTRIBUTE;
}

bool Ui_Set_Toolkit_Language(const char *locale)
{
    // Qt's own catalogs (Debian: qt6-translations-l10n), loaded once each.
    static QTranslator *installed = nullptr;
    // The catalog of an earlier call is removed and deleted first, so at most one is installed at
    // any time.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // A null or empty locale leaves no catalog installed, and Qt's built-in text shows.
    if (!locale || !*locale)
        return true;
    auto *catalog = new QTranslator;
    // Qt looks in its translations directory for files named "qtbase_" with the locale's language
    // forms, such as qtbase_de for German.
    if (!catalog->load(QLocale(QString::fromUtf8(locale)), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // On failure nothing stays installed, since the earlier catalog is already gone, and false
        // comes back.
        delete catalog;
        return false;
    }
    QCoreApplication::installTranslator(catalog);
    // Kept in the static so the next call can remove and delete it.
    installed = catalog;
    return true;
}

std::string Ui_Toolkit_Text(const char *context, const char *text)
{
    // The text itself comes back when no installed catalog translates it; the result is UTF-8.
    return QCoreApplication::translate(context, text).toStdString();
}

void Ui_Set_Refused_Entry_Text(const char *format)
{
    // A null format leaves the one in use unchanged.
    if (format)
        Ui_Set_Invalid_Entry_Format(QString::fromUtf8(format));
}

// Works out a control's colours again against the palette now in use: its own text colour and
// mark, then, for a table, each cell's fill and text colour.
void Ui_Refresh_Colours(UiControl &c)
{
    QWidget *w = c.widget;
    if (!w)
        return;
    if (c.text_color_set || c.marked) {
        w->setPalette(QPalette());   // every role from the palette in use again
        apply_text_colour(c);
        if (c.marked)
            set_marked(c, true, true);
    }
    auto *t = qobject_cast<QTableWidget *>(w);
    if (!t)
        return;
    QSignalBlocker quiet(t);
    for (int row = 0; row < t->rowCount(); ++row)
        for (int col = 0; col < t->columnCount(); ++col) {
            QTableWidgetItem *item = t->item(row, col);
            if (!item)
                continue;
            bool marked = item->data(kMarkedRole).toBool();
            int flag = item->data(kFlagRole).toInt();
            // Plain cells keep the fill they have, including one set with ATTR_FILL_COLOR; only
            // marked or flagged cells get theirs recomputed.
            if (marked || flag)
                item->setBackground(Ui_Cell_Fill(marked, flag));
            apply_cell_colour(t, item);
        }
}
