// Search preset files: the INI layout of the Windows version byte for byte in Windows-1251 with CR LF,
// keys of an existing file kept, defaults for what is missing, what a broken file loses, the listing of
// the folder and the names a preset may have.

#include "Cp1251.h"
#include "IniFile.h"
#include "SearchPresets.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(SearchPreset)

namespace {

/// Windows-1251 bytes of a text written here in UTF-8, lines joined with CR LF.
QByteArray windowsFile(const QStringList& lines)
{
    return Cp1251::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

SearchPreset preset(int where, int match, const QString& caption, int stock, int borrower, QVector<bool> categories)
{
    SearchPreset p;
    p.where = where;
    p.match = match;
    p.moreCaption = caption;
    p.stock = stock;
    p.borrower = borrower;
    p.categories = categories;
    return p;
}

} // namespace

class TestSearchPresets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exampleFileByteForByte();
    void collapsedPresetHeights();
    void windowsFileLoadsUnchanged();
    void roundTrip_data();
    void roundTrip();
    void missingValuesTakeDefaults_data();
    void missingValuesTakeDefaults();
    void moreCategoriesThanStored();
    void overwriteKeepsOtherKeys();
    void brokenFileLoadsWhatItCan();
    void unreadableFileFails();
    void listing();
    void names_data();
    void names();
    void iniEdits_data();
    void iniEdits();

private:
    QString path(const QString& name) const { return SearchPresets::path(m_dir->path(), name); }

    QTemporaryDir* m_dir = nullptr;
};

void TestSearchPresets::init()
{
    m_dir = new QTemporaryDir;
}

void TestSearchPresets::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestSearchPresets::exampleFileByteForByte()
{
    // Panel open, content search, mode 0, "Нет" with the third borrower, three categories of which the
    // second is checked.
    const SearchPreset p = preset(0, 0, QStringLiteral("Скрыть <<"), 2, 3, { false, true, false });
    QString error;
    QVERIFY2(SearchPresets::save(path("Пример"), p, &error), qPrintable(error));
    QVERIFY(QFile::exists(m_dir->path() + "/Presets/Пример.ini"));
    const QByteArray expected("[Form]\r\nHeight=350\r\n\r\n"
                              "[Where]\r\nItemIndex=0\r\n\r\n"
                              "[Opt]\r\nItemIndex=0\r\n\r\n"
                              "[Button]\r\nCaption=\xd1\xea\xf0\xfb\xf2\xfc <<\r\n\r\n"
                              "[Home]\r\nHeight=85\r\nItemIndex=2\r\n\r\n"
                              "[Who]\r\nItemIndex=3\r\n\r\n"
                              "[Categories]\r\nCat0=0\r\nCat1=1\r\nCat2=0\r\n\r\n");
    QCOMPARE(TestSupport::readFile(path("Пример")), expected);
    // The file reads back as it was saved, and saving it again changes no byte.
    SearchPresets::Loaded loaded;
    QVERIFY(SearchPresets::load(path("Пример"), { 4, 3 }, &loaded, &error));
    QCOMPARE(loaded.preset, p);
    QVERIFY2(loaded.skipped.isEmpty(), qPrintable(loaded.skipped.join('\n')));
    QVERIFY(SearchPresets::save(path("Пример"), loaded.preset, &error));
    QCOMPARE(TestSupport::readFile(path("Пример")), expected);
}

void TestSearchPresets::collapsedPresetHeights()
{
    QVERIFY(SearchPresets::save(path("a"), preset(2, 1, QStringLiteral("Дополнительно >>"), 1, 0, {})));
    const QByteArray bytes = TestSupport::readFile(path("a"));
    QVERIFY(bytes.startsWith("[Form]\r\nHeight=200\r\n\r\n[Where]\r\nItemIndex=2\r\n\r\n[Opt]\r\nItemIndex=1\r\n"));
    QVERIFY(bytes.contains("[Home]\r\nHeight=40\r\nItemIndex=1\r\n\r\n"));
    // No categories, no section for them.
    QVERIFY(bytes.endsWith("[Who]\r\nItemIndex=0\r\n\r\n"));
}

