// The extended comment editor and comment templates: which files list as templates, saving one under a
// name (with the overwrite question), names that would leave the template folder, loading a template
// through the disk editor's menu and the extended editor's list, and the extended editor's text reaching
// the catalogue.

#include "BackupArchive.h"
#include "BaseDataModule.h"
#include "Clock.h"
#include "CommentTemplates.h"
#include "Dataset.h"
#include "EditForm.h"
#include "GuiTestSupport.h"
#include "RichEditForm.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TemplateForm.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(data), qint64(data.size()));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString plainTextOfFile(const QString& path)
{
    return RtfReader::toPlainText(readFile(path));
}

void writeTemplate(const QString& dataFolder, const QString& name, const QString& text)
{
    QDir().mkpath(CommentTemplates::folder(dataFolder));
    QTextDocument document;
    document.setPlainText(text);
    RtfWriter writer;
    QVERIFY(writer.writeFile(document, CommentTemplates::folder(dataFolder) + name + ".rtf"));
}

} // namespace

class TestRichEditForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listingRule_data();
    void listingRule();
    void savedTemplateReadsBack();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void unsafeNamesRefused_data();
    void unsafeNamesRefused();
    void namesBackupsCannotHold_data();
    void namesBackupsCannotHold();
    void extendedEditorSavesAndLoadsTemplates();
    void styleToggles_data();
    void styleToggles();
    void movingSelectionRefreshesControlsOnly();
    void customColour_data();
    void customColour();
    void menuLoadsTemplate_data();
    void menuLoadsTemplate();
    void menuWithoutTemplates();
    void missingTemplateIsReported();
    void extendedEditorResultReachesComment_data();
    void extendedEditorResultReachesComment();
    void extendedEditorBarsLookAndLayout();

private:
    void startProgram();
    void openExistingDisk(qint64 key);
    QString commentOf(const char* table, qint64 key) const
    {
        const QString sql = QStringLiteral("SELECT Comment FROM %1 WHERE Key = ?").arg(QString::fromUtf8(table));
        return RtfReader::toPlainText(TestSupport::querySql(m_file, sql, { key }).toString()).trimmed();
    }
    template <typename T> T* control(const QString& name) const
    {
        T* found = m_editor->findChild<T*>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }

    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<EditForm> m_editor;
    MainForm* m_form = nullptr;
    BaseDataModule* m_data = nullptr;
    QString m_file;
    QString m_folder;
    FixedClock m_clock { QDateTime(QDate(2024, 6, 15), QTime(12, 0)) };
    qint64 m_film = 0, m_filmItem = 0;
};

void TestRichEditForm::init()
{
    Clock::setInstance(&m_clock);
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    m_folder = m_fixture->dataFolder() + "/";
    m_file = TestSupport::createCatalogue(m_fixture->dataFolder());
    TestSupport::addRow(m_file, "Категории", { { "Category", "Фильмы" }, { "Movie", 1 } });
    m_film = TestSupport::addDisk(m_file, 1, "Кино", { { "Cat0", 1 }, { "DiskType", 3 } });
    m_filmItem = TestSupport::addContent(m_file, m_film, "Сталкер");
}

void TestRichEditForm::cleanup()
{
    QVERIFY2(m_fixture->messages.unexpected().isEmpty(), qPrintable(m_fixture->messages.unexpected().join('\n')));
    QVERIFY(!m_fixture->messages.answersLeft());
    m_editor.reset();
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
    Clock::setInstance(nullptr);
}

void TestRichEditForm::startProgram()
{
    m_app = m_fixture->start();
    m_form = m_app->mainForm();
    m_data = m_app->dataModule();
    QVERIFY(m_data->isConnected());
    m_editor = makeEditor(m_app.get());
}

void TestRichEditForm::openExistingDisk(qint64 key)
{
    openEditorOnDisk(m_editor.get(), m_data, key);
}

// --- listing ---------------------------------------------------------------------------------------

