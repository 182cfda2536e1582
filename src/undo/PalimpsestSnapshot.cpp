/*
 * Turns the current state of a window's controls into a text document and works out each window's
 * changed flag. A walk over the host's members builds a nested list of entries, panes within
 * windows, and a stream writer renders it as XML under a plist root. The text is meant to be
 * compared for equality, so its order and number formats must stay the same from one capture to
 * the next. A snapshot stored as saved state stays in the shared engine state, and the flag pass
 * captures the window again and compares the two texts.
 */
#include "undo/PalimpsestState.h"
#include "undo/Palimpsest_CustomUndo.h"
#include "undo/UndoKeys.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QXmlStreamWriter>

namespace PalimpsestInternals {

namespace {

// Quality 100 asks for the least compression; PNG is lossless, so the pixels are the same either
// way. A null image fails to save and gives an empty array.
QByteArray PngOf(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return png;
}

// Judges by the stored type, not the value, so a null pointer counts as an object too.
bool IsObject(const QVariant& value)
{
    const QMetaType type = value.metaType();
    return type.flags().testFlag(QMetaType::PointerToQObject) || type.flags().testFlag(QMetaType::IsPointer) ||
           type.id() == qMetaTypeId<QPointer<QObject>>();
}

// An array that holds objects (a control, say) has no form in the document: its entry is left out.
bool HoldsObjects(const QVariantList& array)
{
    // Looks at direct members only; objects in a list nested inside this one are written as empty
    // Value elements.
    for (const QVariant& member : array) {
        if (IsObject(member))
            return true;
    }
    return false;
}

void WriteValue(QXmlStreamWriter& xml, const QVariant& value);

// QVariantMap iterates in ascending key order, so equal maps give equal text whatever order they
// were filled in.
void WriteDict(QXmlStreamWriter& xml, const QVariantMap& dict)
{
    xml.writeStartElement(QStringLiteral("dict"));
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        // Tested before the key is written, or the key would stand in the document without a
        // value.
        if (it.value().metaType().id() == QMetaType::QVariantList && HoldsObjects(it.value().toList()))
            continue;
        if (!it.key().isEmpty())
            xml.writeTextElement(QStringLiteral("key"), it.key());
        WriteValue(xml, it.value());
    }
    xml.writeEndElement();
}

void WriteValue(QXmlStreamWriter& xml, const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        return;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        return;
    case QMetaType::QColor:
        // HexArgb includes the alpha, so a change of opacity alone changes the text; opaque red is
        // #ffff0000.
        xml.writeTextElement(QStringLiteral("string"), value.value<QColor>().name(QColor::HexArgb));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        xml.writeTextElement(QStringLiteral("integer"), value.toString());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits tell different doubles apart: 0.1 is written as
        // 0.10000000000000001.
        xml.writeTextElement(QStringLiteral("double"), QString::number(value.toDouble(), 'g', 17));
        return;
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return;
    case QMetaType::QVariantMap:
        WriteDict(xml, value.toMap());
        return;
    case QMetaType::QByteArray:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return;
    case QMetaType::QImage:
        xml.writeTextElement(QStringLiteral("picturedata"),
                             QString::fromLatin1(PngOf(value.value<QImage>()).toBase64()));
        return;
    case QMetaType::QPixmap:
        xml.writeTextElement(QStringLiteral("picturedata"),
                             QString::fromLatin1(PngOf(value.value<QPixmap>().toImage()).toBase64()));
        return;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        xml.writeStartElement(QStringLiteral("array"));
        // toList also turns a QStringList into a list of variants, so both kinds share this loop.
        for (const QVariant& member : value.toList())
            WriteValue(xml, member);
        xml.writeEndElement();
        return;
    }
    default:
        // Values the document has no form for (controls, other objects, nothing) stand as an empty
        // element, so their presence still shows.
        xml.writeEmptyElement(QStringLiteral("Value"));
        return;
    }
}

// Keeps the order of the list and allows repeated names, unlike WriteDict. A control without a
// name still has its value written, just with no key before it.
void WriteEntries(QXmlStreamWriter& xml, const SnapshotDict& dict)
{
    xml.writeStartElement(QStringLiteral("dict"));
    for (const SnapshotEntry& entry : dict) {
        if (entry.isContainer) {
            // A pane without a title has no name in the document; it is left out whole.
            if (entry.name.isEmpty())
                continue;
            xml.writeTextElement(QStringLiteral("key"), entry.name);
            WriteEntries(xml, entry.members);
            continue;
        }
        if (!entry.name.isEmpty())
            xml.writeTextElement(QStringLiteral("key"), entry.name);
        WriteValue(xml, entry.value);
    }
    xml.writeEndElement();
}

} // namespace

