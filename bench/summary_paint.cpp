// The Summary pane with 1,000 Info.plist entries: the refresh (card texts built and measured,
// cards stacked) and the paint of a window-sized view of the pane, with the shadows already
// cached and, once, with an empty cache. Prints median and worst in milliseconds.
#include "navigation/DropShadow.h"
#include "navigation/SummaryTexts.h"
#include "navigation/widgets/InfoLabel.h"
#include "navigation/widgets/InfoPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void Print(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.3f ms   worst %8.3f ms   (%zu runs)\n", what, ms[ms.size() / 2], ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    PlistValue::Dict entries;
    for (int i = 0; i < 1000; ++i)
        entries.insert(QStringLiteral("NSEntryKey%1").arg(i, 4, 10, QLatin1Char('0')),
                       PlistValue::string(QStringLiteral("A value of moderate length for entry %1").arg(i)));
    const PlistValue plist = PlistValue::dictionary(entries);

    InfoPane pane;
    pane.resize(1000, 600);
    // Without a project window the pane's own sources are empty: feed the cards directly.
    const QList<InfoLabel*>& cards = pane.Cards();
    for (InfoLabel* card : cards)
        QObject::disconnect(card, &InfoLabel::UpdateInfo, &pane, nullptr);
    QObject::connect(cards[0], &InfoLabel::UpdateInfo, cards[0], [&] {
        cards[0]->Text = SummaryTexts::PathsText(QStringLiteral("/Applications/Foo Bar.app"), QStringLiteral("/out"));
    });
    QObject::connect(cards[1], &InfoLabel::UpdateInfo, cards[1],
                     [&] { cards[1]->Text = SummaryTexts::PlistText(plist); });
    QObject::connect(cards[3], &InfoLabel::UpdateInfo, cards[3],
                     [&] { cards[3]->Text = SummaryTexts::LinesText({QStringLiteral("/r/one")}); });

    std::vector<double> refresh;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        pane.UpdateInfos();
        refresh.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("pane height with 1,000 entries: %d px\n", pane.height());

    QImage view(1000, 860, QImage::Format_ARGB32_Premultiplied);
    auto paintAt = [&](int y) {
        view.fill(Qt::gray);
        QElapsedTimer t;
        t.start();
        pane.render(&view, QPoint(), QRegion(0, y, 1000, 860), QWidget::DrawChildren);
        return t.nsecsElapsed() / 1e6;
    };
    DropShadow::ClearCache();
    const double cold = paintAt(0);
    std::vector<double> top, middle;
    for (int i = 0; i < 100; ++i) {
        top.push_back(paintAt(0));
        middle.push_back(paintAt(pane.height() / 2));
    }
    Print("refresh (texts, measure, layout)", refresh);
    std::printf("%-44s %8.3f ms\n", "paint of the top view, shadows not cached", cold);
    Print("paint of the top view, shadows cached", top);
    Print("paint of a middle view, shadows cached", middle);
    std::printf("cached shadow masks: %d\n", DropShadow::CachedCount());
    return 0;
}
