// Runs the two-line display test of the main window once, then the port scan of the display
// settings dialog, as whatever user it was started as, on the program folder given. Prints one
// line of JSON: the messages shown, in order, and the ports the scan listed.
#include "base/programfolder.h"
#include "console/anamenu.h"
#include "display/musteriekranayar.h"
#include "platform/mscomm.h"
#include "platform/platform.h"
#include "support/recordingtoolkit.h"
#include "widgets/fonts.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    InstallFontSubstitutions();
    RecordingToolkit toolkit;
    MSCommPorts serial;
    Platform platform{.toolkit = &toolkit, .serial = &serial};
    anamenu window(platform);
    window.show();

    QTest::mouseClick(window.musteriekrani1, Qt::LeftButton);
    window.Command2_Click();
    musteriekranayar* dialog = window.DisplaySettings();
    QTest::mouseClick(dialog->Command2, Qt::LeftButton);

    QJsonArray listed;
    for (int i = 0; i < dialog->teraziport->count(); ++i)
        listed << dialog->teraziport->itemText(i);
    const QJsonObject result{{"messages", QJsonArray::fromStringList(toolkit.messages)}, {"scan", listed}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