void TestRichEditForm::listingRule_data()
{
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no template folder") << false << QStringList() << QStringList() << QStringList();
    QTest::newRow("empty template folder") << true << QStringList() << QStringList() << QStringList();
    QTest::newRow("lower-case .rtf listed")
        << true << QStringList { "Notes.rtf" } << QStringList() << QStringList { "Notes" };
    QTest::newRow("other cases not listed")
        << true << QStringList { "Notes.RTF", "Old.Rtf" } << QStringList() << QStringList();
    QTest::newRow("other endings not listed")
        << true << QStringList { "a.txt", "b.rtf.bak", "c.rtfx", "d", "e.rtf" } << QStringList() << QStringList { "e" };
    QTest::newRow("folders not listed") << true << QStringList { "Film.rtf" } << QStringList { "Sub.rtf", "Other" }
                                        << QStringList { "Film" };
    QTest::newRow("hidden files listed") << true << QStringList { ".Hidden.rtf" } << QStringList()
                                         << QStringList { ".Hidden" };
    QTest::newRow("sorted") << true << QStringList { "Ёлка.rtf", "b.rtf", "C.rtf", "a.rtf", "Книги.rtf" }
                            << QStringList() << QStringList { "a", "b", "C", "Книги", "Ёлка" };
    QTest::newRow("only the last extension goes")
        << true << QStringList { "x.rtf.rtf" } << QStringList() << QStringList { "x.rtf" };
}

void TestRichEditForm::listingRule()
{
    QFETCH(bool, makeFolder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, expected);
    const QString folder = CommentTemplates::folder(m_folder);
    QCOMPARE(folder, m_folder + "Templates/");
    if (makeFolder)
        QVERIFY(QDir().mkpath(folder));
    for (const QString& file : files)
        writeFile(folder + file, "{\\rtf1 x}");
    for (const QString& sub : folders)
        QVERIFY(QDir().mkpath(folder + sub));
    QCOMPARE(CommentTemplates::names(m_folder), expected);
    // A data folder given without its final "/" lists the same.
    QCOMPARE(CommentTemplates::names(m_fixture->dataFolder()), expected);
}

// --- the name dialog -------------------------------------------------------------------------------

// Shows the name dialog, types a name as the user would leave it in the box, and presses OK.
static void submitName(TemplateForm* form, const QString& name)
{
    form->open();
    QTRY_VERIFY(form->isVisible());
    form->findChild<QComboBox*>("TemplateComboBox")->setEditText(name);
    QTest::mouseClick(form->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
}

void TestRichEditForm::savedTemplateReadsBack()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("Режиссёр: Тарковский\nГод: 1979"));
    TemplateForm form(m_folder, &document);
    QSignalSpy changed(&form, &TemplateForm::templatesChanged);
    form.open();
    QTRY_VERIFY(form.isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Задайте имя шаблона"));
    auto* combo = form.findChild<QComboBox*>("TemplateComboBox");
    QVERIFY(combo && combo->isEditable());
    QCOMPARE(combo->count(), 0);
    typeText(combo->lineEdit(), QStringLiteral("Фильм"));
    QVERIFY(!QDir(m_folder + "Templates").exists());
    QTest::mouseClick(form.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_fixture->messages.texts().isEmpty());

    const QString path = m_folder + "Templates/Фильм.rtf";
    const QByteArray bytes = readFile(path);
    QVERIFY2(RtfReader::looksLikeRtf(bytes), bytes.constData());
    QVERIFY(bytes.endsWith("}\r\n"));
    QTextDocument readBack;
    RtfReader reader;
    QVERIFY(reader.read(bytes, &readBack));
    QCOMPARE(readBack.toPlainText(), document.toPlainText());
    QCOMPARE(CommentTemplates::names(m_folder), QStringList { "Фильм" });

    // Shown again, the dialog offers the saved name and starts empty.
    form.open();
    QTRY_VERIFY(form.isVisible());
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("Фильм"));
    QCOMPARE(combo->currentText(), QString());
    QTest::mouseClick(form.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

void TestRichEditForm::overwriteQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("Yes replaces") << int(QMessageBox::Yes) << "Новый текст" << false;
    QTest::newRow("No keeps the old file") << int(QMessageBox::No) << "Старый текст" << true;
}

