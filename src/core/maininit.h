#pragma once
// Start-up fill of the UI text table and the screen pictures.

class QPixmap;

// Fills gaLanStr (core/main.h) from the compiled-in text table and loads the
// screen pictures from "./images/". Called once by main before the
// parameters are loaded. A missing or unreadable picture stays a null
// pixmap, which draws nothing.
void main_init();

// Puts `language` (gLan: 0 Simplified Chinese, 1 English, 2 Traditional
// Chinese, 3 Japanese) in force: gLan, and with it the English translator
// "./Translator/trans_en_US.qm", installed while the language is English
// and removed while it is another, so that the texts passed through the
// translator are in the language of the text table. At the start, and
// when the settings switch the language: the panel is then in one
// language, whether or not the restart that follows comes.
void useLanguage(int language);

// Screen pictures, created once by main_init and never freed (null before).
extern QPixmap* gpPixmapLogo;      // ./images/logo.bmp
extern QPixmap* gpPixmapBG;        // ./images/background.png: boxes and panels
extern QPixmap* gpPixmapTitle;     // ./images/title.png: title bar of panels
extern QPixmap* gpPixmapLine;      // ./images/line.png: separator of panels
extern QPixmap* gpPixmapEdit;      // ./images/edit.png: slider value field
extern QPixmap* gpPixmapSlideru;   // ./images/slideru.png: filled part of a slider track
extern QPixmap* gpPixmapSliderd;   // ./images/sliderd.png: empty slider track
extern QPixmap* gpPixmapSlidert;   // ./images/slidert.png: slider handle
extern QPixmap* gpPixmapButton[2]; // buttonu.png, buttond.png
extern QPixmap* gpPixmapOUT[2];    // signal lamp by state: [0] OUT1.png, [1] OUT0.png
extern QPixmap* gpPixmapMove[7];   // Origin, MoveUp, MoveDown, MoveLeft, MoveRight, EnlargeScale, ReductionScale
