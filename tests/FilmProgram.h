#pragma once
// The program on a catalogue of one film disk ("Фильмы", in the film category "Кино") holding
// "Матрица" and "Сталкер", with a fake gateway that finds both titles: the ground of the tests of
// the movie windows. start() points the program's gateway client at the fake one.

#include "Application.h"
#include "BaseDataModule.h"
#include "FakeGateway.h"
#include "GatewayClient.h"
#include "GuiTestSupport.h"
#include "MainForm.h"
#include "MovieCommands.h"
#include "TestSupport.h"

#include <memory>

class FilmProgram
{
public:
    FilmProgram()
    {
        fixture.markWasRun();
        file = TestSupport::createCatalogue(fixture.dataFolder());
        TestSupport::addRow(file, "Категории", { { "Category", "Музыка" } });
        TestSupport::addRow(file, "Категории", { { "Category", "Кино" }, { "Movie", 1 } });
        film = TestSupport::addDisk(file, 1, "Фильмы", { { "Cat1", 1 } });
        matrix = TestSupport::addContent(file, film, "Матрица");
        stalker = TestSupport::addContent(file, film, "Сталкер");
        gateway.addSearch("Матрица", "matrix");
        gateway.addSearch("Сталкер", "stalker");
    }

    void start()
    {
        app = fixture.start();
        app->mainForm()->movieCommands()->gateway()->setBaseAddress(gateway.base());
    }

    ProgramFixture fixture;
    FakeGateway gateway;
    QString file;
    qint64 film = 0, matrix = 0, stalker = 0;
    std::unique_ptr<Application> app;
};
