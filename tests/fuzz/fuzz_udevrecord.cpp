// The udev records of block devices ("/run/udev/data/b8:*", mapped into the
// temporary installation) as the USB-disk watcher reads them on every pass:
// the input holds up to four record files; one pass takes them in (mounting
// what it finds through the recording command runner), a second pass
// without them lets every disk go again.
//   input = record "b8:17" %% record "b8:33" %% record "b8:49" %% record "b8:65"
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <memory>

#include "fakedisks.h"
#include "monitor/diskmanager.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "testinstall.h"

namespace {

const char* const kFiles[] = {"b8:17", "b8:33", "b8:49", "b8:65"};
std::unique_ptr<FakeDisks> gDisks;
std::unique_ptr<DiskManager> gManager;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TestInstall& install = fuzz::install();
    Clock::setScale(0); // no settling pause after each mount
    gDisks.reset(new FakeDisks(install.sysroot()));
    gDisks->install();
    // Partitions the records can name, and one of the system disk.
    gDisks->link(QStringLiteral("AAAA-0001"), QStringLiteral("sdb1"));
    gDisks->link(QStringLiteral("AAAA-0002"), QStringLiteral("sdc1"));
    gDisks->link(QStringLiteral("0000-EXT4"), QStringLiteral("sda2"));
    gDisks->setMounts({QStringLiteral("/dev/sda2 /")});
    gManager.reset(new DiskManager);
    fuzz::atExit([]() {
        gManager.reset();
        CommandRunner::instance().reset();
        gDisks.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> pieces = fuzz::split(fuzz::bytes(data, size), fuzz::kPieceSeparator);
    const QString dir = fuzz::install().sysroot() + QStringLiteral("/run/udev/data/");
    for (int i = 0; i < pieces.size() && i < 4; ++i) {
        if (!TestInstall::writeFile(dir + QLatin1String(kFiles[i]), pieces[i]))
            std::abort();
    }
    gManager->pollOnce();
    if (gManager->diskCount() > 5)
        std::abort();
    for (const char* file : kFiles)
        QFile::remove(dir + QLatin1String(file));
    gManager->pollOnce();
    if (gManager->diskCount() != 0)
        std::abort();
    fuzz::forgetCommands();
    return 0;
}
