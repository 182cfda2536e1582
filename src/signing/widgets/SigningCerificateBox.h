#pragma once

#include "undo/Palimpsest_CustomUndo.h"

#include <QComboBox>
#include <QStringList>

#include <optional>

// The pop-up of code-signing identities: the application identities (Type other than 0) or the
// installer identities (Type 0) that `security find-identity` lists, by name, in the order the
// tool prints them. Owners read the chosen name from Text().
//
// Open() asks the tool without waiting for it, so the window never freezes on the keychain; the
// rows arrive when the tool has answered, and opened() follows. A SetText made before that is
// kept and applied to the rows once they are there, so an owner may select its default at once.
// A missing tool, a failing one or output without identities gives no rows.
//
// The pop-up takes part in undo with the state {"Index": selected row}.
class SigningCerificateBox final : public QComboBox, public Palimpsest_CustomUndo
{
    Q_OBJECT

public:
    // Longest wait for the tool; a hanging keychain query is ended then.
    static constexpr int QueryTimeoutMs = 60000;

    explicit SigningCerificateBox(QWidget* parent = nullptr);
    ~SigningCerificateBox() override;

    // 0: installer identities; any other value: application identities. Read by Open().
    int Type() const { return mType; }
    void SetType(int type) { mType = type; }

    // Fills the rows from the identity query (once); opened() is emitted when they are in.
    void Open();
    bool IsFilled() const { return mFilled; }
    // The rows are in and the tool answered (it ran and ended well), so they are the identities
    // there are; false while it runs, and when it was missing, failed or timed out.
    bool Answered() const { return mAnswered; }

    // Selects every row whose text equals name without regard to case, so the last of them ends
    // selected; no match leaves the selection. Each change of selection is reported through
    // currentIndexChanged, as a choice of the user is.
    void SetText(const QString& name);
    // The selected row's text; empty when none is selected.
    QString Text() const;

    QVariantMap CustomUndo_GetCurrentState() override;
    bool CustomUndo_SetCurrentState(const QVariantMap& change, bool isUndo) override;
    std::optional<QVariantMap> CustomUndo_CheckForStateChange(const QVariantMap& previous, bool isRedo) override;

    // The undo text of a change of selection.
    static QString UndoType(); // "Certificate Selection Change"

Q_SIGNALS:
    // The tool has answered: the rows go in, the name given to SetText is selected, and opened()
    // lets the owners select their defaults. filling() comes first and filled() last, so that a
    // window can tell what the program selected from what the user did. The undo engine then
    // records the selection as it is, without a step.
    void filling();
    // The rows are in (the control's open event, raised to its owner).
    void opened();
    void filled();

private:
    void Fill(const QString& output);
    void SelectByName(const QString& name);

    int mType = 1;
    bool mOpening = false;
    bool mFilled = false;
    bool mAnswered = false;
    std::optional<QString> mPendingText;
};
