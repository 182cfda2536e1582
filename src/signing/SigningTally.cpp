/*
 * Counts the signing commands of a run, collects the paths that failed and keeps the last
 * verification result, then derives the outcome and the row's titles from these. Results must be
 * recorded before Outcome and EndTitle are called, since both look only at the state so far.
 */
#include "signing/SigningTally.h"

#include "signing/BundleDiscovery.h"
#include "signing/SigningTexts.h"

namespace {
// More names would not fit the row; the log holds every failure's output.
constexpr int NamesInTitle = 3;
} // namespace

void SigningTally::ItemSigned(const QString& itemPath, bool succeeded)
{
    ++mSignedCount;
    if (!succeeded)
        mFailedItems.append(itemPath);
}

void SigningTally::Verified(bool succeeded)
{
    mVerification = succeeded ? Verification::Passed : Verification::Failed;
}

SigningTally::End SigningTally::Outcome() const
{
    // A verification that did not run does not count against the run.
    return SigningFailed() || mVerification == Verification::Failed ? End::Failed : End::Finished;
}

QString SigningTally::CountTitle() const
{
    return SigningTexts::ItemsSigned(mSignedCount);
}

QString SigningTally::EndTitle() const
{
    QString title;
    if (SigningFailed()) {
        QStringList names;
        for (const QString& path : mFailedItems.mid(0, NamesInTitle))
            names.append(BundleDiscovery::ItemName(path));
        if (mFailedItems.size() > NamesInTitle)
            names.append(QStringLiteral("…"));
        // The names go in last, so a percent sign in one is not taken for a placeholder. Four
        // failures among nine commands give "Signing failed for 4 of 9 items: a, b, c, …".
        title = QStringLiteral("Signing failed for %1 of %2 items: %3")
                    .arg(mFailedItems.size())
                    .arg(mSignedCount)
                    .arg(names.join(QStringLiteral(", ")));
    }
    switch (mVerification) {
    case Verification::NotRun:
        return title.isEmpty() ? CountTitle() : title;
    case Verification::Passed:
        return title.isEmpty() ? SigningTexts::SignedAndVerified() : title;
    case Verification::Failed:
        return title.isEmpty() ? CountTitle() + QStringLiteral("; verification failed")
                               : title + QStringLiteral("; verification failed");
    }
    return title;
}
