#include "signing/widgets/SigningCerificateBox.h"

#include "platform/ToolRunner.h"
#include "signing/SigningIdentities.h"
#include "support/Failure.h"

#include <QSignalBlocker>

#include <utility>

namespace {

// The "Index" of a state dictionary (-1 when absent). The undo engine's keys ignore letter case.
int indexOf(const PlistValue& state)
{
    if (!state.isDictionary())
        throw Failure(QStringLiteral("The undo state of the signing-identity pop-up is not a dictionary."));
    const QString wanted = QStringLiteral("Index");
    for (const QString& key : state.keys()) {
        if (key.compare(wanted, Qt::CaseInsensitive) == 0) {
            const PlistValue value = state.value(key);
            return value.isNumber() ? int(value.toInteger()) : -1;
        }
    }
    return -1;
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

PlistValue SigningCerificateBox::CustomUndo_GetCurrentState()
{
    PlistValue state = PlistValue::dictionary();
    state.insert(QStringLiteral("Index"), PlistValue::integer(currentIndex()));
    return state;
}

bool SigningCerificateBox::CustomUndo_SetCurrentState(const PlistValue& state, bool)
{
    const int index = indexOf(state);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
    return true;
}

PlistValue SigningCerificateBox::CustomUndo_CheckForStateChange(const PlistValue& previous, bool)
{
    if (indexOf(previous) == currentIndex())
        return {};
    PlistValue change = previous;
    change.insert(QStringLiteral("UndoType"), PlistValue::string(UndoType()));
    return change;
}
