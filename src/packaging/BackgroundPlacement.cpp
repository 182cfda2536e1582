/*
 * Turns the installer's menu texts into an alignment and a scaling, and computes from them the
 * rectangle the background takes in the well. Both lookups go by position in the lists of
 * InstallerSettings, so the order here and there must stay the same.
 */
#include "packaging/BackgroundPlacement.h"

#include "packaging/InstallerSettings.h"

#include <algorithm>

std::optional<Qt::Alignment> BackgroundAlignmentNamed(const QString& text)
{
    // Entry i belongs to text i of InstallerAlignItems: "Top Left" is at index 5, and so is its
    // pair of flags.
    static const Qt::Alignment alignments[] = {Qt::AlignCenter,
                                               Qt::AlignLeft | Qt::AlignVCenter,
                                               Qt::AlignRight | Qt::AlignVCenter,
                                               Qt::AlignTop | Qt::AlignHCenter,
                                               Qt::AlignBottom | Qt::AlignHCenter,
                                               Qt::AlignTop | Qt::AlignLeft,
                                               Qt::AlignTop | Qt::AlignRight,
                                               Qt::AlignBottom | Qt::AlignLeft,
                                               Qt::AlignBottom | Qt::AlignRight};
    const qsizetype i = InstallerAlignItems().indexOf(text);
    if (i < 0)
        return std::nullopt;
    return alignments[i];
}

std::optional<BackgroundScaling> BackgroundScalingNamed(const QString& text)
{
    const qsizetype i = InstallerScaleItems().indexOf(text);
    if (i < 0)
        return std::nullopt;
    // Valid only while the enumerators follow the order of InstallerScaleItems.
    return static_cast<BackgroundScaling>(i);
}

QRectF PlaceBackground(const QSizeF& picture, const QSizeF& well, Qt::Alignment alignment, BackgroundScaling scaling)
{
    // An empty picture ends here, before its width or height could become a divisor below.
    if (scaling == BackgroundScaling::ToFit || picture.isEmpty())
        return QRectF(QPointF(0, 0), scaling == BackgroundScaling::ToFit ? well : QSizeF(0, 0));
    QSizeF size = picture;
    if (scaling == BackgroundScaling::Proportional && (size.width() > well.width() || size.height() > well.height())) {
        // The tighter side decides: 800 × 400 in a 400 × 300 well gives min(0.5, 0.75) = 0.5, so
        // 400 × 200.
        const double factor = std::min(well.width() / size.width(), well.height() / size.height());
        size = QSizeF(size.width() * factor, size.height() * factor);
    }
    // Centred unless a flag below says otherwise. An unscaled picture wider than the well gets a
    // negative x: 800 in 400 starts at -200, or at -400 when aligned right.
    double x = (well.width() - size.width()) / 2.0;
    double y = (well.height() - size.height()) / 2.0;
    if (alignment & Qt::AlignLeft)
        x = 0;
    else if (alignment & Qt::AlignRight)
        x = well.width() - size.width();
    if (alignment & Qt::AlignTop)
        y = 0;
    else if (alignment & Qt::AlignBottom)
        y = well.height() - size.height();
    return QRectF(QPointF(x, y), size);
}
