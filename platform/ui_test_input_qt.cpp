// Real input for tests: mouse and key events sent through Qt to the
// widgets, so they take the same road as a person's clicks.
#include "platform/ui_toolkit_qt.h"
#include "platform/ui_widgets_qt.h"
#include "platform/ui_help.h"

#include <QAction>
#include <QMainWindow>
#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QHeaderView>
#include <QImage>
#include <QGroupBox>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWheelEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <map>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The panel's window takes the keyboard, as a person's click into it does.
void activate(QWidget *top)
{
    top->activateWindow();
    QApplication::setActiveWindow(top);
}

// Where the panel's keyboard input goes.
QWidget *keyboard_target(QWidget *top)
{
    QWidget *w = top->focusWidget();
    return w ? w : top;
}

int copy_text(const QString &text, char *out, size_t size)
{
    if (!out || size == 0)
        return UI_ERR_BAD_VALUE;
    QByteArray utf8 = text.toUtf8();
    size_t n = std::min((size_t)utf8.size(), size - 1);
    std::memcpy(out, utf8.constData(), n);
    out[n] = '\0';
    return 0;
}

}  // namespace

// Control 0 addresses the panel itself and only accepts close, F1, Escape and Ctrl+letter.
// Anything else returns UI_ERR_BAD_VALUE before any control is looked up.
int Ui_Simulate(int panel, int control, int input, int data1, int data2)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    if (control == 0) {
        if (input == INPUT_CLOSE) {
            QCloseEvent close;
            QCoreApplication::sendEvent(p->top, &close);
            return 0;
        }
        if (input == INPUT_KEY_F1) {
            QTest::keyClick(p->top, Qt::Key_F1);
            return 0;
        }
        if (input == INPUT_KEY_ESCAPE) {
            QTest::keyClick(p->top, Qt::Key_Escape);
            return 0;
        }
        // Only upper-case 'A' to 'Z' are taken. Qt's letter keys have the same codes as these
        // characters, so Qt::Key(data1) turns 'S' into Key_S. A lower-case 's' is refused.
        if (input == INPUT_SHORTCUT && data1 >= 'A' && data1 <= 'Z') {
            // Shortcuts answer in the active window only, and the key goes
            // where the keyboard is, as a person's does.
            activate(p->top);
            QTest::keyClick(keyboard_target(p->top), Qt::Key(data1), Qt::ControlModifier);
            return 0;
        }
        return UI_ERR_BAD_VALUE;
    }
    // From here on a missing control yields UI_ERR_BAD_ID, while a missing panel has already
    // returned UI_ERR_BAD_HANDLE above.
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return UI_ERR_BAD_ID;
    QWidget *w = c->widget;
    switch (input) {
    case INPUT_CLICK:
        if (auto *list = qobject_cast<QListWidget *>(w)) {
            // data1: the row to click, from 1.
            QListWidgetItem *item = list->item(data1 - 1);
            if (!item)
                return UI_ERR_BAD_VALUE;
            QRect r = list->visualItemRect(item);
            // The click goes to the viewport at the item's centre, because item rectangles are in
            // viewport coordinates, not in the list widget's own.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            return 0;
        }
        // Any other widget, including a table, is clicked once at the centre of its own rectangle,
        // and data1 is ignored.
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        return 0;
    case INPUT_RIGHT_CLICK:
        if (auto *table = qobject_cast<QTableWidget *>(w)) {
            // Row data1 and column data2 both count from 1. Press and release are sent separately,
            // at the centre of the cell's viewport rectangle.
            QRect r = table->visualRect(table->model()->index(data1 - 1, data2 - 1));
            QTest::mousePress(table->viewport(), Qt::RightButton, {}, r.center());
            QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, r.center());
            return 0;
        }
        QTest::mouseClick(w, Qt::RightButton, {}, w->rect().center());
        return 0;
    case INPUT_KEY_F1:
        QTest::keyClick(w, Qt::Key_F1);
        return 0;
    case INPUT_KEY_ESCAPE:
        QTest::keyClick(w, Qt::Key_Escape);
        return 0;
    case INPUT_KEY_ENTER: {
        // To the control, or to what has the keyboard inside it (a cell's editor).
        QWidget *focus = QApplication::focusWidget();
        // The key goes to the focused widget only when it lies inside this control. Otherwise it
        // goes to the control itself, so focus held by another panel never receives it.
        QTest::keyClick(focus && w->isAncestorOf(focus) ? focus : w, Qt::Key_Return);
        QCoreApplication::processEvents();   // a cell's editor commits on the next turn of the loop
        return 0;
    }
    case INPUT_WHEEL: {
        QPointF at = QPointF(w->rect().center());
        // One notch is 120 eighths of a degree, so data1 = 2 sends an angle delta of 240 (up) and
        // data1 = -1 sends -120 (down). The event is sent directly, at the control's centre, and
        // does not pass through QTest.
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * data1), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &wheel);
        return 0;
    }
    case INPUT_EDIT_CELL:
        if (auto *table = qobject_cast<QTableWidget *>(w)) {
            activate(p->top);
            QModelIndex index = table->model()->index(data1 - 1, data2 - 1);
            // An index outside the table's rows or columns is invalid and is refused before
            // anything is clicked.
            if (!index.isValid())
                return UI_ERR_BAD_VALUE;
            // The cell is scrolled into view first, so its visual rectangle lies inside the
            // viewport where the clicks land.
            table->scrollTo(index);
            QRect r = table->visualRect(index);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
            // The single click comes first and the double click after it, the order in which a
            // person's two presses arrive.
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, r.center());
            return 0;
        }
        return UI_ERR_BAD_VALUE;
    case INPUT_SELECT_CELL:
        if (auto *table = qobject_cast<QTableWidget *>(w)) {
            activate(p->top);
            QModelIndex index = table->model()->index(data1 - 1, data2 - 1);
            if (!index.isValid())
                return UI_ERR_BAD_VALUE;
            table->scrollTo(index);
            // Ctrl with the click adds the cell to the current selection instead of replacing it.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, table->visualRect(index).center());
            return 0;
        }
        return UI_ERR_BAD_VALUE;
    case INPUT_FOCUS:
        activate(p->top);
        // MouseFocusReason makes the focus look, to the widget, like it came from a click and not
        // from tabbing.
        w->setFocus(Qt::MouseFocusReason);
        return 0;
    case INPUT_SET_VALUE:
        // Only spin boxes take a set value, as typed text. For example, data1 = -5 types "-5" over
        // the selected text, then Return commits it through the widget's own validation.
        if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            // As typed by a person: select all, type, Enter.
            spin->setFocus();
            spin->selectAll();
            QTest::keyClicks(spin, QString::number(data1));
            QTest::keyClick(spin, Qt::Key_Return);
            return 0;
        }
        return UI_ERR_BAD_VALUE;
    default:
        return UI_ERR_BAD_VALUE;
    }
}

