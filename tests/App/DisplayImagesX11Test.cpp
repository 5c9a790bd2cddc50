// The built application's memory while images are copied and the panel stays closed: what it decodes
// for display has to wait until something is drawn with it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <sqlite3.h>

#include "Support/ImageBytes.h"
#include "Support/TavrixAppFixture.h"
#include "Support/Xclip.h"

namespace {

class DisplayImagesX11Test : public TavrixAppFixture {
protected:
    DisplayImagesX11Test() : TavrixAppFixture(TAVRIX_PROGRAM) {}

    // A screenshot-sized picture, different for every `n`, as PNG.
    static QByteArray screenshot(int n)
    {
        QImage image(700, 600, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((n * 37) % 360, 90, 240));
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(40, 80, "Screenshot " + QString::number(n));
        painter.fillRect(40 + n % 300, 200, 200, 120 + n % 200, QColor::fromHsv((n * 71) % 360, 200, 160));
        painter.end();
        return ImageBytes::encode(image, "png");
    }

    // Images stored with their thumbnail made and their text recognised: the enrichment is over.
    int enrichedImages() const
    {
        int count = -1;
        sqlite3* db = nullptr;
        const QByteArray path = QFile::encodeName(library().databaseFile());
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* statement = nullptr;
            const char* sql = "SELECT COUNT(*) FROM items WHERE kind = 'image' AND thumb_path IS NOT NULL"
                              " AND (enrichment & 3) = 3";
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
                count = sqlite3_column_int(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return count;
    }

    // The application's resident memory now, from the kernel's summary of its mappings.
    qint64 residentBytes()
    {
        QFile rollup(QString("/proc/%1/smaps_rollup").arg(app.processId()));
        if (!rollup.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            if (line.startsWith("Rss:"))
                return line.mid(4).simplified().split(' ').value(0).toLongLong() * 1024;
        }
        return -1;
    }

    // Copies images until `total` are stored and enriched, then lets the work they started settle.
    void copyImagesUpTo(int total)
    {
        for (int n = copied_; n < total; ++n) {
            ASSERT_TRUE(Xclip::copy(screenshot(n), "image/png"));
            ASSERT_TRUE(waitUntil([&] { return enrichedImages() == n + 1; }, 30000))
                << "image " << n << " not stored and enriched; enriched: " << enrichedImages();
        }
        copied_ = total;
        QTest::qWait(2000); // the library's change notices and anything they start
    }

    int copied_ = 0;
};

} // namespace

TEST_F(DisplayImagesX11Test, CopiedImagesAreNotHeldInMemoryWhileThePanelIsClosed)
{
    launch();
    copyImagesUpTo(10);
    const qint64 afterTen = residentBytes();
    ASSERT_GT(afterTen, 0);
    copyImagesUpTo(40);
    const qint64 afterForty = residentBytes();
    RecordProperty("residentAfterTenKiB", int(afterTen / 1024));
    RecordProperty("residentAfterFortyKiB", int(afterForty / 1024));
    // Decoded, each of these pictures holds 700 x 600 x 4 bytes: thirty of them are 50 MB.
    EXPECT_LT(afterForty - afterTen, 15 * 1024 * 1024)
        << "resident after 10 images " << afterTen / 1024 << " KiB, after 40 " << afterForty / 1024 << " KiB";
}
