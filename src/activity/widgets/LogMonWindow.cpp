#include "activity/widgets/LogMonWindow.h"

LogMonWindow::LogMonWindow(QWidget* parent)
    : PlaceholderPane(QStringLiteral("SysLog Monitor"),
                      QStringLiteral("The system log messages of the target application."), parent)
{}

void LogMonWindow::StartLog()
{
    SetDetail(QString());
}
