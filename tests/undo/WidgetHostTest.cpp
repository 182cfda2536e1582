/*
 * Exercises the widget undo host through its own methods, on real Qt widgets. One test checks
 * which controls a window lists and in what order, another how windows count as open, visible or
 * modified, and two more how radio groups and controls on background pages are restored. The
 * restoring tests share one path: a captured state is kept, compared after an edit, and the change
 * that comes back is handed to the restore. The same state variable has to be passed to later
 * comparisons, because a comparison moves it on to the present value.
 */
#include "WidgetTestHost.h"

#include "common/HangCeiling.h"
#include "controls/widgets/ProjectListBox.h"
#include "undo/widgets/ControlRevealer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Hands the widget back with its own type, so that one expression can create, name and use it, as
// the list below does with AddRow. The widget's parent is the one given to its constructor.
template <typename T> T* Named(QWidget* parent, const char* name, T* widget)
{
    widget->setObjectName(QString::fromLatin1(name));
    Q_UNUSED(parent);
    return widget;
}

// Puts order, name and container flag into one list that compares in a single step: a container
// named pane reads "pane[]", a plain control only its name.
QStringList Names(WidgetUndoHost* host, const QList<UndoHost::Member>& members)
{
    QStringList names;
    for (const UndoHost::Member& member : members)
        names << host->ControlName(member.object) + (member.isContainer ? QStringLiteral("[]") : QString());
    return names;
}

// Controls in child order, depth first, through group boxes, tab pages and scroll areas, without
// the controls' own insides; a marked pane container stands for its controls.
TEST(WidgetHost, MembersWalkThroughLayoutWidgetsAndStopAtContainers)
{
    RecordingHost host;
    QWidget window;
    Named(&window, "first", new QLineEdit(&window));
    auto* group = new QGroupBox(QStringLiteral("Options"), &window);
    Named(group, "inGroup", new QCheckBox(group));
    auto* tabs = new QTabWidget(&window);
    // The page needs no parent here, since addTab makes the tab widget its owner; the scroll area
    // does the same for its content below.
    auto* page = new QWidget;
    Named(page, "onTab", new QLineEdit(page));
    tabs->addTab(page, QStringLiteral("Page"));
    auto* pane = Named(&window, "pane", new QWidget(&window));
    WidgetUndoHost::MarkContainer(pane, QStringLiteral("Pane Title"));
    Named(pane, "inPane", new QLineEdit(pane));
    auto* scroll = new QScrollArea(&window);
    auto* content = new QWidget;
    Named(content, "scrolled", new QSlider(content));
    scroll->setWidget(content);
    auto* combo = Named(&window, "combo", new QComboBox(&window));
    // An editable combo box has a line edit inside it. The expected list holds only "combo", so
    // the walk must stop at the control.
    combo->setEditable(true);
    Named(&window, "list", new ProjectListBox(2, &window))->AddRow();
    Named(&window, "label", new QLabel(QStringLiteral("text"), &window));

    QStringList names = Names(host.Host.get(), host->Members(&window));
    // The scroll areas' bars and the tab bar: no kind the engine keeps.
    names.removeAll(QStringLiteral("QScrollBar"));
    // Qt gives its internal helper widgets names that begin with "qt_". They are dropped so that
    // the comparison covers only the controls made above.
    names.removeIf([](const QString& name) { return name.startsWith(QLatin1String("qt_")); });
    EXPECT_EQ(names, Strings({"first", "inGroup", "onTab", "pane[]", "scrolled", "combo", "list", "label"}));
    // Asked for the pane itself, the host lists what is inside; from the window the pane is a
    // single entry.
    EXPECT_EQ(Names(host.Host.get(), host->Members(pane)), Strings({"inPane"}));
    EXPECT_EQ(host->ContainerTitle(pane), QStringLiteral("Pane Title"));
    EXPECT_TRUE(host->IsWindowOrContainer(pane));
    EXPECT_TRUE(host->IsWindowOrContainer(&window));
    EXPECT_FALSE(host->IsWindowOrContainer(combo));
    EXPECT_EQ(host->TopLevelWindow(pane->findChild<QLineEdit*>()), &window);
    // A control without an object name goes by its class name. This one is made after the lists
    // were taken, so it does not appear in them.
    EXPECT_EQ(host->ControlName(new QLineEdit(&window)), QStringLiteral("QLineEdit"));

    // This pane has no parent, so Qt itself would call it a window. The container mark has to win,
    // and the field in it gets no top-level window.
    QWidget loosePane;
    WidgetUndoHost::MarkContainer(&loosePane, QStringLiteral("Loose"));
    auto* looseField = new QLineEdit(&loosePane);
    EXPECT_EQ(host->TopLevelWindow(looseField), nullptr) << "a pane not placed in a window has none";
}

