#pragma once

#include <QString>

class QPushButton;
class QWidget;

// What the editor panes share: the 20 by 20 "+" and "-" buttons, and the package of the project
// window a pane sits in.
namespace EditorParts {

QPushButton* SmallButton(QWidget* parent, const QString& name, const QString& text);
// The project package of the pane's window; empty when it has none (or no project window).
QString ProjectPackage(const QWidget* pane);
// Tells the user that elements of a list that are not dictionaries were left out (nothing for 0),
// in front of the pane's window. Lists load with their project: the message waits for no one.
void TellSkipped(const QWidget* pane, const QString& key, int count);

} // namespace EditorParts
