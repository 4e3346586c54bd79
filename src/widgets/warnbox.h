#pragma once
// Message box with one confirm button. Callers set the text and run it
// modally with exec(). (The shared instance is gpWarnBox, monitor/mojuwizard.h.)

#include <QDialog>

class QLabel;

class WarnBox : public QDialog
{
    Q_OBJECT
public:
    explicit WarnBox(QWidget* parent = nullptr);
    void setText(const QString& text);

private:
    QLabel* mLabel;
};