void TestSearchPresets::windowsFileLoadsUnchanged()
{
    // As a Windows installation writes and edits them: names in other letter case, blanks around the
    // sign, a value in quotes, a comment, keys in another order, a key of a later version.
    TestSupport::writeFile(path("Фильмы у Анны"),
                           windowsFile({ "; Diskarium",
                                         "[FORM]",
                                         "height = 350",
                                         "",
                                         "[where]",
                                         "itemindex=1",
                                         "",
                                         "[Opt]",
                                         "ItemIndex=2",
                                         "",
                                         "[Button]",
                                         "Caption=\"Скрыть <<\"",
                                         "",
                                         "[Home]",
                                         "ItemIndex=2",
                                         "Height=85",
                                         "",
                                         "[Who]",
                                         "ItemIndex=2",
                                         "",
                                         "[Categories]",
                                         "Cat1=1",
                                         "Cat0=0",
                                         "Cat2=-1",
                                         "Cat3=0",
                                         "Later=1",
                                         "" }));
    SearchPresets::Loaded loaded;
    QString error;
    QVERIFY2(SearchPresets::load(path("Фильмы у Анны"), { 3, 4 }, &loaded, &error), qPrintable(error));
    QCOMPARE(loaded.preset, preset(1, 2, QStringLiteral("Скрыть <<"), 2, 2, { false, true, true, false }));
    QVERIFY2(loaded.skipped.isEmpty(), qPrintable(loaded.skipped.join('\n')));
}

void TestSearchPresets::roundTrip_data()
{
    QTest::addColumn<SearchPreset>("saved");
    QTest::newRow("collapsed, title, start") << preset(1, 1, QStringLiteral("Дополнительно >>"), 0, 0, { true });
    QTest::newRow("shown, number, whole, in stock")
        << preset(2, 2, QStringLiteral("Скрыть <<"), 1, 0, { true, true, false, false, true });
    QTest::newRow("default caption kept as it is")
        << preset(0, 0, QStringLiteral("Дополнительо >>"), 2, 1, { false, false });
}

void TestSearchPresets::roundTrip()
{
    QFETCH(SearchPreset, saved);
    QVERIFY(SearchPresets::save(path("p"), saved));
    SearchPresets::Loaded loaded;
    QVERIFY(SearchPresets::load(path("p"), { 2, int(saved.categories.size()) }, &loaded));
    QCOMPARE(loaded.preset, saved);
    QVERIFY(loaded.skipped.isEmpty());
}

void TestSearchPresets::missingValuesTakeDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<SearchPreset>("expected");
    const QString defaultCaption = QStringLiteral("Дополнительо >>");
    QTest::newRow("no file") << QByteArray() << preset(0, 0, defaultCaption, 0, 0, { false, false });
    QTest::newRow("empty file") << QByteArray("") << preset(0, 0, defaultCaption, 0, 0, { false, false });
    QTest::newRow("no Button section: the criteria stay out")
        << windowsFile({ "[Form]", "Height=350", "[Where]", "ItemIndex=2", "[Home]", "Height=85", "ItemIndex=2",
                         "[Categories]", "Cat1=1" })
        << preset(2, 0, defaultCaption, 2, 0, { false, true });
    QTest::newRow("an empty value is a missing number")
        << windowsFile({ "[Where]", "ItemIndex=", "[Who]", "ItemIndex=1" })
        << preset(0, 0, defaultCaption, 0, 1, { false, false });
}

void TestSearchPresets::missingValuesTakeDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(SearchPreset, expected);
    if (!file.isNull())
        TestSupport::writeFile(path("p"), file);
    SearchPresets::Loaded loaded;
    QString error;
    QVERIFY2(SearchPresets::load(path("p"), { 2, 2 }, &loaded, &error), qPrintable(error));
    QCOMPARE(loaded.preset, expected);
    QVERIFY2(loaded.skipped.isEmpty(), qPrintable(loaded.skipped.join('\n')));
}

void TestSearchPresets::moreCategoriesThanStored()
{
    // Saved with five categories, applied after a sixth was added: the sixth stays unchecked.
    QVERIFY(SearchPresets::save(path("p"),
                                preset(0, 0, QStringLiteral("Скрыть <<"), 0, 0, { true, false, true, false, true })));
    SearchPresets::Loaded loaded;
    QVERIFY(SearchPresets::load(path("p"), { 1, 6 }, &loaded));
    QCOMPARE(loaded.preset.categories, QVector<bool>({ true, false, true, false, true, false }));
    // With fewer categories than stored, the marks apply by position.
    QVERIFY(SearchPresets::load(path("p"), { 1, 3 }, &loaded));
    QCOMPARE(loaded.preset.categories, QVector<bool>({ true, false, true }));
}

