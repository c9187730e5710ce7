// The toolkit's own number fields and rings: what the panel files call
// QSpinBox and QComboBox is made as one of these.  They never change a value
// on a wheel turn unless the user is working in them, a number field tells
// when its finished entry changed the value (not on every step), a number
// is taken in decimal or hex ("0x1F00", "1F00h"), and a number typed
// outside the field's range is shown as invalid instead of being cut to
// fit.  Only platform/ sources include this.
#pragma once

#include "platform/ui_toolkit.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QStyledItemDelegate>

#include <functional>

// The tooltip of a number outside its range: %1 the typed text, %2 and %3
// the range (set by the program in its language).
void Ui_Set_Invalid_Entry_Format(const QString &format);
QString Ui_Invalid_Entry_Text(const QString &typed, int lo, int hi);

class OrnSpinBox : public QSpinBox {
public:
    explicit OrnSpinBox(QWidget *parent = nullptr);

    // Called when a finished entry (Enter, leaving the field, or a commit of
    // the pending edit) leaves a value other than the last committed one.
    std::function<void()> on_commit;

    // The program set the value: it is the committed one, and valid.
    void set_committed(int value);
    // Finishes what is being typed as Enter would: an entry outside the range
    // is flagged and not taken; a changed value is committed.
    void commit_typed();
    // A number outside the range was typed and is shown as refused.
    bool flagged() const { return flagged_; }
    // Flags (or clears) the field after looking at its text.
    void check_text();

    // Shows the value in hex ("0x1F00") or decimal; either is taken as typed.
    void set_hex(bool hex);

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void finish();
    QString body_of(const QString &text) const;

    int committed_ = 0;      // the value last set by the program or committed
    bool flagged_ = false;   // a number outside the range was typed
    QString plain_tip_;      // the tooltip while the field is valid
    bool hex_ = false;       // the value shown in hex
};

class OrnComboBox : public QComboBox {
public:
    explicit OrnComboBox(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QSize fitted(QSize hint) const;
};

// Edits an integer column of a table within the column's range; a number
// outside it is not taken and the cell shows it was refused.
class IntDelegate : public QStyledItemDelegate {
public:
    IntDelegate(int lo, int hi, QObject *parent) : QStyledItemDelegate(parent), lo_(lo), hi_(hi) {}
    void set_hex(bool hex) { hex_ = hex; }
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    int lo_, hi_;
    bool hex_ = false;   // shown in hex
};

// Item data roles of a table cell: a refused entry; tinted as changed; a
// rule its value breaks (VAL_FLAG_*); what it says of the rule.
inline constexpr int kRefusedEntryRole = Qt::UserRole + 40;
inline constexpr int kMarkedRole = Qt::UserRole + 42;
inline constexpr int kFlagRole = Qt::UserRole + 43;
inline constexpr int kRuleTipRole = Qt::UserRole + 44;

// Item data role of a table cell: the text colour the program set
// (0xRRGGBB), shown made readable on the table's background.
inline constexpr int kTextColourRole = Qt::UserRole + 45;

// The palette in use is a dark one (light text on dark ground), whoever
// chose it: the desktop, or the program's dark theme.
bool Ui_Dark();
// The contrast ratio of two colours (1 to 21), as WCAG measures it.
double Ui_Contrast(const QColor &a, const QColor &b);
// want, or the nearest colour of the same hue whose contrast with
// background is at least 4.5:1, with a margin (lighter on a dark ground,
// darker on a light one); black or grey that is not becomes plain, the
// palette's text colour, when given.
QColor Ui_Readable(const QColor &want, const QColor &background, const QColor &plain = QColor());

// The tints of a changed value, of a note and of a broken rule (dark ones
// under a dark palette, so that its light text stays readable).
QColor Ui_Mark_Tint();
QColor Ui_Note_Tint();
QColor Ui_Broken_Tint();
// A table cell's background as its marks want it: a broken rule, else a
// note, else a change; none when it has none.
QBrush Ui_Cell_Fill(bool marked, int flag);

// Edits a ring column of a table with a combo box of the ring's items.
// A cell holds the item itself ("03"); it is shown, and offered, with the
// item's label when one is given ("03 Read holding registers").
class RingDelegate : public QStyledItemDelegate {
public:
    RingDelegate(const QStringList &items, QObject *parent) : QStyledItemDelegate(parent), items_(items) {}
    void set_labels(const QStringList &labels) { labels_ = labels; }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The whole label as the cell's tooltip: a narrow column cuts it.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    QString label_of(const QString &item) const;
    QStringList items_;
    QStringList labels_;   // parallel to items_, or empty
};

// Commits the edit in progress in a window (a number being typed, a table
// cell being edited) as a click elsewhere would.
void Ui_Commit_Pending_Edit(QWidget *window);

// Panel properties that keep the panel's areas still while texts change:
// "ornFitText" on a label draws its text smaller (down to a few points)
// until it fits the label's fixed area, and when even that is too small
// the whole text is the label's tooltip; "ornKeepPlace" on any control
// keeps its room while it is hidden.  Bound once when the panel is loaded.
void Ui_Bind_Calm_Properties(QWidget *top);
// Fits a label's text again after the program changed it.
void Ui_Fit_Label_Text(QLabel *label);
