#pragma once
// A file that exists as long as something holds it: an answer written
// beside and then sent from disk. Whoever lets go last (a message sent or
// dropped, a connection closed) removes it, on whatever thread that is.

#include <QFile>
#include <QString>

#include <functional>

class OwnedFile
{
public:
    // removed runs after the file is gone.
    explicit OwnedFile(QString path, std::function<void()> removed = nullptr)
        : path_(std::move(path)), removed_(std::move(removed))
    {
    }
    ~OwnedFile()
    {
        QFile::remove(path_);
        if (removed_)
            removed_();
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_;
    std::function<void()> removed_;
};