void TestSearchPresets::overwriteKeepsOtherKeys()
{
    // From a time with ten categories and a later version's key.
    TestSupport::writeFile(path("p"),
                           windowsFile({ "[Form]", "Height=200", "Extra=x", "", "[Categories]", "Cat0=1", "Cat1=1",
                                         "Cat2=1", "Cat9=1", "", "[Заметки]", "Текст=Ёлка", "" }));
    QString error;
    QVERIFY2(SearchPresets::save(path("p"), preset(1, 0, QStringLiteral("Скрыть <<"), 0, 0, { false, true }), &error),
             qPrintable(error));
    const QByteArray expected = windowsFile({ "[Form]",
                                              "Height=350",
                                              "Extra=x",
                                              "",
                                              "[Categories]",
                                              "Cat0=0",
                                              "Cat1=1",
                                              "Cat2=1",
                                              "Cat9=1",
                                              "",
                                              "[Заметки]",
                                              "Текст=Ёлка",
                                              "",
                                              "[Where]",
                                              "ItemIndex=1",
                                              "",
                                              "[Opt]",
                                              "ItemIndex=0",
                                              "",
                                              "[Button]",
                                              "Caption=Скрыть <<",
                                              "",
                                              "[Home]",
                                              "Height=40",
                                              "ItemIndex=0",
                                              "",
                                              "[Who]",
                                              "ItemIndex=0",
                                              "" });
    QCOMPARE(TestSupport::readFile(path("p")), expected);
    SearchPresets::Loaded loaded;
    QVERIFY(SearchPresets::load(path("p"), { 1, 10 }, &loaded));
    QCOMPARE(loaded.preset.categories,
             QVector<bool>({ false, true, true, false, false, false, false, false, false, true }));
}

void TestSearchPresets::brokenFileLoadsWhatItCan()
{
    QByteArray bytes = windowsFile({ "[Where]", "ItemIndex=2", "это не INI", "[Opt]", "ItemIndex=пять", "[Button]",
                                     "Caption=Нажми меня", "[Home]", "ItemIndex=7", "[Who]", "ItemIndex=4",
                                     "[Categories]", "Cat0=1", "Cat1=да" });
    bytes.prepend(QByteArray("Stray=1\r\n\x01\x02\xff\r\n", 14));
    TestSupport::writeFile(path("p"), bytes);
    SearchPresets::Loaded loaded;
    QString error;
    QVERIFY2(SearchPresets::load(path("p"), { 3, 2 }, &loaded, &error), qPrintable(error));
    QCOMPARE(loaded.preset, preset(2, 0, QStringLiteral("Дополнительо >>"), 0, 0, { true, false }));
    QCOMPARE(loaded.skipped,
             QStringList({ "строка 1: «Stray=1»", "строка 2: «\uFFFD\uFFFDя»", "строка 5: «это не INI»",
                           "[Opt] ItemIndex=пять: не число", "[Button] Caption=Нажми меня: неизвестная надпись",
                           "[Home] ItemIndex=7: такой позиции в списке нет",
                           "[Who] ItemIndex=4: такой позиции в списке нет", "[Categories] Cat1=да: не число" }));
}

void TestSearchPresets::unreadableFileFails()
{
    QString error;
    SearchPresets::Loaded loaded;
    QVERIFY(QDir().mkpath(path("folder")));
    QVERIFY(!SearchPresets::load(path("folder"), {}, &loaded, &error));
    QVERIFY(!error.isEmpty());
    TestSupport::writeFile(path("big"), QByteArray(SearchPresets::MaxFileBytes + 1, 'x'));
    QVERIFY(!SearchPresets::load(path("big"), {}, &loaded, &error));
    QVERIFY(error.contains("слишком"));
    // Saving over a file that cannot be read leaves it alone.
    QVERIFY(!SearchPresets::save(path("big"), SearchPreset(), &error));
    QCOMPARE(QFileInfo(path("big")).size(), SearchPresets::MaxFileBytes + 1);
}

void TestSearchPresets::listing()
{
    QCOMPARE(SearchPresets::names(m_dir->path()), QStringList());
    const QString folder = SearchPresets::folder(m_dir->path());
    QCOMPARE(folder, m_dir->path() + "/Presets/");
    for (const char* name : { "x.ini", "Old.INI", "b.ini.bak", "Ёлка.ini", "a.ini", ".ini", ".скрытый.ini", "A&B.ini" })
        TestSupport::writeFile(folder + QString::fromUtf8(name), "[Form]\r\n");
    QVERIFY(QDir().mkpath(folder + "Папка.ini"));
    QCOMPARE(SearchPresets::names(m_dir->path()), QStringList({ ".скрытый", "a", "A&B", "x", "Ёлка" }));
}

