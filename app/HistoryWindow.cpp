/*
 * Builds the window that shows one method's calibration register. The constructor lays out the
 * chart, the status line and the record table. It then has ReadRegister fetch the method's records
 * and trend off the window's thread and pass the answer to Show. Show fills the control chart from
 * the trend's coefficients, plus the current K̄ when it is a positive finite number. It puts the
 * limits, or the lack of them, in the status line, lists every record, and emits shown. ShowRecord
 * opens one record's body, indented, in a dialog of its own.
 */
#include "app/HistoryWindow.h"

#include "app/WindowSize.h"
#include "app/RegisterRead.h"
#include "chart/AutoCtrl.h"
#include "core/Trend.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTimeZone>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QSize>

#include <cmath>
#include <utility>

namespace {

constexpr int kWidth = 900;
constexpr int kChartHeight = 320;
constexpr int kTableHeight = 220;
// Coefficients and limits are shown to six significant digits; the RSD and spread percentages are
// shown to three.
constexpr int kFigurePrecision = 6;
constexpr int kPercentPrecision = 3;

using Json = nlohmann::json;

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

QString Figure(double value, int precision) {
    // NaN and infinities become empty cells rather than "nan" or "inf".
    return std::isfinite(value) ? QString::number(value, 'g', precision) : QString();
}

// A figure of the record's quality block; empty where the record has none (a restore, a bare
// coefficient) or it is no number.
QString QualityFigure(const Json& body, const char* key) {
    const auto quality = body.find("quality");
    if (quality == body.end() || !quality->is_object()) return {};
    const auto value = quality->find(key);
    // A key that is missing, or that holds a string or null, gives an empty cell; an RSD of
    // 1.23456 shows as "1.23".
    return value != quality->end() && value->is_number() ? Figure(value->get<double>(), kPercentPrecision) : QString();
}

}  // namespace

