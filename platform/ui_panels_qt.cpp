// Panels: building them from the forms compiled into the program, binding
// callbacks by name, and turning Qt's input into the program's events, one
// callback at a time.
#include "platform/ui_toolkit_qt.h"
#include "platform/ui_widgets_qt.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QScrollArea>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <cstring>
#include <QComboBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

namespace {

QApplication *sApp = nullptr;                       // made by Ui_Init
std::map<std::string, UiCallbackEntry> sCallbacks;  // the program's callbacks by name
std::vector<UiExpectation> sExpected;               // what the resource files must hold
std::map<int, UiPanel> sPanels;                     // loaded panels by handle
std::map<int, UiMenuBar> sMenuBars;                 // their menu bars by handle
int sNextPanel = 1;                                 // next panel handle
int sNextMenuBar = 1;                               // next menu bar handle
bool sInCallback = false;                           // a callback is running
void (*sTurnHook)() = nullptr;                      // run at the end of each turn of the event queue
std::string sLoadError;                             // why the last LoadPanel failed
void (*sFormHook)(const char *, QWidget *) = nullptr; // tests: alters a form's widgets before they are bound

// Turns a panel's Qt input into the program's events.
class PanelEvents : public QObject {
public:
    PanelEvents(int panel, QObject *parent) : QObject(parent), panel_(panel) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int panel_;
};

// The panel and control a widget belongs to, by its place in sPanels.
bool find_owner(QObject *object, int &panel, int &control)
{
    for (auto &[handle, p] : sPanels) {
        if (object == p.top) {
            panel = handle;
            control = 0;
            return true;
        }
        for (auto &[id, c] : p.controls) {
            QWidget *w = c.widget;
            if (!w)
                continue;
            if (object == w) {
                panel = handle;
                control = id;
                return true;
            }
            if (auto *view = qobject_cast<QAbstractItemView *>(w); view && object == view->viewport()) {
                panel = handle;
                control = id;
                return true;
            }
        }
    }
    return false;
}

bool PanelEvents::eventFilter(QObject *watched, QEvent *event)
{
    int panel = 0, control = 0;
    switch (event->type()) {
    case QEvent::Close:
        if (watched == Ui_Panel(panel_)->top) {
            event->ignore();   // the program decides: it discards the panel or not
            Ui_Dispatch(panel_, 0, EVENT_CLOSE, 0, 0);
            return true;
        }
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!find_owner(watched, panel, control))
            break;
        UiControl *c = control ? Ui_Control(panel, control) : nullptr;
        if (key->key() == Qt::Key_Escape) {
            // To the panel; whatever has the keyboard (an editor) still gets it.
            Ui_Dispatch(panel, 0, EVENT_KEYPRESS, VAL_ESC_VKEY, 0);
            break;
        }
        if (key->key() == Qt::Key_F1) {
            // To the control that has a callback, otherwise to the panel.
            if (c && c->callback)
                Ui_Dispatch(panel, control, EVENT_KEYPRESS, VAL_F1_VKEY, 0);
            else
                Ui_Dispatch(panel, 0, EVENT_KEYPRESS, VAL_F1_VKEY, 0);
            return true;
        }
        if (key->modifiers() & Qt::ControlModifier) {
            // Buttons named in the panel file by their ornShortcut ("Ctrl+R").
            QKeySequence pressed(key->keyCombination());
            for (auto &[id, ctl] : Ui_Panel(panel)->controls) {
                QString wanted = ctl.widget ? ctl.widget->property("ornShortcut").toString() : QString();
                if (!wanted.isEmpty() && QKeySequence(wanted) == pressed && (ctl.kind == KIND_BUTTON || ctl.kind == KIND_TOGGLE)) {
                    // What is being typed counts, as when the button is clicked.
                    Ui_Commit_Pending_Edit(Ui_Panel(panel)->top);
                    static_cast<QAbstractButton *>(ctl.widget.data())->click();
                    return true;
                }
            }
        }
        if (c && c->kind == KIND_LIST && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            Ui_Dispatch(panel, control, EVENT_COMMIT, 0, 0);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && find_owner(watched, panel, control) && control) {
            UiControl *c = Ui_Control(panel, control);
            if (c->kind == KIND_LIST) {
                auto *list = static_cast<QListWidget *>(c->widget.data());
                if (list->itemAt(mouse->position().toPoint()))
                    Ui_Dispatch(panel, control, EVENT_LEFT_CLICK_UP, 0, 0);
            } else if (c->kind == KIND_TEXT && c->callback) {
                Ui_Dispatch(panel, control, EVENT_LEFT_CLICK_UP, 0, 0);
            }
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton && find_owner(watched, panel, control) && control) {
            UiControl *c = Ui_Control(panel, control);
            if (c->kind == KIND_TABLE) {
                auto *table = static_cast<QTableWidget *>(c->widget.data());
                QModelIndex at = table->indexAt(mouse->position().toPoint());
                // A click outside the selection selects the cell clicked,
                // so the menu acts on what the person pointed at.
                if (at.isValid() && !table->selectionModel()->isSelected(at))
                    table->setCurrentIndex(at);
                Ui_Dispatch(panel, control, EVENT_RIGHT_CLICK, at.row() + 1, at.column() + 1);
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

UiKind kind_of(QObject *object)
{
    QString declared = object->property("ornKind").toString();
    if (declared == "timer")
        return KIND_TIMER;
    if (declared == "picture")
        return KIND_PICTURE;
    if (qobject_cast<QSpinBox *>(object))
        return KIND_NUMERIC;
    if (qobject_cast<QCheckBox *>(object))
        return KIND_ON_OFF;
    if (auto *b = qobject_cast<QPushButton *>(object))
        return b->isCheckable() ? KIND_TOGGLE : KIND_BUTTON;
    if (qobject_cast<QListWidget *>(object))
        return KIND_LIST;
    if (qobject_cast<QComboBox *>(object))
        return KIND_RING;
    if (qobject_cast<QTableWidget *>(object))
        return KIND_TABLE;
    if (qobject_cast<QProgressBar *>(object))
        return KIND_PROGRESS;
    if (qobject_cast<QLabel *>(object))
        return KIND_TEXT;
    if (qobject_cast<QMenu *>(object))
        return KIND_MENU;
    if (qobject_cast<QAction *>(object))
        return KIND_MENU_ITEM;
    return KIND_ANY;
}

const char *kind_name(UiKind k)
{
    static const char *names[] = {"any",      "numeric", "on/off",  "toggle button", "command button",
                                  "list box", "text",    "progress", "picture",      "table",
                                  "timer",    "menu",    "menu item", "ring"};
    return names[k];
}

// Wires one control's signals to the program's events.
void connect_control(int panel, UiControl &c, PanelEvents *events)
{
    QWidget *w = c.widget;
    int id = c.id;
    switch (c.kind) {
    case KIND_BUTTON:
    case KIND_TOGGLE:
        QObject::connect(static_cast<QAbstractButton *>(w), &QAbstractButton::clicked, w, [panel, id](bool) {
            // A press of the button by any road first finishes the entry
            // being typed, as a mouse click on it does.
            if (UiPanel *p = Ui_Panel(panel))
                Ui_Commit_Pending_Edit(p->top);
            UiControl *ctl = Ui_Control(panel, id);
            if (ctl && ctl->kind == KIND_TOGGLE) {
                auto *b = static_cast<QPushButton *>(ctl->widget.data());
                if (!ctl->on_text.isEmpty() || !ctl->off_text.isEmpty())
                    Ui_Set_Button_Text(b, b->isChecked() ? ctl->on_text : ctl->off_text);
            }
            Ui_Dispatch(panel, id, EVENT_COMMIT, 0, 0);
            if (ctl && ctl->kind == KIND_TOGGLE)
                Ui_Dispatch(panel, 0, EVENT_VAL_CHANGED, id, 0);
        });
        break;
    case KIND_ON_OFF:
        QObject::connect(static_cast<QAbstractButton *>(w), &QAbstractButton::clicked, w,
                         [panel, id](bool) { Ui_Dispatch(panel, id, EVENT_COMMIT, 0, 0); });
        break;
    case KIND_NUMERIC: {
        // One commit per finished entry that changed the value: Enter, or
        // leaving the field; never a wheel turn or an arrow step alone.
        auto *spin = dynamic_cast<OrnSpinBox *>(w);
        if (!spin)
            break;
        spin->setKeyboardTracking(false);
        spin->set_committed(spin->value());
        spin->on_commit = [panel, id] { Ui_Dispatch(panel, id, EVENT_COMMIT, 0, 0); };
        // Every change of the user's (signals are quiet while the program sets it).
        QObject::connect(spin, &QSpinBox::valueChanged, w, [panel, id](int) { Ui_Dispatch(panel, 0, EVENT_VAL_CHANGED, id, 0); });
        break;
    }
    case KIND_RING: {
        auto *ring = static_cast<QComboBox *>(w);
        for (int i = 0; i < ring->count(); ++i)
            ring->setItemData(i, i);   // an item's value is its place, from 0
        QObject::connect(ring, &QComboBox::activated, w, [panel, id](int) {
            Ui_Dispatch(panel, id, EVENT_COMMIT, 0, 0);
            Ui_Dispatch(panel, 0, EVENT_VAL_CHANGED, id, 0);
        });
        break;
    }
    case KIND_LIST:
        w->installEventFilter(events);
        static_cast<QListWidget *>(w)->viewport()->installEventFilter(events);
        // Another item picked by the user (arrow keys, a click): the panel
        // hears of it; the program's own changes are quiet.
        QObject::connect(static_cast<QListWidget *>(w), &QListWidget::currentRowChanged, w,
                         [panel, id](int) { Ui_Dispatch(panel, 0, EVENT_VAL_CHANGED, id, 0); });
        break;
    case KIND_TEXT:
        if (c.callback)
            w->installEventFilter(events);   // a click on it is an event of its own
        break;
    case KIND_TABLE:
        w->installEventFilter(events);
        static_cast<QTableWidget *>(w)->viewport()->installEventFilter(events);
        QObject::connect(static_cast<QTableWidget *>(w), &QTableWidget::itemChanged, w, [panel, id](QTableWidgetItem *) {
            Ui_Dispatch(panel, 0, EVENT_VAL_CHANGED, id, 0);
        });
        break;
    case KIND_TIMER: {
        auto *timer = new QTimer(w);
        timer->setInterval(w->property("ornInterval").toInt());
        c.timer = timer;
        QObject::connect(timer, &QTimer::timeout, w, [panel, id] { Ui_Dispatch(panel, id, EVENT_TIMER_TICK, 0, 0); });
        break;
    }
    default:
        break;
    }
}

// Fills a table with cells of its columns' kinds: integers within a range
// ("int:0:255"), or ring texts ("ring").
void prepare_table(UiControl &c)
{
    auto *table = static_cast<QTableWidget *>(c.widget.data());
    QStringList columns = table->property("ornColumns").toString().split(',', Qt::SkipEmptyParts);
    c.ring_items = table->property("ornRingItems").toString().split(',', Qt::SkipEmptyParts);
    c.ring_column.assign((size_t)table->columnCount(), false);
    c.text_column.assign((size_t)table->columnCount(), false);
    c.column_range.assign((size_t)table->columnCount(), {INT_MIN, INT_MAX});
    for (int col = 0; col < table->columnCount(); ++col) {
        QStringList kind = col < columns.size() ? columns[col].trimmed().split(':') : QStringList{"int"};
        if (kind[0] == "ring") {
            c.ring_column[(size_t)col] = true;
            table->setItemDelegateForColumn(col, new RingDelegate(c.ring_items, table));
        } else if (kind[0] == "text") {
            c.text_column[(size_t)col] = true;
        } else {
            if (kind.size() == 3)
                c.column_range[(size_t)col] = {kind[1].toInt(), kind[2].toInt()};
            auto [lo, hi] = c.column_range[(size_t)col];
            table->setItemDelegateForColumn(col, new IntDelegate(lo, hi, table));
        }
        for (int row = 0; row < table->rowCount(); ++row)
            table->setItem(row, col, Ui_New_Table_Cell(c, col));
    }
    // One column (ornStretchColumn, from 1) takes the room the others, as
    // wide as their headers and numbers, leave: wider tables show more of it.
    const int stretch = table->property("ornStretchColumn").toInt();
    if (stretch >= 1 && stretch <= table->columnCount()) {
        QHeaderView *header = table->horizontalHeader();
        header->setStretchLastSection(false);
        for (int col = 0; col < table->columnCount(); ++col)
            header->setSectionResizeMode(col, col == stretch - 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
}

bool fail_load(const std::string &why)
{
    sLoadError = why;
    return false;
}

// Reads the ids and callbacks of a loaded panel; false (with sLoadError) when
// the file names a callback the program lacks or misses an expected id.
bool bind_panel(int handle, UiPanel &p, const char *form)
{
    auto *events = new PanelEvents(handle, p.top);
    p.top->installEventFilter(events);
    if (QString cb = p.top->property("ornCallback").toString(); !cb.isEmpty()) {
        auto it = sCallbacks.find(cb.toStdString());
        if (it == sCallbacks.end() || !it->second.panel)
            return fail_load("names panel callback " + cb.toStdString() + ", which the program lacks");
        p.callback = it->second.panel;
    }
    for (QWidget *w : p.top->findChildren<QWidget *>()) {
        if (QVariant label_for = w->property("ornLabelFor"); label_for.isValid())
            continue;   // captions are bound below, once their controls are known
        QVariant id = w->property("ornId");
        if (!id.isValid() || qobject_cast<QMenu *>(w) || qobject_cast<QMenuBar *>(w))
            continue;
        UiControl c;
        c.id = id.toInt();
        c.widget = w;
        c.kind = kind_of(w);
        if (p.controls.count(c.id))
            return fail_load("holds control id " + std::to_string(c.id) + " twice");
        if (QString cb = w->property("ornCallback").toString(); !cb.isEmpty()) {
            auto it = sCallbacks.find(cb.toStdString());
            if (it == sCallbacks.end() || !it->second.control)
                return fail_load("names control callback " + cb.toStdString() + ", which the program lacks");
            c.callback = it->second.control;
        }
        c.on_text = w->property("ornOnText").toString();
        c.off_text = w->property("ornOffText").toString();
        if (c.kind == KIND_TABLE)
            prepare_table(c);
        p.controls[c.id] = c;
        connect_control(handle, p.controls[c.id], events);
    }
    for (QLabel *label : p.top->findChildren<QLabel *>())
        if (QVariant for_id = label->property("ornLabelFor"); for_id.isValid() && p.controls.count(for_id.toInt()))
            p.controls[for_id.toInt()].label = label;
    Ui_Bind_Calm_Properties(p.top);

    // The menu bar: its menus and items by id, item callbacks by name.
    if (auto *bar = p.top->findChild<QMenuBar *>()) {
        int mb = sNextMenuBar++;
        UiMenuBar &m = sMenuBars[mb];
        m.bar = bar;
        m.panel = handle;
        p.menubar = mb;
        for (QMenu *menu : bar->findChildren<QMenu *>())
            if (QVariant id = menu->property("ornId"); id.isValid())
                m.menus[id.toInt()] = menu;
        for (QAction *action : p.top->findChildren<QAction *>()) {
            QVariant id = action->property("ornId");
            if (!id.isValid())
                continue;
            int item = id.toInt();
            m.items[item] = action;
            if (QString cb = action->property("ornCallback").toString(); !cb.isEmpty()) {
                auto it = sCallbacks.find(cb.toStdString());
                if (it == sCallbacks.end() || !it->second.menu)
                    return fail_load("names menu callback " + cb.toStdString() + ", which the program lacks");
                m.callbacks[item] = it->second.menu;
            }
            QObject::connect(action, &QAction::triggered, action, [mb, item, action, handle](bool) {
                // Check marks belong to the program: undo Qt's own toggling.
                if (action->isCheckable())
                    action->setChecked(!action->isChecked());
                // A menu choice acts on what is shown, the entry being typed included.
                if (UiPanel *owner = Ui_Panel(handle))
                    Ui_Commit_Pending_Edit(owner->top);
                Ui_Dispatch_Menu(mb, item);
            });
        }
    }

    // Everything the program addresses must be there, of the right kind.
    for (const UiExpectation &e : sExpected) {
        if (QString::fromUtf8(form).compare(QString::fromUtf8(e.file), Qt::CaseInsensitive) != 0)
            continue;
        UiKind found = KIND_ANY;
        bool present = false;
        if (e.kind == KIND_MENU || e.kind == KIND_MENU_ITEM) {
            UiMenuBar *m = Ui_MenuBar(p.menubar);
            if (m && e.kind == KIND_MENU && m->menus.count(e.id) && m->menus[e.id])
                present = true, found = KIND_MENU;
            if (m && e.kind == KIND_MENU_ITEM && m->items.count(e.id) && m->items[e.id])
                present = true, found = KIND_MENU_ITEM;
        } else if (p.controls.count(e.id)) {
            present = true;
            found = p.controls[e.id].kind;
        }
        if (!present)
            return fail_load("lacks " + std::string(e.name) + " (id " + std::to_string(e.id) + ")");
        if (e.kind != KIND_ANY && found != e.kind)
            return fail_load(std::string(e.name) + " is a " + kind_name(found) + ", not a " + kind_name(e.kind));
    }
    return true;
}

}  // namespace

QTableWidgetItem *Ui_New_Table_Cell(const UiControl &c, int col)
{
    auto *item = new QTableWidgetItem;
    if ((size_t)col < c.text_column.size() && c.text_column[(size_t)col]) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    } else if ((size_t)col < c.ring_column.size() && c.ring_column[(size_t)col]) {
        item->setText(c.ring_items.value(0));
    } else if ((size_t)col < c.column_range.size()) {
        item->setData(Qt::EditRole, std::clamp(0, c.column_range[(size_t)col].first, c.column_range[(size_t)col].second));
    }
    return item;
}

UiPanel *Ui_Panel(int panel)
{
    auto it = sPanels.find(panel);
    return it == sPanels.end() || !it->second.top ? nullptr : &it->second;
}

UiControl *Ui_Control(int panel, int control)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() || !it->second.widget ? nullptr : &it->second;
}

UiMenuBar *Ui_MenuBar(int menubar)
{
    auto it = sMenuBars.find(menubar);
    return it == sMenuBars.end() || !it->second.bar ? nullptr : &it->second;
}

void Ui_Dispatch(int panel, int control, int event, int data1, int data2)
{
    // One callback at a time: whatever comes in meanwhile (a timer tick
    // during a pop-up's own event loop) is dropped; repeating timers tick
    // again later.
    if (sInCallback)
        return;
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return;
    // Input to a panel that is no longer shown (clicks queued while a long
    // callback hid it) is stale; timers keep ticking on hidden panels.
    if (event != EVENT_TIMER_TICK && !p->top->isVisible())
        return;
    sInCallback = true;
    if (control == 0) {
        if (p->callback)
            p->callback(panel, event, nullptr, data1, data2);
    } else if (UiControl *c = Ui_Control(panel, control); c && c->callback) {
        c->callback(panel, control, event, nullptr, data1, data2);
    }
    sInCallback = false;
}

void Ui_Dispatch_Menu(int menubar, int item)
{
    if (sInCallback)
        return;
    UiMenuBar *m = Ui_MenuBar(menubar);
    if (!m || !m->callbacks.count(item))
        return;
    sInCallback = true;
    m->callbacks[item](menubar, item, nullptr, m->panel);
    sInCallback = false;
}

namespace {

// Fusion's dark palette: light text on dark grounds, the disabled dimmed.
QPalette dark_palette()
{
    const QColor window(0x35, 0x35, 0x35), base(0x26, 0x26, 0x26), text(0xEE, 0xEE, 0xEE), dim(0x80, 0x80, 0x80);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2F, 0x2F, 0x2F));
    p.setColor(QPalette::ToolTipBase, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xFF, 0x60, 0x60));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::Dark, QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Link, QColor(0x6C, 0xB4, 0xFF));
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

void refresh_colours()
{
    for (auto &[handle, p] : sPanels)
        for (auto &[id, c] : p.controls)
            Ui_Refresh_Colours(c);
}

// The desktop changed its palette while the program runs.
class PaletteWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == sApp && event->type() == QEvent::ApplicationPaletteChange)
            refresh_colours();
        return false;
    }
};

}  // namespace

