/*
 * Checks the byte format that carries requests, answers and open-document messages between a
 * sender and the program. An encoder builds a whole frame, TakeFrame strips the framing from a
 * buffer and leaves the payload, and the matching decoder reads that payload back; the tests
 * follow this path in both directions. A stored sample pins the exact bytes, and a folder of
 * malformed samples pins the refusals along with their wording. The last test puts the same UTF-8
 * rules to the IdeWire functions, which work on std::string instead of Qt types.
 */
#include "app/IdeMessage.h"
#include "common/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Takes the frame by value because TakeFrame removes what it reads from the buffer, so the
// caller's bytes stay whole. A frame with bytes left over fails here too. The checks are EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
QByteArray PayloadOf(QByteArray frame)
{
    QByteArray payload;
    EXPECT_EQ(IdeMessage::TakeFrame(frame, &payload), IdeMessage::FrameState::Complete);
    EXPECT_TRUE(frame.isEmpty());
    return payload;
}

} // namespace

TEST(IdeMessage, RequestMatchesTheSampleAndRoundTrips)
{
    const IdeRequest request{QStringLiteral("ks01"), QStringLiteral("/Users/dev/Builds/Mon Appli «β».app")};
    const Result<QByteArray> frame = IdeMessage::EncodeRequest(request);
    ASSERT_TRUE(frame.ok());
    // A round trip alone would still pass if encoder and decoder changed together; comparing with
    // the stored bytes catches a change of format.
    EXPECT_EQ(*frame, TestEnvironment::ReadFile(QStringLiteral(KESTREL_TEST_DATA "/ide-message/ks01-request.bin")));

    const Result<IdeRequest> decoded = IdeMessage::DecodeRequest(PayloadOf(*frame));
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->EventId, request.EventId);
    EXPECT_EQ(decoded->Path, request.Path);
}

TEST(IdeMessage, AnswersRoundTripAndLongMessagesAreCutOnACharacterBoundary)
{
    for (IdeStatus status : {IdeStatus::Handled, IdeStatus::NotHandled, IdeStatus::Failed}) {
        const Result<IdeAnswer> answer =
            IdeMessage::DecodeAnswer(PayloadOf(IdeMessage::EncodeAnswer({status, QStringLiteral("Ünïcode ok")})));
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(answer->Status, status);
        EXPECT_EQ(answer->Message, QStringLiteral("Ünïcode ok"));
    }
    // Two-byte characters across the limit: the cut must not split one.
    const QString longText = QStringLiteral("a") + QString(IdeMessage::MaxMessageBytes, QChar(0xE9));
    // The text takes 1 + 2 * MaxMessageBytes bytes in UTF-8. The leading one-byte letter puts the
    // two-byte characters at odd offsets, so an even limit falls in the middle of one.
    const Result<IdeAnswer> cut =
        IdeMessage::DecodeAnswer(PayloadOf(IdeMessage::EncodeAnswer({IdeStatus::Failed, longText})));
    ASSERT_TRUE(cut.ok()) << cut.error().toStdString();
    EXPECT_TRUE(longText.startsWith(cut->Message));
    EXPECT_LE(cut->Message.toUtf8().size(), IdeMessage::MaxMessageBytes);
    // Keeps the cut from dropping much more than it must. With a limit of 100, the longest whole
    // prefix is the letter and 49 two-byte characters: 50 characters in 99 bytes, and the check
    // wants more than 48.
    EXPECT_GT(cut->Message.size(), IdeMessage::MaxMessageBytes / 2 - 2);
}

