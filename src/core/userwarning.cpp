#include "core/userwarning.h"

#include <QDebug>

namespace {
UserWarningHandler& handler()
{
    static UserWarningHandler h;
    return h;
}
} // namespace

void setUserWarningHandler(UserWarningHandler h)
{
    handler() = std::move(h);
}

void showUserWarning(const QString& text)
{
    if (handler())
        handler()(text);
    else
        qWarning().noquote() << "user warning (nothing to show it on):" << text;
}