void Ui_Set_Theme(int dark)
{
    if (!sApp)
        return;
    static bool kept = false;
    static QString desktop_style;
    static QPalette desktop_palette;
    if (!kept) {
        desktop_style = QApplication::style()->name();
        desktop_palette = QApplication::palette();
        kept = true;
    }
    if (dark) {
        QApplication::setStyle("Fusion");
        QApplication::setPalette(dark_palette());
    } else {
        QApplication::setStyle(desktop_style);
        QApplication::setPalette(desktop_palette);
    }
    // Now, and once the widgets have taken the new palette.
    refresh_colours();
    QTimer::singleShot(0, sApp, [] { refresh_colours(); });
}

int Ui_Theme_Dark()
{
    return Ui_Dark() ? 1 : 0;
}

void Ui_Init(int &argc, char **argv)
{
    if (sApp)
        return;
    sApp = new QApplication(argc, argv);
    // Every window carries the program's icon; the desktop entry of the
    // same name gives it to the task bar.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/orn-config-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName("orn-config");
    sApp->installEventFilter(new PaletteWatch(sApp));
}

void Ui_On_Session_End(void (*end)())
{
    // Qt tells of the desktop session's end (Windows' WM_ENDSESSION) by
    // aboutToQuit, which the program's own loop never asks for otherwise.
    static QMetaObject::Connection connection;
    QObject::disconnect(connection);
    if (sApp && end)
        connection = QObject::connect(sApp, &QCoreApplication::aboutToQuit, sApp, [end] { end(); });
}

