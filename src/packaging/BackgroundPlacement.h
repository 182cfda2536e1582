#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// How the installer's background picture sits in the picture well: one of nine alignments and
// three scalings, the same texts as the Align and Scale menus.
enum class BackgroundScaling { ToFit, None, Proportional };

std::optional<Qt::Alignment> BackgroundAlignmentNamed(const QString& text);
std::optional<BackgroundScaling> BackgroundScalingNamed(const QString& text);

// The picture's frame inside a well of the given size. "To Fit" fills the well; "None" keeps
// the picture's size; "Proportional" shrinks a picture larger than the well, keeping its
// proportions, and never enlarges one.
QRectF PlaceBackground(const QSizeF& picture, const QSizeF& well, Qt::Alignment alignment, BackgroundScaling scaling);
