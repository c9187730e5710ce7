// Plot windows drawn with QPainter: values of a few data-buffer words
// against time, scrolling, with axes, a legend, Pause and Save image.
#include "platform/ui_toolkit_qt.h"

#include "platform/text_file.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace {

// One series: its name and its points (seconds from the first point, value).
struct Series {
    // The name shown in the legend; a null name from NewPlotWindow becomes empty.
    QString name;
    // Kept in time order because PlotAppend only adds at the back, so the oldest point is always
    // at the front and trimming pops from there.
    std::deque<QPointF> points;
};

// Declared ahead because Plot holds a pointer to it before its class is written out.
class PlotArea;

// The whole state of one plot window, found by handle in sPlots; the widgets and button lambdas
// keep only the handle, so once the plot is discarded they find nothing and do nothing.
struct Plot {
    // A QPointer turns null when the window is destroyed, and plot_of then treats the plot as
    // gone.
    QPointer<QWidget> window;   // the plot's own window
    // A child of window, so it is freed with it.
    PlotArea *area = nullptr;   // the drawing inside it
    std::vector<Series> series; // up to 8
    QString time_title, value_title;
    // NewPlotWindow has checked that this is above zero, which keeps the time span below always
    // positive.
    double keep_s = 600;        // what is older than this is let go
    // NAN until the first point that is not dropped by Pause; PlotAppend tests it with isnan and
    // sets it once.
    double origin = NAN;        // the time of the first point: the axis counts from it
    // t_hi - t_lo stays positive: it starts as min(keep_s, 60), and PlotAppend keeps it equal to a
    // span of at least min(keep_s, 60).
    double t_lo = 0, t_hi = 60; // the time axis
    bool paused = false;
};

// A std::map keeps each Plot at one address while others are added or erased, so the pointers
// plot_of hands out stay good until that plot's own entry is erased.
std::map<int, Plot> sPlots;
// Handles count up from 1 and are never reused, so a discarded handle can never reach a newer
// plot.
int sNextPlot = 1;

// The window as a PNG file, saved as every file the user keeps is (the old
// one whole when this fails): false, and why, when it could not be.
bool save_png(QWidget *window, const QString &file, std::string &why)
{
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is made in memory before the file is touched, so a failed grab leaves nothing
    // written; grab() takes the whole window, buttons included.
    if (!window || file.isEmpty() || !buffer.open(QIODevice::WriteOnly) || !window->grab().save(&buffer, "PNG")) {
        why = "the image could not be made";
        return false;
    }
    return Text_File_Save(file.toStdString(), std::string(png.constData(), (size_t)png.size()), &why);
}

// Every public entry point goes through this: null for an unknown handle and for a plot whose
// window has been destroyed.
Plot *plot_of(int handle)
{
    auto it = sPlots.find(handle);
    return it == sPlots.end() || !it->second.window ? nullptr : &it->second;
}

QColor series_colour(size_t i)
{
    // i % 8 wraps around, but there are at most 8 series, so each one gets its own colour; the
    // legend uses the same index.
    return QColor(QRgb(kPlotSeriesColours[i % 8]));
}

