#pragma once
// The face camera's five picture settings beside its live picture. Every
// change of a box is announced at once (valueChange) so the opener can send
// it to the camera; save() gives the values to store when confirmed.

#include <QJsonObject>
#include <QString>

#include "widgets/dialog.h"

class EditBox;
class QLabel;
namespace cv {
class Mat;
}

class CameraParamDlg : public Dialog
{
    Q_OBJECT
public:
    explicit CameraParamDlg(QWidget* parent = nullptr);

    // Sets the boxes (0 for a missing key, clamped to each range); each box
    // announces its value.
    void init(const QJsonObject& json);
    void save(QJsonObject& json) const;

    EditBox* exposeTimeBox = nullptr;
    EditBox* adjustPlusBox = nullptr;
    EditBox* sharpBox = nullptr;
    EditBox* contrastBox = nullptr;
    EditBox* gammaBox = nullptr;
    QLabel* imageLabel = nullptr;

signals:
    void dialogShown();
    void valueChange(QString name, int value);

public slots:
    // Shows a frame unscaled (grey or BGR(A) frames).
    void slotCaptureCompleted(const cv::Mat& image);

protected:
    void showEvent(QShowEvent* e) override;

private:
    EditBox* addBox(const QString& key, const QString& title, int min, int max);
    QList<QPair<QString, EditBox*>> mBoxes;
};
