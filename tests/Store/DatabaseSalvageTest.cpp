#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <optional>
#include <vector>

#include "Store/DatabaseSalvage.h"
#include "Support/QtPrinters.h"

namespace {

constexpr int kPageSize = 4096;

// SQLite's variable-length integer: seven bits a byte, or nine bytes for a value of 57 bits or more.
QByteArray varint(std::uint64_t value)
{
    QByteArray bytes;
    if (value >> 56) {
        for (int i = 0; i < 8; ++i)
            bytes += char(0x80 | ((value >> (8 + 7 * (7 - i))) & 0x7f));
        bytes += char(value & 0xff);
        return bytes;
    }
    do {
        bytes.prepend(char((value & 0x7f) | (bytes.isEmpty() ? 0 : 0x80)));
        value >>= 7;
    } while (value);
    return bytes;
}

void putBigEndian(QByteArray& bytes, int at, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char(value >> (8 * (width - 1 - i)));
}

// A record of the given serial types and body, as a table leaf cell holds it (payload size, rowid,
// record), or with another payload size stated.
QByteArray cell(const std::vector<std::uint64_t>& types, const QByteArray& body, std::int64_t rowid,
    std::optional<std::uint64_t> statedSize = std::nullopt)
{
    QByteArray typeBytes;
    for (const std::uint64_t type : types)
        typeBytes += varint(type);
    QByteArray record = varint(std::uint64_t(typeBytes.size() + 1)) + typeBytes + body;
    return varint(statedSize.value_or(std::uint64_t(record.size()))) + varint(std::uint64_t(rowid)) + record;
}

QByteArray cell(const QByteArray& record, std::int64_t rowid)
{
    return varint(std::uint64_t(record.size())) + varint(std::uint64_t(rowid)) + record;
}

// A one-page database file whose page is a table leaf holding `cells`, in order.
QByteArray databaseOf(const std::vector<QByteArray>& cells)
{
    QByteArray file(kPageSize, '\0');
    file.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    putBigEndian(file, 16, kPageSize, 2);
    file[18] = file[19] = 1;
    file[21] = 64;
    file[22] = file[23] = 32;
    putBigEndian(file, 24, 1, 4); // change counter
    putBigEndian(file, 28, 1, 4); // pages
    putBigEndian(file, 92, 1, 4); // the page count is valid for that change
    file[100] = 13;
    putBigEndian(file, 103, std::uint32_t(cells.size()), 2);
    int content = kPageSize;
    for (size_t i = 0; i < cells.size(); ++i) {
        content -= int(cells[i].size());
        file.replace(content, cells[i].size(), cells[i]);
        putBigEndian(file, 108 + 2 * int(i), std::uint32_t(content), 2);
    }
    putBigEndian(file, 105, std::uint32_t(content), 2);
    return file;
}

// A sound record of three columns: a text, an integer and a text.
QByteArray soundCell(std::int64_t rowid, const QByteArray& name)
{
    return cell({std::uint64_t(13 + 2 * name.size()), 1, 13 + 2 * 2}, name + char(7) + "ok", rowid);
}

} // namespace

// A record whose serial type was 2^63 or more gave a negative length: the salvage read the pages
// behind it and moved backwards through memory, and the repair thread crashed at every launch. Every
// length a record or cell states is checked against the bytes it lies in.
TEST(DatabaseSalvageTest, AHostileRecordIsPassedOverAndTheSoundOnesBesideItAreRead)
{
    constexpr std::uint64_t k2to63 = std::uint64_t(1) << 63;
    const struct { const char* name; QByteArray hostile; } cases[] = {
        {"a text whose serial type is 2^63 + 13", cell({k2to63 + 13, 1, 13}, QByteArray(3, 'x'), 2)},
        {"a blob whose serial type is 2^64 - 2", cell({~std::uint64_t(0) - 1, 1, 13}, QByteArray(3, 'x'), 2)},
        {"a text whose serial type is 2^64 - 1", cell({~std::uint64_t(0), 1, 13}, QByteArray(3, 'x'), 2)},
        {"a text longer than its record", cell({13 + 2 * 400, 1, 13}, QByteArray(3, 'x'), 2)},
        {"an integer that runs past its record", cell({13, 1, 6}, QByteArray(3, 'x'), 2)},
        {"a real that runs past its record", cell({13, 1, 7}, QByteArray(4, 'x'), 2)},
        {"a header that states more bytes than the record has", cell(varint(200) + varint(13) + varint(1), 2)},
        {"a header that ends inside a serial type", cell(QByteArray("\x02\x81", 2), 2)},
        {"a payload stated as 2^63 or more", cell({13, 1, 13}, "a" + QByteArray(1, 7) + "b", 2, k2to63 + 5)},
        {"a payload stated larger than the page, with no overflow page", cell({13, 1, 13}, "a" + QByteArray(1, 7) + "b", 2, 5000)},
        {"a payload stated as 2^40", cell({13, 1, 13}, "a" + QByteArray(1, 7) + "b", 2, std::uint64_t(1) << 40)},
        {"a rowid that runs off the page", varint(4) + QByteArray(9, char(0xff))},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.sqlite");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The hostile cell is last on the page, nearest its end, and first in the pointer array.
            file.write(databaseOf({c.hostile, soundCell(1, "first"), soundCell(3, "third")}));
        }
        std::vector<QString> read;
        DatabaseSalvage::records(path, 3, [&](DatabaseSalvage::Record&& record) {
            read.push_back(record[0].textValue().value_or(QStringLiteral("?")));
            EXPECT_EQ(record[1], SQLValue(SQLValue::Int{7}));
            EXPECT_EQ(record[2], SQLValue(QStringLiteral("ok")));
        });
        EXPECT_EQ(read, (std::vector<QString>{"first", "third"}));
    }
}
