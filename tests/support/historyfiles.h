#pragma once

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Files of the history of runs as tests make and count them.

// A run's line as the history holds it, its one device told apart by the slot.
inline QByteArray runLine(int slot)
{
    const QJsonObject device{
        {"kind", "printer"}, {"slot", slot}, {"ok", true}, {"warning", false}, {"reason", ""}};
    return QJsonDocument(QJsonObject{{"time", QDateTime::currentDateTime().toString(Qt::ISODate)},
                                     {"devices", QJsonArray{device}}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

// Lines as the history counts them: half a line at the end is one.
inline qsizetype linesIn(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray all = f.readAll();
    return all.count('\n') + (!all.isEmpty() && !all.endsWith('\n'));
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