int Ui_Simulate_Typing(int panel, const char *text)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    // A null text is refused; the keyboard is not activated in that case.
    if (!text)
        return UI_ERR_BAD_VALUE;
    activate(p->top);
    QWidget *target = keyboard_target(p->top);
    // A spin box's text is selected only when it already holds focus, so the typed text replaces
    // the old value instead of being inserted into it.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(target); spin && spin->hasFocus())
        spin->selectAll();   // a field entered with the keyboard has its text selected
    // The application's focus widget is preferred, because activation may have moved focus since
    // the target was computed. The panel's focus widget or the top widget is the fallback.
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : target, QString::fromUtf8(text));
    return 0;
}

int Ui_Refused_Entry(int panel, int control, Point cell, char *text, size_t size)
{
    UiControl *c = Ui_Control(panel, control);
    // Without a control, the panel lookup decides which error fits: a live panel means a bad
    // control id, no panel means a bad handle.
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    if (auto *spin = dynamic_cast<OrnSpinBox *>(c->widget.data()))
        return copy_text(spin->flagged() ? spin->toolTip() : QString(), text, size);
    if (auto *table = qobject_cast<QTableWidget *>(c->widget.data())) {
        // The cell's y is the row and x the column, both from 1. A cell with no item is refused.
        QTableWidgetItem *item = table->item(cell.y - 1, cell.x - 1);
        if (!item)
            return UI_ERR_BAD_VALUE;
        // Only cells marked with kRefusedEntryRole report their tooltip; other cells report "".
        bool refused = item->data(kRefusedEntryRole).toBool();
        return copy_text(refused ? item->data(Qt::ToolTipRole).toString() : QString(), text, size);
    }
    return UI_ERR_BAD_VALUE;
}

int Ui_Text_Fits(int panel, int control)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    if (auto *label = qobject_cast<QLabel *>(c->widget.data()))   // a fitted text shows whole or is a tooltip
        return label->toolTip() == label->text() && !label->text().isEmpty() ? 0 : 1;
    auto *ring = qobject_cast<QComboBox *>(c->widget.data());
    if (!ring)
        return UI_ERR_BAD_VALUE;
    // The style option is filled as the combo box itself would be, so the style computes the same
    // edit field rectangle it draws into.
    QStyleOptionComboBox option;
    option.initFrom(ring);
    option.editable = ring->isEditable();
    option.currentText = ring->currentText();
    QRect field = ring->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ring);
    // The current text's pixel width is compared with the edit field's width. For example, 130 px
    // of text in a 120 px field gives 0, and an exact fit gives 1.
    return ring->fontMetrics().horizontalAdvance(ring->currentText()) <= field.width() ? 1 : 0;
}

