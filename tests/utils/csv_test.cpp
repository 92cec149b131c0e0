// The export files: quoting, line ends, encoding, the table built from reply records in their key
// order, and writing that replaces a file only once the whole text is written.
#include "utils/csv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

TEST(Csv, QuotesOnlyFieldsThatNeedIt)
{
    // In these rows a comma, a quote, CR or LF brings the quotes, and a quote inside is doubled,
    // so say "hi" becomes "say ""hi""". Outer blanks, semicolons, tabs and a leading = + - or @
    // change nothing.
    const struct {
        const char* value;
        const char* field;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\rhere", "\"cr\rhere\""},
        {" padded ", " padded "},
        {"=SUM(A1)", "=SUM(A1)"},  // cells are written as they are
        {"+971", "+971"},
        {"-1", "-1"},
        {"@who", "@who"},
        {"semi;colon\ttab", "semi;colon\ttab"},
    };
    for (const auto& c : cases) EXPECT_EQ(Csv::field(QString::fromUtf8(c.value)), QString::fromUtf8(c.field)) << c.value;
}

TEST(Csv, RecordsAreJoinedByCrLfWithoutOneAfterTheLastAndWithoutBom)
{
    // The comparison is on bytes, so a byte order mark in front or a line end after the last
    // record would fail it. The Arabic text must come out as UTF-8.
    EXPECT_EQ(Csv::encode({{"to", "message"}, {"+1", "Hi, there"}, {"+2", "مرحبا"}}),
              QByteArray("to,message\r\n+1,\"Hi, there\"\r\n+2,") + QStringLiteral("مرحبا").toUtf8());
    EXPECT_EQ(Csv::encode({}), QByteArray());
    EXPECT_EQ(Csv::encode({{"only"}}), QByteArray("only"));
}

TEST(Csv, TableFollowsTheFirstRecordsKeysWithoutTheExcludedOne)
{
    // The first record fixes the columns and their order: to, status, count, read, note, once
    // tokenId is left out. The second record has its keys in another order and one unknown key,
    // which is dropped; the plain string gives no row; the last record lacks all but one column.
    // Absent keys and null both become empty cells.
    const auto reply = OrderedJson::parse(R"({"data":[
        {"to":"+1","tokenId":"secret","status":"SENT","count":3,"read":true,"note":null},
        {"status":"FAILED","to":"+2","extra":"not exported","count":2.5},
        "not a record",
        {"to":"+3"}
    ]})");
    ASSERT_TRUE(reply);
    QList<OrderedJson> records;
    for (const OrderedJson& e : *reply->find(u"data")->asArray()) records << e;
    const QList<QStringList> table = Csv::table(records, QStringLiteral("tokenId"));
    EXPECT_EQ(table, (QList<QStringList>{{"to", "status", "count", "read", "note"},
                                        {"+1", "SENT", "3", "true", ""},
                                        {"+2", "FAILED", "2.5", "", ""},
                                        {"+3", "", "", "", ""}}));
    // Without records there are no keys to take columns from, so not even a header row is
    // produced.
    EXPECT_TRUE(Csv::table({}).isEmpty());
}

TEST(Csv, SaveReplacesAFileWholeOrLeavesItAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Contacts_20260105_093000.csv"));
    {
        // The inner scope closes the file, so the old text is on disk before save() replaces it.
        // It is longer than the 8 new bytes, and writing over it without truncation would leave
        // its end behind them.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older, longer export that must not survive as a tail");
    }
    QString error;
    ASSERT_TRUE(Csv::save(path, "a,b\r\n1,2", &error)) << error.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("a,b\r\n1,2"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Contacts_20260105_093000.csv"}) << "no temporary left";

    // The directory "missing" does not exist, so the file cannot be created there; the failure
    // must come back as false with a message.
    EXPECT_FALSE(Csv::save(dir.filePath(QStringLiteral("missing/x.csv")), "a", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Csv, AFileTheDiskCannotTakeFailsWithTheSystemsReasonAndLeavesTheOldOne)
{
    // A file size limit stands for a full disk: the system refuses the write past it, in the middle
    // of a large write and in the flush of a small one (which QSaveFile's commit alone lets pass).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Contacts.csv"));
    const QByteArray old = "the last export, which must survive";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // By default SIGXFSZ ends the process when a write passes the file size limit. With the signal
    // ignored the write fails with EFBIG instead, which save() can report.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousHandler {};
    sigaction(SIGXFSZ, &ignore, &previousHandler);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    for (const qsizetype size : {qsizetype(3000), qsizetype(200000)}) {
        // Only the soft limit is lowered, since an unprivileged process may raise it again up to
        // the hard limit. Both sizes, 3000 and 200000 bytes, are above the 1000 allowed.
        rlimit small = previous;
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
        QString error;
        QString reason;
        const bool saved = Csv::save(path, QByteArray(size, 'x'), &error, &reason);
        // The limit holds for the whole process, so it is lifted right after the save, before the
        // checks below or the test's own output write anything.
        setrlimit(RLIMIT_FSIZE, &previous);
        EXPECT_FALSE(saved) << size;
        // The reason carries the system's text alone, while the error puts the action and the bare
        // file name, without its directory, in front.
        EXPECT_EQ(reason, QString::fromLocal8Bit(strerror(EFBIG))) << size;
        EXPECT_TRUE(error.startsWith(QStringLiteral("cannot write Contacts.csv: "))) << error.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old) << size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Contacts.csv"}) << "no temporary left";
    }
    sigaction(SIGXFSZ, &previousHandler, nullptr);
}

TEST(Csv, DefaultFileNameIsThePrefixAndTheLocalTime)
{
    // Each part is padded with zeros: 5 January 2026 at 9:03:07 gives 20260105_090307. The prefix
    // brings its own underscore.
    EXPECT_EQ(Csv::defaultFileName(QStringLiteral("MessageReport_"), QDateTime(QDate(2026, 1, 5), QTime(9, 3, 7))),
              QStringLiteral("MessageReport_20260105_090307.csv"));
}

} // namespace
