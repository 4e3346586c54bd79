#pragma once
// The configuration list: the rows of "conf.txt" (key and value separated by
// a tab, "_" shown as a blank). Built hidden with the main window; nothing
// in the system shows it.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QWidget>

class ColorButton;
class MoJuWizard;
class QLabel;

class HardwareConfigurationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HardwareConfigurationWidget(MoJuWizard* parent);

    // The rows of "conf.txt" in the working directory, in file order.
    static void loadConfiguration(QList<QPair<QString, QString>>& rows);
    static void loadConfiguration(QMap<QString, QString>& rows);

public slots:
    void slotConfirm();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ColorButton* mConfirm = nullptr;
    QLabel* mCount = nullptr;
};
