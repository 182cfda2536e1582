#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace {

class StandardErrorPrompter final : public Prompter
{
public:
    void ShowMessage(const QString& text) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    int Ask(const QString& title, const QString& text, const QStringList& buttons) override
    {
        std::fprintf(stderr, "%s: %s [%s] (no answer)\n", title.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData(), buttons.join(QStringLiteral(" / ")).toLocal8Bit().constData());
        std::fflush(stderr);
        return -1;
    }
};

} // namespace

Prompter::~Prompter() = default;

void Prompter::ShowMessageLater(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        ShowMessage(text);
        return;
    }
    // Whoever is installed by then shows it.
    QMetaObject::invokeMethod(
        app, [text] { Prompter::Current().ShowMessage(text); }, Qt::QueuedConnection);
}

Prompter& Prompter::Fallback()
{
    static StandardErrorPrompter fallback;
    return fallback;
}
