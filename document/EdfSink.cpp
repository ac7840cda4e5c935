#include "EdfSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Data and size on the disk; the file's other metadata (times) may lag, which costs a read
// nothing.
bool SyncHandle(int fd) {
#if defined(Q_OS_WIN)
    return _commit(fd) == 0;
#elif defined(Q_OS_LINUX)
    return ::fdatasync(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

// A new file's name lives in its folder: without this, a power cut can lose the whole file.
void SyncFolderOf(const QString& path) {
#if !defined(Q_OS_WIN)
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

class EdfFile : public EdfSink {
  public:
    explicit EdfFile(const QString& path) : m_file(path) {}

    bool Create(QString* error) {
        // NewOnly fails where anything exists, so nothing is replaced even if it appeared
        // after the checks; unbuffered, so that a full disk fails the write that met it.
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            *error = QStringLiteral("cannot create %1: %2")
                         .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
            return false;
        }
        SyncFolderOf(m_file.fileName());
        return true;
    }

    bool WriteAt(std::int64_t offset, std::span<const char> bytes) override {
        m_error.clear();
        if (!m_file.seek(offset))
            return Failed();
        // A write that meets a full disk or the size limit writes what fits and says nothing;
        // the next one gives the reason.
        qint64 written = 0;
        while (written < qint64(bytes.size())) {
            const qint64 n = m_file.write(bytes.data() + written, qint64(bytes.size()) - written);
            if (n <= 0)
                return Failed();
            written += n;
        }
        return true;
    }
    bool Truncate(std::int64_t size) override {
        m_error.clear();
        return m_file.resize(size) || Failed();
    }
    bool Sync() override {
        m_error.clear();
        if (SyncHandle(m_file.handle()))
            return true;
        m_error = qt_error_string(errno);
        return false;
    }
    QString ErrorString() const override { return m_error; }

  private:
    bool Failed() {
        m_error = m_file.errorString();
        m_file.unsetError();
        return false;
    }

    QFile m_file;
    QString m_error;
};

} // namespace

std::unique_ptr<EdfSink> CreateEdfFile(const QString& path, QString* error) {
    const QFileInfo target(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (target.isSymLink()) {
        *error =
            QStringLiteral("%1 is a link: a recording is only written to a new file").arg(shown);
        return nullptr;
    }
    if (target.isDir()) {
        *error = QStringLiteral("%1 is a folder, not a file").arg(shown);
        return nullptr;
    }
    if (target.exists() && !target.isFile()) {
        *error = QStringLiteral("%1 is not a regular file (a device or a pipe): a recording is "
                                "only written to a new file")
                     .arg(shown);
        return nullptr;
    }
    if (target.exists()) {
        *error = QStringLiteral("%1 already exists: a recording never replaces a file").arg(shown);
        return nullptr;
    }
    auto file = std::make_unique<EdfFile>(path);
    if (!file->Create(error))
        return nullptr;
    return file;
}
