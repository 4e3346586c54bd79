#pragma once
// What the camera views, region models and the detection engine ask of the
// main window. The main window registers itself in gpVisionHooks when it
// is built and withdraws when it goes; while the pointer is null every
// query reads as its default below and every action is skipped.
//
// The two steps are answered by every main window; the rest has defaults
// that stand for "nothing of it is going on" (no alarm, no zoom, no
// drawing tool, no settings page), so a main window answers only what it
// keeps.

#include <QImage>
#include <QSize>
#include <QString>

// A saved OK or NG picture browsed in the region editor (image sources 3
// and 4 of the camera views).
struct RecordPicture
{
    QImage picture; // shown while count is above 0
    int camera = 0; // camera index of the picture
    int index = 0;  // picture shown, from 0
    int count = 0;  // pictures in the list
    QString text;   // the picture's file name
};

// The region editor's drawing tools, for a double click that ends one.
enum class DrawTool
{
    Rect,
    Polygon,
    Hand,
    Circle
};

class VisionHooks
{
public:
    virtual ~VisionHooks() = default;

    // Detection step selected in the region editor (0 to 7).
    virtual int editingStep() const = 0;
    // Detection step the moulding cycle is working on (0 to 7).
    virtual int detectingStep() const = 0;

    // A camera signalled its loss: log, permit off, lost-camera box.
    virtual void lostCamera(int camera) { (void)camera; }
    // A camera came back with pictures of another size than its view's
    // (`was`): it stays judged lost until it reports `was` again; tell it.
    virtual void cameraSizeChanged(int camera, QSize was, QSize now)
    {
        (void)camera;
        (void)was;
        (void)now;
    }
    // The settings page is showing (its working copy gpWParaBak is the
    // parameter source of the single camera setters).
    virtual bool settingsPageShowing() const { return false; }
    // 0 normal, 1 an OK result is shown, 2 NG alarm, 3 region editing or alarm pictures.
    virtual int alarmState() const { return 0; }
    // 1 detecting, 3 stopped.
    virtual int runState() const { return 1; }
    // 1 a trigger delay is counting, 2 evaluated, 3 shown.
    virtual int cyclePhase() const { return 3; }
    // The detection under way was started by the safety door.
    virtual bool safeDoorTrigger() const { return false; }
    // NG state of a camera's detection (4 to 10 while an alarm is released).
    virtual int ngState(int camera, int step) const
    {
        (void)camera;
        (void)step;
        return 0;
    }
    virtual void setNgState(int camera, int step, int state)
    {
        (void)camera;
        (void)step;
        (void)state;
    }
    // Production counters of the cycles of a camera.
    virtual qint64 failCycleCount(int camera) const
    {
        (void)camera;
        return 0;
    }
    virtual qint64 allCycleCount(int camera) const
    {
        (void)camera;
        return 0;
    }
    // The result display (OK or NG of the last run) is running.
    virtual bool resultShowing() const { return false; }
    // True when the trigger delay of `step` is counting; remaining seconds in *remain.
    virtual bool delayCounting(int step, float* remain) const
    {
        (void)step;
        (void)remain;
        return false;
    }

    // Camera shown alone (zoomed), -1 while the views are tiled.
    virtual int shownCamera() const { return -1; }
    virtual float zoomOffsetX() const { return 0.0f; }
    virtual float zoomOffsetY() const { return 0.0f; }
    virtual float zoomScale() const { return 1.0f; }
    // Pixel value under the finger in the view shown alone (32-bit with colour frames).
    virtual unsigned int touchedPixel() const { return 0; }

    // Drawing tool of the region editor: 0 none, 1 rectangle, 2 polygon or free hand, 4 ring.
    virtual int drawMode() const { return 0; }
    // The polygon tool draws a free-hand stroke.
    virtual bool drawHand() const { return false; }
    // Runs the editor's tool button again, which completes or ends the drawing.
    virtual void repeatDrawTool(DrawTool tool) { (void)tool; }
    // The saved picture the region editor browses (sources 3 and 4).
    virtual RecordPicture recordPicture() const { return RecordPicture(); }

    // Touch editing in the camera views and the region parameter panel.
    //
    // A view was touched: the button bar's hide timer starts again and, with
    // no alarm shown, the bar comes back (or checks itself when shown).
    virtual void viewTouched() {}
    // A tiled view was touched: its camera becomes the one shown alone.
    virtual void chooseCamera(int camera) { (void)camera; }
    // Pan anchor of the zoomed picture, in view pixels.
    virtual void setPanAnchor(int x, int y)
    {
        (void)x;
        (void)y;
    }
    // A drag with the left button pans the zoomed picture to (x, y).
    virtual void panZoomed(int x, int y)
    {
        (void)x;
        (void)y;
    }
    // Pointer tracking of the view shown alone: the image point under the
    // finger, and its pixel value when the point lies inside the image.
    virtual void trackPointer(int imageX, int imageY, bool inside, unsigned int pixel)
    {
        (void)imageX;
        (void)imageY;
        (void)inside;
        (void)pixel;
    }
    // Ends (0) or changes the region editor's drawing tool.
    virtual void setDrawMode(int mode) { (void)mode; }
    // The region editor's copy-area mode: the next press copies a region there.
    virtual bool copyAreaMode() const { return false; }
    virtual void setCopyAreaMode(bool on) { (void)on; }
    // A node polygon has begun while drawing continuously.
    virtual void polygonStarted() {}
    // Starts the draw-hint timer; when it runs out gDrawHint goes back to 0.
    virtual void startDrawHint(int ms) { (void)ms; }
};

extern VisionHooks* gpVisionHooks;