void Ui_Register_Callbacks(const UiCallbackEntry *table, int count)
{
    for (int i = 0; i < count; ++i)
        sCallbacks[table[i].name] = table[i];
}

void Ui_Expect(const UiExpectation *table, int count)
{
    sExpected.assign(table, table + count);
}

const char *Ui_Load_Error()
{
    return sLoadError.c_str();
}

// Paths may be written with either separator ("..\ui\Scan.uir").
QString Ui_Native_Path(const char *path)
{
    QString p = QString::fromUtf8(path);
    p.replace('\\', '/');
    return p;
}

void Ui_Set_Form_Hook(void (*hook)(const char *form, QWidget *top))
{
    sFormHook = hook;
}

int LoadPanel(int /*parent*/, const char *file, int resource)
{
    if (!sApp)
        return UI_ERR_NO_APP;
    sLoadError.clear();
    // The panels are compiled in: a path names one by its file name
    // ("..\ui\Scan.uir" is the form Scan.uir).
    const QString name = QFileInfo(Ui_Native_Path(file ? file : "")).fileName();
    const UiForm *form = nullptr;
    int count = 0;
    for (const UiForm *f = Ui_Forms(count); count-- > 0; ++f)
        if (name.compare(QString::fromUtf8(f->name), Qt::CaseInsensitive) == 0)
            form = f;
    if (!form) {
        sLoadError = name.toStdString() + ": the program has no such panel";
        return UI_ERR_LOAD;
    }
    QWidget *top = form->make();
    if (sFormHook)
        sFormHook(form->name, top);
    if (top->property("ornId").toInt() != resource) {
        delete top;
        sLoadError = std::string(form->name) + ": holds no panel " + std::to_string(resource);
        return UI_ERR_LOAD;
    }
    int handle = sNextPanel++;
    UiPanel &p = sPanels[handle];
    p.top = top;
    top->hide();
    if (!bind_panel(handle, p, form->name)) {
        sLoadError = std::string(form->name) + ": " + sLoadError;
        if (p.menubar)
            sMenuBars.erase(p.menubar);
        sPanels.erase(handle);
        delete top;
        return UI_ERR_LOAD;
    }
    // A window whose panel needs more room than a small screen has scrolls
    // instead of cutting controls off; with room to spare, the scroll area
    // is the panel's size and shows no bars.
    if (auto *window = qobject_cast<QMainWindow *>(top); window && window->centralWidget()) {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(window->takeCentralWidget());
        window->setCentralWidget(scroll);
    }
    return handle;
}

