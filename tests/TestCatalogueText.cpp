// Escaping of user text, the film-category condition and the age-rating hints.

#include "CatalogueText.h"
#include "Database.h"
#include "Dataset.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace CatalogueText;

class TestCatalogueText : public QObject
{
    Q_OBJECT
private slots:
    void escape_data();
    void escape();
    void escapedTextMatchesItself();
    void movieCondition_data();
    void movieCondition();
    void mpaa_data();
    void mpaa();
};

void TestCatalogueText::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("escaped");
    const int like = int(EscapeMode::Like);
    const int quote = int(EscapeMode::Quote);
    QTest::newRow("percent") << "50%" << like << "50[%]";
    QTest::newRow("all four") << "a%b[c^d_e" << like << "a[%]b[[]c[^]d[_]e";
    QTest::newRow("closing bracket untouched") << "x]" << like << "x]";
    QTest::newRow("quotes untouched in like mode") << "\"q\"\\" << like << "\"q\"\\";
    QTest::newRow("quote mode") << "say \"hi\" C:\\x" << quote << "say \\\"hi\\\" C:\\\\x";
    QTest::newRow("quote mode leaves percent") << "50%_" << quote << "50%_";
    QTest::newRow("cyrillic") << "Ёжик_1" << like << "Ёжик[_]1";
}

void TestCatalogueText::escape()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QString, escaped);
    QCOMPARE(escapeLikePattern(text, EscapeMode(mode)), escaped);
}

void TestCatalogueText::escapedTextMatchesItself()
{
    // The quick search wraps the escaped text in "%"; only titles holding it literally match.
    QTemporaryDir dir;
    const QString file = TestSupport::createCatalogue(dir.path());
    int number = 0;
    for (const char* title : { "Скидка 50% всем", "Скидка 500 всем", "file_name [draft]", "fileXname [draft]", "a^b" })
        TestSupport::addDisk(file, ++number, QString::fromUtf8(title));
    const struct
    {
        const char* typed;
        int count;
    } cases[] = { { "50%", 1 }, { "_name", 1 }, { "[draft]", 2 }, { "e_n", 1 }, { "^", 1 }, { "СКИДКА", 2 } };
    for (const auto& c : cases) {
        const QString pattern = QStringLiteral("%") + escapeLikePattern(QString::fromUtf8(c.typed), EscapeMode::Like)
            + QStringLiteral("%");
        QCOMPARE(TestSupport::querySql(file, "SELECT COUNT(*) FROM Диски WHERE Title LIKE ?", { pattern }).toInt(),
                 c.count);
    }
}

void TestCatalogueText::movieCondition_data()
{
    QTest::addColumn<QList<bool>>("movieFlags");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("filter");
    QTest::newRow("none defined") << QList<bool> {} << "Key=100000"
                                  << "Key=100000";
    QTest::newRow("no film category") << QList<bool> { false, false } << "Key=100000"
                                      << "Key=100000";
    QTest::newRow("positions 1 and 4") << QList<bool> { false, true, false, false, true }
                                       << "Cat1 LIKE True OR Cat4 LIKE True"
                                       << "Cat1='true' OR Cat4='true'";
    QTest::newRow("first only") << QList<bool> { true } << "Cat0 LIKE True"
                                << "Cat0='true'";
}

void TestCatalogueText::movieCondition()
{
    QFETCH(QList<bool>, movieFlags);
    QFETCH(QString, sql);
    QFETCH(QString, filter);
    QTemporaryDir dir;
    const QString file = TestSupport::createCatalogue(dir.path());
    for (int i = 0; i < movieFlags.size(); ++i)
        TestSupport::addRow(file, "Категории",
                            { { "Category", QStringLiteral("C%1").arg(i) }, { "Movie", movieFlags[i] } });
    Database db;
    QVERIFY(db.open(file, Database::OpenMode::ExistingOnly));
    Dataset categories(&db, "CatTable");
    categories.setTable("Категории");
    QVERIFY(categories.open());
    QCOMPARE(movieCategoryCondition(&categories, ConditionForm::Sql), sql);
    QCOMPARE(movieCategoryCondition(&categories, ConditionForm::Filter), filter);
}

void TestCatalogueText::mpaa_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("hint");
    QTest::newRow("G") << "G"
                       << "Нет возрастных ограничений";
    QTest::newRow("PG") << "PG"
                        << "Рекомендуется присутствие родителей";
    QTest::newRow("PG-13") << "PG-13"
                           << "Детям до 13 лет просмотр не желателен";
    QTest::newRow("R") << "R"
                       << "Лицам до 17 лет обязательно присутствие взрослого";
    QTest::newRow("NC-17") << "NC-17"
                           << "Лицам до 17 лет просмотр запрещён";
    const QString legend = mpaaHint(QString());
    QTest::newRow("lower case gets the legend") << "pg" << legend;
    QTest::newRow("unknown gets the legend") << "TV-MA" << legend;
}

void TestCatalogueText::mpaa()
{
    QFETCH(QString, code);
    QFETCH(QString, hint);
    QCOMPARE(mpaaHint(code), hint);
    const QString legend = mpaaHint(QString());
    QVERIFY(legend.startsWith(QStringLiteral("G — Нет возрастных ограничений. ")));
    QVERIFY(legend.contains(QStringLiteral("NC-17 — Лицам до 17 лет просмотр запрещён.")));
    QCOMPARE(legend.count(QLatin1Char('\n')), 4);
}

QTEST_GUILESS_MAIN(TestCatalogueText)
#include "TestCatalogueText.moc"
