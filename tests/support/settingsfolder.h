/*
 * Points the program folder at a new temporary folder while the object lives, and clears it when
 * the object goes, so the "ayar" settings reads and writes land in a file there.
 */
#pragma once

#include "base/programfolder.h"
#include "settings/ayarmodul.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A private program folder for one test: the settings file and ports/ live there.
class SettingsFolder
{
public:
    // m_dir exists before the body runs, so the folder is already there when it becomes the
    // program folder.
    SettingsFolder() { SetProgramFolder(m_dir.path()); }
    ~SettingsFolder() { SetProgramFolder(QString()); }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    QString path() const { return m_dir.path(); }
    QString file() const { return ayarmodul::SettingsPath(); }

    void set(const QString& key, const QString& value) const
    {
        const auto r = ayarmodul::WriteIni(QStringLiteral("ayar"), key, value, file());
        // On failure this returns from set alone and marks the test failed; the caller goes on.
        QVERIFY2(r, qPrintable(r.reason));
    }
    QString get(const QString& key) const { return ayarmodul::ReadIni(QStringLiteral("ayar"), key, file()); }
    void remove() const { QFile::remove(file()); }
    QByteArray bytes() const
    {
        QFile f(file());
        // A missing file gives empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};
