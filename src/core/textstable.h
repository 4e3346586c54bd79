#pragma once
// The UI text table as compiled into the program (generated from
// core/texts.json at build time). main_init copies it into gaLanStr.

struct UiTextRow
{
    int id;              // text id, row of gaLanStr
    const char* text[4]; // UTF-8, in the column order of gaLanStr
};

extern const UiTextRow kUiTexts[];
extern const int kUiTextCount;
