#pragma once
// Shows the operation log's columns in the order of the records page:
// time, user name, user level, content, record type (source columns 0, 4,
// 1, 2, 3). Rows pass unchanged; source columns 5 and above keep their
// place. The header follows the data.

#include <QSortFilterProxyModel>

class ColumnReorderProxyModel : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The source column shown at `column`, and the reverse.
    static int sourceColumn(int column);
    static int shownColumn(int sourceColumn);
};
