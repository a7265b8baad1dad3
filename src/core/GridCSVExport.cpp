#include "GridCSVExport.h"

GridCSVExport::GridCSVExport()
    : GridExport(QStringLiteral("Exporting to CSV/Text..."))
{
}

QString GridCSVExport::separatorText() const
{
    switch (m_separator) {
    case Separator::Tab:
        return QStringLiteral("\t");
    case Separator::SemiColon:
        return QStringLiteral(";");
    case Separator::Comma:
        return QStringLiteral(",");
    case Separator::Space:
        return QStringLiteral(" ");
    case Separator::Pipe:
        return QStringLiteral("|");
    }
    return QStringLiteral("\t");
}

QString GridCSVExport::quoted(const QString& text, bool always) const
{
    const bool needed = text.contains(separatorText()) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!always && !needed)
        return text;
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

bool GridCSVExport::writeDocument()
{
    const QString separator = separatorText();
    if (m_showColumnName) {
        QStringList titles;
        for (const RecordColumn* c : visibleColumns())
            titles << quoted(c->title, false);
        if (!appendLine(titles.join(separator)))
            return false;
    }
    std::vector<const RecordColumn*> exported;
    for (const RecordColumn& c : columns()) {
        if (c.isExportable)
            exported.push_back(&c);
    }
    const Dataset* data = dataset();
    return walkRecords([&](int row) {
        QString line;
        for (const RecordColumn* c : exported) {
            if (!data->isNull(row, c->field))
                line += quoted(data->displayText(row, c->field), m_quoteEveryTime);
            line += separator;
        }
        return appendLine(line);
    });
}

bool GridCSVExport::saveDocument()
{
    return flushLines();
}
