#pragma once
// Counts the modal dialogs shown while it lives, for tests that check how
// many warnings or questions some code put up.

#include <QObject>

class DialogWatch : public QObject
{
public:
    DialogWatch();
    ~DialogWatch() override;
    int shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};