// About `want` round steps (1, 2 or 5 times a power of ten) across lo..hi.
double nice_step(double lo, double hi, int want)
{
    // Example: 0..600 with want 8 gives a raw step of 75, so power is 10, and the first multiple
    // that is not below 75 is 100. Rounding up means there are never more than about `want` ticks.
    double raw = (hi - lo) / std::max(1, want);
    // A span that is zero, negative or not finite gives a step of 1, so the tick loops that add
    // the step still come to an end.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

QString tick_text(double v, double step)
{
    // Ticks are reached by adding the step over and over, so zero can come out as a tiny negative
    // value that would print as "-0".
    if (std::fabs(v) < step * 1e-9)
        v = 0;
    // Just enough decimals to show the step: 0.2 gives ceil(0.70) = 1, 0.05 gives ceil(1.30) = 2;
    // steps of 1 or more get none, and the count is capped at 6.
    int decimals = step >= 1 ? 0 : std::min(6, (int)std::ceil(-std::log10(step)));
    return QString::number(v, 'f', decimals);
}

// Holds no data of its own: each paint reads the Plot by handle, so updating the Plot and calling
// update() is all it takes to redraw.
class PlotArea : public QWidget {
public:
    PlotArea(int handle, QWidget *parent) : QWidget(parent), handle_(handle)
    {
        setMinimumSize(320, 200);
        setAutoFillBackground(true);
        // The Base role gives the plot the background of a text field rather than of a window.
        setBackgroundRole(QPalette::Base);
    }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int handle_;
};

void PlotArea::paintEvent(QPaintEvent *)
{
    Plot *p = plot_of(handle_);
    // The plot may already be erased while its window waits for deleteLater; only the background
    // is drawn then.
    if (!p)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QColor ink = pal.color(QPalette::Text);
    QColor grid = ink;
    grid.setAlpha(40);
    const QFontMetrics fm = painter.fontMetrics();
    const int line = fm.height();

    // The values' range: what is kept, with a little room.
    double lo = INFINITY, hi = -INFINITY;
    for (const Series &s : p->series)
        for (const QPointF &pt : s.points) {
            lo = std::min(lo, pt.y());
            hi = std::max(hi, pt.y());
        }
    // No points at all leave lo at INFINITY, which falls back to 0..1, as does a span too wide for
    // a double.
    if (!std::isfinite(lo) || !std::isfinite(hi - lo))
        lo = 0, hi = 1;
    // At least 1, so a flat series still has height: all points at 5 give 4..6, while 0..100 gives
    // -5..105. This keeps hi - lo above zero for y_of.
    const double room = std::max(1.0, (hi - lo) * 0.05);
    lo -= room;
    hi += room;
    const double v_step = nice_step(lo, hi, 6);
    const double t_step = nice_step(p->t_lo, p->t_hi, 8);

    // Room for the value labels on the left, the time labels, the axis
    // titles and the legend below.
    int label_w = 0;
    // The same tick loop as the grid below, so the width measured here fits every label that is
    // drawn.
    for (double v = std::ceil(lo / v_step) * v_step; v <= hi; v += v_step)
        label_w = std::max(label_w, fm.horizontalAdvance(tick_text(v, v_step)));
    const int legend_h = line + 8;
    // On the left this leaves the labels plus 14, and one line more for the turned value title; at
    // the bottom it leaves the time labels, the time title when there is one, and the legend
    // strip.
    QRect frame = rect().adjusted(label_w + 14 + (p->value_title.isEmpty() ? 0 : line + 4), 10, -16,
                                  -(line + 8 + (p->time_title.isEmpty() ? 0 : line + 4) + legend_h));
    // A window too small for a usable frame gets no axes or series at all.
    if (frame.width() < 20 || frame.height() < 20)
        return;
    auto x_of = [&](double t) { return frame.left() + (t - p->t_lo) / (p->t_hi - p->t_lo) * frame.width(); };
    auto y_of = [&](double v) { return frame.bottom() - (v - lo) / (hi - lo) * frame.height(); };

    // Grid and tick labels.
    painter.setPen(ink);
    for (double v = std::ceil(lo / v_step) * v_step; v <= hi; v += v_step) {
        const int y = (int)std::lround(y_of(v));
        painter.setPen(grid);
        painter.drawLine(frame.left(), y, frame.right(), y);
        painter.setPen(ink);
        painter.drawText(QRect(frame.left() - label_w - 10, y - line / 2, label_w + 4, line), Qt::AlignRight | Qt::AlignVCenter,
                         tick_text(v, v_step));
    }
    // A small tolerance, so that a tick at exactly t_hi is still drawn despite rounding in the
    // repeated additions.
    for (double t = std::ceil(p->t_lo / t_step) * t_step; t <= p->t_hi + t_step * 1e-9; t += t_step) {
        const int x = (int)std::lround(x_of(t));
        painter.setPen(grid);
        painter.drawLine(x, frame.top(), x, frame.bottom());
        painter.setPen(ink);
        const QString text = tick_text(t, t_step);
        const int w = fm.horizontalAdvance(text);
        painter.drawText(QRect(x - w / 2 - 2, frame.bottom() + 4, w + 4, line), Qt::AlignCenter, text);
    }
    painter.setPen(ink);
    painter.drawRect(frame);
    if (!p->time_title.isEmpty())
        painter.drawText(QRect(frame.left(), frame.bottom() + 6 + line, frame.width(), line), Qt::AlignCenter, p->time_title);
    if (!p->value_title.isEmpty()) {
        painter.save();
        // Moved to a point left of the frame and turned a quarter back, so the title reads from
        // bottom to top along the value axis.
        painter.translate(4 + line / 2.0, frame.center().y());
        painter.rotate(-90);
        painter.drawText(QRect(-frame.height() / 2, -line / 2, frame.height(), line), Qt::AlignCenter, p->value_title);
        painter.restore();
    }

    // The series, clipped to the frame.
    painter.save();
    // One pixel in from the frame's left and top, so the series lines do not paint over those
    // edges.
    painter.setClipRect(frame.adjusted(1, 1, 0, 0));
    for (size_t i = 0; i < p->series.size(); ++i) {
        const Series &s = p->series[i];
        if (s.points.empty())
            continue;
        QPainterPath path;
        path.moveTo(x_of(s.points.front().x()), y_of(s.points.front().y()));
        for (const QPointF &pt : s.points)
            path.lineTo(x_of(pt.x()), y_of(pt.y()));
        painter.setPen(QPen(series_colour(i), 2));
        painter.drawPath(path);
    }
    painter.restore();

    // The legend: a swatch and the name of each series, centred below.
    int legend_w = 0;
    for (const Series &s : p->series)
        legend_w += 18 + fm.horizontalAdvance(s.name) + 16;
    // Centred under the whole widget but never starting left of the frame; a legend wider than the
    // room runs off the right.
    int x = std::max(frame.left(), width() / 2 - legend_w / 2);
    // Drawn in the legend_h strip held back at the bottom of the frame above.
    const int y = height() - legend_h + 4;
    for (size_t i = 0; i < p->series.size(); ++i) {
        painter.fillRect(QRect(x, y + line / 2 - 5, 12, 10), series_colour(i));
        painter.setPen(ink);
        const int w = fm.horizontalAdvance(p->series[i].name);
        painter.drawText(QRect(x + 18, y, w + 2, line), Qt::AlignLeft | Qt::AlignVCenter, p->series[i].name);
        x += 18 + w + 16;
    }
}

}  // namespace

