#pragma once
// RAR archives as the maker's tool writes them, built here byte by byte (no
// tool of this system writes RAR): the signature, the main header, one file
// stored without compression, and the end-of-archive block, every header
// with its CRC.

#include <QByteArray>

enum class RarVersion
{
    V4, // RAR 1.5 to 4.x
    V5  // RAR 5
};

// An archive of the file "update/install.sh" holding `content`.
QByteArray rarArchive(RarVersion version, const QByteArray& content);