TEST(IdeMessage, RequestsThatCannotBeSentAreRefused)
{
    const QString path = QStringLiteral("/tmp/Some.app");
    // An id is refused when it is empty, holds a space or a non-ASCII letter, or has 33
    // characters. The last check of this test takes 32 tildes, so 32 is still within the limit.
    for (const QString& id : {QString(), QStringLiteral("ks 1"), QStringLiteral("ksé1"), QString(33, QLatin1Char('k'))})
        EXPECT_FALSE(IdeMessage::EncodeRequest({id, path}).ok()) << id.toStdString();
    // The last path is a slash and MaxPathBytes letters, one byte over the limit. The one before
    // has a NUL in the middle, which would end the path early for code that reads it as a C
    // string.
    for (const QString& bad : {QString(), QStringLiteral("/a") + QChar(0) + QStringLiteral("b"),
                               QStringLiteral("/") + QString(IdeMessage::MaxPathBytes, QLatin1Char('a'))})
        EXPECT_FALSE(IdeMessage::EncodeRequest({QStringLiteral("ks01"), bad}).ok());
    EXPECT_TRUE(IdeMessage::EncodeRequest({QString(32, QLatin1Char('~')), path}).ok());
}

TEST(IdeMessage, FramesArriveInPieces)
{
    const QByteArray frame = IdeMessage::EncodeRequest({QStringLiteral("ks03"), QStringLiteral("/x.app")}).value();
    QByteArray buffer;
    QByteArray payload;
    // The check comes before the append, so it sees each length from 0 to one byte short of the
    // frame. The last byte goes in after the last check, which makes the buffer complete for the
    // step below.
    for (qsizetype i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(IdeMessage::TakeFrame(buffer, &payload), IdeMessage::FrameState::Incomplete);
        buffer.append(frame.at(i));
    }
    // Bytes behind a complete frame belong to whatever comes next, so TakeFrame must leave them in
    // the buffer.
    buffer.append("more");
    ASSERT_EQ(IdeMessage::TakeFrame(buffer, &payload), IdeMessage::FrameState::Complete);
    EXPECT_EQ(buffer, QByteArray("more"));
    EXPECT_TRUE(IdeMessage::DecodeRequest(payload).ok());
}

