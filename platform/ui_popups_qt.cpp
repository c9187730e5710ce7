// Pop-ups, the file dialog and folders.  Tests queue answers so that no
// person is needed; what each pop-up said is logged for them.
#include "platform/ui_toolkit_qt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QClipboard>
#include <QDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>


// Used for every folder and path handed to Qt below.
QString Ui_Native_Path(const char *path);

namespace {

// scripted takes one answer per pop-up, from the front.
std::deque<std::string> sAnswers;   // scripted answers, oldest first
// Each pop-up adds its line before it is answered, whether by script or by a person.
std::string sPopupLog;              // "title|text" lines since last read
// Holds the text Ui_Popup_Log returned, so its pointer stays good until the next call.
std::string sPopupLogOut;           // what Ui_Popup_Log last handed out
bool sUnattended = false;           // unscripted pop-ups are answered "no" at once

void log_popup(const char *title, const char *text)
{
    sPopupLog += std::string(title ? title : "") + "|" + (text ? text : "") + "\n";
}

// True when the pop-up is not to be shown, with the answer to use in `answer`. Queued answers come
// first. With none queued, unattended mode gives an empty answer and prints to stderr the log
// since it was last read, whose last line is this pop-up.
bool scripted(std::string &answer)
{
    if (sAnswers.empty() && sUnattended) {
        std::fprintf(stderr, "unattended: a pop-up nobody answers: %s", sPopupLog.c_str());
        answer.clear();
        return true;
    }
    if (sAnswers.empty())
        return false;
    answer = sAnswers.front();
    sAnswers.pop_front();
    return true;
}

QWidget *active_parent()
{
    // May be null when no window of the application is active; the dialogs then have no parent.
    return QApplication::activeWindow();
}

}  // namespace

void Ui_Script_Answer(const char *answer)
{
    // A null answer queues an empty one, which each pop-up below takes as its negative or
    // cancelling choice.
    sAnswers.push_back(answer ? answer : "");
}

void Ui_Script_Unattended(int on)
{
    sUnattended = on != 0;
}

const char *Ui_Popup_Log()
{
    // Reading the log also clears it, so each call returns only what came after the last one.
    sPopupLogOut = sPopupLog;
    sPopupLog.clear();
    return sPopupLogOut.c_str();
}

int MessagePopup(const char *title, const char *message)
{
    log_popup(title, message);
    std::string answer;
    // Any scripted answer simply dismisses the message.
    if (scripted(answer))
        return 0;
    QMessageBox::information(active_parent(), QString::fromUtf8(title ? title : ""),
                             QString::fromUtf8(message ? message : ""));
    return 0;
}

