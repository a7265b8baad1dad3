// LIKE as the catalogue's statements use it, checked through real SQL on a real catalogue file.

#include "Database.h"
#include "LikeMatcher.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

class TestLike : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textPatterns_data();
    void textPatterns();
    void columnsThroughSql_data();
    void columnsThroughSql();
    void nullNeverMatches();
    void escapeClauseIsRefused();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestLike::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_file = TestSupport::createCatalogue(m_dir.path());
    using TestSupport::addDisk;
    addDisk(m_file, 1, QStringLiteral("Ёжик в тумане"), { { "Home", 1 }, { "Cat3", 1 } });
    addDisk(m_file, 12, QStringLiteral("Скидка 50% на всё"), { { "Home", 0 } });
    addDisk(m_file, 120, QStringLiteral("a_b [draft] ^up"), { { "Home", -1 }, { "Cat3", -1 } });
    addDisk(m_file, 7, QStringLiteral("STAR WARS"), { { "Home", 1 } });
    TestSupport::execSql(m_file, QStringLiteral("INSERT INTO Диски (Number, Title, Home) VALUES (8, NULL, 1)"));
}

void TestLike::textPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");

    QTest::newRow("percent matches any run") << "%"
                                             << "" << true;
    QTest::newRow("prefix") << "abc%"
                            << "abcdef" << true;
    QTest::newRow("prefix miss") << "abc%"
                                 << "xabc" << false;
    QTest::newRow("underscore is one char") << "a_c"
                                            << "abc" << true;
    QTest::newRow("underscore needs a char") << "a_c"
                                             << "ac" << false;
    QTest::newRow("latin case") << "%star wars%"
                                << "STAR WARS" << true;
    QTest::newRow("cyrillic case") << "%ТУМАН%"
                                   << "Ёжик в тумане" << true;
    QTest::newRow("yo folds") << "ёжик%"
                              << "ЁЖИК" << true;
    QTest::newRow("yo is not ye") << "ежик"
                                  << "ёжик" << false;
    QTest::newRow("greek case") << "αβγ"
                                << "ΑΒΓ" << true;
    // The first and last letters of both alphabets, where an inline fold's range ends.
    QTest::newRow("latin a") << "a"
                             << "A" << true;
    QTest::newRow("latin A") << "A"
                             << "a" << true;
    QTest::newRow("latin z") << "zip"
                             << "ZIP" << true;
    QTest::newRow("latin Z") << "ZIP"
                             << "zip" << true;
    QTest::newRow("before a and after z stay") << "`{"
                                               << "@[" << false;
    QTest::newRow("cyrillic а") << "а"
                                << "А" << true;
    QTest::newRow("cyrillic А") << "А"
                                << "а" << true;
    QTest::newRow("cyrillic я") << "я"
                                << "Я" << true;
    QTest::newRow("cyrillic Я") << "Я"
                                << "я" << true;
    QTest::newRow("yo lower to upper") << "ё"
                                       << "Ё" << true;
    QTest::newRow("yo upper to lower") << "Ё"
                                       << "ё" << true;
    QTest::newRow("bracketed percent") << "%50[%]%"
                                       << "Скидка 50% на всё" << true;
    QTest::newRow("bracketed percent is literal") << "%50[%]%"
                                                  << "Скидка 500 на всё" << false;
    QTest::newRow("bracketed underscore") << "a[_]b"
                                          << "a_b" << true;
    QTest::newRow("bracketed underscore literal") << "a[_]b"
                                                  << "axb" << false;
    QTest::newRow("bracketed bracket") << "[[]draft]"
                                       << "[draft]" << true;
    QTest::newRow("bracketed caret") << "[^]up"
                                     << "^up" << true;
    QTest::newRow("range") << "[a-c]x"
                           << "Bx" << true;
    QTest::newRow("range miss") << "[a-c]x"
                                << "dx" << false;
    QTest::newRow("negated list") << "[!0-9]z"
                                  << "az" << true;
    QTest::newRow("negated list miss") << "[!0-9]z"
                                       << "5z" << false;
    QTest::newRow("cyrillic range") << "[а-я]%"
                                    << "Жук" << true;
    QTest::newRow("unclosed bracket is literal") << "a[b"
                                                 << "a[b" << true;
    QTest::newRow("backtracking") << "%a%b%c"
                                  << "xxaxxbxxbxxc" << true;
    QTest::newRow("backtracking miss") << "%a%b%c"
                                       << "xxaxxcxxb" << false;
    QTest::newRow("astral letters fold") << "𐐨"
                                         << "𐐀" << true;
    QTest::newRow("many stars stay linear") << "%%%%%%%%%%%%%%%%%%%%%%%%b" << QString(5000, QLatin1Char('a')) << false;
}

