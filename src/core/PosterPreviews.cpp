#include "PosterPreviews.h"

#include "Internet.h"

#include <cmath>

namespace PosterPreviews {

namespace {
    QString member(const QJsonObject& item, const char* name)
    {
        QString text = Internet::textOf(item.value(QLatin1String(name)));
        text.replace(QLatin1Char('/'), QLatin1Char('_'));
        text.replace(QLatin1Char('\\'), QLatin1Char('_'));
        return text;
    }
} // namespace

QString previewFileName(int number, const QJsonObject& item)
{
    return QStringLiteral("%1. %2x%3 %4 Kb.jpg")
        .arg(number)
        .arg(member(item, "width"), member(item, "height"), member(item, "size"));
}

int previewNumber(const QString& fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : fileName.left(dot).toInt();
}

int comparePreviews(const QString& a, const QString& b)
{
    return previewNumber(a) - previewNumber(b);
}

QString previewCaption(const QString& fileName)
{
    return fileName.chopped(qMin<qsizetype>(4, fileName.size()));
}

QList<int> progressSteps(int start, int count)
{
    QList<int> steps;
    const double step = count > 0 ? (100.0 - start) / count : 100.0 - start;
    double position = start;
    for (int i = 0; i < count; ++i) {
        position += step;
        // nearbyint rounds under the default mode: to nearest, ties to even.
        steps << static_cast<int>(std::nearbyint(position));
    }
    return steps;
}

} // namespace PosterPreviews