int Ui_Control_Rect(int panel, int control, int *x, int *y, int *width, int *height)
{
    UiControl *c = Ui_Control(panel, control);
    if (!c)
        return Ui_Panel(panel) ? UI_ERR_BAD_ID : UI_ERR_BAD_HANDLE;
    if (!x || !y || !width || !height)
        return UI_ERR_BAD_VALUE;
    QWidget *w = c->widget;
    // The position is relative to the top-level window's origin, not the screen, so it matches
    // coordinates in an image from Ui_Grab.
    QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    *x = at.x();
    *y = at.y();
    *width = w->width();
    *height = w->height();
    return 0;
}

int Ui_Simulate_Menu(int menubar, int item)
{
    UiMenuBar *m = Ui_MenuBar(menubar);
    // The id is checked with count first, so the [] lookup only runs for an id already present. An
    // entry holding a null action is also refused.
    if (!m || !m->items.count(item) || !m->items[item])
        return UI_ERR_BAD_ID;
    // The action is triggered directly, running its connected slots as a menu choice would,
    // without opening the menu.
    m->items[item]->trigger();
    return 0;
}

namespace {
std::string sSaveQuestion;   // the last save dialog's question, for Ui_Test_Save_Question
}

void Ui_Test_Type_In_Save_Dialog(const char *name, int replace)
{
    // The question is cleared at the start, so after a run with no question Ui_Test_Save_Question
    // returns "".
    sSaveQuestion.clear();
    const QString typed = QString::fromUtf8(name ? name : "");
    // The timer has no parent and deletes itself through done(). It polls every 20 ms for the
    // modal widget the save dialog will become.
    auto *timer = new QTimer;
    timer->setInterval(20);
    // 0: waiting for the dialog; 1: typed, waiting for a question or the
    // end; 2: question answered "no", the dialog to be cancelled.
    auto step = std::make_shared<int>(0);
    // The step and tick count sit in shared pointers, so every run of the copied lambda sees and
    // updates the same state.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, typed, replace, step, ticks] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        auto *question = qobject_cast<QMessageBox *>(modal);
        auto done = [timer] {
            timer->stop();
            timer->deleteLater();
        };
        // At 20 ms a tick, 250 ticks is 5 s. On timeout, any modal still shown is closed later
        // from the event queue, and polling stops.
        if (++*ticks > 250) {   // 5 s: whatever shows is closed
            if (modal)
                QTimer::singleShot(0, modal, [modal] { modal->close(); });
            return done();
        }
        // Every key goes in through the event queue, so that a question it
        // brings up runs its own loop after this tick, not inside it.
        if (*step == 0 && dialog) {
            // The dialog's file name field is found by its object name; until it exists, the tick
            // does nothing and the next one tries again.
            auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
            if (!edit)
                return;
            *step = 1;
            QTimer::singleShot(0, edit, [edit, typed] {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, typed);
                QTest::keyClick(edit, Qt::Key_Return);
            });
        } else if (*step == 1 && question) {
            sSaveQuestion = question->text().toStdString();
            *step = replace ? 1 : 2;
            QAbstractButton *answer = question->button(replace ? QMessageBox::Yes : QMessageBox::No);
            if (answer)
                QTimer::singleShot(0, answer, [answer] { answer->click(); });
            // After a Yes, the 5 s limit starts again, giving the dialog a fresh interval to
            // accept the name and close.
            if (replace)
                *ticks = 0;
        } else if (*step == 2 && dialog) {
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
            return done();
        } else if (*step >= 1 && !modal) {
            return done();   // the dialog took the name
        }
    });
    timer->start();
}

const char *Ui_Test_Save_Question()
{
    // The pointer stays valid only until the next Ui_Test_Type_In_Save_Dialog clears or sets the
    // string.
    return sSaveQuestion.c_str();
}

int Ui_Grab(int panel, const char *png_file)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    // Polishing and activating the layout give a panel that was never shown its real sizes. A
    // panel still of empty size is then sized to its hint before grabbing.
    p->top->ensurePolished();
    if (p->top->layout())
        p->top->layout()->activate();
    if (p->top->size().isEmpty())
        p->top->adjustSize();
    // The image format follows from the file's suffix. A failed save is reported as
    // UI_ERR_BAD_VALUE.
    return p->top->grab().save(QString::fromUtf8(png_file)) ? 0 : UI_ERR_BAD_VALUE;
}

