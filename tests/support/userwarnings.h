#pragma once
// Takes the warnings the user would have to confirm while it lives (none is
// shown), so a test can see which were raised.

#include <QStringList>

#include "core/userwarning.h"

struct UserWarnings
{
    UserWarnings()
    {
        setUserWarningHandler([this](const QString& text) { texts << text; });
    }
    ~UserWarnings() { setUserWarningHandler(nullptr); }
    UserWarnings(const UserWarnings&) = delete;
    UserWarnings& operator=(const UserWarnings&) = delete;

    QStringList texts;
};
