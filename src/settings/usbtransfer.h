#pragma once
// The settings panel's work with a mounted USB disk, without a screen: the
// data export (a copy of the installation directory into a time-stamped
// folder on the disk, then the test-image folders cleared) and the steps of
// the update from the disk. File names from the disk never reach a shell:
// files are copied by our own code.

#include <QString>
#include <functional>

namespace UsbTransfer {

// The export job, run on a pool thread. mountPoint is the system path of
// the disk's mount point (mapped through SysPaths here). Creates
// "<mount>/<yyyy-MM-dd_hh.mm.ss>/bin-AOI" as a copy of the installation
// directory, each file flushed, synced and its size checked, the mount point
// checked to be mounted before and after each (ExportWriter); runs "sync";
// only then removes from "./originalimage/cammer<c><d>" (camera c from 1 to
// cameras, detection d from 1 to detections) the pictures whose copy is on
// the disk under the same name with the same size: a picture saved while
// the export ran stays for the next one, as does every picture outside the
// installation (the demo's working folder). Stops at the first failure,
// takes off what it wrote as far as the disk lets and returns false with
// every saved picture kept. *folder receives the export folder's name;
// afterEachFile runs after each file copied (tests pull the disk there).
bool exportData(const QString& mountPoint, int cameras, int detections, QString* folder = nullptr,
                const std::function<void()>& afterEachFile = {});

// Stages the package file chosen on the disk (see UpdatePackage); empty
// error when it was stored. An unknown kind is refused before anything is
// copied.
QString stageUsbPackage(const QString& chosenPath);

// Installs the optional system files of the update when both
// "/root/bin-AOI/user@example.com" and "/root/bin-AOI/passwd" exist:
// "cp -f" of each into its system place, through the command runner and
// the path map. Returns whether they were installed.
bool installSystemFiles();

enum class UpdateOutcome
{
    Ignored,  // the name holds no package suffix: nothing copied, no restart
    Failed,   // the copy or its check failed: reported, no flush, no restart
    Restarted // stored; flushed, system files installed, "sync", "reboot"
};
// The update after the operator's yes: stages the chosen file; only when it
// is stored runs flushAll (it closes the parameter database for the rest of
// the run), installs the system files, then "sync" and "reboot". *error
// receives why a stage failed.
UpdateOutcome updateFromDisk(const QString& chosenPath, const std::function<void()>& flushAll,
                             QString* error = nullptr);

} // namespace UsbTransfer