// Every sample of the corpus is refused, whether as a frame or as a payload, and never crashes.
TEST(IdeMessage, MalformedCorpusNeverGivesARequest)
{
    const QDir corpus(QStringLiteral(KESTREL_TEST_DATA "/ide-message-malformed"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    // Without a minimum, a missing or empty folder would let the loop run zero times and the test
    // pass.
    ASSERT_GE(files.size(), 15);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QByteArray buffer = TestEnvironment::ReadFile(corpus.filePath(name));
        // TakeFrame may change the buffer, so a copy keeps the sample as it was read. The decoders
        // below get that copy directly, framing bytes included.
        const QByteArray whole = buffer;
        QByteArray payload;
        if (IdeMessage::TakeFrame(buffer, &payload) == IdeMessage::FrameState::Complete) {
            const Result<IdeRequest> request = IdeMessage::DecodeRequest(payload);
            EXPECT_FALSE(request.ok());
            EXPECT_FALSE(request.error().isEmpty());
        }
        EXPECT_FALSE(IdeMessage::DecodeRequest(whole).ok());
        EXPECT_FALSE(IdeMessage::DecodeAnswer(whole).ok());
    }
}

// Each sample is refused for its own reason, named here: a reader that lets a length run past the
// end of its bytes refuses the sample for another one (or reads what is not there), even where
// such a read does not crash. A sample added to the folder needs its line here.
TEST(IdeMessage, EachMalformedSampleIsRefusedForItsOwnReason)
{
    // The texts in parentheses stand for outcomes of TakeFrame, which gives a state and no
    // message. The other texts must equal the decoder's error word for word.
    const QString incomplete = QStringLiteral("(frame incomplete)");
    const QString tooLong = QStringLiteral("(frame too long)");
    const QString notKestrel = QStringLiteral("The message is not a Kestrel request or answer.");
    const QString badId = QStringLiteral("The request's event id is not well formed.");
    const QString badPath = QStringLiteral("The request's path is not well formed.");
    const QString notUtf8 = QStringLiteral("The request's path is not valid UTF-8 text.");
    const std::map<QString, QString> expected = {
        {QStringLiteral("empty.bin"), incomplete},
        {QStringLiteral("short-length.bin"), incomplete},
        {QStringLiteral("length-past-end.bin"), incomplete},
        {QStringLiteral("length-huge.bin"), tooLong},
        {QStringLiteral("wrong-magic.bin"), notKestrel},
        {QStringLiteral("random.bin"), notKestrel},
        {QStringLiteral("no-fields.bin"), notKestrel},
        {QStringLiteral("version-cut.bin"), notKestrel},
        {QStringLiteral("version-zero.bin"), QStringLiteral("The message's version 0 is not supported.")},
        {QStringLiteral("future-version.bin"), QStringLiteral("The message's version 2 is not supported.")},
        {QStringLiteral("id-empty.bin"), badId},
        {QStringLiteral("id-too-long.bin"), badId},
        {QStringLiteral("id-length-past-end.bin"), badId},
        {QStringLiteral("id-cut-short.bin"), badId},
        {QStringLiteral("id-non-ascii.bin"), badId},
        {QStringLiteral("id-with-space.bin"), badId},
        {QStringLiteral("path-empty.bin"), badPath},
        {QStringLiteral("path-too-long.bin"), badPath},
        {QStringLiteral("path-length-huge.bin"), badPath},
        {QStringLiteral("path-length-past-end.bin"), badPath},
        {QStringLiteral("path-invalid-utf8.bin"), notUtf8},
        {QStringLiteral("path-with-nul.bin"), notUtf8},
        {QStringLiteral("trailing-bytes.bin"), QStringLiteral("The request has bytes after its last field.")},
    };
    const QDir corpus(QStringLiteral(KESTREL_TEST_DATA "/ide-message-malformed"));
    QStringList named;
    // A map is walked in key order and the folder is listed by name, so the two lists can be
    // compared directly. A file without an entry fails, and so does an entry without a file.
    for (const auto& [name, refusal] : expected)
        named.append(name);
    EXPECT_EQ(corpus.entryList(QDir::Files, QDir::Name), named);
    for (const auto& [name, refusal] : expected) {
        SCOPED_TRACE(name.toStdString());
        QByteArray buffer = TestEnvironment::ReadFile(corpus.filePath(name));
        QByteArray payload;
        QString got;
        switch (IdeMessage::TakeFrame(buffer, &payload)) {
        case IdeMessage::FrameState::Incomplete:
            got = incomplete;
            break;
        case IdeMessage::FrameState::Malformed:
            got = tooLong;
            break;
        case IdeMessage::FrameState::Complete: {
            const Result<IdeRequest> request = IdeMessage::DecodeRequest(payload);
            // No entry expects "(taken)", so a sample that is wrongly accepted fails with a
            // readable text.
            got = request ? QStringLiteral("(taken)") : request.error();
            break;
        }
        }
        EXPECT_EQ(got.toStdString(), refusal.toStdString());
    }
}

TEST(IdeMessage, MalformedAnswersAreRefused)
{
    const QByteArray good = PayloadOf(IdeMessage::EncodeAnswer({IdeStatus::Handled, QStringLiteral("ok")}));
    QByteArray badStatus = good;
    // Byte 6 holds the status, and 4 is a value the decoder must not accept. Cutting the answer to
    // 6 bytes, as below, ends it just before the status.
    badStatus[6] = 4;
    QByteArray longer = good;
    // The message "ok" has two bytes, so a length of 3 asks for one byte more than there is. The
    // list below also has the opposite case, a byte too many at the end.
    longer[10] = 3; // message length past the end
    for (const QByteArray& bytes :
         {QByteArray(), good.left(6), badStatus, longer, good + '\0', QByteArray("KSRQ") + good.mid(4)})
        EXPECT_FALSE(IdeMessage::DecodeAnswer(bytes).ok()) << bytes.toHex().toStdString();
}

TEST(IdeMessage, OpenDocumentsRoundTripAndAreToldApartFromRequests)
{
    // An empty path is valid here, while EncodeRequest refuses one.
    for (const QString& path : {QString(), QStringLiteral("/Users/a/Foo \u00e9.app")}) {
        const Result<QByteArray> frame = IdeMessage::EncodeOpenDocument(path);
        ASSERT_TRUE(frame.ok());
        const QByteArray payload = PayloadOf(*frame);
        EXPECT_EQ(IdeMessage::KindOf(payload), IdeMessage::PayloadKind::OpenDocument);
        EXPECT_FALSE(IdeMessage::DecodeRequest(payload).ok());
        const Result<QString> decoded = IdeMessage::DecodeOpenDocument(payload);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(*decoded, path);
        // The payload must be used up exactly: one byte more or one byte less is refused.
        EXPECT_FALSE(IdeMessage::DecodeOpenDocument(payload + 'x').ok());
        EXPECT_FALSE(IdeMessage::DecodeOpenDocument(payload.left(payload.size() - 1)).ok());
    }
    const QByteArray request =
        PayloadOf(IdeMessage::EncodeRequest({QStringLiteral("ks01"), QStringLiteral("/A.app")}).value());
    EXPECT_EQ(IdeMessage::KindOf(request), IdeMessage::PayloadKind::Request);
    EXPECT_FALSE(IdeMessage::DecodeOpenDocument(request).ok());
    // An answer's four-letter tag is neither of the two kinds a sender may open with, so it counts
    // as Other.
    EXPECT_EQ(IdeMessage::KindOf(QByteArray("KSAN")), IdeMessage::PayloadKind::Other);
    EXPECT_FALSE(IdeMessage::EncodeOpenDocument(QString(5000, QLatin1Char('a'))).ok());

    const Result<IdeAnswer> busy = IdeMessage::DecodeAnswer(PayloadOf(IdeMessage::EncodeAnswer({IdeStatus::Busy, {}})));
    ASSERT_TRUE(busy.ok());
    EXPECT_EQ(busy->Status, IdeStatus::Busy);
}

// The sender and the program check paths and messages with the same strict reading of UTF-8.
TEST(IdeWire, OnlyWellFormedUtf8TextIsTaken)
{
    struct Case
    {
        const char* What;
        std::string Bytes;
        bool Taken;
    };
    // The NUL case gives its length, because a std::string built from the bare literal would stop
    // at the NUL and turn into the valid text "/a".
    const Case cases[] = {
        {"ASCII", "/a/b.app", true},
        {"two, three and four bytes", "/\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x90\xA6", true},
        {"the highest code point", "\xF4\x8F\xBF\xBF", true},
        {"NUL", std::string("/a\0b", 4), false},
        {"a lone continuation byte", "/\x80", false},
        {"an overlong slash", "\xC0\xAF", false},
        {"an overlong three-byte form", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a cut sequence at the end", "/\xE2\x82", false},
        {"a lead byte that never starts one", "\xF8\x88\x80\x80\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(IdeWire::IsUtf8Text(c.Bytes), c.Taken);
        const IdeWire::Outcome<std::string> frame = IdeWire::EncodeRequest({"ks01", c.Bytes});
        EXPECT_EQ(bool(frame), c.Taken);
        // Bytes made by hand, as another sender might: the program reads them the same way.
        std::string payload = std::string("KSRQ\0\1\0\4ks01", 12);
        // The 12 bytes so far are the tag, version 1 and id length 4 in two bytes each, and the
        // id. The path length follows in four bytes, highest first: "/a/b.app" gives 0, 0, 0, 8.
        for (int shift = 24; shift >= 0; shift -= 8)
            payload.push_back(char((c.Bytes.size() >> shift) & 0xFF));
        payload += c.Bytes;
        EXPECT_EQ(bool(IdeWire::DecodeRequest(payload)), c.Taken);
    }
}