const int kPlotSeriesColours[8] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b, 0xe377c2, 0x17becf};

int NewPlotWindow(const char *title, int series, const char *const *names, double keep_s, const char *pause_label,
                  const char *save_label)
{
    // names must hold `series` entries; the limit of 8 matches the colour table.
    if (series < 1 || series > 8 || !names || !(keep_s > 0))
        return UI_ERR_BAD_VALUE;
    int handle = sNextPlot++;
    Plot &p = sPlots[handle];
    p.keep_s = keep_s;
    // Before any point the time axis shows 0 to 60 seconds, or the whole kept time when that is
    // shorter.
    p.t_hi = std::min(keep_s, 60.0);
    for (int i = 0; i < series; ++i)
        p.series.push_back({QString::fromUtf8(names[i] ? names[i] : ""), {}});
    auto *window = new QWidget;
    // Closing only hides the window: the Plot stays usable and PlotIsShown reports 0 until
    // DiscardPlot.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(QString::fromUtf8(title ? title : ""));
    p.window = window;
    p.area = new PlotArea(handle, window);
    auto *pause = new QPushButton(QString::fromUtf8(pause_label ? pause_label : "Pause"), window);
    pause->setCheckable(true);
    auto *save = new QPushButton(QString::fromUtf8(save_label ? save_label : "Save image"), window);
    // The window is the connection's context, so this slot goes when the window goes, and it finds
    // the Plot by handle each time.
    QObject::connect(pause, &QPushButton::toggled, window, [handle](bool on) {
        if (Plot *q = plot_of(handle))
            q->paused = on;
    });
    QObject::connect(save, &QPushButton::clicked, window, [handle, save] {
        // The dialog is titled with the button's own text.
        QString file = Ui_Save_File_Dialog(save->window(), save->text(), QString(), "PNG (*.png)", "png");
        if (file.isEmpty())
            return;
        std::string why;
        // The plot is looked up again after the dialog returns rather than kept from before it,
        // and if it is gone nothing is saved.
        if (Plot *q = plot_of(handle); q && !save_png(q->window, file, why))
            QMessageBox::warning(save->window(), save->text(), file + ": " + QString::fromStdString(why));
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pause);
    buttons->addWidget(save);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(p.area, 1);
    layout->addLayout(buttons);
    window->resize(760, 440);
    window->show();
    return handle;
}

int PlotSetAxisTitles(int plot, const char *time_title, const char *value_title)
{
    Plot *p = plot_of(plot);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    p->time_title = QString::fromUtf8(time_title ? time_title : "");
    p->value_title = QString::fromUtf8(value_title ? value_title : "");
    // Titles change the frame's margins, so the whole area is repainted.
    p->area->update();
    return 0;
}

int PlotAppend(int plot, double t_s, const double *values, int count)
{
    Plot *p = plot_of(plot);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    // There must be exactly one value for each series. A time that is not finite is refused, while
    // a value that is not finite is stored as 0 below.
    if (!values || count != (int)p->series.size() || !std::isfinite(t_s))
        return UI_ERR_BAD_VALUE;
    // While paused, points are dropped rather than held back, and the call still reports success.
    if (p->paused)
        return 0;
    // The first stored point sets the origin, so its x is 0.
    if (std::isnan(p->origin))
        p->origin = t_s;
    const double x = t_s - p->origin;
    for (int i = 0; i < count; ++i) {
        std::deque<QPointF> &points = p->series[(size_t)i].points;
        points.emplace_back(x, std::isfinite(values[i]) ? values[i] : 0.0);
        // What is older than the kept time is let go: memory stays bounded.
        while (!points.empty() && points.front().x() < x - p->keep_s)
            points.pop_front();
    }
    // With keep_s 600, x = 30 gives span 60 and an axis of 0..60, x = 200 gives 0..200, and x =
    // 900 gives 300..900. With keep_s 30, x = 50 gives 20..50.
    const double span = std::min(p->keep_s, std::max(60.0, x));
    p->t_lo = std::max(0.0, x - span);
    p->t_hi = std::max(span, x);
    p->area->update();
    return 0;
}

int PlotPointCount(int plot)
{
    Plot *p = plot_of(plot);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    // Every append adds one point to each series and trims them all by the same rule, so series
    // 0's count stands for all of them.
    return p->series.empty() ? 0 : (int)p->series[0].points.size();
}

int PlotSaveImage(int plot, const char *png_file)
{
    Plot *p = plot_of(plot);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    std::string why;
    // The reason for a failure is dropped; any failure gives UI_ERR_BAD_VALUE.
    return save_png(p->window, QString::fromUtf8(png_file ? png_file : ""), why) ? 0 : UI_ERR_BAD_VALUE;
}

int PlotIsShown(int plot)
{
    Plot *p = plot_of(plot);
    // An unknown or discarded handle reads as 0, not as an error code.
    return p && p->window->isVisible() ? 1 : 0;
}

int DiscardPlot(int plot)
{
    Plot *p = plot_of(plot);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    // deleteLater leaves the deletion to the event loop; once the entry is erased, plot_of fails
    // for this handle, so a paint or click that is still pending does nothing.
    p->window->deleteLater();
    sPlots.erase(plot);
    return 0;
}