void TestRichEditForm::overwriteQuestion()
{
    QFETCH(int, answer);
    QFETCH(QString, expectedText);
    QFETCH(bool, staysOpen);
    writeTemplate(m_folder, "Кино", "Старый текст");
    QTextDocument document;
    document.setPlainText(QStringLiteral("Новый текст"));
    TemplateForm form(m_folder, &document);
    form.open();
    QTRY_VERIFY(form.isVisible());
    auto* combo = form.findChild<QComboBox*>("TemplateComboBox");
    QCOMPARE(combo->count(), 1);
    combo->setCurrentIndex(0);
    m_fixture->messages.setNextAnswer(QMessageBox::StandardButton(answer));
    QTest::mouseClick(form.findChild<QPushButton*>("OkButton"), Qt::LeftButton);

    QCOMPARE(m_fixture->messages.shown().size(), 1);
    const auto shown = m_fixture->messages.shown().first();
    QCOMPARE(shown.icon, MessageService::Icon::Question);
    QCOMPARE(shown.caption, QStringLiteral("Внимание!"));
    QCOMPARE(shown.text, QStringLiteral("Шаблон с таким именем уже существует.\nЗаменить?"));
    QCOMPARE(plainTextOfFile(m_folder + "Templates/Кино.rtf").trimmed(), expectedText);
    QCOMPARE(form.isVisible(), staysOpen);
    if (staysOpen) {
        // Another name is still accepted.
        combo->setEditText(QStringLiteral("Кино 2"));
        QTest::mouseClick(form.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(plainTextOfFile(m_folder + "Templates/Кино 2.rtf").trimmed(), QStringLiteral("Новый текст"));
    }
}

void TestRichEditForm::unsafeNamesRefused_data()
{
    const QString separators = QStringLiteral("Имя шаблона не может содержать символы \"/\" и \"\\\".");
    const QString dots = QStringLiteral("Имя шаблона не может быть \".\" или \"..\".");
    const QString controls = QStringLiteral("Имя шаблона не может содержать управляющие символы.");
    const QString empty = QStringLiteral("Введите имя для шаблона!");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << empty;
    QTest::newRow("blank") << QStringLiteral("   ") << empty;
    QTest::newRow("tab only") << QStringLiteral("\t") << empty;
    QTest::newRow("parent by slash") << QStringLiteral("../Evil") << separators;
    QTest::newRow("sub-folder") << QStringLiteral("a/b") << separators;
    QTest::newRow("absolute") << QStringLiteral("/tmp/evil") << separators;
    QTest::newRow("parent by backslash") << QStringLiteral("..\\Evil") << separators;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << separators;
    QTest::newRow("dot") << QStringLiteral(".") << dots;
    QTest::newRow("dot dot") << QStringLiteral("..") << dots;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << controls;
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << controls;
    QTest::newRow("tab inside") << QStringLiteral("a\tb") << controls;
    QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << controls;
    QTest::newRow("DEL") << QString(QStringLiteral("a") + QChar(0x7F)) << controls;
    QTest::newRow("C1 control") << QString(QStringLiteral("a") + QChar(0x85)) << controls;
}

void TestRichEditForm::unsafeNamesRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QString error;
    QCOMPARE(CommentTemplates::path(m_folder, name, &error), QString());
    QCOMPARE(error, message);
    QVERIFY(!CommentTemplates::isValidName(name));

    const QStringList before = TestSupport::treeDigest(QFileInfo(m_fixture->dataFolder()).path());
    QTextDocument document;
    document.setPlainText(QStringLiteral("Текст"));
    TemplateForm form(m_folder, &document);
    submitName(&form, name);
    QCOMPARE(m_fixture->messages.texts(), QStringList { message });
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Warning);
    QVERIFY(form.isVisible());
    // Nothing written anywhere, the template folder included.
    QCOMPARE(TestSupport::treeDigest(QFileInfo(m_fixture->dataFolder()).path()), before);
    QVERIFY(!QFileInfo::exists(m_folder + "Templates"));
    form.reject();
}

// --- the extended editor ---------------------------------------------------------------------------

