// The program as main() starts it: Qt's own texts (standard buttons, the details button of a message
// box, the reasons of file errors) read in Russian like the program's own.

#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Starts the program through a ProgramFixture before each test function and checks that Qt's own
// texts come out in the program's Russian: the buttons of a real message box, the standard buttons
// of a QDialogButtonBox, and the reason QFile gives when an open fails. init creates the fixture,
// calls markWasRun, starts the Application and requires its main form to be started. cleanup
// destroys the application first and then the fixture. The message box test swaps the fixture's
// message service out for the real dialogs and puts it back before comparing.
class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messageBoxButtonsAreRussian_data();
    void messageBoxButtonsAreRussian();
    void dialogButtonsAreRussian_data();
    void dialogButtonsAreRussian();
    void fileErrorsAreRussian();

private:
    // Owned here: made in init, deleted in cleanup and set back to null, so each test function
    // gets a fresh fixture.
    ProgramFixture* m_fixture = nullptr;
    std::unique_ptr<Application> m_app;
};

void TestApplication::init()
{
    m_fixture = new ProgramFixture;
    m_fixture->markWasRun();
    m_app = m_fixture->start();
    QVERIFY(m_app->mainForm()->isStarted());
}

void TestApplication::cleanup()
{
    m_app.reset();
    delete m_fixture;
    m_fixture = nullptr;
}

void TestApplication::messageBoxButtonsAreRussian_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("expected");
    // The details button is Qt's alone; the program names no button of this box itself.
    QTest::newRow("error with details") << int(QMessageBox::Ok)
                                        << QStringList { QStringLiteral("Показать подробности..."), "ОК" };
    // Three buttons and the details button give four texts; both lists are sorted before
    // comparing, so the order in which the box keeps its buttons does not matter.
    QTest::newRow("save, discard, close")
        << int(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Close)
        << QStringList { QStringLiteral("Показать подробности..."), "Закрыть", "Отклонить", "Сохранить" };
}

void TestApplication::messageBoxButtonsAreRussian()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, expected);
    // The real dialogs this time: the box is read while it is up, then closed.
    MessageService::setInstance(nullptr);
    QStringList seen;
    // showMessage blocks in the modal box until the box closes, so this zero-delay timer fires
    // inside the box's event loop, and seen, captured by reference, is filled before showMessage
    // returns.
    QTimer::singleShot(0, this, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons())
            seen << button->text();
        // Closing with done ends the box's loop and lets showMessage return.
        box->done(QMessageBox::Ok);
    });
    MessageService::instance()->showMessage(m_app->mainForm(), MessageService::Icon::Error, QStringLiteral("Ошибка!"),
                                            QStringLiteral("Не удалось."), QMessageBox::StandardButtons(buttons),
                                            QMessageBox::NoButton, QStringLiteral("Причина: проверка."));
    // Restored before QCOMPARE, which returns on failure, so a failed row still leaves the
    // fixture's service in place.
    MessageService::setInstance(&m_fixture->messages);
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
}

void TestApplication::dialogButtonsAreRussian_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "Отмена";
    QTest::newRow("Save") << int(QDialogButtonBox::Save) << "Сохранить";
    QTest::newRow("Open") << int(QDialogButtonBox::Open) << "Открыть";
}

void TestApplication::dialogButtonsAreRussian()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const auto standard = QDialogButtonBox::StandardButton(button);
    QDialogButtonBox box { QDialogButtonBox::StandardButtons(standard) };
    // The '&' accelerator markers are removed so that only the visible text is compared.
    QCOMPARE(box.button(standard)->text().remove(QLatin1Char('&')), text);
}

void TestApplication::fileErrorsAreRussian()
{
    QFile missing(m_fixture->dataFolder() + "/gone/file.txt");
    // The gone subfolder is never created, and QFile does not create parent folders, so opening
    // for writing must fail.
    QVERIFY(!missing.open(QIODevice::WriteOnly));
    QCOMPARE(missing.errorString(), QStringLiteral("Файл или каталог не существует"));
}

QTEST_MAIN(TestApplication)
#include "TestApplication.moc"
