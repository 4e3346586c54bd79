#pragma once
// What the fuzz targets share: the application object and the temporary
// installation a parser may need (made once per process, kept for the
// whole run), and small helpers to cut one input into several pieces.
//
// A target defines LLVMFuzzerTestOneInput (and, when it needs set-up,
// LLVMFuzzerInitialize). The same source builds a libFuzzer program in the
// fuzz build (-DMM_FUZZ=ON) and a replay program in the normal build, which
// runs every file of the target's corpus and crasher folders once.

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <functional>

class TestInstall;

namespace fuzz {

// A QCoreApplication for the process (first call makes it; it is never
// destroyed, the process ends with it); every Qt message but a fatal one is
// dropped, so parsers that log stay fast.
void startApp();
// Runs fn when the process ends, before whatever the process had set up
// until now is torn down (later calls run first). Targets end their
// objects with threads here, so that none outlives Qt's own globals.
void atExit(std::function<void()> fn);
// startApp, then a temporary installation made the working directory, with
// the system paths mapped into it and the command runner recording.
TestInstall& install();
// The command runner keeps every command it records: targets whose parser
// runs commands call this after each input.
void forgetCommands();

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// The input cut at every separator (the pieces without it; at least one).
QList<QByteArray> split(const QByteArray& input, const QByteArray& separator);

// The separator of inputs that carry several pieces (datagrams, listings,
// files): a line holding "%%" alone.
extern const QByteArray kPieceSeparator; // "\n%%\n"

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
