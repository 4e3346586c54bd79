#include "core/savefile.h"

bool commitWhole(QSaveFile& file, QString* error)
{
    if (!file.flush()) {
        file.cancelWriting();
        file.commit(); // drops the new file
        if (error)
            *error = QStringLiteral("the disk took only part of the file (full?)");
        return false;
    }
    if (file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
