// Pictures of the knowledge home, a type list, the item form of three types and the photos panel,
// under <build>/screenshots/. Each page is built against the recording server and shown once its
// data has arrived.
#include "knowledge_fixture.h"
#include "pages/v2/knowledge_home_page.h"
#include "pages/v2/knowledge_item_form_page.h"
#include "pages/v2/knowledge_type_list_page.h"
#include "pages/v2/media_attachment_controller.h"
#include "support/images.h"
#include "support/screenshots.h"
#include "widgets/cc_text_field.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace knowledgetest;
using testutil::waitFor;

namespace {

// Requests from the pages are answered with fixed JSON and plain-colour pictures, so what a
// picture shows comes from this code alone. The tests then wait until a page has what it needs
// before handing it to shoot().
class KnowledgeScreenshots : public KnowledgeTest {
protected:
    void SetUp() override
    {
        KnowledgeTest::SetUp();
        // Matching goes by the end of the path. A summary request does not end in "/knowledge", so
        // it cannot fall into the list branch. A path that matches none of the three gets a 404
        // with an empty object.
        handler = [](const RecordedRequest& r) {
            if (r.path.endsWith("/knowledge/summary"))
                return CannedResponse::json(200, R"({"total":23,"counts":{"business_info":{"active":4},)"
                                                 R"("product":{"active":6,"disabled":1},"faq":{"active":8},)"
                                                 R"("policy":{"active":2},"offer":{"disabled":1},)"
                                                 R"("handoff_rule":{"active":1}}})");
            // The total of 60 is larger than the three items sent. The list test waits for exactly
            // three rows, so adding or removing an item here means changing that number too.
            if (r.path.endsWith("/knowledge"))
                return CannedResponse::json(
                    200,
                    QStringLiteral(
                        R"({"total":60,"items":[{"_id":"1","type":"faq","title":"Do you accept walk-ins?","content":"Yes, )"
                        R"(walk-ins are welcome every day, but booking ahead guarantees your preferred stylist and time."},)"
                        R"({"_id":"2","type":"faq","title":"هل يوجد موقف سيارات؟","content":"نعم، الموقف مجاني في الطابق P2 لمدة ساعتين.","status":"active"},)"
                        R"({"_id":"3","type":"faq","title":"Do you do bridal packages?","content":"Seasonal packages only.","status":"disabled"}]})")
                        .toUtf8());
            if (r.path.endsWith(".png")) return CannedResponse{200, testutil::solidPng(QColor("#C9A27A"), 80, 80), "image/png", {}};
            return CannedResponse::json(404, "{}");
        };
    }
    // The page is fixed 48 pixels smaller than the picture in both directions: at the default
    // height of 760 it becomes 372 by 712. An empty result fails the test through EXPECT, so the
    // remaining pictures are still taken.
    static void shoot(const char* name, QWidget* page, int height = 760)
    {
        EXPECT_FALSE(screenshots::capture(QString::fromLatin1(name), QSize(420, height), [page, height] {
                         page->setFixedSize(372, height - 48);
                         return page;
                     }).isEmpty());
    }
};

} // namespace

TEST_F(KnowledgeScreenshots, HomeAndTypeList)
{
    auto* home = new KnowledgeHomePage;
    home->show();
    ASSERT_TRUE(waitFor([&] { return !home->isLoading(); }));
    shoot("KnowledgeHome", home);

    auto* list = new KnowledgeTypeListPage(*KnowledgeTypes::find(QStringLiteral("faq")));
    list->show();
    ASSERT_TRUE(waitFor([&] { return list->rows().size() == 3; }));
    shoot("KnowledgeTypeList", list);
}

TEST_F(KnowledgeScreenshots, FormsOfThreeTypesAndThePhotosPanel)
{
    // Both pictures carry the marker %1, and the single arg() call below replaces every occurrence
    // of it with the server's base URL.
    const QByteArray product = R"({"_id":"p1","type":"product","priority":2,"tags":["colour","ladies"],)"
                               R"("category":"Hair","imageUrls":["%1a.png","%1b.png"],)"
                               R"("structured":{"name":"Hair colour","description":"Roots and lengths, toner included",)"
                               R"("price":"from 120","currency":"AED","duration":"90 min","images":["ka","kb"]}})";
    const QByteArray withUrls = QString::fromUtf8(product).arg(server.baseUrl().toString()).toUtf8();
    auto* form = new KnowledgeItemFormPage(*KnowledgeTypes::find(QStringLiteral("product")),
                                           KnowledgeItem::fromJson(QJsonDocument::fromJson(withUrls).object()));
    // The directory is deleted when this object goes out of scope, so it has to outlive the
    // product picture, which uses the file inside it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pending.png"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(testutil::solidPng(QColor("#7A9EB8"), 120, 90));
    // Closing flushes the buffered bytes. Before that, a reader of the path could find an
    // incomplete picture.
    file.close();
    testutil::await(form->pendingPhotos()->addAttachments({MediaAttachment::make(path, QStringLiteral("image"))}));
    form->show();
    // Three buttons are two stored pictures from imageUrls plus the one pending file. The count
    // shows that the entries exist, not that their pictures have been drawn.
    ASSERT_TRUE(waitFor([&] { return form->photoRemoveButtons().size() == 3; }));
    testutil::spin(200);  // the stored pictures
    shoot("KnowledgeFormProduct", form, 1300);

    // Without an item the form starts blank, as does the business_info form below.
    auto* offer = new KnowledgeItemFormPage(*KnowledgeTypes::find(QStringLiteral("offer")), std::nullopt);
    offer->_c(QStringLiteral("offerName"))->setText(QString::fromUtf8("عرض رمضان ٢٠٪"));
    shoot("KnowledgeFormOffer", offer, 1000);

    auto* info = new KnowledgeItemFormPage(*KnowledgeTypes::find(QStringLiteral("business_info")), std::nullopt);
    shoot("KnowledgeFormBusinessInfo", info, 800);
}
