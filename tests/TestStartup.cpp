// Where the catalogue lives, the version text, and the settings' defaults and bad values.

#include "AppSettings.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "RecentFolder.h"
#include "VersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void dataFolder_data();
    void dataFolder();
    void defaultFolderIsUserData();
    void dialogsStartInTheLastFolder();
    void commandLine_data();
    void commandLine();
    void versionText_data();
    void versionText();
    void ownExecutableHasVersion();
    void wasRunMarker();
    void nonsenseSettingsReadAsDefaults();
    void placementRoundTrip();
};

void TestStartup::dataFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    const QString def = QStringLiteral("/home/u/.local/share/Diskarium/");
    QTest::newRow("no arguments") << QStringList() << def;
    QTest::newRow("basepath with separator") << QStringList { "-basepath=/srv/base/" } << "/srv/base/";
    QTest::newRow("basepath without separator gets one") << QStringList { "-basepath=/srv/base" } << "/srv/base/";
    QTest::newRow("relative basepath") << QStringList { "-basepath=cat" } << "cat/";
    QTest::newRow("switch inside the argument is not a switch") << QStringList { "x-basepath=/b/" } << def;
    QTest::newRow("other first argument") << QStringList { "--verbose", "-basepath=/b/" } << def;
    QTest::newRow("empty basepath") << QStringList { "-basepath=" } << def;
    QTest::newRow("further arguments ignored") << QStringList { "-basepath=/a/", "-basepath=/b/" } << "/a/";
    QTest::newRow("cyrillic folder") << QStringList { "-basepath=/данные/Каталог" } << "/данные/Каталог/";
}

void TestStartup::dataFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QCOMPARE(DataFolder::fromArguments(arguments, QStringLiteral("/home/u/.local/share/Diskarium")), folder);
}

void TestStartup::defaultFolderIsUserData()
{
    qputenv("XDG_DATA_HOME", "/tmp/diskarium-xdg-test");
    QCOMPARE(DataFolder::defaultFolder(), QStringLiteral("/tmp/diskarium-xdg-test/Diskarium/"));
}

void TestStartup::dialogsStartInTheLastFolder()
{
    QTemporaryDir dir;
    RecentFolder folders;
    // Never the working directory: home until the user has picked something.
    QCOMPARE(folders.startFolder(), QDir::homePath());
    QCOMPARE(folders.startFolder("/srv/asked"), QStringLiteral("/srv/asked"));
    folders.remember(dir.path() + "/backup.kvb", false);
    QCOMPARE(folders.startFolder(), dir.path());
    folders.remember(QString(), false);
    QCOMPARE(folders.startFolder(), dir.path());
    QDir().mkpath(dir.path() + "/copies");
    folders.remember(dir.path() + "/copies", true);
    QCOMPARE(folders.startFolder(), dir.path() + "/copies");
    // A folder gone since falls back to home.
    QDir(dir.path() + "/copies").removeRecursively();
    QCOMPARE(folders.startFolder(), QDir::homePath());
}

void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("textPart");
    const int run = int(CommandLine::Action::Run), help = int(CommandLine::Action::Help),
              version = int(CommandLine::Action::Version), error = int(CommandLine::Action::Error);
    QTest::newRow("nothing") << QStringList() << run << "";
    QTest::newRow("data folder") << QStringList { "-basepath=/srv/k/" } << run << "";
    QTest::newRow("data folder and Qt options")
        << QStringList { "-basepath=/k", "-platform", "offscreen", "--style=fusion" } << run << "";
    QTest::newRow("Qt flag") << QStringList { "-reverse" } << run << "";
    QTest::newRow("help") << QStringList { "--help" } << help << "-basepath=";
    QTest::newRow("short help after the folder") << QStringList { "-basepath=/k", "-h" } << help << "--version";
    QTest::newRow("version") << QStringList { "--version" } << version << "Diskarium 3.0.1 build ";
    QTest::newRow("short version") << QStringList { "-v" } << version << "Diskarium 3.";
    QTest::newRow("unknown option") << QStringList { "--verbose" } << error << "«--verbose»";
    QTest::newRow("unknown option before help") << QStringList { "-x", "--help" } << error << "«-x»";
    QTest::newRow("data folder not first") << QStringList { "-reverse", "-basepath=/k" } << error << "«-basepath=/k»";
    QTest::newRow("second data folder") << QStringList { "-basepath=/a", "-basepath=/b" } << error << "«-basepath=/b»";
    QTest::newRow("stray argument") << QStringList { "/media/cdrom" } << error << "«/media/cdrom»";
    QTest::newRow("Qt option without its value") << QStringList { "-platform" } << error << "«-platform»";
}

void TestStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, textPart);
    const CommandLine::Result result = CommandLine::parse(arguments);
    QCOMPARE(int(result.action), action);
    QVERIFY2(result.text.contains(textPart), qPrintable(result.text));
    if (result.action == CommandLine::Action::Error) {
        // One line on stderr.
        QVERIFY(result.text.endsWith(QLatin1Char('\n')));
        QCOMPARE(result.text.count(QLatin1Char('\n')), 1);
    }
    QCOMPARE(result.text.isEmpty(), result.action == CommandLine::Action::Run);
}

void TestStartup::versionText_data()
{
    QTest::addColumn<int>("detail");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "3";
    QTest::newRow("1") << 1 << "3.0";
    QTest::newRow("2") << 2 << "3.0.1";
    QTest::newRow("3") << 3 << "3.0.1 build 136";
}

void TestStartup::versionText()
{
    QFETCH(int, detail);
    QFETCH(QString, text);
    FileVersion v;
    v.major = 3;
    v.minor = 0;
    v.release = 1;
    v.build = 136;
    v.valid = true;
    QCOMPARE(formatVersionText(v, detail), text);
    QVERIFY(formatVersionText(FileVersion(), detail).isEmpty());
}

void TestStartup::ownExecutableHasVersion()
{
    const QString own = getFileVersionText(QCoreApplication::applicationFilePath(), 2);
    QVERIFY(own.startsWith(QStringLiteral("3.0.")));
    QVERIFY(getFileVersionText(QStringLiteral("/bin/sh"), 2).isEmpty());
}

void TestStartup::wasRunMarker()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("settings.ini");
    {
        AppSettings s(ini);
        QVERIFY(!s.hasWasRun());
        QVERIFY(!s.wasRunBefore());
        QVERIFY(s.wasRunBefore());
    }
    QSettings raw(ini, QSettings::IniFormat);
    QCOMPARE(raw.value("SoftWare/Orbelt/Diskarium/WasRun").toInt(), 1);
    AppSettings again(ini);
    QVERIFY(again.wasRunBefore());
}

void TestStartup::nonsenseSettingsReadAsDefaults()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("settings.ini");
    {
        QSettings raw(ini, QSettings::IniFormat);
        raw.setValue("SoftWare/Orbelt/Diskarium/Style", "Office 2003");
        raw.setValue("SoftWare/Orbelt/Diskarium/Panels/MainSplitter", 250);
        raw.setValue("SoftWare/Orbelt/Diskarium/Panels/SecondSplitter", "wide");
        raw.setValue("SoftWare/Orbelt/Diskarium/Form/Left", "x");
        raw.setValue("SoftWare/Orbelt/Diskarium/Form/Top", 10);
        raw.setValue("SoftWare/Orbelt/Diskarium/Form/Right", 5);
        raw.setValue("SoftWare/Orbelt/Diskarium/Form/Bottom", 10);
        raw.setValue("SoftWare/Orbelt/Diskarium/Bars/State", 42);
    }
    AppSettings s(ini);
    QCOMPARE(s.menuStyle(2), 2);
    QCOMPARE(s.panelPercent("MainSplitter", 54, 1, 100), 54);
    QCOMPARE(s.panelPercent("SecondSplitter", 30, 30, 100), 30);
    QVERIFY(!s.formPlacement().normal.isValid());
    s.setMenuStyle(7); // not a style: nothing written
    QCOMPARE(s.menuStyle(1), 1);
    s.setMenuStyle(3);
    QCOMPARE(s.menuStyle(1), 3);
}

void TestStartup::placementRoundTrip()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("settings.ini");
    {
        AppSettings s(ini);
        AppSettings::FormPlacement p;
        p.normal = QRect(100, 50, 900, 700);
        p.maximized = true;
        s.setFormPlacement(p);
        QVERIFY(s.sync());
    }
    AppSettings s(ini);
    const AppSettings::FormPlacement p = s.formPlacement();
    QCOMPARE(p.normal, QRect(100, 50, 900, 700));
    QVERIFY(p.maximized);
    QVERIFY(p.saved);
    QSettings raw(ini, QSettings::IniFormat);
    QCOMPARE(raw.value("SoftWare/Orbelt/Diskarium/Form/Right").toInt(), 1000);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "TestStartup.moc"