// A window that can turn down its own closing: an ignored close event makes close() return false
// and leaves the window shown. Once refuse is false the event stays accepted, as Qt delivers it.
class RefusingWindow : public QWidget
{
public:
    bool refuse = true;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (refuse)
            event->ignore();
    }
};

TEST(WidgetHost, WindowsAreOpenUntilClosedAndVisibleWhenShown)
{
    // On the heap because WA_DeleteOnClose makes Qt delete the window after it closes, which a
    // window on the stack would not survive.
    auto* first = new QWidget;
    first->setAttribute(Qt::WA_DeleteOnClose);
    RefusingWindow second;
    QWidget hidden;
    QPointer<QWidget> firstAlive(first);
    // Supplies the window order, and still lists a closed window while its object exists. Leaving
    // closed windows out is therefore the host's work. The QPointer turns null on deletion, so no
    // dangling pointer gets into the list.
    RecordingHost host({}, [&] {
        QList<QWidget*> order;
        if (firstAlive)
            order << firstAlive;
        order << &second << &hidden;
        return order;
    });
    first->show();
    second.show();

    EXPECT_EQ(host->Windows(), (QList<QObject*>{first, &second, &hidden}));
    EXPECT_TRUE(host->IsWindowVisible(first));
    EXPECT_FALSE(host->IsWindowVisible(&hidden));
    EXPECT_TRUE(host->IsWindowOpen(&hidden)) << "hidden is not closed";

    EXPECT_FALSE(second.close());
    // Runs the pending events first, so the answer also holds after work that was put off during
    // the refused close.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->IsWindowOpen(&second)) << "a refused close leaves the window open";
    second.hide();
    EXPECT_TRUE(host->IsWindowOpen(&second));

    // Closing only schedules the deletion, so first is still a valid pointer in the next two
    // checks. The wait after them runs the event loop until the object is gone.
    first->close();
    EXPECT_FALSE(host->IsWindowOpen(first));
    EXPECT_EQ(host->Windows(), (QList<QObject*>{&second, &hidden}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firstAlive; }, HangCeilingMs));

    second.refuse = false;
    second.show();
    second.close();
    EXPECT_FALSE(host->IsWindowOpen(&second));
    second.show();
    EXPECT_TRUE(host->IsWindowOpen(&second)) << "shown again, open again";

    host->SetContentsChanged(&second, true);
    EXPECT_TRUE(host->ContentsChanged(&second));
    EXPECT_TRUE(second.isWindowModified());
}

