#include "CommentTemplates.h"

#include "DataFileName.h"

namespace {

const QString Extension = QStringLiteral(".rtf");
const DataFileName::Wording Wording { QStringLiteral("Введите имя для шаблона!"), QStringLiteral("Имя шаблона") };

} // namespace

static_assert(CommentTemplates::MaxNewNameLength == DataFileName::maxNewLength(int(sizeof("Templates") - 1), 4),
              "a new template's archive entry name must fit the archive's name field");

QString CommentTemplates::folder(const QString& dataFolder)
{
    return DataFileName::folder(dataFolder, QStringLiteral("Templates"));
}

QStringList CommentTemplates::names(const QString& dataFolder)
{
    return DataFileName::names(folder(dataFolder), Extension);
}

bool CommentTemplates::isValidName(const QString& name, QString* error)
{
    return DataFileName::isValid(name, Wording, error);
}

bool CommentTemplates::isValidNewName(const QString& name, QString* error)
{
    return DataFileName::isValidNew(name, Wording, MaxNewNameLength, Extension.size(), error);
}

QString CommentTemplates::path(const QString& dataFolder, const QString& name, QString* error)
{
    if (!isValidName(name, error))
        return QString();
    return folder(dataFolder) + name + Extension;
}
