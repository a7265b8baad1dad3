#include "AppSettings.h"

#include "Internet.h"

#include <QSettings>
#include <QtNumeric>

const QString AppSettings::RegRoot = QStringLiteral("SoftWare/Orbelt/Diskarium");

AppSettings::AppSettings()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Orbelt"), QStringLiteral("Diskarium")))
{
}

AppSettings::AppSettings(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

AppSettings::~AppSettings() = default;

bool AppSettings::hasWasRun() const
{
    return m_settings->contains(key(QStringLiteral("WasRun")));
}

bool AppSettings::wasRunBefore()
{
    if (hasWasRun())
        return true;
    m_settings->setValue(key(QStringLiteral("WasRun")), 1);
    m_settings->sync();
    return false;
}

int AppSettings::menuStyle(int fallback) const
{
    bool ok = false;
    const int style = m_settings->value(key(QStringLiteral("Style"))).toInt(&ok);
    return (ok && style >= 1 && style <= 3) ? style : fallback;
}

void AppSettings::setMenuStyle(int style)
{
    if (style >= 1 && style <= 3)
        m_settings->setValue(key(QStringLiteral("Style")), style);
}

AppSettings::FormPlacement AppSettings::formPlacement() const
{
    FormPlacement p;
    const QString group = key(QStringLiteral("Form/"));
    bool okL = false, okT = false, okR = false, okB = false;
    const int left = m_settings->value(group + QStringLiteral("Left")).toInt(&okL);
    const int top = m_settings->value(group + QStringLiteral("Top")).toInt(&okT);
    const int right = m_settings->value(group + QStringLiteral("Right")).toInt(&okR);
    const int bottom = m_settings->value(group + QStringLiteral("Bottom")).toInt(&okB);
    if (okL && okT && okR && okB && right > left && bottom > top && right - left < 100000 && bottom - top < 100000)
        p.normal = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    p.maximized = m_settings->value(group + QStringLiteral("Maximized"), false).toBool();
    p.saved = m_settings->value(group + QStringLiteral("Saved"), false).toBool();
    return p;
}

void AppSettings::setFormPlacement(const FormPlacement& p)
{
    const QString group = key(QStringLiteral("Form/"));
    if (p.normal.isValid()) {
        m_settings->setValue(group + QStringLiteral("Left"), p.normal.left());
        m_settings->setValue(group + QStringLiteral("Top"), p.normal.top());
        m_settings->setValue(group + QStringLiteral("Right"), p.normal.left() + p.normal.width());
        m_settings->setValue(group + QStringLiteral("Bottom"), p.normal.top() + p.normal.height());
    }
    m_settings->setValue(group + QStringLiteral("Maximized"), p.maximized);
    m_settings->setValue(group + QStringLiteral("Saved"), true);
}

QByteArray AppSettings::barsState() const
{
    return m_settings->value(key(QStringLiteral("Bars/State"))).toByteArray();
}

void AppSettings::setBarsState(const QByteArray& state)
{
    m_settings->setValue(key(QStringLiteral("Bars/State")), state);
}

bool AppSettings::largeIcons() const
{
    return m_settings->value(key(QStringLiteral("Bars/LargeIcons")), false).toBool();
}

void AppSettings::setLargeIcons(bool large)
{
    m_settings->setValue(key(QStringLiteral("Bars/LargeIcons")), large);
}

int AppSettings::menuAnimation() const
{
    bool ok = false;
    const int tag = m_settings->value(key(QStringLiteral("Bars/MenuAnimations")), 1).toInt(&ok);
    return ok && tag >= 1 && tag <= 5 ? tag : 1;
}

void AppSettings::setMenuAnimation(int tag)
{
    m_settings->setValue(key(QStringLiteral("Bars/MenuAnimations")), tag);
}

QByteArray AppSettings::editBarsState() const
{
    return m_settings->value(key(QStringLiteral("EditBars/State"))).toByteArray();
}

void AppSettings::setEditBarsState(const QByteArray& state)
{
    m_settings->setValue(key(QStringLiteral("EditBars/State")), state);
}

int AppSettings::panelPercent(const QString& splitter, int fallback, int min, int max) const
{
    bool ok = false;
    const int percent = m_settings->value(key(QStringLiteral("Panels/") + splitter)).toInt(&ok);
    return (ok && percent >= min && percent <= max) ? percent : fallback;
}

void AppSettings::setPanelPercent(const QString& splitter, int percent)
{
    m_settings->setValue(key(QStringLiteral("Panels/") + splitter), percent);
}

int AppSettings::drive() const
{
    return m_settings->value(key(QStringLiteral("Drive")), 0).toInt();
}

void AppSettings::setDrive(int drive)
{
    m_settings->setValue(key(QStringLiteral("Drive")), drive);
}

int AppSettings::autoBackupDays() const
{
    bool ok = false;
    const int days = m_settings->value(key(QStringLiteral("AutoBk/Days"))).toInt(&ok);
    return ok ? days : -1;
}

QString AppSettings::autoBackupFile() const
{
    return m_settings->value(key(QStringLiteral("AutoBk/File"))).toString();
}

double AppSettings::autoBackupDate() const
{
    bool ok = false;
    const double date = m_settings->value(key(QStringLiteral("AutoBk/Date"))).toDouble(&ok);
    return ok && qIsFinite(date) ? date : 0.0;
}

void AppSettings::setAutoBackup(int days, const QString& file)
{
    m_settings->setValue(key(QStringLiteral("AutoBk/Days")), days);
    m_settings->setValue(key(QStringLiteral("AutoBk/File")), file);
    m_settings->setValue(key(QStringLiteral("AutoBk/Date")), 0.0);
}

void AppSettings::setAutoBackupDate(double date)
{
    m_settings->setValue(key(QStringLiteral("AutoBk/Date")), date);
}

bool AppSettings::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString AppSettings::gatewayAddress() const
{
    const QString base = m_settings->value(key(QStringLiteral("Gateway"))).toString().trimmed();
    return Internet::gatewayUrl(base).isValid() ? base : Internet::DefaultGatewayBase;
}

bool AppSettings::setGatewayAddress(const QString& base)
{
    if (!Internet::gatewayUrl(base).isValid())
        return false;
    m_settings->setValue(key(QStringLiteral("Gateway")), base.trimmed());
    return true;
}
