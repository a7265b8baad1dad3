// Reading picture files for showing them, scaled to a box, and writing one out as a JPEG file.

#include "PictureFiles.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestPictureFiles : public QObject
{
    Q_OBJECT
private slots:
    void readPictureFitsTheBox_data();
    void readPictureFitsTheBox();
    void readPictureSaysWhy_data();
    void readPictureSaysWhy();
    void exportPicture_data();
    void exportPicture();

private:
    QString file(const QString& name, const QByteArray& bytes);
    // One temporary folder serves every row of every test in this object, so files written by
    // earlier rows stay there until a later row overwrites or removes them.
    QTemporaryDir m_dir;
};

// Encodes a picture filled with one colour as PNG bytes in memory, through a QBuffer over the
// returned array; with Qt::transparent every pixel has zero alpha, which the export test relies
// on.
static QByteArray pngPicture(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes bytes under name in the shared temporary folder, replacing whatever an earlier row left
// there, and returns the full path.
QString TestPictureFiles::file(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.path() + "/" + name;
    TestSupport::writeFile(path, bytes);
    return path;
}

void TestPictureFiles::readPictureFitsTheBox_data()
{
    // Expected sizes keep the picture's proportions inside the box. For example, 9000×6500 into
    // 200×200 scales by 200/9000, so the height 6500×200/9000 ≈ 144.4 becomes 144. The full
    // picture needs 9000×6500×4 ≈ 234 million bytes.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    // Beyond Qt's default decoding limit of 128 MB at 32 bits a pixel.
    QTest::newRow("large JPEG scan") << TestSupport::jpegPicture(QSize(9000, 6500), Qt::red) << QSize(200, 200)
                                     << QSize(200, 144);
    // Here the width is the limit: 90/9000 is 0.01, so 6500 becomes 65, although the box would
    // allow 200 in height.
    QTest::newRow("large PNG scan, read whole first")
        << pngPicture(QSize(9000, 6500), Qt::green) << QSize(90, 200) << QSize(90, 65);
    // Scaling also enlarges: 40×30 into 120×120 multiplies by 3, giving 120×90.
    QTest::newRow("small picture grows to the box")
        << TestSupport::jpegPicture(QSize(40, 30), Qt::blue) << QSize(120, 120) << QSize(120, 90);
    // An invalid, empty QSize as the box means no scaling, so the picture comes back at its own
    // size.
    QTest::newRow("no box: whole") << TestSupport::jpegPicture(QSize(40, 30), Qt::blue) << QSize() << QSize(40, 30);
}

void TestPictureFiles::readPictureFitsTheBox()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    // Every row is saved as picture.jpg, including the PNG one, so the reader can only pass by
    // going by the bytes rather than by the file's suffix.
    const QString path = file(QStringLiteral("picture.jpg"), bytes);
    QString error;
    const QImage image = PictureFiles::readPicture(path, box, &error);
    // A null image fails the test and shows the error text that the reader filled in.
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), expected);
}

void TestPictureFiles::readPictureSaysWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("text named .jpg") << QByteArray("not a picture\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

void TestPictureFiles::readPictureSaysWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    // gone.jpg is never written, so the missing-file row reads a path that does not exist; the
    // other rows replace this path with bad.jpg holding their bytes.
    QString path = m_dir.path() + "/gone.jpg";
    if (exists)
        path = file(QStringLiteral("bad.jpg"), bytes);
    QString error;
    QVERIFY(PictureFiles::readPicture(path, QSize(100, 100), &error).isNull());
    // Each failure must come with a non-empty reason, not just a null image.
    QVERIFY(!error.isEmpty());
}

void TestPictureFiles::exportPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("targetFolder");
    QTest::addColumn<bool>("written");
    const QByteArray jpeg = TestSupport::jpegPicture(QSize(64, 48), Qt::red);
    QTest::newRow("JPEG: its bytes") << jpeg << "out" << true;
    QTest::newRow("PNG: made a JPEG") << pngPicture(QSize(64, 48), Qt::transparent) << "out" << true;
    QTest::newRow("not a picture") << QByteArray("text") << "out" << false;
    QTest::newRow("no such folder") << jpeg << "out/missing" << false;
}

void TestPictureFiles::exportPicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, targetFolder);
    QFETCH(bool, written);
    const QString source = file(QStringLiteral("Image7.jpg"), bytes);
    // mkpath succeeds when out already exists from an earlier row; out/missing is never created,
    // so that row's target folder does not exist.
    QVERIFY(QDir().mkpath(m_dir.path() + "/out"));
    const QString target = m_dir.path() + "/" + targetFolder + "/saved.jpg";
    // Removes a saved.jpg left by an earlier row, so the existence check below reflects only this
    // row's call.
    QFile::remove(target);
    QString error;
    QCOMPARE(PictureFiles::exportPicture(source, target, &error), written);
    QCOMPARE(QFileInfo::exists(target), written);
    if (!written) {
        QVERIFY(!error.isEmpty());
        return;
    }
    const QByteArray out = TestSupport::readFile(target);
    // Bytes that already begin with this prefix must be copied unchanged; any other input must
    // come out re-encoded with the prefix at its front.
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        QCOMPARE(out, bytes);
    } else {
        QVERIFY(out.startsWith("\xFF\xD8\xFF"));
        const QImage image = QImage::fromData(out);
        // Both source pictures are 64×48, so re-encoding keeps that size; the pixel checked below,
        // (32, 24), is the centre, and lightness above 240 on the 0 to 255 scale is near white.
        QCOMPARE(image.size(), QSize(64, 48));
        // Transparent parts come out white, not black.
        QVERIFY(image.pixelColor(32, 24).lightness() > 240);
    }
}

QTEST_MAIN(TestPictureFiles)
#include "TestPictureFiles.moc"
