#pragma once
// The face engine: finds the faces of a frame, places 68 landmarks on each,
// cuts a 150 x 150 face chip and lets the descriptor network compute 128
// numbers per face. One engine per program; a pass runs on the global
// thread pool and reports by two signals. dlib stays inside
// facerecognize.cpp; this header shows only Qt and OpenCV types. The
// constructor registers the signals' types for queued connections.

#include <QFuture>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVector>
#include <memory>
#include <opencv2/core.hpp>

// What one recognition pass found: 128 descriptor values per face, face
// after face, and one rectangle per face in the same (detector) order.
// Without the two model files the faces come with no descriptors.
struct FaceResult
{
    QVector<double> descriptors;
    QVector<QRect> faces;
};

class FaceRecognize : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDescriptorSize = 128;

    explicit FaceRecognize(QObject* parent = nullptr);
    ~FaceRecognize() override;

    // Loads, when both model files exist and read cleanly, the landmark
    // model and the descriptor network (the built-in detector is loaded by
    // the first recognition pass). Missing files are logged once as a
    // warning naming where they were expected; a file that cannot be read
    // is logged; then neither model is used.
    void init();
    // Whether the landmark model and the network were loaded by init().
    bool modelsLoaded() const;

    // The installed model files (absolute, mapped through SysPaths).
    static QString shapePredictorPath();
    static QString descriptorNetPath();

    // One recognition pass on an 8-bit BGR frame, on the calling thread:
    // detection, then describe() for every face found.
    FaceResult recognize(const cv::Mat& bgr) const;
    // The 128 values of the face in rectangle face of an 8-bit BGR frame
    // (landmarks, chip, network); empty without the models.
    QVector<double> describe(const cv::Mat& bgr, const QRect& face) const;

    // Writes a descriptor network of the installed type with untrained
    // weights to path (for tests, demos and benchmarks on machines without
    // the trained model). False when the file cannot be written.
    static bool writeUntrainedNetwork(const QString& path);

    // Whether a pass is queued or running (the one busy flag of the program).
    static bool isBusy();

public slots:
    // Starts a pass on the global thread pool unless one is already queued
    // or running; then the frame is dropped.
    void face_recognize(cv::Mat image);

signals:
    // From the pool thread, once per pass.
    void sigRecognizeData(QVector<double> descriptors, QVector<QRect> faces, cv::Mat image);
    // After sigRecognizeData, only when at least one face was found.
    void sigFacePosition(QVector<QRect> faces);

private:
    struct Models;
    std::unique_ptr<Models> mModels;
    QFuture<void> mPass; // the last pass; the destructor waits for it
};

// Peak signal-to-noise ratio of b against a in dB (plus infinity for equal
// pictures). Pictures of different size or type are not compared: the
// answer is 0, "not alike at all".
double GetPSNR(const cv::Mat& a, const cv::Mat& b);