int GetPanelMenuBar(int panel)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    return p->menubar ? p->menubar : UI_ERR_BAD_ID;
}

namespace {

// A window larger than the screen's free area is made to fit it (leaving
// room for a title bar) and moved onto it: nothing starts off-screen.
void fit_to_screen(QWidget *top)
{
    QScreen *screen = top->screen();
    // The offscreen platform's screen is a fixed 800 x 600 that nobody
    // sees: panels keep their designed size there.
    if (!screen || QGuiApplication::platformName() == "offscreen")
        return;
    const QRect free = screen->availableGeometry();
    const int title = top->isWindow() && !top->testAttribute(Qt::WA_DontShowOnScreen) ? 40 : 0;
    QSize size = top->size().boundedTo(QSize(free.width() - 8, free.height() - title)).expandedTo(top->minimumSize());
    QPoint at = top->pos();
    at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - size.width())));
    at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() - size.height() - title)));
    if (size != top->size()) {
        // Made smaller: placed where it fits, not where a window manager
        // would put a window of the designed size.
        top->resize(size);
        top->move(at);
    } else if (at != top->pos()) {
        top->move(at);
    }
}

}  // namespace

int DisplayPanel(int panel)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    fit_to_screen(p->top);
    if (p->zoom == VAL_MAXIMIZE)
        p->top->showMaximized();
    else
        p->top->show();
    p->top->raise();
    p->top->activateWindow();
    return 0;
}

