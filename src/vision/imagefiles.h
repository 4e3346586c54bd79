#pragma once
// The picture files of what the operator teaches (templates and ignore
// masks, BMP) and the pictures the cycle keeps (failure and test images):
// written beside and moved into place only when whole, and
// read only when whole, so that a power loss or a full disk during a write
// leaves the file that was there before, and a file cut short anyway (by an
// older program or outside hands) is never taken for a picture.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ImageFiles {

// Writes `image` as a file of `format` ("BMP", "JPG") to `path`: into a new
// file beside it, synced and renamed over it once complete. On any failure
// the file at `path` is left as it was, nothing else stays behind, and
// `error` says why.
bool saveWhole(const QImage& image, const QString& path, QString* error = nullptr, const char* format = "BMP");

// True when the file at `path` holds exactly what saveWhole writes of
// `image` in `format`.
bool holds(const QString& path, const QImage& image, const char* format = "BMP");

// How many bytes the BMP file beginning with `head` needs to be whole: what
// its file header announces, and no less than its pixel rows need; -1 when
// `head` is no BMP header (too short, or not "BM").
qint64 bmpWholeSize(const QByteArray& head);

struct Read
{
    enum State
    {
        Missing,  // no such file
        Whole,    // every byte there and readable: `image` holds the picture
        NotWhole, // cut short, empty, or not a readable BMP: to be treated as missing
    };
    State state = Missing;
    QImage image;
    qint64 size = 0;   // bytes of the file
    qint64 needed = 0; // bytes it needs to be whole (0 when not known)
};

// Reads the BMP file `path` with one read; its picture only when it is whole.
Read readWhole(const QString& path);

} // namespace ImageFiles