void TestLike::textPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QCOMPARE(likeMatches(pattern, text), matches);
}

void TestLike::columnsThroughSql_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("numbers");

    QTest::newRow("title percent skips null title") << "Title LIKE ?" << QVariantList { "%" } << "1,7,12,120";
    QTest::newRow("title cyrillic any case") << "Title LIKE ?" << QVariantList { "%ЁЖИК%" } << "1";
    QTest::newRow("escaped user percent") << "Title LIKE ?" << QVariantList { "%50[%]%" } << "12";
    QTest::newRow("number as text prefix") << "Number LIKE ?" << QVariantList { "12%" } << "12,120";
    QTest::newRow("number percent is every number") << "Number LIKE ?" << QVariantList { "%" } << "1,7,8,12,120";
    QTest::newRow("number exact") << "Number LIKE ?" << QVariantList { "7" } << "7";
    QTest::newRow("yes/no LIKE True counts -1") << "Home LIKE True" << QVariantList {} << "1,7,8,120";
    QTest::newRow("yes/no LIKE False") << "Home LIKE False" << QVariantList {} << "12";
    QTest::newRow("category LIKE True") << "Cat3 LIKE True" << QVariantList {} << "1,120";
    QTest::newRow("qualified column") << "Диски.Home LIKE False" << QVariantList {} << "12";
    QTest::newRow("in subquery with like")
        << "Key IN (SELECT Key FROM Диски WHERE Title LIKE ?)" << QVariantList { "%wars" } << "7";
}

void TestLike::columnsThroughSql()
{
    QFETCH(QString, where);
    QFETCH(QVariantList, values);
    QFETCH(QString, numbers);
    Database db;
    QString error;
    QVERIFY2(db.open(m_file, Database::OpenMode::ExistingOnly, &error), qPrintable(error));
    Statement st(db, QStringLiteral("SELECT Number FROM Диски WHERE ") + where + QStringLiteral(" ORDER BY Number"));
    QVERIFY2(st.isValid(), qPrintable(st.error()));
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    QStringList found;
    while (st.step())
        found << QString::number(st.int64(0));
    QVERIFY2(st.error().isEmpty(), qPrintable(st.error()));
    QCOMPARE(found.join(QLatin1Char(',')), numbers);
}

void TestLike::nullNeverMatches()
{
    Database db;
    QVERIFY(db.open(m_file, Database::OpenMode::ExistingOnly));
    Statement a(db, QStringLiteral("SELECT COUNT(*) FROM Диски WHERE Title LIKE NULL"));
    QVERIFY(a.step());
    QCOMPARE(a.int64(0), 0);
    Statement b(db, QStringLiteral("SELECT COUNT(*) FROM Диски WHERE DateOut LIKE '%'"));
    QVERIFY(b.step());
    QCOMPARE(b.int64(0), 0);
}

void TestLike::escapeClauseIsRefused()
{
    Database db;
    QVERIFY(db.open(m_file, Database::OpenMode::ExistingOnly));
    Statement st(db, QStringLiteral("SELECT COUNT(*) FROM Диски WHERE Title LIKE 'a!%' ESCAPE '!'"));
    QVERIFY(!st.step());
    QVERIFY(!st.error().isEmpty());
}

QTEST_GUILESS_MAIN(TestLike)
#include "TestLike.moc"
