#pragma once
// The screens ask for their font by the name "wqy-microhei" (the name of
// the font file), which fontconfig does not know as a family: it would
// match another, wider font and clip the captions. The name is mapped once
// at start to the family the font installs.

extern const char* const kUiFontName;   // "wqy-microhei", as the screens ask for it
extern const char* const kUiFontFamily; // "WenQuanYi Micro Hei", the installed family

// Makes kUiFontName a substitute name of kUiFontFamily for every font the
// program builds afterwards (style sheets included); calling it again
// changes nothing.
void mapUiFontName();
// mapUiFontName, and the screens' font as the application's default font,
// so that widgets that set only a size (the buttons' style sheets) take it
// too, not the system's default. Once at start, after the application
// object.
void useUiFont();
