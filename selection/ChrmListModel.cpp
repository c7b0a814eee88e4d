/*
 * Serves the open dialog's three-column table (date, sample, file) from plain Row records. RowOf
 * formats a scanned file into a row, and SetRows replaces every row under a model reset. Renumber
 * rewrites each row's stored entry index after the listing reorders its entries. Rows hold only
 * that index into the listing, so the listing and the rows must be renumbered together, or rows
 * would point at the wrong files.
 */
#include "selection/ChrmListModel.h"

#include <QCoreApplication>

#include <ctime>
#include <string>

namespace {

// Treats the time's count since the epoch as seconds. If localtime_r fails, the result is an empty
// string. The 32-byte buffer easily holds "dd.mm.yy" plus its terminator.
std::string FormatDate(chromatogram::Time time) {
    const std::time_t t = static_cast<std::time_t>(time.time_since_epoch().count());
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%d.%m.%y", &local);
    return text;
}

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

ChrmListModel::Row ChrmListModel::RowOf(std::size_t index, const chromatogram::ScannedFile& e) {
    return {index, Q(FormatDate(e.dateTime)), Q(e.sampleName), Q(e.fileTitle)};
}

void ChrmListModel::SetRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// newIndex must cover every old entry index. For example, with newIndex {2, 0, 1}, a row that
// showed entry 0 now shows entry 2. Only kEntryRole of column 0 is reported changed, since the
// texts stay the same.
void ChrmListModel::Renumber(const std::vector<std::size_t>& newIndex) {
    for (Row& row : rows_) row.entry = newIndex[row.entry];
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {kEntryRole});
}

QVariant ChrmListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // Column 0 is the date and column 1 the sample; any other column falls through to the file
    // title.
    if (role == Qt::DisplayRole) return index.column() == 0 ? row.date : index.column() == 1 ? row.sample : row.file;
    if (role == kEntryRole && index.column() == 0) return static_cast<qulonglong>(row.entry);
    return {};
}

// The headers are the dialog's texts: they are translated in its context.
QVariant ChrmListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static constexpr const char* headers[] = {QT_TRANSLATE_NOOP("COpenChrmDlg", "Дата"),
                                              QT_TRANSLATE_NOOP("COpenChrmDlg", "Проба"),
                                              QT_TRANSLATE_NOOP("COpenChrmDlg", "Файл")};
    // Only the three horizontal sections have headers; anything else returns an empty QVariant.
    if (orientation != Qt::Horizontal || section < 0 || section > 2) return {};
    if (role == Qt::DisplayRole) return QCoreApplication::translate("COpenChrmDlg", headers[section]);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