int HidePanel(int panel)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    p->top->hide();
    return 0;
}

int DiscardPanel(int panel)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    // Deleted later: the discard may come from inside this panel's own event.
    p->top->hide();
    p->top->deleteLater();
    if (p->menubar)
        sMenuBars.erase(p->menubar);
    sPanels.erase(panel);
    return 0;
}

std::string GetPanelPlace(int panel)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return {};
    return p->top->saveGeometry().toBase64().toStdString();
}

int SetPanelPlace(int panel, const std::string &place)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(place), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes.isEmpty() || !p->top->restoreGeometry(bytes))
        return UI_ERR_BAD_VALUE;
    return 0;
}

int SetPanelAttribute(int panel, int attribute, int value)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    switch (attribute) {
    case ATTR_WINDOW_ZOOM:
        if (value != VAL_NO_ZOOM && value != VAL_MAXIMIZE)
            return UI_ERR_BAD_VALUE;
        p->zoom = value;
        if (p->top->isVisible())
            value == VAL_MAXIMIZE ? p->top->showMaximized() : p->top->showNormal();
        return 0;
    case ATTR_ACTIVATE_WHEN_DISPLAYED:
        return 0;   // a displayed panel is always raised and activated
    default:
        return UI_ERR_BAD_ATTRIBUTE;
    }
}