void TestRichEditForm::extendedEditorSavesAndLoadsTemplates()
{
    RichEditForm form(m_folder);
    QCOMPARE(form.windowTitle(), QStringLiteral("Расширенное редактирование комментариев"));
    form.setRtf(QStringLiteral("Полка 3"));
    QVERIFY(!form.isModified());
    form.show();
    QTRY_VERIFY(form.isVisible());
    auto* list = form.findChild<QComboBox*>("TemplatesList");
    QVERIFY(list);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QStringLiteral("(нет шаблонов)"));
    for (const char* name : { "CutButton", "CopyButton", "PasteButton", "BoldButton", "ItalicButton", "UnderLnButton",
                              "LeftButton", "CenterButton", "RightButton" })
        QVERIFY2(form.findChild<QAction*>(name), name);
    for (const char* name : { "FontCombo", "SizeCombo", "FontColorCombo" })
        QVERIFY2(form.findChild<QComboBox*>(name), name);

    auto* save = form.findChild<QAction*>("SaveButton");
    QVERIFY(save && save->isEnabled());
    QCOMPARE(save->text(), QStringLiteral("Сохранить как шаблон"));
    QCOMPARE(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    bool dialogSeen = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<TemplateForm*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialogSeen = true;
        typeText(dialog->findChild<QComboBox*>("TemplateComboBox")->lineEdit(), QStringLiteral("Полка"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    });
    save->trigger();
    QVERIFY(dialogSeen);
    QCOMPARE(plainTextOfFile(m_folder + "Templates/Полка.rtf").trimmed(), QStringLiteral("Полка 3"));
    // The list was refilled after the save.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QStringLiteral("Полка"));

    // Choosing the template replaces the text.
    form.textEdit()->setPlainText(QStringLiteral("Что-то другое"));
    writeTemplate(m_folder, "Полка", "Из шаблона");
    // What a click on the list's entry reports.
    emit list->activated(0);
    QCOMPARE(form.textEdit()->toPlainText(), QStringLiteral("Из шаблона"));
    QVERIFY(form.isModified());
    QVERIFY(m_fixture->messages.texts().isEmpty());
    form.close();
}

void TestRichEditForm::namesBackupsCannotHold_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString tooLong = QStringLiteral("Имя шаблона слишком длинное.");
    QTest::newRow("note sign") << QStringLiteral("♫ Музыка")
                               << QStringLiteral("Имя шаблона не может содержать символ «♫»: такое имя нельзя "
                                                 "сохранить в резервной копии базы.");
    QTest::newRow("character outside the basic plane")
        << QStringLiteral("Кино 🎬")
        << QStringLiteral(
               "Имя шаблона не может содержать символ «🎬»: такое имя нельзя сохранить в резервной копии базы.");
    // The archive's name field: "Templates\" + name + ".rtf" in 255 bytes.
    QTest::newRow("longest Latin name") << QString(241, QLatin1Char('a')) << QString();
    QTest::newRow("Latin name one too long") << QString(242, QLatin1Char('a')) << tooLong;
    // The file system's: name + ".rtf" in 255 bytes of UTF-8, two a Cyrillic letter.
    QTest::newRow("longest Cyrillic name") << QString(125, QChar(0x044F)) << QString();
    QTest::newRow("Cyrillic name one too long") << QString(126, QChar(0x044F)) << tooLong;
    QTest::newRow("Windows-1251 letters and signs") << QStringLiteral("Ёлка №1 «Новый год» — €") << QString();
}

void TestRichEditForm::namesBackupsCannotHold()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QString error;
    QCOMPARE(CommentTemplates::isValidNewName(name, &error), message.isEmpty());
    QCOMPARE(error, message);

    QTextDocument document;
    document.setPlainText(QStringLiteral("Текст"));
    TemplateForm form(m_folder, &document);
    submitName(&form, name);
    const QString file = m_folder + QStringLiteral("Templates/") + name + QStringLiteral(".rtf");
    if (!message.isEmpty()) {
        QCOMPARE(m_fixture->messages.texts(), QStringList { message });
        QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Warning);
        QVERIFY(form.isVisible());
        QVERIFY(!QFileInfo::exists(file));
        return;
    }
    QVERIFY2(m_fixture->messages.shown().isEmpty(), qPrintable(m_fixture->messages.texts().join('\n')));
    QTRY_VERIFY(!form.isVisible());
    // Whatever the dialog accepts, a backup holds under the same name.
    QVERIFY(QFileInfo(file).isFile());
    QBuffer archive;
    archive.open(QIODevice::WriteOnly);
    const BackupArchive::Result result
        = BackupArchive::writeBackupArchive(m_folder, BackupArchive::collectBackupFiles(m_folder), archive);
    QVERIFY2(result.ok() && result.skipped.isEmpty(), qPrintable(result.message));
}

void TestRichEditForm::styleToggles_data()
{
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::newRow("bold") << QStringList { "BoldButton" } << true << false << false;
    QTest::newRow("bold, then italic") << QStringList { "BoldButton", "ItalicButton" } << true << true << false;
    QTest::newRow("bold, italic, bold again")
        << QStringList { "BoldButton", "ItalicButton", "BoldButton" } << false << true << false;
    QTest::newRow("underline") << QStringList { "UnderLnButton" } << false << false << true;
}

