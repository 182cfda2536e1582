#include "signing/widgets/SigningWindow.h"

SigningWindow::SigningWindow(QWidget* parent)
    : PlaceholderPane(QStringLiteral("CodeSign"),
                      QStringLiteral("The signing identity, the items left out and the signing options."), parent)
{}

void SigningWindow::LoadInfo(const PlistValue& settings)
{
    if (settings.isDictionary())
        mSettings = settings;
    else
        mSettings.remove(QStringLiteral("ExclusionList"));
    SetDetail(mSettings.value(QStringLiteral("AppSigningCerificate")).toString());
}