int SetPanelAttribute(int panel, int attribute, const char *text)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    if (attribute != ATTR_TITLE)
        return UI_ERR_BAD_ATTRIBUTE;
    if (!text)
        return UI_ERR_BAD_VALUE;
    p->top->setWindowTitle(QString::fromUtf8(text));
    return 0;
}

int GetPanelAttribute(int panel, int attribute, int *value)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    if (!value)
        return UI_ERR_BAD_VALUE;
    switch (attribute) {
    case ATTR_VISIBLE:
        *value = p->top->isVisible() ? 1 : 0;
        return 0;
    case ATTR_WINDOW_ZOOM:
        *value = p->zoom;
        return 0;
    default:
        return UI_ERR_BAD_ATTRIBUTE;
    }
}

int GetPanelAttribute(int panel, int attribute, char *text, size_t size)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    if (attribute != ATTR_TITLE)
        return UI_ERR_BAD_ATTRIBUTE;
    if (!text || size == 0)
        return UI_ERR_BAD_VALUE;
    QByteArray t = p->top->windowTitle().toUtf8();
    size_t n = std::min((size_t)t.size(), size - 1);
    std::memcpy(text, t.constData(), n);
    text[n] = 0;
    return 0;
}

int SetPanelCharacterSet(int panel, int charset)
{
    UiPanel *p = Ui_Panel(panel);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    if (charset != VAL_DEFAULT_CHARSET && charset != VAL_BIG5_CHARSET)
        return UI_ERR_BAD_VALUE;
    // Texts are Unicode here; what counts is a font with CJK glyphs, which
    // the font fallback supplies.  The setting is kept for the record.
    p->charset = charset;
    return 0;
}