int Ui_Simulate_Help_Escape()
{
    // The first visible top-level window holding a text browser receives the Escape. It returns -1
    // when no such window is found.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QTextBrowser *>()) {
            w->activateWindow();
            QTest::keyClick(w->findChild<QTextBrowser *>(), Qt::Key_Escape);
            // Pending events run before returning, so a window that closes on Escape is gone by
            // then.
            QCoreApplication::processEvents();
            return 0;
        }
    return -1;
}

std::string Ui_Visible_Texts(int panel)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p || !p->top)
        return "";
    // The title is always the first line, even when empty; every other text goes through add,
    // which skips blank ones.
    QStringList texts{p->top->windowTitle()};
    auto add = [&](const QString &t) {
        if (!t.trimmed().isEmpty())
            texts << t;
    };
    for (QWidget *w : p->top->findChildren<QWidget *>()) {
        // Menus are skipped here because their items are collected once, from the menu bar, below.
        if (!w->isVisibleTo(p->top) || qobject_cast<QMenu *>(w))
            continue;
        // Every visible widget contributes its tooltip, and duplicate texts are kept.
        add(w->toolTip());
        if (auto *label = qobject_cast<QLabel *>(w))
            add(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(button->text());
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            add(box->title());
        else if (auto *ring = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < ring->count(); ++i)
                add(ring->itemText(i));
        else if (auto *table = qobject_cast<QTableWidget *>(w))
            for (int c = 0; c < table->columnCount(); ++c)
                if (table->horizontalHeaderItem(c) && !table->horizontalHeader()->isHidden())
                    add(table->horizontalHeaderItem(c)->text());
    }
    // Only a main window's bar is read, one level deep: each menu title, then the items of its
    // menu.
    if (auto *window = qobject_cast<QMainWindow *>(p->top.data()); window && window->menuBar())
        for (QAction *title : window->menuBar()->actions()) {
            add(title->text());
            if (title->menu())
                for (QAction *item : title->menu()->actions())
                    add(item->text());
        }
    return texts.join("\n").toStdString();
}

namespace {

// Changes waiting for the next build of a form.
struct FormChange {
    std::string form, object, property, value;
};
std::vector<FormChange> sFormChanges;

void apply_form_changes(const char *form, QWidget *top)
{
    std::vector<FormChange> left;
    for (const FormChange &c : sFormChanges) {
        // Form names are compared without case. Changes for other forms are kept for a later
        // build.
        if (QString::fromStdString(c.form).compare(QString::fromUtf8(form), Qt::CaseInsensitive) != 0) {
            left.push_back(c);
            continue;
        }
        // The top widget's own name is checked first, because findChild only searches its
        // children.
        QObject *target = top->objectName() == QString::fromStdString(c.object)
                              ? top
                              : top->findChild<QObject *>(QString::fromStdString(c.object));
        // A change whose object is not found is dropped; it is not kept for a later build.
        if (!target)
            continue;
        bool number = false;
        const int n = QString::fromStdString(c.value).toInt(&number);
        // An empty value clears the property. A value that parses as a decimal integer ("12") is
        // set as an int. Anything else, "0x10" included, is set as a string.
        target->setProperty(c.property.c_str(), c.value.empty() ? QVariant()
                                                : number        ? QVariant(n)
                                                                : QVariant(QString::fromStdString(c.value)));
    }
    // Only the changes for other forms remain, so each change applies to one build at most.
    sFormChanges = left;
}

}  // namespace

void Ui_Test_Alter_Form(const char *form, const char *object, const char *property, const char *value)
{
    // Null arguments are stored as "". The hook is set on every call, and apply_form_changes is
    // applied on the next form build.
    sFormChanges.push_back({form ? form : "", object ? object : "", property ? property : "", value ? value : ""});
    Ui_Set_Form_Hook(apply_form_changes);
}

int Ui_Count_Colour(const char *png_file, int rgb, int tolerance)
{
    QImage image;
    if (!png_file || !image.load(QString::fromUtf8(png_file)))
        return -1;
    // The image is converted to RGB32, so each scan line can be read as QRgb values whatever
    // format the PNG had.
    image = image.convertToFormat(QImage::Format_RGB32);
    const QColor want(QRgb((unsigned)rgb));
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // A pixel counts when each channel is within tolerance. For example, with a tolerance of
        // 8, a red of 16 against a wanted 24 still matches.
        for (int x = 0; x < image.width(); ++x)
            count += std::abs(qRed(line[x]) - want.red()) <= tolerance && std::abs(qGreen(line[x]) - want.green()) <= tolerance &&
                     std::abs(qBlue(line[x]) - want.blue()) <= tolerance;
    }
    return count;
}

