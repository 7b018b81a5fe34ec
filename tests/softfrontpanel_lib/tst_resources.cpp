// The compiled-in resources of the library and of the counter panel: present in every program
// that links them, with the pixel sizes, formats and storage the windows rely on.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QResource>
#include <QTest>

// Loads pictures and a licence text by their resource paths and checks what comes out. The table
// in pictures_data() drives pictures(), which runs once per row: it decodes the picture, then
// looks at the raw stored bytes where the format is BMP. licence() needs no table and compares the
// compiled text with a file on disk.
class tst_resources : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void licence();
};

void tst_resources::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("splash background")
        << ":/fp_splash.png" << QSize(520, 400) << QByteArray("png") << false;
    QTest::newRow("card photograph")
        << ":/qx4716fp_splash.png" << QSize(452, 194) << QByteArray("png") << true;
    QTest::newRow("About banner") << ":/about.png" << QSize(110, 345) << QByteArray("png") << false;
    QTest::newRow("maker's logo") << ":/quarnel-logo.bmp" << QSize(86, 84) << QByteArray("bmp")
                                  << false;
    QTest::newRow("VXI logo") << ":/vxi-logo.bmp" << QSize(146, 84) << QByteArray("bmp") << false;
    QTest::newRow("LXI logo") << ":/lxi-logo.bmp" << QSize(121, 84) << QByteArray("bmp") << false;
}

void tst_resources::pictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    QFETCH(bool, alpha);

    QImageReader reader(path);
    // Asked before read(), because a reader whose image has already been read may report an empty
    // format.
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    // A picture that is absent or fails to decode gives a null image of size 0 x 0, so it fails
    // here.
    QCOMPARE(image.size(), size);
    QCOMPARE(image.hasAlphaChannel(), alpha);
    if (alpha) {
        // A photograph stand-in: transparent around the card, opaque on it.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size.width() / 2, size.height() / 2)), 255);
    }

    if (format == "bmp") {
        // The resource must be stored compressed. QFile unpacks it while reading, so the header
        // below holds the plain BMP bytes.
        QVERIFY(QResource(path).compressionAlgorithm() != QResource::NoCompression);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(30);
        QCOMPARE(header.size(), 30);
        // The count is little-endian: bytes 0x18 and 0x00 give 24 | 0 << 8 = 24. The uchar casts
        // keep bytes above 127 from turning negative.
        QCOMPARE(int(uchar(header[28])) | int(uchar(header[29])) << 8, 24); // bits per pixel
    }
}

void tst_resources::licence()
{
    QFile compiled(QStringLiteral(":/qt-lgpl-license.txt"));
    QVERIFY(compiled.open(QIODevice::ReadOnly | QIODevice::Text));
    QFile system(QStringLiteral(SFP_QT_LICENSE_FILE));
    QVERIFY(system.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(compiled.readAll());
    // Without this, two empty files would compare equal and pass.
    QVERIFY(!text.isEmpty());
    QCOMPARE(text, QString::fromUtf8(system.readAll()));
}

QTEST_MAIN(tst_resources)
#include "tst_resources.moc"
