#include "SearchPresets.h"

#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString Extension = QStringLiteral(".ini");
const DataFileName::Wording Wording { QStringLiteral("Введите имя для предустановки!"),
                                      QStringLiteral("Имя предустановки") };

// The window heights the Windows version stored beside the states they belong to.
constexpr int CollapsedHeight = 200;
constexpr int ExpandedHeight = 350;
constexpr int HomeHeight = 40;
constexpr int HomeWithBorrowerHeight = 85;

/// Reads the integer values of one file, noting what it passes over.
class PresetReader
{
public:
    PresetReader(const IniFile& ini, QStringList* skipped)
        : m_ini(ini)
        , m_skipped(skipped)
    {
    }

    /// A decimal integer; missing or empty gives the default silently (as the Windows version read it),
    /// anything else that is not a number is noted.
    int number(const QString& section, const QString& key, int fallback, bool* present = nullptr) const
    {
        bool found = false;
        const QString text = m_ini.value(section, key, &found);
        if (present)
            *present = false;
        if (!found || text.isEmpty())
            return fallback;
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        if (!ok) {
            skip(section, key, text, QStringLiteral("не число"));
            return fallback;
        }
        if (present)
            *present = true;
        return value;
    }

    /// A position in a list of count items.
    int position(const QString& section, const QString& key, int count) const
    {
        bool present = false;
        const int value = number(section, key, 0, &present);
        if (present && (value < 0 || value >= count)) {
            skip(section, key, QString::number(value), QStringLiteral("такой позиции в списке нет"));
            return 0;
        }
        return value;
    }

    void skip(const QString& section, const QString& key, const QString& text, const QString& why) const
    {
        *m_skipped << QStringLiteral("[%1] %2=%3: %4").arg(section, key, text.left(60), why);
    }

private:
    const IniFile& m_ini;
    QStringList* m_skipped;
};

} // namespace

QString SearchPresets::folder(const QString& dataFolder)
{
    return DataFileName::folder(dataFolder, QStringLiteral("Presets"));
}

QStringList SearchPresets::names(const QString& dataFolder)
{
    return DataFileName::names(folder(dataFolder), Extension);
}

bool SearchPresets::isValidName(const QString& name, QString* error)
{
    return DataFileName::isValid(name, Wording, error);
}

bool SearchPresets::isValidNewName(const QString& name, QString* error)
{
    if (!DataFileName::isValidNew(name, Wording, MaxNewNameLength, Extension.size(), error))
        return false;
    if (name.contains(QLatin1Char('&'))) {
        if (error)
            *error = QStringLiteral("Имя предустановки не может содержать символ «&»: такую предустановку "
                                    "нельзя будет выбрать в меню.");
        return false;
    }
    return true;
}

QString SearchPresets::path(const QString& dataFolder, const QString& name, QString* error)
{
    if (!isValidName(name, error))
        return QString();
    return folder(dataFolder) + name + Extension;
}

bool SearchPresets::load(const QString& path, const Lists& lists, Loaded* loaded, QString* error)
{
    IniFile ini;
    if (!ini.load(path, MaxFileBytes, error))
        return false;
    Loaded result;
    result.skipped = ini.unreadableLines();
    const PresetReader read(ini, &result.skipped);
    SearchPreset& p = result.preset;
    // The heights say again what the caption and the stock choice say; they are only checked.
    read.number(QStringLiteral("Form"), QStringLiteral("Height"), 205);
    p.where = read.position(QStringLiteral("Where"), QStringLiteral("ItemIndex"), 3);
    p.match = read.position(QStringLiteral("Opt"), QStringLiteral("ItemIndex"), 3);
    bool found = false;
    const QString caption = ini.value(QStringLiteral("Button"), QStringLiteral("Caption"), &found);
    if (found) {
        if (caption == AdvancedSearch::ShownCaption || caption == AdvancedSearch::HiddenCaption
            || caption == AdvancedSearch::DefaultCaption)
            p.moreCaption = caption;
        else
            read.skip(QStringLiteral("Button"), QStringLiteral("Caption"), caption,
                      QStringLiteral("неизвестная надпись"));
    }
    read.number(QStringLiteral("Home"), QStringLiteral("Height"), 45);
    p.stock = read.position(QStringLiteral("Home"), QStringLiteral("ItemIndex"), 3);
    p.borrower = read.position(QStringLiteral("Who"), QStringLiteral("ItemIndex"), std::max(1, lists.borrowerItems));
    for (int i = 0; i < lists.categories; ++i)
        p.categories << (read.number(QStringLiteral("Categories"), QStringLiteral("Cat%1").arg(i), 0) != 0);
    *loaded = result;
    return true;
}

bool SearchPresets::save(const QString& path, const SearchPreset& preset, QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("не удалось создать папку %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    IniFile ini;
    if (!ini.load(path, MaxFileBytes, error))
        return false;
    const auto put = [&ini](const char* section, const QString& key, const QString& value) {
        ini.setValue(QString::fromLatin1(section), key, value);
    };
    const bool shown = AdvancedSearch::extraCriteriaShown(preset.moreCaption);
    put("Form", QStringLiteral("Height"), QString::number(shown ? ExpandedHeight : CollapsedHeight));
    put("Where", QStringLiteral("ItemIndex"), QString::number(preset.where));
    put("Opt", QStringLiteral("ItemIndex"), QString::number(preset.match));
    put("Button", QStringLiteral("Caption"), preset.moreCaption);
    put("Home", QStringLiteral("Height"), QString::number(preset.stock == 2 ? HomeWithBorrowerHeight : HomeHeight));
    put("Home", QStringLiteral("ItemIndex"), QString::number(preset.stock));
    put("Who", QStringLiteral("ItemIndex"), QString::number(preset.borrower));
    for (int i = 0; i < preset.categories.size(); ++i)
        put("Categories", QStringLiteral("Cat%1").arg(i),
            preset.categories[i] ? QStringLiteral("1") : QStringLiteral("0"));
    return ini.save(path, error);
}
