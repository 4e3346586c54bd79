#pragma once
// Lays out an installation directory: the program, its camera plug-ins,
// pictures, translator, recovery databases and the network workspace.
// Used by the build's layout tool (demo, panel package) and by every test,
// so both run on the same files.

#include <QString>

struct LayoutOptions
{
    QString buildDir;        // where the program, plug-ins and translator were built
    bool withProgram = true; // copy the program binary
    bool withPlugins = true; // copy the camera plug-ins
};

namespace InstallLayout {

// Creates (or completes) the installation in dir. Existing databases are
// kept. Returns false with a message in *error when something could not be
// written.
bool create(const QString& dir, const LayoutOptions& options, QString* error = nullptr);

// Creates `file` anew from one of the installation's layout scripts (such
// as "ResStatisticsNULL.sql"), replacing an existing file.
bool createFromLayout(const QString& file, const QString& script, QString* error = nullptr);

// Creates an SQLite file from a script of statements separated by ';'.
// An existing file is replaced.
bool createDatabase(const QString& file, const QString& sqlScript, QString* error = nullptr);

} // namespace InstallLayout
