#pragma once
// Questions to the operating system through a shell, answered as values.
// Only isOpen_Env has a caller (the start-up sequence).

#include <QString>

// The platform plug-in folder of the framework installation the panel runs.
extern const char* const kPanelPlatformPluginPath; // "/opt/Qt5.15.7/plugins/platforms"

// True when QT_QPA_PLATFORM_PLUGIN_PATH, as a child shell sees it, is exactly
// the panel's platform plug-in folder.
bool isOpen_Env();
// True when XDG_SESSION_TYPE, as a child shell sees it, is exactly "x11".
bool isDesktop_Platform();
// The recursive listing of dir as indented JSON text (key: the folder as
// "ls -R" names it, value: its listing), or an empty string.
QString getStrDirInfo(QString const& dir);
// The names of the subfolders of dir, each followed by ";", or an empty string.
QString getProDirInfo(QString const& dir);