std::optional<UndoDict> XMLGetStateForSaving(QObject* control)
{
    std::optional<UndoDict> state;
    if (Palimpsest_CustomUndo* custom = Host().CustomUndo(control))
        state = custom->CustomUndo_GetCurrentState();
    else
        state = Host().SavingState(control);
    if (!state)
        return std::nullopt;
    // The menu label is not content of the control. Removing it before the test below lets a state
    // that held nothing else count as empty.
    state->remove(UndoKeys::kUndoType);
    if (state->isEmpty())
        return std::nullopt;
    return state;
}

// Depth first, in the host's member order. An ignored member is skipped with everything inside it.
// A pane gets an entry even when nothing in it has a state, while a control without one gets none.
SnapshotDict XMLGetStateAsDict(QObject* windowOrContainer)
{
    SnapshotDict dict;
    if (!windowOrContainer)
        return dict;
    UndoHost& host = Host();
    for (const UndoHost::Member& member : host.Members(windowOrContainer)) {
        if (!member.object || IsIgnored(member.object))
            continue;
        if (member.isContainer) {
            SnapshotEntry entry;
            entry.isContainer = true;
            entry.name = host.ContainerTitle(member.object);
            entry.members = XMLGetStateAsDict(member.object);
            dict.append(entry);
            continue;
        }
        if (std::optional<UndoDict> state = XMLGetStateForSaving(member.object)) {
            SnapshotEntry entry;
            entry.name = host.ControlName(member.object);
            entry.value = *state;
            dict.append(entry);
        }
    }
    return dict;
}

QString XMLDictToDoc(const SnapshotDict& dict)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("plist"));
    WriteEntries(xml, dict);
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

QString _XMLFromWindow(QObject* window)
{
    _initUndo(1000);
    return XMLDictToDoc(XMLGetStateAsDict(window));
}

// The snapshot is later compared character for character with a fresh XMLDictToDoc text, so it
// must be in exactly that form, as _XMLFromWindow returns it. A later call replaces the window's
// earlier snapshot.
void _SetSavedState(QObject* window, const QString& snapshot)
{
    _initUndo(1000);
    if (!window)
        return;
    // savedStates is keyed by raw address; watching the window's destruction keeps a new window at
    // the same address from inheriting this snapshot.
    Watch(window);
    State().savedStates.insert(window, snapshot);
    SetChangedFlags();
}

// Counts undo steps only; redo steps are not looked at.
bool _HasUndos(QObject* window)
{
    _initUndo(1000);
    if (State().inited < 1)
        return false;
    for (const UndoStep& step : State().undoDicts) {
        if (CheckDictForUndos(window, step))
            return true;
    }
    return false;
}

void SetChangedFlags()
{
    // A reference to the live state, not a copy, so the reads below see what the poll has just
    // recorded.
    const EngineState& s = State();
    if (!s.setsContentChangedFlags)
        return;
    // Asked between polls, the flags must come from what the engine has recorded, so the poll comes
    // first: a change it had not met, taken back by hand before its next poll, would make no step
    // there, and a flag raised from it now would never be asked again.
    RecordSteps(FindAllChanges());
    UndoHost& host = Host();
    for (QObject* window : host.Windows()) {
        if (!window || !host.IsWindowOpen(window))
            continue;
        // The window's own answer comes first, then its saved snapshot, then its undo steps. If a
        // value goes from 5 to 6 and back to 5 with a poll after each edit, two steps exist: a
        // window with a snapshot taken at 5 compares equal and is unchanged, while one without a
        // snapshot counts as changed.
        bool changed = false;
        if (Palimpsest_SavedContent* content = host.SavedContent(window)) {
            changed = content->ContentDiffersFromSaved();
        } else if (auto saved = s.savedStates.constFind(window); saved != s.savedStates.constEnd()) {
            changed = XMLDictToDoc(XMLGetStateAsDict(window)) != *saved;
        } else {
            changed = _HasUndos(window);
        }
        // The host is told only when the flag really flips, not on each pass.
        if (host.ContentsChanged(window) != changed)
            host.SetContentsChanged(window, changed);
    }
}

} // namespace PalimpsestInternals
