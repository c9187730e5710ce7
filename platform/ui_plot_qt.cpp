// Plot windows over Qt Charts: values of a few data-buffer words against
// time, scrolling.
#include "platform/ui_toolkit_qt.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct Plot {
    QPointer<QWidget> window;
    QChart *chart = nullptr;
    QValueAxis *time_axis = nullptr, *value_axis = nullptr;
    std::vector<QLineSeries *> series;
    double keep_s = 600;
    double origin = NAN;       // the time of the first point: the axis counts from it
    bool paused = false;
};

std::map<int, Plot> sPlots;
int sNextPlot = 1;

Plot *plot_of(int handle)
{
    auto it = sPlots.find(handle);
    return it == sPlots.end() || !it->second.window ? nullptr : &it->second;
}

// The value axis spans what is kept, with a little room.
void fit_values(Plot &p)
{
    double lo = INFINITY, hi = -INFINITY;
    for (QLineSeries *s : p.series)
        for (const QPointF &pt : s->points())
            if (std::isfinite(pt.y())) {
                lo = std::min(lo, pt.y());
                hi = std::max(hi, pt.y());
            }
    if (!std::isfinite(lo))
        return;
    double room = std::max(1.0, (hi - lo) * 0.05);
    p.value_axis->setRange(lo - room, hi + room);
}

}  // namespace

int NewPlotWindow(const char *title, int series, const char *const *names, double keep_s, const char *pause_label,
                  const char *save_label)
{
    if (series < 1 || series > 8 || !names || !(keep_s > 0))
        return UI_ERR_BAD_VALUE;
    int handle = sNextPlot++;
    Plot &p = sPlots[handle];
    p.keep_s = keep_s;
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(QString::fromUtf8(title ? title : ""));
    p.window = window;
    p.chart = new QChart;
    p.chart->legend()->setAlignment(Qt::AlignBottom);
    p.time_axis = new QValueAxis;
    p.value_axis = new QValueAxis;
    p.chart->addAxis(p.time_axis, Qt::AlignBottom);
    p.chart->addAxis(p.value_axis, Qt::AlignLeft);
    for (int i = 0; i < series; ++i) {
        auto *s = new QLineSeries;
        s->setName(QString::fromUtf8(names[i] ? names[i] : ""));
        p.chart->addSeries(s);
        s->attachAxis(p.time_axis);
        s->attachAxis(p.value_axis);
        p.series.push_back(s);
    }
    p.time_axis->setRange(0, std::min(keep_s, 60.0));
    p.time_axis->setLabelFormat("%.0f");
    p.value_axis->setLabelFormat("%.6g");
    auto *view = new QChartView(p.chart, window);
    view->setRenderHint(QPainter::Antialiasing);
    auto *pause = new QPushButton(QString::fromUtf8(pause_label ? pause_label : "Pause"), window);
    pause->setCheckable(true);
    auto *save = new QPushButton(QString::fromUtf8(save_label ? save_label : "Save image"), window);
    QObject::connect(pause, &QPushButton::toggled, window, [handle](bool on) {
        if (Plot *q = plot_of(handle))
            q->paused = on;
    });
    QObject::connect(save, &QPushButton::clicked, window, [handle, save] {
        QString file = QFileDialog::getSaveFileName(save->window(), save->text(), QString(), "PNG (*.png)");
        if (file.isEmpty())
            return;
        if (!file.endsWith(".png", Qt::CaseInsensitive))
            file += ".png";
        PlotSaveImage(handle, file.toUtf8().constData());
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pause);
    buttons->addWidget(save);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(view, 1);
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
    p->time_axis->setTitleText(QString::fromUtf8(time_title ? time_title : ""));
    p->value_axis->setTitleText(QString::fromUtf8(value_title ? value_title : ""));
    return 0;
}

int PlotAppend(int plot, double t_s, const double *values, int count)
{
    Plot *p = plot_of(plot);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    if (!values || count != (int)p->series.size())
        return UI_ERR_BAD_VALUE;
    if (p->paused)
        return 0;
    if (std::isnan(p->origin))
        p->origin = t_s;
    double x = t_s - p->origin;
    for (int i = 0; i < count; ++i) {
        QLineSeries *s = p->series[(size_t)i];
        s->append(x, std::isfinite(values[i]) ? values[i] : 0.0);
        // What is older than the kept time is let go: memory stays bounded.
        int old = 0;
        while (old < s->count() && s->at(old).x() < x - p->keep_s)
            ++old;
        if (old)
            s->removePoints(0, old);
    }
    double span = std::min(p->keep_s, std::max(60.0, x));
    p->time_axis->setRange(std::max(0.0, x - span), std::max(span, x));
    fit_values(*p);
    return 0;
}

int PlotPointCount(int plot)
{
    Plot *p = plot_of(plot);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    return p->series.empty() ? 0 : (int)p->series[0]->count();
}

int PlotSaveImage(int plot, const char *png_file)
{
    Plot *p = plot_of(plot);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    return p->window->grab().save(QString::fromUtf8(png_file ? png_file : ""), "PNG") ? 0 : UI_ERR_BAD_VALUE;
}

int PlotIsShown(int plot)
{
    Plot *p = plot_of(plot);
    return p && p->window->isVisible() ? 1 : 0;
}

int DiscardPlot(int plot)
{
    Plot *p = plot_of(plot);
    if (!p)
        return UI_ERR_BAD_HANDLE;
    p->window->deleteLater();
    sPlots.erase(plot);
    return 0;
}