void TestSearchPresets::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // "" for a name that may be saved
    QTest::newRow("plain") << "Фильмы у Анны"
                           << "";
    QTest::newRow("dots inside") << "v1.2"
                                 << "";
    QTest::newRow("empty") << ""
                           << "Введите имя для предустановки!";
    QTest::newRow("blank") << "   "
                           << "Введите имя для предустановки!";
    QTest::newRow("slash") << "../x"
                           << "Имя предустановки не может содержать символы \"/\" и \"\\\".";
    QTest::newRow("backslash") << "a\\b"
                               << "Имя предустановки не может содержать символы \"/\" и \"\\\".";
    QTest::newRow("dot dot") << ".."
                             << "Имя предустановки не может быть \".\" или \"..\".";
    QTest::newRow("dot") << "."
                         << "Имя предустановки не может быть \".\" или \"..\".";
    QTest::newRow("line feed") << "a\nb"
                               << "Имя предустановки не может содержать управляющие символы.";
    QTest::newRow("not in Windows-1251")
        << "Кино ♫"
        << "Имя предустановки не может содержать символ «♫»: такое имя нельзя сохранить в резервной копии базы.";
    QTest::newRow("ampersand")
        << "Том & Джерри"
        << "Имя предустановки не может содержать символ «&»: такую предустановку нельзя будет выбрать в меню.";
    QTest::newRow("longest") << QString(SearchPresets::MaxNewNameLength, QLatin1Char('a')) << "";
    QTest::newRow("too long") << QString(SearchPresets::MaxNewNameLength + 1, QLatin1Char('a'))
                              << "Имя предустановки слишком длинное.";
    QTest::newRow("too many bytes for a file name")
        << QString(126, QChar(0x0416)) << "Имя предустановки слишком длинное.";
}

void TestSearchPresets::names()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QString error;
    QCOMPARE(SearchPresets::isValidNewName(name, &error), message.isEmpty());
    QCOMPARE(error, message);
    // The archive entry "Presets\" + name + ".ini" of the longest name fills the archive's name field.
    QCOMPARE(SearchPresets::MaxNewNameLength + int(sizeof("Presets\\.ini")) - 1, 255);
    const QString file = SearchPresets::path(m_dir->path(), name);
    if (!SearchPresets::isValidName(name)) {
        QVERIFY(file.isEmpty());
    } else {
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(m_dir->path() + "/Presets").absolutePath());
    }
}

void TestSearchPresets::iniEdits_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new section after a file without a final empty line")
        << QByteArray("[A]\r\nk=1") << QByteArray("[A]\r\nk=1\r\n\r\n[S]\r\nKey=v\r\n\r\n");
    QTest::newRow("key replaced in place, letter case of the file kept")
        << QByteArray("[s]\r\nKEY=old\r\nother=1\r\n") << QByteArray("[s]\r\nKEY=v\r\nother=1\r\n");
    QTest::newRow("new key after the section's last key, before its empty lines")
        << QByteArray("[S]\r\na=1\r\n\r\n\r\n[T]\r\n") << QByteArray("[S]\r\na=1\r\nKey=v\r\n\r\n\r\n[T]\r\n");
    QTest::newRow("LF line ends become CR LF")
        << QByteArray("[S]\nKey=old\n;note\n") << QByteArray("[S]\r\nKey=v\r\n;note\r\n");
    QTest::newRow("only the first of two sections of one name")
        << QByteArray("[S]\r\nx=1\r\n[S]\r\nKey=2\r\n") << QByteArray("[S]\r\nx=1\r\nKey=v\r\n[S]\r\nKey=2\r\n");
}

void TestSearchPresets::iniEdits()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    IniFile ini;
    ini.parse(before);
    ini.setValue("S", "Key", "v");
    QCOMPARE(ini.toBytes(), after);
    bool found = false;
    QCOMPARE(ini.value("s", "key", &found), QStringLiteral("v"));
    QVERIFY(found);
    ini.value("S", "nothing", &found);
    QVERIFY(!found);
}

QTEST_GUILESS_MAIN(TestSearchPresets)
#include "TestSearchPresets.moc"
