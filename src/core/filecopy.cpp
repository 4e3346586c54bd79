/*
 * Passes the data through one reused 1 MiB block and ends at the first read or write that does not
 * deliver.
 */
#include "core/filecopy.h"

#include <QByteArray>

CopyResult copyRest(QIODevice& in, QIODevice& out, qint64* copied)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    CopyResult result = CopyResult::Copied;
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n <= 0) {
            if (n < 0)
                result = CopyResult::ReadFailed;
            break;
        }
        const qint64 written = out.write(block.constData(), n);
        // A write cut short still counts: 1000 of 4096 bytes taken adds 1000.
        if (written > 0)
            total += written;
        if (written != n) {
            result = CopyResult::WriteFailed;
            break;
        }
    }
    if (copied)
        *copied = total;
    return result;
}
