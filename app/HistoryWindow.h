#pragma once

#include "chart/TrendChart.h"
#include "core/Register.h"

#include <QPointer>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class CAutoCtrl;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// "История": the register's records of one method and its control chart. Above, the chart
// (chart/TrendChart.h) of the method's accepted, written calibrations, with the calibration the
// main dialog shows now, when there is one, judged as the next point and drawn as an open circle;
// zoomable as every chart of the program (drag a rectangle, right click back). Below it, every
// record of the method, newest last: the time (local), the user, K̄, RSD, spread, the verdict,
// the outcome and the reason. A double click (or Enter) on a record shows it whole, its body
// JSON indented, in a window of its own.
//
// The register is read on a thread of its own (app/RegisterRead.h), never on the window's; until
// it answers the status line says so, and a register that cannot be read is told with its reason.
// The window belongs to `parent` (it closes with it) and deletes itself when closed.
class CHistoryWindow : public QWidget {
    Q_OBJECT

public:
    // `current`: today's K̄, judged against the method's trend; nothing when there is none.
    CHistoryWindow(QWidget* parent, std::string method, std::optional<double> current);

    // What was read: the records and the trend, or why not.
    struct History {
        std::vector<core::RegisterRecord> records;
        std::vector<core::TrendSample> trend;
    };

    // Whether the register has answered (and what it said is shown).
    bool Read() const { return read_; }
    CAutoCtrl* Chart() const { return chart_; }
    QTreeWidget* Records() const { return table_; }
    QLabel* Status() const { return status_; }
    const core::TrendAnalysis& Analysis() const { return analysis_; }
    // The record window last opened by a double click; null before.
    QPlainTextEdit* RecordView() const { return recordView_.data(); }

    // Shows the record of the row whole.
    void ShowRecord(int row);

signals:
    // The register has answered and its answer is shown.
    void shown();

private:
    void Show(core::RegisterResult<History> history);

    std::string method_;
    std::optional<double> current_;
    CAutoCtrl* chart_ = nullptr;
    QTreeWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    QPointer<QPlainTextEdit> recordView_;
    std::vector<core::RegisterRecord> records_;
    std::vector<double> values_;
    core::TrendAnalysis analysis_;
    TrendChartData data_;  // the chart draws these arrays
    bool read_ = false;
};
