/*
 * Two switch tables, each the inverse of the other, translate column numbers, and the index
 * mapping and header lookup both go through them. A change to one table needs the matching change
 * in the other, or an index mapped to the source and back lands in a different column.
 */
#include "settings/columnreorderproxymodel.h"

int ColumnReorderProxyModel::sourceColumn(int column)
{
    switch (column) {
    case 1:
        return 4;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return column;
    }
}

int ColumnReorderProxyModel::shownColumn(int sourceColumn)
{
    switch (sourceColumn) {
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 1;
    default:
        return sourceColumn;
    }
}

// The row number goes over as it is, without the base class's own row mapping, so only the column
// is translated: shown (5, 1) becomes source (5, 4).
QModelIndex ColumnReorderProxyModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return QModelIndex();
    return sourceModel()->index(proxyIndex.row(), sourceColumn(proxyIndex.column()));
}

QModelIndex ColumnReorderProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    return index(sourceIndex.row(), shownColumn(sourceIndex.column()));
}

QVariant ColumnReorderProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(sourceColumn(section), orientation, role);
    return QSortFilterProxyModel::headerData(section, orientation, role);
}
