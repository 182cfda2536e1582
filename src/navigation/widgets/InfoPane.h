#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QWidget>

class InfoLabel;
class MainWindow;
class QPainter;
class QTimer;
class TitleLabel;

// The Summary pane: the target application's icon, the window's title and a column of cards on
// the project's paths, Info.plist entries, file types, resources, entitlements and signed items.
// It keeps no project data: each refresh rebuilds the card texts from the project window, and each
// layout stacks the cards that have text and gives the pane the height they need, so that the
// navigator scrolls over it. The texts are made on a pool thread from a copy of the window's
// values; the cards take them a moment after the refresh (infosUpdated).
class InfoPane final : public QWidget
{
    Q_OBJECT

public:
    explicit InfoPane(QWidget* parent = nullptr);

    // Refreshes the cards and lays the pane out again once their texts are made. A refresh overtaken
    // by a later one shows nothing of its own.
    void UpdateInfos();
    // A refresh has not reached the cards yet.
    bool IsUpdating() const { return mShownRefresh != mLastRefresh; }
    // Stacks the visible cards under the icon, sets the pane's height and, while the pane is the
    // navigator's current one, the navigator's scroll range.
    void UpdateLayout();

    // The bottom edge of the icon as of the last refresh.
    int FreeSpace = 0;

    // The cards in stacking order: File Paths, Info.plist Entries, File Types, Resources,
    // Entitlements, CodeSigning.
    const QList<InfoLabel*>& Cards() const { return mCards; }
    QWidget* InfoIcon() const { return mInfoIcon; }
    TitleLabel* InfoTitle() const { return mInfoTitle; }
    // Fires once, half a second after the pane is made: back to the navigator's origin, refresh.
    QTimer* Timer1() const { return mTimer1; }
    // The loaded application icon; null while the generic picture shows.
    const QImage& Appicon() const { return mAppicon; }
    // The icon file is being read (off the window's thread); the icon shows when it has been.
    bool AppiconReading() const { return !mIconReading.isEmpty(); }

    // Paints the icon on the icon control.
    void InfoIcon_Paint(QPainter& g);

Q_SIGNALS:
    // A refresh's texts are on the cards and the pane is laid out.
    void infosUpdated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MainWindow* ProjectWindow() const;
    bool IsCurrentPane() const;
    void Timer1_Action();
    void FillCard(int index, InfoLabel* card);
    void ShowTexts(const QStringList& texts);
    void LoadAppicon();

    QWidget* mInfoIcon;
    TitleLabel* mInfoTitle;
    QTimer* mTimer1;
    QList<InfoLabel*> mCards;
    QStringList mCardTexts;
    quint64 mLastRefresh = 0;
    quint64 mShownRefresh = 0;
    QImage mAppicon;
    // The icon file last found unreadable, so that paints do not read it again until it changes.
    QString mFailedIconPath;
    QDateTime mFailedIconTime;
    qint64 mFailedIconSize = -1;
    // The icon file being read, empty when none is.
    QString mIconReading;
};
