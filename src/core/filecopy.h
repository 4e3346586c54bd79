#pragma once
// Copying what is left of one device into another, a block at a time.

#include <QIODevice>

enum class CopyResult
{
    Copied,
    ReadFailed,
    WriteFailed
};

// Reads `in` until a read gives nothing more (the end of a file, or of a
// pipe once its writer has closed it) and writes every block to `out`.
// Stops at the first read that fails or write that is refused or cut short;
// `copied` (when given) is set to the bytes written.
CopyResult copyRest(QIODevice& in, QIODevice& out, qint64* copied = nullptr);
