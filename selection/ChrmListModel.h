#pragma once

#include "chromatogram/FolderScan.h"

#include <QAbstractTableModel>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <vector>

// The rows of the open dialog's list: date, sample and file of a chromatogram each, and the
// index of its entry. A folder holds thousands of chromatograms, so rows are plain records
// rather than item objects. Used from the window's thread only.
class ChrmListModel : public QAbstractTableModel {
public:
    // The role under which every row holds the index of its entry (column 0).
    static constexpr int kEntryRole = Qt::UserRole;

    struct Row {
        std::size_t entry;
        QString date, sample, file;
    };
    // The row showing `e`, the entry at `index`: its date in local time as dd.mm.yy.
    static Row RowOf(std::size_t index, const chromatogram::ScannedFile& e);

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<Row> rows);
    std::size_t EntryOf(int row) const { return rows_[static_cast<std::size_t>(row)].entry; }

    // Puts `added` among the rows, both in the order `before` gives their entries, keeping the
    // selection and the focused row on the rows they were on.
    template <typename Before>
    void MergeRows(std::vector<Row> added, Before before);

    // The entries were put in another order: row r now shows entry newIndex[old entry of r].
    void Renumber(const std::vector<std::size_t>& newIndex);

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> rows_;
};

template <typename Before>
void ChrmListModel::MergeRows(std::vector<Row> added, Before before) {
    if (added.empty()) return;
    const auto byEntry = [&](const Row& a, const Row& b) { return before(a.entry, b.entry); };
    std::sort(added.begin(), added.end(), byEntry);
    if (rows_.empty()) {
        beginInsertRows({}, 0, static_cast<int>(added.size()) - 1);
        rows_ = std::move(added);
        endInsertRows();
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> merged;
    merged.reserve(rows_.size() + added.size());
    std::vector<int> movedTo(rows_.size());
    std::size_t next = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        while (next < added.size() && byEntry(added[next], rows_[r])) merged.push_back(std::move(added[next++]));
        movedTo[r] = static_cast<int>(merged.size());
        merged.push_back(std::move(rows_[r]));
    }
    while (next < added.size()) merged.push_back(std::move(added[next++]));
    rows_ = std::move(merged);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& index : from)
        to.append(index.isValid() ? createIndex(movedTo[static_cast<std::size_t>(index.row())], index.column()) : index);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
