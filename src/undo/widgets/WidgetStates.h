#pragma once

#include "undo/UndoHost.h"
#include "undo/widgets/RadioGroups.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

class QTextDocument;
class QWidget;

// The state of each kind of control the undo engine tracks, read from and written back into the
// Qt widgets: text fields, plain and styled text areas, combo boxes and pop-up menus, check boxes,
// radio groups, sliders and project list boxes.
class WidgetStates final
{
public:
    enum class Kind {
        Other,
        TextField,
        PlainArea,
        StyledArea,
        ComboBox,
        PopupMenu,
        RadioButton,
        CheckBox,
        Slider,
        ListBox
    };
    static Kind KindOf(const QObject* control);

    WidgetStates();
    ~WidgetStates();

    std::optional<UndoDict> Capture(QWidget* control);
    std::optional<UndoDict> Compare(QWidget* control, UndoDict& recorded);
    bool Restore(QWidget* control, const UndoDict& change);
    std::optional<UndoDict> SavingState(QWidget* control);
    void Forget(const QObject* control);
    void ForgetWindow(const QWidget* window);

    // Comparisons a poll may skip because the control's change counter has not moved since its
    // state was last recorded (list boxes: their revision; text areas: their document's edits).
    // Off only to prove that the counters give the answers of full comparisons.
    void SetUseChangeCounters(bool use) { mUseCounters = use; }

    const RadioGroups& Radios() const { return mRadios; }
    // A plain text area's text as the undo state keeps it: paragraph and line separators as line
    // feeds, no-break spaces kept.
    static QString PlainAreaText(const QTextDocument& document);

private:
    struct Seen
    {
        QPointer<QObject> Source; // the list box, or the text area's document
        quint64 Count = 0;
    };
    struct StyledCapture
    {
        QPointer<QTextDocument> Document;
        quint64 Count = 0;
        UndoDict State;
    };
    bool UnchangedSinceSeen(const QObject* control, const QObject* source, quint64 count) const;
    void NoteSeen(const QObject* control, QObject* source, quint64 count);
    quint64 DocumentEdits(QTextDocument* document);
    void DisallowUndos(QWidget* area, QTextDocument* document);

    RadioGroups mRadios;
    // Edits seen per document, counted once a document is first captured.
    QHash<const QTextDocument*, quint64> mDocumentEdits;
    QHash<const QObject*, Seen> mSeen;
    // The last full capture of each styled text area, with its document's edit count then.
    QHash<const QObject*, StyledCapture> mStyledCaptures;
    // The text areas whose own undo is switched off, with the document it was switched off for.
    QHash<const QObject*, QPointer<QTextDocument>> mUndosDisabled;
    QObject mConnections;
    bool mUseCounters = true;
};
