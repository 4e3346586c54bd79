#pragma once
// Built-in values that belong to the installation rather than to the
// program: read from "defaults.ini" in the working directory (laid out with
// the installation). A value missing there takes its built-in default.

#include <QString>

namespace ParamDefaults {

// Name of the defaults file, relative to the installation directory.
QString fileName();

// The parameter-lock password of a new parameter set, from the defaults
// file of the installation in installDir (empty: the working directory).
// Never log it.
QString lockPassword(const QString& installDir = QString());

// The password a built-in account ("operator", "admin", "root", "fac") is
// created with, from the [accounts] section of the defaults file (key
// "<account>Password"). Empty when the file or the key is missing or the
// account is not a built-in one: such an account gets no usable password.
// "fac" is also the manufacturer's password for its password-only dialogs.
// Never log it.
QString builtInAccountPassword(const QString& account, const QString& installDir = QString());

} // namespace ParamDefaults
