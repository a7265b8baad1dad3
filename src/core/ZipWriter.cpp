#include "ZipWriter.h"

#include <QCoreApplication>
#include <QIODevice>

#include <zip.h>

namespace {
// minizip reaches the device through these; the device pointer travels as the stream handle.
voidpf openDevice(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong readDevice(voidpf, voidpf stream, void* buf, uLong size)
{
    const qint64 got = static_cast<QIODevice*>(stream)->read(static_cast<char*>(buf), qint64(size));
    return got < 0 ? 0 : uLong(got);
}

uLong writeDevice(voidpf, voidpf stream, const void* buf, uLong size)
{
    auto* device = static_cast<QIODevice*>(stream);
    const char* data = static_cast<const char*>(buf);
    qint64 done = 0;
    while (done < qint64(size)) {
        const qint64 wrote = device->write(data + done, qint64(size) - done);
        if (wrote <= 0)
            break;
        done += wrote;
    }
    return uLong(done);
}

ZPOS64_T tellDevice(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<QIODevice*>(stream)->pos());
}

long seekDevice(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* device = static_cast<QIODevice*>(stream);
    qint64 target = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        target += device->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        target += device->size();
    return device->seek(target) ? 0 : -1;
}

int closeDevice(voidpf, voidpf)
{
    return 0;
}

int deviceError(voidpf, voidpf)
{
    return 0;
}
} // namespace

ZipWriter::ZipWriter(QIODevice* device)
    : m_device(device)
{
}

ZipWriter::~ZipWriter()
{
    if (m_zip)
        zipClose(static_cast<zipFile>(m_zip), nullptr);
}

bool ZipWriter::fail(const QString& what, int code)
{
    m_failed = true;
    const QString device = m_device->errorString();
    m_error = QStringLiteral("%1 (ошибка zip %2%3)")
                  .arg(what)
                  .arg(code)
                  .arg(device.isEmpty() || device == QCoreApplication::translate("QIODevice", "Unknown error")
                           ? QString()
                           : QStringLiteral(", ") + device);
    return false;
}

bool ZipWriter::open()
{
    zlib_filefunc64_def functions {};
    functions.zopen64_file = openDevice;
    functions.zread_file = readDevice;
    functions.zwrite_file = writeDevice;
    functions.ztell64_file = tellDevice;
    functions.zseek64_file = seekDevice;
    functions.zclose_file = closeDevice;
    functions.zerror_file = deviceError;
    functions.opaque = m_device;
    m_zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!m_zip)
        return fail(QStringLiteral("Не удалось начать архив zip"), 0);
    return true;
}

bool ZipWriter::beginFile(const QString& name)
{
    if (!m_zip || m_failed)
        return false;
    const QDateTime time = m_time.isValid() ? m_time : QDateTime::currentDateTime();
    zip_fileinfo info {};
    info.tmz_date.tm_year = uInt(time.date().year());
    info.tmz_date.tm_mon = uInt(time.date().month() - 1);
    info.tmz_date.tm_mday = uInt(time.date().day());
    info.tmz_date.tm_hour = uInt(time.time().hour());
    info.tmz_date.tm_min = uInt(time.time().minute());
    info.tmz_date.tm_sec = uInt(time.time().second());
    const QByteArray entry = name.toUtf8();
    const int rc = zipOpenNewFileInZip3_64(static_cast<zipFile>(m_zip), entry.constData(), &info, nullptr, 0, nullptr,
                                           0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, 0);
    if (rc != ZIP_OK)
        return fail(QStringLiteral("Не удалось начать запись %1 архива zip").arg(name), rc);
    m_inFile = true;
    return true;
}

bool ZipWriter::write(const QByteArray& data)
{
    if (!m_inFile || m_failed)
        return false;
    if (data.isEmpty())
        return true;
    const int rc = zipWriteInFileInZip(static_cast<zipFile>(m_zip), data.constData(), unsigned(data.size()));
    if (rc != ZIP_OK)
        return fail(QStringLiteral("Не удалось записать в архив zip"), rc);
    return true;
}

bool ZipWriter::endFile()
{
    if (!m_inFile || m_failed)
        return false;
    m_inFile = false;
    const int rc = zipCloseFileInZip(static_cast<zipFile>(m_zip));
    if (rc != ZIP_OK)
        return fail(QStringLiteral("Не удалось завершить запись архива zip"), rc);
    return true;
}

bool ZipWriter::addFile(const QString& name, const QByteArray& data)
{
    return beginFile(name) && write(data) && endFile();
}

bool ZipWriter::close()
{
    if (!m_zip)
        return false;
    const int rc = zipClose(static_cast<zipFile>(m_zip), nullptr);
    m_zip = nullptr;
    if (m_failed)
        return false;
    if (rc != ZIP_OK)
        return fail(QStringLiteral("Не удалось записать оглавление архива zip"), rc);
    return true;
}
