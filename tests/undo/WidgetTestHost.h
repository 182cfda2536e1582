/*
 * Gives undo tests a real WidgetUndoHost whose four commands only append their names to Calls, so
 * a test can read what ran and in which order. Strings builds the list to compare with.
 */
#pragma once

#include "undo/widgets/WidgetUndoHost.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <ostream>

// A widgets' host whose Edit-menu commands are recorded instead of reaching the engine.
struct RecordingHost
{
    // Declared before Host so that it is destroyed after it; the host's commands write here.
    QStringList Calls;
    std::unique_ptr<WidgetUndoHost> Host;

    explicit RecordingHost(std::function<QList<QMenu*>()> menus = {}, std::function<QList<QWidget*>()> windows = {})
    {
        UndoCommands commands;
        // The commands capture this, so a RecordingHost must stay where it was built.
        commands.Undo = [this] { Calls << QStringLiteral("Undo"); };
        commands.Redo = [this] { Calls << QStringLiteral("Redo"); };
        commands.UndoMenuEnable = [this] { Calls << QStringLiteral("UndoMenuEnable"); };
        commands.RedoMenuEnable = [this] { Calls << QStringLiteral("RedoMenuEnable"); };
        Host = std::make_unique<WidgetUndoHost>(std::move(menus), std::move(windows), std::move(commands));
    }
    WidgetUndoHost* operator->() const { return Host.get(); }
};

inline QStringList Strings(std::initializer_list<const char*> items)
{
    QStringList strings;
    for (const char* item : items)
        strings << QString::fromUtf8(item);
    return strings;
}

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
