// Multipart bodies read their files from disk while the request goes out: the bytes on the wire are
// the file's at sending time, framed as before; a file gone by then sends nothing.
#include "platform/http_client.h"
#include "support/await.h"
#include "support/multipart_parser.h"
#include "support/recording_http_server.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(MultipartBody, FilePartsAreReadFromDiskWhenSent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    writeFile(path, "first");

    MultipartBody body;
    body.addField(QStringLiteral("caption"), QStringLiteral("Hi \"there\""));
    ASSERT_TRUE(body.addFile(QStringLiteral("file"), QStringLiteral("photo.jpg"), "image/jpeg", path));
    body.addField(QStringLiteral("after"), QStringLiteral("x"));
    EXPECT_FALSE(body.addFile(QStringLiteral("file"), QStringLiteral("none"), "a/b", dir.filePath(QStringLiteral("none"))));
    EXPECT_FALSE(body.addFile(QStringLiteral("file"), QStringLiteral("dir"), "a/b", dir.path()));

    // Same size, other bytes: what goes out is what the file holds at sending time, not a copy.
    writeFile(path, "later");
    const auto device = body.open();
    ASSERT_TRUE(device);
    const QByteArray bytes = device->readAll();
    const auto parts = parseMultipart(body.contentType(), bytes);
    ASSERT_TRUE(parts.has_value()) << bytes.constData();
    ASSERT_EQ(parts->size(), 3);
    EXPECT_EQ((*parts)[0].data, "Hi \"there\"");
    ASSERT_TRUE((*parts)[1].fileName);
    EXPECT_EQ(*(*parts)[1].fileName, "photo.jpg");
    EXPECT_EQ((*parts)[1].contentType, "image/jpeg");
    EXPECT_EQ((*parts)[1].data, "later");
    EXPECT_EQ((*parts)[2].name, "after");
    EXPECT_EQ(device->size(), bytes.size());

    // The network layer may rewind to send again; reads at any offset give the same bytes.
    ASSERT_TRUE(device->seek(3));
    EXPECT_EQ(device->read(20), bytes.mid(3, 20));
    ASSERT_TRUE(device->seek(0));
    EXPECT_EQ(device->readAll(), bytes);

    // A file that changed its length or went away can no longer fill its part.
    writeFile(path, "longer now");
    EXPECT_FALSE(body.open());
    QFile::remove(path);
    EXPECT_FALSE(body.open());
}

TEST(MultipartBody, ALargeFileGoesOverTheWireIntact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("video.mp4"));
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 131) % 251);
    writeFile(path, big);

    RecordingHttpServer server;
    MultipartBody body;
    body.addField(QStringLiteral("numbers"), QStringLiteral("1,2"));
    ASSERT_TRUE(body.addFile(QStringLiteral("file"), QStringLiteral("video.mp4"), "video/mp4", path));
    HttpRequest request;
    request.method = "POST";
    request.url = server.baseUrl().resolved(QUrl(QStringLiteral("upload")));
    request.headers.append({"Content-Type", body.contentType()});
    request.multipart = body;
    const HttpResponse response = testutil::await(HttpClient::send(request), 20000);
    ASSERT_TRUE(response.received);
    ASSERT_EQ(server.requests.size(), 1);
    const auto parts = parseMultipart(server.requests[0].header("Content-Type"), server.requests[0].body);
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->size(), 2);
    EXPECT_EQ((*parts)[1].data.size(), big.size());
    EXPECT_TRUE((*parts)[1].data == big);

    // Removed after the request was built: nothing goes out, and the caller hears "no response".
    QFile::remove(path);
    const HttpResponse none = testutil::await(HttpClient::send(request));
    EXPECT_FALSE(none.received);
    EXPECT_EQ(server.requests.size(), 1);
}

} // namespace
