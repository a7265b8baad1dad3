// bench_backup [PICTURES]: backs up and restores a generated catalogue of 20 000 disks x 50 items with
// PICTURES JPEG pictures (300 unless given), the way the backup commands do it, and sets the times
// beside what Python's zlib needs at level 9 for the same bytes - the floor of this archive format,
// whose every file is one level-9 zlib stream.

#include "BackupArchive.h"
#include "CatalogueCopy.h"
#include "CatalogueGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

// A photo-like picture: smooth colour fields with grain, so that JPEG gives realistic sizes.
QImage picture(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The seed sets both the grain sequence and the wave frequencies, so picture i comes out the
    // same on every run and differs from its neighbours.
    quint32 x = seed * 2654435761u + 7;
    // seed % 7 and seed % 5 give steps of 0..6 and 0..4, so fx lies in 0.004..0.010 and fy in
    // 0.006..0.010. For seed 10, fx = 0.007 and fy = 0.006.
    const double fx = 0.004 + (seed % 7) * 0.001;
    const double fy = 0.006 + (seed % 5) * 0.001;
    for (int row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < width; ++col) {
            // A 32-bit xorshift step advances the grain generator once per pixel.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // The top four bits give 0..15, so grain runs from -8 to 7 and is added equally to all
            // three channels.
            const int grain = int(x >> 28) - 8;
            // Each channel is a sine wave of amplitude 100 around 128, giving 28..228 before
            // grain. The three waves run along columns, rows and the diagonal, so the colour
            // changes in both directions.
            const int r = int(128 + 100 * std::sin(col * fx + seed)) + grain;
            const int g = int(128 + 100 * std::sin(row * fy + seed * 0.7)) + grain;
            const int b = int(128 + 100 * std::sin((col + row) * 0.003 + seed * 0.3)) + grain;
            line[col] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    return image;
}

// Seconds Python's zlib takes to compress (level 9) the listed files, read before the clock starts, to
// decompress them in memory, and to decompress them into files (no fsync) beside listFile.
bool pythonZlib(const QStringList& files, const QString& listFile, double* compress, double* decompress,
                double* decompressToFiles)
{
    // The paths reach Python through a file, one per line, which the script splits with
    // splitlines.
    QFile list(listFile);
    if (!list.open(QIODevice::WriteOnly))
        return false;
    list.write(files.join(QLatin1Char('\n')).toUtf8());
    list.close();
    // Every file is read before the first clock, keeping disk reads out of the compress time. The
    // script prints compress seconds, in-memory decompress seconds, decompress-to-files seconds
    // and the total packed bytes, separated by spaces.
    const char* code = "import sys, zlib, time\n"
                       "files = open(sys.argv[1], encoding='utf-8').read().splitlines()\n"
                       "data = [open(f, 'rb').read() for f in files]\n"
                       "t = time.perf_counter(); packed = [zlib.compress(d, 9) for d in data]\n"
                       "c = time.perf_counter() - t\n"
                       "t = time.perf_counter(); [zlib.decompress(p) for p in packed]\n"
                       "d = time.perf_counter() - t\n"
                       "out = sys.argv[1] + '.out'\n"
                       "t = time.perf_counter()\n"
                       "for i, p in enumerate(packed):\n"
                       "    with open(out + str(i), 'wb') as f: f.write(zlib.decompress(p))\n"
                       "w = time.perf_counter() - t\n"
                       "print(c, d, w, sum(map(len, packed)))\n";
    QProcess python;
    // The list file becomes sys.argv[1]. The decompressed files are named after it, so they land
    // in the same temporary folder.
    python.start(QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromLatin1(code), listFile });
    // The wait is up to 600 000 ms. A timeout, a failed start or a non-zero exit returns false and
    // leaves the three outputs unwritten.
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return false;
    // Exactly four fields are expected, and any other shape of output fails the run.
    const QList<QByteArray> parts = python.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 4)
        return false;
    *compress = parts[0].toDouble();
    *decompress = parts[1].toDouble();
    *decompressToFiles = parts[2].toDouble();
    // The fourth field is a byte count. Dividing by 1048576 gives MiB, the unit of every size this
    // program prints.
    std::printf("python zlib level 9 stream bytes: %.1f MiB\n", parts[3].toDouble() / 1048576.0);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Without an argument 300 pictures are made. An argument that is not a number gives 0, and so
    // no pictures.
    const int pictures = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 300;
    QTemporaryDir temp;
    // The path ends with a slash because every path below is built by plain concatenation.
    const QString data = temp.path() + QStringLiteral("/data/");
    QDir().mkpath(data);

    QElapsedTimer timer;
    timer.start();
    QString error;
    // 20 000 disks with 50 items each. The first printed time covers this generation together with
    // the pictures written below.
    if (!generateCatalogue(data, GeneratorOptions { 20000, 50 }, &error)) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
        return 1;
    }
    // The picture folders are made first because writing a file fails when its folder does not
    // exist.
    QDir().mkpath(data + QStringLiteral("Images/Content"));
    QDir().mkpath(data + QStringLiteral("Presets"));
    QDir().mkpath(data + QStringLiteral("Templates"));
    for (int i = 1; i <= pictures; ++i) {
        // Every third picture (i = 3, 6, 9…) is a smaller 480x360 content picture in
        // Images/Content, and the rest are 800x600 in Images. So 300 pictures give 100 of one kind
        // and 200 of the other.
        const bool content = i % 3 == 0;
        const QString path = data
            + (content ? QStringLiteral("Images/Content/Image%1.jpg") : QStringLiteral("Images/Image%1.jpg")).arg(i);
        QImageWriter writer(path, "jpg");
        // Quality 85 and the grain from picture() keep the JPEG sizes near those of real
        // photographs.
        writer.setQuality(85);
        if (!writer.write(picture(content ? 480 : 800, content ? 360 : 600, quint32(i)))) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
            return 1;
        }
    }
    // The backup packs exactly the list the backup commands collect, so the sizes printed here are
    // the same ones the archive sees.
    const QStringList files = BackupArchive::collectBackupFiles(data);
    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    std::printf("generated in %.1f s: %lld files, %.1f MiB (catalogue %.1f MiB, %d pictures)\n",
                timer.elapsed() / 1000.0, qint64(files.size()), bytes / 1048576.0,
                QFileInfo(data + QStringLiteral("KVRBase.kvd")).size() / 1048576.0, pictures);

    // The progress callback processes events after every block, as the progress window does.
    const auto progress = [](qint64, qint64) {
        // The callback always returns true, so the time spent handling events after each block is
        // part of the backup and unpack times.
        QCoreApplication::processEvents();
        return true;
    };

    const QString archive = temp.path() + QStringLiteral("/backup.kvb");
    // The clock restarts here so the backup time leaves out generation.
    timer.restart();
    const BackupArchive::Result written = BackupArchive::writeBackupArchive(data, files, archive, progress);
    const double backupSeconds = timer.elapsed() / 1000.0;
    if (!written.ok()) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(written.message));
        return 1;
    }
    std::printf("backup: %.2f s, archive %.1f MiB\n", backupSeconds, QFileInfo(archive).size() / 1048576.0);

    timer.restart();
    // From this restart the restore time covers making the staging folder, the unpack, both checks
    // and the swap. unpackSeconds covers the staging folder and the unpack only.
    const QString staging = CatalogueCopy::createStagingFolder(data, &error);
    const BackupArchive::Result unpacked = BackupArchive::unpackBackupArchive(archive, staging, progress);
    const double unpackSeconds = timer.elapsed() / 1000.0;
    if (!unpacked.ok()) {
        std::fprintf(stderr, "unpack failed: %s\n", qPrintable(unpacked.message));
        return 1;
    }
    // A second timer splits the restore into its steps while timer keeps running across all of
    // them.
    QElapsedTimer step;
    step.start();
    // Both checks write into the same error string. The second check runs only when
    // completeStaging succeeds.
    if (!CatalogueCopy::completeStaging(staging, &error) || !CatalogueCopy::verifyStagedCatalogue(staging, &error)) {
        std::fprintf(stderr, "check failed: %s\n", qPrintable(error));
        return 1;
    }
    const double verifySeconds = step.elapsed() / 1000.0;
    step.restart();
    if (!CatalogueCopy::swapIn(staging, data, &error)) {
        std::fprintf(stderr, "swap failed: %s\n", qPrintable(error));
        return 1;
    }
    const double swapSeconds = step.elapsed() / 1000.0;
    const double restoreSeconds = timer.elapsed() / 1000.0;
    std::printf("restore: %.2f s (unpack and check streams %.2f s, open the staged catalogue %.2f s, "
                "swap and delete the old files %.2f s)\n",
                restoreSeconds, unpackSeconds, verifySeconds, swapSeconds);

    double pyCompress = 0;
    double pyDecompress = 0;
    double pyToFiles = 0;
    // Python compresses the very files the backup packed, so both sides handle the same bytes.
    if (!pythonZlib(files, temp.path() + QStringLiteral("/files.txt"), &pyCompress, &pyDecompress, &pyToFiles)) {
        std::fprintf(stderr, "python3 zlib run failed\n");
        return 1;
    }
    std::printf("python3 zlib level 9: compress %.2f s, decompress %.2f s, decompress into files %.2f s\n", pyCompress,
                pyDecompress, pyToFiles);
    // A ratio above 1 means the backup takes longer than zlib alone. For example, 6.0 s against
    // 4.0 s prints 1.50.
    std::printf("backup / python compress: %.2f\n", backupSeconds / pyCompress);
    std::printf("unpack / python decompress: %.2f (into files: %.2f); whole restore / python decompress into "
                "files: %.2f\n",
                unpackSeconds / pyDecompress, unpackSeconds / pyToFiles, restoreSeconds / pyToFiles);
    std::printf("peak memory: %.0f MiB\n", peakMemoryMiB());
    return 0;
}
