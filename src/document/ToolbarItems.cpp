/*
 * Describes the project window's toolbar through functions that keep no state: lists of
 * identifiers, and a lookup from an identifier to its button. The strings in both lists must match
 * those ItemFor compares, or a listed button gets no item.
 */
#include "document/ToolbarItems.h"

namespace ToolbarItems {

QString FlexibleSpace()
{
    return QStringLiteral("NSToolbarFlexibleSpaceItem");
}

QStringList AllowedItemIdentifiers()
{
    return {QStringLiteral("UpdateBundle"), QStringLiteral("SignBundle"), QStringLiteral("BuildInstaller"),
            FlexibleSpace()};
}

// The flexible space is listed twice, so whatever builds the toolbar from this list must accept a
// repeated identifier.
QStringList DefaultItemIdentifiers()
{
    return {FlexibleSpace(), QStringLiteral("UpdateBundle"), QStringLiteral("SignBundle"),
            QStringLiteral("BuildInstaller"), FlexibleSpace()};
}

std::optional<Item> ItemFor(const QString& identifier)
{
    // "signbundle" therefore finds the same SignBundleButton item as "SignBundle".
    const auto is = [&](const char* name) { return identifier.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("UpdateBundle"))
        return Item{QStringLiteral("UpdateBundleButton"), JobButton::BundleUpdate};
    if (is("SignBundle"))
        return Item{QStringLiteral("SignBundleButton"), JobButton::CodeSign};
    if (is("BuildInstaller"))
        return Item{QStringLiteral("PackageButton"), JobButton::Package};
    return std::nullopt;
}

QSize ImageSize(JobButton button)
{
    // The certificate stack is drawn wider than the two others.
    return button == JobButton::CodeSign ? QSize(20, 17) : QSize(17, 17);
}

} // namespace ToolbarItems
