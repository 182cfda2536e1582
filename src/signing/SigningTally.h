#pragma once

#include <QString>
#include <QStringList>

// What a signing run did, and how it ends. A run whose signing command failed for any item, or whose
// verification failed, ends as a failure whose title names what failed; otherwise it finishes with
// the count (or the verification) title.
class SigningTally final
{
public:
    enum class End { Finished, Failed };

    // One run of the signing command on the item; counted whatever its exit status.
    void ItemSigned(const QString& itemPath, bool succeeded);
    // The verification ran; succeeded is whether codesign accepted the bundle.
    void Verified(bool succeeded);

    int SignedCount() const { return mSignedCount; }
    const QStringList& FailedItems() const { return mFailedItems; }
    bool SigningFailed() const { return !mFailedItems.isEmpty(); }

    End Outcome() const;
    // The title after the last item ("<n> items signed"); the job shows it before verifying.
    QString CountTitle() const;
    // The row's title at the end.
    QString EndTitle() const;

private:
    enum class Verification { NotRun, Passed, Failed };
    int mSignedCount = 0;
    QStringList mFailedItems;
    Verification mVerification = Verification::NotRun;
};
