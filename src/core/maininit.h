#pragma once
// Start-up fill of the UI text table and the screen pictures.

class QPixmap;

// Fills gaLanStr (core/main.h) from the compiled-in text table and loads the
// screen pictures from "./images/". Called once by main before the
// parameters are loaded. A missing or unreadable picture stays a null
// pixmap, which draws nothing.
void main_init();

// Screen pictures, created once by main_init and never freed (null before).
extern QPixmap* gpPixmapLogo;      // ./images/logo.bmp
extern QPixmap* gpPixmapBG;        // ./images/background.png: boxes and panels
extern QPixmap* gpPixmapTitle;     // ./images/title.png: title bar of panels
extern QPixmap* gpPixmapLine;      // ./images/line.png: separator of panels
extern QPixmap* gpPixmapEdit;      // ./images/edit.png: slider value field
extern QPixmap* gpPixmapSlideru;   // ./images/slideru.png: slider handle released
extern QPixmap* gpPixmapSliderd;   // ./images/sliderd.png: slider handle pressed
extern QPixmap* gpPixmapSlidert;   // ./images/slidert.png: slider track
extern QPixmap* gpPixmapButton[2]; // buttonu.png, buttond.png
extern QPixmap* gpPixmapOUT[2];    // signal lamp by state: [0] OUT1.png, [1] OUT0.png
extern QPixmap* gpPixmapMove[7];   // Origin, MoveUp, MoveDown, MoveLeft, MoveRight, EnlargeScale, ReductionScale
