#pragma once
// Small shared helpers of the application core.

#include <QPoint>
#include <QRect>
#include <QString>

class QSqlDatabase;

// ---- Touch geometry -------------------------------------------------------
// Region shapes live in full-screen coordinates (gShowW x gShowH). The
// keep-inside functions hold a coordinate 3 pixels inside that area: 2 or
// less becomes 3, size - 2 or more becomes size - 3. Touch tolerances are
// clamped to 3..50 pixels; a distance is near when strictly below it.

// One coordinate against gShowW (horizontal nonzero) or gShowH.
void CheckInRange(int* value, int horizontal);
// The same; the image width and height that callers pass are not used.
void CheckInRange(int* value, int horizontal, int, int);
// Normalises the rectangle (swaps reversed edges), then keeps it inside:
// keepSize moves it with its size kept (the right and bottom rules are
// applied last and win), otherwise each edge is clamped on its own.
void CheckInRange(QRect* rect, bool keepSize);
// The same; the two integers are not used.
void CheckInRange(QRect* rect, int, int, bool keepSize);

// Both the x and the y distance of a and b are below the tolerance.
bool PointAround(QPoint a, QPoint b, int tolerance);
// |a - b| is below the tolerance.
bool LineAround(int a, int b, int tolerance);
// |a - b| is below the tolerance and low <= c <= high (near an edge, within its extent).
bool LineAround(int a, int b, int c, int low, int high, int tolerance);

// ---- Database column upgrade ------------------------------------------------
// Table and column names must be constants of this program; they are quoted
// as SQL identifiers. The type is a plain SQL type name such as "TEXT".

// True when the table has a column of that name.
bool columnExists(QSqlDatabase& db, const QString& table, const QString& column);
// Adds the column when it is missing; true only when this call added it.
bool addColumnIfNotExists(QSqlDatabase& db, const QString& table, const QString& column, const QString& type);