void TestRichEditForm::styleToggles()
{
    QFETCH(QStringList, pressed);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    RichEditForm form(m_folder);
    form.setRtf(QStringLiteral("Сталкер Солярис"));
    form.show();
    QTRY_VERIFY(form.isVisible());
    QTextCursor cursor(form.textEdit()->document());
    cursor.setPosition(0);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    form.textEdit()->setTextCursor(cursor);
    for (const QString& name : pressed) {
        auto* action = form.findChild<QAction*>(name);
        QVERIFY(action && action->isEnabled());
        action->trigger();
    }
    QTextCursor inside(form.textEdit()->document());
    inside.setPosition(3);
    QCOMPARE(inside.charFormat().font().bold(), bold);
    QCOMPARE(inside.charFormat().font().italic(), italic);
    QCOMPARE(inside.charFormat().font().underline(), underline);
    // The rest of the text keeps its style.
    inside.setPosition(12);
    QVERIFY(!inside.charFormat().font().bold() && !inside.charFormat().font().italic());
    QCOMPARE(form.textEdit()->toPlainText(), QStringLiteral("Сталкер Солярис"));
    form.close();
}

void TestRichEditForm::movingSelectionRefreshesControlsOnly()
{
    QTextDocument source;
    QTextCursor writer(&source);
    QTextCharFormat plain;
    plain.setFontFamilies({ QStringLiteral("Arial") });
    plain.setFontPointSize(10);
    QTextCharFormat marked = plain;
    marked.setFontWeight(QFont::Bold);
    marked.setFontFamilies({ QStringLiteral("Verdana") });
    marked.setFontPointSize(14);
    marked.setForeground(QColor(0xFF0000));
    writer.insertText(QStringLiteral("обычный "), plain);
    writer.insertText(QStringLiteral("выделенный"), marked);
    RichEditForm form(m_folder);
    form.setRtf(RtfWriter::toRtfText(source));
    form.show();
    QTRY_VERIFY(form.isVisible());
    QSignalSpy changes(form.textEdit()->document(), &QTextDocument::contentsChanged);
    auto* fontCombo = form.findChild<QComboBox*>("FontCombo");
    auto* sizeCombo = form.findChild<QComboBox*>("SizeCombo");
    auto* colourCombo = form.findChild<QComboBox*>("FontColorCombo");
    auto* bold = form.findChild<QAction*>("BoldButton");

    form.textEdit()->moveCursor(QTextCursor::End);
    QCOMPARE(fontCombo->currentText(), QStringLiteral("Verdana"));
    QCOMPARE(sizeCombo->currentText(), QStringLiteral("14"));
    QCOMPARE(colourCombo->currentText(), QStringLiteral("Красный"));
    QVERIFY(bold->isChecked());
    form.textEdit()->moveCursor(QTextCursor::Start);
    form.textEdit()->moveCursor(QTextCursor::Right);
    QCOMPARE(fontCombo->currentText(), QStringLiteral("Arial"));
    QCOMPARE(sizeCombo->currentText(), QStringLiteral("10"));
    QVERIFY(!bold->isChecked());
    QVERIFY(form.findChild<QAction*>("LeftButton")->isChecked());
    QCOMPARE(changes.count(), 0);
    QVERIFY(!form.isModified());
    form.close();
}

void TestRichEditForm::customColour_data()
{
    QTest::addColumn<QColor>("picked");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("picked") << QColor(0x12, 0x34, 0x56) << QColor(0x12, 0x34, 0x56);
    QTest::newRow("cancelled keeps the colour") << QColor() << QColor(Qt::black);
}

void TestRichEditForm::customColour()
{
    QFETCH(QColor, picked);
    QFETCH(QColor, expected);
    RichEditForm form(m_folder);
    form.setRtf(QStringLiteral("{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue0;}\\cf1 цвет\\par}"));
    form.show();
    QTRY_VERIFY(form.isVisible());
    form.textEdit()->selectAll();
    auto* colourCombo = form.findChild<QComboBox*>("FontColorCombo");
    // The user reaches the list by focusing it; only then does a choice format the text.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(colourCombo, &focusIn);
    m_fixture->messages.setNextColor(picked);
    colourCombo->setCurrentIndex(colourCombo->findText(QStringLiteral("(по выбору)")));
    QTextCursor cursor = form.textEdit()->textCursor();
    cursor.setPosition(2);
    QCOMPARE(cursor.charFormat().foreground().color(), expected);
    form.close();
}

