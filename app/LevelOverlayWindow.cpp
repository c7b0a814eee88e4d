/*
 * Overlays the chromatograms of all calibration levels on one zoomable chart, with a legend strip
 * below. ShowLevels turns the table into a request of fractions and paths. StartRead reads those
 * files on one std::thread, stores the levels under readMutex_ and emits readFinished. A queued
 * connection delivers that signal to TakeRead on the window's thread. One read runs at a time: a
 * request made during a read waits in pending_ and, when the read ends, takes the stale result's
 * place. The destructor joins the reader.
 */
#include "app/LevelOverlayWindow.h"

#include "app/WindowSize.h"
#include "chart/AutoCtrl.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QSize>

#include <utility>

namespace {

constexpr int kChartWidth = 900;
constexpr int kChartHeight = 480;

// The legend under the chart, drawn as the overlay's picture draws it.
class LegendStrip : public QWidget {
public:
    explicit LegendStrip(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(false);
        Show({});
    }

    void Show(std::vector<OverlayLegendEntry> entries) {
        entries_ = std::move(entries);
        // The height is fixed for kMaxLevels entries, whatever the count, so the window's layout
        // keeps its size when the legend changes.
        setFixedHeight(LevelOverlayPlot::LegendHeight(LevelOverlayPlot::kMaxLevels));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        platform::Surface surface(*this);
        // Auto-fill is off, so the strip paints its own white background before the legend.
        surface.FillRect({0, 0, width(), height()}, {255, 255, 255});
        LevelOverlayPlot::DrawLegend(surface, {0, 0, width(), height()}, entries_);
    }

private:
    std::vector<OverlayLegendEntry> entries_;
};

}  // namespace

CLevelOverlayWindow::CLevelOverlayWindow(QWidget* parent) : QWidget(parent, Qt::Window), chart_(new CAutoCtrl(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Хроматограммы уровней"));
    LevelOverlayPlot::Configure(chart_->chart);
    auto* legend = new LegendStrip(this);
    legend_ = legend;
    auto* components = new QPushButton(tr("Этанол и изопропанол"), this);
    auto* whole = new QPushButton(tr("Весь график"), this);
    components->setToolTip(tr("Увеличить область пиков этанола и изопропанола (F5)"));
    whole->setToolTip(tr("Показать хроматограммы целиком (Home)"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(components);
    buttons->addWidget(whole);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 1);
    layout->addWidget(legend_);
    layout->addLayout(buttons);
    chart_->setMinimumSize(kChartWidth / 2, kChartHeight / 2);
    // The legend strip's fixed height is already set by its constructor, so the window is sized to
    // hold the chart and the legend.
    ResizeWithinScreen(this, QSize(kChartWidth, kChartHeight + legend_->height()));

    connect(components, &QPushButton::clicked, this, &CLevelOverlayWindow::ZoomOnComponents);
    connect(whole, &QPushButton::clicked, this, &CLevelOverlayWindow::ShowWhole);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
            &CLevelOverlayWindow::ZoomOnComponents);
    connect(new QShortcut(QKeySequence(Qt::Key_Home), this), &QShortcut::activated, this,
            &CLevelOverlayWindow::ShowWhole);
    // readFinished is emitted on the reader thread. The queued connection runs TakeRead later in
    // the window's event loop, where widgets may be touched.
    connect(this, &CLevelOverlayWindow::readFinished, this, &CLevelOverlayWindow::TakeRead, Qt::QueuedConnection);
}

CLevelOverlayWindow::~CLevelOverlayWindow() {
    if (reader_.joinable()) reader_.join();
}

void CLevelOverlayWindow::ShowLevels(const core::CalibrationTable& table) {
    Request request;
    for (int k = 0; k < core::CalibrationTable::kLevelCount; ++k) {
        request.fractions.push_back(table[k].fraction);
        request.paths.push_back(table[k].path);
    }
    if (reading_) {
        // During a read only the latest request is kept. A request equal to the one being read
        // clears pending_; a different one replaces any request already waiting.
        pending_ = request == shownRequest_ ? std::nullopt : std::optional(std::move(request));
        return;
    }
    // A request equal to the one shown needs no read.
    if (request == shownRequest_) return;
    StartRead(std::move(request));
}

void CLevelOverlayWindow::StartRead(Request request) {
    if (reader_.joinable()) reader_.join();  // finished: its result was taken
    reading_ = true;
    // shownRequest_ is set when a read starts, so a repeat of the same request made during that
    // read is recognised.
    shownRequest_ = request;
    // The thread works on its own copy of the request and touches no widget; it only writes
    // readResult_, under the mutex.
    reader_ = std::thread([this, request = std::move(request)] {
        std::vector<OverlayLevel> levels;
        for (std::size_t k = 0; k < request.paths.size(); ++k)
            levels.push_back(ReadOverlayLevel(request.fractions[k], request.paths[k]));
        {
            const std::lock_guard<std::mutex> hold(readMutex_);
            readResult_ = std::move(levels);
        }
        emit readFinished();
    });
}

void CLevelOverlayWindow::TakeRead() {
    // The thread's last step is the emit, so this join waits at most for it to return.
    reader_.join();
    reading_ = false;
    std::vector<OverlayLevel> levels;
    {
        const std::lock_guard<std::mutex> hold(readMutex_);
        levels = std::move(readResult_);
    }
    if (pending_) {  // what was read is stale already
        Request next = std::move(*pending_);
        pending_.reset();
        // The stale levels are dropped unshown, and shown is not emitted until the read of the
        // latest request arrives.
        StartRead(std::move(next));
        return;
    }
    plot_.Show(chart_->chart, std::move(levels));
    // legend_ is kept as a plain widget pointer; the constructor always makes it a LegendStrip.
    static_cast<LegendStrip*>(legend_)->Show(plot_.Legend());
    // Each new set of levels starts from the whole chart, with no zoom history.
    ShowWhole();
    emit shown();
}

void CLevelOverlayWindow::ShowWhole() {
    const ChartView full = plot_.FullView();
    chart_->SetFullXRange(full.xMin, full.xMax);
    chart_->SetFullYRange(full.yMin, full.yMax);
    // With the history cleared, a right click after ShowWhole stays on the whole chart.
    chart_->ClearHistory();
    chart_->ZoomTo(full.xMin, full.yMin, full.xMax, full.yMax);
    chart_->update();
}

// From any view, zoomed or not; a right click goes back to the view it leaves.
void CLevelOverlayWindow::ZoomOnComponents() {
    const ChartView view = plot_.ComponentView();
    // The current view is pushed first, so Unzoom returns to the view left, zoomed or not.
    chart_->RememberView();
    chart_->ZoomTo(view.xMin, view.yMin, view.xMax, view.yMax);
    chart_->update();
}

// The chart control passes on the clicks it does not use: the right button goes back to the
// view before the last zoom or scroll, or to the whole chart.
void CLevelOverlayWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // With no view to go back to, a right click shows the whole chart again.
    if (chart_->History().empty())
        ShowWhole();
    else
        chart_->Unzoom();
    chart_->update();
}
