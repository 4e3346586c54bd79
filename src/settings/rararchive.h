#pragma once
// Whether a RAR archive (RAR 1.5 to 4.x, or RAR 5) is whole: read block by
// block from its signature to its end-of-archive block, every header's CRC
// checked and every block's data within the file. A cut anywhere (in a
// header, in a file's data, or the end block missing) and junk after the
// signature fail it. The packed data themselves are not unpacked (as a tar
// listing does not read its members' data), so a changed byte inside a
// packed file passes. Archives that cannot be read to their end this way
// fail too: one volume of a set, and headers stored encrypted.

#include <QString>

namespace RarArchive {

// True when the file at `path` is a whole RAR archive; otherwise false and
// `why` (when given) says why.
bool readsToEnd(const QString& path, QString* why = nullptr);

} // namespace RarArchive
