#pragma once
// The program's per-user settings. Every value lives under the group RegRoot ("SoftWare/Orbelt/
// Diskarium") with the names the Windows version kept in its registry, so a reader of either finds
// the same keys. Values that make no sense (a style of 7, a rectangle of text) read as their default.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <memory>

class QSettings;

class AppSettings
{
public:
    static const QString RegRoot;

    /// The user's settings file (organisation "Orbelt", application "Diskarium").
    AppSettings();
    /// Settings kept in an INI file of the caller's choosing (tests).
    explicit AppSettings(const QString& iniFile);
    ~AppSettings();

    QSettings& settings() { return *m_settings; }

    /// WasRunBefore: true when the marker exists; otherwise writes WasRun = 1 and returns false.
    bool wasRunBefore();
    bool hasWasRun() const;

    /// Menu style 1, 2 or 3; fallback when absent or out of range.
    int menuStyle(int fallback) const;
    void setMenuStyle(int style);

    struct FormPlacement
    {
        QRect normal; ///< invalid when nothing usable was saved
        bool maximized = false;
        bool saved = false;
    };
    FormPlacement formPlacement() const;
    void setFormPlacement(const FormPlacement& placement);

    /// Tool-bar layout ("Bars").
    QByteArray barsState() const;
    void setBarsState(const QByteArray& state);
    /// The bar options of the View menu, kept with the bar layout: large icons and the menu
    /// animation (1 none, 2 fade, 3 slide, 4 unfold, 5 random).
    bool largeIcons() const;
    void setLargeIcons(bool large);
    int menuAnimation() const;
    void setMenuAnimation(int tag);
    /// Tool-bar layout of the extended comment editor ("EditBars").
    QByteArray editBarsState() const;
    void setEditBarsState(const QByteArray& state);

    /// Splitter share in percent under "Panels"; fallback when absent or outside [min, max].
    int panelPercent(const QString& splitter, int fallback, int min, int max) const;
    void setPanelPercent(const QString& splitter, int percent);

    int drive() const;
    void setDrive(int drive);

    /// Automatic backup ("AutoBk"): "Days" is -1 (off), 0 (at every close) or n (every n days) and
    /// reads as -1 when absent or not a whole number; "File" is the archive every automatic backup
    /// overwrites; "Date" is the day of the last successful one in days since 30 December 1899 (0
    /// right after the settings were saved, and when absent or not a number).
    int autoBackupDays() const;
    QString autoBackupFile() const;
    double autoBackupDate() const;
    /// Writes Days and File, and Date = 0 so that the next close backs up.
    void setAutoBackup(int days, const QString& file);
    void setAutoBackupDate(double date);

    /// "Gateway": the base address of the web-service gateway (http or https); the default one when
    /// absent or not such an address.
    QString gatewayAddress() const;
    /// False (nothing stored) for an address that is not http or https.
    bool setGatewayAddress(const QString& base);

    /// Flushes to disk; false when the settings file cannot be written.
    bool sync();

private:
    QString key(const QString& name) const { return RegRoot + QLatin1Char('/') + name; }
    std::unique_ptr<QSettings> m_settings;
};