int Ui_Cell_Rect(int panel, int table, Point cell, int *x, int *y, int *width, int *height)
{
    UiControl *c = Ui_Control(panel, table);
    auto *t = c ? qobject_cast<QTableWidget *>(c->widget.data()) : nullptr;
    if (!t)
        return c ? UI_ERR_BAD_VALUE : UI_ERR_BAD_ID;
    if (!x || !y || !width || !height || cell.y < 1 || cell.y > t->rowCount() || cell.x < 1 || cell.x > t->columnCount())
        return UI_ERR_BAD_VALUE;
    QRect r = t->visualRect(t->model()->index(cell.y - 1, cell.x - 1));
    // The visual rectangle is in viewport coordinates and is mapped to the window. The cell is not
    // scrolled into view, so an off-screen cell's rectangle lies outside the viewport.
    QPoint at = t->viewport()->mapTo(t->window(), r.topLeft());
    *x = at.x();
    *y = at.y();
    *width = r.width();
    *height = r.height();
    return 0;
}

double Ui_Measured_Contrast(const char *png_file, int x, int y, int width, int height, int *ground, int *ink)
{
    QImage image;
    if (!png_file || !image.load(QString::fromUtf8(png_file)))
        return -1;
    image = image.convertToFormat(QImage::Format_RGB32);
    // The rectangle is clipped to the image; a rectangle lying wholly outside it returns -1.
    QRect area = QRect(x, y, width, height).intersected(image.rect());
    if (area.isEmpty())
        return -1;
    std::map<QRgb, int> count;
    for (int row = area.top(); row <= area.bottom(); ++row)
        for (int col = area.left(); col <= area.right(); ++col)
            ++count[image.pixel(col, row) & 0xFFFFFF];
    // The ground is the most frequent colour. On a tie, max_element keeps the first, which is the
    // lowest 0xRRGGBB because the map is sorted.
    QRgb most = std::max_element(count.begin(), count.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    // The ink starts as the ground itself, so an area of one colour returns that colour as both,
    // with the ground's contrast against itself.
    QColor g(most), best = g;
    for (const auto &[rgb, n] : count)
        if (Ui_Contrast(QColor(rgb), g) > Ui_Contrast(best, g))
            best = QColor(rgb);
    if (ground)
        *ground = (int)(g.rgb() & 0xFFFFFF);
    if (ink)
        *ink = (int)(best.rgb() & 0xFFFFFF);
    return Ui_Contrast(best, g);
}

std::string Ui_Cell_Shown_Text(int panel, int table, Point cell)
{
    UiControl *c = Ui_Control(panel, table);
    auto *t = c ? qobject_cast<QTableWidget *>(c->widget.data()) : nullptr;
    if (!t || cell.y < 1 || cell.y > t->rowCount() || cell.x < 1 || cell.x > t->columnCount())
        return "";
    QModelIndex index = t->model()->index(cell.y - 1, cell.x - 1);
    // When the cell's delegate is a styled delegate, its displayText gives the text as drawn, such
    // as a hex column's formatting. Otherwise the raw display value is converted to a string.
    auto *shown = qobject_cast<QStyledItemDelegate *>(t->itemDelegateForIndex(index));
    QVariant value = index.data(Qt::DisplayRole);
    return (shown ? shown->displayText(value, t->locale()) : value.toString()).toStdString();
}

void Ui_Test_Desktop_Palette(int dark)
{
    // The palette from the first call is kept for the process's lifetime, and every call with 0
    // restores that one.
    static QPalette before;
    static bool kept = false;
    if (!kept) {
        before = QApplication::palette();
        kept = true;
    }
    if (!dark) {
        QApplication::setPalette(before);
        return;
    }
    const QColor window(0x24, 0x24, 0x24), base(0x1E, 0x1E, 0x1E), text(0xFF, 0xFF, 0xFF);
    QPalette p = before;
    // Only the active and inactive groups are darkened; disabled colours stay as they were in the
    // kept palette.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
        p.setColor(group, QPalette::Button, QColor(0x30, 0x30, 0x30));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::ToolTipBase, QColor(0x38, 0x38, 0x38));
        p.setColor(group, QPalette::ToolTipText, text);
    }
    QApplication::setPalette(p);
}
