#include "signing/widgets/SigningCerificateBox.h"

#include "platform/ToolRunner.h"
#include "signing/SigningIdentities.h"
#include "support/Failure.h"
#include "undo/Palimpsest.h"
#include "undo/widgets/ControlRevealer.h"

#include <QSignalBlocker>

#include <utility>

namespace {

// The "Index" of a state dictionary (-1 when absent or not a number).
int indexOf(const QVariantMap& state)
{
    bool ok = false;
    const int index = state.value(QStringLiteral("Index")).toInt(&ok);
    return ok ? index : -1;
}

} // namespace

SigningCerificateBox::SigningCerificateBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

SigningCerificateBox::~SigningCerificateBox() = default;

QString SigningCerificateBox::UndoType()
{
    return QStringLiteral("Certificate Selection Change");
}

void SigningCerificateBox::Open()
{
    if (mOpening || mFilled)
        return;
    mOpening = true;
    ToolRequest request;
    request.Program = SigningIdentities::SecurityProgram();
    request.Arguments = SigningIdentities::FindIdentityArguments();
    request.TimeoutMs = QueryTimeoutMs;
    request.OutputLimit = 4 * 1024 * 1024;
    auto* runner = new ToolRunner(std::move(request), this);
    // Queued: a tool that cannot start reports at once, and owners connect after Open().
    connect(
        runner, &ToolRunner::finished, this,
        [this, runner] {
            runner->deleteLater();
            mAnswered = runner->Result().Succeeded();
            // Whatever the tool did, its output (possibly none) is what there is to list.
            CatchAll(QStringLiteral("SigningCerificateBox.Open"), [&] { Fill(runner->Result().Output); });
        },
        Qt::QueuedConnection);
    runner->Start();
}

void SigningCerificateBox::Fill(const QString& output)
{
    Q_EMIT filling();
    {
        // A new pop-up shows no selection after filling; only owners and the user select.
        const QSignalBlocker quiet(this);
        addItems(SigningIdentities::ParseIdentities(output, mType));
        setCurrentIndex(-1);
    }
    mOpening = false;
    mFilled = true;
    if (const std::optional<QString> pending = std::exchange(mPendingText, std::nullopt))
        SelectByName(*pending);
    Q_EMIT opened();
    Q_EMIT filled();
    // What the program selected here, a stored or a default identity, is where the user starts
    // from: no step to undo, and no change of the window.
    Palimpsest::DeleteUndos(this);
}

void SigningCerificateBox::SetText(const QString& name)
{
    if (!mFilled) {
        mPendingText = name;
        return;
    }
    SelectByName(name);
}

void SigningCerificateBox::SelectByName(const QString& name)
{
    for (int row = 0; row < count(); ++row) {
        if (itemText(row).compare(name, Qt::CaseInsensitive) == 0)
            setCurrentIndex(row);
    }
}

QString SigningCerificateBox::Text() const
{
    return currentIndex() < 0 ? QString() : currentText();
}

QVariantMap SigningCerificateBox::CustomUndo_GetCurrentState()
{
    return {{QStringLiteral("Index"), currentIndex()}};
}

bool SigningCerificateBox::CustomUndo_SetCurrentState(const QVariantMap& change, bool)
{
    const int index = indexOf(change);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
    // Like any restored control, the pop-up comes into view on its pane.
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
        if (auto* revealer = dynamic_cast<ControlRevealer*>(parent))
            revealer->RevealControl(this);
    return true;
}

std::optional<QVariantMap> SigningCerificateBox::CustomUndo_CheckForStateChange(const QVariantMap& previous, bool)
{
    if (indexOf(previous) == currentIndex())
        return std::nullopt;
    QVariantMap change = previous;
    change.insert(QStringLiteral("UndoType"), UndoType());
    return change;
}