// --- the disk editor's template menu ---------------------------------------------------------------

void TestRichEditForm::menuLoadsTemplate_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("disk comment") << 0;
    QTest::newRow("content comment") << 1;
}

void TestRichEditForm::menuLoadsTemplate()
{
    QFETCH(int, tab);
    writeTemplate(m_folder, "Б-шаблон", "Второй");
    writeTemplate(m_folder, "А-шаблон", "Первый\nстрока два");
    writeFile(m_folder + "Templates/Скрытый.RTF", "{\\rtf1 x}");
    startProgram();
    openExistingDisk(m_film);
    control<QTabBar>("RichEditTabControl")->setCurrentIndex(tab);
    auto* button = control<QToolButton>("TemplateMenuButton");
    QVERIFY(button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("Загрузить шаблон комментариев"));
    auto* menu = control<QMenu>("TemplatesPopupMenu");
    QCOMPARE(button->menu(), menu);
    QCOMPARE(menu->actions().size(), 2);
    QAction* first = menu->findChild<QAction*>("N1");
    QAction* second = menu->findChild<QAction*>("N2");
    QVERIFY(first && second);
    QCOMPARE(first->text(), QStringLiteral("А-шаблон"));
    QCOMPARE(second->text(), QStringLiteral("Б-шаблон"));
    QVERIFY(first->isEnabled());
    first->trigger();
    QVERIFY2(m_fixture->messages.texts().isEmpty(), qPrintable(m_fixture->messages.texts().join('|')));
    QCOMPARE(control<QTextEdit>("ComRichEdit")->toPlainText(), QStringLiteral("Первый\nстрока два"));
    // Stored at once, before the editor closes.
    const char* table = tab == 0 ? "Диски" : "Содержимое";
    const qint64 key = tab == 0 ? m_film : m_filmItem;
    QCOMPARE(commentOf(table, key), QStringLiteral("Первый\nстрока два"));
    QTest::mouseClick(control<QPushButton>("OkButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(commentOf(table, key), QStringLiteral("Первый\nстрока два"));
    // The other record's comment is untouched.
    QCOMPARE(commentOf(tab == 0 ? "Содержимое" : "Диски", tab == 0 ? m_filmItem : m_film), QString());
}

void TestRichEditForm::menuWithoutTemplates()
{
    QVERIFY(QDir().mkpath(m_folder + "Templates/Folder.rtf"));
    startProgram();
    openExistingDisk(m_film);
    auto* menu = control<QMenu>("TemplatesPopupMenu");
    QCOMPARE(menu->actions().size(), 1);
    QAction* none = menu->actions().first();
    QCOMPARE(none->text(), QStringLiteral("(нет шаблонов)"));
    auto* box = control<QTextEdit>("ComRichEdit");
    typeText(box, QStringLiteral("Своё"));
    none->trigger();
    QCOMPARE(box->toPlainText(), QStringLiteral("Своё"));
    QVERIFY(m_fixture->messages.texts().isEmpty());
    QTest::mouseClick(control<QPushButton>("OkButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_editor->isVisible());
}

void TestRichEditForm::missingTemplateIsReported()
{
    writeTemplate(m_folder, "Пропавший", "Текст");
    startProgram();
    openExistingDisk(m_film);
    auto* box = control<QTextEdit>("ComRichEdit");
    typeText(box, QStringLiteral("Своё"));
    QVERIFY(QFile::remove(m_folder + "Templates/Пропавший.rtf"));
    QAction* item = control<QMenu>("TemplatesPopupMenu")->findChild<QAction*>("N1");
    QVERIFY(item);
    item->trigger();
    QCOMPARE(m_fixture->messages.texts(),
             QStringList { QStringLiteral("Не удалось загрузить файл ") + m_folder + "Templates/Пропавший.rtf" });
    QCOMPARE(m_fixture->messages.shown().first().icon, MessageService::Icon::Error);
    QCOMPARE(m_fixture->messages.shown().first().caption, QStringLiteral("Ошибка!"));
    QCOMPARE(box->toPlainText(), QStringLiteral("Своё"));
    QTest::mouseClick(control<QPushButton>("OkButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_editor->isVisible());
}

// --- the extended editor opened from the disk editor -------------------------------------------------

void TestRichEditForm::extendedEditorResultReachesComment_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("disk comment") << 0;
    QTest::newRow("content comment") << 1;
}

void TestRichEditForm::extendedEditorResultReachesComment()
{
    QFETCH(int, tab);
    const char* table = tab == 0 ? "Диски" : "Содержимое";
    const qint64 key = tab == 0 ? m_film : m_filmItem;
    startProgram();
    openExistingDisk(m_film);
    control<QTabBar>("RichEditTabControl")->setCurrentIndex(tab);
    auto* box = control<QTextEdit>("ComRichEdit");
    typeText(box, QStringLiteral("Начало"));
    auto* button = control<QToolButton>("AdditionBitBtn");
    QVERIFY(button->isEnabled());

    bool editorSeen = false;
    QTimer::singleShot(0, this, [&] {
        auto* rich = qobject_cast<RichEditForm*>(QApplication::activeModalWidget());
        QVERIFY(rich);
        editorSeen = true;
        auto* text = rich->findChild<QTextEdit*>("ComRichEdit");
        QCOMPARE(text->toPlainText(), QStringLiteral("Начало"));
        text->moveCursor(QTextCursor::End);
        typeText(text, QStringLiteral(" и продолжение"));
        // Bold through the tool bar, on the whole text.
        text->selectAll();
        QAction* bold = rich->findChild<QAction*>("BoldButton");
        QVERIFY(bold->isEnabled());
        bold->trigger();
        rich->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(editorSeen);
    QCOMPARE(box->toPlainText(), QStringLiteral("Начало и продолжение"));
    QTextCursor inside(box->document());
    inside.setPosition(3);
    QVERIFY(inside.charFormat().font().bold());
    // Stored when the extended editor closed.
    QCOMPARE(commentOf(table, key), QStringLiteral("Начало и продолжение"));
    const QString rtf
        = TestSupport::querySql(m_file, QStringLiteral("SELECT Comment FROM %1 WHERE Key = ?").arg(table), { key })
              .toString();
    QVERIFY2(rtf.contains("\\b"), qPrintable(rtf));
    QTest::mouseClick(control<QPushButton>("OkButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_editor->isVisible());
    QCOMPARE(commentOf(table, key), QStringLiteral("Начало и продолжение"));
}

// The extended editor's bars take the main window's icon size and menu style, and a bar the user
// hid stays hidden the next time.
void TestRichEditForm::extendedEditorBarsLookAndLayout()
{
    startProgram();
    openExistingDisk(m_film);
    auto* button = control<QToolButton>("AdditionBitBtn");
    struct Seen
    {
        QSize icons;
        QString sheet;
        bool formatBarShown = false;
    };
    const auto showEditor = [&](bool hideFormatBar) {
        Seen seen;
        QTimer::singleShot(0, this, [&] {
            auto* rich = qobject_cast<RichEditForm*>(QApplication::activeModalWidget());
            QVERIFY(rich);
            auto* standard = rich->findChild<QToolBar*>("StandardBar");
            auto* format = rich->findChild<QToolBar*>("FormatBar");
            seen.icons = standard->iconSize();
            seen.sheet = standard->styleSheet();
            seen.formatBarShown = format->isVisible();
            if (hideFormatBar)
                format->hide();
            rich->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        return seen;
    };

    QVERIFY(!m_form->action("LargeButton")->isChecked());
    Seen seen = showEditor(true);
    QCOMPARE(seen.icons, QSize(16, 16));
    QVERIFY(seen.formatBarShown);

    m_form->action("LargeButton")->trigger();
    m_form->action("OfficeButton")->trigger();
    seen = showEditor(false);
    QCOMPARE(seen.icons, QSize(24, 24));
    QCOMPARE(seen.sheet, m_form->findChild<QToolBar*>("StandardBar")->styleSheet());
    QVERIFY(seen.sheet.contains("qlineargradient"));
    QVERIFY(!seen.formatBarShown);
    QVERIFY(!m_app->settings()->editBarsState().isEmpty());
}

QTEST_MAIN(TestRichEditForm)
#include "TestRichEditForm.moc"