// One change of selection is one change of its group, whichever button is compared first; groups
// are the buttons of one parent.
TEST(WidgetHost, RadioGroups)
{
    RecordingHost host;
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Two parents make two groups, since Qt keeps radio buttons exclusive among siblings.
    auto* left = new QWidget(window);
    auto* right = new QWidget(window);
    QList<QRadioButton*> a{new QRadioButton(left), new QRadioButton(left), new QRadioButton(left)};
    QList<QRadioButton*> b{new QRadioButton(right), new QRadioButton(right)};
    a[0]->setChecked(true);
    window->show();

    QList<QRadioButton*> all = a + b;
    QHash<QRadioButton*, UndoDict> recorded;
    // Captures all five buttons, yet only two groups are expected: three buttons share one and two
    // share the other.
    for (QRadioButton* button : all)
        recorded.insert(button, *host->CaptureControl(button));
    EXPECT_EQ(host->States().Radios().Count(), 2);

    // The selection moves from a[0] to a[2], so two buttons toggle, but only the first one
    // compared may report it. The change's Value is the button to go back to, a[0].
    a[2]->click();
    QList<UndoDict> changes;
    QList<QRadioButton*> reporters;
    for (QRadioButton* button : all)
        if (std::optional<UndoDict> change = host->CompareControl(button, recorded[button])) {
            changes << *change;
            reporters << button;
        }
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].value(QStringLiteral("UndoType")).toString(), QStringLiteral("Multiple Selection Change"));
    EXPECT_EQ(changes[0].value(QStringLiteral("Value")).value<QPointer<QObject>>(), a[0]);

    // Connected after the click, so it counts only what the restore does: a[0] turns on once.
    int toggles = 0;
    QObject::connect(a[0], &QRadioButton::toggled, window, [&toggles] { ++toggles; });
    ASSERT_TRUE(host->RestoreControl(reporters[0], changes[0]));
    EXPECT_TRUE(a[0]->isChecked());
    EXPECT_FALSE(a[2]->isChecked());
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(window->focusWidget(), a[0]);

    // The same button's state, compared after the restore, gives the opposite step, back to a[2].
    const std::optional<UndoDict> redo = host->CompareControl(reporters[0], recorded[reporters[0]]);
    ASSERT_TRUE(redo);
    EXPECT_EQ(redo->value(QStringLiteral("Value")).value<QPointer<QObject>>(), a[2]);

    // A group that had nothing selected goes back to nothing selected.
    b[1]->click();
    // b[0] is compared although b[1] was clicked, as either one answers for the group. The Value
    // key is present but holds a null pointer, which stands for no selection.
    const std::optional<UndoDict> fromNone = host->CompareControl(b[0], recorded[b[0]]);
    ASSERT_TRUE(fromNone);
    EXPECT_TRUE(fromNone->contains(QStringLiteral("Value")));
    EXPECT_FALSE(fromNone->value(QStringLiteral("Value")).value<QPointer<QObject>>());
    // Qt does not let setChecked(false) clear the checked button of an exclusive group, so the
    // restore needs more than that call to reach this state.
    ASSERT_TRUE(host->RestoreControl(b[0], *fromNone));
    EXPECT_FALSE(b[0]->isChecked());
    EXPECT_FALSE(b[1]->isChecked());

    // Only the selected button has a state to save; for an unselected one the result is empty.
    EXPECT_EQ(*host->SavingState(a[0]), (UndoDict{{QStringLiteral("Value"), true}}));
    EXPECT_FALSE(host->SavingState(a[1]));

    window->close();
    // Read while the window's deletion is only scheduled, so it is the closing that drops the
    // groups, not the destruction of the buttons.
    EXPECT_EQ(host->States().Radios().Count(), 0) << "a closed window's groups are dropped";
}

// Stands in for a pane navigator and notes each control it is asked to bring forward, in the order
// of the calls.
class RevealingPane : public QWidget, public ControlRevealer
{
public:
    QList<QWidget*> revealed;
    void RevealControl(QWidget* control) override { revealed << control; }
};

// A restore brings the control into view: its tab page, and the pane navigator that holds it.
TEST(WidgetHost, RestoreRevealsTheControl)
{
    RecordingHost host;
    QWidget window;
    auto* navigator = new RevealingPane;
    navigator->setParent(&window);
    auto* tabs = new QTabWidget(navigator);
    tabs->addTab(new QWidget, QStringLiteral("First"));
    auto* page = new QWidget;
    auto* box = new QCheckBox(page);
    tabs->addTab(page, QStringLiteral("Second"));
    window.show();
    // The box is on the second page and so not visible at this point. The restore must still
    // accept it, unlike a control that was itself hidden, and switch the page.
    ASSERT_EQ(tabs->currentIndex(), 0);

    std::optional<UndoDict> recorded = host->CaptureControl(box);
    box->setChecked(true);
    const std::optional<UndoDict> change = host->CompareControl(box, *recorded);
    ASSERT_TRUE(change);
    ASSERT_TRUE(host->RestoreControl(box, *change));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(navigator->revealed, QList<QWidget*>{box});
    EXPECT_FALSE(box->isChecked());
}

} // namespace