CHistoryWindow::CHistoryWindow(QWidget* parent, std::string method, std::optional<double> current)
    : QWidget(parent, Qt::Window), method_(std::move(method)), current_(current), chart_(new CAutoCtrl(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("История метода «%1»").arg(Utf8(method_)));
    ConfigureTrendChart(chart_->chart);
    status_ = new QLabel(tr("Чтение журнала градуировок…"), this);
    status_->setWordWrap(true);
    table_ = new QTreeWidget(this);
    table_->setRootIsDecorated(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAllColumnsShowFocus(true);
    table_->setHeaderLabels({tr("Время"), tr("Пользователь"), tr("K̄"), tr("ОСКО, %"), tr("Разброс, %"),
                             tr("Вердикт"), tr("Итог"), tr("Причина")});
    table_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 3);
    layout->addWidget(status_);
    layout->addWidget(table_, 2);
    chart_->setMinimumSize(kWidth / 2, kChartHeight / 2);
    ResizeWithinScreen(this, QSize(kWidth, kChartHeight + kTableHeight));

    connect(table_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { ShowRecord(table_->indexOfTopLevelItem(item)); });
    // As a widget shortcut, Enter works only while the table has focus. With no current item the
    // index is -1, which ShowRecord ignores.
    connect(new QShortcut(QKeySequence(Qt::Key_Return), table_, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, [this] { ShowRecord(table_->indexOfTopLevelItem(table_->currentItem())); });

    // The title is copied so that the worker lambda reads nothing of the window from its own
    // thread.
    const std::string title = method_;
    ReadRegister<History>(
        this,
        [title](core::Register& reg) -> core::RegisterResult<History> {
            core::RegisterResult<History> out;
            auto records = reg.List({.method = title, .since = "", .limit = 0});
            // If the records cannot be listed, the result carries that error and the trend is not
            // read at all.
            if (!records) {
                out.error = records.error;
                return out;
            }
            auto trend = reg.Trend(title, 0);
            if (!trend) {
                out.error = trend.error;
                return out;
            }
            // A value is set only when both reads succeeded; an empty value is what Show takes as
            // a failure.
            out.value = History{std::move(*records.value), std::move(*trend.value)};
            return out;
        },
        [this](core::RegisterResult<History> history) { Show(std::move(history)); });
}

void CHistoryWindow::Show(core::RegisterResult<History> history) {
    // read_ is set before the error check, so Read() turns true after a failed read as well.
    read_ = true;
    if (!history) {
        status_->setText(tr("Журнал градуировок не прочитан: %1").arg(Utf8(history.error)));
        emit shown();
        return;
    }
    records_ = std::move(history.value->records);
    values_.clear();
    for (const core::TrendSample& sample : history.value->trend) values_.push_back(sample.coefficient);
    const bool withCurrent = current_ && std::isfinite(*current_) && *current_ > 0;
    // A usable current K̄ is appended last, after the register's trend, so it is the newest point
    // of the analysis and the chart.
    if (withCurrent) values_.push_back(*current_);
    analysis_ = core::AnalyseTrend(values_, core::ReadTrendPoints());
    data_ = MakeTrendChartData(values_, analysis_, withCurrent);
    ShowTrend(chart_->chart, data_);
    chart_->update();

    // With a current value, the status line shows the limits the analysis gave that last point.
    // Without one, it shows the limits for a next point.
    const std::optional<core::TrendLimits>& limits = withCurrent ? analysis_.pointLimits.back() : analysis_.next;
    if (!limits)
        status_->setText(tr("Мало данных: границы появятся, когда у метода будет 5 записанных градуировок."));
    else
        status_->setText(tr("Центр %1, σ %2, предупреждение %3 … %4, действие %5 … %6 (по %7 градуировкам)")
                             .arg(Figure(limits->centre, kFigurePrecision), Figure(limits->sigma, kFigurePrecision),
                                  Figure(limits->warningLow, kFigurePrecision),
                                  Figure(limits->warningHigh, kFigurePrecision),
                                  Figure(limits->actionLow, kFigurePrecision),
                                  Figure(limits->actionHigh, kFigurePrecision))
                             .arg(limits->basis));

    table_->clear();
    for (const core::RegisterRecord& r : records_) {
        // Parsing with exceptions off gives a discarded value for bad JSON. That value, and any
        // body that is no object, is replaced by an empty object, so the quality cells stay empty.
        const Json body = Json::parse(r.body, nullptr, false);
        const Json object = body.is_object() ? body : Json::object();
        QDateTime time = QDateTime::fromString(Utf8(r.time), Qt::ISODate);
        const QString shownTime =
            time.isValid() ? time.toLocalTime().toString(tr("dd.MM.yyyy HH:mm:ss")) : Utf8(r.time);
        const QString outcome = r.outcome == "written"    ? tr("записано")
                                : r.outcome == "recorded" ? tr("в журнале")
                                                          : Utf8(r.outcome);
        new QTreeWidgetItem(table_, QStringList{shownTime, Utf8(r.user), Figure(r.coefficient, kFigurePrecision),
                                                QualityFigure(object, "rsd"), QualityFigure(object, "spread"),
                                                r.accepted ? tr("принята") : tr("не принята"), outcome,
                                                Utf8(r.reason)});
    }
    // Columns are sized once, after every row is in, to fit both the headers and the figures.
    for (int c = 0; c < table_->columnCount(); ++c) table_->resizeColumnToContents(c);
    // Scrolls to the last row, which holds the newest record.
    if (table_->topLevelItemCount() > 0) table_->scrollToItem(table_->topLevelItem(table_->topLevelItemCount() - 1));
    emit shown();
}

void CHistoryWindow::ShowRecord(int row) {
    // Rows outside records_, -1 among them, are ignored.
    if (row < 0 || row >= static_cast<int>(records_.size())) return;
    const core::RegisterRecord& r = records_[static_cast<std::size_t>(row)];
    const Json body = Json::parse(r.body, nullptr, false);
    // A body that is no JSON (it never should be: the register checks it) is shown as it is.
    const std::string text = body.is_discarded() ? r.body : body.dump(2, ' ', false, Json::error_handler_t::replace);
    // The dialog is owned by the window and deletes itself when closed, which makes recordView_
    // null again.
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Запись № %1").arg(r.id));
    // Each double click opens a new dialog, and recordView_ points to the latest one.
    recordView_ = new QPlainTextEdit(Utf8(text), dialog);
    recordView_->setReadOnly(true);
    recordView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(recordView_);
    dialog->resize(kWidth * 2 / 3, kChartHeight + kTableHeight);
    dialog->show();
}