int ConfirmPopup(const char *title, const char *question)
{
    log_popup(title, question);
    std::string answer;
    if (scripted(answer))
        return answer == "1" ? 1 : 0;
    // No is the default: Enter or Escape alone never says yes.
    auto choice = QMessageBox::question(active_parent(), QString::fromUtf8(title ? title : ""),
                                        QString::fromUtf8(question ? question : ""),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return choice == QMessageBox::Yes ? 1 : 0;
}

int GenericMessagePopup(const char *title, const char *message, const char *button1, const char *button2,
                        const char *button3)
{
    log_popup(title, message);
    std::string answer;
    if (scripted(answer)) {
        int chosen = std::atoi(answer.c_str());
        // `last` is the highest-numbered button with a label; an answer outside 1..3, including an
        // empty one (atoi gives 0), picks it, as Escape would.
        int last = button3 && *button3 ? 3 : button2 && *button2 ? 2 : 1;
        return chosen >= 1 && chosen <= 3 ? chosen : last;   // no answer: as Escape
    }
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(title ? title : ""), QString::fromUtf8(message ? message : ""),
                    QMessageBox::NoButton, active_parent());
    QAbstractButton *buttons[3] = {};
    const char *labels[3] = {button1, button2, button3};
    // Button 1 accepts, button 2 is destructive and button 3 rejects; only buttons with a
    // non-empty label are added.
    QMessageBox::ButtonRole roles[3] = {QMessageBox::AcceptRole, QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    QAbstractButton *last = nullptr;
    for (int i = 0; i < 3; ++i)
        if (labels[i] && *labels[i])
            last = buttons[i] = box.addButton(QString::fromUtf8(labels[i]), roles[i]);
    // The last button added is both the Escape and the Enter button.
    box.setEscapeButton(last);
    box.setDefaultButton(qobject_cast<QPushButton *>(last));
    box.exec();
    for (int i = 0; i < 3; ++i)
        if (buttons[i] && box.clickedButton() == buttons[i])
            return i + 1;
    // Closed without a button clicked: the number of the last button, the same as Escape.
    return last == buttons[2] ? 3 : last == buttons[1] ? 2 : 1;
}

int TextPopup(const char *title, const char *text, const char *close_label, const char *copy_label)
{
    log_popup(title, text);
    std::string answer;
    if (scripted(answer))
        return 0;
    QDialog dialog(active_parent());
    dialog.setWindowTitle(QString::fromUtf8(title ? title : ""));
    auto *layout = new QVBoxLayout(&dialog);
    auto *view = new QPlainTextEdit(QString::fromUtf8(text ? text : ""), &dialog);
    view->setReadOnly(true);
    // No wrapping keeps the lines of logs and tables as they are.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setMinimumSize(560, 320);
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(&dialog);
    if (copy_label && *copy_label) {
        QPushButton *copy = buttons->addButton(QString::fromUtf8(copy_label), QDialogButtonBox::ActionRole);
        // Copy puts all of the text on the clipboard, not only a selection.
        QObject::connect(copy, &QPushButton::clicked, view, [view] { QGuiApplication::clipboard()->setText(view->toPlainText()); });
    }
    QPushButton *close = buttons->addButton(QString::fromUtf8(close_label && *close_label ? close_label : "Close"),
                                            QDialogButtonBox::RejectRole);
    close->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
    return 0;
}

namespace {

// Fits a string into `size` bytes with its terminator. If the cut would land inside a UTF-8
// character, it moves back to that character's first byte: "é" with size 2 leaves room for one
// byte, which is half of it, so the result is empty.
void copy_text(const QString &from, char *to, size_t size)
{
    if (!to || size == 0)
        return;
    QByteArray bytes = from.toUtf8();
    size_t n = std::min((size_t)bytes.size(), size - 1);
    // Never cut a character in two.
    while (n > 0 && n < (size_t)bytes.size() && ((unsigned char)bytes[(qsizetype)n] & 0xC0) == 0x80)
        --n;
    std::memcpy(to, bytes.constData(), n);
    to[n] = '\0';
}

}  // namespace

int FormPopup(const char *title, const char *message, FormField *fields, int field_count, const char *choice_label,
              const char *const *choices, int choice_count, int *choice, const char *ok_label, const char *cancel_label)
{
    log_popup(title, message);
    std::string answer;
    if (scripted(answer)) {
        // An empty answer stands for Cancel and leaves the fields as they were.
        if (answer.empty())
            return 0;
        QStringList parts = QString::fromUtf8(answer.c_str()).split('|');
        for (int i = 0; i < field_count && i < parts.size(); ++i)
            copy_text(parts[i], fields[i].text, fields[i].size);
        // After one part per field comes the choice's index, clamped: with two fields and three
        // choices, "x|y|5" fills the fields and sets *choice to 2. Fields with no part of their
        // own keep their text.
        if (choice && choice_count > 0 && parts.size() > field_count)
            *choice = std::clamp(parts[field_count].toInt(), 0, choice_count - 1);
        return 1;
    }
    QDialog dialog(active_parent());
    dialog.setWindowTitle(QString::fromUtf8(title ? title : ""));
    auto *layout = new QVBoxLayout(&dialog);
    if (message && *message) {
        auto *text = new QLabel(QString::fromUtf8(message), &dialog);
        text->setWordWrap(true);
        text->setMinimumWidth(380);
        layout->addWidget(text);
    }
    auto *form = new QFormLayout;
    std::vector<QLineEdit *> edits;
    for (int i = 0; i < field_count; ++i) {
        auto *edit = new QLineEdit(QString::fromUtf8(fields[i].text ? fields[i].text : ""), &dialog);
        // One byte is kept for the terminator; a size below 2 counts as 2, which allows one
        // character.
        edit->setMaxLength((int)std::max<size_t>(fields[i].size, 2) - 1);
        form->addRow(QString::fromUtf8(fields[i].label ? fields[i].label : ""), edit);
        edits.push_back(edit);
    }
    QComboBox *box = nullptr;
    if (choice && choice_count > 0) {
        box = new QComboBox(&dialog);
        for (int i = 0; i < choice_count; ++i)
            box->addItem(QString::fromUtf8(choices[i] ? choices[i] : ""));
        // The caller's *choice is the starting item, clamped into range.
        box->setCurrentIndex(std::clamp(*choice, 0, choice_count - 1));
        form->addRow(QString::fromUtf8(choice_label ? choice_label : ""), box);
    }
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *ok = buttons->addButton(QString::fromUtf8(ok_label && *ok_label ? ok_label : "OK"),
                                         QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromUtf8(cancel_label && *cancel_label ? cancel_label : "Cancel"),
                       QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (!edits.empty())
        edits[0]->setFocus();
    // Cancelling leaves the fields and *choice untouched.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    for (int i = 0; i < field_count; ++i)
        copy_text(edits[(size_t)i]->text(), fields[i].text, fields[i].size);
    // The box exists only when choice was given, so *choice is always valid here.
    if (box)
        *choice = box->currentIndex();
    return 1;
}

int RunPopupMenu(const char *const *items, int count)
{
    std::string names;
    for (int i = 0; i < count; ++i)
        names += std::string(i ? ";" : "") + (items[i] ? items[i] : "");
    log_popup("menu", names.c_str());
    std::string answer;
    if (scripted(answer)) {
        int chosen = std::atoi(answer.c_str());
        // A scripted answer outside 1..count, including an empty one, means nothing was chosen.
        return chosen >= 1 && chosen <= count ? chosen : 0;
    }
    QMenu menu(active_parent());
    for (int i = 0; i < count; ++i)
        menu.addAction(QString::fromUtf8(items[i] ? items[i] : ""))->setData(i + 1);
    QAction *chosen = menu.exec(QCursor::pos());
    // exec returns null when the menu is dismissed.
    return chosen ? chosen->data().toInt() : 0;
}

int ClipboardPutText(const char *text)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text ? text : ""));
    return 0;
}

