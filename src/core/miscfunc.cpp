/*
 * Holds two unrelated groups of helpers. The geometry functions keep coordinates and rectangles
 * inside the screen size in gShowW and gShowH, which must be set before the first call, and test
 * whether points or edges lie near each other. The database functions look up a column through
 * SQLite's table_info and add it when it is missing.
 */
#include "core/miscfunc.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/main.h"

// ---- Touch geometry -------------------------------------------------------

namespace {

constexpr int kMargin = 3;
constexpr int kMinTolerance = 3;
constexpr int kMaxTolerance = 50;

// A tolerance of 0 still works as 3, so distances of 0 to 2 count as near.
int clampTolerance(int tolerance)
{
    return std::clamp(tolerance, kMinTolerance, kMaxTolerance);
}

// With a size of 800, values up to 2 become 3, values from 798 become 797, and 3 to 797 stay.
int keepInside(int value, int size)
{
    if (value <= kMargin - 1)
        return kMargin;
    if (value >= size - 2)
        return size - kMargin;
    return value;
}

} // namespace

void CheckInRange(int* value, int horizontal)
{
    if (!value)
        return;
    *value = keepInside(*value, horizontal ? gShowW : gShowH);
}

void CheckInRange(int* value, int horizontal, int, int)
{
    CheckInRange(value, horizontal);
}

void CheckInRange(QRect* rect, bool keepSize)
{
    if (!rect)
        return;
    int x1 = rect->left();
    int y1 = rect->top();
    int x2 = rect->right();
    int y2 = rect->bottom();
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);

    if (!keepSize) {
        x1 = keepInside(x1, gShowW);
        x2 = keepInside(x2, gShowW);
        y1 = keepInside(y1, gShowH);
        y2 = keepInside(y2, gShowH);
    } else {
        if (x1 <= kMargin - 1) {
            // The far edge moves first, while x1 still holds the old value: edges -5 and 20 become
            // 3 and 28.
            x2 += kMargin - x1;
            x1 = kMargin;
        }
        if (y1 <= kMargin - 1) {
            y2 += kMargin - y1;
            y1 = kMargin;
        }
        // Right and bottom last: a rectangle larger than the screen keeps
        // its right and bottom edges inside.
        if (x2 >= gShowW - 2) {
            // The overshoot is taken off the left edge before x2 is overwritten: at width 800,
            // edges 700 and 810 become 687 and 797.
            x1 -= x2 - (gShowW - kMargin);
            x2 = gShowW - kMargin;
        }
        if (y2 >= gShowH - 2) {
            y1 -= y2 - (gShowH - kMargin);
            y2 = gShowH - kMargin;
        }
    }
    rect->setCoords(x1, y1, x2, y2);
}

void CheckInRange(QRect* rect, int, int, bool keepSize)
{
    CheckInRange(rect, keepSize);
}

bool PointAround(QPoint a, QPoint b, int tolerance)
{
    const int t = clampTolerance(tolerance);
    // The near area is a square, not a circle: with a tolerance of 10, an offset of (9, 9) is near
    // and (10, 0) is not.
    return std::abs(a.x() - b.x()) < t && std::abs(a.y() - b.y()) < t;
}

bool LineAround(int a, int b, int tolerance)
{
    return std::abs(a - b) < clampTolerance(tolerance);
}

bool LineAround(int a, int b, int c, int low, int high, int tolerance)
{
    return LineAround(a, b, tolerance) && low <= c && c <= high;
}

// ---- Database column upgrade ------------------------------------------------

namespace {

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Inner quotes are doubled before the outer ones are added; the other order would double those
    // too.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

bool columnExists(QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery query(db);
    // A table that does not exist yields no rows rather than an error, so the answer is then false
    // without a warning.
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1);").arg(quoteIdentifier(table)))) {
        qWarning() << "Failed to get table info:" << query.lastError().text();
        return false;
    }
    while (query.next()) {
        // Field 1 of a table_info row is the column's name; the comparison is case-sensitive.
        if (query.value(1).toString() == column)
            return true;
    }
    return false;
}

// False covers three outcomes: the column was there already, the type was refused, or the ALTER
// failed. Only the last two log a warning.
bool addColumnIfNotExists(QSqlDatabase& db, const QString& table, const QString& column, const QString& type)
{
    if (columnExists(db, table, column)) {
        qDebug() << "Column" << column << "already exists in table" << table;
        return false;
    }
    // The type cannot be quoted like a name; accept only a plain type name.
    static const QRegularExpression plainType(QStringLiteral("^[A-Za-z][A-Za-z0-9_ ]*(\\([0-9, ]*\\))?$"));
    // "VARCHAR(20)" passes; a type with quotes or a semicolon is refused before any SQL is built.
    if (!plainType.match(type).hasMatch()) {
        qWarning() << "Failed to add column:"
                   << "unsupported column type" << type;
        return false;
    }
    QSqlQuery query(db);
    // One arg() call fills all three markers in a single pass, so a "%2" within a name is not
    // replaced.
    if (!query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;")
                        .arg(quoteIdentifier(table), quoteIdentifier(column), type))) {
        qWarning() << "Failed to add column:" << query.lastError().text();
        return false;
    }
    qDebug() << "Column" << column << "added to table" << table;
    return true;
}
