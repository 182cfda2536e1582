#pragma once

#include "icons/IconPaneModel.h"
#include "icons/PictureReader.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMimeData;
class QPushButton;
class QTimer;
class QuollScrollingCanvas;

// The Icons pane: the .icns files of the project's Icons folder, one size at a time on a
// scrolling canvas, with the file list, the size rows and the view controls lying on it. Every
// edit saves the selected file on a worker thread; a failure is told to the user and the rows
// keep the edit.
class IconEdit final : public QWidget
{
    Q_OBJECT

public:
    explicit IconEdit(QWidget* parent = nullptr);
    ~IconEdit() override;

    // Configures a canvas the way this pane uses it (also for the canvas's own tests).
    static void SetUpCanvas(QuollScrollingCanvas& canvas, QSize size);
    // Draws what lies over the icons: the hint pill, and the drop frame while a drag is over it.
    // Placed by the whole view (of the given size) also when g covers only part of it, whose
    // top-left corner lies at origin in the view.
    static void PaintOverlay(QPainter& g, QSize view, QPointF origin, bool dragInProgress);

    // The project package (empty while the project has none); the project window sets it.
    std::function<QString()> PackagePath;
    // Lists the icon files of the package the project window has just loaded.
    void ProjectLoaded();
    // Shows the zoom choices at a screen position and gives the one picked (null: dismissed).
    std::function<QAction*(QMenu& menu, QPoint globalPosition)> ZoomMenuPresenter;

    QuollScrollingCanvas* Canvas1() const { return mCanvas1; }
    QListWidget* Listbox1() const { return mListbox1; }
    QListWidget* IconListBox() const { return mIconListBox; }
    QPushButton* RemoveIconButton() const { return mRemoveIconButton; }
    QPushButton* AddIconButton() const { return mAddIconButton; }
    QWidget* Canvas2() const { return mCanvas2; }
    QWidget* Canvas3() const { return mCanvas3; }
    QCheckBox* CheckBox1() const { return mCheckBox1; }
    QTimer* ListInitTimer() const { return mListInitTimer; }
    QTimer* Timer1() const { return mTimer1; }

    const IconPaneModel& Model() const { return mModel; }
    bool DragInProgress() const { return mDragInProgress; }
    double Hue() const { return h; }
    double Value() const { return v; }

    // The project window's enabling pass while this pane is current.
    void Event_EnableMenuItems();
    bool _EditClear_Action();
    bool _EditCut_Action();
    bool _EditPaste_Action();
    bool _myEditCopy_Action();

    // What a drop onto the canvas does.
    void Canvas1_DropObject(const QMimeData* data);
    void ListInitTimer_Action();
    void Timer1_Action();

    // True while a save is being written or waits for its turn, a dropped or pasted picture that
    // will be placed and saved being read included.
    bool SavePending() const;
    // Places the dropped and pasted pictures still being read and reads a selected file's rows to
    // their end, then writes every waiting save before returning (the pane closing, another file
    // selected).
    void FinishSaves();
    // True while the selected file is being read on a worker thread (its rows are empty until then).
    bool LoadPending() const { return mModel.Loading(); }

    // The 20 x 20 two-tone tile of the current colours.
    QImage BackgroundTile() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct PendingSave
    {
        QString path;
        IconSizes::Rows rows;
        quint64 generation = 0;
    };
    struct SaveOutcome
    {
        QString path;
        IconSizes::Rows rows;
        Status status;
        quint64 generation = 0;
    };

    void buildCanvas();
    void buildControls();
    void layoutControls();
    void addMenuHandlers();

    void mEditCopy();
    // later: for what ends on its own time, whose message must not hold up whoever runs then.
    void report(const Status& status, const QString& action, bool later = false);
    void rebuildIconList();
    void showRows();
    void SetDisplaypicture(const QImage& picture);
    void setTile();

    void iconListChanged();
    // Tells the user when the selected file could not be read whole, once for as long as the file
    // and its problem stay the same (unless the user selects it anew).
    void tellProblem();
    // Ends a rename still being typed in the file list, as leaving it would.
    void commitRename();
    void iconRenamed(QListWidgetItem* item);
    void sizeListChanged();
    void addIconFile();
    void removeIconFile();
    void zoomMenu();

    // Reading the selected file on a worker thread; a command on the rows waits for the read first.
    void startLoad(const QString& path);
    void loadFinished(quint64 load);
    void finishLoad();

    // Dropped and pasted pictures come from outside: they are read on worker threads and placed
    // here in the order they were given. A command on the rows places those still waiting first.
    struct Intake
    {
        QList<IconPaneModel::DroppedItem> items;
        QString refusal; // why the picture that ended it was not placed, when the user is told
        QString refused; // the file it came from, if any
    };
    void startIntake(bool paste, const QStringList& files, const PictureReader::OfferedPicture& offered);
    void intakeFinished();
    void placeIntake();
    void finishIntakes();

    Status queueSave(const QString& path, const IconSizes::Rows& rows);
    void startNextSave();
    void saveFinished(quint64 job);

    IconPaneModel mModel;
    QuollScrollingCanvas* mCanvas1 = nullptr;
    QListWidget* mListbox1 = nullptr;
    QListWidget* mIconListBox = nullptr;
    QLabel* mLabel3 = nullptr;
    QPushButton* mRemoveIconButton = nullptr;
    QPushButton* mAddIconButton = nullptr;
    QLabel* mLabel4 = nullptr;
    QWidget* mCanvas2 = nullptr;
    QWidget* mCanvas3 = nullptr;
    QCheckBox* mCheckBox1 = nullptr;
    QTimer* mListInitTimer = nullptr;
    QTimer* mTimer1 = nullptr;

    double h = 0;
    double s = 0.5;
    double v = 0.5;
    bool mDragInProgress = false;
    double VDir = 0.004;
    bool mUpdating = false;
    QPointer<QWidget> mHandlersWindow;
    // What the user was told about a file, by its path.
    struct ToldProblem
    {
        qint64 size = -1;
        QDateTime modified;
        QString problem;
        bool operator==(const ToldProblem&) const = default;
    };
    QHash<QString, ToldProblem> mToldProblems;

    struct LoadOutcome
    {
        QString path;
        IconSizes::Rows rows;
        QString problem;
    };
    QFutureWatcher<LoadOutcome>* mLoadWatcher = nullptr;
    quint64 mLoads = 0;

    struct PendingIntake
    {
        bool paste = false;
        QString package; // the project it was given to: nothing is placed in another
        QFutureWatcher<Intake>* watcher = nullptr;
    };
    QList<PendingIntake> mIntakes;

    QList<PendingSave> mSaveQueue;
    QFutureWatcher<SaveOutcome>* mSaveWatcher = nullptr;
    quint64 mRunningJob = 0;
    quint64 mGeneration = 0;
    QHash<QString, quint64> mLatestGeneration;
};
