#pragma once
// IPv4 address editor: a title and four octet fields limited to 0..255.

#include <QColor>
#include <QWidget>

class Edit;
class QHBoxLayout;
class QLabel;

class EditIP : public QWidget
{
    Q_OBJECT
public:
    // mode 0 opens the octets' keypad in this widget's parent, mode 1 in
    // the network settings dialog.
    EditIP(const QString& title, int mode, QWidget* parent = nullptr);

    // Fills the octets from a dotted text (see the .cpp for the rules).
    void setAddress(const QString& address);
    // Empties the four octets (setAddress leaves them alone for an empty text).
    void clearAddress();
    // The four octets joined with "."; empty or unreadable octets read "0".
    QString getAddress();
    void setTitleColor(const QColor& color);
    void setGeometry(int x, int y, int w, int h);

    Edit* octet(int i) const { return mOctets[i]; }

signals:
    void textchange(QString curtext);

public slots:
    void SlotPressDot_0();
    void SlotPressDot_1();
    void SlotPressDot_2();

private:
    void moveToOctet(int k);

    QLabel* mTitle = nullptr;
    QLabel* mDots[3] = {};
    Edit* mOctets[4] = {};
    QHBoxLayout* mLayout = nullptr;
    QColor mTitleColor = Qt::yellow;
    QString mAddress;
};