namespace {

// Where each shown panel and control lies on the screen, for tools that
// drive the program from outside (ORN_LAYOUT_FILE names the file): lines
// "panel HANDLE X Y W H TITLE", "control HANDLE ID X Y W H" for each
// visible control, "cell HANDLE ID ROW COLUMN X Y W H" for the table cells
// in view, "menu HANDLE ID X Y W H" and "item HANDLE ID X Y W H" for menu
// titles and the items of an open menu; "ring HANDLE ID whole|cut TEXT"
// tells what a ring shows, "text HANDLE ID TEXT" what a text control says,
// "refused HANDLE ID [ROW COLUMN]" a field or cell that shows a refused
// entry, "marked HANDLE ID [ROW COLUMN]" one tinted as changed, "flagged
// HANDLE ID ROW COLUMN broken|note" a cell tinted for a rule, and "tooltip
// TEXT" the tooltip on the screen.  Rewritten at most five times a second
// while it changes.
void write_layout()
{
    static const QByteArray file = qgetenv("ORN_LAYOUT_FILE");
    static QElapsedTimer since;
    static QByteArray last;
    if (file.isEmpty() || (since.isValid() && since.elapsed() < 200))
        return;
    since.start();
    QByteArray out;
    auto rect_of = [](QWidget *w, QRect r) {
        QPoint at = w->mapToGlobal(r.topLeft());
        return QString("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(r.width()).arg(r.height());
    };
    for (auto &[handle, p] : sPanels) {
        if (!p.top || !p.top->isVisible())
            continue;
        out += QString("panel %1 %2 %3\n").arg(handle).arg(rect_of(p.top, p.top->rect()), p.top->windowTitle()).toUtf8();
        for (auto &[id, c] : p.controls) {
            QWidget *w = c.widget;
            if (!w || !w->isVisible())
                continue;
            out += QString("control %1 %2 %3\n").arg(handle).arg(id).arg(rect_of(w, w->rect())).toUtf8();
            if (auto *ring = qobject_cast<QComboBox *>(w)) {
                QStyleOptionComboBox option;
                option.initFrom(ring);
                QRect field = ring->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ring);
                bool whole = ring->fontMetrics().horizontalAdvance(ring->currentText()) <= field.width();
                out += QString("ring %1 %2 %3 %4\n").arg(handle).arg(id).arg(whole ? "whole" : "cut", ring->currentText()).toUtf8();
            }
            if (auto *spin = dynamic_cast<OrnSpinBox *>(w); spin && spin->flagged())
                out += QString("refused %1 %2\n").arg(handle).arg(id).toUtf8();
            if (c.marked)
                out += QString("marked %1 %2\n").arg(handle).arg(id).toUtf8();
            if (auto *label = qobject_cast<QLabel *>(w); label && c.kind == KIND_TEXT)
                out += QString("text %1 %2 %3\n").arg(handle).arg(id).arg(label->text().simplified()).toUtf8();
            if (auto *table = qobject_cast<QTableWidget *>(w))
                for (int row = 0; row < table->rowCount(); ++row)
                    for (int col = 0; col < table->columnCount(); ++col) {
                        QModelIndex index = table->model()->index(row, col);
                        if (index.data(kRefusedEntryRole).toBool())
                            out += QString("refused %1 %2 %3 %4\n").arg(handle).arg(id).arg(row + 1).arg(col + 1).toUtf8();
                        if (index.data(kMarkedRole).toBool())
                            out += QString("marked %1 %2 %3 %4\n").arg(handle).arg(id).arg(row + 1).arg(col + 1).toUtf8();
                        if (int flag = index.data(kFlagRole).toInt())
                            out += QString("flagged %1 %2 %3 %4 %5\n").arg(handle).arg(id).arg(row + 1).arg(col + 1)
                                       .arg(flag == VAL_FLAG_BROKEN ? "broken" : "note").toUtf8();
                        QRect r = table->visualRect(index);
                        if (r.isValid() && table->viewport()->rect().contains(r))
                            out += QString("cell %1 %2 %3 %4 %5\n").arg(handle).arg(id).arg(row + 1).arg(col + 1)
                                       .arg(rect_of(table->viewport(), r)).toUtf8();
                    }
        }
        // Menus by id: their titles in the bar, and the items of an open one.
        if (UiMenuBar *m = Ui_MenuBar(p.menubar)) {
            for (auto &[id, menu] : m->menus)
                if (menu)
                    out += QString("menu %1 %2 %3\n").arg(handle).arg(id)
                               .arg(rect_of(m->bar, m->bar->actionGeometry(menu->menuAction()))).toUtf8();
            for (auto &[id, action] : m->items)
                for (QMenu *menu : m->bar->findChildren<QMenu *>())
                    if (action && menu->isVisible() && menu->actions().contains(action.data()))
                        out += QString("item %1 %2 %3\n").arg(handle).arg(id).arg(rect_of(menu, menu->actionGeometry(action))).toUtf8();
        }
    }
    if (QToolTip::isVisible())
        out += QString("tooltip %1\n").arg(QToolTip::text().simplified()).toUtf8();
    if (out == last)
        return;
    last = out;
    QSaveFile f(QString::fromLocal8Bit(file));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(out);
        f.commit();
    }
}

}  // namespace

int ProcessSystemEvents()
{
    if (!sApp)
        return UI_ERR_NO_APP;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (sTurnHook && !sInCallback) {
        sInCallback = true;
        sTurnHook();
        sInCallback = false;
    }
    write_layout();
    return 0;
}

void Ui_Set_Turn_Hook(void (*hook)())
{
    sTurnHook = hook;
}

void Ui_Wait_For_Events(double max_s)
{
    if (!sApp)
        return;
    QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
    if (!d)
        return;
    // At most max_s: a timer of our own ends the wait when nothing else does.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(std::max(0, (int)(max_s * 1000)));
    d->processEvents(QEventLoop::WaitForMoreEvents);
}

void Ui_Wake()
{
    // Safe from any thread: the dispatcher of the program's own thread.
    if (sApp)
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance(sApp->thread()))
            d->wakeUp();
}
