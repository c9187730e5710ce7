/*
 * Stores each setting as text in an INI-format file through QSettings, opening that file afresh at
 * every call from Settings_File's path, so nothing is kept between calls.
 */
#include "platform/settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

std::string Settings_File()
{
    // $XDG_CONFIG_HOME (~/.config) on Linux, %LOCALAPPDATA% on Windows.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (base + "/orn-config/orn-config.conf").toStdString();
}

std::string Setting_Get(const std::string &key)
{
    QSettings s(QString::fromStdString(Settings_File()), QSettings::IniFormat);
    QVariant v = s.value(QString::fromStdString(key));
    // Whatever a hand-edited file holds, only text is taken.
    return v.canConvert<QString>() ? v.toString().toStdString() : std::string();
}

void Setting_Put(const std::string &key, const std::string &value)
{
    QSettings s(QString::fromStdString(Settings_File()), QSettings::IniFormat);
    if (value.empty())
        s.remove(QString::fromStdString(key));
    else
        s.setValue(QString::fromStdString(key), QString::fromStdString(value));
    // sync writes the change out now; its status is not read, so a file that cannot be written
    // only leaves the value unremembered.
    s.sync();
}