int ClipboardGetText(char *text, size_t size)
{
    if (!text || size == 0)
        return -1;
    QByteArray utf8 = QGuiApplication::clipboard()->text().toUtf8();
    // Clipboard text that does not fit whole is refused with -1 rather than cut short; otherwise
    // the result is its length in bytes.
    if ((size_t)utf8.size() >= size)
        return -1;
    std::memcpy(text, utf8.constData(), (size_t)utf8.size());
    text[utf8.size()] = 0;
    return (int)utf8.size();
}

namespace {

// The suffix a saved file gets when its name has none: the first pattern's
// ("*.json" gives "json"); "" when the pattern names no suffix.
QString suffix_of(const char *patterns)
{
    QString first = QString::fromUtf8(patterns ? patterns : "").section(';', 0, 0).trimmed();
    // "*.json" gives "json"; "*" and "*.*" give "", the latter because a second '*' is found.
    return first.startsWith("*.") && first.size() > 2 && first.indexOf('*', 1) < 0 ? first.mid(2) : QString();
}

}  // namespace

QString Ui_Save_File_Dialog(QWidget *parent, const QString &title, const QString &folder, const QString &patterns,
                            const QString &suffix)
{
    QFileDialog dialog(parent, title, folder, patterns);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix goes on before the dialog asks whether to replace a file,
    // so that the question is about the file that would be replaced.
    dialog.setDefaultSuffix(suffix);
    // AnyFile lets the user type the name of a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Empty on cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

int FileSelectPopup(const char *directory, const char *default_name, const char *filter, const char *title,
                    int button, int /*restrict_dir*/, int /*restrict_ext*/, int /*allow_cancel*/,
                    int /*allow_make_dir*/, char *path, size_t size)
{
    log_popup(title, (std::string(default_name ? default_name : "") + "|" + (filter ? filter : "")).c_str());
    // With no buffer, the pop-up is logged but nothing is asked, and no scripted answer is taken.
    if (!path || size == 0)
        return 0;
    // Only a save dialog adds a suffix, and it is taken from default_name.
    const QString suffix = button == VAL_SAVE_BUTTON ? suffix_of(default_name) : QString();
    std::string answer;
    QString chosen;
    if (scripted(answer)) {
        chosen = QString::fromUtf8(answer.c_str());
        // A name typed without a suffix gets it, as in the dialog.
        if (!chosen.isEmpty() && !suffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += "." + suffix;
    } else {
        // With no folder given, the dialog opens in the current one.
        QString dir = Ui_Native_Path(directory && *directory ? directory : ".");
        // "*.csv;*.txt" is one filter of two patterns to the dialog.
        QString pattern = QString::fromUtf8(filter && *filter ? filter : "*");
        // A filter that already has ";;" is Qt's list of filters and is passed on as it is.
        if (!pattern.contains(";;"))
            pattern.replace(';', ' ');
        QString name = QString::fromUtf8(title ? title : "");
        // A save goes through Ui_Save_File_Dialog so it gets the suffix; an open uses Qt's own
        // open dialog.
        chosen = button == VAL_SAVE_BUTTON ? Ui_Save_File_Dialog(active_parent(), name, dir, pattern, suffix)
                                           : QFileDialog::getOpenFileName(active_parent(), name, dir, pattern);
    }
    QByteArray utf8 = chosen.toUtf8();
    if (utf8.isEmpty() || (size_t)utf8.size() >= size)
        return 0;   // cancelled, or a path too long for the caller's buffer
    // The byte array ends in a terminator, so size + 1 bytes copies it too; the length check above
    // guarantees room for it.
    std::memcpy(path, utf8.constData(), (size_t)utf8.size() + 1);
    return 1;
}

int SetDir(const char *path)
{
    if (!path)
        return -1;
    // 0 when the current folder was changed, -1 otherwise.
    return QDir::setCurrent(Ui_Native_Path(path)) ? 0 : -1;
}

int MakeDir(const char *path)
{
    if (!path)
        return -1;
    // Made, or there already as a folder.
    const QString p = Ui_Native_Path(path);
    // QDir::mkdir makes only the last folder of the path, so a path whose parent is missing gives
    // -1.
    return QDir().mkdir(p) || QFileInfo(p).isDir() ? 0 : -1;
}
