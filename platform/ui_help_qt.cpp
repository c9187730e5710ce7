#include "platform/ui_help.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QDialog>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

QString Ui_Native_Path(const char *path);

namespace {

QPointer<QWidget> sWindow;   // the open help window, if any
std::string sTopicFile;      // the file it was opened on
// The window's own words (Ui_Set_Help_Texts).
QString sTitle = "ORN Config - Help", sBack = "Back", sForward = "Forward",
        sMissing = "<h2>Help topic not found</h2><p>The topic <b>%1</b> of the help book <b>%2</b> is not installed "
                   "(looked for %3).</p>";

QWidget *make_window(const QString &file, bool found, const QString &topic, const QString &book)
{
    // A dialog that waits for nothing: Escape closes it, as it closes any.
    auto *window = new QDialog;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlag(Qt::WindowMinMaxButtonsHint);
    window->setWindowTitle(sTitle);
    // Its usual size, or the screen's free room, whichever is smaller.
    QSize size(760, 620);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    window->resize(size);
    auto *back = new QPushButton(sBack);
    auto *forward = new QPushButton(sForward);
    back->setEnabled(false);
    forward->setEnabled(false);
    auto *browser = new QTextBrowser;
    browser->setOpenExternalLinks(true);
    // The text wraps to the window, but its layout rounds some widths up:
    // a page a pixel or two wider than the window would show a horizontal
    // scroll bar that moves nothing.  Only a real overflow (a wide table in
    // a narrow window) shows one.
    QScrollBar *across = browser->horizontalScrollBar();
    QObject::connect(across, &QScrollBar::rangeChanged, browser, [browser](int, int max) {
        browser->setHorizontalScrollBarPolicy(max <= 4 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    });
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(window);
    layout->addLayout(buttons);
    layout->addWidget(browser);
    if (found)
        browser->setSource(QUrl::fromLocalFile(file));
    else
        browser->setHtml(sMissing.arg(topic.toHtmlEscaped(), book.toHtmlEscaped(), file.toHtmlEscaped()));
    return window;
}

}  // namespace

int ShowHtmlHelp(const char *path, int command, unsigned long /*data*/)
{
    if (command == HH_CLOSE_ALL) {
        if (sWindow)
            delete sWindow.data();
        sTopicFile.clear();
        return 0;
    }
    if (command != HH_DISPLAY_TOPIC || !path)
        return -1;
    QString full = Ui_Native_Path(path);
    int split = full.indexOf("::/");
    QString book = split < 0 ? full : full.left(split);
    QString topic = split < 0 ? QString() : full.mid(split + 3);
    QString file = QFileInfo(book).absolutePath() + "/" + topic;
    bool found = !topic.isEmpty() && QFileInfo(file).isFile();
    if (sWindow)
        delete sWindow.data();   // one help window at a time
    sWindow = make_window(QFileInfo(file).absoluteFilePath(), found, topic, QFileInfo(book).fileName());
    sWindow->show();
    sWindow->raise();
    sWindow->activateWindow();   // the keyboard goes to help: Escape closes it at once
    sTopicFile = QFileInfo(file).absoluteFilePath().toStdString();
    return 0;
}

void Ui_Set_Help_Texts(const HelpWindowTexts &texts)
{
    sTitle = QString::fromUtf8(texts.title);
    sBack = QString::fromUtf8(texts.back);
    sForward = QString::fromUtf8(texts.forward);
    sMissing = QString::fromUtf8(texts.missing);
}

std::string Ui_Help_Window_Texts()
{
    if (!sWindow)
        return "";
    QStringList texts{sWindow->windowTitle()};
    for (QPushButton *button : sWindow->findChildren<QPushButton *>())
        texts << button->text();
    return texts.join("\n").toStdString();
}

int Ui_Help_Window_Count()
{
    int open = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QTextBrowser *>())
            ++open;
    return open;
}

const char *Ui_Help_Topic_File()
{
    return sTopicFile.c_str();
}

bool Ui_Help_Scrolls_Across(int width)
{
    QTextBrowser *browser = sWindow ? sWindow->findChild<QTextBrowser *>() : nullptr;
    if (!browser)
        return false;
    sWindow->resize(width, sWindow->height());
    for (int round = 0; round < 5; ++round) {
        QApplication::processEvents();
        (void)browser->document()->size();   // the whole page laid out
    }
    return browser->horizontalScrollBar()->isVisible();
}
